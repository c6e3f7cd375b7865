// The timeline skeleton: a SkeletonNode is the root of a tree of BoneNodes. Bones are ordinary
// nodes that frame timelines animate; these classes keep which children are bones and which are
// skins (the images a bone carries), a registry of the skeleton's bones by name, and each bone's
// debug shape (vertices in node space, points). A bone inside a skeleton neither draws its shape nor
// visits its skins: the skeleton draws all skins in bone order and all shapes in one batch.
#pragma once

#include <array>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Map.h"
#include "engine/core/Rect.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/core/Vector.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/scene/Node.h"
#include "engine/scene/Protocols.h"

namespace authoring::timeline {

class SkeletonNode;

class BoneNode : public engine::Node, public engine::BlendProtocol {
  public:
    static BoneNode* create();  // autoreleased; null on failure
    bool init() override;

    using engine::Node::addChild;
    void addChild(engine::Node* child, int localZOrder, int tag) override;
    void addChild(engine::Node* child, int localZOrder, const std::string& name) override;
    void removeChild(engine::Node* child, bool cleanup = true) override;
    void setName(const std::string& name) override;
    void setLocalZOrder(int localZOrder) override;
    void setVisible(bool visible) override;
    void setAnchorPoint(const engine::Vec2& anchorPoint) override;
    void setContentSize(const engine::Size& contentSize) override;
    engine::Rect getBoundingBox() const override;
    void sortAllChildren() override;
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;
    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform,
               uint32_t parentFlags) override;
    // Colour and opacity go to the bone's own skins only (not from the parent, not to child bones).
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const engine::Color3B& parentColor) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

    const engine::Vector<BoneNode*>& getChildBones() const { return childBones_; }
    const engine::Vector<engine::Node*>& getSkins() const { return skins_; }
    SkeletonNode* getRootSkeleton() const { return rootSkeleton_; }

    void addSkin(engine::Node* skin, bool display, bool hideOthers = false);
    void displaySkin(engine::Node* skin, bool hideOthers);
    void displaySkin(const std::string& skinName, bool hideOthers);
    engine::Vector<engine::Node*> getVisibleSkins() const;

    void setBlendFunc(const engine::BlendFunc& blendFunc) override;
    const engine::BlendFunc& getBlendFunc() const override { return blendFunc_; }

    void setDebugDrawEnabled(bool enabled) { debugDrawEnabled_ = enabled; }
    bool isDebugDrawEnabled() const { return debugDrawEnabled_; }
    // Whole points: the setters truncate toward zero.
    void setDebugDrawLength(float length);
    float getDebugDrawLength() const { return static_cast<float>(length_); }
    void setDebugDrawWidth(float width);
    float getDebugDrawWidth() const { return static_cast<float>(width_); }
    void setDebugDrawColor(const engine::Color4F& color);
    const engine::Color4F& getDebugDrawColor() const { return debugDrawColor_; }

    // The union of the visible skins' boxes in bone space; the zero rectangle when none.
    engine::Rect getVisibleSkinsRect() const;
    const std::array<engine::Vec2, 4>& getShapeVertices() const { return vertices_; }
    const std::array<engine::Color4F, 4>& getShapeColors() const { return colors_; }

    // Every bone below this one, depth first with the last-added child first.
    engine::Vector<BoneNode*> getAllSubBones() const;

  protected:
    BoneNode() = default;
    ~BoneNode() override;
    void addChildToLists(engine::Node* child);
    void removeChildFromLists(engine::Node* child);
    virtual void addChildBone(BoneNode* bone);
    virtual void removeChildBone(BoneNode* bone);
    virtual void updateVertices();
    void updateColor() override;
    void markShapeChanged();
    virtual void onDraw(const engine::Mat4& transform, uint32_t flags);
    // The shape's vertices taken through a model-view matrix (view space, for the no-MVP shader).
    template <size_t N>
    void transformShape(const std::array<engine::Vec2, N>& shape, const engine::Mat4& modelView,
                        engine::Vec3* out) const;

    engine::CustomCommand customCommand_;
    engine::Mat4 drawTransform_;
    uint32_t drawFlags_ = 0;
    engine::BlendFunc blendFunc_{0x302, 0x303};
    bool debugDrawEnabled_ = false;
    engine::Color4F debugDrawColor_{1.0f, 1.0f, 1.0f, 1.0f};
    int length_ = 50;
    int width_ = 20;
    engine::Vector<BoneNode*> childBones_;
    engine::Vector<engine::Node*> skins_;
    SkeletonNode* rootSkeleton_ = nullptr;  // not retained

  private:
    std::array<engine::Vec2, 4> vertices_{};
    std::array<engine::Color4F, 4> colors_{};
    std::array<engine::Vec3, 4> viewVertices_{};

    friend class SkeletonNode;
};

class SkeletonNode : public BoneNode {
  public:
    static SkeletonNode* create();  // autoreleased; null on failure
    bool init() override;

    // The registered bone of that name, or null.
    BoneNode* getBoneNode(const std::string& name) const { return boneNodes_.at(name); }
    const engine::Map<std::string, BoneNode*>& getAllSubBonesMap() const { return boneNodes_; }
    // The visible bones in drawing order (rebuilt and re-sorted only when flagged).
    const engine::Vector<BoneNode*>& getOrderedBones();
    const std::array<engine::Vec2, 8>& getSkeletonShapeVertices() const { return skeletonVertices_; }
    engine::Rect getBoundingBox() const override;
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;
    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform,
               uint32_t parentFlags) override;

    // The batch of bone shapes of the last frame: vertices filled, and the arrays' size (they
    // only grow, by 100 when fewer than 8 places remain).
    int getBatchedVertexCount() const { return batchedVertexCount_; }
    size_t getBatchedVertexCapacity() const { return batchedVertices_.size(); }

  protected:
    SkeletonNode() = default;
    ~SkeletonNode() override;
    void updateVertices() override;
    void updateColor() override;
    void onDraw(const engine::Mat4& transform, uint32_t flags) override;

  private:
    void markDirty() { boneListDirty_ = boneOrderDirty_ = true; }
    void visitBoneSkins(engine::Renderer* renderer, BoneNode* bone);
    void appendToSkeletonBatch(BoneNode* bone);
    void batchDrawAllSubBones(const engine::Mat4& transform);

    engine::Map<std::string, BoneNode*> boneNodes_;
    // Every bone whose root this is, registered by name or not (a bone whose name was taken joins
    // without an entry): the skeleton clears their link to it when it goes.
    std::unordered_set<BoneNode*> members_;
    std::array<engine::Vec2, 8> skeletonVertices_{};
    std::array<engine::Color4F, 8> skeletonColors_{};
    engine::Vector<BoneNode*> orderedBones_;
    bool boneListDirty_ = true;
    bool boneOrderDirty_ = true;
    std::array<engine::Vec3, 8> skeletonViewVertices_{};
    std::vector<engine::Vec3> batchedVertices_;
    std::vector<engine::Color4F> batchedColors_;
    int batchedVertexCount_ = 0;
    engine::CustomCommand batchCommand_;
    engine::Mat4 batchTransform_;

    friend class BoneNode;
};

}  // namespace authoring::timeline
