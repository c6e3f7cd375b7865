#include <cassert>

#include "engine/particles3d/Particle3D.h"

namespace engine {

void ParticleList::pushBack(ParticlePoolLink* link) {
    link->prev_ = head_.prev_;
    link->next_ = &head_;
    head_.prev_->next_ = link;
    head_.prev_ = link;
    ++size_;
}

void ParticleList::unlink(ParticlePoolLink* link) {
    link->prev_->next_ = link->next_;
    link->next_->prev_ = link->prev_;
    link->prev_ = link->next_ = nullptr;
    --size_;
}

// One relink for the whole list, with no loop. A loop that took the first link of `other` and
// moved it, once per particle, is miscompiled by GCC 12.2 at -O2 and above where it is inlined
// after a walk of the same list through its iterator (the system's unPrepared): loop-invariant
// motion, trusting type-based alias analysis, reads the sentinel's next_ once before the loop, as
// if the store through the first link's prev_ (the sentinel) could not change it, so every pass
// moves the same particle; the lists then count particles they do not link, and the pool's
// removeAll deletes a sentinel. The code was valid: GCC with -fno-strict-aliasing or
// -fno-tree-loop-im, GCC at -O0 and clang with its sanitizers all run it right.
void ParticleList::spliceBack(ParticleList& other) {
    if (other.empty()) {
        return;
    }
    ParticlePoolLink* first = other.head_.next_;
    ParticlePoolLink* last = other.head_.prev_;
    first->prev_ = head_.prev_;
    head_.prev_->next_ = first;
    last->next_ = &head_;
    head_.prev_ = last;
    size_ += other.size_;
    other.head_.prev_ = other.head_.next_ = &other.head_;
    other.size_ = 0;
}

void ParticleList::clearLinks() {
    ParticlePoolLink* link = head_.next_;
    while (link != &head_) {
        ParticlePoolLink* next = link->next_;
        link->prev_ = link->next_ = nullptr;
        link = next;
    }
    head_.prev_ = head_.next_ = &head_;
    size_ = 0;
}

ParticlePool::~ParticlePool() {
    active_.clearLinks();
    free_.clearLinks();
}

void ParticlePool::add(Particle3D* particle) {
    if (!particle) {
        return;
    }
    // A particle already in a list would corrupt both lists if linked twice.
    assert(particle->prev_ == nullptr && particle->next_ == nullptr);
    free_.pushBack(particle);
}

Particle3D* ParticlePool::acquire() {
    if (free_.empty()) {
        return nullptr;
    }
    ParticlePoolLink* link = free_.head_.next_;
    free_.unlink(link);
    active_.pushBack(link);
    return static_cast<Particle3D*>(link);
}

Particle3D* ParticlePool::getFirst() {
    cursor_ = active_.head_.next_;
    pastEnd_ = cursor_ == &active_.head_;
    return pastEnd_ ? nullptr : static_cast<Particle3D*>(cursor_);
}

Particle3D* ParticlePool::getNext() {
    if (pastEnd_) {
        return nullptr;
    }
    cursor_ = cursor_->next_;
    pastEnd_ = cursor_ == &active_.head_;
    return pastEnd_ ? nullptr : static_cast<Particle3D*>(cursor_);
}

void ParticlePool::releaseCurrent() {
    if (pastEnd_ || cursor_ == &active_.head_) {
        return;
    }
    ParticlePoolLink* released = cursor_;
    // Step back so that the following getNext lands on the released particle's successor.
    cursor_ = released->prev_;
    active_.unlink(released);
    free_.pushBack(released);
}

void ParticlePool::releaseAll() {
    free_.spliceBack(active_);
    cursor_ = &active_.head_;
    pastEnd_ = false;
}

void ParticlePool::removeAll() {
    releaseAll();
    while (!free_.empty()) {
        ParticlePoolLink* link = free_.head_.next_;
        free_.unlink(link);
        delete static_cast<Particle3D*>(link);
    }
}

}  // namespace engine
