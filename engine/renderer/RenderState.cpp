/*
 * Keeps fixed-function GL settings in blocks and skips GL calls whose value is already in place. A
 * block carries override bits for the settings that differ from the defaults, and one shared
 * default block doubles as the record of what GL currently holds. Binding a state gathers the bits
 * of its whole parent chain, resets recorded changes outside them, then applies the blocks from
 * parent to child against that record. The record lives from initialize to finalize; without it,
 * binding and restoring blocks does nothing.
 */
#include "engine/renderer/RenderState.h"

#include <new>

#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"

namespace engine {

namespace {
RenderState::StateBlock* defaultState = nullptr;

void setCap(GLenum cap, bool enabled) {
    if (enabled)
        gl::enable(cap);
    else
        gl::disable(cap);
}
}  // namespace

// --- StateBlock -------------------------------------------------------------------------

RenderState::StateBlock* RenderState::StateBlock::create() {
    StateBlock* block = new (std::nothrow) StateBlock();
    // The block is handed out autoreleased, so a caller that keeps it must retain it. A failed
    // allocation gives null, which the callers here check for.
    if (block)
        block->autorelease();
    return block;
}

RenderState::StateBlock* RenderState::StateBlock::getDefault() {
    return defaultState;
}

void RenderState::StateBlock::bind() {
    restore(bits_);
    bindNoRestore();
}

// A setting is sent to GL only if this block overrides it and the record holds another value. The
// record is updated together with each call, so binding the same block twice makes no GL calls the
// second time. Code that changes these settings directly must update the record too, or a needed
// call is skipped here.
void RenderState::StateBlock::bindNoRestore() {
    StateBlock* d = defaultState;
    if (!d)
        return;
    if ((bits_ & RS_BLEND) && blendEnabled_ != d->blendEnabled_) {
        setCap(GL_BLEND, blendEnabled_);
        d->blendEnabled_ = blendEnabled_;
    }
    if ((bits_ & RS_BLEND_FUNC) && (blendSrc_ != d->blendSrc_ || blendDst_ != d->blendDst_)) {
        GLStateCache::blendFunc(blendSrc_, blendDst_);
        d->blendSrc_ = blendSrc_;
        d->blendDst_ = blendDst_;
    }
    if ((bits_ & RS_CULL_FACE) && cullFaceEnabled_ != d->cullFaceEnabled_) {
        setCap(GL_CULL_FACE, cullFaceEnabled_);
        d->cullFaceEnabled_ = cullFaceEnabled_;
    }
    if ((bits_ & RS_CULL_FACE_SIDE) && cullFaceSide_ != d->cullFaceSide_) {
        gl::cullFace(cullFaceSide_);
        d->cullFaceSide_ = cullFaceSide_;
    }
    if ((bits_ & RS_FRONT_FACE) && frontFace_ != d->frontFace_) {
        gl::frontFace(frontFace_);
        d->frontFace_ = frontFace_;
    }
    if ((bits_ & RS_DEPTH_TEST) && depthTestEnabled_ != d->depthTestEnabled_) {
        setCap(GL_DEPTH_TEST, depthTestEnabled_);
        d->depthTestEnabled_ = depthTestEnabled_;
    }
    if ((bits_ & RS_DEPTH_WRITE) && depthWriteEnabled_ != d->depthWriteEnabled_) {
        gl::depthMask(depthWriteEnabled_ ? GL_TRUE : GL_FALSE);
        d->depthWriteEnabled_ = depthWriteEnabled_;
    }
    if ((bits_ & RS_DEPTH_FUNC) && depthFunction_ != d->depthFunction_) {
        gl::depthFunc(depthFunction_);
        d->depthFunction_ = depthFunction_;
    }
    // Marks the overrides as in force even where no call was needed, so that a later restore knows
    // which settings to put back.
    d->bits_ |= bits_;
}

// Works on the shared record, not on one block. If the record has RS_BLEND and RS_CULL_FACE set (1
// | 4 = 5) and the mask is RS_BLEND (1), then 5 & ~1 = 4: only culling is reset. Each reset also
// clears its bit, so a second call with the same mask leaves that setting alone.
void RenderState::StateBlock::restore(uint32_t overrideBits) {
    StateBlock* d = defaultState;
    if (!d || (d->bits_ & ~overrideBits) == 0)
        return;
    auto changed = [&](uint32_t bit) { return (d->bits_ & bit) && !(overrideBits & bit); };
    if (changed(RS_BLEND)) {
        gl::enable(GL_BLEND);
        d->blendEnabled_ = true;
        d->bits_ &= ~RS_BLEND;
    }
    if (changed(RS_BLEND_FUNC)) {
        GLStateCache::blendFunc(GL_ONE, GL_ZERO);
        d->blendSrc_ = GL_ONE;
        d->blendDst_ = GL_ZERO;
        d->bits_ &= ~RS_BLEND_FUNC;
    }
    if (changed(RS_CULL_FACE)) {
        gl::disable(GL_CULL_FACE);
        d->cullFaceEnabled_ = false;
        d->bits_ &= ~RS_CULL_FACE;
    }
    if (changed(RS_CULL_FACE_SIDE)) {
        gl::cullFace(GL_BACK);
        d->cullFaceSide_ = GL_BACK;
        d->bits_ &= ~RS_CULL_FACE_SIDE;
    }
    if (changed(RS_FRONT_FACE)) {
        gl::frontFace(GL_CCW);
        d->frontFace_ = GL_CCW;
        d->bits_ &= ~RS_FRONT_FACE;
    }
    if (changed(RS_DEPTH_TEST)) {
        gl::enable(GL_DEPTH_TEST);
        d->depthTestEnabled_ = true;
        d->bits_ &= ~RS_DEPTH_TEST;
    }
    if (changed(RS_DEPTH_WRITE)) {
        gl::depthMask(GL_FALSE);
        d->depthWriteEnabled_ = false;
        d->bits_ &= ~RS_DEPTH_WRITE;
    }
    if (changed(RS_DEPTH_FUNC)) {
        gl::depthFunc(GL_LESS);
        d->depthFunction_ = GL_LESS;
        d->bits_ &= ~RS_DEPTH_FUNC;
    }
}

// Blending is on by default here, so the override bit is set by turning it off. The bit follows
// the value in the setters below as well: going back to the default removes the override.
void RenderState::StateBlock::setBlend(bool enabled) {
    blendEnabled_ = enabled;
    bits_ = enabled ? (bits_ & ~RS_BLEND) : (bits_ | RS_BLEND);
}

// Source and destination share one bit, judged on the pair. Going from another pair back to
// GL_ONE, GL_ZERO may leave the bit set after the first call; the second call sees the full pair
// and clears it.
void RenderState::StateBlock::setBlendFunc(const BlendFunc& blendFunc) {
    setBlendSrc(blendFunc.src);
    setBlendDst(blendFunc.dst);
}

void RenderState::StateBlock::setBlendSrc(GLenum blend) {
    blendSrc_ = blend;
    if (blendSrc_ == GL_ONE && blendDst_ == GL_ZERO)
        bits_ &= ~RS_BLEND_FUNC;
    else
        bits_ |= RS_BLEND_FUNC;
}

void RenderState::StateBlock::setBlendDst(GLenum blend) {
    blendDst_ = blend;
    if (blendSrc_ == GL_ONE && blendDst_ == GL_ZERO)
        bits_ &= ~RS_BLEND_FUNC;
    else
        bits_ |= RS_BLEND_FUNC;
}

// The default is off, so here enabling sets the bit, the reverse of setBlend and setDepthTest.
void RenderState::StateBlock::setCullFace(bool enabled) {
    cullFaceEnabled_ = enabled;
    bits_ = enabled ? (bits_ | RS_CULL_FACE) : (bits_ & ~RS_CULL_FACE);
}

void RenderState::StateBlock::setCullFaceSide(GLenum side) {
    cullFaceSide_ = side;
    bits_ = side == GL_BACK ? (bits_ & ~RS_CULL_FACE_SIDE) : (bits_ | RS_CULL_FACE_SIDE);
}

void RenderState::StateBlock::setFrontFace(GLenum winding) {
    frontFace_ = winding;
    bits_ = winding == GL_CCW ? (bits_ & ~RS_FRONT_FACE) : (bits_ | RS_FRONT_FACE);
}

void RenderState::StateBlock::setDepthTest(bool enabled) {
    depthTestEnabled_ = enabled;
    bits_ = enabled ? (bits_ & ~RS_DEPTH_TEST) : (bits_ | RS_DEPTH_TEST);
}

void RenderState::StateBlock::setDepthWrite(bool enabled) {
    depthWriteEnabled_ = enabled;
    bits_ = enabled ? (bits_ | RS_DEPTH_WRITE) : (bits_ & ~RS_DEPTH_WRITE);
}

void RenderState::StateBlock::setDepthFunction(GLenum func) {
    depthFunction_ = func;
    bits_ = func == GL_LESS ? (bits_ & ~RS_DEPTH_FUNC) : (bits_ | RS_DEPTH_FUNC);
}

void RenderState::StateBlock::setStencilTest(bool enabled) {
    stencilTestEnabled_ = enabled;
    bits_ = enabled ? (bits_ | RS_STENCIL_TEST) : (bits_ & ~RS_STENCIL_TEST);
}

void RenderState::StateBlock::setStencilWrite(uint32_t mask) {
    stencilWrite_ = mask;
    bits_ = mask == 0xFFFFFFFF ? (bits_ & ~RS_STENCIL_WRITE) : (bits_ | RS_STENCIL_WRITE);
}

// The three values share one bit, which is cleared only when all of them are at their defaults; a
// reference of 1 with GL_ALWAYS and a full mask still counts as an override.
void RenderState::StateBlock::setStencilFunction(GLenum func, int ref, uint32_t mask) {
    stencilFunction_ = func;
    stencilFunctionRef_ = ref;
    stencilFunctionMask_ = mask;
    bool isDefault = func == GL_ALWAYS && ref == 0 && mask == 0xFFFFFFFF;
    bits_ = isDefault ? (bits_ & ~RS_STENCIL_FUNC) : (bits_ | RS_STENCIL_FUNC);
}

void RenderState::StateBlock::setStencilOperation(GLenum stencilFail, GLenum depthFail, GLenum depthPass) {
    stencilOpSfail_ = stencilFail;
    stencilOpDpfail_ = depthFail;
    stencilOpDppass_ = depthPass;
    bool isDefault = stencilFail == GL_KEEP && depthFail == GL_KEEP && depthPass == GL_KEEP;
    bits_ = isDefault ? (bits_ & ~RS_STENCIL_OP) : (bits_ | RS_STENCIL_OP);
}

// Copies the bits as they are instead of going through the setters. A field added to the block
// must be added here too, or clones would carry its bit without its value.
void RenderState::StateBlock::cloneInto(StateBlock* state) const {
    state->cullFaceEnabled_ = cullFaceEnabled_;
    state->depthTestEnabled_ = depthTestEnabled_;
    state->depthWriteEnabled_ = depthWriteEnabled_;
    state->depthFunction_ = depthFunction_;
    state->blendEnabled_ = blendEnabled_;
    state->blendSrc_ = blendSrc_;
    state->blendDst_ = blendDst_;
    state->cullFaceSide_ = cullFaceSide_;
    state->frontFace_ = frontFace_;
    state->stencilTestEnabled_ = stencilTestEnabled_;
    state->stencilWrite_ = stencilWrite_;
    state->stencilFunction_ = stencilFunction_;
    state->stencilFunctionRef_ = stencilFunctionRef_;
    state->stencilFunctionMask_ = stencilFunctionMask_;
    state->stencilOpSfail_ = stencilOpSfail_;
    state->stencilOpDpfail_ = stencilOpDpfail_;
    state->stencilOpDppass_ = stencilOpDppass_;
    state->bits_ = bits_;
}

// --- RenderState ------------------------------------------------------------------------

void RenderState::initialize() {
    if (!defaultState) {
        defaultState = StateBlock::create();
        // The new block is autoreleased, so this retain is what keeps it until finalize. A second
        // initialize finds it and changes nothing.
        if (defaultState)
            defaultState->retain();
    }
}

void RenderState::finalize() {
    if (defaultState) {
        defaultState->release();
        defaultState = nullptr;
    }
}

RenderState::RenderState() {
    state_ = StateBlock::create();
    if (state_)
        state_->retain();
}

RenderState::~RenderState() {
    if (state_)
        state_->release();
    if (texture_)
        texture_->release();
}

// The texture comes from this object, while the blocks come from the chain that starts at pass.
// Either may be missing: without a texture the current binding stays, and a null pass restores all
// recorded changes.
void RenderState::bind(RenderState* pass) {
    if (texture_)
        GLStateCache::bindTexture2D(texture_->getName());

    // The bits of the whole chain are joined before restoring, so a setting that any level
    // overrides is not reset to its default just before being set again.
    uint32_t stateOverrideBits = 0;
    for (RenderState* rs = pass; rs; rs = rs->parent_) {
        if (rs->state_)
            stateOverrideBits |= rs->state_->bits_;
    }
    StateBlock::restore(stateOverrideBits);

    // Apply from the topmost parent down, so that the pass's own block wins.
    RenderState* chain[16];
    int depth = 0;
    for (RenderState* rs = pass; rs && depth < 16; rs = rs->parent_)
        chain[depth++] = rs;
    // chain[0] is the pass and the highest index its furthest collected ancestor, so counting down
    // lets each child overwrite what its parent set.
    for (int i = depth - 1; i >= 0; --i) {
        if (chain[i]->state_)
            chain[i]->state_->bindNoRestore();
    }
}

void RenderState::setTexture(Texture2D* texture) {
    if (texture_ == texture)
        return;
    // Retained before the old texture is released, so a release that frees other objects cannot
    // take the new one with it.
    if (texture)
        texture->retain();
    if (texture_)
        texture_->release();
    texture_ = texture;
}

void RenderState::setStateBlock(StateBlock* state) {
    // Retaining first matters when the same block is set again: releasing it first could free it
    // before it is stored.
    if (state)
        state->retain();
    if (state_)
        state_->release();
    state_ = state;
}

void RenderState::cloneInto(RenderState* renderState) const {
    // Copies the values into the block the target already has, so the two states stay separate
    // afterwards. If either side has no block the settings are skipped, while name, texture and
    // parent are still copied.
    if (state_ && renderState->state_)
        state_->cloneInto(renderState->state_);
    renderState->name_ = name_;
    renderState->setTexture(texture_);
    renderState->parent_ = parent_;
}

}  // namespace engine
