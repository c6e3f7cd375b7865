// The board-state string of CardGame: the writer and the validating reader.
#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/foundation/Assert.h"
#include "table/BoardStateFormat.h"
#include "table/Card.h"
#include "table/CardGame.h"
#include "table/Deck.h"
#include "table/Stack.h"
#include "table/TableServices.h"

namespace {
// Holders the writer writes (and so the only ones a string may name): piles, not single
// card slots and not untracked holders.
bool isWrittenHolder(const std::shared_ptr<BitHolder>& holder) {
    if (!holder || holder->tag() == HolderTagUntracked)
        return false;
    return stackOf(holder) || deckOf(holder);
}

int flagsOf(const Card& card) {
    int flags = card.faceUp() ? boardstate::kFlagFaceUp : 0;
    // The kind query only reads the card; it is not const because its answer is a mutable card.
    if (auto playing = const_cast<Card&>(card).asPlayingCard(); playing && playing->keyCard())
        flags |= boardstate::kFlagKeyCard;
    return flags;
}

// The parsed string when the table can lay it; nothing (the reason in *why) when not. `whole`: the
// string must also name every card on the piles the writer writes (a turn of the game's own, laid
// again by an undo or a launch), where a board laid over a deal (a test's, a challenge's) may leave
// cards out.
std::optional<boardstate::Parsed> layableBoard(const std::string& state, std::string* why, bool whole) {
    std::string error;
    auto parsed = boardstate::parse(state, BitHolder::getNumberBits(), &error);
    if (parsed) {
        for (const auto& entry : parsed->entries) {
            if (!isWrittenHolder(BitHolder::getUndoBitFor(entry.holder))) {
                error =
                    "holder " + std::to_string(entry.holder) + " cannot hold cards from a board-state string";
                parsed.reset();
                break;
            }
        }
    }
    // Every card the string names must be on the table, and (`whole`) every card on a pile the
    // writer writes must be named: laying the string takes every card off the table and puts back
    // only those it names, so a damaged turn's board would otherwise lose cards, and the next save
    // would make that for good. (A card named twice is laid where it is named first, and the string
    // flagged, as before.)
    if (parsed) {
        std::vector<int> onTable, onWrittenPiles;
        for (int i = 0; i < BitHolder::getNumberBits(); ++i) {
            auto holder = BitHolder::getUndoBitFor(i);
            const size_t before = onTable.size();
            if (auto stack = stackOf(holder)) {
                for (auto& bit : stack->bits())
                    if (auto card = cardOf(bit))
                        onTable.push_back(card->serialNumber());
            } else if (auto deck = deckOf(holder)) {
                for (auto& card : deck->cards())
                    if (card)
                        onTable.push_back(card->serialNumber());
            }
            if (isWrittenHolder(holder))
                onWrittenPiles.insert(onWrittenPiles.end(),
                                      onTable.begin() + static_cast<std::ptrdiff_t>(before), onTable.end());
        }
        // Serials repeat across the decks of a game of several: the counts are compared, not only
        // the serials (set_difference takes sorted lists as multisets).
        std::vector<int> named;
        for (const auto& entry : parsed->entries)
            named.push_back(entry.serial);
        std::sort(onTable.begin(), onTable.end());
        std::sort(onWrittenPiles.begin(), onWrittenPiles.end());
        std::sort(named.begin(), named.end());
        std::vector<int> namedEach = named;
        namedEach.erase(std::unique(namedEach.begin(), namedEach.end()), namedEach.end());
        auto differ = [](const std::vector<int>& from, const std::vector<int>& without) {
            std::vector<int> out;
            std::set_difference(from.begin(), from.end(), without.begin(), without.end(),
                                std::back_inserter(out));
            return out;
        };
        auto name = [](const std::vector<int>& cards, const char* which) {
            std::string out = "it " + std::string(which) + " card " + std::to_string(cards.front());
            if (cards.size() > 1)
                out += " (and " + std::to_string(cards.size() - 1) + " more)";
            return out;
        };
        if (const auto missing = differ(namedEach, onTable); !missing.empty()) {
            error = name(missing, "names") + ", which is not on the table";
            parsed.reset();
        } else if (const auto leftOut = differ(onWrittenPiles, named); whole && !leftOut.empty()) {
            error = name(leftOut, "leaves out") + ", which is on the table";
            parsed.reset();
        }
    }
    if (!parsed && why)
        *why = error;
    return parsed;
}
}  // namespace

