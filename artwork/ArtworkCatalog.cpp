/*
 * Builds a table of drawing closures, each with a name, a design size and its sample arguments
 * bound in, and renders one of them or the whole table to a bitmap. The table is made on the first
 * call of artworkCatalog and then stays unchanged, so findArtwork can hand out pointers into it.
 * An entry's draw takes a frame and a resizing behaviour but no context, so both renderers push
 * their bitmap as the current context before calling it and pop it before they take the image.
 */
#include "artwork/ArtworkCatalog.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"

namespace {

// A plain picture of the given size and colour with a darker rim, standing in for the resource
// pictures a panel takes as parameters.
platform::Image samplePicture(double w, double h, const platform::Color& color) {
    // The casts drop any fraction, and the scale of 1 makes a point one pixel, so a size of 263 x
    // 154 gives that many pixels. The drawing goes through ctx alone and leaves the current
    // context as it was, which matters because the player cell entries call this in the middle of
    // a drawing.
    auto ctx = platform::GraphicsContext::createBitmap(static_cast<int>(w), static_cast<int>(h), 1);
    ctx->setFillColor(color);
    ctx->fillRect({0, 0, w, h});
    // Halving each channel gives the darker shade: a fill of 0.55, 0.7, 0.9 gets a rim of 0.275,
    // 0.35, 0.45. The rim is opaque whatever the fill's alpha.
    ctx->setStrokeColor({color.red * 0.5, color.green * 0.5, color.blue * 0.5, 1});
    platform::LineStyle rim;
    rim.width = 4;
    // The path runs along the bitmap's very edge, so the part of the stroke that falls outside is
    // lost and the visible rim is thinner than the line width.
    ctx->strokePath(platform::Path::rect({0, 0, w, h}), rim);
    return ctx->makeImage();
}

// The flag changes just the sizes of the avatar and the backboard; the other pictures, the texts
// and the colour are the same for both forms of the cell.
StyleKitMenu::PlayerCell samplePlayerCell(bool phone) {
    StyleKitMenu::PlayerCell p;
    p.yellowMoneyColor = {0.999, 0.986, 0, 1};
    p.avatar =
        phone ? samplePicture(48, 48, {0.55, 0.7, 0.9, 1}) : samplePicture(128, 128, {0.55, 0.7, 0.9, 1});
    p.backboard =
        phone ? samplePicture(64, 64, {0.55, 0.36, 0.2, 1}) : samplePicture(263, 154, {0.55, 0.36, 0.2, 1});
    p.result = samplePicture(160, 48, {0.2, 0.6, 0.25, 1});
    p.blinds = samplePicture(32, 32, {0.9, 0.9, 0.9, 1});
    p.name = "Rosalind";
    p.status = "raise";
    p.yellowMoney = "$12,500";
    p.resultsMoney = "+$2,400";
    return p;
}

using B = StyleKitResizingBehavior;
using R = platform::Rect;
using M = StyleKitMenu;

// The order of the add calls is the order on the contact sheet. Names have to stay unique, because
// findArtwork stops at the first match; a form shown in several looks therefore carries the look
// in brackets. Forms that need nothing but a frame and a behaviour are passed directly, the others
// are wrapped in a lambda that supplies the samples.
std::vector<ArtworkEntry> makeCatalog() {
    std::vector<ArtworkEntry> c;
    auto add = [&](std::string name, double w, double h, std::function<void(const R&, B)> draw) {
        c.push_back({std::move(name), w, h, std::move(draw)});
    };
    add("drawMainMenuWithFrame", 192, 88, M::drawMainMenuWithFrame);
    add("drawMenuPlayWithFrame", 192, 88, M::drawMenuPlayWithFrame);
    add("drawCallMenuWithFrame", 192, 176, [](const R& f, B b) { M::drawCallMenuWithFrame(f, b, "$1,250"); });
    add("drawRaiseMenuWithFrame", 192, 176,
        [](const R& f, B b) { M::drawRaiseMenuWithFrame(f, b, "$2,500"); });
    add("drawFoldMenuWithFrame", 192, 88, M::drawFoldMenuWithFrame);
    add("drawAllInMenuWithFrame", 192, 176,
        [](const R& f, B b) { M::drawAllInMenuWithFrame(f, b, "$2,500"); });
    add("drawRedealMenuWithFrame", 192, 88, M::drawRedealMenuWithFrame);
    add("drawCheckMenuWithFrame", 192, 88, M::drawCheckMenuWithFrame);
    add("drawBetMenuWithFrame", 192, 88, M::drawBetMenuWithFrame);
    add("drawLeaveTableWithFrame", 192, 88, M::drawLeaveTableWithFrame);
    add("drawAddPlayerWithFrame", 192, 88, M::drawAddPlayerWithFrame);
    add("drawRemovePlayerWithFrame", 192, 88, M::drawRemovePlayerWithFrame);
    add("drawSelectMenuWithFrame", 172, 120, M::drawSelectMenuWithFrame);
    add("drawPowerupMenuWithFrame", 192, 88, M::drawPowerupMenuWithFrame);
    add("drawGameBannerWithFrame", 480, 56,
        [](const R& f, B b) { M::drawGameBannerWithFrame(f, b, "Table buy in is $500"); });
    add("drawPotBannerWithFrame", 400, 56,
        [](const R& f, B b) { M::drawPotBannerWithFrame(f, b, "$12,400"); });
    add("drawMenuRestartWithFrame", 192, 88, M::drawMenuRestartWithFrame);
    add("drawRulesMenuWithFrame", 192, 88, M::drawRulesMenuWithFrame);
    // The members are references, good only while this function runs; the loop below copies the
    // colours out before any closure takes them.
    const struct {
        const char* look;
        const platform::Color& bulb;
        const platform::Color& filament;
    } hints[] = {{"green", M::bulbGColor(), M::bulbGFilement()},
                 {"orange", M::bulbOColor(), M::bulbOFilement()},
                 {"red", M::bulbRColor(), M::bulbRFilement()},
                 {"dark", M::darkGray(), M::black()}};
    for (const auto& h : hints) {
        // The closure is kept in the catalogue long after this function has returned, so it
        // captures these copies by value. Capturing h by reference would leave it pointing at a
        // table that is gone.
        const platform::Color bulb = h.bulb, filament = h.filament;
        add(std::string("drawHintMenuWithFrame(") + h.look + ")", 192, 88,
            [bulb, filament](const R& f, B b) { M::drawHintMenuWithFrame(f, b, bulb, filament); });
    }
    // Here the accessors are called at each drawing, so there is nothing to capture, unlike the
    // hint entries with their stored colours.
    add("drawSolitaireRedealMenuWithFrame(green)", 192, 88, [](const R& f, B b) {
        M::drawSolitaireRedealMenuWithFrame(f, b, M::redealGreen(), M::bulbGFilement());
    });
    add("drawSolitaireRedealMenuWithFrame(red)", 192, 88, [](const R& f, B b) {
        M::drawSolitaireRedealMenuWithFrame(f, b, M::redealRed(), M::bulbRFilement());
    });
    add("drawAutoMenuWithFrame(blue)", 192, 88,
        [](const R& f, B b) { M::drawAutoMenuWithFrame(f, b, M::autoMoveBlue()); });
    add("drawAutoMenuWithFrame(gray)", 192, 88,
        [](const R& f, B b) { M::drawAutoMenuWithFrame(f, b, M::autoMoveGray()); });
    add("drawUndoMenuWithFrame(green)", 192, 88,
        [](const R& f, B b) { M::drawUndoMenuWithFrame(f, b, M::redealGreen()); });
    add("drawUndoMenuWithFrame(gray)", 192, 88,
        [](const R& f, B b) { M::drawUndoMenuWithFrame(f, b, M::autoMoveGray()); });
    add("drawChallengeMenu_0WithFrame", 192, 88, M::drawChallengeMenu_0WithFrame);
    add("drawChallengeMenu_1WithFrame", 192, 88, M::drawChallengeMenu_1WithFrame);
    add("drawChallengeMenu_2WithFrame", 192, 88, M::drawChallengeMenu_2WithFrame);
    add("drawChallengeMenu_3WithFrame", 192, 88, M::drawChallengeMenu_3WithFrame);
    add("drawMenuShuffleWithFrame", 192, 88, M::drawMenuShuffleWithFrame);
    add("drawMenuRebuyInWithFrame", 192, 88, M::drawMenuRebuyInWithFrame);
    add("drawMenuAlertWithFrame", 192, 88, M::drawMenuAlertWithFrame);
    add("drawSlotMenuWithFrame", 192, 88, M::drawSlotMenuWithFrame);
    add("drawResumeMenuWithFrame", 192, 88, M::drawResumeMenuWithFrame);
    add("drawPlayMenuWithFrame", 192, 88, M::drawPlayMenuWithFrame);
    add("drawJqtMenuWithFrame", 192, 88, M::drawJqtMenuWithFrame);
    add("drawStatsMenuWithFrame", 192, 88, M::drawStatsMenuWithFrame);
    add("drawOptionsMenuWithFrame", 192, 88, M::drawOptionsMenuWithFrame);
    add("drawCustomizeMenuWithFrame", 192, 88, M::drawCustomizeMenuWithFrame);
    add("drawScoreMenuWithFrame", 424, 88,
        [](const R& f, B b) { M::drawScoreMenuWithFrame(f, b, "12,345"); });
    add("drawScoreMenuMinuteWithFrame", 424, 88,
        [](const R& f, B b) { M::drawScoreMenuMinuteWithFrame(f, b, "4,560", "level 3"); });
    add("drawChallengeMenuWithFrame", 424, 88, [](const R& f, B b) {
        M::drawChallengeMenuWithFrame(f, b, M::bulbGColor(), M::bulbRColor(), "1,250", "87");
    });
    add("drawBankMenuWithFrame", 424, 88, [](const R& f, B b) { M::drawBankMenuWithFrame(f, b, "$25,000"); });
    add("drawScoreMenuPhoneWithFrame", 316, 88,
        [](const R& f, B b) { M::drawScoreMenuPhoneWithFrame(f, b, "12,345"); });
    add("drawScoreMenuMinutePhoneWithFrame", 316, 88,
        [](const R& f, B b) { M::drawScoreMenuMinutePhoneWithFrame(f, b, "4,560", "level 3"); });
    add("drawChallengeMenuPhoneWithFrame", 316, 88, [](const R& f, B b) {
        M::drawChallengeMenuPhoneWithFrame(f, b, M::white(), M::bulbGColor(), "1,250", "87");
    });
    add("drawBankMenuPhoneWithFrame", 316, 88,
        [](const R& f, B b) { M::drawBankMenuPhoneWithFrame(f, b, "$25,000"); });
    add("drawPlayerCellWithFrame", 379, 229, [](const R& f, B b) {
        // The cell is built at the first drawing of this entry, not with the catalogue, and is
        // reused afterwards, so its four pictures are rendered once and a lookup by name costs
        // none of that work.
        static const M::PlayerCell cell = samplePlayerCell(false);
        M::drawPlayerCellWithFrame(f, b, cell);
    });
    add("drawPlayerCellPhoneWithFrame", 190, 142, [](const R& f, B b) {
        // A static belongs to its own lambda, so this is a second cell with the phone sizes,
        // independent of the one above.
        static const M::PlayerCell cell = samplePlayerCell(true);
        M::drawPlayerCellPhoneWithFrame(f, b, cell);
    });
    add("drawSpeechbubbleWithFrame", 225, 104,
        [](const R& f, B b) { M::drawSpeechbubbleWithFrame(f, b, "Nice hand!"); });
    // Both card count entries use the same canvas and differ in the text and the last argument.
    // That argument is repeated in the name, so either can be looked up.
    add("drawCardCountWithFrame(170)", 242, 180,
        [](const R& f, B b) { M::drawCardCountWithFrame(f, b, "24", 170); });
    add("drawCardCountWithFrame(190)", 242, 180,
        [](const R& f, B b) { M::drawCardCountWithFrame(f, b, "104", 190); });
    add("drawResetChallengeWithFrame", 260, 112, M::drawResetChallengeWithFrame);
    add("drawAboutMenuWithFrame", 192, 88, M::drawAboutMenuWithFrame);
    add("drawIp_scaleWithFrame", 192, 88, M::drawIp_scaleWithFrame);
    add("drawSolitaireWinRedealMenuWithFrame(green)", 192, 88, [](const R& f, B b) {
        M::drawSolitaireWinRedealMenuWithFrame(f, b, M::redealGreen(), M::bulbGFilement());
    });
    add("drawSolitaireWinRedealMenuWithFrame(red)", 192, 88, [](const R& f, B b) {
        M::drawSolitaireWinRedealMenuWithFrame(f, b, M::redealRed(), M::bulbRFilement());
    });
    add("drawSolitairePlayWinWithFrame", 192, 88, [](const R& f, B b) {
        M::drawSolitairePlayWinWithFrame(f, b, M::redealGreen(), M::bulbGFilement());
    });
    // The eight strings fill a single argument by position, so their order must follow the members
    // of the type the drawing function takes.
    add("drawWinnerBannerWithFrame", 632, 500, [](const R& f, B b) {
        M::drawWinnerBannerWithFrame(f, b,
                                     {"12,480", "3:42", "118", "14,020", "2:58", "96", "15,300", "19,875"});
    });
    add("drawWIN_menuWithFrame", 144, 72, M::drawWIN_menuWithFrame);
    add("drawWIN_redealWithFrame", 144, 72, M::drawWIN_redealWithFrame);
    add("drawWIN_redeal_winnableWithFrame", 144, 72, M::drawWIN_redeal_winnableWithFrame);
    return c;
}

}  // namespace

