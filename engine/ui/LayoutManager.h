// Layout managers: place the children of a layout during one pass (vertical and horizontal
// stacking, relative placement against the parent or a named sibling). They only move children,
// never resize them. A manager lives for one doLayout call.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Size.h"
#include "engine/core/Vector.h"
#include "engine/scene/Node.h"

namespace engine::ui {

class RelativeLayoutParameter;
class Widget;

// What a manager needs of the layout it places.
class LayoutProtocol {
  public:
    virtual ~LayoutProtocol() = default;
    virtual Size getLayoutContentSize() const = 0;
    // A retained copy of the children, taken at the start of a pass.
    virtual Vector<Node*> getLayoutElements() const = 0;
};

class LayoutManager : public Ref {
  public:
    virtual void doLayout(LayoutProtocol* layout) = 0;
};

class LinearVerticalLayoutManager : public LayoutManager {
  public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

class LinearHorizontalLayoutManager : public LayoutManager {
  public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

class RelativeLayoutManager : public LayoutManager {
  public:
    static RelativeLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

  private:
    Vector<Widget*> collectWidgets(LayoutProtocol* layout);
    Widget* findRelativeWidget(const RelativeLayoutParameter* parameter, const Vector<Widget*>& widgets);
    bool calculatePositionFromAlign(Widget* widget, const Vector<Widget*>& widgets, const Size& layoutSize);
    void applyAlignMargin(Widget* widget);

    int unlayoutChildCount_ = 0;
    Widget* widget_ = nullptr;
    float finalPositionX_ = 0.0f;
    float finalPositionY_ = 0.0f;
    RelativeLayoutParameter* relativeWidgetLP_ = nullptr;  // not owned
};

}  // namespace engine::ui
