/*
 * Creates OpenGL ES 2 contexts through EGL and gives the drawing ones an off-screen frame buffer
 * with a colour texture and, if wanted, a packed depth-stencil buffer. A context comes from the
 * surfaceless platform, or shares objects with the thread's current context; both ways end in
 * finishCreate, which loads the GL functions and calls allocateStorage. Worker contexts share
 * objects too but get no frame buffer and are not made current here. Resizing and switching the
 * depth-stencil buffer go back through allocateStorage, which reads the stored size and ownership
 * flag, so these must be set first. GL calls here act on whichever context is current on the
 * calling thread.
 */
#include "engine/platform/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// The engine is written for OpenGL ES 2.0, as on the phone; Mesa would hand out its newest ES
// version for a version-2 context, so it is asked to keep to 2.0 (unless the caller chose). Set as
// the library loads, while the process has one thread: a write to the environment while another
// thread reads it (the GL driver's threads do) can hand that reader a freed array.
[[maybe_unused]] const bool kGlesTwoAsked = setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0) == 0;

void setError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

// eglGetError returns the status of the thread's latest EGL call and resets it, so this must run
// before any other EGL call. When eglChooseConfig succeeds but finds no configuration, the text
// shows 0x3000, which is EGL_SUCCESS.
std::string eglErrorText(const char* step) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s failed (EGL error 0x%04X)", step, eglGetError());
    return buffer;
}

// Finds a whole word in a space-separated list, so that a longer extension name does not count as
// a match. Looking for "EGL_KHR_image" in "EGL_KHR_image_base EGL_KHR_image", the hit at 0 is
// followed by '_' and rejected; the search resumes 13 characters on and the hit at 19 ends the
// string, giving true. A null list, as EGL returns for a failed query, gives false.
bool hasWord(const char* list, const char* word) {
    if (!list)
        return false;
    size_t length = std::strlen(word);
    for (const char* p = list; (p = std::strstr(p, word)) != nullptr; p += length) {
        bool startOk = p == list || p[-1] == ' ';
        bool endOk = p[length] == '\0' || p[length] == ' ';
        if (startOk && endOk)
            return true;
    }
    return false;
}

void* loadProc(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// An ES 2 context with `shared`'s configuration that shares its objects; EGL_NO_CONTEXT with the
// reason in *error when EGL refuses.
EGLContext createContextSharing(EGLDisplay display, EGLContext shared, std::string* error) {
    EGLint configId = 0;
    if (!eglQueryContext(display, shared, EGL_CONFIG_ID, &configId)) {
        setError(error, eglErrorText("eglQueryContext"));
        return EGL_NO_CONTEXT;
    }
    // Asking by EGL_CONFIG_ID makes EGL ignore other criteria and return that one configuration,
    // so the new context is compatible with the one it shares with.
    const EGLint configAttributes[] = {EGL_CONFIG_ID, configId, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1) {
        setError(error, eglErrorText("eglChooseConfig"));
        return EGL_NO_CONTEXT;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, shared, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        setError(error, eglErrorText("eglCreateContext"));
    return context;
}

}  // namespace

std::unique_ptr<GLContext> GLContext::create(int width, int height, std::string* error) {
    if (width <= 0 || height <= 0) {
        setError(error, "the frame buffer needs a positive size");
        return nullptr;
    }
    // Client extensions are queried without a display, before one exists. The check comes before
    // eglGetProcAddress because that function may return a non-null pointer even for a name the
    // implementation does not support.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasWord(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        setError(error, "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
        return nullptr;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        setError(error, "EGL lacks eglGetPlatformDisplayEXT");
        return nullptr;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        setError(error, eglErrorText("eglGetPlatformDisplayEXT"));
        return nullptr;
    }
    std::unique_ptr<GLContext> object(new GLContext());
    if (!eglInitialize(display, nullptr, nullptr)) {
        setError(error, eglErrorText("eglInitialize"));
        return nullptr;
    }
    // Stored only once initialisation has succeeded: the destructor returns early without a
    // display, so a failed eglInitialize is followed by no further EGL calls.
    object->display_ = display;
    // makeCurrent passes no surface for contexts made here, which EGL accepts only with this
    // extension.
    if (!hasWord(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        setError(error, "EGL display lacks EGL_KHR_surfaceless_context");
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        setError(error, eglErrorText("eglBindAPI"));
        return nullptr;
    }
    // EGL_SURFACE_TYPE is set to 0 because its default demands window support, which would rule
    // out configurations on a platform without windows.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, 0,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1) {
        setError(error, eglErrorText("eglChooseConfig"));
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        setError(error, eglErrorText("eglCreateContext"));
        return nullptr;
    }
    // From here the object owns the EGL context, so a failing finishCreate needs no cleanup of its
    // own: the destructor destroys the context.
    object->context_ = context;
    if (!object->finishCreate(width, height, error))
        return nullptr;
    return object;
}

