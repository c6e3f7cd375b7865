/*
 * Stores the uniform values, texture units and vertex attribute pointers that go with one
 * GLProgram and sends them to GL when the state is applied. The setters only record a value; apply
 * then puts the program in use, sets the attributes and sends the uniforms, choosing each GL call
 * from the type in the uniform's record. Those records belong to the program, so setters and apply
 * methods first run updateUniformsAndAttributes, which compares link generations and carries the
 * values over by name after a relink. GLProgramStateCache hands out one shared state per program,
 * while create and clone give separate ones.
 */
#include "engine/renderer/GLProgramState.h"

#include <cstring>
#include <new>

#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"

namespace engine {

// --- UniformValue -----------------------------------------------------------------------

GLProgramState::UniformValue::UniformValue(const GLProgram::UniformRecord* uniform, GLProgram* program)
    : uniform_(uniform), glprogram_(program) {}

// Goes through operator= so that the pointer into a copied array is corrected in one place.
GLProgramState::UniformValue::UniformValue(const UniformValue& other) {
    *this = other;
}

// Gives this value its own callable and its own copied array. An address set through setFloatv is
// still the caller's memory, and both values then read the same array.
GLProgramState::UniformValue& GLProgramState::UniformValue::operator=(const UniformValue& other) {
    if (this == &other)
        return *this;
    uniform_ = other.uniform_;
    glprogram_ = other.glprogram_;
    type_ = other.type_;
    // Copies the raw storage whichever member is in use, so type_ need not be examined here.
    std::memcpy(&value_, &other.value_, sizeof(value_));
    // A copy of its own, as a copied state's callable state (a mutable lambda) is its own.
    callback_ = other.callback_ ? std::make_shared<const Callback>(*other.callback_) : nullptr;
    // A copied array too, pointed at in this value's own copy.
    copied_ = other.copied_;
    pointsAtCopy_ = other.pointsAtCopy_;
    // The memcpy brought over the address of the other value's array, which may be freed before
    // this one; aim at the own copy instead.
    if (pointsAtCopy_)
        value_.floatv.pointer = copied_.data();
    return *this;
}

GLProgramState::UniformValue::~UniformValue() {
    clearCallback();
}

// The value setters call this before storing. It turns a callback value into a plain one but
// leaves a POINTER value's type alone, so each setter must still assign type_ itself. The contents
// of copied_ stay allocated; only the flag that says they are in use is dropped.
void GLProgramState::UniformValue::clearCallback() {
    callback_.reset();
    if (type_ == Type::CALLBACK_FN)
        type_ = Type::VALUE;
    pointsAtCopy_ = false;
}

// The program must already be in use, because glUniform calls act on the current program. type_
// says where the value is kept, and the GL type in the uniform's record says how to send it. A
// value without a record or program sends nothing.
void GLProgramState::UniformValue::apply() {
    if (!uniform_ || !glprogram_)
        return;
    switch (type_) {
        case Type::CALLBACK_FN: {
            // The callback may set this uniform again or replace its state (freeing this value):
            // it runs from a held copy, and nothing here is read after it.
            const std::shared_ptr<const Callback> callback = callback_;
            if (callback)
                (*callback)(glprogram_, uniform_);
            return;
        }
        // The size counts elements of the uniform's type, not floats: a GL_FLOAT_VEC3 uniform with
        // size 2 reads 6 floats from the pointer. Types outside these four, matrices included, are
        // not sent from a pointer.
        case Type::POINTER: {
            const float* p = value_.floatv.pointer;
            unsigned int n = static_cast<unsigned int>(value_.floatv.size);
            switch (uniform_->type) {
                case GL_FLOAT:
                    glprogram_->setUniform1fv(uniform_->location, p, n);
                    break;
                case GL_FLOAT_VEC2:
                    glprogram_->setUniform2fv(uniform_->location, p, n);
                    break;
                case GL_FLOAT_VEC3:
                    glprogram_->setUniform3fv(uniform_->location, p, n);
                    break;
                case GL_FLOAT_VEC4:
                    glprogram_->setUniform4fv(uniform_->location, p, n);
                    break;
                default:
                    break;
            }
            return;
        }
        case Type::VALUE:
            break;
    }
    GLint location = uniform_->location;
    // The uniform's declared type decides which member is read, with no conversion. The caller
    // must therefore use the matching setter: setInt on a GL_FLOAT uniform does not send the
    // integer as a float.
    switch (uniform_->type) {
        case GL_INT:
            glprogram_->setUniform1i(location, value_.intValue);
            break;
        case GL_FLOAT:
            glprogram_->setUniform1f(location, value_.floatValue);
            break;
        case GL_FLOAT_VEC2:
            glprogram_->setUniform2f(location, value_.v2Value[0], value_.v2Value[1]);
            break;
        case GL_FLOAT_VEC3:
            glprogram_->setUniform3f(location, value_.v3Value[0], value_.v3Value[1], value_.v3Value[2]);
            break;
        case GL_FLOAT_VEC4:
            glprogram_->setUniform4f(location, value_.v4Value[0], value_.v4Value[1], value_.v4Value[2],
                                     value_.v4Value[3]);
            break;
        case GL_FLOAT_MAT4:
            glprogram_->setUniformMatrix4fv(location, value_.matrixValue, 1);
            break;
        // A sampler uniform holds just a unit number, so the texture must be bound to that unit as
        // well. The bind is requested on each apply, since draws with other states may have put
        // another texture there.
        case GL_SAMPLER_2D:
            glprogram_->setUniform1i(location, static_cast<GLint>(value_.tex.textureUnit));
            GLStateCache::bindTexture2DN(value_.tex.textureUnit, value_.tex.textureId);
            break;
        case GL_SAMPLER_CUBE:
            glprogram_->setUniform1i(location, static_cast<GLint>(value_.tex.textureUnit));
            GLStateCache::bindTextureN(value_.tex.textureUnit, value_.tex.textureId, GL_TEXTURE_CUBE_MAP);
            break;
        default:
            break;
    }
}

void GLProgramState::UniformValue::setFloat(float value) {
    clearCallback();
    value_.floatValue = value;
    // Needed although clearCallback ran: that call resets only the callback type, and a value last
    // set from a pointer would otherwise still be read as one.
    type_ = Type::VALUE;
}

void GLProgramState::UniformValue::setInt(int value) {
    clearCallback();
    value_.intValue = value;
    type_ = Type::VALUE;
}

void GLProgramState::UniformValue::setVec2(const Vec2& value) {
    clearCallback();
    value_.v2Value[0] = value.x;
    value_.v2Value[1] = value.y;
    type_ = Type::VALUE;
}

void GLProgramState::UniformValue::setVec3(const Vec3& value) {
    clearCallback();
    value_.v3Value[0] = value.x;
    value_.v3Value[1] = value.y;
    value_.v3Value[2] = value.z;
    type_ = Type::VALUE;
}

void GLProgramState::UniformValue::setVec4(const Vec4& value) {
    clearCallback();
    value_.v4Value[0] = value.x;
    value_.v4Value[1] = value.y;
    value_.v4Value[2] = value.z;
    value_.v4Value[3] = value.w;
    type_ = Type::VALUE;
}

// Copies the matrix elements, so the caller's matrix may change or go away before the value is
// applied.
void GLProgramState::UniformValue::setMat4(const Mat4& value) {
    clearCallback();
    std::memcpy(value_.matrixValue, value.m, sizeof(value_.matrixValue));
    type_ = Type::VALUE;
}

// Keeps the address only. The array must stay alive until the value has been applied for the last
// time or set again, and changes made to it show up at the next apply.
void GLProgramState::UniformValue::setFloatv(long size, const float* pointer) {
    clearCallback();
    value_.floatv.pointer = pointer;
    value_.floatv.size = static_cast<GLsizei>(size);
    type_ = Type::POINTER;
}

// Copies size times components floats and then points at the copy, so the caller's array may be
// temporary. With size 2 and components 3, count is 6 and setFloatv gets 6 / 3 = 2 elements. A
// null array or a size of zero or less gives an empty copy with size 0. components must not be
// zero, since it is a divisor.
void GLProgramState::UniformValue::setFloatvCopied(long size, const float* values, int components) {
    const size_t count = size > 0 && values ? static_cast<size_t>(size) * static_cast<size_t>(components) : 0;
    copied_.assign(values, values + count);
    setFloatv(static_cast<long>(count / static_cast<size_t>(components)), copied_.data());
    // Must follow setFloatv, whose clearCallback switches this flag off. Without it, a copy of
    // this value would keep pointing into this value's array.
    pointsAtCopy_ = true;
}

// Relies on Vec3 being three floats with no padding. The size counts vectors, so 4 vectors cover
// 12 floats, and the array stays the caller's as in setFloatv.
void GLProgramState::UniformValue::setVec3v(long size, const Vec3* pointer) {
    setFloatv(size, reinterpret_cast<const float*>(pointer));
}

void GLProgramState::UniformValue::setVec4v(long size, const Vec4* pointer) {
    setFloatv(size, reinterpret_cast<const float*>(pointer));
}

// Only the GL name and unit are kept, and no reference is taken, so the texture must still exist
// when the value is applied.
void GLProgramState::UniformValue::setTexture(GLuint textureId, GLuint textureUnit) {
    clearCallback();
    value_.tex.textureId = textureId;
    value_.tex.textureUnit = textureUnit;
    type_ = Type::VALUE;
}

// Makes a new shared object instead of assigning into the old one. A callback that replaces itself
// while apply is running it therefore stays intact until it returns.
void GLProgramState::UniformValue::setCallback(const Callback& callback) {
    pointsAtCopy_ = false;
    callback_ = std::make_shared<const Callback>(callback);
    type_ = Type::CALLBACK_FN;
}

// --- VertexAttribValue ------------------------------------------------------------------

GLProgramState::VertexAttribValue::VertexAttribValue(const GLProgram::AttributeRecord* vertexAttrib)
    : vertexAttrib_(vertexAttrib) {}

GLProgramState::VertexAttribValue::VertexAttribValue(const VertexAttribValue& other) {
    *this = other;
}

// The callable is duplicated, but the address in pointer_ is shared: both values read the same
// vertex data.
GLProgramState::VertexAttribValue& GLProgramState::VertexAttribValue::operator=(
    const VertexAttribValue& other) {
    if (this == &other)
        return *this;
    callback_ = other.callback_ ? std::make_shared<const Callback>(*other.callback_) : nullptr;
    vertexAttrib_ = other.vertexAttrib_;
    useCallback_ = other.useCallback_;
    enabled_ = other.enabled_;
    pointer_ = other.pointer_;
    return *this;
}

GLProgramState::VertexAttribValue::~VertexAttribValue() = default;

// Replaces a callback by switching useCallback_ off; the old callable stays stored but is not run.
// As in GL, the pointer is an offset when a vertex buffer is bound at the time of apply, otherwise
// an address that must still be valid then.
void GLProgramState::VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized,
                                                   GLsizei stride, const GLvoid* pointer) {
    pointer_ = Pointer{size, type, normalized, stride, pointer};
    useCallback_ = false;
    enabled_ = true;
}

