// Text-input dispatch: attach/detach rules, text routing and keyboard notices.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/IMEDispatcher.h"

namespace engine {
namespace {

// Every fake appends to this one log, so the order of callbacks across several delegates can be
// compared as a whole vector. Inserted text and backspaces are counted per delegate instead.
std::vector<std::string> calls;

class FakeDelegate : public IMEDelegate {
  public:
    FakeDelegate(std::string name, bool canAttach, bool canDetach)
        : name(std::move(name)), canAttach(canAttach), canDetach(canDetach) {}

    std::string name;
    // Public so that a test can change the answer while the delegate is attached, as
    // AttachAndDetachRules does with stubborn.
    bool canAttach;
    bool canDetach;
    std::string text;
    int backspaces = 0;

  protected:
    bool canAttachWithIME() override { return canAttach; }
    bool canDetachWithIME() override { return canDetach; }
    void didAttachWithIME() override { calls.push_back(name + ".didAttach"); }
    void didDetachWithIME() override { calls.push_back(name + ".didDetach"); }
    // Copies exactly len bytes, so the text needs no terminator and multi-byte characters arrive
    // whole.
    void insertText(const char* t, std::size_t len) override { text.append(t, len); }
    void deleteBackward() override { ++backspaces; }
    void keyboardWillShow(KeyboardNotificationInfo& info) override {
        // The duration is logged in truncated tenths: 0.25 * 10 is 2.5, which gives "willShow2".
        calls.push_back(name + ".willShow" + std::to_string(static_cast<int>(info.duration * 10)));
    }
    void keyboardDidHide(KeyboardNotificationInfo&) override { calls.push_back(name + ".didHide"); }
};

// The default IMEDelegate: never attaches.
class DefaultDelegate : public IMEDelegate {};

class IMEDispatcherTest : public ::testing::Test {
  protected:
    void SetUp() override { calls.clear(); }
    // The dispatcher is shared by the whole process. The tests leave nothing attached for the next
    // one because their delegates detach when they are destroyed.
    IMEDispatcher* ime = IMEDispatcher::getInstance();
};

TEST_F(IMEDispatcherTest, AttachAndDetachRules) {
    FakeDelegate first("first", true, true);
    FakeDelegate stubborn("stubborn", true, false);
    FakeDelegate shy("shy", false, true);
    DefaultDelegate plain;

    EXPECT_FALSE(plain.attachWithIME()) << "the default delegate can never attach";
    EXPECT_FALSE(shy.attachWithIME());
    EXPECT_FALSE(first.detachWithIME()) << "not attached";

    EXPECT_TRUE(first.attachWithIME());
    EXPECT_TRUE(first.attachWithIME()) << "attached already: true, no callbacks";
    EXPECT_EQ(calls, (std::vector<std::string>{"first.didAttach"}));

    calls.clear();
    // Attaching over another delegate asks the holder to let go first. The holder agrees here, so
    // its didDetach comes before the newcomer's didAttach.
    EXPECT_TRUE(stubborn.attachWithIME());
    EXPECT_EQ(calls, (std::vector<std::string>{"first.didDetach", "stubborn.didAttach"}));
    EXPECT_EQ(ime->getAttachedDelegate(), &stubborn);

    calls.clear();
    EXPECT_FALSE(first.attachWithIME()) << "the attached delegate refuses to let go";
    EXPECT_FALSE(stubborn.detachWithIME());
    EXPECT_EQ(ime->getAttachedDelegate(), &stubborn);
    EXPECT_TRUE(calls.empty());

    // With the holder now willing, only shy's own refusal can stop the attach. The log is not
    // cleared before the last comparison, so its single entry also shows that the failed attempt
    // sent stubborn no didDetach.
    stubborn.canDetach = true;
    EXPECT_FALSE(shy.attachWithIME()) << "the newcomer refuses to attach: nothing changes";
    EXPECT_EQ(ime->getAttachedDelegate(), &stubborn);
    EXPECT_TRUE(stubborn.detachWithIME());
    EXPECT_EQ(calls, (std::vector<std::string>{"stubborn.didDetach"}));
    EXPECT_FALSE(ime->isAnyDelegateAttached());
}

TEST_F(IMEDispatcherTest, TextReachesOnlyTheAttachedDelegate) {
    FakeDelegate field("field", true, true);
    FakeDelegate other("other", true, true);
    ime->dispatchInsertText("lost", 4);  // nobody attached
    ASSERT_TRUE(field.attachWithIME());
    // The length is in bytes, not characters: "h" and a two-byte UTF-8 letter make 3.
    ime->dispatchInsertText("h\xC3\xA9", 3);
    ime->dispatchInsertText("ignored", 0);
    // A null pointer has to be dropped by the dispatcher even with a length of 3, since the fake
    // would pass it straight to append.
    ime->dispatchInsertText(nullptr, 3);
    ime->dispatchDeleteBackward();
    EXPECT_EQ(field.text, "h\xC3\xA9");
    EXPECT_EQ(field.backspaces, 1);
    EXPECT_TRUE(other.text.empty());
    EXPECT_EQ(other.backspaces, 0);
}

TEST_F(IMEDispatcherTest, DestroyingTheAttachedDelegateDetachesItSilently) {
    auto field = std::make_unique<FakeDelegate>("field", true, true);
    ASSERT_TRUE(field->attachWithIME());
    calls.clear();
    // Destruction has to clear the dispatcher's pointer, or the two dispatches at the end would
    // call into a freed object.
    field.reset();
    EXPECT_FALSE(ime->isAnyDelegateAttached());
    EXPECT_TRUE(calls.empty()) << "no didDetach from a dying delegate";
    ime->dispatchInsertText("dropped", 7);
    ime->dispatchDeleteBackward();
}

TEST_F(IMEDispatcherTest, KeyboardNoticesReachEveryDelegateNewestFirst) {
    FakeDelegate older("older", true, true);
    FakeDelegate newer("newer", true, true);
    // Only older is attached, yet newer is expected in the log too: keyboard notices go to the
    // existing delegates, not just to the one taking text.
    ASSERT_TRUE(older.attachWithIME());
    calls.clear();
    KeyboardNotificationInfo info{Rect(0, -216, 320, 216), Rect(0, 0, 320, 216), 0.25f};
    ime->dispatchKeyboardWillShow(info);
    ime->dispatchKeyboardDidShow(info);  // the fakes ignore this one
    ime->dispatchKeyboardDidHide(info);
    EXPECT_EQ(calls, (std::vector<std::string>{"newer.willShow2", "older.willShow2", "newer.didHide",
                                               "older.didHide"}));
}

}  // namespace
}  // namespace engine
