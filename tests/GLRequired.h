// The rule of every test program that draws with GL (through the shared EGL fixture or a window's
// own context): a test that needs GL and finds none is skipped with the reason, and the program
// then fails at its end, naming it, so a broken driver never passes as green. A machine without GL
// may let such programs pass with those tests skipped: VELMORA_GL_TESTS_OPTIONAL=1 (CI never sets
// it: .ci/run clears it; the rule's words: GLRule.h). GoogleTest only; main thread.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/GLRule.h"

namespace velmora::test {

// Notes that GL could not start for this program, and why (the first reason is kept).
void noteGLMissing(const std::string& why);

}  // namespace velmora::test

// Skips the calling test because GL could not start (`why`); the program fails at its end.
#define VELMORA_SKIP_WITHOUT_GL(why)                       \
    do {                                                   \
        const std::string velmoraGLMissing_ = (why);       \
        ::velmora::test::noteGLMissing(velmoraGLMissing_); \
        GTEST_SKIP() << "no GL: " << velmoraGLMissing_;    \
    } while (0)
