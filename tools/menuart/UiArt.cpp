/*
 * Draws the menus' controls from vector shapes and hands them to a Sheet under their frame names.
 * Each picture helper makes its own canvas and returns a finished image, so no drawing state
 * passes from one to the next. glossy supplies the shared body of buttons, ribbons, check boxes,
 * tabs and goal marks, while addUiElements chooses the sizes, captions and colours. Captions are
 * painted into the pictures, and y grows downwards throughout.
 */
#include "tools/menuart/UiArt.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/resgen/Canvas.h"

namespace menuart {

using resgen::Color;
using resgen::GraphicsContext;
using resgen::Path;
using resgen::Point;
using resgen::Rect;

namespace {

constexpr const char* kBold = "LiberationSans-Bold";
const Color kGold = Color::rgba(0.98, 0.78, 0.25);
const Color kNavy = Color::rgba(0.08, 0.13, 0.30);

// A glossy rounded body: a vertical gradient, a light upper sheen and a dark rim.
void glossy(GraphicsContext& ctx, const Rect& r, double radius, const Color& color) {
    const Path body = Path::roundedRect(r, radius);
    // This flat fill is there to cast the shadow. The restore after it drops the shadow again, so
    // the gradient and the sheen cast none of their own.
    ctx.save();
    ctx.setShadow({0, 3}, 5, Color::rgba(0, 0, 0, 0.45));
    ctx.setFillColor(color);
    ctx.fillPath(body);
    ctx.restore();
    // The clip holds the rectangular gradient inside the rounded corners. It has to be gone before
    // the rim is stroked.
    ctx.save();
    ctx.clipToPath(body);
    resgen::fillLinear(ctx, r, resgen::mix(color, Color::white(), 0.35),
                       resgen::mix(color, Color::black(), 0.25));
    // The sheen starts half a radius in from each side and covers 42% of the height. For a body
    // 292 by 87 with radius 39.5 it is about 252 wide and 37 high.
    const Rect sheen{r.x() + radius * 0.5, r.y() + 3, r.width() - radius, r.height() * 0.42};
    ctx.setFillColor(Color::rgba(1, 1, 1, 0.22));
    ctx.fillPath(Path::roundedRect(sheen, radius * 0.6));
    ctx.restore();
    ctx.setStrokeColor(resgen::mix(color, Color::black(), 0.5));
    ctx.setLineWidth(2.5);
    // The inset is half the line width, so the rim's outer edge falls on the body's edge.
    ctx.strokePath(Path::roundedRect(r.insetBy(1.25, 1.25), radius));
}

// A pressed button differs only in its darker colour. The shape stays the same, so swapping the
// two pictures does not make the button jump.
platform::Image button(int w, int h, const Color& color, bool pressed) {
    auto ctx = resgen::makeCanvas(w, h);
    // The margins are 4 at the sides, 3 above and 6 below, where the shadow falls. A height of 96
    // gives a body of 87 and a radius of about 39.5. Width must be above 8 and height above 9 for
    // a body to remain.
    glossy(*ctx, Rect{4, 3, w - 8.0, h - 9.0}, (h - 9.0) / 2.2,
           pressed ? resgen::mix(color, Color::black(), 0.25) : color);
    return ctx->makeImage();
}

// The folded tails are painted first and the band over them. Each tail runs 60 pixels in from its
// edge while the band starts at 40, so the inner 20 pixels are hidden and no gap shows.
platform::Image ribbon(int w, int h, const std::string& text, const Color& color) {
    auto ctx = resgen::makeCanvas(w, h);
    const Rect band{40, 8, w - 80.0, h - 26.0};
    for (int side = 0; side < 2; ++side) {
        // `dir` mirrors the same outline for the right side.
        const double x = side == 0 ? 0 : w, dir = side == 0 ? 1 : -1;
        Path tail;
        tail.moveTo({x, band.y() + 22});
        tail.addLineTo({x + dir * 60, band.y() + 22});
        tail.addLineTo({x + dir * 60, band.maxY() + 14});
        tail.addLineTo({x, band.maxY() + 14});
        // The notch sits halfway down the tail's outer edge. At height 130 the band spans 8 to 112
        // and the tail 30 to 126, so the notch is at 78.
        tail.addLineTo({x + dir * 20, (band.y() + band.maxY()) / 2 + 18});
        tail.close();
        ctx->setFillColor(resgen::mix(color, Color::black(), 0.4));
        ctx->fillPath(tail);
    }
    glossy(*ctx, band, 14, color);
    // Long captions get a smaller size so they stay inside the band (bold caps are ~0.68 em).
    const double size = std::min(band.height() * 0.44, (band.width() - 40) / (0.68 * text.size()));
    // At 640 by 130 the height allows a size of 45.8, but "LEAVE THE CHALLENGE?" has 20
    // characters, so the width allows only 520 / 13.6 = 38.2 and that is used. The width estimate
    // counts bytes, which equals characters for plain ASCII captions. This dark copy, one pixel
    // right and two down, must come before the white one.
    resgen::drawCentredText(*ctx, text, {w / 2.0 + 1, band.midY() + 2}, kBold, size,
                            Color::rgba(0, 0, 0, 0.45));
    resgen::drawCentredText(*ctx, text, {w / 2.0, band.midY()}, kBold, size, Color::white());
    return ctx->makeImage();
}

// Only a frame is stroked and the middle stays transparent, so what lies beneath remains visible.
// The wide line covers pixels 5 to 13 from the edge, which leaves the outer 5 for the glow.
platform::Image highlight(int w, int h) {
    auto ctx = resgen::makeCanvas(w, h);
    const Rect outer{3, 3, w - 6.0, h - 6.0};
    ctx->setShadow({0, 0}, 6, Color::rgba(1, 0.85, 0.3, 0.9));
    ctx->setStrokeColor(kGold);
    ctx->setLineWidth(8);
    ctx->strokePath(Path::roundedRect(outer.insetBy(6, 6), 14));
    // The glow belongs to the wide line alone; the thin light line along its centre is drawn
    // without it.
    ctx->clearShadow();
    ctx->setStrokeColor(Color::rgba(1, 0.97, 0.8));
    ctx->setLineWidth(2);
    ctx->strokePath(Path::roundedRect(outer.insetBy(6, 6), 14));
    return ctx->makeImage();
}

// Both states share the same canvas and box, so toggling changes the colour and the tick but not
// the position.
platform::Image checkBox(bool on) {
    auto ctx = resgen::makeCanvas(72, 72);
    glossy(*ctx, Rect{6, 6, 60, 60}, 12, on ? Color::rgba(0.20, 0.62, 0.25) : Color::rgba(0.85, 0.86, 0.88));
    if (on) {
        Path tick;
        tick.moveTo({20, 37});
        tick.addLineTo({32, 50});
        tick.addLineTo({54, 22});
        platform::LineStyle style;
        style.width = 8;
        style.cap = platform::LineCap::Round;
        style.join = platform::LineJoin::Round;
        ctx->setStrokeColor(Color::white());
        ctx->strokePath(tick, style);
    }
    return ctx->makeImage();
}

// The two states use one path. The unlit star is translucent white, so it takes on the tone of
// whatever is behind it.
platform::Image star(bool on) {
    auto ctx = resgen::makeCanvas(72, 72);
    const Path p = resgen::starPath({36, 38}, 32, 14);
    ctx->setShadow({0, 2}, 3, Color::rgba(0, 0, 0, 0.5));
    ctx->setFillColor(on ? kGold : Color::rgba(1, 1, 1, 0.25));
    ctx->fillPath(p);
    ctx->clearShadow();
    ctx->setStrokeColor(on ? Color::rgba(0.6, 0.4, 0.05) : Color::rgba(1, 1, 1, 0.7));
    ctx->setLineWidth(2.5);
    ctx->strokePath(p);
    return ctx->makeImage();
}

// The gradient is clipped to the rounded body, then the rim goes on top without the clip. Its
// inset of 2.5 is half its width, and its radius is slightly smaller than the body's to follow the
// same corner. The two colours may carry alpha, as the list item's do.
platform::Image panel(int w, int h, const Color& top, const Color& bottom) {
    auto ctx = resgen::makeCanvas(w, h);
    const Rect r{4, 4, w - 8.0, h - 8.0};
    const Path body = Path::roundedRect(r, 28);
    ctx->save();
    ctx->clipToPath(body);
    resgen::fillLinear(*ctx, r, top, bottom);
    ctx->restore();
    ctx->setStrokeColor(kGold);
    ctx->setLineWidth(5);
    ctx->strokePath(Path::roundedRect(r.insetBy(2.5, 2.5), 26));
    return ctx->makeImage();
}

// The body's centre is at x = 180, but the caption is centred on 196 to make room for the star at
// the left. The text size is fixed, so captions should be short.
platform::Image tab(const std::string& text, const Color& color) {
    auto ctx = resgen::makeCanvas(360, 96);
    glossy(*ctx, Rect{6, 6, 348, 78}, 22, color);
    ctx->setFillColor(kGold);
    ctx->fillPath(resgen::starPath({46, 45}, 20, 9));
    resgen::drawCentredText(*ctx, text, {196, 45}, kBold, 38, Color::white());
    return ctx->makeImage();
}

// A reset picture: a large symbol in a disc and its caption.
platform::Image resetPicture(const std::string& text, bool cash) {
    auto ctx = resgen::makeCanvas(560, 160);
    ctx->setShadow({0, 3}, 6, Color::rgba(0, 0, 0, 0.5));
    ctx->setFillColor(cash ? Color::rgba(0.16, 0.55, 0.22) : Color::rgba(0.15, 0.35, 0.75));
    ctx->fillPath(Path::ellipse(Rect{12, 12, 136, 136}));
    ctx->clearShadow();
    ctx->setStrokeColor(kGold);
    ctx->setLineWidth(5);
    // Inset by half its line width, so the gold ring ends flush with the disc.
    ctx->strokePath(Path::ellipse(Rect{14.5, 14.5, 131, 131}));
    if (cash) {
        resgen::drawCentredText(*ctx, "$", {80, 80}, kBold, 86, Color::white());
    } else {
        // Three bars of a chart.
        ctx->setFillColor(Color::white());
        for (int i = 0; i < 3; ++i) {
            // The bars are 30, 52 and 74 high and share a bottom at y = 112, because each top is
            // worked out as 112 minus the height. They start 27 apart and are 20 wide, leaving
            // gaps of 7.
            const double bh = 30.0 + i * 22;
            ctx->fillPath(Path::roundedRect(Rect{44.0 + i * 27, 112 - bh, 20, bh}, 4));
        }
    }
    resgen::drawCentredText(*ctx, text, {362, 82}, kBold, 52, Color::white());
    return ctx->makeImage();
}

// The caption does not shrink as it does on a ribbon. By the ribbon's 0.68 em estimate, "COMPLETE
// THE GAME" takes about 17 * 0.68 * 26 = 301 of the 332 pixels, so a much longer text would
// overrun the body.
platform::Image goalMark(const std::string& text, const Color& color) {
    auto ctx = resgen::makeCanvas(340, 64);
    glossy(*ctx, Rect{4, 4, 332, 52}, 20, color);
    resgen::drawCentredText(*ctx, text, {170, 30}, kBold, 26, Color::white());
    return ctx->makeImage();
}

// The disc and the inner ring are both centred on (36,36), with diameters 60 and 44.
platform::Image coin() {
    auto ctx = resgen::makeCanvas(72, 72);
    ctx->setShadow({0, 2}, 3, Color::rgba(0, 0, 0, 0.5));
    ctx->setFillColor(kGold);
    ctx->fillPath(Path::ellipse(Rect{6, 6, 60, 60}));
    ctx->clearShadow();
    ctx->setStrokeColor(Color::rgba(0.65, 0.45, 0.05));
    ctx->setLineWidth(4);
    ctx->strokePath(Path::ellipse(Rect{14, 14, 44, 44}));
    resgen::drawCentredText(*ctx, "$", {36, 36}, kBold, 30, Color::rgba(0.55, 0.35, 0.0));
    return ctx->makeImage();
}

// Outline and text only, with no fill, so the stamp can lie over another picture without hiding
// it.
platform::Image stamp(const std::string& text) {
    auto ctx = resgen::makeCanvas(260, 96);
    ctx->setStrokeColor(Color::rgba(0.2, 0.75, 0.3));
    ctx->setLineWidth(6);
    ctx->strokePath(Path::roundedRect(Rect{8, 8, 244, 80}, 16));
    resgen::drawCentredText(*ctx, text, {130, 48}, kBold, 36, Color::rgba(0.2, 0.75, 0.3));
    return ctx->makeImage();
}

}  // namespace

// The names given here become the frame keys in the sheet's property list, so renaming one means
// changing whoever looks it up.
void addUiElements(Sheet& sheet) {
    const Color green = Color::rgba(0.18, 0.62, 0.24), blue = Color::rgba(0.16, 0.38, 0.80),
                red = Color::rgba(0.80, 0.18, 0.16), grey = Color::rgba(0.45, 0.48, 0.52),
                orange = Color::rgba(0.93, 0.55, 0.12), purple = Color::rgba(0.50, 0.25, 0.70);
    const std::pair<const char*, Color> buttons[] = {{"green", green},   {"blue", blue},
                                                     {"red", red},       {"grey", grey},
                                                     {"orange", orange}, {"purple", purple}};
    // Each colour yields a normal and a pressed frame of the same size, for example
    // "btn_green.png" and "btn_green_p.png".
    for (auto& [name, color] : buttons) {
        sheet.add(std::string("btn_") + name + ".png", button(300, 96, color, false));
        sheet.add(std::string("btn_") + name + "_p.png", button(300, 96, color, true));
    }
    // At 96 by 96 the body is 88 by 87 with a radius of about 39.5, which comes out nearly round.
    sheet.add("btn_round_blue.png", button(96, 96, blue, false));
    sheet.add("btn_round_blue_p.png", button(96, 96, blue, true));
    sheet.add("game_hi.png", highlight(216, 166));
    sheet.add("check_off.png", checkBox(false));
    sheet.add("check_on.png", checkBox(true));
    sheet.add("star_off.png", star(false));
    sheet.add("star_on.png", star(true));
    sheet.add("ip_money.png", coin());
    sheet.add("complete_mark.png", stamp("COMPLETE"));
    sheet.add("panel_bg.png", panel(512, 512, Color::rgba(0.13, 0.20, 0.42), Color::rgba(0.05, 0.08, 0.20)));
    sheet.add("list_item_bg.png",
              panel(512, 160, Color::rgba(0.20, 0.28, 0.52, 0.95), Color::rgba(0.10, 0.15, 0.34, 0.95)));
    sheet.add("title_bar.png", panel(512, 120, Color::rgba(0.22, 0.42, 0.85), Color::rgba(0.10, 0.22, 0.55)));
    sheet.add("banner_15.png", ribbon(640, 130, "NEW GAME?", blue));
    sheet.add("banner_16.png", ribbon(640, 130, "RESTART THIS DEAL?", green));
    sheet.add("banner_18.png", ribbon(640, 130, "LEAVE THE CHALLENGE?", red));
    sheet.add("banner_20.png", ribbon(640, 130, "FRIEND CHALLENGE", purple));
    sheet.add("banner_menu.png", ribbon(640, 130, "SOLITAIRE GAMES", blue));
    sheet.add("banner_options.png", ribbon(640, 130, "OPTIONS", blue));
    sheet.add("banner_customize.png", ribbon(640, 130, "CUSTOMIZE", purple));
    sheet.add("banner_daily.png", ribbon(640, 130, "DAILY CHALLENGES", orange));
    sheet.add("banner_win.png", ribbon(640, 130, "YOU WON!", green));
    sheet.add("banner_rules.png", ribbon(640, 130, "HOW TO PLAY", blue));
    sheet.add("ip_top_easy.png", tab("EASY", green));
    sheet.add("ip_top_medium.png", tab("MEDIUM", orange));
    sheet.add("ip_top_hard.png", tab("HARD", red));
    // The flag picks the symbol and disc colour: true gives a dollar sign on green, false the
    // chart bars on blue.
    sheet.add("ip_cash_reset.png", resetPicture("RESET CASH", true));
    sheet.add("ip_reset_stats.png", resetPicture("RESET STATS", false));
    sheet.add("ip_c_completegame.png", goalMark("COMPLETE THE GAME", blue));
    sheet.add("ip_c_beatmoves.png", goalMark("BEAT THE MOVES", orange));
    sheet.add("ip_c_beatscore.png", goalMark("BEAT THE SCORE", green));
}

}  // namespace menuart
