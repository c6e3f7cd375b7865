// Seeded stress of the engine's callbacks: for every kind of call out covered here (touch
// listeners, widget touch and click events, custom-event listeners, action callbacks, timeline
// frame events and last-frame callbacks, armature frame and movement events, scheduler timers and per-frame
// updates, component updates, texture loads), a handler that removes or destroys its sender, the sender's
// parent or a sibling. The rounds are seeded, so a failure replays; the sanitizers do the checking (any use
// after free, leak or undefined behaviour ends the run with a report).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SpriteSheetFixture.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Touch.h"
#include "engine/layouts/ComExtensionData.h"
#include "engine/layouts/armature/Armature.h"
#include "engine/layouts/armature/ArmatureAnimation.h"
#include "engine/layouts/armature/ArmatureDataManager.h"
#include "engine/layouts/timeline/ActionTimeline.h"
#include "engine/layouts/timeline/Frame.h"
#include "engine/layouts/timeline/Timeline.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Component.h"
#include "engine/scene/CompositeActions.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"

namespace engine::testing {
namespace {

enum Kind : int {
    kTouch,
    kWidget,
    kCustomEvent,
    kAction,
    kTimeline,
    kArmature,
    kTimer,
    kUpdate,
    kComponent,
    kTextureLoad,
    kKindCount
};
constexpr std::array<const char*, kKindCount> kKindNames = {
    "touch",          "widget event",    "custom event",     "action callback", "timeline event",
    "armature event", "scheduler timer", "per-frame update", "component",       "texture load"};
constexpr int kTimelineTag = 7;
constexpr const char* kStressEvent = "stress_event";

class Stress;

// A node whose every callback hands itself to the harness as the sender.
class StressNode : public Node {
  public:
    static StressNode* create(Stress* stress) {
        auto* node = new StressNode();
        node->init();
        node->stress_ = stress;
        node->autorelease();
        return node;
    }
    void tick(float);
    void update(float delta) override;

  private:
    Stress* stress_ = nullptr;
};

class StressComponent : public Component {
  public:
    explicit StressComponent(Stress* stress) : stress_(stress) { setName("stress"); }
    void update(float) override;

  private:
    Stress* stress_;
};

// The world the handlers act on: a scene of groups (parents) of senders, refilled every round.
class Stress {
  public:
    Stress(uint32_t seed, const std::string& imageFile) : random_(seed), imageFile_(imageFile) {}

    void setUp() {
        registerArmature();
        scene_ = Scene::create();
        Director::getInstance()->runWithScene(scene_);
        Director::getInstance()->setNextScene();
    }

    // What a handler does to the world once it is called by sender.
    void act(Node* sender, Kind kind) {
        ++calls_[kind];
        if (sender == nullptr || sender->getParent() == nullptr)
            return;
        RefPtr<Node> parent = sender->getParent();
        Node* victim = sender;
        switch (pick(3)) {
            case 0:
                break;
            case 1:
                victim = parent == scene_ ? sender : parent.get();
                break;
            default: {
                const auto& siblings = parent->getChildren();
                victim = siblings.at(static_cast<ptrdiff_t>(pick(static_cast<uint32_t>(siblings.size()))));
                break;
            }
        }
        switch (pick(5)) {
            case 0:
                victim->removeFromParentAndCleanup(true);
                break;
            case 1:
                // Kept by nobody once out of the tree: freed at once unless something holds it.
                victim->removeFromParentAndCleanup(false);
                break;
            case 2:
                victim->removeAllChildrenWithCleanup(true);
                break;
            case 3:
                victim->stopAllActions();
                victim->getScheduler()->unscheduleAllForTarget(victim);
                break;
            default:
                if (victim != scene_)
                    victim->removeComponent("stress");
                break;
        }
    }

    // New groups and senders, so every kind has senders each round.
    void refill() {
        // The scene's other children (its camera) are not groups.
        std::vector<Node*> groups;
        for (Node* child : scene_->getChildren()) {
            if (dynamic_cast<StressNode*>(child) != nullptr)
                groups.push_back(child);
        }
        for (Node* group : groups) {
            if (group->getChildrenCount() < 3)
                group->addChild(makeSender());
        }
        for (size_t count = groups.size(); count < 6; ++count) {
            StressNode* group = StressNode::create(this);
            scene_->addChild(group);
            for (int i = 0; i < 5; ++i)
                group->addChild(makeSender());
        }
    }

