/*
 * Plays poker on a five by five grid: cards go from a face-up waste to empty slots, and the full
 * grid is scored as ten hands, its rows and columns. The two move checks hold the rules of the
 * variants, and bitMovedFromTo refills the waste after a card has left it. A full grid is found by
 * checkForWinner and scored through pokerSolitaireWin, which reports to the PokerHost and lays out
 * the result bars. Touching a result bar lights the hands of its category one after another. In
 * timed games timerFinished ends the game as a loss, and gameOver_ then refuses further moves.
 */
#include "poker/PokerSolitaire.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Animation.h"
#include "table/Bit.h"
#include "table/Card.h"
#include "table/Deck.h"
#include "table/Stack.h"
#include "table/VUZLayer.h"

namespace {

// Points by category, in the order of PokerCategory: a pair earns 2, a flush 20, a royal flush
// 100.
constexpr int kPoints[10] = {0, 2, 5, 10, 15, 20, 25, 50, 75, 100};
constexpr const char* kNames[10] = {"High Card",      "One Pair",   "Two Pairs",  "Three of a Kind",
                                    "Straight",       "Flush",      "Full House", "Four of a Kind",
                                    "Straight Flush", "Royal Flush"};

// Null for a missing deck, an empty one, or a top card that is not a PlayingCard, so callers need
// a single test.
std::shared_ptr<PlayingCard> topPlayingCard(const std::shared_ptr<Deck>& deck) {
    return deck ? std::dynamic_pointer_cast<PlayingCard>(deck->topCard()) : nullptr;
}

double roundHalfAway(double v) {
    return std::round(v);
}

}  // namespace

int PokerSolitaire::pointsForCategory(int category) {
    return category >= 0 && category <= 9 ? kPoints[category] : 0;
}

const char* PokerSolitaire::nameOfCategory(int category) {
    return category >= 0 && category <= 9 ? kNames[category] : "";
}

// Each line is read as first + k * step: a row steps by 1, a column by 5. Two lines with a pair
// and one with a flush give totals of 4 and 20, a score of 24.
PokerSolitaire::GridScore PokerSolitaire::scoreGrid(
    const std::array<std::optional<PokerCardValue>, kGridSlots>& grid) {
    GridScore out;
    auto scoreLine = [&](int first, int step) {
        std::vector<PokerCardValue> cards;
        for (int k = 0; k < 5; ++k) {
            // A gap ends the line, so only the cards before it are ranked.
            const auto& c = grid[static_cast<std::size_t>(first + k * step)];
            if (!c)
                break;
            cards.push_back(*c);
        }
        // Sorted first, so that the result does not depend on where in the line a card was placed.
        SortForPokerEvaluation(cards);
        auto result = AnalysePokerHand(cards);
        const int category = result ? result->rankings[0] : 0;
        ++out.counts[static_cast<std::size_t>(category)];
        out.totals[static_cast<std::size_t>(category)] += kPoints[category];
    };
    for (int row = 0; row < 5; ++row)
        scoreLine(5 * row, 1);
    for (int column = 0; column < 5; ++column)
        scoreLine(column, 5);
    // High cards are left out of the sum; they are worth 0 points, so the score is the same.
    for (int c = 1; c <= 9; ++c)
        out.score += out.totals[static_cast<std::size_t>(c)];
    return out;
}

void PokerSolitaire::init() {
    PokerGame::init();
    setNumberOfPlayers(1);
}

