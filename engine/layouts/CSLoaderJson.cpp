// The loader's older JSON form: a document with sprite sheets and a node tree whose nodes are
// built by loaders chosen by class name; widgets go through the older widget-property reader.
#include <rapidjson/document.h>

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectFactory.h"
#include "engine/layouts/CSLoader.h"
#include "engine/layouts/ComAudio.h"
#include "engine/layouts/ComExtensionData.h"
#include "engine/layouts/GUIReader.h"
#include "engine/layouts/JsonDictionaryHelper.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/WidgetReaderProtocol.h"
#include "engine/scene/Component.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/TMXTiledMap.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Widget.h"

namespace engine {

namespace {

// Builds a node tree from JSON text in stages: loadJsonFile notes the directory and reads the
// text, loadJsonContent parses it and loads the sheets, and loadJsonTree walks the nodes
// recursively. At each node the chosen loader creates the object and applies its options, then
// components are added, then children. The two loader tables must be filled by initJsonLoaders
// first, since a class name without an entry yields null and drops that node with its whole
// subtree. The directory, version and depth members describe the layout being loaded and are
// shared by these methods, so loading a sub-layout has to save and restore the first two.
authoring::JsonDictionaryHelper* json() {
    return authoring::JsonDictionaryHelper::getInstance();
}

// Turns a null result into an empty string, because building a std::string from a null pointer is
// undefined. Callers therefore test empty() and can't tell a missing key from an empty value.
std::string text(const rapidjson::Value& value, const char* key) {
    const char* found = json()->getStringValue(value, key);
    return found ? found : std::string();
}

// Timelines find a node by its action tag, kept in its extension component.
void setActionTag(Node* node, int actionTag) {
    // The old extension is removed first so that a node has one under this name and the new tag
    // replaces the old. This happens when a sub-layout's root, already tagged by its own options,
    // gets the tag of the entry that includes it.
    if (node->getComponent(authoring::ComExtensionData::kComponentName) != nullptr) {
        node->removeComponent(authoring::ComExtensionData::kComponentName);
    }
    if (authoring::ComExtensionData* extension = authoring::ComExtensionData::create()) {
        extension->setActionTag(actionTag);
        node->addComponent(extension);
    }
}

// Used twice: initJsonLoaders registers loadJsonWidget under each name, and isKnownWidgetName
// decides which branch loadJsonWidget takes. A name added here also needs a class and a matching
// "Reader" class in the object factory, or the widget comes out null or without its properties.
const char* const kWidgetNames[] = {"Panel",      "Button",      "CheckBox",   "ImageView",  "TextAtlas",
                                    "LabelAtlas", "LabelBMFont", "TextBMFont", "Text",       "LoadingBar",
                                    "TextField",  "Slider",      "Layout",     "ScrollView", "ListView",
                                    "PageView",   "Widget",      "Label"};

}  // namespace

// The lambdas capture nothing and get the loader as an argument, so the tables hold no pointer
// back to their owner. Entries are assigned, not inserted: running this again would overwrite a
// component loader set under "ComAudio" in the meantime.
void CSLoader::initJsonLoaders() {
    jsonNodeLoaders_["Node"] = [](CSLoader* self, const rapidjson::Value& o) {
        return self->loadJsonPlainNode(o);
    };
    jsonNodeLoaders_["SubGraph"] = [](CSLoader* self, const rapidjson::Value& o) {
        return self->loadJsonSubLayout(o);
    };
    jsonNodeLoaders_["Sprite"] = [](CSLoader* self, const rapidjson::Value& o) {
        return self->loadJsonSprite(o);
    };
    jsonNodeLoaders_["Particle"] = [](CSLoader* self, const rapidjson::Value& o) {
        return self->loadJsonParticle(o);
    };
    jsonNodeLoaders_["TMXTiledMap"] = [](CSLoader* self, const rapidjson::Value& o) {
        return self->loadJsonTileMap(o);
    };
    for (const char* name : kWidgetNames) {
        jsonNodeLoaders_[name] = [](CSLoader* self, const rapidjson::Value& o) {
            return self->loadJsonWidget(o);
        };
    }
    jsonComponentLoaders_["ComAudio"] = [](const rapidjson::Value& component) -> Component* {
        authoring::ComAudio* audio = authoring::ComAudio::create();
        if (audio == nullptr) {
            return nullptr;
        }
        audio->setName(text(component, "componentName"));
        // A component without "componentEnabled" is added disabled.
        audio->setEnabled(json()->getBooleanValue(component, "componentEnabled", false));
        audio->setFileFromLayout(text(component, "comAudioFilePath"));
        audio->setLoop(json()->getBooleanValue(component, "comAudioloop", false));
        return audio;
    };
}

// Replaces an existing entry of the same type, including the built-in "ComAudio" one. The function
// must not be empty, as loadJsonComponent calls it without testing it.
void CSLoader::setJsonComponentLoader(const std::string& componentType, JsonComponentLoader loader) {
    jsonComponentLoaders_[componentType] = std::move(loader);
}

bool CSLoader::isKnownWidgetName(const std::string& name) {
    for (const char* known : kWidgetNames) {
        if (name == known) {
            return true;
        }
    }
    return false;
}

// Answers by creating an object of the class and testing its type, so each call costs one
// construction. A name the factory gives no object for yields false, because dynamic_cast of null
// is null.
bool CSLoader::isFactoryWidget(const std::string& name) {
    authoring::GUIReader::getInstance();
    Ref* probe = ObjectFactory::getInstance()->createObject(name);
    return dynamic_cast<ui::Widget*>(probe) != nullptr;  // the probe is autoreleased
}

std::string CSLoader::readerNameForWidget(const ui::Widget* widget) {
    return authoring::GUIReader::readerNameForWidget(widget);
}

// The depth counter covers layouts nested by file, while loadJsonTree counts node levels inside
// one document. At the limit the result is an empty node and not null, and nothing is read. That
// return comes before the increment, so the counter stays balanced.
Node* CSLoader::loadJsonFile(const std::string& filename) {
    if (jsonDepth_ >= kMaxJsonDepth) {
        return Node::create();  // a sub-layout that includes itself ends here
    }
    // The slash is kept so that names can simply be appended: "ui/menu/main.json" gives
    // "ui/menu/", and "main.json" gives an empty directory. Both holders of the directory are
    // changed before the file is looked for, so they stay changed even when it is missing.
    size_t slash = filename.find_last_of('/');
    std::string directory = slash == std::string::npos ? std::string() : filename.substr(0, slash + 1);
    authoring::GUIReader::getInstance()->setFilePath(directory);
    jsonDirectory_ = directory;
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr || !files->isFileExist(filename)) {
        engineLog("CSLoader: JSON layout \"%s\" refused: no such file", printableName(filename).c_str());
        return nullptr;
    }
    std::string content = files->getStringFromFile(filename);
    ++jsonDepth_;
    Node* root = loadJsonContent(content);
    --jsonDepth_;
    // The layout's timeline comes from the text read above, whether or not a root node was
    // built (a root of a class without a loader may still carry an "action"); text that is not
    // JSON leaves nothing in the timeline cache.
    if (s_timelineProvider != nullptr) {
        s_timelineProvider->cacheJsonTimeline(filename, content);
    }
    return root;
}

