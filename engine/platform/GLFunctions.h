// The engine's one table of OpenGL ES 2.0 entry points. Every GL call of the engine goes
// through the wrappers below (gl::drawElements, gl::useProgram, ...), which count the call
// and jump through a pointer loaded with eglGetProcAddress; extension functions (vertex
// array objects, buffer mapping, frame buffer discard, multisample storage) come the same way
// and are null when the driver lacks them, so callers ask the configuration first. GL thread
// only.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <atomic>
#include <cstdint>

// X(name, GL symbol, return type, parameters, arguments)
#define VELMORA_GL_FUNCTIONS(X)                                                                             \
    X(activeTexture, glActiveTexture, void, (GLenum texture), (texture))                                    \
    X(attachShader, glAttachShader, void, (GLuint program, GLuint shader), (program, shader))               \
    X(bindAttribLocation, glBindAttribLocation, void, (GLuint program, GLuint index, const GLchar* name),   \
      (program, index, name))                                                                               \
    X(bindBuffer, glBindBuffer, void, (GLenum target, GLuint buffer), (target, buffer))                     \
    X(bindFramebuffer, glBindFramebuffer, void, (GLenum target, GLuint framebuffer), (target, framebuffer)) \
    X(bindRenderbuffer, glBindRenderbuffer, void, (GLenum target, GLuint renderbuffer),                     \
      (target, renderbuffer))                                                                               \
    X(bindTexture, glBindTexture, void, (GLenum target, GLuint texture), (target, texture))                 \
    X(blendEquation, glBlendEquation, void, (GLenum mode), (mode))                                          \
    X(blendFunc, glBlendFunc, void, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                   \
    X(bufferData, glBufferData, void, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),     \
      (target, size, data, usage))                                                                          \
    X(bufferSubData, glBufferSubData, void,                                                                 \
      (GLenum target, GLintptr offset, GLsizeiptr size, const void* data), (target, offset, size, data))    \
    X(checkFramebufferStatus, glCheckFramebufferStatus, GLenum, (GLenum target), (target))                  \
    X(clear, glClear, void, (GLbitfield mask), (mask))                                                      \
    X(clearColor, glClearColor, void, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))           \
    X(clearDepthf, glClearDepthf, void, (GLfloat d), (d))                                                   \
    X(clearStencil, glClearStencil, void, (GLint s), (s))                                                   \
    X(colorMask, glColorMask, void, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))     \
    X(compileShader, glCompileShader, void, (GLuint shader), (shader))                                      \
    X(compressedTexImage2D, glCompressedTexImage2D, void,                                                   \
      (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border,      \
       GLsizei imageSize, const void* data),                                                                \
      (target, level, internalformat, width, height, border, imageSize, data))                              \
    X(createProgram, glCreateProgram, GLuint, (void), ())                                                   \
    X(createShader, glCreateShader, GLuint, (GLenum type), (type))                                          \
    X(cullFace, glCullFace, void, (GLenum mode), (mode))                                                    \
    X(deleteBuffers, glDeleteBuffers, void, (GLsizei n, const GLuint* buffers), (n, buffers))               \
    X(deleteFramebuffers, glDeleteFramebuffers, void, (GLsizei n, const GLuint* framebuffers),              \
      (n, framebuffers))                                                                                    \
    X(deleteProgram, glDeleteProgram, void, (GLuint program), (program))                                    \
    X(deleteRenderbuffers, glDeleteRenderbuffers, void, (GLsizei n, const GLuint* renderbuffers),           \
      (n, renderbuffers))                                                                                   \
    X(deleteShader, glDeleteShader, void, (GLuint shader), (shader))                                        \
    X(deleteTextures, glDeleteTextures, void, (GLsizei n, const GLuint* textures), (n, textures))           \
    X(depthFunc, glDepthFunc, void, (GLenum func), (func))                                                  \
    X(depthMask, glDepthMask, void, (GLboolean flag), (flag))                                               \
    X(disable, glDisable, void, (GLenum cap), (cap))                                                        \
    X(disableVertexAttribArray, glDisableVertexAttribArray, void, (GLuint index), (index))                  \
    X(drawArrays, glDrawArrays, void, (GLenum mode, GLint first, GLsizei count), (mode, first, count))      \
    X(drawElements, glDrawElements, void, (GLenum mode, GLsizei count, GLenum type, const void* indices),   \
      (mode, count, type, indices))                                                                         \
    X(enable, glEnable, void, (GLenum cap), (cap))                                                          \
    X(enableVertexAttribArray, glEnableVertexAttribArray, void, (GLuint index), (index))                    \
    X(finish, glFinish, void, (void), ())                                                                   \
    X(flush, glFlush, void, (void), ())                                                                     \
    X(framebufferRenderbuffer, glFramebufferRenderbuffer, void,                                             \
      (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer),                   \
      (target, attachment, renderbuffertarget, renderbuffer))                                               \
    X(framebufferTexture2D, glFramebufferTexture2D, void,                                                   \
      (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level),                    \
      (target, attachment, textarget, texture, level))                                                      \
    X(frontFace, glFrontFace, void, (GLenum mode), (mode))                                                  \
    X(genBuffers, glGenBuffers, void, (GLsizei n, GLuint * buffers), (n, buffers))                          \
    X(genFramebuffers, glGenFramebuffers, void, (GLsizei n, GLuint * framebuffers), (n, framebuffers))      \
    X(genRenderbuffers, glGenRenderbuffers, void, (GLsizei n, GLuint * renderbuffers), (n, renderbuffers))  \
    X(genTextures, glGenTextures, void, (GLsizei n, GLuint * textures), (n, textures))                      \
    X(generateMipmap, glGenerateMipmap, void, (GLenum target), (target))                                    \
    X(getActiveAttrib, glGetActiveAttrib, void,                                                             \
      (GLuint program, GLuint index, GLsizei bufSize, GLsizei * length, GLint * size, GLenum * type,        \
       GLchar * name),                                                                                      \
      (program, index, bufSize, length, size, type, name))                                                  \
    X(getActiveUniform, glGetActiveUniform, void,                                                           \
      (GLuint program, GLuint index, GLsizei bufSize, GLsizei * length, GLint * size, GLenum * type,        \
       GLchar * name),                                                                                      \
      (program, index, bufSize, length, size, type, name))                                                  \
    X(getAttribLocation, glGetAttribLocation, GLint, (GLuint program, const GLchar* name), (program, name)) \
    X(getBooleanv, glGetBooleanv, void, (GLenum pname, GLboolean * data), (pname, data))                    \
    X(getError, glGetError, GLenum, (void), ())                                                             \
    X(getFloatv, glGetFloatv, void, (GLenum pname, GLfloat * data), (pname, data))                          \
    X(getIntegerv, glGetIntegerv, void, (GLenum pname, GLint * data), (pname, data))                        \
    X(getProgramInfoLog, glGetProgramInfoLog, void,                                                         \
      (GLuint program, GLsizei bufSize, GLsizei * length, GLchar * infoLog),                                \
      (program, bufSize, length, infoLog))                                                                  \
    X(getProgramiv, glGetProgramiv, void, (GLuint program, GLenum pname, GLint * params),                   \
      (program, pname, params))                                                                             \
    X(getShaderInfoLog, glGetShaderInfoLog, void,                                                           \
      (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * infoLog),                                 \
      (shader, bufSize, length, infoLog))                                                                   \
    X(getShaderiv, glGetShaderiv, void, (GLuint shader, GLenum pname, GLint * params),                      \
      (shader, pname, params))                                                                              \
    X(getString, glGetString, const GLubyte*, (GLenum name), (name))                                        \
    X(getTexParameteriv, glGetTexParameteriv, void, (GLenum target, GLenum pname, GLint * params),          \
      (target, pname, params))                                                                              \
    X(getUniformfv, glGetUniformfv, void, (GLuint program, GLint location, GLfloat * params),               \
      (program, location, params))                                                                          \
    X(getUniformiv, glGetUniformiv, void, (GLuint program, GLint location, GLint * params),                 \
      (program, location, params))                                                                          \
    X(getUniformLocation, glGetUniformLocation, GLint, (GLuint program, const GLchar* name),                \
      (program, name))                                                                                      \
    X(getVertexAttribiv, glGetVertexAttribiv, void, (GLuint index, GLenum pname, GLint * params),           \
      (index, pname, params))                                                                               \
    X(isEnabled, glIsEnabled, GLboolean, (GLenum cap), (cap))                                               \
    X(isTexture, glIsTexture, GLboolean, (GLuint texture), (texture))                                       \
    X(lineWidth, glLineWidth, void, (GLfloat width), (width))                                               \
    X(linkProgram, glLinkProgram, void, (GLuint program), (program))                                        \
    X(pixelStorei, glPixelStorei, void, (GLenum pname, GLint param), (pname, param))                        \
    X(readPixels, glReadPixels, void,                                                                       \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels),          \
      (x, y, width, height, format, type, pixels))                                                          \
    X(getFramebufferAttachmentParameteriv, glGetFramebufferAttachmentParameteriv, void,                     \
      (GLenum target, GLenum attachment, GLenum pname, GLint * out), (target, attachment, pname, out))      \
    X(getRenderbufferParameteriv, glGetRenderbufferParameteriv, void,                                       \
      (GLenum target, GLenum pname, GLint * out), (target, pname, out))                                     \
    X(renderbufferStorage, glRenderbufferStorage, void,                                                     \
      (GLenum target, GLenum internalformat, GLsizei width, GLsizei height),                                \
      (target, internalformat, width, height))                                                              \
    X(scissor, glScissor, void, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))   \
    X(shaderSource, glShaderSource, void,                                                                   \
      (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length),                     \
      (shader, count, string, length))                                                                      \
    X(stencilFunc, glStencilFunc, void, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))           \
    X(stencilMask, glStencilMask, void, (GLuint mask), (mask))                                              \
    X(stencilOp, glStencilOp, void, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))        \
    X(texImage2D, glTexImage2D, void,                                                                       \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,       \
       GLenum format, GLenum type, const void* pixels),                                                     \
      (target, level, internalformat, width, height, border, format, type, pixels))                         \
    X(texParameterf, glTexParameterf, void, (GLenum target, GLenum pname, GLfloat param),                   \
      (target, pname, param))                                                                               \
    X(texParameteri, glTexParameteri, void, (GLenum target, GLenum pname, GLint param),                     \
      (target, pname, param))                                                                               \
    X(texSubImage2D, glTexSubImage2D, void,                                                                 \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,             \
       GLenum format, GLenum type, const void* pixels),                                                     \
      (target, level, xoffset, yoffset, width, height, format, type, pixels))                               \
    X(uniform1f, glUniform1f, void, (GLint location, GLfloat v0), (location, v0))                           \
    X(uniform1fv, glUniform1fv, void, (GLint location, GLsizei count, const GLfloat* value),                \
      (location, count, value))                                                                             \
    X(uniform1i, glUniform1i, void, (GLint location, GLint v0), (location, v0))                             \
    X(uniform1iv, glUniform1iv, void, (GLint location, GLsizei count, const GLint* value),                  \
      (location, count, value))                                                                             \
    X(uniform2f, glUniform2f, void, (GLint location, GLfloat v0, GLfloat v1), (location, v0, v1))           \
    X(uniform2fv, glUniform2fv, void, (GLint location, GLsizei count, const GLfloat* value),                \
      (location, count, value))                                                                             \
    X(uniform3f, glUniform3f, void, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2),                   \
      (location, v0, v1, v2))                                                                               \
    X(uniform3fv, glUniform3fv, void, (GLint location, GLsizei count, const GLfloat* value),                \
      (location, count, value))                                                                             \
    X(uniform4f, glUniform4f, void, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3),       \
      (location, v0, v1, v2, v3))                                                                           \
    X(uniform4fv, glUniform4fv, void, (GLint location, GLsizei count, const GLfloat* value),                \
      (location, count, value))                                                                             \
    X(uniformMatrix2fv, glUniformMatrix2fv, void,                                                           \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),                           \
      (location, count, transpose, value))                                                                  \
    X(uniformMatrix3fv, glUniformMatrix3fv, void,                                                           \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),                           \
      (location, count, transpose, value))                                                                  \
    X(uniformMatrix4fv, glUniformMatrix4fv, void,                                                           \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),                           \
      (location, count, transpose, value))                                                                  \
    X(useProgram, glUseProgram, void, (GLuint program), (program))                                          \
    X(vertexAttribPointer, glVertexAttribPointer, void,                                                     \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer),   \
      (index, size, type, normalized, stride, pointer))                                                     \
    X(viewport, glViewport, void, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    /* OES_vertex_array_object */                                                                           \
    X(bindVertexArrayOES, glBindVertexArrayOES, void, (GLuint array), (array))                              \
    X(deleteVertexArraysOES, glDeleteVertexArraysOES, void, (GLsizei n, const GLuint* arrays), (n, arrays)) \
    X(genVertexArraysOES, glGenVertexArraysOES, void, (GLsizei n, GLuint * arrays), (n, arrays))            \
    /* OES_mapbuffer */                                                                                     \
    X(mapBufferOES, glMapBufferOES, void*, (GLenum target, GLenum access), (target, access))                \
    X(unmapBufferOES, glUnmapBufferOES, GLboolean, (GLenum target), (target))                               \
    /* EXT_multisampled_render_to_texture (its multisample render-buffer storage) */                        \
    X(renderbufferStorageMultisampleEXT, glRenderbufferStorageMultisampleEXT, void,                         \
      (GLenum target, GLsizei samples, GLenum format, GLsizei width, GLsizei height),                       \
      (target, samples, format, width, height))                                                             \
    /* EXT_discard_framebuffer */                                                                           \
    X(discardFramebufferEXT, glDiscardFramebufferEXT, void,                                                 \
      (GLenum target, GLsizei numAttachments, const GLenum* attachments),                                   \
      (target, numAttachments, attachments))

namespace engine::gl {

// One number per entry point, in table order; Count is the number of entry points.
enum class Function : int {
// The list macro calls this helper once per entry with five arguments, and only the first is kept,
// with a comma after it. The list therefore starts as activeTexture, attachShader,
// bindAttribLocation, numbered 0, 1, 2. The enum is scoped, so Function::clear and the wrapper
// gl::clear can carry the same word without clashing. That word must also be usable as a member of
// Table and as a function name in this namespace, because the helpers further down paste it there
// unchanged.
#define VELMORA_GL_ENUM(name, symbol, ret, params, args) name,
    // The position in the list is the number, and it indexes callCounts and the name array in the
    // source file. An entry may be inserted anywhere, since enum, table, wrappers, names, loading
    // and presence test all expand the same list, but the later numbers shift: an entry put before
    // attachShader moves that one from 1 to 2. Keep the numbers out of anything that outlives a
    // build. The last entry ends in a comma too, so Count follows it directly and is one more than
    // the last number.
    VELMORA_GL_FUNCTIONS(VELMORA_GL_ENUM)
#undef VELMORA_GL_ENUM
        Count
};

namespace detail {
// Holds one typed function pointer per list entry. It is a plain copyable value, which
// loadFunctions uses: it fills a local Table and assigns it as a whole once the core entry points
// are all there, so a half-filled table is not left behind by a failed load. Null is the mark of
// an absent function, and hasFunction tests just that. The call counters are kept outside the
// struct, so loading again replaces the pointers without touching the counts.
struct Table {
// For clear this gives void(GL_APIENTRY* clear)(GLbitfield mask) = nullptr, a pointer with the
// signature written in the list. GL_APIENTRY stands for the platform's calling convention and has
// to sit inside the parentheses before the star, so that a call through the pointer is made the
// way the driver's function expects. loadFunctions casts an untyped address to this type, so the
// compiler cannot notice an entry whose return type or parameters differ from the real GL
// function; they have to be copied exactly.
#define VELMORA_GL_POINTER(name, symbol, ret, params, args) ret(GL_APIENTRY* name) params = nullptr;
    // Members are laid out in list order, yet code reaches them by name and not by number, because
    // their types differ. A function without parameters is listed with (void) as its parameters
    // and () as its arguments: finish becomes void(GL_APIENTRY* finish)(void) here and is called
    // as finish () in the wrapper. The comments between the extension groups in the list vanish
    // before the macro is expanded, so they add no members.
    VELMORA_GL_FUNCTIONS(VELMORA_GL_POINTER)
#undef VELMORA_GL_POINTER
};
// Declared extern because the inline wrappers, in whichever file they are used, must read the same
// object; its one definition is in the source file. The table serves the whole process, whatever
// the thread or context, and its pointers are plain values without a lock, unlike the counters
// below. loadFunctions must therefore have finished before a second thread, such as the texture
// loader, starts making GL calls, and it must not run again while another thread is inside the
// wrappers.
extern Table table;
// Atomic: the texture cache's loader thread makes GL calls in its own context too.
extern std::atomic<uint64_t> callCounts[static_cast<int>(Function::Count)];
}  // namespace detail

using ProcAddressLoader = void* (*)(const char* name);

// Fills the table through the loader (eglGetProcAddress). Answers false, naming the first
// missing core entry point in *missing, when the driver lacks a core ES 2.0 function;
// missing extension functions stay null.
bool loadFunctions(ProcAddressLoader loader, const char** missing = nullptr);
// Turns true when loadFunctions first succeeds and is not set back: a later load that fails
// returns early and leaves both this flag and the working table in place. It vouches for the core
// functions alone. An absent extension function does not keep it false, so ask hasFunction about
// those separately. It also says nothing about whether a context is current on the calling thread.
// The flag is a plain bool, so one thread cannot use it to wait for a load running on another.
bool isLoaded();
// True when the named extension function was found (for example Function::mapBufferOES).
bool hasFunction(Function function);

// Call counts since the last reset, for tests and benchmarks.
uint64_t callCount(Function function);
// Adds up the counters of all entry points, core and extension, with one relaxed load each. After
// a reset, two calls of clear and one of finish give 3. The wrappers count calls and not
// successes, so getError counts like any other and so does a call that GL rejects. The loads
// follow one another, so the sum is no snapshot while the loader thread is busy: a call may land
// in a counter that has already been read and be left out. For an exact figure, read it once the
// other thread's calls are over.
uint64_t totalCallCount();
// Zeroes the counters one after another, not in a single atomic step. If another thread makes GL
// calls meanwhile, a counter already cleared can stand at 1 again when this returns. The counts
// belong to the process and not to a context, so a reset also wipes what the loader thread has
// counted. To measure a stretch of code, reset, run it, then read the counts. The function
// pointers are untouched, so GL calls go on working across a reset.
void resetCallCounts();
// Answers the GL symbol and not the wrapper's name: Function::clear gives "glClear". The strings
// are made from the list's symbol column, the same text loadFunctions hands to the loader. They
// are string literals, so the caller may keep the pointer and must not free it. Function::Count,
// or a number outside the range cast to Function, also gets a literal and not null, so the result
// can be printed without a test. It works before loading as well, since the names do not depend on
// the driver.
const char* functionName(Function function);

// The index is a constant from the enum, so no range test is needed. Relaxed order is enough:
// fetch_add by itself makes two threads calling at once add 2, and no other data is handed over
// through the counter. The pointer is not tested, so a wrapper may be called only after a
// successful load and, for an extension function, only when the driver has it. Putting return
// before the call suits void entries too, because C++ lets a void function return a void
// expression; one macro thus serves both clear and createProgram.
#define VELMORA_GL_WRAPPER(name, symbol, ret, params, args)                                           \
    inline ret name params {                                                                          \
        detail::callCounts[static_cast<int>(Function::name)].fetch_add(1, std::memory_order_relaxed); \
        return detail::table.name args;                                                               \
    }
// For useProgram this yields an inline function taking GLuint program, which bumps its counter and
// returns detail::table.useProgram (program). The arguments column must repeat the parameter names
// in the same order: swapping two of the same type, such as sfactor and dfactor, would still
// compile. No parameter may be called detail or Function, as it would hide the names the body
// uses. Being inline, the definitions can stand in a header that several files include. The list
// macro stays defined afterwards because the source file expands it again.
VELMORA_GL_FUNCTIONS(VELMORA_GL_WRAPPER)
#undef VELMORA_GL_WRAPPER

}  // namespace engine::gl
