// The readers of the text widgets: "Text" (old names "TextArea", "Label") with font, area,
// alignment, outline and shadow, and "TextBMFont" (old name "LabelBMFont") with its .fnt file.
// A text marked localised is looked up in the language table in force (LocalizationManager.h).
#pragma once

#include "engine/layouts/ReaderBase.h"
#include "engine/layouts/WidgetReader.h"

namespace authoring {

class TextReader : public ReaderBase<TextReader, TextOptionsTable, WidgetReader> {
  public:
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    TextReader() = default;
    friend ReaderBase;
};

class TextBMFontReader : public ReaderBase<TextBMFontReader, TextBMFontOptionsTable, WidgetReader> {
  public:
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    TextBMFontReader() = default;
    friend ReaderBase;
};

}  // namespace authoring
