/*
 * Paints the pictures of buttons and writes each one to a file. The builders share one path: make
 * a canvas, lay down a shaded body with glossyBody, add an icon or label where there is one, and
 * return what save reports. drawIcon can also be used alone on another canvas. It and glossyBody
 * leave colours changed on the context they are given, so later drawing must set its own.
 */
#include "tools/resgen/Widgets.h"

#include <algorithm>
#include <cmath>

namespace resgen {

namespace {

platform::LineStyle roundLine(double width) {
    platform::LineStyle ls;
    ls.width = width;
    ls.cap = platform::LineCap::Round;
    ls.join = platform::LineJoin::Round;
    return ls;
}

// r must enclose body, because the gradients fill r and the clip cuts them to the body's outline.
void glossyBody(GraphicsContext& ctx, const Path& body, const Rect& r, const Color& color) {
    // Only the flat first fill casts a shadow. It is cleared at once so that the gradients and the
    // outline add none.
    ctx.setShadow({0, 2}, 4, Color::rgba(0, 0, 0, 0.5));
    ctx.setFillColor(color);
    ctx.fillPath(body);
    ctx.clearShadow();
    ctx.save();
    ctx.clipToPath(body);
    fillLinear(ctx, r, mix(color, Color::white(), 0.35), mix(color, Color::black(), 0.3));
    fillLinear(ctx, {r.x(), r.y(), r.width(), r.height() * 0.45}, Color::rgba(1, 1, 1, 0.28),
               Color::rgba(1, 1, 1, 0.04));
    ctx.restore();
    // The outline comes after restore because the clip would cut off its outer half.
    ctx.setStrokeColor(Color::rgba(1, 1, 1, 0.7));
    ctx.setLineWidth(2);
    ctx.strokePath(body);
}

}  // namespace

void drawIcon(GraphicsContext& ctx, Icon icon, const Rect& box, const Color& color) {
    const double s = std::min(box.width(), box.height());
    const Point c{box.midX(), box.midY()};
    // Maps fractions of the icon size to canvas points, with 0 at the centre and y pointing down.
    // In a 40 pixel box centred at 20, 20, P(-0.40, -0.12) is 4, 15.2.
    auto P = [&](double fx, double fy) { return Point{c.x + fx * s, c.y + fy * s}; };
    ctx.setFillColor(color);
    ctx.setStrokeColor(color);
    switch (icon) {
        case Icon::None:
            break;
        case Icon::SoundOn:
        case Icon::SoundOff: {
            Path spk;
            spk.moveTo(P(-0.40, -0.12));
            spk.addLineTo(P(-0.22, -0.12));
            spk.addLineTo(P(-0.02, -0.32));
            spk.addLineTo(P(-0.02, 0.32));
            spk.addLineTo(P(-0.22, 0.12));
            spk.addLineTo(P(-0.40, 0.12));
            spk.close();
            ctx.fillPath(spk);
            Path waves;
            if (icon == Icon::SoundOn) {
                waves.addArc(P(-0.02, 0), 0.18 * s, -0.8, 0.8, true);
                // Moves to the outer arc's own first point, at angle -0.8, so that no line joins
                // the two waves.
                waves.moveTo(P(-0.02 + 0.32 * std::cos(-0.8), 0.32 * std::sin(-0.8)));
                waves.addArc(P(-0.02, 0), 0.32 * s, -0.8, 0.8, true);
            } else {
                waves.moveTo(P(0.10, -0.16));
                waves.addLineTo(P(0.38, 0.16));
                waves.moveTo(P(0.38, -0.16));
                waves.addLineTo(P(0.10, 0.16));
            }
            ctx.strokePath(waves, roundLine(0.07 * s));
            break;
        }
        case Icon::Score:
            drawCentredText(ctx, "123", c, "LiberationSans-Bold", 0.42 * s, color);
            break;
        case Icon::Hint: {
            ctx.fillEllipse({c.x - 0.24 * s, c.y - 0.40 * s, 0.48 * s, 0.48 * s});
            ctx.fillPath(Path::roundedRect({c.x - 0.12 * s, c.y + 0.04 * s, 0.24 * s, 0.22 * s}, 0.04 * s));
            ctx.fillPath(Path::roundedRect({c.x - 0.10 * s, c.y + 0.30 * s, 0.20 * s, 0.08 * s}, 0.03 * s));
            break;
        }
        case Icon::Badge: {
            ctx.fillEllipse({c.x - 0.36 * s, c.y - 0.36 * s, 0.72 * s, 0.72 * s});
            drawCentredText(ctx, "52", c, "LiberationSans-Bold", 0.34 * s, Color::rgba(0.1, 0.3, 0.7));
            break;
        }
        case Icon::Right:
        case Icon::Left: {
            // d mirrors the x values, so one outline serves both directions.
            const double d = icon == Icon::Right ? 1 : -1;
            Path arrow;
            arrow.moveTo(P(-0.34 * d, -0.10));
            arrow.addLineTo(P(0.04 * d, -0.10));
            arrow.addLineTo(P(0.04 * d, -0.30));
            arrow.addLineTo(P(0.38 * d, 0));
            arrow.addLineTo(P(0.04 * d, 0.30));
            arrow.addLineTo(P(0.04 * d, 0.10));
            arrow.addLineTo(P(-0.34 * d, 0.10));
            arrow.close();
            ctx.fillPath(arrow);
            break;
        }
        case Icon::Reset:
        case Icon::Spin: {
            Path arc;
            // The arc sweeps 4.2 radians and ends at 1.6, just past straight down, so the arrow
            // head sits at the bottom and points left.
            arc.addArc(c, 0.30 * s, -2.6, 1.6, true);
            ctx.strokePath(arc, roundLine(0.09 * s));
            const Point tip{c.x + 0.30 * s * std::cos(1.6), c.y + 0.30 * s * std::sin(1.6)};
            Path head;
            head.moveTo({tip.x - 0.18 * s, tip.y - 0.04 * s});
            head.addLineTo({tip.x + 0.10 * s, tip.y - 0.16 * s});
            head.addLineTo({tip.x + 0.06 * s, tip.y + 0.16 * s});
            head.close();
            ctx.fillPath(head);
            break;
        }
        case Icon::Coin: {
            ctx.fillEllipse({c.x - 0.36 * s, c.y - 0.36 * s, 0.72 * s, 0.72 * s});
            drawCentredText(ctx, "$", c, "LiberationSans-Bold", 0.46 * s, Color::rgba(0.55, 0.38, 0.05));
            break;
        }
        case Icon::Close: {
            Path x;
            x.moveTo(P(-0.22, -0.22));
            x.addLineTo(P(0.22, 0.22));
            x.moveTo(P(0.22, -0.22));
            x.addLineTo(P(-0.22, 0.22));
            ctx.strokePath(x, roundLine(0.12 * s));
            break;
        }
        case Icon::Deal: {
            for (int i = 0; i < 3; ++i) {
                ctx.save();
                // The pivot lies near the cards' lower edge, so turning them by -0.3, 0 and 0.3
                // spreads them like a fan.
                ctx.translate(c.x, c.y + 0.1 * s);
                ctx.rotate((i - 1) * 0.3);
                const Rect card{-0.16 * s, -0.42 * s, 0.32 * s, 0.46 * s};
                ctx.setFillColor(color);
                ctx.fillPath(Path::roundedRect(card, 0.04 * s));
                ctx.setStrokeColor(Color::rgba(0, 0, 0, 0.35));
                ctx.setLineWidth(0.02 * s);
                ctx.strokePath(Path::roundedRect(card, 0.04 * s));
                ctx.restore();
            }
            break;
        }
    }
}

bool iconButton(const std::filesystem::path& file, int w, int h, const std::string& label, Icon icon,
                const Color& color) {
    auto ctx = makeCanvas(w, h);
    // The margin is 5 pixels at the bottom and 3 elsewhere, since the body's shadow falls 2 pixels
    // down.
    const Rect r{3, 3, w - 6.0, h - 8.0};
    glossyBody(*ctx, Path::roundedRect(r, std::min(r.height() / 2, 18.0)), r, color);
    double textLeft = r.x() + 8;
    if (icon != Icon::None) {
        const double is = r.height() * 0.7;
        drawIcon(*ctx, icon, {r.x() + 10, r.midY() - is / 2, is, is}, Color::white());
        textLeft = r.x() + 14 + is;
    }
    // This must stay positive, as the font size may be scaled by it. A 160 x 48 button with an
    // icon has a body of 154 x 40 and an icon of 28, so text starts at 45 and has 104 pixels.
    const double textW = r.maxX() - 8 - textLeft;
    double size = r.height() * 0.36;
    // Shrink long labels to their room.
    platform::TextAttributes probe(
        platform::Font::withName("LiberationSans-Bold", size).value_or(platform::Font::boldSystem(size)));
    const double natural = platform::measureText(label, probe, 0).width;
    // Text width grows roughly in step with size: with 104 pixels of room and a natural width of
    // 130, a size of 14.4 becomes 11.52.
    if (natural > textW)
        size *= textW / natural;
    ctx->setShadow({0, 1}, 2, Color::rgba(0, 0, 0, 0.6));
    drawCentredText(*ctx, label, {textLeft + textW / 2, r.midY()}, "LiberationSans-Bold", size,
                    Color::white());
    return save(*ctx, file);
}

bool roundButton(const std::filesystem::path& file, int size, Icon icon, const Color& color) {
    auto ctx = makeCanvas(size, size);
    const Rect r{4, 3, size - 8.0, size - 8.0};
    glossyBody(*ctx, Path::ellipse(r), r, color);
    // An inset of 18 percent on each side leaves 64 percent of the disc for the icon: 32 of 50
    // pixels when size is 58.
    drawIcon(*ctx, icon, r.insetBy(r.width() * 0.18, r.height() * 0.18), Color::white());
    return save(*ctx, file);
}

bool plainButton(const std::filesystem::path& file, int w, int h, const Color& color) {
    auto ctx = makeCanvas(w, h);
    // The 1 pixel margin just holds the outer half of the 2 pixel outline; the bottom has one more
    // for the shadow.
    const Rect r{1, 1, w - 2.0, h - 3.0};
    glossyBody(*ctx, Path::roundedRect(r, 10), r, color);
    return save(*ctx, file);
}

}  // namespace resgen
