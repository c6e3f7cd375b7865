// Event dispatcher and listeners, against a fake scene graph (nodes, cameras, running scene).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/EventNode.h"
#include "engine/core/Touch.h"

namespace engine {
namespace {

// Checks how an event dispatcher orders, claims, defers and releases, with in-memory nodes,
// cameras and a scene in place of a real scene graph. Recording listeners append tags to a shared
// log, a test dispatches an event, and taking the log empties it, so the next step compares its
// own deliveries alone. The dispatcher reaches the scene through a callback that may answer null.
// Listeners come from create() with their first reference held by the autorelease pool, so a test
// that reads a reference count retains the listener first and clears the pool before looking. The
// closing tests use listeners, touches and events without the fixture.
class FakeNode : public EventNode {
  public:
    // In each initialiser the name outside the parentheses is the member and the one inside is the
    // parameter, so the move empties the parameter and not the field.
    explicit FakeNode(std::string name, int localZ = 0, float globalZ = 0.0f)
        : name(std::move(name)), localZ(localZ), globalZ(globalZ) {}

    // Keeps the bare pointer and takes no ownership: tests pass nodes from their own stack, which
    // must outlive any dispatch that walks the tree. Insertion order stands until sortAllChildren
    // runs.
    FakeNode* add(FakeNode* child) {
        children.push_back(child);
        return child;
    }

    int getLocalZOrder() const override { return localZ; }
    float getGlobalZOrder() const override { return globalZ; }
    bool isRunning() const override { return running; }
    uint16_t getCameraMask() const override { return cameraMask; }
    // Orders by local z alone; the global z plays no part here. The sort must be stable because
    // siblings with equal z keep the order they were added in. Children added as z 0, z -1 come
    // out as z -1, z 0.
    void sortAllChildren() override {
        std::stable_sort(children.begin(), children.end(),
                         [](const FakeNode* a, const FakeNode* b) { return a->localZ < b->localZ; });
    }
    std::size_t getEventChildCount() const override { return children.size(); }
    // The index must be below getEventChildCount(); nothing checks it here.
    EventNode* getEventChildAt(std::size_t index) const override { return children[index]; }

    std::string name;
    int localZ;
    float globalZ;
    // A plain flag that a test flips by hand. Changing it tells the dispatcher nothing, so a test
    // also calls resume or pause for the node.
    bool running = true;
    // One bit per camera flag. The default 1 matches the scene's default camera, and 1 | 4 = 5
    // puts a node under the cameras with flags 1 and 4.
    uint16_t cameraMask = 1;
    std::vector<FakeNode*> children;
};

class FakeCamera : public EventCamera {
  public:
    // The flag should be a single bit, since nodes combine flags into their camera mask with a
    // bitwise or.
    FakeCamera(uint16_t flag, bool visible = true) : flag(flag), visible(visible) {}
    bool isEventCameraVisible() const override { return visible; }
    uint16_t getEventCameraFlag() const override { return flag; }
    uint16_t flag;
    bool visible;
};

class FakeScene : public EventScene {
  public:
    EventNode* getEventRoot() override { return &root; }
    // Returns a copy of the list, so changing cameras afterwards does not disturb a caller already
    // looping over it. The order matters: the last camera's listeners are asked first.
    std::vector<EventCamera*> getEventCameras() override { return cameras; }
    // Remembers just the latest value, so a test must read it inside a callback to learn which
    // camera is being served.
    void setVisitingCamera(EventCamera* camera) override { visiting = camera; }

    FakeNode root{"root"};
    FakeCamera defaultCamera{1};
    // Points at this object's own defaultCamera. A copied scene would still refer to the camera of
    // the one it was copied from, so the fixture holds one scene in place.
    std::vector<EventCamera*> cameras{&defaultCamera};
    EventCamera* visiting = nullptr;
};

// GoogleTest builds a new fixture object for each test, so dispatcher, scene and log start fresh.
// The listener helpers capture this, which is sound because TearDown releases the dispatcher
// before the fixture's members are destroyed.
class EventDispatcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Needed before any delivery: a disabled dispatcher hands out nothing. Tests that make
        // their own dispatcher and dispatch through it repeat this call.
        dispatcher_->setEnabled(true);
        // Passes a callback and not the scene itself, so a test can flip sceneRunning_ after setup
        // and the next query sees null.
        dispatcher_->setRunningSceneSource(
            [this]() -> EventScene* { return sceneRunning_ ? &scene_ : nullptr; });
    }
    void TearDown() override {
        // The pool holds the creation reference of every listener made here.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        // Gives up the reference that came with new. A test that releases the dispatcher early
        // must put another one in dispatcher_, or this would release it a second time.
        dispatcher_->release();
    }

