/*
 * State changes pass through setState(), which stores the new state before posting, so an observer
 * asking the sender reads the new one; repeating the current state posts nothing.
 */
#include "platform/media/VideoPlayer.h"

#include <utility>

#include "platform/foundation/NotificationCenter.h"

namespace platform {

VideoPlayer::VideoPlayer(std::string contentAddress, SourceType sourceType)
    : contentAddress_(std::move(contentAddress)), sourceType_(sourceType) {}

VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::setState(PlaybackState state) {
    if (state == state_)
        return;
    state_ = state;
    NotificationCenter::defaultCenter().post(kPlaybackStateDidChangeNotification, this);
}

void VideoPlayer::play() {
    setState(PlaybackState::Playing);
}

void VideoPlayer::pause() {
    setState(PlaybackState::Paused);
}

void VideoPlayer::stop() {
    // Rewound first, so an observer of the stop reads time 0; a player already stopped is rewound
    // without a post.
    time_ = 0;
    setState(PlaybackState::Stopped);
}

void VideoPlayer::finishPlayback() {
    NotificationCenter::defaultCenter().post(kPlaybackDidFinishNotification, this);
}

void VideoPlayer::setFullscreen(bool fullscreen, bool) {
    fullscreen_ = fullscreen;
}

}  // namespace platform
