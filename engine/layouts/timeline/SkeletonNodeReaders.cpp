/*
 * Turns a bone's XML description into a FlatBuffers table, and builds bone and skeleton nodes from
 * such tables. Both create functions go through finish, which applies the bone's length and blend
 * function and then the general node options. registerSkeletonReaders makes the two readers known
 * to the object factory.
 */
#include "engine/layouts/timeline/SkeletonNodeReaders.h"

#include <tinyxml2.h>

#include <cstring>

#include "engine/core/ObjectFactory.h"
#include "engine/layouts/LayoutTables.h"
#include "engine/layouts/NodeReader.h"
#include "engine/layouts/XmlReading.h"
#include "engine/layouts/timeline/SkeletonNode.h"

namespace authoring {

flatbuffers::Offset<flatbuffers::Table> BoneNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // Built before the bone table is begun, because a FlatBuffers builder cannot nest one table
    // inside another.
    auto nodeOptions = NodeReader::buildNodeOptions(objectData, builder, false);
    float length = 0.0f;
    if (const char* text = xml::attribute(objectData, "Length"))
        length = xml::toFloat(text);
    // These values stand for whichever attribute is absent: an element with only Src="770" gives
    // 770 and 771.
    int source = 1;
    int destination = 771;
    for (const tinyxml2::XMLElement* element = objectData->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        if (std::strcmp(element->Name(), "BlendFunc") != 0)
            continue;
        if (const char* text = element->Attribute("Src"))
            source = xml::toInt(text);
        if (const char* text = element->Attribute("Dst"))
            destination = xml::toInt(text);
    }
    // The pair is written even when the XML has no BlendFunc element, so loading such a table
    // replaces the blend function the bone started with.
    OptionBlendFunc blend(source, destination);
    return untypedOffset(CreateBoneOptionsTable(*builder, nodeOptions, length, &blend));
}

void BoneNodeReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* bone = dynamic_cast<timeline::BoneNode*>(node);
    const auto* options = optionsAs<BoneOptionsTable>(table);
    if (!bone || !options)
        return;
    // The setter clamps and truncates the length (12.7 becomes 12) and rebuilds the debug shape.
    bone->setDebugDrawLength(options->length());
    if (const OptionBlendFunc* blend = options->blendFunc())
        bone->setBlendFunc(
            engine::BlendFunc{static_cast<GLenum>(blend->src()), static_cast<GLenum>(blend->dst())});
}

// A failed creation passes through as null. Without options the bone keeps the values from its
// init, and the node reader is handed null.
engine::Node* BoneNodeReader::finish(engine::Node* node, const flatbuffers::Table* table) {
    if (!node)
        return nullptr;
    setPropsWithFlatBuffers(node, table);
    const auto* options = optionsAs<BoneOptionsTable>(table);
    NodeReader::getInstance()->setPropsWithFlatBuffers(node,
                                                       options ? asTable(options->nodeOptions()) : nullptr);
    return node;
}

engine::Node* BoneNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return finish(timeline::BoneNode::create(), options);
}

engine::Node* SkeletonNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return finish(timeline::SkeletonNode::create(), options);
}

void registerSkeletonReaders() {
    engine::ObjectFactory* factory = engine::ObjectFactory::getInstance();
    using Entry = engine::ObjectFactory::TypeEntry;
    factory->registerType(Entry("BoneNodeReader", &BoneNodeReader::factoryInstance));
    factory->registerType(Entry("SkeletonNodeReader", &SkeletonNodeReader::factoryInstance));
}

}  // namespace authoring
