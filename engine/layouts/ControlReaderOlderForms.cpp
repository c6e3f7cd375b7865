// The image widgets' older forms: button, image view, check box, slider and loading bar from older
// JSON layouts and older binary documents. Images are loaded as named, without checking that the
// file or frame exists (a missing one leaves the image empty).
#include <string>

#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/layouts/ControlReaders.h"
#include "engine/layouts/JsonDictionaryHelper.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/OlderFormSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Slider.h"

namespace authoring {

using older::byteOf;
using older::json;
using older::keyIs;
using older::walkBinary;

namespace {

using TextureResType = engine::ui::Widget::TextureResType;

// Types other than a sprite frame (1) have an empty path by now, so they load as plain files.
TextureResType textureType(int type) {
    // Any number other than 1 gives LOCAL: type 0 is a plain file, and a type such as 2 also
    // arrives here as LOCAL, paired with its empty path.
    return type == 1 ? TextureResType::PLIST : TextureResType::LOCAL;
}

// An image record of the older JSON form: its path behind the layout's directory (type 0), as
// stored (type 1), or empty.
struct OlderImage {
    // Already resolved, so it goes to the load call as it is; an empty one is passed on too,
    // except by callers that test for it first.
    std::string path;
    TextureResType type;
};

// Reads the type once and uses it twice, so that the way the path is resolved and the way the
// texture is loaded cannot disagree. A record without "resourceType" counts as type 0.
OlderImage jsonImage(const rapidjson::Value& options, const char* key) {
    const rapidjson::Value& record = json()->getSubDictionary(options, key);
    const int type = json()->getIntValue(record, "resourceType", 0);
    return {WidgetReader::resolveResourcePath(record, "path", type), textureType(type)};
}

// The same for the older binary form: the record's third child is the type, its first the path.
OlderImage binaryImage(BinaryLayoutDocument* document, const BinaryLayoutNode* record) {
    // The record is read by position, not by key, so the order of its children matters. The type
    // child may be missing and is then read as empty text, but the record itself is used at once
    // and must not be null.
    const BinaryLayoutNode* typeNode = record->child(document, 2);
    const int type = WidgetReader::textToInt(typeNode != nullptr ? typeNode->getValue(document) : "");
    return {WidgetReader::resolveResourcePath(document, record, type), textureType(type)};
}

}  // namespace

// ---- Button ----

void ButtonReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    // The common properties go first, so the button's own nine-slice size, when there is one,
    // replaces the size they set.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* button = dynamic_cast<engine::ui::Button*>(widget);
    if (button == nullptr) {
        // A widget that is not a button still gets the common properties and its colour; the steps
        // that need a button are skipped.
        setColorPropsFromJsonDictionary(widget, options);
        return;
    }
    // Read once and kept, because it decides twice: here the button's mode, and further down
    // whether the insets and the size are read at all.
    const bool nineSlice = json()->getBooleanValue(options, "scale9Enable");
    button->setScale9Enabled(nineSlice);
    // Every image is loaded, an empty path clearing it.
    const OlderImage normal = jsonImage(options, "normalData");
    button->loadTextureNormal(normal.path, normal.type);
    const OlderImage pressed = jsonImage(options, "pressedData");
    button->loadTexturePressed(pressed.path, pressed.type);
    const OlderImage disabled = jsonImage(options, "disabledData");
    button->loadTextureDisabled(disabled.path, disabled.type);
    if (nineSlice) {
        button->setCapInsets(engine::Rect(json()->getFloatValue(options, "capInsetsX"),
                                          json()->getFloatValue(options, "capInsetsY"),
                                          json()->getFloatValue(options, "capInsetsWidth"),
                                          json()->getFloatValue(options, "capInsetsHeight")));
        // The size needs both keys. With "scale9Width" alone nothing is set, and the button keeps
        // the size it has from the steps above.
        if (json()->checkKeyExist(options, "scale9Width") && json()->checkKeyExist(options, "scale9Height")) {
            button->setContentSize(engine::Size(json()->getFloatValue(options, "scale9Width"),
                                                json()->getFloatValue(options, "scale9Height")));
        }
    }
    // No default is given here, so a missing text comes back as null and the title stays as it is.
    if (const char* text = json()->getStringValue(options, "text")) {
        button->setTitleText(text);
    }
    // Each channel falls back to 255 by itself, so a layout without colour keys gets a white
    // title.
    button->setTitleColor(engine::Color3B(byteOf(json()->getIntValue(options, "textColorR", 255)),
                                          byteOf(json()->getIntValue(options, "textColorG", 255)),
                                          byteOf(json()->getIntValue(options, "textColorB", 255))));
    button->setTitleFontSize(static_cast<float>(json()->getIntValue(options, "fontSize", 14)));
    // The stored name passes through layoutFontName first, together with the reader's name, as in
    // the binary form below.
    button->setTitleFontName(layoutFontName("ButtonReader", json()->getStringValue(options, "fontName", "")));
    setColorPropsFromJsonDictionary(widget, options);
}

