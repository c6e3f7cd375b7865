/*
 * Collects draw commands into queues during the frame and draws them in render. addCommand files a
 * command in the current group's queue and copies triangle data or holds the objects other
 * commands use; render sorts the queues, walks them from queue 0 into nested groups, and empties
 * everything. Triangles are gathered and drawn together where materials match, so each command of
 * another kind first flushes what is pending to keep the drawing order. GL changes made here are
 * also recorded in the default state block. While a frame is drawn, new commands and nested
 * renders are refused.
 */
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Macros.h"
#include "engine/core/Rect.h"
#include "engine/platform/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLHelpers.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/renderer/RenderCamera.h"
#include "engine/renderer/RenderHost.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Shaders.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/VertexData.h"

namespace engine {

namespace {

RenderState::StateBlock* defaultBlock() {
    return RenderState::StateBlock::getDefault();
}

bool compareRenderCommand(RenderCommand* a, RenderCommand* b) {
    return a->getGlobalOrder() < b->getGlobalOrder();
}

// The larger depth sorts first, the opposite direction to the global order above.
bool compare3DCommand(RenderCommand* a, RenderCommand* b) {
    return a->getDepth() > b->getDepth();
}

}  // namespace

// --- RenderQueue ------------------------------------------------------------------------

void RenderQueue::push(RenderCommand* command) {
    float z = command->getGlobalOrder();
    if (z < 0) {
        commands_[GLOBALZ_NEG].push_back(command);
    } else if (z > 0) {
        commands_[GLOBALZ_POS].push_back(command);
    } else if (command->is3D()) {
        commands_[command->isTransparent() ? TRANSPARENT_3D : OPAQUE_3D].push_back(command);
    } else {
        commands_[GLOBALZ_ZERO].push_back(command);
    }
}

size_t RenderQueue::size() const {
    size_t total = 0;
    for (const auto& list : commands_)
        total += list.size();
    return total;
}

namespace {

// Stable, so that equal keys keep their adding (scene-graph) order from frame to frame, and
// in place for the short lists a frame has, so that a steady frame allocates nothing.
template <typename Less>
void stableSort(std::vector<RenderCommand*>& list, Less less) {
    if (list.size() > 64) {
        std::stable_sort(list.begin(), list.end(), less);
        return;
    }
    // Insertion sort: each command moves left only past entries it must strictly precede, so equal
    // ones keep their order. With depths 1, 5, 5 sorted by larger depth, the first 5 passes the 1,
    // the second 5 passes the 1 and stops behind the first 5.
    for (size_t i = 1; i < list.size(); ++i) {
        RenderCommand* command = list[i];
        size_t j = i;
        for (; j > 0 && less(command, list[j - 1]); --j)
            list[j] = list[j - 1];
        list[j] = command;
    }
}

}  // namespace

// The zero-order and opaque 3D lists are left in adding order; only the other three are sorted.
// Null entries must go first, because the comparison functions read through the pointers.
void RenderQueue::sort() {
    // Entries of commands freed during an outer walk (a render inside a custom command).
    for (auto& list : commands_)
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    stableSort(commands_[GLOBALZ_NEG], compareRenderCommand);
    stableSort(commands_[GLOBALZ_POS], compareRenderCommand);
    stableSort(commands_[TRANSPARENT_3D], compare3DCommand);
}

void RenderQueue::clear() {
    for (auto& list : commands_) {
        for (RenderCommand* command : list) {
            // Entries turn null when a command is forgotten during rendering. Resetting queuedIn_
            // also makes queuedCopyOf reject the command's old copy index in the next frame.
            if (command != nullptr)
                command->queuedIn_ = nullptr;
        }
        list.clear();
    }
}

// With erase the entries are removed; otherwise they become null and the list keeps its length, so
// loops that are walking it keep valid positions. forgetCommand chooses the second way while
// rendering. Every list is searched, since the command's order may have changed since it was
// added.
void RenderQueue::forget(RenderCommand* command, bool erase) {
    for (auto& list : commands_) {
        if (erase)
            list.erase(std::remove(list.begin(), list.end(), command), list.end());
        else
            std::replace(list.begin(), list.end(), command, static_cast<RenderCommand*>(nullptr));
    }
}

// Reads from GL itself rather than from the default block. Only depth testing, culling and depth
// writing are kept, and restoreRenderState writes them back to both GL and the block. The values
// live in the queue, so each nested group has its own set.
void RenderQueue::saveRenderState() {
    isDepthEnabled_ = gl::isEnabled(GL_DEPTH_TEST) == GL_TRUE;
    isCullEnabled_ = gl::isEnabled(GL_CULL_FACE) == GL_TRUE;
    gl::getBooleanv(GL_DEPTH_WRITEMASK, &isDepthWrite_);
}

void RenderQueue::restoreRenderState() {
    RenderState::StateBlock* block = defaultBlock();
    if (isCullEnabled_)
        gl::enable(GL_CULL_FACE);
    else
        gl::disable(GL_CULL_FACE);
    if (block)
        block->setCullFace(isCullEnabled_);
    if (isDepthEnabled_)
        gl::enable(GL_DEPTH_TEST);
    else
        gl::disable(GL_DEPTH_TEST);
    if (block)
        block->setDepthTest(isDepthEnabled_);
    gl::depthMask(isDepthWrite_);
    if (block)
        block->setDepthWrite(isDepthWrite_ == GL_TRUE);
}

// --- GroupCommandManager ----------------------------------------------------------------

GroupCommandManager::GroupCommandManager(Renderer* renderer) : renderer_(renderer) {}

// Released ids are reused, the latest first, before a new queue is created: after ids 1 and 2 are
// handed out and 1 is released, the next call returns 1 again. Without a renderer the result is 0,
// which releaseGroupID ignores.
int GroupCommandManager::getGroupID() {
    if (!renderer_)
        return 0;
    if (!unusedIDs_.empty()) {
        int id = unusedIDs_.back();
        unusedIDs_.pop_back();
        return id;
    }
    return renderer_->createRenderQueue();
}

void GroupCommandManager::releaseGroupID(int groupID) {
    if (renderer_ && groupID > 0)
        unusedIDs_.push_back(groupID);
}

// Called when the renderer goes away while group commands may still hold this manager. From then
// on getGroupID gives 0 and releaseGroupID drops the id instead of reaching a dead renderer.
void GroupCommandManager::detachRenderer() {
    renderer_ = nullptr;
    unusedIDs_.clear();
}

// --- Renderer ---------------------------------------------------------------------------

Renderer::Renderer()
    : verts_(static_cast<QuadVertex*>(::operator new(sizeof(QuadVertex) * VBO_SIZE))),
      indices_(static_cast<unsigned short*>(::operator new(sizeof(unsigned short) * INDEX_VBO_SIZE))),
      triBatchesToDraw_(500) {
    // Queue 0 is the main queue and the bottom of the group stack. It is created before any group
    // can ask for an id, so createRenderQueue hands out ids from 1 upwards.
    commandGroupStack_.push_back(0);
    renderGroups_.push_back(std::make_unique<RenderQueue>());
    queuedTriangleCommands_.reserve(BATCH_TRIAGCOMMAND_RESERVED_SIZE);
    queuedCopies_.reserve(BATCH_TRIAGCOMMAND_RESERVED_SIZE);
    visitingQueues_.reserve(16);
    groupCommandManager_ = new GroupCommandManager(this);
}

Renderer::~Renderer() {
    for (auto& queue : renderGroups_)
        queue->clear();  // the commands still queued forget this renderer
    renderGroups_.clear();
    // Group commands may outlive the renderer: their ids go nowhere now.
    groupCommandManager_->detachRenderer();
    groupCommandManager_->release();
    clean();
    untintedProgram_ = nullptr;
    // The GL names exist only after initGLView; a renderer that never got a GL view has nothing to
    // delete.
    if (glViewAssigned_) {
        gl::deleteBuffers(2, buffersVBO_);
        if (vao_ && detail::useVAO()) {
            gl::deleteVertexArraysOES(1, &vao_);
            GLStateCache::bindVAO(0);
        }
    }
}

void Renderer::initGLView() {
    setupBuffers();
    glViewAssigned_ = true;
}

void Renderer::setupBuffers() {
    if (detail::useVAO())
        setupVBOAndVAO();
    else
        gl::genBuffers(2, buffersVBO_);
}

void Renderer::setupVBOAndVAO() {
    gl::genVertexArraysOES(1, &vao_);
    GLStateCache::bindVAO(vao_);
    gl::genBuffers(2, buffersVBO_);
    // A vertex array object records for each attribute the buffer bound when its pointer is set,
    // so this binding has to precede setQuadVertexPointers.
    gl::bindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
    // Sized only: every draw uploads the part it filled.
    gl::bufferData(GL_ARRAY_BUFFER, sizeof(QuadVertex) * VBO_SIZE, nullptr, GL_DYNAMIC_DRAW);
    gl::enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    gl::enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    gl::enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    detail::setQuadVertexPointers();
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffersVBO_[1]);
    gl::bufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(unsigned short) * INDEX_VBO_SIZE, nullptr, GL_STATIC_DRAW);
    // The vertex array goes first: the index buffer binding is part of its state, and unbinding
    // that buffer while it is still bound would remove the index buffer from it.
    GLStateCache::bindVAO(0);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::addCommand(RenderCommand* command) {
    addCommand(command, commandGroupStack_.back());
}

