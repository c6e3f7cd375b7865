// Random sources: a draw stream that reproduces the C library's random()/srandom() sequence, and a
// separate seedable source for shuffles (unseeded programs seed it from the system's entropy).
// Standard library only. Main thread only. Tests fix both with seed() so a deal is reproducible.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// The additive-feedback generator behind glibc's random(): same seed, same sequence.
class RandomSource {
  public:
    explicit RandomSource(uint32_t seed = 1) { this->seed(seed); }

    // The process-wide stream that stands in for random(); resetShared() reseeds it with 1.
    static RandomSource& shared();
    static void resetShared();

    void seed(uint32_t seed);
    void seedFromEntropy();
    // 0 .. 2^31 - 1, as random() answers.
    int32_t next();

  private:
    std::array<int32_t, 34> r_{};
    int front_ = 0;
};

// A seedable 32-bit source (PCG32) for shuffles; next() stands in for a 32-bit system random number.
class ShuffleSource {
  public:
    explicit ShuffleSource(uint64_t seed = 0) { this->seed(seed); }

    // The process-wide shuffle source, seeded from entropy on first use; resetShared() reseeds from
    // entropy, tests call seed() on it to fix a deal.
    static ShuffleSource& shared();
    static void resetShared();

    void seed(uint64_t seed);
    void seedFromEntropy();
    uint32_t next();
    // Uniform in 0 .. bound - 1 without modulo bias; 0 when bound is 0.
    uint32_t below(uint32_t bound);

  private:
    uint64_t state_ = 0;
    uint64_t increment_ = 0;
};

}  // namespace platform
