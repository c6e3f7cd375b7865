/*
 * Builds a GL program from two shader sources and feeds it uniforms. The path is
 * initWithByteArrays to compile and attach, link to make the executable and read back its
 * attributes and uniforms, updateUniforms to find the built-in locations, then use and
 * applyBuiltinUniforms before a draw. The uniform setters go through a value cache kept per
 * location, which skips uploads of bytes GL already holds. They write to whichever program is
 * current in GL, so use must come first. After reset the same object can be built again from the
 * start.
 */
#include "engine/renderer/GLProgram.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderHost.h"

namespace engine {

const char* const GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* const GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
const char* const GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";
const char* const GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
const char* const GLProgram::ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";
const char* const GLProgram::ATTRIBUTE_NAME_TANGENT = "a_tangent";
const char* const GLProgram::ATTRIBUTE_NAME_BINORMAL = "a_binormal";
// Indexed by the UNIFORM_ constants, so the order here must match theirs. updateUniforms also
// relies on the four texture names being consecutive, as it reaches them by adding 0 to 3 to
// UNIFORM_SAMPLER0.
const char* const GLProgram::UNIFORM_NAMES[UNIFORM_MAX] = {
    "GE_AmbientColor", "GE_PMatrix",  "GE_MVMatrix", "GE_MVPMatrix", "GE_NormalMatrix",
    "GE_Time",         "GE_SinTime",  "GE_CosTime",  "GE_Random01",  "GE_Texture0",
    "GE_Texture1",     "GE_Texture2", "GE_Texture3"};
const char* const GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "GE_alpha_value";

namespace {

const char* const kVertexPrecision = "precision highp float;\n precision highp int;\n";
// GLSL ES gives fragment shaders no default float precision, and highp support there is optional
// in ES 2.0, hence mediump.
const char* const kFragmentPrecision = "precision mediump float;\n precision mediump int;\n";
// Placed after the precision lines, since the float types declared here need a default precision
// in a fragment shader. A uniform the shader never uses is not active after linking, so its
// location comes back as -1 and it costs no upload.
const char* const kBuiltinDeclarations =
    "uniform mat4 GE_PMatrix;\n"
    "uniform mat4 GE_MVMatrix;\n"
    "uniform mat4 GE_MVPMatrix;\n"
    "uniform mat3 GE_NormalMatrix;\n"
    "uniform vec4 GE_Time;\n"
    "uniform vec4 GE_SinTime;\n"
    "uniform vec4 GE_CosTime;\n"
    "uniform vec4 GE_Random01;\n"
    "uniform sampler2D GE_Texture0;\n"
    "uniform sampler2D GE_Texture1;\n"
    "uniform sampler2D GE_Texture2;\n"
    "uniform sampler2D GE_Texture3;\n"
    "//CC INCLUDES END\n\n";

// The attributes bound before linking; the skinning and tangent attributes are left to GL.
const struct {
    const char* name;
    GLuint location;
} kBoundAttributes[] = {
    {GLProgram::ATTRIBUTE_NAME_POSITION, GLProgram::VERTEX_ATTRIB_POSITION},
    {GLProgram::ATTRIBUTE_NAME_COLOR, GLProgram::VERTEX_ATTRIB_COLOR},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD, GLProgram::VERTEX_ATTRIB_TEX_COORD},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD1, GLProgram::VERTEX_ATTRIB_TEX_COORD1},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD2, GLProgram::VERTEX_ATTRIB_TEX_COORD2},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD3, GLProgram::VERTEX_ATTRIB_TEX_COORD3},
    {GLProgram::ATTRIBUTE_NAME_NORMAL, GLProgram::VERTEX_ATTRIB_NORMAL},
};

