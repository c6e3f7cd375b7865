/*
 * Fills character-map texts and text-entry fields from a layout, and packs their authoring XML
 * into csb option tables. What createOptionsWithFlatBuffers writes is what setPropsWithFlatBuffers
 * later reads, so the two must agree on fields and meaning. The order of calls differs by form.
 * JSON sets the common widget properties first and the colours last. Binary records are walked
 * between captureBasicProperties and applyBasicProperties. The csb path sets the reader's own
 * properties first, then the common ones, then the content-size mode, which therefore has the last
 * word.
 */
#include "engine/layouts/TextInputReaders.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "engine/core/FileUtils.h"
#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/layouts/GUIReader.h"
#include "engine/layouts/JsonDictionaryHelper.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/LocalizationManager.h"
#include "engine/layouts/OlderFormSupport.h"
#include "engine/layouts/XmlReading.h"
#include "engine/scene/Label.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/TextField.h"

namespace authoring {

using older::byteOf;
using older::json;
using older::keyIs;

namespace {

// An empty path is turned down before the file system is asked, and a null FileUtils instance
// counts as "no such file".
bool inputFileExists(const std::string& path) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    return !path.empty() && files != nullptr && files->isFileExist(path);
}

// FlatBuffers returns a null pointer for a string that was not stored. Callers here pass the
// accessor's result straight in and leave that case to layoutString.
std::string inputTextOf(const flatbuffers::String* text) {
    return layoutString(text);
}

}  // namespace

// --- TextAtlasReader --------------------------------------------------------------------------

void TextAtlasReader::setPropsFromJsonDictionary(engine::ui::Widget* widget,
                                                 const rapidjson::Value& options) {
    // The common properties are applied before the cast below is tested, so a widget that is not a
    // TextAtlas still receives them, and the colours at the end as well.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* atlas = dynamic_cast<engine::ui::TextAtlas*>(widget);
    // The image path is joined to this directory by plain concatenation: "ui/" and "digits.png"
    // give "ui/digits.png", so the directory has to bring its own trailing separator.
    const std::string directory = GUIReader::getInstance()->getFilePath();
    const rapidjson::Value& image = json()->getSubDictionary(options, "charMapFileData");
    const std::string imagePath = json()->getStringValue(image, "path", "");
    // setProperty replaces text, image, cell size and first character together, so a refused image
    // also leaves the text unset. Without itemWidth and itemHeight the cells are 24 by 32.
    if (atlas && json()->getIntValue(image, "resourceType", 0) == 0 &&
        (imagePath.empty() || acceptsLayoutFile("TextReader", imagePath))) {
        // Only a file of its own can be a glyph image; a sprite-sheet frame is never applied.
        atlas->setProperty(json()->getStringValue(options, "stringValue", "12345678"), directory + imagePath,
                           json()->getIntValue(options, "itemWidth", 24),
                           json()->getIntValue(options, "itemHeight", 32),
                           json()->getStringValue(options, "startCharMap", ""));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

// The values are gathered in locals during the walk and applied once after it, because setProperty
// needs all five together while the record delivers them one key at a time, in its own order.
void TextAtlasReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                                         const BinaryLayoutNode* options) {
    if (widget == nullptr || document == nullptr || options == nullptr) {
        return;
    }
    // Must come before the walk, with applyBasicProperties as its counterpart after it; every
    // early return is above this line, so the pair is never left half done.
    captureBasicProperties(widget);
    std::string text;
    std::string imageFile;
    std::string firstCharacter;
    int resourceType = 0;
    float cellWidth = 0.0f;
    float cellHeight = 0.0f;
    older::walkBinary(this, widget, document, options,
                      [&](const BinaryLayoutNode* child, const char* key, const char* value) {
                          if (keyIs(key, "stringValue")) {
                              text = value;
                          } else if (keyIs(key, "charMapFileData")) {
                              // The resource type sits in the child at index 2 of the image entry.
                              // The child may be absent, in which case an empty text is converted
                              // instead of following a null pointer.
                              const BinaryLayoutNode* typeNode = child->child(document, 2);
                              resourceType = textToInt(typeNode ? typeNode->getValue(document) : "");
                              // The type has to be known by now, since the path is resolved
                              // according to it.
                              imageFile = resolveResourcePath(document, child, resourceType);
                          } else if (keyIs(key, "itemWidth")) {
                              cellWidth = textToFloat(value);
                          } else if (keyIs(key, "itemHeight")) {
                              cellHeight = textToFloat(value);
                          } else if (keyIs(key, "startCharMap")) {
                              firstCharacter = value;
                          }
                      });
    // A record without the image, or without cell sizes, gets type 0 with cells of 0 by 0.
    auto* atlas = dynamic_cast<engine::ui::TextAtlas*>(widget);
    if (atlas && resourceType == 0) {
        // Cell sizes are read as floats and cut to whole pixels here, not rounded: "18.9" becomes
        // 18.
        atlas->setProperty(text, imageFile, static_cast<int>(cellWidth), static_cast<int>(cellHeight),
                           firstCharacter);
    }
    applyBasicProperties(widget);
}

// Starts from defaults and lets each known attribute replace one. A null element skips the loop
// and keeps the defaults, and unknown attributes are ignored.
flatbuffers::Offset<flatbuffers::Table> TextAtlasReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // FlatBuffers cannot build one table or string inside another that is still open. The node
    // options, the resource and the strings are therefore finished first, and only their offsets
    // go into the final table.
    auto nodeOptions = buildWidgetOptions(objectData, builder);
    std::string text = "0123456789";
    std::string firstCharacter;
    int cellWidth = 0;
    int cellHeight = 0;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a;
         a = a->Next()) {
        if (keyIs(a->Name(), "LabelText")) {
            text = a->Value();
        } else if (keyIs(a->Name(), "StartChar")) {
            firstCharacter = a->Value();
        } else if (keyIs(a->Name(), "CharWidth")) {
            cellWidth = xml::toInt(a->Value());
        } else if (keyIs(a->Name(), "CharHeight")) {
            cellHeight = xml::toInt(a->Value());
        }
    }
    xml::Resource image = xml::resource(xml::child(objectData, "LabelAtlasFileImage_CNB"));
    image.type = 0;  // the glyph image is always a file of its own
    auto imageOffset = xml::writeResource(builder, image, false);
    auto textOffset = builder->CreateString(text);
    auto firstOffset = builder->CreateString(firstCharacter);
    return untypedOffset(CreateTextAtlasOptionsTable(*builder, nodeOptions, imageOffset, textOffset,
                                                     firstOffset, cellWidth, cellHeight));
}

