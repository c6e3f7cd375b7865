// The plain node reader: the common node options (NodeOptionsTable with its layout component)
// from authoring XML to table and from table to node, and the reader of "SingleNode". Other
// readers reuse its helpers for their common part.
#pragma once

#include "engine/core/Ref.h"
#include "engine/layouts/LayoutTables.h"
#include "engine/layouts/NodeReaderProtocol.h"
#include "engine/layouts/ReaderBase.h"

namespace authoring {

class NodeReader : public ReaderBase<NodeReader, NodeOptionsTable, engine::Ref, NodeReaderProtocol> {
  public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // The common options of an element; `withCallbacks` adds "CallBackType" and "CallBackName"
    // (the widget form).
    static flatbuffers::Offset<NodeOptionsTable> buildNodeOptions(const tinyxml2::XMLElement* objectData,
                                                                  flatbuffers::FlatBufferBuilder* builder,
                                                                  bool withCallbacks);
    // Replaces the node's "ComExtensionData" with one holding the table's user data and action tag.
    static void applyExtensionData(engine::Node* node, const NodeOptionsTable* options);
    // Binds and sets the node's layout component; nothing when the table has none.
    static void applyLayoutComponent(engine::Node* node, const NodeOptionsTable* options);

  protected:
    NodeReader() = default;
    friend ReaderBase;
};

class SingleNodeReader
    : public ReaderBase<SingleNodeReader, SingleNodeOptionsTable, engine::Ref, NodeReaderProtocol> {
  public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    SingleNodeReader() = default;
    friend ReaderBase;
};

}  // namespace authoring
