/*
 * Builds the displays listed in a bone's data, shows one of them at a time and moves it with the
 * bone. initDisplayList sends each entry through DisplayFactory::createDisplay, which makes the
 * node for its type. changeDisplayWithIndex picks an entry, and setCurrentDecorativeDisplay swaps
 * the node, the active collider and the bone's child armature together. Bone::update then calls
 * updateDisplay every frame. The list owns the displays, while displayRenderNode_ carries a
 * reference of its own that each swap and the destructor must give back.
 */
#include "engine/layouts/armature/DisplayManager.h"

#include <new>

#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "engine/core/Macros.h"
#include "engine/layouts/armature/Armature.h"
#include "engine/layouts/armature/ArmatureAnimation.h"
#include "engine/layouts/armature/ArmatureDataManager.h"
#include "engine/layouts/armature/Bone.h"
#include "engine/layouts/armature/ColliderDetector.h"
#include "engine/layouts/armature/Skin.h"
#include "engine/layouts/armature/TransformHelp.h"
#include "engine/scene/ParticleSystemQuad.h"

namespace authoring {

namespace {

// Retains before releasing, since the old object might hold the only other reference to the new
// one.
template <typename T>
void replaceRetained(T*& field, T* value) {
    if (field == value)
        return;
    ENGINE_SAFE_RETAIN(value);
    ENGINE_SAFE_RELEASE(field);
    field = value;
}

// Cuts at the last dot: "arm.left.png" gives "arm.left", and a name without a dot is returned
// whole.
std::string withoutExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

// ---- DecorativeDisplay ----

DecorativeDisplay* DecorativeDisplay::create() {
    auto* display = new (std::nothrow) DecorativeDisplay();
    if (display && display->init()) {
        display->autorelease();
        return display;
    }
    delete display;
    return nullptr;
}

DecorativeDisplay::~DecorativeDisplay() {
    ENGINE_SAFE_RELEASE(display_);
    ENGINE_SAFE_RELEASE(displayData_);
    ENGINE_SAFE_RELEASE(colliderDetector_);
}

void DecorativeDisplay::setDisplay(engine::Node* display) {
    replaceRetained(display_, display);
}

void DecorativeDisplay::setDisplayData(DisplayData* data) {
    replaceRetained(displayData_, data);
}

void DecorativeDisplay::setColliderDetector(ColliderDetector* detector) {
    replaceRetained(colliderDetector_, detector);
}

// ---- DisplayManager ----

DisplayManager* DisplayManager::create(Bone* bone) {
    auto* manager = new (std::nothrow) DisplayManager();
    if (manager && manager->init(bone)) {
        manager->autorelease();
        return manager;
    }
    delete manager;
    return nullptr;
}

DisplayManager::~DisplayManager() {
    if (displayRenderNode_) {
        // Removal drops only the parent's reference; the manager's own, taken in
        // setCurrentDecorativeDisplay, keeps the node alive until the release below.
        displayRenderNode_->removeFromParentAndCleanup(true);
        if (displayRenderNode_->getReferenceCount() > 0)
            displayRenderNode_->release();
        displayRenderNode_ = nullptr;
    }
    decoDisplayList_.clear();
}

bool DisplayManager::init(Bone* bone) {
    // Set before the list is built, because every display is created for this bone.
    bone_ = bone;
    initDisplayList(bone ? bone->getBoneData() : nullptr);
    return true;
}

void DisplayManager::initDisplayList(BoneData* boneData) {
    decoDisplayList_.clear();
    if (!boneData)
        return;
    // While an armature builds, each display is charged to its budget (nested armatures multiply).
    engine::DocumentBudget* budget = engine::DocumentBudget::current();
    for (DisplayData* data : boneData->displayDataList) {
        // A spent budget ends the list early; changeDisplayWithIndex later refuses the indexes
        // that are missing.
        if (budget && !budget->chargeNodes(1))
            return;
        DecorativeDisplay* display = DecorativeDisplay::create();
        if (!display)
            continue;
        display->setDisplayData(data);
        // May leave the display without a node. It is listed all the same, so it keeps its index
        // and simply shows nothing.
        DisplayFactory::createDisplay(bone_, display);
        decoDisplayList_.pushBack(display);
    }
}

DecorativeDisplay* DisplayManager::getDecorativeDisplayByIndex(int index) const {
    if (index < 0 || index >= decoDisplayList_.size())
        return nullptr;
    return decoDisplayList_.at(index);
}

// With three displays, 0 to 2 select one, 3 is logged and refused with the current one kept, and
// any negative index hides the display. The force flag is stored even if the index is refused or
// unchanged.
void DisplayManager::changeDisplayWithIndex(int index, bool force) {
    forceChangeDisplay_ = force;
    if (index == displayIndex_)
        return;
    if (index >= decoDisplayList_.size()) {
        engine::engineLog("Armature: display %d of bone %s refused: it has %td displays", index,
                          bone_ ? engine::printableName(bone_->getName()).c_str() : "",
                          decoDisplayList_.size());
        return;
    }
    displayIndex_ = index;
    if (index < 0) {
        if (displayRenderNode_ || currentDecoDisplay_) {
            if (displayRenderNode_)
                displayRenderNode_->removeFromParentAndCleanup(true);
            setCurrentDecorativeDisplay(nullptr);
        }
        return;
    }
    setCurrentDecorativeDisplay(decoDisplayList_.at(index));
}

void DisplayManager::setCurrentDecorativeDisplay(DecorativeDisplay* display) {
    // The old collider goes off before the new one goes on, so setting the same display again
    // leaves its collider active.
    if (currentDecoDisplay_ && currentDecoDisplay_->getColliderDetector())
        currentDecoDisplay_->getColliderDetector()->setActive(false);
    currentDecoDisplay_ = display;
    if (currentDecoDisplay_ && currentDecoDisplay_->getColliderDetector())
        currentDecoDisplay_->getColliderDetector()->setActive(true);

    engine::Node* renderNode = display ? display->getDisplay() : nullptr;
    if (displayRenderNode_) {
        // Has to happen while the old node is still held: setChildArmature also cuts the
        // armature's link back to this bone.
        if (dynamic_cast<Armature*>(displayRenderNode_) && bone_)
            bone_->setChildArmature(nullptr);
        displayRenderNode_->removeFromParentAndCleanup(true);
        // Returns only the manager's reference. A display still in the list retains its node, so
        // it can be shown again later.
        displayRenderNode_->release();
    }
    displayRenderNode_ = renderNode;
    if (!displayRenderNode_) {
        displayType_ = CS_DISPLAY_MAX;
        return;
    }
    if (auto* armature = dynamic_cast<Armature*>(displayRenderNode_)) {
        if (bone_) {
            // Both directions are needed: the bone retains its child armature, and the armature
            // finds its outer bone through the parent link.
            bone_->setChildArmature(armature);
            armature->setParentBone(bone_);
        }
    } else if (auto* particles = dynamic_cast<engine::ParticleSystem*>(displayRenderNode_)) {
        // Restarts the effect, so it plays from the beginning each time it is switched in.
        particles->resetSystem();
    }
    // Gives the new node the bone's colour at once; Bone::updateColor later mixes in the tween's
    // colour.
    if (bone_) {
        displayRenderNode_->setColor(bone_->getDisplayedColor());
        displayRenderNode_->setOpacity(bone_->getDisplayedOpacity());
    }
    // Balanced by the release at the next swap or in the destructor.
    displayRenderNode_->retain();
    displayRenderNode_->setVisible(visible_);
    displayType_ = display->getDisplayData() ? display->getDisplayData()->displayType : CS_DISPLAY_MAX;
}

// Without a node the call is ignored and visible_ keeps its value, which the next node shown will
// take.
void DisplayManager::setVisible(bool visible) {
    if (!displayRenderNode_)
        return;
    visible_ = visible;
    displayRenderNode_->setVisible(visible);
}

// Only sprite displays can be hit; particles and nested armatures always give false.
bool DisplayManager::containPoint(const engine::Vec2& point) const {
    if (!visible_ || displayIndex_ < 0 || !currentDecoDisplay_)
        return false;
    DisplayData* data = currentDecoDisplay_->getDisplayData();
    if (!data || data->displayType != CS_DISPLAY_SPRITE)
        return false;
    engine::Node* sprite = currentDecoDisplay_->getDisplay();
    if (!sprite)
        return false;
    // A child tagged 0 stands in for the skin, so its size and position decide the hit.
    if (engine::Node* child = sprite->getChildByTag(0))
        sprite = child;
    engine::Vec2 outPoint;
    return nodeContainsPoint(sprite, point, outPoint);
}

engine::Rect DisplayManager::getBoundingBox() const {
    return displayRenderNode_ ? displayRenderNode_->getBoundingBox() : engine::Rect(0, 0, 0, 0);
}

// Tests in the node's own space, so rotation and scale are accounted for, but against the content
// rectangle and not the pixels. outPoint is written on a miss too.
bool nodeContainsPoint(const engine::Node* node, const engine::Vec2& point, engine::Vec2& outPoint) {
    outPoint = node->convertToNodeSpace(point);
    const engine::Size& size = node->getContentSize();
    return engine::Rect(0, 0, size.width, size.height).containsPoint(outPoint);
}

// ---- DisplayFactory ----

namespace DisplayFactory {

void createDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    DisplayData* data = decoDisplay ? decoDisplay->getDisplayData() : nullptr;
    if (!data)
        return;
    switch (data->displayType) {
        case CS_DISPLAY_SPRITE:
            createSpriteDisplay(bone, decoDisplay);
            break;
        case CS_DISPLAY_ARMATURE:
            createArmatureDisplay(bone, decoDisplay);
            break;
        case CS_DISPLAY_PARTICLE:
            createParticleDisplay(bone, decoDisplay);
            break;
        default:
            break;
    }
}

void createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    auto* data = static_cast<SpriteDisplayData*>(decoDisplay->getDisplayData());
    const std::string textureName = withoutExtension(data->displayName);
    // The frame name always ends in ".png", whatever the data says: "arm.psd" asks for "arm.png".
    // An empty name gives a skin without a frame.
    Skin* skin = textureName.empty() ? Skin::create() : Skin::createWithSpriteFrameName(textureName + ".png");
    decoDisplay->setDisplay(skin);
    if (!skin)
        return;
    skin->setBone(bone);
    initSpriteDisplay(bone, decoDisplay, data->displayName, skin);
    Armature* armature = bone ? bone->getArmature() : nullptr;
    if (!armature)
        return;
    ArmatureData* armatureData = armature->getArmatureData();
    // Combined data stores a skin pose with each display; older data uses the bone's bind pose for
    // all its displays.
    if (armatureData && armatureData->dataVersion >= kVersionCombined)
        skin->setSkinData(data->skinData);
    else if (bone->getBoneData())
        skin->setSkinData(*bone->getBoneData());
}

void initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, const std::string& displayName,
                       Skin* skin) {
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    TextureData* textureData = manager ? manager->getTextureData(withoutExtension(displayName)) : nullptr;
    if (!textureData || !skin)
        return;
    // The texture's pivot becomes the anchor, the point about which the skin turns. Without
    // texture data the anchor is left alone.
    skin->setAnchorPoint(engine::Vec2(textureData->pivotX, textureData->pivotY));
    if (!textureData->contourDataList.empty()) {
        // Made only for textures with contours. It starts inactive and is switched on once its
        // display becomes the current one.
        if (ColliderDetector* detector = ColliderDetector::create(bone)) {
            detector->addContourDataList(textureData->contourDataList);
            decoDisplay->setColliderDetector(detector);
        }
    }
}

