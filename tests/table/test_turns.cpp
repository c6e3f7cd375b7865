#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "table/BoardStateFormat.h"
#include "tests/table/TableFixture.h"

namespace {

// Counts "TurnComplete" and keeps the turns it was posted with.
struct TurnCompleteRecorder {
    std::vector<const void*> turns;
    platform::NotificationCenter::ObserverId id;
    TurnCompleteRecorder() {
        id = platform::NotificationCenter::defaultCenter().addObserver(
            this, kTurnCompleteNotification, nullptr,
            [this](const platform::Notification& n) { turns.push_back(n.object); });
    }
    ~TurnCompleteRecorder() { platform::NotificationCenter::defaultCenter().removeObserver(id); }
};

class TurnsTest : public TableTest {
  protected:
    // One move: a stock card to the first pile, reported like a finished drop.
    void move(FixtureGame& game) {
        auto card = game.stock->removeTopCard();
        card->setFaceUp(true);
        game.pile1->addBit(card);
        game.bitMovedFromTo(card, game.stock, game.pile1);
    }
};

}  // namespace

TEST_F(TurnsTest, NewGameHasTheStartTurnAndAnOpenFirstTurn) {
    auto game = makeGame();
    ASSERT_EQ(game->turns().size(), 2u);
    EXPECT_EQ(game->turns()[0]->status(), Turn::kFinished);
    EXPECT_EQ(game->turns()[0]->boardState(), "");
    EXPECT_EQ(game->turns()[1]->status(), Turn::kOpen);
    EXPECT_EQ(game->currentTurnNo(), 1u);
    EXPECT_EQ(game->realNumberOfMoves(), 0);
    EXPECT_EQ(game->getNumberOfPlayers(), 2) << "at least two, for the poker games";
    auto player = game->players().front();
    EXPECT_EQ(player->name(), "Player 1");
    EXPECT_EQ(player->nextPlayer(), player);
    EXPECT_TRUE(player->isFriendly());
}

TEST_F(TurnsTest, AMoveEndsTheTurnAndOpensTheNext) {
    auto game = makeGame();
    game->turns()[1]->captureBoardState();
    const std::string dealt = game->stateString();
    TurnCompleteRecorder complete;
    move(*game);

    ASSERT_EQ(game->turns().size(), 3u);
    EXPECT_EQ(game->currentTurnNo(), 2u);
    EXPECT_EQ(game->realNumberOfMoves(), 1);
    EXPECT_EQ(game->turns()[1]->status(), Turn::kFinished);
    EXPECT_EQ(game->turns()[1]->boardState(), dealt);
    EXPECT_EQ(game->turns()[2]->status(), Turn::kOpen);
    EXPECT_EQ(game->turns()[2]->boardState(), game->stateString());
    ASSERT_EQ(complete.turns.size(), 1u);
    EXPECT_EQ(complete.turns[0], game->turns()[1].get());
}

TEST_F(TurnsTest, UndoRestoresTheBoardAndScoreOfTheReopenedTurn) {
    auto game = makeGame();
    game->turns()[1]->captureBoardState();
    const std::string dealt = game->stateString();
    move(*game);
    game->setScore(250);
    ASSERT_NE(game->stateString(), dealt);

    // The menus' undo: jump back, count the undo, let the rules redraw.
    ASSERT_TRUE(game->setCurrentTurnNo(game->currentTurnNo() - 1));
    game->incrementRealNumberOfTurns();
    game->undoActionFinished();
    EXPECT_EQ(game->stateString(), dealt);
    EXPECT_EQ(game->score(), 0);
    EXPECT_EQ(game->turns().size(), 2u);
    EXPECT_EQ(game->currentTurnNo(), 1u);
    EXPECT_EQ(game->turns()[1]->status(), Turn::kOpen);
    EXPECT_EQ(game->realNumberOfMoves(), 2);
}

TEST_F(TurnsTest, RestartFromTurnSevenLeavesExactlyTwoTurns) {
    auto game = makeGame();
    game->turns()[1]->captureBoardState();
    const std::string dealt = game->stateString();
    for (int i = 0; i < 6; ++i)
        move(*game);
    ASSERT_EQ(game->currentTurnNo(), 7u);
    ASSERT_TRUE(game->setCurrentTurnNo(1));
    EXPECT_EQ(game->turns().size(), 2u);
    EXPECT_EQ(game->currentTurn(), game->latestTurn());
    EXPECT_EQ(game->realNumberOfMoves(), 1);
    EXPECT_EQ(game->stateString(), dealt);

    // Restart before any move changes nothing.
    auto turns = game->turns();
    EXPECT_TRUE(game->setCurrentTurnNo(1));
    EXPECT_EQ(game->turns(), turns);
}

