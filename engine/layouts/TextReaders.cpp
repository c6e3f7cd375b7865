/*
 * Fills plain and bitmap-font labels from older JSON, older binary records and csb tables, and
 * turns authoring XML into those csb tables. The older forms look for fonts beside the layout,
 * while the csb form uses the stored path as it stands. In the csb path a label's own values go on
 * before the common widget properties, and the sizing mode comes after them. Plain text also
 * guards its node colour around that common step. Alignment numbers pass through a range check
 * before they become enum values.
 */
#include "engine/layouts/TextReaders.h"

#include <tinyxml2.h>

#include <string>

#include "engine/core/FileUtils.h"
#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/layouts/GUIReader.h"
#include "engine/layouts/JsonDictionaryHelper.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/LocalizationManager.h"
#include "engine/layouts/OlderFormSupport.h"
#include "engine/layouts/XmlReading.h"
#include "engine/scene/FontAtlas.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"

namespace authoring {

namespace {

// Answers false for an empty path and for a null FileUtils instance, so callers need no checks of
// their own.
bool fileExists(const std::string& path) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    return !path.empty() && files != nullptr && files->isFileExist(path);
}

// Takes the accessor's result as it is, including the null pointer that FlatBuffers gives for a
// string that was not stored.
std::string textOf(const flatbuffers::String* text) {
    return layoutString(text);
}

// Dereferences the colour without a test, so callers must rule out null first, as the outline,
// shadow and node colour steps do.
engine::Color4B rgbaOf(const OptionColor* color) {
    return engine::Color4B(color->r(), color->g(), color->b(), color->a());
}

// Alignments outside left/centre/right and top/centre/bottom read as left and top.
engine::TextHAlignment horizontalAlignment(int value) {
    // The range test comes before the cast because the number is read from a layout and may be
    // anything: 2 becomes the third alignment, while 3 and -1 become LEFT.
    return value >= 0 && value <= 2 ? static_cast<engine::TextHAlignment>(value)
                                    : engine::TextHAlignment::LEFT;
}
engine::TextVAlignment verticalAlignment(int value) {
    // The same rule for the vertical direction, with TOP as the fallback: 1 is the middle value, 7
    // becomes TOP.
    return value >= 0 && value <= 2 ? static_cast<engine::TextVAlignment>(value)
                                    : engine::TextVAlignment::TOP;
}

// A font name of the older forms: the file beside the layout when there is one, else the name
// as given (a system font).
std::string olderFontName(const std::string& directory, const std::string& name) {
    // layoutFontName serves only as a test here; the name used below is the one passed in, not the
    // one it returns.
    if (name.empty() || layoutFontName("TextReader", name).empty()) {
        return std::string();  // the directory alone is no font file; a refused name is none
    }
    const std::string candidate = directory + name;
    // With directory "ui/" and name "main.ttf" the result is "ui/main.ttf" if that file exists,
    // otherwise "main.ttf".
    return fileExists(candidate) ? candidate : name;
}

}  // namespace

// ---- Text ----

void TextReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    using older::json;
    // Common properties first, colours last, and both also for a widget that is not a Text. Only
    // the block between them needs the cast to succeed.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (auto* text = dynamic_cast<engine::ui::Text*>(widget)) {
        const std::string directory = GUIReader::getInstance()->getFilePath();
        text->setTouchScaleChangeEnabled(json()->getBooleanValue(options, "touchScaleEnable"));
        // Text and font size are written even when their keys are missing, so "Text Label" and 20
        // replace whatever the widget held before.
        text->setString(json()->getStringValue(options, "text", "Text Label"));
        text->setFontSize(static_cast<float>(json()->getIntValue(options, "fontSize", 20)));
        text->setFontName(olderFontName(directory, json()->getStringValue(options, "fontName", "")));
        // The area needs both keys; one alone leaves the text area unchanged.
        if (json()->checkKeyExist(options, "areaWidth") && json()->checkKeyExist(options, "areaHeight")) {
            text->setTextAreaSize(engine::Size(json()->getFloatValue(options, "areaWidth"),
                                               json()->getFloatValue(options, "areaHeight")));
        }
        // Alignment is touched only when its key is present, so a record without it keeps the
        // widget's own setting.
        if (json()->checkKeyExist(options, "hAlignment")) {
            text->setTextHorizontalAlignment(horizontalAlignment(json()->getIntValue(options, "hAlignment")));
        }
        if (json()->checkKeyExist(options, "vAlignment")) {
            text->setTextVerticalAlignment(verticalAlignment(json()->getIntValue(options, "vAlignment")));
        }
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void TextReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                                    const BinaryLayoutNode* options) {
    using older::keyIs;
    auto* text = dynamic_cast<engine::ui::Text*>(widget);
    if (text == nullptr || document == nullptr || options == nullptr) {
        // A widget that is not a Text, or a missing argument, is handed on to the common reader
        // rather than dropped. This happens before captureBasicProperties, so the capture and
        // apply pair below is not started.
        WidgetReader::setPropsFromBinary(widget, document, options);
        return;
    }
    // Fetched once before the walk; the callback captures it by reference and uses it to look for
    // a font file.
    const std::string directory = GUIReader::getInstance()->getFilePath();
    captureBasicProperties(widget);
    older::walkBinary(
        this, widget, document, options, [&](const BinaryLayoutNode*, const char* key, const char* value) {
            if (keyIs(key, "touchScaleEnable")) {
                text->setTouchScaleChangeEnabled(textToBool(value));
            } else if (keyIs(key, "text")) {
                text->setString(value);
            } else if (keyIs(key, "fontSize")) {
                text->setFontSize(static_cast<float>(textToInt(value)));
            } else if (keyIs(key, "fontName")) {
                text->setFontName(olderFontName(directory, value));
            } else if (keyIs(key, "areaWidth")) {
                // Each half of the area comes under its own key, so the other half is taken from
                // the label. From 0 by 0, "200" for the width gives 200 by 0, then "50" for the
                // height gives 200 by 50.
                text->setTextAreaSize(engine::Size(textToFloat(value), text->getTextAreaSize().height));
            } else if (keyIs(key, "areaHeight")) {
                text->setTextAreaSize(engine::Size(text->getTextAreaSize().width, textToFloat(value)));
            } else if (keyIs(key, "hAlignment")) {
                text->setTextHorizontalAlignment(horizontalAlignment(textToInt(value)));
            } else if (keyIs(key, "vAlignment")) {
                text->setTextVerticalAlignment(verticalAlignment(textToInt(value)));
            }
        });
    // Closes what captureBasicProperties opened and so has to follow the walk.
    applyBasicProperties(widget);
}

// Collects attributes and child elements into locals that start with defaults, then writes them in
// one go. A null element skips both loops, and the defaults are stored.
flatbuffers::Offset<flatbuffers::Table> TextReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = buildWidgetOptions(objectData, builder);
    std::string text = "Text Label", fontName;
    int fontSize = 20, areaWidth = 0, areaHeight = 0, hAlignment = 0, vAlignment = 0, outlineSize = 1,
        blur = 0;
    bool touchScale = false, customSize = false, outline = false, shadow = false, localized = false;
    // A shadow that is enabled without offsets in the XML is stored with 2 and -2.
    float shadowX = 2.0f, shadowY = -2.0f;
    for (const tinyxml2::XMLAttribute* at = objectData ? objectData->FirstAttribute() : nullptr;
         at != nullptr; at = at->Next()) {
        const std::string key = at->Name();
        const char* value = at->Value();
        const std::string valueText = value;
        if (key == "TouchScaleChangeAble") {
            touchScale = xml::flag(value);
        } else if (key == "LabelText") {
            text = value;
        } else if (key == "IsLocalized") {
            localized = xml::flag(value);
        } else if (key == "FontSize") {
            fontSize = xml::toInt(value);
        } else if (key == "FontName") {
            fontName = value;
        } else if (key == "AreaWidth") {
            areaWidth = xml::toInt(value);
        } else if (key == "AreaHeight") {
            areaHeight = xml::toInt(value);
        } else if (key == "HorizontalAlignmentType") {
            // Any other text leaves the value as it was.
            if (valueText == "HT_Left") {
                hAlignment = 0;
            } else if (valueText == "HT_Center") {
                // The numbers stored here are the ones horizontalAlignment accepts on loading:
                // "HT_Center" is stored as 1 and cast back to the enum value 1.
                hAlignment = 1;
            } else if (valueText == "HT_Right") {
                hAlignment = 2;
            }
        } else if (key == "VerticalAlignmentType") {
            if (valueText == "VT_Top") {
                vAlignment = 0;
            } else if (valueText == "VT_Center") {
                vAlignment = 1;
            } else if (valueText == "VT_Bottom") {
                vAlignment = 2;
            }
        } else if (key == "IsCustomSize") {
            customSize = xml::flag(value);
        } else if (key == "OutlineEnabled") {
            outline = xml::flag(value);
        } else if (key == "OutlineSize") {
            outlineSize = xml::toInt(value);
        } else if (key == "ShadowEnabled") {
            shadow = xml::flag(value);
        } else if (key == "ShadowOffsetX") {
            shadowX = xml::toFloat(value);
        } else if (key == "ShadowOffsetY") {
            shadowY = xml::toFloat(value);
        } else if (key == "ShadowBlurRadius") {
            blur = xml::toInt(value);
        }
    }
    xml::Resource font;
    // These colours are stored when the XML has no such child. They are also handed to xml::color
    // as its second argument, so the order of the loop below matters only if a child is repeated.
    OptionColor outlineColor(255, 0, 0, 0), shadowColor(255, 0, 0, 0);
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr;
         child != nullptr; child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        if (name == "FontResource") {
            // The type is read and ignored: a font is always a file of its own.
            font = xml::resource(child);
            font.type = 0;
        } else if (name == "OutlineColor") {
            outlineColor = xml::color(child, outlineColor);
        } else if (name == "ShadowColor") {
            shadowColor = xml::color(child, shadowColor);
        }
    }
    // The font resource and both strings are finished before the options table is started, since
    // FlatBuffers forbids building them while a table is open.
    auto fontResource = xml::writeResource(builder, font, false);
    auto fontNameOffset = builder->CreateString(fontName);
    auto textOffset = builder->CreateString(text);
    // The colours are structs, which FlatBuffers copies into the table itself. They are passed by
    // address, need no offset, and the locals only have to live until this call returns.
    return untypedOffset(CreateTextOptionsTable(*builder, nodeOptions, fontResource, fontNameOffset, fontSize,
                                                textOffset, areaWidth, areaHeight, hAlignment, vAlignment,
                                                touchScale, customSize, outline, &outlineColor, outlineSize,
                                                shadow, &shadowColor, shadowX, shadowY, blur, localized));
}

