#include "tests/GLRequired.h"

#include <cstdio>

namespace velmora::test {

namespace {

std::string& missingReason() {
    static std::string reason;
    return reason;
}

// Why the program fails: a GL test found no GL and GL is not optional. Empty otherwise.
std::string missingFailure() {
    const std::string& why = missingReason();
    return why.empty() ? std::string() : glMissingFailure(why);
}

// Fails the program at its end when a GL test found no GL. Each such test is skipped rather than
// failed: fixtures built on the GL fixture end their own set-up when it was skipped, and a failed
// set-up would let them go on with no context.
class GLRequired : public ::testing::Environment {
  public:
    void TearDown() override {
        const std::string failure = missingFailure();
        if (!failure.empty())
            ADD_FAILURE() << failure;
    }
};

// Says it again as the output's last line: the summary above it counts failed tests only.
class GLRequiredNote : public ::testing::EmptyTestEventListener {
  public:
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        const std::string failure = missingFailure();
        if (!failure.empty())
            std::printf("[  FAILED  ] %s\n", failure.c_str());
    }
};

[[maybe_unused]] const bool registered = [] {
    ::testing::AddGlobalTestEnvironment(new GLRequired);
    ::testing::UnitTest::GetInstance()->listeners().Append(new GLRequiredNote);
    return true;
}();

}  // namespace

void noteGLMissing(const std::string& why) {
    if (missingReason().empty())
        missingReason() = why.empty() ? "GL could not start" : why;
}

}  // namespace velmora::test
