// Scaled copies of pictures kept on disk (Image::setScaledCopyFolder, <data>/Caches/pictures), so
// a launch draws the pictures of its first frame without decoding and scaling them again. Private
// to platform/graphics. A kept copy is outside input (the data folder may hold damaged or hostile
// files): it is used only when its length, its header and the checksum of its pixels match the
// picture and the size asked for; anything else costs one bounded read, and the picture is decoded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "platform/graphics/GraphicsInternal.h"

namespace platform {

// What a kept copy must match to be used: the file it was made from (its stamp when its bytes were
// read), the picture's size in pixels, and the copy's.
struct ScaledCopyKey {
    Image::Impl::FileStamp source;
    int sourceWidth = 0, sourceHeight = 0;
    int width = 0, height = 0;
};

// A copy's file: this header, then width x height pixels as Image::Impl holds them (premultiplied
// ARGB32 in the machine's order, rows packed). The header holds a magic word, the machine's byte
// order, the key and a checksum of the pixels (XXH3), all in the machine's order: the copies
// belong to the machine that made them.
inline constexpr size_t kScaledCopyHeaderBytes = 72;
using ScaledCopyHeader = std::array<uint8_t, kScaledCopyHeaderBytes>;

ScaledCopyHeader scaledCopyHeader(const ScaledCopyKey& key, std::span<const uint32_t> pixels);
// True when `header` is a copy's header for `key`, whatever its pixels.
bool scaledCopyHeaderMatches(std::span<const uint8_t> header, const ScaledCopyKey& key);
// True when `header` and `pixels`, as read from a file, are a whole copy for `key`.
bool scaledCopyMatches(std::span<const uint8_t> header, std::span<const uint32_t> pixels,
                       const ScaledCopyKey& key);

// Where the copy of `source` (a picture loaded with Image::loadDeferred) is kept: one per picture,
// the last size kept; empty when none is kept (no folder set, or a picture not from a file). The
// name is a hash of the file's path alone, so nothing in the path leads outside the folder.
std::filesystem::path scaledCopyPath(const Image::Impl& source);
// The kept copy of `source` (a picture loaded with Image::loadDeferred) at width x height; null
// when none is kept or the one kept does not match. Nothing is logged: a copy is only a short cut.
std::shared_ptr<const Image::Impl> readScaledCopy(const Image::Impl& source, int width, int height);
// Keeps `copy`, just scaled from `source`, for the next launch when the launch's first frame has not
// been shown yet: written atomically after that frame (Launch::afterFirstFrame), so it does not
// wait for the disk. Copies made later (a window dragged through many sizes) are not written.
void writeScaledCopy(const Image::Impl& source, const std::shared_ptr<const Image::Impl>& copy);

}  // namespace platform
