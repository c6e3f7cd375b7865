// MenuBridge: the menu scene run as the director's first scene and set as the target of the
// table side's menu bridge (the engine application starts it at launch). It owns the menu layer's scene, the
// engine side (EngineMenu), the board side (BoardMenuTable), the best scores over the object store and the
// MenuScene. One per process, started by the host after the engine surface; main thread only.
#pragma once

#include <memory>

#include "board/MenuSceneBridge.h"

class BoardController;

namespace engine {
class EngineOverlay;
class Scene;
class Layer;
}  // namespace engine

namespace menus {

class EngineMenu;
class BoardMenuTable;
class StoreBestScores;
class MenuScene;

class MenuBridge : public MenuSceneBridgeTarget {
  public:
    // Runs the menu scene on the director's GL view, loads the sheets and becomes the bridge's
    // target. The overlay (may be null: a surface nobody shows) is shown while a menu is up. Null
    // (after a log line) when the director has no GL view.
    static MenuBridge* start(BoardController& board, engine::EngineOverlay* overlay);
    static MenuBridge* shared();
    // Stops being the bridge's target and releases the menus (before the overlay shuts down).
    static void shutdown();

    ~MenuBridge() override;
    MenuScene& scene() { return *scene_; }

    bool isVisible() const override;
    void showMainMenu() override;
    void closeMenus() override;
    void resetForOrientation() override;
    void showNewGameDialog(const std::string& header, int startTag, int cancelTag) override;
    void showNewOrRedealDialog(const std::string& header, int redealTag, int restartTag,
                               int cancelTag) override;
    void closeGameDialog() override;
    void showRules(int gameNumber) override;
    void showDailyChallenges() override;
    void updateChallengeButton() override;
    void showWinMenu() override;
    void showChallengeWinMenu() override;

  private:
    MenuBridge() = default;
    // Fits the director's view to the screen's shape and places the square surface view.
    void fitViewToScreen();

    engine::Scene* engineScene_ = nullptr;  // retained
    engine::Layer* layer_ = nullptr;        // retained
    std::unique_ptr<EngineMenu> engine_;
    std::unique_ptr<BoardMenuTable> table_;
    std::unique_ptr<StoreBestScores> scores_;
    std::shared_ptr<MenuScene> scene_;
};

}  // namespace menus
