// The reader of "ProjectNode" entries, a layout placed inside another: it writes the nested file
// name and inner action speed, and applies the common options to the nested layout's root. The
// loader itself loads the nested file.
#pragma once

#include "engine/core/Ref.h"
#include "engine/layouts/NodeReaderProtocol.h"

namespace authoring {

class ProjectNodeReader : public engine::Ref, public NodeReaderProtocol {
  public:
    static ProjectNodeReader* getInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    // Null: the loader builds nested layouts itself.
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

  private:
    ProjectNodeReader() = default;
};

}  // namespace authoring
