// GLProgram: one linked OpenGL ES 2 program. Shaders are compiled behind a fixed header
// (precision, the engine's built-in uniforms GE_*) and an optional define list; the engine's
// attribute names are bound to fixed locations before linking. After linking the program
// knows its active attributes, its own (user) uniforms and the locations of the built-ins;
// applyBuiltinUniforms sets matrices and time from the render host before a draw, and every
// uniform setter skips the GL call when the location already holds the same bytes.
// Reference counted; the program deletes its GL objects when destroyed. GL thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Mat4.h"
#include "engine/core/Ref.h"

namespace engine {

class GLProgram : public Ref {
  public:
    enum {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR = 1,
        VERTEX_ATTRIB_TEX_COORD = 2,
        VERTEX_ATTRIB_TEX_COORD1 = 3,
        VERTEX_ATTRIB_TEX_COORD2 = 4,
        VERTEX_ATTRIB_TEX_COORD3 = 5,
        VERTEX_ATTRIB_NORMAL = 6,
        VERTEX_ATTRIB_BLEND_WEIGHT = 7,
        VERTEX_ATTRIB_BLEND_INDEX = 8,
        VERTEX_ATTRIB_TANGENT = 9,
        VERTEX_ATTRIB_BINORMAL = 10,
        VERTEX_ATTRIB_MAX = 11,
    };

    enum {
        UNIFORM_AMBIENT_COLOR = 0,
        UNIFORM_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Vertex attribute flag bits: 1 << attribute number.
    enum : uint32_t {
        VERTEX_ATTRIB_FLAG_NONE = 0,
        VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
        VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
        VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
        VERTEX_ATTRIB_FLAG_POS_COLOR_TEX = 7,
    };

    static const char* const ATTRIBUTE_NAME_POSITION;        // "a_position"
    static const char* const ATTRIBUTE_NAME_COLOR;           // "a_color"
    static const char* const ATTRIBUTE_NAME_TEX_COORD;       // "a_texCoord"
    static const char* const ATTRIBUTE_NAME_TEX_COORD1;      // "a_texCoord1"
    static const char* const ATTRIBUTE_NAME_TEX_COORD2;      // "a_texCoord2"
    static const char* const ATTRIBUTE_NAME_TEX_COORD3;      // "a_texCoord3"
    static const char* const ATTRIBUTE_NAME_NORMAL;          // "a_normal"
    static const char* const ATTRIBUTE_NAME_BLEND_WEIGHT;    // "a_blendWeight"
    static const char* const ATTRIBUTE_NAME_BLEND_INDEX;     // "a_blendIndex"
    static const char* const ATTRIBUTE_NAME_TANGENT;         // "a_tangent"
    static const char* const ATTRIBUTE_NAME_BINORMAL;        // "a_binormal"
    static const char* const UNIFORM_NAMES[UNIFORM_MAX];     // "GE_AmbientColor" ... "GE_Texture3"
    static const char* const UNIFORM_NAME_ALPHA_TEST_VALUE;  // "GE_alpha_value"

    struct UniformRecord {
        GLint location = -1;
        GLint size = 0;
        GLenum type = 0;
        std::string name;
    };
    struct AttributeRecord {
        GLuint index = 0;  // the location
        GLint size = 0;
        GLenum type = 0;
        std::string name;
    };

    GLProgram();
    ~GLProgram() override;

    // Creates the program and compiles and attaches both shaders. False when a source is
    // missing or does not compile (the vertex shader is compiled first; its failure stops
    // there); the compile log is written through the engine log. The define list is
    // "A;B 1": each non-empty piece becomes a #define line.
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                            const std::string& compileTimeDefines = std::string());
    // Binds the engine's attribute names, links and records attributes and user uniforms.
    // False (with the link log written through the engine log) when the program does not
    // link; nothing is recorded then.
    bool link();
    bool isLinked() const { return linked_; }
    // Looks up the built-in uniforms, sets the flags, binds GE_Texture0..3 to units 0..3.
    void updateUniforms();
    void use();

    // Asks GL every time.
    GLint getUniformLocation(const char* name) const;
    GLint getBuiltinUniformLocation(int index) const { return builtInUniforms_[index]; }
    void bindAttribLocation(const char* attributeName, GLuint index) const;
    GLint getAttribLocation(const char* attributeName) const;

    const UniformRecord* getUniform(const std::string& name) const;
    const AttributeRecord* getVertexAttrib(const std::string& name) const;
    const std::unordered_map<std::string, UniformRecord>& getUniforms() const { return userUniforms_; }
    const std::unordered_map<std::string, AttributeRecord>& getVertexAttribs() const {
        return vertexAttribs_;
    }

    // The value cache: true (and the bytes remembered) when the location must be sent.
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes);

    void setUniform1i(GLint location, GLint i1);
    void setUniform1f(GLint location, GLfloat f1);
    void setUniform2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniform3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniform4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniform1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniform2fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniform3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniform4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformMatrix3fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);
    void setUniformMatrix4fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);

    // Built-in uniforms from the render host: projection, model-view, MVP, normal matrix,
    // time and random, each only when the program uses it.
    void applyBuiltinUniforms();  // model-view from the top of the host's stack
    void applyBuiltinUniforms(const Mat4& modelView);

    // Back to the constructed state for a rebuild in place: the GL program and shaders are
    // deleted and the uniform and attribute records dropped.
    void reset();
    // Raised whenever the uniform and attribute records are dropped or rebuilt (reset, link):
    // whoever keeps a record pointer (program states, attribute bindings) looks it up again when
    // this changed.
    uint32_t getLinkGeneration() const { return linkGeneration_; }
    std::string getDescription() const;

    GLuint getProgram() const { return program_; }
    bool usesTime() const { return flags_.usesTime; }
    bool usesMVP() const { return flags_.usesMVP; }

    // The define text made from a define list ("A;;B" gives the lines of "A;B").
    // Compiles and links a small program with the built-in declarations on the current context and
    // deletes it again, plain GL (no state cache): for another thread's context that shares the
    // GL thread's objects. The driver's first compile in a process sets up its compiler, which
    // is then done before the GL thread's first program.
    static void warmUpCompiler();
    static std::string makeDefineText(const std::string& compileTimeDefines);

  private:
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source, const std::string& defines);
    void parseVertexAttribs();
    void parseUniforms();
    void clearValueCache();

    struct Flags {
        bool usesTime = false;
        bool usesNormal = false;
        bool usesMVP = false;
        bool usesMV = false;
        bool usesP = false;
        bool usesRandom = false;
    };
    struct CachedValue {
        std::vector<uint8_t> bytes;
    };

    GLuint program_ = 0;
    GLuint vertShader_ = 0;
    GLuint fragShader_ = 0;
    GLint builtInUniforms_[UNIFORM_MAX] = {};
    std::unordered_map<std::string, UniformRecord> userUniforms_;
    std::unordered_map<std::string, AttributeRecord> vertexAttribs_;
    std::unordered_map<GLint, CachedValue> uniformValueCache_;
    Flags flags_;
    bool linked_ = false;
    uint32_t linkGeneration_ = 0;
};

}  // namespace engine
