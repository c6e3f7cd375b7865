/*
 * Runs an editable label: text arrives through the input-method callbacks, a delegate may refuse
 * attaching, detaching, insertion and backward deletion, and the label is redrawn from the stored
 * text. inputText_ holds the real text, while the label shows a derived string: the text or its
 * mask, with the cursor spliced in, or the placeholder. Edits and cursor moves end in setString,
 * which rebuilds that string. Cursor positions and charCount_ count UTF-8 characters, not bytes.
 * With a cursor, an edit must update charCount_ before setString runs, since a differing count
 * there sends the cursor to the end.
 */
#include "engine/scene/TextFieldTTF.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/core/FileUtils.h"
#include "engine/core/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"

namespace engine {
namespace {

// True for bytes of the form 10xxxxxx, which follow a lead byte: 0xA9 masked with 0xC0 gives 0x80,
// while the lead byte 0xC3 gives 0xC0.
bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// UTF-8 characters counted by their lead bytes, which also tolerates broken sequences.
long characterCount(const std::string& text) {
    return static_cast<long>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isContinuationByte(c); }));
}

// Groups each lead byte with the continuation bytes after it, so "aé" (3 bytes) gives two entries.
// A stray continuation byte at the start opens an entry of its own, because back() on an empty
// vector is undefined.
std::vector<std::string> splitCharacters(const std::string& text) {
    std::vector<std::string> characters;
    for (char c : text) {
        if (!isContinuationByte(c) || characters.empty())
            characters.emplace_back();
        characters.back().push_back(c);
    }
    return characters;
}

std::string join(const std::vector<std::string>& characters) {
    std::string text;
    for (const std::string& c : characters)
        text += c;
    return text;
}

}  // namespace

// Returns an autoreleased field, or null when allocation or initialisation fails. A caller that
// keeps the field must retain it.
TextFieldTTF* TextFieldTTF::textFieldWithPlaceholder(const std::string& placeholder,
                                                     const std::string& fontName, float fontSize) {
    auto* field = new (std::nothrow) TextFieldTTF();
    if (field && field->initWithPlaceholder(placeholder, fontName, fontSize)) {
        field->autorelease();
        return field;
    }
    delete field;
    return nullptr;
}

TextFieldTTF* TextFieldTTF::textFieldWithPlaceholder(const std::string& placeholder, const Size& dimensions,
                                                     TextHAlignment alignment, const std::string& fontName,
                                                     float fontSize) {
    TextFieldTTF* field = textFieldWithPlaceholder(placeholder, fontName, fontSize);
    if (field) {
        field->setDimensions(dimensions.width, dimensions.height);
        field->setAlignment(alignment, TextVAlignment::CENTER);
    }
    return field;
}

TextFieldTTF::TextFieldTTF() : Label(TextHAlignment::LEFT, TextVAlignment::TOP) {}

TextFieldTTF::~TextFieldTTF() = default;

bool TextFieldTTF::initWithPlaceholder(const std::string& placeholder, const std::string& fontName,
                                       float fontSize) {
    placeholder_ = placeholder;
    FileUtils* files = FileUtils::getInstance();
    bool trueType = false;
    if (files && !fontName.empty() && files->isFileExist(fontName))
        trueType = setTrueTypeConfig(TrueTypeConfig(fontName, fontSize));
    // Reached with no such file, an empty name, or a file that exists but fails to load; the same
    // name is then used as a system font name.
    if (!trueType) {
        setSystemFontName(fontName);
        setSystemFontSize(fontSize);
    }
    showPlaceholder();
    return true;
}

bool TextFieldTTF::attachWithIME() {
    RefPtr<TextFieldTTF> hold(this);  // the delegate may close the field's panel
    // The keyboard is opened only once the attachment has been accepted. Without a GL view the
    // field still attaches and the result is still true.
    if (!IMEDelegate::attachWithIME())
        return false;
    if (GLView* view = Director::getInstance()->getOpenGLView())
        view->setIMEKeyboardState(true);
    return true;
}

bool TextFieldTTF::detachWithIME() {
    RefPtr<TextFieldTTF> hold(this);  // the delegate may close the field's panel
    if (!IMEDelegate::detachWithIME())
        return false;
    if (GLView* view = Director::getInstance()->getOpenGLView())
        view->setIMEKeyboardState(false);
    return true;
}

