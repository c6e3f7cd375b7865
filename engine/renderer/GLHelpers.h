// Small GL helpers shared by the renderer's sources (internal to engine/renderer).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/platform/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/RendererTypes.h"

namespace engine::detail {

// Vertex array objects when the configuration reports them and the driver gave the entry.
inline bool useVAO() {
    return Configuration::getInstance()->supportsShareableVAO() &&
           gl::hasFunction(gl::Function::bindVertexArrayOES);
}

inline bool useMapBuffer() {
    return Configuration::getInstance()->supportsMapBuffer() && gl::hasFunction(gl::Function::mapBufferOES);
}

// Points attributes 0, 1, 2 at the QuadVertex layout starting at base (a buffer offset when
// an array buffer is bound, else client memory). The addresses are summed as integers: a bound
// buffer's base is null, and adding an offset to a null pointer is undefined.
inline void setQuadVertexPointers(const void* base = nullptr) {
    const auto at = [b = reinterpret_cast<uintptr_t>(base)](size_t offset) {
        return reinterpret_cast<const void*>(b + offset);
    };
    gl::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                            at(offsetof(QuadVertex, vertices)));
    gl::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                            at(offsetof(QuadVertex, colors)));
    gl::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                            at(offsetof(QuadVertex, texCoords)));
}

}  // namespace engine::detail
