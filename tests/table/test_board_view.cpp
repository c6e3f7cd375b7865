#include <gtest/gtest.h>

#include <algorithm>

#include "platform/layers/DamageTracker.h"
#include "platform/layers/LayerWalk.h"
#include "platform/ui/Touch.h"
#include "tests/table/TableFixture.h"

namespace {

class InsetGame : public FixtureGame {
  public:
    bool insetRequired() const override { return true; }
};

class BoardViewTest : public TableTest {
  protected:
    void SetUp() override {
        TableTest::SetUp();
        GameRegistry::registerClass<FixtureGame>("FixtureGame");
        GameRegistry::registerClass<InsetGame>("InsetGame");
    }
    void TearDown() override {
        services.view = nullptr;
        TableTest::TearDown();
    }
    std::shared_ptr<BoardUIView> startOn(platform::Rect frame, const char* name = "FixtureGame") {
        auto view = BoardUIView::make(frame);
        services.view = view.get();
        view->startGameNamed(name);
        return view;
    }
    std::shared_ptr<FixtureGame> gameOf(const BoardUIView& view) {
        return std::dynamic_pointer_cast<FixtureGame>(view.game());
    }
    // The centre of a layer in the view's coordinates.
    platform::Point centre(const BoardUIView& view, const std::shared_ptr<platform::Layer>& layer) {
        auto b = layer->bounds();
        return view.layer()->convertPointFromLayer({b.midX(), b.midY()}, layer.get());
    }
};

}  // namespace

TEST_F(BoardViewTest, TableInsetsForDevicesAndSettings) {
    struct Row {
        const char* device;
        const char* machine;
        double topSafeInset;
        double w, h;
        bool menuAtTop;
        int scale;
        const char* game;
        platform::Rect frame;
        double boardHeight;
    };
    const Row rows[] = {
        {"phone", "iPhone8,1", 20, 667, 375, false, 1, "FixtureGame", {0, 0, 667, 375}, 375},
        {"phone", "iPhone8,1", 20, 667, 375, true, 1, "FixtureGame", {0, 44, 667, 331}, 331},
        {"phone", "iPhone8,1", 20, 375, 667, false, 1, "FixtureGame", {0, 44, 375, 623}, 623},
        {"notched", "iPhone13,2", 47, 390, 844, false, 1, "FixtureGame", {0, 99, 390, 745}, 745},
        {"tablet", "iPad7,5", 20, 768, 1024, false, 3, "FixtureGame", {0, 64, 768, 960}, 960},
        {"tablet", "iPad7,5", 20, 1024, 768, false, 3, "FixtureGame", {0, 0, 1024, 768}, 768},
        {"notched", "iPhone13,2", 47, 812, 375, false, 3, "FixtureGame", {131, 0, 550, 375}, 375},
        {"notched", "iPhone13,2", 47, 812, 375, false, 1, "InsetGame", {106, 0, 600, 375}, 375},
        {"phone", "iPhone8,2", 20, 736, 414, false, 2, "FixtureGame", {47, 0, 642, 414}, 414},
        // Widened insets would leave the table narrower than its height: it stays h + 2 wide.
        {"phone", "iPhone8,1", 20, 480, 400, false, 3, "FixtureGame", {39, 0, 402, 400}, 400},
    };
    for (const auto& row : rows) {
        auto profile = *platform::DeviceProfile::preset(row.device);
        profile.machine = row.machine;
        profile.topSafeInset = row.topSafeInset;
        platform::DeviceProfile::setCurrent(profile);
        services.menuAtTopSetting = row.menuAtTop;
        services.scale = row.scale;
        auto view = startOn({0, 0, row.w, row.h}, row.game);
        EXPECT_EQ(view->table()->frame(), row.frame)
            << row.device << " " << row.w << "x" << row.h << " " << row.game;
        EXPECT_DOUBLE_EQ(BoardHeight(), row.boardHeight) << row.device << " " << row.w << "x" << row.h;
    }
}

