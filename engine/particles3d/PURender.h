// Renders of the particle-effect system. PURender is their base; PUParticle3DEntityRender
// draws every particle as generated geometry in world space through GPU vertex and index
// buffers and one mesh command per render and frame (ordered among transparent 3D commands by
// the system node's depth, drawn with the render's state block); the quad render draws each
// visual particle as a billboard oriented one of six ways, cut from a texture atlas. The
// vertices are world positions: the particle programs multiply them by the camera's
// view-projection alone. Renders share their state block with their clones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/core/Vec4.h"
#include "engine/particles3d/ParticleSystem3D.h"
#include "engine/renderer/MeshCommand.h"

namespace engine {

struct PUParticle3D;
class GLProgramState;
class IndexBuffer;
class Texture2D;
class VertexBuffer;

// The particle vertex: position, texture coordinate and colour as floats, 36 bytes.
struct VertexInfo {
    Vec3 position;
    Vec2 uv;
    Vec4 color;
};
static_assert(sizeof(VertexInfo) == 36, "VertexInfo is the 36-byte particle vertex");

class PURender : public Particle3DRender {
  public:
    virtual void prepare() {}
    virtual void unPrepare() {}
    virtual void updateRender(PUParticle3D* /*particle*/, float /*deltaTime*/, bool /*firstParticle*/) {}
    virtual PURender* clone() = 0;
    void copyAttributesTo(PURender* render);

    const std::string& getRenderType() const { return renderType_; }
    void setRenderType(const std::string& type) { renderType_ = type; }
    bool isIgnoreParentRotation() const { return ignoreParentRotation_; }

  protected:
    explicit PURender(bool ignoreParentRotation) : ignoreParentRotation_(ignoreParentRotation) {}

    bool ignoreParentRotation_;
    std::string renderType_;
};

class PUParticle3DEntityRender : public PURender {
  public:
    ~PUParticle3DEntityRender() override;

    // Program state (with the VertexInfo attribute layout), mesh command and state block;
    // always true.
    bool initRender(const std::string& texFile);
    void reset() override { initRender(textureFile_); }

    Texture2D* getTexture() const { return texture_; }
    const std::string& getTextureFile() const { return textureFile_; }
    GLProgramState* getGLProgramState() const { return glProgramState_; }
    const std::vector<VertexInfo>& getVertices() const { return vertices_; }
    const std::vector<uint16_t>& getIndices() const { return indices_; }
    // The command of the last draw and the GPU buffers it reads (for tests and statistics).
    const MeshCommand* getMeshCommand() const { return meshCommand_.get(); }
    const VertexBuffer* getVertexBuffer() const { return vertexBuffer_; }
    const IndexBuffer* getIndexBuffer() const { return indexBuffer_; }

  protected:
    explicit PUParticle3DEntityRender(bool ignoreParentRotation) : PURender(ignoreParentRotation) {}

    // The end of each entity render's create: sets up the newly made render for texFile and
    // autoreleases it; null when it could not be made.
    template <typename Render>
    static Render* finishCreate(Render* render, const std::string& texFile) {
        if (!render)
            return nullptr;
        render->initRender(texFile);
        render->textureFile_ = texFile;
        render->autorelease();
        return render;
    }

    // The quota clamped to limit (what 16-bit vertex numbers address), with one log line.
    unsigned int drawableQuota(unsigned int quota, unsigned int limit, const char* renderName);
    // Makes the GPU buffers when they are missing or hold fewer than the counts asked (a
    // quota raised since they were made); false when one cannot be made.
    bool reserveBuffers(size_t vertexCount, size_t indexCount);
    void releaseBuffers();
    // Copy the first count CPU vertices or indices into the GPU buffers, from position 0.
    void uploadVertices(size_t count);
    void uploadIndices(size_t count);
    // Fills the mesh command for indexCount indices of the buffers, with the system's blend
    // function in the state block, and queues it.
    void queueMeshCommand(Renderer* renderer, const Mat4& transform, size_t indexCount);
    // The shared drawing step of the quad, box and sphere: uploads the first vertexCount
    // vertices and draws indexCount indices. Their index lists depend only on the position
    // in the list, so indices already in the buffer are not sent again.
    void drawGeometry(Renderer* renderer, const Mat4& transform, size_t vertexCount, size_t indexCount);

