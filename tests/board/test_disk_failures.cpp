// A disk that fails under the application (full, or a folder that cannot be written): told, never
// taken for damage. Saves fail through the atomic writer's seam and the store's (a test run as root
// writes through any permission, and needs no mount): the last good game, settings and store stay
// whole, the player is told once in one sentence, and play goes on.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "board/BoardController.h"
#include "board/CustomImages.h"
#include "board/ImagePicker.h"
#include "board/SavedGameFile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/SaveQueue.h"
#include "table/Deck.h"
#include "tests/board/BoardTestFixture.h"

namespace {

void writeBluePicture(const std::filesystem::path& path) {
    std::vector<uint32_t> pixels(64 * 64, 0xFF0000FF);
    ASSERT_TRUE(platform::Image::fromARGB32(64, 64, pixels.data())->writePNG(path.string()));
}

class DiskFailuresTest : public BoardTestFixture {
  protected:
    void SetUp() override {
        setUpBoard("velmora-disk", platform::DeviceProfile::tablet());
        // Every store from here on opens on the store's seam.
        platform::ObjectStore::setDiskFaultForTests(platform::StoreDiskFault::None);
        platform::ObjectStore::resetShared();
        useEmptyBackend();
    }
    void TearDown() override {
        failDisk(0);
        BoardTestFixture::TearDown();
    }
    void launch() {
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
        clock.advance(0.1);
    }
    BoardController& board() const { return *delegate->controller(); }
    std::shared_ptr<Game> game() const { return board().game(); }

    // Every write of the user's files fails with `number` (0: the disk works again), and the
    // store's disk with it.
    static void failDisk(int number) {
        platform::FileWriteCalls calls;
        if (number != 0)
            calls.write = [number](int, const void*, size_t) -> ssize_t {
                errno = number;
                return -1;
            };
        platform::setFileWriteCalls(std::move(calls));
        platform::ObjectStore::setDiskFaultForTests(number == 0        ? platform::StoreDiskFault::None
                                                    : number == ENOSPC ? platform::StoreDiskFault::Full
                                                                       : platform::StoreDiskFault::ReadOnly);
    }

    // Taps the stock `taps` times (each tap a turn), then lets the save after play run and its
    // report come back to the main thread (the game clock's next second).
    void playAndLetItSave(int taps) {
        for (int i = 0; i < taps; ++i) {
            std::shared_ptr<BitHolder> stock;
            for (int b = 0; b < BitHolder::getNumberBits(); ++b)
                if (auto h = BitHolder::getUndoBitFor(b); h && h->tag() == HolderTagStock)
                    stock = h;
            ASSERT_TRUE(stock);
            auto* deck = stock->asDeck();
            if (!deck || deck->cards().empty()) {
                game()->actionForEmptyHolder(stock);
            } else if (auto piece = stock->canDragBit(deck->cards().back())) {
                stock->cancelDragBit(piece);
                game()->clickedBit(piece);
            }
            for (int s = 0; s < 20 && cardMoveAnimating(); ++s)
                clock.advance(0.25);
        }
        clock.advance(BoardController::kSaveAfterPlaySeconds);
        platform::SaveQueue::shared().waitUntilDone();
        clock.advance(1.1);
    }
    // The board alert's message, answered; empty when none is up.
    std::string answerAlert() {
        auto alert = board().alert();
        if (!alert)
            return {};
        const std::string said = alert->message().value_or("");
        alert->dismissWithClickedButtonIndex(0, false);
        clock.advance(0.1);
        return said;
    }
    std::vector<std::string> filesLeftBeside() const {
        std::vector<std::string> odd;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".tmp-") != std::string::npos || name.find(".corrupt") != std::string::npos)
                odd.push_back(name);
        }
        return odd;
    }
};

// A save into a full disk, or a folder that cannot be written: the player is told once, in one
// sentence, what was not saved and why; play goes on; the saves after it say nothing more until
// one lands, which re-arms it. The game, the settings and the store on disk stay the last good
// ones, a launch on the failing disk restores that game and sets nothing aside as damaged, and the
// launch after with room has the store's records.
class DiskFailureCaseTest : public DiskFailuresTest,
                            public ::testing::WithParamInterface<std::pair<int, const char*>> {};

INSTANTIATE_TEST_SUITE_P(
    Disks, DiskFailureCaseTest,
    ::testing::Values(std::pair<int, const char*>{ENOSPC,
                                                  "The game and your settings and statistics could "
                                                  "not be saved: the disk is full."},
                      std::pair<int, const char*>{EROFS,
                                                  "The game and your settings and statistics could "
                                                  "not be saved: the folder cannot be written to."}),
    [](const auto& info) { return std::string(info.param.first == ENOSPC ? "Full" : "ReadOnly"); });

