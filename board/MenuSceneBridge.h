// The menu scene's bridge functions and the engine's GL surface view, as the table side calls
// them. Every call is recorded (tests read the record) and forwarded to the menu scene once the
// menus have set themselves as the bridge's target; without one no menu is ever visible. Main
// thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

// The engine's transparent GL surface view over the table (a plain view until the engine's own).
class GEEAGLView : public platform::View {
  public:
    static std::shared_ptr<GEEAGLView> viewWithFrame(platform::Rect frame, const std::string& pixelFormat,
                                                     const std::string& depthFormat, bool preserveBackbuffer,
                                                     bool multiSampling, int numberOfSamples);
    const std::string& pixelFormat() const { return pixelFormat_; }
    const std::string& depthFormat() const { return depthFormat_; }
    bool opaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }

  private:
    std::string pixelFormat_;
    std::string depthFormat_;
    bool opaque_ = true;
};

// Every bridge call in order, as "name" or "name:arg,arg".
class MenuSceneRecorder {
  public:
    static MenuSceneRecorder& shared();
    void record(std::string call) { calls_.push_back(std::move(call)); }
    const std::vector<std::string>& calls() const { return calls_; }
    int count(const std::string& prefix) const;
    void clear() { calls_.clear(); }

  private:
    std::vector<std::string> calls_;
};

// The menu scene behind the bridge, set by the menus once the engine runs (menus/MenuBridge);
// while none is set the calls are only recorded. Every call is recorded either way.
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
    virtual void showRules(int gameNumber) = 0;
    virtual void showDailyChallenges() = 0;
    virtual void updateChallengeButton() = 0;
    virtual void showWinMenu() = 0;
    virtual void showChallengeWinMenu() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void applicationDidEnterBackground() = 0;
};
// The target is not owned; set null before it goes.
void setMenuSceneBridgeTarget(MenuSceneBridgeTarget* target);
MenuSceneBridgeTarget* menuSceneBridgeTarget();

// Engine start and life cycle.
void engineStartWithView(const std::shared_ptr<GEEAGLView>& view);
std::string engineGLPixelFormat();
std::string engineGLDepthFormat();
void engineApplicationWillEnterForeground();
void engineApplicationDidEnterBackground();

// Menus shown from the table side.
bool menuSceneIsVisible();
void menuSceneShowMainMenu();
void menuSceneCloseMenus();
void menuSceneResetForOrientation();
void menuSceneShowNewGameDialog(const std::string& header, int startTag, int cancelTag);
void menuSceneShowNewOrRedealDialog(const std::string& header, int redealTag, int restartTag, int cancelTag);
// While no menu scene draws the new-game dialogs, the board shows them through this presenter
// (header picture, the button tags in order); the call is recorded either way.
using MenuSceneDialogPresenter = std::function<void(const std::string& header, const std::vector<int>& tags)>;
void setMenuSceneDialogPresenter(MenuSceneDialogPresenter presenter);
void menuSceneShowRules(int gameNumber);
void menuSceneShowDailyChallenges();
void menuSceneUpdateChallengeButton();
void menuSceneShowWinMenu();
void menuSceneShowChallengeWinMenu();
