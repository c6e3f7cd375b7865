// GLProgramState: a program together with the values of its user uniforms, the pointers of
// its vertex attributes and the texture units of its samplers; what a drawing node holds in
// place of a bare program. apply() uses the program, sets the built-in uniforms from the
// node's model-view matrix, enables and points the attributes and sends the uniform values
// (each send filtered by the program's value cache). Nodes drawing with a stock program share
// one state per program through GLProgramStateCache. Reference counted: a state retains its
// program; the cache holds one reference to each shared state. A uniform or attribute callback
// may set its own value again or replace the node's state while it runs: apply holds the state
// and runs each callback from a held copy. GL thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Mat4.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/core/Vec4.h"
#include "engine/renderer/GLProgram.h"

namespace engine {

class Node;
class Texture2D;

class GLProgramState : public Ref {
  public:
    class UniformValue {
      public:
        enum class Type : int { VALUE = 0, POINTER = 1, CALLBACK_FN = 2 };
        using Callback = std::function<void(GLProgram*, const GLProgram::UniformRecord*)>;

        UniformValue() = default;
        UniformValue(const GLProgram::UniformRecord* uniform, GLProgram* program);
        UniformValue(const UniformValue& other);
        UniformValue& operator=(const UniformValue& other);
        ~UniformValue();

        void setFloat(float value);
        void setInt(int value);
        void setVec2(const Vec2& value);
        void setVec3(const Vec3& value);
        void setVec4(const Vec4& value);
        void setMat4(const Mat4& value);
        void setFloatv(long size, const float* pointer);
        void setVec3v(long size, const Vec3* pointer);
        void setVec4v(long size, const Vec4* pointer);
        // `size` elements of `components` floats each, copied: the value keeps them.
        void setFloatvCopied(long size, const float* values, int components);
        void setTexture(GLuint textureId, GLuint textureUnit);
        void setCallback(const Callback& callback);

        // Sends the value by the uniform's GL type; unknown types send nothing.
        void apply();

        const GLProgram::UniformRecord* getUniform() const { return uniform_; }
        Type getType() const { return type_; }

      private:
        friend class GLProgramState;
        void clearCallback();

        const GLProgram::UniformRecord* uniform_ = nullptr;  // the program's record
        GLProgram* glprogram_ = nullptr;                     // not retained (the state holds it)
        Type type_ = Type::VALUE;
        union U {
            float floatValue;
            int intValue;
            float v2Value[2];
            float v3Value[3];
            float v4Value[4];
            float matrixValue[16];
            struct {
                GLuint textureId;
                GLuint textureUnit;
            } tex;
            struct {
                const float* pointer;
                GLsizei size;
            } floatv;
        } value_ = {};
        std::shared_ptr<const Callback> callback_;  // with Type::CALLBACK_FN; a copy runs it
        // What a copied array points at (kept while the value is a pointer into it; its capacity
        // is reused, so a value sent again each frame allocates nothing).
        std::vector<float> copied_;
        bool pointsAtCopy_ = false;
    };

    class VertexAttribValue {
      public:
        using Callback = std::function<void(const GLProgram::AttributeRecord*)>;
        VertexAttribValue() = default;
        explicit VertexAttribValue(const GLProgram::AttributeRecord* vertexAttrib);
        VertexAttribValue(const VertexAttribValue& other);
        VertexAttribValue& operator=(const VertexAttribValue& other);
        ~VertexAttribValue();

        void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, const GLvoid* pointer);
        void setCallback(const Callback& callback);
        // Nothing when not enabled; otherwise the callback or glVertexAttribPointer.
        void apply();

        const GLProgram::AttributeRecord* getVertexAttrib() const { return vertexAttrib_; }
        bool isEnabled() const { return enabled_; }

      private:
        friend class GLProgramState;
        friend class VertexAttribBinding;

        const GLProgram::AttributeRecord* vertexAttrib_ = nullptr;
        bool useCallback_ = false;
        bool enabled_ = false;
        struct Pointer {
            GLint size = 0;
            GLenum type = 0;
            GLboolean normalized = GL_FALSE;
            GLsizei stride = 0;
            const GLvoid* pointer = nullptr;
        } pointer_;
        std::shared_ptr<const Callback> callback_;  // a copy runs it
    };

