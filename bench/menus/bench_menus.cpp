// The menus at 1024 x 768 points, scale 1, on one llvmpipe thread (LP_NUM_THREADS=1 unless set):
// the application is launched as the host launches it (the table, then the engine application on
// the table's GL view), with an empty backend in a temporary data folder. Frames are made as the
// host makes them (hostFrame: the run loop, then the display link's pass of the director's main
// loop, which empties the autorelease pool), and each benchmark of the open menu starts from the
// menu opened afresh and at rest, so no figure depends on the benchmarks that ran before it.
//   BM_OpenMainMenu: from the table to the main menu's first finished frame (the layout loaded
//     again each time, the sprite sheets and fonts already cached by a first open before timing).
//   BM_ReopenMainMenu: the same after closing the menu, its panel kept (the common case).
//   BM_MainMenuFrame: one finished frame of the open main menu.
//   BM_MainMenuFrameOverTableReadBack: that frame read back and composited over the table's
//     picture on the CPU, as the snapshots (and the window before it drew on the GPU) show it.
//   BM_MainMenuFrameOverTable: that frame drawn over the table as the window draws it: the table's
//     picture is a texture (uploaded once: it does not change), drawn into a window-sized frame
//     buffer, the engine's colour texture blended over it.
//   BM_RawGLES2SameGeometry (the reference): a raw GLES2 loop drawing as many textured quads as
//     the menu frame draws, in as many draw calls, tiled once over the frame, with one texture.
//   BM_RawGLES2OverTable (the reference for the frame over the table): the same, then the table's
//     texture and that frame composited the same way.
//   BM_MainMenuFrameVsReference, BM_MainMenuFrameOverTableVsReference: the two comparisons above
//     with both sides interleaved in rounds (see compareFrames): the ratio counter is the one to
//     read on a machine with other load, with its spread (ratio_p25 to ratio_p75).
// Goals: a menu frame at most 1.2x the reference, over the table at most 1.3x; opening the menu
// at most 50 ms. The CPU column is the process's (the rasteriser's threads included), which a
// loaded machine changes less than the wall time.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/BoardController.h"
#include "board/MenuSceneBridge.h"
#include "board/VLSAppDelegate.h"
#include "engine/core/FileUtils.h"
#include "engine/host/EngineOverlay.h"
#include "engine/platform/FileUtilsApple.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/GEDirectorCaller.h"
#include "menus/AppDelegate.h"
#include "menus/MenuScene.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Launch.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/ObjectStore.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/View.h"
#include "platform/ui/sdl/GlPresenter.h"

namespace {

using engine::Director;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct App {
    std::string error;
    std::filesystem::path dir;
    std::unique_ptr<engine::GLContext> context;
    std::unique_ptr<menus::AppDelegate> application;
    std::unique_ptr<VLSAppDelegate> delegate;
    long menuBatches = 0;
    long menuVertices = 0;
};

// Made once and kept for the program (the engine and the table are process-wide).
App& app() {
    static App* made = [] {
        auto* a = new App();
        setenv("LP_NUM_THREADS", "1", 0);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmora-bench-menus-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            a->error = "no temporary folder";
            return a;
        }
        a->dir = pattern;
        platform::RunLoop::main().useVirtualClock();
        platform::Paths::shared().setDataDir(a->dir);
        platform::Paths::shared().setBundleDir(VELMORA_BUNDLE_DIR);
        platform::Paths::shared().ensureDataDirs();
        engine::FileUtilsApple::setBundlePath(VELMORA_BUNDLE_DIR);
        engine::FileUtilsApple::setDataPath(a->dir.string());
        engine::FileUtilsApple::install();
        auto device = platform::DeviceProfile::tablet();
        device.scale = 1;
        device.orientation = platform::Orientation::LandscapeLeft;
        platform::DeviceProfile::setCurrent(device);
        platform::ShuffleSource::shared().seed(7);
        BoardController::setSeedsRandomFromEntropy(false);
        // An empty backend: no seed to load, no message of the day over the table.
        platform::ObjectStore::shared().open(a->dir / "backend.sqlite", platform::ServiceSettings::defaults(),
                                             a->dir / "no-seed.plist");
        a->context = engine::GLContext::create(kWidth, kHeight, &a->error);
        if (!a->context)
            return a;
        engine::GEDirectorCaller::sharedDirectorCaller()->setStepMode(true);
        a->application = std::make_unique<menus::AppDelegate>(a->context.get());
        a->delegate = std::make_unique<VLSAppDelegate>();
        a->delegate->didFinishLaunching();
        platform::Launch::firstFrameShown();  // what the launch put off runs, as in a host
        if (!menus::MenuScene::getInstance() || !engine::EngineOverlay::shared())
            a->error = "the menus did not start";
        return a;
    }();
    return *made;
}

