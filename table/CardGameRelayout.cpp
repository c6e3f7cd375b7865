// Laying a running card game out again for a table of a new size (a device turn, the board
// scale, the menu bar's place): the game keeps every object it has, so nothing it has under way
// (a clock, a pending check, a chain of automatic moves, the pieces of a finished game) starts,
// stops or is counted again. Where each piece goes is measured on a twin: a new game of the same
// class set up on a scratch table of the new size and dealt the same board, by the rule class's
// own set-up, so a table laid out again looks as one set up afresh for that board.
// The rule it keeps: what a turned or resized table shows is a function of the game's state and
// the new screen, never of what it showed before. Where the twin cannot stand for the running
// table (another board, a card without its twin) it refuses rather than lay out half the table.
// The same relayout follows the piles: a game that sizes its cards by its piles is laid out again
// (its pieces gliding there) when a change of the board makes them ask for another card size.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/foundation/Assert.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Transaction.h"
#include "table/BitHolder.h"
#include "table/BoardStateFormat.h"
#include "table/Card.h"
#include "table/CardGame.h"
#include "table/Deck.h"
#include "table/VUZLayer.h"

namespace {

// The random streams as they were: a twin's deal and set-up draw from them, and a turn of the
// device must leave the next shuffle and draw the game makes as they would have been.
class RandomStreamsKept {
  public:
    RandomStreamsKept()
        : draws_(platform::RandomSource::shared()), shuffles_(platform::ShuffleSource::shared()) {}
    ~RandomStreamsKept() {
        platform::RandomSource::shared() = draws_;
        platform::ShuffleSource::shared() = shuffles_;
    }
    RandomStreamsKept(const RandomStreamsKept&) = delete;
    RandomStreamsKept& operator=(const RandomStreamsKept&) = delete;