void GLProgramState::VertexAttribValue::setCallback(const Callback& callback) {
    callback_ = std::make_shared<const Callback>(callback);
    useCallback_ = true;
    enabled_ = true;
}

// An attribute that was never set stays disabled and leaves GL's pointer for its location
// untouched. The same holds for one the program does not have, whose record is null.
void GLProgramState::VertexAttribValue::apply() {
    if (!enabled_ || !vertexAttrib_)
        return;
    if (useCallback_ && callback_) {
        // As for uniforms: a held copy runs, and nothing here is read after it.
        const std::shared_ptr<const Callback> callback = callback_;
        (*callback)(vertexAttrib_);
    } else {
        gl::vertexAttribPointer(vertexAttrib_->index, pointer_.size, pointer_.type, pointer_.normalized,
                                pointer_.stride, pointer_.pointer);
    }
}

// --- GLProgramState ---------------------------------------------------------------------

GLProgramState* GLProgramState::create(GLProgram* glprogram) {
    // The state is separate from the shared one in GLProgramStateCache, and it is autoreleased, so
    // a caller who keeps it must retain it. A null program makes init fail and the result null.
    GLProgramState* state = new (std::nothrow) GLProgramState();
    if (state && state->init(glprogram)) {
        state->autorelease();
        return state;
    }
    delete state;
    return nullptr;
}