// Applies a csb record to an existing node. A node of another type or a missing table ends the
// call before anything is changed.
void TextAtlasReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* atlas = dynamic_cast<engine::ui::TextAtlas*>(node);
    const auto* options = optionsAs<TextAtlasOptionsTable>(table);
    if (atlas == nullptr || options == nullptr) {
        return;
    }
    if (const ResourceDataTable* image = options->charMapFileData()) {
        const std::string path = inputTextOf(image->path());
        // Text, cell size and first character depend on this test too: when the image is not type
        // 0 or its file is not found, the atlas keeps its former contents and only the common
        // properties below are applied.
        if (image->resourceType() == 0 && layoutFileExists("TextReader", path)) {
            atlas->setProperty(inputTextOf(options->stringValue()), path, options->itemWidth(),
                               options->itemHeight(), inputTextOf(options->startCharMap()));
        }
    }
    // The common properties come from the nested node options and go through the shared
    // WidgetReader instance, not through this reader.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(atlas, asTable(options->nodeOptions()));
    // Set after the common properties so that they cannot undo it: the size follows the glyphs,
    // not the size stored in the layout.
    atlas->ignoreContentAdaptWithSize(true);
}

// Only the widget type is chosen here; creation and the filling of properties are left to
// createAndApply.
engine::Node* TextAtlasReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return createAndApply<engine::ui::TextAtlas>(options);
}

// --- TextFieldReader --------------------------------------------------------------------------

