/*
 * Carries the image widgets from the authoring XML to FlatBuffers option tables and from those
 * tables to live widgets. createOptionsWithFlatBuffers turns an element's attributes and child
 * elements into a table, setPropsWithFlatBuffers applies such a table to a node, and
 * createNodeWithFlatBuffers names the widget type for createAndApply. Properties common to widgets
 * are left to buildWidgetOptions on the way in and to the WidgetReader instance on the way out.
 * When writing, nested tables and strings must be finished before the widget's own table is
 * started. When applying, the order of images, common properties and sizes decides which value
 * stays.
 */
#include "engine/layouts/ControlReaders.h"

#include <tinyxml2.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/FileUtils.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/LocalizationManager.h"
#include "engine/layouts/XmlReading.h"
#include "engine/scene/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Slider.h"

namespace authoring {

namespace {

using TextureResType = engine::ui::Widget::TextureResType;

// Loads one image through `load` when the csb names one that can be shown.
template <typename Load>
void loadImage(const ResourceDataTable* resource, bool fileFallsBackToFrame, Load load) {
    // Filled in by imageToLoad and used only when it returns true. Otherwise `load` is not called,
    // and the widget keeps the image it has.
    std::string path;
    int type = 0;
    if (WidgetReader::imageToLoad(resource, fileFallsBackToFrame, &path, &type)) {
        // The cast relies on imageToLoad giving numbers that match the values of TextureResType.
        load(path, static_cast<TextureResType>(type));
    }
}

// A struct field that was not written reads as null in FlatBuffers; that case becomes a default
// rectangle.
engine::Rect rectOf(const OptionRect* rect) {
    return rect == nullptr ? engine::Rect()
                           : engine::Rect(rect->x(), rect->y(), rect->width(), rect->height());
}

// The image elements of an authoring element, by name; the rest are left to the caller.
struct Images {
    // Both vectors get the same length, so a place exists for each name before anything is read,
    // and an element that never turns up leaves a default resource there.
    Images(std::initializer_list<const char*> names)
        : names_(names.begin(), names.end()), found_(names.size()) {}
    // Takes the element when it is one of the images; the last of a name counts.
    bool read(const tinyxml2::XMLElement* child) {
        for (size_t i = 0; i < names_.size(); ++i) {
            // The stored name is a std::string, so this compares the text and not two pointers.
            if (names_[i] == child->Name()) {
                found_[i] = xml::resource(child);
                return true;
            }
        }
        return false;
    }
    // Takes every child element of the widget's element that is one of the images.
    void readChildren(const tinyxml2::XMLElement* objectData) {
        // A null element gives no children, so the resources stay at their defaults.
        for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr;
             child != nullptr; child = child->NextSiblingElement()) {
            // The result is dropped on purpose: children with other names are of no interest here.
            read(child);
        }
    }
    // Writes the images' resource tables, in the order of their names.
    std::vector<flatbuffers::Offset<ResourceDataTable>> write(flatbuffers::FlatBufferBuilder* builder) const {
        // The result has one entry for each name, found or not, so callers can rely on fixed
        // positions: written[2] belongs to the third name. It writes to the builder, so it has to
        // run before the caller opens its own table.
        std::vector<flatbuffers::Offset<ResourceDataTable>> written;
        written.reserve(found_.size());
        for (const xml::Resource& resource : found_) {
            written.push_back(xml::writeResource(builder, resource));
        }
        return written;
    }
    // Not checked: `i` must be smaller than the number of names given to the constructor.
    const xml::Resource& operator[](size_t i) const { return found_[i]; }

  private:
    // Runs in parallel with found_: the resource at a position belongs to the name at the same
    // position.
    std::vector<std::string> names_;
    std::vector<xml::Resource> found_;
};

}  // namespace

// ---- Button ----

