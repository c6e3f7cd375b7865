#include "platform/ui/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Compositor.h"
#include "platform/ui/Touch.h"

namespace platform {

namespace {

struct MouseStep {
    double delay = 0;  // seconds after the previous step
    Uint32 type = 0;   // SDL_MOUSEBUTTONDOWN / MOTION / UP, TEXTINPUT, KEYDOWN, WINDOWEVENT; 0 a pause
    double x = 0, y = 0;
    std::string text;  // typed text
    SDL_Keycode key = 0;
    Uint8 windowEvent = 0;  // a WINDOWEVENT other than a resize (focus, minimise, close)
    std::optional<Orientation> turn;  // a device turn: the window takes the turned screen's size
};

MouseStep mouseStep(double delay, Uint32 type, double x = 0, double y = 0) {
    MouseStep step;
    step.delay = delay;
    step.type = type;
    step.x = x;
    step.y = y;
    return step;
}

// SDL carries typed text in pieces of at most 31 bytes; pieces end on whole UTF-8 characters.
std::vector<std::string> textPieces(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.size(), start + 31);
        while (end < text.size() && end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    return pieces;
}

}  // namespace

struct SdlWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureW = 0, textureH = 0;
    std::unique_ptr<TouchFeeder> feeder;
    int touch = -1;
    bool quit = false;
    double frameInterval = 1.0 / 60;
    std::deque<MouseStep> script;
    double nextStepTime = 0;
    // The application is active while the window has the focus and is not minimised.
    bool focused = true;
    bool minimized = false;
    bool active = true;
    ~Impl() {
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

SdlWindow::SdlWindow() : impl_(std::make_unique<Impl>()) {}
SdlWindow::~SdlWindow() = default;

std::unique_ptr<SdlWindow> SdlWindow::open(std::shared_ptr<View> root, Size points, double scale,
                                           const std::string& title, std::string* error) {
    auto fail = [&](const char* what) -> std::unique_ptr<SdlWindow> {
        if (error)
            *error = std::string(what) + ": " + SDL_GetError();
        return nullptr;
    };
    if (!root || points.width < 1 || points.height < 1 || !(scale > 0)) {
        if (error)
            *error = "no view or an empty window size";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail("cannot open the display");
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    w->root_ = std::move(root);
    w->points_ = points;
    w->scale_ = scale;
    auto& impl = *w->impl_;
    impl.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   static_cast<int>(std::lround(points.width)),
                                   static_cast<int>(std::lround(points.height)), SDL_WINDOW_RESIZABLE);
    if (!impl.window)
        return fail("cannot create the window");
    // The frame is composed on the CPU, so a software renderer only copies it to the window's own
    // frame buffer (not a GL one). A GL renderer would make a GLX context current on the thread that
    // holds the engine's EGL context, which the GL dispatch refuses (BadAccess); the run loop paces
    // the frames instead of vsync.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    impl.renderer = SDL_CreateRenderer(impl.window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl.renderer)
        return fail("cannot create the renderer");
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
        impl.frameInterval = 1.0 / mode.refresh_rate;
    impl.feeder = std::make_unique<TouchFeeder>(w->root_);
    impl.feeder->setStepInterval(0);
    SDL_StartTextInput();
    return w;
}

void SdlWindow::resize(Size points) {
    if (!(points.width >= 1 && points.height >= 1))
        return;
    SDL_SetWindowSize(impl_->window, static_cast<int>(std::lround(points.width)),
                      static_cast<int>(std::lround(points.height)));
    if (points.width == points_.width && points.height == points_.height)
        return;
    points_ = points;
    if (onResize_)
        onResize_(points);
}

bool SdlWindow::pumpEvents() {
    auto& impl = *impl_;
    // Synthetic mouse steps that are due go through the window system's queue like real input.
    double now = RunLoop::main().now();
    while (!impl.script.empty() && now >= impl.nextStepTime) {
        MouseStep step = impl.script.front();
        impl.script.pop_front();
        if (step.type == SDL_TEXTINPUT) {
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            e.text.windowID = SDL_GetWindowID(impl.window);
            std::snprintf(e.text.text, sizeof e.text.text, "%s", step.text.c_str());
            SDL_PushEvent(&e);
        } else if (step.type == SDL_KEYDOWN) {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.windowID = SDL_GetWindowID(impl.window);
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = step.key;
            SDL_PushEvent(&e);
        } else if (step.type == SDL_WINDOWEVENT && step.windowEvent) {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = SDL_GetWindowID(impl.window);
            e.window.event = step.windowEvent;
            SDL_PushEvent(&e);
        } else if (step.type == SDL_WINDOWEVENT) {
            if (step.turn) {
                // The device turns, then the window takes the screen's new shape like a resize.
                auto& device = DeviceProfile::current();
                device.orientation = *step.turn;
                step.x = device.boundsWidth();
                step.y = device.boundsHeight();
            }
            // The window system resizes the window; the size change it reports may come late or
            // not at all without a window manager, so the same change is queued here too (a
            // repeated size is not reported twice).
            int w = static_cast<int>(std::lround(step.x)), h = static_cast<int>(std::lround(step.y));
            SDL_SetWindowSize(impl.window, w, h);
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = SDL_GetWindowID(impl.window);
            e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
            e.window.data1 = w;
            e.window.data2 = h;
            SDL_PushEvent(&e);
        } else if (step.type != 0) {
            SDL_Event e{};
            e.type = step.type;
            int x = static_cast<int>(std::lround(step.x)), y = static_cast<int>(std::lround(step.y));
            if (step.type == SDL_MOUSEMOTION) {
                e.motion.windowID = SDL_GetWindowID(impl.window);
                e.motion.x = x;
                e.motion.y = y;
                e.motion.state = SDL_BUTTON_LMASK;
            } else {
                e.button.windowID = SDL_GetWindowID(impl.window);
                e.button.button = SDL_BUTTON_LEFT;
                e.button.state = step.type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                e.button.clicks = 1;
                e.button.x = x;
                e.button.y = y;
            }
            SDL_PushEvent(&e);
        }
        if (!impl.script.empty())
            impl.nextStepTime = now + impl.script.front().delay;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                impl.quit = true;
                impl.focused = false;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && impl.touch < 0)
                    impl.touch = impl.feeder->begin({double(e.button.x), double(e.button.y)});
                break;
            case SDL_MOUSEMOTION:
                if (impl.touch >= 0 && (e.motion.state & SDL_BUTTON_LMASK))
                    impl.feeder->move(impl.touch, {double(e.motion.x), double(e.motion.y)});
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && impl.touch >= 0) {
                    impl.feeder->move(impl.touch, {double(e.button.x), double(e.button.y)});
                    impl.feeder->end(impl.touch);
                    impl.touch = -1;
                }
                break;
            case SDL_TEXTINPUT:
                if (onText_)
                    onText_(e.text.text);
                break;
            case SDL_KEYDOWN:
                if (!onKey_)
                    break;
                if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
                    onKey_(SdlKey::Return);
                if (e.key.keysym.sym == SDLK_BACKSPACE)
                    onKey_(SdlKey::Backspace);
                if (e.key.keysym.sym == SDLK_ESCAPE)
                    onKey_(SdlKey::Escape);
                if (e.key.keysym.sym == SDLK_F2)
                    onKey_(SdlKey::F2);
                if (e.key.keysym.sym == SDLK_F3)
                    onKey_(SdlKey::F3);
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        impl.focused = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        impl.focused = true;
                        break;
                    // Not "hidden" and "shown": X reports a new window hidden and shown again
                    // while it is mapped, which is no trip to the background.
                    case SDL_WINDOWEVENT_MINIMIZED:
                        impl.minimized = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        impl.minimized = false;
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        impl.quit = true;
                        impl.focused = false;
                        break;
                    default:
                        break;
                }
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    Size size{double(e.window.data1), double(e.window.data2)};
                    if (size.width >= 1 && size.height >= 1 &&
                        (size.width != points_.width || size.height != points_.height)) {
                        points_ = size;
                        if (onResize_)
                            onResize_(size);
                    }
                }
                break;
            default:
                break;
        }
        // Told once per change, in the order the window system reported it; the last word
        // before a close is "inactive", so the application saves before it ends.
        bool active = impl.focused && !impl.minimized && !impl.quit;
        if (active != impl.active) {
            impl.active = active;
            if (onActivity_)
                onActivity_(active);
        }
    }
    return !impl.quit;
}

