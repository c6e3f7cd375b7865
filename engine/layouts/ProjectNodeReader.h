// The reader of "ProjectNode" entries, a layout placed inside another: it writes the nested file
// name and inner action speed, and applies the common options to the nested layout's root. The
// loader itself loads the nested file.
#pragma once

#include "engine/core/Ref.h"
#include "engine/layouts/NodeReaderProtocol.h"
#include "engine/layouts/ReaderBase.h"

namespace authoring {

class ProjectNodeReader
    : public ReaderBase<ProjectNodeReader, ProjectNodeOptionsTable, engine::Ref, NodeReaderProtocol> {
  public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    // Null: the loader builds nested layouts itself.
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    ProjectNodeReader() = default;
    friend ReaderBase;
};

}  // namespace authoring
