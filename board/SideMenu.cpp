// The layer side menu of MenuController: the game-list sheet, its pages, the bar of buttons at its
// bottom with the customisation and options panels, the translucent cover over the table, and
// the hit test the board view asks before the table. Layout positions are in the 1024 x 768
// design space, through the board's layout scaling.
#include "board/SideMenu.h"

#include <cmath>

#include "artwork/MenuCode.h"
#include "board/BoardController.h"
#include "board/GameTable.h"
#include "board/LayoutScale.h"
#include "board/MenuController.h"
#include "board/MenuPanel.h"
#include "board/StatTracking.h"
#include "table/Bit.h"
#include "table/BoardUIView.h"
#include "table/Stack.h"
#include "table/VUZAudioController.h"
#include "table/VUZLayer.h"

namespace {
constexpr const char* kRowPicture = "background_list_01.png";
constexpr const char* kChosenRowPicture = "menu_gback.png";

// The row's picture: the chosen game stands out; a game won at least once has a tick.
std::string rowPicture(bool chosen, bool won) {
    if (chosen)
        return won ? "menu_gback_tick.png" : kChosenRowPicture;
    return won ? "background_list_01_tick.png" : kRowPicture;
}

// The row's game name is its one text sublayer.
std::shared_ptr<VUZTextLayer> rowText(const std::shared_ptr<MenuBit>& row) {
    for (auto& layer : row->sublayers())
        if (auto text = std::dynamic_pointer_cast<VUZTextLayer>(layer))
            return text;
    return nullptr;
}

// x in the design space (the scaled point's x with the board margin).
double designX(double x) {
    return ScaledLayoutPoint(x, 0).x;
}
}  // namespace

// Built once, on the first call. Position in the list and game number differ: position 12 holds
// game 13, and position 15 holds game 12.
const std::array<int, 83>& SideMenuGameOrder() {
    static const std::array<int, 83> order = [] {
        std::array<int, 83> o{};
        size_t i = 0;
        // The runs must add up to exactly 83, as o[i++] has no bounds check: 12 + 1 + 1 + 1 + 1 +
        // 9 + 1 + 39 + 3 + 13 + 1 + 1. Games 0 to 80 come once each before the two closing runs
        // repeat game 0.
        auto run = [&](int from, int to) {
            for (int n = from; n <= to; ++n)
                o[i++] = n;
        };
        run(0, 11);
        run(13, 13);
        run(14, 14);
        run(67, 67);
        run(12, 12);
        run(15, 23);
        run(63, 63);
        run(24, 62);
        run(64, 66);
        run(68, 80);
        run(0, 0);
        run(0, 0);
        return o;
    }();
    return order;
}

// The slices follow on from one another: positions 0 to 23, 24 to 41 and 42 to 66. An arrow's tag
// is the code of the page it leads to; 40 matches neither test here and so falls through to the
// first page.
SideMenuPage SideMenuPageFor(int code) {
    if (code == 39)
        return {24, 18, 40, 51, "ip_gp1b.png"};
    if (code == 51)
        return {42, 25, 39, 0, "ip_gp2b.png"};
    return {0, 24, 0, 39, nullptr};
}

// ---- Cover ---------------------------------------------------------------------------------------

void MenuController::smudgeWindows() {
    if (!controller_ || !controller_->contentView())
        return;
    // The cover goes on the menu sheet while the menu is up, otherwise on the table. With no host,
    // the method returns before cleanWindows and an earlier cover stays.
    auto host = menuUp_ && menusheet_ ? menusheet_ : controller_->getTableLayer();
    if (!host)
        return;
    // A second cover replaces the first instead of leaving it darkening the table for good.
    cleanWindows();
    const auto& view = controller_->contentView()->layer();
    auto cover = MenuBit::menuBitInSuperlayer(host, "", 11, view->bounds(), view->position());
    cover->setFrame(view->bounds());
    cover->setBackgroundColor(SharedHalfBlackColor());
    gloomLayer_ = cover;
}