// Must be called with the context to share current on this thread. On success the new context is
// the current one, so a caller that wants to go on with the former context has to make it current
// again.
std::unique_ptr<GLContext> GLContext::createSharedWithCurrent(int width, int height, std::string* error,
                                                              bool ownDepthStencil) {
    if (width <= 0 || height <= 0) {
        setError(error, "the frame buffer needs a positive size");
        return nullptr;
    }
    EGLDisplay display = eglGetCurrentDisplay();
    EGLContext shared = eglGetCurrentContext();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    if (display == EGL_NO_DISPLAY || shared == EGL_NO_CONTEXT) {
        setError(error, "no current EGL context to share");
        return nullptr;
    }
    EGLContext context = createContextSharing(display, shared, error);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    std::unique_ptr<GLContext> object(new GLContext());
    object->display_ = display;
    object->context_ = context;
    // The draw surface found current is reused whenever this context is made current. It is only
    // referred to here; the destructor does not destroy it.
    object->surface_ = surface;
    // Set before finishCreate, which reads it to decide whether a depth-stencil buffer is
    // generated and attached.
    object->ownDepthStencil_ = ownDepthStencil;
    if (!object->finishCreate(width, height, error))
        return nullptr;
    return object;
}

bool GLContext::finishCreate(int width, int height, std::string* error) {
    // Everything below depends on the context being current: both loading the entry points and
    // generating the names would otherwise act on another context or on none.
    if (!makeCurrent()) {
        setError(error, eglErrorText("eglMakeCurrent"));
        return false;
    }
    const char* missing = nullptr;
    if (!gl::loadFunctions(loadProc, &missing)) {
        setError(error, std::string("GL entry point missing: ") + (missing ? missing : "?"));
        return false;
    }
    width_ = width;
    height_ = height;
    gl::genFramebuffers(1, &framebuffer_);
    gl::genTextures(1, &colorTexture_);
    if (ownDepthStencil_)
        gl::genRenderbuffers(1, &depthStencilBuffer_);
    return allocateStorage(error);
}

// The worker gets neither a frame buffer nor a surface and is left uncurrent, so the thread that
// will use it calls makeCurrent itself. The flag worker_ also makes the destructor skip the GL
// clean-up and setOwnDepthStencil do nothing.
std::unique_ptr<GLContext> GLContext::createWorker(std::string* error) const {
    if (!display_ || !context_) {
        setError(error, "no context to share");
        return nullptr;
    }
    EGLContext context =
        createContextSharing(static_cast<EGLDisplay>(display_), static_cast<EGLContext>(context_), error);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    std::unique_ptr<GLContext> object(new GLContext());
    object->display_ = display_;
    object->context_ = context;
    object->worker_ = true;
    return object;
}

// Acts on the calling thread only, so a worker thread has to call this itself before it ends;
// eglReleaseThread then frees the state EGL keeps for that thread.
void GLContext::releaseCurrent() {
    if (!display_)
        return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglReleaseThread();
}

GLContext::~GLContext() {
    if (!display_)
        return;
    if (worker_) {
        // Current elsewhere (or nowhere), the context is only marked for deletion by EGL.
        if (eglGetCurrentContext() == context_)
            releaseCurrent();
        eglDestroyContext(display_, context_);
        return;
    }
    // The names are deleted only when this context is current. With another one current, the same
    // numbers could belong to that context's objects.
    if (context_ && gl::isLoaded() && eglGetCurrentContext() == context_) {
        gl::bindFramebuffer(GL_FRAMEBUFFER, 0);
        if (framebuffer_)
            gl::deleteFramebuffers(1, &framebuffer_);
        if (colorTexture_)
            gl::deleteTextures(1, &colorTexture_);
        if (depthStencilBuffer_)
            gl::deleteRenderbuffers(1, &depthStencilBuffer_);
    }
    // Releasing comes before destroying, because EGL merely marks a context for deletion while it
    // is still current. The calling thread has no current context afterwards.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_)
        eglDestroyContext(display_, context_);
    // The display stays initialised: terminating it unloads the driver, and what the driver keeps
    // for the process (compiled shaders' code among it) would then show as leaks of an unknown
    // module. The display is the process's one; a later context simply uses it again.
    eglReleaseThread();
}

bool GLContext::makeCurrent() {
    EGLSurface surface = surface_ ? static_cast<EGLSurface>(surface_) : EGL_NO_SURFACE;
    return eglMakeCurrent(display_, surface, surface, static_cast<EGLContext>(context_)) == EGL_TRUE;
}

