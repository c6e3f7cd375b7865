#include "engine/core/IMEDispatcher.h"

#include <algorithm>

namespace engine {

// ---------------------------------------------------------------------------------------------
// IMEDelegate

IMEDelegate::IMEDelegate() {
    IMEDispatcher::getInstance()->addDelegate(this);
}

IMEDelegate::~IMEDelegate() {
    IMEDispatcher::getInstance()->removeDelegate(this);
}

bool IMEDelegate::attachWithIME() {
    return IMEDispatcher::getInstance()->attachDelegate(this);
}

bool IMEDelegate::detachWithIME() {
    return IMEDispatcher::getInstance()->detachDelegate(this);
}

void IMEDelegate::insertText(const char* /*text*/, std::size_t /*len*/) {}

void IMEDelegate::handleEditingKey(int /*keyCode*/) {}

const std::string& IMEDelegate::getContentText() {
    static const std::string kEmpty;
    return kEmpty;
}

void IMEDelegate::keyboardWillShow(KeyboardNotificationInfo& /*info*/) {}
void IMEDelegate::keyboardDidShow(KeyboardNotificationInfo& /*info*/) {}
void IMEDelegate::keyboardWillHide(KeyboardNotificationInfo& /*info*/) {}
void IMEDelegate::keyboardDidHide(KeyboardNotificationInfo& /*info*/) {}

// ---------------------------------------------------------------------------------------------
// IMEDispatcher

IMEDispatcher* IMEDispatcher::getInstance() {
    // Built on first use under the language's one-time guard. A delegate that is itself a static
    // object finishes construction after the dispatcher, so it is destroyed before it.
    static IMEDispatcher instance;
    return &instance;
}

bool IMEDispatcher::contains(const IMEDelegate* delegate) const {
    return std::find(delegates_.begin(), delegates_.end(), delegate) != delegates_.end();
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate) {
    if (!delegate || contains(delegate)) {
        return;
    }
    delegates_.insert(delegates_.begin(), delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate) {
    if (!delegate || !contains(delegate)) {
        return;
    }
    if (attached_ == delegate) {
        attached_ = nullptr;
    }
    delegates_.erase(std::find(delegates_.begin(), delegates_.end(), delegate));
}

// Each answer and notice below may destroy delegates (a field's owner closing its panel, which
// takes the delegate out of the list): the state is read again after every call out.
bool IMEDispatcher::attachDelegate(IMEDelegate* delegate) {
    if (!delegate || !contains(delegate)) {
        return false;
    }
    if (attached_) {
        if (attached_ == delegate) {
            return true;
        }
        // The attached delegate is asked first; a refusal by either changes nothing.
        IMEDelegate* old = attached_;
        if (!old->canDetachWithIME() || !contains(delegate) || !delegate->canAttachWithIME()) {
            return false;
        }
        if (attached_ == old) {
            attached_ = nullptr;
            old->didDetachWithIME();
        }
        if (!contains(delegate) || attached_) {
            return attached_ == delegate;
        }
        attached_ = delegate;
        delegate->didAttachWithIME();
        return true;
    }
    if (!delegate->canAttachWithIME() || !contains(delegate) || attached_) {
        return attached_ == delegate;
    }
    attached_ = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegate(IMEDelegate* delegate) {
    if (!delegate || delegate != attached_ || !delegate->canDetachWithIME()) {
        return false;
    }
    if (delegate != attached_) {
        return false;  // the answer destroyed or detached it
    }
    attached_ = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, std::size_t len) {
    if (!text || len == 0 || !attached_) {
        return;
    }
    attached_->insertText(text, len);
}

void IMEDispatcher::dispatchDeleteBackward() {
    if (attached_) {
        attached_->deleteBackward();
    }
}

namespace {
// A delegate may be destroyed by another's notification; the walk re-checks membership so it
// never calls one that has left.
template <class Call>
void notifyAll(const std::vector<IMEDelegate*>& delegates, Call call) {
    const std::vector<IMEDelegate*> snapshot = delegates;
    for (IMEDelegate* delegate : snapshot) {
        if (std::find(delegates.begin(), delegates.end(), delegate) != delegates.end()) {
            call(delegate);
        }
    }
}
}  // namespace

void IMEDispatcher::dispatchKeyboardWillShow(KeyboardNotificationInfo& info) {
    notifyAll(delegates_, [&info](IMEDelegate* delegate) { delegate->keyboardWillShow(info); });
}

void IMEDispatcher::dispatchKeyboardDidShow(KeyboardNotificationInfo& info) {
    notifyAll(delegates_, [&info](IMEDelegate* delegate) { delegate->keyboardDidShow(info); });
}

void IMEDispatcher::dispatchKeyboardWillHide(KeyboardNotificationInfo& info) {
    notifyAll(delegates_, [&info](IMEDelegate* delegate) { delegate->keyboardWillHide(info); });
}

void IMEDispatcher::dispatchKeyboardDidHide(KeyboardNotificationInfo& info) {
    notifyAll(delegates_, [&info](IMEDelegate* delegate) { delegate->keyboardDidHide(info); });
}

}  // namespace engine