// Goes over the children one at a time. What stands alone is applied as it is met, while insets,
// size and title colour are collected from several children and applied after the walk, so the
// order of the keys in the document does not matter for them.
void ButtonReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                                      const BinaryLayoutNode* options) {
    // Runs before the checks, so a widget of another type or a call without a document still goes
    // through the common reader.
    WidgetReader::setPropsFromBinary(widget, document, options);
    auto* button = dynamic_cast<engine::ui::Button*>(widget);
    if (button == nullptr || document == nullptr || options == nullptr) {
        return;
    }
    // Opens the bracket that applyBasicProperties closes. In between, the pending values live in
    // members of this reader, so one reader must not start on a second widget before the first is
    // finished.
    captureBasicProperties(widget);
    // Starting values for keys the document leaves out: no insets, no size and a white title. The
    // callback changes these locals by reference, and they are read once the walk has returned.
    engine::Rect capInsets(0, 0, 0, 0);
    engine::Size nineSliceSize(0, 0);
    engine::Color3B titleColor(255, 255, 255);
    walkBinary(this, widget, document, options,
               [&](const BinaryLayoutNode* child, const char* key, const char* value) {
                   if (keyIs(key, "scale9Enable")) {
                       // Applied at once and not kept in a local; the step after the walk asks the
                       // button for the flag. Without this key the button's earlier setting
                       // therefore decides.
                       button->setScale9Enabled(textToBool(value));
                   } else if (keyIs(key, "normalData")) {
                       // The child itself is handed over here, not its value, since an image is a
                       // record with children of its own.
                       const OlderImage image = binaryImage(document, child);
                       button->loadTextureNormal(image.path, image.type);
                   } else if (keyIs(key, "pressedData")) {
                       const OlderImage image = binaryImage(document, child);
                       button->loadTexturePressed(image.path, image.type);
                   } else if (keyIs(key, "disabledData")) {
                       const OlderImage image = binaryImage(document, child);
                       button->loadTextureDisabled(image.path, image.type);
                   } else if (keyIs(key, "text")) {
                       button->setTitleText(value);
                   } else if (keyIs(key, "fontSize")) {
                       button->setTitleFontSize(textToFloat(value));
                   } else if (keyIs(key, "fontName")) {
                       button->setTitleFontName(layoutFontName("ButtonReader", value));
                   } else if (keyIs(key, "capInsetsX")) {
                       capInsets.origin.x = textToFloat(value);
                   } else if (keyIs(key, "capInsetsY")) {
                       capInsets.origin.y = textToFloat(value);
                   } else if (keyIs(key, "capInsetsWidth")) {
                       capInsets.size.width = textToFloat(value);
                   } else if (keyIs(key, "capInsetsHeight")) {
                       capInsets.size.height = textToFloat(value);
                   } else if (keyIs(key, "scale9Width")) {
                       nineSliceSize.width = textToFloat(value);
                   } else if (keyIs(key, "scale9Height")) {
                       nineSliceSize.height = textToFloat(value);
                   } else if (keyIs(key, "textColorR")) {
                       titleColor.r = byteOf(textToInt(value));
                   } else if (keyIs(key, "textColorG")) {
                       titleColor.g = byteOf(textToInt(value));
                   } else if (keyIs(key, "textColorB")) {
                       titleColor.b = byteOf(textToInt(value));
                   }
               });
    // Has to come before the nine-slice size: it writes the basic size, which would otherwise
    // replace the size set just below. The image view and the slider put their size into the
    // pending fields instead and can call this last.
    applyBasicProperties(widget);
    if (button->isScale9Enabled()) {
        button->setCapInsets(capInsets);
        button->setContentSize(nineSliceSize);
    }
    // Set whether or not the document names a colour; a channel it leaves out stays at 255, so a
    // document with just "textColorR" changes red and keeps the other two full.
    button->setTitleColor(titleColor);
}

