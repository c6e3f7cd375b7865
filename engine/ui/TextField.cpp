/*
 * Takes typed text in a renderer and reports the editing to listeners from a widget around it. The
 * renderer limits the length, draws the password mask and, once it has entered a scene, acts as
 * its own delegate. Its delegate callbacks do no more than raise flags and answer whether to
 * refuse. The widget's update turns those flags into events, so listeners run from there and not
 * in the middle of an edit. Setters on the widget change the renderer and refit the widget's size.
 */
#include "engine/ui/TextField.h"

#include <new>

#include "engine/core/FileUtils.h"
#include "engine/core/RefPtr.h"
#include "engine/core/StringUtils.h"
#include "engine/ui/UIHelper.h"

namespace engine::ui {

namespace {

// Invalid UTF-8 counts as 0 characters (and is therefore never cut).
int characters(const std::string& text) {
    return getUtf8CharacterCount(text);
}

// A lone line feed is handled apart from text: it skips the length limit and raises no insertFlag.
bool isLineFeed(const char* text, size_t length) {
    return length == 1 && text[0] == '\n';
}

}  // namespace

// ---- renderer ----

UICCTextField* UICCTextField::create(const std::string& placeholder, const std::string& fontName,
                                     float fontSize) {
    auto* field = new (std::nothrow) UICCTextField();
    if (field && field->initWithPlaceholder("", fontName, fontSize)) {
        field->autorelease();
        // The field is initialised with an empty string, and the placeholder is set on its own
        // afterwards if there is one.
        if (!placeholder.empty())
            field->setPlaceholder(placeholder);
        return field;
    }
    delete field;
    return nullptr;
}

// Until it runs in a scene the field has no delegate, so nothing is recorded.
void UICCTextField::onEnter() {
    const RefPtr<UICCTextField> hold = holdWhileAlive(this);  // the callbacks below may remove it
    TextFieldTTF::onEnter();
    setDelegate(this);
}

// Returning false allows the action. Attaching, detaching and deleting are always allowed here and
// just recorded; an insertion is refused when the limit is enabled and already reached.
bool UICCTextField::refusesAttach(TextFieldTTF*) {
    attachFlag = true;
    return false;
}

bool UICCTextField::refusesDetach(TextFieldTTF*) {
    detachFlag = true;
    return false;
}

bool UICCTextField::refusesInsert(TextFieldTTF*, const char* text, size_t length) {
    if (isLineFeed(text, length))
        return false;
    insertFlag = true;
    return maxLengthEnabled_ && maxLength_ <= getCharCount();
}

bool UICCTextField::refusesDelete(TextFieldTTF*, const char*, size_t) {
    deleteFlag = true;
    return false;
}

// Input is cut to the room left, counted in characters and not bytes. With a limit of 5 and 3
// characters present, typing 4 more keeps the first 2.
void UICCTextField::insertText(const char* text, size_t length) {
    std::string input(text, length);
    if (!isLineFeed(text, length) && maxLengthEnabled_) {
        const int current = characters(getInputText());
        if (current >= maxLength_) {
            // Nothing is added at the limit, but a secure field still has its mask drawn again.
            if (isSecureTextEntry())
                setPasswordText(getInputText());
            return;
        }
        const int added = characters(input);
        if (current + added > maxLength_)
            input = Helper::getUtf8Substring(input, 0, maxLength_ - current);
    }
    TextFieldTTF::insertText(input.data(), input.size());
    // The base class receives the real characters, so the mask has to be put back over the label
    // after each insertion.
    if (isSecureTextEntry() && getCharCount() > 0)
        setPasswordText(getInputText());
}

void UICCTextField::deleteBackward() {
    TextFieldTTF::deleteBackward();
    // With no characters left the mask is skipped, as it would set the label to an empty string.
    if (getCharCount() > 0 && isSecureTextEntry())
        setPasswordText(getInputText());
}

// Repeats the mask string once per character, up to the limit: three characters with "*" give
// "***". The qualified call at the end goes straight to the label's setter, past any override in
// the text field classes.
void UICCTextField::setPasswordText(const std::string& text) {
    int count = characters(text);
    if (maxLengthEnabled_ && count > maxLength_)
        count = maxLength_;
    std::string mask;
    const std::string bullet = getSecureCharacter();
    for (int i = 0; i < count; ++i)
        mask += bullet;
    Label::setString(mask);
}

// ---- widget ----

TextField* TextField::create() {
    auto* field = new (std::nothrow) TextField();
    if (field && field->init()) {
        field->autorelease();
        return field;
    }
    delete field;
    return nullptr;
}

bool TextField::init() {
    if (!Widget::init())
        return false;
    setTouchEnabled(true);
    return true;
}

void TextField::initRenderer() {
    textFieldRenderer_ = UICCTextField::create("input words here", "Thonburi", 20);
    addProtectedChild(textFieldRenderer_, -1, -1);
}

void TextField::onEnter() {
    const RefPtr<TextField> hold = holdWhileAlive(this);  // the callbacks below may remove it
    Widget::onEnter();
    // update is what sends the events, so without this the renderer's flags would stay raised and
    // listeners would hear nothing.
    scheduleUpdate();
}

// The mark is set even if the widget's size stays the same, because the renderer inside may still
// need new dimensions.
void TextField::refit() {
    textFieldRendererAdaptDirty_ = true;
    updateContentSizeWithRendererSize(textFieldRenderer_->getContentSize());
}

void TextField::setFontName(const std::string& name) {
    FileUtils* files = FileUtils::getInstance();
    if (files && !name.empty() && files->isFileExist(name)) {
        TrueTypeConfig config = textFieldRenderer_->getTrueTypeConfig();
        config.fontFilePath = name;
        config.fontSize = static_cast<float>(fontSize_);
        (void)textFieldRenderer_->setTrueTypeConfig(config);
        fontType_ = Text::Type::TTF;
    } else {
        textFieldRenderer_->setSystemFontName(name);
        // Reads the old type, so it has to come before the assignment below.
        if (fontType_ == Text::Type::TTF)
            textFieldRenderer_->markSystemFontDirty();
        fontType_ = Text::Type::SYSTEM;
    }
    fontName_ = name;
    refit();
}

void TextField::setFontSize(int size) {
    if (fontType_ == Text::Type::SYSTEM) {
        textFieldRenderer_->setSystemFontSize(static_cast<float>(size));
    } else {
        TrueTypeConfig config = textFieldRenderer_->getTrueTypeConfig();
        config.fontSize = static_cast<float>(size);
        (void)textFieldRenderer_->setTrueTypeConfig(config);
    }
    fontSize_ = size;
    refit();
}

void TextField::setPlaceHolder(const std::string& text) {
    textFieldRenderer_->setPlaceholder(text);
    refit();
}

// The limit is applied here because the plain path does not pass through insertText.
void TextField::setString(const std::string& text) {
    std::string value = text;
    if (textFieldRenderer_->isMaxLengthEnabled() && characters(text) > textFieldRenderer_->getMaxLength())
        value = Helper::getUtf8Substring(text, 0, textFieldRenderer_->getMaxLength());
    if (textFieldRenderer_->isSecureTextEntry()) {
        textFieldRenderer_->setPasswordText(value);
        // Emptied first because insertText adds to what is there. With a limit of 5 and "abc"
        // still present, only two characters of "hello" would get in.
        textFieldRenderer_->setString("");
        textFieldRenderer_->insertText(value.data(), value.size());
    } else {
        textFieldRenderer_->setString(value);
    }
    refit();
}

void TextField::setMaxLength(int length) {
    textFieldRenderer_->setMaxLength(length);
    // Setting the current text again cuts it to the new limit, if the limit is enabled: "abcdef"
    // with 4 becomes "abcd".
    setString(textFieldRenderer_->getString());
}

// A null style is passed on as an empty string. Setting the text again redraws the mask of a
// secure field in the new style.
void TextField::setPasswordStyleText(const char* styleText) {
    textFieldRenderer_->setSecureCharacter(styleText ? styleText : "");
    setString(textFieldRenderer_->getString());
}

// Hit testing is the widget's own rectangle (the stored touch size is not used).
bool TextField::hitTest(const Vec2& point, const Camera* camera, Vec3* hitPoint) const {
    return Widget::hitTest(point, camera, hitPoint);
}

bool TextField::onTouchBegan(Touch* touch, Event* event) {
    // Keeps the field alive to the end of the method, even if a listener run by the base call or
    // the focus change releases it.
    RefPtr<TextField> hold(this);
    const bool pass = Widget::onTouchBegan(touch, event);
    // A hit starts keyboard input and a miss ends it; the return value is the base class's answer
    // in both cases.
    if (hit_) {
        if (isFocusEnabled())
            requestFocus();
        textFieldRenderer_->attachWithIME();
    } else {
        didNotSelectSelf();
    }
    return pass;
}

void TextField::didNotSelectSelf() {
    textFieldRenderer_->detachWithIME();
}

Size TextField::getAutoRenderSize() {
    Size size = textFieldRenderer_->getContentSize();
    if (ignoreSize_)
        return size;
    // Lifts the dimensions to measure the text freely, then gives the renderer the widget's box.
    textFieldRenderer_->setDimensions(0, 0);
    size = textFieldRenderer_->getContentSize();
    textFieldRenderer_->setDimensions(getContentSize().width, getContentSize().height);
    return size;
}

// Each flag is cleared before its event goes out, so one raised again by a listener is not lost. A
// DETACH listener that attaches again gets ATTACH in the same pass, while an ATTACH listener that
// detaches gets DETACH on the next update. Flags do not count: several insertions between two
// updates send one INSERT.
void TextField::update(float) {
    RefPtr<TextField> hold(this);  // a listener may close the field's panel
    if (textFieldRenderer_->detachFlag) {
        textFieldRenderer_->detachFlag = false;
        sendEvent(EventType::DETACH);
    }
    if (textFieldRenderer_->attachFlag) {
        textFieldRenderer_->attachFlag = false;
        sendEvent(EventType::ATTACH);
    }
    if (textFieldRenderer_->deleteFlag) {
        textFieldRenderer_->deleteFlag = false;
        // The size is updated before the event, so the listener sees the widget already refitted.
        refit();
        sendEvent(EventType::DELETE);
    }
    if (textFieldRenderer_->insertFlag) {
        textFieldRenderer_->insertFlag = false;
        refit();
        sendEvent(EventType::INSERT);
    }
}

// A raised flag counts as busy because its event still waits for update. The null test allows the
// question before the renderer exists.
bool TextField::isUpdateBusy() const {
    const UICCTextField* r = textFieldRenderer_;
    return (r && (r->attachFlag || r->detachFlag || r->insertFlag || r->deleteFlag)) ||
           componentsUpdateBusy();
}

void TextField::sendEvent(EventType event) {
    // Needed because the first callback may release the field, and the second is still read from
    // it afterwards.
    RefPtr<TextField> hold(this);
    // Copies run: a callback may set another in its place.
    if (const auto callback = eventCallback_)
        callback(this, event);
    if (const auto callback = Widget::eventCallback_)
        callback(this, static_cast<int>(event));
}

Node* TextField::getVirtualRenderer() {
    return textFieldRenderer_;
}

Size TextField::getVirtualRendererSize() const {
    return textFieldRenderer_->getContentSize();
}

void TextField::onSizeChanged() {
    Widget::onSizeChanged();
    textFieldRendererAdaptDirty_ = true;
}

// The renderer is never scaled here. A custom box is handed over as its dimensions, and a 200 by
// 40 box places it at (100, 20).
void TextField::adaptRenderers() {
    if (!textFieldRendererAdaptDirty_)
        return;
    const Size& box = getContentSize();
    if (!ignoreSize_)
        textFieldRenderer_->setDimensions(box.width, box.height);
    textFieldRenderer_->setPosition(Vec2(box.width * 0.5f, box.height * 0.5f));
    textFieldRendererAdaptDirty_ = false;
}

Widget* TextField::createCloneInstance() {
    return TextField::create();
}

// The order matters. The size comes before the font name, because a font file's config is built
// from fontSize_. The string is set again once the limit is known, so that it is cut to it.
// Password mode comes before the style, whose setter then redraws the mask.
void TextField::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TextField*>(widget);
    if (!model)
        return;
    UICCTextField* from = model->textFieldRenderer_;
    setString(from->getString());
    setPlaceHolder(from->getPlaceholder());
    setFontSize(model->fontSize_);
    setFontName(model->fontName_);
    textFieldRenderer_->setMaxLengthEnabled(from->isMaxLengthEnabled());
    textFieldRenderer_->setMaxLength(from->getMaxLength());
    setString(textFieldRenderer_->getString());
    setPasswordEnabled(from->isSecureTextEntry());
    setPasswordStyleText(model->getPasswordStyleText().c_str());
    // Copied after the setters so that the model's values are the ones that remain. An event still
    // pending on the model becomes pending on the copy too.
    textFieldRenderer_->attachFlag = from->attachFlag;
    textFieldRenderer_->detachFlag = from->detachFlag;
    textFieldRenderer_->insertFlag = from->insertFlag;
    textFieldRenderer_->deleteFlag = from->deleteFlag;
    eventCallback_ = model->eventCallback_;
    // The base class has a callback of the same name, so it needs the qualifier and a copy of its
    // own.
    Widget::eventCallback_ = model->Widget::eventCallback_;
}

}  // namespace engine::ui