TEST_P(DiskFailureCaseTest, ASaveThatCannotBeWrittenIsSaidOnceAndTheLastGoodFilesStay) {
    const auto [number, said] = GetParam();
    launch();
    board().startGameNumber(0);
    playAndLetItSave(4);
    board().writeStats();
    EXPECT_EQ(answerAlert(), "");
    const auto gameOnDisk = platform::readFile(savedgame::file());
    const auto settingsOnDisk = platform::readFile(platform::Paths::shared().preferencesFile());
    ASSERT_TRUE(gameOnDisk && settingsOnDisk);
    const size_t turnsSaved = game()->turns().size();
    // A record of the store's, kept through it all.
    auto& store = platform::ObjectStore::shared();
    std::optional<platform::StoreError> error;
    platform::StoreObject shared("saved0");
    shared.set("gameNumber", platform::PlistValue(0));
    ASSERT_TRUE(store.save(shared, &error));

    failDisk(number);
    playAndLetItSave(3);
    EXPECT_EQ(answerAlert(), said) << "the failed save was not said on screen";
    playAndLetItSave(3);
    board().writeStats();
    clock.advance(0.1);
    EXPECT_EQ(answerAlert(), "") << "said again at the next save of the same failure";
    EXPECT_FALSE(store.save(shared, &error));
    EXPECT_EQ(platform::readFile(savedgame::file()), gameOnDisk) << "the last good game was not kept";
    EXPECT_EQ(platform::readFile(platform::Paths::shared().preferencesFile()), settingsOnDisk);

    // Quit, and launch on the failing disk: the last good game comes back; the store does not
    // open (a read-only folder's opens to be read) and nothing is set aside as damaged.
    delegate->applicationWillTerminate();
    delegate.reset();
    resetProgramState();
    const bool opened = platform::ObjectStore::shared().open(
        dir / "empty-backend.sqlite", platform::ServiceSettings::defaults(), dir / "no-seed.plist");
    EXPECT_EQ(opened, number == EROFS) << platform::ObjectStore::shared().lastError();
    EXPECT_TRUE(platform::ObjectStore::shared().setAsideFile().empty())
        << "the store was set aside as damaged: " << platform::ObjectStore::shared().setAsideFile();
    launch();
    EXPECT_EQ(game()->turns().size(), turnsSaved);
    EXPECT_TRUE(board().savedGameKeptAs().empty());
    EXPECT_EQ(filesLeftBeside(), std::vector<std::string>{});
    EXPECT_EQ(answerAlert(), "") << "a launch on a failing disk reported damage";

    // Room again: the next save lands and re-arms the sentence; the store has its records.
    failDisk(0);
    platform::ObjectStore::resetShared();
    ASSERT_TRUE(platform::ObjectStore::shared().open(
        dir / "empty-backend.sqlite", platform::ServiceSettings::defaults(), dir / "no-seed.plist"));
    EXPECT_EQ(platform::ObjectStore::shared().find(platform::StoreQuery("saved0"), &error).size(), 1u)
        << "the store's records were lost";
    playAndLetItSave(2);
    EXPECT_EQ(answerAlert(), "");
    failDisk(number);
    playAndLetItSave(2);
    EXPECT_EQ(answerAlert(), said) << "a new failure after a save that landed was not said";
    failDisk(0);
}

