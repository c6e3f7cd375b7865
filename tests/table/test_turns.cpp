#include <gtest/gtest.h>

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