void Renderer::addCommand(RenderCommand* command, int renderQueueID) {
    // The lists are being walked while rendering: a command added now would be lost or
    // would invalidate the walk.
    ENGINE_ASSERT(!isRendering_, "Cannot add command while rendering");
    if (isRendering_) {
        engineLog("Renderer: a command added while rendering is refused");
        return;
    }
    // A null command or an id with no queue is dropped silently, before anything is copied or
    // held.
    if (!command || renderQueueID < 0 || static_cast<size_t>(renderQueueID) >= renderGroups_.size())
        return;
    // The copy is taken at adding time, so the geometry drawn is what the command had now, even if
    // its owner changes or frees the arrays before render. queuedIn_ is set last; queuedCopyOf
    // trusts the copy index only when it names this renderer.
    takeQueuedCopy(command);
    renderGroups_[static_cast<size_t>(renderQueueID)]->push(command);
    command->queuedIn_ = this;
}

// Triangles commands are copied in full, because drawing them never goes back to the command.
// Mesh, batch and primitive commands are run through the command itself, so only the objects they
// refer to are kept alive, until clean. Custom and group commands need neither.
void Renderer::takeQueuedCopy(RenderCommand* command) {
    auto hold = [this](Ref* object) {
        if (object)
            held_.emplace_back(object);
    };
    switch (command->getType()) {
        case RenderCommand::Type::TRIANGLES_COMMAND: {
            auto* cmd = static_cast<TrianglesCommand*>(command);
            QueuedTriangles& copy = queuedCopies_.emplace_back();
            cmd->queuedCopy_ = static_cast<int>(queuedCopies_.size()) - 1;
            copy.vertexCount = cmd->getVertexCount();
            copy.indexCount = cmd->getIndexCount();
            copy.materialID = cmd->getMaterialID();
            copy.skipBatching = cmd->isSkipBatching();
            copy.textureID = cmd->getTextureID();
            copy.alphaTextureID = cmd->getAlphaTextureID();
            copy.blendType = cmd->getBlendType();
            copy.glProgramState = cmd->getGLProgramState();
            copy.texture = cmd->getTexture();
            copy.modelView = cmd->getModelView();
            if (const Rect* rect = cmd->getOpaqueRect()) {
                copy.hasOpaqueRect = true;
                copy.opaqueRect = *rect;
            }
            // Geometry beyond the buffers is not copied: the command is refused when drawn.
            if (copy.vertexCount < 0 || copy.indexCount < 0 || copy.vertexCount > VBO_SIZE ||
                copy.indexCount > INDEX_VBO_SIZE)
                break;
            copy.copied = true;
            // The copies lie end to end in shared arrays. After a command of 4 vertices and 6
            // indices, the next starts at vertex 4 and index 6. Its indices still count from its
            // own first vertex; fillVerticesAndIndices shifts them later.
            copy.firstVertex = static_cast<int>(queuedVertices_.size());
            copy.firstIndex = static_cast<int>(queuedIndices_.size());
            const QuadVertex* vertices = cmd->getVertices();
            const unsigned short* indices = cmd->getIndices();
            // A count without an array is set to 0, so later steps can rely on the counts matching
            // what was stored.
            if (copy.vertexCount > 0 && vertices)
                queuedVertices_.insert(queuedVertices_.end(), vertices, vertices + copy.vertexCount);
            else
                copy.vertexCount = 0;
            if (copy.indexCount > 0 && indices)
                queuedIndices_.insert(queuedIndices_.end(), indices, indices + copy.indexCount);
            else
                copy.indexCount = 0;
            break;
        }
        case RenderCommand::Type::MESH_COMMAND: {
            auto* cmd = static_cast<MeshCommand*>(command);
            hold(cmd->getMaterial());
            hold(cmd->getGLProgramState());
            hold(cmd->getStateBlock());
            break;
        }
        case RenderCommand::Type::BATCH_COMMAND: {
            auto* cmd = static_cast<BatchCommand*>(command);
            hold(cmd->getProgram());
            hold(cmd->getTextureAtlas());
            break;
        }
        case RenderCommand::Type::PRIMITIVE_COMMAND: {
            auto* cmd = static_cast<PrimitiveCommand*>(command);
            hold(cmd->getGLProgramState());
            hold(cmd->getPrimitive());
            break;
        }
        default:
            break;
    }
}

