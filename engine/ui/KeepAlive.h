// KeepAlive: one reference to an engine object held for a scope. The widgets put one around every
// call out (listener, callback, event) that may drop the object's other owners, such as a listener
// that removes the widget it came from; the object then ends when the guard does, after the
// caller has stopped using it.
#pragma once

#include "engine/core/Ref.h"

namespace engine::ui {

class KeepAlive {
  public:
    explicit KeepAlive(Ref* object) : object_(object) {
        if (object_)
            object_->retain();
    }
    ~KeepAlive() {
        if (object_)
            object_->release();
    }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

  private:
    Ref* object_;
};

}  // namespace engine::ui