void MenuController::cleanWindows() {
    if (gloomLayer_)
        gloomLayer_->removeFromSuperlayer();
    gloomLayer_.reset();
}

// ---- The game list -------------------------------------------------------------------------------

void MenuController::menuFromTable() {
    if (!controller_)
        return;
    controller_->makeHide(winsheet_, "push", "fromRight");
    controller_->makeHide(controller_->getTableLayer(), "push", "fromRight");
    winSheetUp_ = false;
    showMenu();
    // -1 is no game in the list, so showSide below sees a change and marks the running game's row,
    // even if that game was also the last choice.
    currentChoice_ = -1;
    showSide(controller_->iCurrentGameNumber());
    updateSideView();
    menuUp_ = true;
}

void MenuController::showMenu() {
    if (!controller_ || !controller_->getTopLayer())
        return;
    // The sheet is built once and kept; later showings slide the same one in. burnAndRebuild
    // clears the pointer, and the next call then builds a sheet with the layout scale of that
    // moment.
    if (!menusheet_) {
        currentChoice_ = -1;
        menusheet_ = VUZLayer::make();
        menusheet_->setFrame(controller_->gameBoardFrame());
        const double fontSize = std::floor(18 * static_cast<double>(LayoutScale::yScale));
        const auto& order = SideMenuGameOrder();
        mbits_.clear();
        for (size_t i = 0; i < order.size(); ++i) {
            const int game = order[i];
            // The columns hold 25, 25 and 33 rows. Index 60 is column 2, row 60 - 50 = 10, placed
            // at x 824, y 18 + 22 * 10 = 238. The last index, 82, lands at y 722, within the
            // design height of 768.
            const int column = i < 25 ? 0 : i < 50 ? 1 : 2;
            const int row = static_cast<int>(i) - 25 * column;
            const double x = column == 0 ? 200 : column == 1 ? 512 : 824;
            // The tag carries the game as 100 + game, and showSide finds the chosen row by it.
            // Game 0 stands in three rows, so three rows carry tag 100.
            auto bit = MenuBit::menuBitInSuperlayer(menusheet_, kRowPicture, 100 + game,
                                                    ScaledLayoutRect(0, 0, 240, 20),
                                                    ScaledLayoutPoint(x, 18 + 22 * row));
            bit->setCornerRadius(0);
            bit->setBorderWidth(0);
            auto text = VUZTextLayer::textLayerInSuperlayer(bit, getHumanGameName(game), fontSize,
                                                            VUZTextLayer::kHeightSizable);
            text->setForegroundColor(SharedWhiteColor());
            mbits_.push_back(bit);
        }
        controller_->getTopLayer()->addSublayer(menusheet_);
    }
    controller_->makeShow(menusheet_, "push", "fromRight");
}

