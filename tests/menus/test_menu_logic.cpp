/*
 * Exercises the pure functions behind the menus with plain values, without a scene or an engine.
 * The tests feed in game numbers, play statistics, sizes and challenge results and compare the
 * texts, frame names, scales and plans that come back. Outside knowledge such as favourites, play
 * counts and available frames goes in as lambdas, so no test depends on saved data or on another
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "menus/MenuLogic.h"

using namespace menus;

TEST(MenuLogic, GameOrderWithoutFavouritesIsTheFixedOrder) {
    auto order = fixedGameOrder();
    auto copy = order;
    // Play counts differ for every game here, yet nothing may move: they only rank favourites
    // among themselves.
    sortGameOrder(
        copy, [](int) { return 0; }, [](int g) { return g; });
    EXPECT_EQ(copy, order);
    ASSERT_EQ(order.size(), 83u);
    EXPECT_EQ(order[70], 70);
    // The fixed order is not simply numeric. Index 71 holds game 73, ahead of 71 and 72, so
    // position and game number must not be mixed up.
    EXPECT_EQ((std::vector<int>(order.begin() + 71, order.begin() + 75)), (std::vector<int>{73, 71, 72, 74}));
    EXPECT_EQ(order.back(), 82);
}

TEST(MenuLogic, FavouritesComeFirstMostPlayedFirstEqualCountsKeepTheirOrder) {
    auto order = fixedGameOrder();
    auto favourite = [](int g) { return g == 5 || g == 40 || g == 71 || g == 73 ? 1 : 0; };
    // The other games report 50 plays, more than any favourite, which proves that being a
    // favourite outranks the count. Games 71 and 73 tie at 2, and 73 wins because it stands
    // earlier in the fixed order.
    auto played = [](int g) { return g == 5 ? 3 : g == 40 ? 10 : g == 71 || g == 73 ? 2 : 50; };
    sortGameOrder(order, favourite, played);
    EXPECT_EQ((std::vector<int>(order.begin(), order.begin() + 6)), (std::vector<int>{40, 5, 73, 71, 0, 1}));
    // The other games keep the fixed order, 72 still right after where 71 stood.
    auto at72 = std::find(order.begin(), order.end(), 72);
    EXPECT_EQ(*(at72 + 1), 74);
    EXPECT_EQ(*(at72 - 1), 70);
}

TEST(MenuLogic, PlayedTimeTexts) {
    // 3661 is 3600 + 60 + 1. From one day upwards the seconds are dropped, so the trailing 5 of
    // the fourth case vanishes. Below that, minutes and seconds stay even at zero, and zero takes
    // the plural.
    const std::pair<long long, const char*> cases[] = {
        {3661, "Played for 1 hr, 1 min, 1 sec"},
        {59, "Played for 0 mins, 59 secs"},
        {90061, "Played for 1 day, 1 hr, 1 min"},
        {2 * 86400 + 2 * 3600 + 120 + 5, "Played for 2 days, 2 hrs, 2 mins"},
        {7200, "Played for 2 hrs, 0 mins, 0 secs"},
        {61, "Played for 1 min, 1 sec"},
    };
    for (auto& [seconds, text] : cases)
        EXPECT_EQ(playedTimeText(seconds), text) << seconds;
}

TEST(MenuLogic, ItemTextsOfTheGameList) {
    GameStats none;
    auto t = gameItemTexts(3, none, 0);
    EXPECT_EQ(t.info, "Haven't Played Yet");
    EXPECT_EQ(t.stats, "");
    EXPECT_EQ(t.wins, "Never won");
    EXPECT_EQ(t.losses, "Never lost");
    EXPECT_EQ(t.time, "");

    // Time without a finished play is its own case, distinct from a game never opened.
    GameStats looked;
    looked.seconds = 30;
    EXPECT_EQ(gameItemTexts(3, looked, 0).info, "Stared at game");

    // The fields run plays, wins, losses, high score, seconds, favourite.
    GameStats once{1, 1, 0, 120, 59, false};
    t = gameItemTexts(3, once, 0);
    EXPECT_EQ(t.info, "Played Once");
    EXPECT_EQ(t.stats, "High Score - 120");
    EXPECT_EQ(t.wins, "Won once");
    EXPECT_EQ(t.losses, "Never lost");
    EXPECT_EQ(t.time, "Played for 0 mins, 59 secs");

    GameStats many{12, 5, 7, 0, 3661, true};
    t = gameItemTexts(3, many, 0);
    EXPECT_EQ(t.info, "Played 12 times");
    EXPECT_EQ(t.wins, "Won 5 times");
    EXPECT_EQ(t.losses, "Lost 7 times");
    EXPECT_EQ(lossesText(1), "Lost once");
    // The level game shows its level instead of the play count.
    EXPECT_EQ(gameItemTexts(82, many, 14).info, "LEVEL 14");
}

TEST(MenuLogic, PictureFramesFallBack) {
    // Game 72 borrows the picture of 71 and game 76 takes the poker one, while 81 and 6 end at
    // game_0.png, the last resort.
    std::set<std::string> frames = {"game_0.png", "game_5.png", "game_71.png", "pokersol.png"};
    auto has = [&](const std::string& name) { return frames.count(name) > 0; };
    EXPECT_EQ(gamePictureFrame(5, has), "game_5.png");
    EXPECT_EQ(gamePictureFrame(72, has), "game_71.png");
    EXPECT_EQ(gamePictureFrame(76, has), "pokersol.png");
    EXPECT_EQ(gamePictureFrame(81, has), "game_0.png");
    EXPECT_EQ(gamePictureFrame(6, has), "game_0.png");
}

TEST(MenuLogic, OrientationFitOfA375By812ScreenAtScale3) {
    for (double w : {375.0, 812.0}) {
        const double h = w == 375.0 ? 812.0 : 375.0;  // either side first
        // Sizes are in pixels, 375 * 3 = 1125 and 812 * 3 = 2436, but centres stay in unscaled
        // units: 406 is half of 812.
        auto portrait = orientationFit(1, w, h, 3);
        EXPECT_DOUBLE_EQ(portrait.width, 1125);
        EXPECT_DOUBLE_EQ(portrait.height, 2436);
        EXPECT_DOUBLE_EQ(portrait.centerX, 406);
        EXPECT_DOUBLE_EQ(portrait.centerY, 406);
        auto landscape = orientationFit(4, w, h, 3);
        EXPECT_DOUBLE_EQ(landscape.width, 2436);
        EXPECT_DOUBLE_EQ(landscape.height, 1125);
        EXPECT_DOUBLE_EQ(landscape.centerX, 406);
        // -31 is 375 - 406, the short side less half the long one.
        EXPECT_DOUBLE_EQ(landscape.centerY, -31);
    }
    // Orientation 0 (unknown) counts as portrait.
    EXPECT_DOUBLE_EQ(orientationFit(0, 812, 375, 3).width, 1125);
}

TEST(MenuLogic, MeasuredExtentAddsOverhangsAndSkipsEmptyBoxes) {
    // Horizontally the boxes span -10 to 200, which is 210, and the overhang of 10 left of zero is
    // added once more. The third box has no width, so its position at 500 must not stretch the
    // result.
    auto size = measureExtent({{-10, -20, 100, 50}, {0, 0, 200, 100}, {500, 500, 0, 30}});
    EXPECT_FLOAT_EQ(size[0], 210 + 10);
    EXPECT_FLOAT_EQ(size[1], 120 + 20);
    size = measureExtent({{5, 5, 0, 10}});
    EXPECT_FLOAT_EQ(size[0], 0);
    EXPECT_FLOAT_EQ(size[1], 0);
    // A zero width gives scale 0 instead of a division by zero. In the next check the ratios are 2
    // and 1, and the smaller wins.
    EXPECT_FLOAT_EQ(fitScale(1024, 768, 0, 10), 0);
    EXPECT_FLOAT_EQ(fitScale(1024, 768, 512, 768), 1);
}

TEST(MenuLogic, ScrollPercents) {
    EXPECT_FLOAT_EQ(listScrollPercent(0, 83), 0);
    EXPECT_FLOAT_EQ(listScrollPercent(82, 83), 100);
    // Items between the ends use (index + 1) / count, here 42 / 83. The first item is pinned to 0,
    // and an empty list also gives 0.
    EXPECT_NEAR(listScrollPercent(41, 83), 42 * 100.0f / 83, 1e-4);
    EXPECT_FLOAT_EQ(listScrollPercent(3, 0), 0);
    EXPECT_FLOAT_EQ(wallpaperScrollPercent(8), 100);
    // This is 3 / 7 of 100. By that measure index 8 would pass 100, yet the result stays at 100.
    EXPECT_NEAR(wallpaperScrollPercent(3), 42.857, 1e-3);
    EXPECT_EQ(challengeGoalText(2500, 80), "Beat a score of 2500 in less than 80 moves!");
}

TEST(MenuLogic, ChallengeEndPlans) {
    // First win of a daily slot in 90 moves against 100, score below the target.
    auto plan = planChallengeEnd({}, 90, 100, 5000, 4000);
    // Goal 0 is the win itself, goal 1 the move limit and goal 2 the score.
    ASSERT_EQ(plan.newlyReached.size(), 2u);
    EXPECT_EQ(plan.newlyReached[0].goal, 0);
    EXPECT_DOUBLE_EQ(plan.newlyReached[0].delay, 1.0);
    EXPECT_EQ(plan.newlyReached[0].sound, "Crowd Lose");
    EXPECT_EQ(plan.newlyReached[1].goal, 1);
    EXPECT_DOUBLE_EQ(plan.newlyReached[1].delay, 2.0);
    EXPECT_EQ(plan.newlyReached[1].sound, "Crowd Win");
    EXPECT_FALSE(plan.reached.beatScore);

    // A later win: goal 0 reached before, so the next goals start at 1 s.
    plan = planChallengeEnd({true, false, false}, 120, 100, 5000, 6000);
    ASSERT_EQ(plan.newlyReached.size(), 1u);
    EXPECT_EQ(plan.newlyReached[0].goal, 2);
    // The delay follows the place in the list, not the goal number, so goal 2 comes at 1 s here
    // and at 3 s when all three are new.
    EXPECT_DOUBLE_EQ(plan.newlyReached[0].delay, 1.0);

    // Everything at once; equal to a target reaches nothing.
    plan = planChallengeEnd({}, 10, 100, 100, 200);
    ASSERT_EQ(plan.newlyReached.size(), 3u);
    EXPECT_DOUBLE_EQ(plan.newlyReached[2].delay, 3.0);
    plan = planChallengeEnd({true, false, false}, 100, 100, 100, 100);
    EXPECT_TRUE(plan.newlyReached.empty());
    EXPECT_EQ(challengeBannerFrame(3), "banner_20.png");
    EXPECT_EQ(challengeBannerFrame(7), "");
}
