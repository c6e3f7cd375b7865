/*
 * Checks object lifetime: reference counts, autorelease pools, the containers and pointers that
 * hold references, the string object and the byte buffer. Test objects raise a counter when they
 * are destroyed, so a test can see at which step the last reference went. Autoreleasing leaves one
 * release to the current pool, which carries it out when it is cleared or destroyed; a pool built
 * on the stack is the current one until its scope ends. Data is not reference counted and instead
 * owns a malloc buffer that can be copied, moved, adopted or handed out.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Data.h"
#include "engine/core/Map.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"

using namespace engine;

namespace {

class Counted : public Ref {
  public:
    explicit Counted(int* destroyed) : destroyed_(destroyed) {}
    ~Counted() override { ++*destroyed_; }

  private:
    // Points at a counter local to the test, which has to outlive the object. Objects still pooled
    // when the test body ends would write to a dead variable during TearDown, so the tests empty
    // the pool themselves.
    int* destroyed_;
};

// Autoreleases a fresh object from its destructor, as engine code sometimes does.
class AutoreleasesOnDestruction : public Ref {
  public:
    explicit AutoreleasesOnDestruction(int* destroyed) : destroyed_(destroyed) {}
    // Only the new object raises the counter; the destruction of this one is not counted.
    ~AutoreleasesOnDestruction() override { (new Counted(destroyed_))->autorelease(); }

  private:
    int* destroyed_;
};

class EnginePool : public ::testing::Test {
  protected:
    // Dropping the manager before and after each test gives every test a fresh default pool, free
    // of objects left by others.
    void SetUp() override { AutoreleasePoolManager::destroyInstance(); }
    void TearDown() override { AutoreleasePoolManager::destroyInstance(); }
    // Looked up on each call, because the current pool changes when an inner one is pushed or the
    // manager is destroyed.
    AutoreleasePool* pool() { return AutoreleasePoolManager::getInstance()->getCurrentPool(); }
};

TEST_F(EnginePool, RefCountsAndDeletesOnce) {
    int destroyed = 0;
    auto* object = new Counted(&destroyed);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->retain();
    EXPECT_EQ(object->getReferenceCount(), 2u);
    object->release();
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(EnginePool, ClearReleasesOncePerAdd) {
    int destroyed = 0;
    auto* unowned = new Counted(&destroyed);
    auto* kept = new Counted(&destroyed);
    auto* twice = new Counted(&destroyed);
    unowned->autorelease();
    kept->autorelease();
    kept->retain();
    // Two references and two adds to the pool: the clear releases once for each add, which takes
    // the count from 2 to 0. kept has two references but only one add, so it survives with 1.
    twice->retain();
    twice->autorelease();
    twice->autorelease();
    EXPECT_EQ(pool()->getName(), "engine autorelease pool");
    // The pool counts adds, not distinct objects: three objects, four entries.
    EXPECT_EQ(pool()->getObjectCount(), 4u);
    EXPECT_EQ(destroyed, 0);  // nothing goes before the clear

    pool()->clear();
    EXPECT_EQ(destroyed, 2);  // unowned and twice
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_EQ(pool()->getObjectCount(), 0u);
    pool()->clear();  // an empty clear does nothing
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
}

TEST_F(EnginePool, ObjectsAutoreleasedDuringAClearWaitForTheNextOne) {
    int destroyed = 0;
    (new AutoreleasesOnDestruction(&destroyed))->autorelease();
    // The clear destroys the first object, whose destructor adds another to the same pool. The
    // newcomer must not join the list being walked, so it is still alive afterwards with the pool
    // holding one entry.
    pool()->clear();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(pool()->getObjectCount(), 1u);
    pool()->clear();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(EnginePool, PushedPoolTakesAutoreleasesAndDestroyInstanceClearsAll) {
    int destroyed = 0;
    (new Counted(&destroyed))->autorelease();
    {
        // The constructor makes this pool current. Leaving the block destroys it, which releases
        // its object and makes the default pool current again.
        AutoreleasePool inner("inner");
        EXPECT_EQ(pool(), &inner);
        (new Counted(&destroyed))->autorelease();
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(pool()->getName(), "engine autorelease pool");
    AutoreleasePoolManager::destroyInstance();
    EXPECT_EQ(destroyed, 2);
}

TEST_F(EnginePool, VectorMapAndRefPtrRetainWhatTheyHold) {
    int destroyed = 0;
    auto* a = new Counted(&destroyed);
    auto* b = new Counted(&destroyed);
    {
        Vector<Counted*> vector;
        vector.pushBack(a);
        vector.pushBack(b);
        vector.pushBack(a);
        // One reference from the test and one for each of the two entries; the copy then adds two
        // more.
        EXPECT_EQ(a->getReferenceCount(), 3u);
        Vector<Counted*> copy(vector);
        EXPECT_EQ(a->getReferenceCount(), 5u);
        // With true, all occurrences go: both entries of a leave the vector, 5 - 2 = 3.
        vector.eraseObject(a, true);
        EXPECT_EQ(vector.size(), 1);
        EXPECT_EQ(a->getReferenceCount(), 3u);
        vector.replace(0, a);
        // b was held by the test, the vector and the copy; replacing its entry in the vector drops
        // one of the three.
        EXPECT_EQ(b->getReferenceCount(), 2u);
        EXPECT_EQ(copy.getIndex(b), 1);

        Map<std::string, Counted*> map;
        map.insert("k", b);
        map.insert("k", a);  // replacing releases the old value
        EXPECT_EQ(b->getReferenceCount(), 2u);
        EXPECT_EQ(map.at("k"), a);
        EXPECT_EQ(map.at("missing"), nullptr);
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    {
        // Assigning retains the new object before it releases the old: the one object a pointer
        // alone keeps, assigned to that pointer, stays.
        RefPtr<Counted> only(a);
        // Gives up the test's own reference, so the pointer alone keeps the object alive for the
        // self-assignments below.
        a->release();
        only = only.get();
        only.reset(only.get());
        EXPECT_EQ(only->getReferenceCount(), 1u);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
    b->release();
    EXPECT_EQ(destroyed, 2);
}

TEST_F(EnginePool, StringObjectFormatsComparesAndClones) {
    std::string huge(150000, 'y');
    String* formatted = String::createWithFormat("%s", huge.c_str());
    // Formatted text is cut at 102399 characters, which with its terminator makes 100 * 1024
    // bytes.
    EXPECT_EQ(formatted->length(), 102399u);
    String* layer = String::createWithFormat("Some error of gid are in TMX Layer '%s'", "ground");
    EXPECT_STREQ(layer->getCString(), "Some error of gid are in TMX Layer 'ground'");

    String* same = String::create("Some error of gid are in TMX Layer 'ground'");
    int destroyed = 0;
    Counted other(&destroyed);
    // Equality goes by content, and an object of another type or a null pointer is simply unequal.
    EXPECT_TRUE(layer->isEqual(same));
    EXPECT_FALSE(layer->isEqual(&other));
    EXPECT_FALSE(layer->isEqual(nullptr));

    String* copy = layer->clone();
    EXPECT_NE(copy, layer);
    EXPECT_TRUE(pool()->contains(copy));
    copy->setString("changed");
    EXPECT_STREQ(layer->getCString(), "Some error of gid are in TMX Layer 'ground'");
    Clonable* asClonable = layer;
    // Through the interface the clone comes back as a base type, so it is cast to String again
    // before use.
    EXPECT_TRUE(layer->isEqual(static_cast<String*>(asClonable->clone())));
    pool()->clear();
}

// Returns a buffer without a terminator. It has to come from malloc, since Data takes ownership of
// it and buffers taken out of Data are given to free.
unsigned char* mallocBytes(const char* text) {
    size_t n = std::strlen(text);
    auto* bytes = static_cast<unsigned char*>(std::malloc(n));
    std::memcpy(bytes, text, n);
    return bytes;
}

TEST(EngineData, CopyMoveAdoptAndTake) {
    Data data;
    EXPECT_TRUE(data.isNull());
    data.copy(reinterpret_cast<const unsigned char*>("abc"), 3);
    EXPECT_EQ(data.getSize(), 3);
    for (int64_t size : {0, -5}) {
        // Starts with three bytes, so the test shows that a size of zero or less empties existing
        // content rather than keeping it.
        Data emptied(data);
        emptied.copy(reinterpret_cast<const unsigned char*>("x"), size);
        EXPECT_TRUE(emptied.isNull());
        EXPECT_EQ(emptied.getBytes(), nullptr);
    }

    Data copy(data);
    EXPECT_NE(copy.getBytes(), data.getBytes());
    EXPECT_EQ(std::memcmp(copy.getBytes(), "abc", 3), 0);
    Data emptyCopy(Data::Null);
    EXPECT_EQ(emptyCopy.getBytes(), nullptr);

    Data target;
    target.copy(reinterpret_cast<const unsigned char*>("old"), 3);
    // Remembered to show that the move hands over the buffer itself instead of copying it.
    unsigned char* held = copy.getBytes();
    target = std::move(copy);  // the old bytes are freed (the leak checker would see them)
    EXPECT_EQ(target.getBytes(), held);
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(copy.getSize(), 0);

    // Adopting over held bytes frees them instead of leaking.
    target.fastSet(mallocBytes("first"), 5);
    target.adoptBytes(mallocBytes("second"), 6);
    // Freeing the held bytes first would destroy the very buffer being adopted, so the same
    // pointer has to be recognized. Only the size changes, from 6 to 3.
    target.fastSet(target.getBytes(), 3);  // the same buffer again is kept
    EXPECT_EQ(std::memcmp(target.getBytes(), "sec", 3), 0);

    Data zeroSize;
    zeroSize.fastSet(mallocBytes("z"), 0);
    EXPECT_TRUE(zeroSize.isNull());

    int64_t size = -1;
    // Ownership passes to the caller, who has to free the bytes. The object becomes null so that
    // it does not free them a second time.
    unsigned char* taken = target.takeBuffer(&size);
    EXPECT_EQ(size, 3);
    EXPECT_TRUE(target.isNull());
    std::free(taken);
    data.clear();
    // The size pointer may be left out, and an empty object hands out null.
    EXPECT_EQ(data.takeBuffer(), nullptr);
}

}  // namespace
