// The batch player finds the faults it is there to find: rule classes broken on purpose are
// reported, and the real ones play clean.
#include <gtest/gtest.h>

#include "autoplay/BatchPlayer.h"
#include "rules/KlondikeGame.h"
#include "rules/SolitaireRules.h"
#include "rules/Yukon.h"

namespace {

// Turns stock cards over without ending a turn: undo and the saved game would miss them.
class SilentStockKlondike : public KlondikeOneCard {
  public:
    bool clickedBit(const std::shared_ptr<Bit>& bit) override {
        auto card = std::dynamic_pointer_cast<Card>(bit);
        if (card && card->holder() == deck_) {
            auto top = deck_->removeTopCard();
            sink_->addCard(top);
            top->setFaceUp(true);
            return true;
        }
        return KlondikeOneCard::clickedBit(bit);
    }
};

// Forgets to turn up the card a move uncovers.
class NoTurnUpKlondike : public KlondikeOneCard {
  public:
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override {
        CardGame::bitMovedFromTo(bit, src, dst);
    }
};

// Never notices a win.
class BlindKlondike : public KlondikeOneCard {
  public:
    std::shared_ptr<Player> checkForWinner() override { return nullptr; }
};

// Checks "top card of its pile" against a pile the dragged card has already left: the move
// search (card still in place) offers the move, a real drag is always refused.
class LiftedCardYukon : public Yukon {
  public:
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override {
        auto pile = std::dynamic_pointer_cast<Stack>(src);
        if (dst && dst->tag() == HolderTagFoundation && pile && pile->topBit() != bit)
            return false;
        return Yukon::canBitMoveFromTo(bit, src, dst);
    }
};

GameReport play(int number, int deals, std::uint64_t firstSeed = 1) {
    BatchOptions options;
    options.games = {number};
    options.deals = deals;
    options.firstSeed = firstSeed;
    auto reports = runBatch(options);
    return reports.empty() ? GameReport{} : reports.front();
}

}  // namespace

TEST(BatchPlayerTest, ReportsBrokenRules) {
    registerSolitaireRules();
    addSolitaireGame<SilentStockKlondike>(901, "SilentStockKlondike", "test");
    addSolitaireGame<NoTurnUpKlondike>(902, "NoTurnUpKlondike", "test");
    addSolitaireGame<BlindKlondike>(903, "BlindKlondike", "test");
    addSolitaireGame<LiftedCardYukon>(904, "LiftedCardYukon", "test");

    auto silent = play(901, 2);
    EXPECT_GT(silent.inconsistentBoards, 0) << formatReport(silent);
    auto noTurnUp = play(902, 2);
    EXPECT_GT(noTurnUp.illegalMoves, 0) << formatReport(noTurnUp);
    // The player wins seed 4 of Klondike 1 Card, so a blind win test shows there.
    auto blind = play(903, 1, 4);
    EXPECT_EQ(blind.undetectedWins, 1) << formatReport(blind);
    EXPECT_EQ(blind.won, 0);
    auto lifted = play(904, 2);
    EXPECT_GT(lifted.refusedDrags, 0) << formatReport(lifted);
    EXPECT_EQ(lifted.illegalMoves + lifted.inconsistentBoards, 0) << formatReport(lifted);
    auto real = play(1, 1, 4);
    EXPECT_TRUE(real.clean()) << formatReport(real);
    EXPECT_EQ(real.won, 1);
}
