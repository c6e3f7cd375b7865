// Users' saved data through the board controller: a dozen real moves, a save, a restore in a new
// controller and undo back to the deal; and the checked-in preferences files of today's format
// (saved game mid-play, statistics, the poker bank's signed record) read to the same values.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "artwork/MenuCode.h"
#include "board/BoardController.h"
#include "board/GameTable.h"
#include "board/MenuController.h"
#include "board/SavedGameFile.h"
#include "board/StatTracking.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SaveQueue.h"
#include "platform/graphics/Image.h"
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
    // The saved game's bound, lowered by a row to meet it with a short game; each launch (a new
    // process) takes it again.
    size_t fileBudget = savedgame::kMaxFileBytes;
    void launch() {
        savedgame::setFileBudget(fileBudget);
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
    // The table's stock (the last holder tagged so), or none.
    static std::shared_ptr<BitHolder> theStock() {
        std::shared_ptr<BitHolder> stock;
        for (int i = 0; i < BitHolder::getNumberBits(); ++i)
            if (auto h = BitHolder::getUndoBitFor(i); h && h->tag() == HolderTagStock)
                stock = h;
        return stock;
    }
    // Taps the stock `taps` times, each tap's cards settled before the next.
    void tapStock(const std::shared_ptr<BitHolder>& stock, int taps) {
        for (int i = 0; i < taps; ++i) {
            tapStock(stock);
            settle();
        }
    }
    // Every turn's board, from the first.
    std::vector<std::string> turnBoards() const {
        std::vector<std::string> boards;
        for (const auto& turn : game()->turns())
            boards.push_back(turn->boardState());
        return boards;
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
    EXPECT_TRUE(controller()->savedGameKeptAs().empty()) << controller()->savedGameKeptAs();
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
    // The next save moved the game to a file of its own: the settings keep none, and the next
    // launch reads the file.
    EXPECT_FALSE(platform::Preferences::standard().dataForKey("currentGame"));
    EXPECT_TRUE(std::filesystem::exists(savedgame::file()));
    launch();
    EXPECT_EQ(board(), boards.begin()->second);
    EXPECT_EQ(game()->currentTurnNo(), boards.begin()->first);
    quit();
}

}  // namespace

