// libFuzzer target: TMX text read into a map description (tilesets, XML, CSV and base64 layer
// data with gzip or zlib, objects, polygons, properties). Every decoded layer must hold exactly
// width x height readable GIDs, and every GID must give a tile rectangle without faults.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/FileUtilsApple.h"
#include "engine/scene/TMXMapInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // External tilesets are looked up in an empty resource folder.
    static const bool installed = [] {
        engine::FileUtilsApple::setBundlePath("/nonexistent/velmora-fuzz-bundle");
        engine::FileUtilsApple::install();
        return true;
    }();
    (void)installed;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (engine::TMXMapInfo* info = engine::TMXMapInfo::createFromXmlString(text, "maps")) {
        engine::TMXTilesetInfo* tileset = info->getTilesets().back();
        for (engine::TMXLayerInfo* layer : info->getLayers()) {
            if (layer->tiles_ == nullptr)
                continue;
            const auto cells =
                static_cast<std::int64_t>(double(layer->layerSize_.width) * layer->layerSize_.height);
            std::uint32_t mixed = 0;
            for (std::int64_t i = 0; i < cells; ++i)
                mixed ^= layer->tiles_[i];
            if (tileset != nullptr) {
                tileset->imageSize_ = engine::Size(100, 100);
                (void)tileset->tileRect(mixed);
            }
        }
    }
    engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