TEST_F(BoardViewTest, DeviceClassesFromMachineNames) {
    struct Row {
        const char* machine;
        bool large, compact, notched;
    };
    const Row rows[] = {{"iPhone8,2", true, false, false},  {"iPhone12,8", false, true, false},
                        {"iPhone14,6", false, true, false}, {"iPhone13,1", false, false, false},
                        {"iPhone13,2", false, false, true}, {"iPhone11,8", false, false, true},
                        {"iPhone10,3", false, false, true}, {"iPad7,5", false, false, false},
                        {"x86_64", false, false, false}};
    for (const auto& row : rows) {
        auto profile = platform::DeviceProfile::phone();
        profile.machine = row.machine;
        platform::DeviceProfile::setCurrent(profile);
        EXPECT_EQ(IsLargePhone(), row.large) << row.machine;
        EXPECT_EQ(IsCompactPhone(), row.compact) << row.machine;
        EXPECT_EQ(IsNotchedPhone(), row.notched) << row.machine;
    }
}

TEST_F(BoardViewTest, StartingAGameDealsAndRecordsTheDeal) {
    auto view = startOn({0, 0, 1024, 768});
    auto game = gameOf(*view);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->turns()[1]->boardState(), game->stateString());
    EXPECT_EQ(view->table()->superlayer(), view->layer().get());

    // The board is centred: the holders' box sits in the middle of the table.
    platform::Rect box = game->stock->frame();
    for (int i = 0; i < BitHolder::getNumberBits(); ++i)
        box = box.unionWith(BitHolder::getUndoBitFor(i)->frame());
    EXPECT_NEAR(box.midX(), 512, 1);

    platform::ScopedAssertionRecorder asserts;
    auto table = view->table();
    view->startGameNamed("NoSuchGame");
    EXPECT_EQ(asserts.last(), "Unknown game 'NoSuchGame'");
    EXPECT_EQ(view->table(), table);
    EXPECT_EQ(view->game(), game);
}

// A table made while a view lies over the table (the menus' surface with a question up, an alert)
// goes under that view, never over it.
TEST_F(BoardViewTest, ANewTableGoesUnderTheViewsOverTheTable) {
    auto view = startOn({0, 0, 1024, 768});
    auto question = platform::View::make({0, 0, 1024, 768});
    view->addSubview(question);
    view->startGameNamed("FixtureGame");
    const auto& layers = view->layer()->sublayers();
    const auto at = [&](const platform::Layer* layer) {
        return std::find_if(layers.begin(), layers.end(), [&](const auto& l) { return l.get() == layer; });
    };
    ASSERT_NE(at(view->table().get()), layers.end());
    EXPECT_LT(at(view->table().get()), at(question->layer().get())) << "the new table covers the view";
}

TEST_F(BoardViewTest, CleanTableRemovesTheWholeTable) {
    auto view = startOn({0, 0, 1024, 768});
    auto game = gameOf(*view);
    auto table = view->table();
    auto buried = game->stock->cards().front();
    view->cleanTable();
    EXPECT_EQ(table->superlayer(), nullptr);
    EXPECT_EQ(buried->superlayer(), nullptr);
    EXPECT_EQ(game->stock->superlayer(), nullptr);
}

// ---- Touches -------------------------------------------------------------------------------------

class TouchTest : public BoardViewTest {
  protected:
    void SetUp() override {
        BoardViewTest::SetUp();
        view = startOn({0, 0, 1024, 768});
        game = gameOf(*view);
        game->setStateString("-9-06-001-1-06-002-1-07-003-1");
        game->turns()[1]->captureBoardState();
        clock.advance(1);  // the dealt cards land before a finger looks for them
        game->onClick = [](auto&) { return false; };
        touches = std::make_unique<platform::TouchFeeder>(view);
        touches->setStepInterval(0.01);
    }
    size_t turnCount() const { return game->turns().size(); }

    std::shared_ptr<BoardUIView> view;
    std::shared_ptr<FixtureGame> game;
    std::unique_ptr<platform::TouchFeeder> touches;
};

TEST_F(TouchTest, FortySevenPointsIsATapAndFortyEightADrag) {
    auto card = game->pile1->topBit();
    auto start = centre(*view, card);
    touches->drag(start, {start.x + 47, start.y + 47}, 4);
    EXPECT_EQ(game->clicked, std::vector<std::string>{"PlayingCard"});
    EXPECT_EQ(game->pile1->topBit(), card) << "a tapped card goes back to its holder first";
    EXPECT_EQ(view->selectedBit(), card) << "a movable card the game does not act on is selected";
    EXPECT_TRUE(card->selected());

    // 48 points over empty felt: a drag that finds no target glides back.
    touches->drag(start, {start.x + 48, start.y + 300}, 4);
    EXPECT_EQ(game->clicked.size(), 1u);
    EXPECT_EQ(game->pile1->topBit(), card);
    EXPECT_EQ(card->superlayer(), game->pile1.get());
    EXPECT_EQ(turnCount(), 2u);
    EXPECT_EQ(view->selectedBit(), nullptr) << "a drag clears the selection";
    clock.advance(1);
    EXPECT_EQ(card->position(), game->pile1->positionForIndex(1, game->pile1->stackMul()));
}

