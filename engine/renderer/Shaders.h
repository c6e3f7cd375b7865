// The GLSL ES 1.00 text of the built-in programs. No #version or #extension: the program's
// fixed header (precision, GE_* uniforms) comes first. Internal to the program cache.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <GLES2/gl2.h>

namespace engine {

struct ShaderStages {
    std::string vertex;
    std::string fragment;
    // Attribute names bound before linking beyond the engine's standard ones.
    std::vector<std::pair<std::string, GLuint>> extraAttributes;
};

// The stages of a built-in program type (GLProgramCache::TYPE_*), with the light defines
// put in front of the lit 3D stages.
ShaderStages shaderStagesForType(int type, const std::string& lightDefines);

}  // namespace engine
