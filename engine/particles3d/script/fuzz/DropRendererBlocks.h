#pragma once
// For the particle-script fuzz targets without GL: renderer blocks make GL programs, so they are
// taken out of a compiled script (at every level) before it is translated.

#include <memory>

#include "engine/particles3d/script/PUScriptCompiler.h"

namespace engine {

inline void dropRendererBlocks(PUAbstractNodeList& nodes) {
    std::erase_if(nodes, [](const std::unique_ptr<PUAbstractNode>& node) {
        return node->type == ANT_OBJECT &&
               static_cast<const PUObjectAbstractNode&>(*node).classKeyword == "renderer";
    });
    for (auto& node : nodes) {
        if (node->type == ANT_OBJECT)
            dropRendererBlocks(static_cast<PUObjectAbstractNode&>(*node).children);
    }
}

}  // namespace engine
