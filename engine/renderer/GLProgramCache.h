// GLProgramCache: the process-wide table of the engine's 34 built-in shader programs, each
// compiled and linked when first asked for and kept under its fixed key; drawing code fetches a program
// by key and wraps it in a program state. The GLSL text is the engine's own (Shaders.cpp);
// a program that fails to compile or link is logged, and getGLProgram still answers it (its
// isLinked() says false). Reloading the light programs rebuilds the five lit 3D programs in
// place with the configured light counts. The cache holds one reference to each program.
// GL thread only.
#pragma once

#include <string>
#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"

namespace engine {

class GLProgram;
class EventDispatcher;
class EventListenerCustom;

class GLProgramCache : public Ref {
  public:
    enum {
        TYPE_POSITION_TEXTURE_COLOR = 0,
        TYPE_POSITION_TEXTURE_COLOR_NO_MVP,
        TYPE_POSITION_TEXTURE_COLOR_ALPHA_TEST,
        TYPE_POSITION_TEXTURE_COLOR_ALPHA_TEST_NO_MV,
        TYPE_POSITION_COLOR,
        TYPE_POSITION_COLOR_TEXASPOINTSIZE,
        TYPE_POSITION_COLOR_NO_MVP,
        TYPE_POSITION_TEXTURE,
        TYPE_POSITION_TEXTURE_U_COLOR,
        TYPE_POSITION_TEXTURE_A8_COLOR,
        TYPE_POSITION_U_COLOR,
        TYPE_POSITION_LENGTH_TEXTURE_COLOR,
        TYPE_LABEL_DISTANCEFIELD_NORMAL,
        TYPE_LABEL_DISTANCEFIELD_GLOW,
        TYPE_UI_GRAYSCALE,
        TYPE_LABEL_NORMAL,
        TYPE_LABEL_OUTLINE,
        TYPE_3D_POSITION,
        TYPE_3D_POSITION_TEXTURE,
        TYPE_3D_SKINPOSITION_TEXTURE,
        TYPE_3D_POSITION_NORMAL,
        TYPE_3D_POSITION_NORMAL_TEXTURE,
        TYPE_3D_SKINPOSITION_NORMAL_TEXTURE,
        TYPE_3D_POSITION_BUMPEDNORMAL_TEXTURE,
        TYPE_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE,
        TYPE_3D_PARTICLE_TEXTURE,
        TYPE_3D_PARTICLE_COLOR,
        TYPE_3D_SKYBOX,
        TYPE_3D_TERRAIN,
        TYPE_CAMERA_CLEAR,
        TYPE_ETC1AS_POSITION_TEXTURE_COLOR,
        TYPE_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP,
        TYPE_ETC1AS_POSITION_TEXTURE_GRAY,
        TYPE_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP,
        TYPE_MAX,
    };

    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
    static const char* const SHADER_NAME_POSITION_COLOR;
    static const char* const SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE;
    static const char* const SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE;
    static const char* const SHADER_NAME_POSITION_TEXTURE_U_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
    static const char* const SHADER_NAME_POSITION_U_COLOR;
    static const char* const SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
    static const char* const SHADER_NAME_POSITION_GRAYSCALE;
    static const char* const SHADER_NAME_LABEL_NORMAL;
    static const char* const SHADER_NAME_LABEL_OUTLINE;
    static const char* const SHADER_3D_POSITION;
    static const char* const SHADER_3D_POSITION_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_TEXTURE;
    static const char* const SHADER_3D_POSITION_NORMAL;
    static const char* const SHADER_3D_POSITION_NORMAL_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_NORMAL_TEXTURE;
    static const char* const SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE;
    static const char* const SHADER_3D_PARTICLE_TEXTURE;
    static const char* const SHADER_3D_PARTICLE_COLOR;
    static const char* const SHADER_3D_SKYBOX;
    static const char* const SHADER_3D_TERRAIN;
    static const char* const SHADER_CAMERA_CLEAR;
    static const char* const SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR;
    static const char* const SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* const SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY;
    static const char* const SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP;
    // The key of each type, in type order.
    static const char* const KEYS[TYPE_MAX];

    static GLProgramCache* getInstance();
    static void destroyInstance();

    ~GLProgramCache() override;

    bool init();
    void loadDefaultGLPrograms();
    // Builds the program of the type (0 to 33); other types do nothing and answer false.
    // False also when the program does not compile or link.
    bool loadDefaultGLProgram(GLProgram* program, int type);
    // The program under the key, or null. A built-in program is built on the first call.
    GLProgram* getGLProgram(const std::string& key) const;
    // Rebuilds the lit 3D programs in place with the configured light counts.
    void reloadLightPrograms();
    // The light defines text for the configured light counts.
    static std::string getShaderMacrosForLight();

  private:
    GLProgramCache() = default;
    mutable std::unordered_map<std::string, GLProgram*> programs_;  // one reference each
    RefPtr<EventListenerCustom> configListener_;                    // also held by the dispatcher
    // Where it listens: kept, since the cache outlives the director (and its dispatcher) that
    // made it.
    RefPtr<EventDispatcher> listenerDispatcher_;
};

}  // namespace engine
