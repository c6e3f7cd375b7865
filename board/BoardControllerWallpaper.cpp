// Wallpapers (bundle pictures, looping movies, the user's own picture), card backs and faces.
#include <filesystem>
#include <system_error>

#include "board/BoardController.h"
#include "board/MenuController.h"
#include "board/MoviePlayer.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/graphics/Image.h"
#include "table/BoardUIView.h"
#include "table/Card.h"
#include "table/Deck.h"
#include "table/Stack.h"
#include "table/VUZLayer.h"

namespace {
constexpr const char* kCustomWallpaper = "customWallpaper.jpg";
constexpr const char* kCustomBack = "customBackground.png";
// Choices 0 to 3 are movies, 4 to 9 bundle pictures and 10 the user's own picture. The branches
// below test these ranges directly, so a new bundle picture cannot simply be numbered 11.
constexpr int kCustomWallpaperChoice = 10;

// Scales the picture to cover the layer in proportion, so what overhangs is cropped. A null layer
// is ignored, which lets callers pass getTopLayer() unchecked.
void showPicture(const std::shared_ptr<platform::Layer>& layer, platform::Image image) {
    if (!layer)
        return;
    layer->setContents(std::move(image));
    layer->setContentsGravity("resizeAspectFill");
}
}  // namespace

// The choice is the index into the table: 4 gives background_01.jpg, while -1 or 11 gives nullopt
// instead of reading outside it. applyWallpaper and setWallpaperforChoice deal with movies and the
// custom picture before asking here.
std::optional<std::string> BoardController::getWallpaperForChoice(int choice) {
    static const char* const kNames[] = {"moon.png",      "water.jpg",         "fireflies.jpg",
                                         "holidays.jpg",  "background_01.jpg", "nighthawks.jpg",
                                         "ocean1080.jpg", "summersky1080.jpg", "sunflowers1080.jpg",
                                         "feltboard.jpg", "custom.png"};
    if (choice < 0 || choice > 10)
        return std::nullopt;
    return std::string(kNames[choice]);
}

std::shared_ptr<platform::Image> BoardController::loadCustomImage(const std::string& name) {
    auto path = platform::Paths::shared().document(name);
    if (!path)
        return nullptr;
    // A Documents folder that cannot be searched is said once and costs the picture, not the launch.
    std::error_code ec;
    if (!std::filesystem::exists(*path, ec)) {
        // exists() leaves ec clear when the file is simply absent, so a user without a custom
        // picture causes no log line.
        if (ec)
            platform::logLine("board", "custom picture %s cannot be looked for: %s", name.c_str(),
                              ec.message().c_str());
        return nullptr;
    }
    auto image = platform::Image::load(path->string());
    if (!image) {
        platform::logLine("board", "custom picture %s cannot be read", name.c_str());
        return nullptr;
    }
    return std::make_shared<platform::Image>(std::move(*image));
}

// Draws what wallpaperChoice_ holds, so a caller changing the wallpaper sets that field first.
void BoardController::applyWallpaper() {
    auto layer = getTopLayer();
    if (wallpaperChoice_ == kCustomWallpaperChoice) {
        showCustomWallpaper();
    } else if (wallpaperChoice_ >= 0 && wallpaperChoice_ <= 3) {
        // startMovie only rewinds a player that already exists, whatever choice it is given, so
        // the old player has to go before another movie can load.
        stopMovie();
        startMovie(wallpaperChoice_);
    } else {
        stopMovie();
        auto name = getWallpaperForChoice(wallpaperChoice_);
        // A stored choice outside the table, such as 11, has no name and falls back to the felt.
        showPicture(layer, GetCGImageNamed(name ? *name : "feltboard.jpg"));
    }
}

void BoardController::showCustomWallpaper() {
    auto custom = loadCustomImage(kCustomWallpaper);
    showPicture(getTopLayer(), custom ? *custom : GetCGImageNamed("feltboard.jpg"));
}