  private:
    platform::RandomSource draws_;
    platform::ShuffleSource shuffles_;
};

// Whether the two tables have the same holders: the same kind in every slot of the registry.
bool sameHolders(const std::vector<std::shared_ptr<BitHolder>>& running,
                 const std::vector<std::shared_ptr<BitHolder>>& twins, std::string* why) {
    if (running.size() != twins.size()) {
        *why = std::to_string(running.size()) + " holders against the twin's " + std::to_string(twins.size());
        return false;
    }
    for (size_t i = 0; i < running.size(); ++i) {
        if (!running[i] != !twins[i] ||
            (running[i] && std::string(running[i]->className()) != twins[i]->className())) {
            *why = "holder " + std::to_string(i) + " is not of the twin's kind";
            return false;
        }
    }
    return true;
}

// Calls f for each card of a piece: the piece itself when it is a card, else the cards it carries
// (a run carried as one layer).
template <class F>
void forEachCardOf(platform::Layer& piece, F&& f) {
    if (auto* bit = dynamic_cast<Bit*>(&piece); bit && bit->asCard()) {
        f(*bit->asCard());
        return;
    }
    for (const auto& sub : piece.sublayers())
        if (auto* bit = dynamic_cast<Bit*>(sub.get()); bit && bit->asCard())
            f(*bit->asCard());
}

// The cards the holders hold: a deck's whole list (most of it is off the table), the cards lying
// in any other holder.
std::vector<Card*> cardsHeldBy(const std::vector<std::shared_ptr<BitHolder>>& holders) {
    std::vector<Card*> cards;
    for (const auto& holder : holders) {
        if (!holder)
            continue;
        if (auto* deck = holder->asDeck()) {
            for (const auto& card : deck->cards())
                cards.push_back(card.get());
            continue;
        }
        for (const auto& sub : holder->sublayers())
            forEachCardOf(*sub, [&](Card& card) { cards.push_back(&card); });
    }
    return cards;
}

// The entries of a board by holder, each holder's in order (the order across holders follows the
// registry and says nothing of the board).
using BoardByHolder = std::map<int, std::vector<boardstate::Entry>>;
BoardByHolder byHolder(const std::vector<boardstate::Entry>& entries) {
    BoardByHolder holders;
    for (const auto& entry : entries)
        holders[entry.holder].push_back(entry);
    return holders;
}

// The running board with the cards of a piece in flight back on top of their source: for each,
// a holder where the turn's board has more cards of its serial than the running board (packs
// may share serials). Nothing when a card is on no such holder or a board cannot be read.
std::optional<boardstate::Parsed> boardWithPieceOnItsSource(const std::string& running,
                                                            const std::string& turn,
                                                            const std::vector<int>& flying, int holderCount) {
    auto mine = boardstate::parse(running, holderCount);
    auto before = boardstate::parse(turn, holderCount);
    if (!mine || !before)
        return std::nullopt;
    auto count = [](const std::vector<boardstate::Entry>& entries, int holder, int serial) {
        return std::count_if(entries.begin(), entries.end(), [&](const boardstate::Entry& entry) {
            return entry.holder == holder && entry.serial == serial;
        });
    };
    for (int serial : flying) {
        std::optional<boardstate::Entry> source;
        for (const auto& entry : before->entries)
            if (entry.serial == serial &&
                count(before->entries, entry.holder, serial) > count(mine->entries, entry.holder, serial))
                source = entry;
        if (!source)
            return std::nullopt;
        mine->entries.push_back(*source);
    }
    return mine;
}

// The lengths of the piles at these places of the registry in a board, in that order.
std::vector<PileLength> pileLengthsIn(const boardstate::Parsed& board, const std::vector<int>& places) {
    std::vector<PileLength> lengths(places.size());
    for (const auto& entry : board.entries)
        for (size_t i = 0; i < places.size(); ++i)
            if (entry.holder == places[i])
                ++((entry.flags & boardstate::kFlagFaceUp) ? lengths[i].up : lengths[i].down);
    return lengths;
}

// The layers of a list that still lie on the table, the clock's left out.
std::vector<std::shared_ptr<platform::Layer>> onTable(
    const std::vector<std::weak_ptr<platform::Layer>>& list, const platform::Layer& table,
    const std::unordered_set<const platform::Layer*>& clock) {
    std::vector<std::shared_ptr<platform::Layer>> layers;
    for (const auto& weak : list)
        if (auto layer = weak.lock(); layer && layer->superlayer() == &table && !clock.count(layer.get()))
            layers.push_back(layer);
    return layers;
}

// The text of a board (every entry fits: they were read from board strings).
std::string boardText(const boardstate::Parsed& board) {
    std::string text = boardstate::header(board.redeals).value_or("-0");
    for (const auto& entry : board.entries)
        boardstate::appendEntry(text, entry.holder, entry.serial, entry.flags);
    return text;
}

// Why some card of the running table (in a holder or in flight) has no twin to take its size
// from; empty when every card has one.
std::string cardsWithoutTwin(const std::vector<std::shared_ptr<BitHolder>>& holders, platform::Layer* flying,
                             const std::vector<std::shared_ptr<BitHolder>>& twinHolders) {
    auto running = cardsHeldBy(holders);
    if (flying)
        forEachCardOf(*flying, [&](Card& card) { running.push_back(&card); });
    const auto twins = cardsHeldBy(twinHolders);
    int lost = 0;
    int first = -1;
    for (const Card* card : running) {
        const bool found = std::any_of(twins.begin(), twins.end(),
                                       [&](const Card* twin) { return card->isLayoutTwinOf(*twin); });
        if (!found && lost++ == 0)
            first = card->serialNumber();
    }
    if (lost == 0)
        return {};
    return std::to_string(lost) + " running card(s) without a twin (the first: card " +
           std::to_string(first) + ")";
}

// The cards of a piece in flight (a card, or a run carried as one layer) take the size of the
// twin's cards of the same serial numbers; every position stays.
void resizeFlyingPiece(platform::Layer& piece, const std::vector<std::shared_ptr<BitHolder>>& twinHolders) {
    const auto twins = cardsHeldBy(twinHolders);
    forEachCardOf(piece, [&](Card& card) {
        for (const Card* twin : twins) {
            if (!card.isLayoutTwinOf(*twin))
                continue;
            const auto at = card.position();
            CopyLayerGeometry(card, *twin);
            card.setPosition(at);
            return;
        }
    });
}

// Pieces a twin's set-up threw away (Gaps' aces) leave with it: their pending removals would
// keep the twin's table alive a second.
void dropSetUpLeftovers(platform::Layer& layer) {
    auto& loop = platform::RunLoop::main();
    for (const auto& sub : std::vector<std::shared_ptr<platform::Layer>>(layer.sublayers())) {
        if (dynamic_cast<Bit*>(sub.get()) && loop.pendingPerforms(sub.get(), "removeFromSuperlayer") > 0) {
            loop.cancelPerforms(sub.get(), "removeFromSuperlayer", nullptr);
            sub->removeFromSuperlayer();
            continue;
        }
        dropSetUpLeftovers(*sub);
    }
}

}  // namespace

