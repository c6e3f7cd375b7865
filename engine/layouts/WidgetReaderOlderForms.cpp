// The widget reader's older forms: widget options from older JSON layouts and from older binary
// layout documents.
#include <cstdlib>
#include <cstring>

#include "engine/core/InputLimits.h"
#include "engine/core/NumberParsing.h"
#include "engine/core/Utils.h"
#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/layouts/GUIReader.h"
#include "engine/layouts/JsonDictionaryHelper.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/OlderFormSupport.h"
#include "engine/layouts/WidgetReader.h"
#include "engine/scene/Director.h"
#include "engine/ui/LayoutParameter.h"
#include "engine/ui/Widget.h"

namespace authoring {

using older::byteOf;
using older::json;
using older::keyIs;

namespace {

using engine::ui::LinearLayoutParameter;
using engine::ui::RelativeLayoutParameter;

// An alignment number from a file; one outside the enumeration is NONE.
RelativeLayoutParameter::RelativeAlign alignFromFile(int value) {
    using Align = RelativeLayoutParameter::RelativeAlign;
    // The bounds are tested before the cast: -1 or one past BELOW_RIGHT_ALIGNED becomes NONE,
    // while 0 up to BELOW_RIGHT_ALIGNED is taken as it is.
    return value < 0 || value > static_cast<int>(Align::BELOW_RIGHT_ALIGNED) ? Align::NONE
                                                                             : static_cast<Align>(value);
}

}  // namespace

// Null reads as 0, as does text with no leading number, so callers need no check of their own;
// "12px" gives 12.
int WidgetReader::textToInt(const char* text) {
    // atoi's overflow is undefined: the value saturates at the ends of int instead.
    return text ? engine::clampToType<int>(engine::parseLongPrefix(text)) : 0;
}

// Goes through textToInt, so "1" and "01" are true while "2", "true" and null are false.
bool WidgetReader::textToBool(const char* text) {
    return textToInt(text) == 1;
}

float WidgetReader::textToFloat(const char* text) {
    // A number beyond float's range or not finite reads as 0: narrowing it is undefined.
    return engine::finiteFloatOr(engine::textToDouble(text), 0.0f);
}

// Example: with "ui/" as GUIReader's file path, "a.png" becomes "ui/a.png" for type 0 and stays
// "a.png" for type 1. A null text, a refused file and another type all give the same empty result,
// so a caller can't tell them apart.
std::string WidgetReader::resolveResourcePath(const rapidjson::Value& options, const char* key,
                                              int resourceType) {
    const char* text = json()->getStringValue(options, key);
    if (text == nullptr) {
        return std::string();
    }
    switch (resourceType) {
        case 0:
            return acceptsLayoutFile("WidgetReader", text) ? GUIReader::getInstance()->getFilePath() + text
                                                           : std::string();
        case 1:
            return text;
        default:
            return std::string();
    }
}

// The path is the value of the node's first child; a null node or a null first child is read as
// empty text and so gives an empty result.
std::string WidgetReader::resolveResourcePath(BinaryLayoutDocument* document, const BinaryLayoutNode* node,
                                              int resourceType) {
    const BinaryLayoutNode* first = node ? node->child(document, 0) : nullptr;
    const char* text = first ? first->getValue(document) : "";
    // Texts under three characters count as no path: "ab" gives an empty result, "a.b" goes on to
    // the type switch.
    if (std::strlen(text) < 3) {
        return std::string();
    }
    switch (resourceType) {
        case 0:
            return acceptsLayoutFile("WidgetReader", text) ? GUIReader::getInstance()->getFilePath() + text
                                                           : std::string();
        case 1:
            return text;
        default:
            return std::string();
    }
}

// Sets the widget directly, since a dictionary can be asked for both halves of a pair at once; the
// binary form has to gather them first. Colour, opacity, flips and anchor are not touched here but
// in setColorPropsFromJsonDictionary.
void WidgetReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    if (widget == nullptr) {
        return;
    }
    using engine::ui::Widget;
    if (json()->checkKeyExist(options, "ignoreSize")) {
        widget->ignoreContentAdaptWithSize(json()->getBooleanValue(options, "ignoreSize"));
    }
    widget->setSizeType(static_cast<Widget::SizeType>(json()->getIntValue(options, "sizeType")));
    widget->setPositionType(static_cast<Widget::PositionType>(json()->getIntValue(options, "positionType")));
    widget->setSizePercent(engine::Vec2(json()->getFloatValue(options, "sizePercentX"),
                                        json()->getFloatValue(options, "sizePercentY")));
    widget->setPositionPercent(engine::Vec2(json()->getFloatValue(options, "positionPercentX"),
                                            json()->getFloatValue(options, "positionPercentY")));
    // A true adaptScreen gives the widget the window size and leaves width and height unread.
    if (json()->checkKeyExist(options, "adaptScreen") && json()->getBooleanValue(options, "adaptScreen")) {
        widget->setContentSize(engine::Director::getInstance()->getWinSize());
    } else {
        widget->setContentSize(
            engine::Size(json()->getFloatValue(options, "width"), json()->getFloatValue(options, "height")));
    }
    widget->setTag(json()->getIntValue(options, "tag"));
    widget->setActionTag(json()->getIntValue(options, "actiontag"));
    widget->setTouchEnabled(json()->getBooleanValue(options, "touchAble"));
    widget->setName(json()->getStringValue(options, "name", "default"));
    widget->setPosition(
        engine::Vec2(json()->getFloatValue(options, "x"), json()->getFloatValue(options, "y")));
    widget->setScaleX(json()->getFloatValue(options, "scaleX", 1.0f));
    widget->setScaleY(json()->getFloatValue(options, "scaleY", 1.0f));
    widget->setRotation(json()->getFloatValue(options, "rotation"));
    if (json()->checkKeyExist(options, "visible")) {
        widget->setVisible(json()->getBooleanValue(options, "visible"));
    }
    widget->setLocalZOrder(json()->getIntValue(options, "ZOrder"));
    if (json()->checkKeyExist(options, "layoutParameter")) {
        const rapidjson::Value& parameter = json()->getSubDictionary(options, "layoutParameter");
        engine::ui::LayoutParameter* made = nullptr;
        switch (json()->getIntValue(parameter, "type")) {
            case 1: {
                auto* linear = LinearLayoutParameter::create();
                linear->setGravity(static_cast<LinearLayoutParameter::LinearGravity>(
                    json()->getIntValue(parameter, "gravity")));
                made = linear;
                break;
            }
            case 2: {
                auto* relative = RelativeLayoutParameter::create();
                relative->setRelativeName(json()->getStringValue(parameter, "relativeName", ""));
                relative->setRelativeToWidgetName(json()->getStringValue(parameter, "relativeToName", ""));
                relative->setAlign(alignFromFile(json()->getIntValue(parameter, "align")));
                made = relative;
                break;
            }
            default:
                // An unknown type leaves the whole method, so the widget keeps the layout
                // parameter it had. A step added after this block would be skipped in that case
                // too.
                return;
        }
        // One margin step serves both kinds, which is why made has the base type; marginDown goes
        // last, as the bottom margin.
        made->setMargin(engine::ui::Margin(
            json()->getFloatValue(parameter, "marginLeft"), json()->getFloatValue(parameter, "marginTop"),
            json()->getFloatValue(parameter, "marginRight"), json()->getFloatValue(parameter, "marginDown")));
        widget->setLayoutParameter(made);
    }
}

