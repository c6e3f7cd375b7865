// What the test runs' AddressSanitizer settings (tests/SanitizerDefaults.cpp, and the
// ASAN_OPTIONS scripts/test.sh exports, which override them) still catch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/foundation/Sanitizers.h"

namespace {

// A block read after 100 MB of later frees: the quarantine still holds it back from reuse, so the
// read is reported. A quarantine of 64 MB had handed it out again, and the read passed unseen.
TEST(SanitizerDefaultsTest, AReadOfABlockFreedOneHundredMegabytesEarlierIsReported) {
#ifndef VELMORA_ASAN
    GTEST_SKIP() << "not built with AddressSanitizer";
#else
    auto readLate = [] {
        auto* block = static_cast<volatile char*>(std::malloc(64));
        block[0] = 1;
        std::free(const_cast<char*>(block));
        constexpr size_t kMegabyte = 1 << 20;
        for (int i = 0; i < 100; ++i) {
            void* churn = std::malloc(kMegabyte);
            std::memset(churn, 0, kMegabyte);
            std::free(churn);
        }
        std::exit(block[0]);
    };
    EXPECT_DEATH(readLate(), "heap-use-after-free");
#endif
}

}  // namespace
