/*
 * Ranks hold'em hands and keeps the table's stakes and seat maps. Playing cards are reduced to
 * rank and suit values, AnalysePokerHand checks them, and a HandAnalysis object counts them, tries
 * the categories from strongest to weakest and packs six rankings into one comparable score.
 * Kickers are taken in input order, so hands need to go through SortForPokerEvaluation before they
 * are evaluated. On the game side, init settles the number of players before orderPlayers fills
 * pid_ (position to player) and rip_ (player to position), which the seat and UDID lookups then
 * read.
 */
#include "poker/PokerGame.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/DeviceProfile.h"
#include "poker/PokerHandEvaluator.h"
#include "table/Card.h"
#include "table/VUZAudioController.h"

namespace {

// Not owned: an installed host must outlive its use here, and null means the built-in default.
PokerHost* gInstalledHost = nullptr;

PokerHost& defaultHost() {
    static PokerHost host;
    return host;
}

// Numbers the cards 0 to 51 with the suit changing fastest, as passed to EvaluateCards: a two of
// suit 0 is 0, an ace of suit 3 is 12 * 4 + 3 = 51. ParseCardString numbers cards differently, so
// the two must not be mixed.
int cardId(const PokerCardValue& c) {
    return (c.rank - 2) * 4 + c.suit;
}

// The analysis uses rank and suit directly as array indices, so this check has to pass before a
// HandAnalysis is run.
bool validCard(const PokerCardValue& c) {
    return c.rank >= 2 && c.rank <= 14 && c.suit >= 0 && c.suit <= 3;
}

// The rule-based analysis of one hand, in the steps the rankings follow.
class HandAnalysis {
  public:
    explicit HandAnalysis(const std::vector<PokerCardValue>& cards) : cards_(cards) {}

    // Meant for one call per object, since the counters and lists start empty and are only ever
    // added to.
    PokerHandResult run() {
        for (const auto& c : cards_) {
            ++rankCount_[c.rank];
            ++suitCount_[c.suit];
        }
        // The straight comes before the flush because findFlush reads wheel_, which findStraight
        // sets.
        findStraight();
        findFlush();
        findDuplicates();
        // The order is the ranking of the hands, and the short circuit matters: each test that
        // succeeds writes rankings and marks, so a later one must not run after it.
        bool held = isStraightFlush() || isFourOfAKind() || isFullHouse() || isFlush() || isStraight() ||
                    isThreeOfAKind() || isTwoPairs() || isOnePair();
        // From five cards on, the category comes from the evaluator and replaces the one the tests
        // wrote, while their ranks and marks stay. Shorter hands keep the category of the tests.
        if (cards_.size() >= 5) {
            std::vector<int> ids;
            for (const auto& c : cards_)
                ids.push_back(cardId(c));
            r_.rankings[0] = CategoryOfHandClass(EvaluateCards(ids.data(), static_cast<int>(ids.size())));
        }
        if (!held)
            calculateHighCard();
        const auto& k = r_.rankings;
        // The weights are the powers of 13 from the fifth down. Ranks in one slot differ by at
        // most 12, so within a category the lower slots can never outweigh a higher one: below the
        // second slot they amount to at most 12 * (2197 + 169 + 13 + 1) = 28560, one less than its
        // weight.
        r_.score = k[0] * 371293 + k[1] * 28561 + k[2] * 2197 + k[3] * 169 + k[4] * 13 + k[5];
        r_.wheelingAce = wheel_;
        return r_;
    }

  private:
    bool has(int rank) const { return rank >= 2 && rank <= 14 && rankCount_[rank] > 0; }

    void findStraight() {
        for (int r = 14; r >= 6; --r) {
            if (has(r) && has(r - 1) && has(r - 2) && has(r - 3) && has(r - 4)) {
                straightTop_ = r;
                return;
            }
        }
        // The ace counts low only when no higher run exists: A 6 5 4 3 2 has already returned with
        // top 6, and wheel_ stays false.
        if (has(5) && has(4) && has(3) && has(2) && has(14)) {
            straightTop_ = 5;
            wheel_ = true;
        }
    }