// Opacity and the anchor change only when their keys exist, whereas the colour and both flips are
// written each time. A dictionary without colour keys therefore turns the widget white.
void WidgetReader::setColorPropsFromJsonDictionary(engine::ui::Widget* widget,
                                                   const rapidjson::Value& options) {
    if (widget == nullptr) {
        return;
    }
    if (json()->checkKeyExist(options, "opacity")) {
        widget->setOpacity(static_cast<uint8_t>(json()->getIntValue(options, "opacity")));
    }
    // Each channel defaults on its own: with only colorR at 10 the colour is (10, 255, 255).
    auto channel = [&](const char* key) {
        return static_cast<uint8_t>(json()->checkKeyExist(options, key) ? json()->getIntValue(options, key)
                                                                        : 255);
    };
    widget->setColor(engine::Color3B(channel("colorR"), channel("colorG"), channel("colorB")));
    setAnchorPointFromJson(widget, options);
    widget->setFlippedX(json()->getBooleanValue(options, "flipX"));
    widget->setFlippedY(json()->getBooleanValue(options, "flipY"));
}

// Starts from the current anchor so that a lone coordinate keeps its partner: an anchor of (0.5,
// 0.5) with only anchorPointX at 0 becomes (0, 0.5). With neither key the setter isn't called at
// all.
void WidgetReader::setAnchorPointFromJson(engine::ui::Widget* widget, const rapidjson::Value& options) {
    bool hasX = json()->checkKeyExist(options, "anchorPointX");
    bool hasY = json()->checkKeyExist(options, "anchorPointY");
    if (!hasX && !hasY) {
        return;
    }
    engine::Vec2 anchor = widget->getAnchorPoint();
    if (hasX) {
        anchor.x = json()->getFloatValue(options, "anchorPointX");
    }
    if (hasY) {
        anchor.y = json()->getFloatValue(options, "anchorPointY");
    }
    widget->setAnchorPoint(anchor);
}

