/*
 * Draws a line strip or loop of points through one shared program, in a colour kept here between
 * calls. Each draw starts with lazyInit, which fills in the program and its uniform locations, and
 * ends there if the program cannot be had. A new colour takes effect at the next draw, when the
 * uniform is uploaded.
 */
#include "engine/renderer/DrawPrimitives.h"

#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderHost.h"
#include "engine/renderer/Renderer.h"

namespace engine::DrawPrimitives {

namespace {
GLProgram* shader = nullptr;  // retained
GLint colorLocation = -1;
GLint pointSizeLocation = -1;
bool initialized = false;
Color4F color(1.0f, 1.0f, 1.0f, 1.0f);
}  // namespace

void lazyInit() {
    if (initialized)
        return;
    shader = GLProgramCache::getInstance()->getGLProgram(GLProgramCache::SHADER_NAME_POSITION_U_COLOR);
    if (!shader)
        return;
    shader->retain();
    colorLocation = shader->getUniformLocation("u_color");
    pointSizeLocation = shader->getUniformLocation("u_pointSize");
    // Set only after the program was found, so a failed lookup is tried again by the next draw.
    initialized = true;
}

void free() {
    if (shader)
        shader->release();
    shader = nullptr;
    initialized = false;
}

void drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon) {
    lazyInit();
    if (!shader)
        return;
    shader->use();
    shader->applyBuiltinUniforms();
    shader->setUniform4fv(colorLocation, &color.r, 1);
    GLStateCache::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POSITION);
    // Stride 0 means tightly packed: Vec2 must hold just two floats. GL reads poli during the draw
    // call below.
    gl::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, poli);
    gl::drawArrays(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, 0, static_cast<GLsizei>(numberOfPoints));
    if (Renderer* renderer = RenderHost::getCurrent()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(numberOfPoints);
    }
}

void setDrawColor4F(float r, float g, float b, float a) {
    color = Color4F(r, g, b, a);
}

Color4F getDrawColor() {
    return color;
}

}  // namespace engine::DrawPrimitives
