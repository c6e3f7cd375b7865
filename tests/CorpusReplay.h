#pragma once
// The fuzz targets the corpus replay (tests/CorpusReplay.cpp) knows: each target's entry point
// (its LLVMFuzzerTestOneInput, renamed for the replay program), listed by velmora_fuzz_replays()
// (cmake/Velmora.cmake) in a file it makes.

#include <cstddef>
#include <cstdint>

namespace velmora::test {

struct ReplayTarget {
    const char* name;
    int (*testOneInput)(const std::uint8_t* data, std::size_t size);
};

}  // namespace velmora::test

extern const velmora::test::ReplayTarget velmoraReplayTargets[];
extern const std::size_t velmoraReplayTargetCount;