    // A listener that records "<tag>" for every event it hears.
    EventListenerCustom* recorder(const std::string& eventName, const std::string& tag) {
        // The tag is captured by copy because the listener outlives this call. The result belongs
        // to the pool, so a test that clears the pool and still needs the listener must register
        // or retain it first.
        return EventListenerCustom::create(eventName, [this, tag](EventCustom*) { heard_.push_back(tag); });
    }
    // claim is the answer given to began, and swallow asks that a claimed touch go no further.
    // Tags carry the phase and the touch id, as in "first.began0". The tag is logged before the
    // answer is returned, so a missing tag means the listener was not called, not that it refused.
    EventListenerTouchOneByOne* touchRecorder(const std::string& tag, bool claim, bool swallow = false) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        listener->onTouchBegan = [this, tag, claim](Touch* touch, Event*) {
            heard_.push_back(tag + ".began" + std::to_string(touch->getID()));
            return claim;
        };
        listener->onTouchMoved = [this, tag](Touch* touch, Event*) {
            heard_.push_back(tag + ".moved" + std::to_string(touch->getID()));
        };
        listener->onTouchEnded = [this, tag](Touch* touch, Event*) {
            heard_.push_back(tag + ".ended" + std::to_string(touch->getID()));
        };
        listener->onTouchCancelled = [this, tag](Touch* touch, Event*) {
            heard_.push_back(tag + ".cancelled" + std::to_string(touch->getID()));
        };
        return listener;
    }
    EventListenerTouchAllAtOnce* allAtOnceRecorder(const std::string& tag) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        // A factory: calling it with a phase name returns the real callback, so the four slots
        // share one body. Keeping phase as a bare pointer works because the arguments are string
        // literals, which last for the whole program.
        auto record = [this, tag](const char* phase) {
            return [this, tag, phase](const std::vector<Touch*>& touches, Event*) {
                std::string ids;
                for (Touch* touch : touches) {
                    // Ids are joined without a separator, so touches 0 and 1 in one moved event
                    // give "all.moved01". Ids of one digit keep that readable without doubt.
                    ids += std::to_string(touch->getID());
                }
                heard_.push_back(tag + "." + phase + ids);
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        return listener;
    }

    // Sends one touch event that lives just for this call. Afterwards the size of the event's own
    // list is saved, so a test can tell whether swallowing shortened it.
    void touches(EventTouch::EventCode code, std::vector<Touch*> list) {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(list);
        dispatcher_->dispatchEvent(&event);
        lastTouchesKept_ = event.getTouches().size();
    }

    // Swapping with an empty vector hands over the log and clears it in one step. A second call
    // without a delivery in between returns an empty list.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(heard_);
        return out;
    }

    // Reference counted, so it is given up with release() and not delete. The fixture owns the
    // creation reference.
    EventDispatcher* dispatcher_ = new EventDispatcher();
    FakeScene scene_;
    // Read each time the dispatcher asks for the running scene; false makes the answer null.
    bool sceneRunning_ = true;
    std::vector<std::string> heard_;
    std::size_t lastTouchesKept_ = 0;
};

using Strings = std::vector<std::string>;

// Spreads touches along x by id: id 0 lands at (0, 20) and id 1 at (10, 20). Callers keep the
// result in a named variable because events and claims hold its address.
Touch makeTouch(int id) {
    Touch touch;
    touch.setTouchInfo(id, 10.0f * id, 20.0f);
    return touch;
}

// --- ordering ---------------------------------------------------------------------------------

TEST_F(EventDispatcherTest, FixedNegativeThenSceneGraphThenFixedPositive) {
    FakeNode node("n");
    scene_.root.add(&node);
    // Added in the order 3, -1, node, 7, -5, so the expected order can come from the priorities
    // alone and not from insertion.
    dispatcher_->addEventListenerWithFixedPriority(recorder("e", "+3"), 3);
    dispatcher_->addEventListenerWithFixedPriority(recorder("e", "-1"), -1);
    dispatcher_->addEventListenerWithSceneGraphPriority(recorder("e", "node"), &node);
    dispatcher_->addEventListenerWithFixedPriority(recorder("e", "+7"), 7);
    dispatcher_->addEventListenerWithFixedPriority(recorder("e", "-5"), -5);
    dispatcher_->dispatchCustomEvent("e");
    // -5, -1, 3, 7 with the first above zero at index 2: the node's listener goes between.
    EXPECT_EQ(take(), (Strings{"-5", "-1", "node", "+3", "+7"}));
}

TEST_F(EventDispatcherTest, SceneGraphListenersAskTheLaterDrawnNodeFirst) {
    // Drawing order: aBehind (z -1, before its parent), a, aFront, b; "top" has a higher global z-order
    // though added first; "outside" is not in the running scene.
    FakeNode top("top", 0, 5.0f);
    FakeNode a("a");
    FakeNode aFront("aFront", 0);
    FakeNode aBehind("aBehind", -1);
    FakeNode b("b");
    FakeNode outside("outside");
    scene_.root.add(&top);
    scene_.root.add(&a);
    a.add(&aFront);
    a.add(&aBehind);
    scene_.root.add(&b);

    // This order is neither the expected one nor its reverse, so the result cannot be an accident
    // of registration.
    for (FakeNode* node : {&outside, &aBehind, &b, &top, &a, &aFront}) {
        dispatcher_->addEventListenerWithSceneGraphPriority(recorder("e", node->name), node);
    }
    // Sorting puts aBehind (-1) before aFront (0) among the children of a. Drawing order is then
    // aBehind, a, aFront, b at global z 0 and top at 5. Asking in reverse gives top, b, aFront, a,
    // aBehind, and outside, which the walk from the root does not reach, comes last.
    dispatcher_->dispatchCustomEvent("e");
    EXPECT_EQ(take(), (Strings{"top", "b", "aFront", "a", "aBehind", "outside"}));

    // A new global z-order takes effect at the next delivery once the node is marked dirty.
    aBehind.globalZ = 9.0f;
    // The mark is set on the root, two levels above the node that changed, so the expectation also
    // relies on it reaching descendants. With 9 against top's 5, aBehind moves to the front and
    // the others keep their relative order.
    dispatcher_->setDirtyForNode(&scene_.root);
    dispatcher_->dispatchCustomEvent("e");
    EXPECT_EQ(take(), (Strings{"aBehind", "top", "b", "aFront", "a", "outside"}));
}