bool TextFieldTTF::canAttachWithIME() {
    return !delegate_ || !delegate_->refusesAttach(this);
}

bool TextFieldTTF::canDetachWithIME() {
    return !delegate_ || !delegate_->refusesDetach(this);
}

void TextFieldTTF::didAttachWithIME() {
    if (attached_)
        return;
    // Set before setString, which draws the cursor only while attached_ is true.
    attached_ = true;
    if (cursorEnabled_) {
        cursorPosition_ = static_cast<size_t>(charCount_);
        restartBlink();
    }
    setString(inputText_);
}

void TextFieldTTF::didDetachWithIME() {
    if (!attached_)
        return;
    attached_ = false;
    // Redrawn after attached_ is cleared, so the cursor disappears and an empty field shows its
    // placeholder again.
    setString(inputText_);
}

// Takes the text up to the first newline and drops the rest: "ab", newline, "cd" inserts "ab" and
// then ends the editing. If the delegate refuses "ab", the method returns at once and the newline
// is not acted on either. Text that starts with a newline inserts nothing.
void TextFieldTTF::insertText(const char* text, size_t length) {
    RefPtr<TextFieldTTF> hold(this);  // the delegate may close the field's panel
    std::string insert(text, length);
    const size_t newline = insert.find('\n');
    if (newline != std::string::npos)
        insert.resize(newline);
    if (!insert.empty()) {
        if (delegate_ && delegate_->refusesInsert(this, insert.c_str(), insert.size()))
            return;
        const long count = characterCount(insert);
        // Count and cursor are advanced before the text is set. With "xy" and the cursor at 1,
        // inserting "ab" makes charCount_ 4 and the cursor 3; setString then also counts 4 and
        // leaves the cursor at 3.
        charCount_ += count;
        if (cursorEnabled_) {
            std::vector<std::string> characters = splitCharacters(inputText_);
            const size_t at = std::min(cursorPosition_, characters.size());
            // The whole insertion goes in as one element. It need not be split, because join only
            // concatenates the bytes in order.
            characters.insert(characters.begin() + static_cast<ptrdiff_t>(at), insert);
            if (cursorPosition_ + static_cast<size_t>(count) <= static_cast<size_t>(charCount_)) {
                cursorPosition_ += static_cast<size_t>(count);
                restartBlink();
            }
            setEditedText(join(characters));
        } else {
            setEditedText(inputText_ + insert);
        }
    }
    if (newline == std::string::npos)
        return;
    // A newline ends the editing, unless the delegate takes it.
    if (delegate_ && delegate_->refusesInsert(this, "\n", 1))
        return;
    detachWithIME();
}

void TextFieldTTF::deleteBackward() {
    RefPtr<TextFieldTTF> hold(this);  // the delegate may close the field's panel
    const size_t length = inputText_.size();
    if (length == 0)
        return;
    // A cursor at the start has nothing before it to delete.
    if (cursorEnabled_ && cursorPosition_ == 0)
        return;
    // Counts the bytes of the last character by walking back over continuation bytes: in "aé" the
    // walk passes one of them and stops at the lead byte, so n is 2.
    size_t n = 1;
    for (size_t i = length - 1; i > 0 && isContinuationByte(inputText_[i]); --i)
        ++n;
    if (delegate_ && delegate_->refusesDelete(this, inputText_.data() + length - n, n))
        return;
    // The text is a single character, so text, count and cursor are reset without splitting.
    if (n >= length) {
        inputText_.clear();
        charCount_ = 0;
        if (cursorEnabled_) {
            cursorPosition_ = 0;
            restartBlink();
        }
        setEditedText(std::string());
        return;
    }
    if (!cursorEnabled_) {
        setEditedText(inputText_.substr(0, length - n));
        return;
    }
    // Stepping back first makes cursorPosition_ the index of the character to erase: with the
    // cursor at 2 in "abc" it becomes 1, and "b" goes.
    --cursorPosition_;
    restartBlink();
    std::vector<std::string> characters = splitCharacters(inputText_);
    if (cursorPosition_ < characters.size())
        characters.erase(characters.begin() + static_cast<ptrdiff_t>(cursorPosition_));
    charCount_ = static_cast<long>(characters.size());
    setEditedText(join(characters));
}