    void fire(Kind kind) {
        Director* director = Director::getInstance();
        switch (kind) {
            case kTouch: {
                RefPtr<Touch> touch = new Touch();
                touch->release();
                touch->setTouchInfo(static_cast<int>(pick(1000)), 10.0f, 10.0f);
                for (auto code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::ENDED}) {
                    RefPtr<EventTouch> event = new EventTouch();
                    event->release();
                    event->setEventCode(code);
                    event->addTouch(touch);
                    director->getEventDispatcher()->dispatchEvent(event);
                }
                break;
            }
            case kWidget:
                fire(kTouch);
                break;
            case kCustomEvent:
                director->getEventDispatcher()->dispatchCustomEvent(kStressEvent);
                break;
            case kAction:
            case kTimeline:
            case kArmature:
            case kTimer:
            case kUpdate:
            case kComponent:
                director->getScheduler()->update(0.05f);
                break;
            case kTextureLoad:
                fireTextureLoads();
                break;
            default:
                break;
        }
    }

    const std::array<int, kKindCount>& calls() const { return calls_; }
    Scene* scene() const { return scene_; }

  private:
    uint32_t pick(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(random_() % n); }

    Node* makeSender() {
        const auto kind = static_cast<Kind>(pick(kKindCount));
        if (kind == kWidget)
            return makeWidget();
        if (kind == kArmature)
            return makeArmature();
        StressNode* node = StressNode::create(this);
        Director* director = Director::getInstance();
        switch (kind) {
            case kTouch: {
                auto* listener = EventListenerTouchOneByOne::create();
                listener->setSwallowTouches(pick(2) == 0);
                listener->onTouchBegan = [this](Touch*, Event* event) {
                    act(static_cast<Node*>(event->getCurrentTarget()), kTouch);
                    return true;
                };
                listener->onTouchEnded = [this](Touch*, Event* event) {
                    act(static_cast<Node*>(event->getCurrentTarget()), kTouch);
                };
                director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
                break;
            }
            case kCustomEvent: {
                auto* listener = EventListenerCustom::create(kStressEvent, [this](EventCustom* event) {
                    act(static_cast<Node*>(event->getCurrentTarget()), kCustomEvent);
                });
                director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
                break;
            }
            case kAction:
                node->runAction(Sequence::create({DelayTime::create(0.05f * static_cast<float>(pick(3))),
                                                  CallFunc::create([this, node] { act(node, kAction); }),
                                                  CallFunc::create([this, node] { act(node, kAction); })}));
                break;
            case kTimeline: {
                // An event frame on every other frame of a looping ten-frame timeline.
                auto* data = authoring::ComExtensionData::create();
                data->setActionTag(kTimelineTag);
                node->addComponent(data);
                auto* action = authoring::timeline::ActionTimeline::create();
                action->setDuration(10);
                auto* events = authoring::timeline::Timeline::create();
                events->setActionTag(kTimelineTag);
                for (unsigned int index = 1; index < 10; index += 2) {
                    auto* frame = authoring::timeline::EventFrame::create();
                    frame->setFrameIndex(index);
                    frame->setEvent("stress");
                    events->addFrame(frame);
                }
                action->addTimeline(events);
                action->setFrameEventCallFunc(
                    [this, node](authoring::timeline::Frame*) { act(node, kTimeline); });
                action->setLastFrameCallFunc([this, node] { act(node, kTimeline); });
                node->runAction(action);
                action->gotoFrameAndPlay(0, pick(2) == 0);
                break;
            }
            case kTimer:
                director->getScheduler()->schedule(scheduleSelector(&StressNode::tick), node, 0.0f, false);
                break;
            case kUpdate:
                node->scheduleUpdate();
                break;
            case kComponent: {
                auto* component = new StressComponent(this);
                node->addComponent(component);
                component->release();
                node->scheduleUpdate();
                break;
            }
            case kTextureLoad:
                pendingLoads_.emplace_back(node);
                break;
            default:
                break;
        }
        return node;
    }

