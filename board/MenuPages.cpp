// The statistics and rules pages of MenuController, laid over the table (over the menu sheet when
// it exists) behind the translucent cover; each has a close button (43 statistics, 4 rules), the
// only button the dispatch lets through while its page is up.
#include "board/MenuPages.h"

#include <cmath>
#include <cstdio>

#include "board/BoardController.h"
#include "board/GameTable.h"
#include "board/LayoutScale.h"
#include "board/MenuController.h"
#include "board/StatTracking.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Animation.h"
#include "table/Bit.h"
#include "table/Game.h"

namespace {
// Rules texts are a few paragraphs; anything near this is not one.
constexpr size_t kMaxRulesBytes = 64 * 1024;

// Checks the byte pattern: a lead byte tells how many continuation bytes (10xxxxxx) must follow,
// none for plain ASCII. A stray continuation byte or a lead byte of F8 and above matches no
// pattern and fails. The code points themselves are not examined, and an empty string passes.
bool isUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        if (c >= 0x80) {
            if ((c & 0xE0) == 0xC0)
                extra = 1;
            else if ((c & 0xF0) == 0xE0)
                extra = 2;
            else if ((c & 0xF8) == 0xF0)
                extra = 3;
            else
                return false;
        }
        // Keeps s[i + k] below inside the string. In a 5-byte text with a three-byte lead at i =
        // 3, extra is 2 and 3 + 2 >= 5, so the cut-off character is refused. With extra = 0 the
        // loop condition already rules this out.
        if (i + extra >= s.size())
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

// The scoring kind of a game's rule class: the running game answers for itself, another game
// through a fresh instance of its class.
int scoreTypeOf(const BoardController& board, int number) {
    // When the number matches but no game is running, control falls through to the prototype
    // below, as for another game.
    if (number == board.iCurrentGameNumber())
        if (auto game = board.game())
            return game->scoreType();
    if (auto prototype = GameRegistry::create(getMenuGameName(number)))
        return prototype->scoreType();
    // A number whose class the registry cannot create is treated as a points game.
    return kScoreTypePoints;
}

std::shared_ptr<VUZTextLayer> whiteText(const std::shared_ptr<platform::Layer>& row, const std::string& text,
                                        double fontSize, int alignment) {
    auto layer = VUZTextLayer::textLayerInSuperlayer(row, text, fontSize, alignment);
    layer->setForegroundColor(SharedWhiteColor());
    return layer;
}
}  // namespace

// Each check that fails logs its own reason and returns nullopt, which showRules turns into a
// fixed sentence on the page. The number is validated first because the file name is built from
// it.
std::optional<std::string> RulesTextForGame(int game) {
    if (!IsValidGameNumber(game)) {
        platform::logLine("board", "no rules for game %d", game);
        return std::nullopt;
    }
    const std::string name = getMenuGameName(game) + ".txt";
    auto path = platform::Paths::shared().existingResource(name);
    if (!path) {
        platform::logLine("board", "rules file %s is missing", name.c_str());
        return std::nullopt;
    }
    // With an error_code, file_size reports failure through ec instead of throwing. The size is
    // tested before the read, so an oversized file is not loaded into memory.
    std::error_code ec;
    auto size = std::filesystem::file_size(*path, ec);
    if (ec || size > kMaxRulesBytes) {
        platform::logLine("board", "rules file %s is unreadable or too large", name.c_str());
        return std::nullopt;
    }
    auto text = platform::readFile(*path);
    // An empty file passes both tests and yields an empty string, not nullopt; the page then shows
    // its title with no text under it.
    if (!text || !isUtf8(*text)) {
        platform::logLine("board", "rules file %s is not UTF-8 text", name.c_str());
        return std::nullopt;
    }
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r' || text->back() == ' '))
        text->pop_back();
    return text;
}

std::string WinPercentageText(int won, int lost) {
    // The sum is made in double, so two large counts cannot overflow an int. With 3 won and 5 lost
    // it is 8, and 100.0 * 3 / 8 prints as "37.5%". The test for > 0 below avoids dividing by zero
    // before a game is finished.
    const double finished = static_cast<double>(won) + lost;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f%%", finished > 0 ? 100.0 * won / finished : 0.0);
    return buf;
}

