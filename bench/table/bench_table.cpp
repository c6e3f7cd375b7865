// Speed of the board-state string (written after every move, read on every undo) and of
// one move search on a full Klondike-sized table.
#include <benchmark/benchmark.h>

#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "table/Card.h"
#include "table/CardGame.h"
#include "table/Deck.h"
#include "table/Stack.h"

namespace {

// Stock, waste, four foundations and seven tableau piles, with the usual building rules:
// down in alternate colours on the tableau (kings to empty piles), up by suit from the ace.
class BenchKlondike : public CardGame {
  public:
    std::vector<std::shared_ptr<Stack>> piles;
    std::shared_ptr<Deck> stock;

    void init() override {
        CardGame::init();
        setNumberOfPlayers(1);
    }
    // Builds the board in a fixed order: holders first, then the shuffle, then the deal from the
    // shuffled stock. The tags set here are what canBitMoveFromTo later reads to choose a building
    // rule.
    void setUpBoard() override {
        redeals_ = -1;
        stock = Deck::makeWithCards(PlayingCard::cardClass(), 1);
        stock->setTag(HolderTagStock);
        table()->addSublayer(stock);
        auto waste = Deck::make();
        waste->setTag(HolderTagWaste);
        table()->addSublayer(waste);
        for (int i = 0; i < 4; ++i) {
            auto foundation = Deck::make();
            foundation->setTag(HolderTagFoundation);
            foundation->setPreferenceTag(i);
            table()->addSublayer(foundation);
        }
        for (int i = 0; i < 7; ++i) {
            auto pile = Stack::make({50, 10}, {0, 25});
            pile->setTag(HolderTagTableau);
            pile->setDragAsStacks(true);
            // Piles are 100 wide and start 110 apart, which leaves a gap of 10: pile 0 spans 0 to
            // 100, pile 1 spans 110 to 210.
            pile->setFrame({110.0 * i, 200, 100, 560});
            table()->addSublayer(pile);
            piles.push_back(pile);
        }
        // Seeding the shared source just before the shuffle gives the same deal each time, so
        // timings from different runs compare the same board.
        platform::ShuffleSource::shared().seed(2024);
        stock->shuffle();
        for (int i = 0; i < 7; ++i) {
            // Pile i receives i + 1 cards and only the last one, where j equals i, is turned up.
            // That takes 1 + 2 + ... + 7 = 28 cards off the stock.
            for (int j = 0; j <= i; ++j) {
                auto card = stock->removeTopCard();
                card->setFaceUp(j == i);
                piles[static_cast<size_t>(i)]->addBit(card);
            }
        }
    }
    // A dragged run may leave only if every card in it is face up; one hidden card refuses the
    // whole run. A single bit must be a face-up card.
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&) override {
        if (auto run = std::dynamic_pointer_cast<DraggedStack>(bit)) {
            for (auto& b : run->bits())
                if (!std::dynamic_pointer_cast<Card>(b)->faceUp())
                    return false;
            return true;
        }
        auto card = std::dynamic_pointer_cast<Card>(bit);
        return card && card->faceUp();
    }
    // The destination's tag picks the rule. Holders with another tag, such as the stock and the
    // waste, accept nothing, and neither does a bit that is not a Card.
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&,
                          const std::shared_ptr<BitHolder>& dst) override {
        auto card = std::dynamic_pointer_cast<Card>(bit);
        if (!card)
            return false;
        auto top = getCard(dst);
        int serial = card->serialNumber();
        if (dst->tag() == HolderTagFoundation) {
            if (!top)
                return RankOfSerial(serial) == 1;
            // Same suit and one rank higher than the top: on a four, 4 + 1 == 5 admits the five of
            // that suit.
            return SuitOfSerial(top->serialNumber()) == SuitOfSerial(serial) &&
                   RankOfSerial(top->serialNumber()) + 1 == RankOfSerial(serial);
        }
        if (dst->tag() == HolderTagTableau) {
            if (!top)
                return RankOfSerial(serial) == 13;
            // The top must be face up, of the other colour and one rank higher: a red six goes on
            // a black seven because 7 == 6 + 1.
            return top->faceUp() && ColorOfSerial(top->serialNumber()) != ColorOfSerial(serial) &&
                   RankOfSerial(top->serialNumber()) == RankOfSerial(serial) + 1;
        }
        return false;
    }
};

// The game is declared after the layer, so it is destroyed first, while the layer it was set up on
// is still held here.
struct Table {
    std::shared_ptr<VUZLayer> layer = VUZLayer::make();
    std::shared_ptr<BenchKlondike> game;
    Table() {
        // The virtual clock has to be in place before the game starts, so that work the game
        // delays is run by the advance below instead of by real waiting. The benchmarks then begin
        // on a settled board.
        platform::RunLoop::main().useVirtualClock();
        layer->setFrame({0, 0, 1024, 768});
        game = Game::make<BenchKlondike>();
        game->initNewGameWithTable(layer);
        platform::RunLoop::main().advance(2);
    }
};

void BM_WriteBoardState(benchmark::State& state) {
    Table t;
    size_t length = 0;
    for (auto _ : state) {
        std::string s = t.game->stateString();
        length = s.size();
        benchmark::DoNotOptimize(s);
    }
    state.counters["chars"] = static_cast<double>(length);
}
BENCHMARK(BM_WriteBoardState);

void BM_ReadBoardState(benchmark::State& state) {
    Table t;
    // The string is taken once, so each iteration restores the same position.
    const std::string s = t.game->stateString();
    for (auto _ : state) {
        t.game->setStateString(s);
        // The delayed work is run off the clock: the figure covers setStateString alone, and
        // leftovers from one restore do not pile up into the next.
        state.PauseTiming();
        platform::RunLoop::main().advance(2);  // let the delayed fitting passes and removals run
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadBoardState);

void BM_IsThereAMove(benchmark::State& state) {
    Table t;
    int code = 0;
    size_t found = 0;
    for (auto _ : state) {
        auto moves = t.game->isThereAMove(&code);
        found = moves.size();
        benchmark::DoNotOptimize(moves);
    }
    // Both counters come from the last search. They show what the search found, so a change in
    // speed can be told from a change in result.
    state.counters["movable"] = static_cast<double>(found);
    state.counters["code"] = code;
}
BENCHMARK(BM_IsThereAMove);

}  // namespace