// Sizes derive from the table height: upright with H = 1000, c is 200, the card height h 120, its
// width w 80 and the gap g 6, so columns lie p = 86 apart and rows r = 126. layoutResultBars
// repeats these formulas, so a change here has to be made there too.
void PokerSolitaire::setUpBoard() {
    const platform::Rect bounds = table_ ? table_->bounds() : platform::Rect{};
    const double W = bounds.size.width, H = bounds.size.height, T = BoardHeight();
    const bool portrait = H > W;
    const double c = std::floor(H / 5);
    double h = roundHalfAway((portrait ? 0.6 : 0.7) * c);
    // The factor is the single-precision 0.9, a little below the decimal one, which matters at
    // halves: an h of 25 gives just under 22.5 and rounds to 22.
    if (variant() == Variant::Freecell)
        h = roundHalfAway(h * static_cast<double>(0.9f));
    const double w = roundHalfAway(h * 0.666), g = roundHalfAway(h * 0.05);
    const double p = w + g, r = h + g;
    Card::setCardSize({w, h});

    const double y0 = std::floor(T - c);
    deck_ = Deck::makeWithCards(PlayingCard::cardClass(), 1);
    deck_->shuffle();
    deck_->setTag(0);
    deck_->setPosition({std::floor(w), y0});
    sink_ = Deck::make();
    sink_->setTag(4);
    sink_->setPosition({std::floor(w) + p + g, y0});

    cells_.clear();
    if (variant() == Variant::Freecell) {
        // The cells end the stock row at its right edge, but stay a gap clear of the waste where
        // the row is too narrow for both (a tall phone upright).
        const double x0 = std::max(W - (portrait ? 4 : 3) * p, sink_->position().x + p + g);
        // Upright the four cells stand in one row; on a board lying on its side they form two rows
        // of two, the second pair one row pitch above the first.
        for (int i = 0; i < 4; ++i) {
            auto cell = Deck::make();
            cell->setTag(6);
            cell->setContents(GetCGImageNamed("felt_02.png"));
            const bool secondRow = !portrait && i >= 2;
            cell->setPosition({x0 + (secondRow ? i - 2 : i) * p, secondRow ? y0 - r : y0});
            if (table_)
                table_->addSublayer(cell);
            cells_.push_back(cell);
        }
    }

    // Puts the middle column, j = 2, on the centre of the table.
    const double x0 = std::floor(W / 2 - 2 * p);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            auto slot = Deck::make();
            slot->setTag(2);
            slot->setGameTag(5 * i + j);
            slot->setContents(GetCGImageNamed("felt_03.png"));
            // y grows downwards, so row 0 is the lowest row of the grid and row 4 the highest.
            slot->setPosition({x0 + j * p, std::floor(T - (H / 2 + c / 2 + r * (i - 2)))});
            if (table_)
                table_->addSublayer(slot);
            foundations_[static_cast<std::size_t>(5 * i + j)] = slot;
        }
    if (table_) {
        table_->addSublayer(deck_);
        table_->addSublayer(sink_);
    }
    // The first card is turned up here, before the first move; after that bitMovedFromTo keeps the
    // waste filled.
    dealToWaste();
    deckDeal();

    if (isTimed()) {
        const float scale = platform::DeviceProfile::current().isTablet() ? 1.0f : 0.5f;
        startTimer(variant() == Variant::Sixty ? 60 : 120, {W - 2 * p, std::floor(T - c)}, scale);
        // Pauses the timer just started; resumeIfPaused starts it again. The grid is still empty,
        // so the toggle has no cards to turn over.
        toggleTimer();  // runs from the first move
    }
    gameOver_ = false;
    lostOnTime_ = false;
    setScore(0);
    setDeckIsDead(false);
}

// Moves one card and does nothing once the stock is empty. It does not look whether the waste
// already holds a card, so callers make sure that it was emptied first.
void PokerSolitaire::dealToWaste() {
    if (!deck_ || !sink_)
        return;
    if (auto card = deck_->removeTopCard()) {
        sink_->addCard(card);
        card->setFaceUp(true);
    }
}

bool PokerSolitaire::isGridSlot(const std::shared_ptr<BitHolder>& holder) const {
    return slotIndex(holder) >= 0;
}