// Exact match over the whole name, so a name that merely starts like a built-in one counts as the
// program's own.
bool isBuiltinUniform(const char* name) {
    for (const char* builtin : GLProgram::UNIFORM_NAMES) {
        if (std::strcmp(name, builtin) == 0)
            return true;
    }
    return false;
}

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    gl::getShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return std::string();
    // The length GL reports includes the terminating null; the resize below cuts the string back
    // to the text itself.
    std::string log(static_cast<size_t>(length), '\0');
    gl::getShaderInfoLog(shader, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

std::string programLog(GLuint program) {
    GLint length = 0;
    gl::getProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return std::string();
    std::string log(static_cast<size_t>(length), '\0');
    gl::getProgramInfoLog(program, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

}  // namespace

GLProgram::GLProgram() = default;

// Shader names are still held here only if link was not reached after compiling; link deletes them
// and sets both to 0.
GLProgram::~GLProgram() {
    if (vertShader_)
        gl::deleteShader(vertShader_);
    if (fragShader_)
        gl::deleteShader(fragShader_);
    vertShader_ = fragShader_ = 0;
    // Deleted through GLStateCache because use() binds through it, not by a direct GL call.
    if (program_)
        GLStateCache::deleteProgram(program_);
    clearValueCache();
}

// Turns a list separated by semicolons into #define lines, each entry being a name with an
// optional value after a space. "A 1;B" becomes "\n#define A 1\n#define B\n"; an empty list gives
// empty text.
std::string GLProgram::makeDefineText(const std::string& compileTimeDefines) {
    if (compileTimeDefines.empty())
        return std::string();
    std::string defines = compileTimeDefines;
    // The loop only takes entries that end in a semicolon, so the last one gets its own; without
    // it "B" in "A 1;B" would be lost.
    if (defines.back() != ';')
        defines.push_back(';');
    std::string text;
    size_t start = 0;
    for (size_t end = defines.find(';'); end != std::string::npos; end = defines.find(';', start)) {
        // Skips empty entries, as in "A;;B", which would otherwise give a #define with no name.
        if (end > start)
            text += "\n#define " + defines.substr(start, end - start);
        start = end + 1;
    }
    text += "\n";
    return text;
}

// Compiles both shaders and attaches them, but does not link; the caller does that next, and may
// bind extra attribute locations in between. Call it on a new or reset object, as program_ is
// overwritten without deleting what it held. On failure the objects made so far stay in the
// members until reset or the destructor deletes them.
bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                   const std::string& compileTimeDefines) {
    program_ = gl::createProgram();
    std::string defines = makeDefineText(compileTimeDefines);

    vertShader_ = fragShader_ = 0;
    if (!compileShader(&vertShader_, GL_VERTEX_SHADER, vShaderByteArray, defines))
        return false;
    if (!compileShader(&fragShader_, GL_FRAGMENT_SHADER, fShaderByteArray, defines))
        return false;
    if (vertShader_)
        gl::attachShader(program_, vertShader_);
    if (fragShader_)
        gl::attachShader(program_, fragShader_);
    // A new program object has none of the values uploaded to an earlier one; stale entries would
    // make the setters skip uploads it needs.
    clearValueCache();
    return true;
}

// Compiles and links a tiny throwaway program through the same prefix strings as real ones, so
// that work a driver does on its first compile happens here. It needs a current GL context.
// Results are not checked, and no member or cached state is touched.
void GLProgram::warmUpCompiler() {
    static const char* const kVertex =
        "attribute vec4 a_position;\nattribute vec2 a_texCoord;\nvarying vec2 v_texCoord;\n"
        "void main() { gl_Position = GE_MVPMatrix * a_position; v_texCoord = a_texCoord; }\n";
    static const char* const kFragment =
        "uniform sampler2D u_texture;\nvarying vec2 v_texCoord;\n"
        "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }\n";
    const GLuint program = gl::createProgram();
    for (GLenum type : {GLenum(GL_VERTEX_SHADER), GLenum(GL_FRAGMENT_SHADER)}) {
        const GLchar* sources[] = {type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision,
                                   kBuiltinDeclarations, type == GL_VERTEX_SHADER ? kVertex : kFragment};
        const GLuint shader = gl::createShader(type);
        gl::shaderSource(shader, 3, sources, nullptr);
        gl::compileShader(shader);
        gl::attachShader(program, shader);
        gl::deleteShader(shader);  // goes with the program
    }
    gl::linkProgram(program);
    // A direct delete is enough: this program was never made current through GLStateCache.
    gl::deleteProgram(program);
    // Empties the GL error queue so nothing raised here shows up in a later check; errors pending
    // from before the call are dropped too.
    while (gl::getError() != GL_NO_ERROR) {
    }
}

// The shader is the concatenation of precision, built-in declarations, defines and source, in that
// order, so the defines are in force for the whole source. A null source fails before any GL
// object is made; a compile error leaves the new name in *shader for the owner to delete.
bool GLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source, const std::string& defines) {
    if (!source)
        return false;
    const GLchar* sources[] = {type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision,
                               kBuiltinDeclarations, defines.c_str(), source};
    *shader = gl::createShader(type);
    // With no length array, GL reads each of the four strings up to its null.
    gl::shaderSource(*shader, 4, sources, nullptr);
    gl::compileShader(*shader);
    GLint status = 0;
    gl::getShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        engineLog("GLProgram: %s shader compile log:\n%s", type == GL_VERTEX_SHADER ? "vertex" : "fragment",
                  shaderLog(*shader).c_str());
        return false;
    }
    return true;
}