void SdlWindow::present() {
    auto& impl = *impl_;
    int pw = static_cast<int>(std::lround(points_.width * scale_));
    int ph = static_cast<int>(std::lround(points_.height * scale_));
    Image frame =
        Compositor::renderImage(*root_->layer(), points_, scale_, RunLoop::main().now(), Color{0, 0, 0, 1});
    if (!frame)
        return;
    if (!impl.texture || impl.textureW != pw || impl.textureH != ph) {
        if (impl.texture)
            SDL_DestroyTexture(impl.texture);
        impl.texture =
            SDL_CreateTexture(impl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pw, ph);
        impl.textureW = pw;
        impl.textureH = ph;
        if (!impl.texture)
            return;
    }
    SDL_UpdateTexture(impl.texture, nullptr, frame.data(), frame.stride());
    SDL_RenderClear(impl.renderer);
    SDL_RenderCopy(impl.renderer, impl.texture, nullptr, nullptr);
    SDL_RenderPresent(impl.renderer);
}

void SdlWindow::runFor(double seconds) {
    auto& loop = RunLoop::main();
    double end = loop.now() + seconds;
    while (loop.now() < end) {
        if (!pumpEvents())
            return;
        double frameEnd = std::min(end, loop.now() + impl_->frameInterval);
        loop.runFor(std::max(0.0, frameEnd - loop.now()));
        present();
    }
}

