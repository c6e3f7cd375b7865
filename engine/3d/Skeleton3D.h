// Skeletons of skinned models: bones that blend the values animations give them into a local
// matrix and keep a world matrix, the skeleton that owns one model's bones, the skin that binds a
// mesh to some of them and writes the matrix palette the skinning programs read, and a node that
// follows one bone. Main thread only. Each class says what it retains.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Mat4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Ref.h"
#include "engine/core/Vec3.h"
#include "engine/core/Vec4.h"
#include "engine/scene/Node.h"

namespace engine {

struct NodeData;

// One pending animation value of a bone. The source is compared by identity only.
struct BoneBlendState {
    Vec3 localTranslate;
    Quaternion localRot;
    Vec3 localScale = Vec3(1.0f, 1.0f, 1.0f);
    float weight = 1.0f;
    const void* tag = nullptr;
};

// A bone retains its children; the parent link does not retain.
class Bone3D : public Ref {
  public:
    static Bone3D* create(const std::string& name);
    ~Bone3D() override;

    const std::string& getName() const { return name_; }
    const Mat4& getOriPose() const { return oriPose_; }
    void setOriPose(const Mat4& pose) { oriPose_ = pose; }
    Bone3D* getParentBone() const { return parent_; }
    void setParentBone(Bone3D* parent) { parent_ = parent; }
    const std::vector<Bone3D*>& getChildBones() const { return children_; }
    // Appends and retains the bone unless it is already a child.
    void addChildBone(Bone3D* bone);
    const Mat4& getLocalMat() const { return local_; }

    // Local matrix = rest pose, for this bone and its whole subtree.
    void resetPose();
    void setWorldMatDirty(bool dirty = true);
    // Recomputes the world matrix when dirty (blending the pending states first).
    const Mat4& getWorldMat();
    void updateWorldMat();

    // Null components are absent. One source contributes at most one state between two updates.
    void setAnimationValue(const float* trans, const float* rot, const float* scale,
                           const void* tag = nullptr, float weight = 1.0f);
    // Blends the pending states into the local matrix and empties them.
    void updateLocalMat();
    size_t getBlendStateCount() const { return blendStates_.size(); }

  private:
    friend class Skeleton3D;
    explicit Bone3D(std::string name) : name_(std::move(name)) {}

    std::string name_;
    Mat4 oriPose_;
    Bone3D* parent_ = nullptr;
    std::vector<Bone3D*> children_;
    bool worldDirty_ = true;
    Mat4 world_;
    Mat4 local_;
    std::vector<BoneBlendState> blendStates_;
};

// Retains every bone; within a root's tree a bone follows all of its descendants.
class Skeleton3D : public Ref {
  public:
    // The deepest bone tree a skeleton takes (the model readers' limit).
    static constexpr int kMaxBoneDepth = 256;

    // Null, with a log line, when a tree is deeper than kMaxBoneDepth: the bones' own walks
    // (pose, world matrices, release) recurse over the tree.
    static Skeleton3D* create(const std::vector<std::unique_ptr<NodeData>>& skeletonData);
    ~Skeleton3D() override;

    size_t getBoneCount() const { return bones_.size(); }
    Bone3D* getBoneByIndex(size_t index) const { return index < bones_.size() ? bones_[index] : nullptr; }
    Bone3D* getBoneByName(const std::string& name) const;
    size_t getRootCount() const { return roots_.size(); }
    Bone3D* getRootBone(size_t index) const { return index < roots_.size() ? roots_[index] : nullptr; }
    void updateBoneMatrix();

  private:
    Skeleton3D() = default;
    // Builds a root's tree without recursion; null when it is too deep (nothing is kept then).
    Bone3D* createBone(const NodeData& nodeData);

    std::vector<Bone3D*> bones_;
    std::vector<Bone3D*> roots_;
    std::unordered_map<std::string, Bone3D*> bonesByName_;  // the first bone of each name
};

// Retains its bones and the skeleton they belong to; owns the palette.
class MeshSkin : public Ref {
  public:
    // The bone count the built-in skinning programs have room for.
    static constexpr size_t kMaxBones = 60;

    // Null (with a log line) when a name is not a bone of the skeleton, or when there are more
    // bones than the skinning programs hold: such a skin would draw vertices from the wrong rows.
    static MeshSkin* create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                            const std::vector<Mat4>& invBindPose);
    ~MeshSkin() override;

    size_t getBoneCount() const { return skinBones_.size(); }
    Bone3D* getBoneByIndex(size_t index) const {
        return index < skinBones_.size() ? skinBones_[index] : nullptr;
    }
    Skeleton3D* getSkeleton() const { return skeleton_; }
    int getMatrixPaletteSize() const { return static_cast<int>(skinBones_.size() * 3); }
    // Three rows of (bone world x inverse bind pose) per skin bone, from this frame's bones.
    const Vec4* getMatrixPalette();
    // Identity for a bone that is not a skin bone, or past a short list of poses.
    const Mat4& getInvBindPose(const Bone3D* bone) const;
    void removeAllBones();

  private:
    MeshSkin() = default;

    std::vector<Bone3D*> skinBones_;
    std::vector<Mat4> invBindPoses_;
    Skeleton3D* skeleton_ = nullptr;
    std::vector<Vec4> matrixPalette_;
};

// What the 3D animation action asks of a model node: the skeleton whose bones it drives, or null.
class SkeletonHolder {
  public:
    virtual Skeleton3D* getSkeleton() const = 0;

  protected:
    ~SkeletonHolder() = default;
};

// A node that follows one bone. The bone is not retained: the model's skeleton keeps it alive.
class AttachNode : public Node {
  public:
    static AttachNode* create(Bone3D* attachBone);

    const Mat4& getNodeToParentTransform() const override;
    Mat4 getNodeToParentTransform(Node* ancestor) const override {
        return Node::getNodeToParentTransform(ancestor);
    }
    Mat4 getNodeToWorldTransform() const override;
    Mat4 getWorldToNodeTransform() const override;
    // Recomputes the subtree's transforms every frame, since the bone moves under it.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void visit() override { Node::visit(); }

    Bone3D* getAttachBone() const { return attachBone_; }

  private:
    AttachNode() = default;

    Bone3D* attachBone_ = nullptr;
    mutable Mat4 transformToParent_;
};

}  // namespace engine