TEST_F(TouchTest, DropOnAnotherPileIsAMove) {
    auto card = game->pile1->topBit();
    touches->drag(centre(*view, card), centre(*view, game->pile2), 6);
    EXPECT_EQ(game->pile2->topBit(), card);
    EXPECT_EQ(game->pile1->numberOfBits(), 1u);
    EXPECT_EQ(turnCount(), 3u);
    EXPECT_FALSE(card->pickedUp());
}

TEST_F(TouchTest, DropOnTheSourceNeverCounts) {
    auto card = game->pile1->topBit();
    auto start = centre(*view, card);
    int id = touches->begin(start);
    touches->move(id, {start.x, start.y + 200});
    touches->move(id, start);
    EXPECT_EQ(view->dropTarget(), nullptr) << "the source is never a drop target";
    touches->end(id);
    EXPECT_EQ(game->pile1->topBit(), card);
    EXPECT_EQ(turnCount(), 2u);
}

// A drag step and the frame that shows it walk the layer tree once: the frame draws from the walk
// the step's hit tests took, with the card in its new place. Only the step that lights a new
// target changes the tree after its hit test. (While something animates, a frame at a later time
// walks again: its picture differs; each step here starts on a still table.)
TEST_F(TouchTest, ADragStepAndItsFrameWalkTheTreeOnce) {
    auto card = game->pile1->topBit();
    const auto start = centre(*view, card);
    const auto onto = centre(*view, game->pile2);
    platform::RetainedCompositor screen;
    platform::Layer& root = *view->layer()->rootLayer();
    const auto frame = [&] { screen.update(root, view->bounds().size, 1, clock.now(), {0, 0, 0, 1}); };
    const int id = touches->begin(start);
    touches->move(id, {start.x, start.y + 200});
    clock.advance(1);  // the card's lift ends
    frame();
    const struct {
        const char* step;
        platform::Point to;
        uint64_t walks;
    } steps[] = {
        {"over the felt", {start.x + 10, start.y + 200}, 1},
        {"on over the felt", {start.x + 20, start.y + 210}, 1},
        {"onto the other pile, which lights up", onto, 2},
        {"on over the lit pile", {onto.x + 2, onto.y + 2}, 1},
    };
    for (const auto& s : steps) {
        const uint64_t before = platform::LayerWalk::count();
        touches->move(id, s.to);
        frame();
        EXPECT_EQ(platform::LayerWalk::count() - before, s.walks) << s.step;
        clock.advance(1);  // a lit pile's border grows in
        frame();
    }
    EXPECT_EQ(view->dropTarget(), game->pile2);
    touches->end(id);
    EXPECT_EQ(game->pile2->topBit(), card);
}

