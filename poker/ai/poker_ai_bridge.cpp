/*
 * Wraps a HoldemTable so that its exceptions come back as false or nullopt with a text in
 * lastError_. A hand starts with startAI, then players, dealer, limits and preset hands, then
 * doPreflop; after that, turns alternate with setFlop, setTurn and setRiver until runShowdown. An
 * AI turn can be played and booked in one call, or chosen first and booked later with the real
 * table's amounts. The players share channel_, through which the human's action goes in and the
 * AI's last action comes out.
 */
#include "poker/ai/poker_ai_bridge.h"

#include <cstdio>
#include <exception>

#include "poker/ai/tth.h"
#include "poker/ai/tth_card.h"
#include "poker/ai/tth_hole.h"
#include "poker/ai/tth_params.h"

using mapoker::HoldemTable;

// random_ and channel_ are declared before table_, so the table and its players, which are handed
// references to them, are destroyed first. Keep that order.
vlsPokerAI::vlsPokerAI(const mapoker::PokerTableLink* link, std::uint64_t seed)
    : link_(link), random_(seed) {}

vlsPokerAI::~vlsPokerAI() = default;

// Nothing is rolled back on failure: steps the body finished before the exception stay done.
// lastError_ is not cleared by a later success, so it means something only after a call that
// failed.
template <typename F>
bool vlsPokerAI::guarded(const char* what, F&& body) {
    // Every failure inside the AI ends here as a returned false: the table then plays the rest of
    // the hand with its built-in rules.
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        lastError_ = std::string(what) + ": " + e.what();
    } catch (...) {
        lastError_ = std::string(what) + ": unknown failure";
    }
    std::fprintf(stderr, "[poker-ai] %s\n", lastError_.c_str());
    return false;
}

int vlsPokerAI::readCard(std::string_view text) const {
    return link_ ? link_->parseCardString(text) : mapoker::parseCardText(text);
}

// For use inside a guarded body, where a missing table becomes a reported failure instead of a
// null dereference.
#define NEED_TABLE() MAPOKER_CHECK(table_ != nullptr)

bool vlsPokerAI::startAI(int seats) {
    return guarded("startAI", [&] {
        // Checked here as well because the HoldemTable constructor sizes its vectors from seats
        // before its own check runs.
        MAPOKER_CHECK(seats >= 2 && seats <= mapoker::kMaxSeats);
        // Replaces an earlier table together with its players, while random_ carries on from where
        // it was. If construction throws, the earlier table stays.
        table_ = std::make_unique<HoldemTable>(seats, random_);
    });
}

bool vlsPokerAI::setDealer(int seat) {
    return guarded("setDealer", [&] {
        NEED_TABLE();
        table_->setDealer(seat);
    });
}

bool vlsPokerAI::addHumanPlayerWithChips(int chips) {
    return guarded("addHumanPlayerWithChips", [&] {
        NEED_TABLE();
        table_->addPlayer(std::make_unique<mapoker::Human>(&channel_), chips);
    });
}

// Level 0 skips the lookup of a parameter set; for other levels a missing entry fails the call
// before the player is seated.
bool vlsPokerAI::addAIPlayerWithChips(int level, int chips) {
    return guarded("addAIPlayerWithChips", [&] {
        NEED_TABLE();
        if (level != 0) {
            // A seat without a parameter set could never decide: refuse it now, not mid-hand.
            MAPOKER_CHECK(mapoker::ParamCatalogue::instance().entry(mapoker::catalogueEntryForLevel(level)) !=
                          nullptr);
        }
        table_->addPlayer(std::make_unique<mapoker::AIPlayer>(level, &channel_), chips);
    });
}

bool vlsPokerAI::setPresetHandForPlayers(const std::vector<std::string>& holeTexts) {
    return guarded("setPresetHandForPlayers", [&] {
        NEED_TABLE();
        MAPOKER_CHECK(static_cast<int>(holeTexts.size()) <= table_->seatCount());
        // Text k belongs to bridge seat k. Seats beyond the given texts keep a default record.
        std::vector<mapoker::HoleRecord> hands(static_cast<std::size_t>(table_->seatCount()));
        // Captures nothing and gets the bridge back through the untyped pointer, so hole cards go
        // through the same readCard as board cards.
        auto reader = [](std::string_view text, const void* self) {
            return static_cast<const vlsPokerAI*>(self)->readCard(text);
        };
        for (std::size_t k = 0; k < holeTexts.size(); ++k)
            hands[k] = mapoker::parseHoleCards(holeTexts[k], reader, this);
        table_->setPresetHands(std::move(hands));
    });
}

bool vlsPokerAI::doPreflop() {
    return guarded("doPreflop", [&] {
        NEED_TABLE();
        table_->doPreflop();
    });
}

std::optional<int> vlsPokerAI::getCurrentPlayer() const {
    if (!table_)
        return std::nullopt;
    return table_->currentPlayer();
}

bool vlsPokerAI::runRoundForStateForAIPlayer(int /*state*/, int seat) {
    // Reset outside the guarded body, so that after a failed turn getLastAction answers -1 and not
    // the choice of an earlier turn.
    channel_.lastAIAction = -1;
    return guarded("runRoundForState", [&] {
        NEED_TABLE();
        MAPOKER_CHECK(seat >= 0 && seat < table_->seatCount());
        const int stage = table_->stage();
        // These four stages are the betting rounds. playTurn then checks that it is this seat's
        // turn, and books the answer.
        MAPOKER_CHECK(stage == 1 || stage == 3 || stage == 5 || stage == 7);
        table_->playTurn(seat);
    });
}