// Everyone who asks for this program gets the same state, so a uniform set through one user is
// seen by the others. Use create or clone for values of one's own.
GLProgramState* GLProgramState::getOrCreateWithProgram(GLProgram* glprogram) {
    return GLProgramStateCache::getInstance()->getGLProgramState(glprogram);
}

// An unknown name gives null. The first request for a built-in name compiles its program here,
// which takes time.
GLProgramState* GLProgramState::getOrCreateWithProgramName(const std::string& glProgramName) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(glProgramName);
    return program ? getOrCreateWithProgram(program) : nullptr;
}

// When the texture has an alpha texture, three names are exchanged for their ETC1AS counterparts;
// the grayscale one maps to the gray variant without MVP. Other names, a null texture or one
// without an alpha texture use the name as given.
GLProgramState* GLProgramState::getOrCreateWithProgramNameForTexture(const std::string& glProgramName,
                                                                     Texture2D* texture) {
    if (texture && texture->getAlphaTextureName()) {
        if (glProgramName == GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR)
            return getOrCreateWithProgramName(GLProgramCache::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR);
        if (glProgramName == GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP)
            return getOrCreateWithProgramName(
                GLProgramCache::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP);
        if (glProgramName == GLProgramCache::SHADER_NAME_POSITION_GRAYSCALE)
            return getOrCreateWithProgramName(
                GLProgramCache::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP);
    }
    return getOrCreateWithProgramName(glProgramName);
}

