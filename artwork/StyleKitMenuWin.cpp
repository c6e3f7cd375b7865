// The win sheet: the winner banner and its three buttons (menu, redeal, winnable redeal).
#include "artwork/Frame.h"
#include "artwork/Shapes.h"

using namespace stylekit;

namespace {

constexpr std::string_view kArial = "ArialMT";

// One capital of a button word: the letter and its extents on the canvas.
struct Letter {
    // Extents are in the button's 144 by 72 canvas units, y0 being the upper edge. buttonWord
    // takes width and height as x1 - x0 and y1 - y0, so the second value of each pair must be the
    // larger.
    char c;
    double x0, x1, y0, y1;
};

// Where a letter's counters sit, as fractions of its box.
std::vector<Box> counterBoxes(char c) {
    // Each box reads x, y, width, height. B has two counters, one per bowl; letters that enclose
    // nothing, such as E or L, get an empty list and stay plain outlines.
    switch (c) {
        case 'A':
            return {{0.4, 0.3, 0.2, 0.38}};
        case 'R':
            return {{0.34, 0.18, 0.4, 0.26}};
        case 'D':
            return {{0.34, 0.24, 0.38, 0.52}};
        case 'B':
            return {{0.34, 0.17, 0.36, 0.22}, {0.34, 0.61, 0.38, 0.22}};
        default:
            return {};
    }
}

// Letters clockwise and counters the other way, so the counters stay open under non-zero fill.
Outline buttonWord(std::initializer_list<Letter> letters) {
    Outline o;
    for (const Letter& l : letters) {
        const Box b{l.x0, l.y0, l.x1 - l.x0, l.y1 - l.y0};
        o.append(glyph(l.c, b, 1));
        for (const Box& f : counterBoxes(l.c)) {
            // The fractions scale to the letter's own box. The R of the redeal button is 18.04
            // wide and 33.03 high from (14.5, 18.47), so its counter starts at about (20.63,
            // 24.42) and measures about 7.22 by 8.59.
            o.append(glyphCounter(l.c, {b.x + f.x * b.w, b.y + f.y * b.h, f.w * b.w, f.h * b.h}));
        }
    }
    return o;
}

// Paints back to front: panel picture, inner shadow, border, then the word's dark rim and its
// gradient fill. The word and gradientEnd are both in canvas units, so a caller that moves its
// letters has to move the gradient's end as well.
void drawWinButton(const platform::Rect& frame, StyleKitResizingBehavior resizing, const Outline& word,
                   double miterLimit, Pt gradientEnd) {
    DrawingFrame f(frame, resizing, 144, 72);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const Box panel{0, 0, 144, 72};
    image(ctx, StyleKitMenu::imageNamed("winimages.png"), platform::Path::roundedRect(rect(panel), 8),
          {0, 0});
    const Outline rounded = Outline::roundedRect(panel, 8, 8);
    // With no offset the shadow darkens the four edges alike. It follows the picture, which would
    // otherwise cover it, and precedes the border, which has to stay bright.
    innerShadow(ctx, f.shadowScale(), rounded, {0, 0, 0, 1}, {0, 0}, 10);
    Stroke border;
    border.width = 2;
    border.bevel = true;
    border.roundCap = true;
    strokePath(ctx, platform::Path::roundedRect(rect(panel), 8), {1, 0.68, 0.04, 1}, border);

    Stroke rim;
    rim.width = 1.5;
    rim.miterLimit = miterLimit;
    rim.round = true;
    // Only the rim is drawn inside the shadow call, so the fill that follows casts none. That fill
    // also covers the inner part of the rim and leaves the outer part as the letters' dark edge.
    withShadow(ctx, f.shadowScale(), {0, 0, 0, 0.5}, {3, 3}, 5, [&] {
        stroke(ctx, word, {0, 0, 0, 1}, rim);
    });
    const platform::Gradient g = gradient2({1, 1, 1, 1}, {0.88, 0.88, 0.64, 1});
    // The gradient starts at the top left of the whole word, not of each letter, so the colour
    // runs on evenly from one letter to the next.
    const Box b = word.bounds();
    linearFill(ctx, word, g, {b.x, b.y}, gradientEnd, true);
}

}  // namespace

