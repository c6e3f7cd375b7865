// Renderer: draws a frame's render commands with OpenGL ES 2. During the visit nodes file
// commands into render queues (five lists by global order and 3D kind), and the renderer takes
// what it needs to draw them: a triangles command's geometry and material are copied, what any
// command points to is held, until the frame is drawn; render() sorts them,
// merges runs of triangle commands with one material into single glDrawElements calls over
// one client vertex/index buffer (positions pre-transformed on the CPU, so commands at
// different places still merge), runs custom, batch and group commands in order, and empties
// the queues. The director owns the renderer; commands belong to their nodes. Draw counters
// (batches = draw calls, vertices) are part of the interface for statistics, tests and
// benchmarks. A custom command that fills a rectangle may be told which part of it an opaque
// command right after it hides (CustomCommand::setOccludable). Main (GL) thread only; a steady
// frame allocates nothing. A batch whose vertex colours are all opaque white is drawn with the
// sprite program's stages minus the colour multiply: the same pixels for less work per pixel.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Mat4.h"
#include "engine/core/Rect.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Size.h"
#include "engine/renderer/RenderCommand.h"

namespace engine {

class GLProgram;
class GLProgramState;
class MeshCommand;
class Texture2D;

class RenderQueue {
  public:
    enum QueueGroup {
        GLOBALZ_NEG = 0,     // global order below 0, sorted ascending
        OPAQUE_3D = 1,       // 3D, not transparent, adding order
        TRANSPARENT_3D = 2,  // 3D, transparent, sorted farther first
        GLOBALZ_ZERO = 3,    // 2D at global order 0, adding order (the scene-graph order)
        GLOBALZ_POS = 4,     // global order above 0, sorted ascending
        QUEUE_COUNT = 5,
    };

    void push(RenderCommand* command);
    size_t size() const;
    void sort();
    const std::vector<RenderCommand*>& getSubQueue(QueueGroup group) const { return commands_[group]; }
    size_t getSubQueueSize(QueueGroup group) const { return commands_[group].size(); }
    // Empties the lists; their storage stays for the next frame.
    void clear();
    // Takes a command that is going out of the lists: erased, or (while the lists are walked)
    // replaced by null so they keep their length.
    void forget(RenderCommand* command, bool erase);
    void saveRenderState();
    void restoreRenderState();

  private:
    std::vector<RenderCommand*> commands_[QUEUE_COUNT];
    bool isCullEnabled_ = false;
    bool isDepthEnabled_ = false;
    GLboolean isDepthWrite_ = GL_FALSE;
};

// The pool of render queue ids handed to group commands; released ids are reused. Group
// commands retain it; its renderer is a weak link the renderer clears when it goes (after that
// it hands out no ids and takes none back).
class GroupCommandManager : public Ref {
  public:
    explicit GroupCommandManager(class Renderer* renderer);
    // 0 (the main queue, which no group uses) once the renderer is gone.
    int getGroupID();
    void releaseGroupID(int groupID);
    void detachRenderer();

  private:
    class Renderer* renderer_;  // the owner, weak
    std::vector<int> unusedIDs_;
};

class Renderer {
  public:
    static constexpr int VBO_SIZE = 65536;
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;
    static constexpr int BATCH_TRIAGCOMMAND_RESERVED_SIZE = 64;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Creates the GL buffers; nothing is drawn before this (render only empties queues).
    void initGLView();

    // Files the command into the queue on top of the group stack. Not allowed while render
    // runs (asserted in debug builds, refused with a log line otherwise).
    void addCommand(RenderCommand* command);
    void addCommand(RenderCommand* command, int renderQueueID);
    void pushGroup(int renderQueueID);
    void popGroup();
    int createRenderQueue();

    // Sorts, draws and empties every queue (only queue 0 directly; the others through their
    // group commands). Called while a frame is being drawn (from a callback), it is refused with
    // a log line and changes nothing.
    void render();
    // Empties every queue without drawing.
    void clean();
    // On, render() empties the queues without drawing and clear() clears nothing: frames no one
    // will see (the director's frames drawn on demand).
    void setDrawsNothing(bool on) { drawsNothing_ = on; }
    bool drawsNothing() const { return drawsNothing_; }
    // Clears colour and depth with the clear colour.
    void clear();
    // True from a clear until anything draws (render, or a camera's background noted with
    // noteDepthWritten) when the depth buffer was cleared to this depth: a camera's depth
    // background of that depth would write what is already there.
    bool depthClearedTo(float depth) const { return depthUntouched_ && depth == clearedDepth_; }
    void noteDepthWritten() { depthUntouched_ = false; }

    void setClearColor(const Color4F& clearColor) { clearColor_ = clearColor; }
    const Color4F& getClearColor() const { return clearColor_; }
    void setDepthTest(bool enable);
    bool getDepthTest() const { return isDepthTestFor2D_; }

    // Draw calls and vertices (or indices) submitted since the last reset.
    long getDrawnBatches() const { return drawnBatches_; }
    void addDrawnBatches(long number) { drawnBatches_ += number; }
    long getDrawnVertices() const { return drawnVertices_; }
    void addDrawnVertices(long number) { drawnVertices_ += number; }
    void clearDrawStats() {
        drawnBatches_ = 0;
        drawnVertices_ = 0;
    }

