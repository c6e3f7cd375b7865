#include "board/MenuController.h"

#include "table/Bit.h"

void MenuController::respondToMenuBit(const std::shared_ptr<MenuBit>& bit) {
    respondToMenuBitFromMoves(bit, false);
}

// The dispatch of every tag lives in MenuControllerDispatch.cpp.
