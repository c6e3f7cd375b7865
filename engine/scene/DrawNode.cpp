/*
 * Collects filled polygons, optional borders and lines as vertices in memory, and draws them with
 * OpenGL when the renderer runs the node's commands. Triangles, GL points and GL lines each have
 * their own growing array, with a count, a capacity, a vertex buffer and a dirty flag. Adding a
 * shape appends vertices and sets the flag; draw then queues one command per array that holds
 * something, and its callback sets the program and blending before drawArray uploads what changed.
 * Shapes stay until clear, so an unchanged node is drawn again without a new upload. init has to
 * succeed first, because it makes both the arrays and the GL buffers.
 */
#include "engine/scene/DrawNode.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/core/Log.h"
#include "engine/platform/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderHost.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

// Turns the vector a quarter turn counter-clockwise: (1, 0) gives (0, 1).
Vec2 perpendicular(const Vec2& v) {
    return Vec2(-v.y, v.x);
}

Vec2 normalized(Vec2 v) {
    v.normalize();
    return v;
}

// Asks for both the reported support and the loaded entry point. Set-up, drawing and destruction
// each ask again, so the answer has to stay the same over a node's life for them to agree.
bool useVAO() {
    return Configuration::getInstance()->supportsShareableVAO() &&
           gl::hasFunction(gl::Function::bindVertexArrayOES);
}

// The offsets are relative to whichever buffer is bound to GL_ARRAY_BUFFER at the time, so the
// caller binds the array's buffer first. Colours are bytes that GL scales from 0..255 to 0..1.
void pointAttributes() {
    const GLsizei stride = sizeof(V2F_C4B_T2F);
    gl::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, vertices)));
    gl::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, colors)));
    gl::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, texCoords)));
}

// Grows one array to hold count more vertices; false (array unchanged) when memory runs out.
bool grow(V2F_C4B_T2F*& buffer, int& capacity, int used, int count) {
    if (capacity >= used + count)
        return true;
    // At least doubles, so repeated small additions seldom reallocate, and a large request still
    // fits because used never exceeds capacity. With 512 slots, 500 used and 30 more wanted, it
    // grows to 1024; from an empty array, a request for 512 gives exactly 512.
    int newCapacity = capacity + std::max(capacity, count);
    // The result goes to a separate pointer because a failed realloc leaves the old block
    // allocated, and overwriting buffer would lose it.
    auto* grown = static_cast<V2F_C4B_T2F*>(std::realloc(buffer, sizeof(V2F_C4B_T2F) * newCapacity));
    if (!grown) {
        engineLog("DrawNode: out of memory for %d vertices", newCapacity);
        return false;
    }
    buffer = grown;
    capacity = newCapacity;
    return true;
}

// Creates (with vertex array objects, records) one array's buffer and attribute set-up.
void setupArray(GLuint& vao, GLuint& vbo, const V2F_C4B_T2F* data, int capacity, bool withVAO) {
    if (withVAO) {
        gl::genVertexArraysOES(1, &vao);
        GLStateCache::bindVAO(vao);
    }
    gl::genBuffers(1, &vbo);
    gl::bindBuffer(GL_ARRAY_BUFFER, vbo);
    gl::bufferData(GL_ARRAY_BUFFER, sizeof(V2F_C4B_T2F) * capacity, data, GL_STREAM_DRAW);
    // The array object records the attribute set-up together with the buffer bound above. Later
    // uploads keep the same buffer name, so this recording stays valid after the array grows.
    if (withVAO) {
        gl::enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        gl::enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        gl::enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        pointAttributes();
    }
}

// Uploads a changed array, binds its vertex set-up and draws it.
void drawArray(GLenum mode, GLuint vao, GLuint vbo, const V2F_C4B_T2F* data, int capacity, int count,
               bool& dirty) {
    bool withVAO = useVAO();
    if (dirty) {
        gl::bindBuffer(GL_ARRAY_BUFFER, vbo);
        // Sends the whole capacity and so also resizes the GL buffer after the array has grown;
        // only the first count vertices are drawn.
        gl::bufferData(GL_ARRAY_BUFFER, sizeof(V2F_C4B_T2F) * capacity, data, GL_STREAM_DRAW);
        dirty = false;
    }
    if (withVAO) {
        GLStateCache::bindVAO(vao);
    } else {
        // Without array objects the attribute pointers are shared GL state that other drawing may
        // have changed, so they are set again for each draw.
        GLStateCache::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        gl::bindBuffer(GL_ARRAY_BUFFER, vbo);
        pointAttributes();
    }
    gl::drawArrays(mode, 0, count);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    if (withVAO)
        GLStateCache::bindVAO(0);
    if (Renderer* renderer = RenderHost::getCurrent()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(count);
    }
}

}  // namespace

DrawNode* DrawNode::create(int lineWidth) {
    DrawNode* node = new (std::nothrow) DrawNode(lineWidth);
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    // Also reached with a null node, where delete does nothing.
    delete node;
    return nullptr;
}