// Gives the colour texture, and the depth-stencil buffer if owned, storage of width_ by height_
// and attaches them. The names must already exist. The contents are undefined afterwards, and on
// success framebuffer_ is left bound with the viewport covering all of it.
bool GLContext::allocateStorage(std::string* error) {
    // The texture binding is left as found: the engine's state cache knows what is bound.
    GLint boundTexture = 0;
    gl::getIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    gl::bindTexture(GL_TEXTURE_2D, colorTexture_);
    gl::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Counts the allocations; resize skips its work for an unchanged size only when at least one
    // has been made.
    ++storageMade_;
    // The default minifying filter expects mipmaps, which this texture lacks, so it could not be
    // sampled without this setting. ES 2.0 also requires edge clamping for sizes that are not
    // powers of two, such as 1280x720.
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::bindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
    if (ownDepthStencil_) {
        gl::bindRenderbuffer(GL_RENDERBUFFER, depthStencilBuffer_);
        gl::renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width_, height_);
        gl::bindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    gl::bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
    // Completeness is not checked on this path; that is left to whoever attaches the depth buffer,
    // once its size matches again.
    if (!ownDepthStencil_) {
        // The renderer's depth buffer, still at the old size, is resized after this.
        gl::viewport(0, 0, width_, height_);
        return true;
    }
    gl::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencilBuffer_);
    gl::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencilBuffer_);
    GLenum status = gl::checkFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char buffer[80];
        std::snprintf(buffer, sizeof buffer, "frame buffer incomplete (status 0x%04X)", status);
        setError(error, buffer);
        return false;
    }
    gl::viewport(0, 0, width_, height_);
    return true;
}

bool GLContext::resize(int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    // Storage is made anew only for a new size: a driver on the CPU clears every byte it makes.
    if (width == width_ && height == height_ && storageMade_ > 0) {
        bindDefaultFramebuffer();
        return true;
    }
    // The new size is stored first because allocateStorage takes its dimensions from these fields.
    width_ = width;
    height_ = height;
    return allocateStorage(nullptr);
}

// Needs this context current, and leaves its frame buffer bound. Taking the buffer back runs the
// whole allocation, so the colour contents are lost; giving it up only detaches and deletes, and
// the colour texture keeps its contents.
void GLContext::setOwnDepthStencil(bool own) {
    if (own == ownDepthStencil_ || worker_)
        return;
    ownDepthStencil_ = own;
    gl::bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (own) {
        gl::genRenderbuffers(1, &depthStencilBuffer_);
        allocateStorage(nullptr);
        return;
    }
    // Both attachment points are emptied before the buffer is deleted, since the packed buffer is
    // attached at each of them. The renderer can then attach its own.
    gl::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    gl::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (depthStencilBuffer_)
        gl::deleteRenderbuffers(1, &depthStencilBuffer_);
    depthStencilBuffer_ = 0;
}

void GLContext::bindDefaultFramebuffer() {
    gl::bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // The viewport belongs to the context and not to the frame buffer, so binding alone would keep
    // the one used for the previous target.
    gl::viewport(0, 0, width_, height_);
}

std::vector<uint8_t> GLContext::readPixels(int x, int y, int width, int height) const {
    // Four bytes per pixel: 10x5 gives 200 bytes. A zero or negative side counts as 0, giving an
    // empty vector and no GL call. Widening to size_t first keeps the product from overflowing
    // int.
    std::vector<uint8_t> pixels(static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0) * 4);
    if (!pixels.empty())
        readPixels(x, y, width, height, pixels.data());
    return pixels;
}

// Reads from this context's own frame buffer whatever is bound, then restores the binding. The
// caller's memory must hold width * height * 4 bytes; rows arrive from the bottom up, with y
// counted from the lower edge.
void GLContext::readPixels(int x, int y, int width, int height, uint8_t* out) const {
    if (width <= 0 || height <= 0 || out == nullptr)
        return;
    GLint bound = 0;
    gl::getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    gl::bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Rows are packed without padding. With an alignment of 8, a row of 3 pixels (12 bytes) would
    // take 16 and overrun the buffer. The setting stays at 1 afterwards.
    gl::pixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::readPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    gl::bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
}

// Packs the pixel with red in the highest byte and alpha in the lowest, whatever the machine's
// byte order: bytes 0x11, 0x22, 0x33, 0x44 give 0x11223344. The casts to 32 bits come before the
// shifts, so red does not run into the sign bit of an int.
uint32_t GLContext::readPixel(int x, int y) const {
    std::vector<uint8_t> p = readPixels(x, y, 1, 1);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

}  // namespace engine
