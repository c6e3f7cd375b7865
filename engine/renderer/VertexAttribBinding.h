// VertexAttribBinding: ties the vertex layout of one mesh (its index data and vertex data) to one
// program state. The attribute pointers are worked out once; where vertex array objects exist the
// whole set-up is recorded in one and replayed with a single bind. Bindings are shared: asking
// again for the same (mesh index data, program state) pair gives the live binding. A binding
// retains its index data and program state; the list of live bindings retains nothing.
// GL thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/renderer/GLProgramState.h"

namespace engine {

class MeshIndexData;

class VertexAttribBinding : public Ref {
  public:
    // The live binding of the pair, or a new autoreleased one; null when either is missing, the
    // mesh has no buffers or the device reports no vertex attributes.
    static VertexAttribBinding* create(MeshIndexData* meshIndexData, GLProgramState* glProgramState);
    // Fills the table of attribute names by semantic (a_position ... a_binormal).
    static void initAttributeNames();
    static const std::string& getAttributeName(int semantic);
    // Tests only: the device's attribute count is asked again at the next binding.
    static void resetMaxVertexAttribs() { maxVertexAttribs_ = 0; }
    static size_t getLiveBindingCount();

    ~VertexAttribBinding() override;

    bool init(MeshIndexData* meshIndexData, GLProgramState* glProgramState);
    void bind();
    void unbind();
    uint32_t getVertexAttribsFlags() const { return vertexAttribsFlags_; }
    GLuint getVAO() const { return vao_; }
    // The binding's value of a program attribute, or null.
    const GLProgramState::VertexAttribValue* getVertexAttribValue(const std::string& name) const;

  protected:
    VertexAttribBinding() = default;
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, GLvoid* pointer);

    // Looks the attribute records up again after the program was relinked in place (and records
    // the vertex array again).
    void syncWithProgram();
    void recordVertexArray();

    GLuint vao_ = 0;
    uint32_t linkGeneration_ = 0;               // of the program's records the values point into
    MeshIndexData* meshIndexData_ = nullptr;    // retained
    GLProgramState* glProgramState_ = nullptr;  // retained
    std::unordered_map<std::string, GLProgramState::VertexAttribValue> attributes_;
    uint32_t vertexAttribsFlags_ = 0;

    static inline GLint maxVertexAttribs_ = 0;
};

}  // namespace engine
