// The layout reader of particle effects: converts the authoring XML element of a particle node
// into its options table (the 3D node options and the effect's script file) and builds a
// started PUParticleSystem3D from that table. On engine_particles3d, its script layer and the 3D
// node reader of engine_3d_layouts. Script paths from a layout must be relative and stay below the resource
// roots; others are refused with a log line and leave an empty, started effect. Main thread only.
#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/layouts/LayoutTables.h"
#include "engine/layouts/NodeReaderProtocol.h"
#include "engine/layouts/ReaderBase.h"

namespace authoring {

// Registers "Particle3DReader" with the object factory (the loader and the converter find the
// reader of a "Particle3D" node by that name).
void registerParticle3DLayoutReader();

class Particle3DReader
    : public ReaderBase<Particle3DReader, Particle3DOptionsTable, engine::Ref, NodeReaderProtocol> {
  public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    // Applies the 3D node options of the table (position, rotation, scale, camera mask, name...).
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    // A started effect loaded from the table's script, or an empty started effect when the
    // path is empty, missing or refused; null only when no node can be made.
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // True for a script path a layout may name: not empty, relative, with no ".." step and no
    // NUL byte.
    static bool isAcceptableScriptPath(const std::string& path);

  private:
    Particle3DReader() = default;
    friend ReaderBase;
};

}  // namespace authoring