GLProgramState::GLProgramState() = default;

GLProgramState::~GLProgramState() = default;

// The tables keep addresses of records inside the program's own maps. These hold only until the
// program drops or rebuilds its records, so the link generation is remembered for comparison
// later. Uniforms are stored by location, with a second map leading from name to location.
bool GLProgramState::init(GLProgram* program) {
    if (!program)
        return false;
    glprogram_ = program;
    linkGeneration_ = glprogram_->getLinkGeneration();
    for (const auto& [name, attribute] : glprogram_->getVertexAttribs())
        attributes_[name] = VertexAttribValue(&attribute);
    for (const auto& [name, uniform] : glprogram_->getUniforms()) {
        uniforms_[uniform.location] = UniformValue(&uniform, glprogram_);
        uniformsByName_[name] = uniform.location;
    }
    return true;
}

// Copies values, texture units and attribute mask into a separate autoreleased state on the same
// program. Callables and copied arrays are duplicated, while arrays set by pointer remain shared.
// The generation is copied too, so a clone of an outdated state brings itself up to date when next
// used.
GLProgramState* GLProgramState::clone() const {
    GLProgramState* copy = new (std::nothrow) GLProgramState();
    if (!copy)
        return nullptr;
    copy->glprogram_ = glprogram_;
    copy->uniformsByName_ = uniformsByName_;
    copy->uniforms_ = uniforms_;
    copy->attributes_ = attributes_;
    copy->boundTextureUnits_ = boundTextureUnits_;
    copy->textureUnitIndex_ = textureUnitIndex_;
    copy->vertexAttribsFlags_ = vertexAttribsFlags_;
    copy->dirty_ = dirty_;
    copy->linkGeneration_ = linkGeneration_;
    copy->autorelease();
    return copy;
}