// Compares by identity, and a null holder gives -1. The index holds both coordinates: slot 13 is
// row 2 (13 / 5), column 3 (13 % 5).
int PokerSolitaire::slotIndex(const std::shared_ptr<BitHolder>& holder) const {
    for (int i = 0; i < kGridSlots; ++i)
        if (holder && foundations_[static_cast<std::size_t>(i)] == holder)
            return i;
    return -1;
}

bool PokerSolitaire::isCell(const std::shared_ptr<BitHolder>& holder) const {
    return holder && std::find(cells_.begin(), cells_.end(), holder) != cells_.end();
}

bool PokerSolitaire::gridIsEmpty() const {
    return std::none_of(foundations_.begin(), foundations_.end(),
                        [](const auto& s) { return s && s->topCard(); });
}

// The range test lets the Connected rule ask about neighbours past the edge. Without it the
// right-hand neighbour of row 0, column 4 would be read from index 5, which is row 1, column 0.
bool PokerSolitaire::hasCardAtXY(int row, int column) const {
    if (row < 0 || row > 4 || column < 0 || column > 4)
        return false;
    const auto& s = foundations_[static_cast<std::size_t>(5 * row + column)];
    return s && s->topCard() != nullptr;
}

// A placed card stays where it is, except in Switcheroo. This looks at the source alone;
// canBitMoveFromTo then decides the pair, and takes cards only from the waste, a cell or, in
// Switcheroo, a slot.
bool PokerSolitaire::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) {
    if (gameOver_ || !bit || std::dynamic_pointer_cast<Stack>(src))
        return false;
    return !isGridSlot(src) || variant() == Variant::Switcheroo;
}

bool PokerSolitaire::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                      const std::shared_ptr<BitHolder>& dst) {
    if (gameOver_ || !bit || !src || !dst)
        return false;
    // Occupied slots and cells are refused before the variant rules, so those need not test for
    // it. Switcheroo therefore moves a card to an empty slot and never swaps two cards.
    const int to = slotIndex(dst);
    if (to >= 0 && foundations_[static_cast<std::size_t>(to)]->topCard())
        return false;
    if (isCell(dst) && std::static_pointer_cast<Deck>(dst)->topCard())
        return false;
    // The first card may go to any slot; each later one must touch a placed card above, below,
    // left or right. Diagonal neighbours do not count: with only slot 12 filled, 7, 11, 13 and 17
    // are open.
    if (variant() == Variant::Connected) {
        if (src != sink_ || to < 0)
            return false;
        if (gridIsEmpty())
            return true;
        const int row = to / 5, column = to % 5;
        return hasCardAtXY(row - 1, column) || hasCardAtXY(row + 1, column) || hasCardAtXY(row, column - 1) ||
               hasCardAtXY(row, column + 1);
    }
    // cells_ is filled in the Freecell variant alone, so in the others isCell is false and only
    // the slots remain.
    if (src == sink_ && (isCell(dst) || to >= 0))
        return true;
    // A card in a cell can go only to the grid, not on to another cell.
    if (isCell(src) && to >= 0)
        return true;
    return variant() == Variant::Switcheroo && isGridSlot(src) && to >= 0;
}

// Safe to call more than once for one move: after the first call the timer is no longer paused, so
// neither the toggle nor the sound is repeated.
void PokerSolitaire::resumeIfPaused() {
    if (isTimed() && paused() && !gameOver_) {
        toggleTimer();
        playSFX("Fish Jump", 0);
    }
}

void PokerSolitaire::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                    const std::shared_ptr<BitHolder>& dst) {
    // Only a card that came from the waste leaves it empty. After a move from a cell or a slot the
    // waste still has its card, and dealing would lay a second one on top. The moved card must
    // already be off the waste when this runs.
    if (src && src == sink_) {
        dealToWaste();
        deckDeal();
    }
    resumeIfPaused();
    CardGame::bitMovedFromTo(bit, src, dst);
}

