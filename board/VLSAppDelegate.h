// VLSAppDelegate: starts the application (window, the board controller, the engine's transparent
// GL view over the table, the engine application) and forwards the life-cycle events to the
// board controller and the engine. The host program owns the one delegate. Main thread only.
#pragma once

#include <memory>

class BoardController;
class GEEAGLView;
namespace platform {
class View;
class DayChangeNotifier;
}  // namespace platform

class VLSAppDelegate {
  public:
    VLSAppDelegate();
    ~VLSAppDelegate();
    // The delegate stored at launch.
    static VLSAppDelegate* instance();

    // The launch sequence; answers true. The board is set up when the controller's view first
    // appears, which the launch ends with (there is no window server to report it).
    bool didFinishLaunching();
    void applicationWillTerminate();
    void applicationWillEnterForeground();
    void applicationDidEnterBackground();
    // 30 (all four) on a tablet, 26 (no upside-down) otherwise.
    static int supportedInterfaceOrientationsForWindow();

    const std::shared_ptr<platform::View>& window() const { return window_; }
    const std::shared_ptr<BoardController>& controller() const { return controller_; }
    const std::shared_ptr<GEEAGLView>& glView() const { return glView_; }

  private:
    std::shared_ptr<platform::View> window_;
    std::shared_ptr<BoardController> controller_;
    std::shared_ptr<GEEAGLView> glView_;
    std::unique_ptr<platform::DayChangeNotifier> dayChange_;
};
