#pragma once
// The fuzz targets' GL context: a small headless one, made once per process and left current, so
// what a file builds can make its textures and buffers. Where none can be made, a target only reads.

#include <memory>
#include <string>

#include "engine/platform/GLContext.h"

namespace engine {

inline bool fuzzGLContextReady() {
    static std::unique_ptr<GLContext> context = [] {
        std::string error;
        auto made = GLContext::create(64, 64, &error);
        if (made)
            made->makeCurrent();
        return made;
    }();
    return context != nullptr;
}

}  // namespace engine
