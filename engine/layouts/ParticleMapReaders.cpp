#include "engine/layouts/ParticleMapReaders.h"

#include <tinyxml2.h>

#include <cmath>
#include <string>

#include "engine/core/FileUtils.h"
#include "engine/core/StringUtils.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/LayoutTables.h"
#include "engine/layouts/NodeReader.h"
#include "engine/layouts/XmlReading.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/TMXMapInfo.h"
#include "engine/scene/TMXTiledMap.h"

namespace authoring {

namespace {

// The file of an entry, when it is a file of its own (resource type 0, also when the record is
// absent) that exists; empty otherwise.
std::string existingFile(const ResourceDataTable* file) {
    if (file != nullptr && file->resourceType() != 0) {
        return std::string();
    }
    const std::string path = file != nullptr ? layoutString(file->path()) : std::string();
    return layoutFileExists("Layout", path) ? path : std::string();
}

// The "FileData" children of an element as a plain file (the last one counts): its "Type" is
// read past.
xml::Resource fileDataOf(const tinyxml2::XMLElement* objectData) {
    xml::Resource file;
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement("FileData") : nullptr;
         child != nullptr; child = child->NextSiblingElement("FileData")) {
        file = xml::resource(child);
    }
    file.type = 0;
    return file;
}

// A plain node carrying the options, for entries whose file cannot be used; null when even that
// node cannot be made.
engine::Node* plainNode(NodeReaderProtocol* reader, const flatbuffers::Table* options) {
    engine::Node* node = engine::Node::create();
    if (node != nullptr) {
        reader->setPropsWithFlatBuffers(node, options);
    }
    return node;
}

// Cells of a layer, 0 when its size is not a sensible count.
size_t cellCount(const engine::TMXLayerInfo* layer) {
    const float width = layer->layerSize_.width;
    const float height = layer->layerSize_.height;
    if (!(width > 0.0f) || !(height > 0.0f) || !std::isfinite(width) || !std::isfinite(height)) {
        return 0;
    }
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// A visible layer is usable when one of its tiles, flip bits cleared, is a tile of some tileset
// (tried from the last to the first). Invisible layers are always usable.
bool layerMatchesTilesets(const engine::TMXLayerInfo* layer,
                          engine::Vector<engine::TMXTilesetInfo*>& tilesets) {
    if (!layer->visible_) {
        return true;
    }
    if (layer->tiles_ == nullptr || tilesets.empty()) {
        return false;
    }
    const size_t cells = cellCount(layer);
    for (size_t i = 0; i < cells; ++i) {
        const uint32_t gid = layer->tiles_[i] & engine::kTmxFlippedMask;
        if (gid == 0) {
            continue;
        }
        for (ptrdiff_t t = tilesets.size() - 1; t >= 0; --t) {
            const int firstGid = tilesets.at(t)->firstGid_;
            if (firstGid >= 0 && gid >= static_cast<uint32_t>(firstGid)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// ---- Particle ----

flatbuffers::Offset<flatbuffers::Table> ParticleReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = NodeReader::buildNodeOptions(objectData, builder, false);
    int src = 1, dst = 771;  // one, one minus source alpha
    for (const tinyxml2::XMLElement* blend = objectData ? objectData->FirstChildElement("BlendFunc")
                                                        : nullptr;
         blend != nullptr; blend = blend->NextSiblingElement("BlendFunc")) {
        if (const char* text = blend->Attribute("Src")) {
            src = xml::toInt(text);
        }
        if (const char* text = blend->Attribute("Dst")) {
            dst = xml::toInt(text);
        }
    }
    auto fileData = xml::writeResource(builder, fileDataOf(objectData), false);
    const OptionBlendFunc blendFunc(src, dst);
    return untypedOffset(CreateParticleOptionsTable(*builder, nodeOptions, fileData, &blendFunc));
}

void ParticleReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<ParticleOptionsTable>(table);
    if (node == nullptr || options == nullptr) {
        return;
    }
    auto* particles = dynamic_cast<engine::ParticleSystemQuad*>(node);
    if (particles != nullptr && options->blendFunc() != nullptr) {
        engine::BlendFunc blend;
        blend.src = static_cast<GLenum>(options->blendFunc()->src());
        blend.dst = static_cast<GLenum>(options->blendFunc()->dst());
        particles->setBlendFunc(blend);
    }
    NodeReader::getInstance()->setPropsWithFlatBuffers(node, asTable(options->nodeOptions()));
}

engine::Node* ParticleReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    const auto* options = optionsAs<ParticleOptionsTable>(table);
    const std::string path = existingFile(options != nullptr ? options->fileData() : nullptr);
    if (path.empty()) {
        return plainNode(this, table);
    }
    engine::ParticleSystemQuad* particles = engine::ParticleSystemQuad::create(path);
    if (particles == nullptr) {
        return nullptr;
    }
    setPropsWithFlatBuffers(particles, table);
    particles->setPositionType(engine::ParticleSystem::PositionType::GROUPED);
    return particles;
}

// ---- Tile map ----

flatbuffers::Offset<flatbuffers::Table> GameMapReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = NodeReader::buildNodeOptions(objectData, builder, false);
    auto fileData = xml::writeResource(builder, fileDataOf(objectData), false);
    return untypedOffset(CreateGameMapOptionsTable(*builder, nodeOptions, fileData));
}

void GameMapReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<GameMapOptionsTable>(table);
    if (node == nullptr || options == nullptr) {
        return;
    }
    NodeReader::getInstance()->setPropsWithFlatBuffers(node, asTable(options->nodeOptions()));
}

engine::Node* GameMapReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    const auto* options = optionsAs<GameMapOptionsTable>(table);
    const std::string path = existingFile(options != nullptr ? options->fileData() : nullptr);
    if (path.empty()) {
        return plainNode(this, table);
    }
    engine::TMXMapInfo* info = engine::TMXMapInfo::create(path);
    if (info == nullptr) {
        return nullptr;
    }
    // The first layer whose tiles match no tileset names the error; a map without layers has
    // nothing to show and fails with an empty name.
    bool usable = !info->getLayers().empty();
    std::string badLayer;
    for (engine::TMXLayerInfo* layer : info->getLayers()) {
        if (!layerMatchesTilesets(layer, info->getTilesets())) {
            usable = false;
            badLayer = layer->name_;
            break;
        }
    }
    if (usable) {
        engine::TMXTiledMap* map = engine::TMXTiledMap::create(path);
        if (map == nullptr) {
            return nullptr;
        }
        // The size stored in the layout does not replace the map's own.
        const engine::Size size = map->getContentSize();
        setPropsWithFlatBuffers(map, table);
        map->setContentSize(size);
        return map;
    }
    engine::Node* node = plainNode(this, table);
    if (node == nullptr) {
        return nullptr;
    }
    if (engine::Label* label = engine::Label::create()) {
        label->setString(engine::formatString("Some error of gid are in TMX Layer '%s'", badLayer.c_str()));
        node->setScale(1.0f);
        node->addChild(label);
    }
    return node;
}

}  // namespace authoring