void WrappedTextLayer::drawInContext(platform::GraphicsContext& context) {
    // The qualified call goes straight to VUZLayer and passes over any drawing VUZTextLayer has,
    // leaving the text to the wrapped drawText below.
    VUZLayer::drawInContext(context);
    if (string().empty())
        return;
    context.save();
    platform::TextAttributes attributes(font(), foregroundColor(), platform::TextAlignment::Left,
                                        platform::LineBreakMode::WordWrap);
    context.drawText(string(), bounds(), attributes);
    context.restore();
}

// ---- Page frame ----------------------------------------------------------------------------------

std::shared_ptr<platform::Layer> MenuController::pageHost() const {
    // The sheet hosts the page just while it is itself attached to a layer; a detached sheet would
    // leave the page unseen, so the top layer is used instead.
    if (menusheet_ && menusheet_->superlayer())
        return menusheet_;
    return controller_ ? controller_->getTopLayer() : nullptr;
}

// Builds the frame both pages share and returns null when there is no layer to host it. It reads
// controller_ unchecked, so callers must test it first, as showStats and showRules do.
std::shared_ptr<platform::Layer> MenuController::makePagePanel(int tag, bool statisticsHeader) {
    auto host = pageHost();
    if (!host)
        return nullptr;
    const platform::Rect board = controller_->gameBoardFrame();
    // Centred on the board: the sheet's own space starts at the board's corner.
    const platform::Point centre = host == menusheet_ ? platform::Point{board.width() / 2, board.height() / 2}
                                                      : platform::Point{board.midX(), board.midY()};
    // Panel, header picture and close picture carry the same tag, so the dispatch treats any of
    // them as the page's close button. Being 10 smaller than the board and centred on it, the
    // panel leaves a margin of 5 on each side.
    auto panel =
        MenuBit::menuBitInSuperlayer(host, "", tag, {0, 0, board.width() - 10, board.height() - 10}, centre);
    panel->setBackgroundColor(SharedPanelColor());
    panel->setCornerRadius(12);
    panel->setBorderColor(SharedWhiteColor());
    panel->setBorderWidth(2);
    const platform::Rect b = panel->bounds();
    if (statisticsHeader && platform::DeviceProfile::current().isTablet())
        MenuBit::menuBitInSuperlayer(panel, "banner_9.png", tag, {0, 0, 256, 60}, {b.width() / 2, 40});
    MenuBit::menuBitInSuperlayer(panel, "ip_close.png", tag, {0, 0, 44, 44}, {b.width() - 30, 30});
    return panel;
}

// Called last by hideStats and hideRules, after their flag is down. Without a cover there is
// nothing to fade, and cleanWindows is not called either.
void MenuController::fadeOutGloom() {
    if (!gloomLayer_)
        return;
    auto fade = platform::BasicAnimation::make("opacity");
    fade->setFromValue(1.0);
    fade->setToValue(0.0);
    fade->setDuration(0.25);
    gloomLayer_->addAnimation(*fade, "layerAnimation");
    cleanWindows();
}

// ---- Statistics ----------------------------------------------------------------------------------

