// Layout parameters: the per-widget hints a layout manager reads (a margin, plus a gravity for
// linear layouts or an alignment and names for relative ones). Reference counted; a widget keeps
// one per type.
#pragma once

#include <string>

#include "engine/core/Ref.h"

namespace engine::ui {

struct Margin {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    bool operator==(const Margin&) const = default;
};

class LayoutParameter : public Ref {
  public:
    enum class Type : int { NONE = 0, LINEAR = 1, RELATIVE = 2 };

    void setMargin(const Margin& margin) { margin_ = margin; }
    const Margin& getMargin() const { return margin_; }
    Type getLayoutType() const { return layoutType_; }

    // A new autoreleased parameter of the same class with this one's properties.
    LayoutParameter* clone();
    virtual LayoutParameter* createCloneInstance() = 0;
    virtual void copyProperties(LayoutParameter* model);

  protected:
    explicit LayoutParameter(Type type) : layoutType_(type) {}
    Margin margin_;
    Type layoutType_;
};

class LinearLayoutParameter : public LayoutParameter {
  public:
    enum class LinearGravity : int {
        NONE = 0,
        LEFT = 1,
        TOP = 2,
        RIGHT = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
        CENTER_HORIZONTAL = 6,
    };

    static LinearLayoutParameter* create();
    void setGravity(LinearGravity gravity) { gravity_ = gravity; }
    LinearGravity getGravity() const { return gravity_; }

    LayoutParameter* createCloneInstance() override { return create(); }
    void copyProperties(LayoutParameter* model) override;

  protected:
    LinearLayoutParameter() : LayoutParameter(Type::LINEAR) {}
    LinearGravity gravity_ = LinearGravity::NONE;
};

class RelativeLayoutParameter : public LayoutParameter {
  public:
    enum class RelativeAlign : int {
        NONE = 0,
        PARENT_TOP_LEFT,
        PARENT_TOP_CENTER,
        PARENT_TOP_RIGHT,
        PARENT_LEFT_CENTER,
        PARENT_CENTER,
        PARENT_RIGHT_CENTER,
        PARENT_BOTTOM_LEFT,
        PARENT_BOTTOM_CENTER,
        PARENT_BOTTOM_RIGHT,
        ABOVE_LEFT_ALIGNED,
        ABOVE_CENTERED,
        ABOVE_RIGHT_ALIGNED,
        LEFT_OF_TOP_ALIGNED,
        LEFT_OF_CENTERED,
        LEFT_OF_BOTTOM_ALIGNED,
        RIGHT_OF_TOP_ALIGNED,
        RIGHT_OF_CENTERED,
        RIGHT_OF_BOTTOM_ALIGNED,
        BELOW_LEFT_ALIGNED,
        BELOW_CENTERED,
        BELOW_RIGHT_ALIGNED,
    };

    static RelativeLayoutParameter* create();
    void setAlign(RelativeAlign align) { align_ = align; }
    RelativeAlign getAlign() const { return align_; }
    void setRelativeToWidgetName(const std::string& name) { relativeWidgetName_ = name; }
    const std::string& getRelativeToWidgetName() const { return relativeWidgetName_; }
    void setRelativeName(const std::string& name) { relativeLayoutName_ = name; }
    const std::string& getRelativeName() const { return relativeLayoutName_; }

    // Set by the relative layout manager once the widget is placed in the current pass.
    bool isPlaced() const { return put_; }
    void setPlaced(bool placed) { put_ = placed; }

    LayoutParameter* createCloneInstance() override { return create(); }
    void copyProperties(LayoutParameter* model) override;

  protected:
    RelativeLayoutParameter() : LayoutParameter(Type::RELATIVE) {}
    RelativeAlign align_ = RelativeAlign::NONE;
    std::string relativeWidgetName_;
    std::string relativeLayoutName_;
    bool put_ = false;
};

// How the layout managers reach a widget's current parameter.
class LayoutParameterProtocol {
  public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

}  // namespace engine::ui