flatbuffers::Offset<flatbuffers::Table> ButtonReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // Finished first because FlatBuffers cannot build one table inside another; only its offset
    // goes into the button's table at the end.
    auto nodeOptions = buildWidgetOptions(objectData, builder);
    std::string text, fontName;
    // These values stand for attributes the element does not have: a title size of 14, an outline
    // of 1 and, further down, a shadow offset of 2 and -2.
    int fontSize = 14, outlineSize = 1, shadowBlurRadius = 0;
    bool scale9 = false, displayState = true, outline = false, shadow = false, localized = false;
    OptionRect capInsets(0, 0, 0, 0);
    OptionSize scale9Size(0, 0);
    float shadowX = 2, shadowY = -2;
    // A null element skips the loop and leaves the defaults.
    for (const tinyxml2::XMLAttribute* at = objectData ? objectData->FirstAttribute() : nullptr;
         at != nullptr; at = at->Next()) {
        const std::string key = at->Name();
        const char* value = at->Value();
        if (key == "Scale9Enable") {
            // Once on, it stays on: a later attribute of the same name cannot switch it off.
            scale9 = scale9 || xml::flag(value);
        } else if (key == "Scale9OriginX") {
            capInsets.mutate_x(xml::toFloat(value));
        } else if (key == "Scale9OriginY") {
            capInsets.mutate_y(xml::toFloat(value));
        } else if (key == "Scale9Width") {
            // In the authoring element this name means the width of the cap insets. The older
            // forms use "scale9Width" for the size of the widget, which comes from the "Size"
            // child here.
            capInsets.mutate_width(xml::toFloat(value));
        } else if (key == "Scale9Height") {
            capInsets.mutate_height(xml::toFloat(value));
        } else if (key == "ButtonText") {
            text = value;
        } else if (key == "FontName") {
            fontName = value;
        } else if (key == "FontSize") {
            fontSize = xml::toInt(value);
        } else if (key == "DisplayState") {
            displayState = xml::flag(value);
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
            shadowBlurRadius = xml::toInt(value);
        } else if (key == "IsLocalized") {
            localized = xml::flag(value);
        }
    }
    OptionColor textColor(255, 255, 255, 255), outlineColor(255, 0, 0, 0), shadowColor(255, 0, 0, 0);
    // The positions are used as indexes below: 0 to 2 are the button's three images and 3 is the
    // font, so the order must not change without them.
    Images images{"NormalFileData", "PressedFileData", "DisabledFileData", "FontResource"};
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr;
         child != nullptr; child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        // Works because the attributes were read first, so scale9 is final by now. Without
        // nine-slice a "Size" child falls through to images.read, which does not know the name,
        // and scale9Size stays at 0 by 0.
        if (name == "Size" && scale9) {
            scale9Size = OptionSize(xml::toFloat(child->Attribute("X")), xml::toFloat(child->Attribute("Y")));
        } else if (name == "TextColor") {
            textColor = xml::color(child, textColor);
            // The title colour is stored opaque, whatever alpha the element gives. The applying
            // side takes just red, green and blue from it.
            textColor.mutate_a(255);
        } else if (name == "OutlineColor") {
            outlineColor = xml::color(child, outlineColor);
        } else if (name == "ShadowColor") {
            shadowColor = xml::color(child, shadowColor);
        } else {
            images.read(child);
        }
    }
    // Resources and strings are written here, ahead of the button's table, for the same reason as
    // the node options.
    auto normal = xml::writeResource(builder, images[0]);
    auto pressed = xml::writeResource(builder, images[1]);
    auto disabled = xml::writeResource(builder, images[2]);
    auto font = xml::writeResource(builder, images[3], false);
    auto textOffset = builder->CreateString(text);
    auto fontNameOffset = builder->CreateString(fontName);
    // Colours, insets and size are structs, which FlatBuffers copies into the table itself, so
    // pointers to locals are enough for this call.
    return untypedOffset(CreateButtonOptionsTable(
        *builder, nodeOptions, normal, pressed, disabled, font, textOffset, fontNameOffset, fontSize,
        &textColor, &capInsets, &scale9Size, scale9, displayState, outline, &outlineColor, outlineSize,
        shadow, &shadowColor, shadowX, shadowY, shadowBlurRadius, localized));
}

void ButtonReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* button = dynamic_cast<engine::ui::Button*>(node);
    const auto* options = optionsAs<ButtonOptionsTable>(table);
    // The cast gives null for a node of another type as well as for a null node; in both cases
    // nothing is changed.
    if (button == nullptr || options == nullptr) {
        return;
    }
    button->setScale9Enabled(options->scale9Enable());
    // Only the normal image falls back from a missing file to a frame of that name.
    loadImage(options->normalFileData(), true, [button](const std::string& path, TextureResType type) {
        button->loadTextureNormal(path, type);
    });
    // Pressed and disabled images pass false, so a missing file is not looked up as a frame name
    // for them.
    loadImage(options->pressedFileData(), false, [button](const std::string& path, TextureResType type) {
        button->loadTexturePressed(path, type);
    });
    loadImage(options->disabledFileData(), false, [button](const std::string& path, TextureResType type) {
        button->loadTextureDisabled(path, type);
    });
    const std::string title = layoutString(options->buttonText());
    button->setTitleText(localizedText(title, options->isLocalized()));
    // A table written without a text colour gives null here, and the button keeps the colour it
    // has.
    if (const OptionColor* color = options->textColor()) {
        button->setTitleColor(engine::Color3B(color->r(), color->g(), color->b()));
    }
    button->setTitleFontSize(static_cast<float>(options->fontSize()));
    // Sets the named font first; a font file that exists then replaces it in the step below. When
    // the file is missing, the named font remains.
    button->setTitleFontName(layoutFontName("ButtonReader", layoutString(options->fontName())));
    if (const ResourceDataTable* font = options->fontResource()) {
        if (font->path() != nullptr && layoutFileExists("ButtonReader", layoutString(font->path()))) {
            button->setTitleFontName(layoutString(font->path()));
        }
    }
    button->setBright(options->displayState());
    button->setEnabled(options->displayState());
    if (engine::Label* title = button->getTitleRenderer()) {
        // The outline needs both the flag and a stored colour; the shadow below follows the same
        // rule.
        if (options->outlineEnabled() && options->outlineColor() != nullptr) {
            const OptionColor* c = options->outlineColor();
            title->enableOutline(engine::Color4B(c->r(), c->g(), c->b(), c->a()), options->outlineSize());
        }
        if (options->shadowEnabled() && options->shadowColor() != nullptr) {
            const OptionColor* c = options->shadowColor();
            title->enableShadow(engine::Color4B(c->r(), c->g(), c->b(), c->a()),
                                engine::Size(options->shadowOffsetX(), options->shadowOffsetY()),
                                options->shadowBlurRadius());
        }
    }
    // Comes before the sizes, so the size set in the branches below is the one that stays.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(button, asTable(options->nodeOptions()));
    if (options->scale9Enable()) {
        // Both settings are switched off ahead of the size, so that the button is prepared to take
        // an explicit one.
        button->setUnifySizeEnabled(false);
        button->ignoreContentAdaptWithSize(false);
        button->setCapInsets(rectOf(options->capInsets()));
        // Nine-slice takes the size stored for it; the other branch takes the size from the node
        // options. In both cases a missing size leaves what the common properties set.
        if (const OptionSize* size = options->scale9Size()) {
            button->setContentSize(engine::Size(size->width(), size->height()));
        }
    } else if (options->nodeOptions() != nullptr && options->nodeOptions()->size() != nullptr) {
        const OptionSize* size = options->nodeOptions()->size();
        button->setContentSize(engine::Size(size->width(), size->height()));
    }
    // Repeats the earlier call because the common properties and the size were applied in between;
    // this way displayState has the last word on brightness. The enabled state is not repeated.
    button->setBright(options->displayState());
}

