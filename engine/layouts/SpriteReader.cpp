/*
 * Converts a sprite's XML element into an option table and applies such a table to a live sprite.
 * Conversion takes the image and the blend factors from child elements and leaves the rest to the
 * node options. Applying runs the common node options first, then the image and blend function,
 * and finally reads colour, opacity and flips out of the same node options, since those are set on
 * the sprite here.
 */
#include "engine/layouts/SpriteReader.h"

#include <tinyxml2.h>

#include <string>

#include "engine/core/FileUtils.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/LayoutTables.h"
#include "engine/layouts/NodeReader.h"
#include "engine/layouts/XmlReading.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

namespace authoring {

flatbuffers::Offset<flatbuffers::Table> SpriteReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = NodeReader::buildNodeOptions(objectData, builder, false);
    xml::Resource file;
    int src = 1, dst = 771;  // GL_ONE, GL_ONE_MINUS_SRC_ALPHA
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr;
         child != nullptr; child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        // Children may come in any order, and a repeated element overrides the earlier one.
        if (name == "FileData") {
            file = xml::resource(child);
        } else if (name == "BlendFunc") {
            // Each factor is replaced on its own: a BlendFunc with only Dst="1" gives the pair (1,
            // 1), keeping the default source.
            if (const char* text = child->Attribute("Src")) {
                src = xml::toInt(text);
            }
            if (const char* text = child->Attribute("Dst")) {
                dst = xml::toInt(text);
            }
        }
    }
    auto fileData = xml::writeResource(builder, file);
    const OptionBlendFunc blend(src, dst);
    return untypedOffset(CreateSpriteOptionsTable(*builder, nodeOptions, fileData, &blend));
}

void SpriteReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    const auto* options = optionsAs<SpriteOptionsTable>(table);
    if (sprite == nullptr || options == nullptr) {
        return;
    }
    const NodeOptionsTable* nodeOptions = options->nodeOptions();
    NodeReader::getInstance()->setPropsWithFlatBuffers(sprite, asTable(nodeOptions));

    if (const ResourceDataTable* file = options->fileNameData()) {
        const std::string path = layoutString(file->path());
        if (!path.empty()) {
            // The resource type decides how the path is understood: 1 is a frame name looked up in
            // the frame cache, 0 a file that must exist. For another type, an unknown frame or an
            // absent file, the sprite keeps the image it has.
            if (file->resourceType() == 1) {
                // The sheet comes only through the file's own sheet list.
                if (engine::SpriteFrame* frame =
                        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(path)) {
                    sprite->setSpriteFrame(frame);
                }
            } else if (file->resourceType() == 0 && layoutFileExists("SpriteReader", path)) {
                sprite->setTexture(path);
            }
        }
    }
    if (const OptionBlendFunc* blend = options->blendFunc()) {
        engine::BlendFunc func;
        func.src = static_cast<GLenum>(blend->src());
        func.dst = static_cast<GLenum>(blend->dst());
        sprite->setBlendFunc(func);
    }
    if (nodeOptions != nullptr) {
        if (const OptionColor* color = nodeOptions->color()) {
            // Full opacity and plain white count as defaults and are not written. A colour of
            // (255, 255, 255) with alpha 128 calls only setOpacity(128), while one channel below
            // 255 is enough to set the whole colour.
            if (color->a() != 255) {
                sprite->setOpacity(color->a());
            }
            if (color->r() != 255 || color->g() != 255 || color->b() != 255) {
                sprite->setColor(engine::Color3B(color->r(), color->g(), color->b()));
            }
        }
        // Flips are only switched on. A false value does not undo a flip the sprite already has.
        if (nodeOptions->flipX()) {
            sprite->setFlippedX(true);
        }
        if (nodeOptions->flipY()) {
            sprite->setFlippedY(true);
        }
    }
}

engine::Node* SpriteReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return createAndApply<engine::Sprite>(options);
}

}  // namespace authoring
