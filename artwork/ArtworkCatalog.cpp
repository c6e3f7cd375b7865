#include "artwork/ArtworkCatalog.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"

namespace {

using B = StyleKitResizingBehavior;
using R = platform::Rect;
using M = StyleKitMenu;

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
    const struct {
        const char* look;
        const platform::Color& bulb;
        const platform::Color& filament;
    } hints[] = {{"green", M::bulbGColor(), M::bulbGFilement()},
                 {"orange", M::bulbOColor(), M::bulbOFilement()},
                 {"red", M::bulbRColor(), M::bulbRFilement()},
                 {"dark", M::darkGray(), M::black()}};
    for (const auto& h : hints) {
        const platform::Color bulb = h.bulb, filament = h.filament;
        add(std::string("drawHintMenuWithFrame(") + h.look + ")", 192, 88,
            [bulb, filament](const R& f, B b) { M::drawHintMenuWithFrame(f, b, bulb, filament); });
    }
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
    return c;
}

}  // namespace

const std::vector<ArtworkEntry>& artworkCatalog() {
    static const std::vector<ArtworkEntry> catalog = makeCatalog();
    return catalog;
}

const ArtworkEntry* findArtwork(std::string_view name) {
    for (const auto& e : artworkCatalog()) {
        if (e.name == name) {
            return &e;
        }
    }
    return nullptr;
}

platform::Image renderArtwork(const ArtworkEntry& entry, double width, double height, double scale,
                              StyleKitResizingBehavior resizing) {
    auto ctx = platform::GraphicsContext::createBitmap(static_cast<int>(std::ceil(width * scale)),
                                                       static_cast<int>(std::ceil(height * scale)), scale);
    platform::pushCurrentContext(ctx.get());
    entry.draw({0, 0, width, height}, resizing);
    platform::popCurrentContext();
    return ctx->makeImage();
}

platform::Image renderContactSheet(double scale) {
    const auto& catalog = artworkCatalog();
    const double cellW = 500, cellH = 210, margin = 10;
    const int columns = 4;
    const int rows = static_cast<int>((catalog.size() + columns - 1) / columns);
    const double sheetW = columns * cellW, sheetH = rows * cellH;
    auto ctx = platform::GraphicsContext::createBitmap(static_cast<int>(sheetW * scale),
                                                       static_cast<int>(sheetH * scale), scale);
    ctx->setFillColor(platform::Color::gray(0.16));
    ctx->fillRect({0, 0, sheetW, sheetH});
    platform::TextAttributes caption;
    caption.font = platform::Font::system(12);
    caption.color = platform::Color::white();
    platform::pushCurrentContext(ctx.get());
    for (size_t i = 0; i < catalog.size(); ++i) {
        const auto& e = catalog[i];
        const double x = (i % columns) * cellW + margin, y = (i / columns) * cellH + margin;
        // A faint box shows the design canvas, so overhangs past it are visible.
        ctx->setStrokeColor(platform::Color::gray(0.35));
        ctx->strokeRect({x, y, e.width, e.height});
        e.draw({x, y, e.width, e.height}, StyleKitResizingBehavior::Stretch);
        ctx->drawText(e.name, {x, cellH * (i / columns) + cellH - 24, cellW - 2 * margin, 18}, caption);
    }
    platform::popCurrentContext();
    return ctx->makeImage();
}
