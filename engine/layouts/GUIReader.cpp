/*
 * Builds widget trees from the older JSON and binary layout forms. A singleton registers the
 * widget and reader classes, turns class names into objects through the factory, and keeps design
 * sizes and custom parsers. The properties reader loads the sprite sheets, walks the tree
 * recursively, applies each widget's options before attaching its children, and finally hands the
 * root to an optional action provider. Both forms run inside a document scope whose budget is
 * checked before the tree is returned. Widgets are autoreleased, so an abandoned tree needs no
 * explicit cleanup.
 */
#include "engine/layouts/GUIReader.h"

#include "engine/core/Log.h"
#include "engine/core/ObjectFactory.h"
#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/layouts/JsonDictionaryHelper.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/LayoutReaders.h"
#include "engine/layouts/OlderFormSupport.h"
#include "engine/layouts/WidgetReader.h"
#include "engine/layouts/WidgetReaderProtocol.h"
#include "engine/scene/Director.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/TextField.h"

#include <cstring>

namespace authoring {

using older::byteOf;
using older::json;
using older::keyIs;

namespace {

// Both sides must be positive for the given size to count: 960 by 640 is kept, while 960 by 0
// gives the whole window size, not a mix of the two.
engine::Size designSizeOr(float width, float height) {
    if (width <= 0.0f || height <= 0.0f) {
        return engine::Director::getInstance()->getWinSize();
    }
    return engine::Size(width, height);
}

}  // namespace

// --- GUIReader --------------------------------------------------------------------------------

GUIReader::GUIReader() {
    // Registration keeps a name's first entry, so these only fill what is not there yet.
    registerLayoutReaders();
    // Both registrations run while the static in getInstance is still being initialised, so
    // neither may call getInstance itself; that would re-enter the initialisation.
    engine::ui::registerUIClasses();
}

// The static holds a pointer, so no destructor runs for the reader at program exit and the
// registered parsers outlive other static objects.
GUIReader* GUIReader::getInstance() {
    static GUIReader* instance = new GUIReader();
    return instance;
}

// The two sides are stored under the file name with a suffix: "menu.json" gives "menu.jsonwidth"
// and "menu.jsonheight". Recording the same name again replaces both, so the last load wins.
void GUIReader::recordFileDesignSize(const std::string& fileName, const engine::Size& size) {
    fileDesignSizes_[fileName + "width"] = engine::Value(size.width);
    fileDesignSizes_[fileName + "height"] = engine::Value(size.height);
}

// Yields 0 by 0 unless both keys are present. The name must be spelled exactly as it was when
// recorded, as no path is normalised here.
engine::Size GUIReader::getFileDesignSize(const std::string& fileName) const {
    auto width = fileDesignSizes_.find(fileName + "width");
    auto height = fileDesignSizes_.find(fileName + "height");
    if (width == fileDesignSizes_.end() || height == fileDesignSizes_.end()) {
        return engine::Size(0, 0);
    }
    return engine::Size(width->second.asFloat(), height->second.asFloat());
}

// Older class names map to current ones and other names pass through unchanged, which lets custom
// widget classes reach the factory under their own name.
std::string GUIReader::mapLegacyClassName(const std::string& className) {
    if (className == "Panel")
        return "Layout";
    if (className == "TextArea" || className == "Label")
        return "Text";
    if (className == "TextButton")
        return "Button";
    if (className == "LabelAtlas")
        return "TextAtlas";
    if (className == "LabelBMFont")
        return "TextBMFont";
    return className;
}

// The alias is resolved before the suffix is added, so "TextArea" gives "TextReader" and "Panel"
// gives "LayoutReader". A custom class "Foo" gives "FooReader", which exists only if someone
// registered it.
std::string GUIReader::readerNameForClassName(const std::string& className) {
    return mapLegacyClassName(className) + "Reader";
}

// Null means either that the factory made nothing for the name or that the object is not a widget;
// the tree builders then drop that node with its children.
engine::ui::Widget* GUIReader::createWidgetByClassName(const std::string& className) {
    getInstance();  // the factory knows the widget classes from here on
    engine::Ref* object = engine::ObjectFactory::getInstance()->createObject(mapLegacyClassName(className));
    return dynamic_cast<engine::ui::Widget*>(object);
}

WidgetReaderProtocol* GUIReader::createReaderByName(const std::string& readerName) {
    // Registration happens in the constructor, so this static method must force the singleton into
    // being before it asks the factory.
    getInstance();
    engine::Ref* object = engine::ObjectFactory::getInstance()->createObject(readerName);
    return dynamic_cast<WidgetReaderProtocol*>(object);
}

// Picks a reader from the widget's runtime type, for classes whose own name leads to no reader.
// The first match wins, so a class has to be tested before any base it derives from; a new widget
// type added below its base would get the base's reader.
std::string GUIReader::readerNameForWidget(const engine::ui::Widget* widget) {
    using namespace engine::ui;
    if (widget == nullptr)
        return "";
    if (dynamic_cast<const Button*>(widget))
        return "ButtonReader";
    if (dynamic_cast<const CheckBox*>(widget))
        return "CheckBoxReader";
    if (dynamic_cast<const ImageView*>(widget))
        return "ImageViewReader";
    if (dynamic_cast<const TextAtlas*>(widget))
        return "TextAtlasReader";
    if (dynamic_cast<const TextBMFont*>(widget))
        return "TextBMFontReader";
    if (dynamic_cast<const Text*>(widget))
        return "TextReader";
    if (dynamic_cast<const LoadingBar*>(widget))
        return "LoadingBarReader";
    if (dynamic_cast<const Slider*>(widget))
        return "SliderReader";
    if (dynamic_cast<const TextField*>(widget))
        return "TextFieldReader";
    if (dynamic_cast<const PageView*>(widget))
        return "PageViewReader";
    if (dynamic_cast<const ListView*>(widget))
        return "ListViewReader";
    if (dynamic_cast<const ScrollView*>(widget))
        return "ScrollViewReader";
    if (dynamic_cast<const Layout*>(widget))
        return "LayoutReader";
    return "WidgetReader";
}

// A second registration for a class replaces the first. Registering an empty parser switches it
// off, because customParser reports an empty entry as missing.
void GUIReader::registerCustomParser(const std::string& className, CustomParser parser) {
    customClassParsers_[className] = std::move(parser);
}

// The pointer leads into the map itself, so use it at once and do not keep it across another
// registration for the same class.
const GUIReader::CustomParser* GUIReader::customParser(const std::string& className) const {
    auto found = customClassParsers_.find(className);
    return found != customClassParsers_.end() && found->second ? &found->second : nullptr;
}

// --- WidgetPropertiesReader0300 ---------------------------------------------------------------

void WidgetPropertiesReader0300::attachChild(engine::ui::Widget* parent, engine::ui::Widget* child) {
    using namespace engine::ui;
    // Page and list views come before the Layout test: one that is also a Layout would otherwise
    // receive the child through plain addChild and miss its own item handling.
    if (auto* pages = dynamic_cast<PageView*>(parent)) {
        pages->addPage(child);
    } else if (auto* list = dynamic_cast<ListView*>(parent)) {
        list->pushBackCustomItem(child);
    } else if (dynamic_cast<Layout*>(parent)) {
        parent->addChild(child);
    } else {
        // Children of plain widgets are stored relative to the parent's anchor point.
        if (child->getPositionType() == Widget::PositionType::PERCENT) {
            // Shifts the origin from the anchor to the corner. With a parent anchor of (0.5, 0.5),
            // a stored percent of (0.25, 0.1) becomes (0.75, 0.6).
            child->setPositionPercent(child->getPositionPercent() + parent->getAnchorPoint());
        }
        // The same shift in points: with the parent's anchor at (100, 50), a child stored at (-20,
        // 10) lands at (80, 60). The parent's options must already be applied, or its anchor point
        // would not be final.
        child->setPosition(child->getPosition() + parent->getAnchorPointInPoints());
        parent->addChild(child);
    }
}

void WidgetPropertiesReader0300::applyReaderFromJson(WidgetReaderProtocol* reader, engine::ui::Widget* widget,
                                                     const rapidjson::Value& options) {
    if (reader && widget) {
        reader->setPropsFromJsonDictionary(widget, options);
    }
}

// A null options record is normal for a widget stored without one; it then keeps the state the
// factory gave it.
void WidgetPropertiesReader0300::applyReaderFromBinary(WidgetReaderProtocol* reader,
                                                       engine::ui::Widget* widget,
                                                       BinaryLayoutDocument* document,
                                                       const BinaryLayoutNode* options) {
    if (reader && widget && options) {
        reader->setPropsFromBinary(widget, document, options);
    }
}

// The lookup uses the class name as written in the layout, not the mapped one, so a parser must be
// registered under that spelling. Without a parser the properties are ignored.
void WidgetPropertiesReader0300::applyCustomPropertiesFromJson(const std::string& className,
                                                               engine::ui::Widget* widget,
                                                               const rapidjson::Value& customProperties) {
    if (const GUIReader::CustomParser* parser = GUIReader::getInstance()->customParser(className)) {
        (*parser)(className, widget, customProperties);
    }
}

void WidgetPropertiesReader0300::applyCustomText(const std::string& className, engine::ui::Widget* widget,
                                                 const char* text) {
    // The parsed values live in this local document, so a custom parser must copy whatever it
    // wants to keep after it returns.
    rapidjson::Document custom;
    const bool parsed = JsonDictionaryHelper::parseBounded(custom, text ? text : "", "custom property text");
    // A text that does not parse (or is too deep) hands the parser an empty document.
    static const rapidjson::Value empty;
    applyCustomPropertiesFromJson(className, widget,
                                  parsed ? static_cast<const rapidjson::Value&>(custom) : empty);
}

engine::ui::Widget* WidgetPropertiesReader0300::widgetTreeFromJson(const rapidjson::Value& widgetObject) {
    return jsonTree(widgetObject, 0);
}

// Returns null for a refused node, which loses its whole subtree while its siblings go on. The
// root has depth 0, so kMaxTreeDepth itself is still allowed. The depth test comes first, so a
// node that is too deep is not charged.
engine::ui::Widget* WidgetPropertiesReader0300::jsonTree(const rapidjson::Value& widgetObject, int depth) {
    if (depth > kMaxTreeDepth || !chargeLayoutNode()) {
        return nullptr;
    }
    const char* className = json()->getStringValue(widgetObject, "classname");
    if (className == nullptr) {
        return nullptr;
    }
    const rapidjson::Value& options = json()->getSubDictionary(widgetObject, "options");
    engine::ui::Widget* widget = GUIReader::createWidgetByClassName(className);
    if (widget == nullptr) {
        return nullptr;
    }
    // A reader named after the class takes precedence. A custom button class "MyButton" with no
    // "MyButtonReader" falls back to ButtonReader by its type, and only on that path does its
    // custom parser run.
    if (WidgetReaderProtocol* reader =
            GUIReader::createReaderByName(GUIReader::readerNameForClassName(className))) {
        applyReaderFromJson(reader, widget, options);
    } else if (WidgetReaderProtocol* fallback =
                   GUIReader::createReaderByName(GUIReader::readerNameForWidget(widget))) {
        applyReaderFromJson(fallback, widget, options);
        // Runs after the standard options, so the custom parser sees them applied and may override
        // them.
        applyCustomText(className, widget, json()->getStringValue(options, "customProperty", ""));
    }
    int count = json()->getArrayCount(widgetObject, "children", 0);
    for (int i = 0; i < count; ++i) {
        if (engine::ui::Widget* child =
                jsonTree(json()->getSubDictionaryAt(widgetObject, "children", i), depth + 1)) {
            attachChild(widget, child);
        }
    }
    return widget;
}

engine::ui::Widget* WidgetPropertiesReader0300::createWidgetFromJson(const rapidjson::Value& document,
                                                                     const std::string& pathPrefix,
                                                                     const std::string& fileName) {
    // The scope must stay open until the budget is checked below, so it spans the sheets as well
    // as the tree.
    engine::DocumentScope scope("Layout", fileName, kLayoutDocumentLimits);
    filePath_ = pathPrefix;
    int textures = json()->getArrayCount(document, "textures", 0);
    for (int i = 0; i < textures; ++i) {
        const char* sheet = json()->getStringValueFromArray(document, "textures", i);
        // The name is tested as written, before the prefix is joined to it. A refused sheet costs
        // only itself; the layout still loads.
        if (sheet && engine::isPathInsideFolder(sheet)) {
            engine::SpriteFrameCache::getInstance()->loadSheet(pathPrefix + sheet);
        } else if (sheet) {
            engine::engineLog("Layout: sheet \"%s\" of %s refused: not a file inside its folder",
                              engine::printableName(sheet).c_str(), engine::printableName(fileName).c_str());
        }
    }
    float width = json()->getFloatValue(document, "designWidth", 0.0f);
    float height = json()->getFloatValue(document, "designHeight", 0.0f);
    // Recorded before the tree is built, so getFileDesignSize already answers while widgets are
    // being made.
    GUIReader::getInstance()->recordFileDesignSize(fileName, designSizeOr(width, height));
    engine::ui::Widget* root = widgetTreeFromJson(json()->getSubDictionary(document, "widgetTree"));
    // Only a root left at 0 by 0 takes the design size, and it takes the document's raw numbers
    // rather than the window size that designSizeOr may have recorded.
    if (root && root->getContentSize().equals(engine::Size(0, 0))) {
        root->setContentSize(engine::Size(width, height));
    }
    // Checked even when a root exists, since running out midway leaves a tree with missing
    // branches. Returning here also keeps that tree from the action provider.
    if (scope.budget().exhausted()) {
        return nullptr;  // the budget logged the refusal; the partial tree is autoreleased
    }
    // This runs even when no widget was built, so a provider must accept a null root.
    if (OlderActionProvider* actions = GUIReader::getInstance()->getActionProvider()) {
        actions->readJson(fileName, json()->getSubDictionary(document, "animation"), root,
                          GUIReader::kStudioVersion);
    }
    return root;
}

engine::ui::Widget* WidgetPropertiesReader0300::widgetTreeFromBinary(BinaryLayoutDocument* document,
                                                                     const BinaryLayoutNode* widgetNode) {
    // The set and the flag belong to one tree, so they are reset for each call; a nested call on
    // the same reader would wipe the state of the outer one. The flag is left as it ends because
    // createWidgetFromBinaryDocument reads it afterwards.
    builtRecords_.clear();
    recordRepeated_ = false;
    engine::ui::Widget* root = binaryTree(document, widgetNode, 0);
    builtRecords_.clear();
    return recordRepeated_ ? nullptr : root;  // a partial tree is autoreleased
}

engine::ui::Widget* WidgetPropertiesReader0300::binaryTree(BinaryLayoutDocument* document,
                                                           const BinaryLayoutNode* widgetNode, int depth) {
    // Child offsets may loop or repeat: the first record met twice ends the tree (the node budget
    // and the depth cap stay for what else may grow).
    if (document == nullptr || widgetNode == nullptr || depth > kMaxTreeDepth || recordRepeated_ ||
        !chargeLayoutNode()) {
        return nullptr;
    }
    // Records are compared by address, so two identical widgets stored separately are fine, while
    // one record reached through two child lists is not.
    if (!builtRecords_.insert(widgetNode).second) {
        recordRepeated_ = true;
        return nullptr;
    }
    std::string className;
    engine::ui::Widget* widget = nullptr;
    const BinaryLayoutNode* children = nullptr;
    const BinaryLayoutNode* options = nullptr;
    // Members may be stored in any order, so the loop only gathers options and children and
    // applies them afterwards. The first class name that yields a widget wins, whereas a later
    // options or children member replaces an earlier one.
    for (int i = 0; i < widgetNode->getChildNum(); ++i) {
        const BinaryLayoutNode* member = widgetNode->child(document, i);
        if (member == nullptr) {
            break;
        }
        const char* key = member->getName(document);
        if (std::strcmp(key, "classname") == 0) {
            const char* value = member->getValue(document);
            if (value[0] != '\0' && widget == nullptr) {
                className = value;
                widget = GUIReader::createWidgetByClassName(className);
            }
        } else if (std::strcmp(key, "children") == 0) {
            children = member;
        } else if (std::strcmp(key, "options") == 0) {
            options = member;
        }
    }
    if (widget == nullptr) {
        return nullptr;
    }
    if (WidgetReaderProtocol* reader =
            GUIReader::createReaderByName(GUIReader::readerNameForClassName(className))) {
        applyReaderFromBinary(reader, widget, document, options);
    } else if (WidgetReaderProtocol* fallback =
                   GUIReader::createReaderByName(GUIReader::readerNameForWidget(widget))) {
        applyReaderFromBinary(fallback, widget, document, options);
        // With no customProperty member the parser is still called, with an empty text; if several
        // are present, the last one counts.
        const char* custom = "";
        for (int i = 0; options && i < options->getChildNum(); ++i) {
            const BinaryLayoutNode* member = options->child(document, i);
            if (member && std::strcmp(member->getName(document), "customProperty") == 0) {
                custom = member->getValue(document);
            }
        }
        applyCustomText(className, widget, custom);
    }
    // Only an array of objects is walked. An element of another type is skipped without ending the
    // loop, so the children after it are still built.
    if (children && children->getType(document) == BinaryLayoutNode::kArray) {
        for (int i = 0; i < children->getChildNum(); ++i) {
            const BinaryLayoutNode* element = children->child(document, i);
            if (element == nullptr || element->getType(document) != BinaryLayoutNode::kObject) {
                continue;
            }
            if (engine::ui::Widget* child = binaryTree(document, element, depth + 1)) {
                attachChild(widget, child);
            }
        }
    }
    return widget;
}

// Top-level members take effect in stored order. Sheets and design sizes therefore help the tree
// only when they precede widgetTree: a designWidth stored after it changes neither the recorded
// size nor the root.
engine::ui::Widget* WidgetPropertiesReader0300::createWidgetFromBinaryDocument(BinaryLayoutDocument* document,
                                                                               const BinaryLayoutNode* node,
                                                                               const std::string& fileName) {
    if (document == nullptr || node == nullptr) {
        return nullptr;
    }
    engine::DocumentScope scope("Layout", fileName, kLayoutDocumentLimits);
    float width = 0.0f;
    float height = 0.0f;
    engine::ui::Widget* root = nullptr;
    const BinaryLayoutNode* animation = nullptr;
    for (int i = 0; i < node->getChildNum(); ++i) {
        const BinaryLayoutNode* member = node->child(document, i);
        if (member == nullptr) {
            break;
        }
        const char* key = member->getName(document);
        if (std::strcmp(key, "textures") == 0) {
            for (int t = 0; t < member->getChildNum(); ++t) {
                const BinaryLayoutNode* sheet = member->child(document, t);
                const char* name = sheet ? sheet->getValue(document) : "";
                if (engine::isPathInsideFolder(name)) {
                    engine::SpriteFrameCache::getInstance()->loadSheet(name);
                } else if (name[0] != '\0') {
                    // An empty name that is refused passes without a log line, as there is nothing
                    // useful to print.
                    engine::engineLog("Layout: sheet \"%s\" of %s refused: not a file inside its folder",
                                      engine::printableName(name).c_str(),
                                      engine::printableName(fileName).c_str());
                }
            }
        } else if (std::strcmp(key, "designWidth") == 0) {
            width = WidgetReader::textToFloat(member->getValue(document));
        } else if (std::strcmp(key, "designHeight") == 0) {
            // While either side is missing or not positive, designSizeOr records the window size
            // instead.
            height = WidgetReader::textToFloat(member->getValue(document));
        } else if (std::strcmp(key, "widgetTree") == 0 && root == nullptr) {
            // A further widgetTree member is tried only while there is no root, so the first one
            // that builds wins.
            GUIReader::getInstance()->recordFileDesignSize(fileName, designSizeOr(width, height));
            if (member->getType(document) == BinaryLayoutNode::kObject) {
                root = widgetTreeFromBinary(document, member);
                // The flag has to be tested apart from the root, because a null root alone may
                // just mean an unknown class, which lets the loop continue.
                if (recordRepeated_) {
                    engine::engineLog("Layout: %s refused: its widget records repeat (child lists loop)",
                                      engine::printableName(fileName).c_str());
                    return nullptr;
                }
                if (root && root->getContentSize().equals(engine::Size(0, 0))) {
                    root->setContentSize(engine::Size(width, height));
                }
            }
        } else if (std::strcmp(key, "animation") == 0 && animation == nullptr) {
            // Only remembered here, since the animation may be stored ahead of the tree and the
            // provider needs the finished root.
            animation = member;
        }
    }
    if (scope.budget().exhausted()) {
        return nullptr;  // the budget logged the refusal; the partial tree is autoreleased
    }
    OlderActionProvider* actions = GUIReader::getInstance()->getActionProvider();
    // Unlike the JSON path, the provider is called only if an animation member was found; the root
    // may be null here too.
    if (animation != nullptr && actions != nullptr) {
        actions->readBinary(fileName, root, document, animation);
    }
    return root;
}

}  // namespace authoring