void TextFieldReader::setPropsFromJsonDictionary(engine::ui::Widget* widget,
                                                 const rapidjson::Value& options) {
    // As in the atlas reader, the common properties and the final colours are applied whether or
    // not the widget is a TextField.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* field = dynamic_cast<engine::ui::TextField*>(widget);
    if (field != nullptr) {
        // A record without this key leaves the placeholder as the widget has it, unlike text and
        // font size below, which are overwritten with a default.
        if (json()->checkKeyExist(options, "placeHolder")) {
            field->setPlaceHolder(json()->getStringValue(options, "placeHolder", "input words here"));
        }
        field->setString(json()->getStringValue(options, "text", "Text Tield"));
        field->setFontSize(json()->getIntValue(options, "fontSize", 20));
        // layoutFontName may return an empty name. The lookup below must skip that case, because
        // the candidate would then be the bare directory.
        const std::string name =
            layoutFontName("TextReader", json()->getStringValue(options, "fontName", ""));
        const std::string candidate = GUIReader::getInstance()->getFilePath() + name;
        // A font file beside the layout wins; otherwise the name is passed on unchanged. With
        // directory "ui/" and name "main.ttf", "ui/main.ttf" is used if it exists, else
        // "main.ttf".
        field->setFontName(!name.empty() && inputFileExists(candidate) ? candidate : name);
        // Both keys are required: a width without a height changes nothing.
        if (json()->checkKeyExist(options, "touchSizeWidth") &&
            json()->checkKeyExist(options, "touchSizeHeight")) {
            field->setTouchSize(engine::Size(json()->getFloatValue(options, "touchSizeWidth"),
                                             json()->getFloatValue(options, "touchSizeHeight")));
        }
        bool maxLengthOn = json()->getBooleanValue(options, "maxLengthEnable");
        field->setMaxLengthEnabled(maxLengthOn);
        // The length is read only while the limit is on, so a maxLength in a record with the limit
        // off has no effect. With the limit on and no length given, it is 10.
        if (maxLengthOn) {
            field->setMaxLength(json()->getIntValue(options, "maxLength", 10));
        }
        bool passwordOn = json()->getBooleanValue(options, "passwordEnable");
        field->setPasswordEnabled(passwordOn);
        // The same scheme as for the length: the masking text is applied only in password mode and
        // falls back to "*".
        if (passwordOn) {
            field->setPasswordStyleText(json()->getStringValue(options, "passwordStyleText", "*"));
        }
    }
    setColorPropsFromJsonDictionary(widget, options);
}

// Unlike the atlas, each value goes to the field as soon as its key turns up, so keys that are
// absent from the record leave the field's settings alone.
void TextFieldReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                                         const BinaryLayoutNode* options) {
    auto* field = dynamic_cast<engine::ui::TextField*>(widget);
    if (field == nullptr || document == nullptr || options == nullptr) {
        return;
    }
    captureBasicProperties(widget);
    older::walkBinary(
        this, widget, document, options, [&](const BinaryLayoutNode*, const char* key, const char* value) {
            if (keyIs(key, "placeHolder")) {
                field->setPlaceHolder(value);
            } else if (keyIs(key, "text")) {
                field->setString(value);
            } else if (keyIs(key, "fontSize")) {
                field->setFontSize(textToInt(value));
            } else if (keyIs(key, "fontName")) {
                field->setFontName(layoutFontName("TextReader", value));
            } else if (keyIs(key, "touchSizeWidth")) {
                // Width and height arrive as separate keys, so each one keeps the other half of
                // the current size. From 0 by 0, a width of "120" gives 120 by 0, and a later
                // height of "40" gives 120 by 40. The order of the two keys does not matter.
                field->setTouchSize(engine::Size(textToFloat(value), field->getTouchSize().height));
            } else if (keyIs(key, "touchSizeHeight")) {
                field->setTouchSize(engine::Size(field->getTouchSize().width, textToFloat(value)));
            } else if (keyIs(key, "maxLengthEnable")) {
                // The switch and the length are applied independently here: a length is stored
                // even when the limit is off, which the JSON and csb paths do not do.
                field->setMaxLengthEnabled(textToBool(value));
            } else if (keyIs(key, "maxLength")) {
                field->setMaxLength(textToInt(value));
            } else if (keyIs(key, "passwordEnable")) {
                field->setPasswordEnabled(textToBool(value));
            } else if (keyIs(key, "passwordStyleText")) {
                field->setPasswordStyleText(value);
            }
        });
    applyBasicProperties(widget);
}

