// Shared ground of the tests of the later rule families: the level files come from the
// source tree (or a test's own temporary folder) and the level store is a recording fake.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/foundation/Paths.h"
#include "rules/SolitaireMinute.h"
#include "tests/rules/RulesFixture.h"

class RecordingLevels : public LevelServices {
  public:
    int onLevel() override { return level; }
    void resetGameToLevel(int l) override {
        level = l;
        ++stores;
    }
    void loseGame() override { ++losses; }
    int level = 1;
    int stores = 0;
    int losses = 0;
};

class ShippedLevelsTest : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        // The level reader's carried size and open piece start afresh for every test.
        LevelFile::resetCarriedState();
        platform::Paths::shared().setBundleDir(shippedLevels());
        LevelServices::install(&levels);
    }
    void TearDown() override {
        if (game_)
            game_->stopGame();
        LevelServices::install(nullptr);
        platform::Paths::reset();
        RulesTest::TearDown();
    }
    static std::filesystem::path shippedLevels() {
        return std::filesystem::path(VELMORA_TEST_FIXTURES) / ".." / ".." / "resources" / "levels";
    }
    // Undo as the board controller does it: back one turn, then the rule class's redraw.
    bool undo() {
        if (!game_->setCurrentTurnNo(game_->currentTurnNo() - 1))
            return false;
        game_->undoActionFinished();
        return true;
    }
    // Every card on the table by serial (holders in registry order).
    std::map<int, int> serialCounts() const {
        std::map<int, int> serials;
        for (int i = 0; i < BitHolder::getNumberBits(); ++i)
            for (auto& card : cardsIn(i))
                ++serials[card->serialNumber()];
        return serials;
    }

    RecordingLevels levels;
};