bool CardGame::layOutTableAgain(bool animated, std::optional<PileLayoutChoice> size) {
    if (!table_)
        return false;
    auto refuse = [&](const std::string& why) {
        platform::logLine("table", "%s is not laid out again: %s", className().c_str(), why.c_str());
        return false;
    };
    // One transaction for the whole relayout: what the pieces draw anew is drawn once, at its end,
    // and the twin's pieces (gone by then) not at all.
    const platform::TransactionScope batch;
    auto twin = std::dynamic_pointer_cast<CardGame>(GameRegistry::create(className()));
    if (!twin)
        return refuse("no twin of the class can be made");

    // What the twin is checked against is read first, while the registry is the game's own: once
    // the scratch registry is in place, the holders (and so the board) read are the twin's.
    const auto holders = BitHolder::registeredHolders();
    const std::string running = stateString();
    const auto flying = cardMoveAnimating() ? HeldAnimatingLayer() : nullptr;
    std::vector<int> flyingSerials;
    if (flying)
        forEachCardOf(*flying, [&](Card& card) { flyingSerials.push_back(card.serialNumber()); });
    // The twin is dealt the running board. A piece on its way is missing from it: its cards go
    // back on top of the holder the board of the turn under way has them in (their source), so
    // they find their twins and take their size.
    const int holderCount = static_cast<int>(holders.size());
    std::optional<boardstate::Parsed> expected = boardstate::parse(running, holderCount);
    if (!expected)
        return refuse("its board cannot be read back");
    if (!flyingSerials.empty())
        expected = boardWithPieceOnItsSource(
            running, currentTurn() ? currentTurn()->boardState() : std::string(), flyingSerials, holderCount);
    if (!expected)
        return refuse("the card in flight is on no holder of the turn's board");
    const std::string board = boardText(*expected);

    twin->layoutTwin_ = true;
    // The twin sizes its cards for the piles of the board it is dealt.
    std::vector<int> sizedPlaces;
    for (const auto& [place, pile] : sizedPiles_)
        sizedPlaces.push_back(place);
    twin->pilesToLayOut_ = pileLengthsIn(*expected, sizedPlaces);
    // The same board: the runs that may leave its piles are this table's.
    if (const auto here = sizedPileLengths(); here.size() == twin->pilesToLayOut_.size())
        for (size_t i = 0; i < here.size(); ++i)
            if (here[i].down == twin->pilesToLayOut_[i].down && here[i].up == twin->pilesToLayOut_[i].up)
                twin->pilesToLayOut_[i].run = here[i].run;
    twin->sizeToLayOut_ = size;
    prepareLayoutTwin(*twin);
    // The twin on its scratch table, with holders of its own: the game's registry stays as it is.
    std::vector<std::shared_ptr<BitHolder>> twinHolders;
    std::string twinBoard;
    bool dealt = false;
    {
        const RandomStreamsKept streams;
        const platform::TransactionScope quietTwin(true);
        const bool wasInvalid = restoredBoardInvalid();
        // A card on its way over the game's table has nothing to do with the twin's deal.
        const bool cardOnItsWay = cardMoveAnimating();
        setCardMoveAnimating(false);
        const ScratchHolderRegistry scratch;
        auto scratchTable = VUZLayer::make();
        scratchTable->setFrame(table_->frame());
        twin->setTable(scratchTable);
        setRestoredBoardInvalid(false);
        twin->setStateString(board);
        dealt = !restoredBoardInvalid();
        twinBoard = twin->stateString();
        setRestoredBoardInvalid(wasInvalid);
        setCardMoveAnimating(cardOnItsWay);
        twinHolders = BitHolder::registeredHolders();
    }
    auto dropTwin = [&] {
        // Its pending steps (a pile's fitting, a deck's late tidy-up, the removal of a piece its
        // set-up threw away) go with it: a pending removal would keep the twin's table a second.
        auto& loop = platform::RunLoop::main();
        for (const auto& holder : twinHolders)
            if (holder)
                loop.cancelAllPerforms(holder.get());
        dropSetUpLeftovers(*twin->table());
        twin->stopGame();
    };
    // The twin is what the relayout measures: a twin of another board, or a running card without
    // its twin, would leave cards at the old table's size. The game is then not laid out again:
    // every game's twin stands for it, so the caller reports that as a programming error.
    std::string why;
    if (!dealt) {
        why = "the twin cannot be dealt this board";
    } else if (sameHolders(holders, twinHolders, &why)) {
        const auto dealtBoard = boardstate::parse(twinBoard, holderCount);
        if (!dealtBoard || dealtBoard->redeals != expected->redeals ||
            byHolder(dealtBoard->entries) != byHolder(expected->entries))
            why = "the twin was dealt another board";
        else
            why = cardsWithoutTwin(holders, flying.get(), twinHolders);
    }
    if (!why.empty()) {
        dropTwin();
        return refuse(why);
    }

    platform::TransactionScope scope(!animated);
    for (size_t i = 0; i < holders.size(); ++i)
        if (holders[i])
            holders[i]->takeLayoutFrom(*twinHolders[i]);
    // A card on its way flies on to its holder, which places it on landing: it takes its size
    // now, where it is.
    if (flying)
        resizeFlyingPiece(*flying, twinHolders);
    // A key card's face is drawn at its size when it is made: it takes the face its twin's deal
    // drew at the new size, as a table set up afresh shows it (a key card in flight as well, or
    // it lands with the old size's face stretched). Drawn again only where the twin has none.
    auto keyCards = cardsHeldBy(holders);
    if (flying)
        forEachCardOf(*flying, [&](Card& card) { keyCards.push_back(&card); });
    std::vector<Card*> twinCards;
    for (Card* card : keyCards) {
        auto* playing = card->asPlayingCard();
        if (!playing || !playing->keyCard())
            continue;
        if (twinCards.empty())
            twinCards = cardsHeldBy(twinHolders);
        const auto twin = std::find_if(twinCards.begin(), twinCards.end(),
                                       [&](const Card* other) { return card->isLayoutTwinOf(*other); });
        const auto* twinPlaying = twin != twinCards.end() ? (*twin)->asPlayingCard() : nullptr;
        if (!twinPlaying || !playing->takeKeyFaceFrom(*twinPlaying))
            playing->makeKeyCard();
    }
    // The clock's faces and digits, which the game keeps by name.
    std::unordered_set<const platform::Layer*> clock;
    for (int k = 0; k < 7; ++k) {
        const auto mine = timerLayer(k);
        const auto theirs = twin->timerLayer(k);
        if (theirs)
            clock.insert(theirs.get());
        if (!mine)
            continue;
        clock.insert(mine.get());
        if (theirs)
            CopyLayerGeometry(*mine, *theirs);
    }
    // Everything else the set-up put on the table (empty-pile pictures, markers, labels) pairs
    // with the twin's in order. Holders are laid out above; cards lying loose on the table (thrown
    // at the end of a game) stay where they lie, as does what others laid on the table later (the
    // menu bar) and what the twin's table has not.
    PairLayoutTwins(onTable(setUpLayers_, *table_, clock), onTable(twin->setUpLayers_, *twin->table(), clock),
                    CopyLayerGeometry);
    didLayOutTableAgain(*twin);
    dropTwin();
    // The size the twin was laid out at is the size in play from here on (chosen afresh where none
    // was given: a turn, a resize).
    sizeInPlay_ = cardSizeChoice_.has_value();
    keepSizeInPlay();
    return true;
}

