// libFuzzer target: a sprite-sheet property list read into the sprite-frame cache against a
// texture object without GL storage (frames, aliases, polygons, anchors; no nine-patch image).
#include <cstddef>
#include <cstdint>

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/PropertyList.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/SpriteFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Value root;
    if (!engine::readPropertyList(data, size, &root) || root.getType() != engine::Value::Type::MAP) {
        return 0;
    }
    auto* texture = new engine::Texture2D();
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    cache->readSheetDictionary(root.asValueMap(), texture);
    for (const auto& entry : root.asValueMap()) {
        if (engine::SpriteFrame* frame = cache->getSpriteFrameByName(entry.first)) {
            const auto& t = frame->getGeometry().getTriangles();
            for (int i = 0; i < t.indexCount; ++i) {
                if (t.indices[i] >= t.vertCount) {
                    __builtin_trap();  // a polygon index beyond its vertices
                }
            }
        }
    }
    cache->unloadSheetDictionary(root.asValueMap());
    engine::SpriteFrameCache::destroyInstance();
    engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    texture->release();
    return 0;
}