TEST_F(EventDispatcherTest, WithoutARunningSceneTouchesSkipSceneGraphListenersButOtherEventsDoNot) {
    // From here the scene source answers null, so there is no tree from which to work out a
    // drawing order.
    sceneRunning_ = false;
    FakeNode first("first");
    FakeNode second("second");
    dispatcher_->addEventListenerWithSceneGraphPriority(recorder("e", "first"), &first);
    dispatcher_->addEventListenerWithSceneGraphPriority(recorder("e", "second"), &second);
    // Would claim the touch if it were asked, so the expected log, which holds the fixed listener
    // alone, shows that it was passed over.
    dispatcher_->addEventListenerWithSceneGraphPriority(touchRecorder("sg", true), &first);
    dispatcher_->addEventListenerWithFixedPriority(touchRecorder("fixed", true), 1);

    dispatcher_->dispatchCustomEvent("e");
    EXPECT_EQ(take(), (Strings{"first", "second"})) << "list order while the ordering waits";

    Touch t0 = makeTouch(0);
    touches(EventTouch::EventCode::BEGAN, {&t0});
    EXPECT_EQ(take(), (Strings{"fixed.began0"}));
}

TEST_F(EventDispatcherTest, ListenerOfANodeThatIsNotRunningWaitsUntilItRuns) {
    FakeNode node("node");
    // Set before the listener is added, so registration itself meets a node that is not running.
    node.running = false;
    scene_.root.add(&node);
    dispatcher_->addEventListenerWithSceneGraphPriority(recorder("e", "node"), &node);
    dispatcher_->dispatchCustomEvent("e");
    EXPECT_TRUE(take().empty());

    node.running = true;
    // Writing the flag above reaches only the fake node. This call is what tells the dispatcher
    // that the node's listeners may hear events again.
    dispatcher_->resumeEventListenersForTarget(&node);
    dispatcher_->dispatchCustomEvent("e");
    EXPECT_EQ(take(), (Strings{"node"}));

    // The node is still marked as running, so the silence that follows comes from the pause alone.
    dispatcher_->pauseEventListenersForTarget(&node);
    dispatcher_->dispatchCustomEvent("e");
    EXPECT_TRUE(take().empty());
}

TEST_F(EventDispatcherTest, CamerasAskTheirListenersLastCameraFirst) {
    FakeCamera hidden(2, false);
    FakeCamera overlay(4);
    // Replaces the default list. The hidden camera sits in the middle, so skipping it must not
    // stop the walk from reaching the default camera.
    scene_.cameras = {&scene_.defaultCamera, &hidden, &overlay};
    FakeNode both("both");
    both.cameraMask = 1 | 4;
    FakeNode onlyHidden("onlyHidden");
    onlyHidden.cameraMask = 2;
    scene_.root.add(&both);
    scene_.root.add(&onlyHidden);

    std::vector<EventCamera*> visitingSeen;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*) {
        // Captured during the callback, since the scene's visiting camera is expected to be null
        // again once the dispatch returns.
        visitingSeen.push_back(scene_.visiting);
        // Refusing leaves the touch unclaimed, so the same listener is asked again under the next
        // camera.
        return false;
    };
    dispatcher_->addEventListenerWithSceneGraphPriority(listener, &both);
    // Mask 2 matches the hidden camera and no other, and the recorder would log if called.
    dispatcher_->addEventListenerWithSceneGraphPriority(touchRecorder("hidden", true), &onlyHidden);

    Touch t0 = makeTouch(0);
    touches(EventTouch::EventCode::BEGAN, {&t0});
    // Mask 5 contains flag 4 and flag 1, so the one listener is called twice: first for overlay,
    // the last in the list, then for the default camera.
    EXPECT_EQ(visitingSeen, (std::vector<EventCamera*>{&overlay, &scene_.defaultCamera}));
    EXPECT_TRUE(take().empty()) << "a hidden camera's listeners hear nothing";
    EXPECT_EQ(scene_.visiting, nullptr);
}

// --- touches ----------------------------------------------------------------------------------

