/*
 * Plays a card game on the table: it searches the board for legal moves, flies cards between
 * piles, scores the moves and runs a countdown clock. The move search feeds the hint and the
 * automatic move, which flies the card found, reports the move once it has landed and then
 * searches again. One flight at a time is allowed across all games, through a shared flag and a
 * flight number that tells a finished flight from a cancelled one. The clock counts in degrees of
 * a circle, 360 being out of time, and keeps the seconds left with the game so that a restored
 * game can go on from there. The seconds last shown are shared by all games and also serve as the
 * time bonus.
 */
#include "table/CardGame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/ShapeLayer.h"
#include "table/BoardStateFormat.h"
#include "table/BoardUIView.h"
#include "table/Card.h"
#include "table/Deck.h"
#include "table/Stack.h"
#include "table/TableServices.h"
#include "table/VUZAudioController.h"

namespace {
bool gCardMoveAnimating = false;
// The flight that owns the flag; a cancelled flight's late stop must not clear the flag of
// a newer one.
std::uint64_t gActiveFlight = 0;
// Numbers are handed out by pre-increment, so the first flight is 1 and 0 in gActiveFlight can
// stand for no flight.
std::uint64_t gFlightCounter = 0;
bool gRestoredBoardInvalid = false;
// -1 means nothing has been shown yet: it differs from every real reading, so the next tick draws
// the digits. Stopping the clock leaves the value alone, which lets timeBonus still read it
// afterwards.
int gLastShownSeconds = -1;
double gLandscapeAllowance = 1;
// The allowance is worked out once and kept until resetLandscapeAllowance clears this flag.
bool gLandscapeAllowanceComputed = false;

// No card ranks 0, below the ace's 1, so in the comparisons of the move search an empty place does
// not pass for a card.
int rankOf(const std::shared_ptr<Card>& c) {
    return c ? RankOfSerial(c->serialNumber()) : 0;
}
int suitOf(const std::shared_ptr<Card>& c) {
    return c ? SuitOfSerial(c->serialNumber()) : 0;
}
// No card answers 0, which is also the number for red; callers compare ranks along with colours,
// and the rank tells the two cases apart.
int colorOf(const std::shared_ptr<Card>& c) {
    return c ? ColorOfSerial(c->serialNumber()) : 0;
}

// Puts one number into a name pattern: "n%d.png" with 7 gives "n7.png". The result is cut at 63
// characters, the buffer less its terminator.
std::string numbered(const char* format, int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, n);
    return buffer;
}

// Hands a landed card to its destination in the way that kind of holder takes cards. Stack, deck
// and card slot are tried first; another holder gets a plain drop, and a null destination takes
// nothing.
void addToTarget(const std::shared_ptr<Card>& card, const std::shared_ptr<BitHolder>& dst) {
    if (auto stack = stackOf(dst))
        stack->addBit(card);
    else if (auto deck = deckOf(dst))
        deck->addCard(card);
    else if (auto slot = cardHolderOf(dst))
        slot->addCard(card);
    else if (dst)
        dst->dropBitAtPoint(card, {});
}
}  // namespace

bool cardMoveAnimating() {
    return gCardMoveAnimating;
}
void setCardMoveAnimating(bool on) {
    gCardMoveAnimating = on;
}
// Gives up the flight in progress. Ownership and the flag are cleared before the animation is
// removed, so that when the flight's completion runs it finds its number no longer active, reports
// the move as unfinished and leaves the flag alone. The completion still puts the card into its
// destination.
void CancelCardFlight() {
    if (!gCardMoveAnimating)
        return;
    gActiveFlight = 0;
    gCardMoveAnimating = false;
    if (auto layer = HeldAnimatingLayer())
        layer->removeAnimationForKey("animateAndBlock:");
}

bool restoredBoardInvalid() {
    return gRestoredBoardInvalid;
}
void setRestoredBoardInvalid(bool on) {
    gRestoredBoardInvalid = on;
}

// Points by the tags of the two piles, before any multiplier. A pair missing from the table scores
// 0; the only negative row takes back 750 for a card that leaves a foundation for the tableau,
// more than the 500 it earned going up from there.
int PointsForMove(std::int64_t src, std::int64_t dst) {
    struct Row {
        std::int64_t src, dst;
        int points;
    };
    static const Row rows[] = {
        {HolderTagStock, HolderTagWaste, 250},         {HolderTagStock, HolderTagTurnedWaste, 250},
        {HolderTagWaste, HolderTagTableau, 250},       {HolderTagWaste, HolderTagFoundation, 500},
        {HolderTagTurnedWaste, HolderTagTableau, 250}, {HolderTagTurnedWaste, HolderTagFoundation, 500},
        {HolderTagStock, HolderTagFoundation, 500},    {HolderTagTableau, HolderTagFoundation, 500},
        {HolderTagReserve, HolderTagTableau, 1500},    {HolderTagReserve, HolderTagFoundation, 1000},
        {HolderTagFoundation, HolderTagTableau, -750}, {HolderTagTableau, HolderTagWaste, 250},
    };
    for (const auto& row : rows)
        if (row.src == src && row.dst == dst)
            return row.points;
    return 0;
}

// The run loop holds a repeating timer for the clock, so it is stopped here instead of ticking on
// after the game is gone.
CardGame::~CardGame() {
    if (timerTimer_)
        timerTimer_->invalidate();
}

void CardGame::init() {
    Game::init();
    righty_ = TableServices::get().rightHanded();
    setDeckIsDead(false);
}

// ---- Services ---------------------------------------------------------------------------------

double CardGame::iOS() const {
    // Portrait needs no allowance, and the two families below have fixed ones. They are answered
    // before the cache is consulted, so the kept value depends on the device alone and can serve
    // every other game.
    if (!platform::DeviceProfile::current().isLandscape())
        return 0;
    if (isFamily(kFamilyOsmosis))
        return 1.5;
    if (isFamily(kFamilyScorpion))
        return 0;
    if (!gLandscapeAllowanceComputed) {
        gLandscapeAllowance = IsNotchedPhone() ? 3 : IsLargePhone() ? 2 : 1;
        gLandscapeAllowanceComputed = true;
    }
    return gLandscapeAllowance;
}

