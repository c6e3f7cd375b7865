// Renders of the particle-effect system. PURender is their base; PUParticle3DEntityRender
// draws every particle as generated geometry in world space (one draw command per render and
// frame, ordered among transparent 3D commands by the system node's depth); the quad render
// draws each visual particle as a billboard oriented one of six ways, cut from a texture
// atlas. The vertices are world positions: the particle programs multiply them by the
// camera's view-projection alone. Renders share their state block with their clones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/core/Vec4.h"
#include "engine/particles3d/ParticleSystem3D.h"
#include "engine/renderer/RenderCommand.h"

namespace engine {

struct PUParticle3D;
class GLProgramState;
class Texture2D;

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

    // Program state, command and state block; always true.
    bool initRender(const std::string& texFile);
    void reset() override { initRender(textureFile_); }

    Texture2D* getTexture() const { return texture_; }
    const std::string& getTextureFile() const { return textureFile_; }
    GLProgramState* getGLProgramState() const { return glProgramState_; }
    const std::vector<VertexInfo>& getVertices() const { return vertices_; }
    const std::vector<uint16_t>& getIndices() const { return indices_; }
    // The command of the last draw (for tests and statistics).
    const TrianglesCommand* getCommand() const { return command_.get(); }

  protected:
    explicit PUParticle3DEntityRender(bool ignoreParentRotation) : PURender(ignoreParentRotation) {}
    // The shared drawing step: hands the first vertexCount vertices and indexCount indices of
    // the CPU lists to the renderer as one transparent 3D command.
    void drawGeometry(Renderer* renderer, const Mat4& transform, size_t vertexCount, size_t indexCount);

    std::unique_ptr<TrianglesCommand> command_;
    Texture2D* texture_ = nullptr;              // retained, so a cache purge cannot free it under the render
    GLProgramState* glProgramState_ = nullptr;  // retained
    std::vector<VertexInfo> vertices_;
    std::vector<uint16_t> indices_;
    std::string textureFile_;

  private:
    std::vector<QuadVertex> drawVertices_;  // the command's copy, in the renderer's vertex format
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
    bool quotaClampLogged_ = false;
};

}  // namespace engine