TEST_F(EventDispatcherTest, ClaimedTouchesAreSwallowedAndFollowTheirClaimer) {
    // "swallower" sits on top and claims touch 0 only; "claimer" below claims everything it sees.
    FakeNode low("low");
    FakeNode high("high");
    scene_.root.add(&low);
    // Added after low with the same z, so it is drawn later and its listener is asked first.
    scene_.root.add(&high);
    auto* swallower = EventListenerTouchOneByOne::create();
    swallower->setSwallowTouches(true);
    swallower->onTouchBegan = [this](Touch* touch, Event*) {
        heard_.push_back("swallower.began" + std::to_string(touch->getID()));
        // Logs both touches but claims id 0 alone, so a single listener shows a claimed and a
        // refused touch in the same event.
        return touch->getID() == 0;
    };
    swallower->onTouchMoved = [this](Touch* touch, Event*) {
        heard_.push_back("swallower.moved" + std::to_string(touch->getID()));
    };
    swallower->onTouchEnded = [this](Touch* touch, Event*) {
        heard_.push_back("swallower.ended" + std::to_string(touch->getID()));
    };
    dispatcher_->addEventListenerWithSceneGraphPriority(swallower, &high);
    dispatcher_->addEventListenerWithSceneGraphPriority(touchRecorder("claimer", true), &low);
    dispatcher_->addEventListenerWithFixedPriority(allAtOnceRecorder("all"), 1);

    Touch t0 = makeTouch(0);
    Touch t1 = makeTouch(1);
    touches(EventTouch::EventCode::BEGAN, {&t0, &t1});
    // Touch 0 is claimed and swallowed at the top, so neither claimer nor the all-at-once listener
    // sees it. Touch 1 is refused there, then claimed by claimer without swallowing, so it still
    // reaches the all-at-once listener.
    EXPECT_EQ(take(), (Strings{"swallower.began0", "swallower.began1", "claimer.began1", "all.began1"}));
    EXPECT_EQ(lastTouchesKept_, 2u) << "the event's own list keeps the swallowed touch";
    // Claims hold the address of the Touch, which is why the same t0 and t1 are sent through all
    // the later phases.
    EXPECT_EQ(swallower->getClaimedTouches(), (std::vector<Touch*>{&t0}));

    touches(EventTouch::EventCode::MOVED, {&t0, &t1});
    // Moves go to whoever claimed the touch: swallower does not hear touch 1 although it was asked
    // about it at began.
    EXPECT_EQ(take(), (Strings{"swallower.moved0", "claimer.moved1", "all.moved1"}));

    touches(EventTouch::EventCode::ENDED, {&t0, &t1});
    EXPECT_EQ(take(), (Strings{"swallower.ended0", "claimer.ended1", "all.ended1"}));
    EXPECT_TRUE(swallower->getClaimedTouches().empty()) << "ended releases the claim";

    touches(EventTouch::EventCode::MOVED, {&t0, &t1});
    // With the claims gone no one-by-one listener hears the move, and nothing is swallowed, so the
    // all-at-once listener now gets both touches.
    EXPECT_EQ(take(), (Strings{"all.moved01"}));
}

TEST_F(EventDispatcherTest, UnclaimedAndNotSwallowedTouchesGoOn) {
    // Swallowing is switched on but the claim is refused. The touch must go on, because swallowing
    // takes effect just for a claimed touch.
    dispatcher_->addEventListenerWithFixedPriority(touchRecorder("refuses", false, true), -2);
    dispatcher_->addEventListenerWithFixedPriority(touchRecorder("shares", true, false), -1);
    dispatcher_->addEventListenerWithFixedPriority(touchRecorder("last", true, false), 1);
    Touch t0 = makeTouch(0);
    touches(EventTouch::EventCode::BEGAN, {&t0});
    EXPECT_EQ(take(), (Strings{"refuses.began0", "shares.began0", "last.began0"}));
    touches(EventTouch::EventCode::CANCELLED, {&t0});
    EXPECT_EQ(take(), (Strings{"shares.cancelled0", "last.cancelled0"})) << "no claim, no cancel";
    touches(EventTouch::EventCode::MOVED, {&t0});
    EXPECT_TRUE(take().empty()) << "cancelled released the claims";
}

TEST_F(EventDispatcherTest, SwallowingWithoutAllAtOnceListenersStopsTheTouchOnly) {
    dispatcher_->addEventListenerWithFixedPriority(touchRecorder("first", true, true), -1);
    dispatcher_->addEventListenerWithFixedPriority(touchRecorder("second", true), 1);
    Touch t0 = makeTouch(0);
    Touch t1 = makeTouch(1);
    touches(EventTouch::EventCode::BEGAN, {&t0, &t1});
    // Touch 0 is swallowed, yet first is still asked about touch 1: swallowing ends one touch and
    // not the event. second hears neither, since both were claimed ahead of it.
    EXPECT_EQ(take(), (Strings{"first.began0", "first.began1"}));
}

TEST_F(EventDispatcherTest, StoppingATouchEventEndsItForTheRemainingTouchesAndAppliesPendingAdds) {
    auto* stopper = EventListenerTouchOneByOne::create();
    // Made outside the callback so that one particular listener is added while the event is being
    // delivered.
    auto* late = touchRecorder("late", true);
    stopper->onTouchBegan = [&](Touch* touch, Event* event) {
        heard_.push_back("stopper.began" + std::to_string(touch->getID()));
        // Priority -5 would come before the stopper at -1, but the listener is added during a
        // delivery and so does not hear this event.
        dispatcher_->addEventListenerWithFixedPriority(late, -5);
        event->stopPropagation();
        return true;
    };
    dispatcher_->addEventListenerWithFixedPriority(stopper, -1);
    dispatcher_->addEventListenerWithFixedPriority(allAtOnceRecorder("all"), 1);
    Touch t0 = makeTouch(0);
    Touch t1 = makeTouch(1);
    touches(EventTouch::EventCode::BEGAN, {&t0, &t1});
    // Stopping at touch 0 keeps touch 1 from being offered to the stopper and keeps the whole
    // event from the all-at-once listener.
    EXPECT_EQ(take(), (Strings{"stopper.began0"}));

    // Swapped for a callback that neither logs, stops nor adds, so the next event shows the effect
    // of the first one alone.
    stopper->onTouchBegan = [](Touch*, Event*) { return false; };
    touches(EventTouch::EventCode::BEGAN, {&t1});
    EXPECT_EQ(take(), (Strings{"late.began1", "all.began1"}))
        << "the listener added while stopping was filed";
}