    // With seven cards at most, only one suit can reach five, so the first hit is the only one.
    void findFlush() {
        for (int s = 0; s < 4; ++s) {
            if (suitCount_[s] >= 5) {
                flushSuit_ = s;
                break;
            }
        }
        if (flushSuit_ < 0)
            return;
        for (const auto& c : cards_) {
            if (c.suit != flushSuit_ || (wheel_ && c.rank == 14))
                continue;
            flushTop_ = c.rank;
            break;
        }
    }

    // Walks downwards, so index 0 of trips_ and pairs_ is the highest. Seven cards can hold three
    // pairs; the size limit keeps the best two and leaves the third to serve as a kicker.
    void findDuplicates() {
        for (int r = 14; r >= 2; --r) {
            if (rankCount_[r] == 4)
                four_ = r;
            else if (rankCount_[r] == 3)
                trips_.push_back(r);
            else if (rankCount_[r] == 2 && pairs_.size() < 2)
                pairs_.push_back(r);
        }
    }

    // Marks refer to positions in the input, not to ranks, so the caller can match them to its own
    // cards.
    void mark(std::size_t i) {
        if (i < r_.marks.size())
            r_.marks[i] = 1;
    }

    // First cards (in input order) whose rank is none of the excluded ones.
    std::vector<int> kickers(std::size_t count, int notA, int notB = 0) const {
        std::vector<int> out;
        for (const auto& c : cards_) {
            if (out.size() == count)
                break;
            if (c.rank != notA && c.rank != notB)
                out.push_back(c.rank);
        }
        out.resize(count, 0);
        return out;
    }

    // A straight flush is read from the ranks of the flush suit alone, so a paired card inside
    // the run or a higher straight in other suits cannot hide it.
    bool isStraightFlush() {
        if (flushSuit_ < 0)
            return false;
        bool inSuit[15] = {};
        for (const auto& c : cards_)
            if (c.suit == flushSuit_)
                inSuit[c.rank] = true;
        int top = -1;
        for (int r = 14; r >= 6 && top < 0; --r)
            if (inSuit[r] && inSuit[r - 1] && inSuit[r - 2] && inSuit[r - 3] && inSuit[r - 4])
                top = r;
        // Tried only when no run with top 6 or higher was found, so the ace is used low as a last
        // resort.
        bool wheelRun = top < 0 && inSuit[5] && inSuit[4] && inSuit[3] && inSuit[2] && inSuit[14];
        if (wheelRun)
            top = 5;
        if (top < 0)
            return false;
        // The royal flush carries its top rank, so it scores above the king-high straight flush.
        r_.rankings = {top == 14 ? kRoyalFlush : kStraightFlush, top, 0, 0, 0, 0};
        for (std::size_t i = 0; i < cards_.size(); ++i) {
            const auto& c = cards_[i];
            if (c.suit != flushSuit_)
                continue;
            // For a five-high run the window is 1 to 5, which the ace with its rank 14 misses, so
            // it gets a test of its own.
            if ((c.rank >= top - 4 && c.rank <= top) || (wheelRun && c.rank == 14))
                mark(i);
        }
        return true;
    }

    bool isFourOfAKind() {
        if (four_ < 0)
            return false;
        r_.rankings = {kFourOfAKind, four_, 0, kickers(1, four_)[0], 0, 0};
        for (std::size_t i = 0; i < cards_.size(); ++i)
            if (cards_[i].rank == four_)
                mark(i);
        return true;
    }

    bool isFullHouse() {
        if (trips_.empty() || (trips_.size() < 2 && pairs_.empty()))
            return false;
        int t = trips_[0];
        // Two sets of three fit in seven cards: K K K 9 9 9 4 is kings full of nines, with the
        // lower set standing in for the pair. That leaves one card over, so no real pair can
        // compete with it.
        int p = trips_.size() >= 2 ? trips_[1] : pairs_[0];
        r_.rankings = {kFullHouse, t, p, 0, 0, 0};
        int pairMarks = 0;
        for (std::size_t i = 0; i < cards_.size(); ++i) {
            // All three of the set are marked but only two of the second rank, which keeps the
            // marks at five cards when that rank is itself a set.
            if (cards_[i].rank == t)
                mark(i);
            else if (cards_[i].rank == p && pairMarks < 2) {
                mark(i);
                ++pairMarks;
            }
        }
        return true;
    }

