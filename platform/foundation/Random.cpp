#include "platform/foundation/Random.h"

#include <random>

namespace platform {

namespace {

uint64_t entropy64() {
    std::random_device rd;
    return (static_cast<uint64_t>(rd()) << 32) ^ rd();
}

}  // namespace

// glibc's TYPE_3 generator: r[i] = r[i-3] + r[i-31] over 32-bit words, seeded by a Lehmer sequence,
// with the first 310 outputs discarded and each output shifted right by one.
void RandomSource::seed(uint32_t seed) {
    std::array<int32_t, 344> init{};
    init[0] = static_cast<int32_t>(seed == 0 ? 1 : seed);
    for (int i = 1; i < 31; ++i) {
        // 16807 * r mod (2^31 - 1) by Schrage's method, as the C library computes it.
        int64_t hi = init[i - 1] / 127773;
        int64_t lo = init[i - 1] % 127773;
        int64_t word = 16807 * lo - 2836 * hi;
        if (word < 0) {
            word += 2147483647;
        }
        init[i] = static_cast<int32_t>(word);
    }
    for (int i = 31; i < 34; ++i) {
        init[i] = init[i - 31];
    }
    for (int i = 34; i < 344; ++i) {
        init[i] =
            static_cast<int32_t>(static_cast<uint32_t>(init[i - 31]) + static_cast<uint32_t>(init[i - 3]));
    }
    // Keep the last 34 words as a ring.
    for (int i = 0; i < 34; ++i) {
        r_[i] = init[310 + i];
    }
    front_ = 0;
}

int32_t RandomSource::next() {
    // r_[front_] is r[i-34]; we need r[i-31] and r[i-3].
    int32_t a = r_[(front_ + 3) % 34];
    int32_t b = r_[(front_ + 31) % 34];
    int32_t v = static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    r_[front_] = v;
    front_ = (front_ + 1) % 34;
    return static_cast<int32_t>(static_cast<uint32_t>(v) >> 1);
}

void RandomSource::seedFromEntropy() {
    seed(static_cast<uint32_t>(entropy64()));
}

RandomSource& RandomSource::shared() {
    static RandomSource source(1);
    return source;
}

void RandomSource::resetShared() {
    shared().seed(1);
}

void ShuffleSource::seed(uint64_t seed) {
    state_ = 0;
    increment_ = (seed << 1u) | 1u;
    next();
    state_ += 0x853c49e6748fea9bULL ^ seed;
    next();
}

void ShuffleSource::seedFromEntropy() {
    seed(entropy64());
}

uint32_t ShuffleSource::next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + increment_;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

uint32_t ShuffleSource::below(uint32_t bound) {
    if (bound == 0) {
        return 0;
    }
    uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        uint32_t r = next();
        if (r >= threshold) {
            return r % bound;
        }
    }
}

ShuffleSource& ShuffleSource::shared() {
    static ShuffleSource* source = [] {
        auto* s = new ShuffleSource;
        s->seedFromEntropy();
        return s;
    }();
    return *source;
}

void ShuffleSource::resetShared() {
    shared().seedFromEntropy();
}

}  // namespace platform