// Rebuilds the uniform tables after a relink, matching by name because locations may move. If a
// uniform was at location 3 and is now at 5, uniformsByName_ still leads to 3, and the value found
// there is stored under 5. Uniforms the new link lacks are dropped together with their values.
void GLProgramState::syncWithProgram() {
    linkGeneration_ = glprogram_->getLinkGeneration();
    std::unordered_map<std::string, GLint> byName;
    std::unordered_map<GLint, UniformValue> uniforms;
    for (const auto& [name, uniform] : glprogram_->getUniforms()) {
        UniformValue value(&uniform, glprogram_);
        auto known = uniformsByName_.find(name);
        if (known != uniformsByName_.end()) {
            auto old = uniforms_.find(known->second);
            if (old != uniforms_.end())
                value = old->second;
        }
        // The assignment above also copied the old record's address, which ended with the relink,
        // so the new one has to be set after it.
        value.uniform_ = &uniform;
        uniforms[uniform.location] = value;
        byName[name] = uniform.location;
    }
    uniformsByName_.swap(byName);
    uniforms_.swap(uniforms);
    // Only attributes new to the state are added. Those the program no longer has keep their
    // pointer setting, and updateUniformsAndAttributes gives them a null record.
    for (const auto& [name, attribute] : glprogram_->getVertexAttribs()) {
        if (!attributes_.count(name))
            attributes_[name] = VertexAttribValue(&attribute);
    }
    ++tablesVersion_;
    // Makes updateUniformsAndAttributes, which called this, go on to refresh the attribute records
    // and the mask.
    dirty_ = true;
}

// Costs one comparison and one flag test when nothing has changed, so it can run before every
// access. The generation check must come first, because syncWithProgram sets dirty_ for the part
// below.
void GLProgramState::updateUniformsAndAttributes() {
    if (glprogram_ && glprogram_->getLinkGeneration() != linkGeneration_)
        syncWithProgram();
    if (!dirty_ || !glprogram_)
        return;
    for (const auto& [name, location] : uniformsByName_) {
        auto it = uniforms_.find(location);
        if (it != uniforms_.end())
            it->second.uniform_ = glprogram_->getUniform(name);
    }
    // Bit n stands for attribute location n: enabled attributes at 0, 1 and 2 give 1 + 2 + 4 = 7.
    // An enabled attribute the program does not have adds no bit.
    vertexAttribsFlags_ = 0;
    for (auto& [name, attribute] : attributes_) {
        attribute.vertexAttrib_ = glprogram_->getVertexAttrib(name);
        if (attribute.enabled_ && attribute.vertexAttrib_)
            vertexAttribsFlags_ |= 1u << attribute.vertexAttrib_->index;
    }
    dirty_ = false;
}

