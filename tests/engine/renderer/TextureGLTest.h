// The shared GL fixture for the texture tests: textures ask the program cache for their program,
// so the cache is built first and whatever its set-up leaves in the GL error queue is cleared,
// never taken for an upload's error.
#pragma once

#include "GLTestFixture.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgramCache.h"

namespace engine::test {

class TextureGLTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        GLProgramCache::getInstance();
        while (gl::getError() != GL_NO_ERROR) {
        }
    }
};

}  // namespace engine::test