void CardGame::didLayOutTableAgain(const CardGame& twin) {
    // A change of hand lays the table out mirrored; the rules that mirror read it from here on.
    righty_ = twin.righty_;
    cardSizeChoice_ = twin.cardSizeChoice_;
}

// ---- Card size from the piles on the table ----------------------------------------------------

void CardGame::willSetUpBoard() {
    sizedPiles_.clear();
    cardSizeChoice_.reset();
    sizeInPlay_ = false;
    setUpLayers_.clear();
}

void CardGame::didSetUpBoard() {
    if (!table_)
        return;
    for (const auto& layer : table_->sublayers()) {
        auto* bit = dynamic_cast<Bit*>(layer.get());
        if (dynamic_cast<BitHolder*>(layer.get()) || (bit && bit->asCard()))
            continue;
        setUpLayers_.push_back(layer);
    }
}

void CardGame::sizeCardsBy(const std::shared_ptr<Stack>& pile) {
    if (pile)
        sizedPiles_.emplace_back(static_cast<int>(pile->undotag()), pile);
}

std::vector<PileLength> CardGame::sizedPileLengths() const {
    std::vector<PileLength> lengths;
    for (const auto& [place, weak] : sizedPiles_) {
        const auto pile = weak.lock();
        lengths.push_back(pile ? pile->length() : PileLength{});
        if (pile)
            lengths.back().run = longestRunLeaving(pile);
    }
    return lengths;
}