// Sheet names are resolved against jsonDirectory_ as it stands, so a caller that passes text
// directly gets the directory left by earlier loading. The document owns every value the loaders
// receive by reference; a loader that wants to keep one after this call must copy it.
Node* CSLoader::loadJsonContent(const std::string& content) {
    // Declared before the parse and kept to the end of the function, because its budget is asked
    // both after parsing and after the tree has been built.
    DocumentScope scope("CSLoader", "JSON layout", authoring::kLayoutDocumentLimits);
    rapidjson::Document document;
    if (!authoring::JsonDictionaryHelper::parseBounded(document, content.c_str(), "JSON layout")) {
        // A document too deep or too large was refused (and logged) by the budget.
        if (!scope.budget().exhausted()) {
            engineLog("CSLoader: JSON layout refused: the text does not parse");
        }
        return nullptr;
    }
    jsonVersion_ = text(document, "engineVersion");
    // Sheets are loaded before the tree because loadJsonSprite looks up frames by name in the
    // sprite frame cache. The two arrays are paired by index and "textures" sets the count, so a
    // plist without an image at the same index is skipped.
    int sheets = json()->getArrayCount(document, "textures", 0);
    for (int i = 0; i < sheets; ++i) {
        const char* plist = json()->getStringValueFromArray(document, "textures", i);
        const char* image = json()->getStringValueFromArray(document, "texturesPng", i);
        if (plist == nullptr || image == nullptr) {
            continue;
        }
        if (isPathInsideFolder(plist) && isPathInsideFolder(image)) {
            SpriteFrameCache::getInstance()->loadSheet(jsonDirectory_ + plist, jsonDirectory_ + image);
        } else {
            engineLog("CSLoader: sheet \"%s\" refused: not a file inside the layout's folder",
                      printableName(plist).c_str());
        }
    }
    Node* root = loadJsonNode(json()->getSubDictionary(document, "nodeTree"));
    // A budget that ran out midway leaves a tree with nodes missing, so the whole result is
    // dropped instead of returning a partial layout.
    return scope.budget().exhausted() ? nullptr : root;
}

