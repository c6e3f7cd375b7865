// MenuController: the controller of the layer-drawn table menus and the dispatch of tapped menu
// bits (every table button) by tag, and the layer menus laid over the table (side menu with its
// panels, statistics and rules pages, win sheet), which the application shows only where the menu
// scene does not. Main thread only; owned by the board controller; it owns the menus' layers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

class BoardController;
class MenuBit;
class MenuPanel;
class VUZTextLayer;
namespace platform {
class Layer;
}

class MenuController {
  public:
    BoardController* controller() const { return controller_; }
    void setController(BoardController* controller) { controller_ = controller; }

    int currentChoice() const { return currentChoice_; }
    void setCurrentChoice(int choice) { currentChoice_ = choice; }
    // The layer side menu is up (it stops the game clock).
    bool menuUp() const { return menuUp_; }
    void setMenuUp(bool up) { menuUp_ = up; }
    bool winSheetUp() const { return winSheetUp_; }

    void respondToMenuBit(const std::shared_ptr<MenuBit>& bit);
    void respondToMenuBitFromMoves(const std::shared_ptr<MenuBit>& bit, bool fromMoves);
    // The press look: a "toggle" animation scaling the bit by 1.2 and back.
    void featureMenuBit(const std::shared_ptr<MenuBit>& bit);

    // ==== Part two: the full dispatch (MenuControllerDispatch.cpp) ====================================
    void autoPress(const std::shared_ptr<MenuBit>& bit) { respondToMenuBit(bit); }
    bool rulesUp() const { return rulesUp_; }
    bool newStatsUp() const { return newStatsUp_; }
    void setWinSheetUp(bool up) { winSheetUp_ = up; }
    int lastChoice() const { return lastChoice_; }
    // The layer pages (rules, statistics, side menu) and the image picker; the system shows the menu
    // scene's screens, so these open only from the layer menus (SideMenu.cpp, MenuPages.cpp).
    // The rules page of a game (-1: currentChoice) with its text from the bundle.
    void showRules(int game = -1);
    void hideRules();
    void showStats(int game);
    void hideStats();
    void showSide(int game);
    void startGameChoice();
    void pickImageAndEdit(bool cardBack, platform::Rect fromRect);
    bool editingPick() const { return editingPick_; }
    // Milliseconds on the run loop's clock since the first call.
    static int elapsedMilliseconds();
    static bool undoInProgress();

    // ==== Layer menus: side menu and panels (SideMenu.cpp), statistics and rules pages
    // (MenuPages.cpp), win sheet (WinnerLayer.cpp) ==========================================================
    // The translucent cover over the table (over the menu sheet while the menu is up).
    void smudgeWindows();
    void cleanWindows();
    void menuFromTable();
    void showMenu();
    // Pages of the game list: 39 and 51, anything else the first page.
    void showMenuPage(int page);
    void updateSideView();
    void startWinnableGameChoice();
    void burnAndRebuild(bool force);
    void showWinSheet();
    void hideWinSheet();
    // After the table was rebuilt (a size change): the sheet that is up, fitted to the new size.
    void relayoutWinSheet();
    // A layer of the win sheet or the menu sheet under p (board view space) that the filter
    // accepts, with the offset of its position from p; null when no sheet exists or none matches.
    std::shared_ptr<platform::Layer> hitTestPoint(platform::Point p,
                                                  const std::function<bool(const platform::Layer&)>& filter,
                                                  platform::Point* offset);
    const std::string& getBestToday() const { return bestTodayAsString_; }
    const std::string& getBestWorld() const { return bestWorldAsString_; }
    // What the dispatch does to the panels: tags 12 and 16 switch between them; 10 and the card
    // faces fold the customisation panel; option items show the settings after a toggle.
    void switchPanels(int tag);
    void toggleCustomPanel();
    void updateOptionItems();
    // Removes and drops the win sheet (menu, new deal, winnable deal) and shows the table again.
    void dropWinSheet();

    const std::shared_ptr<platform::Layer>& menusheet() const { return menusheet_; }
    const std::shared_ptr<platform::Layer>& winsheet() const { return winsheet_; }
    const std::shared_ptr<MenuBit>& windetails() const { return windetails_; }
    const std::shared_ptr<platform::Layer>& gloomLayer() const { return gloomLayer_; }
    const std::vector<std::shared_ptr<MenuBit>>& mbits() const { return mbits_; }
    const std::shared_ptr<MenuBit>& header() const { return header_; }
    const std::shared_ptr<MenuBit>& startbanner() const { return startbanner_; }
    const std::shared_ptr<MenuBit>& winnableGameButton() const { return winnableGame_; }
    const std::shared_ptr<MenuBit>& arrowL() const { return arrowL_; }
    const std::shared_ptr<MenuBit>& arrowR() const { return arrowR_; }
    const std::shared_ptr<MenuPanel>& customPanel() const { return customPanel_; }
    const std::shared_ptr<MenuPanel>& optionPanel() const { return optionPanel_; }
    const std::shared_ptr<platform::Layer>& trulebanner() const { return trulebanner_; }
    const std::shared_ptr<VUZTextLayer>& trules() const { return trules_; }
    const std::vector<std::shared_ptr<platform::Layer>>& sbits() const { return sbits_; }

  private:
    void buildSideBar();
    void layoutWinSheet();
    std::shared_ptr<platform::Layer> pageHost() const;
    // The page's panel and close button (tag); the statistics page has its header picture on tablets.
    std::shared_ptr<platform::Layer> makePagePanel(int tag, bool statisticsHeader);
    void fadeOutGloom();
    void readBestScore(const std::string& className, bool cash, std::function<void(std::string)> done);

    std::shared_ptr<platform::Layer> menusheet_;
    std::shared_ptr<platform::Layer> winsheet_;
    std::shared_ptr<MenuBit> windetails_;
    std::shared_ptr<platform::Layer> gloomLayer_;
    std::shared_ptr<MenuBit> header_;
    std::shared_ptr<MenuBit> winnableGame_;
    std::vector<std::shared_ptr<MenuBit>> mbits_;
    std::shared_ptr<VUZTextLayer> trules_;
    std::vector<std::shared_ptr<platform::Layer>> sbits_;
    std::shared_ptr<platform::Layer> trulebanner_;
    std::shared_ptr<MenuBit> startbanner_;
    std::shared_ptr<MenuPanel> customPanel_;
    std::shared_ptr<MenuPanel> optionPanel_;
    std::shared_ptr<MenuBit> arrowL_, arrowR_;
    std::string bestWorldAsString_, bestTodayAsString_;
    // The table layer the win sheet hid, shown again when the sheet goes.
    std::weak_ptr<platform::Layer> tableHiddenBySheet_;
    // Backend replies check it, so none reaches a destroyed controller.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  private:
    void undo();
    void redeal(const std::shared_ptr<MenuBit>& bit, int tag);
    void gameRow(int tag);
    bool rulesUp_ = false;
    bool newStatsUp_ = false;
    bool editingPick_ = false;
    int lastPressTime_ = 0;
    int lastChoice_ = 0;

    BoardController* controller_ = nullptr;
    int currentChoice_ = 0;
    bool menuUp_ = false;
    bool winSheetUp_ = false;
    bool undoing_ = false;
};