void CardGame::resetLandscapeAllowance() {
    gLandscapeAllowance = 1;
    gLandscapeAllowanceComputed = false;
}

// The top card of any kind of holder, or null when the holder is null or empty. For stacks and
// decks the top is the last element, which is why getSecondCard reads the one at size - 2.
std::shared_ptr<Card> CardGame::getCard(const std::shared_ptr<BitHolder>& holder) const {
    if (!holder)
        return nullptr;
    // Raw kind queries: the move search asks this for every pile pair.
    if (auto* stack = holder->asStack())
        return stack->bits().empty() ? nullptr : cardOf(stack->bits().back());
    if (auto* deck = holder->asDeck())
        return deck->topCard();
    if (auto* slot = holder->asCardHolder())
        return slot->topCard();
    return cardOf(holder->bit());
}

// Same answer as getCard being non-null, but for stacks it is read through raw pointers without
// making a shared one, since the search asks it for each pair of piles.
bool CardGame::holdsCard(const std::shared_ptr<BitHolder>& holder) const {
    if (!holder)
        return false;
    if (auto* stack = holder->asStack())
        return !stack->bits().empty() && stack->bits().back()->asCard();
    return getCard(holder) != nullptr;
}

std::shared_ptr<Card> CardGame::getSecondCard(const std::shared_ptr<BitHolder>& holder) const {
    if (auto stack = stackOf(holder)) {
        const auto& bits = stack->bits();
        return bits.size() >= 2 ? cardOf(bits[bits.size() - 2]) : nullptr;
    }
    if (auto deck = deckOf(holder)) {
        const auto& cards = deck->cards();
        return cards.size() >= 2 ? cards[cards.size() - 2] : nullptr;
    }
    return nullptr;
}

// Makes an empty card place of the current card size. It goes in at index 0 of the table's
// sublayers, so cards lie over it. Answers null while there is no table.
std::shared_ptr<MenuBit> CardGame::addEmptySlot(platform::Point centre, const std::string& imageName) {
    if (!table_)
        return nullptr;
    auto size = Card::cardSize();
    auto slot = MenuBit::menuBitInSuperlayer(nullptr, imageName, -1, {0, 0, size.width, size.height}, centre);
    slot->setBackgroundColor(SharedSlotColor());
    slot->setCornerRadius(12);
    table_->insertSublayer(slot, 0);
    return slot;
}

void CardGame::deckDeal() {
    playSFX("Card Flip 2", 0);
}

// Layout twins stay silent. A delayed sound is queued with the game as its target, so stopGame can
// cancel it together with the game's other delayed performs; a sound without delay is played
// directly and cannot be cancelled that way.
void CardGame::playSFX(const std::string& title, float delay) {
    if (layoutTwin_)
        return;
    if (delay == 0) {
        VUZAudioController::sharedInstance().playTitle(title);
        return;
    }
    platform::RunLoop::main().perform(shared_from_this(), "playTitle:", title, delay,
                                      [title] { VUZAudioController::sharedInstance().playTitle(title); });
}

namespace {
// The layer flights cross the table in: the table's superlayer, so a flying piece passes over
// every pile.
std::shared_ptr<platform::Layer> flightLayerOf(const std::shared_ptr<VUZLayer>& table) {
    if (table && table->superlayer())
        return table->superlayer()->sharedSelf();
    return table;
}
}  // namespace

// Flies a dragged run as one layer and then unpacks it into the destination. A refused run (a
// missing pile, no cards, a run not lying in src, another flight under way) stays where it is and
// the completion gets false. Otherwise the completion is called after landing, with true only if
// the flight was not cancelled and its animation finished.
void CardGame::animateRunAndPlace(const std::shared_ptr<DraggedStack>& run,
                                  const std::shared_ptr<BitHolder>& src,
                                  const std::shared_ptr<BitHolder>& dst, Completion completion) {
    auto carried = run->bits();
    auto flightLayer = flightLayerOf(table_);
    if (!src || !dst || carried.empty() || run->superlayer() != src.get() || !flightLayer ||
        cardMoveAnimating()) {
        if (completion)
            completion(false);
        return;
    }
    // The run is moved to the flight layer before any measuring, so that start, from and to are
    // all in that layer's coordinates.
    ReparentLayerInPlace(run, flightLayer, -1);
    // The run moves as one layer: it travels by the distance its first card has to go.
    const auto& first = carried.front();
    platform::Point from = flightLayer->convertPointFromLayer(first->position(), run.get());
    platform::Point to =
        flightLayer->convertPointFromLayer({dst->bounds().midX(), dst->bounds().midY()}, dst.get());
    // Unless long animations are on, a stack is asked where the first card will really lie, so the
    // run does not jump when it is unpacked. The answer is converted from the run's coordinates;
    // without one the aim stays the middle of the pile.
    if (auto stack = stackOf(dst); stack && !TableServices::get().longAnimations()) {
        platform::Point place;
        if (stack->finalPositionFor(first, &place))
            to = flightLayer->convertPointFromLayer(place, run.get());
    }
    platform::Point start = run->position();
    // The run's own position is shifted by the distance its first card travels. With the run at
    // (100, 300), its first card at (100, 250) and the target at (400, 180), the aim is (400,
    // 230).
    platform::Point aim{start.x + to.x - from.x, start.y + to.y - from.y};
    dst->setHighlighted(true);

    setCardMoveAnimating(true);
    std::uint64_t flight = ++gFlightCounter;
    gActiveFlight = flight;
    run->animateAndBlock("position", start, aim, 0.2,
                         [run, dst, flight, completion = std::move(completion)](bool finished) {
                             dst->setHighlighted(false);
                             // Landing happens whether or not the flight was cancelled, so the
                             // cards do not stay stranded in the flight layer. A stack takes the
                             // run whole; other holders get its cards one by one, in run order.
                             if (auto stack = stackOf(dst)) {
                                 stack->addBit(run);
                             } else {
                                 for (auto& bit : run->bits())
                                     if (auto card = cardOf(bit))
                                         addToTarget(card, dst);
                             }
                             run->removeFromSuperlayer();
                             // The flag is released before the completion is called, so the
                             // completion may start the next flight at once.
                             if (gActiveFlight == flight) {
                                 gActiveFlight = 0;
                                 setCardMoveAnimating(false);
                             } else {
                                 finished = false;  // cancelled: the move no longer counts
                             }
                             if (completion)
                                 completion(finished);
                         });
}

