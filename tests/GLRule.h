// The GL rule's words and its one way out, without GoogleTest: shared by the GoogleTest programs
// (GLRequired.h) and the corpus replays of the fuzz targets that build GL objects
// (CorpusReplay.cpp). A program whose GL part could not start fails at its end, naming why, unless
// VELMORA_GL_TESTS_OPTIONAL=1 (CI never sets it: .ci/run clears it).
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

namespace velmora::test {

// Whether VELMORA_GL_TESTS_OPTIONAL=1 lets GL tests skip on this machine.
inline bool glTestsOptional() {
    const char* value = std::getenv("VELMORA_GL_TESTS_OPTIONAL");
    return value && std::strcmp(value, "1") == 0;
}

// Why a program fails when its GL part could not start (`why`); empty when GL is optional here.
inline std::string glMissingFailure(const std::string& why) {
    if (glTestsOptional())
        return {};
    return "the GL tests of this program could not run: " + why +
           ". They need OpenGL ES 2.0 through Mesa's EGL; on a machine without GL, "
           "VELMORA_GL_TESTS_OPTIONAL=1 lets them skip.";
}

}  // namespace velmora::test
