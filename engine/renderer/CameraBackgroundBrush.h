// Camera background brushes: what a camera draws before its scene. The base brush draws
// nothing; the depth brush (every camera's default) resets the depth buffer to a given depth
// without touching the colour buffer; the sky-box brush draws a cube map at the far plane,
// turned with the camera. Reference counted; a brush retains its program state (and the sky
// box its cube texture). GL thread only.
#pragma once

#include <GLES2/gl2.h>

#include <string>

#include "engine/core/Ref.h"
#include "engine/renderer/RendererTypes.h"

namespace engine {

class GLProgramState;
class RenderCamera;
class TextureCube;

class CameraBackgroundBrush : public Ref {
  public:
    enum class BrushType : int { NONE = 0, DEPTH = 1, SKYBOX = 3 };

    static CameraBackgroundBrush* createNoneBrush();
    static class CameraBackgroundDepthBrush* createDepthBrush(float depth = 1.0f);
    static class CameraBackgroundSkyBoxBrush* createSkyboxBrush(
        const std::string& positiveX, const std::string& negativeX, const std::string& positiveY,
        const std::string& negativeY, const std::string& positiveZ, const std::string& negativeZ);

    CameraBackgroundBrush();
    ~CameraBackgroundBrush() override;

    virtual BrushType brushType() const { return BrushType::NONE; }
    virtual void drawForCamera(const RenderCamera* camera);
    virtual bool isValid() { return true; }
    virtual bool init() { return true; }

    GLProgramState* getGLProgramState() const { return glProgramState_; }

  protected:
    GLProgramState* glProgramState_ = nullptr;  // retained
};

class CameraBackgroundDepthBrush : public CameraBackgroundBrush {
  public:
    static CameraBackgroundDepthBrush* create(float depth);

    BrushType brushType() const override { return BrushType::DEPTH; }
    // Writes the depth over the whole viewport; the colour buffer is left untouched unless
    // setClearColor(true); the stencil write mask is left at 0xFFFFF.
    void drawForCamera(const RenderCamera* camera) override;
    bool init() override;

    void setDepth(float depth) { depth_ = depth; }
    float getDepth() const { return depth_; }
    void setClearColor(bool clearColor) { clearColor_ = clearColor ? GL_TRUE : GL_FALSE; }
    bool clearsColor() const { return clearColor_ == GL_TRUE; }

  private:
    float depth_ = 1.0f;
    GLboolean clearColor_ = GL_FALSE;
    VertexQuad quad_;
};

class CameraBackgroundSkyBoxBrush : public CameraBackgroundBrush {
  public:
    // The cube from six image paths (linear filtering, clamped); null when the cube cannot be
    // made. The form without paths makes a brush without a texture, for setTexture.
    static CameraBackgroundSkyBoxBrush* create(const std::string& positiveX, const std::string& negativeX,
                                               const std::string& positiveY, const std::string& negativeY,
                                               const std::string& positiveZ, const std::string& negativeZ);
    static CameraBackgroundSkyBoxBrush* create();

    CameraBackgroundSkyBoxBrush();
    ~CameraBackgroundSkyBoxBrush() override;

    BrushType brushType() const override { return BrushType::SKYBOX; }
    // Draws the cube with depth test on (function ALWAYS), depth writes on, back faces culled
    // and blending off; these states are left as set (and recorded in the default block).
    void drawForCamera(const RenderCamera* camera) override;
    bool isValid() override { return active_; }
    bool init() override;

    void setTexture(TextureCube* texture);
    TextureCube* getTexture() const { return texture_; }
    void setActive(bool active) { active_ = active; }
    bool isActive() const { return active_; }
    void setTextureUsable(bool usable) { textureUsable_ = usable; }

  private:
    void initBuffer();

    GLuint vao_ = 0;
    GLuint vertexBuffer_ = 0;
    GLuint indexBuffer_ = 0;
    TextureCube* texture_ = nullptr;  // retained
    bool active_ = true;
    bool textureUsable_ = true;
};

}  // namespace engine
