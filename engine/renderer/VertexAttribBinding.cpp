/*
 * Works out, once per pair of mesh index data and program state, where each program attribute
 * finds its bytes in the vertex buffer, and sets that up again before drawing. create searches a
 * shared list before building; init fills a table of attribute values and a bit mask of locations,
 * which bind either replays through a recorded vertex array or applies one by one. The values
 * point into the program's own attribute records, so bind first compares link generations and
 * refreshes them after a relink. The destructor takes the binding off the list.
 */
#include "engine/renderer/VertexAttribBinding.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLHelpers.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MeshVertexData.h"

namespace engine {

namespace {

// Built on first use. The entries are raw pointers, so the destructor has to remove its own, or
// create would hand out a dangling pointer.
std::vector<VertexAttribBinding*>& liveBindings() {
    static std::vector<VertexAttribBinding*> bindings;  // not retained
    return bindings;
}

std::string* attributeNames() {
    static std::string names[GLProgram::VERTEX_ATTRIB_MAX];
    return names;
}

}  // namespace

void VertexAttribBinding::initAttributeNames() {
    std::string* names = attributeNames();
    // The name in slot 0 serves as the mark that the table is filled, so repeated calls cost one
    // test.
    if (!names[0].empty())
        return;
    names[GLProgram::VERTEX_ATTRIB_POSITION] = GLProgram::ATTRIBUTE_NAME_POSITION;
    names[GLProgram::VERTEX_ATTRIB_COLOR] = GLProgram::ATTRIBUTE_NAME_COLOR;
    names[GLProgram::VERTEX_ATTRIB_TEX_COORD] = GLProgram::ATTRIBUTE_NAME_TEX_COORD;
    names[GLProgram::VERTEX_ATTRIB_TEX_COORD1] = GLProgram::ATTRIBUTE_NAME_TEX_COORD1;
    names[GLProgram::VERTEX_ATTRIB_TEX_COORD2] = GLProgram::ATTRIBUTE_NAME_TEX_COORD2;
    names[GLProgram::VERTEX_ATTRIB_TEX_COORD3] = GLProgram::ATTRIBUTE_NAME_TEX_COORD3;
    names[GLProgram::VERTEX_ATTRIB_NORMAL] = GLProgram::ATTRIBUTE_NAME_NORMAL;
    names[GLProgram::VERTEX_ATTRIB_BLEND_WEIGHT] = GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT;
    names[GLProgram::VERTEX_ATTRIB_BLEND_INDEX] = GLProgram::ATTRIBUTE_NAME_BLEND_INDEX;
    names[GLProgram::VERTEX_ATTRIB_TANGENT] = GLProgram::ATTRIBUTE_NAME_TANGENT;
    names[GLProgram::VERTEX_ATTRIB_BINORMAL] = GLProgram::ATTRIBUTE_NAME_BINORMAL;
}

// Fills the table on first need. A semantic outside the table gives an empty name, which
// setVertexAttribPointer ignores.
const std::string& VertexAttribBinding::getAttributeName(int semantic) {
    static const std::string none;
    initAttributeNames();
    if (semantic < 0 || semantic >= GLProgram::VERTEX_ATTRIB_MAX)
        return none;
    return attributeNames()[semantic];
}

size_t VertexAttribBinding::getLiveBindingCount() {
    return liveBindings().size();
}

VertexAttribBinding* VertexAttribBinding::create(MeshIndexData* meshIndexData,
                                                 GLProgramState* glProgramState) {
    if (!meshIndexData || !glProgramState)
        return nullptr;
    // A hit is returned without an extra retain, so a caller that wants to keep it must retain it
    // itself.
    for (VertexAttribBinding* binding : liveBindings()) {
        if (binding->meshIndexData_ == meshIndexData && binding->glProgramState_ == glProgramState)
            return binding;
    }
    auto* binding = new (std::nothrow) VertexAttribBinding();
    if (!binding)
        return nullptr;
    if (!binding->init(meshIndexData, glProgramState)) {
        binding->release();
        return nullptr;
    }
    binding->autorelease();
    // Listed only after init succeeded, so a half-built binding is not found by a later create.
    liveBindings().push_back(binding);
    return binding;
}

VertexAttribBinding::~VertexAttribBinding() {
    auto& live = liveBindings();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (meshIndexData_)
        meshIndexData_->release();
    if (glProgramState_)
        glProgramState_->release();
    attributes_.clear();
    if (vao_) {
        // Leave the cache naming no deleted array: a later array may get the same name.
        GLStateCache::bindVAO(0);
        gl::deleteVertexArraysOES(1, &vao_);
        vao_ = 0;
    }
}

bool VertexAttribBinding::init(MeshIndexData* meshIndexData, GLProgramState* glProgramState) {
    if (!meshIndexData || !glProgramState || !glProgramState->getGLProgram())
        return false;
    // A mesh without its buffers (an empty index list makes none) has nothing to bind.
    const MeshVertexData* vertexData = meshIndexData->getMeshVertexData();
    if (!vertexData || !vertexData->getVertexBuffer() || !meshIndexData->getIndexBuffer())
        return false;
    // The answer is shared by all bindings, so the device is asked once. A count of zero or less
    // is stored as 0, which makes the next init ask again.
    if (maxVertexAttribs_ == 0) {
        GLint count = 0;
        gl::getIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
        maxVertexAttribs_ = count;
        if (maxVertexAttribs_ <= 0) {
            maxVertexAttribs_ = 0;
            return false;
        }
    }
    meshIndexData_ = meshIndexData;
    meshIndexData_->retain();
    glProgramState_ = glProgramState;
    glProgramState_->retain();

    attributes_.max_load_factor(1.0f);
    // The generation is stored together with pointers to the program's records, so syncWithProgram
    // can tell when those pointers are out of date.
    linkGeneration_ = glProgramState->getGLProgram()->getLinkGeneration();
    for (const auto& [name, record] : glProgramState->getGLProgram()->getVertexAttribs())
        attributes_.emplace(name, GLProgramState::VertexAttribValue(&record));
    vertexAttribsFlags_ = 0;

    const GLsizei stride = vertexData->getVertexBuffer()->getSizePerVertex();
    // Attributes lie one after another in each vertex: sizes of 12, 4 and 8 bytes give offsets 0,
    // 12 and 16. With a vertex buffer bound, GL reads the pointer argument as such a byte offset.
    intptr_t offset = 0;
    for (const MeshVertexAttrib& attrib : vertexData->getMeshVertexAttribs()) {
        // An attribute the program lacks is skipped, but still takes its room in the vertex.
        setVertexAttribPointer(getAttributeName(attrib.vertexAttrib), attrib.size, attrib.type, GL_FALSE,
                               stride, reinterpret_cast<GLvoid*>(offset));
        offset += attrib.attribSizeBytes;
    }

    if (detail::useVAO()) {
        gl::bindBuffer(GL_ARRAY_BUFFER, 0);
        gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl::genVertexArraysOES(1, &vao_);
        recordVertexArray();
    }
    return true;
}

// The array buffer has to be bound before the values are applied, since GL stores the current one
// with each attribute pointer. The element buffer binding belongs to the vertex array itself, so
// it is made while that array is bound.
void VertexAttribBinding::recordVertexArray() {
    GLStateCache::bindVAO(vao_);
    gl::bindBuffer(GL_ARRAY_BUFFER, meshIndexData_->getVertexBuffer()->getVBO());
    for (int i = 0; i < GLStateCache::MAX_ATTRIBUTES; ++i) {
        if (vertexAttribsFlags_ & (1u << i))
            gl::enableVertexAttribArray(static_cast<GLuint>(i));
    }
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIndexData_->getIndexBuffer()->getVBO());
    for (auto& [name, value] : attributes_)
        value.apply();
    // Back to array 0, so that later element buffer binds do not alter the recorded one.
    GLStateCache::bindVAO(0);
}