engine::Node* ButtonReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return createAndApply<engine::ui::Button>(options);
}

// ---- Image view ----

flatbuffers::Offset<flatbuffers::Table> ImageViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // Follows the button's form with fewer attributes: node options first, then attributes, then
    // children, and the table last.
    auto nodeOptions = buildWidgetOptions(objectData, builder);
    bool scale9 = false;
    OptionRect capInsets(0, 0, 0, 0);
    OptionSize scale9Size(0, 0);
    for (const tinyxml2::XMLAttribute* at = objectData ? objectData->FirstAttribute() : nullptr;
         at != nullptr; at = at->Next()) {
        const std::string key = at->Name();
        if (key == "Scale9Enable") {
            scale9 = scale9 || xml::flag(at->Value());
        } else if (key == "Scale9OriginX") {
            capInsets.mutate_x(xml::toFloat(at->Value()));
        } else if (key == "Scale9OriginY") {
            capInsets.mutate_y(xml::toFloat(at->Value()));
        } else if (key == "Scale9Width") {
            // The width of the insets, as in the button's element; the size of the view comes from
            // the "Size" child.
            capInsets.mutate_width(xml::toFloat(at->Value()));
        } else if (key == "Scale9Height") {
            capInsets.mutate_height(xml::toFloat(at->Value()));
        }
    }
    Images images{"FileData"};
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr;
         child != nullptr; child = child->NextSiblingElement()) {
        // Again depends on the attributes having been read before the children, since they decide
        // whether "Size" counts.
        if (std::string(child->Name()) == "Size" && scale9) {
            scale9Size = OptionSize(xml::toFloat(child->Attribute("X")), xml::toFloat(child->Attribute("Y")));
        } else {
            images.read(child);
        }
    }
    auto file = xml::writeResource(builder, images[0]);
    // A table always carries insets and a nine-slice size, zeros if the element has none; the flag
    // tells the applying side whether to use them.
    return untypedOffset(
        CreateImageViewOptionsTable(*builder, nodeOptions, file, &capInsets, &scale9Size, scale9));
}

void ImageViewReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* image = dynamic_cast<engine::ui::ImageView*>(node);
    const auto* options = optionsAs<ImageViewOptionsTable>(table);
    if (image == nullptr || options == nullptr) {
        return;
    }
    // A missing file may be looked up as a frame of that name, as for the button's normal image.
    loadImage(options->fileNameData(), true,
              [image](const std::string& path, TextureResType type) { image->loadTexture(path, type); });
    image->setScale9Enabled(options->scale9Enable());
    WidgetReader::getInstance()->setPropsWithFlatBuffers(image, asTable(options->nodeOptions()));
    // Without nine-slice the view takes the size from its node options and is done; the insets are
    // not touched in that case.
    if (!options->scale9Enable()) {
        if (options->nodeOptions() != nullptr && options->nodeOptions()->size() != nullptr) {
            const OptionSize* size = options->nodeOptions()->size();
            image->setContentSize(engine::Size(size->width(), size->height()));
        }
        return;
    }
    image->setUnifySizeEnabled(false);
    image->ignoreContentAdaptWithSize(false);
    // Set after the common properties, so it replaces their size: node options of 100 by 40 and a
    // nine-slice size of 200 by 60 leave the view at 200 by 60.
    if (const OptionSize* size = options->scale9Size()) {
        image->setContentSize(engine::Size(size->width(), size->height()));
    }
    image->setCapInsets(rectOf(options->capInsets()));
}

engine::Node* ImageViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return createAndApply<engine::ui::ImageView>(options);
}

// ---- Check box ----

