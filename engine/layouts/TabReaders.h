// The readers of tab controls: TabControlReader (registered, class "TabControl") builds the
// control and its tabs; TabHeaderReader and TabItemReader, which it calls directly, give each
// tab's header and its container. The conversion refuses a tab item without "Header" or
// "Container": such an item has no sound table.
#pragma once

#include "engine/layouts/ReaderBase.h"
#include "engine/layouts/WidgetReader.h"

namespace authoring {

class TabHeaderReader : public ReaderBase<TabHeaderReader, TabHeaderOptionsTable, WidgetReader> {
  public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    TabHeaderReader() = default;
    friend ReaderBase;
};

class TabItemReader : public ReaderBase<TabItemReader, TabItemOptionsTable, engine::Ref, NodeReaderProtocol> {
  public:
    // The item's table, or a null offset (with the conversion refused) when the item lacks its
    // "Header" or "Container".
    flatbuffers::Offset<TabItemOptionsTable> createItemOptions(const tinyxml2::XMLElement* item,
                                                               flatbuffers::FlatBufferBuilder* builder);

    // Items are not nodes of their own: these do nothing.
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement*, flatbuffers::FlatBufferBuilder*) override {
        return 0;
    }
    void setPropsWithFlatBuffers(engine::Node*, const flatbuffers::Table*) override {}
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table*) override { return nullptr; }

  private:
    TabItemReader() = default;
    friend ReaderBase;
};

class TabControlReader : public ReaderBase<TabControlReader, TabControlOptionsTable, WidgetReader> {
  public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

  private:
    TabControlReader() = default;
    friend ReaderBase;
};

}  // namespace authoring
