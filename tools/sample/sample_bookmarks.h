// The sample image's bookmarks, kept beside it in samples/sample.sfc.tintara-bookmarks, so that
// the names show wherever the guide's walk-through looks at an address.
#pragma once

#include "core/bookmarks/bookmark_set.h"

#include <cstdint>
#include <string>
#include <vector>

// Its palettes by name, and inside the sprite palette the hero's shirt.
const std::vector<Bookmark>& SampleBookmarks();

// The bookmarks file for image (the sample as MakeSampleImage makes it): its first line
// carries image's CRC-32.
std::string MakeSampleBookmarksText(const std::vector<std::uint8_t>& image);