// Takes one card out of its pile, flies it to dst and adds it there; a real dragged run goes to
// animateRunAndPlace, while the search's probe is not treated as a run. The completion gets false
// when the move is refused or cancelled. It does not score or record the move: the caller does
// that through bitMovedFromTo.
void CardGame::animateAndPlace(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                               const std::shared_ptr<BitHolder>& dst, Completion completion) {
    if (auto run = draggedStackOf(bit); run && !std::dynamic_pointer_cast<DraggedStackTest>(bit))
        return animateRunAndPlace(run, src, dst, std::move(completion));
    auto refuse = [&] {
        if (completion)
            completion(false);
    };
    auto card = cardOf(bit);
    // The card must still belong to src, since the board may have changed between finding the move
    // and making it. This is checked before anything is removed, so a refusal here leaves the
    // board untouched.
    if (!card || !src || !dst || card->holder() != src || cardMoveAnimating())
        return refuse();
    if (auto stack = stackOf(src)) {
        stack->removeBitFromStack(card);
    } else if (auto deck = deckOf(src)) {
        // A deck gives up only its top card. If that is not the card asked for, it is put back
        // before the move is refused, so the deck keeps its order.
        auto taken = deck->removeTopCard();
        if (taken != card) {
            if (taken)
                deck->addCard(taken);
            return refuse();
        }
    } else if (auto slot = cardHolderOf(src)) {
        if (slot->topCard() != card)
            return refuse();
        slot->canDragBit(card);
    } else {
        return refuse();
    }

    // Leftover animations, such as a hint's wiggle, are dropped before the card changes layers, so
    // that the flight is the only thing moving it.
    card->removeAllAnimations();
    auto flightLayer = flightLayerOf(table_);
    ReparentLayerInPlace(card, flightLayer, -1);
    card->setPickedUp(true);
    dst->setHighlighted(true);
    // The card looks picked up for the first 0.1 of the 0.2 seconds in the air. The completion
    // puts it down once more, in case the flight ends before this delayed perform runs.
    platform::RunLoop::main().perform(card, "setPickedUp:", 0, 0.1,
                                      [raw = card.get()] { raw->setPickedUp(false); });

    // The middle of the destination is the fallback aim. For a stack, unless long animations are
    // on, finalPositionFor may replace it with the place the card will take in the fan.
    platform::Point aim{dst->bounds().midX(), dst->bounds().midY()};
    if (card->superlayer())
        aim = card->superlayer()->convertPointFromLayer(aim, dst.get());
    if (auto stack = stackOf(dst); stack && !TableServices::get().longAnimations())
        stack->finalPositionFor(card, &aim);

    setCardMoveAnimating(true);
    std::uint64_t flight = ++gFlightCounter;
    gActiveFlight = flight;
    card->animateAndBlock("position", card->position(), aim, 0.2,
                          [card, dst, flight, completion = std::move(completion)](bool finished) {
                              dst->setHighlighted(false);
                              card->setPickedUp(false);
                              addToTarget(card, dst);
                              if (gActiveFlight == flight) {
                                  gActiveFlight = 0;
                                  setCardMoveAnimating(false);
                              } else {
                                  finished = false;  // cancelled: the move no longer counts
                              }
                              if (completion)
                                  completion(finished);
                          });
}

// To be called once for each move that was made: it plays the sound, scores, and then passes the
// move on to the base game.
void CardGame::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                              const std::shared_ptr<BitHolder>& dst) {
    playSFX(numbered("Deal Cards %d", RandomIntBetween(1, 6)), 0);
    scoreMovedFromTo(bit, src, dst);
    Game::bitMovedFromTo(bit, src, dst);
}

// ---- Move search ----------------------------------------------------------------------------

