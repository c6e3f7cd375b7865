// The reader of "Sprite" entries: an image from a file or a sprite-sheet frame, with blend
// function, colour, opacity and flips over the common node options.
#pragma once

#include "engine/core/Ref.h"
#include "engine/layouts/NodeReaderProtocol.h"
#include "engine/layouts/ReaderBase.h"

namespace authoring {

class SpriteReader : public ReaderBase<SpriteReader, SpriteOptionsTable, engine::Ref, NodeReaderProtocol> {
  public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    SpriteReader() = default;
    friend ReaderBase;
};

}  // namespace authoring
