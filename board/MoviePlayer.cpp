/*
 * Checks a movie file's first line, takes the preview picture's name from the lines after it, and
 * from then on plays nothing: state is a few flags and a time.
 */
#include "board/MoviePlayer.h"

#include <fstream>

#include "platform/foundation/Assert.h"
#include "platform/foundation/NotificationCenter.h"
#include "table/VUZLayer.h"

namespace {
constexpr const char* kPlaceholderMagic = "VELMORA-MOVIE-PLACEHOLDER 1";
}

std::unique_ptr<MoviePlayer> MoviePlayer::playerWithURL(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    // The whole line must match, so even a trailing space refuses the file.
    if (!in || !std::getline(in, line) || line != kPlaceholderMagic) {
        platform::logLine("board", "movie %s cannot be played", file.filename().c_str());
        return nullptr;
    }
    auto player = std::unique_ptr<MoviePlayer>(new MoviePlayer());
    while (std::getline(in, line)) {
        constexpr std::string_view kPreview = "preview: ";
        // The last preview line wins; with none, makeLayer leaves its layer without contents.
        if (line.rfind(kPreview, 0) == 0)
            player->preview_ = line.substr(kPreview.size());
    }
    return player;
}

void MoviePlayer::replaceCurrentItemWithNone() {
    hasItem_ = false;
    playing_ = false;
}

void MoviePlayer::finishItem() {
    if (!hasItem_)
        return;
    // Set before the post, so an observer reading currentTime() sees 1 until it calls
    // seekToZero().
    time_ = 1;
    platform::NotificationCenter::defaultCenter().post(kDidPlayToEndNotification, this);
}

std::shared_ptr<platform::Layer> MoviePlayer::makeLayer(platform::Rect frame) const {
    auto layer = platform::Layer::make();
    layer->setFrame(frame);
    layer->setContentsGravity("resizeAspectFill");
    layer->setName("movie");
    if (!preview_.empty())
        layer->setContents(GetCGImageNamed(preview_));
    return layer;
}
