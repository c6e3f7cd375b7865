// A 1024 x 768 frame of 60 card-sized textured quads (four card sheets, 15 cards each, in
// sheet order as a scene draws them), drawn through the renderer and, as the reference, by a
// raw GLES2 loop over the same quads and textures: one static vertex buffer, one draw call
// per card. Both run on the same context with the same llvmpipe thread count and finish
// the frame (glFinish) so the rasteriser's work is counted. Counters: draw calls per frame.
// Goal: the renderer within 1.2x of the raw loop, with no more draw calls than textures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Mat4.h"
#include "engine/platform/Configuration.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderHost.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"

namespace {

using namespace engine;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kCards = 60;
constexpr int kSheets = 4;
constexpr float kCardWidth = 72;
constexpr float kCardHeight = 100;

// State shared by the three benchmarks. When context is null, error holds the reason and the
// textures and quads are not filled in.
struct Scene {
    std::unique_ptr<GLContext> context;
    std::string error;
    GLuint textures[kSheets] = {};
    std::vector<VertexQuad> quads;  // in pixels, sheet order
    int sheetOf[kCards] = {};
};

// Built on the first call and never deleted. If no context can be made, the scene is returned
// early, so each caller has to test context before using the rest.
Scene& scene() {
    static Scene* s = [] {
        auto* made = new Scene();
        // The last argument, 0, keeps a value already set in the environment. This comes before
        // the context is created because llvmpipe reads the variable when it starts up.
        setenv("LP_NUM_THREADS", "2", 0);
        made->context = GLContext::create(kWidth, kHeight, &made->error);
        if (!made->context)
            return made;
        Configuration::getInstance()->gatherGPUInfo();
        RenderState::initialize();
        // Four 128 x 128 card sheets, each a gradient of its own tint.
        for (int t = 0; t < kSheets; ++t) {
            std::vector<uint8_t> pixels(128 * 128 * 4);
            for (int i = 0; i < 128 * 128; ++i) {
                // For the last sheet this passes 255 and wraps: 3 * 60 + 127 = 307 becomes 51.
                pixels[i * 4 + 0] = static_cast<uint8_t>(t * 60 + (i % 128));
                pixels[i * 4 + 1] = static_cast<uint8_t>(i / 128 * 2);
                pixels[i * 4 + 2] = static_cast<uint8_t>(200 - t * 40);
                pixels[i * 4 + 3] = 255;
            }
            gl::genTextures(1, &made->textures[t]);
            gl::bindTexture(GL_TEXTURE_2D, made->textures[t]);
            gl::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 128, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            // The default minifying filter expects mipmaps. Only level 0 is uploaded, so without
            // this the texture would be incomplete and would not sample properly.
            gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        gl::bindTexture(GL_TEXTURE_2D, 0);
        // The binds above went straight to GL, so whatever the engine's cache recorded may no
        // longer match.
        GLStateCache::invalidate();
        // Cards laid in overlapping rows like a tableau.
        for (int i = 0; i < kCards; ++i) {
            // Twelve cards to a row, five rows. The last card, i = 59, starts at (922, 600) and
            // ends at (994, 700), inside the 1024 x 768 frame.
            float x = 20 + (i % 12) * 82.0f;
            float y = 40 + (i / 12) * 140.0f;
            VertexQuad q;
            q.bl.vertices = Vec3(x, y, 0);
            q.br.vertices = Vec3(x + kCardWidth, y, 0);
            q.tl.vertices = Vec3(x, y + kCardHeight, 0);
            q.tr.vertices = Vec3(x + kCardWidth, y + kCardHeight, 0);
            q.bl.texCoords = Tex2F{0, 0};
            q.br.texCoords = Tex2F{1, 0};
            q.tl.texCoords = Tex2F{0, 1};
            q.tr.texCoords = Tex2F{1, 1};
            q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = Color4B(255, 255, 255, 255);
            made->quads.push_back(q);
            // Integer division gives blocks of 15: cards 0 to 14 use sheet 0, card 15 gives 60 /
            // 60 = 1, and card 59 gives 236 / 60 = 3.
            made->sheetOf[i] = i * kSheets / kCards;
        }
        return made;
    }();
    return *s;
}

// Maps one unit to one pixel with the origin at the bottom left. The renderer benchmarks and the
// raw loop share it, so the same quads cover the same pixels.
Mat4 projection() {
    Mat4 p;
    Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &p);
    return p;
}

void BM_RendererFrame(benchmark::State& state) {
    Scene& s = scene();
    if (!s.context) {
        state.SkipWithError(("no GL context: " + s.error).c_str());
        return;
    }
    RenderHost* host = RenderHost::getCurrent();
    host->loadMatrix(MatrixStackType::PROJECTION, projection());
    Renderer renderer;
    renderer.initGLView();
    renderer.setClearColor(Color4F(0, 0.3f, 0, 1));
    // The host is given the address of a local object, so it has to be reset to null before this
    // function returns.
    host->setRenderer(&renderer);
    GLProgramState* programState =
        GLProgramState::getOrCreateWithProgramName(GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    // Sized once, so the addresses passed to addCommand stay valid until render() has run.
    std::vector<QuadCommand> commands(kCards);
    long drawCalls = 0;
    for (auto _ : state) {
        renderer.clear();
        // Resets the counts each frame, so the number read after render() is for one frame and not
        // a running total.
        renderer.clearDrawStats();
        // Nodes refill their commands every frame.
        for (int i = 0; i < kCards; ++i) {
            // The vertices are already in pixels, hence the identity matrix. Cards of one sheet
            // are queued one after another, so their quads can be joined into a single draw.
            commands[i].init(0, s.textures[s.sheetOf[i]], programState, BlendFunc::ALPHA_PREMULTIPLIED,
                             &s.quads[i], 1, Mat4::IDENTITY, 0);
            renderer.addCommand(&commands[i]);
        }
        renderer.render();
        // GL may return before anything is rasterised; waiting here puts the drawing inside the
        // timed pass.
        gl::finish();
        drawCalls = renderer.getDrawnBatches();
    }
    host->setRenderer(nullptr);
    state.SetLabel(Configuration::getInstance()->getValue("gl.version").asString() + ", " +
                   Configuration::getInstance()->getValue("gl.renderer").asString());
    state.counters["draw_calls"] = static_cast<double>(drawCalls);
    state.counters["textures"] = kSheets;
}
// Wall time is used because the rasteriser works in its own threads, which the main thread's CPU
// time would miss.
BENCHMARK(BM_RendererFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The renderer's own work per command: 4,000 sprites of 4 x 4 pixels (one quad command each, one
// texture, so one draw call), where queueing, copying and transforming the vertices cost more than
// drawing them.
void BM_RendererManySprites(benchmark::State& state) {
    Scene& s = scene();
    if (!s.context) {
        state.SkipWithError(("no GL context: " + s.error).c_str());
        return;
    }
    constexpr int kSprites = 4000;
    RenderHost* host = RenderHost::getCurrent();
    host->loadMatrix(MatrixStackType::PROJECTION, projection());
    Renderer renderer;
    renderer.initGLView();
    host->setRenderer(&renderer);
    GLProgramState* programState =
        GLProgramState::getOrCreateWithProgramName(GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    std::vector<VertexQuad> quads(kSprites);
    for (int i = 0; i < kSprites; ++i) {
        // 200 sprites to a row and 20 rows, 5 pixels apart. Sprite 3999 starts at (995, 95), so
        // the grid stays within the frame.
        const float x = static_cast<float>(i % 200) * 5, y = static_cast<float>(i / 200) * 5;
        VertexQuad& q = quads[i];
        q.bl.vertices = Vec3(x, y, 0);
        q.br.vertices = Vec3(x + 4, y, 0);
        q.tl.vertices = Vec3(x, y + 4, 0);
        q.tr.vertices = Vec3(x + 4, y + 4, 0);
        q.bl.texCoords = Tex2F{0, 0};
        q.br.texCoords = Tex2F{1, 0};
        q.tl.texCoords = Tex2F{0, 1};
        q.tr.texCoords = Tex2F{1, 1};
        q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = Color4B(255, 255, 255, 255);
    }
    std::vector<QuadCommand> commands(kSprites);
    Mat4 moved;
    // A real translation, so that the vertices need transforming, unlike the identity used for the
    // cards.
    Mat4::createTranslation(1, 1, 0, &moved);
    for (auto _ : state) {
        renderer.clear();
        for (int i = 0; i < kSprites; ++i) {
            // The same texture, program state and blending for every sprite leaves no change of
            // state between commands to force another draw call.
            commands[i].init(0, s.textures[0], programState, BlendFunc::ALPHA_PREMULTIPLIED, &quads[i], 1,
                             moved, 0);
            renderer.addCommand(&commands[i]);
        }
        renderer.render();
        gl::finish();
    }
    host->setRenderer(nullptr);
    state.counters["sprites"] = kSprites;
}
BENCHMARK(BM_RendererManySprites)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The attribute names must match those given to bindAttribLocation below. a_position receives
// three floats, and GL supplies 1 for the missing w.
const char* const kRawVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_projection;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_projection * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* const kRawFragment = R"(
precision lowp float;
uniform sampler2D u_texture;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

// The compile status is not read here. A shader that failed to compile makes the program fail to
// link, which the caller does check.
GLuint compile(GLenum type, const char* source) {
    GLuint shader = gl::createShader(type);
    gl::shaderSource(shader, 1, &source, nullptr);
    gl::compileShader(shader);
    return shader;
}

void BM_RawGLES2Frame(benchmark::State& state) {
    Scene& s = scene();
    if (!s.context) {
        state.SkipWithError(("no GL context: " + s.error).c_str());
        return;
    }
    GLuint program = gl::createProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, kRawVertex);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kRawFragment);
    gl::attachShader(program, vs);
    gl::attachShader(program, fs);
    // Locations take effect only at the next link, so they are set before it. They must agree with
    // the indices used for vertexAttribPointer.
    gl::bindAttribLocation(program, 0, "a_position");
    gl::bindAttribLocation(program, 1, "a_color");
    gl::bindAttribLocation(program, 2, "a_texCoord");
    gl::linkProgram(program);
    GLint linked = 0;
    gl::getProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        state.SkipWithError("reference program did not link");
        return;
    }
    std::vector<unsigned short> indices;
    for (int i = 0; i < kCards; ++i) {
        // Four vertices and six indices per card. Card 1 has b = 4 and gives 4, 5, 6 and 7, 6, 5,
        // two triangles sharing the edge between vertices 5 and 6. The highest index is 239, well
        // within an unsigned short.
        unsigned short b = static_cast<unsigned short>(i * 4);
        indices.insert(indices.end(),
                       {b, static_cast<unsigned short>(b + 1), static_cast<unsigned short>(b + 2),
                        static_cast<unsigned short>(b + 3), static_cast<unsigned short>(b + 2),
                        static_cast<unsigned short>(b + 1)});
    }
    GLuint buffers[2];
    gl::genBuffers(2, buffers);
    gl::bindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl::bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(VertexQuad) * s.quads.size()),
                   s.quads.data(), GL_STATIC_DRAW);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl::bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                   GL_STATIC_DRAW);
    // With a vertex array object still bound, the attribute setup below would be recorded in it
    // and alter the state of its owner.
    if (gl::hasFunction(gl::Function::bindVertexArrayOES))
        gl::bindVertexArrayOES(0);
    for (GLuint a = 0; a < 3; ++a)
        gl::enableVertexAttribArray(a);
    // The buffer holds the VertexQuad structs as they lie in memory, so these offsets must follow
    // QuadVertex: position at 0, colour at 12, texture coordinates at 16. A change to that struct
    // has to be repeated here.
    gl::vertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(0));
    // Normalised, so a colour byte of 255 reaches the shader as 1.0.
    gl::vertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex), reinterpret_cast<void*>(12));
    gl::vertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(16));
    // The uniform calls below act on the current program, so it has to be in use first.
    gl::useProgram(program);
    Mat4 p = projection();
    gl::uniformMatrix4fv(gl::getUniformLocation(program, "u_projection"), 1, GL_FALSE, p.m);
    gl::uniform1i(gl::getUniformLocation(program, "u_texture"), 0);
    gl::activeTexture(GL_TEXTURE0);
    gl::enable(GL_BLEND);
    // Blending for premultiplied colours, matching the ALPHA_PREMULTIPLIED mode of the renderer's
    // commands.
    gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::disable(GL_DEPTH_TEST);

    for (auto _ : state) {
        // Clearing the depth buffer has no effect while depth writes are off, so the mask is set
        // before each clear.
        gl::depthMask(GL_TRUE);
        gl::clearColor(0, 0.3f, 0, 1);
        gl::clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i < kCards; ++i) {
            // Bound again for each card even when the sheet is unchanged, so the reference makes
            // 60 binds and 60 draws per frame.
            gl::bindTexture(GL_TEXTURE_2D, s.textures[s.sheetOf[i]]);
            // With an element buffer bound, the last argument is a byte offset: card 2 starts at 2
            // * 6 * 2 = 24.
            gl::drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT,
                             reinterpret_cast<void*>(sizeof(unsigned short) * 6 * i));
        }
        gl::finish();
    }
    state.counters["draw_calls"] = kCards;
    state.counters["textures"] = kSheets;

    // The context is shared with the other benchmarks, so the attributes and buffer bindings set
    // up here are undone before the objects are deleted.
    for (GLuint a = 0; a < 3; ++a)
        gl::disableVertexAttribArray(a);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl::deleteBuffers(2, buffers);
    // A shader still attached is only marked for deletion and goes when the program is deleted
    // below.
    gl::deleteShader(vs);
    gl::deleteShader(fs);
    gl::deleteProgram(program);
    // All of the above bypassed the engine's state cache, so it is told to forget what it
    // recorded; otherwise later engine drawing could skip a bind it needs.
    GLStateCache::invalidate();
}
BENCHMARK(BM_RawGLES2Frame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