Node* CSLoader::loadJsonNode(const rapidjson::Value& nodeObject) {
    return loadJsonTree(nodeObject, 0);
}

Node* CSLoader::loadJsonTree(const rapidjson::Value& nodeObject, int depth) {
    // The root is at depth 0, so depths 0 to 64 are built and a node at 65 is refused. The charge
    // is made before the class name is looked up, so nodes of unknown classes count against the
    // budget too. Nodes refused for depth are not charged.
    if (depth > kMaxJsonDepth || !authoring::chargeLayoutNode()) {
        return nullptr;
    }
    auto loader = jsonNodeLoaders_.find(text(nodeObject, "classname"));
    if (loader == jsonNodeLoaders_.end()) {
        return nullptr;
    }
    const rapidjson::Value& options = json()->getSubDictionary(nodeObject, "options");
    Node* node = loader->second(this, options);
    if (node == nullptr) {
        return nullptr;
    }
    // Components are attached before the children are built. An unknown component type gives null
    // and is passed over without affecting the node.
    int components = json()->getArrayCount(options, "components", 0);
    for (int i = 0; i < components; ++i) {
        if (Component* component = loadJsonComponent(json()->getSubDictionaryAt(options, "components", i))) {
            node->addComponent(component);
        }
    }
    int children = json()->getArrayCount(nodeObject, "children", 0);
    for (int i = 0; i < children; ++i) {
        // A child that can't be built is skipped and its siblings still load, so a child's index
        // in the JSON need not match its index in the node.
        Node* child = loadJsonTree(json()->getSubDictionaryAt(nodeObject, "children", i), depth + 1);
        if (child == nullptr) {
            continue;
        }
        // Page and list views take children through their own calls, not addChild. A child of the
        // wrong type, such as a sprite under a list view, is built but not attached. Neither
        // branch applies the anchor correction made below for other widgets.
        if (auto* pages = dynamic_cast<ui::PageView*>(node)) {
            if (auto* page = dynamic_cast<ui::Layout*>(child)) {
                pages->addPage(page);
            }
        } else if (auto* list = dynamic_cast<ui::ListView*>(node)) {
            if (auto* item = dynamic_cast<ui::Widget*>(child)) {
                list->pushBackCustomItem(item);
            }
        } else {
            auto* parentWidget = dynamic_cast<ui::Widget*>(node);
            auto* childWidget = dynamic_cast<ui::Widget*>(child);
            // The shift turns an anchor-relative position into one measured from the parent's
            // corner. With a parent of 200 by 100 and anchor (0.5, 0.5), a child at (10, 20) moves
            // to (110, 70); a percent position of (0.1, 0.2) becomes (0.6, 0.7). Layout parents
            // are excluded, and the version must equal "3.x" exactly to turn the shift off. It has
            // to happen after the parent's options are applied, since it reads the parent's anchor
            // and size.
            if (jsonVersion_ != "3.x" && childWidget && parentWidget && !dynamic_cast<ui::Layout*>(node)) {
                // Before "3.x", widgets under plain widgets were stored relative to the anchor.
                Vec2 anchor = parentWidget->getAnchorPoint();
                if (childWidget->getPositionType() == ui::Widget::PositionType::PERCENT) {
                    childWidget->setPositionPercent(childWidget->getPositionPercent() + anchor);
                    childWidget->setPosition(childWidget->getPosition() +
                                             parentWidget->getAnchorPointInPoints());
                } else {
                    const Size& size = parentWidget->getContentSize();
                    childWidget->setPosition(childWidget->getPosition() +
                                             Vec2(size.width * anchor.x, size.height * anchor.y));
                }
            }
            node->addChild(child);
        }
    }
    return node;
}