TEST_F(TurnsTest, JumpingBackSeveralStepsLeavesNoStaleTurns) {
    auto game = makeGame();
    game->turns()[1]->captureBoardState();
    for (int i = 0; i < 5; ++i)
        move(*game);
    ASSERT_EQ(game->turns().size(), 7u);
    const std::string atTurn3 = game->turns()[3]->boardState();
    ASSERT_TRUE(game->setCurrentTurnNo(3));
    EXPECT_EQ(game->turns().size(), 4u) << "everything after the target is cut";
    EXPECT_TRUE(game->isLatestTurn());
    EXPECT_EQ(game->stateString(), atTurn3);
    move(*game);
    EXPECT_EQ(game->turns().size(), 5u);
    EXPECT_EQ(game->currentTurnNo(), 4u);
}

TEST_F(TurnsTest, UndoAndRestartAreRefusedWhileACardFlies) {
    auto game = makeGame();
    game->turns()[1]->captureBoardState();
    move(*game);
    move(*game);
    const std::string now = game->stateString();
    setCardMoveAnimating(true);
    EXPECT_FALSE(game->setCurrentTurnNo(2));
    EXPECT_FALSE(game->setCurrentTurnNo(1));
    EXPECT_EQ(game->currentTurnNo(), 3u);
    EXPECT_EQ(game->turns().size(), 4u);
    EXPECT_EQ(game->stateString(), now);
}

TEST_F(TurnsTest, WinnerIsSetAfterTheNextOpenTurnExists) {
    auto game = makeGame();
    std::shared_ptr<Player> winner = game->players().front();
    size_t turnsWhenWon = 0;
    int winnerCalls = 0;
    game->observeWinner([&](const std::shared_ptr<Player>& p) {
        if (p)
            turnsWhenWon = game->turns().size();
        ++winnerCalls;
    });
    game->winnerRule = [&] { return winner; };
    move(*game);
    EXPECT_EQ(game->winner(), winner);
    EXPECT_EQ(turnsWhenWon, 3u) << "the open turn after the winning move exists first";
    EXPECT_EQ(winnerCalls, 1);

    TurnCompleteRecorder complete;
    move(*game);
    EXPECT_EQ(game->turns().size(), 3u) << "no turn is added once there is a winner";
    EXPECT_EQ(complete.turns.size(), 1u);
}

TEST_F(TurnsTest, CurrentPlayerObserversHearEveryTurnChange) {
    auto game = makeGame();
    int calls = 0;
    int id = game->observeCurrentPlayer([&](const std::shared_ptr<Player>&) { ++calls; }, true);
    EXPECT_EQ(calls, 1) << "initial call";
    move(*game);
    EXPECT_EQ(calls, 2) << "the same player, still announced";
    game->removeObserver(id);
    move(*game);
    EXPECT_EQ(calls, 2);
}

TEST_F(TurnsTest, ProgrammingErrorsAssert) {
    platform::ScopedAssertionRecorder asserts;
    auto game = makeGame();
    EXPECT_FALSE(game->setCurrentTurnNo(9));
    EXPECT_NE(asserts.last().find("turnNo<=self.maxTurnNo"), std::string::npos);

    auto orphan = VUZLayer::make();
    EXPECT_EQ(orphan->game(), nullptr);
    EXPECT_NE(asserts.last().find("Couldn't look up Game from"), std::string::npos);

    auto deep = VUZLayer::make();
    game->pile1->addSublayer(deep);
    EXPECT_EQ(deep->game(), game);
}

TEST_F(TurnsTest, ExtraValuesFallBackByKey) {
    auto game = makeGame();
    EXPECT_FALSE(game->valueForKey("level"));
    game->setValueForKey("level", std::int64_t{3});
    EXPECT_EQ(std::get<std::int64_t>(*game->valueForKey("level")), 3);
    game->setValueForKey("level", std::nullopt);
    EXPECT_FALSE(game->valueForKey("level"));
}