TEST_F(EventDispatcherTest, ListenerRemovingItselfInBeganIsNotLeftHoldingTheTouch) {
    auto* quitter = EventListenerTouchOneByOne::create();
    quitter->setSwallowTouches(true);
    quitter->onTouchBegan = [&](Touch*, Event*) {
        dispatcher_->removeEventListener(quitter);
        // Claims the touch with swallowing on, right after leaving the dispatcher. The claim must
        // come to nothing, or a listener that is no longer registered would keep the touch from
        // next.
        return true;
    };
    // This extra reference keeps the listener alive for the checks below, after both the
    // dispatcher and the pool have let go.
    quitter->retain();
    dispatcher_->addEventListenerWithFixedPriority(quitter, -1);
    dispatcher_->addEventListenerWithFixedPriority(touchRecorder("next", true), 1);
    Touch t0 = makeTouch(0);
    touches(EventTouch::EventCode::BEGAN, {&t0});
    EXPECT_EQ(take(), (Strings{"next.began0"})) << "not swallowed: the quitter is no longer registered";
    EXPECT_TRUE(quitter->getClaimedTouches().empty());
    EXPECT_FALSE(quitter->isRegistered());
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(quitter->getReferenceCount(), 1u) << "the dispatcher let go when the delivery ended";
    quitter->release();
}

// --- changes during delivery ------------------------------------------------------------------

TEST_F(EventDispatcherTest, ChangesMadeDuringADeliveryWaitForItsEnd) {
    auto* added = recorder("e", "added");
    auto* removed = recorder("e", "removed");
    auto* fleeting = recorder("e", "fleeting");
    // Retained so that the counts can be read after the pool and the dispatcher have dropped
    // theirs. added is not retained: the dispatcher's own reference must keep it alive.
    fleeting->retain();
    removed->retain();
    auto* changer = EventListenerCustom::create("e", [&](EventCustom*) {
        heard_.push_back("changer");
        dispatcher_->addEventListenerWithFixedPriority(added, 5);
        dispatcher_->removeEventListener(removed);
        dispatcher_->removeEventListener(removed);  // a second removal does nothing
        dispatcher_->addEventListenerWithFixedPriority(fleeting, 6);
        dispatcher_->removeEventListener(fleeting);
        dispatcher_->dispatchCustomEvent("nested");  // a nested delivery leaves the work to this one
    });
    dispatcher_->addEventListenerWithFixedPriority(changer, 1);
    dispatcher_->addEventListenerWithFixedPriority(removed, 2);
    dispatcher_->addEventListenerWithFixedPriority(recorder("nested", "nested"), 1);

    // removed, at priority 2, has not been reached when changer removes it, so it must stay silent
    // in this same delivery. added is not heard yet either, although its priority 5 lies after
    // changer's.
    dispatcher_->dispatchCustomEvent("e");
    EXPECT_EQ(take(), (Strings{"changer", "nested"}));
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    // The pool's and the dispatcher's references are gone, which leaves the one taken by retain()
    // above.
    EXPECT_EQ(removed->getReferenceCount(), 1u);
    EXPECT_EQ(fleeting->getReferenceCount(), 1u) << "added and removed in one delivery: never filed";
    EXPECT_FALSE(fleeting->isRegistered());

    dispatcher_->removeEventListener(changer);  // already released by the pool: the dispatcher's ref
    dispatcher_->dispatchCustomEvent("e");
    // changer was removed and added was filed after the first delivery, so the second event
    // reaches added alone.
    EXPECT_EQ(take(), (Strings{"added"}));
    removed->release();
    fleeting->release();

    // Its owner letting go of the dispatcher mid-delivery: it lasts until the delivery ends, and the
    // listeners after the one that let go still hear the event.
    auto* owned = new EventDispatcher();
    owned->setEnabled(true);
    auto* lettingGo = EventListenerCustom::create("e", [&](EventCustom*) {
        heard_.push_back("owner gone");
        // Gives up the single owning reference while the dispatcher is still in the middle of its
        // own delivery.
        owned->release();
    });
    owned->addEventListenerWithFixedPriority(lettingGo, 1);
    owned->addEventListenerWithFixedPriority(recorder("e", "after"), 2);
    // Nothing after this line may use owned, because its last owner let go inside the callback.
    owned->dispatchCustomEvent("e");
    EXPECT_EQ(take(), (Strings{"owner gone", "after"}));
}

TEST_F(EventDispatcherTest, AnExceptionFromACallbackLeavesTheDispatcherUsable) {
    dispatcher_->addEventListenerWithFixedPriority(
        EventListenerCustom::create("boom",
                                    [](EventCustom*) { throw std::runtime_error("callback failed"); }),
        1);
    // The exception passes through the dispatcher to the caller, so its record of a running
    // delivery has to be undone on this path as well.
    EXPECT_THROW(dispatcher_->dispatchCustomEvent("boom"), std::runtime_error);
    // Filed at once again (not queued as during a delivery), so it hears the next event.
    dispatcher_->addEventListenerWithFixedPriority(recorder("e", "after"), 1);
    dispatcher_->dispatchCustomEvent("e");
    EXPECT_EQ(take(), (Strings{"after"}));
}

// --- removal ----------------------------------------------------------------------------------

TEST_F(EventDispatcherTest, RemoveAllSparesTheInternalListenersAndDestructionTakesThemToo) {
    auto* foreground = recorder("event_come_to_foreground", "foreground");
    auto* plain = recorder("e", "plain");
    foreground->retain();
    plain->retain();
    dispatcher_->addEventListenerWithFixedPriority(foreground, 1);
    dispatcher_->addEventListenerWithFixedPriority(plain, 1);
    dispatcher_->removeAllEventListeners();
    dispatcher_->dispatchCustomEvent("event_come_to_foreground");
    dispatcher_->dispatchCustomEvent("e");
    // Both events were sent after the removal. foreground still hears its event while plain is
    // gone.
    EXPECT_EQ(take(), (Strings{"foreground"}));
    EXPECT_FALSE(plain->isRegistered());

    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    // One reference is the test's own and the other the dispatcher's, which shows that the
    // listener is still registered.
    EXPECT_EQ(foreground->getReferenceCount(), 2u);
    dispatcher_->release();
    // TearDown releases whatever dispatcher_ points to, so a new one takes the place of the one
    // just destroyed.
    dispatcher_ = new EventDispatcher();
    EXPECT_EQ(foreground->getReferenceCount(), 1u);
    foreground->release();
    plain->release();
}