bool ready(benchmark::State& state) {
    App& a = app();
    if (!a.error.empty()) {
        state.SkipWithError(a.error.c_str());
        return false;
    }
    return true;
}

constexpr double kFrameSeconds = 1.0 / 60;

// One frame as the host makes it: the run loop runs a frame's time (its timers, performs and
// queued blocks; the director's clock is the loop's), then one pass of the display link runs the
// director's main loop, which draws the frame and empties the autorelease pool, so what the frame
// released is freed. Not finished.
void hostFrame() {
    platform::RunLoop::main().advance(kFrameSeconds);
    engine::GEDirectorCaller::sharedDirectorCaller()->step();
}

// One frame drawn and finished.
void drawFrame() {
    hostFrame();
    engine::gl::finish();
}

void openMainMenu() {
    menuSceneShowMainMenu();
    drawFrame();
    App& a = app();
    a.menuBatches = Director::getInstance()->getRenderer()->getDrawnBatches();
    a.menuVertices = Director::getInstance()->getRenderer()->getDrawnVertices();
}

// The main menu open and at rest, whatever ran before: the menus closed and their panels
// released, then the menu opened afresh and a second of frames drawn (its opening animations end),
// as a user sees it. Each benchmark of the open menu starts here, so its figure does not depend on
// which benchmarks ran before it.
void openMainMenuAtRest() {
    menuSceneCloseMenus();
    menus::MenuScene::getInstance()->releaseAllPanels();
    drawFrame();
    openMainMenu();
    for (int i = 0; i < 60; ++i)
        drawFrame();
}

void frameCounters(benchmark::State& state) {
    state.counters["draw_calls"] = static_cast<double>(app().menuBatches);
    state.counters["vertices"] = static_cast<double>(app().menuVertices);
}

