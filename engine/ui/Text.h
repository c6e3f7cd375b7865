// Text: one string in a system font or a TrueType font file, drawn by a label (a protected child).
// Every change that can alter the text's natural size hands the label's size to the widget's size
// rules; before drawing the label is fitted into the widget's box.
#pragma once

#include <string>

#include "engine/core/Color.h"
#include "engine/scene/Label.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Text : public Widget {
  public:
    enum class Type : int { SYSTEM = 0, TTF = 1 };

    static Text* create();
    static Text* create(const std::string& text, const std::string& fontName, float fontSize);

    // The widget keeps the description of its label, as layout tools expect.
    std::string getDescription() const override { return "Label"; }
    bool init() override { return Widget::init(); }
    virtual Size getAutoRenderSize();
    virtual bool initWithText(const std::string& text, const std::string& fontName, float fontSize);

    void setFontName(const std::string& name);
    const std::string& getFontName() const { return fontName_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    Type getType() const { return type_; }
    void setString(const std::string& text);
    const std::string& getString() const { return labelRenderer_->getString(); }
    void setTextAreaSize(const Size& size);
    Size getTextAreaSize() const { return labelRenderer_->getDimensions(); }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setTextVerticalAlignment(TextVAlignment alignment);
    void setTextColor(const Color4B& color) { labelRenderer_->setTextColor(color); }
    const Color4B& getTextColor() const { return labelRenderer_->getTextColor(); }
    void setTouchScaleChangeEnabled(bool enabled) { touchScaleChangeEnabled_ = enabled; }
    bool isTouchScaleChangeEnabled() const { return touchScaleChangeEnabled_; }
    void enableShadow(const Color4B& color = Color4B(0, 0, 0, 255), const Size& offset = Size(2, -2),
                      int blurRadius = 0);
    void enableOutline(const Color4B& color, int outlineSize = 1);
    Color4B getShadowColor() const;
    Color4B getEffectColor() const;
    Label* getLabel() const { return labelRenderer_; }

    Node* getVirtualRenderer() override { return labelRenderer_; }
    Size getVirtualRendererSize() const override { return labelRenderer_->getContentSize(); }

  protected:
    Text() = default;
    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override {}
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void refit();
    void labelScaleChangedWithSize();

    bool touchScaleChangeEnabled_ = false;
    float normalScaleValueX_ = 1.0f;
    float normalScaleValueY_ = 1.0f;
    std::string fontName_ = "Thonburi";
    float fontSize_ = 10.0f;
    float onSelectedScaleOffset_ = 0.5f;
    Label* labelRenderer_ = nullptr;  // protected child
    bool labelRendererAdaptDirty_ = true;
    Type type_ = Type::SYSTEM;
};

}  // namespace engine::ui
