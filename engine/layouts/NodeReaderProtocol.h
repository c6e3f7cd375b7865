// The interfaces of layout readers and of nodes that hand widget callbacks out by name.
#pragma once

#include <flatbuffers/flatbuffers.h>

#include <string>

#include "engine/ui/Widget.h"

namespace tinyxml2 {
class XMLElement;
}

namespace engine {
class Node;
}

namespace authoring {

// One reader per node type, a singleton registered with the object factory under the type's
// class name followed by "Reader".
class NodeReaderProtocol {
  public:
    virtual ~NodeReaderProtocol() = default;

    // Builds the type's options table from the authoring XML element into the builder.
    virtual flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) = 0;
    // Applies the type's options to an existing node; a null table leaves the node as it is.
    virtual void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) = 0;
    // A new autoreleased node with the options applied, or null.
    virtual engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) = 0;
    // True when `options` is a sound table of this reader's type (with every nested table). The
    // loader asks this of every node before it builds any, so a reader may trust the offsets
    // and strings of a table that passed.
    virtual bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const = 0;
};

// A node that supplies widget callbacks by name to the widgets loaded below it. Each answers an
// empty function when it has nothing under the name.
class WidgetCallBackHandlerProtocol {
  public:
    virtual ~WidgetCallBackHandlerProtocol() = default;
    virtual engine::ui::Widget::ccWidgetTouchCallback locateTouchCallback(
        const std::string& callBackName) = 0;
    virtual engine::ui::Widget::ccWidgetClickCallback locateClickCallback(
        const std::string& callBackName) = 0;
    virtual engine::ui::Widget::ccWidgetEventCallback locateEventCallback(
        const std::string& callBackName) = 0;
};

}  // namespace authoring