int CardGame::longestRunLeaving(const std::shared_ptr<Stack>& pile) const {
    const auto& bits = pile->bits();
    // The rules answer nothing while a card flies; no run is known then.
    if (bits.empty() || cardMoveAnimating())
        return 0;
    auto& self = const_cast<CardGame&>(*this);
    const size_t n = bits.size();
    // From the deepest face-up card up: the first that may leave with the cards on it.
    for (size_t i = pile->dragAsStacks() ? 0 : n - 1; i < n; ++i) {
        const Card* card = bits[i]->asCard();
        if (!card || !card->faceUp())
            continue;
        const std::shared_ptr<Bit> probe =
            i + 1 == n ? bits[i] : std::make_shared<DraggedStackTest>(pile, i, n - i);
        if (self.canBitMoveFrom(probe, pile))
            return static_cast<int>(n - i);
    }
    return 0;
}

std::uint64_t CardGame::boardDigest(const std::string& board) {
    std::uint64_t digest = 14695981039346656037ull;
    for (const unsigned char c : board) {
        digest ^= c;
        digest *= 1099511628211ull;
    }
    return digest;
}

void CardGame::keepSizeInPlay() {
    const auto turn = currentTurn();
    if (!sizeInPlay_ || !cardSizeChoice_ || !table_ || !turn || layoutTwin_)
        return;
    // Turns undone (cut from the game) take what they kept with them.
    keptSizes_.resize(turns().size());
    // The deal (turn 1) is laid afresh whatever was in play there: a restart chooses afresh.
    const unsigned n = currentTurnNo();
    if (n <= 1 || n >= keptSizes_.size())
        return;
    const auto bounds = table_->bounds();
    keptSizes_[n] =
        KeptCardSize{boardDigest(turn->boardState()), *cardSizeChoice_, bounds.width(), bounds.height()};
}

int CardGame::turnsSizeKept() const {
    if (!table_ || !cardSizeChoice_)
        return 0;
    const auto bounds = table_->bounds();
    int turns = 0;
    for (size_t k = std::min<size_t>(currentTurnNo(), keptSizes_.size()); k-- > 2; ++turns) {
        const auto& kept = keptSizes_[k];
        if (!kept || kept->choice != *cardSizeChoice_ || kept->width != bounds.width() ||
            kept->height != bounds.height())
            break;
    }
    return turns;
}