void BM_OpenMainMenu(benchmark::State& state) {
    if (!ready(state))
        return;
    // The first open after launch (sheets decoded, fonts loaded) is the launch's; this measures
    // the opens after it.
    openMainMenuAtRest();
    for (auto _ : state) {
        state.PauseTiming();
        menuSceneCloseMenus();
        menus::MenuScene::getInstance()->releaseAllPanels();
        drawFrame();  // the closed menu is freed in the frame after, as in the program
        state.ResumeTiming();
        openMainMenu();
    }
    frameCounters(state);
}
BENCHMARK(BM_OpenMainMenu)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Opening the main menu again after closing it: its panel is kept, its list filled again.
void BM_ReopenMainMenu(benchmark::State& state) {
    if (!ready(state))
        return;
    openMainMenuAtRest();
    for (auto _ : state) {
        state.PauseTiming();
        menuSceneCloseMenus();
        drawFrame();
        state.ResumeTiming();
        openMainMenu();
    }
    frameCounters(state);
}
BENCHMARK(BM_ReopenMainMenu)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_MainMenuFrame(benchmark::State& state) {
    if (!ready(state))
        return;
    openMainMenuAtRest();
    for (auto _ : state)
        drawFrame();
    frameCounters(state);
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_MainMenuFrameOverTableReadBack(benchmark::State& state) {
    if (!ready(state))
        return;
    openMainMenuAtRest();
    auto& window = *app().delegate->window();
    for (auto _ : state) {
        drawFrame();
        auto picture = engine::EngineOverlay::snapshot(window, 1.0);
        benchmark::DoNotOptimize(picture);
    }
    frameCounters(state);
}
BENCHMARK(BM_MainMenuFrameOverTableReadBack)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The window's frame on the GPU, drawn by the window's own presenter: the table's picture as a
// texture (uploaded once) drawn into a window-sized frame buffer, the engine's frame blended over it.
struct WindowFrame {
    platform::GlPresenter presenter;
    GLuint framebuffer = 0, colour = 0;
    bool ready = false;
    void make();
    void draw(GLuint overlay);
};

// A program of the two shaders with a_position at 0 and a_texCoord at 1; 0 when it does not link.
GLuint linkTexturedProgram(const char* vertex, const char* fragment);

WindowFrame& windowFrame() {
    static WindowFrame frame;
    if (!frame.ready)
        frame.make();
    return frame;
}

void WindowFrame::make() {
    namespace gl = engine::gl;
    auto& window = *app().delegate->window();
    platform::Image table = engine::EngineOverlay::snapshot(window, 1.0);
    std::string error;
    if (!presenter.init(&error))
        std::fprintf(stderr, "bench_menus: %s\n", error.c_str());
    presenter.upload(table.data(), table.pixelWidth(), table.pixelHeight(), table.stride(), {});
    gl::genTextures(1, &colour);
    gl::bindTexture(GL_TEXTURE_2D, colour);
    gl::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl::genFramebuffers(1, &framebuffer);
    gl::bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    app().context->bindDefaultFramebuffer();
    engine::GLStateCache::invalidate();
    ready = true;
}

void WindowFrame::draw(GLuint overlay) {
    namespace gl = engine::gl;
    if (gl::hasFunction(gl::Function::bindVertexArrayOES))
        gl::bindVertexArrayOES(0);
    // The engine's frame buffer, as large as the surface it draws, from the window's top left.
    const double overlayW = app().context->width(), overlayH = app().context->height();
    presenter.draw(framebuffer, kWidth, kHeight, 1, 1, {overlay, {0, 0, overlayW, overlayH}});
    gl::disableVertexAttribArray(0);
    gl::disableVertexAttribArray(1);
    app().context->bindDefaultFramebuffer();
    engine::GLStateCache::invalidate();
}

void BM_MainMenuFrameOverTable(benchmark::State& state) {
    if (!ready(state))
        return;
    openMainMenuAtRest();
    WindowFrame& window = windowFrame();
    for (auto _ : state) {
        hostFrame();
        window.draw(app().context->colorTexture());
        engine::gl::finish();
    }
    frameCounters(state);
}
BENCHMARK(BM_MainMenuFrameOverTable)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

const char* const kVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = a_position;
    v_texCoord = a_texCoord;
}
)";

const char* const kFragment = R"(
precision lowp float;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord);
}
)";

GLuint compile(GLenum type, const char* source) {
    GLuint shader = engine::gl::createShader(type);
    engine::gl::shaderSource(shader, 1, &source, nullptr);
    engine::gl::compileShader(shader);
    return shader;
}

GLuint linkTexturedProgram(const char* vertex, const char* fragment) {
    namespace gl = engine::gl;
    GLuint program = gl::createProgram();
    const GLuint shaders[] = {compile(GL_VERTEX_SHADER, vertex), compile(GL_FRAGMENT_SHADER, fragment)};
    for (GLuint shader : shaders)
        gl::attachShader(program, shader);
    gl::bindAttribLocation(program, 0, "a_position");
    gl::bindAttribLocation(program, 1, "a_texCoord");
    gl::linkProgram(program);
    // The shaders go with the program.
    for (GLuint shader : shaders)
        gl::deleteShader(shader);
    GLint linked = 0;
    gl::getProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        gl::deleteProgram(program);
        return 0;
    }
    return program;
}

