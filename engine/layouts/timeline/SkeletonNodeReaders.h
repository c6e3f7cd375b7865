// Layout readers of the timeline skeleton: "BoneNodeReader" and "SkeletonNodeReader" share one
// options table (debug length and blend function over the common node options).
// registerSkeletonReaders() enters both in the object factory, where the loader and the XML
// converter find them by name.
#pragma once

#include "engine/core/Ref.h"
#include "engine/layouts/NodeReaderProtocol.h"

namespace authoring {

class BoneNodeReader : public engine::Ref, public NodeReaderProtocol {
  public:
    static BoneNodeReader* getInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

  protected:
    BoneNodeReader() = default;
    engine::Node* finish(engine::Node* node, const flatbuffers::Table* options);
};

class SkeletonNodeReader : public BoneNodeReader {
  public:
    static SkeletonNodeReader* getInstance();
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    SkeletonNodeReader() = default;
};

void registerSkeletonReaders();

}  // namespace authoring
