// VideoPlayer: the stand-in for the platform's movie player with its own view. There is no video
// decoder among our dependencies, so nothing is decoded or shown: the player keeps the state a
// real one would (content address and source type, playback state and time, full screen, scaling,
// its view's frame and visibility) and posts the same two notifications on the default centre
// with the player as sender: playback-state-did-change on every state change, and
// playback-did-finish when the host (or a test) ends the movie with finishPlayback(). Main
// thread only.
#pragma once

#include <string>

#include "platform/graphics/Geometry.h"

namespace platform {

class VideoPlayer {
  public:
    static constexpr const char* kPlaybackStateDidChangeNotification =
        "MoviePlayerPlaybackStateDidChangeNotification";
    static constexpr const char* kPlaybackDidFinishNotification = "MoviePlayerPlaybackDidFinishNotification";

    enum class PlaybackState { Stopped, Playing, Paused, Interrupted, SeekingForward, SeekingBackward };
    enum class SourceType { Unknown, File, Streaming };
    enum class ScalingMode { None, AspectFit, AspectFill, Fill };
    enum class ControlStyle { None, Embedded, Fullscreen };

    // The player's view: where it sits over its host and how it shows.
    struct ViewState {
        Rect frame;
        bool hidden = false;
        bool userInteractionEnabled = true;
        bool clearBackground = false;
        // The host view the player's view was added to (not owned); null when removed.
        const void* superview = nullptr;
    };

    VideoPlayer(std::string contentAddress, SourceType sourceType);
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    const std::string& contentAddress() const { return contentAddress_; }
    SourceType sourceType() const { return sourceType_; }

    void play();
    void pause();
    void stop();
    PlaybackState playbackState() const { return state_; }
    double currentPlaybackTime() const { return time_; }
    // Negative times seek to the start.
    void setCurrentPlaybackTime(double seconds) { time_ = seconds > 0 ? seconds : 0; }
    // The movie reached its end (or failed): the player posts playback-did-finish. Its state is
    // left as it was, as the platform's player reports the end before any state change.
    void finishPlayback();

    bool isFullscreen() const { return fullscreen_; }
    void setFullscreen(bool fullscreen, bool animated);
    ScalingMode scalingMode() const { return scalingMode_; }
    void setScalingMode(ScalingMode mode) { scalingMode_ = mode; }
    ControlStyle controlStyle() const { return controlStyle_; }
    void setControlStyle(ControlStyle style) { controlStyle_ = style; }
    bool allowsAirPlay() const { return allowsAirPlay_; }
    void setAllowsAirPlay(bool allows) { allowsAirPlay_ = allows; }

    ViewState& view() { return view_; }
    const ViewState& view() const { return view_; }

  private:
    void setState(PlaybackState state);

    std::string contentAddress_;
    SourceType sourceType_;
    PlaybackState state_ = PlaybackState::Stopped;
    double time_ = 0;
    bool fullscreen_ = false;
    ScalingMode scalingMode_ = ScalingMode::AspectFit;
    ControlStyle controlStyle_ = ControlStyle::Embedded;
    bool allowsAirPlay_ = true;
    ViewState view_;
};

}  // namespace platform
