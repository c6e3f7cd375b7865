// The statistics and rules pages that MenuController lays over the table: the rules text of a
// game from the bundle, the percentage rows of the statistics page, and the wrapped text layer
// of the rules page. The pages themselves are MenuController's (MenuPages.cpp). Main thread only.
#pragma once

#include <optional>
#include <string>

#include "table/VUZLayer.h"

// The rules of game n ("<rule class>.txt" in the bundle); nullopt, with a log line, for an unknown
// game, a missing, oversized or non-UTF-8 file.
std::optional<std::string> RulesTextForGame(int game);

// "%.1f%%" of 100 x won / (won + lost); "0.0%" before any game is finished.
std::string WinPercentageText(int won, int lost);

// A text layer that wraps its text at word boundaries inside its bounds.
class WrappedTextLayer : public VUZTextLayer {
  public:
    const char* className() const override { return "WrappedTextLayer"; }
    void drawInContext(platform::GraphicsContext& context) override;

  protected:
    std::shared_ptr<VUZLayer> newInstance() const override { return std::make_shared<WrappedTextLayer>(); }
};