// Leaves the betting where it was, so the same seat is still to act until bookTableAction is
// called.
std::optional<int> vlsPokerAI::chooseForAIPlayer(int seat) {
    channel_.lastAIAction = -1;
    int choice = -1;
    if (!guarded("chooseForAIPlayer", [&] {
            NEED_TABLE();
            MAPOKER_CHECK(seat >= 0 && seat < table_->seatCount());
            const int stage = table_->stage();
            MAPOKER_CHECK(stage == 1 || stage == 3 || stage == 5 || stage == 7);
            choice = table_->chooseAction(seat);
        }))
        return std::nullopt;
    return choice;
}

bool vlsPokerAI::bookTableAction(int place, bool folded, int chips, bool allIn, int stack) {
    // The mapping may be empty; that is checked inside the guarded body so that it is logged like
    // any other failure.
    auto seat = bridgeSeatOfPlace(place);
    return guarded("bookTableAction", [&] {
        NEED_TABLE();
        MAPOKER_CHECK(seat.has_value());
        const int stage = table_->stage();
        MAPOKER_CHECK(stage == 1 || stage == 3 || stage == 5 || stage == 7);
        table_->bookTableAction(*seat, folded, chips, allIn, stack);
    });
}

bool vlsPokerAI::setLimits(int smallBlind, int bigBlind, int betUnit) {
    return guarded("setLimits", [&] {
        NEED_TABLE();
        table_->setLimits(smallBlind, bigBlind, betUnit);
    });
}

bool vlsPokerAI::setPlayerAllIn(int seat) {
    return guarded("setPlayerAllIn", [&] {
        NEED_TABLE();
        table_->setAllIn(seat);
    });
}

// Bridge seats number the live places without gaps. If places 1 and 3 are not live, place 4 has
// live places 0 and 2 before it and maps to seat 2. The count is taken anew on each call, so it
// fits the seats only while the link reports the same live places as when the players were added
// in place order.
std::optional<int> vlsPokerAI::bridgeSeatOfPlace(int place) const {
    if (!link_) {
        if (table_ && place >= 0 && place < table_->seatCount())
            return place;
        return std::nullopt;
    }
    if (place < 0 || place >= link_->placeCount() || !link_->placeIsLive(place))
        return std::nullopt;
    int seat = 0;
    for (int p = 0; p < place; ++p)
        seat += link_->placeIsLive(p) ? 1 : 0;
    return seat;
}

bool vlsPokerAI::setPlayerAllInAtTablePlace(int place) {
    auto seat = bridgeSeatOfPlace(place);
    if (!seat) {
        lastError_ = "setPlayerAllIn: place " + std::to_string(place) + " does not play this hand";
        std::fprintf(stderr, "[poker-ai] %s\n", lastError_.c_str());
        return false;
    }
    return setPlayerAllIn(*seat);
}

// The preflop round is played out first, so any seat still to act decides before the flop is
// known. A card that cannot be read fails the call after those turns have been booked.
bool vlsPokerAI::setFlop(const std::array<std::string, 3>& texts) {
    return guarded("setFlop", [&] {
        NEED_TABLE();
        table_->finishPreflop();
        std::array<int, 3> cards{};
        for (int i = 0; i < 3; ++i)
            cards[i] = readCard(texts[i]);
        // presetFlop checks each card on its own and would not notice a card named twice.
        MAPOKER_CHECK(cards[0] != cards[1] && cards[0] != cards[2] && cards[1] != cards[2]);
        table_->presetFlop(cards);
        table_->dealFlop();
    });
}

// Follows the order of setFlop: finish the round, preset the card, deal it. dealTurn refuses
// unless three board cards lie there.
bool vlsPokerAI::setTurn(std::string_view text) {
    return guarded("setTurn", [&] {
        NEED_TABLE();
        table_->finishFlop();
        table_->presetTurn(readCard(text));
        table_->dealTurn();
    });
}

// dealRiver needs four board cards, so a call before setTurn ends as a failure.
bool vlsPokerAI::setRiver(std::string_view text) {
    return guarded("setRiver", [&] {
        NEED_TABLE();
        table_->finishTurn();
        table_->presetRiver(readCard(text));
        table_->dealRiver();
    });
}

std::optional<int> vlsPokerAI::getState() const {
    if (!table_)
        return std::nullopt;
    return table_->stage();
}

bool vlsPokerAI::runShowdown() {
    return guarded("runShowdown", [&] {
        NEED_TABLE();
        table_->runShowdown();
    });
}

// Needs no table. The pointer must lead to seven readable ints.
std::optional<mapoker::HandValue> vlsPokerAI::pokerEval(const int* cards) {
    if (!cards)
        return std::nullopt;
    mapoker::CardMask set = 0;
    for (int i = 0; i < 7; ++i) {
        // A repeated card would merge into one bit, leaving fewer than the seven cards that evalN
        // is told to expect.
        if (!mapoker::cardKnown(cards[i]) || (set & mapoker::cardMask(cards[i])))
            return std::nullopt;
        set |= mapoker::cardMask(cards[i]);
    }
    return mapoker::evalN(set, 7);
}