Component* CSLoader::loadJsonComponent(const rapidjson::Value& componentObject) {
    auto loader = jsonComponentLoaders_.find(text(componentObject, "componentType"));
    if (loader == jsonComponentLoaders_.end()) {
        return nullptr;
    }
    return loader->second(componentObject);
}

// Most setters run only when a value differs from the default used here, so a missing key leaves
// the node as it was created. The reverse also holds: an explicit anchor of (0.5, 0.5) isn't
// applied, and the node keeps the anchor it already has. For a sub-layout's root this means the
// outer options override only what they change.
void CSLoader::applyJsonNodeProperties(Node* node, const rapidjson::Value& options) {
    float x = json()->getFloatValue(options, "x");
    float y = json()->getFloatValue(options, "y");
    if (x != 0 || y != 0)
        node->setPosition(Vec2(x, y));
    if (float v = json()->getFloatValue(options, "scaleX", 1); v != 1)
        node->setScaleX(v);
    if (float v = json()->getFloatValue(options, "scaleY", 1); v != 1)
        node->setScaleY(v);
    if (float v = json()->getFloatValue(options, "rotation"); v != 0)
        node->setRotation(v);
    if (float v = json()->getFloatValue(options, "rotationSkewX"); v != 0)
        node->setRotationSkewX(v);
    if (float v = json()->getFloatValue(options, "rotationSkewY"); v != 0)
        node->setRotationSkewY(v);
    if (float v = json()->getFloatValue(options, "skewX"); v != 0)
        node->setSkewX(v);
    if (float v = json()->getFloatValue(options, "skewY"); v != 0)
        node->setSkewY(v);
    float ax = json()->getFloatValue(options, "anchorPointX", 0.5f);
    float ay = json()->getFloatValue(options, "anchorPointY", 0.5f);
    if (ax != 0.5f || ay != 0.5f)
        node->setAnchorPoint(Vec2(ax, ay));
    float width = json()->getFloatValue(options, "width");
    float height = json()->getFloatValue(options, "height");
    if (width != 0 || height != 0)
        node->setContentSize(Size(width, height));
    if (int z = json()->getIntValue(options, "ZOrder"); z != 0)
        node->setLocalZOrder(z);
    // A missing "visible" reads as false, so a layout must state true for the node to be shown.
    if (!json()->getBooleanValue(options, "visible", false))
        node->setVisible(false);
    // Keeps the low eight bits and does not clamp: 300 becomes 44, 256 becomes 0 and -1 becomes
    // 255. A missing key gives 255, which the tests below treat as nothing to set.
    auto lowByte = [&](const char* key) {
        return static_cast<uint8_t>(json()->getIntValue(options, key, 255) & 0xFF);
    };
    if (uint8_t opacity = lowByte("opacity"); opacity != 255)
        node->setOpacity(opacity);
    Color3B color(lowByte("colorR"), lowByte("colorG"), lowByte("colorB"));
    if (color.r != 255 || color.g != 255 || color.b != 255)
        node->setColor(color);
    // The tag and the action tag are written unconditionally, replacing those a sub-layout's root
    // got from its own file.
    node->setTag(json()->getIntValue(options, "tag"));
    setActionTag(node, json()->getIntValue(options, "actionTag"));
}

