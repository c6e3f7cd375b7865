// The copy of the Forty Thieves family's table in the solver: it plays by the games' own rules,
// so every win it finds replays through the real rule classes to a detected win.
#include <gtest/gtest.h>

#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "rules/SolitaireRules.h"
#include "rules/ThievesOfEgypt.h"
#include "table/BoardStateFormat.h"
#include "table/Card.h"
#include "tools/batch_player/DealMoves.h"
#include "tools/batch_player/Solver.h"

namespace {

class SolveThievesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerSolitaireRules();
        auto profile = platform::DeviceProfile::tablet();
        profile.orientation = platform::Orientation::LandscapeLeft;
        platform::DeviceProfile::setCurrent(profile);
    }
    void TearDown() override { platform::DeviceProfile::reset(); }

    // Deals `className` with `seed`, lays `board` (when given) over the deal, solves it and
    // replays the solver's moves from that board.
    void solveAndReplay(const std::string& className, std::uint64_t seed, const SolveLimits& limits,
                        const std::function<std::string(ThievesOfEgypt&)>& board = {}) {
        auto dealt = dealTable(className, seed);
        ASSERT_TRUE(dealt) << className;
        auto& game = dynamic_cast<ThievesOfEgypt&>(*dealt->game);
        if (board) {
            game.setStateString(board(game));
            ASSERT_FALSE(restoredBoardInvalid());
        }
        const std::string laid = game.stateString();
        auto found = solveDeal(dealt->game, limits);
        clearTable(*dealt);
        ASSERT_TRUE(found) << className << " seed " << seed << " not solved";
        auto replay = replayWin(className, seed, laid, *found);
        EXPECT_TRUE(replay.won) << className << " seed " << seed << ": " << replay.error;
    }

    platform::ScopedVirtualClock clock;
    platform::ScopedAssertionRecorder asserts;
};

// Serials of one suit, ace first.
std::vector<int> suit(int s) {
    std::vector<int> out;
    for (int rank = 1; rank <= 13; ++rank)
        out.push_back(s * 13 + rank);
    return out;
}

TEST_F(SolveThievesTest, ASuitsSecondAceStartsAnEmptyFoundationNotTheWholeOne) {
    // Seven foundations are whole, the first of them the suit still to play; its other ace lies
    // on the waste and the rest of it down a column. The rules lay that ace on the empty
    // foundation only: a king does not take an ace.
    for (const char* className : {"FortyThieves", "NumberTen"}) {
        solveAndReplay(className, 1, {1000, 10}, [](ThievesOfEgypt& game) {
            std::string out = *boardstate::header(0);
            auto add = [&](const std::shared_ptr<BitHolder>& holder, int serial) {
                EXPECT_TRUE(boardstate::appendEntry(out, static_cast<int>(holder->undotag()), serial,
                                                    boardstate::kFlagFaceUp));
            };
            const auto& homes = game.foundations();
            const int order[7] = {3, 0, 0, 1, 1, 2, 2};
            for (size_t f = 0; f < 7; ++f)
                for (int serial : suit(order[f]))
                    add(homes[f], serial);
            auto last = suit(3);
            add(game.waste(), last.front());
            for (size_t i = last.size() - 1; i > 0; --i)
                add(game.columns().front(), last[i]);
            return out;
        });
    }
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

}  // namespace
