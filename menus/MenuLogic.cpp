/*
 * Computes what the menus show from plain numbers and callbacks: the order of the games, the texts
 * and pictures of list items, scroll positions, screen and panel fitting, and the outcome of a
 * finished challenge. Nothing here touches the engine or keeps state between calls, so the
 * functions can be called in any order. Two are made to be combined: measureExtent() gives a size
 * for fitScale() to divide by, and its zeros for a panel with nothing to measure become scale 0.
 */
#include "menus/MenuLogic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace menus {

// Yields the 83 numbers 0 to 82 once each, in ascending order except that 73 comes before 71 and
// 72.
std::vector<int> fixedGameOrder() {
    std::vector<int> order;
    order.reserve(kMenuGameCount);
    for (int g = 0; g <= 70; ++g)
        order.push_back(g);
    order.insert(order.end(), {73, 71, 72});
    for (int g = 74; g <= 82; ++g)
        order.push_back(g);
    return order;
}

// Bubble sort that puts favourites first and, among them, the more played ones first. Equal
// neighbours are not swapped, so the other games keep their incoming order. With order {0, 1, 2},
// favourites 1 and 2 flagged as 1, and 3 and 9 plays, the result is {2, 1, 0}. The callbacks run
// again on every pass, so their answers must not change during the sort, or it may not end.
void sortGameOrder(std::vector<int>& order, const std::function<int(int)>& favourite,
                   const std::function<int(int)>& played) {
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // Written as i + 1 < size because size() - 1 would wrap around on an empty list.
        for (size_t i = 0; i + 1 < order.size(); ++i) {
            const int a = order[i], b = order[i + 1];
            const int fa = favourite(a), fb = favourite(b);
            bool swap = fa < fb;
            // Play counts matter only between two favourites.
            if (!swap && fa != 0 && fb != 0)
                swap = played(a) < played(b);
            if (swap) {
                std::swap(order[i], order[i + 1]);
                swapped = true;
            }
        }
    }
}

namespace {
std::string format(const char* pattern, long long a, const char* ua, long long b, const char* ub) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, a, ua, b, ub);
    return text;
}
std::string format(const char* pattern, long long a, const char* ua, long long b, const char* ub, long long c,
                   const char* uc) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, ua, b, ub, c, uc);
    return text;
}
std::string countText(int n, const char* once, const char* many, const char* never) {
    if (n == 1)
        return once;
    if (n == 0)
        return never;
    char text[64];
    std::snprintf(text, sizeof text, many, n);
    return text;
}
}  // namespace

// Shows the three largest units from a day up, and drops the seconds there: 90061 s is "Played for
// 1 day, 1 hr, 1 min". Below a day the seconds stay, and the hours are left out when zero, so 59 s
// gives "0 mins, 59 secs".
std::string playedTimeText(long long s) {
    const long long days = s / 86400;
    const long long hours = s / 3600 - 24 * days;
    const long long minutes = s / 60 - 60 * (s / 3600);
    const long long seconds = s - 60 * (s / 60);
    const char* dayUnit = days == 1 ? "day" : "days";
    const char* hourUnit = hours == 1 ? "hr" : "hrs";
    const char* minuteUnit = minutes == 1 ? "min" : "mins";
    const char* secondUnit = seconds == 1 ? "sec" : "secs";
    std::string text = "Played for ";
    if (s >= 86400)
        return text +
               format("%lld %s, %lld %s, %lld %s", days, dayUnit, hours, hourUnit, minutes, minuteUnit);
    if (hours != 0)
        return text +
               format("%lld %s, %lld %s, %lld %s", hours, hourUnit, minutes, minuteUnit, seconds, secondUnit);
    return text + format("%lld %s, %lld %s", minutes, minuteUnit, seconds, secondUnit);
}

std::string winsText(int wins) {
    return countText(wins, "Won once", "Won %d times", "Never won");
}

std::string lossesText(int losses) {
    return countText(losses, "Lost once", "Lost %d times", "Never lost");
}

// Fields with nothing to tell stay empty: stats without a high score and time without any seconds
// played. The win and loss texts are filled in even at zero.
GameItemTexts gameItemTexts(int game, const GameStats& stats, int level) {
    GameItemTexts texts;
    char line[64];
    // This game shows its level in place of a play count, even when it has not been played.
    if (game == 82) {
        std::snprintf(line, sizeof line, "LEVEL %d", level);
        texts.info = line;
    } else if (stats.played == 0) {
        // Time can be recorded without a play being counted, and that case gets its own words.
        texts.info = stats.seconds != 0 ? "Stared at game" : "Haven't Played Yet";
    } else {
        texts.info = countText(stats.played, "Played Once", "Played %d times", "");
    }
    if (stats.highScore != 0) {
        std::snprintf(line, sizeof line, "High Score - %d", stats.highScore);
        texts.stats = line;
    }
    texts.wins = winsText(stats.wins);
    texts.losses = lossesText(stats.losses);
    if (stats.seconds != 0)
        texts.time = playedTimeText(stats.seconds);
    return texts;
}

