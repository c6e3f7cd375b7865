/*
 * Fills the commands that nodes hand to the renderer and runs those that draw by themselves. The
 * init methods record order and content, while drawing waits for execute or useMaterial. Triangles
 * commands keep a material id between fills and recompute it only when the material changes; quad
 * commands build on them and point into one index array shared by all. Group commands borrow a
 * queue id from the current renderer's manager and give it back when refilled or destroyed. The
 * shared index array has no lock, so quad commands must be filled on one thread.
 */
#include "engine/renderer/RenderCommand.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderCamera.h"
#include "engine/renderer/RenderHost.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

namespace engine {

// --- RenderCommand ----------------------------------------------------------------------

RenderCommand::RenderCommand() = default;

// queuedIn_ is left at null: a copy that took it over would make its destructor report a command
// the renderer never queued.
RenderCommand::RenderCommand(const RenderCommand& other)
    : type_(other.type_),
      globalOrder_(other.globalOrder_),
      isTransparent_(other.isTransparent_),
      skipBatching_(other.skipBatching_),
      is3D_(other.is3D_),
      depth_(other.depth_) {}

// The target keeps its own queuedIn_, so a command that is overwritten while queued still leaves
// the queue when it is destroyed.
RenderCommand& RenderCommand::operator=(const RenderCommand& other) {
    type_ = other.type_;
    globalOrder_ = other.globalOrder_;
    isTransparent_ = other.isTransparent_;
    skipBatching_ = other.skipBatching_;
    is3D_ = other.is3D_;
    depth_ = other.depth_;
    return *this;
}
RenderCommand::~RenderCommand() {
    // The derived parts are already gone when this base destructor runs, so forgetCommand may rely
    // on no more than the address and the base members.
    if (queuedIn_ != nullptr)
        queuedIn_->forgetCommand(this);
}

// The transparent and skip-batching marks are not reset here; they carry over from one fill to the
// next.
void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags) {
    globalOrder_ = globalZOrder;
    if (flags & FLAGS_RENDER_AS_3D) {
        if (const RenderCamera* camera = RenderCamera::getVisitingCamera())
            depth_ = camera->getDepthInView(modelViewTransform);
        set3D(true);
    } else {
        set3D(false);
        depth_ = 0.0f;
    }
}

// --- CustomCommand ----------------------------------------------------------------------

CustomCommand::CustomCommand() {
    type_ = Type::CUSTOM_COMMAND;
}

void CustomCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags) {
    RenderCommand::init(globalZOrder, modelViewTransform, flags);
    occludable_ = false;
    hasOccluder_ = false;
}

// Does not go through the base init, so the 3D mark and the depth keep their earlier values, which
// are 2D and 0 on a fresh command.
void CustomCommand::init(float globalZOrder) {
    globalOrder_ = globalZOrder;
    occludable_ = false;
    hasOccluder_ = false;
}

void CustomCommand::execute() {
    // Calling an empty std::function throws, so a command without a callback draws nothing
    // instead.
    if (func)
        func();
}

// --- GroupCommand -----------------------------------------------------------------------

namespace {
GroupCommandManager* hostGroupManager() {
    Renderer* renderer = RenderHost::getCurrent()->getRenderer();
    return renderer ? renderer->getGroupCommandManager() : nullptr;
}
}  // namespace

// An id is taken at once, so getRenderQueueID can be used before the first init if the host has a
// renderer.
GroupCommand::GroupCommand() {
    type_ = Type::GROUP_COMMAND;
    manager_ = hostGroupManager();
    if (manager_)
        renderQueueID_ = manager_->getGroupID();
}

GroupCommand::~GroupCommand() {
    releaseID();
}

void GroupCommand::releaseID() {
    // The id goes to the stored manager, not the current one. Resetting it to -1 makes a second
    // call harmless.
    if (renderQueueID_ > 0 && manager_)
        manager_->releaseGroupID(renderQueueID_);
    renderQueueID_ = -1;
}

void GroupCommand::init(float globalZOrder) {
    globalOrder_ = globalZOrder;
    if (GroupCommandManager* manager = hostGroupManager()) {
        // Handed back first, so a command that stays with one renderer keeps its id.
        releaseID();
        // This must follow releaseID, which still needs the old manager; the other way round, the
        // old id would go to a manager that never gave it out.
        manager_ = manager;
        renderQueueID_ = manager_->getGroupID();
    }
}

// --- TrianglesCommand -------------------------------------------------------------------