// Takes effect only at the next link. For the names in kBoundAttributes link binds again, so a
// different index given here for one of those is overridden.
void GLProgram::bindAttribLocation(const char* attributeName, GLuint index) const {
    gl::bindAttribLocation(program_, index, attributeName);
}

GLint GLProgram::getAttribLocation(const char* attributeName) const {
    return gl::getAttribLocation(program_, attributeName);
}

// Gives -1 for a name that is not an active uniform; the setters ignore that location.
GLint GLProgram::getUniformLocation(const char* name) const {
    return gl::getUniformLocation(program_, name);
}

// Links what initWithByteArrays attached and, on success, rebuilds the attribute and uniform
// records. The built-in locations are not looked up here; updateUniforms must follow before
// applyBuiltinUniforms.
bool GLProgram::link() {
    linked_ = false;
    // Raised on failed links as well, and by reset, so a holder of locations or record pointers
    // can compare it to see that they may be out of date.
    ++linkGeneration_;
    if (!program_)
        return false;
    // Must come before linkProgram, which is when GL assigns locations. Fixed slots let vertex
    // code set pointers without asking the program; binding a name the shader lacks is harmless.
    for (const auto& attribute : kBoundAttributes)
        gl::bindAttribLocation(program_, attribute.location, attribute.name);
    gl::linkProgram(program_);

    GLint status = GL_FALSE;
    gl::getProgramiv(program_, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        // A program that does not link draws nothing and has no uniforms: say so rather
        // than report success.
        engineLog("GLProgram: program %u did not link:\n%s", program_, programLog(program_).c_str());
    } else {
        parseVertexAttribs();
        parseUniforms();
        linked_ = true;
    }

    // Deleted whether or not the link worked. As they are attached, GL only marks them and frees
    // them once the program goes.
    if (vertShader_)
        gl::deleteShader(vertShader_);
    if (fragShader_)
        gl::deleteShader(fragShader_);
    vertShader_ = fragShader_ = 0;
    return linked_;
}

// Rebuilds the attribute records from the linked program. With no active attributes the map is
// left empty.
void GLProgram::parseVertexAttribs() {
    vertexAttribs_.clear();
    GLint activeAttributes = 0;
    GLint length = 0;
    gl::getProgramiv(program_, GL_ACTIVE_ATTRIBUTES, &activeAttributes);
    if (activeAttributes <= 0)
        return;
    gl::getProgramiv(program_, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &length);
    if (length <= 0)
        return;
    // GL's maximum length already counts the null; the extra byte makes room for the terminator
    // written at name[length] below.
    std::vector<GLchar> name(static_cast<size_t>(length) + 1);
    for (GLint i = 0; i < activeAttributes; ++i) {
        AttributeRecord attribute;
        gl::getActiveAttrib(program_, static_cast<GLuint>(i), length, nullptr, &attribute.size,
                            &attribute.type, name.data());
        name[static_cast<size_t>(length)] = '\0';
        attribute.name = name.data();
        // The loop index i is only GL's listing order, not the attribute's location, so the
        // location is asked for by name.
        attribute.index = static_cast<GLuint>(gl::getAttribLocation(program_, name.data()));
        vertexAttribs_[attribute.name] = attribute;
    }
}

