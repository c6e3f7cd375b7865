// ReaderBase: what every layout reader repeated, written once. A reader R with options table T
// derives from ReaderBase<R, T, Bases...>, where Bases are what it extends (engine::Ref and
// NodeReaderProtocol for a plain reader, or the reader it builds on), and gets its process-wide
// getInstance() (and factoryInstance() for the object factory) and the check of its options table. A reader
// that makes one node type with its create() and applies its options builds it with createAndApply. R
// declares `friend ReaderBase;` so getInstance may use its non-public constructor.
#pragma once

#include <new>

#include "engine/core/Ref.h"
#include "engine/layouts/LayoutTables.h"

namespace engine {
class Node;
}

namespace authoring {

template <typename Derived, typename OptionsTable, typename... Bases>
class ReaderBase : public Bases... {
  public:
    // The reader's single instance, made on first use and never released.
    static Derived* getInstance() {
        static Derived* instance = new (std::nothrow) Derived();
        return instance;
    }
    // The create function the object factory keeps under the reader's name: the same instance.
    static engine::Ref* factoryInstance() { return getInstance(); }

    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override {
        return verifyOptionsAs<OptionsTable>(verifier, options);
    }

  protected:
    // A new node of the type (autoreleased, from its create()) with this reader's options
    // applied; null when the node cannot be made.
    template <typename NodeType>
    engine::Node* createAndApply(const flatbuffers::Table* options) {
        NodeType* node = NodeType::create();
        if (node != nullptr) {
            static_cast<Derived*>(this)->setPropsWithFlatBuffers(node, options);
        }
        return node;
    }
};

}  // namespace authoring