// Shows a newly picked wallpaper and stores the choice. From 10 up nothing is drawn here; the
// picker is opened instead, with fromRect handed on to it.
void BoardController::setWallpaperforChoice(int choice, platform::Rect fromRect) {
    if (choice <= 3) {
        setVideoChoice(choice);
    } else if (choice >= kCustomWallpaperChoice) {
        // The picker writes the custom wallpaper file and shows it once the user has picked one.
        if (menuController_)
            menuController_->pickImageAndEdit(false, fromRect);
    } else {
        stopMovie();
        if (auto name = getWallpaperForChoice(choice))
            showPicture(getTopLayer(), GetCGImageNamed(*name));
    }
    // Assigned after the branches because setVideoChoice compares the new choice with the old
    // value to tell whether that movie is already playing.
    wallpaperChoice_ = choice;
    prefs().setInt("wallpaperChoice", choice);
    prefs().synchronizeSoon();
}

// Puts back a known choice without user interaction. For 10 and above, setWallpaperforChoice would
// open the picker, so this path stores 10 and draws the custom file already in Documents.
void BoardController::restoreWallpaperChoice(int choice) {
    if (choice < kCustomWallpaperChoice) {
        setWallpaperforChoice(choice, {});
        return;
    }
    // The custom branch of applyWallpaper does not stop a movie, so it is stopped here.
    stopMovie();
    wallpaperChoice_ = kCustomWallpaperChoice;
    prefs().setInt("wallpaperChoice", wallpaperChoice_);
    prefs().synchronizeSoon();
    applyWallpaper();
}

void BoardController::setVideoChoice(int choice) {
    // Picking the movie that is already loaded lets it run on instead of starting it over.
    if (avPlayer_ && choice == wallpaperChoice_)
        return;
    wallpaperChoice_ = std::clamp(choice, 0, 3);
    stopMovie();
    startMovie(wallpaperChoice_);
}

void BoardController::startMovie(int choice) {
    // A loaded player is reused and choice is ignored; viewDidAppear comes through here to restart
    // the movie from its beginning.
    if (avPlayer_) {
        avPlayer_->seekToZero();
        avPlayer_->play();
        return;
    }
    std::optional<std::filesystem::path> file;
    auto& paths = platform::Paths::shared();
    switch (choice) {
        case 1:
            file = paths.existingResource("forest-loop", "mp4");
            break;
        case 2:
            file = paths.existingResource("fireflies-loop", "mp4");
            break;
        case 3:
            file = paths.existingResource("holidays", "mp4");
            break;
        default:
            file = paths.existingResource("Midnight_Beach2", "m4v");
            break;
    }
    // Leaving before the top layer is touched keeps its present picture when the movie file is
    // missing.
    if (!file)
        return;
    avPlayer_ = MoviePlayer::playerWithURL(*file);
    if (!avPlayer_)
        return;
    const auto& device = platform::DeviceProfile::current();
    platform::Size screen = contentView_
                                ? contentView_->bounds().size
                                : platform::Size{double(device.screenWidth), double(device.screenHeight)};
    // The size is rounded down to whole units, so a width of 375.5 gives a layer 375 wide.
    avPlayerLayer_ = avPlayer_->makeLayer({{0, 0}, {std::floor(screen.width), std::floor(screen.height)}});
    if (auto top = getTopLayer()) {
        // The still picture is cleared and the movie goes in at index 0, beneath the layer's other
        // sublayers, so it stays in the background.
        top->setContents({});
        top->insertSublayer(avPlayerLayer_, 0);
    }
    avPlayer_->play();
    // Registered for this player only. The end notification leads to movieIdleDidReachEnd, which
    // seeks back to the start so the movie loops.
    movieObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        this, MoviePlayer::kDidPlayToEndNotification, avPlayer_.get(),
        [this](const platform::Notification& n) {
            movieIdleDidReachEnd(static_cast<MoviePlayer*>(const_cast<void*>(n.object)));
        });
}

