// UIVideoViewWrapperIos: the back end of a video widget. It owns a movie player (the platform
// stand-in, which decodes nothing), places the player's view over the engine's surface view,
// forwards play, pause, seek and visibility requests to it and reports the player's state changes
// to the widget as event codes: 0 playing, 1 paused, 2 stopped, 3 completed. Nothing in this system
// creates it; the widget is any callable that takes the code. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class VideoPlayer;
}

namespace engine {

class UIVideoViewWrapperIos {
  public:
    enum class PlayEvent : int { PLAYING = 0, PAUSED = 1, STOPPED = 2, COMPLETED = 3 };
    // The source types the widget passes: 1 a network address, anything else a file path.
    static constexpr int kSourceURL = 1;
    using PlayEventCallback = std::function<void(int event)>;
    // Answers the engine's current surface view (the director's GL view's), which players are
    // added over; only its identity is used. The engine host installs it.
    using SurfaceViewProvider = std::function<const void*()>;
    static void setSurfaceViewProvider(SurfaceViewProvider provider);

    // videoPlayer: the owning widget's play-event operation (may be empty).
    explicit UIVideoViewWrapperIos(PlayEventCallback videoPlayer);
    ~UIVideoViewWrapperIos();
    UIVideoViewWrapperIos(const UIVideoViewWrapperIos&) = delete;
    UIVideoViewWrapperIos& operator=(const UIVideoViewWrapperIos&) = delete;

    // The player's rectangle over the surface view, in points; applied to a player at once.
    void setFrame(int left, int top, int width, int height);
    // Replaces the player with one for the address (type 1) or file path (other types), added to
    // the director's surface view.
    void setURL(int videoSource, const std::string& videoUrl);
    void setFullScreenEnabled(bool enabled);
    bool isFullScreenEnabled() const;
    void setKeepRatioEnabled(bool enabled);
    void setVisible(bool visible);
    void play();
    void pause();
    void resume();
    void stop();
    void seekTo(float seconds);

    platform::VideoPlayer* moviePlayer() const { return moviePlayer_.get(); }

  private:
    void videoFinished();
    void playStateChange();
    void tearDownPlayer();
    void sendEvent(PlayEvent event);
    static const void* surfaceViewHandle();

    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool keepRatioEnabled_ = false;
    PlayEventCallback videoPlayer_;
    std::unique_ptr<platform::VideoPlayer> moviePlayer_;
    uint64_t finishObserver_ = 0;
    uint64_t stateObserver_ = 0;
};

}  // namespace engine
