/*
 * Arranges child widgets through a layout manager, draws an optional colour fill and image behind
 * them, clips to its box and moves focus among its children. Changes to the children, size or type
 * set dirty flags; visit then adapts the renderers, runs the pending layout and draws by the
 * stencil, scissor or plain path. The clipping paths queue commands around those of the children,
 * and GL state changes when the renderer runs them. Background settings live in fields that
 * outlast the sprites showing them. Focus enters through passFocusToChild and then moves by child
 * index, with isFocusPassing_ marking a layout being entered.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "engine/core/ObjectFactory.h"
#include "engine/core/RefPtr.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Scale9Sprite.h"

namespace engine::ui {

Layout* Layout::create() {
    auto* layout = new (std::nothrow) Layout();
    if (layout && layout->init()) {
        layout->autorelease();
        return layout;
    }
    // Reached with null when the allocation failed, which delete accepts, or with an object whose
    // init failed and which has not been handed to the autorelease pool.
    delete layout;
    return nullptr;
}

bool Layout::init() {
    if (!Widget::init())
        return false;
    // The size of a layout is set from outside and does not follow its content, so the zero size
    // below stands until a caller sets one.
    ignoreContentAdaptWithSize(false);
    setContentSize(Size(0, 0));
    setAnchorPoint(Vec2(0, 0));
    // The starting rule for entering the layout by focus; chooseChildSearch replaces it once it
    // has a reference point to compare.
    onPassFocusToChild = [this](FocusDirection d, Widget* w) { return findNearestChildWidgetIndex(d, w); };
    return true;
}

// Gives the widget the kind of parameter the current manager works with. One of the right kind is
// kept, so margins already set on it survive; a null or differently typed one fails the cast and
// is replaced by a fresh default. Other layout types leave the parameter alone.
void Layout::supplyMissingLayoutParameter(Widget* widget) {
    LayoutParameter* current = widget->getLayoutParameter();
    switch (layoutType_) {
        case Type::VERTICAL:
        case Type::HORIZONTAL:
            if (!dynamic_cast<LinearLayoutParameter*>(current))
                widget->setLayoutParameter(LinearLayoutParameter::create());
            break;
        case Type::RELATIVE:
            if (!dynamic_cast<RelativeLayoutParameter*>(current))
                widget->setLayoutParameter(RelativeLayoutParameter::create());
            break;
        default:
            break;
    }
}

void Layout::addChild(Node* child, int localZOrder, int tag) {
    // Adding a child can run callbacks that drop the last owner of this layout. The reference
    // keeps the object alive for the flag write after the base call; the other child methods hold
    // one for the same reason.
    const RefPtr<Layout> hold = holdWhileAlive(this);
    if (auto* widget = dynamic_cast<Widget*>(child))
        supplyMissingLayoutParameter(widget);
    Widget::addChild(child, localZOrder, tag);
    doLayoutDirty_ = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    const RefPtr<Layout> hold = holdWhileAlive(this);
    if (auto* widget = dynamic_cast<Widget*>(child))
        supplyMissingLayoutParameter(widget);
    Widget::addChild(child, localZOrder, name);
    doLayoutDirty_ = true;
}

void Layout::removeChild(Node* child, bool cleanup) {
    const RefPtr<Layout> hold = holdWhileAlive(this);
    Widget::removeChild(child, cleanup);
    doLayoutDirty_ = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    const RefPtr<Layout> hold = holdWhileAlive(this);
    Widget::removeAllChildrenWithCleanup(cleanup);
    doLayoutDirty_ = true;
}

void Layout::setLayoutType(Type type) {
    layoutType_ = type;
    // Children added under the old type carry parameters of the old kind, so each widget is
    // checked again before the next layout pass.
    for (Node* child : getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child))
            supplyMissingLayoutParameter(widget);
    }
    doLayoutDirty_ = true;
}

// Returns null for a type without a manager; doLayout then leaves the children where they were
// placed.
LayoutManager* Layout::createLayoutManager() {
    switch (layoutType_) {
        case Type::VERTICAL:
            return LinearVerticalLayoutManager::create();
        case Type::HORIZONTAL:
            return LinearHorizontalLayoutManager::create();
        case Type::RELATIVE:
            return RelativeLayoutManager::create();
        default:
            return nullptr;
    }
}

void Layout::forceDoLayout() {
    // The request has to come first, because doLayout returns at once while the flag is clear.
    requestDoLayout();
    doLayout();
}

void Layout::doLayout() {
    if (!doLayoutDirty_)
        return;
    // The manager gets the children in their sorted order, so sorting cannot wait for the drawing
    // step.
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager())
        manager->doLayout(this);
    // Cleared after the manager has run, so a request raised by the manager's own moves and
    // resizes does not cause a second pass on the next frame.
    doLayoutDirty_ = false;
}

void Layout::onEnter() {
    const RefPtr<Layout> hold = holdWhileAlive(this);  // the callbacks below may remove the layout
    Widget::onEnter();
    // The stencil node is not in either child list, so the base call does not reach it; enter,
    // exit and camera mask are passed on by hand.
    if (clippingStencil_)
        clippingStencil_->onEnter();
    // Positions and the world transform may differ under the new parent, so both cached results
    // are computed again.
    doLayoutDirty_ = true;
    clippingRectDirty_ = true;
}

void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    // The stencil polygon is built from the content size and has to be redrawn whenever that
    // changes.
    setStencilClippingSize();
    doLayoutDirty_ = true;
    clippingRectDirty_ = true;
    if (backGroundImage_) {
        backGroundImage_->setPosition(Vec2(getContentSize().width / 2.0f, getContentSize().height / 2.0f));
        // With nine-slice on, the image fills the layout; with it off, the image keeps the size of
        // its texture and is only centred again.
        backGroundImage_->setPreferredSize(backGroundScale9Enabled_ ? getContentSize()
                                                                    : backGroundImageTextureSize_);
    }
    if (colorRender_)
        colorRender_->setContentSize(getContentSize());
    if (gradientRender_)
        gradientRender_->setContentSize(getContentSize());
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!isVisible())
        return;
    // A visit-time callback below may remove this node: the children read its transform.
    const RefPtr<Layout> hold = holdWhileAlive(this);
    // Adapting and layout move and resize things, so both must be finished before a clipping path
    // or a child reads a position.
    adaptRenderers();
    doLayout();
    // Transform or size changes above move the clipping rectangle.
    if (parentFlags & (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY))
        clippingRectDirty_ = true;
    if (clippingEnabled_ && clippingType_ == ClippingType::STENCIL && renderer) {
        stencilClippingVisit(renderer, parentTransform, parentFlags);
        return;
    }
    if (clippingEnabled_ && clippingType_ == ClippingType::SCISSOR && renderer) {
        scissorClippingVisit(renderer, parentTransform, parentFlags);
        return;
    }
    Widget::visit(renderer, parentTransform, parentFlags);
}

// Puts one command before and one after everything the children queue. The callbacks capture a raw
// this and the commands are members, so the layout must still exist when the renderer runs them.
void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    beforeVisitCmdScissor_.init(globalZOrder_);
    beforeVisitCmdScissor_.func = [this] { onBeforeVisitScissor(); };
    renderer->addCommand(&beforeVisitCmdScissor_);
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
    afterVisitCmdScissor_.init(globalZOrder_);
    afterVisitCmdScissor_.func = [this] { onAfterVisitScissor(); };
    renderer->addCommand(&afterVisitCmdScissor_);
}

namespace {

// The tolerance is absolute. From 2 upwards neighbouring floats lie further apart than it, so for
// ordinary screen coordinates this amounts to exact equality.
bool sameRect(const Rect& a, const Rect& b) {
    constexpr float kEpsilon = 1.1920929e-7f;
    return std::fabs(a.origin.x - b.origin.x) < kEpsilon && std::fabs(a.origin.y - b.origin.y) < kEpsilon &&
           std::fabs(a.size.width - b.size.width) < kEpsilon &&
           std::fabs(a.size.height - b.size.height) < kEpsilon;
}

}  // namespace

void Layout::onBeforeVisitScissor() {
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view)
        return;
    // Saved for onAfterVisitScissor, which must put back what an enclosing box had set up: either
    // no scissor test or the outer rectangle.
    scissorOldState_ = view->isScissorEnabled();
    if (!scissorOldState_)
        view->setScissorEnabled(true);
    Rect clip = getClippingRect();
    clippingOldRect_ = view->getScissorRect();
    if (scissorOldState_) {
        // Inside an enclosing scissor box (a clipping layout above, even one that is not our
        // clipping parent, or a stencil clip drawn as a scissor box) the box is what both allow.
        const Rect& outer = clippingOldRect_;
        // Overlap per axis, from the larger minimum to the smaller maximum. A clip spanning 0 to
        // 100 inside an outer box spanning 50 to 200 gives 50 to 100, width 50. Boxes that do not
        // meet give a negative difference, which is clamped to 0 so that nothing is drawn.
        const float x0 = std::max(clip.getMinX(), outer.getMinX()),
                    x1 = std::min(clip.getMaxX(), outer.getMaxX());
        const float y0 = std::max(clip.getMinY(), outer.getMinY()),
                    y1 = std::min(clip.getMaxY(), outer.getMaxY());
        clip = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
    }
    // Records the box in effect after the overlap, so the closing command can tell whether the
    // view's rectangle was changed and needs restoring.
    scissorRect_ = clip;
    if (!sameRect(clippingOldRect_, clip))
        view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
}

void Layout::onAfterVisitScissor() {
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view)
        return;
    // If the test was off before, turning it off is enough. The rectangle left behind does no harm
    // to the next layout, which reads the view's actual rectangle before comparing.
    if (!scissorOldState_) {
        view->setScissorEnabled(false);
    } else if (!sameRect(clippingOldRect_, scissorRect_)) {
        view->setScissorInPoints(clippingOldRect_.origin.x, clippingOldRect_.origin.y,
                                 clippingOldRect_.size.width, clippingOldRect_.size.height);
    }
}

void Layout::setCameraMask(uint16_t mask, bool applyChildren) {
    Widget::setCameraMask(mask, applyChildren);
    if (clippingStencil_)
        clippingStencil_->setCameraMask(mask, applyChildren);
}

// ---- background ----

void Layout::addBackGroundImage() {
    backGroundImage_ = Scale9Sprite::create();
    if (!backGroundImage_)
        return;
    backGroundImage_->setScale9Enabled(false);
    // Order -1 puts the image above the colour fill, which is added at -2, and both below zero, so
    // they are drawn ahead of the layout's own draw step.
    addProtectedChild(backGroundImage_, -1, -1);
    backGroundImage_->setPosition(Vec2(getContentSize().width / 2.0f, getContentSize().height / 2.0f));
}

void Layout::removeBackGroundImage() {
    if (!backGroundImage_)
        return;
    // The sprite pointer is raw, so it is cleared together with the removal. Colour, opacity, cap
    // insets and the nine-slice flag are kept and apply to the next image.
    removeProtectedChild(backGroundImage_);
    backGroundImage_ = nullptr;
    backGroundImageFileName_.clear();
    backGroundImageTextureSize_ = Size::ZERO;
}

// Creates the sprite on first use and loads into the same one afterwards. An empty name is ignored
// and does not remove an image; removeBackGroundImage does that.
void Layout::setBackGroundImage(const std::string& fileName, TextureResType type) {
    if (fileName.empty())
        return;
    if (!backGroundImage_) {
        addBackGroundImage();
        if (!backGroundImage_)
            return;
        backGroundImage_->setScale9Enabled(backGroundScale9Enabled_);
    }
    backGroundImageFileName_ = fileName;
    bgImageTexType_ = type;
    // A picture that does not load leaves the sprite as it was; the layout goes on with it.
    if (type == TextureResType::LOCAL)
        (void)backGroundImage_->initFromFile(fileName);
    else
        (void)backGroundImage_->initFromFrameName(fileName);
    // Taken straight after loading and before the preferred size is set, since this is the size
    // the image returns to when nine-slice is off.
    backGroundImageTextureSize_ = backGroundImage_->getContentSize();
    backGroundImage_->setPosition(Vec2(getContentSize().width / 2.0f, getContentSize().height / 2.0f));
    backGroundImage_->setPreferredSize(backGroundScale9Enabled_ ? getContentSize()
                                                                : backGroundImageTextureSize_);
    // Applied from the fields on every load, so a colour or opacity set before any image existed
    // takes effect here.
    backGroundImage_->setColor(backGroundImageColor_);
    backGroundImage_->setOpacity(backGroundImageOpacity_);
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (enabled == backGroundScale9Enabled_)
        return;
    // Set before the image is loaded below, because setBackGroundImage reads this flag to choose
    // the preferred size.
    backGroundScale9Enabled_ = enabled;
    if (!backGroundImage_) {
        addBackGroundImage();
        // With no file name stored this returns at once and leaves an empty sprite in place, ready
        // for a later image.
        setBackGroundImage(backGroundImageFileName_, bgImageTexType_);
    }
    if (!backGroundImage_)
        return;
    backGroundImage_->setScale9Enabled(enabled);
    backGroundImage_->setPreferredSize(enabled ? getContentSize() : backGroundImageTextureSize_);
    // Insets given while nine-slice was off were only stored, so they are handed to the sprite now
    // that the flag has been updated.
    setBackGroundImageCapInsets(backGroundImageCapInsets_);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    backGroundImageCapInsets_ = capInsets;
    if (backGroundScale9Enabled_ && backGroundImage_)
        backGroundImage_->setCapInsets(capInsets);
}

void Layout::setBackGroundImageColor(const Color3B& color) {
    backGroundImageColor_ = color;
    if (backGroundImage_)
        backGroundImage_->setColor(color);
}

void Layout::setBackGroundImageOpacity(uint8_t opacity) {
    backGroundImageOpacity_ = opacity;
    if (backGroundImage_)
        backGroundImage_->setOpacity(opacity);
}

// Swaps the fill node: the old one is removed, then one for the new type is built from the stored
// colours, opacity and vector. Calling it with the current type does nothing, so an existing fill
// is not rebuilt.
void Layout::setBackGroundColorType(BackGroundColorType type) {
    if (type == colorType_)
        return;
    // The fill of the old type goes (from NONE: whatever is there).
    const bool dropSolid = colorType_ != BackGroundColorType::GRADIENT;
    // Going from SOLID to GRADIENT, dropSolid is true and dropGradient false; from NONE both are
    // true. The pointer checks below make a drop harmless when there is no such node.
    const bool dropGradient = colorType_ != BackGroundColorType::SOLID;
    if (dropSolid && colorRender_) {
        removeProtectedChild(colorRender_, true);
        colorRender_ = nullptr;
    }
    if (dropGradient && gradientRender_) {
        removeProtectedChild(gradientRender_, true);
        gradientRender_ = nullptr;
    }
    colorType_ = type;
    if (type == BackGroundColorType::SOLID) {
        colorRender_ = LayerColor::create();
        if (!colorRender_)
            return;
        colorRender_->setContentSize(getContentSize());
        colorRender_->setOpacity(colorOpacity_);
        colorRender_->setColor(color_);
        // Order -2 keeps the fill beneath the background image at -1, whichever of the two was
        // added first.
        addProtectedChild(colorRender_, -2, -1);
    } else if (type == BackGroundColorType::GRADIENT) {
        gradientRender_ = LayerGradient::create();
        if (!gradientRender_)
            return;
        gradientRender_->setContentSize(getContentSize());
        gradientRender_->setOpacity(colorOpacity_);
        gradientRender_->setStartColor(gradientStartColor_);
        gradientRender_->setEndColor(gradientEndColor_);
        gradientRender_->setVector(alongVector_);
        addProtectedChild(gradientRender_, -2, -1);
    }
}

void Layout::setBackGroundColor(const Color3B& color) {
    color_ = color;
    if (colorRender_)
        colorRender_->setColor(color);
}

void Layout::setBackGroundColorGradient(const Color3B& start, const Color3B& end) {
    gradientStartColor_ = start;
    gradientEndColor_ = end;
    if (gradientRender_) {
        gradientRender_->setStartColor(start);
        gradientRender_->setEndColor(end);
    }
}

void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    // The value is stored whatever the type, so a fill created later starts with it; only the node
    // of the current type is updated now.
    colorOpacity_ = opacity;
    if (colorType_ == BackGroundColorType::SOLID && colorRender_)
        colorRender_->setOpacity(opacity);
    else if (colorType_ == BackGroundColorType::GRADIENT && gradientRender_)
        gradientRender_->setOpacity(opacity);
}

void Layout::setBackGroundColorVector(const Vec2& vector) {
    alongVector_ = vector;
    if (gradientRender_)
        gradientRender_->setVector(vector);
}

Layout::Layout() = default;

Layout::~Layout() = default;

void Layout::onExit() {
    const RefPtr<Layout> hold = holdWhileAlive(this);  // the callbacks below may remove the layout
    Widget::onExit();
    if (clippingStencil_)
        clippingStencil_->onExit();
}

// Only the stencil type needs a node. Scissor clipping depends on the flag alone, which visit
// reads on every frame.
void Layout::setClippingEnabled(bool enabled) {
    if (enabled == clippingEnabled_)
        return;
    clippingEnabled_ = enabled;
    clippingRectDirty_ = true;
    if (clippingType_ != ClippingType::STENCIL)
        return;
    if (enabled) {
        clippingStencil_ = DrawNode::create();
        if (!clippingStencil_)
            return;
        // A node made while the layout is already on stage has missed onEnter, so it is called
        // here; otherwise the layout's own onEnter passes it on later.
        if (isRunning())
            clippingStencil_->onEnter();
        setStencilClippingSize();
    } else if (const RefPtr<DrawNode> stencil = std::move(clippingStencil_)) {
        if (isRunning())
            stencil->onExit();
    }
}

void Layout::setStencilClippingSize() {
    if (!clippingEnabled_ || clippingType_ != ClippingType::STENCIL || !clippingStencil_)
        return;
    const Size& size = getContentSize();
    const Vec2 corners[] = {Vec2(0, 0), Vec2(size.width, 0), Vec2(size.width, size.height),
                            Vec2(0, size.height)};
    const Color4F green(0, 1, 0, 1);
    // Without clearing, each resize would add a polygon to the earlier ones, and a layout that
    // shrank would still clip to its largest former size.
    clippingStencil_->clear();
    clippingStencil_->drawPolygon(corners, 4, green, 0, green);
}

// Draws the whole subtree as one command group: set up the stencil, draw the shape, switch to
// testing against it, draw the content, restore. The group keeps these steps together and in
// order. The push of the group and of the matrix must each be matched by the pop at the end.
void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, modelViewTransform_);

    groupCommand_.init(globalZOrder_);
    renderer->addCommand(&groupCommand_);
    renderer->pushGroup(groupCommand_.getRenderQueueID());

    // The shape is the content rectangle: where it lands axis-aligned on the screen the scissor
    // clips to the same pixels, and the shape is not drawn.
    const Size& size = getContentSize();
    // Settled before the commands are queued, because it also decides whether the shape is
    // visited. The three stencil callbacks are queued in either case.
    const bool scissor = clippingStencil_ &&
                         stencilStateManager_.useScissorForRect(modelViewTransform_, size.width, size.height);
    beforeVisitCmdStencil_.init(globalZOrder_);
    beforeVisitCmdStencil_.func = [this] { stencilStateManager_.onBeforeVisit(); };
    renderer->addCommand(&beforeVisitCmdStencil_);
    if (clippingStencil_ && !scissor)
        clippingStencil_->visit(renderer, modelViewTransform_, flags);
    afterDrawStencilCmd_.init(globalZOrder_);
    afterDrawStencilCmd_.func = [this] { stencilStateManager_.onAfterDrawStencil(); };
    renderer->addCommand(&afterDrawStencilCmd_);

    // The loops below split each list at order zero, which works only on sorted lists.
    sortAllChildren();
    sortAllProtectedChildren();
    const auto& children = children_;  // own children: a scroll view answers its container's
    const auto& protectedChildren = getProtectedChildren();
    ptrdiff_t i = 0;
    // The size is read again on each step and a reference is held for each visit, since a visit
    // may run callbacks that remove children. The index i carries on in the last loop. For
    // children at -1, 0 and 3 and a fill at -2, the order is child -1, the fill, the layout
    // itself, child 0, child 3.
    for (; i < children.size() && children.at(i)->getLocalZOrder() < 0; ++i)
        RefPtr<Node>(children.at(i))->visit(renderer, modelViewTransform_, flags);
    ptrdiff_t j = 0;
    for (; j < protectedChildren.size() && protectedChildren.at(j)->getLocalZOrder() < 0; ++j)
        RefPtr<Node>(protectedChildren.at(j))->visit(renderer, modelViewTransform_, flags);
    draw(renderer, modelViewTransform_, flags);
    for (; j < protectedChildren.size(); ++j)
        RefPtr<Node>(protectedChildren.at(j))->visit(renderer, modelViewTransform_, flags);
    for (; i < children.size(); ++i)
        RefPtr<Node>(children.at(i))->visit(renderer, modelViewTransform_, flags);

    afterVisitCmdStencil_.init(globalZOrder_);
    afterVisitCmdStencil_.func = [this] { stencilStateManager_.onAfterVisit(); };
    renderer->addCommand(&afterVisitCmdStencil_);
    renderer->popGroup();
    director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

void Layout::setClippingType(ClippingType type) {
    if (type == clippingType_)
        return;
    const bool enabled = clippingEnabled_;
    // Turned off under the old type and on again under the new one, so that the stencil node is
    // released or created to match. Changing only the field would leave a node behind or clip
    // without one.
    setClippingEnabled(false);
    clippingType_ = type;
    setClippingEnabled(enabled);
}

// World-space box of the layout, cut to that of the nearest clipping layout above. The result is
// cached until clippingRectDirty_ is set again; the returned reference is to that cache, so its
// content changes with the next computation.
const Rect& Layout::getClippingRect() {
    if (!clippingRectDirty_)
        return clippingRect_;
    // The local origin is the bottom left corner of the box whatever the anchor, so its world
    // position is already where the layout is drawn; subtracting the anchor again would clip a
    // layout with an anchor other than (0, 0) away from where it appears.
    const Vec2 origin = convertToWorldSpace(Vec2(0, 0));
    const AffineTransform t = getNodeToWorldAffineTransform();
    // The size is scaled by the diagonal terms of the world transform, so a layout 200 wide under
    // a scale of 0.5 gives 100.
    const float width = getContentSize().width * t.a;
    const float height = getContentSize().height * t.d;

    clippingParent_ = nullptr;
    // Climbs through layouts that do not clip and stops at the first ancestor that is not a
    // layout, so a clipping layout beyond such a node is not found here. Layouts further up are
    // covered by the recursive call below, as the parent's box is already cut to its own clipping
    // parent.
    for (Node* parent = getParent(); parent; parent = parent->getParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (!layout)
            break;
        if (layout->isClippingEnabled()) {
            clippingParent_ = layout;
            break;
        }
    }

    Rect rect(origin.x, origin.y, width, height);
    if (clippingParent_) {
        const Rect p = clippingParent_->getClippingRect();
        float x = origin.x;
        float w = width;
        // With this box from 10 to 110 and the parent from 30 to 90, the left cut moves x to 30
        // and takes 20 off the width, leaving 80. The right side sticks out by 20, which leaves
        // 60, the span from 30 to 90. The vertical cut works the same way.
        if (origin.x < p.origin.x) {
            x = p.origin.x;
            w -= p.origin.x - origin.x;
        }
        const float overRight = (origin.x + width) - (p.origin.x + p.size.width);
        if (overRight > 0.0f)
            w -= overRight;
        float y = origin.y;
        float h = height;
        if (origin.y < p.origin.y) {
            y = p.origin.y;
            h -= p.origin.y - origin.y;
        }
        const float overTop = (origin.y + height) - (p.origin.y + p.size.height);
        if (overTop > 0.0f)
            h -= overTop;
        // Boxes that do not overlap end with a negative size, which becomes an empty box.
        rect = Rect(x, y, w < 0.0f ? 0.0f : w, h < 0.0f ? 0.0f : h);
    }
    clippingRect_ = rect;
    clippingRectDirty_ = false;
    return clippingRect_;
}

// Estimates the extent of the content rather than the layout's own size, for use as the focus
// centre of nested layouts. Half of each margin pair is added, and nested layouts add their own
// sums without being counted in widgets.
Size Layout::getLayoutAccumulatedSize() const {
    Size total;
    int widgets = 0;
    for (Node* child : getChildren()) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            total = total + layout->getLayoutAccumulatedSize();
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            ++widgets;
            Size size = widget->getContentSize();
            if (LayoutParameter* parameter = widget->getLayoutParameter()) {
                const Margin& m = parameter->getMargin();
                size = size + Size((m.left + m.right) * 0.5f, (m.top + m.bottom) * 0.5f);
            }
            total = total + size;
        }
    }
    // Across the stacking direction the children overlap, so only one child's extent counts. With
    // no plain widget child there is nothing to average and the sum stands as it is.
    if (widgets > 0) {
        // Taking off (n - 1) parts of n leaves the average. Two widgets of 100x40 and 60x40 in a
        // column add up to 160x80; the width becomes 160 - 80 = 80, giving 80x80.
        if (layoutType_ == Type::VERTICAL)
            total.width -= total.width / widgets * (widgets - 1);
        else if (layoutType_ == Type::HORIZONTAL)
            total.height -= total.height / widgets * (widgets - 1);
    }
    return total;
}

// Goes through the setters so that this layout builds its own renderers instead of sharing the
// model's. The nine-slice flag is copied before the image, which takes its size by it. A model
// that is not a layout changes nothing.
void Layout::copySpecialProperties(Widget* model) {
    auto* layout = dynamic_cast<Layout*>(model);
    if (!layout)
        return;
    setBackGroundImageScale9Enabled(layout->backGroundScale9Enabled_);
    setBackGroundImage(layout->backGroundImageFileName_, layout->bgImageTexType_);
    setBackGroundImageCapInsets(layout->backGroundImageCapInsets_);
    setBackGroundColorType(layout->colorType_);
    setBackGroundColor(layout->color_);
    setBackGroundColorGradient(layout->gradientStartColor_, layout->gradientEndColor_);
    setBackGroundColorOpacity(layout->colorOpacity_);
    setBackGroundColorVector(layout->alongVector_);
    setLayoutType(layout->layoutType_);
    setClippingEnabled(layout->clippingEnabled_);
    setClippingType(layout->clippingType_);
    isInterceptTouch_ = layout->isInterceptTouch_;
}

// ---- focus navigation ----

namespace {

int indexOfChild(Node* parent, Node* child) {
    const auto& children = parent->getChildren();
    for (ptrdiff_t i = 0; i < children.size(); ++i)
        if (children.at(i) == child)
            return static_cast<int>(i);
    return -1;
}

bool isFocusEnabledWidget(Node* node) {
    auto* widget = dynamic_cast<Widget*>(node);
    return widget && widget->isFocusEnabled();
}

}  // namespace

// A layout is measured by its accumulated content, so the centre follows where its children are
// and not an oversized or empty box. Halving works for any anchor, as local coordinates start at
// the bottom left corner.
Vec2 Layout::getWorldCenterPoint(Widget* widget) {
    auto* layout = dynamic_cast<Layout*>(widget);
    const Size size = layout ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

bool Layout::hasFocusEnabledChild() const {
    for (Node* child : getChildren())
        if (isFocusEnabledWidget(child))
            return true;
    return false;
}

// Returns 0 when no child can take focus, the same as when the first one can; callers that need to
// know ask hasFocusEnabledChild.
int Layout::findFirstFocusEnabledWidgetIndex() const {
    const auto& children = getChildren();
    for (ptrdiff_t i = 0; i < children.size(); ++i)
        if (isFocusEnabledWidget(children.at(i)))
            return static_cast<int>(i);
    return 0;
}

// Takes the first widget at or after the index, then wraps to those before it. With five children
// and index 3, the order tried is 3, 4, 0, 1, 2. A negative index starts at 0 and one past the end
// searches the whole list, so null means there is no widget child.
Widget* Layout::getChildWidgetByIndex(int index) const {
    const auto& children = getChildren();
    const int count = static_cast<int>(children.size());
    for (int i = std::max(index, 0); i < count; ++i)
        if (auto* widget = dynamic_cast<Widget*>(children.at(i)))
            return widget;
    for (int i = 0; i < std::min(index, count); ++i)
        if (auto* widget = dynamic_cast<Widget*>(children.at(i)))
            return widget;
    return nullptr;
}

// Depth-first search in child order for a widget that is not a layout, whether or not it can take
// focus; it serves only as a position to compare with.
Widget* Layout::findFirstNonLayoutWidget() const {
    for (Node* child : getChildren()) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            if (Widget* found = layout->findFirstNonLayoutWidget())
                return found;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            return widget;
        }
    }
    return nullptr;
}

// Smallest centre distance from base to a focusable widget in this subtree, or FLT_MAX if there is
// none, a value that cannot win the strict comparison in findNearestChildWidgetIndex.
float Layout::calculateNearestDistance(Widget* base) const {
    const Vec2 centre = getWorldCenterPoint(base);
    float best = FLT_MAX;
    for (Node* child : getChildren()) {
        float d;
        if (auto* layout = dynamic_cast<Layout*>(child))
            d = layout->calculateNearestDistance(base);
        else if (isFocusEnabledWidget(child))
            d = (getWorldCenterPoint(static_cast<Widget*>(child)) - centre).length();
        else
            continue;
        // Distances are cut to whole units here but not for direct children in the index search. A
        // nested widget 12.9 away counts as 12 and is preferred to a direct child at 12.3.
        best = std::min(best, std::trunc(d));
    }
    return best;
}

float Layout::calculateFarthestDistance(Widget* base) const {
    const Vec2 centre = getWorldCenterPoint(base);
    // The lowest float means no candidate was found, and it loses to any real distance in
    // findFarthestChildWidgetIndex.
    float best = -FLT_MAX;
    for (Node* child : getChildren()) {
        float d;
        if (auto* layout = dynamic_cast<Layout*>(child))
            d = layout->calculateFarthestDistance(base);
        else if (isFocusEnabledWidget(child))
            d = (getWorldCenterPoint(static_cast<Widget*>(child)) - centre).length();
        else
            continue;
        best = std::max(best, std::trunc(d));
    }
    return best;
}

// Picks among the focusable direct children, measuring a nested layout by its closest widget. The
// direction is only checked for range and does not affect the choice. Without a base, or with the
// layout itself as base, there is no distance to compare and the first focusable child is used.
int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* base) {
    if (!base || base == this)
        return findFirstFocusEnabledWidgetIndex();
    if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3)
        return 0;
    const Vec2 centre = getWorldCenterPoint(base);
    float best = FLT_MAX;
    int found = 0;
    const auto& children = getChildren();
    for (ptrdiff_t i = 0; i < children.size(); ++i) {
        Node* child = children.at(i);
        if (!isFocusEnabledWidget(child))
            continue;
        auto* layout = dynamic_cast<Layout*>(child);
        const float d = layout ? layout->calculateNearestDistance(base)
                               : (getWorldCenterPoint(static_cast<Widget*>(child)) - centre).length();
        // The strict comparison lets the earlier child win a tie.
        if (d < best) {
            found = static_cast<int>(i);
            best = d;
        }
    }
    return found;
}

int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* base) {
    if (!base || base == this)
        return findFirstFocusEnabledWidgetIndex();
    if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3)
        return 0;
    const Vec2 centre = getWorldCenterPoint(base);
    float best = -FLT_MAX;
    int found = 0;
    const auto& children = getChildren();
    for (ptrdiff_t i = 0; i < children.size(); ++i) {
        Node* child = children.at(i);
        if (!isFocusEnabledWidget(child))
            continue;
        auto* layout = dynamic_cast<Layout*>(child);
        const float d = layout ? layout->calculateFarthestDistance(base)
                               : (getWorldCenterPoint(static_cast<Widget*>(child)) - centre).length();
        if (d > best) {
            found = static_cast<int>(i);
            best = d;
        }
    }
    return found;
}

// Decides which end of the layout focus enters, judged by where base lies relative to the first
// plain widget. Moving LEFT from x = 300 to a widget at 100 enters from the near side, so the
// nearest child is right. From x = 50 the layout lies behind the movement, and the farthest child
// is chosen. World y grows upwards, hence the opposite signs for UP and DOWN.
void Layout::chooseChildSearch(FocusDirection direction, Widget* base) {
    if (!base)
        return;
    Widget* first = findFirstNonLayoutWidget();
    // With no plain widget below there is no reference point; keep the current rule.
    if (!first)
        return;
    const Vec2 b = getWorldCenterPoint(base);
    const Vec2 f = getWorldCenterPoint(first);
    bool nearest;
    switch (direction) {
        case FocusDirection::LEFT:
            nearest = b.x > f.x;
            break;
        case FocusDirection::RIGHT:
            nearest = b.x <= f.x;
            break;
        case FocusDirection::UP:
            nearest = b.y < f.y;
            break;
        case FocusDirection::DOWN:
            nearest = b.y > f.y;
            break;
        default:
            return;
    }
    if (nearest)
        onPassFocusToChild = [this](FocusDirection d, Widget* w) {
            return findNearestChildWidgetIndex(d, w);
        };
    else
        onPassFocusToChild = [this](FocusDirection d, Widget* w) {
            return findFarthestChildWidgetIndex(d, w);
        };
}

Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current) {
    // Returning the layout itself tells findNextFocusedWidget that nothing inside could take
    // focus.
    if (!hasFocusEnabledChild())
        return this;
    Widget* previous = getCurrentFocusedWidget();
    chooseChildSearch(direction, previous);
    const auto passFocus = onPassFocusToChild;  // a copy: it may set another in its place
    const int index = passFocus ? passFocus(direction, previous) : 0;
    Widget* widget = getChildWidgetByIndex(index);
    if (auto* layout = dynamic_cast<Layout*>(widget)) {
        // Marks the nested layout as being entered, so its own findNextFocusedWidget descends into
        // its children instead of treating the call as a move along its row or column.
        layout->isFocusPassing_ = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, widget);
    return widget;
}

// True when no layout up the chain has a further child in this direction. A row blocks only on
// LEFT and RIGHT and a column only on UP and DOWN; a move across passes up to the next parent. For
// RIGHT, a widget in a column that is the last child of a row is last, wherever it stands in the
// column. A parent that is neither row nor column answers false.
bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) {
    Node* node = widget;
    while (node) {
        auto* parent = dynamic_cast<Layout*>(node->getParent());
        if (!parent)
            return true;
        const int i = indexOfChild(parent, node);
        const int last = static_cast<int>(parent->getChildrenCount()) - 1;
        const bool horizontal = parent->getLayoutType() == Type::HORIZONTAL;
        const bool vertical = parent->getLayoutType() == Type::VERTICAL;
        if (!horizontal && !vertical)
            return false;
        const FocusDirection back = horizontal ? FocusDirection::LEFT : FocusDirection::UP;
        const FocusDirection forward = horizontal ? FocusDirection::RIGHT : FocusDirection::DOWN;
        if (direction == back) {
            if (i != 0)
                return false;
        } else if (direction == forward) {
            if (i != last)
                return false;
        } else if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3) {
            return false;
        }
        node = parent;
    }
    return true;
}

// Gives focus to the widget found from the index, or descends if that is a layout. The focus event
// is sent only for a plain widget, so entering nested layouts produces one event, at the end of
// the descent.
Widget* Layout::focusChildAt(FocusDirection direction, Widget* current, int index) {
    Widget* widget = getChildWidgetByIndex(index);
    if (!widget)
        return current;
    if (auto* layout = dynamic_cast<Layout*>(widget)) {
        layout->isFocusPassing_ = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, widget);
    return widget;
}

// At the outermost edge focus stays where it is. Otherwise the base version is called by its
// qualified name with this layout as the current widget, which avoids coming straight back into
// the override below.
Widget* Layout::leaveContainer(FocusDirection direction, Widget* current) {
    if (isLastWidgetInContainer(current, direction))
        return current->isLayout() ? current : getCurrentFocusedWidget();
    return Widget::findNextFocusedWidget(direction, this);
}

Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current) {
    // If current is not a child, the index is -1 and the sum is 0, so the search starts at the
    // first child.
    const int i = indexOfChild(this, current) + 1;
    if (i < static_cast<int>(getChildrenCount()))
        return focusChildAt(direction, current, i);
    return leaveContainer(direction, current);
}

Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current) {
    const int k = indexOfChild(this, current);
    if (k > 0)
        return focusChildAt(direction, current, k - 1);
    return leaveContainer(direction, current);
}

// Handles two cases. A layout that is focused or being entered passes focus down to a child;
// otherwise current is taken as a member of this layout and focus moves to its neighbour or leaves
// the container.
Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    if (isFocusPassing_ || isFocused()) {
        auto* parent = dynamic_cast<Layout*>(getParent());
        // Cleared before going down, so the mark serves one entry only and a later call is handled
        // as an ordinary move.
        isFocusPassing_ = false;
        Widget* widget = passFocusToChild(direction, current);
        if (!widget)
            return nullptr;
        // Getting a layout back means the descent ended without a plain widget, so the parent
        // layout takes over the search with this layout as current.
        if (widget->isLayout() && parent) {
            parent->isFocusPassing_ = true;
            return parent->findNextFocusedWidget(direction, this);
        }
        return widget;
    }
    if (!current || (!current->isFocused() && !current->isLayout()))
        return current;
    const bool horizontal = layoutType_ == Type::HORIZONTAL;
    const bool vertical = layoutType_ == Type::VERTICAL;
    if (!horizontal && !vertical)
        return current;
    const FocusDirection back = horizontal ? FocusDirection::LEFT : FocusDirection::UP;
    const FocusDirection forward = horizontal ? FocusDirection::RIGHT : FocusDirection::DOWN;
    if (direction == back)
        return getPreviousFocusedWidget(direction, current);
    if (direction == forward)
        return getNextFocusedWidget(direction, current);
    if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3)
        return current;
    // Across the row or column: leave the container.
    if (isLastWidgetInContainer(this, direction))
        return current;
    return Widget::findNextFocusedWidget(direction, this);
}

}  // namespace engine::ui