// Turns up the next stock card by hand, which is allowed only while the waste is empty and for the
// top card of the stock. No card goes through bitMovedFromTo here, so the timer is resumed and the
// turn ended directly.
bool PokerSolitaire::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (gameOver_ || !bit || !sink_ || sink_->topCard() || !deck_ || deck_->topCard() != bit)
        return false;
    dealToWaste();
    resumeIfPaused();
    deckDeal();
    endTurn();
    return true;
}

// Touching an empty slot plays the waste card there under the same rules as a drag. False means
// that nothing was moved.
bool PokerSolitaire::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    const int to = slotIndex(holder);
    if (to < 0 || !sink_)
        return false;
    auto card = sink_->topCard();
    if (!card || !canBitMoveFromTo(card, sink_, holder))
        return false;
    // The card leaves the waste before bitMovedFromTo is called, because that call deals the next
    // one onto it.
    sink_->removeTopCard();
    foundations_[static_cast<std::size_t>(to)]->addCard(card);
    card->setFaceUp(true);
    bitMovedFromTo(card, sink_, holder);
    resumeIfPaused();
    return true;
}

std::shared_ptr<Player> PokerSolitaire::checkForWinner() {
    // A grid that ran out of time is lost: it names no winner, so nothing counts it as won.
    if (gameOver_)
        return lostOnTime_ ? nullptr : currentPlayer();
    // One empty slot is enough for no winner yet.
    for (const auto& s : foundations_)
        if (!s || !s->topCard())
            return nullptr;
    // undoActionFinished reads this flag to close the game again; gameOver_ itself is not set
    // here.
    setDeckIsDead(true);
    stopTimer();
    return currentPlayer();
}

void PokerSolitaire::timerFinished() {
    if (gameOver_)
        return;
    stopTimer();
    // Set before the cards are taken off, so that no move is accepted while they fly away.
    gameOver_ = true;
    lostOnTime_ = true;
    playSFX("Ting", 0);
    playSFX("Crowd Lose", 0.25f);
    // Each queued call holds this pointer, so the game stays alive until its last card has been
    // thrown.
    auto self = shared_from_this();
    double delay = 0;
    auto throwLater = [&](const std::shared_ptr<Card>& card, double after) {
        if (!table_ || !card)
            return;
        table_->addSublayer(card);  // off its holder, still on the table
        card->setTakesTouches(false);
        platform::RunLoop::main().perform(self, "throwCard:", {}, after,
                                          [this, self, card] { throwCard(card); });
    };
    // Grid cards leave 0.1 seconds apart in slot order, empty slots costing no time: twelve cards
    // go between 0 and 1.1 seconds. The waste card and the stock run alongside on their own
    // delays.
    for (auto& s : foundations_) {
        if (!s)
            continue;
        if (auto card = s->removeTopCard()) {
            throwLater(card, delay);
            delay += 0.1;
        }
        s->setHidden(true);
    }
    bool hadWaste = false;
    if (sink_) {
        if (auto card = sink_->removeTopCard()) {
            hadWaste = true;
            throwLater(card, 0);
        }
        sink_->setHidden(true);
    }
    // The stock waits 0.1 seconds if a waste card flies first, then follows at 0.05 second steps:
    // ten cards leave between 0.1 and 0.55 seconds.
    double stockDelay = hadWaste ? 0.1 : 0;
    while (deck_ && deck_->topCard()) {
        // The card is removed even when there is no table to throw it from, which is what ends the
        // loop.
        throwLater(deck_->removeTopCard(), stockDelay);
        stockDelay += 0.05;
    }
    playSFX("Deal Cards " + std::to_string(RandomIntBetweenNoRepeat(1, 6)), 0);
    if (deck_)
        deck_->setHidden(true);
    // The board counts the loss before the ended turn shows it the game over.
    PokerHost::get().loseGame();
    endTurn();
}