void MenuController::showMenuPage(int code) {
    if (!menusheet_ || !controller_)
        return;
    // The page is shown with the row bits showMenu made, filled from the front; no rows are
    // created here. Header and arrows are taken down and made again, since pages differ in which
    // of them they have.
    const SideMenuPage page = SideMenuPageFor(code);
    const auto& order = SideMenuGameOrder();
    auto* stats = controller_->statTracker();

    if (header_)
        header_->removeFromSuperlayer();
    header_.reset();
    if (page.header)
        header_ = MenuBit::menuBitInSuperlayer(menusheet_, page.header, 11, ScaledLayoutRect(0, 0, 480, 60),
                                               ScaledLayoutPoint(512, 40));
    for (auto* arrow : {&arrowL_, &arrowR_}) {
        if (*arrow)
            (*arrow)->removeFromSuperlayer();
        arrow->reset();
    }
    if (page.leftArrow)
        arrowL_ = MenuBit::menuBitInSuperlayer(menusheet_, "", page.leftArrow, ScaledLayoutRect(0, 0, 44, 44),
                                               ScaledLayoutPoint(60, 384));
    if (page.rightArrow)
        arrowR_ = MenuBit::menuBitInSuperlayer(menusheet_, "", page.rightArrow,
                                               ScaledLayoutRect(0, 0, 44, 44), ScaledLayoutPoint(964, 384));

    for (size_t i = 0; i < mbits_.size(); ++i) {
        auto& row = mbits_[i];
        // i counts the bits, at is the position in the game order. On page 39, bit 0 shows
        // position 24, which is game 23, and the bits from 18 on are hidden.
        const size_t at = static_cast<size_t>(page.first) + i;
        if (static_cast<int>(i) >= page.rows || at >= order.size()) {
            row->setHidden(true);
            continue;
        }
        const int game = order[at];
        row->setHidden(false);
        // The bit now stands for another game, so its tag has to change along with its name, or
        // showSide would mark the wrong row.
        row->setTag(100 + game);
        if (auto text = rowText(row))
            text->setString(getHumanGameName(game));
        const bool won = stats && stats->getStatForGame(StatTracking::kWonAt, game) > 0;
        row->setContents(GetCGImageNamed(rowPicture(game == currentChoice_, won)));
        // The first page has two columns of 13 and 11; the others one column under the header.
        const int n = static_cast<int>(i);
        // Under a header, row 24 comes to y 100 + 22 * 24 = 628. On the first page, row 13 opens
        // the second column at x 724, y 18, and row 23 lies at y 238.
        if (page.header)
            row->setPosition(ScaledLayoutPoint(512, 100 + 22 * n));
        else
            row->setPosition(ScaledLayoutPoint(n < 13 ? 300 : 724, 18 + 22 * (n < 13 ? n : n - 13)));
    }
}

void MenuController::showSide(int game) {
    if (!menusheet_ || !controller_) {
        // Without the sheet there are no rows to mark; the choice is still what a start uses.
        currentChoice_ = game;
        return;
    }
    // The bar comes first, so the first showing already hides an unavailable winnable deal.
    if (!startbanner_)
        buildSideBar();
    // Choosing the same game again skips the repaint of the rows, but the option pictures are
    // still matched to the settings below.
    const bool changed = game != currentChoice_;
    if (changed) {
        currentChoice_ = game;
        if (winnableGame_)
            winnableGame_->setHidden(!controller_->gameIsWinnable(game));
        for (auto& row : mbits_)
            row->setContents(GetCGImageNamed(row->tag() == game + 100 ? kChosenRowPicture : kRowPicture));
    }
    updateOptionItems();
    if (changed)
        updateSideView();
}

void MenuController::buildSideBar() {
    using Items = std::initializer_list<std::pair<const char*, int>>;
    customPanel_ = std::make_shared<MenuPanel>();
    customPanel_->addItem("ip_reset.png", 10);
    for (auto [picture, tag] : Items{{"wp_custom.png", 14},
                                     {"wp_feltboard.jpg", 79},
                                     {"wp_nighthawks.jpg", 80},
                                     {"wp_background_01.jpg", 81},
                                     {"wp_moon.png", 44},
                                     {"wp_fireflies.png", 45},
                                     {"wp_water.jpg", 46}})
        customPanel_->addTallItem(picture, tag);
    for (auto [picture, tag] : Items{{"card5b.png", 13},
                                     {"c14.png", 23},
                                     {"14.png", 22},
                                     {"i14.png", 28},
                                     {"ii14.png", 32},
                                     {"e14.png", 37}})
        customPanel_->addCardItem(picture, tag);
    // The pictures given here are starting ones; showSide calls updateOptionItems later in the
    // same call to match them to the settings.
    optionPanel_ = std::make_shared<MenuPanel>();
    // 36 and 17 (reset statistics, reset cash) have no action.
    for (auto [picture, tag] : Items{{"ip_mute_sound.png", 24},
                                     {"ip_disable_score.png", 25},
                                     {"ip_hints_off.png", 27},
                                     {"ip_badges_off.png", 38},
                                     {"ip_right.png", 47},
                                     {"ip_resetstats.png", 36},
                                     {"ip_resetcash.png", 17}})
        optionPanel_->addItem(picture, tag);
    customPanel_->finalizeIntoLayer(menusheet_);
    optionPanel_->finalizeIntoLayer(menusheet_);

    // BoardHeight is in points already; only x goes through the design space.
    const double bottom = BoardHeight();
    MenuBit::menuBitInSuperlayer(menusheet_, "ip_back.png", 11, ScaledLayoutRect(0, 0, 2048, 50),
                                 {designX(512), bottom - 24});
    const auto size = ScaledLayoutRect(0, 0, 88, 44);
    auto button = [&](int tag, double x, double lift) {
        return MenuCode::menuCodeInSuperLayer(menusheet_, tag, size, {designX(x), bottom - lift});
    };
    // startbanner_ also serves as the sign that the bar exists: showSide builds the bar while it
    // is null, and updateSideView stops early without it.
    startbanner_ = button(7, 50, 20);
    startbanner_->setGameTag(1);
    button(3, 610, 22);
    winnableGame_ = button(35, 150, 22);
    button(42, 400, 20);
    button(52, 710, 20);
    button(12, 910, 20);
    button(16, 810, 20);
}