TrianglesCommand::TrianglesCommand() {
    type_ = Type::TRIANGLES_COMMAND;
}

void TrianglesCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            BlendFunc blendType, const Triangles& triangles, const Mat4& mv, uint32_t flags) {
    RenderCommand::init(globalOrder, mv, flags);
    // The opaque rectangle and the texture belong to one fill only, so callers set them again
    // after init.
    hasOpaqueRect_ = false;
    texture_ = nullptr;
    triangles_ = triangles;
    // A count of 8 becomes 6. Only the command's copy of the struct changes, not the caller's.
    if (triangles_.indexCount % 3 != 0)
        triangles_.indexCount -= triangles_.indexCount % 3;
    mv_ = mv;

    GLProgram* program = glProgramState ? glProgramState->getGLProgram() : nullptr;
    // The program is compared as well as the state, because a state can be given another program
    // while its address stays the same. Geometry and transform are no part of the material and are
    // stored on each fill.
    if (textureID_ != textureID || blendType_.src != blendType.src || blendType_.dst != blendType.dst ||
        glProgramState_ != glProgramState || glProgram_ != program) {
        textureID_ = textureID;
        blendType_ = blendType;
        glProgramState_ = glProgramState;
        glProgram_ = program;
        generateMaterialId();
    }
}

void TrianglesCommand::initWithTexture(float globalOrder, Texture2D* texture, GLProgramState* glProgramState,
                                       BlendFunc blendType, const Triangles& triangles, const Mat4& mv,
                                       uint32_t flags) {
    init(globalOrder, texture ? texture->getName() : 0, glProgramState, blendType, triangles, mv, flags);
    alphaTextureID_ = texture ? texture->getAlphaTextureName() : 0;
    // Set after init, which clears it.
    texture_ = texture;
}

void TrianglesCommand::generateMaterialId() {
    if (glProgramState_ && glProgramState_->getUniformCount() > 0) {
        // Uniform values live in the state and are applied per command: no batching.
        materialID_ = 0;
        setSkipBatching(true);
        return;
    }
    uint32_t words[4] = {glProgram_ ? glProgram_->getProgram() : 0u, textureID_, blendType_.src,
                         blendType_.dst};
    // Splitting the words by hand fixes the byte order, so the hash does not depend on the
    // machine: 0x0302 is stored as 02 03 00 00.
    unsigned char bytes[16];
    for (int i = 0; i < 4; i++) {
        for (int b = 0; b < 4; b++)
            bytes[i * 4 + b] = static_cast<unsigned char>((words[i] >> (8 * b)) & 0xFF);
    }
    materialID_ = XXH32(bytes, sizeof bytes, 0);
}

void TrianglesCommand::useMaterial() const {
    useMaterial(textureID_, alphaTextureID_, blendType_, glProgramState_, mv_);
}

// Takes plain values so that a caller can apply a material it has stored apart from the command.
// Without an alpha texture, unit 1 is left as it was; with a null state no program is chosen here.
void TrianglesCommand::useMaterial(GLuint textureID, GLuint alphaTextureID, BlendFunc blendType,
                                   GLProgramState* glProgramState, const Mat4& mv) {
    GLStateCache::bindTexture2D(textureID);
    if (alphaTextureID > 0)
        GLStateCache::bindTexture2DN(1, alphaTextureID);
    GLStateCache::blendFunc(blendType.src, blendType.dst);
    if (glProgramState)
        glProgramState->apply(mv);
}

// --- QuadCommand ------------------------------------------------------------------------

namespace {
// Whole quads only: 65536 / 6 gives 10922, which uses 65532 indices. Their 43688 vertices still
// fit 16-bit indices.
constexpr long kMaxQuads = Renderer::VBO_SIZE / 6;
}  // namespace

QuadCommand::QuadCommand() = default;

