// Writes the sample image, and its bookmarks file beside it: make_sample <path>.
#include "tools/sample/sample_bookmarks.h"
#include "tools/sample/sample_image.h"

#include "core/bookmarks/bookmark_place.h"
#include "core/file_io.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample <output path>\n");
        return 2;
    }
    const auto image = MakeSampleImage();
    std::string error;
    if (!WriteFileAtomically(argv[1], image.data(), image.size(), error)) {
        std::fprintf(stderr, "make_sample: could not write %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string bookmarksPath = BookmarksPathBeside(argv[1]);
    const std::string bookmarks = MakeSampleBookmarksText(image);
    if (!WriteFileAtomically(bookmarksPath, reinterpret_cast<const std::uint8_t*>(bookmarks.data()),
                             bookmarks.size(), error)) {
        std::fprintf(stderr, "make_sample: could not write %s: %s\n", bookmarksPath.c_str(),
                     error.c_str());
        return 1;
    }
    return 0;
}
