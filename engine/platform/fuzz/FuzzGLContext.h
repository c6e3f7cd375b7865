#pragma once
// The fuzz targets' GL context: a small headless one, made once per process and left current, so
// what a file builds can make its textures and buffers. Where none can be made, a target only reads
// (and its corpus replay fails).

#include <memory>
#include <string>

#include "engine/platform/GLContext.h"

// Told why no context could be made, where a program defines it: the corpus replay does
// (tests/CorpusReplay.cpp) and then fails at its end as the GL tests do; libFuzzer does not.
extern "C" __attribute__((weak)) void velmoraCorpusReplayNoGL(const char* why);

namespace engine {

inline bool fuzzGLContextReady() {
    static std::unique_ptr<GLContext> context = [] {
        std::string error;
        auto made = GLContext::create(64, 64, &error);
        if (made)
            made->makeCurrent();
        else if (velmoraCorpusReplayNoGL)
            velmoraCorpusReplayNoGL(("EGL could not start (" + error + ")").c_str());
        return made;
    }();
    return context != nullptr;
}

}  // namespace engine
