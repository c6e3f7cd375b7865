// Camera background brushes: what a camera draws before its scene. The base brush draws
// nothing; the depth brush (every camera's default) resets the depth buffer to a given depth
// without touching the colour buffer. Reference counted; a brush retains its program state.
// GL thread only.
#pragma once

#include <GLES2/gl2.h>

#include "engine/core/Ref.h"
#include "engine/renderer/RendererTypes.h"

namespace engine {

class GLProgramState;
class RenderCamera;

class CameraBackgroundBrush : public Ref {
  public:
    enum class BrushType : int { NONE = 0, DEPTH = 1, SKYBOX = 3 };

    static CameraBackgroundBrush* createNoneBrush();
    static class CameraBackgroundDepthBrush* createDepthBrush(float depth = 1.0f);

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

  private:
    float depth_ = 1.0f;
    GLboolean clearColor_ = GL_FALSE;
    VertexQuad quad_;
};

}  // namespace engine
