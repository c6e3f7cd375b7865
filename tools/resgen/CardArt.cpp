// Card faces in five styles, the card backs, the wild card and the key mark. Faces are
// 200 x 290 pixels, the size the table fits face pictures to; corners are transparent so
// the rounded card layer shows through.
#include <cmath>
#include <string>

#include "tools/resgen/Canvas.h"
#include "tools/resgen/Families.h"

namespace resgen {

namespace {

// The coordinates further down are fixed numbers chosen for this size, while bothEnds and the
// paper use these constants. Changing the size means moving the fixed coordinates too.
constexpr int kW = 200;
constexpr int kH = 290;
constexpr double kRadius = 16;

// Classic and Badge share pips and court panels and differ in the corner index, which Badge sets
// in white on a coloured block. Easy replaces pips and panels with one large rank and suit.
enum class Layout { Classic, Badge, Easy };

// All that differs between styles. styleFor fills it by position, so a field added or moved here
// must be added or moved in each of its return lists.
struct CardStyle {
    std::string prefix;
    Color paperTop, paperBottom, border;
    // Indexed by the value of Suit: clubs, diamonds, hearts, spades.
    Color suitColor[4];
    const char* indexFont;
    const char* courtFont;
    // Size for one-character ranks; drawIndex reduces it for "10".
    double indexSize;
    Layout layout;
    Color courtTint;  // fill of the court panel
    Color frame;      // inner decorative frame, alpha 0 for none
    double noise;     // paper grain
};

const Color kRed = Color::rgba(0.80, 0.07, 0.13);
const Color kInk = Color::rgba(0.08, 0.08, 0.11);

// Prefixes are compared whole, so "i" does not catch "ii". One that matches none of the tests gets
// the last style.
CardStyle styleFor(const std::string& prefix) {
    if (prefix == "c") {
        // Four colours and solid index badges: the easiest to tell apart at a glance.
        return {prefix,
                Color::white(),
                Color::gray(0.96),
                Color::gray(0.55),
                {Color::rgba(0.05, 0.52, 0.22), Color::rgba(0.10, 0.36, 0.82), kRed, kInk},
                "LiberationSans-Bold",
                "LiberationSerif-Bold",
                40,
                Layout::Badge,
                Color::rgba(0.93, 0.95, 1.0),
                Color::clear(),
                0};
    }
    if (prefix == "i") {
        // Ivory paper, serif type and a gilt frame.
        return {prefix,
                Color::rgba(0.99, 0.96, 0.87),
                Color::rgba(0.95, 0.90, 0.77),
                Color::rgba(0.55, 0.45, 0.28),
                {Color::rgba(0.12, 0.12, 0.22), Color::rgba(0.62, 0.06, 0.10), Color::rgba(0.62, 0.06, 0.10),
                 Color::rgba(0.12, 0.12, 0.22)},
                "LiberationSerif-Bold",
                "LiberationSerif-Bold",
                42,
                Layout::Classic,
                Color::rgba(0.96, 0.88, 0.70),
                Color::rgba(0.72, 0.56, 0.22),
                0.10};
    }
    if (prefix == "ii") {
        // Night: light symbols on slate, for dark tables.
        return {prefix,
                Color::rgba(0.20, 0.23, 0.30),
                Color::rgba(0.12, 0.14, 0.19),
                Color::rgba(0.55, 0.75, 0.90),
                {Color::rgba(0.82, 0.90, 1.0), Color::rgba(1.0, 0.50, 0.42), Color::rgba(1.0, 0.50, 0.42),
                 Color::rgba(0.82, 0.90, 1.0)},
                "DejaVuSans-Bold",
                "DejaVuSerif-Bold",
                38,
                Layout::Classic,
                Color::rgba(0.28, 0.32, 0.42),
                Color::rgba(0.55, 0.75, 0.90, 0.5),
                0.05};
    }
    if (prefix == "e") {
        // Easy to read: one huge rank and suit.
        return {prefix,
                Color::white(),
                Color::gray(0.97),
                Color::gray(0.50),
                {kInk, kRed, kRed, kInk},
                "LiberationSans-Bold",
                "LiberationSans-Bold",
                46,
                Layout::Easy,
                Color::rgba(1.0, 0.97, 0.88),
                Color::clear(),
                0};
    }
    return {prefix,
            Color::white(),
            Color::gray(0.95),
            Color::gray(0.58),
            {kInk, kRed, kRed, kInk},
            "LiberationSans-Bold",
            "LiberationSerif-Bold",
            40,
            Layout::Classic,
            Color::rgba(0.99, 0.95, 0.84),
            Color::clear(),
            0};
}

// Takes ranks 1 (ace) to 13 (king) without a range check; the empty first entry lets the rank
// serve directly as the index.
const char* rankText(int rank) {
    static const char* const kRanks[] = {"",  "A", "2", "3",  "4", "5", "6",
                                         "7", "8", "9", "10", "J", "Q", "K"};
    return kRanks[rank];
}

void drawPaper(GraphicsContext& ctx, const CardStyle& st, uint64_t seed) {
    // Inset by 1 because the border is 2 wide and centred on this outline: at the left edge it
    // covers x = 0 to 2, just inside the bitmap.
    const Rect card{1, 1, kW - 2.0, kH - 2.0};
    Path outline = Path::roundedRect(card, kRadius);
    ctx.save();
    ctx.clipToPath(outline);
    fillLinear(ctx, card, st.paperTop, st.paperBottom);
    if (st.noise > 0)
        tileImage(ctx, noiseTile(64, st.noise, seed), card);
    // The clip keeps gradient and grain out of the corners, but must be gone before the border is
    // stroked, or the outer half of the line would be cut off.
    ctx.restore();
    ctx.setStrokeColor(st.border);
    ctx.setLineWidth(2);
    ctx.strokePath(outline);
    // Two thin lines, 7 and 10 inside the paper's edge, with smaller radii so that their corners
    // follow the outline.
    if (st.frame.alpha > 0) {
        ctx.setStrokeColor(st.frame);
        ctx.setLineWidth(1.5);
        ctx.strokePath(Path::roundedRect(card.insetBy(7, 7), kRadius - 6));
        ctx.setLineWidth(0.8);
        ctx.strokePath(Path::roundedRect(card.insetBy(10, 10), kRadius - 8));
    }
}

void fillSuit(GraphicsContext& ctx, Suit s, Point c, double w, double h, const Color& color) {
    ctx.setFillColor(color);
    ctx.fillPath(suitPath(s, {c.x - w / 2, c.y - h / 2, w, h}));
}

// Draws `f` once upright and once turned half round about the card's centre.
template <typename F>
void bothEnds(GraphicsContext& ctx, F f) {
    // The first call runs without a save, so colours and line widths set by `f` remain in the
    // context afterwards. Later drawing must set its own.
    f();
    ctx.save();
    // Shifting and then turning sends (x, y) to (200 - x, 290 - y), so an index at (27, 32)
    // appears again at (173, 258).
    ctx.translate(kW, kH);
    ctx.rotate(M_PI);
    f();
    ctx.restore();
}

void drawIndex(GraphicsContext& ctx, const CardStyle& st, int rank, Suit suit) {
    const Color color = st.suitColor[static_cast<int>(suit)];
    const std::string r = rankText(rank);
    // Only "10" has two characters. At an index size of 40 it is drawn at 32.8, and the Badge
    // layout takes a further tenth off.
    const double size = r.size() > 1 ? st.indexSize * 0.82 : st.indexSize;
    bothEnds(ctx, [&] {
        if (st.layout == Layout::Badge) {
            ctx.setFillColor(color);
            // The block ends at x = 50, just short of the court panel, which begins at 52.
            ctx.fillPath(Path::roundedRect({6, 8, 44, 80}, 9));
            drawCentredText(ctx, r, {28, 31}, st.indexFont, size * 0.9, Color::white());
            fillSuit(ctx, suit, {28, 68}, 26, 28, Color::white());
        } else if (st.layout == Layout::Easy) {
            drawCentredText(ctx, r, {29, 34}, st.indexFont, size, color);
            fillSuit(ctx, suit, {29, 78}, 32, 34, color);
        } else {
            drawCentredText(ctx, r, {27, 32}, st.indexFont, size, color);
            fillSuit(ctx, suit, {27, 70}, 26, 28, color);
        }
    });
}

// Pip centres of the number cards as (column, row) with columns 0..2 and rows 0..1.
struct Pip {
    double col, row;
};

std::vector<Pip> pipsFor(int rank) {
    // The nine and ten have outer pips in four rows, a third apart. The ten's two centre pips lie
    // midway between the end rows and their neighbours, at 1/6 and 5/6.
    const double t = 1.0 / 3, s = 1.0 / 6;
    switch (rank) {
        case 2:
            return {{1, 0}, {1, 1}};
        case 3:
            return {{1, 0}, {1, 0.5}, {1, 1}};
        case 4:
            return {{0, 0}, {2, 0}, {0, 1}, {2, 1}};
        case 5:
            return {{0, 0}, {2, 0}, {1, 0.5}, {0, 1}, {2, 1}};
        case 6:
            return {{0, 0}, {2, 0}, {0, 0.5}, {2, 0.5}, {0, 1}, {2, 1}};
        case 7:
            // The one layout that changes when turned upside down: its extra centre pip has no
            // partner at 0.75. The eight adds that partner.
            return {{0, 0}, {2, 0}, {1, 0.25}, {0, 0.5}, {2, 0.5}, {0, 1}, {2, 1}};
        case 8:
            return {{0, 0}, {2, 0}, {1, 0.25}, {0, 0.5}, {2, 0.5}, {1, 0.75}, {0, 1}, {2, 1}};
        case 9:
            return {{0, 0}, {2, 0}, {0, t}, {2, t}, {1, 0.5}, {0, 2 * t}, {2, 2 * t}, {0, 1}, {2, 1}};
        case 10:
            return {{0, 0},     {2, 0},     {1, s},     {0, t}, {2, t},
                    {0, 2 * t}, {2, 2 * t}, {1, 5 * s}, {0, 1}, {2, 1}};
        // Ace and court ranks have no pips, and drawFace sends them elsewhere.
        default:
            return {};
    }
}

void drawPips(GraphicsContext& ctx, const CardStyle& st, int rank, Suit suit) {
    const Color color = st.suitColor[static_cast<int>(suit)];
    // Columns fall at x = 68, 100 and 132 and rows run from 58 to 232, centred on the card's
    // middle (100, 145). A row of 1/3 gives y = 116.
    const double x0 = 68, dx = 32, y0 = 58, y1 = 232;
    const double pw = 36, ph = 40;
    for (const Pip& p : pipsFor(rank)) {
        const Point c{x0 + p.col * dx, y0 + p.row * (y1 - y0)};
        // Strictly greater, so a pip exactly on the middle row stays upright.
        if (p.row > 0.5) {
            // Pips in the lower half point the other way, as on printed cards.
            ctx.save();
            // With the origin moved to the pip's centre, the half turn happens in place; the suit
            // is then drawn around (0, 0).
            ctx.translate(c.x, c.y);
            ctx.rotate(M_PI);
            fillSuit(ctx, suit, {0, 0}, pw, ph, color);
            ctx.restore();
        } else {
            fillSuit(ctx, suit, c, pw, ph, color);
        }
    }
}

void drawAce(GraphicsContext& ctx, const CardStyle& st, Suit suit) {
    const Color color = st.suitColor[static_cast<int>(suit)];
    if (suit == Suit::Spades) {
        ctx.setStrokeColor(color.withAlpha(0.35));
        ctx.setLineWidth(3);
        // The ring is centred on (100, 145), the same point as the suit, so the two must be moved
        // together.
        ctx.strokePath(Path::ellipse({40, 85, 120, 120}));
        fillSuit(ctx, suit, {100, 145}, 84, 92, color);
    } else {
        fillSuit(ctx, suit, {100, 145}, 72, 80, color);
    }
}

// Emblems of the court cards: crown, tiara and plumed cap, in a box of about 60 x 36.
Path crownPath(Point c) {
    // A zigzag with three tips, the middle one highest, closed along the base. Each ball added
    // afterwards is centred one unit above its tip: 15 above `c` at the sides, 21 in the middle.
    Path p;
    p.moveTo({c.x - 30, c.y + 16});
    p.addLineTo({c.x - 32, c.y - 14});
    p.addLineTo({c.x - 16, c.y + 2});
    p.addLineTo({c.x, c.y - 20});
    p.addLineTo({c.x + 16, c.y + 2});
    p.addLineTo({c.x + 32, c.y - 14});
    p.addLineTo({c.x + 30, c.y + 16});
    p.close();
    for (double dx : {-32.0, 0.0, 32.0})
        p.addEllipse({c.x + dx - 5, c.y - (dx == 0 ? 26 : 20), 10, 10});
    return p;
}

Path tiaraPath(Point c) {
    Path p;
    p.moveTo({c.x - 30, c.y + 14});
    p.addQuadCurveTo({c.x + 30, c.y + 14}, {c.x, c.y + 4});
    p.addLineTo({c.x + 26, c.y - 2});
    // Counts down because the outline has just reached the right end. Nine corners 6.5 apart run
    // from +26 to -26: even ones are peaks, 14 high in the middle, then 11 and 8, and odd ones are
    // dips at 2.
    for (int i = 4; i >= -4; --i) {
        const double x = c.x + i * 6.5;
        p.addLineTo({x, c.y - (i % 2 == 0 ? 14 - std::abs(i) * 1.5 : 2)});
    }
    p.addLineTo({c.x - 26, c.y - 2});
    p.close();
    // This disc's lowest point touches the middle peak, 14 above `c`.
    p.addEllipse({c.x - 6, c.y - 26, 12, 12});
    return p;
}

Path capPath(Point c) {
    Path p;
    // A beret over a brim band, with a plume rising to the right.
    p.moveTo({c.x - 28, c.y + 10});
    p.addCurveTo({c.x + 28, c.y + 10}, {c.x - 26, c.y - 18}, {c.x + 26, c.y - 18});
    p.close();
    // The band is wider than the beret and overlaps its foot, hiding the join when filled.
    p.addRect({c.x - 32, c.y + 8, 64, 8});
    // The plume leaves from a point inside the beret and returns to it, so it looks attached.
    // drawCourt may also stroke this path, and then the outline of each part shows, even where
    // parts overlap.
    p.moveTo({c.x + 6, c.y - 8});
    p.addCurveTo({c.x + 34, c.y - 34}, {c.x + 8, c.y - 28}, {c.x + 22, c.y - 38});
    p.addCurveTo({c.x + 6, c.y - 8}, {c.x + 30, c.y - 20}, {c.x + 16, c.y - 10});
    p.close();
    return p;
}

void drawCourt(GraphicsContext& ctx, const CardStyle& st, int rank, Suit suit) {
    const Color color = st.suitColor[static_cast<int>(suit)];
    const Color gold = Color::rgba(0.86, 0.68, 0.20);
    // Centred on (100, 145), so the half turn made by bothEnds maps the panel onto itself.
    const Rect panel{52, 24, 96, 242};
    // The Easy layout draws a single upright figure, with no panel and no turned copy, and leaves
    // early.
    if (st.layout == Layout::Easy) {
        drawCentredText(ctx, rankText(rank), {100, 132}, st.courtFont, 104, color);
        fillSuit(ctx, suit, {100, 222}, 60, 66, color);
        ctx.setFillColor(gold);
        ctx.fillPath(rank == 13   ? crownPath({100, 62})
                     : rank == 12 ? tiaraPath({100, 62})
                                  : capPath({100, 62}));
        return;
    }
    ctx.save();
    ctx.clipToPath(Path::roundedRect(panel, 8));
    fillLinear(ctx, panel, st.courtTint, mix(st.courtTint, color, 0.18));
    // Dropping the clip first lets the panel's border keep its full width.
    ctx.restore();
    ctx.setStrokeColor(color);
    ctx.setLineWidth(2);
    ctx.strokePath(Path::roundedRect(panel, 8));
    ctx.setLineWidth(1);
    ctx.setStrokeColor(color.withAlpha(0.5));
    Path mid;
    mid.moveTo({panel.x() + 8, kH / 2.0});
    mid.addLineTo({panel.maxX() - 8, kH / 2.0});
    ctx.strokePath(mid);
    // The lowest items, the small suits, end at y = 138, above the dividing line at 145. The
    // turned copy therefore stays in its own half.
    bothEnds(ctx, [&] {
        const Point e{100, 60};
        // Rank 13 gets the crown and 12 the tiara; the cap is left for 11.
        const Path emblem = rank == 13 ? crownPath(e) : rank == 12 ? tiaraPath(e) : capPath(e);
        ctx.setFillColor(gold);
        ctx.fillPath(emblem);
        ctx.setStrokeColor(mix(gold, Color::black(), 0.45));
        ctx.setLineWidth(1.2);
        ctx.strokePath(emblem);
        drawCentredText(ctx, rankText(rank), {100, 106}, st.courtFont, 50, color);
        fillSuit(ctx, suit, {126, 128}, 18, 20, color);
        fillSuit(ctx, suit, {74, 128}, 18, 20, color);
    });
}

bool drawFace(const CardStyle& st, int serial, const std::filesystem::path& file) {
    // Serials 1..52 run through the suits in enum order, 13 cards each. Serial 27 gives 26 % 13 +
    // 1 = 1 and 26 / 13 = 2, the ace of hearts; 52 gives the king of spades.
    const int rank = (serial - 1) % 13 + 1;
    const auto suit = static_cast<Suit>((serial - 1) / 13);
    auto ctx = makeCanvas(kW, kH);
    // Paper goes first because it covers the whole card. The grain seed depends on the serial
    // alone, so cards differ within a style, while the same card has the same speckle pattern in
    // each grained style, only stronger or weaker.
    drawPaper(*ctx, st, 1000 + serial);
    drawIndex(*ctx, st, rank, suit);
    // Aces and courts are tested before the layout, so the Easy branch below handles only 2 to 10.
    if (rank == 1) {
        drawAce(*ctx, st, suit);
    } else if (rank > 10) {
        drawCourt(*ctx, st, rank, suit);
    } else if (st.layout == Layout::Easy) {
        const Color color = st.suitColor[static_cast<int>(suit)];
        // The two digits of "10" need a smaller size to fit the width.
        drawCentredText(*ctx, rankText(rank), {100, 128}, st.indexFont, rank == 10 ? 92 : 112, color);
        fillSuit(*ctx, suit, {100, 218}, 60, 66, color);
    } else {
        drawPips(*ctx, st, rank, suit);
    }
    return save(*ctx, file);
}

}  // namespace

bool generateCardStyle(const std::string& prefix, const std::filesystem::path& out) {
    const CardStyle st = styleFor(prefix);
    bool ok = true;
    for (int serial = 1; serial <= 52; ++serial) {
        // drawFace stands to the left of && so that it runs even after a failure: the remaining
        // cards are still written, and the result stays false.
        ok = drawFace(st, serial, out / numbered(prefix, serial, ".png")) && ok;
    }
    return ok;
}

bool generateCardsClassic(const std::filesystem::path& out) {
    return generateCardStyle("", out);
}
bool generateCardsContrast(const std::filesystem::path& out) {
    return generateCardStyle("c", out);
}
bool generateCardsIvory(const std::filesystem::path& out) {
    return generateCardStyle("i", out);
}
// Its files, ii1.png to ii52.png, do not collide with the ivory i1.png to i52.png in the same
// folder.
bool generateCardsNight(const std::filesystem::path& out) {
    return generateCardStyle("ii", out);
}
bool generateCardsEasy(const std::filesystem::path& out) {
    return generateCardStyle("e", out);
}

}  // namespace resgen
