// Score panels, player cells, the speech bubble and the card-count badge.
#include <algorithm>
#include <cmath>

#include "artwork/Frame.h"
#include "artwork/PanelArtwork.h"
#include "artwork/Shapes.h"

using namespace stylekit;

namespace {

constexpr std::string_view kFutura = "Futura-CondensedExtraBold";
// The phone seat's name plate: opaque, so nothing under it shows through the letters.
const Color kNamePlate{0.1, 0.11, 0.1, 1};

const Color kPaleYellow{1, 0.918, 0.714, 1};
const Color kCrownLight{1, 0.68, 0.04, 1};
const Color kCrownDeep{1, 0.44, 0.04, 1};
const Color kSuitGray{0.267, 0.267, 0.267, 1};
const Color kSuitRed{0.635, 0.325, 0.302, 1};

// The crown: five points tipped with balls over a straight base, one contour per piece, all
// clockwise so they fill as one shape; and the band under it.
Outline crown() {
    const double tipX[5] = {347.2, 362.9, 378.63, 394.4, 410.06};
    const double ballTop[5] = {1.65, 1.4, 1.19, 1.4, 1.65};
    const double valleyY[4] = {27.36, 27.1, 27.1, 27.36};
    const double r = 3.2;
    std::vector<Pt> body{{351.48, 44.81}};
    for (int i = 0; i < 5; ++i) {
        body.push_back({tipX[i], ballTop[i] + r});
        if (i < 4) {
            body.push_back({(tipX[i] + tipX[i + 1]) / 2, valleyY[i]});
        }
    }
    body.push_back({405.31, 44.81});
    Outline o = Outline::polygon(body);
    for (int i = 0; i < 5; ++i) {
        o.append(Outline::ellipse({tipX[i] - r, ballTop[i], 2 * r, 2 * r}));
    }
    o.append(Outline::polygon({{352.05, 48.74}, {405, 48.74}, {403.82, 58}, {353.02, 58}}));
    return o;
}

void drawCrownEmblem(GraphicsContext& ctx, const platform::Gradient& gold) {
    label(ctx, "score", kArialBold, 34, Color::lightGray(), Align::Centre, {303, 58, 152, 27});
    radialFill(ctx, crown(), gold, {378.7, 29.59}, 44.83);
}

// A diamond with concave sides, clockwise from the top point.
Outline diamond(const Box& b) {
    const Pt top{b.x + b.w / 2, b.y}, right{b.right(), b.y + b.h / 2}, bottom{b.x + b.w / 2, b.bottom()},
        left{b.x, b.y + b.h / 2}, c{b.x + b.w / 2, b.y + b.h / 2};
    auto toward = [&](Pt p, Pt q) { return Pt{(p.x + q.x + c.x) / 3, (p.y + q.y + c.y) / 3}; };
    Outline o;
    o.moveTo(top);
    o.curveTo(right, toward(top, right), toward(top, right));
    o.curveTo(bottom, toward(right, bottom), toward(right, bottom));
    o.curveTo(left, toward(bottom, left), toward(bottom, left));
    o.curveTo(top, toward(left, top), toward(left, top));
    return o.close();
}

void challengeLabels(GraphicsContext& ctx, const Color& scoreColor, const Color& moveColor,
                     StyleKitText score, StyleKitText moves) {
    label(ctx, score, kArialBold, 40, scoreColor, Align::Right, {147, 9, 169, 35});
    label(ctx, "score:", kArialBold, 40, Color::lightGray(), Align::Right, {0, 9, 147, 35});
    label(ctx, moves, kArialBold, 40, moveColor, Align::Right, {147, 44, 169, 35});
    label(ctx, "moves:", kArialBold, 40, Color::lightGray(), Align::Right, {0, 44, 147, 35});
}

// A text with the player cell's drop shadow (black, offset 2, blur 2, scaled with the frame).
void shadowedLabel(GraphicsContext& ctx, double shadowScale, StyleKitText text, double size,
                   const Color& color, Align align, const Box& box) {
    withShadow(ctx, shadowScale, Color::black(), {2, 2}, 2,
               [&] { label(ctx, text, kFutura, size, color, align, box); });
}

// A player cell's line: one line fitted to its box, never wrapped onto the next line.
void shadowedLine(GraphicsContext& ctx, double shadowScale, StyleKitText text, double size,
                  const Color& color, Align align, const Box& box) {
    withShadow(ctx, shadowScale, Color::black(), {2, 2}, 2,
               [&] { fittedLabel(ctx, text, kFutura, size, color, align, box); });
}

// The avatar clipped to its rounded outline and ringed in black, scaled about `pivot`.
void drawAvatar(GraphicsContext& ctx, const platform::Image& avatar, Pt pivot, double scale,
                const Box& outline, double radius) {
    save(ctx);
    ctx.translate(pivot.x, pivot.y);
    ctx.scale(scale, scale);
    const platform::Path ring = platform::Path::roundedRect(rect(outline), radius);
    image(ctx, avatar, ring, {outline.x, outline.y});
    Stroke s;
    s.width = 3;
    s.bevel = true;
    strokePath(ctx, ring, Color::black(), s);
    restore(ctx);
}

// A picture in a clip under a local translation, scale and alpha.
void placedImage(GraphicsContext& ctx, const platform::Image& picture, Pt at, double sx, double sy,
                 double alpha, const Box& clip, Pt origin) {
    save(ctx);
    ctx.translate(at.x, at.y);
    ctx.scale(sx, sy);
    ctx.setAlpha(alpha);
    image(ctx, picture, platform::Path::rect(rect(clip)), origin);
    restore(ctx);
}

// Opacities outside 0..1 (or NaN) from a caller are held to the nearest meaningful value.
double unit(double v) {
    return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}

}  // namespace

