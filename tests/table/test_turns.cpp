#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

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
