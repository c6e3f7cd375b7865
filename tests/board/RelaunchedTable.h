// What a relaunch shows of a running card game: the game saved (its keyed archive, as the board
// controller writes it on quitting) and read back onto a table set up anew at the same shape, as
// the next launch restores it, and what that table holds: every holder of its registry, every card
// on each (serial, face, place and size, whether hidden; a deck's cards off the table by size) and
// the empty-pile markers, in the table's own space. The copy is made on a scratch table and holder
// registry beside the running game, which it leaves as it was (its registry, random streams, the
// card size, the board's buttons). Header-only, for the board tests.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Archive.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Transaction.h"
#include "rules/SolitaireGame.h"
#include "table/BitHolder.h"
#include "table/Card.h"
#include "table/CardGame.h"
#include "table/Deck.h"
#include "table/Stack.h"
#include "table/TableServices.h"
#include "table/VUZLayer.h"

namespace relaunched {

// Where a layer lies in the table's space, to a hundredth of a point.
inline std::string placeIn(const platform::Layer& layer, const platform::Layer& table) {
    const auto r = table.convertRectFromLayer(layer.bounds(), &layer);
    char text[96];
    std::snprintf(text, sizeof text, "%.2f,%.2f %.2fx%.2f", r.x(), r.y(), r.width(), r.height());
    return text;
}

// The lines of what the game's table holds (see the file's comment), for the holders of the
// current registry.
inline std::vector<std::string> tableLines(CardGame& game) {
    std::vector<std::string> lines;
    const auto table = game.table();
    if (!table)
        return lines;
    auto cardLine = [&](const Card& card, bool onTable) {
        std::string line =
            "  card " + std::to_string(card.serialNumber()) + (card.faceUp() ? " up " : " down ");
        if (!onTable)
            return line + "off the table " + std::to_string(card.bounds().width()) + "x" +
                   std::to_string(card.bounds().height());
        return line + placeIn(card, *table) + (card.isHidden() ? " hidden" : "");
    };
    for (const auto& holder : BitHolder::registeredHolders()) {
        if (!holder)
            continue;
        lines.push_back(std::string(holder->className()) + (holder->isHidden() ? " hidden " : " ") +
                        (holder->superlayer() ? placeIn(*holder, *table) : "off the table"));
        if (auto* deck = holder->asDeck()) {
            // A card a deck still shows under the cards it shows until its tidy-up (while a new top
            // slides in) lies under them, as if gone.
            const auto& cards = deck->cards();
            for (const auto& card : cards) {
                const bool going = card != cards.back() && !deck->showsUnderTop(*card) &&
                                   platform::RunLoop::main().pendingPerforms(
                                       deck, "x_removeObsoleteCard:", platform::PerformArgument(card)) > 0;
                lines.push_back(cardLine(*card, card->superlayer() != nullptr && !going));
            }
            continue;
        }
        for (const auto& sub : holder->sublayers())
            if (auto* bit = dynamic_cast<Bit*>(sub.get()); bit && bit->asCard())
                lines.push_back(cardLine(*bit->asCard(), true));
    }
    if (auto* solitaire = dynamic_cast<SolitaireGame*>(&game))
        for (const auto& marker : solitaire->emptyMarkers())
            if (marker && marker->superlayer())
                lines.push_back("marker " + placeIn(*marker, *table) + (marker->isHidden() ? " hidden" : ""));
    return lines;
}

// The board's services as they are, but for the buttons: the copy's deal and search set none.
// The copy's move search runs where the board's would (it marks the runs a player may pick up,
// which the piles space out).
class CopyServices : public TableServices {
  public:
    explicit CopyServices(TableServices& board) : board_(board) {}
    std::shared_ptr<CardGame> copy;

    BoardUIView* contentView() override { return board_.contentView(); }
    int currentGameNumber() const override { return board_.currentGameNumber(); }
    bool menuAtTop() const override { return board_.menuAtTop(); }
    int gameScale() const override { return board_.gameScale(); }
    bool isPortrait() const override { return board_.isPortrait(); }
    bool rightHanded() const override { return board_.rightHanded(); }
    bool longAnimations() const override { return board_.longAnimations(); }
    bool cardRevealsPickup() const override { return board_.cardRevealsPickup(); }
    bool badgesOn() const override { return board_.badgesOn(); }
    int cardBackChoice() const override { return board_.cardBackChoice(); }
    std::shared_ptr<platform::Image> customImage() const override { return board_.customImage(); }
    std::string myID() const override { return board_.myID(); }
    double windowTopSafeAreaInset() const override { return board_.windowTopSafeAreaInset(); }
    std::shared_ptr<CustomBadge> makeBadge(const std::string& text) override {
        return board_.makeBadge(text);
    }
    void updateCanPlay() override {
        if (copy)
            copy->isThereAMove(nullptr);
    }

  private:
    TableServices& board_;
};

// The lines of the running game's table as a relaunch shows it; empty, with *why set, when the
// game cannot be saved and read back.
inline std::vector<std::string> relaunchedLines(CardGame& running, std::string* why) {
    std::vector<std::string> lines;
    const auto bytes = platform::archiveObject(running.shared_from_this());
    std::string error;
    auto copy = std::dynamic_pointer_cast<CardGame>(platform::unarchiveObject(bytes, &error));
    if (!copy || !running.table()) {
        *why = "the game cannot be read back: " + error;
        return lines;
    }
    if (copy->className().empty())
        copy->setClassName(running.className());
    // What the copy's set-up touches of the program, kept for the running game.
    const auto draws = platform::RandomSource::shared();
    const auto shuffles = platform::ShuffleSource::shared();
    const platform::Size cardSize = Card::cardSize();
    const bool wasInvalid = restoredBoardInvalid();
    TableServices& board = TableServices::get();
    CopyServices services(board);
    services.copy = copy;
    TableServices::install(&services);
    std::vector<std::shared_ptr<BitHolder>> holders;
    {
        const ScratchHolderRegistry scratch;
        platform::TransactionScope quiet(true);
        setRestoredBoardInvalid(false);
        auto table = VUZLayer::make();
        table->setFrame(running.table()->frame());
        copy->setUpOldGameWithTable(table);
        copy->undoActionFinished();
        services.updateCanPlay();
        holders = BitHolder::registeredHolders();
        if (restoredBoardInvalid())
            *why = "the saved board cannot be dealt";
        // The piles' fitting passes still to come run now, as they would on the relaunched table.
        for (const auto& holder : holders)
            if (auto* stack = holder ? holder->asStack() : nullptr; stack && stack->onShrinkMission())
                stack->shrinkMission();
        lines = tableLines(*copy);
    }
    auto& loop = platform::RunLoop::main();
    for (const auto& holder : holders)
        if (holder)
            loop.cancelAllPerforms(holder.get());
    copy->stopGame();
    services.copy.reset();
    TableServices::install(&board);
    setRestoredBoardInvalid(wasInvalid);
    Card::setCardSize(cardSize);
    platform::RandomSource::shared() = draws;
    platform::ShuffleSource::shared() = shuffles;
    return lines;
}

// The first difference between two tables' lines, or empty.
inline std::string firstDifference(const std::vector<std::string>& running,
                                   const std::vector<std::string>& relaunched) {
    size_t at = 0;
    while (at < running.size() && at < relaunched.size() && running[at] == relaunched[at])
        ++at;
    if (at == running.size() && at == relaunched.size())
        return {};
    return "line " + std::to_string(at) + ": running " + (at < running.size() ? running[at] : "(none)") +
           ", relaunched " + (at < relaunched.size() ? relaunched[at] : "(none)");
}

}  // namespace relaunched