// --- Score panels.

void StyleKitMenu::drawScoreMenuWithFrame(const Rect& frame, Behavior resizing, StyleKitText scoreText) {
    DrawingFrame f(frame, resizing, 424, 88);
    if (!f) {
        return;
    }
    const platform::Gradient gold = gradient2(kCrownLight, kCrownDeep);
    drawCrownEmblem(f.ctx(), gold);
    label(f.ctx(), scoreText, kArialBold, 64, Color::white(), Align::Right, {0, 0, 303, 88});
}

void StyleKitMenu::drawScoreMenuWithScoreText(StyleKitText scoreText) {
    drawScoreMenuWithFrame({0, 0, 424, 88}, Behavior::Stretch, scoreText);
}

void StyleKitMenu::drawScoreMenuMinuteWithFrame(const Rect& frame, Behavior resizing, StyleKitText scoreText,
                                                StyleKitText levelText) {
    DrawingFrame f(frame, resizing, 424, 88);
    if (!f) {
        return;
    }
    const platform::Gradient gold = gradient2(kCrownLight, kCrownDeep);
    drawCrownEmblem(f.ctx(), gold);
    label(f.ctx(), scoreText, kArialBold, 40, Color::white(), Align::Right, {0, 0, 303, 44});
    label(f.ctx(), levelText, kArialBold, 36, kPaleYellow, Align::Centre, {0, 41, 303, 44});
}

void StyleKitMenu::drawScoreMenuMinuteWithScoreTextLevelText(StyleKitText scoreText, StyleKitText levelText) {
    drawScoreMenuMinuteWithFrame({0, 0, 424, 88}, Behavior::Stretch, scoreText, levelText);
}

void StyleKitMenu::drawChallengeMenuWithFrame(const Rect& frame, Behavior resizing,
                                              const Color& challengeTextColor, const Color& moveTextColor,
                                              StyleKitText challengeScore, StyleKitText challengeMoves) {
    DrawingFrame f(frame, resizing, 424, 88);
    if (!f) {
        return;
    }
    const platform::Gradient gold = gradient2(kCrownLight, kCrownDeep);
    drawCrownEmblem(f.ctx(), gold);
    challengeLabels(f.ctx(), challengeTextColor, moveTextColor, challengeScore, challengeMoves);
}

void StyleKitMenu::drawChallengeMenuWithChallengeTextColor(const Color& challengeTextColor,
                                                           const Color& moveTextColor,
                                                           StyleKitText challengeScore,
                                                           StyleKitText challengeMoves) {
    drawChallengeMenuWithFrame({0, 0, 424, 88}, Behavior::Stretch, challengeTextColor, moveTextColor,
                               challengeScore, challengeMoves);
}

