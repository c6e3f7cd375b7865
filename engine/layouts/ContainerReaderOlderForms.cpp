// The panel and scroll-view readers' older forms: background fill, image, nine-slice and layout
// type from older JSON layouts and older binary documents; scroll views add inner size,
// direction and bounce. Page and list views use the panel's and scroll view's steps.
#include <cstring>

#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/layouts/JsonDictionaryHelper.h"
#include "engine/layouts/LayoutReader.h"
#include "engine/layouts/OlderFormSupport.h"
#include "engine/layouts/ScrollViewReaders.h"
#include "engine/scene/Director.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"

namespace authoring {

using older::byteOf;
using older::json;
using older::keyIs;

namespace {

// The fallback works channel by channel, so a record may give just one of the three keys and keep
// the default for the others.
engine::Color3B jsonColor(const rapidjson::Value& options, const char* r, const char* g, const char* b,
                          engine::Color3B fallback) {
    return engine::Color3B(byteOf(json()->getIntValue(options, r, fallback.r)),
                           byteOf(json()->getIntValue(options, g, fallback.g)),
                           byteOf(json()->getIntValue(options, b, fallback.b)));
}

// Directions from the file outside none/vertical/horizontal/both are not applied.
void applyScrollDirection(engine::ui::ScrollView* scroll, int direction) {
    if (direction >= 0 && direction <= 3) {
        scroll->setDirection(static_cast<engine::ui::ScrollView::Direction>(direction));
    }
}

// Gravities outside the six of a list are not applied.
void applyGravity(engine::ui::ListView* list, int gravity) {
    if (gravity >= 0 && gravity <= 5) {
        list->setGravity(static_cast<engine::ui::ListView::Gravity>(gravity));
    }
}

}  // namespace

// Entries are looked up by key, so their order in the record does not matter. Most settings are
// written on each call, with a default where the key is missing; cap insets and layout type are
// the conditional ones.
void LayoutReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* panel = dynamic_cast<engine::ui::Layout*>(widget);
    if (panel == nullptr) {
        // A widget that is not a panel still gets its common and colour properties, but none of
        // the background steps.
        setColorPropsFromJsonDictionary(widget, options);
        return;
    }
    using engine::ui::Layout;
    // The window size wins over the record: with adaptScreen true, a width of 300 is ignored.
    if (json()->checkKeyExist(options, "adaptScreen") && json()->getBooleanValue(options, "adaptScreen")) {
        panel->setContentSize(engine::Director::getInstance()->getWinSize());
    } else {
        panel->setContentSize(
            engine::Size(json()->getFloatValue(options, "width"), json()->getFloatValue(options, "height")));
    }
    panel->setClippingEnabled(json()->getBooleanValue(options, "clipAble"));
    // Kept in a local because the cap insets further down are read only for a nine-slice
    // background.
    bool nineSlice = json()->getBooleanValue(options, "backGroundScale9Enable");
    panel->setBackGroundImageScale9Enabled(nineSlice);
    // Colour defaults by class, subclasses first.
    engine::Color3B solid(150, 200, 255);
    engine::Color3B end(150, 200, 255);
    // A ListView is also a ScrollView, so testing ScrollView first would give lists (255, 150,
    // 100) instead of (150, 150, 255). A plain panel matches none of the three and keeps (150,
    // 200, 255).
    if (dynamic_cast<engine::ui::PageView*>(panel)) {
        solid = engine::Color3B(150, 150, 100);
        end = engine::Color3B(255, 150, 100);
    } else if (dynamic_cast<engine::ui::ListView*>(panel)) {
        solid = end = engine::Color3B(150, 150, 255);
    } else if (dynamic_cast<engine::ui::ScrollView*>(panel)) {
        solid = end = engine::Color3B(255, 150, 100);
    }
    // The class default is passed in as the fallback and then overwritten: a PageView record with
    // only bgColorR = 10 ends up with (10, 150, 100).
    solid = jsonColor(options, "bgColorR", "bgColorG", "bgColorB", solid);
    // Unlike the solid and end colours, the gradient's start has one default, white, for every
    // class.
    engine::Color3B start =
        jsonColor(options, "bgStartColorR", "bgStartColorG", "bgStartColorB", engine::Color3B(255, 255, 255));
    end = jsonColor(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", end);
    panel->setBackGroundColorVector(engine::Vec2(json()->getFloatValue(options, "vectorX", 0.0f),
                                                 json()->getFloatValue(options, "vectorY", -0.5f)));
    uint8_t opacity = byteOf(json()->getIntValue(options, "bgColorOpacity", 100));
    panel->setBackGroundColorType(
        static_cast<Layout::BackGroundColorType>(json()->getIntValue(options, "colorType", 1)));
    panel->setBackGroundColorGradient(start, end);
    panel->setBackGroundColor(solid);
    panel->setBackGroundColorOpacity(opacity);
    const rapidjson::Value& image = json()->getSubDictionary(options, "backGroundImageData");
    // The one type number decides both how the path is resolved and what kind of texture the panel
    // is told to load, so the two calls below must share it.
    int type = json()->getIntValue(image, "resourceType", 0);
    panel->setBackGroundImage(resolveResourcePath(image, "path", type),
                              static_cast<engine::ui::Widget::TextureResType>(type));
    if (nineSlice) {
        panel->setBackGroundImageCapInsets(
            engine::Rect(json()->getFloatValue(options, "capInsetsX", 0.0f),
                         json()->getFloatValue(options, "capInsetsY", 0.0f),
                         json()->getFloatValue(options, "capInsetsWidth", 1.0f),
                         json()->getFloatValue(options, "capInsetsHeight", 1.0f)));
    }
    // Without the key the panel keeps the layout type it already has; the binary form sets type 0
    // in that case.
    if (json()->checkKeyExist(options, "layoutType")) {
        panel->setLayoutType(static_cast<Layout::Type>(json()->getIntValue(options, "layoutType", 0)));
    }
    // The widget's own colour and opacity entries also tint the background image, with white and
    // 255 when they are missing.
    panel->setBackGroundImageColor(
        jsonColor(options, "colorR", "colorG", "colorB", engine::Color3B(255, 255, 255)));
    panel->setBackGroundImageOpacity(byteOf(json()->getIntValue(options, "opacity", 255)));
    setColorPropsFromJsonDictionary(widget, options);
}

// Entries arrive one by one, in file order. Settings that stand alone, such as clipping, fill type
// and image, go to the panel as they are met; colours, vector and cap insets are spread over
// several entries, so they gather in locals and are set after the walk.
void LayoutReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                                      const BinaryLayoutNode* options) {
    WidgetReader::setPropsFromBinary(widget, document, options);
    auto* panel = dynamic_cast<engine::ui::Layout*>(widget);
    // The common properties have been handed to the base reader by now; without a panel, document
    // or node there is nothing more to do.
    if (panel == nullptr || document == nullptr || options == nullptr) {
        return;
    }
    using engine::ui::Layout;
    // Pairs with applyBasicProperties at the end, with the walk between them. The background
    // image's tint and opacity come from savedColor_ and savedOpacity_ after the walk, so keep
    // this order.
    captureBasicProperties(widget);
    // Missing colour entries mean 0 here, not the class defaults of the JSON form: a record with
    // only bgColorR = 200 gives (200, 0, 0).
    engine::Color3B solid(0, 0, 0), start(0, 0, 0), end(0, 0, 0);
    engine::Vec2 vector(0, 0);
    // Starts from the panel's current value, so a record without bgColorOpacity leaves the fill
    // opacity as it was, where the JSON form would set 100.
    uint8_t fillOpacity = panel->getBackGroundColorOpacity();
    engine::Rect capInsets(0, 0, 0, 0);
    int layoutType = 0;
    older::walkBinary(
        this, widget, document, options,
        [&](const BinaryLayoutNode* child, const char* key, const char* value) {
            if (keyIs(key, "adaptScreen"))
                adaptScreen_ = textToBool(value);
            else if (keyIs(key, "clipAble"))
                panel->setClippingEnabled(textToBool(value));
            else if (keyIs(key, "backGroundScale9Enable"))
                panel->setBackGroundImageScale9Enabled(textToBool(value));
            else if (keyIs(key, "bgColorR"))
                solid.r = byteOf(textToInt(value));
            else if (keyIs(key, "bgColorG"))
                solid.g = byteOf(textToInt(value));
            else if (keyIs(key, "bgColorB"))
                solid.b = byteOf(textToInt(value));
            else if (keyIs(key, "bgStartColorR"))
                start.r = byteOf(textToInt(value));
            else if (keyIs(key, "bgStartColorG"))
                start.g = byteOf(textToInt(value));
            else if (keyIs(key, "bgStartColorB"))
                start.b = byteOf(textToInt(value));
            else if (keyIs(key, "bgEndColorR"))
                end.r = byteOf(textToInt(value));
            else if (keyIs(key, "bgEndColorG"))
                end.g = byteOf(textToInt(value));
            else if (keyIs(key, "bgEndColorB"))
                end.b = byteOf(textToInt(value));
            else if (keyIs(key, "vectorX"))
                vector.x = textToFloat(value);
            else if (keyIs(key, "vectorY"))
                vector.y = textToFloat(value);
            else if (keyIs(key, "bgColorOpacity"))
                fillOpacity = byteOf(textToInt(value));
            else if (keyIs(key, "colorType"))
                panel->setBackGroundColorType(static_cast<Layout::BackGroundColorType>(textToInt(value)));
            else if (keyIs(key, "backGroundImageData")) {
                // The type sits at position 2 of the image data and is read first, because
                // resolving the path depends on it.
                const BinaryLayoutNode* typeNode = child->child(document, 2);
                int type = textToInt(typeNode ? typeNode->getValue(document) : "");
                panel->setBackGroundImage(resolveResourcePath(document, child, type),
                                          static_cast<engine::ui::Widget::TextureResType>(type));
            } else if (keyIs(key, "capInsetsX"))
                capInsets.origin.x = textToFloat(value);
            else if (keyIs(key, "capInsetsY"))
                capInsets.origin.y = textToFloat(value);
            else if (keyIs(key, "capInsetsWidth"))
                capInsets.size.width = textToFloat(value);
            else if (keyIs(key, "capInsetsHeight"))
                capInsets.size.height = textToFloat(value);
            else if (keyIs(key, "layoutType"))
                layoutType = textToInt(value);
        });
    // Set once the walk is over, when all channels are known: entries of 10, 20 and 30 for
    // bgColorR, bgColorG and bgColorB become one call with (10, 20, 30).
    panel->setBackGroundColorGradient(start, end);
    panel->setBackGroundColor(solid);
    panel->setBackGroundColorVector(vector);
    panel->setBackGroundColorOpacity(fillOpacity);
    panel->setBackGroundImageColor(savedColor_);
    panel->setBackGroundImageOpacity(savedOpacity_);
    // The switch was applied to the panel during the walk, so it is asked back from there. Testing
    // it only now lets the inset entries come before or after backGroundScale9Enable.
    if (panel->isBackGroundImageScale9Enabled()) {
        panel->setBackGroundImageCapInsets(capInsets);
    }
    // Runs even when the record has no layoutType; the panel then gets type 0.
    panel->setLayoutType(static_cast<Layout::Type>(layoutType));
    applyBasicProperties(widget);
}