// Applies a csb record in three stages: the label's own values, then the common widget properties
// with the colour kept aside, then the sizing. The later stages rely on the earlier ones being
// done.
void TextReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* text = dynamic_cast<engine::ui::Text*>(node);
    const auto* options = optionsAs<TextOptionsTable>(table);
    if (text == nullptr || options == nullptr) {
        return;
    }
    text->setTouchScaleChangeEnabled(options->touchScaleEnable());
    text->setFontSize(static_cast<float>(options->fontSize()));
    // One non-zero side is enough: 200 by 0 is applied as it is, while 0 by 0 leaves the label's
    // area alone.
    if (options->areaWidth() != 0 || options->areaHeight() != 0) {
        text->setTextAreaSize(engine::Size(static_cast<float>(options->areaWidth()),
                                           static_cast<float>(options->areaHeight())));
    }
    const std::string fontPath =
        options->fontResource() ? textOf(options->fontResource()->path()) : std::string();
    // A font file that can be found takes precedence over the font name. A missing resource gives
    // an empty path here, and the name is the fallback.
    text->setFontName(layoutFileExists("TextReader", fontPath)
                          ? fontPath
                          : layoutFontName("TextReader", textOf(options->fontName())));
    text->setTextHorizontalAlignment(horizontalAlignment(options->hAlignment()));
    text->setTextVerticalAlignment(verticalAlignment(options->vAlignment()));
    // The switch alone is not enough: the colour may be absent from the table, and rgbaOf would
    // dereference a null pointer. The shadow below follows the same rule.
    if (options->outlineEnabled() && options->outlineColor() != nullptr) {
        text->enableOutline(rgbaOf(options->outlineColor()), options->outlineSize());
    }
    if (options->shadowEnabled() && options->shadowColor() != nullptr) {
        text->enableShadow(rgbaOf(options->shadowColor()),
                           engine::Size(options->shadowOffsetX(), options->shadowOffsetY()),
                           options->shadowBlurRadius());
    }
    // The localised flag travels with the text, so localizedText decides whether the stored string
    // is shown directly or used for a lookup.
    text->setString(localizedText(textOf(options->text()), options->isLocalized()));

    // The label is tinted by its text colour, not by the node colour.
    const engine::Color3B nodeColor = text->getColor();
    const NodeOptionsTable* nodeOptions = options->nodeOptions();
    // May change the node colour from the same options, which is why the colour is saved before
    // this call and put back after it. Moving either step would tint the label twice, once by node
    // and once by text colour.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(text, asTable(nodeOptions));
    text->setColor(nodeColor);
    // The colour stored for the node becomes the text colour, alpha included. Without one the
    // label keeps its own text colour.
    if (nodeOptions != nullptr && nodeOptions->color() != nullptr) {
        text->setTextColor(rgbaOf(nodeOptions->color()));
    }
    text->setUnifySizeEnabled(false);
    // A label without a custom size fits itself to its text. This must follow the common
    // properties, so that the record's flag decides the mode.
    text->ignoreContentAdaptWithSize(!options->isCustomSize());
    // The stored size matters only for a custom-sized label, and is set after the mode so that it
    // applies to a fixed box. A record without a size leaves the current one.
    if (!text->isIgnoreContentAdaptWithSize() && nodeOptions != nullptr && nodeOptions->size() != nullptr) {
        text->setContentSize(engine::Size(nodeOptions->size()->width(), nodeOptions->size()->height()));
    }
}

engine::Node* TextReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return createAndApply<engine::ui::Text>(options);
}

// ---- Bitmap-font text ----

