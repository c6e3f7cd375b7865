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

  private:
    void undo();

    BoardController* controller_ = nullptr;
    int currentChoice_ = 0;
    bool menuUp_ = false;
    bool winSheetUp_ = false;
    bool undoing_ = false;
};