// Returns null for a command that is not queued here or whose index is out of range. The pointer
// leads into a vector that grows with each added triangles command, so it holds only while nothing
// is added or cleaned.
const Renderer::QueuedTriangles* Renderer::queuedCopyOf(const TrianglesCommand* cmd) const {
    if (cmd->queuedIn_ != this || cmd->queuedCopy_ < 0 ||
        static_cast<size_t>(cmd->queuedCopy_) >= queuedCopies_.size())
        return nullptr;
    return &queuedCopies_[static_cast<size_t>(cmd->queuedCopy_)];
}

void Renderer::forgetCommand(RenderCommand* command) {
    // Outside rendering the entries are erased; during it they are blanked so that the walk in
    // progress stays valid.
    for (auto& queue : renderGroups_)
        queue->forget(command, !isRendering_);
    if (lastBatchedMeshCommand_ == command)
        lastBatchedMeshCommand_ = nullptr;
    // Tells the custom command case in processRenderCommand, further up the call stack, that its
    // command is gone and must not be touched again.
    if (runningCommand_ == command)
        runningCommandFreed_ = true;
}

void Renderer::pushGroup(int renderQueueID) {
    commandGroupStack_.push_back(renderQueueID);
}

void Renderer::popGroup() {
    // The bottom entry, queue 0, always stays, so addCommand can read back() even after one pop
    // too many.
    if (commandGroupStack_.size() > 1)
        commandGroupStack_.pop_back();
}

int Renderer::createRenderQueue() {
    // Queues are held by pointer, so growing this vector does not move a queue that is being
    // visited.
    renderGroups_.push_back(std::make_unique<RenderQueue>());
    return static_cast<int>(renderGroups_.size()) - 1;
}