// Without a cursor no key is handled here, Escape included. Cursor moves pass the unchanged text
// to setString, which splices the cursor in at its new place.
void TextFieldTTF::handleEditingKey(int keyCode) {
    RefPtr<TextFieldTTF> hold(this);  // the delegate may close the field's panel
    if (!cursorEnabled_)
        return;
    switch (keyCode) {
        case kKeyEscape:
            detachWithIME();
            break;
        case kKeyHome:
        case kKeyKeypadHome:
            cursorPosition_ = 0;
            restartBlink();
            setString(inputText_);
            break;
        case kKeyDelete:
        case kKeyKeypadDelete:
            // Forward delete erases the character at the cursor, and the cursor stays put. At the
            // end of the text there is no such character, so nothing happens.
            if (cursorPosition_ < static_cast<size_t>(charCount_)) {
                std::vector<std::string> characters = splitCharacters(inputText_);
                if (cursorPosition_ < characters.size())
                    characters.erase(characters.begin() + static_cast<ptrdiff_t>(cursorPosition_));
                restartBlink();
                charCount_ = static_cast<long>(characters.size());
                setEditedText(join(characters));
            }
            break;
        case kKeyEnd:
            cursorPosition_ = static_cast<size_t>(charCount_);
            restartBlink();
            setString(inputText_);
            break;
        case kKeyLeftArrow:
            if (cursorPosition_ > 0) {
                --cursorPosition_;
                restartBlink();
                setString(inputText_);
            }
            break;
        case kKeyRightArrow:
            if (cursorPosition_ < static_cast<size_t>(charCount_)) {
                ++cursorPosition_;
                restartBlink();
                setString(inputText_);
            }
            break;
        default:
            break;
    }
}

void TextFieldTTF::setEditedText(const std::string& text) {
    setString(text);
}

// Stores the text and rebuilds what the label shows. The old charCount_ tells a replaced text from
// an edit that has already placed the cursor, so the new count is written last. A replacement of
// equal length also keeps the cursor.
void TextFieldTTF::setString(const std::string& value) {
    const std::string text = value;  // value may be inputText_ itself
    std::string display;
    long count = 0;
    if (!text.empty()) {
        inputText_ = text;
        display = text;
        count = characterCount(text);
        if (secureTextEntry_) {
            // The mask is repeated once per character, not per byte, so "aé" shows two bullets
            // with the default mask.
            display.clear();
            for (long i = 0; i < count; ++i)
                display += passwordStyleText_;
        }
    } else {
        inputText_.clear();
    }
    if (cursorEnabled_) {
        if (count != charCount_)
            cursorPosition_ = static_cast<size_t>(count);
        Label::removeAllChildrenWithCleanup(false);  // letter sprites are made again
    }
    // An empty field that is attached with its cursor enabled shows the cursor alone instead of
    // the placeholder.
    if (!inputText_.empty() || (cursorEnabled_ && attached_)) {
        if (cursorEnabled_ && attached_) {
            // The braces select the character-list constructor. Parentheses would read '\b' as a
            // count and give eight copies of cursorChar_.
            const std::string cursor{'\b', cursorChar_};
            if (display.empty()) {
                display = cursor;
            } else {
                std::vector<std::string> characters = splitCharacters(display);
                // Inserting beyond end() is undefined, so the position is limited to the displayed
                // characters.
                const size_t at = std::min(cursorPosition_, characters.size());
                characters.insert(characters.begin() + static_cast<ptrdiff_t>(at), cursor);
                display = join(characters);
            }
        }
        Label::setTextColor(colorText_);
        Label::setString(display);
    } else {
        showPlaceholder();
    }
    charCount_ = count;
}

void TextFieldTTF::showPlaceholder() {
    Label::setTextColor(placeholderColor_);
    Label::setString(placeholder_);
}

