// Render commands: plain objects embedded in the drawing nodes and refilled every frame.
// A node fills its command during the visit and hands it to Renderer::addCommand, while it holds
// what the command names. From then until the frame's Renderer::render has run, the renderer holds
// what the command points to (program states, textures, atlases, primitives) and keeps its own
// copy of a triangles command's geometry and material, so a node changed while its command waits
// is drawn as queued, and a command freed while queued is skipped. The renderer never owns
// commands. Triangles and quad commands carry geometry that the
// renderer merges into one draw call when their material (program, texture, blend) agrees;
// custom commands run a callback that draws with GL directly; group commands open a nested
// render queue; batch commands draw a texture atlas in one call.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Mat4.h"
#include "engine/core/Rect.h"
#include "engine/core/RefPtr.h"
#include "engine/renderer/RendererTypes.h"

namespace engine {

class GLProgram;
class GroupCommandManager;
class GLProgramState;
class Texture2D;
class TextureAtlas;

// Node flags handed to init: bit 3 draws the command as 3D.
constexpr uint32_t FLAGS_RENDER_AS_3D = 1u << 3;

class RenderCommand {
  public:
    enum class Type : int {
        UNKNOWN_COMMAND = 0,
        CUSTOM_COMMAND = 2,
        BATCH_COMMAND = 3,
        GROUP_COMMAND = 4,
        MESH_COMMAND = 5,
        PRIMITIVE_COMMAND = 6,
        TRIANGLES_COMMAND = 7,
    };

    // Stores the global order; with FLAGS_RENDER_AS_3D the command is 3D and takes its depth
    // from the visiting camera (kept when no camera visits), otherwise it is 2D, depth 0.
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);

    Type getType() const { return type_; }
    float getGlobalOrder() const { return globalOrder_; }
    bool isTransparent() const { return isTransparent_; }
    void setTransparent(bool transparent) { isTransparent_ = transparent; }
    bool isSkipBatching() const { return skipBatching_; }
    void setSkipBatching(bool skip) { skipBatching_ = skip; }
    bool is3D() const { return is3D_; }
    void set3D(bool value) { is3D_ = value; }
    float getDepth() const { return depth_; }

    // A command freed while queued (its node went inside a callback) leaves the queues: the
    // renderer never reads it afterwards.
    virtual ~RenderCommand();

  protected:
    RenderCommand();
    // Neither copies nor takes the queue membership of the other command.
    RenderCommand(const RenderCommand& other);
    RenderCommand& operator=(const RenderCommand& other);

    Type type_ = Type::UNKNOWN_COMMAND;
    float globalOrder_ = 0.0f;
    bool isTransparent_ = true;
    bool skipBatching_ = false;
    bool is3D_ = false;
    float depth_ = 0.0f;

  private:
    friend class Renderer;
    friend class RenderQueue;
    class Renderer* queuedIn_ = nullptr;  // the renderer whose queues list this command (weak)
};

// Runs its callback when drawn (queued triangles are flushed first, so the callback may
// draw with GL directly; no array buffer is bound then).
class CustomCommand : public RenderCommand {
  public:
    CustomCommand();
    // Both clear the occluder and the occludable mark.
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);
    void init(float globalZOrder);
    void execute();

    // A command that fills a plain rectangle may leave out what a later command hides: marked
    // occludable (after init), it is handed, just before it runs, the largest opaque rectangle
    // (model-view space, see TrianglesCommand::setOpaqueRect) of the triangles commands that
    // directly follow it in its queue and draw over it under the same state; none when there is
    // no such command or the state lets a later draw fail (depth or stencil test).
    void setOccludable(bool occludable) { occludable_ = occludable; }
    bool isOccludable() const { return occludable_; }
    void setOccluder(const Rect* occluder) {
        hasOccluder_ = occluder != nullptr;
        if (occluder)
            occluder_ = *occluder;
    }
    const Rect* getOccluder() const { return hasOccluder_ ? &occluder_ : nullptr; }

    std::function<void()> func;

  private:
    bool occludable_ = false;
    bool hasOccluder_ = false;
    Rect occluder_;
};

// Opens a render queue of its own: the node pushes getRenderQueueID() with
// Renderer::pushGroup, adds its children's commands, then pops. The queue is drawn where
// the group command stands. The id comes from the current host's renderer (-1 when there is
// none, and such a group draws nothing).
// Holds the id manager its queue id came from (retained), so the id goes back to the renderer
// that made it even after another renderer became current.
class GroupCommand : public RenderCommand {
  public:
    GroupCommand();
    ~GroupCommand() override;
    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;
    void init(float globalZOrder);
    int getRenderQueueID() const { return renderQueueID_; }

  private:
    void releaseID();

    int renderQueueID_ = -1;
    RefPtr<GroupCommandManager> manager_;
};

class TrianglesCommand : public RenderCommand {
  public:
    // Geometry owned by the caller. Limits: at most 65536 vertices and 98304 indices; the
    // renderer refuses (and logs) a larger command.
    struct Triangles {
        QuadVertex* verts = nullptr;
        unsigned short* indices = nullptr;
        int vertCount = 0;
        int indexCount = 0;
    };