Node* CSLoader::loadJsonPlainNode(const rapidjson::Value& options) {
    Node* node = Node::create();
    if (node)
        applyJsonNodeProperties(node, options);
    return node;
}

Node* CSLoader::loadJsonSubLayout(const rapidjson::Value& options) {
    const std::string fileName = text(options, "fileName");
    Node* node = nullptr;
    if (!fileName.empty() && !isPathInsideFolder(fileName)) {
        engineLog("CSLoader: sub-layout \"%s\" refused: not a file inside the resource folders",
                  printableName(fileName).c_str());
    } else if (!fileName.empty()) {
        // The sub-layout's own directory holds only while it loads: the rest of the outer
        // layout's sheets and images still come from the outer directory.
        const std::string outerDirectory = jsonDirectory_;
        // The version is saved with the directory because loadJsonTree reads it while attaching
        // later children of the outer layout. Without the restore, those children would be
        // positioned by the inner file's version.
        const std::string outerVersion = jsonVersion_;
        const std::string outerFilePath = authoring::GUIReader::getInstance()->getFilePath();
        node = createNode(fileName);
        jsonDirectory_ = outerDirectory;
        jsonVersion_ = outerVersion;
        authoring::GUIReader::getInstance()->setFilePath(outerFilePath);
    }
    // An empty node stands in for a missing, refused or failed sub-layout, so the entry keeps its
    // place, its tags and the children listed under it.
    if (node == nullptr)
        node = Node::create();
    if (node)
        applyJsonNodeProperties(node, options);
    return node;
}

Node* CSLoader::loadJsonSprite(const rapidjson::Value& options) {
    Sprite* sprite = nullptr;
    // A loaded sheet's frame wins over a file of the same name. Only the file path is joined to
    // the layout's directory; the frame name is looked up as written. If neither gives a sprite,
    // an empty one is made so that the node's options and children survive.
    if (const char* name = json()->getStringValue(options, "fileName")) {
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) {
            sprite = Sprite::createFromFrame(frame);
        } else if (authoring::acceptsLayoutFile("CSLoader", name)) {
            sprite = Sprite::create(jsonDirectory_ + name);
        }
    }
    if (sprite == nullptr)
        sprite = Sprite::create();
    if (sprite == nullptr)
        return nullptr;
    applyJsonNodeProperties(sprite, options);
    if (json()->getBooleanValue(options, "flipX"))
        sprite->setFlippedX(true);
    if (json()->getBooleanValue(options, "flipY"))
        sprite->setFlippedY(true);
    return sprite;
}

// Unlike a sprite, a particle system has no empty fallback: a refused or unloadable plist drops
// the node and its children. The plist path is used as written, without the layout's directory in
// front.
Node* CSLoader::loadJsonParticle(const rapidjson::Value& options) {
    const std::string plistFile = text(options, "plistFile");
    ParticleSystemQuad* particles =
        authoring::acceptsLayoutFile("CSLoader", plistFile) ? ParticleSystemQuad::create(plistFile) : nullptr;
    if (particles == nullptr)
        return nullptr;
    // Set after creation so that the layout's count replaces the one from the plist; without
    // "particleNum" the count becomes 0.
    particles->setTotalParticles(json()->getIntValue(options, "particleNum", 0));
    applyJsonNodeProperties(particles, options);
    return particles;
}

