/*
 * Turns a nested-layout element into an options table and later applies only that table's common
 * node part to a node it is handed, through the shared NodeReader. The stored file name and speed
 * are not read back here.
 */
#include "engine/layouts/ProjectNodeReader.h"

#include <tinyxml2.h>

#include <string>

#include "engine/layouts/LayoutTables.h"
#include "engine/layouts/NodeReader.h"
#include "engine/layouts/XmlReading.h"

namespace authoring {

flatbuffers::Offset<flatbuffers::Table> ProjectNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // Nested tables and strings must be finished before the table that refers to them is started,
    // so the node options come first and the file name is written before the final create call.
    auto nodeOptions = NodeReader::buildNodeOptions(objectData, builder, false);

    float speed = 1.0f;
    if (const char* text = xml::attribute(objectData, "InnerActionSpeed")) {
        speed = xml::toFloat(text);
    }
    // The authoring file of a nested layout is named with its own extension; the converted file
    // it refers to is the same name ending in ".csb". The last "Path" counts.
    std::string fileName;
    for (const tinyxml2::XMLElement* data = xml::child(objectData, "FileData"); data != nullptr;
         data = data->NextSiblingElement("FileData")) {
        if (const char* path = data->Attribute("Path")) {
            std::string value = path;
            // Only the text after the last dot is replaced: "ui/menu.v2.csd" becomes
            // "ui/menu.v2.csb", and "menu" becomes "menu.csb".
            const size_t dot = value.rfind('.');
            if (dot != std::string::npos) {
                value.erase(dot);
            }
            fileName = value + ".csb";
        }
    }
    // Without a "Path" this writes an empty string, not an absent field.
    auto fileNameOffset = builder->CreateString(fileName);
    return untypedOffset(CreateProjectNodeOptionsTable(*builder, nodeOptions, fileNameOffset, speed));
}

void ProjectNodeReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<ProjectNodeOptionsTable>(table);
    if (options == nullptr) {
        return;
    }
    NodeReader::getInstance()->setPropsWithFlatBuffers(node, asTable(options->nodeOptions()));
}

engine::Node* ProjectNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table*) {
    return nullptr;
}

}  // namespace authoring
