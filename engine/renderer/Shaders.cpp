#include "engine/renderer/Shaders.h"

namespace engine {

ShaderStages shaderStagesForType(int, const std::string&) {
    return ShaderStages{};
}

}  // namespace engine
