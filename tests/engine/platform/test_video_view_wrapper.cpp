// The video widget's back end over the player stand-in: play events from state changes, the
// completed event only for a movie that ends while not stopped, and nothing before a source.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/UIVideoViewWrapperIos.h"
#include "platform/media/VideoPlayer.h"

namespace engine {
namespace {

using platform::VideoPlayer;

TEST(UIVideoViewWrapper, NothingHappensBeforeASource) {
    std::vector<int> events;
    UIVideoViewWrapperIos wrapper([&events](int e) { events.push_back(e); });
    wrapper.setFrame(1, 2, 3, 4);
    wrapper.setKeepRatioEnabled(true);
    wrapper.play();
    wrapper.pause();
    wrapper.resume();
    wrapper.stop();
    wrapper.seekTo(3);
    wrapper.setVisible(false);
    wrapper.setFullScreenEnabled(true);
    EXPECT_FALSE(wrapper.isFullScreenEnabled());
    EXPECT_EQ(wrapper.moviePlayer(), nullptr);
    EXPECT_TRUE(events.empty());
}

TEST(UIVideoViewWrapper, StateChangesBecomePlayEvents) {
    int surface = 0;
    UIVideoViewWrapperIos::setSurfaceViewProvider([&surface]() -> const void* { return &surface; });
    std::vector<int> events;
    UIVideoViewWrapperIos wrapper([&events](int e) { events.push_back(e); });
    wrapper.setKeepRatioEnabled(true);
    wrapper.setFrame(10, 20, 300, 200);
    wrapper.setURL(1, "https://example.invalid/movie.mp4");
    VideoPlayer* player = wrapper.moviePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->sourceType(), VideoPlayer::SourceType::Streaming);
    EXPECT_EQ(player->scalingMode(), VideoPlayer::ScalingMode::AspectFit);
    EXPECT_FALSE(player->allowsAirPlay());
    EXPECT_EQ(player->view().superview, &surface);
    wrapper.setKeepRatioEnabled(false);
    EXPECT_EQ(player->scalingMode(), VideoPlayer::ScalingMode::Fill);

    wrapper.play();
    EXPECT_EQ(player->view().frame.size.width, 300.0);
    wrapper.resume();  // playing: nothing
    wrapper.pause();
    wrapper.resume();
    wrapper.seekTo(2.5f);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 2.5);
    player->finishPlayback();
    wrapper.stop();
    wrapper.resume();  // stopped: nothing
    // A movie that ends after stop completes nothing.
    player->finishPlayback();
    EXPECT_EQ(events, (std::vector<int>{0, 1, 0, 3, 2}));

    // A new source replaces the player quietly; a file path is a file source.
    events.clear();
    wrapper.setURL(0, "/movies/intro.mp4");
    EXPECT_EQ(wrapper.moviePlayer()->sourceType(), VideoPlayer::SourceType::File);
    EXPECT_TRUE(events.empty());
    wrapper.setVisible(false);
    EXPECT_TRUE(wrapper.moviePlayer()->view().hidden);
    wrapper.setFullScreenEnabled(true);
    EXPECT_TRUE(wrapper.isFullScreenEnabled());
    UIVideoViewWrapperIos::setSurfaceViewProvider(nullptr);
}

// The widget may let go of its back end from inside any play event (a finished movie closes its
// panel): the event's callable and the player that reported it outlive the call.
TEST(UIVideoViewWrapper, AnEventHandlerMayDestroyTheWrapper) {
    const struct {
        int event;
        void (*cause)(UIVideoViewWrapperIos&);
    } cases[] = {
        {0, [](UIVideoViewWrapperIos& w) { w.play(); }},
        {1, [](UIVideoViewWrapperIos& w) { w.pause(); }},
        {2, [](UIVideoViewWrapperIos& w) { w.stop(); }},
        {3, [](UIVideoViewWrapperIos& w) { w.moviePlayer()->finishPlayback(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        std::unique_ptr<UIVideoViewWrapperIos> wrapper;
        std::vector<int> events;
        const std::string capture(32, 'c');  // on the heap, so a freed capture is noticed
        wrapper = std::make_unique<UIVideoViewWrapperIos>([&, event = c.event, capture](int e) {
            if (e == event)
                wrapper.reset();
            events.push_back(e * 100 + static_cast<int>(capture.size()));
        });
        wrapper->setURL(0, "movie.mp4");
        if (c.event != 0)
            wrapper->play();
        c.cause(*wrapper);
        EXPECT_EQ(wrapper, nullptr);
        EXPECT_EQ(events.back(), c.event * 100 + 32);
    }
}

}  // namespace
}  // namespace engine