DrawNode::DrawNode(int lineWidth) : lineWidth_(lineWidth), defaultLineWidth_(lineWidth) {}

DrawNode::~DrawNode() {
    std::free(buffer_);
    std::free(bufferGLPoint_);
    std::free(bufferGLLine_);
    for (GLuint* vbo : {&vbo_, &vboGLPoint_, &vboGLLine_}) {
        if (*vbo)
            gl::deleteBuffers(1, vbo);
    }
    if (useVAO()) {
        // Unbinds first, so the state cache is not left holding the name of an array object about
        // to be deleted.
        GLStateCache::bindVAO(0);
        for (GLuint* vao : {&vao_, &vaoGLPoint_, &vaoGLLine_}) {
            if (*vao)
                gl::deleteVertexArraysOES(1, vao);
        }
    }
}

bool DrawNode::init() {
    blendFunc_ = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithProgramName(
        GLProgramCache::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));
    ensureCapacity(512);
    ensureCapacityGLPoint(64);
    ensureCapacityGLLine(256);
    // The growth helpers return nothing, so a null array is how a failed allocation shows. Leaving
    // here happens before any GL object is made.
    if (!buffer_ || !bufferGLPoint_ || !bufferGLLine_)
        return false;
    bool withVAO = useVAO();
    setupArray(vao_, vbo_, buffer_, bufferCapacity_, withVAO);
    setupArray(vaoGLLine_, vboGLLine_, bufferGLLine_, bufferCapacityGLLine_, withVAO);
    setupArray(vaoGLPoint_, vboGLPoint_, bufferGLPoint_, bufferCapacityGLPoint_, withVAO);
    if (withVAO)
        GLStateCache::bindVAO(0);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    // The uploads above only give the buffers their size; the flags make the first draw of each
    // array send its real vertices.
    dirty_ = dirtyGLPoint_ = dirtyGLLine_ = true;
    return true;
}

// count is the number of vertices to add, not the total. A failed growth is only logged, so
// callers compare the capacity themselves before writing.
void DrawNode::ensureCapacity(int count) {
    grow(buffer_, bufferCapacity_, bufferCount_, count);
}

void DrawNode::ensureCapacityGLPoint(int count) {
    grow(bufferGLPoint_, bufferCapacityGLPoint_, bufferCountGLPoint_, count);
}

void DrawNode::ensureCapacityGLLine(int count) {
    grow(bufferGLLine_, bufferCapacityGLLine_, bufferCountGLLine_, count);
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    ensureCapacityGLLine(2);
    if (bufferCapacityGLLine_ < bufferCountGLLine_ + 2)
        return;
    Color4B c(color);
    // GL_LINES takes vertices in separate pairs, so joined lines repeat their shared point.
    bufferGLLine_[bufferCountGLLine_] = {from, c, Tex2F{0.0f, 0.0f}};
    bufferGLLine_[bufferCountGLLine_ + 1] = {to, c, Tex2F{0.0f, 0.0f}};
    bufferCountGLLine_ += 2;
    dirtyGLLine_ = true;
}

bool DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    if (!verts || count < 2) {
        engineLog("DrawNode::drawPolygon: a polygon needs at least 2 vertices, got %d", verts ? count : 0);
        return false;
    }
    bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    // Sizes fill and border together: 3 * (count - 2) fill vertices plus 6 per edge make 9 * count
    // - 6. A bordered square has 3 * 4 - 2 = 10 triangles, so 30 vertices: 6 of fill and 24 of
    // border.
    int triangleCount = 3 * count - 2;
    int vertexCount = 3 * triangleCount;
    int added = outline ? vertexCount : 3 * (count - 2);
    ensureCapacity(added);
    if (bufferCapacity_ < bufferCount_ + added)
        return false;

    // Taken only after the growth, which may have moved the array.
    V2F_C4B_T2F* cursor = buffer_ + bufferCount_;
    Color4B fill(fillColor);
    // A fan around the first vertex, which fills convex polygons correctly. Two vertices give no
    // fill, only the border if there is one.
    for (int i = 0; i < count - 2; ++i) {
        *cursor++ = {verts[0], fill, Tex2F{0.0f, 0.0f}};
        *cursor++ = {verts[i + 1], fill, Tex2F{0.0f, 0.0f}};
        *cursor++ = {verts[i + 2], fill, Tex2F{0.0f, 0.0f}};
    }

    if (outline) {
        struct Extrude {
            Vec2 offset;
            Vec2 n;
        };
        std::vector<Extrude> extrude(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            Vec2 v0 = verts[(i - 1 + count) % count];
            Vec2 v1 = verts[i];
            Vec2 v2 = verts[(i + 1) % count];
            Vec2 n1 = normalized(perpendicular(v1 - v0));
            Vec2 n2 = normalized(perpendicular(v2 - v1));
            // The miter (n1 + n2) / (1 + n1.n2) moves both adjoining edges out by exactly one
            // unit. At a right angle with normals (0, 1) and (-1, 0) the dot product is 0, so the
            // offset is (-1, 1), about 1.41 long. The sharper the corner, the longer the offset.
            float denominator = n1.dot(n2) + 1.0f;
            // An edge that doubles back has no miter (the two normals cancel): square it off along
            // the incoming edge's normal instead of dividing by zero.
            Vec2 offset = std::fabs(denominator) < 1e-6f ? n1 : (n1 + n2) * (1.0f / denominator);
            extrude[static_cast<size_t>(i)] = {offset, n2};
        }
        Color4B border(borderColor);
        for (int i = 0; i < count; ++i) {
            int j = (i + 1) % count;
            Vec2 v0 = verts[i];
            Vec2 v1 = verts[j];
            Vec2 n0 = extrude[static_cast<size_t>(i)].n;
            Vec2 offset0 = extrude[static_cast<size_t>(i)].offset;
            Vec2 offset1 = extrude[static_cast<size_t>(j)].offset;
            // The border reaches borderWidth to each side of the edge, so the band is twice that
            // wide. Which side is called inner depends on the winding, but the area covered is the
            // same.
            Vec2 inner0 = v0 - offset0 * borderWidth;
            Vec2 inner1 = v1 - offset1 * borderWidth;
            Vec2 outer0 = v0 + offset0 * borderWidth;
            Vec2 outer1 = v1 + offset1 * borderWidth;
            // The coordinates run from one unit normal to its opposite across the band, passing
            // through zero on the edge itself.
            Tex2F inward{-n0.x, -n0.y};
            Tex2F outward{n0.x, n0.y};
            *cursor++ = {inner0, border, inward};
            *cursor++ = {inner1, border, inward};
            *cursor++ = {outer1, border, outward};
            *cursor++ = {inner0, border, inward};
            *cursor++ = {outer0, border, outward};
            *cursor++ = {outer1, border, outward};
        }
    }
    bufferCount_ += added;
    dirty_ = true;
    Director::setNeedsRedraw();
    return true;
}

