// TextFieldTTF: a label that edits its own text through the engine's text-input dispatcher. It
// shows a grey placeholder while empty, can mask its text (secure entry) and show a blinking
// cursor, and lets a TextFieldDelegate veto attaching, detaching, inserting and deleting. The
// delegate is not owned. Main thread only.
#pragma once

#include <string>

#include "engine/core/IMEDispatcher.h"
#include "engine/platform/GEUITextInput.h"
#include "engine/scene/Label.h"

namespace engine {

class TextFieldTTF;

class TextFieldDelegate {
  public:
    virtual ~TextFieldDelegate() = default;
    // A true answer vetoes the action.
    virtual bool refusesAttach(TextFieldTTF* /*sender*/) { return false; }
    virtual bool refusesDetach(TextFieldTTF* /*sender*/) { return false; }
    virtual bool refusesInsert(TextFieldTTF* /*sender*/, const char* /*text*/, size_t /*length*/) {
        return false;
    }
    virtual bool refusesDelete(TextFieldTTF* /*sender*/, const char* /*deleted*/, size_t /*length*/) {
        return false;
    }
    // True when the delegate drew the field itself (the label is then not visited).
    virtual bool drawsInstead(TextFieldTTF* /*sender*/, Renderer* /*renderer*/, const Mat4& /*transform*/,
                              uint32_t /*flags*/) {
        return false;
    }
};

class TextFieldTTF : public Label, public IMEDelegate, public GEUITextInput {
  public:
    // The engine keyboard codes of the editing keys.
    static constexpr int kKeyEscape = 6;
    static constexpr int kKeyHome = 21;
    static constexpr int kKeyKeypadHome = 36;
    static constexpr int kKeyDelete = 23;
    static constexpr int kKeyKeypadDelete = 46;
    static constexpr int kKeyEnd = 24;
    static constexpr int kKeyLeftArrow = 26;
    static constexpr int kKeyRightArrow = 27;

    // fontName: a TrueType file when one of that name exists, else a system font name.
    static TextFieldTTF* textFieldWithPlaceholder(const std::string& placeholder, const std::string& fontName,
                                                  float fontSize);
    static TextFieldTTF* textFieldWithPlaceholder(const std::string& placeholder, const Size& dimensions,
                                                  TextHAlignment alignment, const std::string& fontName,
                                                  float fontSize);

    TextFieldTTF();
    ~TextFieldTTF() override;

    bool initWithPlaceholder(const std::string& placeholder, const std::string& fontName, float fontSize);

    void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }
    TextFieldDelegate* getDelegate() const { return delegate_; }

    bool attachWithIME() override;
    bool detachWithIME() override;
    bool isAttached() const { return attached_; }

    const Color4B& getPlaceholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(const Color3B& color);
    void setPlaceholderColor(const Color4B& color);
    void setTextColor(const Color4B& color) override;
    void appendString(const std::string& text) { insertText(text.data(), text.size()); }
    void setPlaceholder(const std::string& text);
    const std::string& getPlaceholder() const { return placeholder_; }
    void setSecureTextEntry(bool secure);
    void setSecureCharacter(const std::string& character);
    bool isSecureTextEntry() const { return secureTextEntry_; }
    std::string getSecureCharacter() const { return passwordStyleText_; }
    const std::string& getInputText() const { return inputText_; }
    long getCharCount() const { return charCount_; }

    void setCursorEnabled(bool enabled);
    bool isCursorEnabled() const { return cursorEnabled_; }
    void setCursorPosition(size_t position);
    size_t getCursorPosition() const { return cursorPosition_; }
    void setCursorChar(char character);
    float getCursorBlinkTime() const { return cursorShowingTime_; }

    void setString(const std::string& text) override;
    const std::string& getString() const override { return inputText_; }
    void update(float delta) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // IMEDelegate
    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void didAttachWithIME() override;
    void didDetachWithIME() override;
    void insertText(const char* text, size_t length) override;
    void deleteBackward() override;
    void handleEditingKey(int keyCode) override;
    const std::string& getContentText() override { return inputText_; }

    // GEUITextInput: the field's own text, placeholder, text colour (of typed text), font (its
    // TrueType file or system font), secure entry and delegate.
    std::string geui_text() const override { return inputText_; }
    void geui_setText(const std::string& text) override { setString(text); }
    std::string geui_placeholder() const override { return placeholder_; }
    void geui_setPlaceholder(const std::string& placeholder) override { setPlaceholder(placeholder); }
    Color4B geui_textColor() const override { return colorText_; }
    void geui_setTextColor(const Color4B& color) override { setTextColor(color); }
    GEUIFont geui_font() const override;
    void geui_setFont(const GEUIFont& font) override;
    bool geui_secureTextEntry() const override { return secureTextEntry_; }
    void geui_setSecureTextEntry(bool secure) override { setSecureTextEntry(secure); }
    void geui_setDelegate(TextFieldDelegate* delegate) override { setDelegate(delegate); }

  private:
    void showText();
    void showPlaceholder();
    void restartBlink() { cursorShowingTime_ = 1.0f; }
    void setEditedText(const std::string& text);

    TextFieldDelegate* delegate_ = nullptr;  // not owned
    long charCount_ = 0;
    std::string inputText_;
    std::string placeholder_;
    Color4B placeholderColor_ = Color4B(127, 127, 127, 255);
    Color4B colorText_ = Color4B(255, 255, 255, 255);
    bool secureTextEntry_ = false;
    std::string passwordStyleText_ = "\xE2\x80\xA2";  // U+2022 bullet
    bool cursorEnabled_ = false;
    size_t cursorPosition_ = 0;
    char cursorChar_ = '|';
    float cursorShowingTime_ = 0;
    bool attached_ = false;
};

}  // namespace engine