// Records the active uniforms that belong to the program itself, keyed by name; the built-in ones
// are left out.
void GLProgram::parseUniforms() {
    userUniforms_.clear();
    GLint activeUniforms = 0;
    gl::getProgramiv(program_, GL_ACTIVE_UNIFORMS, &activeUniforms);
    if (activeUniforms <= 0)
        return;
    GLint length = 0;
    gl::getProgramiv(program_, GL_ACTIVE_UNIFORM_MAX_LENGTH, &length);
    if (length <= 0)
        return;
    std::vector<GLchar> name(static_cast<size_t>(length) + 1);
    for (GLint i = 0; i < activeUniforms; ++i) {
        UniformRecord uniform;
        gl::getActiveUniform(program_, static_cast<GLuint>(i), length, nullptr, &uniform.size, &uniform.type,
                             name.data());
        name[static_cast<size_t>(length)] = '\0';
        // Only the 13 built-ins are set by applyBuiltinUniforms; every other uniform, also
        // "GE_alpha_value", is the program's own and can be set through a program state.
        if (isBuiltinUniform(name.data()))
            continue;
        // GL lists an array as "u_colors[0]"; cutting at the bracket stores it as "u_colors", and
        // looking that up gives the location of element 0. length is the longest name in the
        // program, not this one's; 3 is too short for any array name, so the search is skipped
        // then.
        if (length > 3) {
            if (char* bracket = std::strrchr(name.data(), '['))
                *bracket = '\0';
        }
        uniform.name = name.data();
        uniform.location = gl::getUniformLocation(program_, name.data());
        gl::getError();  // a lookup error is not the caller's concern
        userUniforms_[uniform.name] = uniform;
    }
}

// Finds the built-in locations and sets the flags applyBuiltinUniforms reads. Run it after each
// successful link, since locations belong to one link. It leaves this program current.
void GLProgram::updateUniforms() {
    for (int i = 0; i < UNIFORM_MAX; ++i)
        builtInUniforms_[i] = gl::getUniformLocation(program_, UNIFORM_NAMES[i]);

    flags_.usesP = builtInUniforms_[UNIFORM_P_MATRIX] != -1;
    flags_.usesMV = builtInUniforms_[UNIFORM_MV_MATRIX] != -1;
    flags_.usesMVP = builtInUniforms_[UNIFORM_MVP_MATRIX] != -1;
    flags_.usesNormal = builtInUniforms_[UNIFORM_NORMAL_MATRIX] != -1;
    // One flag covers the three time vectors. If only some are active, the others have location -1
    // and the setters drop them.
    flags_.usesTime = builtInUniforms_[UNIFORM_TIME] != -1 || builtInUniforms_[UNIFORM_SIN_TIME] != -1 ||
                      builtInUniforms_[UNIFORM_COS_TIME] != -1;
    flags_.usesRandom = builtInUniforms_[UNIFORM_RANDOM01] != -1;

    // The sampler values below go to the current program, so it has to be this one.
    use();
    // Ties GE_Texture0 to texture unit 0, up to GE_Texture3 to unit 3. The units are fixed, so
    // this is done once here and not at each draw.
    for (int unit = 0; unit < 4; ++unit) {
        GLint location = builtInUniforms_[UNIFORM_SAMPLER0 + unit];
        if (location != -1)
            setUniform1i(location, unit);
    }
}

void GLProgram::use() {
    GLStateCache::useProgram(program_);
}