// Keeps the allocated arrays for reuse; with the counts at zero, draw queues nothing.
void DrawNode::clear() {
    Director::setNeedsRedraw();
    bufferCount_ = 0;
    dirty_ = true;
    bufferCountGLLine_ = 0;
    dirtyGLLine_ = true;
    bufferCountGLPoint_ = 0;
    dirtyGLPoint_ = true;
    lineWidth_ = defaultLineWidth_;
}

// The renderer gets pointers to commands that are members of this node, so the node must outlive
// their execution.
void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer)
        return;
    // The callbacks read these, so they capture only the node (no allocation per frame).
    drawTransform_ = transform;
    drawFlags_ = flags;
    if (bufferCount_) {
        customCommand_.init(globalZOrder_, transform, flags);
        customCommand_.func = [this] { onDraw(drawTransform_, drawFlags_); };
        renderer->addCommand(&customCommand_);
    }
    if (bufferCountGLPoint_) {
        customCommandGLPoint_.init(globalZOrder_, transform, flags);
        customCommandGLPoint_.func = [this] { onDrawGLPoint(drawTransform_, drawFlags_); };
        renderer->addCommand(&customCommandGLPoint_);
    }
    if (bufferCountGLLine_) {
        customCommandGLLine_.init(globalZOrder_, transform, flags);
        customCommandGLLine_.func = [this] { onDrawGLLine(drawTransform_, drawFlags_); };
        renderer->addCommand(&customCommandGLLine_);
    }
}

// Polygons use the node's own program state, while lines and points look their programs up by
// name; replacing the state therefore changes only the polygons.
void DrawNode::onDraw(const Mat4& transform, uint32_t) {
    if (!glProgramState_)
        return;
    glProgramState_->apply(transform);
    GLStateCache::blendFunc(blendFunc_.src, blendFunc_.dst);
    drawArray(GL_TRIANGLES, vao_, vbo_, buffer_, bufferCapacity_, bufferCount_, dirty_);
}

void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(
        GLProgramCache::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    // Leaving before drawArray keeps the dirty flag set, so the vertices are still uploaded once a
    // program is found.
    if (!program)
        return;
    program->use();
    program->applyBuiltinUniforms(transform);
    GLStateCache::blendFunc(blendFunc_.src, blendFunc_.dst);
    // The width is GL state set once for the whole array, so all lines of the node share it.
    gl::lineWidth(static_cast<GLfloat>(lineWidth_));
    drawArray(GL_LINES, vaoGLLine_, vboGLLine_, bufferGLLine_, bufferCapacityGLLine_, bufferCountGLLine_,
              dirtyGLLine_);
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(
        GLProgramCache::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE);
    if (!program)
        return;
    program->use();
    program->applyBuiltinUniforms(transform);
    GLStateCache::blendFunc(blendFunc_.src, blendFunc_.dst);
    drawArray(GL_POINTS, vaoGLPoint_, vboGLPoint_, bufferGLPoint_, bufferCapacityGLPoint_,
              bufferCountGLPoint_, dirtyGLPoint_);
}

}  // namespace engine
