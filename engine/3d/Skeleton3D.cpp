/*
 * Builds bone trees from bundle node data, blends animation values into bone matrices and turns
 * those into the palette used for skinning. Animations first queue values on the bones under a
 * tag; Skeleton3D then marks every tree dirty and walks it from the root, and each bone folds its
 * queued values into its local matrix before computing its world matrix. MeshSkin multiplies those
 * cached world matrices by the inverse bind poses, while AttachNode puts one in front of its own
 * transform so that scene nodes follow a bone. Bones are reference counted and shared between
 * parent bones, the skeleton and skins.
 */
#include "engine/3d/Skeleton3D.h"

#include <algorithm>

#include "engine/3d/Bundle3D.h"
#include "engine/3d/Bundle3DData.h"
#include "engine/core/Log.h"

namespace engine {

// ---- Bone3D

Bone3D* Bone3D::create(const std::string& name) {
    auto* bone = new Bone3D(name);
    bone->autorelease();
    return bone;
}

Bone3D::~Bone3D() {
    for (Bone3D* child : children_)
        child->release();
}

// Null and already present bones are ignored, so a child holds one reference per parent entry,
// which the destructor gives back. The child's parent pointer is not set here; createBone sets it
// separately.
void Bone3D::addChildBone(Bone3D* bone) {
    if (!bone || std::find(children_.begin(), children_.end(), bone) != children_.end())
        return;
    bone->retain();
    children_.push_back(bone);
}

void Bone3D::resetPose() {
    local_ = oriPose_;
    for (Bone3D* child : children_)
        child->resetPose();
}

// Marks the whole subtree, since a cached world matrix depends on every bone above it.
void Bone3D::setWorldMatDirty(bool dirty) {
    worldDirty_ = dirty;
    for (Bone3D* child : children_)
        child->setWorldMatDirty(dirty);
}

// Evaluates lazily, recursing up through dirty parents. Values queued on a clean bone have no
// effect until the bone is marked dirty again.
const Mat4& Bone3D::getWorldMat() {
    if (worldDirty_) {
        updateLocalMat();
        world_ = parent_ ? parent_->getWorldMat() * local_ : local_;
        worldDirty_ = false;
    }
    return world_;
}

void Bone3D::updateWorldMat() {
    getWorldMat();
    for (Bone3D* child : children_)
        child->updateWorldMat();
}

// Queues one animation's contribution, keyed by tag: a second call with the same tag before the
// next evaluation overwrites the first instead of adding to it. A null component leaves that part
// of the state as it was, but the weight is always replaced.
void Bone3D::setAnimationValue(const float* trans, const float* rot, const float* scale, const void* tag,
                               float weight) {
    BoneBlendState* state = nullptr;
    for (auto& existing : blendStates_) {
        if (existing.tag == tag) {
            state = &existing;
            break;
        }
    }
    if (!state) {
        blendStates_.emplace_back();
        state = &blendStates_.back();
        state->tag = tag;
    }
    if (trans)
        state->localTranslate.set(trans[0], trans[1], trans[2]);
    if (rot)
        state->localRot.set(rot);
    if (scale)
        state->localScale.set(scale[0], scale[1], scale[2]);
    state->weight = weight;
}

void Bone3D::updateLocalMat() {
    if (blendStates_.empty())
        return;

    float total = 0.0f;
    for (const auto& state : blendStates_)
        total += state.weight;

    // With no weight at all there is nothing to blend: the bone keeps its last pose rather than
    // collapsing to a zero scale (or dividing by zero).
    if (total != 0.0f) {
        Vec3 translate(0.0f, 0.0f, 0.0f);
        Vec3 scale(0.0f, 0.0f, 0.0f);
        Quaternion quat(0.0f, 0.0f, 0.0f, 0.0f);
        if (blendStates_.size() == 1) {
            // A single animation is taken as it stands, whatever its weight.
            const auto& state = blendStates_.front();
            translate = state.localTranslate;
            scale = state.localScale;
            quat = state.localRot;
        } else {
            const Quaternion& first = blendStates_.front().localRot;
            for (const auto& state : blendStates_) {
                // Weights are normalised by their sum, so they need not add up to one: weights 1
                // and 3 give shares of 0.25 and 0.75.
                const float weight = state.weight / total;
                translate += state.localTranslate * weight;
                scale += state.localScale * weight;
                // q and -q are the same rotation: bring every state to the first state's side
                // before adding, or opposite signs would cancel the rotation out.
                float rotationWeight = weight;
                const Quaternion& rot = state.localRot;
                if (!quat.isZero() &&
                    rot.x * first.x + rot.y * first.y + rot.z * first.z + rot.w * first.w < 0.0f)
                    rotationWeight = -weight;
                quat.x += state.localRot.x * rotationWeight;
                quat.y += state.localRot.y * rotationWeight;
                quat.z += state.localRot.z * rotationWeight;
                quat.w += state.localRot.w * rotationWeight;
            }
            // A weighted sum of unit quaternions is generally shorter than one, so it must be
            // brought back to unit length before it is used as a rotation.
            quat.normalize();
        }
        Mat4::createTranslation(translate, &local_);
        local_.rotate(quat);
        local_.scale(scale);
    }
    // Queued values serve one evaluation only, even when their total weight was zero. A bone that
    // receives none before the next update keeps its current local matrix.
    blendStates_.clear();
}

// ---- Skeleton3D

Skeleton3D* Skeleton3D::create(const std::vector<std::unique_ptr<NodeData>>& skeletonData) {
    auto* skeleton = new Skeleton3D();
    skeleton->autorelease();
    for (const auto& record : skeletonData) {
        if (!record)
            continue;
        // One bad tree refuses the whole skeleton. The skeleton is already in the autorelease pool
        // by then, so returning null does not leak it or the roots built earlier.
        Bone3D* root = skeleton->createBone(*record);
        if (!root) {
            engineLog("Skeleton3D: a bone tree is deeper than %d levels; skeleton refused", kMaxBoneDepth);
            return nullptr;
        }
        root->resetPose();
        root->retain();
        skeleton->roots_.push_back(root);
    }
    return skeleton;
}

// A root carries two references, one from each list; other bones carry one from the bone list and
// one from their parent.
Skeleton3D::~Skeleton3D() {
    for (Bone3D* bone : roots_)
        bone->release();
    for (Bone3D* bone : bones_)
        bone->release();
}

Bone3D* Skeleton3D::createBone(const NodeData& rootData) {
    // Depth first with an explicit stack; a bone joins the list after all of its descendants.
    struct Pending {
        const NodeData* data;
        Bone3D* bone;
        size_t nextChild;
    };
    // Marks where this tree starts in the shared bone list, so that an undo or the name indexing
    // below touches only its own bones.
    const size_t firstNew = bones_.size();
    std::vector<Pending> stack;
    stack.push_back({&rootData, new Bone3D(rootData.id), 0});
    while (!stack.empty()) {
        Pending& top = stack.back();
        const auto& children = top.data->children;
        while (top.nextChild < children.size() && !children[top.nextChild])
            ++top.nextChild;
        if (top.nextChild < children.size()) {
            // The stack holds the path from the root to the current bone. Counting the root as
            // depth 0, a bone at depth kMaxBoneDepth is still accepted and a child below it is
            // refused.
            if (stack.size() > static_cast<size_t>(kMaxBoneDepth)) {
                // Undo: the finished bones are in the list, the open ones on the stack.
                for (const Pending& open : stack)
                    open.bone->release();
                for (size_t i = firstNew; i < bones_.size(); ++i)
                    bones_[i]->release();
                bones_.resize(firstNew);
                return nullptr;
            }
            // The index must advance before the push below, which may reallocate the stack and
            // leave top dangling.
            const NodeData& childData = *children[top.nextChild++];
            auto* child = new Bone3D(childData.id);
            top.bone->addChildBone(child);
            child->setParentBone(top.bone);
            stack.push_back({&childData, child, 0});
            continue;
        }
        // The bone list holds the reference made here.
        Bone3D* done = top.bone;
        done->setOriPose(top.data->transform);
        bones_.push_back(done);
        stack.pop_back();
    }
    // emplace does not replace an existing entry, so when names repeat, the bone listed first is
    // the one found by name.
    for (size_t i = firstNew; i < bones_.size(); ++i)
        bonesByName_.emplace(bones_[i]->getName(), bones_[i]);
    // The root finishes last, after all of its descendants, so it is the final entry.
    return bones_.back();
}

Bone3D* Skeleton3D::getBoneByName(const std::string& name) const {
    const auto it = bonesByName_.find(name);
    return it == bonesByName_.end() ? nullptr : it->second;
}

void Skeleton3D::updateBoneMatrix() {
    for (Bone3D* root : roots_) {
        // Without this the walk would return last frame's cached matrices and leave newly queued
        // animation values unread.
        root->setWorldMatDirty(true);
        root->updateWorldMat();
    }
}

// ---- MeshSkin

MeshSkin* MeshSkin::create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                           const std::vector<Mat4>& invBindPose) {
    if (!skeleton)
        return nullptr;
    if (boneNames.size() > kMaxBones) {
        engineLog("MeshSkin: %zu bones do not fit the skinning programs (at most %zu); skin refused",
                  boneNames.size(), kMaxBones);
        return nullptr;
    }
    // All names are resolved before the skin is created, so a refusal has no references to undo.
    std::vector<Bone3D*> bones;
    bones.reserve(boneNames.size());
    for (const auto& name : boneNames) {
        Bone3D* bone = skeleton->getBoneByName(name);
        if (!bone) {
            // Skipping the name would shift every later bone's palette rows.
            engineLog("MeshSkin: skin names bone \"%s\", which the skeleton lacks; skin refused",
                      Bundle3D::printableName(name).c_str());
            return nullptr;
        }
        bones.push_back(bone);
    }

    auto* skin = new MeshSkin();
    skin->skeleton_ = skeleton;
    skeleton->retain();
    for (Bone3D* bone : bones) {
        bone->retain();
        skin->skinBones_.push_back(bone);
    }
    // Poses pair with bones by index, in the order of boneNames; a bone beyond the end of this
    // list uses the identity.
    skin->invBindPoses_ = invBindPose;
    skin->autorelease();
    return skin;
}

