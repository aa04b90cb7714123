// Writes the sample image: make_sample <path>.
#include "tools/sample/sample_image.h"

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
    return 0;
}