// ---- Image view ----

void ImageViewReader::setPropsFromJsonDictionary(engine::ui::Widget* widget,
                                                 const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* image = dynamic_cast<engine::ui::ImageView*>(widget);
    if (image == nullptr) {
        // As with the button, a widget of another type still gets its colour after the common
        // properties.
        setColorPropsFromJsonDictionary(widget, options);
        return;
    }
    // Only a record with a path loads: without one the view keeps what it shows.
    const rapidjson::Value& record = json()->getSubDictionary(options, "fileNameData");
    // The test looks at the path as stored, because resolving a type 0 path puts the layout's
    // directory in front of it, and the result would no longer show plainly whether a file was
    // named.
    const char* rawPath = json()->getStringValue(record, "path");
    if (rawPath != nullptr && rawPath[0] != '\0') {
        const OlderImage file = jsonImage(options, "fileNameData");
        image->loadTexture(file.path, file.type);
    }
    const bool nineSlice = json()->getBooleanValue(options, "scale9Enable");
    image->setScale9Enabled(nineSlice);
    if (nineSlice) {
        // With nine-slice on, the size is set in any case and replaces the one from the common
        // properties. A side without a key counts as 80: "scale9Width" 120 with no "scale9Height"
        // gives 120 by 80. Missing insets fall back to a 1 by 1 area at the origin.
        image->setContentSize(engine::Size(json()->getFloatValue(options, "scale9Width", 80.0f),
                                           json()->getFloatValue(options, "scale9Height", 80.0f)));
        image->setCapInsets(engine::Rect(json()->getFloatValue(options, "capInsetsX", 0.0f),
                                         json()->getFloatValue(options, "capInsetsY", 0.0f),
                                         json()->getFloatValue(options, "capInsetsWidth", 1.0f),
                                         json()->getFloatValue(options, "capInsetsHeight", 1.0f)));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

// Works like the button's binary form, with one difference in the size: it is applied during the
// walk and also stored in the pending fields, so the closing step can run last without undoing it.
void ImageViewReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                                         const BinaryLayoutNode* options) {
    WidgetReader::setPropsFromBinary(widget, document, options);
    auto* image = dynamic_cast<engine::ui::ImageView*>(widget);
    if (image == nullptr || document == nullptr || options == nullptr) {
        return;
    }
    // Must come before the walk, since the callback overwrites pendingWidth_ and pendingHeight_; a
    // capture after it would lose what the document says.
    captureBasicProperties(widget);
    engine::Rect capInsets(0, 0, 0, 0);
    walkBinary(this, widget, document, options,
               [&](const BinaryLayoutNode* child, const char* key, const char* value) {
                   if (keyIs(key, "scale9Enable")) {
                       image->setScale9Enabled(textToBool(value));
                   } else if (keyIs(key, "fileNameData")) {
                       const OlderImage file = binaryImage(document, child);
                       image->loadTexture(file.path, file.type);
                   } else if (keyIs(key, "scale9Width") || keyIs(key, "scale9Height")) {
                       // Set at once with the other side unchanged; the end step keeps this size unless a
                       // later "width" or "height" replaces it.
                       engine::Size size = image->getContentSize();
                       (keyIs(key, "scale9Width") ? size.width : size.height) = textToFloat(value);
                       // Done for either key, whatever the nine-slice flag says. With a view of
                       // 100 by 50, "scale9Width" 200 gives 200 by 50, and a following
                       // "scale9Height" 30 starts from that and gives 200 by 30.
                       image->setContentSize(size);
                       // Both sides are stored although one changed, so that the pair matches the
                       // size just set on the view.
                       pendingWidth_ = size.width;
                       pendingHeight_ = size.height;
                   } else if (keyIs(key, "capInsetsX")) {
                       capInsets.origin.x = textToFloat(value);
                   } else if (keyIs(key, "capInsetsY")) {
                       capInsets.origin.y = textToFloat(value);
                   } else if (keyIs(key, "capInsetsWidth")) {
                       capInsets.size.width = textToFloat(value);
                   } else if (keyIs(key, "capInsetsHeight")) {
                       capInsets.size.height = textToFloat(value);
                   }
               });
    // Insets are collected in the walk and set here because the flag may come after them in the
    // document.
    if (image->isScale9Enabled()) {
        image->setCapInsets(capInsets);
    }
    applyBasicProperties(widget);
}

// ---- Check box ----

namespace {

using CheckBoxLoad = void (engine::ui::CheckBox::*)(const std::string&, TextureResType);

// Pairs a layout key with the check box method that loads its image, so the JSON and the binary
// form share one table. An image added to the table is picked up by both.
struct CheckBoxImage {
    const char* key;
    // A pointer to a member function, called with the box at hand. The methods in the table must
    // therefore share this exact signature.
    CheckBoxLoad load;
};

// The five images in the order every form handles them.
constexpr CheckBoxImage kCheckBoxImages[] = {
    {"backGroundBoxData", &engine::ui::CheckBox::loadTextureBackGround},
    {"backGroundBoxSelectedData", &engine::ui::CheckBox::loadTextureBackGroundSelected},
    {"frontCrossData", &engine::ui::CheckBox::loadTextureFrontCross},
    {"backGroundBoxDisabledData", &engine::ui::CheckBox::loadTextureBackGroundDisabled},
    {"frontCrossDisabledData", &engine::ui::CheckBox::loadTextureFrontCrossDisabled},
};

}  // namespace

void CheckBoxReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    // The cast guards just the images. A widget of another type skips them and still reaches the
    // colour step at the end.
    if (auto* box = dynamic_cast<engine::ui::CheckBox*>(widget)) {
        // Every image is loaded, also with an empty path.
        for (const CheckBoxImage& entry : kCheckBoxImages) {
            const OlderImage image = jsonImage(options, entry.key);
            (box->*entry.load)(image.path, image.type);
        }
    }
    setColorPropsFromJsonDictionary(widget, options);
}

