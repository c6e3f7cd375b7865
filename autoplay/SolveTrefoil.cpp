#include "autoplay/SolveTrefoil.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "autoplay/DealMoves.h"
#include "autoplay/OrderedDepthFirst.h"
#include "autoplay/TableCopy.h"
#include "platform/foundation/Random.h"
#include "rules/LaBelleLucie.h"
#include "table/Card.h"

namespace trefoil_copy {

using table_copy::mixIn;
using table_copy::rankOf;
using table_copy::suitOf;
using table_copy::u8;

constexpr int kMaxFans = 18;
constexpr int kHomes = 4;
// A fan holds its three dealt cards and at most a run of twelve built on them.
constexpr int kFanRoom = 16;
// A redeal gives every fan three cards again, whatever the game dealt at first.
constexpr int kRedealt = 3;

struct Fan {
    std::uint8_t n = 0;
    std::array<std::uint8_t, kFanRoom> cards{};  // bottom first
    int top() const { return cards[n - 1]; }
};

struct Board {
    std::array<Fan, kMaxFans> fans;
    std::array<std::uint8_t, kHomes> home{};  // top card serial, 0: empty
    std::array<std::uint8_t, kHomes> homeCount{};
    std::uint8_t redeals = 0;  // redeals left
    // The shuffle source as the redeals made so far left it, and a digest of those redeals (the
    // number of cards each one gathered, which alone decides the draws it made).
    platform::ShuffleSource shuffle;
    std::uint32_t drawn = 0;
};

// Holders: fan p is p, foundation f is kHome + f.
constexpr int kHome = 100;

struct Step {
    enum Kind : std::uint8_t { Drop, Redeal } kind = Drop;
    std::uint8_t card = 0;
    std::uint8_t from = 0;
    std::uint8_t position = 0;
    std::uint8_t to = 0;
};

using Kid = ordered_dfs::Child<Board, Step>;

class Copy {
  public:
    Copy(int fans, LaBelleLucie::FanBuild build) : fans_(fans), build_(build) {}

    bool won(const Board& b) const {
        for (auto n : b.homeCount)
            if (n < 13)
                return false;
        return true;
    }

    // While a redeal is left the fans' order counts (a redeal gathers them in order, and the
    // shuffle of another order lays other fans); after the last one, fans in any order are alike.
    std::uint64_t key(const Board& b) const {
        if (b.redeals > 0)
            return exactKey(b);
        std::array<std::uint64_t, kMaxFans> fans{};
        for (int p = 0; p < fans_; ++p) {
            std::uint64_t h = 1469598103934665603ull;
            for (int i = 0; i < b.fans[p].n; ++i)
                h = (h ^ b.fans[p].cards[i]) * 1099511628211ull;
            fans[p] = h;
        }
        std::sort(fans.begin(), fans.begin() + fans_);
        std::uint64_t h = mixIn(b.drawn, 0x51);
        for (int p = 0; p < fans_; ++p)
            h = mixIn(h, fans[p]);
        for (int f = 0; f < kHomes; ++f)
            h = mixIn(h, b.home[f]);
        return h;
    }

    // The board as it lies, holders in their own order.
    std::uint64_t exactKey(const Board& b) const {
        std::uint64_t h = 1469598103934665603ull ^ (static_cast<std::uint64_t>(b.drawn) << 8 | b.redeals);
        auto add = [&h](int v) { h = (h ^ static_cast<std::uint64_t>(v)) * 1099511628211ull; };
        for (int p = 0; p < fans_; ++p) {
            add(100 + b.fans[p].n);
            for (int i = 0; i < b.fans[p].n; ++i)
                add(b.fans[p].cards[i]);
        }
        for (int f = 0; f < kHomes; ++f)
            add(b.home[f]);
        return mixIn(h, 0x7F);
    }

    // Redeals left first (so a board's redeal is tried after its other moves), then cards home;
    // less the cards lying on the next cards each suit needs, cards lying above a lower card of
    // their own suit (one of them must move to another fan first), plus cards built in sequence.
    int score(const Board& b) const {
        std::array<int, kHomes> homeRank{};
        int home = 0;
        for (int f = 0; f < kHomes; ++f) {
            home += b.homeCount[f];
            if (b.home[f])
                homeRank[static_cast<size_t>(suitOf(b.home[f]))] = b.homeCount[f];
        }
        int covering = 0, buried = 0, built = 0;
        for (int p = 0; p < fans_; ++p) {
            const Fan& fan = b.fans[p];
            for (int i = 0; i < fan.n; ++i) {
                const int card = fan.cards[i];
                if (rankOf(card) - homeRank[static_cast<size_t>(suitOf(card))] <= 2)
                    covering += fan.n - 1 - i;
                for (int j = 0; j < i; ++j)
                    if (suitOf(fan.cards[j]) == suitOf(card) && rankOf(fan.cards[j]) < rankOf(card)) {
                        ++buried;
                        break;
                    }
                if (i > 0 && fits(card, fan.cards[i - 1]))
                    ++built;
            }
        }
        return 10000 * b.redeals + 100 * home - 8 * covering - 15 * buried + 4 * built;
    }