// The reference's GL objects: a grid of as many quads as the menu frame draws vertices / 4, over
// the whole frame (clip space), each covering its own cell, drawn in as many calls as the menu
// frame makes, with one texture.
struct Reference {
    GLuint program = 0, texture = 0, buffers[2] = {0, 0};
    long quads = 0, perCall = 0;

    bool make();
    // Binds what the frame uses (after the engine drew, whose state cache is not told).
    void setUp() const;
    // One frame, over the table's window frame when given; finished.
    void frame(WindowFrame* window) const;
    void destroy();
};

bool Reference::make() {
    namespace gl = engine::gl;
    quads = std::max(1L, app().menuVertices / 4);
    const long calls = std::max(1L, app().menuBatches);
    perCall = (quads + calls - 1) / calls;
    app().context->makeCurrent();
    int columns = 1;
    while (static_cast<long>(columns) * columns < quads)
        ++columns;
    std::vector<float> vertices;  // x, y, u, v
    std::vector<unsigned short> indices;
    for (long q = 0; q < quads; ++q) {
        const float x0 = -1 + 2.0f * (q % columns) / columns, x1 = x0 + 2.0f / columns;
        const float y0 = -1 + 2.0f * (q / columns) / columns, y1 = y0 + 2.0f / columns;
        const auto base = static_cast<unsigned short>(vertices.size() / 4);
        vertices.insert(vertices.end(), {x0, y0, 0, 0, x1, y0, 1, 0, x0, y1, 0, 1, x1, y1, 1, 1});
        indices.insert(indices.end(),
                       {base, static_cast<unsigned short>(base + 1), static_cast<unsigned short>(base + 2),
                        static_cast<unsigned short>(base + 3), static_cast<unsigned short>(base + 2),
                        static_cast<unsigned short>(base + 1)});
    }
    program = linkTexturedProgram(kVertex, kFragment);
    if (!program)
        return false;
    std::vector<uint8_t> pixels(256 * 256 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7);
    gl::genTextures(1, &texture);
    gl::bindTexture(GL_TEXTURE_2D, texture);
    gl::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::genBuffers(2, buffers);
    gl::bindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl::bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                   GL_STATIC_DRAW);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl::bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                   GL_STATIC_DRAW);
    gl::useProgram(program);
    gl::uniform1i(gl::getUniformLocation(program, "u_texture"), 0);
    return true;
}

void Reference::setUp() const {
    namespace gl = engine::gl;
    if (gl::hasFunction(gl::Function::bindVertexArrayOES))
        gl::bindVertexArrayOES(0);
    gl::bindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl::enableVertexAttribArray(0);
    gl::enableVertexAttribArray(1);
    gl::vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(0));
    gl::vertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    gl::useProgram(program);
    gl::activeTexture(GL_TEXTURE0);
    gl::bindTexture(GL_TEXTURE_2D, texture);
    gl::enable(GL_BLEND);
    gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::disable(GL_DEPTH_TEST);
    gl::disable(GL_STENCIL_TEST);
    gl::disable(GL_SCISSOR_TEST);
    gl::viewport(0, 0, kWidth, kHeight);
}

void Reference::frame(WindowFrame* window) const {
    namespace gl = engine::gl;
    // The window frame leaves its own program and buffers bound.
    if (window)
        setUp();
    gl::clearColor(0, 0, 0, 0);
    gl::clear(GL_COLOR_BUFFER_BIT);
    for (long first = 0; first < quads; first += perCall) {
        const long count = std::min(perCall, quads - first);
        gl::drawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT,
                         reinterpret_cast<void*>(first * 6 * sizeof(unsigned short)));
    }
    if (window)
        window->draw(app().context->colorTexture());
    gl::finish();
}

