#include "engine/layouts/timeline/ActionTimeline.h"

#include "engine/core/RefPtr.h"

#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "engine/layouts/ComExtensionData.h"
#include "engine/scene/Node.h"

namespace authoring::timeline {

namespace {

// The frame a time falls in, truncated toward zero. Speeds and durations come from layout files,
// so the quotient may lie outside int's range; it stops at the edges instead of overflowing.
int frameAt(double time, double interval) {
    const double frame = std::trunc(time / interval);
    if (!(frame >= static_cast<double>(std::numeric_limits<int>::min()))) {
        return std::numeric_limits<int>::min();
    }
    if (frame > static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(frame);
}

}  // namespace

// ---- ActionTimelineData ----

ActionTimelineData* ActionTimelineData::create(int actionTag) {
    auto* data = new (std::nothrow) ActionTimelineData();
    if (data == nullptr) {
        return nullptr;
    }
    if (!data->init(actionTag)) {
        delete data;
        return nullptr;
    }
    data->autorelease();
    return data;
}

bool ActionTimelineData::init(int actionTag) {
    actionTag_ = actionTag;
    return true;
}

// ---- ActionTimeline ----

ActionTimeline* ActionTimeline::create() {
    auto* action = new (std::nothrow) ActionTimeline();
    if (action == nullptr) {
        return nullptr;
    }
    if (!action->init()) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

void ActionTimeline::play(const std::string& animationName, bool loop) {
    auto it = animationInfos_.find(animationName);
    if (it != animationInfos_.end()) {
        gotoFrameAndPlay(it->second.startIndex, it->second.endIndex, loop);
    }
}

void ActionTimeline::gotoFrameAndPlay(int startIndex) {
    gotoFrameAndPlay(startIndex, true);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop) {
    gotoFrameAndPlay(startIndex, duration_, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop) {
    gotoFrameAndPlay(startIndex, endIndex, startIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop) {
    startFrame_ = startIndex;
    endFrame_ = endIndex;
    currentFrame_ = currentFrameIndex;
    loop_ = loop;
    time_ = static_cast<double>(frameInterval_ * static_cast<float>(currentFrame_));
    resume();
    gotoFrame(currentFrame_);
}

void ActionTimeline::gotoFrameAndPause(int startIndex) {
    startFrame_ = currentFrame_ = startIndex;
    time_ = static_cast<double>(frameInterval_ * static_cast<float>(currentFrame_));
    pause();
    gotoFrame(currentFrame_);
}

void ActionTimeline::setCurrentFrame(int frameIndex) {
    if (frameIndex >= startFrame_ && frameIndex <= endFrame_) {
        currentFrame_ = frameIndex;
        time_ = static_cast<double>(frameInterval_ * static_cast<float>(currentFrame_));
    }
}

void ActionTimeline::addTimeline(Timeline* timeline) {
    const int tag = timeline->getActionTag();
    engine::Vector<Timeline*>& tagged = timelineMap_[tag];
    if (tagged.contains(timeline)) {
        return;
    }
    timelineList_.pushBack(timeline);
    tagged.pushBack(timeline);
    timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline) {
    auto it = timelineMap_.find(timeline->getActionTag());
    if (it == timelineMap_.end() || !it->second.contains(timeline)) {
        return;
    }
    timeline->retain();  // keep it alive until its back pointer is cleared
    it->second.eraseObject(timeline);
    timelineList_.eraseObject(timeline);
    timeline->setActionTimeline(nullptr);
    timeline->release();
}

void ActionTimeline::addAnimationInfo(const AnimationInfo& animationInfo) {
    if (animationInfos_.count(animationInfo.name) != 0) {
        return;
    }
    animationInfos_[animationInfo.name] = animationInfo;
    addFrameEndCallFunc(animationInfo.endIndex, animationInfo.name, animationInfo.clipEndCallBack);
}

void ActionTimeline::removeAnimationInfo(const std::string& animationName) {
    auto it = animationInfos_.find(animationName);
    if (it == animationInfos_.end()) {
        return;
    }
    removeFrameEndCallFunc(it->second.endIndex, animationName);
    animationInfos_.erase(it);
}

bool ActionTimeline::isAnimationInfoExists(const std::string& animationName) const {
    return animationInfos_.count(animationName) != 0;
}

AnimationInfo ActionTimeline::getAnimationInfo(const std::string& animationName) const {
    auto it = animationInfos_.find(animationName);
    return it != animationInfos_.end() ? it->second : AnimationInfo();
}

void ActionTimeline::setAnimationEndCallFunc(const std::string& animationName,
                                             const std::function<void()>& func) {
    auto it = animationInfos_.find(animationName);
    if (it == animationInfos_.end()) {
        return;
    }
    it->second.clipEndCallBack = func;
    addFrameEndCallFunc(it->second.endIndex, animationName, func);
}

void ActionTimeline::addFrameEndCallFunc(int frameIndex, const std::string& funcKey,
                                         const std::function<void()>& func) {
    if (func) {
        frameEndCallFuncs_[frameIndex][funcKey] = func;
    }
}

void ActionTimeline::removeFrameEndCallFunc(int frameIndex, const std::string& funcKey) {
    auto it = frameEndCallFuncs_.find(frameIndex);
    if (it == frameEndCallFuncs_.end()) {
        return;
    }
    it->second.erase(funcKey);
    if (it->second.empty()) {
        frameEndCallFuncs_.erase(it);
    }
}

void ActionTimeline::removeFrameEndCallFuncs(int frameIndex) {
    frameEndCallFuncs_.erase(frameIndex);
}

void ActionTimeline::clearFrameEndCallFuncs() {
    frameEndCallFuncs_.clear();
}

ActionTimeline* ActionTimeline::clone() const {
    ActionTimeline* action = ActionTimeline::create();
    if (action == nullptr) {
        return nullptr;
    }
    action->setDuration(duration_);
    action->setTimeSpeed(timeSpeed_);
    for (const auto& [tag, timelines] : timelineMap_) {
        for (Timeline* timeline : timelines) {
            if (Timeline* copy = timeline->clone()) {
                action->addTimeline(copy);
            }
        }
    }
    for (const auto& [name, info] : animationInfos_) {
        action->addAnimationInfo(info);
    }
    return action;
}

void ActionTimeline::startWithTarget(engine::Node* target) {
    if (target == nullptr) {
        return;
    }
    Action::startWithTarget(target);
    setTag(target->getTag());

    // Depth first, each node before its children; a later node with the same action tag takes
    // the timelines over.
    std::vector<engine::Node*> pending{target};
    while (!pending.empty()) {
        engine::Node* node = pending.back();
        pending.pop_back();
        if (auto* data =
                dynamic_cast<ComExtensionData*>(node->getComponent(ComExtensionData::kComponentName))) {
            auto it = timelineMap_.find(data->getActionTag());
            if (it != timelineMap_.end()) {
                for (Timeline* timeline : it->second) {
                    timeline->setNode(node);
                }
            }
        }
        const auto& children = node->getChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            pending.push_back(*child);
        }
    }
}

void ActionTimeline::step(float delta) {
    if (!playing_ || timelineMap_.empty() || duration_ == 0) {
        return;
    }
    // Frame events, end-of-frame functions and the last-frame listener may stop this action or
    // remove its node: it stays alive until the step ends.
    const engine::RefPtr<ActionTimeline> hold(this);
    time_ += static_cast<double>(delta * timeSpeed_);
    const double interval = static_cast<double>(frameInterval_);
    if (std::fabs(time_ - currentFrame_ * interval) < interval) {
        return;  // less than one frame since the current one
    }
    const int previousFrame = currentFrame_;
    const double endOffset = time_ - endFrame_ * interval;
    if (endOffset < interval) {
        currentFrame_ = frameAt(time_, interval);
        stepToFrame(currentFrame_);
        emitFrameEndCallFuncsThrough(previousFrame, currentFrame_);
        if (endOffset >= 0.0 && lastFrameListener_) {
            const auto listener = lastFrameListener_;  // a copy: it may set another listener
            listener();
        }
        return;
    }
    playing_ = loop_;
    if (loop_) {
        gotoFrameAndPlay(startFrame_, endFrame_, true);
        return;
    }
    time_ = endFrame_ * interval;
    if (currentFrame_ == endFrame_) {
        return;
    }
    currentFrame_ = endFrame_;
    stepToFrame(endFrame_);
    emitFrameEndCallFuncsThrough(previousFrame, endFrame_);
    if (const auto listener = lastFrameListener_) {  // a copy: it may set another listener
        listener();
    }
}

void ActionTimeline::emitFrameEvent(Frame* frame) {
    if (const auto listener = frameEventListener_) {  // a copy: it may set another listener
        listener(frame);
    }
}

// Frame events may add or remove timelines (or stop this action): the walks go by index with the
// size read again after each call out (each timeline keeps itself alive while it steps), and keep
// this action alive to their end. A steady frame allocates nothing here.
void ActionTimeline::gotoFrame(int frameIndex) {
    if (target_ == nullptr) {
        return;
    }
    const engine::RefPtr<ActionTimeline> hold(this);
    for (ptrdiff_t i = 0; i < timelineList_.size() && target_ != nullptr; ++i) {
        timelineList_.at(i)->gotoFrame(frameIndex);
    }
}

void ActionTimeline::stepToFrame(int frameIndex) {
    const engine::RefPtr<ActionTimeline> hold(this);
    for (ptrdiff_t i = 0; i < timelineList_.size(); ++i) {
        timelineList_.at(i)->stepToFrame(frameIndex);
    }
}

void ActionTimeline::emitFrameEndCallFuncs(int frameIndex) {
    auto it = frameEndCallFuncs_.find(frameIndex);
    if (it == frameEndCallFuncs_.end()) {
        return;
    }
    // A copy, so a function may add or remove registrations while being called.
    const auto functions = it->second;
    for (const auto& [key, function] : functions) {
        function();
    }
}

void ActionTimeline::emitFrameEndCallFuncsThrough(int from, int to) {
    if (to <= from) {
        emitFrameEndCallFuncs(to);
        return;
    }
    // A step can advance several frames at once (a slow frame, a high speed). Every frame it
    // passes gets its functions, in frame order, so a clip's end is never skipped.
    std::vector<int> frames;
    for (auto it = frameEndCallFuncs_.upper_bound(from); it != frameEndCallFuncs_.end() && it->first <= to;
         ++it) {
        frames.push_back(it->first);
    }
    for (int frame : frames) {
        emitFrameEndCallFuncs(frame);
    }
}

}  // namespace authoring::timeline