void VertexAttribBinding::syncWithProgram() {
    GLProgram* program = glProgramState_ ? glProgramState_->getGLProgram() : nullptr;
    if (!program || program->getLinkGeneration() == linkGeneration_)
        return;
    linkGeneration_ = program->getLinkGeneration();
    // Relinking may move attributes to other locations, so the mask is rebuilt from nothing. A
    // value whose name is gone from the program is disabled and adds no bit.
    vertexAttribsFlags_ = 0;
    for (auto& [name, value] : attributes_) {
        value.vertexAttrib_ = program->getVertexAttrib(name);
        if (!value.vertexAttrib_)
            value.enabled_ = false;
        else if (value.enabled_ &&
                 value.vertexAttrib_->index < static_cast<GLuint>(GLStateCache::MAX_ATTRIBUTES))
            vertexAttribsFlags_ |= 1u << value.vertexAttrib_->index;
    }
    if (vao_) {
        // The old array enabled attributes by the old records: record a fresh one.
        GLStateCache::bindVAO(0);
        gl::deleteVertexArraysOES(1, &vao_);
        vao_ = 0;
        gl::genVertexArraysOES(1, &vao_);
        recordVertexArray();
    }
}

void VertexAttribBinding::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                                 GLboolean normalized, GLsizei stride, GLvoid* pointer) {
    auto it = attributes_.find(name);
    if (name.empty() || it == attributes_.end() || !it->second.getVertexAttrib())
        return;
    it->second.setPointer(size, type, normalized, stride, pointer);
    const GLuint location = it->second.getVertexAttrib()->index;
    // One bit per location: attributes at 0 and 2 give 1 | 4 = 5. A location at or past
    // MAX_ATTRIBUTES gets no bit.
    if (location < static_cast<GLuint>(GLStateCache::MAX_ATTRIBUTES))
        vertexAttribsFlags_ |= 1u << location;
}

const GLProgramState::VertexAttribValue* VertexAttribBinding::getVertexAttribValue(
    const std::string& name) const {
    auto it = attributes_.find(name);
    return it == attributes_.end() ? nullptr : &it->second;
}

void VertexAttribBinding::bind() {
    // Has to come before vao_ and the values are read, as a relink replaces both.
    syncWithProgram();
    if (vao_) {
        GLStateCache::bindVAO(vao_);
        return;
    }
    // Attributes first: that step makes vertex array 0 current, which owns the element binding.
    GLStateCache::enableVertexAttribs(vertexAttribsFlags_);
    gl::bindBuffer(GL_ARRAY_BUFFER, meshIndexData_->getVertexBuffer()->getVBO());
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIndexData_->getIndexBuffer()->getVBO());
    for (auto& [name, value] : attributes_)
        value.apply();
}

void VertexAttribBinding::unbind() {
    if (vao_) {
        GLStateCache::bindVAO(0);
        return;
    }
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace engine