void StyleKitMenu::drawBankMenuWithFrame(const Rect& frame, Behavior resizing, StyleKitText scoreText) {
    DrawingFrame f(frame, resizing, 424, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    label(ctx, "bank", kArialBold, 34, Color::lightGray(), Align::Centre, {282, 58, 152, 27});
    // The amount ends a little before the suits (at 292 it touched the club), and a long one
    // shrinks rather than wraps.
    fittedLabel(ctx, scoreText, kArialBold, 44, Color::white(), Align::Right, {0, 0, 282, 88});
    fill(ctx, clubPolygon({292, 14.16, 31.82, 36.59}), kSuitGray);
    fill(ctx, heartPolygon({323.81, 16.41, 34.04, 33.59}), kSuitRed);
    fill(ctx, spadePolygon({357.85, 13.23, 30.23, 36.77}), kSuitGray);
    fill(ctx, diamond({388.62, 10.75, 35.64, 38.32}), kSuitRed);
}

void StyleKitMenu::drawBankMenuWithScoreText(StyleKitText scoreText) {
    drawBankMenuWithFrame({0, 0, 424, 88}, Behavior::Stretch, scoreText);
}

void StyleKitMenu::drawScoreMenuPhoneWithFrame(const Rect& frame, Behavior resizing, StyleKitText scoreText) {
    DrawingFrame f(frame, resizing, 316, 88);
    if (!f) {
        return;
    }
    label(f.ctx(), scoreText, kArialBold, 64, Color::white(), Align::Right, {0, 0, 316, 88});
}

void StyleKitMenu::drawScoreMenuPhoneWithScoreText(StyleKitText scoreText) {
    drawScoreMenuPhoneWithFrame({0, 0, 316, 88}, Behavior::Stretch, scoreText);
}

void StyleKitMenu::drawScoreMenuMinutePhoneWithFrame(const Rect& frame, Behavior resizing,
                                                     StyleKitText scoreText, StyleKitText levelText) {
    DrawingFrame f(frame, resizing, 316, 88);
    if (!f) {
        return;
    }
    label(f.ctx(), scoreText, kArialBold, 40, Color::white(), Align::Right, {0, 0, 316, 44});
    label(f.ctx(), levelText, kArialBold, 36, kPaleYellow, Align::Centre, {0, 44, 316, 44});
}

void StyleKitMenu::drawScoreMenuMinutePhoneWithScoreTextLevelText(StyleKitText scoreText,
                                                                  StyleKitText levelText) {
    drawScoreMenuMinutePhoneWithFrame({0, 0, 316, 88}, Behavior::Stretch, scoreText, levelText);
}

void StyleKitMenu::drawChallengeMenuPhoneWithFrame(const Rect& frame, Behavior resizing,
                                                   const Color& challengeTextColor,
                                                   const Color& moveTextColor, StyleKitText challengeScore,
                                                   StyleKitText challengeMoves) {
    DrawingFrame f(frame, resizing, 316, 88);
    if (!f) {
        return;
    }
    challengeLabels(f.ctx(), challengeTextColor, moveTextColor, challengeScore, challengeMoves);
}

void StyleKitMenu::drawChallengeMenuPhoneWithChallengeTextColor(const Color& challengeTextColor,
                                                                const Color& moveTextColor,
                                                                StyleKitText challengeScore,
                                                                StyleKitText challengeMoves) {
    drawChallengeMenuPhoneWithFrame({0, 0, 316, 88}, Behavior::Stretch, challengeTextColor, moveTextColor,
                                    challengeScore, challengeMoves);
}

void StyleKitMenu::drawBankMenuPhoneWithFrame(const Rect& frame, Behavior resizing, StyleKitText scoreText) {
    DrawingFrame f(frame, resizing, 316, 88);
    if (!f) {
        return;
    }
    fittedLabel(f.ctx(), scoreText, kArialBold, 48, Color::white(), Align::Right, {0, 0, 316, 88});
}

void StyleKitMenu::drawBankMenuPhoneWithScoreText(StyleKitText scoreText) {
    drawBankMenuPhoneWithFrame({0, 0, 316, 88}, Behavior::Stretch, scoreText);
}

// --- Player cells.

void StyleKitMenu::drawPlayerCellWithFrame(const Rect& frame, Behavior resizing, const PlayerCell& p) {
    DrawingFrame f(frame, resizing, 379, 229);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const double k = f.shadowScale();
    placedImage(ctx, p.backboard, {0, 0}, 1, 1, unit(p.boardOpacity), {36.5, 32, 263, 154}, {37, 32});
    drawAvatar(ctx, p.avatar, {68, 64}, p.frameScale, {-64, -64, 128, 128}, 44);
    placedImage(ctx, p.blinds, {39, 134.4}, 1.3, 1.3, unit(p.blindsOpacity), {0, 0, 32, 32}, {0, 0});
    // The texts are fitted to their boxes: our fonts are wider than the ones the boxes were made for.
    shadowedLine(ctx, k, p.name, 30, Color::white(), Align::Left, {139, 74, 150, 42});
    shadowedLine(ctx, k, p.status, 30, {0.999, 0.986, 0, 1}, Align::Left, {139, 32, 240, 42});
    shadowedLine(ctx, k, p.yellowMoney, 30, p.yellowMoneyColor, Align::Left, {139, 123, 144, 42});
    // The badge and its text fade together, with no double darkening where they overlap.
    group(ctx, unit(p.resultsOpacity), [&] {
        placedImage(ctx, p.result, {53, 178}, 1.2, 1, 1, {0, 0, 192, 48}, {0, 0});
        shadowedLabel(ctx, k, p.resultsMoney, 30, Color::white(), Align::Right, {77, 178, 183, 42});
    });
}

void StyleKitMenu::drawPlayerCellWithYellowMoneyColor(const PlayerCell& cell) {
    drawPlayerCellWithFrame({0, 0, 379, 229}, Behavior::Stretch, cell);
}

void StyleKitMenu::drawPlayerCellPhoneWithFrame(const Rect& frame, Behavior resizing, const PlayerCell& p) {
    DrawingFrame f(frame, resizing, 190, 142);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const double k = f.shadowScale();
    // The phone cell shows no result badge, only its money, under everything else.
    group(ctx, unit(p.resultsOpacity), [&] {
        shadowedLabel(ctx, k, p.resultsMoney, 4, Color::white(), Align::Centre, {41, 57, 42, 7});
    });
    save(ctx);
    ctx.setAlpha(unit(p.boardOpacity));
    image(ctx, p.backboard, platform::Path::roundedRect({30, 10, 64, 64}, 6), {30, 10});
    restore(ctx);
    // Scaled about (100.5, 65.5), not about the circle's centre, as the cell is laid out.
    drawAvatar(ctx, p.avatar, {100.5, 65.5}, p.frameScale, {-64, -64, 48, 48}, 24);
    // The seat's mark stands beside the avatar on the side away from its hole cards, which the
    // table deals to the seat's right (as the tablet cell's mark stands below its avatar's left).
    placedImage(ctx, p.blinds, {15.7, 15.7}, 1.3, 1.3, unit(p.blindsOpacity), {0, 0, 16, 21}, {-8, -5});
    // The name stands on the felt beside the seat's hole cards, where its own first card or a
    // neighbour's second one lies under it: white on a card's face it could not be read, so it
    // stands on a plate of its own, as the tablet's name stands on the seat's board.
    const Box nameBox{12, 39, 96, 18};
    if (p.name && !p.name->empty()) {
        const FittedText fitted = fitTextToWidth(*p.name, kFutura, 16, nameBox.w);
        const double w = std::min(nameBox.w, textLineWidth(fitted.text, kFutura, fitted.size)) + 6;
        const double h = 0.9 * fitted.size + 2;
        const double midY = nameBox.y + nameBox.h / 2;
        const platform::Rect plate{nameBox.x + (nameBox.w - w) / 2, midY - h / 2, w, h};
        ctx.setFillColor(kNamePlate);
        ctx.fillPath(platform::Path::roundedRect(plate, 3));
    }
    shadowedLine(ctx, k, p.name, 16, Color::white(), Align::Centre, nameBox);
    shadowedLine(ctx, k, p.status, 16, {0.999, 0.986, 0, 1}, Align::Centre, {-15, 0, 153, 19});
    shadowedLine(ctx, k, p.yellowMoney, 16, p.yellowMoneyColor, Align::Centre, {3, 56, 117, 18});
}

void StyleKitMenu::drawPlayerCellPhoneWithYellowMoneyColor(const PlayerCell& cell) {
    drawPlayerCellPhoneWithFrame({0, 0, 190, 142}, Behavior::Stretch, cell);
}

// --- Speech bubble and card-count badge.

void StyleKitMenu::drawSpeechbubbleWithFrame(const Rect& frame, Behavior resizing, StyleKitText bubbleText) {
    DrawingFrame f(frame, resizing, 225, 104);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    // The picture is squeezed to 0.6 of its height and drawn at its own width.
    placedImage(ctx, imageNamed("speechBubble.png"), {10, -2.2}, 1, 0.6, 1, {0, 0, 200, 177}, {0, 1});
    label(ctx, bubbleText, kFutura, 28, Color::black(), Align::Centre, {18, 11, 184, 104});
}

void StyleKitMenu::drawSpeechbubbleWithBubbleText(StyleKitText bubbleText) {
    drawSpeechbubbleWithFrame({0, 0, 225, 104}, Behavior::Stretch, bubbleText);
}

void StyleKitMenu::drawCardCountWithFrame(const Rect& frame, Behavior resizing, StyleKitText countText,
                                          double countWidth) {
    DrawingFrame f(frame, resizing, 242, 180);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    // A width that is not a finite, non-negative number has no badge to draw; the number still is.
    if (std::isfinite(countWidth) && countWidth >= 0) {
        save(ctx);
        ctx.translate((170 - countWidth) / 2 + 135, 89);
        const platform::Path badge = platform::Path::roundedRect({-99, -85, countWidth, 170}, 56);
        ctx.setFillColor({0.3, 0.447, 0.831, 1});
        ctx.fillPath(badge);
        Stroke rim;
        rim.width = 5;
        strokePath(ctx, badge, {1, 1, 1, 1}, rim);
        restore(ctx);
    }
    label(ctx, countText, kArialBold, 96, {1, 0.98, 0.98, 1}, Align::Centre, {30, 29, 180, 120});
}

void StyleKitMenu::drawCardCountWithCountText(StyleKitText countText, double countWidth) {
    drawCardCountWithFrame({0, 0, 242, 180}, Behavior::Stretch, countText, countWidth);
}

double cardCountWidthFor(std::string_view countText) {
    // Characters, not bytes: continuation bytes of UTF-8 are not counted.
    const auto chars = std::count_if(countText.begin(), countText.end(),
                                     [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    return chars == 3 ? 190 : 170;
}

bool speechBubbleShows(StyleKitText bubbleText) {
    return !(bubbleText && *bubbleText == "Hello");
}

ScorePanel scorePanelFor(const ScorePanelState& s) {
    const bool tablet = s.pad || s.portrait;
    if (s.scoreType == '$') {
        return tablet ? ScorePanel::Bank : ScorePanel::BankPhone;
    }
    if (s.scoreType != 's' || !s.hasScoreText) {
        return ScorePanel::None;
    }
    if (s.challenge) {
        return tablet ? ScorePanel::Challenge : ScorePanel::ChallengePhone;
    }
    if (s.gameNumber == 82) {
        return tablet ? ScorePanel::ScoreMinute : ScorePanel::ScoreMinutePhone;
    }
    return tablet ? ScorePanel::Score : ScorePanel::ScorePhone;
}

const platform::Color& challengeScoreColor(long long score, long long targetScore) {
    return score > targetScore ? StyleKitMenu::bulbGColor() : StyleKitMenu::bulbRColor();
}

const platform::Color& challengeMovesColor(long long moves, long long targetMoves) {
    return moves < targetMoves ? StyleKitMenu::bulbGColor() : StyleKitMenu::bulbRColor();
}