void TextBMFontReader::setPropsFromJsonDictionary(engine::ui::Widget* widget,
                                                  const rapidjson::Value& options) {
    using older::json;
    // Sets the common properties for whatever widget is given; font and text follow only for a
    // TextBMFont, and the colours close the sequence.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (auto* label = dynamic_cast<engine::ui::TextBMFont*>(widget)) {
        const std::string directory = GUIReader::getInstance()->getFilePath();
        const rapidjson::Value& font = json()->getSubDictionary(options, "fileNameData");
        // Only a font file of its own (type 0); a file that does not load leaves no font.
        const std::string path = json()->getStringValue(font, "path", "");
        // The font and the text are independent: a font of another type or a refused path skips
        // only setFntFile, and the text is still set.
        if (json()->getIntValue(font, "resourceType", 0) == 0 &&
            (path.empty() || acceptsLayoutFile("TextReader", path))) {
            label->setFntFile(directory + path);
        }
        label->setString(json()->getStringValue(options, "text", "Text Label"));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

// Font and text are applied as their keys appear. A widget of another type goes to the common
// reader, as in TextReader.
void TextBMFontReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                                          const BinaryLayoutNode* options) {
    using older::keyIs;
    auto* label = dynamic_cast<engine::ui::TextBMFont*>(widget);
    if (label == nullptr || document == nullptr || options == nullptr) {
        WidgetReader::setPropsFromBinary(widget, document, options);
        return;
    }
    captureBasicProperties(widget);
    older::walkBinary(this, widget, document, options,
                      [&](const BinaryLayoutNode* child, const char* key, const char* value) {
                          if (keyIs(key, "fileNameData")) {
                              // The type is in the child at index 2 of the font entry; if that
                              // child is absent an empty text is converted instead.
                              const BinaryLayoutNode* typeNode = child->child(document, 2);
                              const int type =
                                  textToInt(typeNode != nullptr ? typeNode->getValue(document) : "");
                              // Another type leaves the current font in place, and its path is not
                              // even resolved.
                              if (type == 0) {
                                  label->setFntFile(resolveResourcePath(document, child, type));
                              }
                          } else if (keyIs(key, "text")) {
                              label->setString(value);
                          }
                      });
    applyBasicProperties(widget);
}

// Has just two attributes of its own, so they are looked up by name instead of in a loop. An
// absent attribute gives null, and the default text or flag stays.
flatbuffers::Offset<flatbuffers::Table> TextBMFontReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = buildWidgetOptions(objectData, builder);
    std::string text = "Fnt Text Label";
    bool localized = false;
    if (const char* value = xml::attribute(objectData, "LabelText")) {
        text = value;
    }
    if (const char* value = xml::attribute(objectData, "IsLocalized")) {
        localized = xml::flag(value);
    }
    xml::Resource font = xml::resource(xml::child(objectData, "LabelBMFontFile_CNB"));
    font.type = 0;  // a bitmap font is always a file of its own
    // Written before the table is begun, as is the text, because FlatBuffers does not allow nested
    // building.
    auto fontResource = xml::writeResource(builder, font, false);
    auto textOffset = builder->CreateString(text);
    return untypedOffset(
        CreateTextBMFontOptionsTable(*builder, nodeOptions, fontResource, textOffset, localized));
}

// Font first, then text, common properties and sizing mode. If the font cannot be used, the
// remaining steps still run with the label's present font.
void TextBMFontReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* label = dynamic_cast<engine::ui::TextBMFont*>(node);
    const auto* options = optionsAs<TextBMFontOptionsTable>(table);
    if (label == nullptr || options == nullptr) {
        return;
    }
    if (const ResourceDataTable* font = options->fileNameData()) {
        const std::string path = textOf(font->path());
        if (font->resourceType() == 0 && layoutFileExists("TextReader", path)) {
            // Set only a font whose description and image can be read.
            if (engine::FontAtlas* atlas = engine::GlyphAtlasCache::getFontAtlasFNT(path)) {
                label->setFntFile(path);
                // Gives back the atlas fetched for the check. It comes after setFntFile, so the
                // atlas is still held while the label takes up the font, and it must stay inside
                // this block to match a successful fetch.
                engine::GlyphAtlasCache::releaseFontAtlas(atlas);
            }
        }
    }
    label->setString(localizedText(textOf(options->text()), options->isLocalized()));
    WidgetReader::getInstance()->setPropsWithFlatBuffers(label, asTable(options->nodeOptions()));
    // Comes after the common properties so that the label ends up sized by its glyphs, whatever
    // size the layout stores.
    label->ignoreContentAdaptWithSize(true);
}

// Differs from the other readers only in the widget type given to createAndApply, which does the
// creation and filling.
engine::Node* TextBMFontReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return createAndApply<engine::ui::TextBMFont>(options);
}

}  // namespace authoring
