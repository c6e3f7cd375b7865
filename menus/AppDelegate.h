// AppDelegate: the system's engine application. It asks for 8-bit RGBA colour and a 24-bit depth
// buffer with 8-bit stencil, starts the engine's surface on the table's GL view when the table
// side calls engineStartWithView, runs the menu scene as the director's first scene, and stops
// and restarts the frame loop with the application while the menu scene exists. The host makes
// one before the table launches and keeps it until after the engine has shut down; while it lives
// it is the target of the table side's engine functions. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "board/MenuSceneBridge.h"
#include "engine/scene/Application.h"

namespace engine {
class GLContext;
}

namespace menus {

class AppDelegate : public engine::Application, public EngineBridgeTarget {
  public:
    // Name of a GL view the application has to make itself (no table view was given).
    static constexpr const char* kViewName = "Velmora Solitaire";
    static constexpr float kFrameInterval = 1.0f / 60;

    // `context`: a GL context the engine's surface draws into (not owned; tests and benchmarks
    // lend theirs). Null: the surface makes its own.
    explicit AppDelegate(engine::GLContext* context = nullptr);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    // Red, green, blue and alpha 8 bits, depth 24, stencil 8.
    void initGLContextAttrs() override;

    std::string glPixelFormat() override;
    unsigned glDepthFormat() override;
    // Starts the engine's surface on the view (at the screen's scale) and runs the application.
    // Without OpenGL ES the table goes on alone (the reason is logged). Put off (below), the
    // start waits for the table's first frame (Launch::afterFirstFrame) or the first menu shown,
    // whichever is first. After the first frame (at once after a start put off until then), the
    // menus' sheets load ahead on the texture cache's loader thread.
    void startWithView(const std::shared_ptr<GEEAGLView>& view) override;
    // The hosts' launch: the table's first frame does not wait for the engine (its GL context,
    // driver and menus). The menus sleep until shown, so a start after the first frame changes no
    // frame of theirs; started there, the engine then has the menus' sheets decoded and uploaded
    // on the texture cache's loader thread.
    void setStartsAfterFirstFrame(bool on) { startsAfterFirstFrame_ = on; }
    // Without a context given: asked for one when the engine starts (null: the surface makes its
    // own). The window's host makes its shared context there, not before the first frame.
    void setContextMaker(std::function<engine::GLContext*()> maker) { contextMaker_ = std::move(maker); }
    // The launch's start put off until the context can be made with no wait (the window's GL
    // starts on a thread of its own after the first frame): `wait(run)` runs `run` on the main
    // thread then (at once where it can be made now). A menu asked for sooner starts it at once.
    void setStartWaitsFor(std::function<void(std::function<void()>)> wait) { startWait_ = std::move(wait); }
    // The window draws the engine's frame on the GPU from the context made: the surface is made
    // once, at the size it shows there.
    void setPresentsOnGPU(bool on) { presentsOnGPU_ = on; }
    void willEnterForeground() override { applicationWillEnterForeground(); }
    void didEnterBackground() override { applicationDidEnterBackground(); }

  private:
    // A surface of the screen's size that nothing shows, when the director has no GL view.
    bool makeOwnGLView();
    void start(const std::shared_ptr<GEEAGLView>& view);
    // Runs a start put off; afterFirstFrame: the launch's deferred start, not one for a menu.
    void startPending(bool afterFirstFrame);
    // Has the menus' sheets decoded and uploaded on the texture cache's loader thread (after the
    // table's first frame; the first menu then finds them ready or waits for the rest).
    void preloadSheets();

    // The context given or made, asked for at the start.
    engine::GLContext* context();

    engine::GLContext* context_;
    std::function<engine::GLContext*()> contextMaker_;
    std::function<void(std::function<void()>)> startWait_;
    bool startsAfterFirstFrame_ = false;
    bool presentsOnGPU_ = false;
    std::shared_ptr<GEEAGLView> pendingView_;
    // Held here only: tells the blocks put off until after the first frame whether this still is.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace menus