    bool isFlush() {
        if (flushSuit_ < 0)
            return false;
        r_.rankings = {kFlush, 0, 0, 0, 0, 0};
        int n = 0;
        for (std::size_t i = 0; i < cards_.size() && n < 5; ++i) {
            if (cards_[i].suit != flushSuit_)
                continue;
            // The counter is raised before it is used, so the ranks land in slots 1 to 5 and slot
            // 0 keeps the category. With sorted input these are the five highest of the suit.
            r_.rankings[static_cast<std::size_t>(++n)] = cards_[i].rank;
            mark(i);
        }
        flushTop_ = r_.rankings[1];
        return true;
    }

    bool isStraight() {
        if (straightTop_ < 0)
            return false;
        r_.rankings = {kStraight, straightTop_, 0, 0, 0, 0};
        // Remembers ranks already taken, so a paired rank inside the run marks just its first
        // card: in 9 9 8 7 6 5 the second 9 stays unmarked.
        bool marked[15] = {};
        int n = 0;
        for (std::size_t i = 0; i < cards_.size() && n < 5; ++i) {
            int rank = cards_[i].rank;
            bool inRun =
                (rank >= straightTop_ - 4 && rank <= straightTop_) || (rank == 14 && straightTop_ == 5);
            if (!inRun || marked[rank])
                continue;
            marked[rank] = true;
            mark(i);
            ++n;
        }
        return true;
    }

    bool isThreeOfAKind() {
        if (trips_.empty())
            return false;
        int t = trips_[0];
        // A full house has been ruled out by now, so the remaining cards hold no pair and the two
        // kickers differ in rank.
        auto k = kickers(2, t);
        r_.rankings = {kThreeOfAKind, t, k[0], k[1], 0, 0};
        for (std::size_t i = 0; i < cards_.size(); ++i)
            if (cards_[i].rank == t)
                mark(i);
        return true;
    }

    bool isTwoPairs() {
        if (pairs_.size() < 2)
            return false;
        int a = pairs_[0], b = pairs_[1];
        // Only the two best pairs are excluded, so a third can supply the kicker: A A K K Q Q J is
        // ranked aces, kings, queen.
        r_.rankings = {kTwoPairs, a, b, kickers(1, a, b)[0], 0, 0};
        for (std::size_t i = 0; i < cards_.size(); ++i)
            if (cards_[i].rank == a || cards_[i].rank == b)
                mark(i);
        return true;
    }

    bool isOnePair() {
        if (pairs_.size() != 1)
            return false;
        int p = pairs_[0];
        auto k = kickers(3, p);
        r_.rankings = {kOnePair, p, k[0], k[1], k[2], 0};
        for (std::size_t i = 0; i < cards_.size(); ++i)
            if (cards_[i].rank == p)
                mark(i);
        return true;
    }

    // Runs after the evaluator's category was stored and sets it to high card. Hands of fewer than
    // five cards get zeros in the empty slots.
    void calculateHighCard() {
        r_.rankings[0] = kHighCard;
        for (std::size_t i = 0; i < 5; ++i)
            r_.rankings[i + 1] = i < cards_.size() ? cards_[i].rank : 0;
    }

    // A reference, so the caller's list must live at least as long as the analysis;
    // AnalysePokerHand uses both within one statement.
    const std::vector<PokerCardValue>& cards_;
    PokerHandResult r_;
    int rankCount_[15] = {};
    int suitCount_[4] = {};
    int straightTop_ = -1;
    bool wheel_ = false;
    int flushSuit_ = -1;
    int flushTop_ = -1;
    int four_ = -1;
    std::vector<int> trips_;
    std::vector<int> pairs_;
};

// Null cards are skipped, which means that marks computed from this list count the remaining cards
// only.
std::vector<PokerCardValue> valuesOf(const std::vector<std::shared_ptr<PlayingCard>>& cards) {
    std::vector<PokerCardValue> out;
    for (const auto& c : cards)
        if (c)
            out.push_back({c->pokerRank(), c->suit()});
    return out;
}

// Breaking ties by suit makes the order the same on every run, whatever order the cards came in.
bool pokerOrder(const PokerCardValue& a, const PokerCardValue& b) {
    return a.rank != b.rank ? a.rank > b.rank : a.suit < b.suit;
}

}  // namespace

