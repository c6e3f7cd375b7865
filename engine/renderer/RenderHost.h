// RenderHost: what the renderer needs of the director, behind a narrow interface so that the
// renderer does not depend on the scene library above it. The director derives from it
// (overriding what it keeps itself) and installs itself with RenderHost::setCurrent; until
// one is installed a built-in host serves: its own three matrix stacks (identity), frame 0,
// a 1/60 s interval, no running scene and the renderer given to setRenderer. Renderer code
// reaches it through RenderHost::getCurrent(), never null. Main (GL) thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Mat4.h"
#include "engine/core/Size.h"
#include "engine/core/Vec2.h"

namespace engine {

class EventDispatcher;
class Renderer;
class RenderCamera;

enum class MatrixStackType : int { MODELVIEW = 0, PROJECTION = 1, TEXTURE = 2 };

class RenderHost {
  public:
    RenderHost();
    virtual ~RenderHost();

    // The installed host, or the built-in one when none (or null) was installed. The
    // installed host must call setCurrent(nullptr) before it is destroyed.
    static RenderHost* getCurrent();
    static void setCurrent(RenderHost* host);

    // The renderer whose counters the immediate drawing code raises and whose queues group
    // commands take their ids from; null until one is set.
    virtual Renderer* getRenderer() const { return renderer_; }
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }

    // The three matrix stacks (model-view, projection, texture); each always holds at
    // least one matrix. Popping the last one is refused.
    virtual void pushMatrix(MatrixStackType type);
    virtual void popMatrix(MatrixStackType type);
    virtual void loadIdentityMatrix(MatrixStackType type);
    virtual void loadMatrix(MatrixStackType type, const Mat4& mat);
    virtual void multiplyMatrix(MatrixStackType type, const Mat4& mat);
    virtual const Mat4& getMatrix(MatrixStackType type) const;
    // Empties the three stacks and puts one identity matrix on each.
    virtual void resetMatrixStack();

    // Frames drawn so far and seconds between frames: GE_Time of the shader programs.
    virtual uint32_t getTotalFrames() const { return 0; }
    virtual float getAnimationInterval() const { return 1.0f / 60.0f; }

    // The GL view's visible rectangle in points; zero without a GL view.
    virtual Vec2 getVisibleOrigin() const { return Vec2(); }
    virtual Size getVisibleSize() const { return Size(); }

    // The director's event dispatcher (the program cache listens there for a reloaded
    // configuration); null without a director.
    virtual EventDispatcher* getEventDispatcher() const { return nullptr; }

    // The default camera of the running scene; null when no scene runs.
    virtual const RenderCamera* getRunningSceneDefaultCamera() const { return nullptr; }

  private:
    std::vector<Mat4>& stack(MatrixStackType type);
    const std::vector<Mat4>& stack(MatrixStackType type) const;

    Renderer* renderer_ = nullptr;  // not owned
    std::vector<Mat4> stacks_[3];
};

}  // namespace engine
