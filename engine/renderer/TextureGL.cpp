/*
 * Forwards requests from texture code to the GL state cache, the configuration and the program
 * cache, and keeps no state of its own. Binding and deleting both go through the state cache
 * rather than straight to GL. Capabilities flow the other way: they are read from the
 * configuration and pushed into the image decoder.
 */
#include "engine/renderer/TextureGL.h"

#include "engine/platform/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Image.h"

namespace engine::textureGL {

void bindTexture2D(std::uint32_t name) {
    GLStateCache::bindTexture2D(name);
}

void bindTextureCube(std::uint32_t name) {
    // Cube maps are bound on texture unit 0.
    GLStateCache::bindTextureN(0, name, GL_TEXTURE_CUBE_MAP);
}

void deleteTexture(std::uint32_t name) {
    GLStateCache::deleteTexture(name);
}

int maxTextureSize() {
    return Configuration::getInstance()->getMaxTextureSize();
}

bool supportsAnyCompressedFormat() {
    const Configuration* config = Configuration::getInstance();
    return config->supportsPVRTC() || config->supportsETC() || config->supportsS3TC() ||
           config->supportsATITC();
}

void applyConfigurationToImages() {
    const Configuration* config = Configuration::getInstance();
    if (config == nullptr || config->getMaxTextureSize() <= 0) {
        return;  // the GPU has not been asked yet: keep the decoder's defaults
    }
    Image::DeviceSupport support;
    support.pvrtc = config->supportsPVRTC();
    support.etc = config->supportsETC();
    support.s3tc = config->supportsS3TC();
    support.atitc = config->supportsATITC();
    support.bgra8888 = config->supportsBGRA8888();
    support.npot = config->supportsNPOT();
    Image::setDeviceSupport(support);
}

// Gives null when there is no program cache, so a caller has to check the result before using it.
GLProgram* programNamed(const char* name) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    return cache != nullptr ? cache->getGLProgram(name) : nullptr;
}

// Null is accepted, so the result of programNamed can be passed on without a check; releaseProgram
// mirrors this.
void retainProgram(GLProgram* program) {
    if (program != nullptr) {
        program->retain();
    }
}

void releaseProgram(GLProgram* program) {
    if (program != nullptr) {
        program->release();
    }
}

}  // namespace engine::textureGL
