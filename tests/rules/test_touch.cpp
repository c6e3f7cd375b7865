// A Klondike game won through the board view: real touches, the view's own pick-up, drop and
// tap handling, flights landing on the virtual clock.
#include "platform/ui/Touch.h"
#include "table/BoardUIView.h"
#include "tests/rules/RulesFixture.h"

namespace {
class TouchPlayTest : public RulesTest {
  protected:
    platform::Point pointOf(const std::shared_ptr<Card>& card) {
        return view->layer()->convertPointFromLayer(card->position(), card->superlayer());
    }
    platform::Point centreOf(int holderIndex) {
        auto h = holder(holderIndex);
        return view->layer()->convertPointFromLayer({h->bounds().midX(), h->bounds().midY()}, h.get());
    }
    void tapCard(int holderIndex) {
        auto p = pointOf(cardAt(holderIndex, -1));
        touches->tap(p.x, p.y);
        clock.advance(1);
    }
    void dragCard(int from, int to) {
        touches->drag(pointOf(cardAt(from, -1)), centreOf(to), 8);
        clock.advance(1);
    }

    std::shared_ptr<BoardUIView> view;
    std::unique_ptr<platform::TouchFeeder> touches;
};
}  // namespace

TEST_F(TouchPlayTest, KlondikeWonByTouches) {
    view = BoardUIView::make({0, 0, 1024, 768});
    touches = std::make_unique<platform::TouchFeeder>(view);
    touches->setStepInterval(0.01);
    view->startGameNamed("KlondikeGame");
    game_ = std::dynamic_pointer_cast<SolitaireGame>(view->game());
    ASSERT_TRUE(game_);
    // Stock 0, waste 1, foundations 2-5 (clubs, diamonds, hearts, spades here), piles 6-12.
    setBoard(Board(-1)
                 .suit(2, 'c', 1, 12)
                 .suit(3, 'd', 1, 12)
                 .suit(4, 'h', 1, 12)
                 .suit(5, 's', 1, 12)
                 .down(0, {S(13, 'h')})
                 .put(1, {S(13, 'c')})
                 .put(6, {S(13, 'd')})
                 .put(7, {S(13, 's')}));

    tapCard(0);
    EXPECT_EQ(topSerial(1), S(13, 'h')) << "the stock tap turns the king onto the waste";
    dragCard(1, 4);
    EXPECT_EQ(count(4), 13);
    tapCard(1);
    EXPECT_EQ(count(2), 13) << "tap-to-play sends the king of clubs home";
    dragCard(6, 3);
    EXPECT_EQ(count(3), 13);
    EXPECT_FALSE(game_->winner());
    tapCard(7);
    EXPECT_EQ(count(5), 13);
    EXPECT_EQ(game_->winner(), game_->players().front());
    EXPECT_EQ(game_->realNumberOfMoves(), 5);
}

// A drag that begins on a card the rules keep on its foundation plays nothing, wherever it ends: it
// does not pick up the card it slides onto, nor tap it (a tap would send the four of hearts home).
// Baker's Dozen: 0 dealing deck, 1-4 foundations, 5-17 piles.
TEST_F(TouchPlayTest, ADragFromAFoundationCardTheRulesKeepPlaysNothing) {
    view = BoardUIView::make({0, 0, 1024, 768});
    touches = std::make_unique<platform::TouchFeeder>(view);
    touches->setStepInterval(0.01);
    view->startGameNamed("BakersDozen");
    game_ = std::dynamic_pointer_cast<SolitaireGame>(view->game());
    ASSERT_TRUE(game_);
    for (const bool carried : {false, true}) {
        SCOPED_TRACE(carried ? "carried on to a pile that takes the card" : "lifted a few points on");
        setBoard(Board(-1)
                     .put(1, {S(1, 'h'), S(2, 'h'), S(3, 'h')})
                     .put(5, {S(9, 'c'), S(4, 'h')})
                     .put(6, {S(5, 's')}));
        clock.advance(1);
        const auto from = pointOf(cardAt(1, -1)), onto = pointOf(cardAt(5, -1));
        const int moves = game_->realNumberOfMoves();
        const int id = touches->begin(from);
        touches->move(id, onto);
        touches->move(id, carried ? centreOf(6) : platform::Point{onto.x + 6, onto.y + 4});
        touches->end(id);
        clock.advance(1);
        EXPECT_EQ(count(1), 3) << "a card went home";
        EXPECT_EQ(topSerial(5), S(4, 'h')) << "the four of hearts left its pile";
        EXPECT_EQ(game_->realNumberOfMoves(), moves);
    }
}