// Takes the starting values that readBasicBinaryKey then overwrites one by one and
// applyBasicProperties writes back. It must come before the first key, because a later call would
// throw away what was already read.
void WidgetReader::captureBasicProperties(engine::ui::Widget* widget) {
    savedPosition_ = widget->getPosition();
    // Colour is the exception: it starts white rather than from the widget, so a record that sets
    // only colorG to 0 ends as (255, 0, 255), and one with no colour keys ends white.
    savedColor_ = engine::Color3B(255, 255, 255);
    widget->setColor(savedColor_);
    savedOpacity_ = widget->getOpacity();
    savedAnchorPoint_ = widget->getAnchorPoint();
    // The pending values start from this widget's own, not from the previous widget read.
    pendingSizePercent_ = widget->getSizePercent();
    pendingPositionPercent_ = widget->getPositionPercent();
    pendingWidth_ = widget->getContentSize().width;
    pendingHeight_ = widget->getContentSize().height;
}

// Must follow the last key, when the pairs are complete: position, size, both percents and the
// anchor are each set from two numbers that were read separately.
void WidgetReader::applyBasicProperties(engine::ui::Widget* widget) {
    widget->setPositionPercent(pendingPositionPercent_);
    widget->setSizePercent(pendingSizePercent_);
    if (adaptScreen_) {
        engine::Size window = engine::Director::getInstance()->getWinSize();
        pendingWidth_ = window.width;
        pendingHeight_ = window.height;
    }
    widget->setColor(savedColor_);
    widget->setOpacity(savedOpacity_);
    // An ignoreSize key has already reached the widget by now, so this test sees the record's own
    // setting; when it is on, the pending width and height go unused.
    if (!widget->isIgnoreContentAdaptWithSize()) {
        widget->setContentSize(engine::Size(pendingWidth_, pendingHeight_));
    }
    widget->setPosition(savedPosition_);
    widget->setAnchorPoint(savedAnchorPoint_);
}