// The block setters only record values and make no GL call, so each change here is made twice:
// once in GL and once in the record. If the two drifted apart, a later state bind could skip a
// call it needs.
void Renderer::set2DState() {
    RenderState::StateBlock* block = defaultBlock();
    if (isDepthTestFor2D_) {
        gl::enable(GL_DEPTH_TEST);
        gl::depthMask(GL_TRUE);
        gl::enable(GL_BLEND);
        if (block) {
            block->setDepthTest(true);
            block->setDepthWrite(true);
            block->setBlend(true);
        }
    } else {
        gl::disable(GL_DEPTH_TEST);
        gl::depthMask(GL_FALSE);
        gl::enable(GL_BLEND);
        if (block) {
            block->setDepthTest(false);
            block->setDepthWrite(false);
            block->setBlend(true);
        }
    }
    gl::disable(GL_CULL_FACE);
    if (block)
        block->setCullFace(false);
}

// Picks the largest opaque rectangle among the triangles commands that follow in the same list, or
// null when there is none. The result points into the queued copies, which neither grow nor go
// away before the frame is cleaned, as adding is refused while rendering.
const Rect* Renderer::findOccluder(const std::vector<RenderCommand*>& list, size_t index) const {
    // A later draw may fail the depth or stencil test where the occludable one passed.
    if (isDepthTestFor2D_ || gl::isEnabled(GL_STENCIL_TEST) || gl::isEnabled(GL_DEPTH_TEST))
        return nullptr;
    const Rect* best = nullptr;
    float bestArea = 0;
    // Only triangles commands until the next command of another kind: those change no state but
    // texture, program and blend (a custom or group command may clip, mask or retarget).
    for (size_t i = index + 1; i < list.size(); ++i) {
        RenderCommand* next = list[i];
        if (next == nullptr)
            continue;  // freed by an earlier command's function
        if (next->getType() != RenderCommand::Type::TRIANGLES_COMMAND || next->is3D())
            break;
        const QueuedTriangles* queued = queuedCopyOf(static_cast<TrianglesCommand*>(next));
        if (queued == nullptr || !queued->hasOpaqueRect)
            continue;
        const Rect& rect = queued->opaqueRect;
        // Strictly larger, so the earliest of equal areas wins and an empty rectangle is never
        // chosen. Of 100 x 50 (5000) and 80 x 80 (6400) the second is taken.
        if (rect.size.width * rect.size.height > bestArea) {
            best = &rect;
            bestArea = rect.size.width * rect.size.height;
        }
    }
    return best;
}

void Renderer::processRenderCommand(RenderCommand* command, const std::vector<RenderCommand*>* list,
                                    size_t index) {
    if (command == nullptr)
        return;  // freed by an earlier command's function
    switch (command->getType()) {
        case RenderCommand::Type::TRIANGLES_COMMAND: {
            const QueuedTriangles* queued = queuedCopyOf(static_cast<TrianglesCommand*>(command));
            if (queued == nullptr)
                return;  // not queued here this frame
            const int vertexCount = queued->vertexCount;
            const int indexCount = queued->indexCount;
            if (!queued->copied) {
                engineLog(
                    "Renderer: a triangles command of %d vertices and %d indices is refused (%d and %d at "
                    "most)",
                    vertexCount, indexCount, VBO_SIZE, INDEX_VBO_SIZE);
                return;
            }
            // The position is stored rather than the pointer, so drawBatchedTriangles can check it
            // against the current size if a callback empties the copies.
            const int index = static_cast<int>(queued - queuedCopies_.data());
            // Meshes added earlier must be finished before these triangles are gathered. Together
            // with the flush in drawMeshCommand this keeps pending triangles and an open mesh
            // batch from existing at the same time.
            endMeshBatch();
            // Draws what is pending when this command would overflow either array. Each command
            // alone fits, as larger ones were refused above, so after the draw there is room.
            // While queuing, the two counters only reserve space; nothing is written yet.
            if (filledVertex_ + vertexCount > VBO_SIZE || filledIndex_ + indexCount > INDEX_VBO_SIZE)
                drawBatchedTriangles();
            queuedTriangleCommands_.push_back(index);
            filledVertex_ += vertexCount;
            filledIndex_ += indexCount;
            break;
        }
        case RenderCommand::Type::MESH_COMMAND:
            drawMeshCommand(static_cast<MeshCommand*>(command));
            break;
        case RenderCommand::Type::GROUP_COMMAND: {
            flush();
            int id = static_cast<GroupCommand*>(command)->getRenderQueueID();
            // Queue 0 is the main queue; it never belongs to a group. A group inside its own
            // queue (directly or further down) would draw itself forever: refused.
            if (id <= 0 || static_cast<size_t>(id) >= renderGroups_.size())
                break;
            if (std::find(visitingQueues_.begin(), visitingQueues_.end(), id) != visitingQueues_.end()) {
                engineLog("Renderer: group %d drawn inside itself is refused", id);
                break;
            }
            // Holds the chain of queues being drawn, starting with 0. If group 3 contains group 5
            // and that contains group 3 again, the list is 0, 3, 5 when the second 3 arrives, and
            // it is refused. The entry is removed afterwards, so the same group may still be drawn
            // twice side by side.
            visitingQueues_.push_back(id);
            visitRenderQueue(*renderGroups_[static_cast<size_t>(id)]);
            visitingQueues_.pop_back();
            break;
        }
        case RenderCommand::Type::CUSTOM_COMMAND: {
            flush();
            auto* custom = static_cast<CustomCommand*>(command);
            // The occluder is set anew each time, and to null where no list was passed, so a
            // rectangle from an earlier frame is never left in the command.
            if (custom->isOccludable())
                custom->setOccluder(list ? findOccluder(*list, index) : nullptr);
            // The function may free its own node, and the command with it: it runs from here
            // and goes back only to a command that is still alive (and set no other meanwhile).
            std::function<void()> func = std::move(custom->func);
            // The outer values are saved and put back below, so a custom command run inside
            // another one does not lose the outer command's freed flag.
            RenderCommand* const outerCommand = std::exchange(runningCommand_, custom);
            const bool outerFreed = std::exchange(runningCommandFreed_, false);
            if (func)
                func();
            // The freed flag must be tested first: if it is set, custom points to freed memory and
            // even reading its func would be invalid.
            if (!runningCommandFreed_ && !custom->func)
                custom->func = std::move(func);
            runningCommand_ = outerCommand;
            runningCommandFreed_ = outerFreed;
            break;
        }
        case RenderCommand::Type::BATCH_COMMAND:
            flush();
            static_cast<BatchCommand*>(command)->execute();
            break;
        case RenderCommand::Type::PRIMITIVE_COMMAND:
            flush();
            static_cast<PrimitiveCommand*>(command)->execute();
            break;
        default:
            break;
    }
}