// The common reader is called only when the images cannot be handled. For a real check box the
// walk, which is given this reader and the widget, takes its place between capture and apply.
void CheckBoxReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                                        const BinaryLayoutNode* options) {
    auto* box = dynamic_cast<engine::ui::CheckBox*>(widget);
    if (box == nullptr || document == nullptr || options == nullptr) {
        WidgetReader::setPropsFromBinary(widget, document, options);
        return;
    }
    captureBasicProperties(widget);
    // The callback leaves the value unnamed because the keys it knows are image records, read from
    // the child.
    walkBinary(this, widget, document, options,
               [&](const BinaryLayoutNode* child, const char* key, const char*) {
                   for (const CheckBoxImage& entry : kCheckBoxImages) {
                       if (keyIs(key, entry.key)) {
                           const OlderImage image = binaryImage(document, child);
                           (box->*entry.load)(image.path, image.type);
                           // Leaves the callback, not the method: the key has been found, so the
                           // rest of the table need not be compared, and the walk goes on with the
                           // next child.
                           return;
                       }
                   }
               });
    applyBasicProperties(widget);
}

// ---- Slider ----

namespace {

using SliderLoad = void (engine::ui::Slider::*)(const std::string&, TextureResType);

// The same pairing as for the check box, with the slider's load methods.
struct SliderImage {
    const char* key;
    SliderLoad load;
};

// Kept out of the table below because the JSON form has a step between the bar and the other
// images: it sets the nine-slice size there.
constexpr SliderImage kSliderBar{"barFileNameData", &engine::ui::Slider::loadBarTexture};
// The images after the bar, in the order the JSON form loads them.
constexpr SliderImage kSliderImages[] = {
    {"ballNormalData", &engine::ui::Slider::loadSlidBallTextureNormal},
    {"ballPressedData", &engine::ui::Slider::loadSlidBallTexturePressed},
    {"ballDisabledData", &engine::ui::Slider::loadSlidBallTextureDisabled},
    {"progressBarData", &engine::ui::Slider::loadProgressBarTexture},
};

}  // namespace

void SliderReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* slider = dynamic_cast<engine::ui::Slider*>(widget);
    if (slider == nullptr) {
        setColorPropsFromJsonDictionary(widget, options);
        return;
    }
    const bool nineSlice = json()->getBooleanValue(options, "scale9Enable");
    slider->setScale9Enabled(nineSlice);
    slider->setPercent(json()->getIntValue(options, "percent", 0));
    // Read in any case but used with nine-slice only; without the key the length is 290.
    const float length = json()->getFloatValue(options, "length", 290.0f);
    const OlderImage bar = jsonImage(options, kSliderBar.key);
    (slider->*kSliderBar.load)(bar.path, bar.type);
    if (nineSlice) {
        // Comes after the bar image, so the height is the one the slider has once the bar is
        // loaded. Only the width is replaced: with length 290 and a current height of 18 the size
        // becomes 290 by 18.
        slider->setContentSize(engine::Size(length, slider->getContentSize().height));
    }
    for (const SliderImage& entry : kSliderImages) {
        const OlderImage image = jsonImage(options, entry.key);
        (slider->*entry.load)(image.path, image.type);
    }
    setColorPropsFromJsonDictionary(widget, options);
}

// Images and the nine-slice flag are applied as they are met. Percent and length wait until the
// walk is over, so they do not depend on where their keys stand in the document.
void SliderReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                                      const BinaryLayoutNode* options) {
    auto* slider = dynamic_cast<engine::ui::Slider*>(widget);
    if (slider == nullptr || document == nullptr || options == nullptr) {
        WidgetReader::setPropsFromBinary(widget, document, options);
        return;
    }
    captureBasicProperties(widget);
    // Starts from the slider's present value, so a document without "percent" writes back the same
    // number.
    int percent = slider->getPercent();
    float length = 0.0f;
    walkBinary(this, widget, document, options,
               [&](const BinaryLayoutNode* child, const char* key, const char* value) {
                   if (keyIs(key, "scale9Enable")) {
                       slider->setScale9Enabled(textToBool(value));
                   } else if (keyIs(key, "percent")) {
                       percent = textToInt(value);
                   } else if (keyIs(key, "length")) {
                       length = textToFloat(value);
                   } else if (keyIs(key, kSliderBar.key)) {
                       const OlderImage image = binaryImage(document, child);
                       (slider->*kSliderBar.load)(image.path, image.type);
                   } else {
                       for (const SliderImage& entry : kSliderImages) {
                           if (keyIs(key, entry.key)) {
                               const OlderImage image = binaryImage(document, child);
                               (slider->*entry.load)(image.path, image.type);
                               // Ends the callback for this child only; keys that are in neither
                               // place simply run through the loop without effect.
                               return;
                           }
                       }
                   }
               });
    // Asked of the slider after the walk, when the flag has its final value, whether it came from
    // the document or was set before.
    if (slider->isScale9Enabled()) {
        // The end step below keeps the length as the width.
        slider->setContentSize(engine::Size(length, slider->getContentSize().height));
        // Without these two lines applyBasicProperties would put back the basic size and the
        // length would be lost.
        pendingWidth_ = length;
        pendingHeight_ = slider->getContentSize().height;
    }
    slider->setPercent(percent);
    applyBasicProperties(widget);
}

// ---- Loading bar ----

namespace {

// Directions other than left (0) and right (1) are not applied.
void applyDirection(engine::ui::LoadingBar* bar, int direction) {
    // The range check keeps the cast to values the enum has; a direction of 2, for example, leaves
    // the bar's direction as it was.
    if (direction == 0 || direction == 1) {
        bar->setDirection(static_cast<engine::ui::LoadingBar::Direction>(direction));
    }
}

}  // namespace

