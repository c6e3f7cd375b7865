// Users' saved data through the board controller: a dozen real moves, a save, a restore in a new
// controller and undo back to the deal; and the checked-in preferences files of today's format
// (saved game mid-play, statistics, the poker bank's signed record) read to the same values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "artwork/MenuCode.h"
#include "board/BoardController.h"
#include "board/MenuController.h"
#include "board/StatTracking.h"
#include "poker/PokerBank.h"
#include "table/Card.h"
#include "table/Deck.h"
#include "table/Stack.h"
#include "tests/board/BoardTestFixture.h"

namespace {

struct Family {
    const char* name;  // also the fixture's file stem under saved-data/
    int number;
    const char* className;
    int score;       // the statistics' score stored with the fixture
    int timePlayed;  // seconds, from the statistics
};

const Family kFamilies[] = {
    {"klondike", 0, "KlondikeGame", 1250, 0},
    {"spider", 12, "Spider", 0, 0},
    {"freecell", 3, "Freecell", 0, 1},
    {"timed", 80, "SolitaireMinute", 9750, 0},
};

// Values the fixtures' poker bank records hold, different for each family.
std::int64_t bankMoney(const Family& f) {
    return 4321 + 1000 * f.number;
}
int bankLevel(const Family& f) {
    return 3 + f.number % 7;
}

std::filesystem::path savedData() {
    return std::filesystem::path(VELMORA_TEST_FIXTURES) / "saved-data";
}

std::vector<std::shared_ptr<Card>> cardsOf(const std::shared_ptr<BitHolder>& holder) {
    std::vector<std::shared_ptr<Card>> out;
    if (auto stack = std::dynamic_pointer_cast<Stack>(holder)) {
        for (auto& bit : stack->bits())
            out.push_back(std::dynamic_pointer_cast<Card>(bit));
    } else if (auto deck = std::dynamic_pointer_cast<Deck>(holder)) {
        out = deck->cards();
    }
    return out;
}

class SavedGamesTest : public BoardTestFixture {
  protected:
    void SetUp() override {
        auto tablet = platform::DeviceProfile::tablet();
        setUpBoard("velmora-saved", tablet);
    }
    void launch() {
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
    }
    void quit() {
        delegate->applicationWillTerminate();
        delegate.reset();
        newProcess();
    }
    BoardController* controller() const { return delegate->controller().get(); }
    std::shared_ptr<CardGame> game() const {
        return std::dynamic_pointer_cast<CardGame>(controller()->game());
    }
    std::string board() const { return game()->stateString(); }
    void settle() {
        for (int i = 0; i < 20 && cardMoveAnimating(); ++i)
            clock.advance(0.25);
        clock.advance(0.05);
    }

    // A drop as the touch view finishes one: lifted, asked, dropped, reported.
    bool drop(const std::shared_ptr<Card>& card, const std::shared_ptr<BitHolder>& src,
              const std::shared_ptr<BitHolder>& dst) {
        auto piece = src->canDragBit(card);
        if (!piece)
            return false;
        if (!game()->canBitMoveFrom(piece, src) || !game()->canBitMoveFromTo(piece, src, dst)) {
            src->cancelDragBit(piece);
            return false;
        }
        dst->dropBitAtPoint(piece, {});
        src->draggedBitTo(piece, dst);
        game()->bitMovedFromTo(piece, src, dst);
        return true;
    }
    void tapStock(const std::shared_ptr<BitHolder>& stock) {
        auto cards = cardsOf(stock);
        if (cards.empty()) {
            game()->actionForEmptyHolder(stock);
            return;
        }
        auto piece = stock->canDragBit(cards.back());
        if (!piece)
            return;
        stock->cancelDragBit(piece);
        game()->clickedBit(piece);
    }

