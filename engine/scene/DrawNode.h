// DrawNode: accumulates simple geometry (triangles from filled polygons with borders, lines,
// points) in three growable vertex arrays and draws each non-empty array with one custom render
// command per frame; clear() starts over. Each array is uploaded to its GL buffer only in the
// frame after it changed. The node owns its arrays and GL buffers. Main (GL) thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/RendererTypes.h"
#include "engine/scene/Node.h"

namespace engine {

// The 20-byte vertex of the draw node: position (2 floats), colour (4 bytes), texture
// coordinates (2 floats; the edge normal of a border).
struct V2F_C4B_T2F {
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};
static_assert(sizeof(V2F_C4B_T2F) == 20, "the draw node's GL vertex layout");

class DrawNode : public Node {
  public:
    static constexpr int kDefaultLineWidth = 2;

    static DrawNode* create(int lineWidth = kDefaultLineWidth);

    explicit DrawNode(int lineWidth = kDefaultLineWidth);
    ~DrawNode() override;

    bool init() override;
    // Queues at most three commands: triangles, points, lines (only the non-empty ones).
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    virtual void onDraw(const Mat4& transform, uint32_t flags);
    virtual void onDrawGLLine(const Mat4& transform, uint32_t flags);
    virtual void onDrawGLPoint(const Mat4& transform, uint32_t flags);

    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    // A filled fan with an optional border (drawn when the width and the border's alpha are above
    // 0). Fewer than 2 vertices are refused (false, with a log line).
    bool drawPolygon(const Vec2* vertices, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    // Empties the three arrays (capacities and GL objects stay) and restores the line width.
    void clear();

    void setLineWidth(int lineWidth) { lineWidth_ = lineWidth; }
    int getLineWidth() const { return lineWidth_; }
    const BlendFunc& getBlendFunc() const { return blendFunc_; }
    void setBlendFunc(const BlendFunc& blendFunc) { blendFunc_ = blendFunc; }

    int getTriangleVertexCount() const { return bufferCount_; }
    int getTriangleCapacity() const { return bufferCapacity_; }
    int getLineVertexCount() const { return bufferCountGLLine_; }
    int getLineCapacity() const { return bufferCapacityGLLine_; }
    int getPointVertexCount() const { return bufferCountGLPoint_; }
    int getPointCapacity() const { return bufferCapacityGLPoint_; }
    const V2F_C4B_T2F* getTriangleVertices() const { return buffer_; }

  protected:
    // Room for count more vertices: the capacity grows by the larger of count and itself.
    void ensureCapacity(int count);
    void ensureCapacityGLPoint(int count);
    void ensureCapacityGLLine(int count);

    GLuint vao_ = 0;
    GLuint vbo_ = 0;
    GLuint vaoGLPoint_ = 0;
    GLuint vboGLPoint_ = 0;
    GLuint vaoGLLine_ = 0;
    GLuint vboGLLine_ = 0;
    int bufferCapacity_ = 0;
    int bufferCount_ = 0;
    V2F_C4B_T2F* buffer_ = nullptr;
    int bufferCapacityGLPoint_ = 0;
    int bufferCountGLPoint_ = 0;
    V2F_C4B_T2F* bufferGLPoint_ = nullptr;
    Color4F pointColor_;
    int pointSize_ = 0;
    int bufferCapacityGLLine_ = 0;
    int bufferCountGLLine_ = 0;
    V2F_C4B_T2F* bufferGLLine_ = nullptr;
    BlendFunc blendFunc_ = BlendFunc::ALPHA_PREMULTIPLIED;
    CustomCommand customCommand_;
    CustomCommand customCommandGLPoint_;
    CustomCommand customCommandGLLine_;
    Mat4 drawTransform_;  // of the frame being drawn
    uint32_t drawFlags_ = 0;
    bool dirty_ = false;
    bool dirtyGLPoint_ = false;
    bool dirtyGLLine_ = false;
    int lineWidth_ = kDefaultLineWidth;
    int defaultLineWidth_ = kDefaultLineWidth;
};

}  // namespace engine
