// Ref: intrusive reference count of every shared engine object (count starts at 1), and
// Clonable, the copy interface of actions and string objects. Not thread-safe: one object is
// retained/released/autoreleased on one thread (the engine's main thread) at a time.
//
// Lifetimes: three rules keep a listener from freeing the floor it stands on. Every new class
// follows them (RefPtr.h holds the pointer they are written with):
// 1. An object that fires a callback, listener or event keeps itself, and what it passes, alive
//    for the whole handler (a one-line RefPtr guard), and re-checks its state after each call out.
// 2. A pointer to an object with a life of its own is retained (a RefPtr member), or weak and
//    cleared by its owner when the owner goes; never a raw back-pointer nobody clears.
// 3. A list a callback may change is walked over a retained snapshot (or by index with a
//    re-check), never by iterators or references held across a call out. Events are heap objects.
#pragma once

#include <cstdint>

namespace engine {

class Ref {
  public:
    virtual ~Ref();

    // Count + 1; no upper check.
    void retain();
    // Count - 1; deletes the object when the count reaches 0.
    void release();
    // Hands one reference to the current autorelease pool (count unchanged); returns this.
    Ref* autorelease();
    uint32_t getReferenceCount() const { return referenceCount_; }

  protected:
    Ref();
    // A copy is a new object with its own count of 1; assignment leaves the count alone.
    Ref(const Ref&);
    Ref& operator=(const Ref&);

  private:
    uint32_t referenceCount_;
};

class Clonable {
  public:
    // Returns an autoreleased copy, or null.
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

}  // namespace engine