std::optional<PileLayoutChoice> CardGame::keptSizeFor(const std::string& board) const {
    const unsigned n = currentTurnNo();
    if (!table_ || n >= keptSizes_.size() || !keptSizes_[n])
        return std::nullopt;
    const KeptCardSize& kept = *keptSizes_[n];
    const auto bounds = table_->bounds();
    if (kept.board != boardDigest(board) || kept.width != bounds.width() || kept.height != bounds.height())
        return std::nullopt;
    auto held = cardSizeHeld(sizedPileLengths(), kept.choice);
    if (!held)
        platform::logLine("table",
                          "%s: the card size kept for turn %u does not hold its board; chosen afresh",
                          className().c_str(), n);
    return held;
}

namespace {
constexpr const char* kFitSelector = "fitTableToPiles";
// While a move is on its way (a card in flight, a piece held), the fitting after it asks again
// this much later, for as long as the move takes: a card may be held down for any time.
constexpr double kFitRetry = 0.1;

// Whether a piece lies lifted off the table under a finger (the touch view holds it picked up over
// the table, in the table's superlayer).
bool pieceHeldOver(const platform::Layer& table) {
    const platform::Layer* over = table.superlayer();
    if (!over)
        return false;
    for (const auto& layer : over->sublayers())
        if (const auto* bit = dynamic_cast<const Bit*>(layer.get()); bit && bit->pickedUp())
            return true;
    return false;
}
}  // namespace

bool CardGame::moveUnderWay() {
    // A card in flight, or a piece under a finger: the board it leaves is not the board yet.
    return cardMoveAnimating() || (table_ && pieceHeldOver(*table_));
}

bool CardGame::fitTableToPiles(bool animated) {
    return !moveUnderWay() && fitToPilesNow(animated);
}

bool CardGame::fitToPilesNow(bool animated, std::optional<PileLayoutChoice> kept) {
    if (!table_ || layoutTwin_ || sizedPiles_.empty() || cardMoveAnimating())
        return false;
    // Only while this game's piles are the table's (a game left behind by a new one does nothing).
    const auto holders = BitHolder::registeredHolders();
    for (const auto& [place, weak] : sizedPiles_) {
        const auto pile = weak.lock();
        if (!pile || place < 0 || static_cast<size_t>(place) >= holders.size() ||
            holders[static_cast<size_t>(place)] != pile)
            return false;
    }
    const auto choice = kept ? kept
                             : cardSizeFor(sizedPileLengths(), sizeInPlay_ ? cardSizeChoice_ : std::nullopt,
                                           turnsSizeKept() >= kCalmTurns);
    if (!choice)
        return false;
    if (choice == cardSizeChoice_) {
        sizeInPlay_ = true;
        keepSizeInPlay();
        return false;
    }
    return layOutTableAgain(animated, choice);
}

void CardGame::boardWasDealt() {
    fitToPilesNow(false);
}

void CardGame::didEndTurn() {
    // The end of a move asks at once, whatever an earlier ask still waits for.
    platform::RunLoop::main().cancelPerforms(this, kFitSelector, nullptr);
    queueFitToPiles(0);
}

void CardGame::queueFitToPiles(double delay) {
    if (layoutTwin_ || sizedPiles_.empty())
        return;
    // After the move's own work (a card turned up, a suit taken off, the board's search), on the
    // run loop's next pass; again later while a card still flies or a piece is held, however long.
    auto& loop = platform::RunLoop::main();
    if (loop.pendingPerforms(this, kFitSelector) > 0)
        return;
    auto self = std::static_pointer_cast<CardGame>(shared_from_this());
    loop.perform(self, kFitSelector, nullptr, delay, [raw = self.get()] {
        if (!raw->moveUnderWay())
            raw->fitToPilesNow(true);
        else
            raw->queueFitToPiles(kFitRetry);
    });
}