void ScrollViewReader::setPropsFromJsonDictionary(engine::ui::Widget* widget,
                                                  const rapidjson::Value& options) {
    LayoutReader::setPropsFromJsonDictionary(widget, options);
    auto* scroll = dynamic_cast<engine::ui::ScrollView*>(widget);
    if (scroll == nullptr) {
        return;
    }
    // The panel steps above set the outer size; this is the area that scrolls inside it, 200 by
    // 200 unless the record gives its own.
    scroll->setInnerContainerSize(engine::Size(json()->getFloatValue(options, "innerWidth", 200.0f),
                                               json()->getFloatValue(options, "innerHeight", 200.0f)));
    // Read as a float so that a direction written as 2.0 works too. The default 1 is vertical; a
    // value such as 7 leaves the direction unchanged.
    applyScrollDirection(scroll, older::truncatedInt(json()->getFloatValue(options, "direction", 1.0f)));
    scroll->setBounceEnabled(json()->getBooleanValue(options, "bounceEnable"));
}

void ScrollViewReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                                          const BinaryLayoutNode* options) {
    // The panel steps walk the same entries first. The second walk below picks out the four scroll
    // keys and passes over the rest, so each reader needs to know only its own keys.
    LayoutReader::setPropsFromBinary(widget, document, options);
    auto* scroll = dynamic_cast<engine::ui::ScrollView*>(widget);
    if (scroll == nullptr || document == nullptr || options == nullptr) {
        return;
    }
    // Both sides are collected and set together after the walk, even if neither was found:
    // innerWidth 300 alone gives 300 by 0, not the 200 default of the JSON form.
    engine::Size inner(0, 0);
    older::forEachBinaryEntry(document, options,
                              [&](const BinaryLayoutNode*, const char* key, const char* value) {
                                  if (keyIs(key, "innerWidth"))
                                      inner.width = textToFloat(value);
                                  else if (keyIs(key, "innerHeight"))
                                      inner.height = textToFloat(value);
                                  else if (keyIs(key, "direction"))
                                      applyScrollDirection(scroll, textToInt(value));
                                  else if (keyIs(key, "bounceEnable"))
                                      scroll->setBounceEnabled(textToBool(value));
                              });
    scroll->setInnerContainerSize(inner);
}

void ListViewReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    // The scroll view's steps have a vertical default, so for a record without a direction the
    // list is first set vertical and then horizontal below. The list's own direction step must
    // therefore come after this call.
    ScrollViewReader::setPropsFromJsonDictionary(widget, options);
    auto* list = dynamic_cast<engine::ui::ListView*>(widget);
    if (list == nullptr) {
        return;
    }
    // A list is horizontal, items along the top, unless the record says otherwise.
    applyScrollDirection(list, older::truncatedInt(json()->getFloatValue(options, "direction", 2.0f)));
    // The default 3 applies only when the key is missing. A gravity outside 0 to 5, such as 9, is
    // skipped and leaves the list's current one.
    applyGravity(list, json()->getIntValue(options, "gravity", 3));
    list->setItemsMargin(json()->getFloatValue(options, "itemMargin", 0.0f));
}

void ListViewReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                                        const BinaryLayoutNode* options) {
    ScrollViewReader::setPropsFromBinary(widget, document, options);
    auto* list = dynamic_cast<engine::ui::ListView*>(widget);
    if (list == nullptr || document == nullptr || options == nullptr) {
        return;
    }
    // No defaults here, unlike the JSON form: a list whose record lacks gravity or itemMargin
    // keeps the values it already has. Direction was applied by the scroll view's walk as well,
    // and reading the same entry again gives the same result.
    older::forEachBinaryEntry(document, options,
                              [&](const BinaryLayoutNode*, const char* key, const char* value) {
                                  if (keyIs(key, "direction"))
                                      applyScrollDirection(list, textToInt(value));
                                  else if (keyIs(key, "gravity"))
                                      applyGravity(list, textToInt(value));
                                  else if (keyIs(key, "itemMargin"))
                                      list->setItemsMargin(textToFloat(value));
                              });
}

}  // namespace authoring
