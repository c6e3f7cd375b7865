// Laying a running card game out again for a table of a new size (a device turn, the board
// scale, the menu bar's place): the game keeps every object it has, so nothing it has under way
// (a clock, a pending check, a chain of automatic moves, the pieces of a finished game) starts,
// stops or is counted again. Where each piece goes is measured on a twin: a new game of the same
// class set up on a scratch table of the new size and dealt the same board, by the rule class's
// own set-up, so a table laid out again looks as one set up afresh for that board.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/foundation/Assert.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Transaction.h"
#include "table/BitHolder.h"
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

// The cards of a piece in flight (a card, or a run carried as one layer) take the size of the
// twin's cards of the same serial numbers; every position stays.
void resizeFlyingPiece(VUZLayer& piece, const std::vector<std::shared_ptr<BitHolder>>& twinHolders) {
    std::vector<std::shared_ptr<platform::Layer>> twinCards;
    for (const auto& holder : twinHolders) {
        if (!holder)
            continue;
        if (auto* deck = holder->asDeck()) {
            twinCards.insert(twinCards.end(), deck->cards().begin(), deck->cards().end());
            continue;
        }
        for (const auto& sub : holder->sublayers())
            if (auto* bit = dynamic_cast<Bit*>(sub.get()); bit && bit->asCard())
                twinCards.push_back(sub);
    }
    auto resize = [&](platform::Layer& card) {
        for (const auto& twin : twinCards) {
            if (!static_cast<const VUZLayer&>(card).isLayoutTwinOf(*twin))
                continue;
            const auto at = card.position();
            CopyLayerGeometry(card, *twin);
            card.setPosition(at);
            return;
        }
    };
    auto* bit = dynamic_cast<Bit*>(&piece);
    if (bit && bit->asCard()) {
        resize(piece);
        return;
    }
    for (const auto& sub : piece.sublayers())
        if (auto* card = dynamic_cast<Bit*>(sub.get()); card && card->asCard())
            resize(*sub);
}

}  // namespace

bool CardGame::layOutTableAgain() {
    if (!table_)
        return false;
    auto twin = std::dynamic_pointer_cast<CardGame>(GameRegistry::create(className()));
    if (!twin)
        return false;
    twin->layoutTwin_ = true;
    prepareLayoutTwin(*twin);
    const auto holders = BitHolder::registeredHolders();

    // The twin on its scratch table, with holders of its own: the game's registry stays as it is.
    // It is dealt the board on the table; while a card is on its way that board lacks it, and the
    // board of the turn under way serves (the cards pair by their serial numbers).
    std::vector<std::shared_ptr<BitHolder>> twinHolders;
    bool dealt = false;
    {
        const RandomStreamsKept streams;
        const bool wasInvalid = restoredBoardInvalid();
        // A card on its way over the game's table has nothing to do with the twin's deal.
        const bool cardOnItsWay = cardMoveAnimating();
        setCardMoveAnimating(false);
        const ScratchHolderRegistry scratch;
        auto scratchTable = VUZLayer::make();
        scratchTable->setFrame(table_->frame());
        twin->setTable(scratchTable);
        for (const auto& board :
             {stateString(), currentTurn() ? currentTurn()->boardState() : std::string()}) {
            setRestoredBoardInvalid(false);
            twin->setStateString(board);
            dealt = !restoredBoardInvalid();
            if (dealt)
                break;
        }
        setRestoredBoardInvalid(wasInvalid);
        setCardMoveAnimating(cardOnItsWay);
        twinHolders = BitHolder::registeredHolders();
    }
    auto dropTwin = [&] {
        // Its pending steps (a pile's fitting, a deck's late tidy-up) go with it.
        auto& loop = platform::RunLoop::main();
        for (const auto& holder : twinHolders)
            if (holder)
                loop.cancelAllPerforms(holder.get());
        twin->stopGame();
    };
    std::string why;
    if (!dealt)
        why = "the twin cannot be dealt this board";
    if (!dealt || !sameHolders(holders, twinHolders, &why)) {
        platform::logLine("table", "%s is not laid out again: %s", className().c_str(), why.c_str());
        dropTwin();
        return false;
    }

    platform::TransactionScope quiet(true);
    for (size_t i = 0; i < holders.size(); ++i)
        if (holders[i])
            holders[i]->takeLayoutFrom(*twinHolders[i]);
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
    // at the end of a game) stay where they lie, as does what the twin's table has not.
    auto setUpLayers = [&clock](const VUZLayer& table) {
        std::vector<std::shared_ptr<platform::Layer>> layers;
        for (const auto& layer : table.sublayers()) {
            auto* bit = dynamic_cast<Bit*>(layer.get());
            if (dynamic_cast<BitHolder*>(layer.get()) || (bit && bit->asCard()) || clock.count(layer.get()))
                continue;
            layers.push_back(layer);
        }
        return layers;
    };
    PairLayoutTwins(setUpLayers(*table_), setUpLayers(*twin->table()), CopyLayerGeometry);
    // A card on its way flies on to its holder, which places it on landing: it takes its size
    // now, where it is.
    if (auto flying = cardMoveAnimating() ? HeldAnimatingLayer() : nullptr)
        resizeFlyingPiece(*flying, twinHolders);
    didLayOutTableAgain(*twin);
    dropTwin();
    return true;
}

void CardGame::didLayOutTableAgain(const CardGame& twin) {
    // A change of hand lays the table out mirrored; the rules that mirror read it from here on.
    righty_ = twin.righty_;
}