// Keys that stand alone, such as tag or rotation, go to the widget at once. Opacity, colour
// channels and the halves of a pair go to the pending members and show only after
// applyBasicProperties: "width" 120 and "height" 40 may come in either order and are set as one
// size of 120 by 40.
bool WidgetReader::readBasicBinaryKey(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                                      const BinaryLayoutNode* child, const char* key, const char* value,
                                      bool colourKeys) {
    using engine::ui::Widget;
    bool colourKey = keyIs(key, "opacity") || keyIs(key, "colorR") || keyIs(key, "colorG") ||
                     keyIs(key, "colorB") || keyIs(key, "flipX") || keyIs(key, "flipY") ||
                     keyIs(key, "anchorPointX") || keyIs(key, "anchorPointY");
    // Refused ahead of the chain below, so the caller gets false and can treat the key itself;
    // flipX and flipY count here too, although the chain sets them directly.
    if (colourKey && !colourKeys) {
        return false;
    }
    if (keyIs(key, "ignoreSize")) {
        widget->ignoreContentAdaptWithSize(textToBool(value));
    } else if (keyIs(key, "sizeType")) {
        widget->setSizeType(static_cast<Widget::SizeType>(textToInt(value)));
    } else if (keyIs(key, "positionType")) {
        widget->setPositionType(static_cast<Widget::PositionType>(textToInt(value)));
    } else if (keyIs(key, "sizePercentX")) {
        pendingSizePercent_.x = textToFloat(value);
    } else if (keyIs(key, "sizePercentY")) {
        pendingSizePercent_.y = textToFloat(value);
    } else if (keyIs(key, "positionPercentX")) {
        pendingPositionPercent_.x = textToFloat(value);
    } else if (keyIs(key, "positionPercentY")) {
        pendingPositionPercent_.y = textToFloat(value);
    } else if (keyIs(key, "width")) {
        pendingWidth_ = textToFloat(value);
    } else if (keyIs(key, "height")) {
        pendingHeight_ = textToFloat(value);
    } else if (keyIs(key, "tag")) {
        widget->setTag(textToInt(value));
    } else if (keyIs(key, "actiontag")) {
        widget->setActionTag(textToInt(value));
    } else if (keyIs(key, "touchAble")) {
        widget->setTouchEnabled(textToBool(value));
    } else if (keyIs(key, "name")) {
        widget->setName(value[0] != '\0' ? value : "default");
    } else if (keyIs(key, "x")) {
        savedPosition_.x = textToFloat(value);
    } else if (keyIs(key, "y")) {
        savedPosition_.y = textToFloat(value);
    } else if (keyIs(key, "scaleX")) {
        widget->setScaleX(textToFloat(value));
    } else if (keyIs(key, "scaleY")) {
        widget->setScaleY(textToFloat(value));
    } else if (keyIs(key, "rotation")) {
        widget->setRotation(textToFloat(value));
    } else if (keyIs(key, "visible")) {
        widget->setVisible(textToBool(value));
    } else if (keyIs(key, "ZOrder")) {
        widget->setLocalZOrder(textToInt(value));
    } else if (keyIs(key, "opacity")) {
        // Only the low 8 bits are kept, here and for the colour channels: "300" becomes 44.
        savedOpacity_ = static_cast<uint8_t>(textToInt(value));
    } else if (keyIs(key, "colorR")) {
        savedColor_.r = static_cast<uint8_t>(textToInt(value));
    } else if (keyIs(key, "colorG")) {
        savedColor_.g = static_cast<uint8_t>(textToInt(value));
    } else if (keyIs(key, "colorB")) {
        savedColor_.b = static_cast<uint8_t>(textToInt(value));
    } else if (keyIs(key, "flipX")) {
        widget->setFlippedX(textToBool(value));
    } else if (keyIs(key, "flipY")) {
        widget->setFlippedY(textToBool(value));
    } else if (keyIs(key, "anchorPointX")) {
        savedAnchorPoint_.x = textToFloat(value);
    } else if (keyIs(key, "anchorPointY")) {
        savedAnchorPoint_.y = textToFloat(value);
    } else if (keyIs(key, "layoutParameter")) {
        // Starts at a number that is neither 1 nor 2, so a record without a type entry leaves the
        // widget's layout parameter alone.
        int type = -1;
        engine::ui::Margin margin;
        // Both kinds are filled side by side because the type entry may come after the entries it
        // governs; only the matching one is handed to the widget at the end.
        auto* linear = LinearLayoutParameter::create();
        auto* relative = RelativeLayoutParameter::create();
        for (int i = 0; i < child->getChildNum(); ++i) {
            const BinaryLayoutNode* entry = child->child(document, i);
            // A null entry ends the loop, yet what was read up to there is still used below.
            if (entry == nullptr) {
                break;
            }
            const char* name = entry->getName(document);
            const char* text = entry->getValue(document);
            if (keyIs(name, "type")) {
                type = textToInt(text);
            } else if (keyIs(name, "gravity")) {
                linear->setGravity(static_cast<LinearLayoutParameter::LinearGravity>(textToInt(text)));
            } else if (keyIs(name, "relativeName")) {
                relative->setRelativeName(text);
            } else if (keyIs(name, "relativeToName")) {
                relative->setRelativeToWidgetName(text);
            } else if (keyIs(name, "align")) {
                relative->setAlign(alignFromFile(textToInt(text)));
            } else if (keyIs(name, "marginLeft")) {
                margin.left = textToFloat(text);
            } else if (keyIs(name, "marginTop")) {
                margin.top = textToFloat(text);
            } else if (keyIs(name, "marginRight")) {
                margin.right = textToFloat(text);
            } else if (keyIs(name, "marginDown")) {
                margin.bottom = textToFloat(text);
            }
        }
        // The four sides come as separate entries, so the margin is set once the loop is done;
        // sides not given keep the Margin's own starting values.
        linear->setMargin(margin);
        relative->setMargin(margin);
        if (type == 1) {
            widget->setLayoutParameter(linear);
        } else if (type == 2) {
            widget->setLayoutParameter(relative);
        }
    } else {
        return false;
    }
    // Also reached for a layoutParameter of another type: the key counts as handled although the
    // widget is left as it was.
    return true;
}

// The pending values are members of the reader, so one widget must go through capture, keys and
// apply before the next begins.
void WidgetReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                                      const BinaryLayoutNode* options) {
    if (widget == nullptr || document == nullptr || options == nullptr) {
        return;
    }
    captureBasicProperties(widget);
    // The plain widget's record carries no colour keys of its own.
    older::forEachBinaryEntry(document, options,
                              [&](const BinaryLayoutNode* child, const char* key, const char* value) {
                                  // The answer is dropped, so a key that readBasicBinaryKey
                                  // refuses is passed over.
                                  readBasicBinaryKey(widget, document, child, key, value, false);
                              });
    applyBasicProperties(widget);
}

}  // namespace authoring