// The program has to be in use before applyUniforms, or the values would go to whichever program
// was current.
void GLProgramState::apply(const Mat4& modelView) {
    const RefPtr<GLProgramState> hold = holdWhileAlive(this);  // its callbacks may replace it
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

// Uses glprogram_ without a check, so the state must have been initialized with a program.
void GLProgramState::applyGLProgram(const Mat4& modelView) {
    updateUniformsAndAttributes();
    glprogram_->use();
    glprogram_->applyBuiltinUniforms(modelView);
}

// With applyAttribFlags false the pointers are set but the caller is responsible for which arrays
// are enabled. A state with no usable attribute returns early and leaves the enabled arrays as
// they were.
void GLProgramState::applyAttributes(bool applyAttribFlags) {
    const RefPtr<GLProgramState> hold = holdWhileAlive(this);
    updateUniformsAndAttributes();
    if (vertexAttribsFlags_ == 0)
        return;
    if (applyAttribFlags)
        GLStateCache::enableVertexAttribs(vertexAttribsFlags_);
    // A callback that makes the tables be rebuilt (a relink) ends the walk: its places are gone.
    const uint32_t version = tablesVersion_;
    for (auto it = attributes_.begin(); it != attributes_.end() && version == tablesVersion_; ++it)
        it->second.apply();
}

void GLProgramState::applyUniforms() {
    const RefPtr<GLProgramState> hold = holdWhileAlive(this);
    updateUniformsAndAttributes();
    const uint32_t version = tablesVersion_;
    for (auto it = uniforms_.begin(); it != uniforms_.end() && version == tablesVersion_; ++it)
        it->second.apply();
}

// The result points into uniforms_ and dies when the tables are rebuilt after a relink, so fetch
// it again rather than keeping it.
GLProgramState::UniformValue* GLProgramState::getUniformValue(const std::string& name) {
    updateUniformsAndAttributes();
    auto it = uniformsByName_.find(name);
    if (it == uniformsByName_.end())
        return nullptr;
    return getUniformValue(it->second);
}

// The location must come from the program's latest link; an older one may now belong to another
// uniform or to none.
GLProgramState::UniformValue* GLProgramState::getUniformValue(GLint location) {
    updateUniformsAndAttributes();
    auto it = uniforms_.find(location);
    return it != uniforms_.end() ? &it->second : nullptr;
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                            GLboolean normalized, GLsizei stride, const GLvoid* pointer) {
    updateUniformsAndAttributes();
    auto it = attributes_.find(name);
    if (it == attributes_.end() || !it->second.vertexAttrib_)
        return;
    it->second.setPointer(size, type, normalized, stride, pointer);
    // Added here because setPointer does not mark the state dirty, so the mask would otherwise
    // miss this attribute.
    vertexAttribsFlags_ |= 1u << it->second.vertexAttrib_->index;
}

// Like the setters below, does nothing when the program has no such uniform. That is normal: a
// GLSL compiler may remove a uniform the shader does not use.
void GLProgramState::setUniformInt(const std::string& uniformName, int value) {
    if (UniformValue* v = getUniformValue(uniformName))
        v->setInt(value);
}

void GLProgramState::setUniformFloat(const std::string& uniformName, float value) {
    if (UniformValue* v = getUniformValue(uniformName))
        v->setFloat(value);
}

void GLProgramState::setUniformVec2(const std::string& uniformName, const Vec2& value) {
    if (UniformValue* v = getUniformValue(uniformName))
        v->setVec2(value);
}

void GLProgramState::setUniformVec3(const std::string& uniformName, const Vec3& value) {
    if (UniformValue* v = getUniformValue(uniformName))
        v->setVec3(value);
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Vec4& value) {
    if (UniformValue* v = getUniformValue(uniformName))
        v->setVec4(value);
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Color4F& value) {
    setUniformVec4(uniformName, Vec4(value.r, value.g, value.b, value.a));
}

void GLProgramState::setUniformMat4(const std::string& uniformName, const Mat4& value) {
    if (UniformValue* v = getUniformValue(uniformName))
        v->setMat4(value);
}

// The array is not copied. For a temporary one use setUniformFloatvCopied.
void GLProgramState::setUniformFloatv(const std::string& uniformName, long size, const float* pointer) {
    if (UniformValue* v = getUniformValue(uniformName))
        v->setFloatv(size, pointer);
}

void GLProgramState::setUniformVec3v(const std::string& uniformName, long size, const Vec3* pointer) {
    if (UniformValue* v = getUniformValue(uniformName))
        v->setVec3v(size, pointer);
}

void GLProgramState::setUniformVec4v(const std::string& uniformName, long size, const Vec4* pointer) {
    if (UniformValue* v = getUniformValue(uniformName))
        v->setVec4v(size, pointer);
}

void GLProgramState::setUniformFloatvCopied(const std::string& uniformName, long size, const float* values) {
    if (UniformValue* v = getUniformValue(uniformName))
        v->setFloatvCopied(size, values, 1);
}

void GLProgramState::setUniformVec3vCopied(const std::string& uniformName, long size, const Vec3* values) {
    if (UniformValue* v = getUniformValue(uniformName))
        v->setFloatvCopied(size, reinterpret_cast<const float*>(values), 3);
}

// The size counts vectors, and the 4 turns it into floats: 2 vectors copy 8.
void GLProgramState::setUniformVec4vCopied(const std::string& uniformName, long size, const Vec4* values) {
    if (UniformValue* v = getUniformValue(uniformName))
        v->setFloatvCopied(size, reinterpret_cast<const float*>(values), 4);
}

// A null texture stores name 0, so applying the value leaves no texture on its unit. Ownership
// stays with the caller.
void GLProgramState::setUniformTexture(const std::string& uniformName, Texture2D* texture) {
    setUniformTexture(uniformName, texture ? texture->getName() : 0u);
}

// Each sampler name gets its own unit on first use and keeps it. If textureUnitIndex_ is 4, the
// first name takes unit 4 and the next takes 5; setting the first again changes its texture but
// stays on 4. Units are not handed back.
void GLProgramState::setUniformTexture(const std::string& uniformName, GLuint textureId) {
    UniformValue* v = getUniformValue(uniformName);
    if (!v)
        return;
    auto it = boundTextureUnits_.find(uniformName);
    if (it != boundTextureUnits_.end()) {
        v->setTexture(textureId, static_cast<GLuint>(it->second));
    } else {
        v->setTexture(textureId, static_cast<GLuint>(textureUnitIndex_));
        boundTextureUnits_[uniformName] = textureUnitIndex_++;
    }
}

// The callback runs each time the uniforms are applied and takes the place of a stored value until
// another setter is called for this uniform.
void GLProgramState::setUniformCallback(
    const std::string& uniformName,
    const std::function<void(GLProgram*, const GLProgram::UniformRecord*)>& callback) {
    if (UniformValue* v = getUniformValue(uniformName))
        v->setCallback(callback);
}

// --- GLProgramStateCache ----------------------------------------------------------------

namespace {
GLProgramStateCache* sharedStateCache = nullptr;
}  // namespace

GLProgramStateCache* GLProgramStateCache::getInstance() {
    if (!sharedStateCache)
        sharedStateCache = new GLProgramStateCache();
    return sharedStateCache;
}

// Deletes the cache outright, whoever still holds a pointer to it; the states it held are released
// by the destructor.
void GLProgramStateCache::destroyInstance() {
    delete sharedStateCache;
    sharedStateCache = nullptr;
}

GLProgramStateCache::~GLProgramStateCache() {
    removeAllGLProgramState();
}

// Looks up by the program's address. The result of init is not needed, since it fails only for a
// null program, and that is ruled out above.
GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program) {
    if (!program)
        return nullptr;
    auto it = glProgramStates_.find(program);
    if (it != glProgramStates_.end())
        return it->second;
    GLProgramState* state = new (std::nothrow) GLProgramState();
    if (!state)
        return nullptr;
    state->init(program);
    glProgramStates_[program] = state;  // the cache keeps the creator's reference
    return state;
}

// A count of 1 means that only the cache still holds the state. A pointer someone fetched without
// retaining it does not count, so it is dead after this call.
void GLProgramStateCache::removeUnusedGLProgramState() {
    for (auto it = glProgramStates_.begin(); it != glProgramStates_.end();) {
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            // erase gives the next entry; advancing an iterator to the erased one would be
            // invalid.
            it = glProgramStates_.erase(it);
        } else {
            ++it;
        }
    }
}

// States retained elsewhere live on, but the next request for the same program makes a new state,
// and the two no longer share values.
void GLProgramStateCache::removeAllGLProgramState() {
    for (auto& [program, state] : glProgramStates_)
        state->release();
    glProgramStates_.clear();
}

}  // namespace engine