void BoardController::movieIdleDidReachEnd(MoviePlayer* player) {
    if (!player)
        return;
    player->seekToZero();
    player->countSeek();
}

void BoardController::pauseMovie() {
    if (avPlayer_)
        avPlayer_->pause();
}

// Undoes startMovie and does nothing without a player. The observer is removed while the player it
// was registered for still exists, and clearing avPlayer_ at the end is what makes the next
// startMovie load a file again.
void BoardController::stopMovie() {
    if (!avPlayer_)
        return;
    avPlayer_->pause();
    if (movieObserver_)
        platform::NotificationCenter::defaultCenter().removeObserver(movieObserver_);
    movieObserver_ = 0;
    avPlayer_->replaceCurrentItemWithNone();
    if (avPlayerLayer_)
        avPlayerLayer_->removeFromSuperlayer();
    avPlayerLayer_.reset();
    avPlayer_.reset();
}

// Rereads the custom back from Documents; customImage_ becomes null when the file is absent or
// unreadable.
void BoardController::resetCustomImage() {
    customImage_ = loadCustomImage(kCustomBack);
}

bool BoardController::removeImage(const std::string& name) {
    auto path = platform::Paths::shared().document(name);
    if (!path)
        return false;
    std::error_code error;
    // remove() also returns false when there was no file, but then sets no error, so an absent
    // picture counts as removed.
    if (!std::filesystem::remove(*path, error) && error) {
        platform::logLine("board", "Could not delete file -:%s ", error.message().c_str());
        return false;
    }
    return true;
}

void BoardController::setCardBack(int choice) {
    if (choice == cardBackChoice_)
        return;
    cardBackChoice_ = choice;
    // Only back 1 keeps the custom picture. Any other choice deletes its file as well as the
    // loaded image, so resetCustomImage finds nothing at the next launch.
    if (choice != 1) {
        removeImage(kCustomBack);
        customImage_.reset();
    }
    if (contentView_)
        contentView_->reloadCardBacks();
}

// Drops the custom picture as setCardBack does, but leaves cardBackChoice_ as it is.
void BoardController::classicBack() {
    removeImage(kCustomBack);
    customImage_.reset();
    if (contentView_)
        contentView_->reloadCardBacks();
}

// Overwrites both custom files with bundle pictures, the back depending on cardBackChoice_. An
// image that failed to load is not written, so the file already there stays.
void BoardController::resetBackgrounds() {
    auto felt = GetCGImageNamed("feltboard.jpg");
    showPicture(getTopLayer(), felt);
    auto& paths = platform::Paths::shared();
    paths.ensureDataDirs();
    if (auto wallpaper = paths.document(kCustomWallpaper); wallpaper && felt)
        felt.writeJPEG(wallpaper->string(), 0.9);
    auto back = GetCGImageNamed(cardBackChoice_ == 2 ? "newcardback.png" : "clean_back.png");
    if (auto file = paths.document(kCustomBack); file && back)
        back.writePNG(file->string());
    // Has to follow the write above, since it loads the back from that file.
    resetCustomImage();
    if (contentView_)
        contentView_->reloadCardBacks();
}

void BoardController::reloadCardFronts() {
    auto table = getTableLayer();
    if (!table)
        return;
    SuspendImplicitAnimations();
    for (auto& layer : table->sublayers())
        reloadCardFronts(layer);
    ResumeImplicitAnimations();
}

// Walks the layer tree depth first. A card ends its branch, so layers inside a card are not
// visited.
void BoardController::reloadCardFronts(const std::shared_ptr<platform::Layer>& layer) {
    if (auto card = std::dynamic_pointer_cast<Card>(layer)) {
        card->resetFrontImage();
        return;
    }
    for (auto& sub : layer->sublayers())
        reloadCardFronts(sub);
}
