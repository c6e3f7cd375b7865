// TextField: the widget for typed text. Its renderer (UICCTextField, a protected child) is an
// editable label fed by the input-method dispatcher; it adds a character limit (UTF-8 characters)
// and password display, and only records attach, detach, insert and delete in flags. The widget
// turns those flags into events in its next per-frame update, in a fixed order, so listeners never
// run inside a keyboard callback.
#pragma once

#include <functional>
#include <string>

#include "engine/scene/TextFieldTTF.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class UICCTextField : public TextFieldTTF, public TextFieldDelegate {
  public:
    static UICCTextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);

    void onEnter() override;
    void insertText(const char* text, size_t length) override;
    void deleteBackward() override;
    bool refusesAttach(TextFieldTTF* sender) override;
    bool refusesDetach(TextFieldTTF* sender) override;
    bool refusesInsert(TextFieldTTF* sender, const char* text, size_t length) override;
    bool refusesDelete(TextFieldTTF* sender, const char* deleted, size_t length) override;

    // Shows one secure character per character of text (cut to the limit); the input is unchanged.
    void setPasswordText(const std::string& text);
    void setMaxLengthEnabled(bool enabled) { maxLengthEnabled_ = enabled; }
    bool isMaxLengthEnabled() const { return maxLengthEnabled_; }
    void setMaxLength(int length) { maxLength_ = length; }
    int getMaxLength() const { return maxLength_; }

    bool attachFlag = false;
    bool detachFlag = false;
    bool insertFlag = false;
    bool deleteFlag = false;

  protected:
    UICCTextField() = default;

    bool maxLengthEnabled_ = false;
    int maxLength_ = 0;
};

class TextField : public Widget {
  public:
    enum class EventType : int { ATTACH = 0, DETACH = 1, INSERT = 2, DELETE = 3 };
    using ccTextFieldCallback = std::function<void(Ref*, EventType)>;

    static TextField* create();

    std::string getDescription() const override { return "TextField"; }
    bool init() override;
    void onEnter() override;
    void update(float dt) override;
    // The update only passes on what the keyboard did since the last pass.
    bool isUpdateBusy() const override;
    bool hitTest(const Vec2& point, const Camera* camera, Vec3* hitPoint) const override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    virtual void didNotSelectSelf();
    virtual Size getAutoRenderSize();

    void setFontName(const std::string& name);
    const std::string& getFontName() const { return fontName_; }
    void setFontSize(int size);
    int getFontSize() const { return fontSize_; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return textFieldRenderer_->getPlaceholder(); }
    void setString(const std::string& text);
    const std::string& getString() const { return textFieldRenderer_->getString(); }
    void setMaxLengthEnabled(bool enabled) { textFieldRenderer_->setMaxLengthEnabled(enabled); }
    bool isMaxLengthEnabled() const { return textFieldRenderer_->isMaxLengthEnabled(); }
    void setMaxLength(int length);
    int getMaxLength() const { return textFieldRenderer_->getMaxLength(); }
    void setPasswordEnabled(bool enabled) { textFieldRenderer_->setSecureTextEntry(enabled); }
    bool isPasswordEnabled() const { return textFieldRenderer_->isSecureTextEntry(); }
    void setPasswordStyleText(const char* styleText);
    std::string getPasswordStyleText() const { return textFieldRenderer_->getSecureCharacter(); }
    void setTouchSize(const Size& size) { touchWidth_ = size.width, touchHeight_ = size.height; }
    Size getTouchSize() const { return Size(touchWidth_, touchHeight_); }
    void addEventListener(const ccTextFieldCallback& callback) { eventCallback_ = callback; }
    UICCTextField* getRenderer() const { return textFieldRenderer_; }

  protected:
    TextField() = default;
    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void refit();
    void sendEvent(EventType event);

    UICCTextField* textFieldRenderer_ = nullptr;  // protected child
    float touchWidth_ = 0;
    float touchHeight_ = 0;
    bool useTouchArea_ = false;
    ccTextFieldCallback eventCallback_;
    bool textFieldRendererAdaptDirty_ = true;
    std::string fontName_ = "Thonburi";
    int fontSize_ = 10;
    Text::Type fontType_ = Text::Type::SYSTEM;
};

}  // namespace engine::ui
