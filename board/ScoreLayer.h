// The score panel of the menu bars (ScoreCode) and the round count badge of decks drawn with the
// card-count artwork (CountBadge). Both draw with the panel artwork and read the board controller
// for the game's scoring kind, challenge state and level. Main thread only; owned by the table.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "table/Bit.h"
#include "table/Deck.h"

class ScoreCode : public MenuBit {
  public:
    ScoreCode() = default;
    const char* className() const override { return "ScoreCode"; }

    // Frame = rect, then the position; tag 11 (decorative); both colours the artwork's white.
    static std::shared_ptr<ScoreCode> scoreCodeInSuperLayer(
        const std::shared_ptr<platform::Layer>& superlayer, std::optional<std::string> text,
        platform::Rect rect, platform::Point position);
    // Store a copy; the caller asks for the redraw.
    void setScore(std::optional<std::string> text) { str_ = std::move(text); }
    void setMoves(std::optional<std::string> text) { moves_ = std::move(text); }
    void setScoreColor(const platform::Color& color) { scoreColor_ = color; }
    void setMovesColor(const platform::Color& color) { movesColor_ = color; }
    const std::optional<std::string>& score() const { return str_; }
    const std::optional<std::string>& moves() const { return moves_; }
    const platform::Color& scoreColor() const { return scoreColor_; }
    const platform::Color& movesColor() const { return movesColor_; }

    // Touches pass through.
    bool containsPoint(platform::Point) const override { return false; }
    void drawInContext(platform::GraphicsContext& context) override;

    // Which panel the last draw used ("score", "scorePhone", "challenge", "minute", "bank", ...;
    // empty when nothing was drawn), for tests.
    const std::string& lastPanel() const { return lastPanel_; }

  protected:
    std::shared_ptr<VUZLayer> newInstance() const override { return std::make_shared<ScoreCode>(); }

  private:
    std::optional<std::string> str_;
    std::optional<std::string> moves_;
    platform::Color scoreColor_;
    platform::Color movesColor_;
    std::string lastPanel_;
};

// The deck's count badge drawn with the card-count artwork.
class CountBadge : public CustomBadge {
  public:
    const char* className() const override { return "CountBadge"; }
    static std::shared_ptr<CountBadge> customBadgeWithString(const std::string& text);
    bool containsPoint(platform::Point) const override { return false; }
    void drawInContext(platform::GraphicsContext& context) override;

  protected:
    std::shared_ptr<VUZLayer> newInstance() const override { return std::make_shared<CountBadge>(); }
};
