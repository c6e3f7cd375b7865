// The La Belle Lucie family: every card dealt face up into short fans, aces built up in suit
// on four foundations, fans built down one card at a time, and redeals that gather the fans.
// La Belle Lucie, Trefoil, The Fan, Super Flower Garden (QuickBelle) and Cruel Solitaire,
// whose redeal regroups the fans in fours without shuffling. Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class LaBelleLucie : public SolitaireGame {
  public:
    // How a fan's top card takes a card one rank lower.
    enum class FanBuild { InSuit, AlternateColours, AnySuit };

    virtual int foundationCount() const { return 18; }  // the number of fans
    virtual int redealCount() const { return 2; }
    virtual int cardsPerFan() const { return 3; }
    virtual FanBuild fanBuild() const { return FanBuild::InSuit; }
    // Trefoil and Cruel start with the aces on the foundations.
    virtual bool acesStartOnFoundations() const { return false; }
    // The Fan lets a king into an empty fan.
    virtual bool kingFillsEmptyFan() const { return false; }

    bool gameCanAutoMove() override { return true; }
    bool canStillRedeal() override;

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) override;
    // The toolbar's restart button (tag 5) redeals while a redeal is possible.
    bool fromMenuClick(const std::shared_ptr<MenuBit>& menuBit) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    std::shared_ptr<Player> checkForWinner() override;
    void undoActionFinished() override;
    // Gathers and deals the fans again; false when refused. Plays no sound, ends no turn.
    virtual bool redeal();

    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::vector<std::shared_ptr<Deck>>& foundations() const { return aces_; }
    const std::vector<std::shared_ptr<Stack>>& fans() const { return foundations_; }

  protected:
    // The fans are sized by the fans on the table: where one grows past its room at readable
    // steps, the fans stand as wide as the row allows, then fewer to a row, before the cards shrink.
    std::optional<PileFit> pileFit() const override;
    bool redealAllowed() const;
    bool fitsOn(const PlayingCard& card, const PlayingCard& top) const;

    std::shared_ptr<Deck> deck_;
    std::vector<std::shared_ptr<Deck>> aces_;
    std::vector<std::shared_ptr<Stack>> foundations_;

  private:
    // Where the fans stand in one of the rooms pileFit() offers: so many to a row, their left
    // margin, pitch and width, the first row's top and the rows' pitch; whether they stand clear of
    // each other and of the bar.
    struct FanPlan {
        int perRow = 5;
        double x0 = 0, pitch = 0, width = 0, top = 0, rowPitch = 0;
        bool stands = true;
    };
    FanPlan fanPlan(const BoardUnits& l, int room) const;
};

class Trefoil : public LaBelleLucie {
  public:
    int foundationCount() const override { return 16; }
    FanBuild fanBuild() const override { return FanBuild::AlternateColours; }
    bool acesStartOnFoundations() const override { return true; }
};

class TheFan : public LaBelleLucie {
  public:
    int redealCount() const override { return 0; }
    bool kingFillsEmptyFan() const override { return true; }
};

// "Super Flower Garden": fans build down regardless of suit.
class QuickBelle : public LaBelleLucie {
  public:
    FanBuild fanBuild() const override { return FanBuild::AnySuit; }
};

class CruelSolitaire : public LaBelleLucie {
  public:
    int foundationCount() const override { return 12; }
    int redealCount() const override { return -1; }
    int cardsPerFan() const override { return 4; }
    bool acesStartOnFoundations() const override { return true; }

    // Yes while a regroup would change the fans, else while a card can still move. Found by a
    // direct look at the fans, not through the move search (which asks this question itself).
    bool canStillRedeal() override;
    // Cuts the fan cards, read fan by fan from bottom to top, into fans of four again (the
    // last fan takes what is left); the order is kept.
    bool redeal() override;
};