// The static local is initialised once, even if several threads make the first call together, and
// nothing alters it later. References and entry pointers taken from it therefore stay valid until
// the program exits.
const std::vector<ArtworkEntry>& artworkCatalog() {
    static const std::vector<ArtworkEntry> catalog = makeCatalog();
    return catalog;
}

// A linear scan with an exact, case-sensitive comparison, brackets included:
// "drawHintMenuWithFrame(green)" is found, "drawHintMenuWithFrame" is not. The caller does not own
// the result and must not free it.
const ArtworkEntry* findArtwork(std::string_view name) {
    for (const auto& e : artworkCatalog()) {
        if (e.name == name) {
            return &e;
        }
    }
    return nullptr;
}

// Pixel sizes are rounded up so that a fractional last row or column is still covered: 192 x 88
// points at scale 1.3 are 249.6 x 114.4, which gives a bitmap of 250 x 115. The frame passed to
// the entry stays in points, as the context is told the scale.
platform::Image renderArtwork(const ArtworkEntry& entry, double width, double height, double scale,
                              StyleKitResizingBehavior resizing) {
    auto ctx = platform::GraphicsContext::createBitmap(static_cast<int>(std::ceil(width * scale)),
                                                       static_cast<int>(std::ceil(height * scale)), scale);
    // The stack gets a plain pointer while ctx keeps the ownership, so the pop has to come before
    // ctx goes out of scope. The pushes and pops must pair up, or later drawing would land in the
    // wrong context.
    platform::pushCurrentContext(ctx.get());
    entry.draw({0, 0, width, height}, resizing);
    platform::popCurrentContext();
    return ctx->makeImage();
}

