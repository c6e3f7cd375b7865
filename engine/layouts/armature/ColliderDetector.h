// Collision shapes of an armature sprite display: one body per contour of its sub-texture, whose
// vertices are taken into the armature's parent space on each bone update while active.
#pragma once

#include <vector>

#include "engine/core/Mat4.h"
#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vector.h"
#include "engine/layouts/armature/ArmatureData.h"

namespace authoring {

class Bone;

class ColliderBody : public engine::Ref {
  public:
    explicit ColliderBody(ContourData* contour);
    ~ColliderBody() override;
    ContourData* getContourData() const { return contourData_; }
    virtual std::vector<engine::Vec2>& getCalculatedVertexList() { return calculatedVertexList_; }

  private:
    ContourData* contourData_;  // retained
    std::vector<engine::Vec2> calculatedVertexList_;
};

class ColliderDetector : public engine::Ref {
  public:
    // Autoreleased; null on failure.
    static ColliderDetector* create(Bone* bone = nullptr);

    virtual bool init();
    virtual bool init(Bone* bone);
    virtual void setBone(Bone* bone) { bone_ = bone; }
    virtual Bone* getBone() const { return bone_; }

    void addContourData(ContourData* contour);
    void addContourDataList(const engine::Vector<ContourData*>& contours);
    void setActive(bool active) { active_ = active; }
    bool getActive() const { return active_; }
    const engine::Vector<ColliderBody*>& getColliderBodyList() const { return colliderBodyList_; }
    // Takes every contour vertex through the matrix; nothing while inactive.
    void updateTransform(const engine::Mat4& transform);

  private:
    engine::Vector<ColliderBody*> colliderBodyList_;
    Bone* bone_ = nullptr;  // not retained
    bool active_ = false;
};

}  // namespace authoring
