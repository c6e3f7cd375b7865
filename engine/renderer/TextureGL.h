// The few services of the rest of the renderer that textures use (texture binding through the GL
// state cache, the configuration's limits, the built-in program cache), behind one small seam so
// the texture files name them in one place. GL thread only.
#pragma once

#include <cstdint>

namespace engine {

class GLProgram;

namespace textureGL {

void bindTexture2D(std::uint32_t name);
void bindTextureCube(std::uint32_t name);
void deleteTexture(std::uint32_t name);
// The GL maximum texture side; 0 without a current context.
int maxTextureSize();
// PVRTC, ETC, S3TC or ATITC can be uploaded compressed.
bool supportsAnyCompressedFormat();
// Tells the image decoder what the GPU samples directly (the rest is decoded in software); does
// nothing until the configuration has read the GPU's capabilities.
void applyConfigurationToImages();
// A built-in program by name, or null.
GLProgram* programNamed(const char* name);
void retainProgram(GLProgram* program);
void releaseProgram(GLProgram* program);

}  // namespace textureGL
}  // namespace engine