    TrianglesCommand();

    // Fills the command; an index count that is not a multiple of 3 is cut down to one. The
    // material id is recomputed only when texture, blend, state or the state's program
    // changed: XXH32 (seed 0) of the program name, texture name, blend source and blend
    // destination as four little-endian 32-bit words; 0 with skip-batching set (for good)
    // when the state's program has user uniforms.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
              const Triangles& triangles, const Mat4& mv, uint32_t flags);
    // The same with a texture, whose separate alpha texture (if any) is bound on unit 1.
    void initWithTexture(float globalOrder, Texture2D* texture, GLProgramState* glProgramState,
                         BlendFunc blendType, const Triangles& triangles, const Mat4& mv, uint32_t flags);

    // Binds texture (unit 0), alpha texture (unit 1), blend function, and applies the
    // program state with the command's model-view matrix.
    void useMaterial() const;
    static void useMaterial(GLuint textureID, GLuint alphaTextureID, BlendFunc blendType,
                            GLProgramState* glProgramState, const Mat4& mv);

    // A rectangle in model-view space (after the command's transform, before the projection)
    // that this command covers with fully opaque pixels whose colour does not depend on what lies
    // under them; set by the node after init (init clears it). An occludable command before it
    // may leave that rectangle out.
    void setOpaqueRect(const Rect& rect) {
        opaqueRect_ = rect;
        hasOpaqueRect_ = true;
    }
    const Rect* getOpaqueRect() const { return hasOpaqueRect_ ? &opaqueRect_ : nullptr; }

    uint32_t getMaterialID() const { return materialID_; }
    GLuint getTextureID() const { return textureID_; }
    GLuint getAlphaTextureID() const { return alphaTextureID_; }
    const Triangles& getTriangles() const { return triangles_; }
    int getVertexCount() const { return triangles_.vertCount; }
    int getIndexCount() const { return triangles_.indexCount; }
    const QuadVertex* getVertices() const { return triangles_.verts; }
    const unsigned short* getIndices() const { return triangles_.indices; }
    GLProgramState* getGLProgramState() const { return glProgramState_; }
    // The texture given to initWithTexture or QuadCommand::init, null for a bare GL name.
    Texture2D* getTexture() const { return texture_; }
    BlendFunc getBlendType() const { return blendType_; }
    const Mat4& getModelView() const { return mv_; }

  protected:
    friend class Renderer;
    void generateMaterialId();

    uint32_t materialID_ = 0;
    GLuint textureID_ = 0;
    GLProgramState* glProgramState_ = nullptr;  // not retained
    GLProgram* glProgram_ = nullptr;            // the state's program at the last material change
    BlendFunc blendType_ = BlendFunc::DISABLE;
    Triangles triangles_;
    Mat4 mv_;
    GLuint alphaTextureID_ = 0;
    Texture2D* texture_ = nullptr;  // not retained (the node keeps it while it queues the command)
    bool hasOpaqueRect_ = false;
    Rect opaqueRect_;
    int queuedCopy_ = -1;  // the renderer's copy of this command from its last addCommand
};

// Quads drawn through the process-wide shared index array (0, 1, 2, 3, 2, 1 per quad),
// which grows (x1.25, from 2048 at first, at most 65536 indices) and is never shrunk; an
// array it replaces stays alive with the command that replaced it, since commands queued
// earlier in the frame may still point into it. At most 10922 quads per command.
class QuadCommand : public TrianglesCommand {
  public:
    QuadCommand();
    ~QuadCommand() override;

    void init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState, BlendFunc blendType,
              VertexQuad* quads, long quadCount, const Mat4& mv, uint32_t flags);
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
              VertexQuad* quads, long quadCount, const Mat4& mv, uint32_t flags);

    static int getSharedIndexCapacity() { return sharedIndexCapacity_; }
    // Tests only: frees the shared array and starts again from nothing. No quad command may
    // be queued or drawn afterwards with its old indices.
    static void resetSharedIndices();

  private:
    void reIndex(int indicesCount);

    int indexSize_ = -1;
    std::vector<unsigned short*> ownedIndices_;

    static inline unsigned short* sharedIndices_ = nullptr;
    static inline int sharedIndexCapacity_ = -1;
};

// Draws all quads of a texture atlas in one call with a bare program (built-in uniforms
// only).
class BatchCommand : public RenderCommand {
  public:
    BatchCommand();
    void init(float globalZOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform, uint32_t flags);
    void execute();

    GLProgram* getProgram() const { return shader_; }
    TextureAtlas* getTextureAtlas() const { return textureAtlas_; }

  private:
    GLuint textureID_ = 0;
    GLProgram* shader_ = nullptr;
    BlendFunc blendType_ = BlendFunc::DISABLE;
    TextureAtlas* textureAtlas_ = nullptr;  // not retained
    Mat4 mv_;
};

}  // namespace engine
