// Layout: the container widget. Arranges its children by a layout type through a layout manager
// (absolute, vertical, horizontal, relative), supplies missing layout parameters to widget
// children, and may clip its children's touches and drawing to its world rectangle.
#pragma once

#include <functional>

#include "engine/core/Rect.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/StencilStateManager.h"
#include "engine/ui/LayoutManager.h"
#include "engine/ui/Widget.h"

namespace engine {
class DrawNode;
}

namespace engine::ui {

class Layout : public Widget, public LayoutProtocol {
  public:
    // Picks the child index that receives focus passed into the layout.
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;

    enum class Type : int { ABSOLUTE = 0, VERTICAL = 1, HORIZONTAL = 2, RELATIVE = 3 };
    enum class ClippingType : int { STENCIL = 0, SCISSOR = 1 };
    enum class BackGroundColorType : int { NONE = 0, SOLID = 1, GRADIENT = 2 };

    static Layout* create();

    std::string getDescription() const override { return "Layout"; }
    using Widget::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool init() override;

    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return clippingEnabled_; }
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return layoutType_; }
    virtual void forceDoLayout();
    virtual void requestDoLayout() { doLayoutDirty_ = true; }
    virtual void doLayout();
    virtual LayoutManager* createLayoutManager();
    Size getLayoutContentSize() const override { return getContentSize(); }
    Vector<Node*> getLayoutElements() const override { return getChildren(); }

    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return clippingType_; }
    // The world rectangle the layout clips to, cut to the clipping layouts above it.
    const Rect& getClippingRect();

    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    bool clipsChildTouches() const override { return clippingEnabled_; }
    bool isLayout() const override { return true; }

    // Summed size of the children, margins included, for focus distances.
    Size getLayoutAccumulatedSize() const;

  protected:
    Layout() = default;
    ~Layout() override;
    void onExit() override;
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void setStencilClippingSize();
    void onSizeChanged() override;
    Widget* createCloneInstance() override { return Layout::create(); }
    void copySpecialProperties(Widget* model) override;
    void supplyMissingLayoutParameter(Widget* widget);

    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    void chooseChildSearch(FocusDirection direction, Widget* base);
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* base);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* base);
    float calculateNearestDistance(Widget* base) const;
    float calculateFarthestDistance(Widget* base) const;
    int findFirstFocusEnabledWidgetIndex() const;
    Widget* getChildWidgetByIndex(int index) const;
    Widget* findFirstNonLayoutWidget() const;
    bool hasFocusEnabledChild() const;
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    Widget* focusChildAt(FocusDirection direction, Widget* current, int index);
    Widget* leaveContainer(FocusDirection direction, Widget* current);
    static bool isLastWidgetInContainer(Widget* widget, FocusDirection direction);
    static Vec2 getWorldCenterPoint(Widget* widget);

    bool clippingEnabled_ = false;
    Type layoutType_ = Type::ABSOLUTE;
    ClippingType clippingType_ = ClippingType::STENCIL;
    Rect clippingRect_;
    Layout* clippingParent_ = nullptr;  // not owned
    bool clippingRectDirty_ = true;
    bool doLayoutDirty_ = true;
    bool isFocusPassing_ = false;
    DrawNode* clippingStencil_ = nullptr;  // retained while stencil clipping is on
    StencilStateManager stencilStateManager_;
    GroupCommand groupCommand_;
    CustomCommand beforeVisitCmdStencil_;
    CustomCommand afterDrawStencilCmd_;
    CustomCommand afterVisitCmdStencil_;
};

// Registers the widget classes that layout files create by name with the object factory.
void registerUIClasses();

}  // namespace engine::ui
