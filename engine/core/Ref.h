// Ref: intrusive reference count of every shared engine object (count starts at 1), and
// Clonable, the copy interface of actions and string objects. Not thread-safe: one object is
// retained/released/autoreleased on one thread (the engine's main thread) at a time.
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
