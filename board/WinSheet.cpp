#include "board/WinSheet.h"

#include <algorithm>

std::array<std::string, 8> WinnerBannerTexts(const WinSheetFacts& f) {
    if (f.scoreDisabled)
        return {};
    return {f.finalScore, f.time,    std::to_string(f.realMoves), f.bestScore, f.bestTime, f.bestMoves,
            f.bestToday,  f.bestEver};
}

WinSheetLayout LayoutWinSheet(bool tablet, bool portrait, bool winnableOffered,
                              const platform::Rect& screen) {
    WinSheetLayout out;
    double k = tablet ? 1.0 : std::min(screen.size.width / 632, screen.size.height / 500);
    if (!(k > 0))
        k = 1;  // an empty screen frame must not collapse the sheet
    out.factor = k;
    double w = 632 * k;
    bool three = (tablet || portrait) && winnableOffered;
    // The button places are their centres: beside the final score, or in a row under the scores
    // (that row reaches 556 units down, below the banner: the sheet grows to hold it).
    double y = (three ? 520 : 196) * k;
    double h = std::max(500.0, (three ? 520 : 196) + 36.0) * k;
    out.sheet = {screen.origin.x + (screen.size.width - w) / 2,
                 screen.origin.y + (screen.size.height - h) / 2, w, h};
    out.banner = {0, 0, w, 500 * k};
    auto button = [&](int tag, double x) {
        out.buttons.push_back({tag, {(x - 72) * k, y - 36 * k, 144 * k, 72 * k}});
    };
    button(98, 91);
    if (three)
        button(84, 316);
    button(99, 539);
    return out;
}

BestMerge MergeBestScore(int64_t stored, int64_t score) {
    if (stored < score)
        return {score, true};
    return {stored, false};
}