TEST_F(EventDispatcherTest, RemovingANodesListenersTakesPendingOnesToo) {
    FakeNode node("node");
    scene_.root.add(&node);
    auto* pending = recorder("e", "pending");
    pending->retain();
    auto* remover = EventListenerCustom::create("e", [&](EventCustom*) {
        // Added during a delivery, so it is still waiting to be filed when the next line removes
        // the node's listeners. The removal has to look among the waiting ones too.
        dispatcher_->addEventListenerWithSceneGraphPriority(pending, &node);
        dispatcher_->removeEventListenersForTarget(&node);
    });
    dispatcher_->addEventListenerWithSceneGraphPriority(recorder("e", "registered"), &node);
    // Fixed priority 1 runs after the scene graph listeners, so "registered" has heard the event
    // before it is removed.
    dispatcher_->addEventListenerWithFixedPriority(remover, 1);
    dispatcher_->dispatchCustomEvent("e");
    EXPECT_EQ(take(), (Strings{"registered"}));
    // Takes the remover out first; otherwise the next event would add pending again and blur what
    // is being checked.
    dispatcher_->removeEventListener(remover);
    dispatcher_->dispatchCustomEvent("e");
    EXPECT_TRUE(take().empty());
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(pending->getReferenceCount(), 1u);
    // The listener must not keep the node's address, since it is retained here and may outlive the
    // node.
    EXPECT_EQ(pending->getAssociatedNode(), nullptr);
    pending->release();
}

// --- events by kind ---------------------------------------------------------------------------

TEST_F(EventDispatcherTest, CustomEventsByName) {
    void* seen = nullptr;
    int calls = 0;
    dispatcher_->addCustomEventListener("director_after_update", [&](EventCustom* event) {
        seen = event->getUserData();
        ++calls;
    });
    // Sent as an untyped pointer. It must stay alive during the dispatch, and the listener is
    // expected to see this very address.
    int payload = 7;
    dispatcher_->dispatchCustomEvent("director_after_update", &payload);
    dispatcher_->dispatchCustomEvent("nobody_listens");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, &payload);

    // A custom listener under a built-in id is not handed events of another kind, and the reverse.
    dispatcher_->addEventListenerWithFixedPriority(recorder(kListenerIdKeyboard, "impostor"), 1);
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { heard_.push_back("key"); };
    dispatcher_->addEventListenerWithFixedPriority(keyboard, 2);
    EventKeyboard press(EventKeyboard::KeyCode::KEY_ENTER, true);
    // Both listeners are filed under the keyboard id, with the impostor first by priority. The key
    // press must still reach the keyboard listener alone, and the custom event that follows must
    // reach the impostor alone.
    dispatcher_->dispatchEvent(&press);
    dispatcher_->dispatchCustomEvent(kListenerIdKeyboard);
    EXPECT_EQ(take(), (Strings{"key", "impostor"}));
}

TEST_F(EventDispatcherTest, KeyboardAndAccelerationListeners) {
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode code, Event*) {
        // The key code is logged as its enum number, so the expected "pressed1" also fixes the
        // value of KEY_BACK.
        heard_.push_back("pressed" + std::to_string(static_cast<int>(code)));
    };
    dispatcher_->addEventListenerWithFixedPriority(keyboard, 1);
    EventKeyboard down(EventKeyboard::KeyCode::KEY_BACK, true);
    EventKeyboard up(EventKeyboard::KeyCode::KEY_BACK, false);
    dispatcher_->dispatchEvent(&down);
    dispatcher_->dispatchEvent(&up);  // no released callback: nothing
    EXPECT_EQ(take(), (Strings{"pressed1"}));

    double seenX = 0.0;
    dispatcher_->addEventListenerWithFixedPriority(
        EventListenerAcceleration::create([&](Acceleration* sample, Event*) { seenX = sample->x; }), 1);
    // Made without a callback: accepted as before, but hearing an event no longer throws.
    dispatcher_->addEventListenerWithFixedPriority(EventListenerAcceleration::create(nullptr), 2);
    EventAcceleration shake(Acceleration{0.25, 0.0, -1.0, 3.0});
    EXPECT_NO_THROW(dispatcher_->dispatchEvent(&shake));
    // 0.25 has an exact binary form, so the value read back can be compared without a tolerance.
    EXPECT_DOUBLE_EQ(seenX, 0.25);
}

