/*
 * Reads the keyframe actions of older layouts, from JSON or from the binary layout document, and
 * plays them on widgets. Reading sorts the keys into one list per frame type, finds the target
 * widget by action tag, and then setting the unit time turns each list into a sequence of eased
 * engine actions, all joined in one spawn. playAction runs that spawn on the target, while
 * updateActionToTimeLine poses the target at a given time straight from the keys, without the
 * spawn. The key lists must be in ascending frame order, and a unit time must be set after the
 * keys and the target are known, since that is what builds the spawn.
 */
#include "engine/layouts/timeline/ActionFrame.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Utils.h"
#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/scene/CompositeActions.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/PropertyActions.h"
#include "engine/ui/UIHelper.h"
#include "engine/ui/Widget.h"

namespace authoring {

namespace {

int jsonInt(const rapidjson::Value& object, const char* key, int fallback = 0) {
    if (!object.IsObject()) {
        return fallback;
    }
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : fallback;
}

// Unlike jsonInt this takes any JSON number, so 3 and 3.0 both read as 3.
float jsonFloat(const rapidjson::Value& object, const char* key, float fallback = 0.0f) {
    if (!object.IsObject()) {
        return fallback;
    }
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsNumber() ? it->value.GetFloat() : fallback;
}

// Tests presence only, not type. A key holding a value of the wrong type still counts, and the
// typed readers then give their fallback for it.
bool jsonHas(const rapidjson::Value& object, const char* key) {
    return object.IsObject() && object.HasMember(key);
}

// The result points into the JSON document, so it is valid only while that document lives
// unchanged. Null covers a missing key and a value that is not an array, which lets callers skip
// the loop with one test.
const rapidjson::Value* jsonArray(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) {
        return nullptr;
    }
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsArray() ? &it->value : nullptr;
}

// A null key matches nothing, so nodes without a name fall through the key chains below.
bool keyIs(const char* key, const char* name) {
    return key != nullptr && std::strcmp(key, name) == 0;
}

// The C library's integer reading of a decimal text, kept inside the int range.
int textToInt(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    // strtol stops at the first character that is not a digit, so "12px" gives 12 and "abc" gives
    // 0. Where long is 64 bits wide, "99999999999" comes back whole and the clamp turns it into
    // INT_MAX.
    const long value = std::strtol(text, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

float textToFloat(const char* text) {
    return static_cast<float>(engine::textToDouble(text));
}

template <typename Ease>
engine::ActionInterval* wrap(engine::ActionInterval* action) {
    return Ease::create(action);
}

}  // namespace

// ---- ActionFrame ----

engine::ActionInterval* ActionFrame::getAction(float /*duration*/) {
    // Reached only for a frame whose class does not override getAction. The null result is
    // tolerated by getEasingAction, refreshActionProperty and easingToFrame, so such a key has no
    // effect beyond this log line.
    engine::engineLog("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

// By default the previous key is ignored and the action heads for this key's own value. A frame
// type whose tween depends on the key before it overrides this form, as rotation does.
engine::ActionInterval* ActionFrame::getAction(float duration, ActionFrame* /*srcFrame*/) {
    return getAction(duration);
}

// Wraps the action in the ease chosen by easingType_, a number that comes straight from the layout
// file. Renumbering the cases would change how existing files play. Null passes through, so the
// getAction methods can hand over a create result unchecked.
engine::ActionInterval* ActionFrame::getEasingAction(engine::ActionInterval* action) {
    if (action == nullptr) {
        return nullptr;
    }
    using namespace engine;
    switch (easingType_) {
        case -1: {
            EaseBezierAction* bezier = EaseBezierAction::create(action);
            if (bezier != nullptr) {
                // Missing control values read as 0.
                auto at = [this](size_t i) { return i < parameter_.size() ? parameter_[i] : 0.0f; };
                bezier->setBezierParams(at(0), at(1), at(2), at(3));
            }
            return bezier;
        }
        case 1:
            return wrap<EaseSineIn>(action);
        case 2:
            return wrap<EaseSineOut>(action);
        case 3:
            return wrap<EaseSineInOut>(action);
        case 4:
            return wrap<EaseQuadraticActionIn>(action);
        case 5:
            return wrap<EaseQuadraticActionOut>(action);
        case 6:
            return wrap<EaseQuadraticActionInOut>(action);
        case 7:
            return wrap<EaseCubicActionIn>(action);
        case 8:
            return wrap<EaseCubicActionOut>(action);
        case 9:
            return wrap<EaseCubicActionInOut>(action);
        case 10:
            return wrap<EaseQuarticActionIn>(action);
        case 11:
            // The one ease taken from this file and not from the engine; its curve is in
            // EaseQuarticActionOut::update.
            return wrap<authoring::EaseQuarticActionOut>(action);
        case 12:
            return wrap<EaseQuarticActionInOut>(action);
        case 13:
            return wrap<EaseQuinticActionIn>(action);
        case 14:
            return wrap<EaseQuinticActionOut>(action);
        case 15:
            return wrap<EaseQuinticActionInOut>(action);
        case 16:
            return wrap<EaseExponentialIn>(action);
        case 17:
            return wrap<EaseExponentialOut>(action);
        case 18:
            return wrap<EaseExponentialInOut>(action);
        case 19:
            return wrap<EaseCircleActionIn>(action);
        case 20:
            return wrap<EaseCircleActionOut>(action);
        case 21:
            return wrap<EaseCircleActionInOut>(action);
        case 22:
            return wrap<EaseElasticIn>(action);
        case 23:
            return wrap<EaseElasticOut>(action);
        case 24:
            return wrap<EaseElasticInOut>(action);
        case 25:
            return wrap<EaseBackIn>(action);
        case 26:
            return wrap<EaseBackOut>(action);
        case 27:
            return wrap<EaseBackInOut>(action);
        case 28:
            return wrap<EaseBounceIn>(action);
        case 29:
            return wrap<EaseBounceOut>(action);
        case 30:
            return wrap<EaseBounceInOut>(action);
        default:
            return action;  // 0 and anything outside -1..30: the plain action
    }
}

engine::ActionInterval* ActionMoveFrame::getAction(float duration) {
    return getEasingAction(engine::MoveTo::create(duration, position_));
}

engine::ActionInterval* ActionScaleFrame::getAction(float duration) {
    return getEasingAction(engine::ScaleTo::create(duration, scaleX_, scaleY_));
}

engine::ActionInterval* ActionRotationFrame::getAction(float duration) {
    return getEasingAction(engine::RotateTo::create(duration, rotation_));
}

// With a rotation key as source, turns by the difference between the two keys, so the direction
// and any full turns are kept: from 30 to 390 the node turns by 360. With a null source or another
// frame type it goes to the absolute angle instead. Only easingToFrame calls this form here; the
// played spawn uses the absolute one.
engine::ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* srcFrame) {
    auto* source = dynamic_cast<ActionRotationFrame*>(srcFrame);
    if (source == nullptr) {
        return getAction(duration);
    }
    return getEasingAction(engine::RotateBy::create(duration, rotation_ - source->rotation_));
}

// The opacity is cut to its low 8 bits, so 256 becomes 0 and -1 becomes 255.
engine::ActionInterval* ActionFadeFrame::getAction(float duration) {
    return getEasingAction(
        engine::FadeTo::create(duration, static_cast<uint8_t>(static_cast<int>(opacity_))));
}

engine::ActionInterval* ActionTintFrame::getAction(float duration) {
    return getEasingAction(engine::TintTo::create(duration, color_.r, color_.g, color_.b));
}

// ---- EaseQuarticActionOut ----

EaseQuarticActionOut* EaseQuarticActionOut::create(engine::ActionInterval* action) {
    // Follows the engine's create pattern: the object is deleted by hand if init fails, and
    // otherwise goes to the autorelease pool, so a caller that wants to keep it must retain it.
    auto* ease = new (std::nothrow) EaseQuarticActionOut();
    if (ease == nullptr) {
        return nullptr;
    }
    if (!ease->initWithAction(action)) {
        delete ease;
        return nullptr;
    }
    ease->autorelease();
    return ease;
}

EaseQuarticActionOut* EaseQuarticActionOut::clone() const {
    return inner_ != nullptr ? create(inner_->clone()) : nullptr;
}

// Reverses the wrapped action but keeps this same ease-out curve around it.
EaseQuarticActionOut* EaseQuarticActionOut::reverse() const {
    return inner_ != nullptr ? create(inner_->reverse()) : nullptr;
}

// Computes 1 - (1 - t)^4, which is fast at first and slow at the end: t = 0.5 gives 1 - 0.0625 =
// 0.9375, while 0 and 1 map to themselves. inner_ is not checked, so the object must have come
// through a successful initWithAction.
void EaseQuarticActionOut::update(float t) {
    const float u = 1.0f - t;
    inner_->update(1.0f - u * u * u * u);
}

// ---- ActionNode ----

ActionNode::ActionNode() = default;

// Gives back the references taken in playAction, refreshActionProperty and setObject; each may be
// null if that step was never reached.
ActionNode::~ActionNode() {
    if (action_ != nullptr) {
        action_->release();
    }
    if (actionSpawn_ != nullptr) {
        actionSpawn_->release();
    }
    if (object_ != nullptr) {
        object_->release();
    }
}

// Nothing is read unless root is a widget, because the target is looked up in the widget tree. The
// tag is read first since initActionNodeFromRoot at the end searches by it.
void ActionNode::initWithDictionary(const rapidjson::Value& dic, engine::Ref* root) {
    if (dynamic_cast<engine::ui::Widget*>(root) == nullptr) {
        return;
    }
    setActionTag(jsonInt(dic, "ActionTag"));
    if (const rapidjson::Value* frames = jsonArray(dic, "actionframelist")) {
        for (rapidjson::SizeType i = 0; i < frames->Size(); ++i) {
            const rapidjson::Value& entry = (*frames)[i];
            // An entry without these keys gets frame 0 and easing type 0, which is no easing.
            // Nothing carries over from the entry before, unlike in the binary form.
            const int frameIndex = jsonInt(entry, "frameid");
            const int tweenType = jsonInt(entry, "tweenType");
            std::vector<float> parameters;
            if (const rapidjson::Value* values = jsonArray(entry, "tweenParameter")) {
                for (rapidjson::SizeType j = 0; j < values->Size(); ++j) {
                    // A value that is not a number still takes its slot as 0, so the parameters
                    // after it keep their positions.
                    parameters.push_back((*values)[j].IsNumber() ? (*values)[j].GetFloat() : 0.0f);
                }
            }
            // One entry can make several frames, one for each property it names, all with the same
            // index and easing. An entry with frameid 5, positionx and opacity puts a move key and
            // a fade key at frame 5, each in its own list.
            auto add = [&](ActionFrame* frame) {
                frame->setFrameIndex(frameIndex);
                frame->setEasingType(tweenType);
                frame->setEasingParameter(parameters);
                frameArray_[frame->getFrameType()].pushBack(frame);
                frame->release();  // the list holds it now
            };
            // Only the first component decides whether a key is made: positionx alone gives y = 0,
            // while positiony alone gives no move key. scalex and colorr work the same way below.
            if (jsonHas(entry, "positionx")) {
                if (auto* frame = new (std::nothrow) ActionMoveFrame()) {
                    frame->setPosition(
                        engine::Vec2(jsonFloat(entry, "positionx"), jsonFloat(entry, "positiony")));
                    add(frame);
                }
            }
            if (jsonHas(entry, "scalex")) {
                if (auto* frame = new (std::nothrow) ActionScaleFrame()) {
                    frame->setScaleX(jsonFloat(entry, "scalex"));
                    frame->setScaleY(jsonFloat(entry, "scaley"));
                    add(frame);
                }
            }
            if (jsonHas(entry, "rotation")) {
                if (auto* frame = new (std::nothrow) ActionRotationFrame()) {
                    frame->setRotation(jsonFloat(entry, "rotation"));
                    add(frame);
                }
            }
            if (jsonHas(entry, "opacity")) {
                if (auto* frame = new (std::nothrow) ActionFadeFrame()) {
                    frame->setOpacity(jsonInt(entry, "opacity"));
                    add(frame);
                }
            }
            if (jsonHas(entry, "colorr")) {
                if (auto* frame = new (std::nothrow) ActionTintFrame()) {
                    // Each channel is cut to its low 8 bits; a missing green or blue reads as 0
                    // here, whereas the binary form gives 255.
                    frame->setColor(engine::Color3B(static_cast<uint8_t>(jsonInt(entry, "colorr")),
                                                    static_cast<uint8_t>(jsonInt(entry, "colorg")),
                                                    static_cast<uint8_t>(jsonInt(entry, "colorb"))));
                    add(frame);
                }
            }
        }
    }
    initActionNodeFromRoot(root);
}

// Does the same job as initWithDictionary for the binary document, where an object's values are
// child nodes holding text. Since those are met one by one, the order in which they are stored
// affects the result.
void ActionNode::initWithBinary(BinaryLayoutDocument* document, const BinaryLayoutNode* node,
                                engine::Ref* root) {
    if (document == nullptr || node == nullptr) {
        return;
    }
    const BinaryLayoutNode* frameList = nullptr;
    for (int i = 0; i < node->getChildNum(); ++i) {
        const BinaryLayoutNode* child = node->child(document, i);
        if (child == nullptr) {
            // A null child ends the loop; later children are not tried. The loops below do the
            // same.
            break;
        }
        const char* key = child->getName(document);
        if (keyIs(key, "ActionTag")) {
            setActionTag(textToInt(child->getValue(document)));
        } else if (keyIs(key, "actionframelist")) {
            // Only remembered here and read after the loop, so the tag may come before or after
            // the list. If the key appears twice, the last list is used.
            frameList = child;
        }
    }
    // Entries list their values in stored order, and a frame is made from what its entry has
    // given so far. Index, easing type and the x of moves and scales carry over from the entry
    // before when an entry does not give them.
    int frameIndex = 0;
    int tweenType = 0;
    float positionX = 0.0f;
    float scaleX = 0.0f;
    // Without a frame list the loop is skipped, and the target is still looked up below.
    for (int i = 0; frameList != nullptr && i < frameList->getChildNum(); ++i) {
        const BinaryLayoutNode* entry = frameList->child(document, i);
        if (entry == nullptr) {
            break;
        }
        // Declared inside the loop, so easing parameters start empty for each entry, even though
        // the easing type itself carries over.
        std::vector<float> parameters;
        int green = -1;  // 255 in 8 bits when the entry gives none
        int blue = -1;
        auto add = [&](ActionFrame* frame) {
            frame->setFrameIndex(frameIndex);
            frame->setEasingType(tweenType);
            frame->setEasingParameter(parameters);
            frameArray_[frame->getFrameType()].pushBack(frame);
            frame->release();  // the list holds it now
        };
        for (int j = 0; j < entry->getChildNum(); ++j) {
            const BinaryLayoutNode* value = entry->child(document, j);
            if (value == nullptr) {
                break;
            }
            const char* key = value->getName(document);
            const char* text = value->getValue(document);
            if (keyIs(key, "frameid")) {
                frameIndex = textToInt(text);
            } else if (keyIs(key, "tweenType")) {
                tweenType = textToInt(text);
            } else if (keyIs(key, "tweenParameter")) {
                parameters.clear();
                for (int k = 0; k < value->getChildNum(); ++k) {
                    const BinaryLayoutNode* parameter = value->child(document, k);
                    if (parameter == nullptr) {
                        break;
                    }
                    parameters.push_back(textToFloat(parameter->getValue(document)));
                }
            } else if (keyIs(key, "positionx")) {
                // Only stored; the move key is made when positiony arrives. If one entry gives x =
                // 40, y = 10 and the next gives only y = 20, the second key is at (40, 20).
                positionX = textToFloat(text);
            } else if (keyIs(key, "positiony")) {
                if (auto* frame = new (std::nothrow) ActionMoveFrame()) {
                    frame->setPosition(engine::Vec2(positionX, textToFloat(text)));
                    add(frame);
                }
            } else if (keyIs(key, "scalex")) {
                // Waits for scaley in the same way as positionx waits for positiony.
                scaleX = textToFloat(text);
            } else if (keyIs(key, "scaley")) {
                if (auto* frame = new (std::nothrow) ActionScaleFrame()) {
                    frame->setScaleX(scaleX);
                    frame->setScaleY(textToFloat(text));
                    add(frame);
                }
            } else if (keyIs(key, "rotation")) {
                if (auto* frame = new (std::nothrow) ActionRotationFrame()) {
                    frame->setRotation(textToFloat(text));
                    add(frame);
                }
            } else if (keyIs(key, "opacity")) {
                if (auto* frame = new (std::nothrow) ActionFadeFrame()) {
                    frame->setOpacity(textToInt(text));
                    add(frame);
                }
            } else if (keyIs(key, "colorb")) {
                // Blue and green only count if they are stored before colorr, which is the key
                // that makes the tint frame.
                blue = textToInt(text);
            } else if (keyIs(key, "colorg")) {
                green = textToInt(text);
            } else if (keyIs(key, "colorr")) {
                if (auto* frame = new (std::nothrow) ActionTintFrame()) {
                    frame->setColor(engine::Color3B(static_cast<uint8_t>(textToInt(text)),
                                                    static_cast<uint8_t>(green), static_cast<uint8_t>(blue)));
                    add(frame);
                }
            }
        }
    }
    initActionNodeFromRoot(root);
}

// If root is not a widget or no widget has the tag, object_ stays as it was. With no object at
// all, refreshActionProperty builds nothing and playAction does nothing.
void ActionNode::initActionNodeFromRoot(engine::Ref* root) {
    if (auto* widget = dynamic_cast<engine::ui::Widget*>(root)) {
        if (engine::ui::Widget* found = engine::ui::Helper::seekActionWidgetByActionTag(widget, actionTag_)) {
            setObject(found);
        }
    }
}

// Step durations are worked out from the unit time when the spawn is built, so a new unit time
// needs a rebuild.
void ActionNode::setUnitTime(float time) {
    unitTime_ = time;
    refreshActionProperty();
}

// The new object is retained before the old one is released, so passing the object already held
// cannot destroy it in between.
void ActionNode::setObject(engine::Ref* node) {
    if (node != nullptr) {
        node->retain();
    }
    if (object_ != nullptr) {
        object_->release();
    }
    object_ = node;
}

// Null when there is no object or when the object is not a node; runAction, stopAction and
// easingToFrame check for that.
engine::Node* ActionNode::getActionNode() const {
    return dynamic_cast<engine::Node*>(object_);
}

// The frame type is used as the index into frameArray_, so the range test keeps the access inside
// the array. The spawn is not rebuilt here, nor in addFrame, deleteFrame or clearAllFrame: a
// change to the keys reaches playAction only after refreshActionProperty or setUnitTime.
void ActionNode::insertFrame(int index, ActionFrame* frame) {
    if (frame != nullptr && frame->getFrameType() >= 0 && frame->getFrameType() < kKeyframeMax) {
        frameArray_[frame->getFrameType()].insert(index, frame);
    }
}

void ActionNode::addFrame(ActionFrame* frame) {
    if (frame != nullptr && frame->getFrameType() >= 0 && frame->getFrameType() < kKeyframeMax) {
        frameArray_[frame->getFrameType()].pushBack(frame);
    }
}

void ActionNode::deleteFrame(ActionFrame* frame) {
    if (frame != nullptr && frame->getFrameType() >= 0 && frame->getFrameType() < kKeyframeMax) {
        frameArray_[frame->getFrameType()].eraseObject(frame);
    }
}

void ActionNode::clearAllFrame() {
    for (auto& frames : frameArray_) {
        frames.clear();
    }
}

// Builds one sequence per non-empty key list and joins them in a spawn, so the properties animate
// side by side. The returned spawn is retained by this node and stays valid until the next refresh
// or the node's end.
engine::Spawn* ActionNode::refreshActionProperty() {
    if (object_ == nullptr) {
        return nullptr;
    }
    engine::Vector<engine::FiniteTimeAction*> sequences;
    for (const auto& frames : frameArray_) {
        if (frames.empty()) {
            continue;
        }
        engine::Vector<engine::FiniteTimeAction*> steps;
        if (frames.size() == 1) {
            // A lone key has no earlier key to measure from, so it becomes an action of zero
            // duration that sets the value at once.
            if (engine::ActionInterval* action = frames.at(0)->getAction(0.0f)) {
                steps.pushBack(action);
            }
        } else {
            // Starts at the second key, because each step runs from the key before it to its own.
            // With a unit time of 0.1 and keys at frames 0, 10 and 25, the steps last 1.0 and 1.5
            // seconds. The first key's value is not applied; the first step starts from the node's
            // current state.
            for (ptrdiff_t i = 1; i < frames.size(); ++i) {
                ActionFrame* frame = frames.at(i);
                // The indices are converted to float before subtracting, since they come from the
                // file and an int difference could overflow.
                const float duration = unitTime_ * (static_cast<float>(frame->getFrameIndex()) -
                                                    static_cast<float>(frames.at(i - 1)->getFrameIndex()));
                if (engine::ActionInterval* action = frame->getAction(duration)) {
                    steps.pushBack(action);
                }
            }
        }
        if (engine::Sequence* sequence = engine::Sequence::create(steps)) {
            sequences.pushBack(sequence);
        }
    }
    // action_ was built around the old spawn, so it is dropped with it. Until the next playAction,
    // runAction and stopAction do nothing and isActionDoneOnce returns true.
    if (action_ != nullptr) {
        action_->release();
        action_ = nullptr;
    }
    if (actionSpawn_ != nullptr) {
        actionSpawn_->release();
    }
    actionSpawn_ = engine::Spawn::create(sequences);
    if (actionSpawn_ != nullptr) {
        // create hands back an autoreleased object, and the spawn has to outlive the pool until it
        // is played.
        actionSpawn_->retain();
    }
    return actionSpawn_;
}

// Needs a target and a spawn, so it does nothing before refreshActionProperty has succeeded. The
// wrapping sequence is kept in action_ so that stopAction and isActionDoneOnce can refer to the
// very action that was started.
void ActionNode::playAction() {
    if (object_ == nullptr || actionSpawn_ == nullptr) {
        return;
    }
    if (action_ != nullptr) {
        action_->release();
    }
    action_ = engine::Sequence::create({actionSpawn_});
    if (action_ != nullptr) {
        action_->retain();
    }
    runAction();
}

void ActionNode::runAction() {
    engine::Node* node = getActionNode();
    if (node != nullptr && action_ != nullptr) {
        node->runAction(action_);
    }
}

void ActionNode::stopAction() {
    engine::Node* node = getActionNode();
    if (node != nullptr && action_ != nullptr) {
        node->stopAction(action_);
    }
}

// Looks only at the front of each list, which is the smallest index only while the lists are in
// ascending order. A node without keys gives 0, so its span in takeNode is 0.
int ActionNode::getFirstFrameIndex() const {
    int first = 99999;
    bool any = false;
    for (const auto& frames : frameArray_) {
        if (!frames.empty()) {
            any = true;
            first = std::min(first, frames.at(0)->getFrameIndex());
        }
    }
    return any ? first : 0;
}

int ActionNode::getLastFrameIndex() const {
    int last = -1;
    bool any = false;
    for (const auto& frames : frameArray_) {
        if (!frames.empty()) {
            any = true;
            last = std::max(last, frames.back()->getFrameIndex());
        }
    }
    return any ? last : 0;
}

// Poses the target at one moment without running anything. In each list the first key at or after
// the time decides the pose; if the time is past the last key, that list leaves the node as it is.
bool ActionNode::updateActionToTimeLine(float time) {
    bool result = false;
    for (const auto& frames : frameArray_) {
        for (ptrdiff_t i = 0; i < frames.size(); ++i) {
            ActionFrame* frame = frames.at(i);
            const float frameTime = unitTime_ * static_cast<float>(frame->getFrameIndex());
            // An exact hit applies the key's value in full. At progress 1 the duration has no
            // influence, so 1.0 is just a filler. When several keys share the frame, the first one
            // is used.
            if (frameTime == time) {
                easingToFrame(1.0f, 1.0f, nullptr, frame);
                result = true;
                break;
            }
            if (frameTime > time) {
                if (i == 0) {
                    // Before the first key there is nothing to tween from, so the first key's
                    // value is shown.
                    easingToFrame(1.0f, 1.0f, nullptr, frame);
                    result = false;
                } else {
                    ActionFrame* previous = frames.at(i - 1);
                    const float duration = unitTime_ * (static_cast<float>(frame->getFrameIndex()) -
                                                        static_cast<float>(previous->getFrameIndex()));
                    const float previousTime = unitTime_ * static_cast<float>(previous->getFrameIndex());
                    // The node is first put exactly at the previous key, because the tween that
                    // follows takes its starting value from the node. Swapping the two calls would
                    // make the pose depend on what was shown before.
                    easingToFrame(duration, 1.0f, nullptr, previous);
                    // The divisor is not zero, since the previous key lies before the time and
                    // this one after it. With a unit time of 0.1, keys at frames 10 and 20 and a
                    // time of 1.25, the progress is (1.25 - 1.0) / 1.0 = 0.25, which the later
                    // key's easing then bends.
                    easingToFrame(duration, (time - previousTime) / duration, previous, frame);
                    result = true;
                }
                break;
            }
        }
    }
    return result;
}

void ActionNode::easingToFrame(float duration, float delayTime, ActionFrame* srcFrame,
                               ActionFrame* destFrame) {
    engine::ActionInterval* action = destFrame->getAction(duration, srcFrame);
    engine::Node* node = getActionNode();
    if (action == nullptr || node == nullptr) {
        return;
    }
    // The action is driven by hand: started to record the node's current values, then set to a
    // progress from 0 to 1. It is never given to the node to run, so nothing keeps going after
    // this call. Despite its name, delayTime is that progress.
    action->startWithTarget(node);
    action->update(delayTime);
}

// A node that was never played counts as done, so it cannot hold up a caller waiting for all
// nodes.
bool ActionNode::isActionDoneOnce() const {
    return action_ == nullptr || action_->isDone();
}

// ---- ActionObject ----

ActionObject::ActionObject() {
    // The scheduler is retained so that the destructor can still unschedule this object even if
    // the director has let go of it.
    if (engine::Director* director = engine::Director::getInstance()) {
        scheduler_ = director->getScheduler();
        if (scheduler_ != nullptr) {
            scheduler_->retain();
        }
    }
}

ActionObject::~ActionObject() {
    // Unscheduling comes first, so no scheduled call can reach this object while its nodes are
    // being released; the scheduler itself is released only after that.
    if (scheduler_ != nullptr) {
        scheduler_->unscheduleAllForTarget(this);
    }
    actionNodes_.clear();
    if (scheduler_ != nullptr) {
        scheduler_->release();
    }
    if (callback_ != nullptr) {
        callback_->release();
    }
}

void ActionObject::addActionNode(ActionNode* node) {
    if (node != nullptr) {
        actionNodes_.pushBack(node);
    }
}

// Reaches only the nodes already in the list. Nodes added later through addActionNode keep their
// own unit time, which is why takeNode sets it itself.
void ActionObject::setUnitTimeOfNodes(float unitTime) {
    unitTime_ = unitTime;
    for (ActionNode* node : actionNodes_) {
        node->setUnitTime(unitTime_);
    }
}

// Call this after the node has read its keys and found its target, because setting the unit time
// builds its spawn from them. The span runs from first to last key: keys from frame 5 to 30 count
// as 25, not 30.
void ActionObject::takeNode(ActionNode* node, long long& longestSpan) {
    node->setUnitTime(unitTime_);
    addActionNode(node);
    // Frame numbers come from the file: the span is taken in a wider type so it cannot overflow.
    longestSpan = std::max(longestSpan, static_cast<long long>(node->getLastFrameIndex()) -
                                            static_cast<long long>(node->getFirstFrameIndex()));
}

// Nodes from an earlier call are not removed; they get the new unit time but do not count in the
// new total. If dic is not an object, the name is empty and the loop flag, unit time and total
// time are all cleared.
void ActionObject::initWithDictionary(const rapidjson::Value& dic, engine::Ref* root) {
    name_.clear();
    loop_ = false;
    if (dic.IsObject()) {
        auto name = dic.FindMember("name");
        name_ = name != dic.MemberEnd() && name->value.IsString() ? name->value.GetString() : "";
        auto loop = dic.FindMember("loop");
        // Only a JSON true turns looping on; a number such as 1 does not.
        loop_ = loop != dic.MemberEnd() && loop->value.IsBool() && loop->value.GetBool();
    }
    // Without "unittime" the JSON form's unit time is 0, not the constructor's 0.1.
    setUnitTimeOfNodes(jsonFloat(dic, "unittime", 0.0f));
    long long longestSpan = 0;
    if (const rapidjson::Value* nodes = jsonArray(dic, "actionnodelist")) {
        for (rapidjson::SizeType i = 0; i < nodes->Size(); ++i) {
            auto* node = new (std::nothrow) ActionNode();
            if (node == nullptr) {
                continue;
            }
            // The pool owns the node from here on, and the action node list takes its own
            // reference in takeNode.
            node->autorelease();
            node->initWithDictionary((*nodes)[i], root);
            takeNode(node, longestSpan);
        }
    }
    // The longest node decides the total: with a unit time of 0.1 and spans of 10 and 25 frames it
    // is 2.5 seconds.
    totalTime_ = unitTime_ * static_cast<float>(longestSpan);
}

// Values that the document does not give keep what the object already had, including the unit
// time, whereas the JSON form resets them.
void ActionObject::initWithBinary(BinaryLayoutDocument* document, const BinaryLayoutNode* node,
                                  engine::Ref* root) {
    if (document == nullptr || node == nullptr) {
        return;
    }
    const BinaryLayoutNode* nodeList = nullptr;
    for (int i = 0; i < node->getChildNum(); ++i) {
        const BinaryLayoutNode* child = node->child(document, i);
        if (child == nullptr) {
            break;
        }
        const char* key = child->getName(document);
        if (keyIs(key, "name")) {
            name_ = child->getValue(document);
        } else if (keyIs(key, "loop")) {
            // Only a text that reads as exactly 1 turns looping on; "true" reads as 0.
            loop_ = textToInt(child->getValue(document)) == 1;
        } else if (keyIs(key, "unittime")) {
            setUnitTimeOfNodes(textToFloat(child->getValue(document)));
        } else if (keyIs(key, "actionnodelist")) {
            // The nodes are built after this loop, so they get the right unit time even when
            // "unittime" is stored after the list.
            nodeList = child;
        }
    }
    if (nodeList == nullptr) {
        return;  // the total time stays as it was
    }
    long long longestSpan = 0;
    for (int i = 0; i < nodeList->getChildNum(); ++i) {
        const BinaryLayoutNode* entry = nodeList->child(document, i);
        if (entry == nullptr) {
            break;
        }
        auto* actionNode = new (std::nothrow) ActionNode();
        if (actionNode == nullptr) {
            continue;
        }
        actionNode->autorelease();
        actionNode->initWithBinary(document, entry, root);
        takeNode(actionNode, longestSpan);
    }
    totalTime_ = unitTime_ * static_cast<float>(longestSpan);
}

}  // namespace authoring
