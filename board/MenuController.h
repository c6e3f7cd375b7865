// MenuController: the controller of the layer-drawn table menus and the dispatch of tapped menu
// bits (every table button) by tag. This is the part the card table and the rules rely on (game
// buttons, restart and redeal hooks, hint, automatic moves, undo, the press look); the layer menus
// and the full tag table grow here later. Main thread only; owned by the board controller.
#pragma once

#include <memory>

#include "platform/graphics/Geometry.h"

class BoardController;
class MenuBit;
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
    // scene's screens instead, so these keep the state the dispatch reads.
    void showRules() { rulesUp_ = true; }
    void hideRules() { rulesUp_ = false; }
    void showStats(int game);
    void hideStats() { newStatsUp_ = false; }
    void showSide(int game);
    void startGameChoice();
    void pickImageAndEdit(bool cardBack, platform::Rect fromRect);
    bool editingPick() const { return editingPick_; }
    // Milliseconds on the run loop's clock since the first call.
    static int elapsedMilliseconds();
    static bool undoInProgress();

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
