// thumbnail: scales a PNG to a given width (the height follows), for the README's pictures.
//   thumbnail IN.png OUT.png WIDTH
// Exits 1 when the picture cannot be read or written, 2 for bad arguments.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/graphics/Image.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: thumbnail IN.png OUT.png WIDTH\n");
        return 2;
    }
    char* end = nullptr;
    const long width = std::strtol(argv[3], &end, 10);
    if (*argv[3] == '\0' || *end != '\0' || width < 16 || width > 4096) {
        std::fprintf(stderr, "thumbnail: the width must be a whole number from 16 to 4096\n");
        return 2;
    }
    auto image = platform::Image::load(argv[1]);
    if (!image) {
        std::fprintf(stderr, "thumbnail: cannot read %s\n", argv[1]);
        return 1;
    }
    const long height = std::max(1L, std::lround(double(image->pixelHeight()) * width / image->pixelWidth()));
    if (!image->scaledTo(static_cast<int>(width), static_cast<int>(height)).writePNG(argv[2])) {
        std::fprintf(stderr, "thumbnail: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
