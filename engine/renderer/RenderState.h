// RenderState and its StateBlock: fixed-function GL settings (blending, culling, depth) held
// by materials, techniques and passes in a parent chain. Binding a state restores to the GL
// defaults whatever no block of its chain overrides, then applies the blocks from the root
// down, skipping GL calls whose value the process-wide default block says is current. The
// default block mirrors the GL state: the renderer and the GL state cache record their
// blend, depth and cull changes in it. Stencil values are stored and copied, never applied.
// Reference counted; a state retains its block and texture, not its parent. GL thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

#include "engine/core/Ref.h"
#include "engine/renderer/RendererTypes.h"

namespace engine {

class Texture2D;

class RenderState : public Ref {
  public:
    class StateBlock : public Ref {
      public:
        enum : uint32_t {
            RS_BLEND = 1 << 0,
            RS_BLEND_FUNC = 1 << 1,
            RS_CULL_FACE = 1 << 2,
            RS_DEPTH_TEST = 1 << 3,
            RS_DEPTH_WRITE = 1 << 4,
            RS_DEPTH_FUNC = 1 << 5,
            RS_CULL_FACE_SIDE = 1 << 6,
            RS_STENCIL_TEST = 1 << 7,
            RS_STENCIL_WRITE = 1 << 8,
            RS_STENCIL_FUNC = 1 << 9,
            RS_STENCIL_OP = 1 << 10,
            RS_FRONT_FACE = 1 << 11,
            RS_ALL_ONES = 0xFFFFFFFF,
        };

        // A new autoreleased block holding the GL defaults and no override bits.
        static StateBlock* create();
        // The process-wide block that mirrors the GL state; null outside
        // RenderState::initialize .. finalize.
        static StateBlock* getDefault();

        // restore(own bits), then bindNoRestore.
        void bind();
        void bindNoRestore();
        // Sets the GL default again for every state the default block marks as changed and
        // the mask does not cover.
        static void restore(uint32_t overrideBits);

        void setBlend(bool enabled);
        void setBlendFunc(const BlendFunc& blendFunc);
        void setBlendSrc(GLenum blend);
        void setBlendDst(GLenum blend);
        void setCullFace(bool enabled);
        void setCullFaceSide(GLenum side);
        void setFrontFace(GLenum winding);
        void setDepthTest(bool enabled);
        void setDepthWrite(bool enabled);
        void setDepthFunction(GLenum func);
        void setStencilTest(bool enabled);
        void setStencilWrite(uint32_t mask);
        void setStencilFunction(GLenum func, int ref, uint32_t mask);
        void setStencilOperation(GLenum stencilFail, GLenum depthFail, GLenum depthPass);

        bool isBlend() const { return blendEnabled_; }
        BlendFunc getBlendFunc() const { return BlendFunc{blendSrc_, blendDst_}; }
        bool isCullFace() const { return cullFaceEnabled_; }
        GLenum getCullFaceSide() const { return cullFaceSide_; }
        GLenum getFrontFace() const { return frontFace_; }
        bool isDepthTest() const { return depthTestEnabled_; }
        bool isDepthWrite() const { return depthWriteEnabled_; }
        GLenum getDepthFunction() const { return depthFunction_; }
        uint32_t getOverrideBits() const { return bits_; }

        void cloneInto(StateBlock* state) const;

      private:
        friend class RenderState;
        StateBlock() = default;

        bool cullFaceEnabled_ = false;
        bool depthTestEnabled_ = true;
        bool depthWriteEnabled_ = false;
        GLenum depthFunction_ = GL_LESS;
        bool blendEnabled_ = true;
        GLenum blendSrc_ = GL_ONE;
        GLenum blendDst_ = GL_ZERO;
        GLenum cullFaceSide_ = GL_BACK;
        GLenum frontFace_ = GL_CCW;
        bool stencilTestEnabled_ = false;
        uint32_t stencilWrite_ = 0xFFFFFFFF;
        GLenum stencilFunction_ = GL_ALWAYS;
        int stencilFunctionRef_ = 0;
        uint32_t stencilFunctionMask_ = 0xFFFFFFFF;
        GLenum stencilOpSfail_ = GL_KEEP;
        GLenum stencilOpDpfail_ = GL_KEEP;
        GLenum stencilOpDppass_ = GL_KEEP;
        uint32_t bits_ = 0;
    };

    // Creates the default block when missing; finalize releases it.
    static void initialize();
    static void finalize();

    RenderState();
    ~RenderState() override;

    // Binds the texture (when set), restores what the chain does not override, then applies
    // the chain's blocks from the topmost parent down to this state.
    void bind(RenderState* pass);

    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return texture_; }
    StateBlock* getStateBlock() const { return state_; }
    void setStateBlock(StateBlock* state);
    void setParent(RenderState* parent) { parent_ = parent; }
    RenderState* getParent() const { return parent_; }
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }

    void cloneInto(RenderState* state) const;

  private:
    StateBlock* state_ = nullptr;    // retained
    RenderState* parent_ = nullptr;  // not retained
    std::string name_;
    Texture2D* texture_ = nullptr;  // retained
};

}  // namespace engine