// A touch whose pick-up the rules refuse moves nothing, however the finger goes on: it does not
// pick up the card it slides onto (and a short way on would tap that card; a long one drop it).
TEST_F(TouchTest, ATouchWhosePickUpIsRefusedMovesNothing) {
    game->setStateString("-9-02-001-1-06-002-1-07-003-1");  // the first card on a foundation
    clock.advance(1);
    auto kept = game->foundation1->topCard();
    ASSERT_TRUE(kept);
    game->canMove = [this](auto&, const std::shared_ptr<BitHolder>& from) {
        return from != game->foundation1;
    };
    auto reached = game->pile2->topBit();
    const auto start = centre(*view, kept), on = centre(*view, reached);
    const struct {
        const char* way;
        platform::Point end;
    } cases[] = {
        {"onto another pile's top card and a few points on", {on.x + 10, on.y + 5}},
        {"onto another pile's top card and on to a pile that would take it", centre(*view, game->pile1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        const int id = touches->begin(start);
        EXPECT_FALSE(view->dragBit()) << "the refused card is picked up";
        touches->move(id, on);
        EXPECT_FALSE(view->dragBit()) << "the card slid onto is picked up";
        touches->move(id, c.end);
        touches->end(id);
        clock.advance(1);
        EXPECT_TRUE(game->clicked.empty()) << "a card was tapped";
        EXPECT_FALSE(view->selectedBit()) << "a card is selected";
        EXPECT_EQ(game->pile2->topBit().get(), reached.get()) << "the card slid onto left its pile";
        EXPECT_EQ(game->pile1->numberOfBits(), 1u);
        EXPECT_EQ(game->foundation1->topCard().get(), kept.get());
        EXPECT_EQ(turnCount(), 2u);
    }
}

// The same where the pile itself refuses the pick-up, whatever the rules allow: a buried card of a
// pile that drags no runs, a card a fanned pile shows under its top.
TEST_F(TouchTest, ATouchWhosePickUpThePileRefusesMovesNothing) {
    const auto card = [](int serial) {
        auto made = PlayingCard::cardClass().make(serial, {0, 0});
        made->setFaceUp(true);
        return made;
    };
    auto buried = card(10);
    game->untracked->addBit(buried);
    game->untracked->addBit(card(11));
    auto fan = MultiDeck::make();
    fan->setShowMultiple(true);
    fan->setPosition({720, 100});
    game->table()->addSublayer(fan);
    for (int serial : {20, 21, 22})
        fan->addCard(card(serial));
    clock.advance(1);  // the cards land
    const auto under = fan->cards()[1];
    ASSERT_EQ(under->superlayer(), fan.get()) << "the fanned pile does not show the card under its top";
    // Where each shows: the buried card's strip above the card on it, the fanned card's beside the top.
    const auto buriedFrame = view->layer()->convertRectFromLayer(buried->bounds(), buried.get());
    const auto underFrame = view->layer()->convertRectFromLayer(under->bounds(), under.get());
    auto reached = game->pile2->topBit();
    const auto on = centre(*view, reached);
    const struct {
        const char* what;
        std::shared_ptr<Card> card;
        platform::Point at;
    } cases[] = {
        {"a buried card of a pile that drags no runs", buried, {buriedFrame.midX(), buriedFrame.minY() + 8}},
        {"a card a fanned pile shows under its top", under, {underFrame.maxX() - 8, underFrame.midY()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(
            view->hitTestPoint(
                    c.at, [](const platform::Layer& l) { return dynamic_cast<const Bit*>(&l); }, nullptr)
                .get(),
            c.card.get())
            << "the card does not show there";
        const auto holder = c.card->holder();
        const int id = touches->begin(c.at);
        EXPECT_FALSE(view->dragBit()) << "the refused card is picked up";
        touches->move(id, on);
        EXPECT_FALSE(view->dragBit()) << "the card slid onto is picked up";
        touches->move(id, centre(*view, game->pile1));
        touches->end(id);
        clock.advance(1);
        EXPECT_TRUE(game->clicked.empty()) << "a card was tapped";
        EXPECT_EQ(game->pile2->topBit().get(), reached.get()) << "the card slid onto left its pile";
        EXPECT_EQ(game->pile1->numberOfBits(), 2u);
        EXPECT_EQ(c.card->holder(), holder) << "the refused card left its pile";
        EXPECT_EQ(game->untracked->numberOfBits(), 2u);
        EXPECT_EQ(fan->cards().size(), 3u);
        EXPECT_EQ(turnCount(), 2u);
    }
}

// A touch acts on an empty holder (as a redeal) only where it went down, not where it slides, and
// then does nothing more: a slide on picks up nothing (as the card a redeal brings under a finger
// that trembles).
TEST_F(TouchTest, ATouchActsOnAnEmptyHolderOnlyWhereItWentDownAndThenDoesNothingMore) {
    game->actOnEmptyHolder = true;
    const auto empty = centre(*view, game->foundation2);
    int id = touches->begin({empty.x, empty.y + 300});  // the felt below it
    touches->move(id, empty);
    touches->end(id);
    EXPECT_EQ(game->emptyHolderActions, 0) << "a slide over an empty holder acted on it";

    auto reached = game->pile2->topBit();
    id = touches->begin(empty);
    EXPECT_EQ(game->emptyHolderActions, 1);
    touches->move(id, centre(*view, reached));
    EXPECT_FALSE(view->dragBit()) << "the card slid onto is picked up";
    touches->move(id, centre(*view, game->pile1));
    touches->end(id);
    clock.advance(1);
    EXPECT_EQ(game->emptyHolderActions, 1) << "the slide asked an empty holder again";
    EXPECT_EQ(game->pile2->topBit().get(), reached.get()) << "the card slid onto left its pile";
    EXPECT_EQ(turnCount(), 2u);
}

// A card the finger picks up by sliding onto it from the felt is a drag from there: lifted a few
// points on, it goes back untapped; carried onto a pile that takes it, it moves there.
TEST_F(TouchTest, ACardPickedUpBySlidingOntoItIsADragNeverATap) {
    auto card = game->pile2->topBit();
    const auto on = centre(*view, card);
    const auto frame = view->layer()->convertRectFromLayer(card->bounds(), card.get());
    const platform::Point felt{frame.maxX() + 12, on.y};  // beside the card, over no holder
    const auto piece = [](const platform::Layer& l) {
        return dynamic_cast<const Bit*>(&l) != nullptr || dynamic_cast<const BitHolder*>(&l) != nullptr;
    };
    ASSERT_EQ(view->hitTestPoint(felt, piece, nullptr), nullptr);
    int id = touches->begin(felt);
    touches->move(id, on);
    EXPECT_EQ(view->dragBit().get(), card.get()) << "the card slid onto is not picked up";
    EXPECT_TRUE(view->dragMoved()) << "a card slid onto counts as dragged";
    touches->move(id, {on.x + 5, on.y + 5});
    touches->end(id);
    clock.advance(1);
    EXPECT_TRUE(game->clicked.empty()) << "the card slid onto was tapped";
    EXPECT_FALSE(view->selectedBit()) << "a card is selected";
    EXPECT_EQ(game->pile2->topBit().get(), card.get()) << "the card left its pile";
    EXPECT_EQ(turnCount(), 2u);

    id = touches->begin(felt);
    touches->move(id, on);
    touches->move(id, centre(*view, game->pile1));
    touches->end(id);
    EXPECT_EQ(game->pile1->topBit().get(), card.get()) << "the card carried there did not move";
    EXPECT_EQ(turnCount(), 3u);
}

// A piece let go near where the finger went down goes nowhere, even where the table moved under it
// while held (a relayout's glide may bring another pile there): within the let-go radius of that
// point, not of the point where a slide reached the piece. Another pile is brought under that point
// while the card is held; a little further off it would take the card.
TEST_F(TouchTest, APieceLetGoNearWhereTheFingerWentDownGoesNowhere) {
    auto card = game->pile1->topBit();
    const auto on = centre(*view, card);
    const auto frame = view->layer()->convertRectFromLayer(card->bounds(), card.get());
    const platform::Point pile2At = game->pile2->position();
    const struct {
        const char* what;
        platform::Point down, onto;  // where the finger goes down, where it reaches the card
        platform::Point letGo;
    } cases[] = {
        {"picked up where the finger went down, let go 5 points from there", on, on, {on.x + 4, on.y + 3}},
        {"slid onto from the felt 20 points off, let go where the finger went down",
         {frame.maxX() + 12, on.y},
         {frame.maxX() - 8, on.y},
         {frame.maxX() + 12, on.y}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int id = touches->begin(c.down);
        touches->move(id, c.onto);
        touches->move(id, {c.onto.x, c.onto.y + 200});
        ASSERT_EQ(view->dragBit().get(), card.get()) << "the card is not held";
        ASSERT_TRUE(view->dragMoved());
        {
            // The other pile's top card comes to lie under where the finger went down.
            const platform::TransactionScope quiet(true);
            const auto top = centre(*view, game->pile2->topBit());
            game->pile2->setPosition({pile2At.x + c.down.x - top.x, pile2At.y + c.down.y - top.y});
        }
        touches->move(id, {c.down.x + 2 * BoardUIView::kLetGoRadius, c.down.y});
        ASSERT_EQ(view->dropTarget().get(), game->pile2.get())
            << "the other pile does not lie there to take the card";
        touches->move(id, c.letGo);
        EXPECT_FALSE(view->dropTarget()) << "the other pile takes the card let go there";
        touches->end(id);
        clock.advance(1);
        EXPECT_EQ(game->pile1->topBit().get(), card.get()) << "the card let go left its pile";
        EXPECT_EQ(game->pile2->numberOfBits(), 1u);
        EXPECT_EQ(turnCount(), 2u);
        const platform::TransactionScope quiet(true);
        game->pile2->setPosition(pile2At);
    }
}

TEST_F(TouchTest, RefusedDropGlidesBack) {
    game->canMoveTo = [](auto&, auto&, auto&) { return false; };
    auto card = game->pile1->topBit();
    touches->drag(centre(*view, card), centre(*view, game->pile2), 6);
    EXPECT_EQ(game->pile1->topBit(), card);
    EXPECT_EQ(game->pile2->numberOfBits(), 1u);
    EXPECT_EQ(turnCount(), 2u);
}

TEST_F(TouchTest, SlidingBetweenMenuBitsPerformsOnlyTheLast) {
    auto a = MenuBit::menuBitInSuperlayer(view->table(), "", 6, {0, 0, 60, 40}, {100, 700});
    auto b = MenuBit::menuBitInSuperlayer(view->table(), "", 8, {0, 0, 60, 40}, {200, 700});
    touches->drag(centre(*view, a), centre(*view, b), 5);
    EXPECT_EQ(services.featured, (std::vector<std::int64_t>{6, 8}));
    EXPECT_EQ(services.responded, std::vector<std::int64_t>{8});

    // Sliding off onto empty felt performs nothing.
    services.responded.clear();
    touches->drag(centre(*view, a), {400, 650}, 5);
    EXPECT_TRUE(services.responded.empty());
}

TEST_F(TouchTest, SecondFingerIsIgnoredWhileACardIsHeld) {
    auto card = game->pile1->topBit();
    int first = touches->begin(centre(*view, card));
    EXPECT_EQ(view->dragBit(), card);
    touches->begin(centre(*view, game->pile2->topBit()));
    EXPECT_EQ(view->dragBit(), card);
    touches->cancelAll();
    EXPECT_EQ(view->dragBit(), nullptr);
    EXPECT_EQ(game->pile1->topBit(), card);
    (void)first;
}

TEST_F(TouchTest, TwoTapMoveAndSelectionRules) {
    auto card = game->pile1->topBit();
    auto c = centre(*view, card);
    touches->tap(c.x, c.y);
    ASSERT_EQ(view->selectedBit(), card);
    view->dropEverything();
    EXPECT_EQ(view->selectedBit(), card) << "nothing in hand: the selection stays";

    // Tap another card whose pile takes the selected one: it flies there.
    auto other = centre(*view, game->pile2->topBit());
    touches->tap(other.x, other.y);
    EXPECT_EQ(view->selectedBit(), nullptr);
    clock.advance(0.5);
    EXPECT_EQ(game->pile2->topBit(), card);
    EXPECT_EQ(turnCount(), 3u);
}

TEST_F(TouchTest, AStackOffersItsFirstMovableCard) {
    auto top = game->pile1->bits()[1];
    game->pile1->setDragAsStacks(false);
    game->canMove = [&](const std::shared_ptr<Bit>& bit, auto&) { return bit == top ? false : true; };
    // The top card may not move, and no other card of the pile can be dragged alone.
    int id = touches->begin(centre(*view, top));
    EXPECT_EQ(view->dragBit(), nullptr);
    touches->end(id);
    EXPECT_EQ(game->pile1->numberOfBits(), 2u);

    // With runs allowed the pile offers the run from its first movable card.
    game->pile1->setDragAsStacks(true);
    id = touches->begin(centre(*view, top));
    EXPECT_TRUE(std::dynamic_pointer_cast<DraggedStack>(view->dragBit()));
    touches->cancel(id);
    EXPECT_EQ(game->pile1->numberOfBits(), 2u);
}

TEST_F(TouchTest, BadgeActsOnTheDeckTopAndAnEmptyDeckReachesTheGame) {
    game->setStateString("-9-00-001-0-00-002-0-06-003-1");
    game->stock->showCount(true);
    auto badge = game->stock->badge();
    ASSERT_TRUE(badge);
    ASSERT_FALSE(badge->isHidden());
    auto top = game->stock->topCard();
    // The badge lies over the deck's lower left corner, above its top card.
    int id = touches->begin(centre(*view, badge));
    EXPECT_EQ(view->dragBit(), top);
    touches->end(id);
    EXPECT_EQ(game->clicked.back(), "PlayingCard");

    game->actOnEmptyHolder = true;
    auto empty = centre(*view, game->foundation2);
    touches->tap(empty.x, empty.y);
    EXPECT_EQ(game->emptyHolderActions, 1);
}
