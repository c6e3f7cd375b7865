// Text input: every object that takes typed text is an IMEDelegate, listed with the one
// process-wide IMEDispatcher for its whole life. At most one delegate is attached; it gets the
// text and backspaces, while keyboard show/hide notices go to every delegate, newest first.
// Main thread only (the instance is created once, safely, on first use). Delegates are not owned.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Rect.h"

namespace engine {

// The on-screen keyboard's frames at the start and end of its animation, in the GL view's
// design coordinates, and the animation's length in seconds.
struct KeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0.0f;
};

class IMEDelegate {
  public:
    // Leaves the dispatcher's list (and the attached slot, without any callback).
    virtual ~IMEDelegate();

    IMEDelegate(const IMEDelegate&) = delete;
    IMEDelegate& operator=(const IMEDelegate&) = delete;

    // Ask the dispatcher to attach or detach this delegate; true when it did.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

  protected:
    friend class IMEDispatcher;

    // Joins the dispatcher's list.
    IMEDelegate();

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}
    // UTF-8 text and its length in bytes.
    virtual void insertText(const char* text, std::size_t len);
    virtual void deleteBackward() {}
    // The dispatcher never calls this; text fields use it for their own keys.
    virtual void handleEditingKey(int keyCode);
    virtual const std::string& getContentText();

    virtual void keyboardWillShow(KeyboardNotificationInfo& info);
    virtual void keyboardDidShow(KeyboardNotificationInfo& info);
    virtual void keyboardWillHide(KeyboardNotificationInfo& info);
    virtual void keyboardDidHide(KeyboardNotificationInfo& info);
};

class IMEDispatcher {
  public:
    static IMEDispatcher* getInstance();

    void dispatchInsertText(const char* text, std::size_t len);
    void dispatchDeleteBackward();
    void dispatchKeyboardWillShow(KeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(KeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(KeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(KeyboardNotificationInfo& info);

    bool isAnyDelegateAttached() const { return attached_ != nullptr; }
    IMEDelegate* getAttachedDelegate() const { return attached_; }

  private:
    friend class IMEDelegate;

    IMEDispatcher() = default;

    void addDelegate(IMEDelegate* delegate);
    void removeDelegate(IMEDelegate* delegate);
    bool attachDelegate(IMEDelegate* delegate);
    bool detachDelegate(IMEDelegate* delegate);
    bool contains(const IMEDelegate* delegate) const;

    // Newest first, no duplicates.
    std::vector<IMEDelegate*> delegates_;
    IMEDelegate* attached_ = nullptr;
};

}  // namespace engine
