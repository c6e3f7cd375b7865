/*
 * Builds the engine's built-in shader programs on demand and keeps them in one table under fixed
 * string keys. A lookup tries the table first; on a miss the key is matched against KEYS, and the
 * type number found there selects the sources that loadDefaultGLProgram compiles, binds and links.
 * init also subscribes to the configuration event, which leads to reloadLightPrograms rebuilding
 * the lit programs that are already in the table. A RenderHost must be current when the shared
 * instance is first created, because init asks it for the event dispatcher.
 */
#include "engine/renderer/GLProgramCache.h"

#include <cstdio>
#include <new>

#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Log.h"
#include "engine/platform/Configuration.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/RenderHost.h"
#include "engine/renderer/Shaders.h"

namespace engine {

// Lookups compare the whole text, and the text does not always follow the constant's name:
// SHADER_NAME_POSITION_GRAYSCALE is "ShaderUIGrayScale". Use the constants rather than spelling a
// key out.
const char* const GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* const GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP =
    "ShaderPositionTextureColor_noMVP";
const char* const GLProgramCache::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST =
    "ShaderPositionTextureColorAlphaTest";
const char* const GLProgramCache::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV =
    "ShaderPositionTextureColorAlphaTest_NoMV";
const char* const GLProgramCache::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* const GLProgramCache::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE =
    "ShaderPositionColorTexAsPointsize";
const char* const GLProgramCache::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* const GLProgramCache::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* const GLProgramCache::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* const GLProgramCache::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* const GLProgramCache::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* const GLProgramCache::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR =
    "ShaderPositionLengthTextureColor";
const char* const GLProgramCache::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* const GLProgramCache::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* const GLProgramCache::SHADER_NAME_POSITION_GRAYSCALE = "ShaderUIGrayScale";
const char* const GLProgramCache::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* const GLProgramCache::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* const GLProgramCache::SHADER_3D_POSITION = "Shader3DPosition";
const char* const GLProgramCache::SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* const GLProgramCache::SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
const char* const GLProgramCache::SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
const char* const GLProgramCache::SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
const char* const GLProgramCache::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";
const char* const GLProgramCache::SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE =
    "Shader3DPositionBumpedNormalTexture";
const char* const GLProgramCache::SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE =
    "Shader3DSkinPositionBumpedNormalTexture";
const char* const GLProgramCache::SHADER_3D_PARTICLE_TEXTURE = "Shader3DParticleTexture";
const char* const GLProgramCache::SHADER_3D_PARTICLE_COLOR = "Shader3DParticleColor";
const char* const GLProgramCache::SHADER_3D_SKYBOX = "Shader3DSkybox";
const char* const GLProgramCache::SHADER_3D_TERRAIN = "Shader3DTerrain";
const char* const GLProgramCache::SHADER_CAMERA_CLEAR = "ShaderCameraClear";
// The # at the front of the four ETC1AS keys is part of the key, so a lookup without it finds
// nothing.
const char* const GLProgramCache::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR =
    "#ShaderETC1ASPositionTextureColor";
const char* const GLProgramCache::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP =
    "#ShaderETC1ASPositionTextureColor_noMVP";
const char* const GLProgramCache::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY =
    "#ShaderETC1ASPositionTextureGray";
const char* const GLProgramCache::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP =
    "#ShaderETC1ASPositionTextureGray_noMVP";

// Indexed by type number, so the order must match the enum entry for entry:
// TYPE_3D_POSITION_NORMAL is 20 and KEYS[20] is SHADER_3D_POSITION_NORMAL. An entry left out would
// still compile, but it would shift the later keys to the wrong types and leave a null in the last
// slot.
const char* const GLProgramCache::KEYS[TYPE_MAX] = {
    SHADER_NAME_POSITION_TEXTURE_COLOR,
    SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
    SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST,
    SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV,
    SHADER_NAME_POSITION_COLOR,
    SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE,
    SHADER_NAME_POSITION_COLOR_NO_MVP,
    SHADER_NAME_POSITION_TEXTURE,
    SHADER_NAME_POSITION_TEXTURE_U_COLOR,
    SHADER_NAME_POSITION_TEXTURE_A8_COLOR,
    SHADER_NAME_POSITION_U_COLOR,
    SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR,
    SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL,
    SHADER_NAME_LABEL_DISTANCEFIELD_GLOW,
    SHADER_NAME_POSITION_GRAYSCALE,
    SHADER_NAME_LABEL_NORMAL,
    SHADER_NAME_LABEL_OUTLINE,
    SHADER_3D_POSITION,
    SHADER_3D_POSITION_TEXTURE,
    SHADER_3D_SKINPOSITION_TEXTURE,
    SHADER_3D_POSITION_NORMAL,
    SHADER_3D_POSITION_NORMAL_TEXTURE,
    SHADER_3D_SKINPOSITION_NORMAL_TEXTURE,
    SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE,
    SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE,
    SHADER_3D_PARTICLE_TEXTURE,
    SHADER_3D_PARTICLE_COLOR,
    SHADER_3D_SKYBOX,
    SHADER_3D_TERRAIN,
    SHADER_CAMERA_CLEAR,
    SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR,
    SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP,
    SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY,
    SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP,
};

namespace {
// Holds the creator's reference; null before the first getInstance and again after
// destroyInstance.
GLProgramCache* sharedProgramCache = nullptr;
}  // namespace

// Answers null when the allocation or init fails, and the next call then tries again. There is no
// lock, so calls must come from one thread.
GLProgramCache* GLProgramCache::getInstance() {
    if (!sharedProgramCache) {
        sharedProgramCache = new (std::nothrow) GLProgramCache();
        if (sharedProgramCache && !sharedProgramCache->init()) {
            sharedProgramCache->release();
            sharedProgramCache = nullptr;
        }
    }
    return sharedProgramCache;
}

// Gives up the shared reference only; the cache lives on while someone else retains it. A later
// getInstance starts with an empty table.
void GLProgramCache::destroyInstance() {
    if (sharedProgramCache) {
        sharedProgramCache->release();
        sharedProgramCache = nullptr;
    }
}

// The listener's callback captures a raw this, so it has to leave the dispatcher before the object
// is gone. Programs retained elsewhere outlive the table.
GLProgramCache::~GLProgramCache() {
    if (configListener_ && listenerDispatcher_)
        listenerDispatcher_->removeEventListener(configListener_);
    for (auto& [key, program] : programs_)
        program->release();
}

bool GLProgramCache::init() {
    // The built-in programs compile when first asked for (getGLProgram): a compile on llvmpipe
    // costs milliseconds each, and the menus use a handful of the 34.
    // A loaded configuration may change the light counts compiled into the lit programs.
    if (EventDispatcher* dispatcher = RenderHost::getCurrent()->getEventDispatcher()) {
        configListener_ = EventListenerCustom::create("config_file_loaded",
                                                      [this](EventCustom*) { reloadLightPrograms(); });
        dispatcher->addEventListenerWithFixedPriority(configListener_, -1);
        // Set only together with configListener_, so the destructor removes the listener from the
        // same dispatcher it was added to.
        listenerDispatcher_ = dispatcher;
    }
    return true;
}

// Builds every type at once and puts new objects in the table. Unlike reloadLightPrograms it does
// not keep the GLProgram addresses, so a pointer fetched earlier and not retained may be dead
// afterwards.
void GLProgramCache::loadDefaultGLPrograms() {
    for (int type = 0; type < TYPE_MAX; ++type) {
        GLProgram* program = new GLProgram();
        loadDefaultGLProgram(program, type);
        auto it = programs_.find(KEYS[type]);
        // The map holds raw pointers, so overwriting the slot without this release would leak the
        // old program.
        if (it != programs_.end())
            it->second->release();
        programs_[KEYS[type]] = program;
    }
}

// Each define gets its own line, as the GLSL preprocessor requires. The fixed text is about 100
// characters and an int prints in at most 11, so three counts fit the 256-byte buffer.
std::string GLProgramCache::getShaderMacrosForLight() {
    Configuration* conf = Configuration::getInstance();
    char buffer[256];
    std::snprintf(buffer, sizeof buffer,
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n\n#define "
                  "MAX_SPOT_LIGHT_NUM %d \n",
                  conf->getMaxDirectionalLightsInShader(), conf->getMaxPointLightsInShader(),
                  conf->getMaxSpotLightsInShader());
    return buffer;
}

// The light counts are read on each call, which is why running this again after a reset picks up a
// changed configuration.
bool GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type) {
    if (!program || type < 0 || type >= TYPE_MAX)
        return false;
    ShaderStages stages = shaderStagesForType(type, getShaderMacrosForLight());
    if (!program->initWithByteArrays(stages.vertex.c_str(), stages.fragment.c_str())) {
        engineLog("GLProgramCache: %s did not compile", KEYS[type]);
        return false;
    }
    // GL applies attribute bindings only when a program is linked, so these have to come before
    // link.
    for (const auto& [name, location] : stages.extraAttributes)
        program->bindAttribLocation(name.c_str(), location);
    bool linked = program->link();
    program->updateUniforms();
    if (!linked)
        engineLog("GLProgramCache: %s did not link", KEYS[type]);
    return linked;
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) const {
    auto it = programs_.find(key);
    if (it != programs_.end())
        return it->second;
    for (int type = 0; type < TYPE_MAX; ++type) {
        if (key != KEYS[type])
            continue;
        auto* program = new GLProgram();
        // Building a program fills the table; the cache is const to its readers only.
        const_cast<GLProgramCache*>(this)->loadDefaultGLProgram(program, type);
        // Stored whatever the build result, so a program that fails is compiled and logged once,
        // not on every lookup. The table takes over the reference that new created.
        programs_[KEYS[type]] = program;
        return program;
    }
    return nullptr;
}

// Walks types 20 to 24, which relies on the lit types being consecutive in the enum; a lit type
// added outside that range would be missed.
void GLProgramCache::reloadLightPrograms() {
    for (int type = TYPE_3D_POSITION_NORMAL; type <= TYPE_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE; ++type) {
        // One not built yet reads the light counts when it is.
        auto it = programs_.find(KEYS[type]);
        if (it == programs_.end())
            continue;
        GLProgram* program = it->second;
        // Rebuilding the same object keeps its address, so program states can go on pointing at
        // it; the changed link generation tells them to look up their records again.
        program->reset();
        loadDefaultGLProgram(program, type);
    }
}

}  // namespace engine
