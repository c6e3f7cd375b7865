// Layout readers of the timeline skeleton: "BoneNodeReader" and "SkeletonNodeReader" share one
// options table (debug length and blend function over the common node options).
// registerSkeletonReaders() enters both in the object factory, where the loader and the XML
// converter find them by name.
#pragma once

#include "engine/core/Ref.h"
#include "engine/layouts/NodeReaderProtocol.h"
#include "engine/layouts/ReaderBase.h"

namespace authoring {

class BoneNodeReader : public ReaderBase<BoneNodeReader, BoneOptionsTable, engine::Ref, NodeReaderProtocol> {
  public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  protected:
    BoneNodeReader() = default;
    friend ReaderBase;
    engine::Node* finish(engine::Node* node, const flatbuffers::Table* options);
};

class SkeletonNodeReader : public ReaderBase<SkeletonNodeReader, BoneOptionsTable, BoneNodeReader> {
  public:
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    SkeletonNodeReader() = default;
    friend ReaderBase;
};

void registerSkeletonReaders();

}  // namespace authoring