namespace {

// What the launch says of the games it could not restore: the alerts' messages, each answered.
std::string alertMessages(BoardController& controller, platform::ScopedVirtualClock& clock) {
    std::string all;
    for (int i = 0; i < 5; ++i) {
        clock.advance(0.1);
        const auto alert = controller.alert();
        if (!alert)
            break;
        all += alert->message().value_or("") + "\n";
        alert->dismissWithClickedButtonIndex(0, false);
    }
    return all;
}

// A saved game that cannot be restored starts the stored game number afresh; data that is not a
// game of that number's class, or whose board cannot be dealt, is kept in a file of its own (never
// in the settings, never lost), and the player is told so in one sentence naming it. A game an
// older build kept in the settings is kept the same way.
TEST_F(SavedGamesTest, UnplayableSavedGamesStartAfreshAndKeepTheData) {
    enum class Damage {
        NotAGame,
        OtherClass,
        HoldEmHeader,
        BadBoard,
        CardLeftOut,
        CutShort,
        HeaderOnly,
        NotAFile,
        TooLarge
    };
    struct Case {
        const char* what;
        Damage damage;
        bool inSettings;  // as an older build saved it
    };
    const Case cases[] = {
        {"an archive of a player, not a game", Damage::NotAGame, false},
        {"a Freecell game saved under Klondike's number", Damage::OtherClass, false},
        {"a Freecell game under a hold'em table's number", Damage::HoldEmHeader, false},
        {"a game whose last board names no holder of the table", Damage::BadBoard, false},
        {"a game whose last board leaves a card out", Damage::CardLeftOut, false},
        {"a file cut short", Damage::CutShort, false},
        {"a file cut right after its header", Damage::HeaderOnly, false},
        {"a file of another kind", Damage::NotAFile, false},
        {"a file larger than a saved game may be", Damage::TooLarge, false},
        {"in the settings: an archive of a player", Damage::NotAGame, true},
        {"in the settings: a game whose board cannot be dealt", Damage::BadBoard, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ShuffleSource::shared().seed(11);
        launch();
        controller()->startGameNumber(3);
        std::set<std::string> seen;
        ASSERT_TRUE(playOneMove(seen));
        quit();

        // Rewrite the stored game as the case asks.
        auto file = platform::readFile(savedgame::file());
        ASSERT_TRUE(file);
        std::string error;
        auto contents = savedgame::decode(*file, &error);
        ASSERT_TRUE(contents) << error;
        EXPECT_EQ(contents->number, 3);
        auto saved = std::dynamic_pointer_cast<Game>(platform::unarchiveObject(contents->archive));
        ASSERT_TRUE(saved);
        std::vector<uint8_t> archive = contents->archive;
        int number = 3;
        int header = 0;  // the file's own number, where it is not the settings'
        std::string bytes;
        switch (c.damage) {
            case Damage::NotAGame:
                archive = platform::archiveObject(saved->players().front());
                break;
            case Damage::OtherClass:
                number = 0;
                break;
            case Damage::HoldEmHeader:
                header = kTexasHoldEmGame;
                break;
            case Damage::BadBoard:
                saved->turns().back()->overrideState("-9-77-001-1");
                archive = platform::archiveObject(saved);
                break;
            case Damage::CardLeftOut:
                saved->turns().back()->overrideState(
                    std::string(saved->turns().back()->boardState()).erase(2, 9));
                archive = platform::archiveObject(saved);
                break;
            case Damage::CutShort:
                bytes = file->substr(0, file->size() / 2);
                break;
            case Damage::HeaderOnly:
                bytes = savedgame::frame(number, {});
                ASSERT_EQ(bytes.size(), 6u);
                break;
            case Damage::NotAFile:
                bytes = "<plist>";
                break;
            case Damage::TooLarge:
                bytes = *file + std::string(savedgame::kMaxFileBytes, '\0');
                break;
        }
        if (bytes.empty())
            bytes = savedgame::frame(header ? header : number, archive);
        auto& prefs = platform::Preferences::standard();
        prefs.setInt("currentGameNumber", number);
        if (c.inSettings) {
            std::filesystem::remove(savedgame::file());
            prefs.setData("currentGame", archive);
        } else {
            ASSERT_TRUE(platform::writeFileAtomically(savedgame::file(), bytes));
        }
        ASSERT_TRUE(prefs.synchronize());
        platform::Preferences::resetStandard();
        newProcess();

        launch();
        EXPECT_EQ(controller()->iCurrentGameNumber(), number);
        EXPECT_EQ(game()->className(), number == 0 ? "KlondikeGame" : "Freecell");
        EXPECT_EQ(game()->currentTurnNo(), 1u) << "a fresh deal";
        const auto kept = controller()->savedGameKeptAs();
        EXPECT_EQ(kept, savedgame::file().string() + ".corrupt");
        auto keptBytes = platform::readFile(kept);
        ASSERT_TRUE(keptBytes);
        if (c.inSettings)
            EXPECT_EQ(*keptBytes, std::string(archive.begin(), archive.end()));
        else
            EXPECT_EQ(*keptBytes, bytes);
        EXPECT_FALSE(platform::Preferences::standard().dataForKey("currentGame"));
        EXPECT_FALSE(platform::Preferences::standard().dataForKey("currentGame.corrupt"));
        const std::string said = alertMessages(*controller(), clock);
        EXPECT_NE(
            said.find("The game in progress could not be restored, so a new game was dealt; it was kept as " +
                      kept.string() + "."),
            std::string::npos)
            << said;
        quit();
        std::filesystem::remove(platform::Paths::shared().preferencesFile());
        std::filesystem::remove(kept);
    }
}

// kill -9 after some moves (a crash, a power cut): nothing of the quit runs, yet the next launch
// restores the game as it stood a few seconds after its last move, with its undo.
TEST_F(SavedGamesTest, AGameKilledAfterItsMovesComesBack) {
    platform::ShuffleSource::shared().seed(11);
    launch();
    controller()->startGameNumber(3);
    auto boards = play(12);
    ASSERT_GE(boards.size(), 8u);
    clock.advance(BoardController::kSaveAfterPlaySeconds);
    EXPECT_FALSE(controller()->saveIsDue());
    platform::SaveQueue::shared().waitUntilDone();
    delegate.reset();  // killed: no quit, no save
    newProcess();
    launch();
    ASSERT_EQ(controller()->iCurrentGameNumber(), 3);
    EXPECT_EQ(game()->currentTurnNo(), boards.rbegin()->first);
    EXPECT_EQ(board(), boards.rbegin()->second);
    undoToTheDeal(boards);
    quit();
}

// The save thread held back by a write of its own until released (or `limit` passed); whether the
// release came first.
class HeldSaves {
  public:
    explicit HeldSaves(std::chrono::milliseconds limit) {
        platform::SaveQueue::shared().write(platform::Paths::shared().dataDir() / "held",
                                            [this, limit](std::string*) -> std::optional<std::string> {
                                                const auto until = std::chrono::steady_clock::now() + limit;
                                                while (!released_ && std::chrono::steady_clock::now() < until)
                                                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                                releasedInTime_ = released_.load();
                                                return std::string("held");
                                            });
    }
    ~HeldSaves() {
        release();
        platform::SaveQueue::shared().waitUntilDone();
        std::filesystem::remove(platform::Paths::shared().dataDir() / "held");
    }
    void release() { released_ = true; }
    // After the saves are done: whether they were held until released.
    bool releasedInTime() const { return releasedInTime_; }

  private:
    std::atomic<bool> released_{false}, releasedInTime_{false};
};

// Play never waits for the disk: the save after play (the poker record with the rest) hands
// everything to the save thread. And going to the background (where a phone may end the program
// without a word) leaves the game on disk when the call returns, though the save after play left
// nothing of the settings unwritten.
TEST_F(SavedGamesTest, PlayNeverWaitsForTheDiskAndTheBackgroundLeavesTheGameOnIt) {
    platform::ShuffleSource::shared().seed(11);
    launch();
    controller()->startGameNumber(3);
    play(4);
    controller()->writeStats();
    {
        HeldSaves held(std::chrono::seconds(5));
        ASSERT_EQ(play(1).size(), 2u);
        clock.advance(BoardController::kSaveAfterPlaySeconds);
        ASSERT_FALSE(controller()->saveIsDue());
        held.release();
        platform::SaveQueue::shared().waitUntilDone();
        EXPECT_TRUE(held.releasedInTime()) << "the save after play waited for the save thread";
    }
    {
        HeldSaves held(std::chrono::milliseconds(300));
        ASSERT_EQ(play(1).size(), 2u);
        clock.advance(BoardController::kSaveAfterPlaySeconds);
        // Nothing of the settings left unwritten, as when the program had been idle since.
        platform::Preferences::standard().synchronizeSoon();
        controller()->writeStats();
        const auto onReturn = platform::readFile(savedgame::file());
        held.release();
        platform::SaveQueue::shared().waitUntilDone();
        EXPECT_EQ(onReturn, platform::readFile(savedgame::file())) << "the game's save was still owed";
    }
    quit();
}

// A game longer than its reader takes keeps its latest turns: the writer leaves out the oldest undo
// could reach rather than write a file the next launch refuses (the bound lowered to meet it with
// a short game); the deal stays, so a restart still deals it.
TEST_F(SavedGamesTest, AGameLongerThanALaunchReadsKeepsItsLatestTurns) {
    fileBudget = 3000;
    platform::ShuffleSource::shared().seed(5);
    launch();
    controller()->startGameNumber(0);
    const auto stock = theStock();
    ASSERT_TRUE(stock);
    tapStock(stock, 200);
    const std::vector<std::string> boards = turnBoards();
    quit();
    EXPECT_LE(std::filesystem::file_size(savedgame::file()), 3000u);
    launch();
    EXPECT_TRUE(controller()->savedGameKeptAs().empty()) << "restored, not set aside";
    const auto& turns = game()->turns();
    ASSERT_LT(turns.size(), boards.size());
    ASSERT_GT(turns.size(), 10u);
    EXPECT_EQ(board(), boards.back());
    EXPECT_EQ(turns[1]->boardState(), boards[1]) << "the deal";
    for (size_t i = 2; i < turns.size(); ++i)
        EXPECT_EQ(turns[i]->boardState(), boards[boards.size() - turns.size() + i]) << "turn " << i;
    quit();
}

// A long game grown through the host's own paths over launches (stock taps of Double Klondike,
// quit and launch again) comes back whole every launch, every turn's board with it for undo; the
// settings file keeps its size whatever the game's. The bound is a quarter of a launch's, so a
// quarter of the turns show what whole boards a turn did: past 4 MB at about 3,900 turns, here past
// 1 MB at about 970.
TEST_F(SavedGamesTest, ALongGameGrownOverLaunchesComesBackWhole) {
    fileBudget = savedgame::kMaxFileBytes / 4;
    const int launches = 4, taps = 400;
    platform::ShuffleSource::shared().seed(5);
    launch();
    controller()->startGameNumber(63);
    ASSERT_EQ(game()->className(), "DoubleKlondikeGame");
    std::uintmax_t settings = 0;
    for (int l = 0; l < launches; ++l) {
        SCOPED_TRACE(l);
        const auto stock = theStock();
        ASSERT_TRUE(stock);
        tapStock(stock, taps);
        const std::vector<std::string> boards = turnBoards();
        quit();
        const auto size = std::filesystem::file_size(platform::Paths::shared().preferencesFile());
        if (l == 0)
            settings = size;
        EXPECT_LT(size, settings + 2048) << "the settings grew with the game";
        launch();
        ASSERT_TRUE(controller()->savedGameKeptAs().empty()) << controller()->savedGameKeptAs();
        ASSERT_EQ(game()->turns().size(), boards.size()) << "turns restored";
        for (size_t i = 0; i < boards.size(); ++i)
            ASSERT_EQ(game()->turns()[i]->boardState(), boards[i]) << "turn " << i;
    }
    EXPECT_GE(game()->turns().size(), static_cast<size_t>(launches * taps * 9 / 10));
    std::printf("%zu turns in a file of %ju bytes\n", game()->turns().size(),
                static_cast<std::uintmax_t>(std::filesystem::file_size(savedgame::file())));
    quit();
}

// The temporary files of saves an earlier run did not finish (killed between writing and renaming)
// are cleared at launch beside every file the program saves; a file of another name is left alone.
TEST_F(SavedGamesTest, LeftoversOfInterruptedSavesAreCleared) {
    auto& paths = platform::Paths::shared();
    std::filesystem::create_directories(paths.documentsDir());
    std::filesystem::create_directories(paths.cachesDir() / "pictures");
    const std::filesystem::path leftovers[] = {
        savedgame::file().string() + ".tmp-a1B2c3",
        paths.preferencesFile().string() + ".tmp-Zz0011",
        paths.documentsDir() / "customBackground.png.tmp-q9w8e7",
        paths.documentsDir() / "customWallpaper.jpg.tmp-r5t6y7",
        paths.dataDir() / "CloudKeyValueStore.plist.tmp-u1i2o3",
        paths.cachesDir() / "pictures" / "0123456789abcdef.tmp-p0o9i8",
    };
    const auto kept = paths.dataDir() / "notes.txt.tmp-abcdef";
    for (const auto& file : leftovers) {
        std::ofstream(file) << "cut short";
        std::filesystem::last_write_time(
            file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    std::ofstream(kept) << "not ours";
    std::filesystem::last_write_time(kept,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    launch();
    for (const auto& file : leftovers)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    EXPECT_TRUE(std::filesystem::exists(kept));
    quit();
}

}  // namespace

namespace {

// The user's files as a launch may find them after a file went or was damaged.
class LostFilesTest : public SavedGamesTest {
  protected:
    // A game of Freecell a few moves in, saved by a quit; its board and turn as saved.
    void saveAGame() {
        platform::ShuffleSource::shared().seed(11);
        launch();
        controller()->startGameNumber(3);
        play(4);
        savedBoard = board();
        savedTurn = game()->currentTurnNo();
        quit();
    }
    // The launch restored the game saveAGame saved.
    void expectTheSavedGame() {
        EXPECT_EQ(controller()->iCurrentGameNumber(), 3);
        ASSERT_TRUE(game());
        EXPECT_EQ(game()->className(), "Freecell");
        EXPECT_EQ(game()->currentTurnNo(), savedTurn) << "a fresh deal over the saved game";
        EXPECT_EQ(board(), savedBoard);
        EXPECT_TRUE(controller()->savedGameKeptAs().empty()) << controller()->savedGameKeptAs();
    }
    // Everything the program keeps in the data folder, gone: the next row starts afresh.
    void forgetEverything() {
        auto& paths = platform::Paths::shared();
        for (const auto& stem : {savedgame::file(), paths.preferencesFile()})
            for (const char* suffix : {"", ".corrupt", ".corrupt-2"})
                std::filesystem::remove(stem.string() + suffix);
    }
    std::string savedBoard;
    unsigned savedTurn = 0;
};

// The settings deleted (a user resetting the options by hand) or damaged: the game in progress comes
// back from its own file, and the player is told the settings start afresh.
TEST_F(LostFilesTest, ALaunchWithoutItsSettingsRestoresTheGameFromItsFile) {
    struct Case {
        const char* what;
        const char* settings;  // written over the settings file; null: the file removed
        const char* said;
    };
    const Case cases[] = {
        {"settings deleted", nullptr,
         "Your settings file was missing, so statistics, money and settings start "
         "afresh; the game in progress was restored from its own file."},
        {"settings damaged", "<?xml version=\"1.0\"?><plist><dict><key>currentVersion</key><integ",
         "Your settings file could not be read, so statistics, money and settings start afresh."},
        // Whole settings that do not speak for the game: written by a build that left the version
        // out, or by another version. The game's file names its own game.
        {"settings without their version",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>soundMuted</key><true/></dict></plist>",
         nullptr},
        {"settings of another version",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>currentVersion</key><integer>7</integer>"
         "<key>currentGameNumber</key><integer>12</integer></dict></plist>",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saveAGame();
        const auto settings = platform::Paths::shared().preferencesFile();
        if (c.settings)
            std::ofstream(settings, std::ios::trunc) << c.settings;
        else
            std::filesystem::remove(settings);
        launch();
        expectTheSavedGame();
        const std::string said = alertMessages(*controller(), clock);
        if (c.said)
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(said.find("The game in progress could not be restored"), std::string::npos) << said;
        quit();
        launch();
        expectTheSavedGame();
        quit();
        forgetEverything();
    }
}

// Killed (no quit, no save) after something wrote the settings at the launch, as a reply or a
// setting changed does before any move: the next launch comes back to the game the table showed,
// whatever the settings were before. The settings written carry this build's version and the game.
TEST_F(LostFilesTest, ALaunchKilledBeforeAnyMoveComesBackToTheGameItShowed) {
    auto killAfterTheSettingsAreWritten = [this] {
        ASSERT_TRUE(platform::Preferences::standard().synchronize());
        delegate.reset();
        newProcess();
        const auto written = platform::readPropertyListFile(platform::Paths::shared().preferencesFile());
        ASSERT_TRUE(written);
        const auto* version = written->find("currentVersion");
        ASSERT_TRUE(version && version->asInteger());
        EXPECT_EQ(*version->asInteger(), kSavedGameVersion);
        EXPECT_TRUE(written->find("currentGameNumber"));
    };
    {
        SCOPED_TRACE("settings deleted over a game in progress");
        saveAGame();
        std::filesystem::remove(platform::Paths::shared().preferencesFile());
        launch();
        expectTheSavedGame();
        killAfterTheSettingsAreWritten();
        launch();
        expectTheSavedGame();
        quit();
        forgetEverything();
    }
    {
        SCOPED_TRACE("a first launch, another game dealt and no move made");
        platform::ShuffleSource::shared().seed(11);
        launch();
        controller()->startGameNumber(3);
        const std::string dealt = board();
        // The fresh deal's own save, a few seconds on: the deal comes back, not only its game.
        clock.advance(BoardController::kSaveAfterPlaySeconds);
        platform::SaveQueue::shared().waitUntilDone();
        killAfterTheSettingsAreWritten();
        launch();
        EXPECT_EQ(controller()->iCurrentGameNumber(), 3);
        EXPECT_EQ(board(), dealt);
        EXPECT_EQ(game()->currentTurnNo(), 1u);
        quit();
        forgetEverything();
    }
}

// A game an older build kept in the settings leaves them only once its own file is written: a write
// that fails (the file size limit, lowered below the game's, fails it as a full disk would, and as
// root too) keeps the settings' copy through the launch and the saves after play, and a later launch
// that can write moves it.
TEST_F(LostFilesTest, AnOldSaveWhoseOwnFileCannotBeWrittenStaysInTheSettings) {
    const auto stem = savedData() / "klondike";
    std::filesystem::copy_file(stem.string() + ".plist", platform::Paths::shared().preferencesFile());
    std::string last;
    for (std::ifstream lines(stem.string() + ".boards"); lines;) {
        unsigned turn = 0;
        std::string text;
        if (lines >> turn >> text)
            last = text;
    }
    const auto old = platform::Preferences::standard().dataForKey("currentGame");
    ASSERT_TRUE(old);
    platform::Preferences::resetStandard();
    {
        // Writes past the first 100 bytes of a file fail (EFBIG), as on a disk with that little room:
        // every game's file is longer.
        struct rlimit was {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
        struct rlimit low = was;
        low.rlim_cur = 100;
        const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
        launch();
        EXPECT_EQ(board(), last) << "the game restored from the settings";
        EXPECT_TRUE(platform::Preferences::standard().dataForKey("currentGame"))
            << "the settings' copy dropped though its own file was not written";
        // A move, and the save after play (which cannot write the game's file either).
        std::set<std::string> seen{board()};
        ASSERT_TRUE(playOneMove(seen));
        clock.advance(BoardController::kSaveAfterPlaySeconds);
        platform::SaveQueue::shared().waitUntilDone();
        EXPECT_TRUE(platform::Preferences::standard().dataForKey("currentGame"))
            << "a save dropped the settings' copy though the game's own file was not written";
        std::error_code ec;
        EXPECT_FALSE(std::filesystem::exists(savedgame::file(), ec));
        setrlimit(RLIMIT_FSIZE, &was);
        signal(SIGXFSZ, oldSignal);
    }
    const std::string played = board();
    quit();
    // The quit could write: the game's file holds the game as played, and the next launch reads it
    // and lets the settings' copy go.
    launch();
    EXPECT_EQ(board(), played);
    EXPECT_FALSE(platform::Preferences::standard().dataForKey("currentGame"));
    quit();
    EXPECT_FALSE(platform::Preferences::standard().dataForKey("currentGame"));
    // With room from the start, the launch itself moves the copy to the game's own file, and the
    // settings let it go once the file is written, a turn later: the launch waits for neither.
    forgetEverything();
    std::filesystem::copy_file(stem.string() + ".plist", platform::Paths::shared().preferencesFile());
    platform::Preferences::resetStandard();
    platform::Preferences::standard();  // loaded (its read waits for what was asked before) first
    const int waitsBefore = platform::SaveQueue::shared().waitsWhileHeld();
    platform::SaveQueue::shared().holdForTests(true);
    launch();
    EXPECT_EQ(platform::SaveQueue::shared().waitsWhileHeld(), waitsBefore)
        << "the launch waited for the disk";
    EXPECT_EQ(board(), last);
    EXPECT_TRUE(platform::Preferences::standard().dataForKey("currentGame"))
        << "dropped before its file landed";
    platform::SaveQueue::shared().holdForTests(false);
    clock.advance(0.1);
    EXPECT_FALSE(platform::Preferences::standard().dataForKey("currentGame"));
    auto moved = platform::readFile(savedgame::file());
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, savedgame::frame(0, *old));
    quit();
}

// A game the last build refused and kept inside the settings moves to a file of its own at the next
// launch and is told like every other refused game, over a hold'em table too.
TEST_F(LostFilesTest, AGameRefusedEarlierMovesToItsOwnFileAndIsTold) {
    const std::vector<uint8_t> refused{'n', 'o', 't', ' ', 'a', ' ', 'g', 'a', 'm', 'e'};
    for (const int number : {3, kTexasHoldEmGame}) {
        SCOPED_TRACE(number);
        launch();
        controller()->startGameNumber(number);
        quit();
        auto& prefs = platform::Preferences::standard();
        prefs.setData("currentGame.corrupt", refused);
        ASSERT_TRUE(prefs.synchronize());
        platform::Preferences::resetStandard();
        newProcess();

        launch();
        EXPECT_EQ(controller()->iCurrentGameNumber(), number);
        const std::filesystem::path kept = savedgame::file().string() + ".corrupt";
        EXPECT_EQ(platform::readFile(kept), std::string(refused.begin(), refused.end()));
        const std::string said = alertMessages(*controller(), clock);
        EXPECT_NE(
            said.find("A saved game an earlier version could not restore was kept as " + kept.string() + "."),
            std::string::npos)
            << said;
        quit();
        EXPECT_FALSE(platform::Preferences::standard().dataForKey("currentGame.corrupt"))
            << "still in the settings";
        forgetEverything();
    }
}

// Runs `read` on a thread of its own and waits for it a bounded time: a read that blocks (a FIFO
// opened for reading) or never ends (a device) ends the test program with the row's name rather
// than hang the run. The bound is far above what any read here needs; it judges a hang, not speed.
template <typename Read>
auto readWithWatchdog(const std::string& row, Read read) {
    std::packaged_task<decltype(read())()> task(std::move(read));
    auto result = task.get_future();
    std::thread(std::move(task)).detach();
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr,
                     "FAILED: %s: the read did not return (it waits on the file or reads without end)\n",
                     row.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    return result.get();
}

// Odd files in the data folder: a FIFO or a link to a device in place of the saved game or the
// settings is refused with one line, never waited on or read without end; the launch goes on (the
// game kept aside and a fresh deal; or the settings left as they are and the game restored).
TEST_F(LostFilesTest, OddFilesInTheDataFolderAreRefusedWithoutWaiting) {
    enum class Kind { Fifo, DeviceLink };
    struct Case {
        const char* what;
        Kind kind;
        bool settings;  // in place of the settings; else of the saved game
        const char* refusal;
    };
    const Case cases[] = {
        {"a FIFO as the saved game", Kind::Fifo, false, "is a FIFO"},
        {"a link to /dev/zero as the saved game", Kind::DeviceLink, false, "is a character device"},
        {"a FIFO as the settings", Kind::Fifo, true, "is a FIFO"},
        {"a link to /dev/zero as the settings", Kind::DeviceLink, true, "is a character device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saveAGame();
        const auto file = c.settings ? platform::Paths::shared().preferencesFile() : savedgame::file();
        std::filesystem::remove(file);
        if (c.kind == Kind::Fifo)
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0) << std::strerror(errno);
        else
            std::filesystem::create_symlink("/dev/zero", file);
        // The reader alone first, under the watchdog.
        if (c.settings) {
            auto loaded = readWithWatchdog(c.what, [file] {
                platform::Preferences prefs(file);
                return std::make_pair(prefs.load(), prefs.lastError());
            });
            EXPECT_EQ(loaded.first, platform::Preferences::LoadResult::Unreadable);
            EXPECT_NE(loaded.second.find(c.refusal), std::string::npos) << loaded.second;
        } else {
            auto read = readWithWatchdog(c.what, [] { return savedgame::read(3, std::nullopt); });
            EXPECT_TRUE(read.refused());
            EXPECT_NE(read.refusal.find(c.refusal), std::string::npos) << read.refusal;
        }
        // The launch reads through the same reader: it returns as that did.
        launch();
        const std::string said = alertMessages(*controller(), clock);
        if (c.settings) {
            expectTheSavedGame();
            EXPECT_NE(
                said.find("Your settings file could not be read, so statistics, money and settings start "
                          "afresh for now; the file is left as it is."),
                std::string::npos)
                << said;
            quit();
            std::error_code ec;
            EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec)))
                << "written over";
        } else {
            EXPECT_EQ(game()->currentTurnNo(), 1u) << "a fresh deal";
            const auto kept = controller()->savedGameKeptAs();
            EXPECT_EQ(kept, savedgame::file().string() + ".corrupt");
            EXPECT_NE(
                said.find(
                    "The game in progress could not be restored, so a new game was dealt; it was kept as " +
                    kept.string() + "."),
                std::string::npos)
                << said;
            quit();
        }
        forgetEverything();
    }
}

// The pictures the user picked, read at every launch, are refused the same way when a FIFO or a link
// to a device takes their place.
TEST_F(LostFilesTest, OddFilesInPlaceOfAPickedPictureAreRefusedWithoutWaiting) {
    const auto documents = platform::Paths::shared().documentsDir();
    std::filesystem::create_directories(documents);
    const auto fifo = documents / "customBackground.png";
    const auto link = documents / "customWallpaper.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    std::filesystem::create_symlink("/dev/zero", link);
    for (const auto& file : {fifo, link}) {
        SCOPED_TRACE(file);
        const bool read = readWithWatchdog(
            file.string(), [file] { return platform::Image::load(file.string()).has_value(); });
        EXPECT_FALSE(read);
    }
    launch();
    EXPECT_TRUE(game());
    quit();
}

// A Documents folder that cannot be searched (a link to itself: ELOOP, which stops root as it stops
// anyone, where permissions would not) costs the custom pictures, not the launch.
TEST_F(LostFilesTest, AnUnsearchableDocumentsFolderDoesNotStopTheLaunch) {
    saveAGame();
    const auto documents = platform::Paths::shared().documentsDir();
    std::filesystem::remove_all(documents);
    std::filesystem::create_symlink(documents.filename(), documents);
    auto& prefs = platform::Preferences::standard();
    prefs.setInt("wallpaperChoice", 10);  // the user's own picture, also read from Documents
    ASSERT_TRUE(prefs.synchronize());
    platform::Preferences::resetStandard();
    newProcess();
    EXPECT_NO_THROW(launch());
    if (delegate && controller()) {
        expectTheSavedGame();
        quit();
    }
    std::filesystem::remove(documents);
}

// Undo onto an earlier turn whose board does not hold the table's cards (only a damaged file reaches
// it: a card that is not on the table named, or a card on the table left out) is refused before
// anything moves: no card leaves the table, the turn stays.
TEST_F(LostFilesTest, UndoOntoABoardThatCannotBeLaidMovesNothing) {
    struct Case {
        const char* what;
        std::string (*damage)(std::string board);
    };
    const Case cases[] = {
        {"a card named that no deck has",
         [](std::string b) { return b.replace(6, 3, "998"); }},            // the first card's serial
        {"a card left out", [](std::string b) { return b.erase(2, 9); }},  // the first entry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ShuffleSource::shared().seed(11);
        launch();
        controller()->startGameNumber(3);
        ASSERT_GE(play(4).size(), 3u);
        const unsigned turn = game()->currentTurnNo();
        const std::string before = board();
        auto earlier = game()->turns()[turn - 1];
        ASSERT_GT(earlier->boardState().size(), 9u);
        earlier->overrideState(c.damage(earlier->boardState()));
        auto undoButton = std::make_shared<MenuBit>();
        undoButton->setTag(8);  // the menu bar's undo
        controller()->menuController()->respondToMenuBit(undoButton);
        settle();
        EXPECT_EQ(game()->currentTurnNo(), turn) << "the undo went ahead";
        EXPECT_EQ(board(), before) << "cards moved";
        quit();
        forgetEverything();
    }
}

}  // namespace
