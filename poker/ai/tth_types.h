// Poker AI basic types: card sets, hole records, behaviour codes, the AI's check failure and
// its injectable random source. No dependencies beyond the standard library.
// A failed check throws CheckFailure inside the AI; the bridge turns it into a returned failure,
// so nothing of it crosses the module boundary.
#pragma once

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>

namespace mapoker {

// 64-bit card set: spades in bits 0..12, clubs 16..28, diamonds 32..44, hearts 48..60.
using CardMask = std::uint64_t;

// Two hole cards; an unknown record carries no usable mask.
struct HoleRecord {
    CardMask mask = 0;
    bool known = false;
};

// A behaviour code of the post-flop tables: a kind and a number. Kind kNoCode means "-".
struct BehaviourCode {
    std::uint8_t kind = 255;
    std::int8_t number = 0;
    friend bool operator==(const BehaviourCode&, const BehaviourCode&) = default;
};
inline constexpr std::uint8_t kNoCode = 255;

// Raised by a failed check inside the AI (the text names the violated condition).
class CheckFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

#define MAPOKER_CHECK(cond)                       \
    do {                                          \
        if (!(cond))                              \
            throw ::mapoker::CheckFailure(#cond); \
    } while (0)

// The AI's random draws; seeded by whoever owns the table so a test or a simulation can fix them.
class RandomSource {
  public:
    explicit RandomSource(std::uint64_t seed = 1) : engine_(seed) {}
    void seed(std::uint64_t seed) { engine_.seed(seed); }
    // A draw in [0, 2^31), like the C library's random().
    std::uint32_t next() { return static_cast<std::uint32_t>(engine_() >> 33); }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next()) / 2147483648.0; }

  private:
    std::mt19937_64 engine_;
};

}  // namespace mapoker