void MenuController::showStats(int) {
    // The two pages share trulebanner_ and the cover, so one must be closed before the other can
    // open.
    if (newStatsUp_ || rulesUp_ || !controller_)
        return;
    sbits_.clear();
    newStatsUp_ = true;
    smudgeWindows();
    trulebanner_ = makePagePanel(43, true);
    if (!trulebanner_)
        return;
    StatTracking* stats = controller_->statTracker();
    if (!stats)
        return;
    // The tracker is pointed at the chosen game before any row is built, since the rows below read
    // their names and values from it and the last one prints currentGame().
    stats->setCurrentGameFromInt(currentChoice_);
    // Every scoring kind but points counts as cash.
    const bool cash = scoreTypeOf(*controller_, currentChoice_) != kScoreTypePoints;
    const double fontSize = std::floor(20 * static_cast<double>(LayoutScale::yScale));
    const platform::Rect panel = trulebanner_->bounds();
    const bool tablet = platform::DeviceProfile::current().isTablet();
    // Rows are 28 apart and 26 high, leaving a gap of 2. Index 12 lands at 15 + 336 = 351 from the
    // top on a phone, and at 196 below the panel's middle on a tablet. Tag 11 has no case in the
    // dispatch and is skipped by featureMenuBit, so a row is not a button.
    auto addRow = [&](int index, const std::string& name, const std::string& value) {
        const double y = tablet ? panel.height() / 2 - 140 + 28 * index : 15 + 28 * index;
        const double x = tablet ? 512 : panel.width() / 2;
        auto row = MenuBit::menuBitInSuperlayer(trulebanner_, "menu_gback.png", 11, {0, 0, 440, 26}, {x, y});
        whiteText(row, name, fontSize, VUZTextLayer::kMaxXMargin | VUZTextLayer::kHeightSizable);
        whiteText(row, value, fontSize, VUZTextLayer::kMinXMargin | VUZTextLayer::kHeightSizable);
        sbits_.push_back(row);
        return row;
    };
    for (int i = 0; i <= StatTracking::kFriendRank; ++i) {
        auto row = addRow(i, stats->nameForStat(i, cash), stats->stringForStat(i, cash));
        // A friend rank below 1 hides its row, but the row stays in sbits_ and keeps its place, so
        // nothing else moves.
        if (i == StatTracking::kFriendRank && stats->getStat(i) < 1)
            row->setHidden(true);
    }
    // The indexes 12 and 15 are fixed positions in the grid, not a continuation of the loop's
    // count.
    addRow(
        12, "Percentage wins all games",
        WinPercentageText(stats->getStat(StatTracking::kGamesWon), stats->getStat(StatTracking::kGamesLost)));
    const int wins = stats->getStat(StatTracking::kWonAt);
    const int losses = stats->getStat(StatTracking::kLostAt);
    // With no finished game of this kind the row is left out, where the one above would read
    // "0.0%".
    if (wins + losses > 0)
        addRow(15, "Percentage wins for " + stats->currentGame(), WinPercentageText(wins, losses));
}

void MenuController::hideStats() {
    // The host layer holds the panel as well, so it must be taken out of the host before our
    // pointer is dropped; resetting alone would leave it on screen.
    if (trulebanner_)
        trulebanner_->removeFromSuperlayer();
    trulebanner_.reset();
    sbits_.clear();
    newStatsUp_ = false;
    fadeOutGloom();
}

// ---- Rules ---------------------------------------------------------------------------------------

void MenuController::showRules(int game) {
    if (rulesUp_ || newStatsUp_ || !controller_)
        return;
    // A negative number stands for the game now chosen in the menu.
    if (game < 0)
        game = currentChoice_;
    rulesUp_ = true;
    smudgeWindows();
    trulebanner_ = makePagePanel(4, false);
    if (!trulebanner_)
        return;
    const platform::Rect panel = trulebanner_->bounds();
    const double scale = static_cast<double>(LayoutScale::yScale);
    auto title = VUZTextLayer::textLayerInSuperlayer(trulebanner_, getHumanGameName(game),
                                                     std::floor(26 * scale), VUZTextLayer::kWidthSizable);
    title->setForegroundColor(SharedWhiteColor());
    title->setPosition({title->position().x, 40});
    auto text = RulesTextForGame(game);
    trules_ = std::make_shared<WrappedTextLayer>();
    trules_->setString(text ? *text : "The rules of this game are not available.");
    trules_->setFont(platform::Font::system(std::floor(18 * scale)));
    trules_->setForegroundColor(SharedWhiteColor());
    // With the anchor at the corner, the position below places the text's top left corner instead
    // of its centre.
    trules_->setAnchorPoint({0, 0});
    // The text is inset 40 at each side and starts 100 down, below the title, leaving 30 at the
    // bottom. A 400 x 300 panel gives 320 x 170, ending at 270. The clamp keeps a very small panel
    // from producing a negative size.
    trules_->setBounds({0, 0, std::max(0.0, panel.width() - 80), std::max(0.0, panel.height() - 130)});
    trules_->setPosition({40, 100});
    trules_->setNeedsDisplay();
    trulebanner_->addSublayer(trules_);
}

void MenuController::hideRules() {
    if (trules_)
        trules_->removeFromSuperlayer();
    trules_.reset();
    if (trulebanner_)
        trulebanner_->removeFromSuperlayer();
    trulebanner_.reset();
    rulesUp_ = false;
    fadeOutGloom();
    // (Our board view has no gesture recognizers to remove.)
}