    std::unique_ptr<MeshCommand> meshCommand_;
    Texture2D* texture_ = nullptr;              // retained, so a cache purge cannot free it under the render
    GLProgramState* glProgramState_ = nullptr;  // retained
    VertexBuffer* vertexBuffer_ = nullptr;      // retained; stride 36
    IndexBuffer* indexBuffer_ = nullptr;        // retained; 16-bit
    std::vector<VertexInfo> vertices_;
    std::vector<uint16_t> indices_;
    std::string textureFile_;

  private:
    size_t indicesInBuffer_ = 0;  // leading indices of the buffer that hold the fixed pattern
    bool quotaClampLogged_ = false;
};

class PUParticle3DQuadRender : public PUParticle3DEntityRender {
  public:
    enum Type {
        POINT,
        ORIENTED_COMMON,
        ORIENTED_SELF,
        ORIENTED_SHAPE,
        PERPENDICULAR_COMMON,
        PERPENDICULAR_SELF
    };
    enum Origin {
        TOP_LEFT,
        TOP_CENTER,
        TOP_RIGHT,
        CENTER_LEFT,
        CENTER,
        CENTER_RIGHT,
        BOTTOM_LEFT,
        BOTTOM_CENTER,
        BOTTOM_RIGHT,
    };
    enum RotateType { TEXTURE_COORDS, VERTEX };

    // One quad draw addresses at most 65536 vertices with 16-bit indices: 16384 particles.
    static constexpr unsigned int kMaxQuota = 16384;

    static PUParticle3DQuadRender* create(const std::string& texFile = "");

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) override;
    PURender* clone() override;
    void copyAttributesTo(PUParticle3DQuadRender* render);

    void setType(Type type);
    Type getType() const { return type_; }
    void setOrigin(Origin origin) { origin_ = origin; }
    Origin getOrigin() const { return origin_; }
    void setRotateType(RotateType type) { rotateType_ = type; }
    RotateType getRotateType() const { return rotateType_; }
    void setCommonDirection(const Vec3& direction) { commonDirection_ = direction; }
    const Vec3& getCommonDirection() const { return commonDirection_; }
    void setCommonUpVector(const Vec3& upVector) { commonUpVector_ = upVector; }
    const Vec3& getCommonUpVector() const { return commonUpVector_; }
    // A count of 0 is refused (it would give an infinite cell size).
    void setTextureCoordsRows(unsigned short rows);
    unsigned short getTextureCoordsRows() const { return textureCoordsRows_; }
    void setTextureCoordsColumns(unsigned short columns);
    unsigned short getTextureCoordsColumns() const { return textureCoordsColumns_; }

    // The particle's texture rectangle from its atlas index (cells left to right, top row
    // first); an index past the last cell takes the last cell.
    void determineUVCoords(PUParticle3D* particle);

  private:
    PUParticle3DQuadRender() : PUParticle3DEntityRender(false) {}

    Type type_ = POINT;
    Origin origin_ = CENTER;
    RotateType rotateType_ = TEXTURE_COORDS;
    Vec3 commonDirection_{0.0f, 0.0f, 1.0f};
    Vec3 commonUpVector_{0.0f, 1.0f, 0.0f};
    unsigned short textureCoordsRows_ = 1;
    unsigned short textureCoordsColumns_ = 1;
    float textureCoordsRowStep_ = 1.0f;
    float textureCoordsColStep_ = 1.0f;
};

}  // namespace engine
