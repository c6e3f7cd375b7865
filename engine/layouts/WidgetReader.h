// The reader of the plain widget and the base of every widget reader: the common node options in
// their widget form (callback type and name included), applied with every value, defaults too.
#pragma once

#include <string>

#include "engine/core/Color.h"
#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/layouts/LayoutTables.h"
#include "engine/layouts/NodeReaderProtocol.h"
#include "engine/layouts/ReaderBase.h"
#include "engine/layouts/WidgetReaderProtocol.h"

namespace authoring {

class WidgetReader : public ReaderBase<WidgetReader, NodeOptionsTable, engine::Ref, NodeReaderProtocol,
                                       WidgetReaderProtocol> {
  public:
    // Older forms (WidgetReaderOlderForms.cpp). Derived readers call the base's JSON step first
    // and setColorPropsFromJsonDictionary last; their binary step captures, reads each key
    // through readBasicBinaryKey and applies.
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    virtual void setColorPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options);
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    // Starts one widget's older binary record. Every pending value starts from the widget's own,
    // so a key the record lacks never takes the previous widget's value.
    void captureBasicProperties(engine::ui::Widget* widget);
    void applyBasicProperties(engine::ui::Widget* widget);
    // Handles a common key (and with `colourKeys` a colour, flip or anchor key) of an older
    // binary record; false for any other key.
    bool readBasicBinaryKey(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* child, const char* key, const char* value,
                            bool colourKeys = true);
    void setAnchorPointFromJson(engine::ui::Widget* widget, const rapidjson::Value& options);
    // A resource's file name: as stored for a frame (type 1), behind the older UI reader's
    // directory for a file (type 0), empty otherwise.
    static std::string resolveResourcePath(const rapidjson::Value& options, const char* key,
                                           int resourceType);
    static std::string resolveResourcePath(BinaryLayoutDocument* document, const BinaryLayoutNode* node,
                                           int resourceType);
    static int textToInt(const char* text);
    static bool textToBool(const char* text);  // exactly "1"-valued texts are true
    static float textToFloat(const char* text);

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    // Applies a NodeOptionsTable to a widget; other nodes are left alone.
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // The widget form of the common options, for derived readers' slot 0.
    static flatbuffers::Offset<NodeOptionsTable> buildWidgetOptions(const tinyxml2::XMLElement* objectData,
                                                                    flatbuffers::FlatBufferBuilder* builder);
    // Whether a named image can be shown: a file that exists (type 0) or a cached sprite frame
    // (type 1). Anything else is skipped silently, as a missing image is.
    static bool resourceAvailable(const ResourceDataTable* resource);
    // How a widget image named in csb is loaded: as stored, or with a file name that is no file
    // tried as a sprite-frame name too. Answers the name and type to load, or false when the
    // image stays unloaded.
    static bool imageToLoad(const ResourceDataTable* resource, bool fileFallsBackToFrame, std::string* path,
                            int* type);

  protected:
    WidgetReader() = default;
    friend ReaderBase;

    // The older binary form's values, carried from capture to apply for one widget.
    engine::Vec2 pendingSizePercent_;
    engine::Vec2 pendingPositionPercent_;
    float pendingWidth_ = 0.0f;
    float pendingHeight_ = 0.0f;
    engine::Color3B savedColor_{0, 0, 0};
    uint8_t savedOpacity_ = 255;
    engine::Vec2 savedPosition_;
    engine::Vec2 savedAnchorPoint_;
    bool adaptScreen_ = false;
};

}  // namespace authoring
