/*
 * Drives one platform video player at a time and reports its state changes and its end as integer
 * events through a callback. setURL creates the player and registers two observers for it; before
 * that, the playback calls do nothing. The frame and the keep-ratio flag are stored even without a
 * player and applied to a later one, whereas visibility and full screen are not remembered.
 */
#include "engine/platform/UIVideoViewWrapperIos.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/VideoPlayer.h"

namespace engine {

using platform::VideoPlayer;

namespace {
// One provider shared by all wrappers, created on first use. It is returned by reference so that
// the setter can replace it.
UIVideoViewWrapperIos::SurfaceViewProvider& surfaceViewProvider() {
    static UIVideoViewWrapperIos::SurfaceViewProvider provider;
    return provider;
}
}  // namespace

void UIVideoViewWrapperIos::setSurfaceViewProvider(SurfaceViewProvider provider) {
    surfaceViewProvider() = std::move(provider);
}

const void* UIVideoViewWrapperIos::surfaceViewHandle() {
    // Asked afresh on every call; without a provider the handle is null.
    return surfaceViewProvider() ? surfaceViewProvider()() : nullptr;
}

UIVideoViewWrapperIos::UIVideoViewWrapperIos(PlayEventCallback videoPlayer)
    : videoPlayer_(std::move(videoPlayer)) {}

UIVideoViewWrapperIos::~UIVideoViewWrapperIos() {
    // The observers capture this, so they have to be removed before the wrapper goes.
    tearDownPlayer();
    videoPlayer_ = nullptr;
}

void UIVideoViewWrapperIos::tearDownPlayer() {
    // Lets setURL and the destructor call this whether or not a player exists.
    if (!moviePlayer_)
        return;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(finishObserver_);
    center.removeObserver(stateObserver_);
    // Stopped after the observers go, so tearing down reports nothing.
    moviePlayer_->stop();
    moviePlayer_->view().superview = nullptr;
    moviePlayer_.reset();
}

void UIVideoViewWrapperIos::setFrame(int left, int top, int width, int height) {
    // Stored even without a player, because play() applies these values.
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (moviePlayer_)
        moviePlayer_->view().frame = {static_cast<double>(left), static_cast<double>(top),
                                      static_cast<double>(width), static_cast<double>(height)};
}

void UIVideoViewWrapperIos::setURL(int videoSource, const std::string& videoUrl) {
    // Must run before the new observers are registered: their tokens overwrite the old ones, which
    // could then no longer be removed.
    tearDownPlayer();
    // Any source value other than kSourceURL is opened as a file.
    moviePlayer_ =
        std::make_unique<VideoPlayer>(videoUrl, videoSource == kSourceURL ? VideoPlayer::SourceType::Streaming
                                                                          : VideoPlayer::SourceType::File);
    moviePlayer_->setAllowsAirPlay(false);
    moviePlayer_->setControlStyle(VideoPlayer::ControlStyle::Embedded);
    VideoPlayer::ViewState& view = moviePlayer_->view();
    view.userInteractionEnabled = true;
    view.clearBackground = true;
    moviePlayer_->setScalingMode(keepRatioEnabled_ ? VideoPlayer::ScalingMode::AspectFit
                                                   : VideoPlayer::ScalingMode::Fill);
    // Over the engine's surface view.
    view.superview = surfaceViewHandle();

    auto& center = platform::NotificationCenter::defaultCenter();
    // Ties both observers to this player, so that other wrappers' players are not reported here.
    const VideoPlayer* sender = moviePlayer_.get();
    finishObserver_ = center.addObserver(this, VideoPlayer::kPlaybackDidFinishNotification, sender,
                                         [this](const platform::Notification&) { videoFinished(); });
    stateObserver_ = center.addObserver(this, VideoPlayer::kPlaybackStateDidChangeNotification, sender,
                                        [this](const platform::Notification&) { playStateChange(); });
}

void UIVideoViewWrapperIos::setFullScreenEnabled(bool enabled) {
    if (moviePlayer_)
        moviePlayer_->setFullscreen(enabled, true);
}

bool UIVideoViewWrapperIos::isFullScreenEnabled() const {
    return moviePlayer_ && moviePlayer_->isFullscreen();
}

void UIVideoViewWrapperIos::setKeepRatioEnabled(bool enabled) {
    keepRatioEnabled_ = enabled;
    if (moviePlayer_)
        moviePlayer_->setScalingMode(enabled ? VideoPlayer::ScalingMode::AspectFit
                                             : VideoPlayer::ScalingMode::Fill);
}

void UIVideoViewWrapperIos::setVisible(bool visible) {
    if (moviePlayer_)
        moviePlayer_->view().hidden = !visible;
}

void UIVideoViewWrapperIos::play() {
    if (!moviePlayer_)
        return;
    // A player made after the last setFrame has not been given the frame yet; without this it
    // would keep its own default.
    moviePlayer_->view().frame = {static_cast<double>(left_), static_cast<double>(top_),
                                  static_cast<double>(width_), static_cast<double>(height_)};
    moviePlayer_->play();
}

void UIVideoViewWrapperIos::pause() {
    if (moviePlayer_)
        moviePlayer_->pause();
}

void UIVideoViewWrapperIos::resume() {
    // Only a paused player is restarted; after stop() this does nothing.
    if (moviePlayer_ && moviePlayer_->playbackState() == VideoPlayer::PlaybackState::Paused)
        moviePlayer_->play();
}

void UIVideoViewWrapperIos::stop() {
    if (moviePlayer_)
        moviePlayer_->stop();
}

void UIVideoViewWrapperIos::seekTo(float seconds) {
    if (moviePlayer_)
        moviePlayer_->setCurrentPlaybackTime(static_cast<double>(seconds));
}

void UIVideoViewWrapperIos::videoFinished() {
    // A finish notification that arrives with the player already stopped is not reported as
    // completed.
    if (videoPlayer_ && moviePlayer_ && moviePlayer_->playbackState() != VideoPlayer::PlaybackState::Stopped)
        sendEvent(PlayEvent::COMPLETED);
}

void UIVideoViewWrapperIos::playStateChange() {
    if (!moviePlayer_)
        return;
    // States other than these three send no event.
    switch (moviePlayer_->playbackState()) {
        case VideoPlayer::PlaybackState::Stopped:
            sendEvent(PlayEvent::STOPPED);
            break;
        case VideoPlayer::PlaybackState::Playing:
            sendEvent(PlayEvent::PLAYING);
            break;
        case VideoPlayer::PlaybackState::Paused:
            sendEvent(PlayEvent::PAUSED);
            break;
        default:
            break;
    }
}

// Without a callback the event is dropped. Callers must not touch members after this returns,
// since the wrapper may be gone; both of them end right after the call.
void UIVideoViewWrapperIos::sendEvent(PlayEvent event) {
    // A copy runs: the widget may destroy this wrapper (and the callable with it) from inside.
    if (const auto callback = videoPlayer_)
        callback(static_cast<int>(event));
}

}  // namespace engine