void Reference::destroy() {
    namespace gl = engine::gl;
    gl::disableVertexAttribArray(0);
    gl::disableVertexAttribArray(1);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl::deleteBuffers(2, buffers);
    gl::deleteTextures(1, &texture);
    gl::deleteProgram(program);
    engine::GLStateCache::invalidate();
}

void rawFrames(benchmark::State& state, bool overTable) {
    if (!ready(state))
        return;
    openMainMenuAtRest();
    WindowFrame* window = overTable ? &windowFrame() : nullptr;
    Reference reference;
    if (!reference.make()) {
        state.SkipWithError("reference program did not link");
        return;
    }
    reference.setUp();
    for (auto _ : state)
        reference.frame(window);
    frameCounters(state);
    reference.destroy();
}

void BM_RawGLES2SameGeometry(benchmark::State& state) {
    rawFrames(state, false);
}
BENCHMARK(BM_RawGLES2SameGeometry)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_RawGLES2OverTable(benchmark::State& state) {
    rawFrames(state, true);
}
BENCHMARK(BM_RawGLES2OverTable)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The engine's frame against the reference's, interleaved so that both see the same load: each
// iteration is a round of kFrames engine frames and kFrames reference frames (which goes first
// alternates), timed in process CPU time (the rasteriser's threads included). The counters give
// the medians over the rounds of the CPU milliseconds per frame of each side and of the round's
// ratio, and the ratio's spread (the middle half of the rounds: 25th to 75th percentile).
void compareFrames(benchmark::State& state, bool overTable) {
    if (!ready(state))
        return;
    openMainMenuAtRest();
    WindowFrame* window = overTable ? &windowFrame() : nullptr;
    Reference reference;
    if (!reference.make()) {
        state.SkipWithError("reference program did not link");
        return;
    }
    constexpr int kFrames = 4;
    auto engineFrames = [&] {
        app().context->bindDefaultFramebuffer();
        engine::GLStateCache::invalidate();
        const double start = processCpuMs();
        for (int i = 0; i < kFrames; ++i) {
            hostFrame();
            if (window)
                window->draw(app().context->colorTexture());
            engine::gl::finish();
        }
        return (processCpuMs() - start) / kFrames;
    };
    auto referenceFrames = [&] {
        app().context->bindDefaultFramebuffer();
        reference.setUp();
        const double start = processCpuMs();
        for (int i = 0; i < kFrames; ++i)
            reference.frame(window);
        return (processCpuMs() - start) / kFrames;
    };
    // A round of each first, untimed: caches, the rasteriser's threads and the shaders warm.
    engineFrames();
    referenceFrames();
    std::vector<double> engineMs, referenceMs, ratios;
    bool engineFirst = true;
    for (auto _ : state) {
        double e, r;
        if (engineFirst) {
            e = engineFrames();
            r = referenceFrames();
        } else {
            r = referenceFrames();
            e = engineFrames();
        }
        engineFirst = !engineFirst;
        engineMs.push_back(e);
        referenceMs.push_back(r);
        ratios.push_back(r > 0 ? e / r : 0);
    }
    reference.destroy();
    app().context->bindDefaultFramebuffer();
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    state.counters["engine_ms"] = median(engineMs);
    state.counters["reference_ms"] = median(referenceMs);
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_p25"] = sorted.empty() ? 0 : sorted[sorted.size() / 4];
    state.counters["ratio_p75"] = sorted.empty() ? 0 : sorted[sorted.size() * 3 / 4];
    frameCounters(state);
}

void BM_MainMenuFrameVsReference(benchmark::State& state) {
    compareFrames(state, false);
}
BENCHMARK(BM_MainMenuFrameVsReference)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->MeasureProcessCPUTime();

void BM_MainMenuFrameOverTableVsReference(benchmark::State& state) {
    compareFrames(state, true);
}
BENCHMARK(BM_MainMenuFrameOverTableVsReference)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->MeasureProcessCPUTime();

}  // namespace
