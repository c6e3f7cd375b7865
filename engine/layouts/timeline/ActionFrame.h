// Keyframe actions of the older layout form. Each key frame (move, scale, rotation, tint, fade)
// becomes an ordinary engine action towards its value lasting the frames since the key frame
// before it; an ActionNode chains a kind's actions into a sequence and runs the five sequences
// side by side on one widget. ActionObject groups the nodes of one named animation. Each retains
// what it holds (frames, actions, its widget). Main thread only.
#pragma once

#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/core/Color.h"
#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vector.h"
#include "engine/scene/Action.h"
#include "engine/scene/EaseActions.h"

namespace engine {
class Node;
class Scheduler;
class Spawn;
}  // namespace engine

namespace authoring {

class BinaryLayoutDocument;
class BinaryLayoutNode;

enum FrameType {
    kKeyframeMove = 0,
    kKeyframeScale,
    kKeyframeRotate,
    kKeyframeTint,
    kKeyframeFade,
    kKeyframeMax
};

class ActionFrame : public engine::Ref {
  public:
    ActionFrame() = default;

    // The action that leads to this key frame over `duration` seconds, eased; null in the base.
    virtual engine::ActionInterval* getAction(float duration);
    // The same; the rotation kind turns by the difference from `srcFrame` when one is given.
    virtual engine::ActionInterval* getAction(float duration, ActionFrame* srcFrame);
    virtual void setEasingParameter(const std::vector<float>& parameter) { parameter_ = parameter; }
    // The action wrapped in the ease action of the easing type; null stays null.
    virtual engine::ActionInterval* getEasingAction(engine::ActionInterval* action);

    void setFrameIndex(int index) { frameIndex_ = index; }
    int getFrameIndex() const { return frameIndex_; }
    void setFrameType(int frameType) { frameType_ = frameType; }
    int getFrameType() const { return frameType_; }
    void setEasingType(int easingType) { easingType_ = easingType; }
    int getEasingType() const { return easingType_; }
    const std::vector<float>& getEasingParameter() const { return parameter_; }

  protected:
    int frameType_ = 0;
    int frameIndex_ = 0;
    int easingType_ = 0;
    std::vector<float> parameter_;
};

class ActionMoveFrame : public ActionFrame {
  public:
    ActionMoveFrame() { frameType_ = kKeyframeMove; }
    void setPosition(const engine::Vec2& position) { position_ = position; }
    const engine::Vec2& getPosition() const { return position_; }
    engine::ActionInterval* getAction(float duration) override;

  protected:
    engine::Vec2 position_;
};

class ActionScaleFrame : public ActionFrame {
  public:
    ActionScaleFrame() { frameType_ = kKeyframeScale; }
    void setScaleX(float scaleX) { scaleX_ = scaleX; }
    float getScaleX() const { return scaleX_; }
    void setScaleY(float scaleY) { scaleY_ = scaleY; }
    float getScaleY() const { return scaleY_; }
    engine::ActionInterval* getAction(float duration) override;

  protected:
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
};

class ActionRotationFrame : public ActionFrame {
  public:
    ActionRotationFrame() { frameType_ = kKeyframeRotate; }
    void setRotation(float rotation) { rotation_ = rotation; }
    float getRotation() const { return rotation_; }
    engine::ActionInterval* getAction(float duration) override;
    engine::ActionInterval* getAction(float duration, ActionFrame* srcFrame) override;

  protected:
    float rotation_ = 0.0f;
};

class ActionFadeFrame : public ActionFrame {
  public:
    ActionFadeFrame() { frameType_ = kKeyframeFade; }
    void setOpacity(int opacity) { opacity_ = static_cast<float>(opacity); }
    int getOpacity() const { return static_cast<int>(opacity_); }
    engine::ActionInterval* getAction(float duration) override;

  protected:
    float opacity_ = 255.0f;
};

class ActionTintFrame : public ActionFrame {
  public:
    ActionTintFrame() { frameType_ = kKeyframeTint; }
    void setColor(const engine::Color3B& color) { color_ = color; }
    const engine::Color3B& getColor() const { return color_; }
    engine::ActionInterval* getAction(float duration) override;

