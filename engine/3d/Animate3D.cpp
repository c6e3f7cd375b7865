/*
 * Plays an Animation3D on a node by sampling its curves at the fraction of the duration played,
 * and gives the values to skeleton bones with a weight, or to named nodes as an additional
 * transform. startWithTarget binds the curves and enters the action in process-wide maps, where a
 * second action on the same target turns the first into a fade-out and itself into a fade-in.
 * update then moves the weights, rebinds if the skeleton was replaced, applies the curves and last
 * dispatches the key frames passed. The maps hold plain pointers, so stop and the destructor must
 * take the action out of them.
 */
#include "engine/3d/Animate3D.h"

#include <algorithm>
#include <vector>

#include "engine/3d/Skeleton3D.h"
#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Mat4.h"
#include "engine/platform/Configuration.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

// Which action plays, fades in or fades out on each target. None of the maps retains.
struct Animate3DMaps {
    std::unordered_map<Node*, Animate3D*> running;
    std::unordered_map<Node*, Animate3D*> fadeIn;
    std::unordered_map<Node*, Animate3D*> fadeOut;
};

Animate3DMaps& maps() {
    static Animate3DMaps instance;
    return instance;
}

// Uses find rather than operator[], so asking about an unknown target leaves no null entry behind.
Animate3D* lookUp(const std::unordered_map<Node*, Animate3D*>& map, Node* target) {
    const auto it = map.find(target);
    return it == map.end() ? nullptr : it->second;
}

// Another action may have taken the target's slot since; its entry must survive when this one
// leaves.
void eraseIfNames(std::unordered_map<Node*, Animate3D*>& map, Node* target, const Animate3D* action) {
    const auto it = map.find(target);
    if (it != map.end() && it->second == action)
        map.erase(it);
}

}  // namespace

Animate3D* Animate3D::create(Animation3D* animation) {
    auto* action = new Animate3D();
    action->init(animation);
    action->autorelease();
    return action;
}

bool Animate3D::init(Animation3D* animation) {
    // Retained before the old one is released, so passing the animation already held cannot drop
    // its last reference.
    if (animation)
        animation->retain();
    if (animation_)
        animation_->release();
    animation_ = animation;
    setDuration(animation ? animation->getDuration() : 0.0f);
    const int quality = Configuration::getInstance()->getAnimate3DQuality();
    // Only HIGH and LOW choose evaluators; with another value the present ones stay, and
    // QUALITY_NONE makes update apply no curves.
    if (quality == static_cast<int>(Animate3DQuality::QUALITY_HIGH)) {
        translateEvaluate_ = EVALUATE_LINEAR;
        rotEvaluate_ = EVALUATE_QUAT_SLERP;
        scaleEvaluate_ = EVALUATE_LINEAR;
    } else if (quality == static_cast<int>(Animate3DQuality::QUALITY_LOW)) {
        translateEvaluate_ = EVALUATE_NEAREST;
        rotEvaluate_ = EVALUATE_NEAREST;
        scaleEvaluate_ = EVALUATE_NEAREST;
    }
    quality_ = static_cast<Animate3DQuality>(quality);
    return true;
}

Animate3D::~Animate3D() {
    removeFromMap();
    // The bindings point at curves the animation owns, so they go before it is released.
    clearCurves();
    if (animation_)
        animation_->release();
}

// The copy shares the animation but starts unbound and in no map. create sets the animation's own
// duration, so this action's duration is copied over it afterwards; the quality is read afresh
// from the configuration.
Animate3D* Animate3D::clone() const {
    Animate3D* copy = Animate3D::create(animation_);
    copy->weight_ = weight_;
    copy->elapsed_ = elapsed_;
    copy->playReverse_ = playReverse_;
    copy->setDuration(getDuration());
    copy->keyFrameUserInfos_ = keyFrameUserInfos_;
    copy->frameRate_ = frameRate_;
    return copy;
}

// The curves stay shared and unchanged; update mirrors the time instead, so reversing twice
// restores the direction.
Animate3D* Animate3D::reverse() const {
    Animate3D* copy = clone();
    copy->playReverse_ = !playReverse_;
    return copy;
}

// Depth first, starting with the node itself: of two descendants with the same name, the one under
// the earlier child wins even if it lies deeper.
Node* Animate3D::findChildByName(Node* node, const std::string& name) {
    if (!node)
        return nullptr;
    if (node->getName() == name)
        return node;
    for (Node* child : node->getChildren()) {
        if (Node* found = findChildByName(child, name))
            return found;
    }
    return nullptr;
}

