// Base64 decoding of texts embedded in engine files (particle textures, tile grids, images).
// No dependencies. Bytes outside the alphabet (line breaks, spaces) are skipped; decoding stops
// at the first "=". base64DecodeAlloc's block is malloc'd and belongs to the caller.
#pragma once

#include <cstddef>

namespace engine {

// Decodes into the caller's buffer, which must hold at least length / 4 * 3 + 1 bytes.
// Returns the number of errors (0 or 1); *outLength is the count of bytes written.
int base64Decode(const unsigned char* in, std::size_t inLength, unsigned char* out, std::size_t* outLength);

// Decodes into a new block; returns its length, or 0 with *out null on error.
std::size_t base64DecodeAlloc(const unsigned char* in, std::size_t inLength, unsigned char** out);

}  // namespace engine