MeshSkin::~MeshSkin() {
    removeAllBones();
    if (skeleton_)
        skeleton_->release();
}

void MeshSkin::removeAllBones() {
    for (Bone3D* bone : skinBones_)
        bone->release();
    skinBones_.clear();
    matrixPalette_.clear();
    matrixPalette_.shrink_to_fit();
}

// Rebuilds the palette on each call, three Vec4 per bone. The pointer refers to the skin's own
// storage, so removeAllBones invalidates it and the next call overwrites its contents.
const Vec4* MeshSkin::getMatrixPalette() {
    if (matrixPalette_.size() != skinBones_.size() * 3)
        matrixPalette_.resize(skinBones_.size() * 3);
    for (size_t i = 0; i < skinBones_.size(); ++i) {
        const Mat4& invBind = i < invBindPoses_.size() ? invBindPoses_[i] : Mat4::IDENTITY;
        const Mat4 t = skinBones_[i]->getWorldMat() * invBind;
        // The matrix is stored by columns, so elements 0, 4, 8 and 12 form its first row, with the
        // translation in w. The fourth row is left out, as it is constant for an affine transform.
        // Bone 2, for example, fills entries 6 to 8.
        matrixPalette_[i * 3 + 0] = Vec4(t.m[0], t.m[4], t.m[8], t.m[12]);
        matrixPalette_[i * 3 + 1] = Vec4(t.m[1], t.m[5], t.m[9], t.m[13]);
        matrixPalette_[i * 3 + 2] = Vec4(t.m[2], t.m[6], t.m[10], t.m[14]);
    }
    return matrixPalette_.data();
}