    GroupCommandManager* getGroupCommandManager() const { return groupCommandManager_; }
    bool isRendering() const { return isRendering_; }
    size_t getRenderQueueCount() const { return renderGroups_.size(); }
    const RenderQueue& getRenderQueue(int id) const { return *renderGroups_[static_cast<size_t>(id)]; }

    // The culling test of drawing nodes (size in points, transform to world).
    bool checkVisibility(const Mat4& transform, const Size& size);

    // Called by a command freed while queued: nothing reads it afterwards.
    void forgetCommand(RenderCommand* command);

  private:
    // A triangles command as it was queued: its geometry copied into the frame's arrays, its
    // material and transform copied, its program state and texture held. The renderer draws it
    // from this copy alone.
    struct QueuedTriangles {
        int firstVertex = 0;
        int vertexCount = 0;
        int firstIndex = 0;
        int indexCount = 0;
        bool copied = false;  // false: beyond the buffers' limits, refused when drawn
        uint32_t materialID = 0;
        bool skipBatching = false;
        GLuint textureID = 0;
        GLuint alphaTextureID = 0;
        BlendFunc blendType = BlendFunc::DISABLE;
        RefPtr<GLProgramState> glProgramState;
        RefPtr<Texture2D> texture;
        Mat4 modelView;
        bool hasOpaqueRect = false;
        Rect opaqueRect;
    };
    struct TriBatchToDraw {
        int queued = -1;  // the copy whose material the batch draws with
        GLsizei indicesToDraw = 0;
        GLsizei offset = 0;
        bool untinted = false;  // every vertex of every command opaque white
    };

    // Takes the renderer's copy of a command being queued, and holds what it points to.
    void takeQueuedCopy(RenderCommand* command);
    // The copy of a triangles command queued here this frame, or null.
    const QueuedTriangles* queuedCopyOf(const TrianglesCommand* cmd) const;
    void setupBuffers();
    void setupVBOAndVAO();
    void visitRenderQueue(RenderQueue& queue);
    // list and index: where a 2D command stands in its queue (an occludable custom command looks
    // at what follows it there).
    void processRenderCommand(RenderCommand* command, const std::vector<RenderCommand*>* list = nullptr,
                              size_t index = 0);
    const Rect* findOccluder(const std::vector<RenderCommand*>& list, size_t index) const;
    void drawBatchedTriangles();
    void drawMeshCommand(MeshCommand* cmd);
    void endMeshBatch();
    // Copies the queued command's vertices (transformed) and indices; true when every vertex
    // colour is opaque white.
    bool fillVerticesAndIndices(const QueuedTriangles& queued);
    // The standard sprite program's stages without the colour multiply, for batches whose vertex
    // colours are all opaque white (the product would give the texel unchanged); made at first
    // use, null when it does not build.
    GLProgram* untintedProgram();
    bool drawsUntinted(const QueuedTriangles& queued);
    void flush();
    void set2DState();

    Color4F clearColor_{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<int> commandGroupStack_;
    // Each queue on its own: a group command made while render walks a queue (from a custom
    // command) adds a queue without moving the one being walked.
    std::vector<std::unique_ptr<RenderQueue>> renderGroups_;
    bool depthUntouched_ = false;
    float clearedDepth_ = 1.0f;
    // The frame's copies of its triangles commands and their geometry, and what the other
    // commands point to: kept (with their storage) until the frame is drawn.
    std::vector<QueuedTriangles> queuedCopies_;
    std::vector<QuadVertex> queuedVertices_;
    std::vector<unsigned short> queuedIndices_;
    std::vector<RefPtr<Ref>> held_;
    std::vector<int> queuedTriangleCommands_;        // copies waiting for the next batch draw
    MeshCommand* lastBatchedMeshCommand_ = nullptr;  // the command whose mesh batch is open
    // The batch arrays (1.5 MB and 192 KB) are left unwritten when made: only their filled part is
    // ever read, so a renderer touches only the pages its batches fill.
    struct OperatorDelete {
        void operator()(void* p) const noexcept { ::operator delete(p); }
    };
    std::unique_ptr<QuadVertex[], OperatorDelete> verts_;
    std::unique_ptr<unsigned short[], OperatorDelete> indices_;
    GLuint vao_ = 0;
    GLuint buffersVBO_[2] = {0, 0};  // vertex, index
    std::vector<TriBatchToDraw> triBatchesToDraw_;
    int filledVertex_ = 0;
    int filledIndex_ = 0;
    bool glViewAssigned_ = false;
    long drawnBatches_ = 0;
    long drawnVertices_ = 0;
    bool isRendering_ = false;
    bool drawsNothing_ = false;
    RenderCommand* runningCommand_ = nullptr;  // the custom command whose function runs
    bool runningCommandFreed_ = false;         // ... and whose owner freed it meanwhile
    bool isDepthTestFor2D_ = false;
    GroupCommandManager* groupCommandManager_ = nullptr;  // owned
    RefPtr<GLProgram> untintedProgram_;
    bool untintedProgramFailed_ = false;
    std::vector<int> visitingQueues_;  // queues being drawn, outermost first
};

}  // namespace engine