// Consecutive mesh commands of one material id share their attribute set-up: the first begins the
// batch, each draws within it, and it ends when another kind of command or material comes.
void Renderer::drawMeshCommand(MeshCommand* cmd) {
    drawBatchedTriangles();  // an open mesh batch stays open
    // For material ids 7, 7, 9 the calls are begin and draw for the first, draw for the second,
    // then end, begin and draw for the third. The open batch is known by its first command, which
    // is also the one endBatch is called on.
    if (!cmd->isSkipBatching() && lastBatchedMeshCommand_ &&
        lastBatchedMeshCommand_->getMaterialId() == cmd->getMaterialId()) {
        cmd->batchDraw();
        return;
    }
    endMeshBatch();
    // Such a command runs alone. The batch before it was just ended and none is opened, so the
    // next mesh command begins its own.
    if (cmd->isSkipBatching()) {
        cmd->execute();
        return;
    }
    cmd->beginBatch();
    cmd->batchDraw();
    lastBatchedMeshCommand_ = cmd;
}

void Renderer::endMeshBatch() {
    if (lastBatchedMeshCommand_) {
        lastBatchedMeshCommand_->endBatch();
        lastBatchedMeshCommand_ = nullptr;
    }
}

// Draws one queue in a fixed order: negative global order, opaque 3D, transparent 3D, order zero,
// positive order. 2D content of order zero therefore lies over the 3D content. Each part sets its
// state and flushes before the next one changes it, since pending triangles would otherwise be
// drawn under the wrong state. Groups come back here through processRenderCommand.
void Renderer::visitRenderQueue(RenderQueue& queue) {
    queue.saveRenderState();
    RenderState::StateBlock* block = defaultBlock();

    const auto& zNegQueue = queue.getSubQueue(RenderQueue::GLOBALZ_NEG);
    if (!zNegQueue.empty()) {
        set2DState();
        for (size_t i = 0; i < zNegQueue.size(); ++i)
            processRenderCommand(zNegQueue[i], &zNegQueue, i);
        flush();
    }

    const auto& opaqueQueue = queue.getSubQueue(RenderQueue::OPAQUE_3D);
    if (!opaqueQueue.empty()) {
        gl::enable(GL_DEPTH_TEST);
        gl::depthMask(GL_TRUE);
        gl::disable(GL_BLEND);
        gl::enable(GL_CULL_FACE);
        if (block) {
            block->setDepthTest(true);
            block->setDepthWrite(true);
            block->setBlend(false);
            block->setCullFace(true);
        }
        // No list is passed for the 3D parts, so occludable custom commands in them get no
        // occluder.
        for (RenderCommand* command : opaqueQueue)
            processRenderCommand(command);
        flush();
    }

    const auto& transQueue = queue.getSubQueue(RenderQueue::TRANSPARENT_3D);
    if (!transQueue.empty()) {
        gl::enable(GL_DEPTH_TEST);
        // Transparent commands are tested against the depth left by the opaque ones but write
        // none, so they do not hide each other and their sorted order decides the blending.
        gl::depthMask(GL_FALSE);
        gl::enable(GL_BLEND);
        gl::enable(GL_CULL_FACE);
        if (block) {
            block->setDepthTest(true);
            block->setDepthWrite(false);
            block->setBlend(true);
            block->setCullFace(true);
        }
        for (RenderCommand* command : transQueue)
            processRenderCommand(command);
        flush();
    }

    for (RenderQueue::QueueGroup group : {RenderQueue::GLOBALZ_ZERO, RenderQueue::GLOBALZ_POS}) {
        const auto& list = queue.getSubQueue(group);
        if (list.empty())
            continue;
        // Set again for each of the two lists, as the commands of the list before may have left
        // other state behind.
        set2DState();
        for (size_t i = 0; i < list.size(); ++i)
            processRenderCommand(list[i], &list, i);
        flush();
    }

    queue.restoreRenderState();
}

