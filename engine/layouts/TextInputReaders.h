// Readers of the character-map text (TextAtlas) and the text-entry field (TextField), in the
// four layout forms: older JSON, older binary documents, authoring XML to csb options, csb.
#pragma once

#include "engine/layouts/WidgetReader.h"

namespace authoring {

class TextAtlasReader : public WidgetReader {
  public:
    static TextAtlasReader* getInstance();
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

  private:
    TextAtlasReader() = default;
};

class TextFieldReader : public WidgetReader {
  public:
    static TextFieldReader* getInstance();
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

  private:
    TextFieldReader() = default;
};

}  // namespace authoring
