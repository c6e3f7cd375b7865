// WinnerCode: the winner banner of the layer win sheet, drawn from the board controller's final
// score, time and moves, the statistics store's bests and the menu controller's best-of-today and
// best-ever texts. Depends on the board controller and the artwork. Main thread only; never hit by
// touches (the sheet's buttons lie over it).
#pragma once

#include <memory>

#include "board/WinSheet.h"
#include "table/Bit.h"

class BoardController;

class WinnerCode : public MenuBit {
  public:
    const char* className() const override { return "WinnerCode"; }

    // A banner of the frame and position, contents scale 1, tag 11, added to the superlayer and
    // marked for display.
    static std::shared_ptr<WinnerCode> winnerCodeInSuperLayer(
        const std::shared_ptr<platform::Layer>& superlayer, platform::Rect bounds, platform::Point position);

    bool containsPoint(platform::Point) const override { return false; }
    void drawInContext(platform::GraphicsContext& context) override;

    // What the banner shows now (reads the board controller's instance; empty facts without one).
    static WinSheetFacts currentFacts();

  protected:
    std::shared_ptr<VUZLayer> newInstance() const override { return std::make_shared<WinnerCode>(); }
};