// Null when the name is not among the program's own uniforms. The pointer leads into the map, so
// it is invalid after the next link or reset.
const GLProgram::UniformRecord* GLProgram::getUniform(const std::string& name) const {
    auto it = userUniforms_.find(name);
    return it != userUniforms_.end() ? &it->second : nullptr;
}

const GLProgram::AttributeRecord* GLProgram::getVertexAttrib(const std::string& name) const {
    auto it = vertexAttribs_.find(name);
    return it != vertexAttribs_.end() ? &it->second : nullptr;
}

// Tells a setter whether it has to call GL, and records the new bytes when it does. The cache
// assumes the upload really follows on this program: a setter called while another program is
// current would record a value this one never got, and later equal sets would be skipped.
bool GLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes) {
    // A location of -1 marks an inactive uniform, so there is nothing to store or upload.
    if (location < 0)
        return false;
    auto it = uniformValueCache_.find(location);
    if (it == uniformValueCache_.end()) {
        CachedValue& value = uniformValueCache_[location];
        value.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
        return true;
    }
    std::vector<uint8_t>& cached = it->second.bytes;
    // A longer value than the cached one replaces it whole, without comparing. A shorter one is
    // compared and written over the leading bytes only: after two vec4 (32 bytes), setting one
    // checks the first 16 and keeps the rest, as GL also keeps the second element.
    if (cached.size() < bytes) {
        cached.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
        return true;
    }
    // A bitwise comparison: 0.0 and -0.0 count as different and cause an upload.
    if (std::memcmp(cached.data(), data, bytes) == 0)
        return false;
    std::memcpy(cached.data(), data, bytes);
    return true;
}

void GLProgram::clearValueCache() {
    uniformValueCache_.clear();
}

void GLProgram::setUniform1i(GLint location, GLint i1) {
    if (updateUniformLocation(location, &i1, sizeof(i1)))
        gl::uniform1i(location, i1);
}

void GLProgram::setUniform1f(GLint location, GLfloat f1) {
    if (updateUniformLocation(location, &f1, sizeof(f1)))
        gl::uniform1f(location, f1);
}

void GLProgram::setUniform2f(GLint location, GLfloat f1, GLfloat f2) {
    GLfloat floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats)))
        gl::uniform2f(location, f1, f2);
}

void GLProgram::setUniform3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    GLfloat floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats)))
        gl::uniform3f(location, f1, f2, f3);
}

void GLProgram::setUniform4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats)))
        gl::uniform4f(location, f1, f2, f3, f4);
}

// In the vector setters numberOfArrays counts vectors, not floats; floats must hold that many
// times the vector's size. Two vec4 are 8 floats, or 32 bytes compared and cached.
void GLProgram::setUniform1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(float) * numberOfArrays))
        gl::uniform1fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniform2fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(float) * 2 * numberOfArrays))
        gl::uniform2fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniform3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(float) * 3 * numberOfArrays))
        gl::uniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniform4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(float) * 4 * numberOfArrays))
        gl::uniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

