// StencilStateManager: nested stencil clipping for clipping containers. Each clipping uses
// one stencil bit (the first clipping bit 0, a clipping inside it bit 1, ...): before the
// stencil shape it clears its bit on the whole screen, the shape then sets it (or clears it
// when inverted), and the children draw only where this and every enclosing bit is set. The
// owner installs the three steps as custom-command callbacks, always run in the order
// before, after-stencil, after-children. A clipping nested deeper than the stencil buffer
// has bits is refused (logged): its shape draws nothing and its children are clipped by the
// enclosing clippings only. A clipping whose shape is a rectangle that lands axis-aligned on the
// screen may clip with the scissor instead (useScissorForRect): no stencil bit, no full-screen
// pass. GL thread only; the layer counter is process-wide.
#pragma once

#include <GLES2/gl2.h>

namespace engine {

class Mat4;

class StencilStateManager {
  public:
    StencilStateManager();

    void onBeforeVisit();
    void onAfterDrawStencil();
    void onAfterVisit();
    // Fills the whole viewport through the current stencil state (no matrices involved).
    void drawFullScreenQuadClearStencil();

    // Called while visiting, before the owner visits its stencil shape, when that shape is the
    // rectangle (0, 0)-(width, height) under modelView and the current projection: true when
    // this visit clips with the scissor instead, and then the owner draws no stencil shape. The
    // scissor is chosen only when the rectangle lands axis-aligned in the viewport with no edge
    // near a pixel centre, so its box is exactly the pixels the shape would cover (the same
    // picture, without the stencil's full-screen clear and shape passes). Not when inverted.
    bool useScissorForRect(const Mat4& modelView, float width, float height);

    void setAlphaThreshold(float alphaThreshold) { alphaThreshold_ = alphaThreshold; }
    float getAlphaThreshold() const { return alphaThreshold_; }
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }

    // The current nesting depth: -1 when no clipping is active.
    static int getCurrentLayer();
    // Tests only: forget clippings left open.
    static void resetLayer();

  private:
    float alphaThreshold_ = 1.0f;
    bool inverted_ = false;
    bool scissor_ = false;  // this visit clips with scissorBox_
    GLint scissorBox_[4] = {0, 0, 0, 0};
    GLboolean savedScissorEnabled_ = GL_FALSE;
    GLint savedScissorBox_[4] = {0, 0, 0, 0};
    bool refused_ = false;   // this clipping had no stencil bit left
    bool visiting_ = false;  // between onBeforeVisit and onAfterVisit

    GLboolean currentStencilEnabled_ = GL_FALSE;
    GLuint currentStencilWriteMask_ = ~0u;
    GLenum currentStencilFunc_ = GL_ALWAYS;
    GLint currentStencilRef_ = 0;
    GLuint currentStencilValueMask_ = ~0u;
    GLenum currentStencilFail_ = GL_KEEP;
    GLenum currentStencilPassDepthFail_ = GL_KEEP;
    GLenum currentStencilPassDepthPass_ = GL_KEEP;
    GLboolean currentDepthWriteMask_ = GL_TRUE;
    GLuint layerMask_ = 0;  // this layer and all below it
};

}  // namespace engine
