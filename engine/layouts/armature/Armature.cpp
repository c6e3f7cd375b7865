/*
 * Builds a tree of bones from registered armature data, advances it and draws it. Building runs
 * through init, which checks the size of the whole nesting, has createBone make missing parents
 * first, poses the bones from the first keyframes and then measures the result. Afterwards update
 * moves the animation and then the bones, from the top ones down, while visit and draw walk the
 * node children. A bone is thus held by name, in the bone tree and as a direct child, and code
 * that adds or removes one must keep the three in step.
 */
#include "engine/layouts/armature/Armature.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/AffineTransform.h"
#include "engine/core/Log.h"
#include "engine/core/Macros.h"
#include "engine/layouts/armature/ArmatureAnimation.h"
#include "engine/layouts/armature/ArmatureDataManager.h"
#include "engine/layouts/armature/Bone.h"
#include "engine/layouts/armature/ColliderDetector.h"
#include "engine/layouts/armature/DisplayManager.h"
#include "engine/layouts/armature/Skin.h"
#include "engine/layouts/armature/Tween.h"
#include "engine/renderer/DrawPrimitives.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Director.h"

namespace authoring {

namespace {

// Serves both as the node name and as the key under which the shared empty data is registered.
constexpr const char* kEmptyArmatureName = "new_armature";

// Matches the pair that init gives blendFunc_; draw takes it to mean that nobody chose a blend.
// The two places must change together.
bool isDefaultBlend(const engine::BlendFunc& blend) {
    return blend.src == 1 && blend.dst == 771;
}

// Adds to `count` what the armature `name` builds with all its nested armature displays, by the
// rules that build them (kMaxNestedArmatures), from the registered data alone: itself (one of a
// name nothing registered is built too, empty), each bone and each display. Stops once the count
// passes `cap`. `path` holds the armatures around this one.
void countNestedParts(ArmatureDataManager* manager, const std::string& name, std::vector<std::string>& path,
                      std::size_t cap, std::size_t& count) {
    // A worked count: two bones with one display each, the first display an armature of one bone
    // and one display. Itself gives 1, its bones 3, the first display 4, the nested armature 5,
    // its bone 6, its display 7 and the second display 8.
    ++count;
    const ArmatureData* data = manager->getArmatureData(name);
    if (!data || count > cap)
        return;
    count += data->boneDataMap.size();
    // With the limit at 8, an armature with six around it still nests (6 + 1 < 8) and one with
    // seven does not, so at most eight levels are counted.
    const bool nests = path.size() + 1 < static_cast<std::size_t>(kMaxNestedArmatures);
    // Pushed before the displays are searched, so a display naming this very armature is found on
    // the path and counted as a display only, without recursion.
    path.push_back(name);
    for (const auto& entry : data->boneDataMap) {
        for (const DisplayData* display : entry.second->displayDataList) {
            if (count > cap)
                break;
            ++count;
            if (nests && display->displayType == CS_DISPLAY_ARMATURE &&
                std::find(path.begin(), path.end(), display->displayName) == path.end())
                countNestedParts(manager, display->displayName, path, cap, count);
        }
    }
    // Only the armatures around the current one may block a name; left on the path, this one would
    // also hide its second use in a sibling bone.
    path.pop_back();
}

}  // namespace

Armature* Armature::create() {
    return create("");
}

Armature* Armature::create(const std::string& name, Bone* parentBone) {
    // The object is handed out autoreleased only after init succeeded; a failed one is deleted
    // directly, as nobody else has been given it.
    auto* armature = new (std::nothrow) Armature();
    if (armature && armature->init(name, parentBone)) {
        armature->autorelease();
        return armature;
    }
    delete armature;
    return nullptr;
}

Armature::~Armature() {
    // The bone containers are emptied before the animation and the data are released, so bones
    // that end here do so while both still exist.
    boneDic_.clear();
    topBoneList_.clear();
    ENGINE_SAFE_RELEASE(animation_);
    ENGINE_SAFE_RELEASE(armatureData_);
}

bool Armature::init() {
    return init("");
}

bool Armature::init(const std::string& name, Bone* parentBone) {
    // Stored before the build starts, so that it is already in place when init(name) makes the
    // bones.
    parentBone_ = parentBone;
    return init(name);
}

bool Armature::init(const std::string& name) {
    // Nested armature displays build inside this scope and charge its budget: each armature, bone
    // and display counts, so armatures nested in armatures cannot multiply without bound.
    engine::DocumentScope scope("Armature", name, kArmatureLimits);
    // The armature charges itself as one node. An already exhausted budget refuses a nested
    // armature at once, which lets a refused build unwind quickly.
    if (scope.budget().exhausted() || !scope.budget().chargeNodes(1))
        return false;
    // init may run again on a live armature: the old children, animation and bone containers are
    // dropped first, so that no bone of the earlier build remains beside the new ones.
    removeAllChildren();
    ENGINE_SAFE_RELEASE(animation_);
    animation_ = new (std::nothrow) ArmatureAnimation();
    if (!animation_ || !animation_->init(this))
        return false;
    boneDic_.clear();
    topBoneList_.clear();
    blendFunc_ = engine::BlendFunc{1, 771};
    setName(name);

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (!manager)
        return false;
    if (!name.empty()) {
        AnimationData* animationData = manager->getAnimationData(name);
        ArmatureData* armatureData = manager->getArmatureData(name);
        if (!armatureData || !animationData)
            engine::engineLog("Armature: no armature data named \"%s\" is registered",
                              engine::printableName(name).c_str());
        // Only the scope that owns the budget counts ahead. Its count covers the nested armatures
        // too, so repeating it at each level would walk the same data again and again.
        if (armatureData && scope.owns()) {
            // Armatures nested in armatures multiply: refuse at once, with one line, one that would
            // spend the whole budget, instead of building it until the budget runs out.
            std::size_t parts = 0;
            std::vector<std::string> path;
            const std::size_t cap = scope.budget().limits().maxNodes;
            countNestedParts(manager, name, path, cap, parts);
            if (parts > cap) {
                engine::engineLog(
                    "Armature: %s refused: with its nested armatures it builds over %zu armatures, bones and "
                    "displays",
                    engine::printableName(name).c_str(), cap);
                return false;
            }
        }
        // Either data may be null here. Without animation data, play returns at once; without
        // armature data, no bones are made.
        animation_->setAnimationData(animationData);
        setArmatureData(armatureData);
        if (armatureData) {
            MovementData* firstMovement = nullptr;
            if (animationData && !animationData->movementNames.empty())
                firstMovement = animationData->getMovement(animationData->movementNames.front());
            // The map's order need not put parents first; createBone makes missing ancestors
            // itself and returns a bone that an earlier turn already made.
            for (const auto& entry : armatureData->boneDataMap) {
                // Once the budget refused, the armature is refused: stop at once, instead of
                // collecting every remaining bone's chain (quadratic in a long chain of parents).
                if (scope.budget().exhausted())
                    break;
                // A fresh set for each bone: the names only mark the chain now being collected,
                // and names from another chain would look like a loop.
                std::unordered_set<std::string> creating;
                Bone* bone = createBone(entry.first, creating);
                if (!bone || !firstMovement)
                    continue;
                // The first pose: the first keyframe of the first movement.
                MovementBoneData* track = firstMovement->getMovementBoneData(bone->getName());
                FrameData* first = track ? track->getFrameData(0) : nullptr;
                if (!first)
                    continue;
                // The keyframe is copied into the bone's tween data, so the pose can be changed by
                // the animation without touching the shared description.
                bone->getTweenData()->copy(first);
                bone->changeDisplayWithIndex(first->displayIndex, false);
            }
        }
        if (scope.budget().exhausted())
            return false;  // the budget logged the refusal
        // The order matters: the bones must have taken their pose before updateOffsetPoint
        // measures their displays, or the size and the anchor would come from an unposed armature.
        update(0.0f);
        updateOffsetPoint();
    } else {
        setName(kEmptyArmatureName);
        // Empty armatures share the registered empty data, so making many does not grow the
        // manager's records.
        ArmatureData* armatureData = manager->getArmatureData(kEmptyArmatureName);
        AnimationData* animationData = manager->getAnimationData(kEmptyArmatureName);
        // The registered pair is shared only while both are still empty. If someone has added
        // bones or movements under this name, a new empty pair is registered instead.
        if (!armatureData || !animationData || !armatureData->boneDataMap.empty() ||
            !animationData->movementDataMap.empty()) {
            armatureData = ArmatureData::create();
            animationData = AnimationData::create();
            if (!armatureData || !animationData) {
                // Either one may have been made while the other failed, so both are released
                // before giving up.
                ENGINE_SAFE_RELEASE(armatureData);
                ENGINE_SAFE_RELEASE(animationData);
                return false;
            }
            armatureData->name = kEmptyArmatureName;
            animationData->name = kEmptyArmatureName;
            manager->addArmatureData(kEmptyArmatureName, armatureData);
            manager->addAnimationData(kEmptyArmatureName, animationData);
            // Gives up the reference from create. The objects outlive this block, as the release
            // is delayed and the setters below take their own references.
            armatureData->autorelease();
            animationData->autorelease();
        }
        animation_->setAnimationData(animationData);
        setArmatureData(armatureData);
    }

    setGLProgramState(engine::GLProgramState::getOrCreateWithProgramName(
        engine::GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

// Iterative: a file may chain tens of thousands of bones by their parent names. The chain is
// collected upwards to the first bone that exists (or a top bone), then made downwards. A bone that
// would lie deeper than the document's depth limit becomes a top bone, so that the recursive walks
// over bones (update, draw, destruction) stay bounded.
Bone* Armature::createBone(const std::string& boneName, std::unordered_set<std::string>& creating) {
    // Makes this return without work for bones that were built as the parent of an earlier one.
    if (Bone* existing = getBone(boneName))
        return existing;
    // For a hand under an arm under a body, with nothing built yet, the chain becomes hand, arm,
    // body; the loop below runs it backwards, and the last bone made, the hand, is the one
    // returned.
    std::vector<std::pair<std::string, BoneData*>> chain;
    std::string current = boneName;
    while (!getBone(current)) {
        BoneData* boneData = armatureData_ ? armatureData_->getBoneData(current) : nullptr;
        if (!boneData)
            break;  // a missing parent: the bone below it becomes a top bone
        // A name met twice on the way up means that the parents form a loop; without this test the
        // collecting would never end.
        if (!creating.insert(current).second) {
            engine::engineLog("Armature: bone \"%s\" of %s is its own ancestor; it becomes a top bone",
                              engine::printableName(current).c_str(),
                              engine::printableName(getName()).c_str());
            break;
        }
        chain.emplace_back(current, boneData);
        if (boneData->parentName.empty())
            break;
        current = boneData->parentName;
    }
    // Inside init the budget of the open scope applies, with whatever limits its owner chose; with
    // no budget current, only the default depth limit holds.
    engine::DocumentBudget* budget = engine::DocumentBudget::current();
    const std::size_t maxDepth = budget ? budget->limits().maxDepth : kArmatureLimits.maxDepth;
    Bone* made = nullptr;
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        // A refusal leaves the bones made so far in place; init notices the exhausted budget and
        // fails the whole armature.
        if (budget && !budget->chargeNodes(1))
            return nullptr;
        std::string parentName = link->second->parentName;
        Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
        std::size_t depth = 0;
        // Counts the ancestors of the new bone and gives up one past the limit. With a limit of
        // 256, a bone with 255 ancestors keeps its parent; the next one down would have 256,
        // becomes a top bone, and the bones below it count from there.
        for (Bone* above = parent; above && depth <= maxDepth; above = above->getParentBone())
            ++depth;
        if (!parent) {
            parentName.clear();
        } else if (depth >= maxDepth) {
            if (!deepChainLogged_)
                engine::engineLog("Armature: bones of %s chained deeper than %zu levels become top bones",
                                  engine::printableName(getName()).c_str(), maxDepth);
            // Logged once per armature, as a long chain can pass the limit many times.
            deepChainLogged_ = true;
            parentName.clear();
        }
        Bone* bone = Bone::create(link->first);
        if (!bone)
            return nullptr;
        addBone(bone, parentName);
        bone->setBoneData(link->second);
        // Index -1 is also what play gives a bone that has no track. init then selects the display
        // of the first keyframe, if there is one.
        bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
        made = bone;
    }
    return made;
}

void Armature::addBone(Bone* bone, const std::string& parentName) {
    if (!bone)
        return;
    // Names are the keys of the bone map, so a second bone of the same name is refused and left
    // untouched.
    if (boneDic_.contains(bone->getName())) {
        engine::engineLog("Armature: %s already has a bone named \"%s\"",
                          engine::printableName(getName()).c_str(),
                          engine::printableName(bone->getName()).c_str());
        return;
    }
    // An unknown parent name is treated like an empty one: the bone becomes a top bone and is
    // still updated.
    Bone* parent = parentName.empty() ? nullptr : boneDic_.at(parentName);
    if (parent)
        parent->addChildBone(bone);
    else
        topBoneList_.pushBack(bone);
    bone->setArmature(this);
    boneDic_.insert(bone->getName(), bone);
    // Bones below other bones are direct node children of the armature as well. Drawing and
    // measuring go through this flat list, so the draw order does not depend on the bone tree.
    addChild(bone);
}

Bone* Armature::getBone(const std::string& name) const {
    return boneDic_.at(name);
}

void Armature::removeBone(Bone* bone, bool recursion) {
    if (!bone)
        return;
    // Held until the end, because the steps below drop the references of the containers and still
    // use the bone's name and tween.
    bone->retain();
    // Frame events that are still queued for this bone are recognised by this: the animation skips
    // the listener for a bone that no longer belongs to its armature.
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    topBoneList_.eraseObject(bone);
    // Taken out of the running tweens, so that the animation does not go on updating a tween whose
    // bone is gone.
    if (animation_)
        animation_->removeTween(bone->getTween());
    boneDic_.erase(bone->getName());
    removeChild(bone, true);
    bone->release();
}

void Armature::changeBoneParent(Bone* bone, const std::string& parentName) {
    if (!bone)
        return;
    Bone* newParent = parentName.empty() ? nullptr : boneDic_.at(parentName);
    // Under itself or a descendant the tree would become a loop that updates never leave.
    for (Bone* above = newParent; above; above = above->getParentBone()) {
        if (above == bone) {
            engine::engineLog("Armature: bone \"%s\" cannot move under its own descendant \"%s\"",
                              engine::printableName(bone->getName()).c_str(),
                              engine::printableName(parentName).c_str());
            return;
        }
    }
    // Keeps the bone alive while it is out of one list and not yet in the next.
    bone->retain();
    if (Bone* oldParent = bone->getParentBone()) {
        oldParent->getChildrenBone().eraseObject(bone);
        bone->setParentBone(nullptr);
    }
    if (newParent) {
        newParent->addChildBone(bone);
        topBoneList_.eraseObject(bone);
    } else if (!topBoneList_.contains(bone)) {
        // No parent (an empty or unknown name): the bone is updated as a top bone.
        topBoneList_.pushBack(bone);
    }
    // The bone's place now depends on another parent, so its transform must be worked out again.
    bone->setTransformDirty(true);
    bone->release();
}

void Armature::setAnchorPoint(const engine::Vec2& point) {
    if (point == anchorPoint_)
        return;
    anchorPoint_ = point;
    // Two anchors are kept: the real one, measured from the corner of the content box and returned
    // by getAnchorPointInPoints, and the node's own, shifted by the offset between that corner and
    // the origin of the bones.
    realAnchorPointInPoints_ = engine::Vec2(contentSize_.width * point.x, contentSize_.height * point.y);
    anchorPointInPoints_ = realAnchorPointInPoints_ - offsetPoint_;
    setDirtyFlags();
}

void Armature::updateOffsetPoint() {
    // An untransformed armature whose box starts at (-40, -10) and measures 100 by 50 gets the
    // offset (40, 10) and the anchor (0.4, 0.2). The real anchor is then (40, 10) and the node's
    // own (0, 0), so the node still turns about the bones' origin.
    const engine::Rect rect = getBoundingBox();
    setContentSize(rect.size);
    offsetPoint_ = engine::Vec2(-rect.origin.x, -rect.origin.y);
    // A box without width or height would mean dividing by zero; the anchor then stays as it was.
    if (rect.size.width != 0 && rect.size.height != 0)
        setAnchorPoint(engine::Vec2(offsetPoint_.x / rect.size.width, offsetPoint_.y / rect.size.height));
}

void Armature::setArmatureData(ArmatureData* data) {
    if (data == armatureData_)
        return;
    // The new data is retained before the old is released, so data kept alive only through the old
    // one is not lost in between.
    ENGINE_SAFE_RETAIN(data);
    ENGINE_SAFE_RELEASE(armatureData_);
    armatureData_ = data;
}

void Armature::setParentBone(Bone* parentBone) {
    parentBone_ = parentBone;
    for (const auto& entry : boneDic_)
        entry.second->setArmature(this);
}

void Armature::onEnter() {
    const engine::RefPtr<Armature> hold = engine::holdWhileAlive(this);  // callbacks may remove it
    Node::onEnter();
    scheduleUpdate();
}

void Armature::onExit() {
    const engine::RefPtr<Armature> hold = engine::holdWhileAlive(this);  // callbacks may remove it
    Node::onExit();
    unscheduleUpdate();
}

const engine::Mat4& Armature::getNodeToParentTransform() const {
    // Noted before the base class works out the transform and clears its own flag. This second
    // flag stays set until the end of the next update, so the change can still be seen through
    // getArmatureTransformDirty.
    if (transformDirty_)
        armatureTransformDirty_ = true;
    return Node::getNodeToParentTransform();
}

void Armature::update(float dt) {
    // The animation goes first, so that the bones take the pose of this frame and not of the one
    // before.
    if (animation_)
        animation_->update(dt);
    // Only top bones are updated here; the others are reached through their parents. The size is
    // read again on each turn, in case the list changes during an update.
    for (ptrdiff_t i = 0; i < topBoneList_.size(); ++i)
        topBoneList_.at(i)->update(dt);
    armatureTransformDirty_ = false;
}

void Armature::visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) {
    if (!visible_)
        return;
    // Must come before the matrix is loaded, as it brings modelViewTransform_ up to date. It also
    // comes before the camera test, so the transform is current even if this camera skips the
    // armature.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!isVisitableByVisitingCamera())
        return;
    director_->pushMatrix(engine::MatrixStackType::MODELVIEW);
    director_->loadMatrix(engine::MatrixStackType::MODELVIEW, modelViewTransform_);
    // Drawing follows the order of children_, so pending order changes have to be applied first.
    sortAllChildren();
    draw(renderer, modelViewTransform_, flags);
    director_->popMatrix(engine::MatrixStackType::MODELVIEW);
}

void Armature::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) {
    for (ptrdiff_t i = 0; i < children_.size(); ++i) {
        engine::Node* child = children_.at(i);
        auto* bone = dynamic_cast<Bone*>(child);
        // Children that are not bones are ordinary nodes attached to the armature; they draw
        // themselves and their own children through visit.
        if (!bone) {
            child->visit(renderer, transform, flags);
            continue;
        }
        engine::Node* node = bone->getDisplayRenderNode();
        if (!node)
            continue;
        switch (bone->getDisplayRenderNodeType()) {
            case CS_DISPLAY_SPRITE: {
                auto* skin = dynamic_cast<Skin*>(node);
                if (!skin)
                    break;
                skin->updateTransform();
                // The bone's own blend wins if it is not the default. Otherwise the armature's
                // applies, except that a default armature blend gives way to the non-premultiplied
                // one for a texture without premultiplied alpha.
                const engine::BlendFunc& boneBlend = bone->getBlendFunc();
                if (!isDefaultBlend(boneBlend))
                    skin->setBlendFunc(boneBlend);
                else if (isDefaultBlend(blendFunc_) && skin->getTexture() &&
                         !skin->getTexture()->hasPremultipliedAlpha())
                    skin->setBlendFunc(engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
                else
                    skin->setBlendFunc(blendFunc_);
                skin->draw(renderer, transform, flags);
                break;
            }
            case CS_DISPLAY_ARMATURE:
                // Drawn directly with this armature's transform; visit would work out and load a
                // matrix of the nested armature's own.
                node->draw(renderer, transform, flags);
                break;
            default:
                node->visit(renderer, transform, flags);
                break;
        }
    }
}

engine::Rect Armature::getBoundingBox() const {
    bool first = true;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    engine::Rect box(0, 0, 0, 0);
    for (engine::Node* child : children_) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone)
            continue;
        const engine::Rect r = bone->getDisplayManager()->getBoundingBox();
        // Bones without a visible extent are left out; their zero box would otherwise pull the
        // result towards the origin.
        if (r.equals(engine::Rect(0, 0, 0, 0)))
            continue;
        // The first box sets the bounds instead of being merged with zeros: boxes from 10 to 20
        // and from 30 to 50 give 10 to 50, not 0 to 50.
        if (first) {
            minX = r.getMinX();
            minY = r.getMinY();
            maxX = r.getMaxX();
            maxY = r.getMaxY();
            first = false;
        } else {
            minX = std::min(minX, r.getMinX());
            minY = std::min(minY, r.getMinY());
            maxX = std::max(maxX, r.getMaxX());
            maxY = std::max(maxY, r.getMaxY());
        }
        box = engine::Rect(minX, minY, maxX - minX, maxY - minY);
    }
    // The union is in the armature's own space; the result is in its parent's, so position, scale
    // and rotation of the node count.
    return engine::rectApplyAffineTransform(box, getNodeToParentAffineTransform());
}

void Armature::drawContour() {
    for (const auto& entry : boneDic_) {
        ColliderDetector* detector = entry.second->getColliderDetector();
        if (!detector)
            continue;
        for (ColliderBody* body : detector->getColliderBodyList()) {
            const auto& vertices = body->getCalculatedVertexList();
            // The final argument closes the polygon. An empty list is skipped, as it has no corner
            // to draw.
            if (!vertices.empty())
                engine::DrawPrimitives::drawPoly(vertices.data(), static_cast<unsigned int>(vertices.size()),
                                                 true);
        }
    }
}

}  // namespace authoring