// The layout is fixed on a 632 by 500 canvas and painted back to front: board, board outline,
// banner picture, texts. The texts arrive already formatted and are drawn as given.
void StyleKitMenu::drawWinnerBannerWithFrame(const Rect& frame, Behavior resizing, const WinnerTexts& t) {
    DrawingFrame f(frame, resizing, 632, 500);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    // One path serves both the picture and the outline, so their rounded corners stay in step.
    const platform::Path board = platform::Path::roundedRect({62, 240, 510, 236}, 16);
    // The clipped picture as a whole casts the shadow.
    withShadow(ctx, f.shadowScale(), {0, 0, 0, 0.5}, {3, 3}, 5, [&] {
        beginLayer(ctx);
        image(ctx, imageNamed("scores.png"), board, {62, 240});
        endLayer(ctx);
    });
    // Stroked after the shadow call, so the outline adds no shadow of its own.
    strokePath(ctx, board, Color::black(), Stroke{});
    // This picture reaches down to y 278 while the board begins at 240. Drawn after the board, it
    // overlaps the board's top 38 units.
    image(ctx, imageNamed("win_02.png"), platform::Path::rect({0, 22, 632, 256}), {0, 22});

    const Color caption = white();
    const Color value = Color::white();
    label(ctx, t.finalScore, kArialBold, 40, value, Align::Centre, {208, 202, 217, 43});
    label(ctx, "Final Score", kArialBold, 30, value, Align::Centre, {195, 152, 243, 50});
    // Captions and values form rows. Every caption box from here on ends at x 336 (190 + 146, 114
    // + 222 or 71 + 265) and its value starts at 347. A value's box also starts 3 units above its
    // caption's, so a row that moves needs both calls changed by the same amount.
    label(ctx, "Time:", kArial, 24, caption, Align::Right, {190, 361, 146, 38});
    label(ctx, "Moves:", kArial, 24, caption, Align::Right, {190, 386, 146, 38});
    // The calls do not follow the order on the sheet: best score (279) and the two worldwide rows
    // (304, 329) stand above time (361) and moves (386).
    label(ctx, "Best Score:", kArial, 24, caption, Align::Right, {114, 279, 222, 38});
    label(ctx, "Best Time:", kArial, 24, caption, Align::Right, {114, 411, 222, 38});
    label(ctx, "Best Moves:", kArial, 24, caption, Align::Right, {114, 436, 222, 38});
    label(ctx, t.time, kArialBold, 24, value, Align::Left, {347, 358, 217, 43});
    label(ctx, t.moves, kArialBold, 24, value, Align::Left, {347, 383, 217, 43});
    label(ctx, t.bestScore, kArialBold, 24, value, Align::Left, {347, 276, 217, 43});
    label(ctx, t.bestTime, kArialBold, 24, value, Align::Left, {347, 408, 217, 43});
    label(ctx, t.bestMoves, kArialBold, 24, value, Align::Left, {347, 433, 217, 43});
    label(ctx, "Best Worldwide Today:", kArial, 24, caption, Align::Right, {71, 304, 265, 38});
    label(ctx, t.bestToday, kArialBold, 24, value, Align::Left, {347, 301, 217, 43});
    label(ctx, "Best Worldwide Ever:", kArial, 24, caption, Align::Right, {71, 329, 265, 38});
    label(ctx, t.bestEver, kArialBold, 24, value, Align::Left, {347, 326, 217, 43});
}

// The frame has the size of the canvas, so the banner is drawn at its design size.
void StyleKitMenu::drawWinnerBannerWithWin_finalScore(const WinnerTexts& texts) {
    drawWinnerBannerWithFrame({0, 0, 632, 500}, Behavior::Stretch, texts);
}

void StyleKitMenu::drawWIN_redealWithFrame(const Rect& frame, Behavior resizing) {
    const double y0 = 18.47, y1 = 51.5;
    // Letters are spaced by hand. The second E ends at 89.52 and the A starts at 89.4; the small
    // overlap stays solid because all letters wind the same way.
    drawWinButton(frame, resizing,
                  buttonWord({{'R', 14.5, 32.54, y0, y1},
                              {'E', 35.16, 50.62, y0, y1},
                              {'D', 52.6, 71.28, y0, y1},
                              {'E', 74.06, 89.52, y0, y1},
                              {'A', 89.4, 107.48, y0, y1},
                              {'L', 109.19, 124.48, y0, y1}}),
                  1, {16.39, 62.19});
}

void StyleKitMenu::drawWIN_redeal() {
    drawWIN_redealWithFrame({0, 0, 144, 72}, Behavior::Stretch);
}

void StyleKitMenu::drawWIN_menuWithFrame(const Rect& frame, Behavior resizing) {
    // The U alone ends lower, at 51.51, so its curve dips about half a unit below the other
    // letters.
    const double y0 = 18.62, y1 = 50.99;
    drawWinButton(frame, resizing,
                  buttonWord({{'M', 16.49, 45.07, y0, y1},
                              {'E', 50.34, 72.03, y0, y1},
                              {'N', 74.63, 97.18, y0, y1},
                              {'U', 101.98, 125.28, y0, 51.51}}),
                  1, {18.99, 59.01});
}

void StyleKitMenu::drawWIN_menu() {
    drawWIN_menuWithFrame({0, 0, 144, 72}, Behavior::Stretch);
}

void StyleKitMenu::drawWIN_redeal_winnableWithFrame(const Rect& frame, Behavior resizing) {
    // Two rows of equal height, 27.63, with 1.77 between them. Both go into one outline, so a
    // single gradient runs from the top of the upper row down across the lower one.
    const double a0 = 7.47, a1 = 35.1, b0 = 36.87, b1 = 64.5;
    drawWinButton(frame, resizing,
                  buttonWord({{'W', 11.5, 33.35, a0, a1},
                              {'I', 34.76, 40.1, a0, a1},
                              {'N', 43.18, 56.72, a0, a1},
                              {'N', 59.68, 73.23, a0, a1},
                              {'A', 74.52, 89.76, a0, a1},
                              {'B', 91.19, 106.46, a0, a1},
                              {'L', 108.52, 121.4, a0, a1},
                              {'E', 122.52, 135.55, a0, a1},
                              {'R', 28.32, 43.52, b0, b1},
                              {'E', 45.73, 58.76, b0, b1},
                              {'D', 60.43, 76.17, b0, b1},
                              {'E', 78.51, 91.55, b0, b1},
                              {'A', 91.44, 106.68, b0, b1},
                              {'L', 108.12, 121, b0, b1}}),
                  0.48, {14.49, 76.39});
}

void StyleKitMenu::drawWIN_redeal_winnable() {
    drawWIN_redeal_winnableWithFrame({0, 0, 144, 72}, Behavior::Stretch);
}