// A game whose deck is dead is closed again. The second test scores a full grid only while no bars
// are up, so a repeated call does not report the score again over bars already shown.
void PokerSolitaire::undoActionFinished() {
    if (deckIsDead()) {
        gameOver_ = true;
        stopTimer();
    }
    // A full grid brought back (a saved game restored) shows its result, as when it was left.
    if (!lostOnTime_ && resultBarLayers_.empty() &&
        std::all_of(foundations_.begin(), foundations_.end(),
                    [](const auto& s) { return s && s->topCard(); })) {
        gameOver_ = true;
        stopTimer();
        scoreGridAndShow(false);
    }
}

void PokerSolitaire::didLayOutTableAgain(const CardGame& twin) {
    PokerGame::didLayOutTableAgain(twin);
    if (resultBarLayers_.empty() || !table_)
        return;
    const platform::Rect bounds = table_->bounds();
    // Lays the bars out from the remembered score and high score, so the host is not told of the
    // result a second time. The same score gives the same bars in the same order, which is why
    // they can be matched by index.
    resultBars_ =
        layoutResultBars(lastScore_, shownHighScore_, bounds.size.width, bounds.size.height, BoardHeight());
    for (size_t i = 0; i < resultBars_.size() && i < resultBarLayers_.size(); ++i)
        if (const auto& bit = resultBarLayers_[i]) {
            // The final score's swell runs to the old size: a table laid out again shows the
            // result still, as one set up afresh with it does.
            bit->removeAnimationForKey("wiggle");
            bit->setPosition({resultBars_[i].x, resultBars_[i].y});
            bit->setTransform(
                platform::Transform3D::identity().scaled(resultBars_[i].scale, resultBars_[i].scale, 1));
        }
}

void PokerSolitaire::toggleTimer() {
    // The base class goes first, so paused() below is already the new state: the grid cards turn
    // face down on a pause and up again on resuming.
    CardGame::toggleTimer();
    for (auto& s : foundations_)
        if (auto card = s ? s->topCard() : nullptr)
            card->setFaceUp(!paused());
}

// A grid just completed gets the swelling final score; one brought back by undoActionFinished is
// shown without it.
void PokerSolitaire::pokerSolitaireWin() {
    scoreGridAndShow(true);
}

void PokerSolitaire::scoreGridAndShow(bool wiggle) {
    // Slots without a playing card stay empty in the copy, and scoreGrid stops a line at them.
    std::array<std::optional<PokerCardValue>, kGridSlots> grid;
    for (int i = 0; i < kGridSlots; ++i)
        if (auto card = topPlayingCard(foundations_[static_cast<std::size_t>(i)]))
            grid[static_cast<std::size_t>(i)] = PokerCardValue{card->pokerRank(), card->suit()};
    lastScore_ = scoreGrid(grid);
    setScore(lastScore_.score);
    PokerHost& host = PokerHost::get();
    // The score is reported before the high score is read, so a new record is already counted. The
    // maximum covers a host that stores nothing: the default answers 0, and a score of 42 then
    // shows 42 as the high score.
    host.pokerSolitaireScored(lastScore_.score);
    shownHighScore_ = std::max(host.pokerSolitaireHighScore(), lastScore_.score);
    showResultBars(wiggle);
}

