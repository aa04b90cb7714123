#include "tools/sample/sample_bookmarks.h"

#include "core/bookmarks/bookmark_file.h"

const std::vector<Bookmark>& SampleBookmarks() {
    static const std::vector<Bookmark> bookmarks = {
        {0x1000, 16, "Fire", "black, reds, oranges, yellow, white"},
        {0x1020, 16, "Sea", "deep blue to bright green"},
        {0x1041, 16, "Greys", "one byte past an aligned palette"},
        {0x1400, 16, "Sprite palette", "the sprites at 002000; color 0 is the transparent one"},
        {0x140C, 2, "Hero shirt", "and its shade"},
        {0x1800, 8, "Eight colors", "the odd ones with the top bit set"},
        {0x1813, 8, "Eight colors, odd address", ""},
    };
    return bookmarks;
}

std::string MakeSampleBookmarksText(const std::vector<std::uint8_t>& image) {
    CBookmarkSet set;
    for (const Bookmark& b : SampleBookmarks()) {
        set.Put(b);
    }
    return FormatBookmarksText(set, "sample.sfc", BookmarksRomCrc(image.data(), image.size()));
}
