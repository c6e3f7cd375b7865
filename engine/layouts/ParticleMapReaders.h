// The readers of "Particle" and "GameMap" entries: a 2D particle system from a particle
// description file and a tile map from a TMX file, each over the common node options. A missing
// file, or a file of another resource type, gives a plain node so the layout still loads; a map
// whose tile numbers match none of its tilesets gives a plain node that shows the error.
#pragma once

#include "engine/core/Ref.h"
#include "engine/layouts/NodeReaderProtocol.h"
#include "engine/layouts/ReaderBase.h"

namespace authoring {

class ParticleReader
    : public ReaderBase<ParticleReader, ParticleOptionsTable, engine::Ref, NodeReaderProtocol> {
  public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    // The blend function reaches quad particle systems only; the node options reach any node.
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    // A particle system (grouped positions), a plain node, or null when an existing file does not
    // describe a particle system.
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    ParticleReader() = default;
    friend ReaderBase;
};

class GameMapReader : public ReaderBase<GameMapReader, GameMapOptionsTable, engine::Ref, NodeReaderProtocol> {
  public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    // The tile map (keeping its own content size), a plain node, or null when an existing file
    // does not make a map.
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    GameMapReader() = default;
    friend ReaderBase;
};

}  // namespace authoring
