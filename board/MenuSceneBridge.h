// The menu scene's bridge functions and the engine's GL surface view, as the table side calls
// them. Every call is recorded while a test asks for it and forwarded to the menu scene once the
// menus have set themselves as the bridge's target; without one no menu is ever visible. Main
// thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

// Colour formats of the GL surface view, as engineGLPixelFormat names them.
inline constexpr const char* kEAGLColorFormatRGBA8 = "RGBA8";
inline constexpr const char* kEAGLColorFormatRGB565 = "RGB565";

// The table side's transparent view that the engine's GL surface is started on (the engine adds
// its surface inside it); it records the formats it was made with.
class GEEAGLView : public platform::View {
  public:
    static std::shared_ptr<GEEAGLView> viewWithFrame(platform::Rect frame, const std::string& pixelFormat,
                                                     unsigned depthFormat, bool preserveBackbuffer,
                                                     bool multiSampling, int numberOfSamples);
    const std::string& pixelFormat() const { return pixelFormat_; }
    // A GL depth format (0x88F0: 24-bit depth with 8-bit stencil; 0: none).
    unsigned depthFormat() const { return depthFormat_; }
    bool opaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }

  private:
    std::string pixelFormat_;
    unsigned depthFormat_ = 0;
    bool opaque_ = true;
};

// Every bridge call in order, as "name" or "name:arg,arg", while recording is on: tests turn it on
// to read the calls; the program never does, so it keeps nothing.
class MenuSceneRecorder {
  public:
    static MenuSceneRecorder& shared();
    // Off also forgets what was recorded.
    void setRecording(bool on) {
        recording_ = on;
        if (!on)
            calls_.clear();
    }
    bool recording() const { return recording_; }
    void record(std::string call) {
        if (recording_)
            calls_.push_back(std::move(call));
    }
    const std::vector<std::string>& calls() const { return calls_; }
    int count(const std::string& prefix) const;
    void clear() { calls_.clear(); }

  private:
    std::vector<std::string> calls_;
    bool recording_ = false;
};

// The menu scene behind the bridge, set by the menus once the engine runs (menus/MenuBridge);
// while none is set the calls are only recorded (when recording is on), either way.
class MenuSceneBridgeTarget {
  public:
    virtual ~MenuSceneBridgeTarget() = default;
    virtual bool isVisible() const = 0;
    virtual void showMainMenu() = 0;
    virtual void closeMenus() = 0;
    virtual void resetForOrientation() = 0;
    virtual void showNewGameDialog(const std::string& header, int startTag, int cancelTag) = 0;
    virtual void showNewOrRedealDialog(const std::string& header, int redealTag, int restartTag,
                                       int cancelTag) = 0;
    virtual void closeGameDialog() = 0;
    virtual void showRules(int gameNumber) = 0;
    virtual void showDailyChallenges() = 0;
    virtual void updateChallengeButton() = 0;
    virtual void showWinMenu() = 0;
    virtual void showChallengeWinMenu() = 0;
};
// The target is not owned; set null before it goes.
void setMenuSceneBridgeTarget(MenuSceneBridgeTarget* target);
MenuSceneBridgeTarget* menuSceneBridgeTarget();

// The engine's application behind the engine functions, set by the host that runs the engine
// (menus/AppDelegate). Without one the engine never starts and the formats are the defaults
// below; every call is recorded either way.
class EngineBridgeTarget {
  public:
    virtual ~EngineBridgeTarget() = default;
    // Asks the application for its context attributes and converts them to the GL formats.
    virtual std::string glPixelFormat() = 0;
    // The depth format of the last conversion.
    virtual unsigned glDepthFormat() = 0;
    virtual void startWithView(const std::shared_ptr<GEEAGLView>& view) = 0;
    virtual void willEnterForeground() = 0;
    virtual void didEnterBackground() = 0;
};
// Not owned; set null before it goes.
void setEngineBridgeTarget(EngineBridgeTarget* target);
EngineBridgeTarget* engineBridgeTarget();

// Engine start and life cycle. Without an engine the formats are 8-bit RGBA colour and 24-bit
// depth with 8-bit stencil, the formats the engine's application asks for.
void engineStartWithView(const std::shared_ptr<GEEAGLView>& view);
std::string engineGLPixelFormat();
unsigned engineGLDepthFormat();
void engineApplicationWillEnterForeground();
void engineApplicationDidEnterBackground();
// An engine start put off until after the table's first frame: the first call below that shows
// a menu runs it before it goes on. Calls that only change menus already built (closing them,
// the challenge button, a new orientation) do not start it. Null clears it.
void setEnginePendingStart(std::function<void()> start);
bool enginePendingStart();

// Menus shown from the table side.
bool menuSceneIsVisible();
void menuSceneShowMainMenu();
void menuSceneCloseMenus();
void menuSceneResetForOrientation();
void menuSceneShowNewGameDialog(const std::string& header, int startTag, int cancelTag);
void menuSceneShowNewOrRedealDialog(const std::string& header, int redealTag, int restartTag, int cancelTag);
// Takes a game dialog that is up away unanswered (its game ended under it).
void menuSceneCloseGameDialog();
// While no menu scene draws the new-game dialogs, the board shows them through this presenter
// (header picture, the button tags in order); the call is recorded either way.
using MenuSceneDialogPresenter = std::function<void(const std::string& header, const std::vector<int>& tags)>;
void setMenuSceneDialogPresenter(MenuSceneDialogPresenter presenter);
void menuSceneShowRules(int gameNumber);
void menuSceneShowDailyChallenges();
void menuSceneUpdateChallengeButton();
void menuSceneShowWinMenu();
void menuSceneShowChallengeWinMenu();
