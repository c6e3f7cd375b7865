// MoviePlayer: the stand-in for the platform's looping movie player. There is no video decoder
// among our dependencies, so a movie file is a placeholder naming a bundle preview picture, and
// the player's layer shows that picture. It answers play, pause, seek, item replacement and the
// end-of-item notification so the wallpaper logic runs unchanged. Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/layers/Layer.h"

class MoviePlayer {
  public:
    // Posted with the player as object when the current item has played to its end.
    static constexpr const char* kDidPlayToEndNotification = "AVPlayerItemDidPlayToEndTimeNotification";

    // A player for the movie file; nullopt (logged) when the file is not a readable placeholder.
    static std::unique_ptr<MoviePlayer> playerWithURL(const std::filesystem::path& file);

    void play() { playing_ = hasItem_; }
    void pause() { playing_ = false; }
    void seekToZero() { time_ = 0; }
    void replaceCurrentItemWithNone();
    bool isPlaying() const { return playing_; }
    bool hasItem() const { return hasItem_; }
    double currentTime() const { return time_; }
    int seekCount() const { return seeks_; }
    void countSeek() { ++seeks_; }
    const std::string& previewName() const { return preview_; }
    // The host's (or a test's) signal that the item reached its end: the player stays on its last
    // frame and posts the end notification.
    void finishItem();

    // A layer showing the movie (its preview picture) with aspect-fill gravity.
    std::shared_ptr<platform::Layer> makeLayer(platform::Rect frame) const;

  private:
    std::string preview_;
    bool hasItem_ = true;
    bool playing_ = false;
    double time_ = 0;
    int seeks_ = 0;
};