PokerHost& PokerHost::get() {
    return gInstalledHost ? *gInstalledHost : defaultHost();
}
void PokerHost::install(PokerHost* host) {
    gInstalledHost = host;
}

int ParseCardString(const char* text) {
    // Null has to be caught here, because building a string_view from a null pointer is undefined.
    return text ? ParseCardString(std::string_view(text)) : -1;
}

// Answers a card index from 0 to 51 in blocks of 13 per suit, with ranks running from 0 for a two
// to 12 for an ace: "Kd" is 11 + 13 = 24. Unknown and blank text gives -1, and upper or lower case
// makes no difference.
int ParseCardString(std::string_view text) {
    std::size_t i = 0;
    if (text.empty() || text[0] == '?')
        return -1;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i >= text.size())
        return -1;
    int rank = 0;
    switch (std::toupper(static_cast<unsigned char>(text[i]))) {
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            // The character distance from '2' is the rank index, so '3' gives 1 and '9' gives 7. A
            // two has no case of its own and takes its 0 from the default.
            rank = text[i] - '2';
            break;
        case 'T':
            rank = 8;
            break;
        case 'J':
            rank = 9;
            break;
        case 'Q':
            rank = 10;
            break;
        case 'K':
            rank = 11;
            break;
        case 'A':
            rank = 12;
            break;
        default:
            rank = 0;
            break;
    }
    int suit = 0;
    if (i + 1 < text.size()) {
        switch (std::tolower(static_cast<unsigned char>(text[i + 1]))) {
            case 'd':
                suit = 13;
                break;
            case 'c':
                suit = 26;
                break;
            case 's':
                suit = 39;
                break;
            default:
                suit = 0;
                break;
        }
    }
    return rank + suit;
}

// Any size up to seven is accepted, even an empty hand, which comes out as a high card with zero
// ranks. One invalid card rejects the whole hand.
std::optional<PokerHandResult> AnalysePokerHand(const std::vector<PokerCardValue>& cards) {
    if (cards.size() > 7)
        return std::nullopt;
    for (const auto& c : cards)
        if (!validCard(c))
            return std::nullopt;
    return HandAnalysis(cards).run();
}

void SortForPokerEvaluation(std::vector<PokerCardValue>& cards) {
    std::sort(cards.begin(), cards.end(), pokerOrder);
}

void SortForPokerEvaluation(std::vector<std::shared_ptr<PlayingCard>>& cards) {
    std::sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) {
        // Nulls go to the end. Two nulls compare as equal, which std::sort needs for a consistent
        // order.
        if (!a || !b)
            return static_cast<bool>(a) && !b;
        return pokerOrder({a->pokerRank(), a->suit()}, {b->pokerRank(), b->suit()});
    });
}

// ---- PokerGame -------------------------------------------------------------------------------

void PokerGame::init() {
    CardGame::init();
    const PokerHost& host = PokerHost::get();
    int count = host.numberOfPlayers();
    // A public table, or a host without a set number, fills every seat the device allows; the
    // clamp then keeps any other number within the limits.
    if (host.publicTable() || count == 0)
        count = maxPlayers();
    count = std::clamp(count, minPlayers(), maxPlayers());
    setNumberOfPlayers(static_cast<unsigned>(count));
    if (!players().empty())
        nextPlayer_ = players().front();
    // Comes last because it reads the size of the player list to decide how many seats to map.
    orderPlayers();
}

std::int64_t PokerGame::blindsForTable(int table) {
    switch (table) {
        case 0:
        case 100:
            return 10;
        case 1:
            return 20;
        case 2:
            return 50;
        case 3:
            return 100;
        case 4:
            return 2000;
        case 5:
            return 20000;
        case 6:
        case 101:
            return 200000;
        case 7:
            return 1000000;
        default:
            return 5;
    }
}

// A buy-in is 20 times the blinds: table 3 with 100 asks for 2000. Unknown tables are listed apart
// because their buy-in is a fixed 200, not 20 times the fallback blind of 5.
std::int64_t PokerGame::buyInForTable(int table) {
    switch (table) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 100:
        case 101:
            return blindsForTable(table) * 20;
        default:
            return 200;
    }
}

