// Readers of the character-map text (TextAtlas) and the text-entry field (TextField), in the
// four layout forms: older JSON, older binary documents, authoring XML to csb options, csb.
#pragma once

#include "engine/layouts/ReaderBase.h"
#include "engine/layouts/WidgetReader.h"

namespace authoring {

// The template arguments give ReaderBase the class itself, its csb options table and the
// WidgetReader behaviour that it extends. The overrides call back into WidgetReader for the
// properties common to widgets.
class TextAtlasReader : public ReaderBase<TextAtlasReader, TextAtlasOptionsTable, WidgetReader> {
  public:
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    // Returns an offset into the given builder, so it is meaningful only together with that
    // builder's buffer.
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    // Private, so that outside code cannot make further readers; the friend declaration below lets
    // the base construct this class.
    TextAtlasReader() = default;
    friend ReaderBase;
};

// Built like TextAtlasReader but tied to TextFieldOptionsTable. It declares no data members, so
// one call leaves nothing behind in this class for the next.
class TextFieldReader : public ReaderBase<TextFieldReader, TextFieldOptionsTable, WidgetReader> {
  public:
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    // Reachable by ReaderBase through the friend declaration, as in TextAtlasReader.
    TextFieldReader() = default;
    friend ReaderBase;
};

}  // namespace authoring