void PokerSolitaire::showResultBars(bool wiggle) {
    // The stock, waste and cells make way, since the bars may lie where they stand.
    for (auto& d : {deck_, sink_})
        if (d)
            d->setHidden(true);
    for (auto& cell : cells_)
        cell->setHidden(true);
    const platform::Rect bounds = table_ ? table_->bounds() : platform::Rect{};
    resultBars_ =
        layoutResultBars(lastScore_, shownHighScore_, bounds.size.width, bounds.size.height, BoardHeight());
    // Shown once: bars of an earlier showing go.
    for (const auto& bar : resultBarLayers_)
        if (bar)
            bar->removeFromSuperlayer();
    resultBarLayers_.clear();
    if (!table_)
        return;
    const platform::Color white{1, 1, 1, 1};
    for (const auto& bar : resultBars_) {
        // Tags from 3000 up carry a category, which menuAction takes out again; the score and help
        // bars share tag 11.
        const bool result = bar.tag >= 3000;
        auto bit = MenuBit::menuBitInSuperlayer(table_, result ? "ip_deback2.png" : "ip_back.png", bar.tag,
                                                {0, 0, 310, 28}, {bar.x, bar.y});
        // Kept even when null, so that the indices go on matching resultBars_ when the table is
        // laid out again.
        resultBarLayers_.push_back(bit);
        if (!bit)
            continue;
        bit->setTransform(platform::Transform3D::identity().scaled(bar.scale, bar.scale, 1));
        auto text = [&](const std::string& t, int alignment) {
            if (t.empty())
                return;
            if (auto layer = VUZTextLayer::textLayerInSuperlayer(bit, t, 18.0, alignment | 16))
                layer->setForegroundColor(white);
        };
        text(bar.right, 1);
        text(bar.left, 0);
        text(bar.centre, 2);
        // Only the help line has centred text, so this remembers the bar that menuAction hides.
        if (!bar.centre.empty())
            touchHelp_ = bit;
        if (wiggle && bar.left == "FINAL SCORE") {
            // The final score draws the eye: it swells to 1.25 and back, four times.
            auto wiggle = platform::BasicAnimation::make("transform");
            // Scales the transform set above, not the full size: a bar drawn at 0.5 swells to
            // 0.625. The order of the two matters.
            wiggle->setToValue(bit->transform().scaled(1.25, 1.25, 1.25));
            wiggle->setDuration(1.0);
            wiggle->setAutoreverses(true);
            wiggle->setRepeatCount(4);
            bit->addAnimation(*wiggle, "wiggle");
        }
    }
}

