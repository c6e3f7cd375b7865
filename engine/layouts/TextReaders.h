// The readers of the text widgets: "Text" (old names "TextArea", "Label") with font, area,
// alignment, outline and shadow, and "TextBMFont" (old name "LabelBMFont") with its .fnt file.
// Localised texts show their key: the language table is not part of this library.
#pragma once

#include "engine/layouts/WidgetReader.h"

namespace authoring {

class TextReader : public WidgetReader {
  public:
    static TextReader* getInstance();
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

  private:
    TextReader() = default;
};

class TextBMFontReader : public WidgetReader {
  public:
    static TextBMFontReader* getInstance();
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

  private:
    TextBMFontReader() = default;
};

}  // namespace authoring