    // An armature of two bones whose looping three-frame movement raises a frame event on each
    // bone every pass.
    static void registerArmature() {
        using namespace authoring;
        ArmatureDataManager::destroyInstance();
        ArmatureData* armature = ArmatureData::create();
        armature->name = "stress";
        armature->dataVersion = 0.2f;
        AnimationData* animation = AnimationData::create();
        animation->name = "stress";
        MovementData* movement = MovementData::create();
        movement->name = "run";
        movement->duration = 3;
        movement->loop = true;
        for (const char* name : {"root", "arm"}) {
            BoneData* bone = BoneData::create();
            bone->name = name;
            bone->parentName = std::string(name) == "arm" ? "root" : "";
            armature->addBoneData(bone);
            bone->release();
            MovementBoneData* track = MovementBoneData::create();
            track->name = name;
            for (int index : {0, 1, 2}) {
                FrameData* frame = FrameData::create();
                frame->frameIndex = index;
                frame->eventName = index == 1 ? "hit" : "";
                track->addFrameData(frame);
                frame->release();
            }
            movement->addMovementBoneData(track);
            track->release();
        }
        animation->addMovement(movement);
        movement->release();
        ArmatureDataManager::getInstance()->addArmatureData("stress", armature);
        ArmatureDataManager::getInstance()->addAnimationData("stress", animation);
        armature->release();
        animation->release();
    }

    Node* makeArmature() {
        using namespace authoring;
        Armature* armature = Armature::create("stress");
        armature->getAnimation()->setFrameEventCallFunc(
            [this, armature](Bone*, const std::string&, int, int) { act(armature, kArmature); });
        armature->getAnimation()->setMovementEventCallFunc(
            [this](Armature* sender, MovementEventType, const std::string&) { act(sender, kArmature); });
        armature->getAnimation()->play("run");
        return armature;
    }

    // A button over the whole window: every touch reaches it.
    Node* makeWidget() {
        auto* button = ui::Button::create();
        button->ignoreContentAdaptWithSize(false);
        button->setContentSize(Size(4096, 4096));
        button->setAnchorPoint(Vec2(0.5f, 0.5f));
        button->addTouchEventListener(
            [this](Ref* sender, ui::Widget::TouchEventType) { act(static_cast<Node*>(sender), kWidget); });
        button->addClickEventListener([this](Ref* sender) { act(static_cast<Node*>(sender), kWidget); });
        return button;
    }

    // Each load answers a sender kept by the request (a loader callback must own what it reaches);
    // some answers also stop the loader or start another load from inside the callback.
    void fireTextureLoads() {
        TextureCache* cache = Director::getInstance()->getTextureCache();
        cache->removeAllTextures();  // so the loads go through the loader thread
        int answered = 0;
        std::vector<RefPtr<Node>> senders;
        senders.swap(pendingLoads_);
        const int expected = static_cast<int>(senders.size());
        for (RefPtr<Node>& sender : senders) {
            cache->addImageAsync(imageFile_, [this, sender, cache, &answered](Texture2D*) {
                ++answered;
                act(sender, kTextureLoad);
                if (pick(4) == 0)
                    cache->waitForQuit();
            });
        }
        for (int i = 0; i < 4000 && answered < expected && cache->getPendingCount() > 0; ++i) {
            cache->addImageAsyncCallBack(0.0f);
            if (answered < expected)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        cache->waitForQuit();
    }

    std::mt19937 random_;
    std::string imageFile_;
    Scene* scene_ = nullptr;
    std::array<int, kKindCount> calls_{};
    std::vector<RefPtr<Node>> pendingLoads_;
};

void StressNode::tick(float) {
    stress_->act(this, kTimer);
}

void StressNode::update(float delta) {
    Node::update(delta);  // feeds the components
    stress_->act(this, kUpdate);
}

void StressComponent::update(float) {
    stress_->act(getOwner(), kComponent);
}

using CallbackStressTest = SpriteFilesTest;

TEST_F(CallbackStressTest, HandlersThatRemoveTheirSenderParentOrSibling) {
    putSolidPng("stress.png", 4, 4);
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        Director* director = Director::getInstance();
        director->setProjection(Director::Projection::_2D);
        director->setWinSize(Size(kWidth, kHeight));
        Stress stress(seed, "stress.png");
        stress.setUp();
        for (int round = 0; round < 30 * kKindCount; ++round) {
            stress.refill();
            stress.fire(static_cast<Kind>(round % kKindCount));
            drainPool();
        }
        for (int kind = 0; kind < kKindCount; ++kind)
            EXPECT_GE(stress.calls()[kind], 20) << kKindNames[kind] << " with seed " << seed;
        // A fresh director for the next seed.
        drainPool();
        Director::destroyInstance();
        drainPool();
    }
}

}  // namespace
}  // namespace engine::testing