std::vector<std::shared_ptr<Bit>> CardGame::isThereAMove(int* resultCode) {
    if (isPokerGame())
        return {};
    bool reveals = TableServices::get().cardRevealsPickup();
    canAutoMove_ = false;
    std::vector<std::shared_ptr<Bit>> found;
    found.reserve(52);
    int a = kNoMove;
    int n = BitHolder::getNumberBits();
    std::vector<std::shared_ptr<BitHolder>> holders(static_cast<size_t>(n));
    // The holders are fetched once for all passes. The indexes match getUndoBitFor, which is how
    // autoMoveStep finds the two piles again from autoMoveSrc_ and autoMoveDst_.
    for (int i = 0; i < n; ++i)
        holders[static_cast<size_t>(i)] = BitHolder::getUndoBitFor(i);
    auto holderAt = [&](int i) -> const std::shared_ptr<BitHolder>& {
        return holders[static_cast<size_t>(i)];
    };
    auto record = [&](const std::shared_ptr<Card>& card) {
        cardCanMove_ = card;
        // A card that fits several piles, or is found by several passes, is listed once; a hint
        // would otherwise wiggle and charge for it twice.
        if (std::find(found.begin(), found.end(), card) == found.end())
            found.push_back(card);
    };

    // Pass 0: forget the marks of the last search. A pile spaces its cards out after a marked one:
    // a pile whose marks this search changes is fitted again (below), so what it shows follows the
    // board and not which searches ran when.
    std::vector<std::vector<bool>> marksBefore(holders.size());
    for (size_t h = 0; h < holders.size(); ++h) {
        auto& holder = holders[h];
        if (!holder)
            continue;
        if (auto* stack = holder->asStack()) {
            for (auto& bit : stack->bits()) {
                marksBefore[h].push_back(bit->revealed());
                bit->setRevealed(false);
            }
        } else if (auto* deck = holder->asDeck()) {
            for (auto& card : deck->cards())
                card->setRevealed(false);
        } else if (auto card = getCard(holder)) {
            card->setRevealed(false);
        }
    }

    // Pass 1: a top card onto another card.
    for (int i = 0; i < n; ++i) {
        auto& src = holderAt(i);
        if (!src || src->tag() == HolderTagFoundation || src->tag() == HolderTagUntracked)
            continue;
        auto c = getCard(src);
        if (!c || !c->faceUp() || !canBitMoveFrom(c, src))
            continue;
        for (int j = 0; j < n; ++j) {
            auto& dst = holderAt(j);
            if (j == i || !dst || !holdsCard(dst))
                continue;
            if (canBitMoveFromTo(c, src, dst) && !redundantMoveFromTo(src, dst)) {
                record(c);
                a = kRealMove;
                // The scan does not stop at the first foundation move, so the last pair found is
                // the one kept. Pass 3 may still replace it with a move to an empty foundation.
                if (dst->tag() == HolderTagFoundation) {
                    canAutoMove_ = true;
                    autoMoveSrc_ = i;
                    autoMoveDst_ = j;
                }
            }
        }
    }

    // Pass 2: runs of fanned piles. A probe is a layer, too costly to make per pile position:
    // one probe, kept by the game between searches, is aimed at each range in turn and lets go
    // of its stack after the pass. A search started from inside a rule answer makes its own.
    auto probe = std::move(searchProbe_);
    if (!probe)
        probe = std::make_shared<DraggedStackTest>(nullptr, 0, 0);
    for (int i = 0; i < n; ++i) {
        auto stack = stackOf(holderAt(i));
        if (!stack || !stack->dragAsStacks() || stack->bits().empty())
            continue;
        auto tag = stack->tag();
        if (tag == HolderTagFoundation || tag == HolderTagFreeCell || tag == HolderTagUntracked)
            continue;
        bool marked = false;
        // A copy, so the loop keeps its own list whatever the rule answers below do to the pile.
        auto bits = stack->bits();
        for (size_t p = 0; p < bits.size(); ++p) {
            probe->setRange(stack, p, bits.size() - p);
            // Only the first card of each movable stretch is marked. If positions 3, 4 and 5 of a
            // six-card pile can each start a run, position 3 alone is revealed; a position that
            // cannot move ends the stretch, and the next one that can gets its own mark.
            if (!canBitMoveFrom(probe, stack)) {
                marked = false;
                continue;
            }
            auto card = cardOf(bits[p]);
            if (!card || !card->faceUp())
                continue;
            if (reveals && !marked) {
                marked = true;
                card->setRevealed(true);
            }
            for (int k = 0; k < n; ++k) {
                auto& dst = holderAt(k);
                if (k == i || !dst || dst->tag() == HolderTagUntracked || dst->tag() == HolderTagFreeCell)
                    continue;
                // Foundations are not skipped above, but redundantMoveFromIndexTo answers true for
                // them, so this pass records no foundation moves. Those come from passes 1 and 3,
                // which look at top cards.
                if (canBitMoveFromTo(card, stack, dst) &&
                    !redundantMoveFromIndexTo(stack, static_cast<int>(p), dst)) {
                    record(card);
                    a = kRealMove;
                }
            }
        }
    }

    // Aimed at nothing, the probe no longer refers to the last pile, and it goes back to the game
    // for the next search.
    probe->setRange(nullptr, 0, 0);
    searchProbe_ = std::move(probe);
    for (size_t h = 0; h < holders.size(); ++h) {
        auto* stack = holders[h] ? holders[h]->asStack() : nullptr;
        if (!stack)
            continue;
        const auto& bits = stack->bits();
        // A pile is refitted only when a mark differs from before the search, or when its card
        // count changed meanwhile, so a search that alters nothing causes no layout work.
        bool changed = bits.size() != marksBefore[h].size();
        for (size_t k = 0; !changed && k < bits.size(); ++k)
            changed = bits[k]->revealed() != marksBefore[h][k];
        if (changed)
            stack->queueShrinkMission();
    }

    // Pass 3: a top card to an empty place.
    std::int64_t best = -999;
    // Free cells are no source here, since shifting a lone card from a cell into an empty place
    // would otherwise always count. Destinations are walked from the last index down, which
    // matters where foundations tie below.
    for (int i = 0; i < n; ++i) {
        auto& src = holderAt(i);
        if (!src)
            continue;
        auto tag = src->tag();
        if (tag == HolderTagFoundation || tag == HolderTagUntracked || tag == HolderTagFreeCell)
            continue;
        auto c = getCard(src);
        if (!c || !c->faceUp())
            continue;
        for (int j = n - 1; j >= 0; --j) {
            auto& dst = holderAt(j);
            if (j == i || !dst || dst->tag() == HolderTagUntracked || dst->tag() == HolderTagFreeCell ||
                holdsCard(dst))
                continue;
            if (!canBitMoveFromTo(c, src, dst) || redundantMoveFromTo(src, dst))
                continue;
            record(c);
            // A real move found earlier is not downgraded, but a weak one may still become real. A
            // king to an empty tableau pile is real; a queen there is weak, except in the Gaps and
            // Forty Thieves families.
            if (a == kNoMove || a == kWeakMove) {
                bool real = (rankOf(c) == 13 && dst->tag() == HolderTagTableau) ||
                            dst->tag() == HolderTagFoundation || isFamily(kFamilyGaps) ||
                            isFamily(kFamilyFortyThieves);
                a = real ? kRealMove : kWeakMove;
            }
            // Among empty foundations the highest preferenceTag wins, and on a tie the one met
            // first, which for a given card is the one with the higher index. This overrides a
            // foundation move from pass 1.
            if (dst->tag() == HolderTagFoundation && dst->preferenceTag() > best) {
                canAutoMove_ = true;
                autoMoveSrc_ = i;
                autoMoveDst_ = j;
                best = dst->preferenceTag();
            }
        }
    }

    // Pass 4: the stock still deals.
    if (a == kNoMove) {
        for (int i = 0; i < n; ++i) {
            auto& holder = holderAt(i);
            if (!holder || holder->tag() != HolderTagStock)
                continue;
            if (auto top = getCard(holder)) {
                record(top);
                a = kWeakMove;
            }
        }
    }

    cardCanMove_.reset();
    // A redeal still to come keeps the game alive, but only as a weak move.
    if (a == kNoMove && canStillRedeal())
        a = kWeakMove;
    // With a dead deck weak moves no longer count: the game goes on only if a real one exists.
    if (deckIsDead() && a != kRealMove)
        a = kNoMove;
    currentRet_ = a;
    if (resultCode)
        *resultCode = a;
    // The code decides, not the list: cards recorded as weak moves are dropped when the dead deck
    // has turned the result into no move.
    if (a == kNoMove)
        return {};
    return found;
}

