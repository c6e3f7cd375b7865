// A scaled copy kept on disk as a launch reads it back (platform/graphics/ScaledCopyFile): the input
// is the copy's file, for a picture of a fixed file stamp asked for at 4 x 3 pixels. Whatever the
// file holds, it is refused unless it is a whole copy for that picture and size, and never read
// further than the length that size takes.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/graphics/ScaledCopyFile.h"

namespace {

std::filesystem::path& folder() {
    static std::filesystem::path path;
    return path;
}

// The picture whose copy is read: the key the corpus's copies were made for.
const platform::Image::Impl& picture() {
    static const auto impl = [] {
        char pattern[] = "/tmp/velmora-fuzz-copies-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        folder() = pattern;
        std::atexit([] { std::filesystem::remove_all(folder()); });
        platform::Image::setScaledCopyFolder(pattern);
        auto made = std::make_shared<platform::Image::Impl>();
        made->width = 8;
        made->height = 6;
        made->sourcePath_ = "/bundle/picture.png";
        made->sourceStamp_ = {true, 2049, 131, 4242, 1700000000123456789};
        return made;
    }();
    return *impl;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& source = picture();
    const auto file = platform::scaledCopyPath(source);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const auto copy = platform::readScaledCopy(source, 4, 3);
    if (copy && (copy->width != 4 || copy->height != 3 || copy->pixels.size() != 12))
        std::abort();  // a copy taken is of the size asked for, whatever its file says
    return 0;
}