    // One real move, chosen in a fixed order so a seeded deal always plays the same game: a top
    // card to a foundation, else a top card to another pile, else the stock. A move back to a board
    // already seen is taken back. Answers whether the board changed.
    bool playOneMove(std::set<std::string>& seen) {
        std::vector<std::shared_ptr<BitHolder>> all;
        for (int i = 0; i < BitHolder::getNumberBits(); ++i)
            if (auto h = BitHolder::getUndoBitFor(i); h && h->superlayer())
                all.push_back(h);
        for (bool foundationsOnly : {true, false}) {
            for (auto& src : all) {
                auto cards = cardsOf(src);
                if (cards.empty() || !cards.back() || !cards.back()->faceUp() ||
                    src->tag() == HolderTagFoundation || src->tag() == HolderTagStock)
                    continue;
                for (auto& dst : all) {
                    if (dst == src || dst->tag() == HolderTagUntracked || dst->tag() == HolderTagStock ||
                        (foundationsOnly && dst->tag() != HolderTagFoundation))
                        continue;
                    unsigned turn = game()->currentTurnNo();
                    if (!drop(cards.back(), src, dst))
                        continue;
                    settle();
                    if (seen.insert(board()).second)
                        return true;
                    if (game()->currentTurnNo() > turn && game()->setCurrentTurnNo(turn)) {
                        game()->undoActionFinished();
                        settle();
                    }
                }
            }
        }
        for (auto& holder : all) {
            if (holder->tag() != HolderTagStock)
                continue;
            tapStock(holder);
            settle();
            return seen.insert(board()).second;
        }
        return false;
    }

    // Plays up to `moves` moves; answers the board recorded at each turn number from the deal on.
    std::map<unsigned, std::string> play(int moves) {
        std::map<unsigned, std::string> boards;
        std::set<std::string> seen{board()};
        boards[game()->currentTurnNo()] = board();
        for (int i = 0; i < moves && !game()->winner(); ++i) {
            if (!playOneMove(seen))
                break;
            boards[game()->currentTurnNo()] = board();
        }
        return boards;
    }