// Walks outward through the parent bones before creating anything, because an armature that
// contained itself would be built without end. If A holds B and B holds A, building the inner A
// meets B, then A, and is refused. The depth limit also stops long chains of different names; a
// refused display stays empty.
void createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    const std::string& name = decoDisplay->getDisplayData()->displayName;
    int depth = 0;
    for (Armature* outer = bone ? bone->getArmature() : nullptr; outer;
         outer = outer->getParentBone() ? outer->getParentBone()->getArmature() : nullptr) {
        if (++depth >= kMaxNestedArmatures || outer->getName() == name) {
            engine::engineLog("Armature: nested armature \"%s\" refused: it would contain itself",
                              engine::printableName(name).c_str());
            return;
        }
    }
    decoDisplay->setDisplay(Armature::create(name, bone));
}

void createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    Armature* armature = bone ? bone->getArmature() : nullptr;
    engine::ParticleSystemQuad* system =
        engine::ParticleSystemQuad::create(decoDisplay->getDisplayData()->displayName);
    if (system) {
        system->removeFromParent();
        system->cleanup();
        // Sets the parent link without adding the system to the armature's children, so
        // updateDisplay has to drive it. A system that could not be created leaves an empty
        // display.
        if (armature)
            system->setParent(armature);
    }
    decoDisplay->setDisplay(system);
}

