// Layout: the container widget. Arranges its children by a layout type through a layout manager
// (absolute, vertical, horizontal, relative), supplies missing layout parameters to widget
// children, and may clip its children's touches and drawing to its world rectangle.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Rect.h"
#include "engine/core/RefPtr.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/StencilStateManager.h"
#include "engine/ui/LayoutManager.h"
#include "engine/ui/Widget.h"

namespace engine {
class DrawNode;
class LayerColor;
class LayerGradient;
}  // namespace engine

namespace engine::ui {

class Scale9Sprite;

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
    // Each holds the layout for the whole call: the child's enter or exit callbacks may remove it.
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

    // Background: an image (optionally nine-sliced) over a solid or gradient fill.
    void setBackGroundImage(const std::string& fileName, TextureResType type = TextureResType::LOCAL);
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return backGroundScale9Enabled_; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return backGroundImageCapInsets_; }
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return colorType_; }
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return color_; }
    void setBackGroundColorGradient(const Color3B& start, const Color3B& end);
    const Color3B& getBackGroundStartColor() const { return gradientStartColor_; }
    const Color3B& getBackGroundEndColor() const { return gradientEndColor_; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return colorOpacity_; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return alongVector_; }
    void setBackGroundImageColor(const Color3B& color);
    void setBackGroundImageOpacity(uint8_t opacity);
    const Size& getBackGroundImageTextureSize() const { return backGroundImageTextureSize_; }
    const std::string& getBackGroundImageFileName() const { return backGroundImageFileName_; }
    Scale9Sprite* getBackGroundImage() const { return backGroundImage_; }
    LayerColor* getBackGroundColorLayer() const { return colorRender_; }
    LayerGradient* getBackGroundGradientLayer() const { return gradientRender_; }
    void removeBackGroundImage();

    void setCameraMask(uint16_t mask, bool applyChildren = true) override;

  protected:
    // Out of line: the members' clean-up needs the complete types the header only names.
    Layout();
    ~Layout() override;
    void onExit() override;
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void setStencilClippingSize();
    void onSizeChanged() override;
    Widget* createCloneInstance() override { return Layout::create(); }
    void copySpecialProperties(Widget* model) override;
    void supplyMissingLayoutParameter(Widget* widget);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    void addBackGroundImage();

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

    bool backGroundScale9Enabled_ = false;
    Scale9Sprite* backGroundImage_ = nullptr;  // protected child
    std::string backGroundImageFileName_;
    Rect backGroundImageCapInsets_;
    BackGroundColorType colorType_ = BackGroundColorType::NONE;
    TextureResType bgImageTexType_ = TextureResType::LOCAL;
    Size backGroundImageTextureSize_;
    Color3B backGroundImageColor_ = Color3B::WHITE;
    uint8_t backGroundImageOpacity_ = 255;
    LayerColor* colorRender_ = nullptr;        // protected child
    LayerGradient* gradientRender_ = nullptr;  // protected child
    Color3B color_ = Color3B::WHITE;
    Color3B gradientStartColor_ = Color3B::WHITE;
    Color3B gradientEndColor_ = Color3B::WHITE;
    Vec2 alongVector_ = Vec2(0.0f, -1.0f);
    uint8_t colorOpacity_ = 255;
    bool clippingEnabled_ = false;
    Type layoutType_ = Type::ABSOLUTE;
    ClippingType clippingType_ = ClippingType::STENCIL;
    Rect clippingRect_;
    Layout* clippingParent_ = nullptr;  // not owned
    bool clippingRectDirty_ = true;
    bool scissorOldState_ = false;
    Rect clippingOldRect_;
    Rect
        scissorRect_;  // the box this layout set, in points (what the enclosing box allowed of its rectangle)
    bool doLayoutDirty_ = true;
    bool isInterceptTouch_ = false;
    bool isFocusPassing_ = false;
    RefPtr<DrawNode> clippingStencil_;  // while stencil clipping is on
    StencilStateManager stencilStateManager_;
    GroupCommand groupCommand_;
    CustomCommand beforeVisitCmdStencil_;
    CustomCommand afterDrawStencilCmd_;
    CustomCommand afterVisitCmdStencil_;
    CustomCommand beforeVisitCmdScissor_;
    CustomCommand afterVisitCmdScissor_;
};

// Registers the widget classes that layout files create by name with the object factory.
void registerUIClasses();

}  // namespace engine::ui