    // Undo through the menu, turn by turn, comparing each board with the one recorded.
    void undoToTheDeal(const std::map<unsigned, std::string>& boards) {
        ASSERT_FALSE(boards.empty());
        const unsigned deal = boards.begin()->first;
        while (game()->currentTurnNo() > deal) {
            const unsigned before = game()->currentTurnNo();
            auto undoButton = std::make_shared<MenuBit>();
            undoButton->setTag(8);  // the menu bar's undo
            controller()->menuController()->respondToMenuBit(undoButton);
            settle();
            ASSERT_EQ(game()->currentTurnNo(), before - 1) << "undo refused";
            auto recorded = boards.find(game()->currentTurnNo());
            if (recorded != boards.end()) {
                EXPECT_EQ(board(), recorded->second) << "after undo to turn " << game()->currentTurnNo();
            }
        }
        EXPECT_EQ(board(), boards.begin()->second) << "back at the deal";
    }
};

// One case per family, so CTest runs them side by side.
class SavedFamilyTest : public SavedGamesTest, public ::testing::WithParamInterface<Family> {};

INSTANTIATE_TEST_SUITE_P(Families, SavedFamilyTest, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(SavedFamilyTest, RestoredGameUndoesMoveByMoveToTheDeal) {
    const Family& family = GetParam();
    platform::ShuffleSource::shared().seed(11);
    launch();
    controller()->startGameNumber(family.number);
    ASSERT_EQ(game()->className(), family.className);
    auto boards = play(12);
    ASSERT_GE(boards.size(), 8u) << "too few moves played to test undo";
    const unsigned last = game()->currentTurnNo();
    // The poker bank's record, signed when saved: money and level of this family's fixture.
    auto me = controller()->userInfoForUDID();
    ASSERT_TRUE(me);
    me->info["money"] = MoneyText(bankMoney(family));
    me->info["level"] = std::to_string(bankLevel(family));
    quit();
    launch();
    ASSERT_EQ(controller()->iCurrentGameNumber(), family.number);
    ASSERT_EQ(game()->className(), family.className);
    EXPECT_EQ(game()->currentTurnNo(), last);
    EXPECT_EQ(board(), boards.rbegin()->second) << "restored board";
    undoToTheDeal(boards);
    quit();
}

// Preferences files written by an earlier build, each with a game of a family saved after a dozen
// moves, with the boards recorded while playing beside it (turn number and board per line). Every
// build must restore them to the same game and board and undo them to the same deal; a format
// change needs a reader of this form.
TEST_P(SavedFamilyTest, SavedDataOfAnEarlierBuildRestoresAndUndoes) {
    const Family& family = GetParam();
    const auto stem = savedData() / family.name;
    std::map<unsigned, std::string> boards;
    std::ifstream lines(stem.string() + ".boards");
    unsigned turn = 0;
    std::string text;
    while (lines >> turn >> text)
        boards[turn] = text;
    ASSERT_GE(boards.size(), 8u) << stem;
    std::filesystem::copy_file(stem.string() + ".plist", platform::Paths::shared().preferencesFile(),
                               std::filesystem::copy_options::overwrite_existing);

    launch();
    ASSERT_EQ(controller()->iCurrentGameNumber(), family.number);
    ASSERT_EQ(game()->className(), family.className);
    EXPECT_EQ(game()->currentTurnNo(), boards.rbegin()->first);
    EXPECT_EQ(board(), boards.rbegin()->second);
    EXPECT_FALSE(platform::Preferences::standard().dataForKey("currentGame.corrupt"));
    // The statistics and the poker bank's signed record (a failed signature reads as the
    // first-run $1,000 and level 1).
    auto& stats = *controller()->statTracker();
    EXPECT_EQ(stats.getStat(StatTracking::kScore), family.score);
    EXPECT_EQ(game()->score(), family.score);
    EXPECT_EQ(stats.getStat(StatTracking::kTimePlayed), family.timePlayed);
    auto me = controller()->userInfoForUDID();
    ASSERT_TRUE(me);
    EXPECT_EQ(me->money(), bankMoney(family));
    EXPECT_EQ(me->value("level"), std::to_string(bankLevel(family)));
    undoToTheDeal(boards);
    quit();
}

}  // namespace

namespace {

// A saved game that cannot be restored starts the stored game number afresh; data that is not a
// game of that number's class, or whose board cannot be dealt, is kept aside, never lost.
TEST_F(SavedGamesTest, UnplayableSavedGamesStartAfreshAndKeepTheData) {
    enum class Damage { NotAGame, OtherClass, BadBoard };
    struct Case {
        const char* what;
        Damage damage;
        bool keptAside;
    };
    const Case cases[] = {
        {"an archive of a player, not a game", Damage::NotAGame, true},
        {"a Freecell game stored under Klondike's number", Damage::OtherClass, true},
        {"a game whose last board names no holder of the table", Damage::BadBoard, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ShuffleSource::shared().seed(11);
        launch();
        controller()->startGameNumber(3);
        std::set<std::string> seen;
        ASSERT_TRUE(playOneMove(seen));
        quit();

        // Rewrite the stored game as the case asks, through today's archive.
        auto& prefs = platform::Preferences::standard();
        auto data = prefs.dataForKey("currentGame");
        ASSERT_TRUE(data);
        auto saved = std::dynamic_pointer_cast<Game>(platform::unarchiveObject(*data));
        ASSERT_TRUE(saved);
        std::vector<uint8_t> bytes;
        switch (c.damage) {
            case Damage::NotAGame:
                bytes = platform::archiveObject(saved->players().front());
                break;
            case Damage::OtherClass:
                bytes = std::vector<uint8_t>(data->begin(), data->end());
                prefs.setInt("currentGameNumber", 0);
                break;
            case Damage::BadBoard:
                saved->turns().back()->overrideState("-9-77-001-1");
                bytes = platform::archiveObject(saved);
                break;
        }
        ASSERT_FALSE(bytes.empty());
        const platform::PlistValue::Data stored(bytes.begin(), bytes.end());
        prefs.setData("currentGame", stored);
        ASSERT_TRUE(prefs.synchronize());
        platform::Preferences::resetStandard();
        newProcess();

        launch();
        const int number = c.damage == Damage::OtherClass ? 0 : 3;
        EXPECT_EQ(controller()->iCurrentGameNumber(), number);
        EXPECT_EQ(game()->className(), number == 0 ? "KlondikeGame" : "Freecell");
        EXPECT_EQ(game()->currentTurnNo(), 1u) << "a fresh deal";
        auto kept = platform::Preferences::standard().dataForKey("currentGame.corrupt");
        EXPECT_EQ(kept.has_value(), c.keptAside);
        if (kept) {
            EXPECT_EQ(*kept, stored);
        }
        quit();
        std::filesystem::remove(platform::Paths::shared().preferencesFile());
    }
}

}  // namespace
