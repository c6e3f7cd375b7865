// The reader of the plain widget and the base of every widget reader: the common node options in
// their widget form (callback type and name included), applied with every value, defaults too.
#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/layouts/LayoutTables.h"
#include "engine/layouts/NodeReaderProtocol.h"

namespace authoring {

class WidgetReader : public engine::Ref, public NodeReaderProtocol {
  public:
    static WidgetReader* getInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    // Applies a NodeOptionsTable to a widget; other nodes are left alone.
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

    // The widget form of the common options, for derived readers' slot 0.
    static flatbuffers::Offset<NodeOptionsTable> buildWidgetOptions(const tinyxml2::XMLElement* objectData,
                                                                    flatbuffers::FlatBufferBuilder* builder);
    // Whether a named image can be shown: a file that exists (type 0) or a cached sprite frame
    // (type 1). Anything else is skipped silently, as a missing image is.
    static bool resourceAvailable(const ResourceDataTable* resource);
    // How a widget image named in csb is loaded: as stored, or with a file name that is no file
    // tried as a sprite-frame name too. Answers the name and type to load, or false when the
    // image stays unloaded.
    static bool imageToLoad(const ResourceDataTable* resource, bool fileFallsBackToFrame, std::string* path,
                            int* type);

  protected:
    WidgetReader() = default;
};

}  // namespace authoring
