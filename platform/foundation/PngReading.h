// The PNG rule (PngRule.h) applied to a libpng reader: for the libraries that link libpng (this
// header includes png.h; platform/foundation itself does not link it).
#pragma once

#include <png.h>

#include "platform/foundation/PngRule.h"

namespace platform {

// The ancillary chunks libpng knows but no decoder here uses. Their data is skipped unread (the
// compressed text of a few kilobytes of zTXt or iTXt chunks would otherwise inflate to gigabytes),
// as is that of every unknown chunk; only tRNS, gAMA, sRGB and PLTE change the pixels.
inline constexpr png_byte kUnusedPngChunks[] =
    "bKGD\0cHRM\0eXIf\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sTER\0tEXt\0tIME\0zTXt";

// Before png_read_info: sides, chunk sizes and the chunks skipped.
inline void limitPngReading(png_structp png) {
    png_set_user_limits(png, static_cast<png_uint_32>(kMaxPngSide), static_cast<png_uint_32>(kMaxPngSide));
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnusedPngChunks,
                                static_cast<int>(sizeof kUnusedPngChunks / 5));
}

// After png_read_info: what the header declared.
inline PngHeader pngHeaderOf(png_structp png, png_infop info) {
    PngHeader header;
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    header.depth = png_get_bit_depth(png, info);
    header.colorType = png_get_color_type(png, info);
    header.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    return header;
}

}  // namespace platform