// Works out texts and places without touching a layer. There is one bar for each scoring category
// present, high cards excepted, and three more, so at most twelve.
std::vector<PokerSolitaire::ResultBar> PokerSolitaire::layoutResultBars(const GridScore& score, int highScore,
                                                                        double W, double H, double T) {
    std::vector<ResultBar> bars;
    for (int c = 1; c <= 9; ++c) {
        const auto i = static_cast<std::size_t>(c);
        if (score.counts[i] == 0)
            continue;
        bars.push_back({3000 + c, 0, 0, std::to_string(score.counts[i]) + " x " + nameOfCategory(c),
                        std::to_string(score.totals[i]) + " points", ""});
    }
    bars.push_back({11, 0, 0, "FINAL SCORE", std::to_string(score.score) + " points", ""});
    bars.push_back({11, 0, 0, "HIGH SCORE", std::to_string(highScore) + " points", ""});
    bars.push_back({11, 0, 0, "", "", "Touch scores to highlight hands!"});

    // The bars lie where the board shows neither the grid's cards nor a menu bar: below and above
    // the grid on a board standing upright, beside it on one lying on its side (a fixed place
    // would leave a short board's screen or lie over the grid and the bar). The grid is the one
    // setUpBoard lays on this table, at its largest (the Freecell variant's is smaller).
    const bool portrait = H > W;
    const double c = std::floor(H / 5);
    const double h = roundHalfAway((portrait ? 0.6 : 0.7) * c);
    const double w = roundHalfAway(h * 0.666), g = roundHalfAway(h * 0.05);
    const double p = w + g, r = h + g;
    const double x0 = std::floor(W / 2 - 2 * p);
    const double left = x0 - w / 2, right = x0 + 4 * p + w / 2;
    // The lowest row is row 0, hence minus 2 * r here and plus 2 * r for the top. Upright with H
    // and T both 1000 the cards reach from y = 88 to y = 712.
    const double bottom = std::floor(T - (H / 2 + c / 2 - 2 * r)) + h / 2;
    const double top = std::floor(T - (H / 2 + c / 2 + 2 * r)) - h / 2;
    // The board under the bars: upright, a top bar reaches 2 points into it; the bottom bar
    // covers its foot.
    constexpr double kMargin = 4;
    const double boardTop = (portrait ? 2 : 0) + kMargin, boardBottom = T - BoardFootCover() - kMargin;
    struct Room {
        double x0, y0, x1, y1;
    };
    const Room below{kMargin, bottom + kMargin, W - kMargin, boardBottom};
    const Room above{kMargin, boardTop, W - kMargin, top - kMargin};
    const Room leftSide{kMargin, boardTop, left - kMargin, boardBottom};
    const Room rightSide{right + kMargin, boardTop, W - kMargin, boardBottom};
    // The order is the order of filling: the space below the grid is used first on an upright
    // board, the two sides first on one lying on its side.
    const std::vector<Room> rooms =
        portrait ? std::vector<Room>{below, above} : std::vector<Room>{leftSide, rightSide, below, above};
    // A bar is 310 x 28 at full size, 30 apart; a board too small for all of them at full size
    // shows them smaller.
    constexpr double kWidth = 310, kPitch = 30, kHeight = 28, kGap = 8;
    auto fits = [](const Room& room, double s, int& columns, int& rows) {
        // The last column needs no gap after it, so one gap is added to the room: 640 points at
        // full size give 648 / 318, two columns. Rows work alike: 100 points give 102 / 30, three
        // bars.
        columns = static_cast<int>(std::floor((room.x1 - room.x0 + kGap) / (kWidth * s + kGap)));
        rows = static_cast<int>(std::floor((room.y1 - room.y0 + (kPitch - kHeight) * s) / (kPitch * s)));
        // A room can come out with negative size. Unclamped, one negative both ways would give a
        // positive product and count as space.
        columns = std::max(columns, 0), rows = std::max(rows, 0);
    };
    const int n = static_cast<int>(bars.size());
    double scale = 0.5;
    // Takes the largest size at which all rooms together hold every bar. If none does, 0.5 stays
    // and the last loop places what is left over.
    for (double s : {1.0, 0.9, 0.8, 0.75, 0.7, 0.65, 0.6, 0.55, 0.5}) {
        int room = 0;
        for (const Room& each : rooms) {
            int columns, rows;
            fits(each, s, columns, rows);
            room += columns * rows;
        }
        if (room >= n) {
            scale = s;
            break;
        }
    }
    // Each room in turn takes as many bars as it holds, column by column, its block centred across.
    int next = 0;
    for (const Room& each : rooms) {
        int columns, rows;
        fits(each, scale, columns, rows);
        if (columns == 0 || rows == 0)
            continue;
        const int here = std::min(n - next, columns * rows);
        if (here <= 0)
            break;
        // Columns in use, rounded up: seven bars in rows of three need (7 + 2) / 3 = 3. Centring
        // uses this number, not the columns the room could hold.
        const int used = (here + rows - 1) / rows;
        const double block = used * kWidth * scale + (used - 1) * kGap;
        const double xStart = std::floor((each.x0 + each.x1 - block) / 2);
        for (int k = 0; k < here; ++k, ++next) {
            // Fills downwards first: with three rows, bar 4 lands in column 1, row 1.
            const int column = k / rows, row = k % rows;
            ResultBar& bar = bars[static_cast<std::size_t>(next)];
            // x and y are the centre of the bar, hence the half width and half height added to its
            // corner.
            bar.x = xStart + column * (kWidth * scale + kGap) + kWidth * scale / 2;
            bar.y = std::floor(each.y0 + row * kPitch * scale + kHeight * scale / 2);
            bar.scale = scale;
        }
    }
    // A board too small even at the smallest size: the rest below the last, as far as it goes.
    for (; next < n; ++next) {
        ResultBar& bar = bars[static_cast<std::size_t>(next)];
        bar.x = std::trunc(W / 2);
        // With no bar placed before it, the first starts a fifth of the way down; later ones
        // follow one pitch below their predecessor.
        bar.y = next > 0 ? bars[static_cast<std::size_t>(next - 1)].y + kPitch * scale : std::floor(H / 5);
        bar.scale = scale;
    }
    return bars;
}