void Animate3D::startWithTarget(Node* target) {
    // Compared before the base class takes the new target; afterwards the difference could no
    // longer be seen.
    const bool targetChanged = target != target_;
    ActionInterval::startWithTarget(target);

    if (targetChanged)
        bindCurves(target);

    if (!target)
        return;
    Animate3DMaps& all = maps();
    const auto running = all.running.find(target);
    if (running != all.running.end()) {
        if (running->second == this)
            return;
        // The two weights start at 1 and 0. Clearing lastTime_ on both makes their next update
        // only record its time, and the fade counts from there.
        Animate3D* previous = running->second;
        all.fadeOut[target] = previous;
        previous->state_ = Animate3DState::FadeOut;
        previous->weight_ = 1.0f;
        previous->accTransTime_ = 0.0f;
        previous->lastTime_ = 0.0f;
        all.running.erase(running);
        all.fadeIn[target] = this;
        state_ = Animate3DState::FadeIn;
        weight_ = 0.0f;
        accTransTime_ = 0.0f;
        lastTime_ = 0.0f;
    } else {
        // Without a running action there is nothing to fade from, so this one has full weight at
        // once.
        all.fadeIn.erase(target);
        all.running[target] = this;
        state_ = Animate3DState::Running;
        weight_ = 1.0f;
    }
}

void Animate3D::clearCurves() {
    // Raw keys are dropped before the references that keep their nodes and bones alive.
    nodeCurves_.clear();
    boneCurves_.clear();
    drivenNodes_.clear();
    skeleton_ = nullptr;
    boundToSkeletonHolder_ = false;
}

void Animate3D::bindCurves(Node* target) {
    clearCurves();
    if (!animation_ || !target)
        return;
    auto* holder = dynamic_cast<SkeletonHolder*>(target);
    boundToSkeletonHolder_ = holder != nullptr;
    skeleton_ = holder ? holder->getSkeleton() : nullptr;
    // On a model, a name is tried as a bone first and only then as a descendant node; a name that
    // matches neither is left out.
    for (const auto& [name, curve] : animation_->getBoneCurves()) {
        if (holder) {
            // A model without a skeleton takes nothing, not even named nodes.
            if (!skeleton_)
                continue;
            if (Bone3D* bone = skeleton_->getBoneByName(name)) {
                boneCurves_[bone] = curve;
                continue;
            }
        }
        if (Node* node = findChildByName(target, name)) {
            // emplace succeeds only for a node not yet bound, so drivenNodes_ holds one reference
            // per node.
            if (nodeCurves_.emplace(node, curve).second)
                drivenNodes_.emplace_back(node);
            else
                nodeCurves_[node] = curve;
        }
    }
}

// The maps are keyed by target_, so this must run while it is still set; stop therefore calls it
// before the base class. A second call finds nothing to erase.
void Animate3D::removeFromMap() {
    if (!target_)
        return;
    Animate3DMaps& all = maps();
    eraseIfNames(all.fadeIn, target_, this);
    eraseIfNames(all.fadeOut, target_, this);
    eraseIfNames(all.running, target_, this);
}

void Animate3D::stop() {
    removeFromMap();
    ActionInterval::stop();
}

