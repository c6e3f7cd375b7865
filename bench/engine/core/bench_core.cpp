// Speed of the engine's hottest small operations: matrix products and transforms (every node
// every frame), retain/release and the per-frame pool clear, and UTF-8 decoding of labels.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Mat4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Ref.h"
#include "engine/core/StringUtils.h"

namespace {

// Adds no state to Ref, so the benchmarks that use it time the reference counting and not a
// payload.
class Plain : public engine::Ref {
  public:
    Plain() = default;
};

void BM_Mat4Multiply(benchmark::State& state) {
    engine::Mat4 a, b;
    engine::Mat4::createRotation(engine::Vec3(1, 2, 3), 0.7f, &a);
    engine::Mat4::createTranslation(4, 5, 6, &b);
    for (auto _ : state) {
        engine::Mat4 c;
        engine::Mat4::multiply(a, b, &c);
        // Without these two barriers the compiler could drop the product, since nothing reads c.
        benchmark::DoNotOptimize(c);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Mat4Multiply);

void BM_Mat4TransformVec4(benchmark::State& state) {
    engine::Mat4 m;
    engine::Mat4::createRotation(engine::Vec3(0, 0, 1), 0.3f, &m);
    engine::Vec4 v(1, 2, 3, 1);
    for (auto _ : state) {
        // The result is written back into v, so each pass depends on the one before. A rotation
        // keeps the vector's length, so the values stay bounded however long the loop runs.
        m.transformVector(&v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_Mat4TransformVec4);

void BM_Mat4Inverse(benchmark::State& state) {
    engine::Mat4 m;
    engine::Mat4::createRotation(engine::Vec3(1, 1, 0), 0.4f, &m);
    m.translate(1, 2, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(m.getInversed());
}
BENCHMARK(BM_Mat4Inverse);

void BM_QuaternionSlerp(benchmark::State& state) {
    engine::Quaternion a(engine::Vec3(0, 0, 1), 0.0f), b(engine::Vec3(0, 1, 0), 1.2f), out;
    float t = 0.0f;
    for (auto _ : state) {
        engine::Quaternion::slerp(a, b, t, &out);
        // t climbs in steps of 0.01 and restarts at 0.01 once past 0.99, so the whole range is
        // covered and t = 0 occurs only in the first pass.
        t = t > 0.99f ? 0.01f : t + 0.01f;
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_QuaternionSlerp);

void BM_RetainRelease(benchmark::State& state) {
    auto* object = new Plain();
    for (auto _ : state) {
        // The reference from new is held until after the loop, so this pair never drops the last
        // one and no destruction is timed.
        object->retain();
        object->release();
        benchmark::ClobberMemory();
    }
    object->release();
}
BENCHMARK(BM_RetainRelease);

void BM_AutoreleasePoolClear(benchmark::State& state) {
    engine::AutoreleasePool* pool = engine::AutoreleasePoolManager::getInstance()->getCurrentPool();
    for (auto _ : state) {
        // Allocating and registering the objects is timed along with the clear. With Arg(1000)
        // each pass counts as 1000 items.
        for (int i = 0; i < state.range(0); ++i)
            (new Plain())->autorelease();
        pool->clear();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AutoreleasePoolClear)->Arg(1000);

void BM_Utf8ToUtf16(benchmark::State& state) {
    std::string text;
    // Each copy is 18 bytes, with one-, three- and four-byte sequences, so the text is 64 * 18 =
    // 1152 bytes.
    for (int i = 0; i < 64; ++i)
        text += "Solitaire \xE4\xB8\xAD\xF0\x9F\x98\x80 ";
    std::u16string out;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::utf8ToUtf16(text, out));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8ToUtf16);

}  // namespace
