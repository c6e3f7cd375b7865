// Pictures of the table's menus: dialog banners, menu-bar strips, side-menu rows and
// option toggles, alert panels and buttons, and the daily slot machine's reels and buttons.
// Stretchable pictures (alert panels, buttons) keep their caps plain so they stretch well.
#include <cmath>
#include <string>

#include "tools/resgen/Canvas.h"
#include "tools/resgen/Families.h"
#include "tools/resgen/Widgets.h"

namespace resgen {

namespace {

// Draws the menu pictures and the slot machine's artwork from a few templates: ribbon banner, bar
// strip, list row, alert panel, reel strip and pay table, with the buttons coming from the widget
// functions. generateMenus holds the tables of file names, sizes, texts and colours and feeds them
// to these templates, each of which paints on its own canvas, saves it and reports success. The
// reel strips and the pay table both draw through drawSymbol, so the numbers in their tables mean
// the same pictures.
bool banner(const std::filesystem::path& file, int w, int h, const std::string& text, const Color& color) {
    auto ctx = makeCanvas(w, h);
    // The band leaves 6 pixels above it and 10 below, where its shadow and the lower edge of the
    // ribbon ends need the room.
    const Rect r{6, 6, w - 12.0, h - 16.0};
    // Ribbon ends behind the band.
    for (int side = 0; side < 2; ++side) {
        Path tail;
        const double x = side == 0 ? 0 : w;
        // The right end is the left one mirrored: x starts at the other edge and each step inwards
        // changes sign.
        const double dir = side == 0 ? 1 : -1;
        tail.moveTo({x, r.y() + 18});
        tail.addLineTo({x + dir * 48, r.y() + 18});
        // The ends reach 48 pixels inwards while the band starts at 30, so 18 pixels of each are
        // hidden behind it and no gap can open.
        tail.addLineTo({x + dir * 48, r.maxY() + 8});
        tail.addLineTo({x, r.maxY() + 8});
        // The notch sits halfway down the end: its top is 18 below the band's top and its bottom 8
        // below the band's bottom, and (18 + 8) / 2 = 13. For a height of 120 that is 71, midway
        // between 24 and 118.
        tail.addLineTo({x + dir * 16, (r.y() + r.maxY()) / 2 + 13});
        tail.close();
        ctx->setFillColor(mix(color, Color::black(), 0.35));
        ctx->fillPath(tail);
    }
    const Path band = Path::roundedRect(r.insetBy(24, 0), 12);
    ctx->setShadow({0, 3}, 6, Color::rgba(0, 0, 0, 0.45));
    // A plain fill first, only to cast the shadow. The gradient goes on top under a clip, after
    // the shadow is cleared.
    ctx->setFillColor(color);
    ctx->fillPath(band);
    ctx->clearShadow();
    ctx->save();
    ctx->clipToPath(band);
    fillLinear(*ctx, r, mix(color, Color::white(), 0.3), mix(color, Color::black(), 0.2));
    ctx->restore();
    ctx->setStrokeColor(Color::rgba(1, 0.86, 0.45));
    ctx->setLineWidth(3);
    ctx->strokePath(Path::roundedRect(r.insetBy(30, 6), 8));
    ctx->setShadow({0, 2}, 3, Color::rgba(0, 0, 0, 0.6));
    // The text size follows the height alone: about 41 for the 120 pixel banners and 20 for the 60
    // pixel ones. A long text in a narrow banner needs a look at the result.
    drawCentredText(*ctx, text, {w / 2.0, r.midY()}, "LiberationSans-Bold", h * 0.34, Color::white());
    return save(*ctx, file);
}

bool strip(const std::filesystem::path& file, int w, int h, const Color& top, const Color& bottom,
           bool lineAtTop) {
    auto ctx = makeCanvas(w, h);
    fillLinear(*ctx, {0, 0, double(w), double(h)}, top, bottom);
    tileImage(*ctx, noiseTile(64, 0.06, 41), {0, 0, double(w), double(h)});
    ctx->setFillColor(Color::rgba(1, 1, 1, 0.25));
    ctx->fillRect({0, lineAtTop ? 0.0 : h - 2.0, double(w), 2});
    return save(*ctx, file);
}

// The plain and the ticked row are made with the same colour, so they differ in the tick alone and
// can be exchanged without the row seeming to change.
bool listRow(const std::filesystem::path& file, const Color& color, bool tick) {
    const int w = 480, h = 40;
    auto ctx = makeCanvas(w, h);
    const Path p = Path::roundedRect({1, 1, w - 2.0, h - 2.0}, 8);
    ctx->save();
    ctx->clipToPath(p);
    fillLinear(*ctx, {0, 0, double(w), double(h)}, mix(color, Color::white(), 0.2),
               mix(color, Color::black(), 0.25));
    ctx->restore();
    ctx->setStrokeColor(Color::rgba(1, 1, 1, 0.35));
    ctx->setLineWidth(1.5);
    ctx->strokePath(p);
    if (tick) {
        Path t;
        // Measured from the right edge, which leaves the left part of the row free.
        t.moveTo({w - 34.0, 20});
        t.addLineTo({w - 26.0, 29});
        t.addLineTo({w - 12.0, 10});
        platform::LineStyle ls;
        ls.width = 5;
        ls.cap = platform::LineCap::Round;
        ls.join = platform::LineJoin::Round;
        ctx->setStrokeColor(Color::rgba(1.0, 0.85, 0.25));
        ctx->strokePath(t, ls);
    }
    return save(*ctx, file);
}

// Portrait and landscape alert panels: a dark glass panel with a lighter title band in the
// top 38 pixels (the fixed cap) and a plain body below that stretches.
bool alertPanel(const std::filesystem::path& file, int w, int h, double titleBand) {
    auto ctx = makeCanvas(w, h);
    const Path p = Path::roundedRect({2, 2, w - 4.0, h - 4.0}, 14);
    ctx->save();
    ctx->clipToPath(p);
    fillLinear(*ctx, {0, 0, double(w), double(h)}, Color::rgba(0.10, 0.16, 0.30, 0.94),
               Color::rgba(0.04, 0.07, 0.15, 0.94));
    // The title band is a white veil over the dark glass, fading from 0.22 to 0.05. It is drawn
    // under the same clip, so it follows the rounded top corners.
    fillLinear(*ctx, {0, 0, double(w), titleBand}, Color::rgba(1, 1, 1, 0.22), Color::rgba(1, 1, 1, 0.05));
    ctx->restore();
    // Stroked after the clip is lifted; inside it the outer half of the 3 pixel line would be cut
    // away.
    ctx->setStrokeColor(Color::rgba(1, 1, 1, 0.8));
    ctx->setLineWidth(3);
    ctx->strokePath(p);
    return save(*ctx, file);
}

// Reel symbols: 0 bar, 1 seven, 2 cherries, 3 bell, 4 lemon (the pay table's order).
void drawSymbol(GraphicsContext& ctx, int symbol, Point c) {
    // Everything is placed relative to c, so the same code serves the reels at full size and the
    // pay table at half size. A number outside 0 to 3 ends in the default case and gives the
    // lemon.
    switch (symbol) {
        case 0:
            for (int i = 0; i < 2; ++i) {
                const Rect bar{c.x - 30, c.y - 24 + i * 26, 60, 20};
                ctx.setFillColor(Color::rgba(0.1, 0.1, 0.12));
                ctx.fillPath(Path::roundedRect(bar, 4));
                drawCentredText(ctx, "BAR", {c.x, bar.midY()}, "LiberationSans-Bold", 14,
                                Color::rgba(1, 0.85, 0.3));
            }
            break;
        case 1:
            ctx.setShadow({0, 2}, 2, Color::rgba(0, 0, 0, 0.5));
            drawCentredText(ctx, "7", c, "LiberationSerif-Bold", 66, Color::rgba(0.85, 0.08, 0.10));
            // Symbols are drawn one after another on the same context, so a shadow left set here
            // would fall behind the next one as well.
            ctx.clearShadow();
            break;
        case 2:
            ctx.setStrokeColor(Color::rgba(0.2, 0.5, 0.15));
            ctx.setLineWidth(3);
            {
                // The braces keep this variable in a scope of its own: C++ does not let a jump to
                // a later case label pass its initialisation. The bell's case has them for the
                // same reason.
                Path stems;
                stems.moveTo({c.x - 12, c.y + 8});
                stems.addQuadCurveTo({c.x + 6, c.y - 26}, {c.x - 8, c.y - 16});
                stems.moveTo({c.x + 14, c.y + 10});
                stems.addQuadCurveTo({c.x + 6, c.y - 26}, {c.x + 14, c.y - 10});
                ctx.strokePath(stems);
            }
            // Painted after the stems, so the fruit covers their lower ends. Both stems meet at
            // the same point above, 6 pixels right of the centre.
            ctx.setFillColor(Color::rgba(0.82, 0.05, 0.15));
            ctx.fillEllipse({c.x - 28, c.y, 30, 30});
            ctx.fillEllipse({c.x, c.y + 2, 30, 30});
            ctx.setFillColor(Color::rgba(1, 1, 1, 0.5));
            ctx.fillEllipse({c.x - 20, c.y + 6, 8, 8});
            ctx.fillEllipse({c.x + 8, c.y + 8, 8, 8});
            break;
        case 3: {
            Path bell;
            bell.moveTo({c.x - 28, c.y + 18});
            // Two mirrored curves meet at the top. The control points beside the meeting point
            // share its height, which makes the crown round instead of pointed.
            bell.addCurveTo({c.x, c.y - 28}, {c.x - 20, c.y + 6}, {c.x - 22, c.y - 28});
            bell.addCurveTo({c.x + 28, c.y + 18}, {c.x + 22, c.y - 28}, {c.x + 20, c.y + 6});
            bell.close();
            ctx.setFillColor(Color::rgba(0.98, 0.78, 0.15));
            ctx.fillPath(bell);
            ctx.setFillColor(Color::rgba(0.75, 0.52, 0.05));
            ctx.fillEllipse({c.x - 7, c.y + 14, 14, 14});
            // The rim covers the straight lower edge of the bell at c.y + 18 and the top of the
            // clapper.
            ctx.fillPath(Path::roundedRect({c.x - 30, c.y + 14, 60, 6}, 3));
            break;
        }
        default:
            ctx.setFillColor(Color::rgba(0.98, 0.92, 0.20));
            ctx.fillEllipse({c.x - 30, c.y - 20, 60, 42});
            ctx.setFillColor(Color::rgba(1, 1, 1, 0.4));
            ctx.fillEllipse({c.x - 18, c.y - 12, 16, 10});
            ctx.setFillColor(Color::rgba(0.3, 0.6, 0.15));
            ctx.fillEllipse({c.x + 18, c.y - 26, 18, 10});
            break;
    }
}

// A reel strip: rows 78 pixels apart (the reel's geometry), rows cycling through the
// reel's five symbols, long enough for every offset the spin uses (0 to 560 plus the
// window). Blurred strips smear each symbol along the direction of travel.
bool reelStrip(const std::filesystem::path& file, const int order[5], bool blurred) {
    // Eleven rows make 858 pixels. The largest offset of 560 plus a window of three rows, 234
    // pixels, ends at 794 and so stays on the strip. A change to the row height or the spin's
    // range needs this sum done again.
    constexpr int kRow = 78, kRows = 11, kWidth = 96;
    auto ctx = makeCanvas(kWidth, kRow * kRows);
    fillLinear(*ctx, {0, 0, double(kWidth), double(kRow * kRows)}, Color::rgba(0.98, 0.97, 0.93),
               Color::rgba(0.92, 0.90, 0.85));
    for (int k = 0; k < kRows; ++k) {
        const Point c{kWidth / 2.0, k * kRow + kRow / 2.0};
        if (blurred) {
            // Thirteen faint copies, from 24 pixels above to 24 below. Where all of them overlap
            // they add up to about 90 percent cover (1 - 0.84^13), and towards the ends of the
            // smear they thin out.
            ctx->setAlpha(0.16);
            for (int d = -24; d <= 24; d += 4)
                drawSymbol(*ctx, order[k % 5], {c.x, c.y + d});
            // Back to full opacity, or the row line and the rows that follow would be drawn faint
            // too.
            ctx->setAlpha(1);
        } else {
            drawSymbol(*ctx, order[k % 5], c);
        }
        ctx->setFillColor(Color::rgba(0, 0, 0, 0.12));
        ctx->fillRect({0, double(k * kRow), double(kWidth), 1});
    }
    return save(*ctx, file);
}

// The slot machine's pay table, over the reels until the first spin: three of a symbol and what
// they pay, best first.
bool payTable(const std::filesystem::path& file) {
    // The size of three reels side by side, 3 * 96, by three rows, 3 * 78, so the table covers the
    // whole window.
    constexpr int kWidth = 288, kHeight = 234;
    auto ctx = makeCanvas(kWidth, kHeight);
    fillLinear(*ctx, {0, 0, double(kWidth), double(kHeight)}, Color::rgba(0.10, 0.06, 0.20),
               Color::rgba(0.04, 0.02, 0.10));
    drawCentredText(*ctx, "THREE IN A ROW PAY", {kWidth / 2.0, 14}, "LiberationSans-Bold", 14,
                    Color::rgba(1, 0.85, 0.3));
    // Symbol number for drawSymbol and the pay shown beside it. The rows are drawn in this order,
    // so it has to be kept sorted by hand.
    const std::pair<int, const char*> rows[] = {{1, "200"}, {0, "150"}, {3, "100"}, {2, "50"}, {4, "25"}};
    for (int k = 0; k < 5; ++k) {
        // Five rows of 41 pixels below the heading: the last starts at 192 and ends at 233, just
        // inside the height of 234.
        const double y = 28 + k * 41.0;
        for (int n = 0; n < 3; ++n) {
            ctx->save();
            // Moves the origin to the symbol's centre before scaling, so the symbol can be drawn
            // at {0, 0} and shrinks about its own middle. At half size a symbol is about 30 wide,
            // which fits the 44 pixel spacing.
            ctx->translate(28 + n * 44.0, y + 20);
            ctx->scale(0.5, 0.5);
            drawSymbol(*ctx, rows[k].first, {0, 0});
            ctx->restore();
        }
        drawCentredText(*ctx, std::string("x ") + rows[k].second, {220, y + 20}, "LiberationSans-Bold", 24,
                        Color::white());
    }
    return save(*ctx, file);
}

}  // namespace

bool generateMenus(const std::filesystem::path& out) {
    // Collects the results; one failed picture makes the return value false but does not stop the
    // others from being drawn.
    bool ok = true;
    const Color red = Color::rgba(0.72, 0.10, 0.12), blue = Color::rgba(0.12, 0.32, 0.68),
                green = Color::rgba(0.10, 0.50, 0.25), purple = Color::rgba(0.42, 0.16, 0.60),
                gold = Color::rgba(0.78, 0.55, 0.10);
    ok = banner(out / "banner_3.png", 512, 120, "Message of the Day", blue) && ok;
    ok = banner(out / "banner_9.png", 512, 120, "Statistics", green) && ok;
    ok = banner(out / "banner_15.png", 512, 120, "New Game?", green) && ok;
    ok = banner(out / "banner_16.png", 512, 120, "Restart Deal?", red) && ok;
    ok = banner(out / "banner_18.png", 512, 120, "Leave Challenge?", purple) && ok;
    ok = banner(out / "banner_21.png", 512, 120, "Your Privacy", blue) && ok;
    ok = banner(out / "banner_25.png", 512, 120, "Out of Chips!", gold) && ok;
    ok = banner(out / "ip_gp1b.png", 480, 60, "More Games", blue) && ok;
    ok = banner(out / "ip_gp2b.png", 480, 60, "Even More Games", purple) && ok;

    ok = strip(out / "ip_back.png", 1024, 50, Color::rgba(0.16, 0.18, 0.22), Color::rgba(0.05, 0.06, 0.08),
               true) &&
         ok;
    ok = strip(out / "ip_back_top.png", 1024, 50, Color::rgba(0.05, 0.06, 0.08),
               Color::rgba(0.16, 0.18, 0.22), false) &&
         ok;
    // Slightly see-through, unlike the other strips: its colours have alpha 0.9 and 0.95.
    ok = strip(out / "ip_grad.png", 1024, 48, Color::rgba(0.10, 0.14, 0.24, 0.9),
               Color::rgba(0.02, 0.04, 0.08, 0.95), true) &&
         ok;
    ok = strip(out / "ip_deback2.png", 620, 56, Color::rgba(0.20, 0.32, 0.56), Color::rgba(0.08, 0.14, 0.30),
               true) &&
         ok;

    ok = listRow(out / "background_list_01.png", Color::rgba(0.16, 0.22, 0.34), false) && ok;
    ok = listRow(out / "background_list_01_tick.png", Color::rgba(0.16, 0.22, 0.34), true) && ok;
    ok = listRow(out / "menu_gback.png", Color::rgba(0.10, 0.52, 0.26), false) && ok;
    ok = listRow(out / "menu_gback_tick.png", Color::rgba(0.10, 0.52, 0.26), true) && ok;

    // Option toggles: each picture shows what a tap does next.
    struct Toggle {
        const char* file;
        // Drawn into the picture itself, so a new wording means generating the file again.
        const char* label;
        Icon icon;
        Color color;
    };
    // Green marks the pictures that switch something on and red those that switch it off. Apart
    // from sound, both of a pair use the same icon, so colour and label tell them apart.
    const Toggle toggles[] = {
        {"ip_enable_sound.png", "Sound On", Icon::SoundOn, green},
        {"ip_mute_sound.png", "Mute", Icon::SoundOff, red},
        {"ip_enable_score.png", "Score On", Icon::Score, green},
        {"ip_disable_score.png", "Score Off", Icon::Score, red},
        {"ip_hints_on.png", "Hints On", Icon::Hint, green},
        {"ip_hints_off.png", "Hints Off", Icon::Hint, red},
        {"ip_badges_on.png", "Badges On", Icon::Badge, green},
        {"ip_badges_off.png", "Badges Off", Icon::Badge, red},
        {"ip_right.png", "Right Hand", Icon::Right, blue},
        {"ip_left.png", "Left Hand", Icon::Left, blue},
        {"ip_reset.png", "Reset", Icon::Reset, purple},
        {"ip_resetstats.png", "Reset Stats", Icon::Reset, red},
        {"ip_resetcash.png", "Reset Cash", Icon::Coin, gold},
    };
    for (const Toggle& t : toggles)
        ok = iconButton(out / t.file, 176, 88, t.label, t.icon, t.color) && ok;
    ok = roundButton(out / "ip_close.png", 88, Icon::Close, red) && ok;

    // The last argument is the height of the title band: 38 for both alert windows, 30 for the
    // action sheet.
    ok = alertPanel(out / "alert-window.png", 300, 200, 38) && ok;
    ok = alertPanel(out / "alert-window-landscape.png", 460, 160, 38) && ok;
    ok = alertPanel(out / "action-sheet-panel.png", 320, 120, 30) && ok;
    // The first part goes into the file names, as in alert-gray-button.png, so renaming a colour
    // here renames two files.
    const std::pair<const char*, Color> buttonColours[] = {{"gray", Color::rgba(0.55, 0.58, 0.64)},
                                                           {"black", Color::rgba(0.12, 0.13, 0.16)},
                                                           {"red", Color::rgba(0.78, 0.12, 0.12)}};
    for (const auto& [name, colour] : buttonColours) {
        ok = plainButton(out / ("alert-" + std::string(name) + "-button.png"), 61, 44, colour) && ok;
        ok = plainButton(out / ("action-" + std::string(name) + "-button.png"), 61, 45, colour) && ok;
    }

    // The reels: the symbol of each row, by reel.
    const int reels[3][5] = {{0, 1, 2, 3, 4}, {1, 0, 3, 4, 2}, {3, 0, 2, 4, 1}};
    for (int i = 0; i < 3; ++i) {
        // The sharp and the blurred strip come from the same order and the same geometry, so one
        // can replace the other at any offset with the symbols still in place.
        ok = reelStrip(out / numbered("b", i, ".png"), reels[i], false) && ok;
        ok = reelStrip(out / numbered("b", i, "a.png"), reels[i], true) && ok;
    }
    // Four states of one button, all 240 by 100, so that changing the state does not move
    // anything.
    ok = iconButton(out / "spin_on.png", 240, 100, "SPIN", Icon::Spin, green) && ok;
    ok = iconButton(out / "spin_2.png", 240, 100, "2 LEFT", Icon::Spin, blue) && ok;
    ok = iconButton(out / "spin_1.png", 240, 100, "1 LEFT", Icon::Spin, purple) && ok;
    ok =
        iconButton(out / "spin_off.png", 240, 100, "NO SPINS", Icon::None, Color::rgba(0.4, 0.4, 0.42)) && ok;
    ok = payTable(out / "spin_scores.png") && ok;
    ok = iconButton(out / "spin_hold.png", 80, 36, "HOLD", Icon::None, Color::rgba(0.35, 0.35, 0.38)) && ok;
    ok = iconButton(out / "spin_held.png", 80, 36, "HELD", Icon::None, Color::rgba(0.85, 0.55, 0.05)) && ok;
    ok = iconButton(out / "spin_return.png", 200, 36, "Daily Spin", Icon::Coin, purple) && ok;
    return ok;
}

}  // namespace resgen