const Mat4& MeshSkin::getInvBindPose(const Bone3D* bone) const {
    for (size_t i = 0; i < skinBones_.size(); ++i) {
        if (skinBones_[i] == bone)
            return i < invBindPoses_.size() ? invBindPoses_[i] : Mat4::IDENTITY;
    }
    return Mat4::IDENTITY;
}

// ---- AttachNode

AttachNode* AttachNode::create(Bone3D* attachBone) {
    auto* node = new AttachNode();
    node->attachBone_ = attachBone;
    node->autorelease();
    return node;
}

// Recomputed on every call because the bone can move without this node changing. The returned
// reference is to a member that the next call overwrites.
const Mat4& AttachNode::getNodeToParentTransform() const {
    const Mat4& local = Node::getNodeToParentTransform();
    transformToParent_ = attachBone_ ? attachBone_->getWorldMat() * local : local;
    return transformToParent_;
}

Mat4 AttachNode::getNodeToWorldTransform() const {
    return Node::getNodeToWorldTransform();
}

Mat4 AttachNode::getWorldToNodeTransform() const {
    const Mat4& local = Node::getNodeToParentTransform();
    const Mat4 boneWorld = attachBone_ ? attachBone_->getWorldMat() : Mat4::IDENTITY;
    if (const Node* parent = getParent())
        return parent->getWorldToNodeTransform() * boneWorld * local;
    return boneWorld * local;
}

void AttachNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t /*parentFlags*/) {
    // The incoming flags are replaced by dirty ones, because bone movement does not show up in the
    // parent's flags and the subtree could otherwise keep a stale transform.
    Node::visit(renderer, parentTransform, FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY);
}

}  // namespace engine
