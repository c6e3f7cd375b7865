// The hooks rule classes and poker games override: the next player, the end of a turn, the
// clock's tick, its pause and its digit pulse. Each is reached through a base pointer, the
// way the board and the table call them.
#include <gtest/gtest.h>

#include <variant>

#include "platform/layers/Animation.h"
#include "tests/table/TableFixture.h"

namespace {

class HookGame : public FixtureGame {
  public:
    int skipTo = -1;  // the player index playerForNextTurn answers, -1 for the default
    int endTurns = 0;
    int ticks = 0;
    int toggles = 0;
    double pulse = 1.4;

    void init() override {
        CardGame::init();
        setNumberOfPlayers(3);
    }
    std::shared_ptr<Player> playerForNextTurn(const std::shared_ptr<Turn>& latest) override {
        if (skipTo < 0)
            return CardGame::playerForNextTurn(latest);
        return players()[static_cast<size_t>(skipTo)];
    }
    void endTurn() override {
        CardGame::endTurn();
        ++endTurns;
    }
    void timerTick() override {
        CardGame::timerTick();
        ++ticks;
    }
    void toggleTimer() override {
        CardGame::toggleTimer();
        ++toggles;
    }

  protected:
    double digitPulseScale() const override { return pulse; }
};

class HooksTest : public TableTest {
  protected:
    std::shared_ptr<HookGame> makeHookGame() {
        auto game = Game::make<HookGame>();
        table = VUZLayer::make();
        table->setFrame({0, 0, 1024, 768});
        root->addSublayer(table);
        game->initNewGameWithTable(table);
        return game;
    }
    // The x scale a digit's "toggle" pulse reaches.
    static double pulseScale(const std::shared_ptr<VUZLayer>& layer) {
        auto animation =
            std::dynamic_pointer_cast<const platform::BasicAnimation>(layer->animationForKey("toggle"));
        if (!animation)
            return 0;
        auto to = std::get_if<platform::Transform3D>(&animation->toValue());
        return to ? to->m11 : 0;
    }
};

}  // namespace

TEST_F(HooksTest, NextPlayerComesFromTheHookAndEndTurnReachesTheOverride) {
    auto game = makeHookGame();
    Game& base = *game;
    ASSERT_EQ(base.currentPlayer(), game->players()[0]);
    base.endTurn();
    EXPECT_EQ(game->endTurns, 1);
    EXPECT_EQ(base.currentPlayer(), game->players()[1]) << "default: the player after the last one";

    game->skipTo = 0;
    base.bitMovedFromTo(nullptr, nullptr, nullptr);  // Game's move report ends the turn
    EXPECT_EQ(game->endTurns, 2);
    EXPECT_EQ(base.currentPlayer(), game->players()[0]) << "the hook chose the first player again";
}

TEST_F(HooksTest, ClockTicksPauseAndPulseReachTheOverrides) {
    struct Row {
        double scale;
    };
    for (Row row : {Row{1.4}, Row{1.1}}) {
        SCOPED_TRACE(row.scale);
        auto game = makeHookGame();
        game->pulse = row.scale;
        CardGame& base = *game;
        base.startTimer(60, {200, 200}, 1);
        EXPECT_EQ(game->ticks, 1) << "the start runs one tick through the override";
        EXPECT_DOUBLE_EQ(pulseScale(base.timerLayer(2)), row.scale);
        clock.advance(1.0);
        EXPECT_NEAR(game->ticks, 31, 1) << "30 ticks a second";

        base.toggleTimer();
        EXPECT_EQ(game->toggles, 1);
        EXPECT_TRUE(base.paused());
        int ticks = game->ticks;
        clock.advance(1.0);
        EXPECT_NEAR(game->ticks - ticks, 30, 1) << "a paused clock still ticks the hook";
        base.stopGame();
    }
}