void MenuController::updateOptionItems() {
    if (!optionPanel_ || !controller_)
        return;
    const BoardController& board = *controller_;
    // Sound, score, hints and badges show the opposite of the present state, as the switch on
    // offer: muted sound gives ip_enable_sound.png. Item 47 differs and shows the hand now in use.
    optionPanel_->changeContents(47, board.rightHanded() ? "ip_right.png" : "ip_left.png");
    optionPanel_->changeContents(24, board.soundMuted() ? "ip_enable_sound.png" : "ip_mute_sound.png");
    optionPanel_->changeContents(25, board.scoreDisabled() ? "ip_enable_score.png" : "ip_disable_score.png");
    optionPanel_->changeContents(27, board.hintsDisabled() ? "ip_hints_on.png" : "ip_hints_off.png");
    optionPanel_->changeContents(38, board.badgesOn() ? "ip_badges_off.png" : "ip_badges_on.png");
}

void MenuController::switchPanels(int tag) {
    // Tag 12 picks the customisation panel, any other tag the options. The other panel is hidden
    // first, so the two are not left open together; a second call with the same tag closes the
    // panel again.
    auto& show = tag == 12 ? customPanel_ : optionPanel_;
    auto& other = tag == 12 ? optionPanel_ : customPanel_;
    if (other)
        other->setHidden(true);
    if (show)
        show->setHidden(!show->hidden());
}

void MenuController::toggleCustomPanel() {
    if (customPanel_)
        customPanel_->setHidden(!customPanel_->hidden());
}

void MenuController::updateSideView() {
    if (!controller_)
        return;
    if (auto* stats = controller_->statTracker())
        stats->setCurrentGameFromInt(currentChoice_);
    if (!startbanner_)
        return;
    // 1 means the choice differs from the game on the table; 0 means it is the same game, which
    // startGameChoice goes back to without a new start. The button is redrawn just when this
    // flips.
    const int want = currentChoice_ != controller_->iCurrentGameNumber() ? 1 : 0;
    if (startbanner_->gameTag() != want) {
        startbanner_->setGameTag(want);
        startbanner_->setNeedsDisplay();
    }
}

// ---- Leaving the menu ----------------------------------------------------------------------------