// True when a legal move would leave the board as good as it was. It compares the card that src
// would uncover (u) with the card to be covered (t): a red 7 going from the 8 of clubs to the 8 of
// spades changes nothing where colours alternate. Foundations, free cells and moves from the waste
// are never redundant.
bool CardGame::redundantMoveFromTo(const std::shared_ptr<BitHolder>& src,
                                   const std::shared_ptr<BitHolder>& dst) {
    if (isFamily(kFamilyGolf))
        return false;
    if (src->tag() == HolderTagWaste || src->tag() == HolderTagTurnedWaste)
        return false;
    if (dst->tag() == HolderTagFoundation || dst->tag() == HolderTagFreeCell)
        return false;
    auto u = getSecondCard(src);
    auto t = getCard(dst);
    // Neither card exists: a lone card would only swap one empty place for another. In the Gaps
    // family where a card lies matters, so there it counts as a move.
    if (!u && !t)
        return !isFamily(kFamilyGaps);
    if (gameStacksAlternateColors() && !gameStacksRegardlessOfSuit())
        return rankOf(u) == rankOf(t) && colorOf(u) == colorOf(t);
    if (isFamily(kFamilyFortyThieves) && !foundationsBuildInSuit())
        return rankOf(u) == rankOf(t) && suitOf(u) == suitOf(t);
    return rankOf(u) == rankOf(t) && (!foundationsBuildInSuit() || suitOf(u) == suitOf(t));
}

// The same question for a run that starts at `position`, where u is the card just before the run.
// A foundation answers true to keep runs off it, as the search handles those by top cards.
bool CardGame::redundantMoveFromIndexTo(const std::shared_ptr<Stack>& src, int position,
                                        const std::shared_ptr<BitHolder>& dst) {
    if (dst->tag() == HolderTagFoundation)
        return true;
    const auto& bits = src->bits();
    std::shared_ptr<Card> u;
    if (position > 0 && static_cast<size_t>(position) <= bits.size())
        u = cardOf(bits[static_cast<size_t>(position - 1)]);
    auto t = getCard(dst);
    if (t) {
        // A face-down card on either side makes the move worthwhile: the run would uncover one, or
        // the ranks may not be compared.
        if (!t->faceUp() || (u && !u->faceUp()))
            return false;
    } else {
        // A whole pile moved to an empty place gains nothing. With a face-up card left behind the
        // code falls through to the comparisons, where no card ranks 0 and so the move is not
        // redundant.
        if (!u)
            return true;
        if (!u->faceUp())
            return false;
    }
    if (!gameStacksAlternateColors() || foundationsBuildInSuit()) {
        if (isFamily(kFamilyScorpion) || isFamily(kFamilyRussianSolitaire))
            return false;
        return rankOf(t) == rankOf(u);
    }
    return rankOf(t) == rankOf(u) && colorOf(t) == colorOf(u);
}

// Wiggles every card the search found, and charges for each one. Without a move there is only a
// sound, no charge, and false.
bool CardGame::playerHint() {
    auto cards = isThereAMove(nullptr);
    if (cards.empty()) {
        playSFX("Negative", 0);
        return false;
    }
    for (auto& bit : cards) {
        auto card = cardOf(bit);
        cardCanMove_ = card;
        auto wiggle = platform::BasicAnimation::make("transform");
        wiggle->setFromValue(bit->transform());
        wiggle->setToValue(bit->transform().rotated(0.2, 0, 0, 1));
        wiggle->setDuration(0.2);
        wiggle->setAutoreverses(true);
        // Each repeat goes there and back, 0.4 seconds, so the wiggle lasts 1.2 seconds.
        wiggle->setRepeatCount(3);
        bit->addAnimation(*wiggle, "wiggle");
        if (scoreType() == kScoreTypePoints) {
            // The charge is taken only while more than 100 points are left, so it cannot bring the
            // score to zero or below. From 250 points, three hinted cards leave 150, then 50, and
            // the third is free.
            if (score() > 100)
                setScore(score() - 100);
        } else {
            spendMoney(-5);
        }
        playSFX("Click 1", 0);
    }
    return true;
}

// ---- Scoring and automatic moves ---------------------------------------------------------------

void CardGame::scoreMovedFromTo(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>& src,
                                const std::shared_ptr<BitHolder>& dst) {
    if (winner() || !src || !dst)
        return;
    if (scoreType() == kScoreTypePoints) {
        int points = PointsForMove(src->tag(), dst->tag());
        // Penalties stop at zero: at 500 points and a multiplier of 1, taking a card off a
        // foundation (-750) leaves 0.
        setScore(std::max(0, score() + points * multiplier()));
        return;
    }
    bool fromFoundation = src->tag() == HolderTagFoundation;
    bool toFoundation = dst->tag() == HolderTagFoundation;
    if ((fromFoundation || toFoundation) && currentTurnNo() != 1)
        playSFX(numbered("Chip Throw %d", RandomIntBetween(1, 3)), 0);
    // Leaving a foundation is tested first, so a move from one foundation to another costs 5 and
    // does not earn 5. Moves that touch no foundation pass 0.
    spendMoney(fromFoundation ? -5 : toFoundation ? 5 : 0);
}