bool PokerGame::isNoLimitTable(int table) {
    return table == 5 || table == 6 || table == 7 || table == 101;
}

int PokerGame::maxPlayers() {
    return platform::DeviceProfile::current().isTablet() ? 10 : 8;
}

// blinds_ holds a table number, not an amount of money. Numbers outside 0 to 7, the tables 100 and
// 101 among them, leave it unchanged.
void PokerGame::changeBuyInTo(int table) {
    if (table >= 0 && table <= 7)
        blinds_ = table;
}

// Seats everyone in list order, so position and player number are equal afterwards. rip_ is
// written for seated players only; the other entries keep what they held.
void PokerGame::orderPlayers() {
    for (int p = 0; p < maxPlayers() && p < kMaxSeats; ++p)
        pid_[static_cast<std::size_t>(p)] = p;
    int seated = std::min(static_cast<int>(players().size()), maxPlayers());
    for (int n = 0; n < seated; ++n)
        rip_[static_cast<std::size_t>(pid_[static_cast<std::size_t>(n)])] = n;
}

int PokerGame::positionForPlayer(int player) const {
    if (player < 0 || player >= kMaxSeats)
        return kNoSeat;
    return rip_[static_cast<std::size_t>(player)];
}

int PokerGame::playerForPosition(int position) const {
    if (position < 0 || position >= kMaxSeats)
        return kNoSeat;
    return pid_[static_cast<std::size_t>(position)];
}

std::string PokerGame::UDIDForPlayer(int player) const {
    const auto& ids = udidList();
    if (player < 0 || player >= static_cast<int>(ids.size()))
        return "Empty";
    int at = positionForPlayer(player);
    if (at < 0 || at >= static_cast<int>(ids.size()))
        return "Empty";
    return ids[static_cast<std::size_t>(at)];
}

std::string PokerGame::UDIDForPosition(int position) const {
    const auto& ids = udidList();
    int player = playerForPosition(position);
    if (player < 0 || player >= static_cast<int>(ids.size()))
        return "Empty";
    return ids[static_cast<std::size_t>(player)];
}

// The index in the UDID list is taken as the player number and then mapped to a seat. An unknown
// id gives kNoSeat, and of duplicates the first one counts.
int PokerGame::positionForUDID(const std::string& udid) const {
    const auto& ids = udidList();
    auto it = std::find(ids.begin(), ids.end(), udid);
    if (it == ids.end())
        return kNoSeat;
    return positionForPlayer(static_cast<int>(it - ids.begin()));
}

// Keeps the table silent in attract mode by swallowing the sound before the base class sees it.
void PokerGame::playSFX(const std::string& title, float delay) {
    if (attractMode_)
        return;
    CardGame::playSFX(title, delay);
}

int PokerGame::evaluateHandForPlayer(const std::vector<std::shared_ptr<PlayingCard>>& cards,
                                     unsigned char* marks) {
    // Cleared before the analysis so that a rejected hand, which scores 0, doesn't leave the
    // previous hand's rankings behind. The marks buffer may be null but must otherwise hold seven
    // bytes.
    rankings_ = {};
    wheelingAce_ = false;
    if (marks)
        std::fill(marks, marks + 7, 0);
    auto result = AnalysePokerHand(valuesOf(cards));
    if (!result)
        return 0;
    rankings_ = result->rankings;
    wheelingAce_ = result->wheelingAce;
    if (marks)
        std::copy(result->marks.begin(), result->marks.end(), marks);
    return result->score;
}

// Gives the evaluator's category alone and leaves rankings_ untouched, so it can be asked without
// disturbing the last full evaluation. Hands outside five to seven cards answer 0.
int PokerGame::fancyEvaluateHandForPlayer(const std::vector<std::shared_ptr<PlayingCard>>& cards) const {
    auto values = valuesOf(cards);
    if (values.size() < 5 || values.size() > 7)
        return 0;
    std::vector<int> ids;
    for (const auto& c : values)
        ids.push_back(cardId(c));
    return CategoryOfHandClass(EvaluateCards(ids.data(), static_cast<int>(ids.size())));
}
