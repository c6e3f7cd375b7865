// The interval action that plays one 3D animation on a node: on a model node with a skeleton it
// drives the bones by name, and named descendant nodes otherwise. A second animation started on a
// target that already plays one cross-fades with it over a fixed transition time. Retains its
// animation, the skeleton whose bones it drives and every node it drives, so a child removed or a
// model reloaded while it runs is never reached freed; when the target's skeleton changes, the
// curves are bound again to the new one. The process-wide maps of running and fading actions do
// not retain. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/3d/Animation3D.h"
#include "engine/3d/Skeleton3D.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Value.h"
#include "engine/scene/Action.h"

namespace engine {

class Bone3D;
class EventCustom;
class Node;

enum class Animate3DState : int {
    FadeIn = 0,
    FadeOut = 1,
    Running = 2,
};

enum class Animate3DQuality : int {
    QUALITY_NONE = 0,
    QUALITY_LOW = 1,
    QUALITY_HIGH = 2,
};

// The user data of the key-frame events ("GEAnimate3DDisplayedNotification").
struct Animate3DDisplayedEventInfo {
    int frame = 0;
    Node* target = nullptr;
    const ValueMap* userInfo = nullptr;
};

class Animate3D : public ActionInterval {
  public:
    // Seconds two animations on one target take to cross-fade.
    static constexpr float kTransitionTime = 0.1f;

    static Animate3D* create(Animation3D* animation);
    ~Animate3D() override;

    bool init(Animation3D* animation);

    Animate3D* clone() const override;
    Animate3D* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    float getWeight() const { return weight_; }
    void setWeight(float weight) { weight_ = weight; }
    bool getPlayBack() const { return playReverse_; }
    void setPlayBack(bool reverse) { playReverse_ = reverse; }
    Animate3DState getState() const { return state_; }
    Animate3DQuality getQuality() const { return quality_; }
    float getFrameRate() const { return frameRate_; }
    void setFrameRate(float frameRate) { frameRate_ = frameRate; }
    Animation3D* getAnimation() const { return animation_; }
    size_t getBoneCurveCount() const { return boneCurves_.size(); }
    size_t getNodeCurveCount() const { return nodeCurves_.size(); }

    // Registers user information for a frame (frame = seconds x frame rate); passing that frame
    // during playback dispatches a "GEAnimate3DDisplayedNotification" event carrying it.
    void setKeyFrameUserInfo(int frame, const ValueMap& userInfo);
    const ValueMap* getKeyFrameUserInfo(int frame) const;

    // Drops this action's entries from the running and fading maps.
    void removeFromMap();
    static Node* findChildByName(Node* node, const std::string& name);

    // The action registered for a target in each map, or null.
    static Animate3D* getRunningAnimate3D(Node* target);
    static Animate3D* getFadeInAnimate3D(Node* target);
    static Animate3D* getFadeOutAnimate3D(Node* target);

  public:
    Animate3D() = default;

  private:
    // Binds the animation's curves to the target's bones (or named nodes), retaining what they
    // drive; clearCurves releases it all.
    void bindCurves(Node* target);
    void clearCurves();

    Animate3DState state_ = Animate3DState::Running;
    Animation3D* animation_ = nullptr;
    float weight_ = 1.0f;
    bool playReverse_ = false;
    float accTransTime_ = 0.0f;
    float lastTime_ = 0.0f;
    float frameRate_ = 30.0f;
    int translateEvaluate_ = EVALUATE_LINEAR;
    int rotEvaluate_ = EVALUATE_QUAT_SLERP;
    int scaleEvaluate_ = EVALUATE_LINEAR;
    Animate3DQuality quality_ = Animate3DQuality::QUALITY_HIGH;
    RefPtr<Skeleton3D> skeleton_;  // keeps the bones of boneCurves_ alive
    bool boundToSkeletonHolder_ = false;
    std::unordered_map<Bone3D*, BoneCurve*> boneCurves_;  // curves owned by the animation
    std::unordered_map<Node*, BoneCurve*> nodeCurves_;
    std::vector<RefPtr<Node>> drivenNodes_;  // keeps the nodes of nodeCurves_ alive
    std::map<int, ValueMap> keyFrameUserInfos_;
    std::map<int, std::unique_ptr<EventCustom>> keyFrameEvents_;
    std::map<int, Animate3DDisplayedEventInfo> displayedEventInfo_;
};

}  // namespace engine