// The amount goes both to this game's score and to the player's score in the table services, so
// the two change together; a negative amount is a cost.
void CardGame::spendMoney(int amount) {
    setScore(score() + amount);
    auto& services = TableServices::get();
    services.addToScore(amount, services.myID(), true);
}

void CardGame::autoMove(bool keepGoing) {
    if (cardMoveAnimating())
        return;
    // The step runs on a later turn of the run loop, after the caller has finished. The weak
    // pointer lets the game go away in between, in which case nothing happens.
    std::weak_ptr<Game> weakSelf = weak_from_this();
    platform::RunLoop::main().dispatchAsync([weakSelf, keepGoing] {
        if (auto self = std::static_pointer_cast<CardGame>(weakSelf.lock()))
            self->autoMoveStep(keepGoing);
    });
}

// Searches afresh instead of using an earlier result, because the board may have changed since
// autoMove was called. With keepGoing, each landed card leads to the next step until no foundation
// move is left.
void CardGame::autoMoveStep(bool keepGoing) {
    isThereAMove(nullptr);
    if (!canAutoMove_)
        return;
    auto src = BitHolder::getUndoBitFor(autoMoveSrc_);
    auto dst = BitHolder::getUndoBitFor(autoMoveDst_);
    auto card = playingCardOf(getCard(src));
    if (!card || !card->faceUp() || !dst)
        return;
    std::weak_ptr<Game> weakSelf = weak_from_this();
    // Card and piles are held until landing, the game only weakly, so a flight does not keep a
    // replaced game alive.
    animateAndPlace(card, src, dst, [weakSelf, card, src, dst, keepGoing](bool finished) {
        auto self = std::static_pointer_cast<CardGame>(weakSelf.lock());
        // A flight cut short (the table cleaned, the game replaced) reports no move.
        if (!self || !finished)
            return;
        self->bitMovedFromTo(card, src, dst);
        self->canAutoMove_ = false;
        self->isThereAMove(nullptr);
        if (self->canAutoMove_ && keepGoing)
            self->autoMove(true);
    });
}

// ---- Countdown clock --------------------------------------------------------------------------

int CardGame::timeBonus() {
    // The -1 of a clock that has shown nothing yet counts as no bonus.
    return std::max(0, gLastShownSeconds);
}

// 0 and 1 are the two clock faces, 2 and 3 the digits of the two-digit display, 4 to 6 those of
// the three-digit one. Null for another index, or before startTimer has made the layers.
std::shared_ptr<VUZLayer> CardGame::timerLayer(int index) const {
    switch (index) {
        case 0:
            return timer0_;
        case 1:
            return timer1_;
        case 2:
            return n0_;
        case 3:
            return n1_;
        case 4:
            return h0_;
        case 5:
            return h1_;
        case 6:
            return h2_;
        default:
            return nullptr;
    }
}

// Builds the clock around `centre` at scale k and starts it. Layers and timer that already exist
// are kept, so a clock that should be built anew needs stopTimer first. A layout twin gets the
// layers but no timer, so it does not tick.
void CardGame::startTimer(int seconds, platform::Point centre, float k) {
    // A layout twin's clock is only measured: the running clock's shown time stays.
    if (!layoutTwin_)
        gLastShownSeconds = -1;
    auto makeLayer = [&](std::shared_ptr<VUZLayer>& layer, const char* image, double w, double h,
                         platform::Point at) {
        if (layer)
            return;
        layer = VUZLayer::make();
        layer->setContents(GetCGImageNamed(image));
        layer->setBounds({0, 0, w, h});
        layer->setPosition(at);
        if (table_)
            table_->addSublayer(layer);
    };
    double side = 128 * k;
    // Face 1 goes in before face 0, so face 0 lies over it and its mask decides how much of face 1
    // is covered.
    makeLayer(timer1_, "ip_timer1.png", side, side, centre);
    if (!timer0_) {
        makeLayer(timer0_, "ip_timer0.png", side, side, centre);
        auto mask = platform::ShapeLayer::make();
        mask->setFillColor(SharedWhiteColor());
        mask->setFrame(timer0_->bounds());
        timer0_->setMask(mask);
        timerMask_ = mask;
    }
    makeLayer(n0_, "n6.png", 16 * k, 24 * k, {centre.x - 8 * k, centre.y});
    makeLayer(n1_, "n0.png", 16 * k, 24 * k, {centre.x + 8 * k, centre.y});
    makeLayer(h0_, "n6.png", 11 * k, 24 * k, {centre.x - 11 * k, centre.y});
    makeLayer(h1_, "n0.png", 11 * k, 24 * k, {centre.x, centre.y});
    makeLayer(h2_, "n0.png", 11 * k, 24 * k, {centre.x + 11 * k, centre.y});
    timerTop_ = seconds;
    timerWhole_ = seconds;
    timerTopAngle_ = 0;
    for (auto& face : {timer0_, timer1_}) {
        // The anchor moves to the top left corner, and the position by half the side of 128 * k,
        // so the faces stay centred where they were.
        face->setAnchorPoint({0, 0});
        face->setPosition({centre.x - 64 * k, centre.y - 64 * k});
        face->setHidden(false);
    }
    // Degrees for one tick at 30 ticks a second: 360 / (30 * seconds). A 60 second clock turns 0.2
    // degrees a tick and is full after 1800 ticks. Zero marks a clock without time, which
    // timerTick ends at once.
    timerAnglePerTick_ = seconds > 0 ? 12.0f / static_cast<float>(seconds) : 0.0f;
    timerScale_ = k;
    if (!timerTimer_ && !layoutTwin_) {
        std::weak_ptr<Game> weakSelf = weak_from_this();
        timerTimer_ =
            platform::RunLoop::main().scheduleTimer(1.0 / 30, true, [weakSelf](platform::Timer& timer) {
                if (auto self = std::static_pointer_cast<CardGame>(weakSelf.lock())) {
                    // Held, the clock stands still: no time passes, no sound, no end.
                    if (!TableServices::get().clockHeld())
                        self->timerTick();
                } else {
                    timer.invalidate();
                }
            });
        // The first tick runs directly, so the digits appear with the clock and not one tick
        // later. The timer must already be set by then, as keepClockWithGame stores nothing
        // without it.
        paused_ = false;
        timerTick();
    }
}