void Renderer::render() {
    // A callback run while the frame is drawn (a uniform callback, a custom command) that renders
    // would draw and empty the queues and unbind the buffers the frame it interrupts still draws
    // from: that render is refused, and the outer frame is drawn whole.
    if (isRendering_) {
        engineLog("Renderer: a render started while a frame is being drawn is refused");
        return;
    }
    if (drawsNothing_) {
        // Nothing is drawn, but the queues, copies and holds are still emptied, or they would grow
        // from frame to frame.
        clean();
        return;
    }
    isRendering_ = true;
    depthUntouched_ = false;
    if (glViewAssigned_) {
        // All queues are sorted before any is walked, so groups met during the visit are already
        // in order.
        for (auto& queue : renderGroups_)
            queue->sort();
        visitingQueues_.assign(1, 0);
        visitRenderQueue(*renderGroups_[0]);
    }
    // Still counted as rendering, so anything freed by clean that tries to add a command or to
    // render is refused until the lists are empty.
    clean();
    isRendering_ = false;
}

void Renderer::clean() {
    // Clearing the queues first takes queuedIn_ from the commands, so none of them can be matched
    // with a copy that is about to go.
    for (auto& queue : renderGroups_)
        queue->clear();
    queuedTriangleCommands_.clear();
    filledVertex_ = 0;
    filledIndex_ = 0;
    lastBatchedMeshCommand_ = nullptr;
    // The holds go last: what they free may not reach a command still listed.
    queuedVertices_.clear();
    queuedIndices_.clear();
    queuedCopies_.clear();
    held_.clear();
}