// The colour is stored in any case but applied at once only to typed text, so a visible
// placeholder keeps its own colour. setString applies the stored colour later.
void TextFieldTTF::setTextColor(const Color4B& color) {
    colorText_ = color;
    if (!inputText_.empty())
        Label::setTextColor(color);
}

void TextFieldTTF::setPlaceholderColor(const Color3B& color) {
    setPlaceholderColor(Color4B(color, 255));
}

void TextFieldTTF::setPlaceholderColor(const Color4B& color) {
    placeholderColor_ = color;
    if (inputText_.empty())
        Label::setTextColor(color);
}

void TextFieldTTF::setPlaceholder(const std::string& text) {
    placeholder_ = text;
    if (inputText_.empty())
        showPlaceholder();
}

void TextFieldTTF::setSecureTextEntry(bool secure) {
    if (secure == secureTextEntry_)
        return;
    secureTextEntry_ = secure;
    setString(inputText_);
}

void TextFieldTTF::setSecureCharacter(const std::string& character) {
    // An empty mask would make secure text invisible, so it is ignored and the old mask stays.
    if (character.empty() || character == passwordStyleText_)
        return;
    passwordStyleText_ = character;
    setString(inputText_);
}

void TextFieldTTF::setCursorEnabled(bool enabled) {
    if (cursorEnabled_ == enabled)
        return;
    cursorEnabled_ = enabled;
    cursorPosition_ = static_cast<size_t>(charCount_);
    setString(inputText_);
}

// Accepts 0 up to and including charCount_, the place after the last character. Larger values are
// ignored, not clamped: with 4 characters, 4 is taken and 5 changes nothing.
void TextFieldTTF::setCursorPosition(size_t position) {
    if (!cursorEnabled_ || position > static_cast<size_t>(charCount_))
        return;
    cursorPosition_ = position;
    restartBlink();
    setString(inputText_);
}

void TextFieldTTF::setCursorChar(char character) {
    if (cursorChar_ == character)
        return;
    cursorChar_ = character;
    setString(inputText_);
}

void TextFieldTTF::update(float delta) {
    if (!cursorEnabled_ || !attached_)
        return;
    // restartBlink sets the time to 1, so the cursor stays visible for a second after an action.
    // From then on the time falls below -0.5 and jumps to 0.5, giving about half a second hidden
    // and half a second shown.
    cursorShowingTime_ -= delta;
    if (cursorShowingTime_ < -0.5f)
        cursorShowingTime_ = 0.5f;
    // The cursor is the letter after its no-advance mark.
    if (Sprite* cursor = getLetter(static_cast<int>(cursorPosition_) + 1)) {
        // With the cursor at 2, "abcd" is displayed as a, b, mark, cursor, c, d, so the cursor is
        // letter 3.
        cursor->setOpacity(cursorShowingTime_ >= 0 ? 255 : 0);
        cursor->setDirty(true);
    }
}

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // The delegate may close the field's panel: the field lives through the visit, and one taken
    // out of the tree (or hidden) meanwhile is not drawn.
    const RefPtr<TextFieldTTF> hold = holdWhileAlive(this);
    if (delegate_) {
        // Kept for comparison after the call, so that a move to another parent stops the drawing
        // just as a removal does.
        Node* parent = getParent();
        if (delegate_->drawsInstead(this, renderer, parentTransform, parentFlags))
            return;
        if (getParent() != parent || !isVisible())
            return;
    }
    Label::visit(renderer, parentTransform, parentFlags);
}

GEUIFont TextFieldTTF::geui_font() const {
    if (getFontKind() == FontKind::TTF)
        return {getTrueTypeConfig().fontFilePath, getTrueTypeConfig().fontSize};
    return {getSystemFontName(), getSystemFontSize()};
}

void TextFieldTTF::geui_setFont(const GEUIFont& font) {
    // As when the field is made: a TrueType file when one of that name exists, else a system font.
    FileUtils* files = FileUtils::getInstance();
    // A file that exists but cannot be set as a TrueType font falls through to the system font
    // below.
    if (files && !font.name.empty() && files->isFileExist(font.name) &&
        setTrueTypeConfig(TrueTypeConfig(font.name, font.size)))
        return;
    setSystemFontName(font.name);
    setSystemFontSize(font.size);
}

}  // namespace engine