std::string CardGame::stateString() {
    auto head = boardstate::header(redeals_);
    VELMORA_ASSERT(head.has_value(), "redeal count %d cannot be written (0 to 8 or unlimited)", redeals_);
    std::string out = head.value_or(redeals_ > 8 ? "-8" : "-0");
    int n = BitHolder::getNumberBits();
    for (int i = 0; i < n; ++i) {
        auto holder = BitHolder::getUndoBitFor(i);
        if (!isWrittenHolder(holder))
            continue;
        auto write = [&](const std::shared_ptr<Card>& card) {
            if (!card)
                return;
            bool ok = boardstate::appendEntry(out, static_cast<int>(holder->undotag()), card->serialNumber(),
                                              flagsOf(*card));
            VELMORA_ASSERT(ok, "holder %lld (card %d) does not fit a board-state entry",
                           static_cast<long long>(holder->undotag()), card->serialNumber());
        };
        if (auto stack = stackOf(holder)) {
            for (auto& bit : stack->bits())
                write(cardOf(bit));
        } else if (auto deck = deckOf(holder)) {
            for (auto& card : deck->cards())
                write(card);
        }
    }
    return out;
}

std::shared_ptr<Card> CardGame::removeSerialNumberFromArray(int serial,
                                                            std::vector<std::shared_ptr<Card>>& cards) {
    auto it = std::find_if(cards.begin(), cards.end(),
                           [serial](const auto& c) { return c && c->serialNumber() == serial; });
    if (it == cards.end())
        return nullptr;
    auto card = *it;
    cards.erase(it);
    return card;
}

bool CardGame::boardCanBeLaid(const std::string& state, std::string* why) {
    return layableBoard(state, why, true).has_value();
}

void CardGame::setStateString(const std::string& state) {
    // A card in flight would land on a table that has been dealt anew under it.
    if (cardMoveAnimating()) {
        platform::logLine("table", "board restore refused while a card is flying");
        setRestoredBoardInvalid(true);
        return;
    }
    // Strings come from the backend too: check all of it before a single card moves.
    std::string error;
    auto parsed = layableBoard(state, &error, false);
    if (!parsed) {
        platform::logLine("table", "board-state string refused: %s", error.c_str());
        setRestoredBoardInvalid(true);
        return;
    }

    const int n = BitHolder::getNumberBits();
    std::vector<std::shared_ptr<Card>> pool;
    for (int i = 0; i < n; ++i) {
        auto holder = BitHolder::getUndoBitFor(i);
        if (!holder)
            continue;
        if (auto stack = stackOf(holder)) {
            for (auto& bit : stack->removeAllBits())
                if (auto card = cardOf(bit))
                    pool.push_back(card);
        } else if (auto deck = deckOf(holder)) {
            for (auto& card : deck->removeAllCards())
                pool.push_back(card);
        }
        holder->setHidden(false);
    }

    redeals_ = parsed->redeals;
    bool whole = true;
    for (const auto& entry : parsed->entries) {
        auto card = removeSerialNumberFromArray(entry.serial, pool);
        if (!card) {
            setRestoredBoardInvalid(true);
            whole = false;
            continue;
        }
        auto holder = BitHolder::getUndoBitFor(entry.holder);
        std::shared_ptr<Card> top;
        if (auto stack = stackOf(holder)) {
            stack->addBit(card);
            top = cardOf(stack->topBit());
        } else if (auto deck = deckOf(holder)) {
            deck->addCard(card);
            top = deck->cards().empty() ? nullptr : deck->cards().back();
        }
        if (!top)
            continue;
        top->setFaceUp((entry.flags & boardstate::kFlagFaceUp) != 0);
        if (auto playing = playingCardOf(top)) {
            if (entry.flags & boardstate::kFlagKeyCard)
                playing->makeKeyCard();
            else if (playing->keyCard())
                playing->resetFrontImage();
        }
    }

    for (int i = 0; i < n; ++i)
        if (auto stack = stackOf(BitHolder::getUndoBitFor(i)))
            stack->shrinkStack();
    // The cards sized for the piles as they are now (a restore, an undo, a deal laid over): at the
    // size kept for this board at this turn, else afresh.
    if (whole && !layoutTwin_) {
        const auto kept = keptSizeFor(state);
        if (!kept)
            sizeInPlay_ = false;
        fitToPilesNow(false, kept);
    }
    // A layout twin's deal is no change of the game in play: its bar is not refreshed from the
    // twin's board.
    if (!layoutTwin_)
        TableServices::get().updateCanPlay();
}