// Each callback replaces itself (touch and keyboard callables are assigned, acceleration and
// custom listeners are made again with init) and then reads what it captured: the callable
// running must outlive its replacement.
TEST_F(EventDispatcherTest, ACallbackMayReplaceItselfWhileItRuns) {
    const std::string capture(32, 'c');  // on the heap, so a freed capture is noticed
    // Called after a callback has replaced itself, so it reads the capture at the moment of
    // danger. The captured size ends up in the tag, as in "began32".
    auto note = [this](const std::string& what, const std::string& captured) {
        heard_.push_back(what + std::to_string(captured.size()));
    };
    const auto touchDone = [](Touch*, Event*) {};
    auto* oneByOne = EventListenerTouchOneByOne::create();
    // Capturing by copy gives each closure its own string, which would be destroyed along with the
    // closure if the assignment inside freed the callable that is running.
    oneByOne->onTouchBegan = [=](Touch*, Event*) {
        // The replacement still returns true: the second began in the loop below must claim the
        // touch, or cancelled would not be delivered.
        oneByOne->onTouchBegan = [](Touch*, Event*) { return true; };
        note("began", capture);
        return true;
    };
    oneByOne->onTouchMoved = [=](Touch*, Event*) {
        oneByOne->onTouchMoved = touchDone;
        note("moved", capture);
    };
    oneByOne->onTouchEnded = [=](Touch*, Event*) {
        oneByOne->onTouchEnded = touchDone;
        note("ended", capture);
    };
    oneByOne->onTouchCancelled = [=](Touch*, Event*) {
        oneByOne->onTouchCancelled = touchDone;
        note("cancelled", capture);
    };
    dispatcher_->addEventListenerWithFixedPriority(oneByOne, 1);
    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    const auto touchesDone = [](const std::vector<Touch*>&, Event*) {};
    using TouchesCallback = std::function<void(const std::vector<Touch*>&, Event*)>;
    // The literals decay to const char*, so the four pairs have one type and can share a braced
    // list. slot and phase are captured again by initialiser because structured bindings cannot be
    // captured implicitly before C++20.
    for (auto [slot, phase] : {std::pair{&allAtOnce->onTouchesBegan, "all began"},
                               std::pair{&allAtOnce->onTouchesMoved, "all moved"},
                               std::pair{&allAtOnce->onTouchesEnded, "all ended"},
                               std::pair{&allAtOnce->onTouchesCancelled, "all cancelled"}}) {
        *slot = [=, slot = slot, phase = std::string(phase)](const std::vector<Touch*>&, Event*) {
            *slot = TouchesCallback(touchesDone);
            // phase and capture both live in the closure that was just overwritten through slot,
            // so reading them checks that it still exists.
            note(phase, capture);
        };
    }
    dispatcher_->addEventListenerWithFixedPriority(allAtOnce, 2);
    Touch touch = makeTouch(1);
    // began is sent twice because a claim ends with either ended or cancelled, and reaching both
    // callbacks takes two claims. The second began logs nothing, as both began callbacks have been
    // replaced by then.
    for (auto code :
         {EventTouch::EventCode::BEGAN, EventTouch::EventCode::MOVED, EventTouch::EventCode::ENDED,
          EventTouch::EventCode::BEGAN, EventTouch::EventCode::CANCELLED})
        touches(code, {&touch});
    EXPECT_EQ(take(), (Strings{"began32", "all began32", "moved32", "all moved32", "ended32", "all ended32",
                               "cancelled32", "all cancelled32"}));

    auto* keyboard = EventListenerKeyboard::create();
    const auto keyDone = [](EventKeyboard::KeyCode, Event*) {};
    keyboard->onKeyPressed = [=](EventKeyboard::KeyCode, Event*) {
        keyboard->onKeyPressed = keyDone;
        note("pressed", capture);
    };
    keyboard->onKeyReleased = [=](EventKeyboard::KeyCode, Event*) {
        keyboard->onKeyReleased = keyDone;
        note("released", capture);
    };
    dispatcher_->addEventListenerWithFixedPriority(keyboard, 1);
    // Declared first so that the lambda can refer to it by reference. It reads the pointer when it
    // runs, after create() has assigned it.
    EventListenerAcceleration* acceleration = nullptr;
    acceleration = EventListenerAcceleration::create([&, capture](Acceleration*, Event*) {
        // Runs init on the registered listener itself, which replaces the stored callback while
        // that callback is still executing.
        acceleration->init([](Acceleration*, Event*) {});
        note("shaken", capture);
    });
    dispatcher_->addEventListenerWithFixedPriority(acceleration, 1);
    EventListenerCustom* custom = nullptr;
    custom = EventListenerCustom::create("replace", [&, capture](EventCustom*) {
        // Keeps the same event name, so the listener still belongs under the id it was registered
        // with.
        custom->init("replace", [](EventCustom*) {});
        note("custom", capture);
    });
    dispatcher_->addEventListenerWithFixedPriority(custom, 1);
    EventKeyboard down(EventKeyboard::KeyCode::KEY_BACK, true);
    EventKeyboard up(EventKeyboard::KeyCode::KEY_BACK, false);
    EventAcceleration shake(Acceleration{0.25, 0.0, -1.0, 3.0});
    // The list type is spelled out because the pointers have different types and would not deduce
    // to a common one. The second down and the second shake meet the replacements, which log
    // nothing.
    for (Event* event : std::initializer_list<Event*>{&down, &up, &shake, &down, &shake})
        dispatcher_->dispatchEvent(event);
    dispatcher_->dispatchCustomEvent("replace");
    dispatcher_->dispatchCustomEvent("replace");
    EXPECT_EQ(take(), (Strings{"pressed32", "released32", "shaken32", "custom32"}));
}

TEST_F(EventDispatcherTest, DisabledDispatcherDeliversNothing) {
    dispatcher_->addEventListenerWithFixedPriority(recorder("e", "x"), 1);
    // The listener was registered while the dispatcher was enabled, so the silence comes from
    // delivery being off.
    dispatcher_->setEnabled(false);
    dispatcher_->dispatchCustomEvent("e");
    EXPECT_TRUE(take().empty());
}

