// VertexData binds vertex attribute streams by semantic (the attribute locations of GLProgram),
// each a vertex buffer and where an attribute lies in its vertices; Primitive draws such data,
// indexed or not, and PrimitiveCommand queues a primitive with its program state, texture and
// blend. Reference counted; data retains its buffers, a primitive its data and index buffer; a
// primitive command holds nothing (its node keeps the objects alive until the frame is drawn).
// GL thread only.
#pragma once

#include <GLES2/gl2.h>

#include <map>

#include "engine/core/Mat4.h"
#include "engine/core/Ref.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/RendererTypes.h"
#include "engine/renderer/VertexIndexBuffer.h"

namespace engine {

class GLProgramState;

class VertexData : public Ref {
  public:
    struct StreamAttribute {
        bool normalize = false;
        int offset = 0;    // bytes into each vertex
        int semantic = 0;  // attribute location
        GLenum type = GL_FLOAT;
        int size = 0;  // components
    };

    static VertexData* create();
    ~VertexData() override;

    // Retains the buffer; replaces (and releases) the stream of the same semantic. False for null.
    bool setStream(VertexBuffer* buffer, const StreamAttribute& stream);
    void removeStream(int semantic);
    const VertexBuffer* getStreamBuffer(int semantic) const;
    const StreamAttribute* getStreamAttribute(int semantic) const;
    int getStreamCount() const { return static_cast<int>(streams_.size()); }
    // Vertices of the first stream (all streams are meant to agree); 0 without streams.
    int getNumVertex() const;

    // Enables exactly the streams' attributes (through the GL state cache) and points each at its
    // buffer, binding a buffer only when it differs from the previous stream's.
    void bindStreams() const;

  protected:
    VertexData() = default;

    struct Stream {
        VertexBuffer* buffer = nullptr;  // retained
        StreamAttribute attribute;
    };
    std::map<int, Stream> streams_;  // by ascending semantic
};

class Primitive : public Ref {
  public:
    // Autoreleased; null without vertex data. The index buffer may be null (drawn as arrays).
    static Primitive* create(VertexData* verts, IndexBuffer* indices, GLenum type);
    ~Primitive() override;

    void setStart(int start) { start_ = start; }
    void setCount(int count) { count_ = count; }
    int getStart() const { return start_; }
    int getCount() const { return count_; }
    GLenum getType() const { return type_; }
    const VertexData* getVertexData() const { return verts_; }
    const IndexBuffer* getIndexData() const { return indices_; }

    // Binds the streams and draws count vertices (or indices) from start; nothing without data.
    void draw();

  protected:
    Primitive() = default;

    VertexData* verts_ = nullptr;     // retained
    IndexBuffer* indices_ = nullptr;  // retained, may be null
    int start_ = 0;
    int count_ = 0;
    GLenum type_ = GL_POINTS;
};

class PrimitiveCommand : public RenderCommand {
  public:
    PrimitiveCommand();
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
              Primitive* primitive, const Mat4& mv, uint32_t flags);
    // Texture on unit 0, blend, the program state with the model-view matrix, then the primitive.
    void execute() const;

    Primitive* getPrimitive() const { return primitive_; }
    GLProgramState* getGLProgramState() const { return glProgramState_; }

  private:
    GLuint textureID_ = 0;
    GLProgramState* glProgramState_ = nullptr;  // not retained
    BlendFunc blendType_ = BlendFunc::DISABLE;
    Primitive* primitive_ = nullptr;  // not retained
    Mat4 mv_;
};

}  // namespace engine