void MenuController::startGameChoice() {
    if (!controller_)
        return;
    // Cleared first, so a cover asked for from here on goes to the table and not to the departing
    // sheet.
    menuUp_ = false;
    VUZAudioController::sharedInstance().playTitle("Click 2");
    // The panels belong to the sheet, which is kept, so one left open would still be open the next
    // time the menu slides in.
    if (customPanel_)
        customPanel_->setHidden(true);
    if (optionPanel_)
        optionPanel_->setHidden(true);
    BoardController& board = *controller_;
    // The running game was chosen: the table slides back and startGameNumber is not called, so the
    // game in progress goes on.
    if (currentChoice_ == board.iCurrentGameNumber()) {
        board.makeShow(board.getTableLayer(), "push", "fromLeft");
        board.makeHide(menusheet_, "push", "fromLeft");
        return;
    }
    board.makeHide(menusheet_, "push", "fromLeft");
    board.makeShow(board.getTableLayer(), "push", "fromLeft");
    board.startGameNumber(currentChoice_);
}

void MenuController::startWinnableGameChoice() {
    if (!controller_)
        return;
    menuUp_ = false;
    VUZAudioController::sharedInstance().playTitle("Click 2");
    if (customPanel_)
        customPanel_->setHidden(true);
    if (optionPanel_)
        optionPanel_->setHidden(true);
    BoardController& board = *controller_;
    board.makeHide(menusheet_, "push", "fromLeft");
    board.makeShow(board.getTableLayer(), "push", "fromLeft");
    // There is no shortcut for the running game as in startGameChoice; the same game also goes to
    // startWinnable.
    board.startWinnable(currentChoice_);
}

void MenuController::burnAndRebuild(bool force) {
    // With the menu down and no force, the sheet is kept and just the two flags at the end are
    // cleared.
    if (menuUp_ || force) {
        if (menuUp_ && controller_)
            controller_->makeShow(controller_->getTableLayer(), "push", "fromLeft");
        if (menusheet_) {
            menusheet_->removeAllAnimations();
            menusheet_->removeFromSuperlayer();
        }
        menusheet_.reset();
        // These belong to the sheet just dropped and must go with it: a leftover startbanner_
        // would make showSide skip buildSideBar, and the new sheet would have no bar.
        customPanel_.reset();
        optionPanel_.reset();
        mbits_.clear();
        header_.reset();
        startbanner_.reset();
        winnableGame_.reset();
        arrowL_.reset();
        arrowR_.reset();
    }
    rulesUp_ = false;
    menuUp_ = false;
}

// ---- Hit test ------------------------------------------------------------------------------------

std::shared_ptr<platform::Layer> MenuController::hitTestPoint(
    platform::Point p, const std::function<bool(const platform::Layer&)>& filter, platform::Point* offset) {
    if (!controller_)
        return nullptr;
    auto top = controller_->getTopLayer();
    // A page laid straight on the board (no menu sheet to hold it) is on top of everything.
    auto page = trulebanner_ && top && trulebanner_->superlayer() == top.get() ? trulebanner_ : nullptr;
    if (!winsheet_ && !menusheet_ && !page)
        return nullptr;
    // The board frame's y offset is taken off before the test: with a frame starting at y 20, p
    // (100, 220) is tested as (100, 200).
    const platform::Point at{p.x, p.y - controller_->gameBoardFrame().y()};
    // The order is front to back. A sheet not attached to the top layer is skipped, and one in
    // which no layer is accepted passes the test on to the next.
    for (const auto& sheet : {page, winsheet_, menusheet_}) {
        if (!sheet || !top || sheet->superlayer() != top.get())
            continue;
        auto hit = sheet->hitTest(at);
        // The hit may be a text inside a button, so the walk goes up through the parents to the
        // first layer the filter accepts, asking the sheet itself last. With no filter nothing is
        // accepted and the result is null.
        for (platform::Layer* l = hit.get(); l; l = l->superlayer()) {
            if (filter && filter(*l)) {
                if (offset) {
                    // The offset runs from the touch to the layer's position: position (110, 205)
                    // with at (100, 200) gives (10, 5).
                    platform::Point pos = top->convertPointFromLayer(l->position(), l->superlayer());
                    *offset = {pos.x - p.x, pos.y - at.y};
                }
                return l->sharedSelf();
            }
            if (l == sheet.get())
                break;
        }
    }
    return nullptr;
}