TEST_F(EventDispatcherTest, RegistrationsThatWouldCorruptTheListsAreRefused) {
    FakeNode node("node");
    scene_.root.add(&node);
    auto* twice = recorder("e", "twice");
    dispatcher_->addEventListenerWithFixedPriority(twice, 1);
    // The listener is already registered, so this and the scene graph registration after it are
    // refused. If either were accepted, "twice" would be heard more than once.
    dispatcher_->addEventListenerWithFixedPriority(twice, 2);
    dispatcher_->addEventListenerWithSceneGraphPriority(twice, &node);
    // Zero is refused as a fixed priority: negative ones run before the scene graph listeners and
    // positive ones after them.
    dispatcher_->addEventListenerWithFixedPriority(recorder("e", "zero"), 0);
    dispatcher_->addEventListenerWithSceneGraphPriority(recorder("e", "nodeless"), nullptr);
    dispatcher_->addEventListenerWithFixedPriority(EventListenerTouchOneByOne::create(), 1);  // not available
    dispatcher_->dispatchCustomEvent("e");
    EXPECT_EQ(take(), (Strings{"twice"}));
    // The refused touch listener must leave no trace under its id.
    EXPECT_FALSE(dispatcher_->hasEventListener(kListenerIdTouchOneByOne));
}

// --- listeners on their own -------------------------------------------------------------------

TEST(EventListenerTest, AvailabilityByKind) {
    struct Case {
        const char* what;
        EventListener* listener;
        bool available;
    };
    auto* beganOnly = EventListenerTouchOneByOne::create();
    beganOnly->onTouchBegan = [](Touch*, Event*) { return true; };
    auto* movedOnly = EventListenerTouchOneByOne::create();
    movedOnly->onTouchMoved = [](Touch*, Event*) {};
    auto* endedOnly = EventListenerTouchAllAtOnce::create();
    endedOnly->onTouchesEnded = [](const std::vector<Touch*>&, Event*) {};
    auto* pressedOnly = EventListenerKeyboard::create();
    pressedOnly->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
    // One-by-one touches need began in particular, while all-at-once and keyboard listeners are
    // satisfied by the single callback set here. An empty callback makes a custom listener
    // unavailable but not an acceleration one.
    const std::vector<Case> cases = {
        {"one by one with began", beganOnly, true},
        {"one by one with only moved", movedOnly, false},
        {"all at once with only ended", endedOnly, true},
        {"all at once with none", EventListenerTouchAllAtOnce::create(), false},
        {"keyboard with pressed", pressedOnly, true},
        {"keyboard with none", EventListenerKeyboard::create(), false},
        {"acceleration, even without a callback", EventListenerAcceleration::create(nullptr), true},
        {"custom with a callback", EventListenerCustom::create("x", [](EventCustom*) {}), true},
        {"custom with an empty callback", EventListenerCustom::create("x", nullptr), false},
    };
    for (const Case& c : cases) {
        // The case text is printed on failure, because a line number alone would not tell which
        // row failed.
        EXPECT_EQ(c.listener->checkAvailable(), c.available) << c.what;
        EXPECT_TRUE(c.listener->isPaused()) << c.what;
        EXPECT_FALSE(c.listener->isRegistered()) << c.what;
    }
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(EventListenerTest, CloneIsUnregisteredAndCarriesClaimsAndSwallowing) {
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);
    auto* original = EventListenerTouchOneByOne::create();
    original->setSwallowTouches(true);
    original->onTouchBegan = [](Touch*, Event*) { return true; };
    dispatcher->addEventListenerWithFixedPriority(original, -1);
    Touch t0 = makeTouch(0);
    EventTouch began;
    // No event code is set. The claim expected below shows that a new touch event counts as began.
    began.addTouch(&t0);
    dispatcher->dispatchEvent(&began);
    // Registration has lifted the initial pause. If it had not, finding the copy paused would
    // prove nothing, so the test stops here.
    ASSERT_FALSE(original->isPaused());

    EventListenerTouchOneByOne* copy = original->clone();
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_TRUE(copy->isPaused());
    EXPECT_TRUE(copy->isSwallowTouches());
    // The copy carries the claim as the same address, not as a copy of the touch.
    EXPECT_EQ(copy->getClaimedTouches(), (std::vector<Touch*>{&t0}));
    EXPECT_TRUE(copy->checkAvailable());

    EventListenerCustom* customCopy = EventListenerCustom::create("name", [](EventCustom*) {})->clone();
    EXPECT_EQ(customCopy->getListenerID(), "name");
    EXPECT_TRUE(customCopy->checkAvailable());
    dispatcher->release();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(EventTest, TouchEventKeepsMoreThanFifteenTouchesAndTouchesTrackTheirPoints) {
    // Sized up front so that the touches stay at fixed addresses while the event holds pointers to
    // them.
    std::vector<Touch> pool(20);
    EventTouch event;
    // The loop variable must be a reference; by value, the event would receive the address of a
    // temporary copy.
    for (Touch& touch : pool) {
        event.addTouch(&touch);
    }
    EXPECT_EQ(event.getTouches().size(), 20u);

    Touch touch;
    // The first call sets start, previous and current position alike, so all begin at (1, 2).
    touch.setTouchInfo(3, 1.0f, 2.0f);
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(1.0f, 2.0f));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(1.0f, 2.0f));
    // A second call with the same id moves the current point to (5, 6) and the old one, (1, 2),
    // into previous. The start point stays where the touch began.
    touch.setTouchInfo(3, 5.0f, 6.0f);
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(1.0f, 2.0f));
    EXPECT_EQ(touch.getLocationInView(), Vec2(5.0f, 6.0f));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(1.0f, 2.0f));
}

}  // namespace
}  // namespace engine
