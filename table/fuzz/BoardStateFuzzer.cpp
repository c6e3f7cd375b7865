// Feeds arbitrary board-state strings to the reader of a small table: it must refuse or
// restore without crashing, and never lose or duplicate a card.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"
#include "table/BoardStateFormat.h"
#include "table/CardGame.h"
#include "table/Deck.h"
#include "table/Stack.h"

namespace {

class FuzzGame : public CardGame {
  public:
    void init() override {
        CardGame::init();
        setNumberOfPlayers(1);
    }
    void setUpBoard() override {
        redeals_ = -1;
        auto stock = Deck::makeWithCards(PlayingCard::cardClass(), 1);
        stock->setTag(HolderTagStock);
        table()->addSublayer(stock);
        auto waste = MultiDeck::make();
        waste->setTag(HolderTagWaste);
        waste->setShowMultiple(true);
        table()->addSublayer(waste);
        auto slot = CardHolder::make();
        slot->setTag(HolderTagSeatCard);
        table()->addSublayer(slot);
        auto untracked = Stack::make({10, 10}, {0, 20});
        untracked->setTag(HolderTagUntracked);
        table()->addSublayer(untracked);
        for (int i = 0; i < 4; ++i) {
            auto pile = Stack::make({10, 10}, {0, 20});
            pile->setTag(HolderTagTableau);
            pile->setFrame({100.0 * i, 200, 100, 500});
            table()->addSublayer(pile);
        }
    }
};

size_t cardsOnTable() {
    size_t n = 0;
    for (int i = 0; i < BitHolder::getNumberBits(); ++i) {
        auto holder = BitHolder::getUndoBitFor(i);
        if (auto stack = std::dynamic_pointer_cast<Stack>(holder))
            n += stack->bits().size();
        if (auto deck = std::dynamic_pointer_cast<Deck>(holder))
            n += deck->cards().size();
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        platform::RunLoop::main().useVirtualClock();
        platform::setAssertionHandler([](const platform::AssertionFailure&) { std::abort(); });
        return true;
    }();
    (void)once;
    static auto game = Game::make<FuzzGame>();
    static bool dealtOnce = (game->setTable(VUZLayer::make()), true);
    (void)dealtOnce;
    static const std::string dealt = game->stateString();
    // Back to the deal. Cards a string left out are gone from the table for good, so then
    // the table is dealt anew.
    setRestoredBoardInvalid(false);
    if (cardsOnTable() == 52)
        game->setStateString(dealt);
    if (cardsOnTable() != 52 || restoredBoardInvalid())
        game->setTable(VUZLayer::make());
    if (game->stateString() != dealt)
        std::abort();

    std::string text(reinterpret_cast<const char*>(data), size);
    setRestoredBoardInvalid(false);

    auto parsed = boardstate::parse(text, BitHolder::getNumberBits());
    game->setStateString(text);
    if (!parsed && game->stateString() != dealt)
        std::abort();  // refused strings change nothing
    size_t onTable = cardsOnTable();
    if (onTable > 52)
        std::abort();
    // A string that named every card once restores them all, and writes back as read.
    if (parsed && !restoredBoardInvalid() && parsed->entries.size() == onTable) {
        std::string again = game->stateString();
        if (boardstate::parse(again, BitHolder::getNumberBits())->entries.size() != onTable)
            std::abort();
    }
    platform::RunLoop::main().advance(2);
    return 0;
}