// Writes the table that setPropsWithFlatBuffers reads. The locals hold the value used for each
// attribute the element lacks, such as font size 20 and a maximum length of 10.
flatbuffers::Offset<flatbuffers::Table> TextFieldReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = buildWidgetOptions(objectData, builder);
    std::string placeHolder = "Text Field";
    std::string text;
    std::string fontName;
    int fontSize = 20;
    bool maxLengthOn = false;
    int maxLength = 10;
    bool passwordOn = false;
    std::string passwordStyle = "*";
    bool customSize = false;
    bool localized = false;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a;
         a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        if (keyIs(name, "PlaceHolderText"))
            placeHolder = value;
        else if (keyIs(name, "LabelText"))
            text = value;
        else if (keyIs(name, "IsLocalized"))
            localized = xml::flag(value);
        else if (keyIs(name, "FontSize"))
            fontSize = xml::toInt(value);
        else if (keyIs(name, "FontName"))
            fontName = value;
        else if (keyIs(name, "MaxLengthEnable"))
            maxLengthOn = xml::flag(value);
        else if (keyIs(name, "MaxLengthText"))
            maxLength = xml::toInt(value);
        else if (keyIs(name, "PasswordEnable"))
            passwordOn = xml::flag(value);
        else if (keyIs(name, "PasswordStyleText"))
            passwordStyle = value;
        else if (keyIs(name, "IsCustomSize"))
            customSize = xml::flag(value);
    }
    xml::Resource font = xml::resource(xml::child(objectData, "FontResource"));
    // The type from the XML is overwritten, so a font is written as a file of its own whatever the
    // element says.
    font.type = 0;
    // The resource and the four strings must be complete before the options table is begun, as
    // FlatBuffers does not allow nested building.
    auto fontOffset = xml::writeResource(builder, font, false);
    auto fontNameOffset = builder->CreateString(fontName);
    auto textOffset = builder->CreateString(text);
    auto placeHolderOffset = builder->CreateString(placeHolder);
    auto passwordOffset = builder->CreateString(passwordStyle);
    return untypedOffset(CreateTextFieldOptionsTable(
        *builder, nodeOptions, fontOffset, fontNameOffset, fontSize, textOffset, placeHolderOffset,
        passwordOn, passwordOffset, maxLengthOn, maxLength, 0, 0, customSize, localized));
}

// Applies the field's own values first, then the common ones, and finally the sizing, which
// depends on both.
void TextFieldReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* field = dynamic_cast<engine::ui::TextField*>(node);
    const auto* options = optionsAs<TextFieldOptionsTable>(table);
    if (field == nullptr || options == nullptr) {
        return;
    }
    field->setPlaceHolder(inputTextOf(options->placeHolder()));
    std::string text = inputTextOf(options->text());
    if (options->isLocalized()) {
        // A localised text shows the first line of its entry.
        text = LocalizationHelper::getCurrentManager()->getLocalizationString(text);
        // Without a line break find returns npos and substr keeps the whole text. For "Name\nHint"
        // it returns 4, which leaves "Name".
        text = text.substr(0, text.find('\n'));
    }
    field->setString(text);
    field->setFontSize(options->fontSize());
    // This is the fallback font; a font resource whose file exists replaces it further down, so
    // the two steps must stay in this order.
    field->setFontName(layoutFontName("TextReader", inputTextOf(options->fontName())));
    field->setMaxLengthEnabled(options->maxLengthEnabled());
    if (options->maxLengthEnabled()) {
        field->setMaxLength(options->maxLength());
    }
    field->setPasswordEnabled(options->passwordEnabled());
    if (options->passwordEnabled()) {
        field->setPasswordStyleText(inputTextOf(options->passwordStyleText()).c_str());
    }
    if (const ResourceDataTable* font = options->fontResource()) {
        const std::string path = inputTextOf(font->path());
        // A font path that is empty or cannot be found leaves the named font from above in place.
        if (layoutFileExists("TextReader", path)) {
            field->setFontName(path);
        }
    }
    WidgetReader::getInstance()->setPropsWithFlatBuffers(field, asTable(options->nodeOptions()));
    field->setUnifySizeEnabled(false);
    // Turns off sizing by content after the common properties have been set, so the field keeps a
    // fixed box for its text.
    field->ignoreContentAdaptWithSize(false);
    if (!field->isIgnoreContentAdaptWithSize()) {
        // Wrapping by character exists only on a Label, so another kind of renderer, or none, is
        // passed over.
        if (auto* label = dynamic_cast<engine::Label*>(field->getVirtualRenderer())) {
            label->setWrapByCharacter(true);
        }
        // The stored size is applied after the sizing mode has been switched. Node options and
        // size can both be absent, and then the current size stays.
        if (options->nodeOptions() && options->nodeOptions()->size()) {
            const auto* size = options->nodeOptions()->size();
            field->setContentSize(engine::Size(size->width(), size->height()));
        }
    }
}

engine::Node* TextFieldReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return createAndApply<engine::ui::TextField>(options);
}

}  // namespace authoring