void CardGame::drawTimerFace() {
    if (!timerMask_)
        return;
    // No time gone, no pie: face 0 stays masked whole, as when the clock is started.
    platform::Path path;
    // The mask is a wedge from the centre to the top and along the arc by the angle gone, scaled
    // by k like the face. At 90 degrees gone the arc runs from 90 to 180 degrees, a quarter of the
    // face.
    if (timerTopAngle_ > 0) {
        const double k = timerScale_;
        path.moveTo({64.0 * k, 64.0 * k});
        path.addLineTo({64.0 * k, 0});
        path.addArc({64.0 * k, 64.0 * k}, 64.0 * k, M_PI / 2, (timerTopAngle_ + 90) * M_PI / 180, true);
        path.addLineTo({64.0 * k, 64.0 * k});
    }
    std::static_pointer_cast<platform::ShapeLayer>(timerMask_)->setPath(path);
}

// One thirtieth of a second of play: draws the pie, advances the angle, stores the time left and
// updates the digits.
void CardGame::timerTick() {
    // Once the angle has reached 360 no tick gets past this line, so timerFinished is not called
    // again by later ticks.
    if (paused_ || timerTopAngle_ >= 360)
        return;
    if (timerTopAngle_ > 0)
        drawTimerFace();
    // A clock of no time at all (or a bad total) has nothing to count: it runs out at once
    // instead of dividing by zero.
    if (timerTop_ <= 0 || timerAnglePerTick_ <= 0) {
        timerTopAngle_ = 360;
        keepClockWithGame();
        timerFinished();
        if (gLastShownSeconds != 0) {
            gLastShownSeconds = 0;
            showDigits(0, false);
        }
        return;
    }
    timerTopAngle_ += timerAnglePerTick_;
    keepClockWithGame();
    if (timerTopAngle_ >= 360)
        timerFinished();
    // Degrees left, divided by degrees a tick and ticks a second. A 60 second clock at 180 degrees
    // has 180 / 0.2 / 30 = 30 seconds left.
    float remaining = std::max(0.0f, (360 - timerTopAngle_) / timerAnglePerTick_ / 30);
    int shown = static_cast<int>(std::floor(remaining + 0.5));
    // Thirty ticks share each shown second; leaving here keeps the digits from being set, and from
    // pulsing, on every one of them.
    if (shown == gLastShownSeconds)
        return;
    gLastShownSeconds = shown;
    showDigits(shown, remaining > 99);
}

double CardGame::secondsLeft() const {
    if (!timerTimer_ || timerTop_ <= 0 || timerAnglePerTick_ <= 0)
        return 0;
    return std::max(0.0, (360.0 - timerTopAngle_) / timerAnglePerTick_ / 30);
}

// Stores the time left under the key the saved game uses, for restoreClock to pick up. Without a
// timer nothing is written, so a stopped clock does not overwrite the last value with zero.
void CardGame::keepClockWithGame() {
    if (!layoutTwin_ && timerTimer_)
        setValueForKey(kClockSecondsLeftKey, ExtraValue{secondsLeft()});
}

void CardGame::restartTimer() {
    // timerWhole_ is the time the clock was started with, so a restart drops whatever addTime
    // added.
    if (!timerTimer_ || layoutTwin_ || timerWhole_ <= 0)
        return;
    // As startTimer deals it: the whole clock, one tick shown, then standing (the faces of a
    // standing clock, not of a pause).
    timerTop_ = timerWhole_;
    timerAnglePerTick_ = 12.0f / static_cast<float>(timerTop_);
    timerTopAngle_ = 0;
    drawTimerFace();
    gLastShownSeconds = -1;
    paused_ = false;
    // The qualified call runs this class's tick even where a subclass has its own.
    CardGame::timerTick();
    toggleTimer();
}

// Sets a clock that startTimer has already built to the time kept in the saved game. The kept
// value is taken out of archivedClock_, so a second call changes nothing.
void CardGame::restoreClock() {
    if (!timerTimer_ || layoutTwin_ || timerTop_ <= 0 || timerAnglePerTick_ <= 0)
        return;
    // As the file kept it (the set-up's clock has written its whole time since).
    const auto kept = std::exchange(archivedClock_, std::nullopt);
    // Saved before clocks were kept: the whole clock, as the set-up dealt it.
    if (!kept)
        return;
    std::optional<double> left;
    // A whole number may have been read back as an integer, so both kinds are accepted; any other
    // kind counts as damaged, as does an infinite or undefined number.
    if (const auto* real = std::get_if<double>(&*kept))
        left = *real;
    else if (const auto* whole = std::get_if<std::int64_t>(&*kept))
        left = static_cast<double>(*whole);
    if (!left || !std::isfinite(*left)) {
        platform::logLine("table",
                          "the saved game's clock is not a number of seconds: its whole clock is dealt");
        setValueForKey(kClockSecondsLeftKey, std::nullopt);
        return;
    }
    // Never more than the deal's whole clock: a damaged value gives no time.
    const double seconds = std::clamp(*left, 0.0, static_cast<double>(timerTop_));
    // The time left is turned back into an angle. On a 60 second clock, 30 seconds left give 360 -
    // 900 * 0.2 = 180 degrees; with none left the angle is 359.9, and the next tick passes 360.
    const float perTick = timerAnglePerTick_;
    // None left: half a tick from the end, so its first tick runs it out.
    timerTopAngle_ =
        seconds > 0 ? std::max(0.0f, 360 - static_cast<float>(seconds * 30) * perTick) : 360 - perTick / 2;
    drawTimerFace();
    const double remaining = secondsLeft();
    gLastShownSeconds = static_cast<int>(std::floor(remaining + 0.5));
    showDigits(gLastShownSeconds, remaining > 99);
    keepClockWithGame();
    // A clock that had run out is not given a move's grace: it runs out as it would have.
    if (seconds <= 0 && paused_)
        toggleTimer();
}