// Matrices are passed in column-major order; ES 2.0 accepts only GL_FALSE for the transpose
// argument.
void GLProgram::setUniformMatrix3fv(GLint location, const GLfloat* matrixArray,
                                    unsigned int numberOfMatrices) {
    if (updateUniformLocation(location, matrixArray, sizeof(float) * 9 * numberOfMatrices))
        gl::uniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformMatrix4fv(GLint location, const GLfloat* matrixArray,
                                    unsigned int numberOfMatrices) {
    if (updateUniformLocation(location, matrixArray, sizeof(float) * 16 * numberOfMatrices))
        gl::uniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::applyBuiltinUniforms() {
    applyBuiltinUniforms(RenderHost::getCurrent()->getMatrix(MatrixStackType::MODELVIEW));
}

// Uploads the built-in uniforms the shader uses, with the given model-view matrix and the host's
// current projection. The program must be current and updateUniforms must have run. Through the
// value cache, unchanged matrices cost a comparison and no GL call.
void GLProgram::applyBuiltinUniforms(const Mat4& matrixMV) {
    RenderHost* host = RenderHost::getCurrent();
    const Mat4& matrixP = host->getMatrix(MatrixStackType::PROJECTION);

    if (flags_.usesP)
        setUniformMatrix4fv(builtInUniforms_[UNIFORM_P_MATRIX], matrixP.m, 1);
    if (flags_.usesMV)
        setUniformMatrix4fv(builtInUniforms_[UNIFORM_MV_MATRIX], matrixMV.m, 1);
    if (flags_.usesMVP) {
        // The model-view matrix stands on the right so it acts on the vertex first, the projection
        // after it.
        Mat4 matrixMVP = matrixP * matrixMV;
        setUniformMatrix4fv(builtInUniforms_[UNIFORM_MVP_MATRIX], matrixMVP.m, 1);
    }
    // Normals need the inverse transpose of the upper 3x3 part, so they stay perpendicular to
    // surfaces under uneven scaling: a scale of 2 along x gives 0.5 in m[0].
    if (flags_.usesNormal) {
        Mat4 mvInverse = matrixMV;
        // Translation must not affect directions, so it is cleared before inverting.
        mvInverse.m[12] = mvInverse.m[13] = mvInverse.m[14] = 0.0f;
        mvInverse.inverse();
        mvInverse.transpose();
        // Packs the three columns of the 4x4 matrix into a 3x3 one, leaving out every fourth
        // element.
        GLfloat normalMat[9] = {mvInverse.m[0], mvInverse.m[1], mvInverse.m[2],
                                mvInverse.m[4], mvInverse.m[5], mvInverse.m[6],
                                mvInverse.m[8], mvInverse.m[9], mvInverse.m[10]};
        setUniformMatrix3fv(builtInUniforms_[UNIFORM_NORMAL_MATRIX], normalMat, 1);
    }
    if (flags_.usesTime) {
        // Time is frames multiplied by the frame interval, not a clock reading: 120 frames at 1/60
        // give 2, so GE_Time is (0.2, 2, 4, 8). A slow frame advances it no more than a quick one.
        float time = static_cast<float>(host->getTotalFrames()) * host->getAnimationInterval();
        setUniform4f(builtInUniforms_[UNIFORM_TIME], time / 10.0f, time, time * 2, time * 4);
        setUniform4f(builtInUniforms_[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                     std::sin(time));
        setUniform4f(builtInUniforms_[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                     std::cos(time));
    }
    if (flags_.usesRandom) {
        // Where RAND_MAX is 2147483647 the result runs from 0 to 1, with 1 itself possible because
        // the largest values round up to 2147483648 as floats. New numbers are drawn on each call,
        // so these nearly always upload.
        float x = static_cast<float>(std::rand()) / 2147483648.0f;
        float y = static_cast<float>(std::rand()) / 2147483648.0f;
        float z = static_cast<float>(std::rand()) / 2147483648.0f;
        float w = static_cast<float>(std::rand()) / 2147483648.0f;
        setUniform4f(builtInUniforms_[UNIFORM_RANDOM01], x, y, z, w);
    }
}

// Returns the object to its unbuilt state. Until initWithByteArrays runs again link fails, as
// program_ is 0, and record pointers and locations taken earlier are no longer valid.
void GLProgram::reset() {
    // The old objects go with the reset: a rebuild makes new ones.
    if (vertShader_)
        gl::deleteShader(vertShader_);
    if (fragShader_)
        gl::deleteShader(fragShader_);
    vertShader_ = fragShader_ = 0;
    if (program_)
        GLStateCache::deleteProgram(program_);
    std::memset(builtInUniforms_, 0, sizeof(builtInUniforms_));
    program_ = 0;
    linked_ = false;
    userUniforms_.clear();
    vertexAttribs_.clear();
    ++linkGeneration_;
    clearValueCache();
}

// After link both shader numbers print as 0, since it has deleted them; snprintf cuts the text if
// it would pass the buffer.
std::string GLProgram::getDescription() const {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer,
                  "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), program_, vertShader_, fragShader_);
    return buffer;
}

}  // namespace engine