Node* CSLoader::loadJsonTileMap(const rapidjson::Value& options) {
    const std::string tmxFile = text(options, "tmxFile");
    // A named map file decides the result alone: if it is refused or fails to load, the inline
    // "tmxString" is not tried.
    if (!tmxFile.empty())
        return authoring::acceptsLayoutFile("CSLoader", tmxFile) ? TMXTiledMap::create(tmxFile) : nullptr;
    const std::string tmxString = text(options, "tmxString");
    const std::string resourcePath = text(options, "resourcePath");
    // The resource path is the folder the map's tile images are read from.
    if (!tmxString.empty() && !resourcePath.empty() && authoring::acceptsLayoutFile("CSLoader", resourcePath))
        return TMXTiledMap::createFromXmlString(tmxString, resourcePath);
    return nullptr;
}

// The class comes from the "classname" inside the options, which may differ from the node's own
// "classname" that chose this loader. A node registered as "Button" can thus carry a custom class
// name here and take the second branch.
Node* CSLoader::loadJsonWidget(const rapidjson::Value& options) {
    const char* className = json()->getStringValue(options, "classname");
    if (className == nullptr)
        return nullptr;
    auto properties = std::make_unique<authoring::WidgetPropertiesReader0300>();
    ObjectFactory* factory = ObjectFactory::getInstance();
    authoring::GUIReader::getInstance();
    ui::Widget* widget = nullptr;
    if (isKnownWidgetName(className)) {
        // The reader's name is built from the mapped class, not from the name in the file: a
        // mapped class "Button" needs "ButtonReader". A widget whose reader isn't found is still
        // returned, only without the properties the reader would have applied.
        const std::string widgetClass = mapLegacyClassName(className);
        widget = dynamic_cast<ui::Widget*>(factory->createObject(widgetClass));
        auto* reader =
            dynamic_cast<authoring::WidgetReaderProtocol*>(factory->createObject(widgetClass + "Reader"));
        if (widget && reader)
            properties->applyReaderFromJson(reader, widget, options);
    } else if (isFactoryWidget(className)) {
        widget = dynamic_cast<ui::Widget*>(factory->createObject(className));
        auto* reader = dynamic_cast<authoring::WidgetReaderProtocol*>(
            factory->createObject(readerNameForWidget(widget)));
        if (widget && reader) {
            properties->applyReaderFromJson(reader, widget, options);
            // Custom properties are applied after the regular ones. Text that doesn't parse is
            // replaced by a null JSON value, so the call is made either way and the widget is
            // kept.
            rapidjson::Document custom;
            const bool parsed = authoring::JsonDictionaryHelper::parseBounded(
                custom, text(options, "customProperty").c_str(), "custom property text");
            static const rapidjson::Value empty;
            properties->applyCustomPropertiesFromJson(
                className, widget, parsed ? static_cast<const rapidjson::Value&>(custom) : empty);
        }
    }
    if (widget == nullptr)
        return nullptr;
    // Widgets don't go through applyJsonNodeProperties, so the skews and the action tag are
    // applied here, after the reader has run. A key that applyJsonNodeProperties handles, such as
    // "x" or "visible", is not read for widgets by this method.
    if (float v = json()->getFloatValue(options, "rotationSkewX"); v != 0)
        widget->setRotationSkewX(v);
    if (float v = json()->getFloatValue(options, "rotationSkewY"); v != 0)
        widget->setRotationSkewY(v);
    if (float v = json()->getFloatValue(options, "skewX"); v != 0)
        widget->setSkewX(v);
    if (float v = json()->getFloatValue(options, "skewY"); v != 0)
        widget->setSkewY(v);
    setActionTag(widget, json()->getIntValue(options, "actionTag"));
    return widget;
}

}  // namespace engine