std::string gamePictureFrame(int game, const std::function<bool(const std::string&)>& frameExists) {
    // Game 72 shares the picture of game 71.
    const int p = game == 72 ? 71 : game;
    std::string name = "game_" + std::to_string(p) + ".png";
    if (frameExists(name))
        return name;
    if (p >= 74 && p <= 79 && frameExists("pokersol.png"))
        return "pokersol.png";
    if (p >= 80 && p <= 82 && frameExists("solminpng.png"))
        return "solminpng.png";
    // The last resort is returned without asking frameExists, so this frame has to be in the
    // sheets.
    return "game_0.png";
}

// The first half of the list is pulled back by one item's share, so that the first item gives 0
// and the last 100. With 10 items, item 4 gives 50 - 10 = 40 and item 5 gives 60.
float listScrollPercent(int j, int n) {
    if (n <= 0)
        return 0;
    float p = static_cast<float>(j + 1) * 100.0f / static_cast<float>(n);
    if (j < n / 2)
        p -= 100.0f / static_cast<float>(n);
    return p;
}

float wallpaperScrollPercent(int highlighted) {
    // Item 7 already reaches the end, and later ones are capped at 100.
    return std::min(static_cast<float>(highlighted) / 7.0f * 100.0f, 100.0f);
}

std::string challengeGoalText(int score, int moves) {
    char text[96];
    std::snprintf(text, sizeof text, "Beat a score of %d in less than %d moves!", score, moves);
    return text;
}

// The sides are sorted into long and short first, so w and h may come in either order. Width and
// height are scaled by s, while the centre is divided back into the units of w and h. A 400 x 800
// screen at scale 2 in portrait gives 800 x 1600 with centre (400, 400).
OrientationFit orientationFit(int orientation, double w, double h, double s) {
    const bool landscape = orientation == 3 || orientation == 4;
    // The sides are compared as single-precision values, the products formed in double.
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const double longSide = fw >= fh ? w : h, shortSide = fw >= fh ? h : w;
    OrientationFit fit;
    fit.width = (landscape ? longSide : shortSide) * s;
    fit.height = (landscape ? shortSide : longSide) * s;
    if (fit.width > fit.height) {
        fit.centerX = (fit.width / 2) / s;
        // This puts the centre half the long side above the screen's bottom edge: for 800 x 400 it
        // is 200 - 200 = 0.
        fit.centerY = (fit.height / 2 - (fit.width - fit.height) / 2) / s;
    } else {
        fit.centerX = (fit.height / 2) / s;
        fit.centerY = (fit.height / 2) / s;
    }
    return fit;
}

std::array<float, 2> measureExtent(const std::vector<Box>& boxes) {
    bool any = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const Box& b : boxes) {
        // Empty boxes are skipped, as their position would stretch the extent without showing
        // anything.
        if (!(b.width > 0) || !(b.height > 0))
            continue;
        if (!any) {
            // The first real box sets the bounds, so the origin is not counted in: a box from x =
            // 50 to 150 is 100 wide, not 150.
            minX = b.x, minY = b.y, maxX = b.x + b.width, maxY = b.y + b.height;
            any = true;
        } else {
            minX = std::min(minX, b.x), minY = std::min(minY, b.y);
            maxX = std::max(maxX, b.x + b.width), maxY = std::max(maxY, b.y + b.height);
        }
    }
    float width = maxX - minX, height = maxY - minY;
    // The part below zero is added on top of the span: a box from y = -10 to 90 measures 110.
    if (minY < 0)
        height += -minY;
    if (minX < 0)
        width += -minX;
    return {width, height};
}

float fitScale(float visibleWidth, float visibleHeight, float width, float height) {
    if (!(width > 0) || !(height > 0))
        return 0;
    // The smaller ratio wins, so the content fits both ways: 300 x 200 into 600 x 600 gives 2, not
    // 3.
    return std::min(visibleWidth / width, visibleHeight / height);
}

// Goals reached earlier stay reached and are not listed again. Both comparisons are strict, so
// equalling the target moves or score does not count.
ChallengeEndPlan planChallengeEnd(const ChallengeGoals& before, int movesMade, int targetMoves,
                                  int targetScore, int score) {
    ChallengeEndPlan plan;
    plan.reached = before;
    // Spaces the new goals one apart without gaps for those skipped: all three new get 1, 2 and 3,
    // while a new score goal alone gets 1.
    double d = 1.0;
    if (!before.complete) {
        plan.reached.complete = true;
        plan.newlyReached.push_back({0, 1.0, "Crowd Lose"});
        d = 2.0;
    }
    if (!before.beatMoves && movesMade < targetMoves) {
        plan.reached.beatMoves = true;
        plan.newlyReached.push_back({1, d, "Crowd Win"});
        d += 1.0;
    }
    if (!before.beatScore && targetScore < score) {
        plan.reached.beatScore = true;
        plan.newlyReached.push_back({2, d, "Crowd Win"});
    }
    return plan;
}

std::string challengeBannerFrame(int slot) {
    switch (slot) {
        case 0:
            return "ip_top_easy.png";
        case 1:
            return "ip_top_medium.png";
        case 2:
            return "ip_top_hard.png";
        case 3:
            return "banner_20.png";
        default:
            // Any other slot gives an empty name, which callers have to expect.
            return {};
    }
}

}  // namespace menus