TEST_F(TurnsTest, SavedGameRoundTripRestoresTheLastTurn) {
    RegisterTableArchiveClasses();
    GameRegistry::registerClass<FixtureGame>("FixtureGame");
    auto view = BoardUIView::make({0, 0, 1024, 768});
    view->startGameNamed("FixtureGame");
    auto game = std::dynamic_pointer_cast<FixtureGame>(view->game());
    for (int i = 0; i < 4; ++i)
        move(*game);
    game->setValueForKey("level", std::int64_t{4});
    game->setRedeals(2);
    game->turns()[5]->captureBoardState();
    const std::string board = game->stateString();
    auto bytes = platform::archiveObject(game);

    std::string error;
    auto copy = std::dynamic_pointer_cast<FixtureGame>(platform::unarchiveObject(bytes, &error));
    ASSERT_TRUE(copy) << error;
    EXPECT_EQ(copy->className(), "FixtureGame");
    EXPECT_EQ(copy->turns().size(), 6u);
    EXPECT_EQ(copy->currentTurnNo(), 5u);
    EXPECT_EQ(copy->realNumberOfMoves(), 4);
    EXPECT_EQ(copy->redeals(), 2);
    EXPECT_EQ(std::get<std::int64_t>(*copy->valueForKey("level")), 4);
    EXPECT_EQ(copy->turns()[3]->game(), copy);
    EXPECT_EQ(copy->currentPlayer(), copy->players().front());

    view->cleanTable();
    view->setGame(copy, "FixtureGame");
    EXPECT_EQ(view->game(), copy);
    EXPECT_EQ(copy->stateString(), board) << "the table is dealt from the last turn's board";

    // Corrupt or cut data is refused, never half-read.
    bytes.resize(bytes.size() / 2);
    EXPECT_EQ(platform::unarchiveObject(bytes, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

// A won game read back from its archive is still won, by the same player: the saved game of a
// finished deal must not reopen it.
TEST_F(TurnsTest, WonSavedGameKeepsItsWinner) {
    RegisterTableArchiveClasses();
    GameRegistry::registerClass<FixtureGame>("FixtureGame");
    auto view = BoardUIView::make({0, 0, 1024, 768});
    view->startGameNamed("FixtureGame");
    auto game = std::dynamic_pointer_cast<FixtureGame>(view->game());
    game->winnerRule = [&] { return game->players().front(); };
    move(*game);
    ASSERT_EQ(game->winner(), game->players().front());

    std::string error;
    auto copy = std::dynamic_pointer_cast<FixtureGame>(
        platform::unarchiveObject(platform::archiveObject(game), &error));
    ASSERT_TRUE(copy) << error;
    ASSERT_FALSE(copy->players().empty());
    EXPECT_EQ(copy->winner(), copy->players().front()) << "the winner is the copy's own player";
    EXPECT_EQ(copy->turns().size(), game->turns().size());
}

TEST_F(TurnsTest, SavedGameWithATurnItCannotPlayIsRefused) {
    RegisterTableArchiveClasses();
    GameRegistry::registerClass<FixtureGame>("FixtureGame");
    auto view = BoardUIView::make({0, 0, 1024, 768});
    view->startGameNamed("FixtureGame");
    auto game = std::dynamic_pointer_cast<FixtureGame>(view->game());
    move(*game);
    move(*game);
    // Turn 1 was played; each case changes it, archives the game and reads it back.
    struct Case {
        int status;
        bool readable;
    };
    const Case cases[] = {{Turn::kOpen, true}, {Turn::kEnded, true}, {Turn::kFinished, true},
                          {1, false},          {4, false},           {-1, false}};
    auto turn = game->turns()[1];
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status);
        turn->setStatus(c.status);
        std::string error;
        auto copy = platform::unarchiveObject(platform::archiveObject(game), &error);
        EXPECT_EQ(copy != nullptr, c.readable) << error;
        if (!c.readable) {
            EXPECT_FALSE(error.empty());
        }
    }
    // A game whose turns are another game's.
    struct TurnsOfAnotherGame : FixtureGame {
        std::shared_ptr<Game> owner;
        void encode(platform::ArchiveWriter& writer) const override {
            writer.encodeObjectArray("players", players());
            writer.encodeObjectArray("turns", owner->turns());
        }
    };
    turn->setStatus(Turn::kOpen);
    auto borrower = Game::make<TurnsOfAnotherGame>();
    borrower->setClassName("FixtureGame");
    borrower->owner = game;
    std::string error;
    EXPECT_EQ(platform::unarchiveObject(platform::archiveObject(borrower), &error), nullptr);
    EXPECT_FALSE(error.empty());
}

namespace {

// A fixture game whose archive carries `cardSizes` as a test writes it.
struct EditedSizesGame : FixtureGame {
    std::optional<platform::PlistValue> cardSizes;
    void encode(platform::ArchiveWriter& writer) const override {
        FixtureGame::encode(writer);
        if (cardSizes)
            writer.encodeValue("cardSizes", *cardSizes);  // a key written again replaces it
    }
};

platform::PlistValue keptEntry(std::int64_t turn, double width = 1024, double height = 768,
                               std::int64_t board = 77, std::int64_t quarters = 6) {
    return platform::PlistValue::Dictionary{{"turn", turn}, {"board", board}, {"quarters", quarters},
                                            {"room", 1},    {"width", width}, {"height", height}};
}

// A fixture whose board holds a kept size up to two columns' allowance, noting each it is asked.
struct HeldSizesGame : EditedSizesGame {
    mutable std::vector<double> asked;
    std::optional<PileLayoutChoice> cardSizeHeld(const std::vector<PileLength>&,
                                                 const PileLayoutChoice& kept) const override {
        asked.push_back(kept.allowance);
        return kept.allowance <= 2 ? std::optional(kept) : std::nullopt;
    }
};

// A fixture that sizes its cards by its first pile and keeps the size it has, noting at each
// fitting whether the size in play may grow.
struct CalmSizeGame : FixtureGame {
    mutable std::vector<bool> mayGrowAsked;
    void setUpBoard() override {
        FixtureGame::setUpBoard();
        sizeCardsBy(pile1);
        noteCardSizeChoice({0, 0});
    }
    std::optional<PileLayoutChoice> cardSizeFor(const std::vector<PileLength>&,
                                                const std::optional<PileLayoutChoice>& inPlay,
                                                bool mayGrow) const override {
        mayGrowAsked.push_back(mayGrow);
        return inPlay ? *inPlay : PileLayoutChoice{0, 0};
    }
};

}  // namespace

// A size in play may grow back only once 11 turns kept it (more than the ten moves within which
// no change may be undone): the fitting after the 12th move of a deal is the first that may.
TEST_F(TurnsTest, TheSizeInPlayMayGrowOnlyAfterElevenTurnsKeptIt) {
    GameRegistry::registerClass<CalmSizeGame>("FixtureGame");
    auto view = BoardUIView::make({0, 0, 1024, 768});
    view->startGameNamed("FixtureGame");
    auto game = std::dynamic_pointer_cast<CalmSizeGame>(view->game());
    ASSERT_TRUE(game);
    clock.advance(1);
    for (int m = 1; m <= 13; ++m) {
        game->mayGrowAsked.clear();
        move(*game);
        clock.advance(0.1);
        ASSERT_FALSE(game->mayGrowAsked.empty()) << "no fitting after move " << m;
        EXPECT_EQ(game->mayGrowAsked.back(), m >= 12) << "the fitting after move " << m;
    }
}

// The sizes a saved game kept for its turns, edited one way or another, against one small save:
// an entry is read only when whole and in range (else that turn chooses afresh, with one line for
// all refused), a value that is no list is dropped with its line, and the game is read either way.
TEST_F(TurnsTest, SavedCardSizesAreReadOnlyWhenWholeAndInRange) {
    using platform::PlistValue;
    RegisterTableArchiveClasses();
    GameRegistry::registerClass<EditedSizesGame>("FixtureGame");
    auto view = BoardUIView::make({0, 0, 1024, 768});
    view->startGameNamed("FixtureGame");
    auto game = std::dynamic_pointer_cast<EditedSizesGame>(view->game());
    ASSERT_TRUE(game);
    move(*game);
    move(*game);
    const auto turns = static_cast<std::int64_t>(game->turns().size());
    auto edited = [](PlistValue entry, const char* key, PlistValue value) {
        (*entry.asDictionary())[key] = std::move(value);
        return entry;
    };
    auto without = [](PlistValue entry, const char* key) {
        entry.asDictionary()->erase(key);
        return entry;
    };
    const CardGame::KeptCardSize kept{77, PileLayoutChoice{1.5, 1}, 1024, 768};
    struct Case {
        const char* what;
        PlistValue sizes;
        std::vector<std::int64_t> keptTurns;  // turns read back with `kept` (or its table's size)
        const char* line;                     // the log line's words; nullptr: none
    };
    const std::vector<Case> cases = {
        {"whole entries", PlistValue::Array{keptEntry(2), keptEntry(turns - 1)}, {2, turns - 1}, nullptr},
        {"another table's size: read, for the table to judge",
         PlistValue::Array{keptEntry(2, 320, 480)},
         {2},
         nullptr},
        {"a dictionary, not a list", keptEntry(2), {}, "not a list"},
        {"a number, not a list", PlistValue(3), {}, "not a list"},
        {"wrong types",
         PlistValue::Array{edited(keptEntry(2), "turn", "2"), edited(keptEntry(2), "width", 1024),
                           edited(keptEntry(2), "board", 77.0), edited(keptEntry(2), "room", true),
                           without(keptEntry(2), "height"), PlistValue(5), PlistValue::Array{}, keptEntry(3)},
         {3},
         "7 kept card size(s) of the saved game refused"},
        {"out of range",
         PlistValue::Array{keptEntry(turns), keptEntry(-1), keptEntry(std::int64_t{1} << 40),
                           edited(keptEntry(2), "quarters", 401), edited(keptEntry(2), "room", 65),
                           keptEntry(2, 0, 768), keptEntry(2, 1024, -1), keptEntry(2, NAN, 768),
                           keptEntry(2, 1024, INFINITY)},
         {},
         "9 kept card size(s) of the saved game refused"},
        {"a long list", PlistValue::Array(10000, keptEntry(2)), {2}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game->cardSizes = c.sizes;
        const auto bytes = platform::archiveObject(game);
        ::testing::internal::CaptureStderr();
        std::string error;
        auto copy = std::dynamic_pointer_cast<CardGame>(platform::unarchiveObject(bytes, &error));
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(copy) << error;
        EXPECT_EQ(copy->turns().size(), game->turns().size());
        const auto& read = copy->keptCardSizes();
        EXPECT_LE(read.size(), game->turns().size());
        for (std::int64_t turn = 0; turn < static_cast<std::int64_t>(read.size()); ++turn) {
            const bool expected =
                std::find(c.keptTurns.begin(), c.keptTurns.end(), turn) != c.keptTurns.end();
            EXPECT_EQ(read[turn].has_value(), expected) << "turn " << turn;
            if (expected && read[turn])
                EXPECT_EQ(read[turn]->choice, kept.choice) << "turn " << turn;
        }
        for (std::int64_t turn : c.keptTurns)
            EXPECT_LT(turn, static_cast<std::int64_t>(read.size())) << "turn " << turn << " kept";
        if (c.line)
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("kept card size"), std::string::npos) << log;
    }
}

// The kept sizes come back from each save as they were kept, whatever of the table's size changed
// from one turn's to the next: its height alone (a window made taller), its width alone, both or
// neither. The first save here is the older form; the save of the game read from it packs the
// list, and the launch after that reads the packed list.
TEST_F(TurnsTest, KeptCardSizesComeBackFromEverySave) {
    using platform::PlistValue;
    RegisterTableArchiveClasses();
    GameRegistry::registerClass<EditedSizesGame>("FixtureGame");
    auto view = BoardUIView::make({0, 0, 1024, 768});
    view->startGameNamed("FixtureGame");
    auto game = std::dynamic_pointer_cast<EditedSizesGame>(view->game());
    ASSERT_TRUE(game);
    for (int m = 0; m < 5; ++m)
        move(*game);
    game->cardSizes =
        PlistValue::Array{keptEntry(2, 1024, 768), keptEntry(3, 1024, 700), keptEntry(4, 1024, 700),
                          keptEntry(5, 900, 700), keptEntry(6, 900, 768)};
    const struct {
        double width, height;
    } sizes[] = {{1024, 768}, {1024, 700}, {1024, 700}, {900, 700}, {900, 768}};

    std::shared_ptr<platform::Archivable> saved = game;
    for (const char* save : {"the first save", "the save after it"}) {
        SCOPED_TRACE(save);
        std::string error;
        auto read = std::dynamic_pointer_cast<CardGame>(
            platform::unarchiveObject(platform::archiveObject(saved), &error));
        ASSERT_TRUE(read) << error;
        const auto& kept = read->keptCardSizes();
        ASSERT_EQ(kept.size(), 7u);
        for (size_t turn = 2; turn < 7; ++turn) {
            ASSERT_TRUE(kept[turn]) << "turn " << turn;
            EXPECT_EQ(kept[turn]->width, sizes[turn - 2].width) << "the table width kept for turn " << turn;
            EXPECT_EQ(kept[turn]->height, sizes[turn - 2].height)
                << "the table height kept for turn " << turn;
        }
        saved = read;
    }
}

// A restored game lays the size kept for its last turn only on a table of the size it was kept on,
// for the same board, and where it still holds that board (else chosen afresh, with a line).
TEST_F(TurnsTest, AKeptSizeIsLaidOnlyOnItsTableAndWhereItHoldsItsBoard) {
    using platform::PlistValue;
    RegisterTableArchiveClasses();
    GameRegistry::registerClass<HeldSizesGame>("FixtureGame");
    auto view = BoardUIView::make({0, 0, 1024, 768});
    view->startGameNamed("FixtureGame");
    auto game = std::dynamic_pointer_cast<HeldSizesGame>(view->game());
    ASSERT_TRUE(game);
    move(*game);
    move(*game);
    const auto last = static_cast<std::int64_t>(game->turns().size() - 1);
    game->turns()[static_cast<size_t>(last)]->captureBoardState();
    const auto board = static_cast<std::int64_t>(
        CardGame::boardDigest(game->turns()[static_cast<size_t>(last)]->boardState()));
    const auto bounds = game->table()->bounds();
    const double w = bounds.width(), h = bounds.height();
    struct Case {
        const char* what;
        PlistValue entry;
        std::vector<double> asked;  // allowances the board was asked to hold
        bool line;                  // "does not hold its board"
    };
    const std::vector<Case> cases = {
        {"its table and board, held", keptEntry(last, w, h, board, 6), {1.5}, false},
        {"another table's size", keptEntry(last, h, w, board, 6), {}, false},
        {"another board", keptEntry(last, w, h, board ^ 1, 6), {}, false},
        {"no longer holds its board", keptEntry(last, w, h, board, 12), {3.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game->cardSizes = PlistValue::Array{c.entry};
        std::string error;
        auto copy = std::dynamic_pointer_cast<HeldSizesGame>(
            platform::unarchiveObject(platform::archiveObject(game), &error));
        ASSERT_TRUE(copy) << error;
        view->cleanTable();
        ::testing::internal::CaptureStderr();
        view->setGame(copy, "FixtureGame");
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(copy->asked, c.asked);
        EXPECT_EQ(log.find("does not hold its board") != std::string::npos, c.line) << log;
    }
}

namespace {

// The packed turn list of a game as its archive holds it, rewritten by a test.
struct EditedTurnsGame : FixtureGame {
    std::optional<platform::PlistValue::Data> turnList;
    void encode(platform::ArchiveWriter& writer) const override {
        FixtureGame::encode(writer);
        if (turnList)
            writer.encodeData("turnList", *turnList);  // a key written again replaces it
    }
};

std::shared_ptr<Game> readBack(const std::shared_ptr<Game>& game, std::string* error) {
    return std::dynamic_pointer_cast<Game>(platform::unarchiveObject(platform::archiveObject(game), error));
}

}  // namespace

// Every field of every turn comes back from the packed list: boards of the board-state form as
// changes from the board before (a redeal digit changed, a card's flags, cards moved between piles,
// a repeated serial), boards of no such form whole, moves, comments, dates to the millisecond,
// scores up and down; and a turn takes some tens of bytes where its board takes hundreds.
TEST_F(TurnsTest, PackedTurnsComeBackWhole) {
    RegisterTableArchiveClasses();
    GameRegistry::registerClass<FixtureGame>("FixtureGame");
    auto view = BoardUIView::make({0, 0, 1024, 768});
    view->startGameNamed("FixtureGame");
    auto game = std::dynamic_pointer_cast<FixtureGame>(view->game());
    for (int i = 0; i < 6; ++i)
        move(*game);
    const auto& turns = game->turns();
    ASSERT_EQ(turns.size(), 8u);
    std::string wide = "-3";  // a board of 52 cards, one move apart turn by turn
    for (int i = 0; i < 52; ++i)
        boardstate::appendEntry(wide, 3 + i % 7, i, i % 4);
    std::string moved = wide;
    moved.replace(2 + 9 * 40, 9, "-12-040-1");
    std::string repeated = moved;
    repeated.replace(2 + 9 * 41, 9, "-12-040-1");
    const std::string boards[] = {"",   wide, "-5" + wide.substr(2), moved, repeated, "not a board",
                                  wide, moved};
    const int scores[] = {0, 5, -20, 300, 300, 2147483647, -2147483647, 7};
    for (size_t i = 0; i < turns.size(); ++i)
        turns[i]->restoreFromArchive(
            turns[i]->status(),
            i % 2 ? std::optional<std::string>("move " + std::to_string(i)) : std::nullopt, boards[i],
            i == 3 ? std::nullopt : std::optional<double>(1.7e9 + i * 1.25 + 0.0004),
            i == 5 ? std::optional<std::string>("a comment") : std::nullopt, scores[i]);
    std::string error;
    auto copy = readBack(game, &error);
    ASSERT_TRUE(copy) << error;
    ASSERT_EQ(copy->turns().size(), turns.size());
    for (size_t i = 0; i < turns.size(); ++i) {
        SCOPED_TRACE(i);
        const Turn& a = *turns[i];
        const Turn& b = *copy->turns()[i];
        EXPECT_EQ(b.boardState(), a.boardState());
        EXPECT_EQ(b.status(), a.status());
        EXPECT_EQ(b.score(), a.score());
        EXPECT_EQ(b.move(), a.move());
        EXPECT_EQ(b.comment(), a.comment());
        ASSERT_EQ(b.date().has_value(), a.date().has_value());
        if (a.date())
            EXPECT_NEAR(*b.date(), *a.date(), 0.0005);
        EXPECT_EQ(b.player() == nullptr, a.player() == nullptr);
        EXPECT_EQ(b.game(), copy);
    }
    // One card moved between two boards of 52 costs a few bytes, not another board.
    for (auto& turn : turns)
        turn->restoreFromArchive(Turn::kFinished, std::nullopt, moved, std::nullopt, std::nullopt, 0);
    const size_t few = platform::archiveObject(game).size();
    for (int i = 0; i < 40; ++i)
        move(*game);
    for (size_t i = 8; i < turns.size(); ++i)
        turns[i]->restoreFromArchive(Turn::kFinished, std::nullopt, i % 2 ? moved : wide, 1.7e9 + i,
                                     std::nullopt, 0);
    const size_t many = platform::archiveObject(game).size();
    EXPECT_LT((many - few) / 40.0, 20.0) << "bytes a turn; a whole board is " << wide.size();
}

// A turn list that is not one the writer writes refuses the whole game with its reason: never a
// crash, never a half-read game, and never more board text built than a game may have.
TEST_F(TurnsTest, DamagedTurnListsAreRefused) {
    RegisterTableArchiveClasses();
    GameRegistry::registerClass<EditedTurnsGame>("FixtureGame");
    auto view = BoardUIView::make({0, 0, 1024, 768});
    view->startGameNamed("FixtureGame");
    auto game = std::dynamic_pointer_cast<EditedTurnsGame>(view->game());
    using Data = platform::PlistValue::Data;
    // A list of `count` turns: status, player, flags, score, then the board as given.
    auto list = [](uint64_t count, const std::vector<Data>& turns) {
        Data out{1};
        for (uint64_t v = count;; v >>= 7) {
            out.push_back(static_cast<uint8_t>((v & 0x7f) | (v >= 0x80 ? 0x80 : 0)));
            if (v < 0x80)
                break;
        }
        for (const auto& t : turns)
            out.insert(out.end(), t.begin(), t.end());
        return out;
    };
    const Data text{2, 1, 0, 0, 0, 4, '-', '0', '-', '-'};  // a board "-0--" (no board form), whole
    std::string nine = "-0";
    for (int i = 0; i < 1000; ++i)
        boardstate::appendEntry(nine, i % 100, i, 1);
    Data big{2, 1, 0, 0, 0, 0xaa, 0x46};  // kind 0, length 9002 as a varint
    big.insert(big.end(), nine.begin(), nine.end());
    const Data copyAll{2, 1, 0, 0, 1, '0', 2, 0xe8, 0x07, 0};  // a change: all 1000 entries copied, end
    std::vector<Data> budget{big};
    for (size_t i = 0; i * 9002 <= Game::kMaxArchivedBoardBytes; ++i)
        budget.push_back(copyAll);
    struct Case {
        const char* what;
        Data list;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"another version", {2, 1, 2, 1, 0, 0, 0, 0}},
        {"more turns than bytes", list(1000, {text})},
        {"no turns", list(0, {})},
        {"a status no turn has", list(1, {{1, 1, 0, 0, 0, 0}})},
        {"no such player", list(1, {{2, 9, 0, 0, 0, 0}})},
        {"unknown flags", list(1, {{2, 1, 8, 0, 0, 0}})},
        {"a score past 32 bits", list(1, {{2, 1, 0, 0xfe, 0xff, 0xff, 0xff, 0x1f, 0, 0}})},
        {"a move cut short", list(1, {{2, 1, 1, 0, 50, 'a'}})},
        {"a board kind it does not know", list(1, {{2, 1, 0, 0, 7}})},
        {"a change with no board before", list(1, {{2, 1, 0, 0, 1, '0', 0}})},
        {"a change after a board of no form", list(2, {text, {2, 1, 0, 0, 1, '0', 0}})},
        {"a copy past the board before", list(2, {big, {2, 1, 0, 0, 1, '0', 0xd0, 0x0f, 2, 0}})},
        {"a serial past 999", list(2, {big, {2, 1, 0, 0, 1, '0', 3, 5, 0xe8, 0x07, 0}})},
        {"a holder past 99", list(2, {big, {2, 1, 0, 0, 1, '0', 3, 0x90, 0x03, 5, 0}})},
        {"a board of more than 1000 entries",
         list(2, {big, {2, 1, 0, 0, 1, '0', 2, 0xe8, 0x07, 3, 5, 5, 0}})},
        {"no end to the changes", list(2, {big, {2, 1, 0, 0, 1, '0', 2, 10}})},
        {"bytes after the last turn", list(1, {text, {0}})},
        {"more board text than a game may have", list(budget.size(), budget)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game->turnList = c.list;
        std::string error;
        EXPECT_EQ(readBack(game, &error), nullptr);
        EXPECT_NE(error.find("turn list"), std::string::npos) << error;
    }
    game->turnList = list(2, {text, text});
    std::string error;
    auto copy = readBack(game, &error);
    ASSERT_TRUE(copy) << "the list the cases edit is whole: " << error;
    EXPECT_EQ(copy->turns().back()->boardState(), "-0--");
}

// A save that must stay small leaves out the oldest turns undo could reach: the start, the deal and
// the latest turns stay, each with its board.
TEST_F(TurnsTest, TurnsLeftOutOfASaveAreTheOldestUndoCouldReach) {
    RegisterTableArchiveClasses();
    GameRegistry::registerClass<FixtureGame>("FixtureGame");
    auto view = BoardUIView::make({0, 0, 1024, 768});
    view->startGameNamed("FixtureGame");
    auto game = std::dynamic_pointer_cast<FixtureGame>(view->game());
    for (int i = 0; i < 10; ++i)
        move(*game);
    const auto& turns = game->turns();
    ASSERT_EQ(turns.size(), 12u);
    for (size_t leftOut : {size_t{0}, size_t{4}, size_t{9}, size_t{50}}) {
        SCOPED_TRACE(leftOut);
        game->setTurnsLeftOutOfArchive(leftOut);
        const size_t expected = std::min<size_t>(leftOut, turns.size() - 3);
        EXPECT_EQ(game->turnsLeftOutOfArchive(), expected);
        std::string error;
        auto copy = readBack(game, &error);
        ASSERT_TRUE(copy) << error;
        ASSERT_EQ(copy->turns().size(), turns.size() - expected);
        EXPECT_EQ(copy->turns()[1]->boardState(), turns[1]->boardState()) << "the deal";
        for (size_t i = 2; i < copy->turns().size(); ++i)
            EXPECT_EQ(copy->turns()[i]->boardState(), turns[i + expected]->boardState()) << i;
        EXPECT_EQ(copy->currentTurnNo(), copy->turns().size() - 1);
    }
    game->setTurnsLeftOutOfArchive(0);
}

// A save packs again only the turns changed since the last one: whatever changed in between (more
// moves, an undo and other moves, an old turn's board replaced, turns left out and back), what it
// writes reads back as the game is.
TEST_F(TurnsTest, ASaveAfterChangesWritesTheGameAsItIs) {
    RegisterTableArchiveClasses();
    GameRegistry::registerClass<FixtureGame>("FixtureGame");
    auto view = BoardUIView::make({0, 0, 1024, 768});
    view->startGameNamed("FixtureGame");
    auto game = std::dynamic_pointer_cast<FixtureGame>(view->game());
    auto same = [&](const char* after) {
        SCOPED_TRACE(after);
        std::string error;
        auto copy = readBack(game, &error);
        ASSERT_TRUE(copy) << error;
        const size_t leftOut = game->turnsLeftOutOfArchive();
        ASSERT_EQ(copy->turns().size(), game->turns().size() - leftOut);
        for (size_t i = 0; i < copy->turns().size(); ++i) {
            const Turn& a = *game->turns()[i < 2 ? i : i + leftOut];
            const Turn& b = *copy->turns()[i];
            EXPECT_EQ(b.boardState(), a.boardState()) << "turn " << i;
            EXPECT_EQ(b.status(), a.status()) << "turn " << i;
            EXPECT_EQ(b.score(), a.score()) << "turn " << i;
        }
    };
    for (int i = 0; i < 8; ++i)
        move(*game);
    same("eight moves");
    move(*game);
    same("one more");
    ASSERT_TRUE(game->setCurrentTurnNo(4));
    game->undoActionFinished();
    move(*game);
    move(*game);
    same("an undo and two other moves");
    game->turns()[3]->overrideState("-0");
    game->turns()[5]->undoScore(77);
    same("an old turn's board and a score replaced");
    game->setTurnsLeftOutOfArchive(2);
    same("two turns left out");
    game->setTurnsLeftOutOfArchive(0);
    same("none left out");
}