void Animate3D::update(float t) {
    if (!target_)
        return;
    Animate3DMaps& all = maps();
    const float duration = getDuration();

    // A lastTime_ of 0 means no earlier time is known. Without this check, an action fading out at
    // t = 0.6 of a 2 second animation would add 1.2 seconds in one step and end its 0.1 second
    // fade immediately.
    if (state_ == Animate3DState::FadeIn && lastTime_ > 0.0f) {
        // Fractions become seconds here: from t = 0.50 to 0.52 of a 2 second animation is 0.04
        // seconds, which gives a weight of 0.4, or 0.6 when fading out.
        accTransTime_ += (t - lastTime_) * duration;
        weight_ = accTransTime_ / kTransitionTime;
        if (weight_ >= 1.0f) {
            accTransTime_ = kTransitionTime;
            weight_ = 1.0f;
            state_ = Animate3DState::Running;
            // From here on the next action started on this target finds this one running and
            // cross-fades with it.
            all.fadeIn.erase(target_);
            all.running[target_] = this;
        }
    } else if (state_ == Animate3DState::FadeOut && lastTime_ > 0.0f) {
        accTransTime_ += (t - lastTime_) * duration;
        weight_ = 1.0f - accTransTime_ / kTransitionTime;
        if (weight_ <= 0.0f) {
            accTransTime_ = kTransitionTime;
            weight_ = 0.0f;
            all.fadeOut.erase(target_);
            // Stopping may release this action: touch nothing afterwards.
            target_->stopAction(this);
            return;
        }
    }

    // lastTime_ keeps the unmirrored t, so the fade's steps stay positive in reverse playback too.
    float previous = lastTime_;
    lastTime_ = t;

    // A model that was reloaded has a new skeleton: drive its bones, not the old ones.
    if (boundToSkeletonHolder_) {
        auto* holder = dynamic_cast<SkeletonHolder*>(target_);
        // Comparing addresses is enough: skeleton_ retains the old skeleton, so a new one cannot
        // be given the same address.
        if (!holder || holder->getSkeleton() != skeleton_)
            bindCurves(target_);
    }

    // Written as a negation so a NaN weight stops here as well. Key frames passed during such an
    // update are not reported later, because lastTime_ has already moved on.
    if (quality_ == Animate3DQuality::QUALITY_NONE || !(weight_ > 0.0f))
        return;

    // Both ends of the step are mirrored: 0.20 to 0.25 becomes 0.80 to 0.75, so previous is then
    // the larger one.
    if (playReverse_) {
        t = 1.0f - t;
        previous = 1.0f - previous;
    }

    for (const auto& [bone, curve] : boneCurves_) {
        float translate[3];
        float rot[4];
        float scale[3];
        // A pointer stays null where the bone has no such curve, which keeps a missing component
        // distinct from a sampled zero.
        const float* translateValue = nullptr;
        const float* rotValue = nullptr;
        const float* scaleValue = nullptr;
        if (curve->translateCurve) {
            curve->translateCurve->evaluate(t, translate, translateEvaluate_);
            translateValue = translate;
        }
        if (curve->rotCurve) {
            curve->rotCurve->evaluate(t, rot, rotEvaluate_);
            rotValue = rot;
        }
        if (curve->scaleCurve) {
            curve->scaleCurve->evaluate(t, scale, scaleEvaluate_);
            scaleValue = scale;
        }
        bone->setAnimationValue(translateValue, rotValue, scaleValue, this, weight_);
    }

    // Translation, rotation and scale do not commute, so their order must stay. The weight is not
    // passed on here; it only decides whether the node curves are applied at all.
    for (const auto& [node, curve] : nodeCurves_) {
        Mat4 transform;
        if (curve->translateCurve) {
            float translate[3];
            curve->translateCurve->evaluate(t, translate, translateEvaluate_);
            transform.translate(translate[0], translate[1], translate[2]);
        }
        if (curve->rotCurve) {
            float rot[4];
            curve->rotCurve->evaluate(t, rot, rotEvaluate_);
            transform.rotate(Quaternion(rot[0], rot[1], rot[2], rot[3]));
        }
        if (curve->scaleCurve) {
            float scale[3];
            curve->scaleCurve->evaluate(t, scale, scaleEvaluate_);
            transform.scale(scale[0], scale[1], scale[2]);
        }
        node->setAdditionalTransform(&transform);
    }

    if (keyFrameUserInfos_.empty())
        return;
    // Halfway through a 2 second animation at 30 frames a second is frame 30.
    const float keyTime = t * duration * frameRate_;
    const float previousKeyTime = previous * duration * frameRate_;
    std::vector<int> frames;
    for (const auto& entry : keyFrameUserInfos_) {
        const auto frame = static_cast<float>(entry.first);
        // The step includes its lower end only, so a frame on a boundary is reported once: going
        // 9.5, 10, 10.5, frame 10 belongs to the second step, and on the way back to the step from
        // 10.5 to 10.
        const bool passed = playReverse_ ? (keyTime <= frame && frame < previousKeyTime)
                                         : (previousKeyTime <= frame && frame < keyTime);
        if (passed)
            frames.push_back(entry.first);
    }
    if (frames.empty())
        return;
    // Listeners get the frames in the order playback passed them, for example 12, 11, 10 in
    // reverse.
    if (playReverse_)
        std::sort(frames.begin(), frames.end(), std::greater<>());
    else
        std::sort(frames.begin(), frames.end());
    // A listener may stop this action or remove its target: both stay alive until the loop ends,
    // and once the action no longer runs on that target no further frame is reported.
    const RefPtr<Animate3D> self(this);
    const RefPtr<Node> target(target_);
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    for (int frame : frames) {
        if (target_ != target)
            break;
        // The event and its info are made once per frame number and reused. Entries of a std::map
        // keep their addresses, so these pointers hold even if a listener registers further
        // frames.
        auto& event = keyFrameEvents_[frame];
        if (!event)
            event = std::make_unique<EventCustom>("GEAnimate3DDisplayedNotification");
        Animate3DDisplayedEventInfo& info = displayedEventInfo_[frame];
        info.frame = frame;
        info.target = target.get();
        info.userInfo = &keyFrameUserInfos_[frame];
        event->setUserData(&info);
        if (dispatcher)
            dispatcher->dispatchEvent(event.get());
    }
}

// Registering a frame again replaces its information.
void Animate3D::setKeyFrameUserInfo(int frame, const ValueMap& userInfo) {
    keyFrameUserInfos_[frame] = userInfo;
}

const ValueMap* Animate3D::getKeyFrameUserInfo(int frame) const {
    const auto it = keyFrameUserInfos_.find(frame);
    return it == keyFrameUserInfos_.end() ? nullptr : &it->second;
}

// May be null during a cross-fade: startWithTarget erases the running entry, and update writes a
// new one once the fade-in reaches full weight.
Animate3D* Animate3D::getRunningAnimate3D(Node* target) {
    return lookUp(maps().running, target);
}

Animate3D* Animate3D::getFadeInAnimate3D(Node* target) {
    return lookUp(maps().fadeIn, target);
}

Animate3D* Animate3D::getFadeOutAnimate3D(Node* target) {
    return lookUp(maps().fadeOut, target);
}

}  // namespace engine