    void children(const Board& b, std::vector<Kid>& out) const {
        bool homeMove = false;
        for (int p = 0; p < fans_; ++p) {
            const Fan& fan = b.fans[p];
            if (fan.n == 0)
                continue;
            const int card = fan.top();
            if (int f = homeFor(b, card); f >= 0) {
                homeMove = true;
                Board nb = b;
                --nb.fans[p].n;
                putHome(nb, f, card);
                emit(out, nb, {Step::Drop, u8(card), u8(p), u8(fan.n - 1), u8(kHome + f)});
            }
            for (int q = 0; q < fans_; ++q) {
                const Fan& onto = b.fans[q];
                // An empty fan is never filled again.
                if (q == p || onto.n == 0 || onto.n >= kFanRoom || !fits(card, onto.top()))
                    continue;
                Board nb = b;
                --nb.fans[p].n;
                nb.fans[q].cards[nb.fans[q].n++] = u8(card);
                emit(out, nb, {Step::Drop, u8(card), u8(p), u8(fan.n - 1), u8(q)});
            }
        }
        // A card that can go home goes before a redeal: the redeal is as good after it.
        if (b.redeals > 0 && !homeMove) {
            Board nb = b;
            redeal(nb);
            emit(out, nb, {Step::Redeal, 0, 0, 0, 0});
        }
    }

    // Plays one step of a found path on the board when the rules allow it there; false when they
    // do not. A redeal shuffles with the board's own source, so steps left out before it change
    // the fans it lays.
    bool apply(Board& b, Step& step) const {
        if (step.kind == Step::Redeal) {
            if (b.redeals == 0)
                return false;
            redeal(b);
            return true;
        }
        if (step.from >= fans_ || b.fans[step.from].n == 0 || b.fans[step.from].top() != step.card)
            return false;
        const int card = step.card;
        if (step.to >= kHome && step.to < kHome + kHomes) {
            const int top = b.home[step.to - kHome];
            if (!(top == 0 ? rankOf(card) == 1
                           : suitOf(top) == suitOf(card) && rankOf(card) == rankOf(top) + 1))
                return false;
            putHome(b, step.to - kHome, card);
        } else if (step.to < fans_ && step.to != step.from) {
            Fan& onto = b.fans[step.to];
            if (onto.n == 0 || onto.n >= kFanRoom || !fits(card, onto.top()))
                return false;
            onto.cards[onto.n++] = u8(card);
        } else {
            return false;
        }
        step.position = u8(--b.fans[step.from].n);
        return true;
    }

    // The redeal as the game makes it: every fan in order gives up its cards, bottom first, onto
    // the stock; the stock is shuffled (each card drawn in turn from those left, nothing drawn for
    // fewer than two); then fans 0, 1, 2 ... take three cards each from the top of the stock.
    void redeal(Board& b) const {
        std::vector<std::uint8_t> stock;
        for (int p = 0; p < fans_; ++p) {
            Fan& fan = b.fans[p];
            stock.insert(stock.end(), fan.cards.begin(), fan.cards.begin() + fan.n);
            fan.n = 0;
        }
        const auto gathered = static_cast<std::uint32_t>(stock.size());
        if (stock.size() >= 2) {
            std::vector<std::uint8_t> shuffled;
            shuffled.reserve(stock.size());
            while (!stock.empty()) {
                const std::uint32_t i = b.shuffle.below(static_cast<std::uint32_t>(stock.size()));
                shuffled.push_back(stock[i]);
                stock.erase(stock.begin() + static_cast<std::ptrdiff_t>(i));
            }
            stock.swap(shuffled);
        }
        for (int p = 0; p < fans_ && !stock.empty(); ++p)
            for (int k = 0; k < kRedealt && !stock.empty(); ++k) {
                b.fans[p].cards[b.fans[p].n++] = stock.back();
                stock.pop_back();
            }
        --b.redeals;
        b.drawn = b.drawn * 61 + gathered + 1;
    }

  private:
    // The card onto a fan's top card, one rank lower by the game's rule.
    bool fits(int card, int top) const {
        if (rankOf(top) != rankOf(card) + 1)
            return false;
        switch (build_) {
            case LaBelleLucie::FanBuild::InSuit:
                return suitOf(top) == suitOf(card);
            case LaBelleLucie::FanBuild::AlternateColours:
                return ColorOfSerial(top) != ColorOfSerial(card);
            case LaBelleLucie::FanBuild::AnySuit:
                return true;
        }
        return false;
    }

    // The first foundation that takes the card, or -1.
    static int homeFor(const Board& b, int card) {
        for (int f = 0; f < kHomes; ++f) {
            const int top = b.home[f];
            if (top == 0 ? rankOf(card) == 1 : suitOf(top) == suitOf(card) && rankOf(card) == rankOf(top) + 1)
                return f;
        }
        return -1;
    }
    static void putHome(Board& b, int f, int card) {
        b.home[f] = u8(card);
        ++b.homeCount[f];
    }