// "Not saved" names every file failing and why, and is said again for each file that starts
// failing: the settings failing first (at a launch on a full disk) and the game after them names
// both; a file still failing is not said again at its next save, even after another file's save
// landed; a file's own save that lands re-arms it.
TEST_F(DiskFailuresTest, NotSavedNamesEachFileThatStartsFailingAndReArmsOnItsOwnSave) {
    launch();
    EXPECT_EQ(answerAlert(), "");
    const auto game = savedgame::file(), settings = platform::Paths::shared().preferencesFile();
    using platform::SaveOutcome;
    const struct {
        const char* step;
        std::filesystem::path file;
        SaveOutcome outcome;
        int number;
        const char* said;
    } steps[] = {
        {"the settings fail", settings, SaveOutcome::Failed, ENOSPC,
         "Your settings and statistics could not be saved: the disk is full."},
        {"the settings fail again", settings, SaveOutcome::Failed, ENOSPC, ""},
        {"the game fails after them", game, SaveOutcome::Failed, ENOSPC,
         "The game and your settings and statistics could not be saved: the disk is full."},
        {"the game's save lands", game, SaveOutcome::Written, 0, ""},
        {"the settings, still failing", settings, SaveOutcome::Failed, ENOSPC, ""},
        {"a replaced write", game, SaveOutcome::Replaced, 0, ""},
        {"the game fails for another reason", game, SaveOutcome::Failed, EROFS,
         "The game could not be saved: the folder cannot be written to. Your settings and statistics "
         "could not be saved: the disk is full."},
        {"the settings' save lands", settings, SaveOutcome::Written, 0, ""},
        {"the game's save lands again", game, SaveOutcome::Written, 0, ""},
        {"the settings fail anew", settings, SaveOutcome::Failed, EROFS,
         "Your settings and statistics could not be saved: the folder cannot be written to."},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        board().noteSaveReport(s.file, platform::SaveReport{s.outcome, "injected", s.number});
        clock.advance(0.1);
        EXPECT_EQ(answerAlert(), s.said);
    }
}

// Nothing on the main thread waits for the disk in play: with the save thread held, a launch (the
// challenge lists' getters, the configuration's and the challenges' replies), the toggles, the
// wallpaper choice and a picked card back only ask; what they asked lands once it runs, the
// picture shown once stored. (A wait while held returns at once and is counted.)
TEST_F(DiskFailuresTest, RepliesGettersTogglesAndAPickedPictureDoNotWaitForTheDisk) {
    const auto settings = platform::Paths::shared().preferencesFile();
    platform::Preferences::standard();  // loaded before the hold: a load waits, by design
    auto& queue = platform::SaveQueue::shared();
    queue.holdForTests(true);
    launch();
    clock.advance(2);
    board().toggleHints();
    board().toggleMute();
    board().setCardRevealsPickup(true);
    board().setGameOrientation(1);
    board().setWallpaperforChoice(2, {});
    const auto picture = dir / "picked.png";
    writeBluePicture(picture);
    auto picker = std::make_shared<PathImagePicker>();
    picker->queuePath(picture.string());
    ImagePicker::setShared(picker);
    ASSERT_TRUE(PickCustomImage(board(), true));
    clock.advance(1);
    EXPECT_EQ(queue.waitsWhileHeld(), 0) << "the main thread waited for the disk";
    EXPECT_GT(queue.queuedForTests(), 0u);
    EXPECT_FALSE(std::filesystem::exists(settings)) << "settings written on the main thread";
    const auto stored = platform::Paths::shared().documentsDir() / kCustomCardBackFile;
    EXPECT_FALSE(std::filesystem::exists(stored)) << "the picture was written on the main thread";
    EXPECT_NE(board().getCardBack(), 1) << "the picture was shown before it was stored";
    queue.holdForTests(false);
    queue.waitUntilDone();
    clock.advance(0.2);
    EXPECT_TRUE(std::filesystem::exists(stored));
    EXPECT_EQ(board().getCardBack(), 1);
    platform::Preferences reread(settings);
    ASSERT_EQ(reread.load(), platform::Preferences::LoadResult::Loaded);
    EXPECT_TRUE(reread.boolForKey("hintsDisabled"));
    EXPECT_TRUE(reread.boolForKey("cardRevealsPickup"));
    EXPECT_EQ(reread.intForKey("wallpaperChoice"), 2);
    EXPECT_TRUE(reread.contains("challengesSent"));
    ImagePicker::setShared(nullptr);
}

// A picked picture the disk cannot take says why, and the card back stays as it was.
TEST_F(DiskFailuresTest, APictureThatCannotBeStoredSaysWhy) {
    launch();
    const auto picture = dir / "picked.png";
    writeBluePicture(picture);
    auto picker = std::make_shared<PathImagePicker>();
    picker->queuePath(picture.string());
    ImagePicker::setShared(picker);
    const int back = board().getCardBack();
    failDisk(ENOSPC);
    ASSERT_TRUE(PickCustomImage(board(), true));
    clock.advance(0.01);
    platform::SaveQueue::shared().waitUntilDone();
    clock.advance(0.2);
    failDisk(0);
    auto alert = board().alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(
        alert->message().value_or(""),
        "The operation did not complete successfully: the picture could not be stored: the disk is full.");
    EXPECT_EQ(board().getCardBack(), back);
    EXPECT_FALSE(std::filesystem::exists(platform::Paths::shared().documentsDir() / kCustomCardBackFile));
    ImagePicker::setShared(nullptr);
}

}  // namespace
