#include "platform/ui/sdl/GlPresenter.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// Draws textured rectangles in pixels of the window (origin top left) with one small program.
// The table's picture is uploaded as it lies in memory (native ARGB words) and swizzled here.
constexpr const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = vec4(a_position, 0.0, 1.0);
    v_texCoord = a_texCoord;
}
)";
constexpr const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_texture;
uniform float u_fromArgbWords;
varying mediump vec2 v_texCoord;
void main() {
    vec4 t = texture2D(u_texture, v_texCoord);
    gl_FragColor = mix(t, ARGB_SWIZZLE, u_fromArgbWords);
}
)";

// GL_EXT_unpack_subimage: rows of a rectangle are read `row length` pixels apart.
constexpr GLenum kUnpackRowLength = 0x0CF2;
// GL_EXT_read_format_bgra: pixels read back as B G R A bytes.
constexpr GLenum kBgra = 0x80E1;

// A rectangle in pixels of a frame buffer of height viewH (top-left origin) as GL's scissor box.
void scissorTo(const PixelRect& r, int viewH) {
    glScissor(r.x, viewH - r.y - r.height, r.width, r.height);
}

}  // namespace

bool GlPresenter::init(std::string* error) {
    std::string fragment = kFragmentShader;
    // The bytes of a native ARGB word: B G R A on a little-endian machine, A R G B otherwise.
    const char* swizzle = std::endian::native == std::endian::little ? "t.bgra" : "t.gbar";
    fragment.replace(fragment.find("ARGB_SWIZZLE"), 12, swizzle);
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader), fs = compile(GL_FRAGMENT_SHADER, fragment.c_str());
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_texCoord");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(program);
        program = 0;
        if (error)
            *error = "the window's GL program did not link";
        return false;
    }
    textureUniform = glGetUniformLocation(program, "u_texture");
    argbUniform = glGetUniformLocation(program, "u_fromArgbWords");
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    unpackRows = extensions && std::strstr(extensions, "GL_EXT_unpack_subimage");
    readsBgra = extensions && std::strstr(extensions, "GL_EXT_read_format_bgra");
    glGenTextures(1, &tableTexture);
    glBindTexture(GL_TEXTURE_2D, tableTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

unsigned GlPresenter::compile(unsigned type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

void GlPresenter::destroy() {
    if (offscreen)
        glDeleteFramebuffers(1, &offscreen);
    if (offscreenTexture)
        glDeleteTextures(1, &offscreenTexture);
    offscreen = offscreenTexture = 0;
    offscreenW = offscreenH = 0;
    if (tableTexture)
        glDeleteTextures(1, &tableTexture);
    if (program)
        glDeleteProgram(program);
    tableTexture = program = 0;
}

// Brings the table's texture up to date: whole when its size changed, else the damaged
// rectangles (whole rows of them where ES 2.0 cannot skip part of a row while unpacking).
void GlPresenter::upload(const uint32_t* pixels, int w, int h, int stride,
                         const std::vector<PixelRect>& damage) {
    if (!pixels || w <= 0 || h <= 0 || stride != w * 4)
        return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tableTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (w != tableW || h != tableH) {
        tableW = w;
        tableH = h;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        return;
    }
    if (unpackRows) {
        glPixelStorei(kUnpackRowLength, w);
        for (const PixelRect& d : damage) {
            const PixelRect r = clipped(d, w, h);
            if (r.width > 0 && r.height > 0)
                glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE,
                                pixels + static_cast<size_t>(r.y) * w + r.x);
        }
        glPixelStorei(kUnpackRowLength, 0);
        return;
    }
    std::vector<std::pair<int, int>> bands;  // first row, row count
    for (const PixelRect& r : damage)
        bands.emplace_back(r.y, r.height);
    std::sort(bands.begin(), bands.end());
    for (size_t i = 0; i < bands.size();) {
        int top = bands[i].first, bottom = bands[i].first + bands[i].second;
        size_t j = i + 1;
        for (; j < bands.size() && bands[j].first <= bottom; ++j)
            bottom = std::max(bottom, bands[j].first + bands[j].second);
        top = std::clamp(top, 0, h);
        bottom = std::clamp(bottom, 0, h);
        if (bottom > top)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, w, bottom - top, GL_RGBA, GL_UNSIGNED_BYTE,
                            pixels + static_cast<size_t>(top) * w);
        i = j;
    }
}

// A rectangle (pixels, top left origin) of a target of viewW x viewH showing the whole
// texture; flipRows: the texture's first row is the top of the picture.
void GlPresenter::quad(double x, double y, double w, double h, int viewW, int viewH, bool flipRows) {
    const float x0 = static_cast<float>(-1 + 2 * x / viewW),
                x1 = static_cast<float>(-1 + 2 * (x + w) / viewW);
    const float y0 = static_cast<float>(1 - 2 * y / viewH), y1 = static_cast<float>(1 - 2 * (y + h) / viewH);
    const float top = flipRows ? 0.0f : 1.0f, bottom = flipRows ? 1.0f : 0.0f;
    const float vertices[] = {x0, y0, 0, top, x1, y0, 1, top, x0, y1, 0, bottom, x1, y1, 1, bottom};
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, vertices);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, vertices + 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