    // A state of its own (autoreleased).
    static GLProgramState* create(GLProgram* glprogram);
    // The shared state of the program (from the cache).
    static GLProgramState* getOrCreateWithProgram(GLProgram* glprogram);
    // The shared state of a built-in program; null when no program has the name.
    static GLProgramState* getOrCreateWithProgramName(const std::string& glProgramName);
    // As above, with the name mapped to the alpha-texture program when the texture has a
    // separate alpha texture.
    static GLProgramState* getOrCreateWithProgramNameForTexture(const std::string& glProgramName,
                                                                Texture2D* texture);

    GLProgramState();
    ~GLProgramState() override;

    bool init(GLProgram* program);
    GLProgramState* clone() const;

    void apply(const Mat4& modelView);
    void applyGLProgram(const Mat4& modelView);
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    void updateUniformsAndAttributes();

    UniformValue* getUniformValue(const std::string& name);
    UniformValue* getUniformValue(GLint location);

    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, const GLvoid* pointer);

    // Each does nothing when the program has no such uniform.
    void setUniformInt(const std::string& uniformName, int value);
    void setUniformFloat(const std::string& uniformName, float value);
    void setUniformVec2(const std::string& uniformName, const Vec2& value);
    void setUniformVec3(const std::string& uniformName, const Vec3& value);
    void setUniformVec4(const std::string& uniformName, const Vec4& value);
    void setUniformVec4(const std::string& uniformName, const Color4F& value);
    void setUniformMat4(const std::string& uniformName, const Mat4& value);
    // Arrays are not copied: the caller's array must stay valid until the state is applied.
    void setUniformFloatv(const std::string& uniformName, long size, const float* pointer);
    void setUniformVec3v(const std::string& uniformName, long size, const Vec3* pointer);
    void setUniformVec4v(const std::string& uniformName, long size, const Vec4* pointer);
    // The same, copied into the state, which keeps them until they are set again: for a sender
    // that may go while the state lives on (objects that share a state).
    void setUniformFloatvCopied(const std::string& uniformName, long size, const float* values);
    void setUniformVec3vCopied(const std::string& uniformName, long size, const Vec3* values);
    void setUniformVec4vCopied(const std::string& uniformName, long size, const Vec4* values);
    // Samplers get units 4, 5, ... in the order they are first given a texture (units 0 to
    // 3 belong to GE_Texture0..3); a sampler keeps its unit.
    void setUniformTexture(const std::string& uniformName, Texture2D* texture);
    void setUniformTexture(const std::string& uniformName, GLuint textureId);
    void setUniformCallback(const std::string& uniformName,
                            const std::function<void(GLProgram*, const GLProgram::UniformRecord*)>& callback);

    GLProgram* getGLProgram() const { return glprogram_.get(); }
    uint32_t getVertexAttribsFlags() const { return vertexAttribsFlags_; }
    long getVertexAttribCount() const { return static_cast<long>(attributes_.size()); }
    long getUniformCount() const { return static_cast<long>(uniforms_.size()); }

    void setNodeBinding(Node* target) { nodeBinding_ = target; }
    Node* getNodeBinding() const { return nodeBinding_; }

  private:
    // After the program was relinked in place, rebuilds the value tables against its new records
    // (values kept by name) and marks the state dirty.
    void syncWithProgram();

    bool dirty_ = true;
    uint32_t linkGeneration_ = 0;  // of the program's records the tables point into
    uint32_t tablesVersion_ = 0;   // grows when the tables are rebuilt (a walk over them stops)
    std::unordered_map<std::string, GLint> uniformsByName_;
    std::unordered_map<GLint, UniformValue> uniforms_;
    std::unordered_map<std::string, VertexAttribValue> attributes_;
    std::unordered_map<std::string, int> boundTextureUnits_;
    int textureUnitIndex_ = 4;
    uint32_t vertexAttribsFlags_ = 0;
    RefPtr<GLProgram> glprogram_;
    Node* nodeBinding_ = nullptr;  // not retained
};

// The shared states, one per program. The cache holds one reference to each.
class GLProgramStateCache {
  public:
    static GLProgramStateCache* getInstance();
    static void destroyInstance();

    GLProgramState* getGLProgramState(GLProgram* program);
    void removeUnusedGLProgramState();
    void removeAllGLProgramState();

  private:
    GLProgramStateCache() = default;
    ~GLProgramStateCache();
    std::unordered_map<GLProgram*, GLProgramState*> glProgramStates_;
};

}  // namespace engine
