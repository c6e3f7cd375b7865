// Rule classes on the table's flights and hooks: a tapped run flies and its move is reported
// when it lands; the timed level games count their seconds on the clock's own ticks (sounds
// and the dead-end test), reset the idle count at every turn end and pulse their digits to 1.1.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <variant>

#include "platform/layers/Animation.h"
#include "platform/media/AudioPlayer.h"
#include "rules/SolitaireMinute.h"
#include "tests/platform/media/WavFixture.h"
#include "tests/rules/ShippedLevelsFixture.h"

namespace {

class RunFlightTest : public RulesTest {
  protected:
    void undo() {
        ASSERT_TRUE(game_->setCurrentTurnNo(game_->currentTurnNo() - 1));
        game_->undoActionFinished();
    }
};

// Fourteen free-standing pieces of card size in two rows; 0 to 2 and 3 to 5 may carry keys.
std::string rowLevel() {
    std::string xml = "<?xml version=\"1.0\"?>\n<level>\n<Size value=\"{92, 138}\"/>\n";
    for (int k = 0; k < 14; ++k) {
        char piece[160];
        std::snprintf(piece, sizeof piece,
                      "<object><Position value=\"{%d, %d}\"/><Sprite value=\"%s\"/></object>\n",
                      60 + 100 * (k % 7), k < 7 ? 200 : 420,
                      k < 3   ? "27.png"
                      : k < 6 ? "14.png"
                              : "card.png");
        xml += piece;
    }
    return xml + "</level>\n";
}

class LevelClockTest : public ShippedLevelsTest {
  protected:
    void SetUp() override {
        ShippedLevelsTest::SetUp();
        auto device = platform::DeviceProfile::tablet();
        device.orientation = platform::Orientation::LandscapeLeft;
        platform::DeviceProfile::setCurrent(device);
        char pattern[] = "/tmp/velmora-hooks-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::ofstream(dir / "level_02.xml") << rowLevel();
        auto wav = testing_media::makeWav(0.05);
        std::ofstream(dir / "tick.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        platform::Paths::shared().setBundleDir(dir);
        SolitaireMinute::resetClockTicks();
    }
    // The sound output runs on real time, so a title still sounds when the virtual clock asks
    // for it again: tests load the sounds once the game is dealt and look for first plays.
    bool loadSounds() {
        auto& audio = VUZAudioController::sharedInstance();
        bool loaded = true;
        for (const char* title : {"ClockTick", "ClockTock", "Heartbeat"})
            loaded = audio.addNewPlayerWithTitle(title, "tick.wav", 1) && loaded;
        audio.setPlayRecorder([this](const std::string& title) { played.push_back(title); });
        return loaded && platform::AudioPlayer::deviceAvailable();
    }
    void TearDown() override {
        ShippedLevelsTest::TearDown();
        VUZAudioController::resetShared();
        std::filesystem::remove_all(dir);
    }
    int heard(const std::string& title) const {
        return static_cast<int>(std::count(played.begin(), played.end(), title));
    }
    // Holder of piece i on a three-pile level: stock 0, piles 1 to 3, then the pieces.
    static int pieceHolder(int i) { return 4 + i; }

    std::filesystem::path dir;
    std::vector<std::string> played;
};

double pulseScale(const std::shared_ptr<VUZLayer>& layer) {
    auto animation =
        std::dynamic_pointer_cast<const platform::BasicAnimation>(layer->animationForKey("toggle"));
    auto to = animation ? std::get_if<platform::Transform3D>(&animation->toValue()) : nullptr;
    return to ? to->m11 : 0;
}

}  // namespace

TEST_F(RunFlightTest, TappedRunFliesThenReportsOnceAndUndoes) {
    // Yukon: pack 0, foundations 1-4, piles 5-11.
    start("Yukon");
    setBoard(Board().down(5, {S(2, 'c')}).put(5, {S(9, 'h'), S(8, 's'), S(7, 'h')}).put(6, {S(10, 's')}));
    unsigned turns = game_->maxTurnNo();
    int moves = game_->realNumberOfMoves();

    auto src = holder(5);
    auto run = src->canDragBit(cardAt(5, 1));
    ASSERT_TRUE(std::dynamic_pointer_cast<DraggedStack>(run));
    ASSERT_TRUE(game_->canBitMoveFrom(run, src));
    ASSERT_TRUE(game_->clickedBit(run));
    EXPECT_TRUE(cardMoveAnimating()) << "the run is in flight";
    EXPECT_EQ(count(6), 1);
    EXPECT_EQ(game_->maxTurnNo(), turns) << "no move before it lands";

    clock.advance(0.3);
    EXPECT_FALSE(cardMoveAnimating());
    EXPECT_EQ(count(6), 4);
    EXPECT_EQ(topSerial(6), S(7, 'h'));
    EXPECT_TRUE(cardAt(5, -1)->faceUp()) << "the uncovered card turns up when the run has landed";
    EXPECT_EQ(game_->maxTurnNo(), turns + 1);
    EXPECT_EQ(game_->realNumberOfMoves(), moves + 1);
    clock.advance(1);
    EXPECT_EQ(game_->maxTurnNo(), turns + 1) << "the move is recorded once";

    undo();
    EXPECT_EQ(count(5), 4);
    EXPECT_FALSE(cardAt(5, 0)->faceUp());
    EXPECT_EQ(topSerial(5), S(7, 'h'));
    EXPECT_EQ(count(6), 1);
}

TEST_F(LevelClockTest, SecondsComeFromTheClockTicks) {
    Board b;
    b.put(1, {S(5, 'h')});
    b.put(pieceHolder(7), {S(6, 'c')});
    for (int serial = 1; serial <= 52; ++serial)
        if (serial != S(6, 'c') && serial != S(5, 'h'))
            b.put(0, {serial}, false);
    auto game = start<SolitaireMinute>("SolitaireMinute");
    setBoard(b);
    EXPECT_DOUBLE_EQ(pulseScale(game->timerLayer(2)), 1.1) << "the level games' digits pulse gently";
    if (!loadSounds())
        GTEST_SKIP() << "no sound output";

    clock.advance(3);
    EXPECT_EQ(heard("ClockTick") + heard("ClockTock"), 0) << "a paused clock is silent";
    CardGame& base = *game;
    base.toggleTimer();
    clock.advance(2.5);
    EXPECT_GE(heard("ClockTick"), 1) << "odd and even seconds alternate";
    EXPECT_GE(heard("ClockTock"), 1);
    EXPECT_EQ(heard("Heartbeat"), 0);
    clock.advance(44);
    EXPECT_EQ(heard("Heartbeat"), 0) << "more than nine seconds left";
    clock.advance(6);
    EXPECT_GE(heard("Heartbeat"), 1) << "the last ten seconds beat";
}

TEST_F(LevelClockTest, DeadEndIsFoundWithoutAMoveAndTurnEndsResetTheIdleCount) {
    // Nothing fits the five of hearts and the stock is empty; the rest waits on a locked pile.
    Board b;
    b.put(1, {S(5, 'h')});
    b.put(pieceHolder(7), {S(9, 'c')});
    b.put(pieceHolder(8), {S(9, 'd')});
    for (int serial = 1; serial <= 52; ++serial)
        if (serial != S(9, 'c') && serial != S(9, 'd') && serial != S(5, 'h'))
            b.put(2, {serial});
    auto game = start<SolitaireMinute>("SolitaireMinute");
    game->setTimeSinceLastMove(8);
    Game& base = *game;
    base.endTurn();
    EXPECT_EQ(game->timeSinceLastMove(), 0);

    setBoard(b);
    EXPECT_FALSE(game->gameOver());
    clock.advance(2.5);
    EXPECT_TRUE(game->gameOver()) << "the once-a-second test found the dead end and checked it again";
    EXPECT_EQ(levels.losses, 1);
}