  protected:
    engine::Color3B color_{255, 255, 255};
};

// The quartic ease-out curve 1 - (1 - t)^4, which the scene graph has no ease class for.
class EaseQuarticActionOut : public engine::ActionEase {
  public:
    static EaseQuarticActionOut* create(engine::ActionInterval* action);
    EaseQuarticActionOut* clone() const override;
    EaseQuarticActionOut* reverse() const override;
    void update(float t) override;
};

class ActionNode : public engine::Ref {
  public:
    ActionNode();
    ~ActionNode() override;

    void setUnitTime(float time);
    float getUnitTime() const { return unitTime_; }
    void setActionTag(int tag) { actionTag_ = tag; }
    int getActionTag() const { return actionTag_; }
    // The widget animated (retained).
    void setObject(engine::Ref* node);
    engine::Ref* getObject() const { return object_; }
    void insertFrame(int index, ActionFrame* frame);
    void addFrame(ActionFrame* frame);
    void deleteFrame(ActionFrame* frame);
    void clearAllFrame();
    const engine::Vector<ActionFrame*>& getFrames(int frameType) const { return frameArray_[frameType]; }

    int getFirstFrameIndex() const;
    int getLastFrameIndex() const;

    // Moves the widget to where the key frames put it at `time` seconds; true when a list set
    // a value from a key frame at or after its first.
    virtual bool updateActionToTimeLine(float time);
    virtual void playAction();
    virtual void stopAction();
    virtual void initWithDictionary(const rapidjson::Value& dic, engine::Ref* root);
    // The same track from an older binary document, whose values are texts.
    virtual void initWithBinary(BinaryLayoutDocument* document, const BinaryLayoutNode* node,
                                engine::Ref* root);
    virtual bool isActionDoneOnce() const;
    engine::Spawn* getActionSpawn() const { return actionSpawn_; }
    engine::Action* getAction() const { return action_; }

  protected:
    virtual engine::Node* getActionNode() const;
    virtual engine::Spawn* refreshActionProperty();
    virtual void runAction();
    virtual void initActionNodeFromRoot(engine::Ref* root);
    virtual void easingToFrame(float duration, float delayTime, ActionFrame* srcFrame,
                               ActionFrame* destFrame);

    float unitTime_ = 0.1f;
    int actionTag_ = 0;
    engine::Spawn* actionSpawn_ = nullptr;  // retained
    engine::Action* action_ = nullptr;      // retained
    engine::Ref* object_ = nullptr;         // retained
    engine::Vector<ActionFrame*> frameArray_[kKeyframeMax];
};

// One named animation of an older layout: its action nodes, which share its unit time and loop
// flag. A data holder: nothing here plays it. Retains its nodes, the director's scheduler and the
// callback.
class ActionObject : public engine::Ref {
  public:
    ActionObject();
    ~ActionObject() override;

    void initWithDictionary(const rapidjson::Value& dic, engine::Ref* root);
    void initWithBinary(BinaryLayoutDocument* document, const BinaryLayoutNode* node, engine::Ref* root);
    // Appends and retains the node.
    void addActionNode(ActionNode* node);

    const std::string& getName() const { return name_; }
    bool getLoop() const { return loop_; }
    float getUnitTime() const { return unitTime_; }
    // Unit time times the longest frame span of the nodes read; 0 before reading.
    float getTotalTime() const { return totalTime_; }
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    float getCurrentTime() const { return currentTime_; }
    const engine::Vector<ActionNode*>& getActionNodes() const { return actionNodes_; }

  private:
    void setUnitTimeOfNodes(float unitTime);
    // Gives the node the object's unit time, keeps it and widens the longest frame span.
    void takeNode(ActionNode* node, long long& longestSpan);

    engine::Vector<ActionNode*> actionNodes_;
    std::string name_;
    bool loop_ = false;
    bool paused_ = false;
    bool playing_ = false;
    float unitTime_ = 0.1f;
    float currentTime_ = 0.0f;
    engine::Scheduler* scheduler_ = nullptr;  // retained
    engine::Action* callback_ = nullptr;      // retained
    float totalTime_ = 0.0f;
};

}  // namespace authoring
