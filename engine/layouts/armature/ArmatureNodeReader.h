// The layout reader of armature nodes ("ArmatureNodeReader"): converts an authoring XML armature
// node into its options table, and builds an Armature from one: the armature data file is
// registered with ArmatureDataManager, the armature of that file is built and its movement played
// or posed. registerArmatureReaders() enters it in the object factory.
#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/layouts/NodeReaderProtocol.h"
#include "engine/layouts/ReaderBase.h"

namespace authoring {

class ArmatureNodeReader
    : public ReaderBase<ArmatureNodeReader, ArmatureNodeOptionsTable, engine::Ref, NodeReaderProtocol> {
  public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // The file name after the last "/" or "\", up to its last "." ("anim/hero.json" gives "hero").
    static std::string armatureNameFromPath(const std::string& path);

  private:
    ArmatureNodeReader() = default;
    friend ReaderBase;
};

void registerArmatureReaders();

}  // namespace authoring