unsigned GlPresenter::offscreenTarget(int w, int h) {
    if (w < 1 || h < 1)
        return 0;
    if (!offscreen) {
        glGenFramebuffers(1, &offscreen);
        glGenTextures(1, &offscreenTexture);
    }
    if (w == offscreenW && h == offscreenH)
        return offscreen;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, offscreenTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, offscreenTexture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    offscreenW = complete ? w : 0;
    offscreenH = complete ? h : 0;
    return complete ? offscreen : 0;
}

void GlPresenter::readInto(unsigned framebuffer, int viewH, const PixelRect& r, uint32_t* dst,
                           int dstStride) {
    if (!dst || r.width < 1 || r.height < 1)
        return;
    rows.resize(static_cast<size_t>(r.width) * r.height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The window's words are B G R X bytes on a little-endian machine: read as they are where GL
    // can, else as RGBA and turned here.
    const bool asWords = readsBgra && std::endian::native == std::endian::little;
    glReadPixels(r.x, viewH - r.y - r.height, r.width, r.height, asWords ? kBgra : GL_RGBA, GL_UNSIGNED_BYTE,
                 rows.data());
    const size_t rowBytes = static_cast<size_t>(r.width) * 4;
    for (int i = 0; i < r.height; ++i) {
        const uint8_t* src = rows.data() + static_cast<size_t>(r.height - 1 - i) * rowBytes;
        auto* line = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) +
                                                 static_cast<size_t>(r.y + i) * dstStride) +
                     r.x;
        if (asWords) {
            std::memcpy(line, src, rowBytes);
            continue;
        }
        for (int x = 0; x < r.width; ++x, src += 4)
            line[x] = 0xFF000000u | (uint32_t(src[0]) << 16) | (uint32_t(src[1]) << 8) | src[2];
    }
}

std::vector<uint8_t> GlPresenter::readPixels(unsigned framebuffer, int w, int h) {
    std::vector<uint8_t> rgba(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0) * 4);
    if (rgba.empty())
        return rgba;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

bool GlPresenter::windowBufferIs(int w, int h) {
    // A pixel read outside the buffer is clipped away (nothing written): a marker left in place
    // says the pixel lies outside. The last pixel must lie inside, and the first ones past the
    // right and the top edges outside.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    auto inside = [](int x, int y) {
        const uint8_t marker[4] = {1, 2, 3, 4};
        uint8_t pixel[4] = {1, 2, 3, 4};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return std::memcmp(pixel, marker, 4) != 0;
    };
    return w >= 1 && h >= 1 && inside(w - 1, h - 1) && !inside(w, 0) && !inside(0, h);
}

void GlPresenter::finish() {
    glFinish();
}

std::string GlPresenter::rendererName() {
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "an unnamed renderer";
}

PixelRect GlPresenter::clipped(const PixelRect& r, int w, int h) {
    const int x0 = std::clamp(r.x, 0, w), y0 = std::clamp(r.y, 0, h);
    const int x1 = std::clamp(r.x + r.width, x0, w), y1 = std::clamp(r.y + r.height, y0, h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// The frame into the window's frame buffer: the table, then the overlay over it; only inside
// `region` (pixels of the frame buffer) when one is given, the rest keeps what it shows.
// pixelsPerPoint: of the window's frame buffer; tableScale: of the table's picture.
void GlPresenter::draw(unsigned framebuffer, int viewW, int viewH, double pixelsPerPoint, double tableScale,
                       const Overlay& overlay, const std::vector<PixelRect>* region) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, viewW, viewH);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glClearColor(0, 0, 0, 1);
    glUseProgram(program);
    glUniform1i(textureUniform, 0);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glActiveTexture(GL_TEXTURE0);
    if (!region) {
        drawLayers(viewW, viewH, pixelsPerPoint, tableScale, overlay);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    for (const PixelRect& r : *region) {
        scissorTo(r, viewH);
        drawLayers(viewW, viewH, pixelsPerPoint, tableScale, overlay);
    }
    glDisable(GL_SCISSOR_TEST);
}

void GlPresenter::drawLayers(int viewW, int viewH, double pixelsPerPoint, double tableScale,
                             const Overlay& overlay) {
    glClear(GL_COLOR_BUFFER_BIT);
    if (tableW > 0) {
        glBindTexture(GL_TEXTURE_2D, tableTexture);
        glUniform1f(argbUniform, 1);
        const double k = pixelsPerPoint / tableScale;
        // One to one the picture is copied exactly; zoomed (the last frame fitted to a new size
        // while the frame for it is drawn) it is filtered.
        const GLint filter = k == 1 ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        quad(originX_, originY_, tableW * k, tableH * k, viewW, viewH, true);
    }
    if (overlay.texture) {
        glBindTexture(GL_TEXTURE_2D, overlay.texture);
        // The engine's frame may have more pixels than it is shown at (the device's scale in
        // a window of one pixel per point): scaled down it is filtered, not decimated, so thin
        // lines and text keep their weight; one to one it is copied exactly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glUniform1f(argbUniform, 0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        const Rect& f = overlay.frame;
        const double k = pixelsPerPoint;
        quad(originX_ + f.x() * k, originY_ + f.y() * k, f.width() * k, f.height() * k, viewW, viewH, false);
        glDisable(GL_BLEND);
    }
}

}  // namespace platform
