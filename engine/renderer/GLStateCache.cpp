/*
 * Puts a remembered copy of GL state in front of the driver, so a call that would change nothing
 * is dropped. The remembered values are plain namespace variables shared by the functions here,
 * and each caching function compares its argument with one, records it and then calls gl::. They
 * hold only while nobody changes the same GL state behind them; after such a change, invalidate()
 * has to run before the next draw. Deleting a program or texture also clears its remembered name.
 */
#include "engine/renderer/GLStateCache.h"

#include "engine/platform/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/RenderHost.h"
#include "engine/renderer/RenderState.h"

namespace engine::GLStateCache {

namespace {

// -1 never equals a real value, so the first call of each function reaches GL.
GLuint currentProgram = static_cast<GLuint>(-1);
GLuint currentBoundTexture[MAX_ACTIVE_TEXTURE] = {
    GLuint(-1), GLuint(-1), GLuint(-1), GLuint(-1), GLuint(-1), GLuint(-1), GLuint(-1), GLuint(-1),
    GLuint(-1), GLuint(-1), GLuint(-1), GLuint(-1), GLuint(-1), GLuint(-1), GLuint(-1), GLuint(-1)};
GLenum blendingSource = static_cast<GLenum>(-1);
GLenum blendingDest = static_cast<GLenum>(-1);
GLenum activeTextureUnit = static_cast<GLenum>(-1);
uint32_t attributeFlags = 0;
GLuint currentVAO = 0;

// With blending off, only the enabled flag is recorded and the block keeps its earlier factors.
// Before a default block exists this does nothing.
void recordBlendInDefaultBlock(bool enabled, GLenum sfactor, GLenum dfactor) {
    RenderState::StateBlock* block = RenderState::StateBlock::getDefault();
    if (!block)
        return;
    block->setBlend(enabled);
    if (enabled)
        block->setBlendFunc(BlendFunc{sfactor, dfactor});
}

}  // namespace

void invalidate() {
    RenderHost::getCurrent()->resetMatrixStack();
    attributeFlags = 0;
    currentProgram = static_cast<GLuint>(-1);
    for (GLuint& texture : currentBoundTexture)
        texture = static_cast<GLuint>(-1);
    blendingSource = static_cast<GLenum>(-1);
    blendingDest = static_cast<GLenum>(-1);
    currentVAO = 0;
}

void invalidateForNewContext() {
    invalidate();
    activeTextureUnit = static_cast<GLenum>(-1);
}

void useProgram(GLuint program) {
    if (program != currentProgram) {
        currentProgram = program;
        gl::useProgram(program);
    }
}

void deleteProgram(GLuint program) {
    // GL may hand the freed name to a new program, and a stale match would make useProgram skip
    // binding that one.
    if (program == currentProgram)
        currentProgram = static_cast<GLuint>(-1);
    gl::deleteProgram(program);
}

// Leaves blendingSource and blendingDest alone; blendFunc stores them before it calls this.
void setBlending(GLenum sfactor, GLenum dfactor) {
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        gl::disable(GL_BLEND);
        recordBlendInDefaultBlock(false, sfactor, dfactor);
    } else {
        gl::enable(GL_BLEND);
        gl::blendFunc(sfactor, dfactor);
        recordBlendInDefaultBlock(true, sfactor, dfactor);
    }
}

void blendFunc(GLenum sfactor, GLenum dfactor) {
    if (sfactor != blendingSource || dfactor != blendingDest) {
        blendingSource = sfactor;
        blendingDest = dfactor;
        setBlending(sfactor, dfactor);
    }
}

void getBlendFunc(GLenum* sfactor, GLenum* dfactor) {
    if (sfactor)
        *sfactor = blendingSource;
    if (dfactor)
        *dfactor = blendingDest;
}

void activeTexture(GLenum texture) {
    if (activeTextureUnit != texture) {
        activeTextureUnit = texture;
        gl::activeTexture(texture);
    }
}

void bindTexture2D(GLuint textureId) {
    bindTextureN(0, textureId, GL_TEXTURE_2D);
}

void bindTexture2DN(GLuint textureUnit, GLuint textureId) {
    bindTextureN(textureUnit, textureId, GL_TEXTURE_2D);
}

void bindTextureN(GLuint textureUnit, GLuint textureId, GLenum textureType) {
    if (textureUnit >= MAX_ACTIVE_TEXTURE)
        return;
    if (currentBoundTexture[textureUnit] != textureId) {
        currentBoundTexture[textureUnit] = textureId;
        // glBindTexture acts on the active unit, so the unit has to be switched first.
        activeTexture(GL_TEXTURE0 + textureUnit);
        gl::bindTexture(textureType, textureId);
    }
}

void deleteTexture(GLuint textureId) {
    // One texture can sit on several units, so the search does not stop at the first match.
    for (GLuint& texture : currentBoundTexture) {
        if (texture == textureId)
            texture = static_cast<GLuint>(-1);
    }
    gl::deleteTextures(1, &textureId);
}

void bindVAO(GLuint vaoId) {
    if (Configuration::getInstance()->supportsShareableVAO() && currentVAO != vaoId) {
        currentVAO = vaoId;
        gl::bindVertexArrayOES(vaoId);
    }
}

void enableVertexAttribs(uint32_t flags) {
    // The enabled flags belong to the bound vertex array object, and attributeFlags describes
    // those of object 0.
    bindVAO(0);
    for (int i = 0; i < MAX_ATTRIBUTES; i++) {
        uint32_t bit = 1u << i;
        bool enabled = (flags & bit) != 0;
        bool wasEnabled = (attributeFlags & bit) != 0;
        // Only differing bits reach GL: going from flags 0b011 to 0b101 disables attribute 1,
        // enables attribute 2 and leaves attribute 0 alone.
        if (enabled != wasEnabled) {
            if (enabled)
                gl::enableVertexAttribArray(i);
            else
                gl::disableVertexAttribArray(i);
        }
    }
    attributeFlags = flags;
}

void markProjectionChanged() {}

}  // namespace engine::GLStateCache