// Frees just the arrays this command replaced; the current shared array stays for the other
// commands.
QuadCommand::~QuadCommand() {
    for (unsigned short* indices : ownedIndices_)
        std::free(indices);
}

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       BlendFunc blendType, VertexQuad* quads, long quadCount, const Mat4& mv,
                       uint32_t flags) {
    if (quadCount < 0)
        quadCount = 0;
    // The shared index array stops at 65536 indices: more quads would read past it.
    if (quadCount > kMaxQuads) {
        engineLog("QuadCommand: %ld quads refused, %ld at most; drawing the first %ld", quadCount, kMaxQuads,
                  kMaxQuads);
        quadCount = kMaxQuads;
    }
    // indexSize_ remembers what this command has already asked for, so refilling it with no more
    // quads than before skips reIndex.
    if (indexSize_ < quadCount * 6)
        reIndex(static_cast<int>(std::min<long>(quadCount * 6, Renderer::VBO_SIZE)));
    Triangles triangles;
    // The quads are read as one flat vertex list, which needs VertexQuad to be four vertices
    // without gaps, tl first.
    triangles.verts = &quads->tl;
    triangles.vertCount = static_cast<int>(quadCount * 4);
    // Read only after reIndex, which may have put a new array in place.
    triangles.indices = sharedIndices_;
    triangles.indexCount = static_cast<int>(quadCount * 6);
    TrianglesCommand::init(globalOrder, textureID, glProgramState, blendType, triangles, mv, flags);
}

void QuadCommand::init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState,
                       BlendFunc blendType, VertexQuad* quads, long quadCount, const Mat4& mv,
                       uint32_t flags) {
    init(globalOrder, texture ? texture->getName() : 0, glProgramState, blendType, quads, quadCount, mv,
         flags);
    alphaTextureID_ = texture ? texture->getAlphaTextureName() : 0;
    texture_ = texture;
}

// A first request for 100 quads asks for 600 indices, is raised to 2048 and grows to 2560, enough
// for 426 quads. If another command has already grown the array far enough, only indexSize_
// changes.
void QuadCommand::reIndex(int indicesCount) {
    if (sharedIndexCapacity_ == -1)
        indicesCount = std::max(indicesCount, 2048);
    if (indicesCount > sharedIndexCapacity_) {
        // Commands queued earlier this frame may still point into the old array.
        if (sharedIndices_)
            ownedIndices_.push_back(sharedIndices_);
        indicesCount = std::min(static_cast<int>(indicesCount * 1.25), Renderer::VBO_SIZE);
        sharedIndices_ = static_cast<unsigned short*>(std::malloc(sizeof(unsigned short) * indicesCount));
        sharedIndexCapacity_ = indicesCount;
        for (int i = 0; i < sharedIndexCapacity_ / 6; i++) {
            // Quad 1 gets 4, 5, 6, 7, 6, 5. The two triangles run along their shared edge in
            // opposite directions, which gives both the same winding.
            sharedIndices_[i * 6 + 0] = static_cast<unsigned short>(i * 4 + 0);
            sharedIndices_[i * 6 + 1] = static_cast<unsigned short>(i * 4 + 1);
            sharedIndices_[i * 6 + 2] = static_cast<unsigned short>(i * 4 + 2);
            sharedIndices_[i * 6 + 3] = static_cast<unsigned short>(i * 4 + 3);
            sharedIndices_[i * 6 + 4] = static_cast<unsigned short>(i * 4 + 2);
            sharedIndices_[i * 6 + 5] = static_cast<unsigned short>(i * 4 + 1);
        }
    }
    indexSize_ = indicesCount;
}

void QuadCommand::resetSharedIndices() {
    std::free(sharedIndices_);
    sharedIndices_ = nullptr;
    // The value -1, not 0, is what makes the next reIndex apply its 2048 minimum again.
    sharedIndexCapacity_ = -1;
}

// --- BatchCommand -----------------------------------------------------------------------

BatchCommand::BatchCommand() {
    type_ = Type::BATCH_COMMAND;
}

void BatchCommand::init(float globalZOrder, GLProgram* shader, BlendFunc blendType,
                        TextureAtlas* textureAtlas, const Mat4& modelViewTransform, uint32_t flags) {
    RenderCommand::init(globalZOrder, modelViewTransform, flags);
    // execute binds the name read here, not one the atlas may get later.
    textureID_ = textureAtlas && textureAtlas->getTexture() ? textureAtlas->getTexture()->getName() : 0;
    shader_ = shader;
    blendType_ = blendType;
    textureAtlas_ = textureAtlas;
    mv_ = modelViewTransform;
}

void BatchCommand::execute() {
    if (!shader_ || !textureAtlas_)
        return;
    // GL sets uniforms on the program in use, so use has to come before applyBuiltinUniforms, and
    // the texture and blend state must be in place before the quads are drawn.
    shader_->use();
    shader_->applyBuiltinUniforms(mv_);
    GLStateCache::bindTexture2D(textureID_);
    GLStateCache::blendFunc(blendType_.src, blendType_.dst);
    textureAtlas_->drawQuads();
}

}  // namespace engine