// The dirty flag holds back only skins and colliders. Particles and nested armatures run on every
// call, since they move even when the bone is still.
void updateDisplay(Bone* bone, float dt, bool dirty) {
    engine::Node* display = bone->getDisplayRenderNode();
    if (!display)
        return;
    switch (bone->getDisplayRenderNodeType()) {
        case CS_DISPLAY_SPRITE:
            if (dirty)
                if (auto* skin = dynamic_cast<Skin*>(display))
                    skin->updateArmatureTransform();
            break;
        case CS_DISPLAY_PARTICLE: {
            BaseData pose;
            // Splits the bone's matrix into position and scale; its rotation is not passed on to
            // the particles.
            matrixToNode(bone->getNodeToArmatureTransform(), pose);
            display->setPosition(pose.x, pose.y);
            display->setScaleX(pose.scaleX);
            display->setScaleY(pose.scaleY);
            display->update(dt);
            break;
        }
        case CS_DISPLAY_ARMATURE:
            display->sortAllChildren();
            // Runs inside Bone::update while this bone's dirty flag is still set, which is how the
            // nested bones learn that it moved.
            display->update(dt);
            break;
        default: {
            engine::Mat4 transform = bone->getNodeToArmatureTransform();
            display->setAdditionalTransform(&transform);
            break;
        }
    }

    DecorativeDisplay* current = bone->getDisplayManager()->getCurrentDecorativeDisplay();
    ColliderDetector* detector = current ? current->getColliderDetector() : nullptr;
    if (dirty && detector && bone->getArmature()) {
        // Moves the origin from the node's corner to its anchor, so contour vertices count from
        // the anchor. For an unrotated node with its corner at (100, 50) and its anchor at (20,
        // 10), the origin becomes (120, 60) and vertex (5, 0) lands at (125, 60).
        engine::Mat4 transform = display->getNodeToParentTransform();
        engine::Vec3 anchor(display->getAnchorPointInPoints().x, display->getAnchorPointInPoints().y, 0.0f);
        transform.transformPoint(&anchor);
        transform.m[12] = anchor.x;
        transform.m[13] = anchor.y;
        // The armature's transform is applied last and takes the vertices into its parent's space.
        detector->updateTransform(bone->getArmature()->getNodeToParentTransform() * transform);
    }
}

}  // namespace DisplayFactory

}  // namespace authoring
