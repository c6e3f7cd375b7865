// Particle3D and ParticlePool: the particles of the 3D particle systems and the pool that
// moves them between an active and a free list. The lists are intrusive (the links live in
// the particles), so acquiring and releasing never allocates, and particles may be acquired
// while the active list is being walked (placement handlers, slave emitters). The pool does
// not own its particles: whoever fills it deletes them through removeAll.
#pragma once

#include <cstddef>
#include <iterator>

#include "engine/core/Quaternion.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/core/Vec4.h"

namespace engine {

class ParticlePool;

// The pool's links inside a particle. A copied particle starts unlinked, and assigning one
// particle to another leaves the target's place in its list alone.
class ParticlePoolLink {
  public:
    ParticlePoolLink() = default;
    ParticlePoolLink(const ParticlePoolLink&) {}
    ParticlePoolLink& operator=(const ParticlePoolLink&) { return *this; }

  private:
    friend class ParticlePool;
    friend class ParticleList;
    ParticlePoolLink* prev_ = nullptr;
    ParticlePoolLink* next_ = nullptr;
};

struct Particle3D : ParticlePoolLink {
    virtual ~Particle3D() = default;

    Vec3 position;
    Quaternion orientation;
    Vec4 colour{1.0f, 1.0f, 1.0f, 1.0f};
    Vec2 lowerLeftUV{0.0f, 0.0f};
    Vec2 upperRightUV{1.0f, 1.0f};
    float width = 1.0f;
    float height = 1.0f;
    float depth = 1.0f;
};

// Read access to one of the pool's lists, in list order. Iterators stay valid while other
// particles move, but not the one under the iterator: walk with getFirst/getNext to release.
class ParticleList {
  public:
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Particle3D*;
        using difference_type = std::ptrdiff_t;
        using pointer = Particle3D* const*;
        using reference = Particle3D*;

        Iterator() = default;
        explicit Iterator(ParticlePoolLink* link) : link_(link) {}
        Particle3D* operator*() const { return static_cast<Particle3D*>(link_); }
        Iterator& operator++() {
            link_ = link_->next_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator&) const = default;

      private:
        ParticlePoolLink* link_ = nullptr;
    };

    ParticleList() { head_.prev_ = head_.next_ = &head_; }
    ParticleList(const ParticleList&) = delete;
    ParticleList& operator=(const ParticleList&) = delete;

    Iterator begin() const { return Iterator(head_.next_); }
    Iterator end() const { return Iterator(const_cast<ParticlePoolLink*>(&head_)); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Null when the list is empty.
    Particle3D* front() const { return empty() ? nullptr : static_cast<Particle3D*>(head_.next_); }

  private:
    friend class ParticlePool;
    void pushBack(ParticlePoolLink* link);
    void unlink(ParticlePoolLink* link);
    // Moves every link of `other`, in order, to the end of this list; `other` is left empty.
    void spliceBack(ParticleList& other);
    void clearLinks();

    ParticlePoolLink head_;  // sentinel of the circular list
    size_t size_ = 0;
};

class ParticlePool {
  public:
    ParticlePool() = default;
    ParticlePool(const ParticlePool&) = delete;
    ParticlePool& operator=(const ParticlePool&) = delete;
    // Forgets the particles without deleting them (the owner deletes them via removeAll).
    ~ParticlePool();

    // Appends a particle, not yet in any list, to the end of the free list.
    void add(Particle3D* particle);
    // Moves the first free particle to the end of the active list; null when none is free.
    Particle3D* acquire();
    // Places the cursor on the first active particle; null when none is active.
    Particle3D* getFirst();
    // Advances the cursor; null at the end and from then on until the next getFirst.
    Particle3D* getNext();
    // Moves the particle under the cursor to the end of the free list; the next getNext
    // returns the particle that followed it. Nothing when the cursor is on no particle.
    void releaseCurrent();
    // Moves every active particle, in order, to the end of the free list.
    void releaseAll();
    // releaseAll, then deletes every particle of the free list.
    void removeAll();

    const ParticleList& getActiveParticleList() const { return active_; }
    const ParticleList& getFreeParticleList() const { return free_; }
    size_t getActiveDataSize() const { return active_.size(); }
    size_t getFreeDataSize() const { return free_.size(); }

  private:
    ParticleList active_;
    ParticleList free_;
    // The active particle under the cursor, or the active list's sentinel (before the first).
    ParticlePoolLink* cursor_ = &active_.head_;
    bool pastEnd_ = false;
};

}  // namespace engine