    // Sends home every card nothing can need any more: one whose lower neighbours that could lie
    // on it (the next lower rank in the suits the game builds on it) are all home.
    void settle(Board& b, std::vector<Step>& steps) const {
        for (bool moved = true; moved;) {
            moved = false;
            std::array<int, kHomes> homeRank{};
            for (int f = 0; f < kHomes; ++f)
                if (b.home[f])
                    homeRank[static_cast<size_t>(suitOf(b.home[f]))] = b.homeCount[f];
            auto safe = [&](int card) {
                for (int s = 0; s < kHomes; ++s)
                    if (fits(s * 13 + rankOf(card) - 1, card) &&
                        homeRank[static_cast<size_t>(s)] < rankOf(card) - 1)
                        return false;
                return true;
            };
            for (int p = 0; p < fans_; ++p) {
                Fan& fan = b.fans[p];
                if (fan.n == 0)
                    continue;
                const int card = fan.top();
                if (rankOf(card) > 1 && !safe(card))
                    continue;
                if (int f = homeFor(b, card); f >= 0) {
                    steps.push_back({Step::Drop, u8(card), u8(p), u8(fan.n - 1), u8(kHome + f)});
                    --fan.n;
                    putHome(b, f, card);
                    moved = true;
                }
            }
        }
    }

    void emit(std::vector<Kid>& out, Board& b, Step step) const {
        Kid kid;
        kid.steps.push_back(step);
        settle(b, kid.steps);
        kid.board = b;
        out.push_back(std::move(kid));
    }

    int fans_;
    LaBelleLucie::FanBuild build_;
};

std::optional<std::vector<std::string>> solve(LaBelleLucie& game, const SolveLimits& limits) {
    const auto& fans = game.fans();
    const auto& homes = game.foundations();
    // Cruel regroups without shuffling and The Fan fills empty fans: other copies.
    if (dynamic_cast<CruelSolitaire*>(&game) || game.kingFillsEmptyFan() || fans.empty() ||
        fans.size() > static_cast<size_t>(kMaxFans) || homes.size() != static_cast<size_t>(kHomes) ||
        game.redeals() < 0 || !game.stock() || !game.stock()->cards().empty())
        return std::nullopt;
    // The board now, read off the table; anything the copy cannot hold answers nothing.
    Board start;
    auto serialOf = [](const std::shared_ptr<Card>& card) {
        const int serial = card ? card->serialNumber() : 0;
        return serial >= 1 && serial <= 52 && card->faceUp() ? serial : 0;
    };
    for (size_t p = 0; p < fans.size(); ++p) {
        Fan& fan = start.fans[p];
        for (auto& card : cardsInHolder(fans[p])) {
            const int serial = serialOf(card);
            if (!serial || fan.n >= kFanRoom)
                return std::nullopt;
            fan.cards[fan.n++] = u8(serial);
        }
    }
    for (int f = 0; f < kHomes; ++f) {
        auto cards = cardsInHolder(homes[static_cast<size_t>(f)]);
        if (cards.size() > 13 || (!cards.empty() && !serialOf(cards.back())))
            return std::nullopt;
        start.home[f] = u8(cards.empty() ? 0 : serialOf(cards.back()));
        start.homeCount[f] = u8(cards.size());
    }
    start.redeals = u8(std::min(game.redeals(), 255));
    // The source as it stands now is the one a replay of the moves from the deal finds.
    start.shuffle = platform::ShuffleSource::shared();

    Copy copy(static_cast<int>(fans.size()), game.fanBuild());
    ordered_dfs::Outcome outcome;
    auto steps = ordered_dfs::search<Board, Step>(
        start, copy, {static_cast<long>(limits.expansions) * 20, limits.seconds, 2000}, outcome);
    if (!steps) {
        if (limits.verbose)
            std::fprintf(stderr, "  trefoil search: %ld boards%s\n", outcome.boards,
                         outcome.stopped ? ", budget spent" : ", every board seen");
        return std::nullopt;
    }
    auto holderOf = [&](int h) -> std::shared_ptr<BitHolder> {
        if (h >= kHome)
            return homes[static_cast<size_t>(h - kHome)];
        return fans[static_cast<size_t>(h)];
    };
    std::vector<std::string> moves;
    for (const Step& step : *steps) {
        if (step.kind == Step::Redeal)
            moves.push_back("redeal:" + holderTag(game.stock()));
        else
            moves.push_back(dropMove(step.card, holderOf(step.from), step.position, holderOf(step.to)));
    }
    return moves;
}

}  // namespace trefoil_copy

std::optional<std::vector<std::string>> solveTrefoil(LaBelleLucie& game, const SolveLimits& limits) {
    return trefoil_copy::solve(game, limits);
}