flatbuffers::Offset<flatbuffers::Table> CheckBoxReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = buildWidgetOptions(objectData, builder);
    // Without the attributes the box is not checked and its display state is on.
    bool checked = false, displayState = true;
    if (const char* text = xml::attribute(objectData, "CheckedState")) {
        checked = xml::flag(text);
    }
    if (const char* text = xml::attribute(objectData, "DisplayState")) {
        displayState = xml::flag(text);
    }
    // This order is also the order of the table's image fields, since written[0] to written[4] are
    // passed on by position. Swapping two names here would store each image in the other's field.
    Images images{"NormalBackFileData", "PressedBackFileData", "NodeNormalFileData", "DisableBackFileData",
                  "NodeDisableFileData"};
    images.readChildren(objectData);
    // Has to follow readChildren, which fills the resources, and come before the table is created.
    const auto written = images.write(builder);
    return untypedOffset(CreateCheckBoxOptionsTable(*builder, nodeOptions, written[0], written[1], written[2],
                                                    written[3], written[4], checked, displayState));
}

void CheckBoxReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* box = dynamic_cast<engine::ui::CheckBox*>(node);
    const auto* options = optionsAs<CheckBoxOptionsTable>(table);
    if (box == nullptr || options == nullptr) {
        return;
    }
    // The check box does not fall back from a missing file to a frame.
    loadImage(options->normalBackFileData(), false, [box](const std::string& path, TextureResType type) {
        box->loadTextureBackGround(path, type);
    });
    // The pressed background of the authoring element becomes the selected background of the box;
    // the names differ, the image is the same.
    loadImage(options->pressedBackFileData(), false, [box](const std::string& path, TextureResType type) {
        box->loadTextureBackGroundSelected(path, type);
    });
    loadImage(options->nodeNormalFileData(), false, [box](const std::string& path, TextureResType type) {
        box->loadTextureFrontCross(path, type);
    });
    loadImage(options->disableBackFileData(), false, [box](const std::string& path, TextureResType type) {
        box->loadTextureBackGroundDisabled(path, type);
    });
    loadImage(options->nodeDisableFileData(), false, [box](const std::string& path, TextureResType type) {
        box->loadTextureFrontCrossDisabled(path, type);
    });
    // The checked state is taken from the table after the images, so the box already has its
    // textures when it is selected.
    box->setSelected(options->checkedState());
    box->setBright(options->displayState());
    box->setEnabled(options->displayState());
    // Last step: the check box sets no size of its own, so what the common properties decide
    // stays.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(box, asTable(options->nodeOptions()));
}

engine::Node* CheckBoxReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return createAndApply<engine::ui::CheckBox>(options);
}

// ---- Slider ----

flatbuffers::Offset<flatbuffers::Table> SliderReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = buildWidgetOptions(objectData, builder);
    // An element without "PercentInfo" is written as 0, a table without it reads 50.
    const int percent = xml::toInt(xml::attribute(objectData, "PercentInfo"));
    bool displayState = true;
    if (const char* text = xml::attribute(objectData, "DisplayState")) {
        displayState = xml::flag(text);
    }
    // As with the check box, the positions are used below: written[0] is the bar's background and
    // written[4] its progress image.
    Images images{"BackGroundData", "BallNormalData", "BallPressedData", "BallDisabledData",
                  "ProgressBarData"};
    images.readChildren(objectData);
    // Must be done before the table builder is created on the next line, because from then until
    // Finish a table is open and no other may be written.
    const auto written = images.write(builder);
    // Fields are added by hand so that ForceDefaults can be switched on around a single one of
    // them.
    SliderOptionsTableBuilder table(*builder);
    table.add_nodeOptions(nodeOptions);
    table.add_backGroundData(written[0]);
    table.add_ballNormalData(written[1]);
    table.add_ballPressedData(written[2]);
    table.add_ballDisabledData(written[3]);
    table.add_progressBarData(written[4]);
    // Written even when it equals the field default, so that 50 survives a round trip.
    builder->ForceDefaults(true);
    table.add_percentInfo(percent);
    // The setting belongs to the shared builder and would affect what is written later. It is off
    // from here on, and a displayState equal to its field default is left out and reads back as
    // that default.
    builder->ForceDefaults(false);
    table.add_displayState(displayState);
    return untypedOffset(table.Finish());
}

void SliderReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* slider = dynamic_cast<engine::ui::Slider*>(node);
    const auto* options = optionsAs<SliderOptionsTable>(table);
    if (slider == nullptr || options == nullptr) {
        return;
    }
    // Taken from the table here but set at the very end, after the images and the common
    // properties.
    const int percent = options->percentInfo();
    // The slider allows the fallback to a frame for all five images, where the check box allows it
    // for none.
    loadImage(options->backGroundData(), true,
              [slider](const std::string& path, TextureResType type) { slider->loadBarTexture(path, type); });
    loadImage(options->ballNormalData(), true, [slider](const std::string& path, TextureResType type) {
        slider->loadSlidBallTextureNormal(path, type);
    });
    loadImage(options->ballPressedData(), true, [slider](const std::string& path, TextureResType type) {
        slider->loadSlidBallTexturePressed(path, type);
    });
    loadImage(options->ballDisabledData(), true, [slider](const std::string& path, TextureResType type) {
        slider->loadSlidBallTextureDisabled(path, type);
    });
    loadImage(options->progressBarData(), true, [slider](const std::string& path, TextureResType type) {
        slider->loadProgressBarTexture(path, type);
    });
    slider->setBright(options->displayState());
    slider->setEnabled(options->displayState());
    WidgetReader::getInstance()->setPropsWithFlatBuffers(slider, asTable(options->nodeOptions()));
    // Set last, so the position is worked out with the images loaded and the common properties in
    // place.
    slider->setPercent(percent);
}

engine::Node* SliderReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return createAndApply<engine::ui::Slider>(options);
}

// ---- Loading bar ----

flatbuffers::Offset<flatbuffers::Table> LoadingBarReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = buildWidgetOptions(objectData, builder);
    // Values for an element without the attributes: 80 percent and direction 0.
    int progress = 80, direction = 0;
    if (const char* text = xml::attribute(objectData, "ProgressInfo")) {
        progress = xml::toInt(text);
    }
    if (const char* text = xml::attribute(objectData, "ProgressType")) {
        // Only the exact text "Left_To_Right" gives 0. Anything else in the attribute, also a
        // misspelt name, gives 1, while a missing attribute keeps 0.
        direction = std::string(text) == "Left_To_Right" ? 0 : 1;
    }
    Images images{"ImageFileData"};
    images.readChildren(objectData);
    // A single image, so it is written directly and not through Images::write; it still has to be
    // finished before the bar's table.
    auto image = xml::writeResource(builder, images[0]);
    return untypedOffset(CreateLoadingBarOptionsTable(*builder, nodeOptions, image, progress, direction));
}

void LoadingBarReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* bar = dynamic_cast<engine::ui::LoadingBar*>(node);
    const auto* options = optionsAs<LoadingBarOptionsTable>(table);
    if (bar == nullptr || options == nullptr) {
        return;
    }
    loadImage(options->imageFileData(), true,
              [bar](const std::string& path, TextureResType type) { bar->loadTexture(path, type); });
    // 0 becomes LEFT, so an element with "Left_To_Right" ends up with Direction::LEFT. Any other
    // number gives RIGHT, and an unknown value is not left out as in the older forms.
    bar->setDirection(options->progressType() == 0 ? engine::ui::LoadingBar::Direction::LEFT
                                                   : engine::ui::LoadingBar::Direction::RIGHT);
    bar->setPercent(static_cast<float>(options->progressInfo()));
    // Runs after image, direction and percent. The bar adds no size step of its own, so its size
    // is left to the common properties.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(bar, asTable(options->nodeOptions()));
}

engine::Node* LoadingBarReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return createAndApply<engine::ui::LoadingBar>(options);
}

}  // namespace authoring
