// CSLoader: turns csb layout files into node trees. Every buffer is checked whole with the
// flatbuffers verifier, and each node's options table as the type its reader expects, before any
// node is built; a malformed file gives null and one log line. Readers are found by class name
// (the custom class name when an entry sets one) through the object factory; nested layouts
// ("ProjectNode") load their own files, up to a depth limit. Timelines are attached through a
// TimelineProvider that the animation module installs. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/core/Data.h"
#include "engine/core/Vector.h"
#include "engine/layouts/LayoutTables.h"
#include "engine/scene/Node.h"

namespace engine {

class Action;
class Component;
class Node;
class Ref;

namespace ui {
class Widget;
}

// What the loader needs of layout animation. Installed by the timeline module; without one,
// layouts load without timelines.
class TimelineProvider {
  public:
    virtual ~TimelineProvider() = default;
    // A fresh timeline action for a layout file's bytes (already verified), or null. The bytes
    // live only for the call.
    virtual Action* createTimeline(const uint8_t* bytes, size_t size, const std::string& fileName) = 0;
    // Starts a nested layout's timeline on its root: time speed, run, pause at frame 0.
    virtual void startNestedTimeline(Node* node, Action* action, float innerActionSpeed) = 0;
    // Builds the timeline of a JSON layout from the text the loader has just read and keeps it
    // under the file name, so asking for it later neither reads nor parses the file again.
    virtual void cacheJsonTimeline(const std::string& fileName, const std::string& text) = 0;
    // The loader is being destroyed (the timeline cache goes with it).
    virtual void loaderDestroyed() {}
};

class CSLoader {
  public:
    using NodeLoadCallback = std::function<void(Ref*)>;

    // Nested layouts deeper than this are left as empty nodes.
    static constexpr int kMaxNestedLayoutDepth = 8;
    // Node trees deeper than this (counting trees held inside options) are refused.
    static constexpr int kMaxTreeDepth = 64;

    static CSLoader* getInstance();
    static void destroyInstance();

    // The root node of a layout file ("csb" extension only, case-sensitive), or null.
    static Node* createNode(const std::string& filename);
    Node* createNodeFromBinaryFile(const std::string& filename, const NodeLoadCallback& callback = nullptr);
    // The root of a csb layout held in memory; `fileName` names it for timelines and nesting.
    Node* createNodeFromData(const Data& data, const NodeLoadCallback& callback = nullptr,
                             const std::string& fileName = std::string());
    Node* createNodeFromBytes(const uint8_t* bytes, size_t size, const NodeLoadCallback& callback,
                              const std::string& fileName);
    // One node with its subtree, from a table inside a buffer that has been verified.
    Node* nodeFromTree(const authoring::NodeTreeTable* tree, const NodeLoadCallback& callback = nullptr);
    // For readers whose options hold node trees of their own (tab containers): checks such a
    // tree, with each node's options as its reader expects, inside the buffer being checked.
    bool verifyNestedTree(const authoring::NodeTreeTable* tree) const;
    // A fresh timeline for a layout's bytes, through the provider; null without one.
    Action* createTimeline(const Data& data, const std::string& fileName);
    bool bindWidgetCallback(const std::string& callbackName, const std::string& callbackType,
                            ui::Widget* widget, Node* handler);

    // Older JSON layouts (CSLoaderJson.cpp): "json" and "ExportJson" files.
    using JsonNodeLoader = std::function<Node*(CSLoader*, const rapidjson::Value& options)>;
    using JsonComponentLoader = std::function<Component*(const rapidjson::Value& component)>;
    // JSON sub-layouts nested deeper than this are left as empty nodes.
    static constexpr int kMaxJsonDepth = 64;
    Node* loadJsonFile(const std::string& filename);
    Node* loadJsonContent(const std::string& text);
    Node* loadJsonNode(const rapidjson::Value& nodeObject);
    Component* loadJsonComponent(const rapidjson::Value& componentObject);
    void applyJsonNodeProperties(Node* node, const rapidjson::Value& options);
    Node* loadJsonPlainNode(const rapidjson::Value& options);
    Node* loadJsonSubLayout(const rapidjson::Value& options);
    Node* loadJsonSprite(const rapidjson::Value& options);
    Node* loadJsonParticle(const rapidjson::Value& options);
    Node* loadJsonTileMap(const rapidjson::Value& options);
    Node* loadJsonWidget(const rapidjson::Value& options);
    // Component loaders by "componentType" (the audio module adds "ComAudio").
    void setJsonComponentLoader(const std::string& componentType, JsonComponentLoader loader);
    const std::string& getJsonDirectory() const { return jsonDirectory_; }
    static bool isKnownWidgetName(const std::string& name);
    static bool isFactoryWidget(const std::string& name);
    static std::string readerNameForWidget(const ui::Widget* widget);

    static std::string mapLegacyClassName(const std::string& name);
    static std::string extensionOf(const std::string& filename);

    // The provider belongs to the process, not to one loader: a loader made after destroyInstance
    // (the menus destroy it on a memory warning) keeps loading timelines. Null: none (tests reset).
    static void setTimelineProvider(TimelineProvider* provider) { s_timelineProvider = provider; }
    static TimelineProvider* getTimelineProvider() { return s_timelineProvider; }

    Node* getCurrentCallbackHandler() const { return currentCallbackHandler_; }
    size_t getCallbackHandlerCount() const { return static_cast<size_t>(callbackHandlers_.size()); }

  private:
    CSLoader();
    ~CSLoader();

    bool verifyLayout(const uint8_t* bytes, size_t size, const std::string& fileName);
    bool verifyTree(const authoring::NodeTreeTable* tree) const;
    bool verifyTreeLevel(const authoring::NodeTreeTable* tree) const;
    Node* nestedLayoutNode(const authoring::OptionsTable* holder, const NodeLoadCallback& callback);
    void attachChild(Node* parent, Node* child);

    void initJsonLoaders();
    Node* loadJsonTree(const rapidjson::Value& nodeObject, int depth);

    std::map<std::string, JsonNodeLoader> jsonNodeLoaders_;
    std::map<std::string, JsonComponentLoader> jsonComponentLoaders_;
    std::string jsonDirectory_;
    std::string jsonVersion_;
    int jsonDepth_ = 0;

    Node* currentCallbackHandler_ = nullptr;  // not retained; an entry of callbackHandlers_
    Vector<Node*> callbackHandlers_;
    static inline TimelineProvider* s_timelineProvider = nullptr;  // not owned
    std::vector<std::string> loadingFiles_;      // full paths of the files being loaded, outermost first
    int nestingDepth_ = 0;                       // nested layouts being loaded inside the outermost file
    flatbuffers::Verifier* checking_ = nullptr;  // the check verifyLayout is making, while it does
    mutable int checkingDepth_ = 0;              // node levels above the tree being checked
};

}  // namespace engine