void SdlWindow::run() {
    while (!impl_->quit)
        runFor(1);
}

bool SdlWindow::queueMouseScript(std::string_view script, std::string* error) {
    std::deque<MouseStep> steps;
    std::istringstream in{std::string(script)};
    std::string line;
    int number = 0;
    double frame = impl_->frameInterval;
    auto refuse = [&](const std::string& why) {
        if (error)
            *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string verb;
        if (!(words >> verb))
            continue;
        if (verb == "type") {
            // The text after one separating space, kept as it is.
            std::string text;
            auto at = line.find("type") + 4;
            if (at < line.size())
                text = line.substr(at + 1);
            while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
                text.pop_back();
            if (text.empty())
                return refuse("type needs some text");
            for (auto& piece : textPieces(text)) {
                MouseStep step = mouseStep(frame, SDL_TEXTINPUT);
                step.text = piece;
                steps.push_back(step);
            }
            continue;
        }
        if (verb == "key") {
            std::string name;
            words >> name;
            static const std::pair<const char*, SDL_Keycode> kKeys[] = {{"return", SDLK_RETURN},
                                                                        {"backspace", SDLK_BACKSPACE},
                                                                        {"escape", SDLK_ESCAPE},
                                                                        {"f2", SDLK_F2},
                                                                        {"f3", SDLK_F3}};
            SDL_Keycode key = 0;
            for (auto& [keyName, code] : kKeys)
                if (name == keyName)
                    key = code;
            std::string extra;
            if (!key || (words >> extra))
                return refuse("unknown key \"" + name + "\"");
            MouseStep step = mouseStep(frame, SDL_KEYDOWN);
            step.key = key;
            steps.push_back(step);
            continue;
        }
        if (verb == "window") {
            std::string name, extra;
            words >> name;
            static const std::pair<const char*, Uint8> kEvents[] = {
                {"focus-lost", SDL_WINDOWEVENT_FOCUS_LOST},
                {"focus-gained", SDL_WINDOWEVENT_FOCUS_GAINED},
                {"minimize", SDL_WINDOWEVENT_MINIMIZED},
                {"restore", SDL_WINDOWEVENT_RESTORED},
                {"close", SDL_WINDOWEVENT_CLOSE}};
            Uint8 event = 0;
            for (auto& [eventName, code] : kEvents)
                if (name == eventName)
                    event = code;
            if (!event || (words >> extra))
                return refuse("unknown window event \"" + name + "\"");
            MouseStep step = mouseStep(frame, SDL_WINDOWEVENT);
            step.windowEvent = event;
            steps.push_back(step);
            continue;
        }
        if (verb == "orientation") {
            static const std::pair<const char*, Orientation> kTurns[] = {
                {"portrait", Orientation::Portrait},
                {"landscape-left", Orientation::LandscapeLeft},
                {"landscape-right", Orientation::LandscapeRight},
                {"upside-down", Orientation::PortraitUpsideDown}};
            std::string name, extra;
            words >> name;
            MouseStep step = mouseStep(frame, SDL_WINDOWEVENT);
            for (auto& [turnName, turn] : kTurns)
                if (name == turnName)
                    step.turn = turn;
            if (!step.turn || (words >> extra))
                return refuse("unknown orientation \"" + name + "\"");
            steps.push_back(step);
            continue;
        }
        std::vector<double> a;
        double v;
        while (words >> v) {
            if (!std::isfinite(v))
                return refuse("bad number");
            a.push_back(v);
        }
        if (!words.eof())
            return refuse("bad number");
        if (verb == "tap" && a.size() == 2) {
            steps.push_back(mouseStep(frame, SDL_MOUSEBUTTONDOWN, a[0], a[1]));
            steps.push_back(mouseStep(frame, SDL_MOUSEBUTTONUP, a[0], a[1]));
        } else if (verb == "drag" && (a.size() == 4 || a.size() == 5)) {
            int n = a.size() == 5 ? static_cast<int>(a[4]) : 10;
            if (n < 1 || n > 10000)
                return refuse("drag steps must be from 1 to 10000");
            steps.push_back(mouseStep(frame, SDL_MOUSEBUTTONDOWN, a[0], a[1]));
            for (int i = 1; i <= n; ++i)
                steps.push_back(mouseStep(frame, SDL_MOUSEMOTION, a[0] + (a[2] - a[0]) * i / n,
                                          a[1] + (a[3] - a[1]) * i / n));
            steps.push_back(mouseStep(frame, SDL_MOUSEBUTTONUP, a[2], a[3]));
        } else if (verb == "resize" && a.size() == 2) {
            if (a[0] < 100 || a[0] > 8192 || a[1] < 100 || a[1] > 8192)
                return refuse("window sizes must be from 100 to 8192");
            steps.push_back(mouseStep(frame, SDL_WINDOWEVENT, a[0], a[1]));
        } else if (verb == "wait" && a.size() == 1 && a[0] >= 0 && a[0] <= 86400) {
            steps.push_back(mouseStep(a[0], 0, 0, 0));
        } else {
            return refuse("unknown or malformed step \"" + verb + "\"");
        }
    }
    bool wasEmpty = impl_->script.empty();
    for (auto& s : steps)
        impl_->script.push_back(s);
    if (wasEmpty && !impl_->script.empty())
        impl_->nextStepTime = RunLoop::main().now() + impl_->script.front().delay;
    return true;
}

void SdlWindow::setFrameInterval(double seconds) {
    if (seconds > 0 && std::isfinite(seconds))
        impl_->frameInterval = seconds;
}

bool SdlWindow::isActive() const {
    return impl_->active;
}

bool SdlWindow::scriptDone() const {
    return impl_->script.empty();
}

Image SdlWindow::screenshot() const {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(impl_->renderer, &w, &h) != 0 || w < 1 || h < 1)
        return {};
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) != 0)
        return {};
    for (auto& p : pixels)
        p |= 0xFF000000u;  // the window is opaque
    auto image = Image::fromARGB32(w, h, pixels.data(), 0, scale_);
    return image ? *image : Image{};
}

}  // namespace platform