void Renderer::clear() {
    if (drawsNothing_)
        return;
    // glClear leaves the depth buffer alone while depth writing is off, so the mask is opened for
    // the clear and closed again below.
    gl::depthMask(GL_TRUE);
    gl::clearColor(clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
    gl::clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl::getFloatv(GL_DEPTH_CLEAR_VALUE, &clearedDepth_);
    // Stays true until render starts to draw; until then the depth buffer holds clearedDepth_ from
    // this clear.
    depthUntouched_ = true;
    gl::depthMask(GL_FALSE);
    if (RenderState::StateBlock* block = defaultBlock())
        block->setDepthWrite(false);
}

void Renderer::setDepthTest(bool enable) {
    RenderState::StateBlock* block = defaultBlock();
    if (enable) {
        gl::clearDepthf(1.0f);
        gl::enable(GL_DEPTH_TEST);
        // With GL_LEQUAL, something drawn later at the same depth still passes, which 2D content
        // on one plane needs to cover what was drawn before it. Turning the test off leaves this
        // function in place.
        gl::depthFunc(GL_LEQUAL);
        if (block) {
            block->setDepthTest(true);
            block->setDepthFunction(GL_LEQUAL);
        }
    } else {
        gl::disable(GL_DEPTH_TEST);
        if (block)
            block->setDepthTest(false);
    }
    isDepthTestFor2D_ = enable;
}

// Appends one command to the arrays to be uploaded and returns whether all its vertices are opaque
// white; a command without vertices counts as white. The caller must have reset the fill counters
// before the first command, as they are the write positions here.
bool Renderer::fillVerticesAndIndices(const QueuedTriangles& queued) {
    const int vertexCount = queued.vertexCount;
    QuadVertex* dst = verts_.get() + filledVertex_;
    if (vertexCount > 0)
        std::memcpy(dst, queuedVertices_.data() + queued.firstVertex,
                    sizeof(QuadVertex) * static_cast<size_t>(vertexCount));
    const Mat4& modelView = queued.modelView;
    bool white = true;
    for (int i = 0; i < vertexCount; ++i) {
        // Vertices are transformed here on the CPU, in the destination copy, so commands with
        // different transforms can share one draw call.
        modelView.transformPoint(&dst[i].vertices);
        const Color4B& c = dst[i].colors;
        // The AND of the four channels is 255 only if each of them is 255; a single 254 already
        // gives 254.
        white = white && (c.r & c.g & c.b & c.a) == 255;
    }

    const unsigned short* indices = queuedIndices_.data() + queued.firstIndex;
    const int indexCount = queued.indexCount;
    unsigned short* indexDst = indices_.get() + filledIndex_;
    // Indices are moved to where the vertices landed: after 4 vertices from earlier commands, 0,
    // 1, 2 become 4, 5, 6. The counter must be raised only after this loop.
    for (int i = 0; i < indexCount; ++i)
        indexDst[i] = static_cast<unsigned short>(filledVertex_ + indices[i]);

    filledVertex_ += vertexCount;
    filledIndex_ += indexCount;
    return white;
}

// Joins the vertex stage of the standard sprite program with a fragment stage that takes no vertex
// colour. It is built once on first need; a failure is remembered too, so it is not tried and
// logged again for each batch.
GLProgram* Renderer::untintedProgram() {
    if (untintedProgram_ || untintedProgramFailed_)
        return untintedProgram_;
    const ShaderStages sprite = shaderStagesForType(GLProgramCache::TYPE_POSITION_TEXTURE_COLOR_NO_MVP, {});
    const ShaderStages textured = shaderStagesForType(GLProgramCache::TYPE_POSITION_TEXTURE, {});
    const auto program = RefPtr<GLProgram>::adopt(new GLProgram());
    if (program->initWithByteArrays(sprite.vertex.c_str(), textured.fragment.c_str()) && program->link()) {
        program->updateUniforms();
        untintedProgram_ = program;
    } else {
        engineLog("Renderer: the untinted sprite program did not build; batches keep the colour multiply");
        untintedProgramFailed_ = true;
    }
    return untintedProgram_;
}

// The command's program is the standard sprite program as it stands (no uniforms of its own, no
// separate alpha texture), so dropping the multiply by white changes nothing else.
bool Renderer::drawsUntinted(const QueuedTriangles& queued) {
    GLProgramState* state = queued.glProgramState;
    if (!state || state->getUniformCount() > 0 || queued.alphaTextureID != 0)
        return false;
    GLProgram* sprite = GLProgramCache::getInstance()->getGLProgram(
        GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    // The program must be the cached one itself, not merely a similar one. untintedProgram comes
    // last, so it is built only when a batch could use it.
    return sprite && state->getGLProgram() == sprite && untintedProgram();
}

// Works in three steps: fill the arrays and split the commands into batches, upload both arrays
// once, then issue one draw call per batch. Only neighbouring commands are joined, so the drawing
// order is kept.
void Renderer::drawBatchedTriangles() {
    if (queuedTriangleCommands_.empty())
        return;

    // The counters held reserved totals while commands were queued. They restart at 0 as write
    // positions and reach the same totals again, which the overflow check kept within the arrays.
    filledVertex_ = 0;
    filledIndex_ = 0;
    triBatchesToDraw_[0] = TriBatchToDraw{};
    size_t batchesTotal = 0;
    uint32_t prevMaterialID = static_cast<uint32_t>(-1);
    bool firstCommand = true;

    for (int index : queuedTriangleCommands_) {
        const QueuedTriangles& queued = queuedCopies_[static_cast<size_t>(index)];
        uint32_t currentMaterialID = queued.materialID;
        bool batchable = !queued.skipBatching;
        const bool white = fillVerticesAndIndices(queued);

        if ((prevMaterialID == currentMaterialID || firstCommand) && batchable) {
            if (firstCommand)
                triBatchesToDraw_[batchesTotal].untinted = white;
            triBatchesToDraw_[batchesTotal].indicesToDraw += queued.indexCount;
            triBatchesToDraw_[batchesTotal].queued = index;
            // A single tinted vertex in any joined command keeps the whole batch on the normal
            // program.
            triBatchesToDraw_[batchesTotal].untinted = triBatchesToDraw_[batchesTotal].untinted && white;
        } else {
            if (!firstCommand) {
                batchesTotal++;
                // The batch starts where the one before ends. Three commands of 6 indices with
                // materials 7, 7, 9 give batch 0 with offset 0 and 12 indices, and batch 1 with
                // offset 12 and 6 indices.
                triBatchesToDraw_[batchesTotal].offset = triBatchesToDraw_[batchesTotal - 1].offset +
                                                         triBatchesToDraw_[batchesTotal - 1].indicesToDraw;
            }
            triBatchesToDraw_[batchesTotal].queued = index;
            triBatchesToDraw_[batchesTotal].indicesToDraw = queued.indexCount;
            triBatchesToDraw_[batchesTotal].untinted = white;
            // A command that skips batching closes its batch: nothing joins it.
            if (!batchable)
                currentMaterialID = static_cast<uint32_t>(-1);
        }
        // Makes sure the next batch has an entry before it is needed. With 500 entries, reaching
        // batch 499 grows the vector to 700. References into it must not be kept across this line.
        if (batchesTotal + 1 >= triBatchesToDraw_.size())
            triBatchesToDraw_.resize(static_cast<size_t>(triBatchesToDraw_.size() * 1.4));
        prevMaterialID = currentMaterialID;
        firstCommand = false;
    }
    // Turns the index of the last batch into a count.
    batchesTotal++;

    // Upload.
    bool vao = detail::useVAO();
    if (vao && detail::useMapBuffer()) {
        GLStateCache::bindVAO(vao_);
        gl::bindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
        // Orphan the buffer first so the driver never waits for the previous frame's data.
        gl::bufferData(GL_ARRAY_BUFFER, sizeof(QuadVertex) * filledVertex_, nullptr, GL_STATIC_DRAW);
        // Mapping may fail and return null; the storage is already allocated, so the data is then
        // sent with glBufferSubData instead.
        void* buf = gl::mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
        if (buf) {
            std::memcpy(buf, verts_.get(), sizeof(QuadVertex) * filledVertex_);
            gl::unmapBufferOES(GL_ARRAY_BUFFER);
        } else {
            gl::bufferSubData(GL_ARRAY_BUFFER, 0, sizeof(QuadVertex) * filledVertex_, verts_.get());
        }
        gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        if (vao)
            GLStateCache::bindVAO(vao_);
        gl::bindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
        gl::bufferData(GL_ARRAY_BUFFER, sizeof(QuadVertex) * filledVertex_, verts_.get(), GL_DYNAMIC_DRAW);
        // Without a vertex array object nothing remembers the attribute set-up, so it is repeated
        // for each upload while the vertex buffer is bound.
        if (!vao) {
            GLStateCache::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
            detail::setQuadVertexPointers();
        }
    }
    // With a vertex array object this binding is recorded in the one that is bound, so it must
    // stay bound until the draws below are done.
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffersVBO_[1]);
    gl::bufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(unsigned short) * filledIndex_, indices_.get(),
                   GL_STATIC_DRAW);

    for (size_t i = 0; i < batchesTotal; ++i) {
        const TriBatchToDraw batch = triBatchesToDraw_[i];
        // A uniform callback may have emptied the frame (a clean of its own): nothing is left.
        if (batch.queued < 0 || static_cast<size_t>(batch.queued) >= queuedCopies_.size())
            break;
        const QueuedTriangles& queued = queuedCopies_[static_cast<size_t>(batch.queued)];
        // All vertices of the batch are white, so multiplying by the vertex colour would change
        // nothing and the cheaper program gives the same picture.
        if (batch.untinted && drawsUntinted(queued)) {
            GLStateCache::bindTexture2D(queued.textureID);
            GLStateCache::blendFunc(queued.blendType.src, queued.blendType.dst);
            untintedProgram_->use();
            untintedProgram_->applyBuiltinUniforms(queued.modelView);
        } else {
            // Held for the call: the state's callbacks run inside it.
            const RefPtr<GLProgramState> state = queued.glProgramState;
            TrianglesCommand::useMaterial(queued.textureID, queued.alphaTextureID, queued.blendType, state,
                                          queued.modelView);
        }
        // The last argument is an offset in bytes into the bound index buffer: batch offset 12
        // becomes 24 with 2-byte indices.
        gl::drawElements(GL_TRIANGLES, batch.indicesToDraw, GL_UNSIGNED_SHORT,
                         reinterpret_cast<GLvoid*>(sizeof(unsigned short) * batch.offset));
        drawnBatches_++;
        drawnVertices_ += batch.indicesToDraw;
    }

    if (vao) {
        GLStateCache::bindVAO(0);
    } else {
        gl::bindBuffer(GL_ARRAY_BUFFER, 0);
        gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // Only the list of pending commands is emptied. The copies stay until clean, as later commands
    // of the frame still refer to them by position.
    queuedTriangleCommands_.clear();
    filledVertex_ = 0;
    filledIndex_ = 0;
    lastBatchedMeshCommand_ = nullptr;
}

// At most one of the two kinds is pending at a time, so this order does not reorder any drawing.
void Renderer::flush() {
    drawBatchedTriangles();
    endMeshBatch();
}

// Culls only under the default camera of the running scene; with another camera, or with no scene,
// everything counts as visible. Instead of testing two rectangles for overlap, it widens the
// visible one by half the object's extent on each side and tests the object's projected centre.
bool Renderer::checkVisibility(const Mat4& transform, const Size& size) {
    RenderHost* host = RenderHost::getCurrent();
    const RenderCamera* defaultCamera = host->getRunningSceneDefaultCamera();
    if (!defaultCamera)
        return true;
    const RenderCamera* camera = RenderCamera::getVisitingCamera();
    if (!camera || camera != defaultCamera)
        return true;

    Rect visibleRect(host->getVisibleOrigin(), host->getVisibleSize());
    float hw = size.width * 0.5f;
    float hh = size.height * 0.5f;
    Vec3 v3p(hw, hh, 0);
    transform.transformPoint(&v3p);
    Vec2 v2p = camera->project(v3p);

    const float* m = transform.m;
    // Half the width and height of the upright box around the transformed rectangle; the two sums
    // cover its two diagonals, and the absolute values handle rotation and mirroring. A 100 x 50
    // rectangle gives 50 and 25 untransformed, and 25 and 50 after a quarter turn.
    float wshw = std::max(std::fabs(hw * m[0] + hh * m[4]), std::fabs(hw * m[0] - hh * m[4]));
    float wshh = std::max(std::fabs(hw * m[1] + hh * m[5]), std::fabs(hw * m[1] - hh * m[5]));

    // With half extents of 50 and 25, the rectangle moves by -50 and -25 and grows by 100 and 50,
    // so an object that only touches an edge from outside still passes.
    visibleRect.origin.x -= wshw;
    visibleRect.origin.y -= wshh;
    visibleRect.size.width += wshw * 2;
    visibleRect.size.height += wshh * 2;
    return visibleRect.containsPoint(v2p);
}

}  // namespace engine
