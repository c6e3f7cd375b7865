// GLStateCache: process-wide free functions in front of the GL calls made most often (use a
// program, bind textures, blend function, vertex array object, enabled vertex attributes).
// Each remembers what it last set and skips the GL call when nothing changes; all engine
// drawing goes through them so the remembered values stay true. Blend changes are mirrored
// in the default render-state block. GL thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine::GLStateCache {

constexpr int MAX_ACTIVE_TEXTURE = 16;
constexpr int MAX_ATTRIBUTES = 16;

// Forgets everything (the next call of each function reaches GL) and resets the render
// host's matrix stacks. The active texture unit is kept.
void invalidate();
// The same, and the active texture unit is forgotten too: for a GL context the engine has not
// drawn in yet (made anew, its unit is GL_TEXTURE0 whatever was recorded for the last one).
void invalidateForNewContext();

void useProgram(GLuint program);
// Forgets the program when it is current, then deletes it.
void deleteProgram(GLuint program);

void blendFunc(GLenum sfactor, GLenum dfactor);
// The uncached step: (GL_ONE, GL_ZERO) disables blending, anything else enables it.
void setBlending(GLenum sfactor, GLenum dfactor);
// Blending as last set through blendFunc (GL_ONE, GL_ZERO: off).
void getBlendFunc(GLenum* sfactor, GLenum* dfactor);

void bindTexture2D(GLuint textureId);  // unit 0
void bindTexture2DN(GLuint textureUnit, GLuint textureId);
void bindTextureN(GLuint textureUnit, GLuint textureId, GLenum textureType = GL_TEXTURE_2D);
// Units that hold the texture forget it; then the texture is deleted.
void deleteTexture(GLuint textureId);
// Makes the unit active (cached); for code that binds textures itself.
void activeTexture(GLenum texture);

// Only when the configuration reports vertex array objects.
void bindVAO(GLuint vaoId);
// Binds vertex array 0, then enables exactly the attributes whose bits are set.
void enableVertexAttribs(uint32_t flags);

// The director calls this after it changes the projection; nothing to do here.
void markProjectionChanged();

}  // namespace engine::GLStateCache