void LoadingBarReader::setPropsFromJsonDictionary(engine::ui::Widget* widget,
                                                  const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* bar = dynamic_cast<engine::ui::LoadingBar*>(widget);
    if (bar == nullptr) {
        setColorPropsFromJsonDictionary(widget, options);
        return;
    }
    const OlderImage image = jsonImage(options, "textureData");
    // Loaded without a test for an empty path, so here a layout without an image still reaches the
    // load call, which the image view avoids.
    bar->loadTexture(image.path, image.type);
    const bool nineSlice = json()->getBooleanValue(options, "scale9Enable");
    bar->setScale9Enabled(nineSlice);
    // Read before the flag is looked at, but applied with nine-slice only. The fallback is the 1
    // by 1 area the image view uses too.
    const engine::Rect capInsets(json()->getFloatValue(options, "capInsetsX", 0.0f),
                                 json()->getFloatValue(options, "capInsetsY", 0.0f),
                                 json()->getFloatValue(options, "capInsetsWidth", 1.0f),
                                 json()->getFloatValue(options, "capInsetsHeight", 1.0f));
    if (nineSlice) {
        bar->setCapInsets(capInsets);
    }
    // The bar takes its size from "width" and "height", with or without nine-slice; it has no
    // "scale9Width" pair as the button has. A side without a key counts as 0.
    bar->setContentSize(engine::Size(json()->getFloatValue(options, "width", 0.0f),
                                     json()->getFloatValue(options, "height", 0.0f)));
    applyDirection(bar, json()->getIntValue(options, "direction", 0));
    // A layout that names no percent shows a full bar, since 100 is the fallback.
    bar->setPercent(static_cast<float>(json()->getIntValue(options, "percent", 100)));
    setColorPropsFromJsonDictionary(widget, options);
}

// Follows the check box and the slider: the common reader for a widget that does not fit,
// otherwise capture, walk and apply.
void LoadingBarReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                                          const BinaryLayoutNode* options) {
    auto* bar = dynamic_cast<engine::ui::LoadingBar*>(widget);
    if (bar == nullptr || document == nullptr || options == nullptr) {
        WidgetReader::setPropsFromBinary(widget, document, options);
        return;
    }
    captureBasicProperties(widget);
    engine::Rect capInsets(0, 0, 0, 0);
    // The fallback when the document has no "percent". The bar holds a float and the document an
    // integer, so the value is kept as an int until it is set after the walk.
    int percent = older::truncatedInt(bar->getPercent());
    walkBinary(this, widget, document, options,
               [&](const BinaryLayoutNode* child, const char* key, const char* value) {
                   if (keyIs(key, "scale9Enable")) {
                       bar->setScale9Enabled(textToBool(value));
                   } else if (keyIs(key, "textureData")) {
                       const OlderImage image = binaryImage(document, child);
                       bar->loadTexture(image.path, image.type);
                   } else if (keyIs(key, "direction")) {
                       // Applied at once, as nothing else depends on it. The helper drops values
                       // out of range, so a bad one keeps the earlier direction.
                       applyDirection(bar, textToInt(value));
                   } else if (keyIs(key, "percent")) {
                       percent = textToInt(value);
                   } else if (keyIs(key, "capInsetsX")) {
                       capInsets.origin.x = textToFloat(value);
                   } else if (keyIs(key, "capInsetsY")) {
                       capInsets.origin.y = textToFloat(value);
                   } else if (keyIs(key, "capInsetsWidth")) {
                       capInsets.size.width = textToFloat(value);
                   } else if (keyIs(key, "capInsetsHeight")) {
                       capInsets.size.height = textToFloat(value);
                   }
               });
    // The insets may stand before or after the flag in the document, so they wait until both are
    // known.
    if (bar->isScale9Enabled()) {
        bar->setCapInsets(capInsets);
    }
    bar->setPercent(static_cast<float>(percent));
    applyBasicProperties(widget);
}

}  // namespace authoring