void PokerSolitaire::menuAction(int tag) {
    // Tags 3001 to 3009 stand for categories 1 to 9; other tags, such as the 11 of the score bars,
    // fall out of the range and are ignored.
    const int category = tag - 3000;
    if (category < 1 || category > 9)
        return;
    // The help bar has done its work once a result bar is touched.
    if (touchHelp_)
        touchHelp_->setHidden(true);
    if (highlighting_)
        return;
    // Set before the call, because highlightFrom may clear it at once when no line matches, or
    // return with its next step still queued.
    highlighting_ = true;
    highlightFrom(category, 0);
}

// Lines 0 to 4 are the rows, 5 to 9 the columns. Each line of the category shows lit for a second
// while the run loop goes on, so the window draws it and input is still read; a touch meanwhile
// starts nothing (the running mark), and the mark is cleared after the last line.
void PokerSolitaire::highlightFrom(int category, int line) {
    for (; line < 10; ++line) {
        const int first = line < 5 ? 5 * line : line - 5;
        const int step = line < 5 ? 1 : 5;
        std::vector<std::shared_ptr<PlayingCard>> cards;
        for (int k = 0; k < 5; ++k)
            cards.push_back(topPlayingCard(foundations_[static_cast<std::size_t>(first + k * step)]));
        // An incomplete line is passed over, so the evaluation and the marks below always deal
        // with five cards.
        if (std::find(cards.begin(), cards.end(), nullptr) != cards.end())
            continue;
        // Seven bytes although five cards are passed, as evaluateHandForPlayer asks for that many.
        unsigned char marks[7] = {};
        // Fills rankings(), which the next test reads. The cards go in slot order, because
        // marks[k] is taken below as the mark of the k-th slot.
        evaluateHandForPlayer(cards, marks);
        if (rankings()[0] != category)
            continue;
        for (int k = 0; k < 5; ++k)
            if (marks[k]) {
                auto& s = foundations_[static_cast<std::size_t>(first + k * step)];
                s->setBorderColor(platform::Color{1, 0, 0, 1});
                s->setHighlighted(true);
            }
        playSFX("Deal Cards " + std::to_string(RandomIntBetweenNoRepeat(1, 6)), 0);
        auto self = shared_from_this();
        platform::RunLoop::main().perform(
            self, "highlightNext", {}, 1.0, [this, self, category, first, step, line] {
                // Clears all five slots, lit or not, before the next line is looked for. A slot
                // shared by a row and a column is thus dark again before its second turn.
                for (int k = 0; k < 5; ++k)
                    foundations_[static_cast<std::size_t>(first + k * step)]->setHighlighted(false);
                highlightFrom(category, line + 1);
            });
        // Leaves with highlighting_ still set; the queued call carries on from the following line.
        return;
    }
    highlighting_ = false;
}

// Ties each variant's class to the name the registry knows it by; a new variant needs a line of
// its own here.
void RegisterPokerSolitaireGames() {
    GameRegistry::registerClass<PokerSolitaireNone>("PokerSolitaireNone");
    GameRegistry::registerClass<PokerSolitaire60>("PokerSolitaire60");
    GameRegistry::registerClass<PokerSolitaire120>("PokerSolitaire120");
    GameRegistry::registerClass<PokerSolitaireSwitcheroo>("PokerSolitaireSwitcheroo");
    GameRegistry::registerClass<PokerSolitaireConnected>("PokerSolitaireConnected");
    GameRegistry::registerClass<PokerSolitaireFreecell>("PokerSolitaireFreecell");
}
