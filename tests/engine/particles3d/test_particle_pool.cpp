#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/particles3d/Particle3D.h"

#include "AllocationCounting.h"

// Counts heap allocations while a test asks for it, to show the pool relinks particles
// instead of storing pointers in growing containers.
bool countingAllocations = false;
int allocations = 0;

void* operator new(std::size_t size) {
    if (countingAllocations) {
        ++allocations;
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (countingAllocations) {
        ++allocations;
    }
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace engine {
namespace {

struct CountedParticle : Particle3D {
    explicit CountedParticle(int tag, int* deaths = nullptr) : tag(tag), deaths(deaths) {}
    ~CountedParticle() override {
        if (deaths) {
            ++*deaths;
        }
    }
    int tag;
    int* deaths;
};

int tagOf(Particle3D* particle) {
    return particle ? static_cast<CountedParticle*>(particle)->tag : -1;
}

std::vector<int> tags(const ParticleList& list) {
    std::vector<int> out;
    for (Particle3D* particle : list) {
        out.push_back(tagOf(particle));
    }
    return out;
}

// A pool with particles tagged 0..count-1 in the free list; the fixture deletes them.
class ParticlePoolTest : public ::testing::Test {
  protected:
    void fill(int count) {
        for (int i = 0; i < count; ++i) {
            pool.add(new CountedParticle(i, &deaths));
        }
    }
    void TearDown() override { pool.removeAll(); }

    ParticlePool pool;
    int deaths = 0;
};

TEST_F(ParticlePoolTest, AcquireTakesTheFirstFreeAndAppendsToActive) {
    fill(3);
    EXPECT_EQ(tagOf(pool.acquire()), 0);
    EXPECT_EQ(tagOf(pool.acquire()), 1);
    EXPECT_EQ(tags(pool.getActiveParticleList()), (std::vector<int>{0, 1}));
    EXPECT_EQ(tags(pool.getFreeParticleList()), (std::vector<int>{2}));
    EXPECT_EQ(pool.getActiveDataSize(), 2u);
}

TEST_F(ParticlePoolTest, AcquireWithoutFreeParticlesReturnsNullAndChangesNothing) {
    fill(2);
    pool.acquire();
    pool.acquire();
    pool.getFirst();
    EXPECT_EQ(pool.acquire(), nullptr);
    EXPECT_EQ(tags(pool.getActiveParticleList()), (std::vector<int>{0, 1}));
    EXPECT_EQ(tagOf(pool.getNext()), 1);  // the cursor did not move
}

TEST_F(ParticlePoolTest, EmptyPoolIteratesNothing) {
    EXPECT_EQ(pool.getFirst(), nullptr);
    EXPECT_EQ(pool.getNext(), nullptr);
    pool.releaseCurrent();
    EXPECT_EQ(pool.acquire(), nullptr);
}

TEST_F(ParticlePoolTest, ReleasingTheFirstOfThreeContinuesWithTheSecond) {
    fill(3);
    for (int i = 0; i < 3; ++i) {
        pool.acquire();
    }
    EXPECT_EQ(tagOf(pool.getFirst()), 0);
    pool.releaseCurrent();
    EXPECT_EQ(tagOf(pool.getNext()), 1);
    EXPECT_EQ(tagOf(pool.getNext()), 2);
    EXPECT_EQ(pool.getNext(), nullptr);
    EXPECT_EQ(pool.getNext(), nullptr);  // stays at the end
    EXPECT_EQ(tags(pool.getActiveParticleList()), (std::vector<int>{1, 2}));
    EXPECT_EQ(tags(pool.getFreeParticleList()), (std::vector<int>{0}));
}

TEST_F(ParticlePoolTest, ReleasingEveryOtherDuringAWalkVisitsEachOnce) {
    fill(6);
    for (int i = 0; i < 6; ++i) {
        pool.acquire();
    }
    std::vector<int> visited;
    for (Particle3D* p = pool.getFirst(); p; p = pool.getNext()) {
        visited.push_back(tagOf(p));
        if (tagOf(p) % 2 == 1) {
            pool.releaseCurrent();
        }
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(tags(pool.getActiveParticleList()), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(tags(pool.getFreeParticleList()), (std::vector<int>{1, 3, 5}));
    // The released particles come back in the order they were freed.
    EXPECT_EQ(tagOf(pool.acquire()), 1);
}

TEST_F(ParticlePoolTest, ReleasingTheLastThenReleasingAgainChangesNothingMore) {
    fill(2);
    pool.acquire();
    pool.acquire();
    pool.getFirst();
    pool.getNext();
    pool.releaseCurrent();  // particle 1; the cursor steps back onto particle 0
    pool.releaseCurrent();  // particle 0 now
    EXPECT_EQ(pool.getActiveDataSize(), 0u);
    pool.releaseCurrent();  // before the first: nothing
    EXPECT_EQ(pool.getNext(), nullptr);
    EXPECT_EQ(tags(pool.getFreeParticleList()), (std::vector<int>{1, 0}));
}

// A placement handler or slave emitter acquires while the update walks the active list: the
// walk must go on undisturbed, later reach the new particles, and nothing may be allocated.
TEST_F(ParticlePoolTest, AcquiringDuringAWalkAllocatesNothingAndIsVisitedLater) {
    fill(8);
    for (int i = 0; i < 3; ++i) {
        pool.acquire();
    }
    std::vector<int> visited;
    visited.reserve(16);
    allocations = 0;
    countingAllocations = true;
    for (Particle3D* p = pool.getFirst(); p; p = pool.getNext()) {
        visited.push_back(tagOf(p));
        if (tagOf(p) < 3) {
            pool.acquire();  // each of the first three spawns one more
        }
        if (tagOf(p) == 4) {
            pool.releaseCurrent();
            pool.acquire();
        }
    }
    countingAllocations = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(tags(pool.getActiveParticleList()), (std::vector<int>{0, 1, 2, 3, 5, 6}));
    EXPECT_EQ(tags(pool.getFreeParticleList()), (std::vector<int>{7, 4}));
}

TEST_F(ParticlePoolTest, ReleaseAllKeepsOrderAndRestartsTheCursor) {
    fill(4);
    pool.acquire();
    pool.acquire();
    pool.acquire();
    pool.getFirst();
    pool.releaseAll();
    EXPECT_EQ(tags(pool.getFreeParticleList()), (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(pool.getNext(), nullptr);
    pool.acquire();
    EXPECT_EQ(tagOf(pool.getFirst()), 3);
}

TEST_F(ParticlePoolTest, RemoveAllDeletesActiveAndFreeParticles) {
    fill(3);
    pool.acquire();
    pool.removeAll();
    EXPECT_EQ(deaths, 3);
    EXPECT_TRUE(pool.getActiveParticleList().empty());
    EXPECT_TRUE(pool.getFreeParticleList().empty());
}

TEST(ParticlePoolLifetime, DestroyingThePoolLeavesParticlesReusable) {
    std::array<Particle3D, 3> particles;
    {
        ParticlePool pool;
        pool.add(&particles[0]);
        pool.add(&particles[1]);
        pool.acquire();
        // Copying a pooled particle copies its values, not its place in a list.
        particles[2] = Particle3D(particles[0]);
    }
    ParticlePool other;
    for (Particle3D& particle : particles) {
        other.add(&particle);  // all unlinked: the copy never was, the others by the pool's end
    }
    EXPECT_EQ(other.getFreeDataSize(), 3u);
    EXPECT_EQ(other.acquire(), &particles[0]);
    EXPECT_EQ(particles[0].colour.w, 1.0f);
    EXPECT_EQ(particles[0].upperRightUV.x, 1.0f);
    EXPECT_EQ(particles[0].orientation.w, 1.0f);
}

}  // namespace
}  // namespace engine