void CardGame::featureLayer(const std::shared_ptr<VUZLayer>& layer) {
    if (!layer)
        return;
    // The layer grows to this scale and back, 0.15 seconds each way; its own transform is not
    // changed.
    double s = digitPulseScale();
    auto toggle = platform::BasicAnimation::make("transform");
    toggle->setFromValue(layer->transform());
    toggle->setToValue(layer->transform().scaled(s, s, s));
    toggle->setDuration(0.15);
    toggle->setAutoreverses(true);
    layer->addAnimation(*toggle, "toggle");
}

// Shows either the two wide digits or the three narrow ones and hides the other set. 125 gives 1,
// 2 and 5; 7 in the two-digit form gives 0 and 7. Each digit shown pulses.
void CardGame::showDigits(int v, bool threeDigits) {
    auto pulse = [this](const std::shared_ptr<VUZLayer>& layer) { featureLayer(layer); };
    auto digit = [](int d) { return GetCGImageNamed(numbered("n%d.png", d)); };
    if (!n0_ || !h0_)
        return;
    if (threeDigits) {
        n0_->setHidden(true);
        n1_->setHidden(true);
        h0_->setContents(digit(v / 100 % 10));
        h1_->setContents(digit(v / 10 % 10));
        h2_->setContents(digit(v % 10));
        for (auto& layer : {h0_, h1_, h2_}) {
            layer->setHidden(false);
            pulse(layer);
        }
    } else {
        for (auto& layer : {h0_, h1_, h2_})
            layer->setHidden(true);
        n0_->setContents(digit(v / 10 % 10));
        n1_->setContents(digit(v % 10));
        for (auto& layer : {n0_, n1_}) {
            layer->setHidden(false);
            pulse(layer);
        }
    }
}

void CardGame::addTime(int seconds) {
    float oldPerTick = timerAnglePerTick_;
    timerTop_ += seconds;
    timerAnglePerTick_ = timerTop_ > 0 ? 12.0f / static_cast<float>(timerTop_) : 0.0f;
    // The angle is rescaled so that the seconds already played stay the same. A 60 second clock at
    // 180 degrees has used 30; with 60 more its step drops from 0.2 to 0.1 and the angle to 90,
    // which is 30 of 120 seconds.
    if (oldPerTick > 0)
        timerTopAngle_ = timerTopAngle_ / oldPerTick * timerAnglePerTick_;
    // A tick refreshes digits, pie and stored time at once, at the cost of one tick of play. On a
    // paused clock it does nothing, so the new time shows when the clock runs again.
    timerTick();
}

void CardGame::toggleTimer() {
    bool pausing = !paused_;
    // The state flips even when the clock has no layers; only the pictures need them.
    paused_ = !paused_;
    if (!timer0_ || !timer1_)
        return;
    // The pause pictures appear only with 59 seconds or fewer on show; a pause with more time left
    // keeps the normal faces.
    if (pausing && gLastShownSeconds <= 59) {
        timer0_->setContents(GetCGImageNamed("ip_pause1.png"));
        timer1_->setContents(GetCGImageNamed("ip_pause0.png"));
    } else {
        timer0_->setContents(GetCGImageNamed("ip_timer0.png"));
        timer1_->setContents(GetCGImageNamed("ip_timer1.png"));
    }
}

// Takes the clock down completely. Pausing first makes a late tick harmless, and clearing the
// timer and every layer pointer lets startTimer build all of it again. The seconds last shown are
// kept for timeBonus.
void CardGame::stopTimer() {
    paused_ = true;
    if (timerTimer_)
        timerTimer_->invalidate();
    timerTimer_.reset();
    timerTop_ = 0;
    if (timer0_)
        timer0_->setMask(nullptr);
    timerMask_.reset();
    for (auto* layer : {&timer0_, &timer1_, &n0_, &n1_, &h0_, &h1_, &h2_}) {
        if (*layer)
            (*layer)->removeFromSuperlayer();
        layer->reset();
    }
}

void CardGame::stopGame() {
    // Drops the delayed performs aimed at this game, such as sounds still waiting to play.
    platform::RunLoop::main().cancelAllPerforms(this);
    stopTimer();
}

void CardGame::throwCard(const std::shared_ptr<platform::Layer>& card) {
    if (!card)
        return;
    // Wherever it lands (over the bar, say), a thrown card is out of play and takes no touch.
    if (auto bit = std::dynamic_pointer_cast<Bit>(card))
        bit->setTakesTouches(false);
    double w = table_ ? table_->bounds().width() : 0;
    double h = table_ ? table_->bounds().height() : 0;
    platform::Point to{static_cast<double>(RandomIntBetween(0, static_cast<int>(w))),
                       static_cast<double>(RandomIntBetween(0, static_cast<int>(h)))};
    auto move = platform::BasicAnimation::make("position");
    move->setFromValue(card->position());
    move->setToValue(to);
    move->setDuration(RandomFloatBetween(0.1f, 2.0f));
    move->setTimingFunction(platform::TimingFunction::EaseInEaseOut);
    move->setRemovedOnCompletion(false);
    card->addAnimation(*move, "moveit");
    // The animation only shows the way there; setting the position as well makes the landing point
    // the card's real place.
    card->setPosition(to);
    card->setValueForKeyPath("transform.rotation",
                             static_cast<double>(RandomFloatBetween(0, static_cast<float>(M_PI))));
}
