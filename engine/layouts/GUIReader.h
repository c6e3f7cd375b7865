// The older UI layout reader: GUIReader (the directory prefix of the older layout being read,
// design sizes per file, old class names, reader choice by class name or widget type, custom
// class parsers) and WidgetPropertiesReader0300, which builds widget trees from parsed older JSON
// documents and older binary documents. Tree depth is bounded, since binary child offsets come
// from the file and may loop. Main thread only.
#pragma once

#include <rapidjson/document.h>

#include <functional>
#include <map>
#include <string>
#include <unordered_set>

#include "engine/core/Ref.h"
#include "engine/core/Size.h"
#include "engine/core/Value.h"

namespace engine::ui {
class Widget;
}

namespace authoring {

class BinaryLayoutDocument;
class BinaryLayoutNode;
class WidgetReaderProtocol;

// What the older reader needs of layout animation: reading a document's "animation" section
// into keyframe actions bound to the root widget. Installed by the animation module; without
// one, the section is skipped.
class OlderActionProvider {
  public:
    virtual ~OlderActionProvider() = default;
    virtual void readJson(const std::string& fileName, const rapidjson::Value& animation, engine::Ref* root,
                          int version) = 0;
    virtual void readBinary(const std::string& fileName, engine::Ref* root, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* animation) = 0;
};

class GUIReader : public engine::Ref {
  public:
    // The format version the older reader hands on with the animations of JSON documents.
    static constexpr int kStudioVersion = 1600;

    using CustomParser = std::function<void(const std::string& className, engine::ui::Widget* widget,
                                            const rapidjson::Value& customProperties)>;

    static GUIReader* getInstance();

    const std::string& getFilePath() const { return filePath_; }
    void setFilePath(const std::string& path) { filePath_ = path; }

    void recordFileDesignSize(const std::string& fileName, const engine::Size& size);
    engine::Size getFileDesignSize(const std::string& fileName) const;

    static std::string mapLegacyClassName(const std::string& className);
    static std::string readerNameForClassName(const std::string& className);
    // Autoreleased widget of the (mapped) class, or null when the factory makes none.
    static engine::ui::Widget* createWidgetByClassName(const std::string& className);
    static WidgetReaderProtocol* createReaderByName(const std::string& readerName);
    // The reader of the widget's most specific class; subclasses are tested before their bases.
    static std::string readerNameForWidget(const engine::ui::Widget* widget);

    // Custom widget classes' parsers of their "customProperty" documents.
    void registerCustomParser(const std::string& className, CustomParser parser);
    const CustomParser* customParser(const std::string& className) const;

    // Not owned; null removes it.
    void setActionProvider(OlderActionProvider* provider) { actionProvider_ = provider; }
    OlderActionProvider* getActionProvider() const { return actionProvider_; }

  private:
    GUIReader();

    std::string filePath_;
    engine::ValueMap fileDesignSizes_;
    std::map<std::string, CustomParser> customClassParsers_;
    OlderActionProvider* actionProvider_ = nullptr;
};

class WidgetPropertiesReader : public engine::Ref {
  public:
    // Deeper widget trees are cut off there.
    static constexpr int kMaxTreeDepth = 64;

    virtual engine::ui::Widget* createWidgetFromJson(const rapidjson::Value& document,
                                                     const std::string& pathPrefix,
                                                     const std::string& fileName) = 0;
    virtual engine::ui::Widget* widgetTreeFromJson(const rapidjson::Value& widgetObject) = 0;
    virtual void applyReaderFromJson(WidgetReaderProtocol* reader, engine::ui::Widget* widget,
                                     const rapidjson::Value& options) = 0;
    virtual void applyCustomPropertiesFromJson(const std::string& className, engine::ui::Widget* widget,
                                               const rapidjson::Value& customProperties) = 0;
    virtual engine::ui::Widget* createWidgetFromBinaryDocument(BinaryLayoutDocument* document,
                                                               const BinaryLayoutNode* node,
                                                               const std::string& fileName) = 0;
    virtual engine::ui::Widget* widgetTreeFromBinary(BinaryLayoutDocument* document,
                                                     const BinaryLayoutNode* widgetNode) = 0;
    virtual void applyReaderFromBinary(WidgetReaderProtocol* reader, engine::ui::Widget* widget,
                                       BinaryLayoutDocument* document, const BinaryLayoutNode* options) = 0;

  protected:
    std::string filePath_;
};

class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
  public:
    engine::ui::Widget* createWidgetFromJson(const rapidjson::Value& document, const std::string& pathPrefix,
                                             const std::string& fileName) override;
    engine::ui::Widget* widgetTreeFromJson(const rapidjson::Value& widgetObject) override;
    void applyReaderFromJson(WidgetReaderProtocol* reader, engine::ui::Widget* widget,
                             const rapidjson::Value& options) override;
    void applyCustomPropertiesFromJson(const std::string& className, engine::ui::Widget* widget,
                                       const rapidjson::Value& customProperties) override;
    engine::ui::Widget* createWidgetFromBinaryDocument(BinaryLayoutDocument* document,
                                                       const BinaryLayoutNode* node,
                                                       const std::string& fileName) override;
    engine::ui::Widget* widgetTreeFromBinary(BinaryLayoutDocument* document,
                                             const BinaryLayoutNode* widgetNode) override;
    void applyReaderFromBinary(WidgetReaderProtocol* reader, engine::ui::Widget* widget,
                               BinaryLayoutDocument* document, const BinaryLayoutNode* options) override;

    // Attaches a child as the older forms do: a page to a page view, an item to a list view, a
    // plain child to a panel, else moved by the parent's anchor point first.
    static void attachChild(engine::ui::Widget* parent, engine::ui::Widget* child);

  private:
    engine::ui::Widget* jsonTree(const rapidjson::Value& widgetObject, int depth);
    engine::ui::Widget* binaryTree(BinaryLayoutDocument* document, const BinaryLayoutNode* widgetNode,
                                   int depth);
    // The widget records of the binary tree being read: a tree names each record once, so one met
    // again means child lists that loop or repeat, and the document is refused.
    std::unordered_set<const BinaryLayoutNode*> builtRecords_;
    bool recordRepeated_ = false;
    void applyCustomText(const std::string& className, engine::ui::Widget* widget, const char* text);
};

}  // namespace authoring
