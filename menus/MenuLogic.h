// The menu scene's arithmetic and texts, free of the engine: the game list's order and item
// texts, the played-time text, the orientation fit of the GL view, panel measuring, the
// wallpaper picker's scroll, and which daily-challenge goals a win reaches. Pure functions;
// numbers are written in the "C" form whatever the process locale.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace menus {

inline constexpr int kMenuGameCount = 83;

// The list's starting order: 0 to 70, then 73, 71, 72, then 74 to 82.
std::vector<int> fixedGameOrder();

// Favourites first, most played first among them; everything else keeps the given order. A
// bubble sort over adjacent pairs, so favourites with equal play counts keep their order too.
void sortGameOrder(std::vector<int>& order, const std::function<int(int game)>& favourite,
                   const std::function<int(int game)>& played);

// "Played for 1 hr, 1 min, 1 sec" and its day and minute forms (seconds, integer division).
std::string playedTimeText(long long seconds);

// The per-game statistics an item of the game list shows.
struct GameStats {
    int played = 0;  // games played, wins plus losses
    int wins = 0;
    int losses = 0;
    int highScore = 0;
    long long seconds = 0;
    bool favourite = false;
};

// The texts of one game's item ("level" is read only for the level game 82).
struct GameItemTexts {
    std::string info, stats, wins, losses, time;
    bool operator==(const GameItemTexts&) const = default;
};
GameItemTexts gameItemTexts(int game, const GameStats& stats, int level);
std::string winsText(int wins);
std::string lossesText(int losses);

// The picture frame of a game's item: "game_%d.png" (72 shows 71's), then the family picture
// for 74-79 and 80-82, then "game_0.png".
std::string gamePictureFrame(int game, const std::function<bool(const std::string&)>& frameExists);

// Vertical percentage the list jumps to so item j of n is in view (0 top, 100 bottom).
float listScrollPercent(int j, int n);

// Horizontal percentage of the wallpaper picker for the highlighted choice.
float wallpaperScrollPercent(int highlighted);

// "Beat a score of %d in less than %d moves!"
std::string challengeGoalText(int score, int moves);

// The GL view's fit after a rotation (points in, pixels out; the layer centre in points).
struct OrientationFit {
    double width = 0, height = 0;     // frame and design size in pixels
    double centerX = 0, centerY = 0;  // the square surface view's layer centre, points
};
// orientation: the status bar's (3 and 4 are the landscape values, anything else portrait).
OrientationFit orientationFit(int orientation, double screenWidth, double screenHeight, double scale);

// A panel's extent from its children's bounding boxes (x, y, w, h; boxes with a side <= 0 are
// skipped); overhangs left of and below the origin are added to the size.
struct Box {
    float x = 0, y = 0, width = 0, height = 0;
};
std::array<float, 2> measureExtent(const std::vector<Box>& childBoxes);

// The scale that fits a (w, h) panel into the visible size; 0 for a panel with a side <= 0, which
// would otherwise scale without bound.
float fitScale(float visibleWidth, float visibleHeight, float width, float height);

// Which goals of a daily challenge a win reaches, and when each is celebrated.
struct ChallengeGoals {
    bool complete = false, beatMoves = false, beatScore = false;
};
struct ChallengeCelebration {
    int goal = 0;       // 0 complete, 1 moves, 2 score
    double delay = 0;   // seconds after the panel shows
    std::string sound;  // the crowd sound played at that delay
};
struct ChallengeEndPlan {
    ChallengeGoals reached;                          // the flags after this win
    std::vector<ChallengeCelebration> newlyReached;  // in order
};
ChallengeEndPlan planChallengeEnd(const ChallengeGoals& before, int movesMade, int targetMoves,
                                  int targetScore, int score);

// The difficulty banner frame of a challenge slot; empty for an unknown slot.
std::string challengeBannerFrame(int slot);

}  // namespace menus