platform::Image renderContactSheet(double scale) {
    const auto& catalog = artworkCatalog();
    const double cellW = 500, cellH = 210, margin = 10;
    const int columns = 4;
    // Integer division rounded up, so that a partly filled last row still gets its height: 8
    // entries give 11 / 4 = 2 rows, 9 entries give 12 / 4 = 3.
    const int rows = static_cast<int>((catalog.size() + columns - 1) / columns);
    const double sheetW = columns * cellW, sheetH = rows * cellH;
    auto ctx = platform::GraphicsContext::createBitmap(static_cast<int>(sheetW * scale),
                                                       static_cast<int>(sheetH * scale), scale);
    ctx->setFillColor(platform::Color::gray(0.16));
    ctx->fillRect({0, 0, sheetW, sheetH});
    platform::TextAttributes caption;
    caption.font = platform::Font::system(12);
    caption.color = platform::Color::white();
    // One push serves the whole loop. The boxes and captions go straight to ctx, while the entries
    // reach the same bitmap as the current context.
    platform::pushCurrentContext(ctx.get());
    for (size_t i = 0; i < catalog.size(); ++i) {
        const auto& e = catalog[i];
        // The index is split into column and row by integer arithmetic before it is multiplied by
        // the cell size. Entry 5 is in column 1 of row 1, so it starts at x = 510, y = 220.
        const double x = (i % columns) * cellW + margin, y = (i / columns) * cellH + margin;
        // Artwork larger than a cell is shown smaller, keeping its proportions.
        const double k = std::min({1.0, (cellW - 2 * margin) / e.width, (cellH - 40) / e.height});
        // A faint box shows the design canvas, so overhangs past it are visible.
        ctx->setStrokeColor(platform::Color::gray(0.35));
        ctx->strokeRect({x, y, e.width * k, e.height * k});
        // Both sides carry the same factor, so Stretch does not distort the artwork here. The 632
        // x 500 winner banner gets min(1, 480 / 632, 170 / 500) = 0.34 and is drawn at about 215 x
        // 170; a 192 x 88 button keeps its size, since k is never above 1.
        e.draw({x, y, e.width * k, e.height * k}, StyleKitResizingBehavior::Stretch);
        // The caption is placed from the cell's bottom, not from the artwork, so the names in a
        // row line up. It covers 186 to 204 of the cell's 210 points, while an artwork's frame
        // ends at 180 at the latest (the margin of 10 plus 170), so the two frames do not overlap.
        ctx->drawText(e.name, {x, cellH * (i / columns) + cellH - 24, cellW - 2 * margin, 18}, caption);
    }
    platform::popCurrentContext();
    return ctx->makeImage();
}
