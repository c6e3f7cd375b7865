// MeshCommand: the render command of one 3D mesh: a vertex buffer and an index buffer drawn either
// once per pass of a material's current technique, or with a program state, a texture and a state
// block. The renderer draws consecutive commands of equal material id as a batch: the first sets
// up the vertex attributes (a vertex array object, built once, where they exist), each draws, and
// the set-up is undone when the run ends. Refilled every frame by its mesh, which keeps the
// material, program state and state block alive while it queues the command; the renderer holds
// them from then until the command is drawn. GL thread only.
#pragma once

#include <GLES2/gl2.h>

#include <sys/types.h>

#include <cstdint>

#include "engine/core/Mat4.h"
#include "engine/core/Vec4.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/RendererTypes.h"

namespace engine {

class GLProgramState;
class Material;

class MeshCommand : public RenderCommand {
  public:
    MeshCommand();
    ~MeshCommand() override;

    void init(float globalZOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer,
              GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags);
    void init(float globalZOrder, GLuint textureID, GLProgramState* glProgramState,
              RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
              GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags);

    void setDisplayColor(const Vec4& color) { displayColor_ = color; }
    const Vec4& getDisplayColor() const { return displayColor_; }
    void setMatrixPalette(const Vec4* matrixPalette) { matrixPalette_ = matrixPalette; }
    void setMatrixPaletteSize(int size) { matrixPaletteSize_ = size; }

    // XXH32 (seed 0) of texture, program state address, vertex buffer, index buffer and blend.
    void generateMaterialId(GLuint texID, GLProgramState* glProgramState, GLuint vertexBuffer,
                            GLuint indexBuffer, BlendFunc blend);
    uint32_t getMaterialId() const { return materialId_; }

    // The batch protocol of the renderer, and the unbatched draw.
    void beginBatch();
    void batchDraw();
    void endBatch();
    void execute();

    void buildVertexArray();
    void deleteVertexArray();

    Material* getMaterial() const { return material_; }
    GLProgramState* getGLProgramState() const { return glProgramState_; }
    RenderState::StateBlock* getStateBlock() const { return stateBlock_; }
    GLuint getVertexArray() const { return vao_; }
    GLuint getVertexBuffer() const { return vertexBuffer_; }
    GLuint getIndexBuffer() const { return indexBuffer_; }
    ssize_t getIndexCount() const { return indexCount_; }
    const Mat4& getModelView() const { return mv_; }

  private:
    void initCommon(float globalZOrder, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
                    GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags);
    // The draw call itself, counted in the renderer's statistics; nothing without buffers.
    void drawElements() const;
    GLProgramState* vertexArrayState() const;

    Vec4 displayColor_{1.0f, 1.0f, 1.0f, 1.0f};
    const Vec4* matrixPalette_ = nullptr;
    int matrixPaletteSize_ = 0;
    uint32_t materialId_ = 0;
    GLuint vao_ = 0;
    GLuint vertexBuffer_ = 0;
    GLuint indexBuffer_ = 0;
    GLenum primitive_ = GL_TRIANGLES;
    GLenum indexFormat_ = GL_UNSIGNED_SHORT;
    ssize_t indexCount_ = 0;
    Mat4 mv_;
    Material* material_ = nullptr;                   // not retained
    GLProgramState* glProgramState_ = nullptr;       // not retained
    RenderState::StateBlock* stateBlock_ = nullptr;  // not retained
    GLuint textureID_ = 0;
};

}  // namespace engine
