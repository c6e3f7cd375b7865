/*
 * Picks fold, check/call or raise (0, 1, 2) for a computer hold'em player whose bets come in fixed
 * units up to four per round. Before the flop the answer is drawn at random from odds looked up by
 * hole cards, position and earlier betting. Later, a seat's first action in a stage runs analyse,
 * which reduces the cards to table rows for the made hand and its draws and stores the matching
 * behaviour codes; postflop then reads those codes against the current bets. The tracked seat
 * carries the betting story between actions, so note_action_before must be told of them, and
 * parameters must be set before a choice.
 */
#include "poker/ai/tth.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "poker/ai/betting_state.h"
#include "poker/ai/holdem_table.h"
#include "poker/ai/tth_card.h"
#include "poker/ai/tth_hole.h"
#include "poker/ai/tth_misc.h"

namespace mapoker {

namespace {

constexpr int kTen = 8, kJack = 9, kQueen = 10, kKing = 11, kAce = 12;

// Straights over ranks, index 0 the ace below the deuce, 1..13 the deuce to the ace.
struct StraightRecord {
    int madeTop = -1;  // ranks 0..12 (3 for the five-high straight)
    // Top rank of the highest straight that needs at most one, two or three cards beyond the
    // board, -1 if there is none. A window holding four board ranks also holds three, so
    // oneCardTop <= twoCardTop <= threeCardTop.
    int oneCardTop = -1, twoCardTop = -1, threeCardTop = -1;
    bool board3InRow = false, board4InRow = false;
    // 0 is no draw. One missing rank gives 1 or 18 with one hole card in use and 2 or 3 with two;
    // two missing ranks give 4 or 5 with one hole card, 6 or 7 when two are in use. analyse passes
    // these numbers on as table rows for unpaired boards, so they can't be renumbered here alone.
    int drawKind = 0;
    int drawTop = -1;
};

// The ace answers for index 0 and for index 13, which lets the window loops treat A-2-3-4-5 like
// any other five ranks.
bool hasRank(unsigned ranks, int index) {
    int rank = index == 0 ? kAce : index - 1;
    return (ranks >> rank) & 1u;
}

StraightRecord straightRecord(unsigned boardRanks, unsigned holeRanks) {
    StraightRecord rec;
    bool present[14], board[14], holeOnly[14];
    for (int i = 0; i < 14; ++i) {
        board[i] = hasRank(boardRanks, i);
        present[i] = board[i] || hasRank(holeRanks, i);
        // A hole card whose rank is already on the board adds nothing to a straight, so it must
        // not count as a contribution of the hand.
        holeOnly[i] = present[i] && !board[i];
    }
    int run = 0;
    for (int i = 0; i < 14; ++i) {
        run = board[i] ? run + 1 : 0;
        if (run >= 3)
            rec.board3InRow = true;
        if (run >= 4)
            rec.board4InRow = true;
    }
    // Windows rise, so the last match leaves the highest top. top - 1 turns the window index into
    // a rank: the window 0..4 gives 3, the five.
    for (int top = 4; top < 14; ++top) {
        int have = 0, onBoard = 0;
        for (int j = top - 4; j <= top; ++j) {
            have += present[j];
            onBoard += board[j];
        }
        if (have == 5)
            rec.madeTop = top - 1;
        if (onBoard >= 4)
            rec.oneCardTop = top - 1;
        if (onBoard >= 3)
            rec.twoCardTop = top - 1;
        if (onBoard >= 2)
            rec.threeCardTop = top - 1;
    }
    struct Draw {
        int top, missing, holes;
    };
    std::vector<Draw> draws;
    for (int top = 4; top < 14; ++top) {
        int missing = -1, count = 0;
        for (int j = top - 4; j <= top; ++j) {
            if (!present[j]) {
                missing = j;
                ++count;
            }
        }
        // A full window is not a draw, and a window with two gaps can't be filled by one card.
        if (count != 1)
            continue;
        // A rank that fills two windows is still only one set of four cards, so it enters the list
        // once, with the lowest window.
        if (std::any_of(draws.begin(), draws.end(),
                        [missing](const Draw& d) { return d.missing == missing; }))
            continue;
        // Counts the hole cards in the unbroken run below the gap, which may reach below the
        // window, and from the gap up to the window's top. A count of zero means the draw lies
        // wholly on the board, where each player shares it, so it is dropped.
        int holes = 0;
        for (int j = missing - 1; j >= 0 && present[j]; --j)
            holes += holeOnly[j];
        for (int j = missing + 1; j <= top; ++j)
            holes += holeOnly[j];
        if (holes == 1 || holes == 2)
            draws.push_back(Draw{top - 1, missing, holes});
    }
    int lastOne = -1, lastTwo = -1, twoHoleDraws = 0;
    for (const Draw& d : draws) {
        if (d.holes == 1) {
            lastOne = d.top;
        } else {
            lastTwo = d.top;
            ++twoHoleDraws;
        }
    }
    // Board 7-8-K with 9-T in hand: the six and the jack each complete a window, both with two
    // hole cards. The higher draw tops out at the jack (9), which equals threeCardTop, so the kind
    // is 7. With T-J instead only the nine is missing, again for a jack-high straight, and the
    // kind is 3.
    if (draws.size() == 1) {
        const Draw& d = draws[0];
        if (d.holes == 1) {
            rec.drawKind = d.top == rec.twoCardTop ? 1 : 18;
        } else {
            rec.drawKind = d.top >= rec.threeCardTop ? 3 : 2;
        }
    } else if (draws.size() == 2) {
        if (twoHoleDraws == 0) {
            rec.drawKind = draws[1].top == rec.twoCardTop ? 5 : 4;
        } else {
            rec.drawKind = lastTwo == rec.threeCardTop ? 7 : 6;
        }
    }
    if (rec.drawKind != 0)
        rec.drawTop = std::max(lastOne, lastTwo);
    return rec;
}

// Weight for a draw's outs: 0.99 or 1.0 when it aims at the top straight for its class, 0.8 with
// one hole card or 0.9 with two when it aims lower. Kinds other than 0..7 and 18 fail the check.
double qualityFactor(int kind) {
    static constexpr double kFactor[8] = {0.8, 0.99, 0.9, 1.0, 0.8, 0.99, 0.9, 1.0};
    if (kind == 18)
        return 0.8;
    MAPOKER_CHECK(kind >= 0 && kind < 8);
    return kFactor[kind];
}

// One missing rank leaves four cards to hit, two missing ranks leave eight.
int straightOuts(int kind) {
    return (kind == 1 || kind == 2 || kind == 3 || kind == 18) ? 4 : 8;
}

// Everything the made-hand and draw classification reads about hole cards against the board.
struct Features {
    // 0 flop, 1 turn, 2 river; it also selects the column of the thresholds.
    int street = 0;
    int boardCount = 0;
    int hi = 0, lo = 0;  // hole ranks
    bool holePair = false;
    int boardCnt[13] = {};
    int cnt[13] = {};  // hole + board
    int topBoard = -1, lowBoard = 13;
    int pairs = 0, trips = 0, quads = 0;
    int boardSuit[4] = {}, holeSuit[4] = {};
    // Per suit, the ranks above the best hole card of that suit that are neither in hand nor on
    // the board; 0 means no better card is out. With the queen in hand and the king on the board
    // only the ace remains, so 1. A suit without a hole card also stays at 0, so look at holeSuit
    // first.
    int betterOut[4] = {};
    int maxBoardSuit = 0;
    // threeSuited means exactly three, so the two flags exclude each other.
    bool threeSuited = false, fourSuited = false;
    StraightRecord straight;
    bool madeFlush = false, flushNut = false;
    bool madeStraightFlush = false;
    int flushDrawKind = 0, flushDrawSuit = -1;
    bool flushDrawNut = false;
    int sfDrawKind = 0;
    // danger1: one card in another hand can be enough for a flush or straight; danger2: two cards
    // can. Both may be set together, which is why the row functions test danger1 first.
    bool danger1 = false, danger2 = false;
    int newestCard = -1;
    std::array<int, 5> board{};

    // Counts cards, not ranks: a board pair above counts as two. madeRowTwoPairs depends on this.
    int boardAbove(int rank) const {
        int n = 0;
        for (int r = rank + 1; r < 13; ++r)
            n += boardCnt[r];
        return n;
    }
    // Skips paired ranks, so on a paired board only the unpaired cards are weighed against the
    // hand.
    int singlesAbove(int rank, bool orEqual = false) const {
        int n = 0;
        for (int r = orEqual ? rank : rank + 1; r < 13; ++r)
            n += boardCnt[r] == 1 ? 1 : 0;
        return n;
    }
    int highestSingle() const {
        for (int r = 12; r >= 0; --r) {
            if (boardCnt[r] == 1)
                return r;
        }
        return -1;
    }
};

// Needs known hole cards and at least a flop; an unknown or repeated hole card stops at the
// checks. The thresholds in params decide which flushes and flush draws are good enough to be
// recorded.
Features features(const BettingState& b, const HoleRecord& hole, const ParamSet& params, int street) {
    MAPOKER_CHECK(hole.known);
    Features f;
    f.street = street;
    int c1 = cardOfMask(hole.mask, false), c2 = cardOfMask(hole.mask, true);
    MAPOKER_CHECK(cardKnown(c1) && cardKnown(c2) && c1 != c2);
    f.hi = std::max(cardRank(c1), cardRank(c2));
    f.lo = std::min(cardRank(c1), cardRank(c2));
    f.holePair = f.hi == f.lo;
    f.boardCount = b.boardCount();
    f.board = b.boardCards();
    MAPOKER_CHECK(f.boardCount >= 3);
    CardMask boardMask = 0;
    for (int i = 0; i < f.boardCount; ++i) {
        int c = f.board[i];
        MAPOKER_CHECK(cardKnown(c));
        boardMask |= cardMask(c);
        ++f.boardCnt[cardRank(c)];
        ++f.boardSuit[cardSuit(c)];
        f.topBoard = std::max(f.topBoard, cardRank(c));
        f.lowBoard = std::min(f.lowBoard, cardRank(c));
    }
    f.newestCard = f.board[f.boardCount - 1];
    for (int r = 0; r < 13; ++r)
        f.cnt[r] = f.boardCnt[r];
    ++f.cnt[cardRank(c1)];
    ++f.cnt[cardRank(c2)];
    ++f.holeSuit[cardSuit(c1)];
    ++f.holeSuit[cardSuit(c2)];
    // The board's own pairs and trips are counted too. A paired board therefore gives pairs >= 1
    // even for a hand that misses it, unless a hole card lifts that pair to trips.
    for (int r = 0; r < 13; ++r) {
        if (f.cnt[r] == 2)
            ++f.pairs;
        if (f.cnt[r] == 3)
            ++f.trips;
        if (f.cnt[r] >= 4)
            ++f.quads;
    }
    for (int s = 0; s < 4; ++s)
        f.maxBoardSuit = std::max(f.maxBoardSuit, f.boardSuit[s]);
    f.threeSuited = f.maxBoardSuit == 3;
    f.fourSuited = f.maxBoardSuit >= 4;

    const CardMask all = boardMask | hole.mask;
    for (int s = 0; s < 4; ++s) {
        // suitRanks gives a bit per rank, so bit_width - 1 is the highest hole card of the suit.
        // Skipping an empty mask keeps that index from becoming -1.
        unsigned held = suitRanks(hole.mask, s);
        if (!held)
            continue;
        int high = std::bit_width(held) - 1;
        unsigned taken = suitRanks(all, s);
        for (int r = high + 1; r < 13; ++r)
            f.betterOut[s] += ((taken >> r) & 1u) ? 0 : 1;
    }
    unsigned boardRanks = 0, holeRanks = (1u << f.hi) | (1u << f.lo);
    for (int r = 0; r < 13; ++r)
        boardRanks |= f.boardCnt[r] ? (1u << r) : 0u;
    f.straight = straightRecord(boardRanks, holeRanks);

    // Flush draws (flop and turn) and made flushes, with the set's limits on better cards out.
    for (int s = 0; s < 4; ++s) {
        if (f.holeSuit[s] == 0)
            continue;
        int total = f.boardSuit[s] + f.holeSuit[s];
        if (total >= 5) {
            // The limit depends on how the flush is made: four on the board plus one hole card,
            // three plus two, or six and more cards of the suit.
            int limit = f.holeSuit[s] == 1 && total == 5 ? params.threshold(1, street)
                        : total == 5                     ? params.threshold(3, street)
                                                         : params.threshold(4, street);
            // 14 - betterOut is the hole card's strength on a 2..14 scale once visible higher
            // cards are discounted. A queen with the king on the board counts as 13 and passes a
            // limit of 13 or less. A flush below the limit stays unrecorded, and the hand is then
            // classed by whatever else it holds.
            if (f.betterOut[s] <= 14 - limit) {
                f.madeFlush = true;
                f.flushNut = f.betterOut[s] == 0;
            }
        } else if (street < 2 && total == 4) {
            bool two = f.holeSuit[s] == 2;
            int limit = params.threshold(two ? 2 : 0, street);
            if (f.betterOut[s] <= 14 - limit) {
                // 12 and 13 use one hole card, 14 and 15 two; the odd number is the draw with no
                // better card out. These too serve as table rows in analyse.
                f.flushDrawKind = two ? (f.betterOut[s] == 0 ? 15 : 14) : (f.betterOut[s] == 0 ? 13 : 12);
                f.flushDrawSuit = s;
                f.flushDrawNut = f.betterOut[s] == 0;
            }
        }
        // Runs the straight search on the ranks of this suit alone, so its result is a straight
        // flush or a draw to one. Draws with a single missing rank (1, 2, 3, 18) are not recorded.
        if (total >= 4) {
            StraightRecord sf = straightRecord(suitRanks(boardMask, s), suitRanks(hole.mask, s));
            if (sf.madeTop >= 0)
                f.madeStraightFlush = true;
            if (street < 2 && sf.drawKind >= 4 && sf.drawKind <= 7)
                f.sfDrawKind = sf.drawKind;
        }
    }
    f.danger1 = f.fourSuited || f.straight.oneCardTop >= 0;
    f.danger2 = f.threeSuited || f.straight.twoCardTop >= 0;
    return f;
}

// Share by which a straight draw is marked down because another suit on the board may give someone
// a flush. The hand's own flush draw suit is left out, and fewer than two cards of a suit give 0.
// With one opponent a = 0.0625, b = 0.25 and fv = 0.109375, so three of a suit on the turn cost
// about 11%, two on the flop 0.0390625. The max keeps the division by o defined.
double flushThreat(const Features& f, int opponents) {
    int s = 0;
    for (int suit = 0; suit < 4; ++suit) {
        if (suit != f.flushDrawSuit)
            s = std::max(s, f.boardSuit[suit]);
    }
    if (s < 2)
        return 0;
    double o = std::max(1, opponents);
    double a = 1 - std::pow(0.9375, o), b = std::pow(0.25, o);
    double fv = 0.75 * a + 0.25 * b, g = 0.25 / o + 0.75 * b;
    if (f.boardCount <= 3) {
        if (s >= 4)
            return b;
        if (s == 3)
            return 0.25 * g + 0.75 * fv;
        return 0.75 * (0.25 * a) + 0.25 * fv;
    }
    if (s >= 4)
        return g;
    if (s == 3)
        return fv;
    return 0.25 * a;
}

// Has to pick the suit by the same rule as flushThreat, because analyse chooses the row from this
// count and the discount from the other.
int threatSuitCount(const Features& f) {
    int s = 0;
    for (int suit = 0; suit < 4; ++suit) {
        if (suit != f.flushDrawSuit)
            s = std::max(s, f.boardSuit[suit]);
    }
    return s;
}

// Row for a board without a pair, strongest holding first; each test relies on the earlier ones
// having failed. Trips here can only be a pocket pair that hit the board, since no board rank
// appears twice.
int madeRowNoPair(const Features& f) {
    if (f.madeStraightFlush)
        return 58;
    if (f.madeFlush)
        return f.flushNut ? 58 : 57;
    if (f.straight.madeTop >= 0) {
        if (f.threeSuited)
            return 59;
        if (f.fourSuited)
            return 60;
        // madeTop can't exceed twoCardTop, because a finished straight uses at least three board
        // cards. Equality means no two hole cards make a higher one.
        return f.straight.madeTop == f.straight.twoCardTop ? 58 : 57;
    }
    if (f.trips > 0)
        return f.danger1 ? 56 : f.danger2 ? 55 : 54;
    const bool hiPaired = f.boardCnt[f.hi] > 0, loPaired = f.boardCnt[f.lo] > 0;
    if (!f.holePair && hiPaired && loPaired) {
        if (f.danger1)
            return 53;
        if (f.danger2)
            return 52;
        return f.hi >= f.topBoard ? 51 : 50;
    }
    if (f.holePair) {
        if (f.hi > f.topBoard) {
            if (f.danger1)
                return 45;
            if (f.danger2)
                return 44;
            return f.hi >= kKing ? 41 : f.hi >= kTen ? 42 : 43;
        }
        if (f.danger1)
            return 49;
        if (f.danger2)
            return 48;
        return f.boardAbove(f.hi) == 1 ? 46 : 47;
    }
    if (hiPaired || loPaired) {
        // If the higher card paired, the kicker is the lower one. Only when the lower card paired
        // can the kicker outrank the pair, which row 39 singles out.
        const int pair = hiPaired ? f.hi : f.lo;
        const int kicker = hiPaired ? f.lo : f.hi;
        if (pair == f.topBoard) {
            if (f.danger1)
                return 40;
            if (f.danger2)
                return kicker > pair ? 39 : 38;
            if (pair == kAce)
                return kicker < kTen ? 35 : kicker <= kJack ? 36 : 37;
            if (pair >= kQueen)
                return kicker < kQueen ? 33 : 34;
            return kicker < kQueen ? 31 : 32;
        }
        if (f.danger1)
            return 30;
        if (f.danger2)
            return 29;
        return kicker > f.topBoard ? 28 : 27;
    }
    const bool twoCardStraight = f.straight.twoCardTop >= 0;
    const bool ace = f.hi == kAce;
    if (f.lo > f.topBoard) {
        // Two overcards of ace with king, queen or jack, or king-queen.
        if ((f.hi == kAce && f.lo >= kJack) || (f.hi == kKing && f.lo == kQueen)) {
            return (f.threeSuited || twoCardStraight) ? 24 : 21;
        }
        if (twoCardStraight)
            return 25;
        if (f.topBoard < kTen)
            return ace ? 23 : 22;
    }
    if (ace && twoCardStraight)
        return 25;
    if (ace && f.topBoard < kTen)
        return 23;
    return 26;
}

// Row for a board with exactly one pair. Full houses are tested before flushes and straights
// because they beat them.
int madeRowOnePair(const Features& f, const ParamSet& params) {
    if (f.madeStraightFlush || f.quads > 0)
        return 32;
    if ((f.trips > 0 && f.pairs > 0) || f.trips > 1) {
        int tripsRank = -1;
        for (int r = 12; r >= 0 && tripsRank < 0; --r) {
            if (f.cnt[r] == 3)
                tripsRank = r;
        }
        // On K-K-9-4, K-9 has two board cards above its nine and is strong; K-4 has three above
        // its four and is not.
        bool strong = tripsRank == f.topBoard && (f.holePair || f.boardAbove(f.lo) == 2);
        return strong ? 32 : 31;
    }
    if (f.madeFlush)
        return f.flushNut ? 28 : 27;
    if (f.straight.madeTop >= 0) {
        if (f.threeSuited)
            return 29;
        if (f.fourSuited)
            return 30;
        return f.straight.madeTop == f.straight.twoCardTop ? 28 : 27;
    }
    if (f.trips > 0) {
        if (f.danger1)
            return 26;
        if (f.danger2)
            return 25;
        // Trips here are the board pair plus one hole card, so the other hole card is the kicker.
        // It is compared as a 0..12 rank.
        int other = f.cnt[f.hi] == 3 ? f.lo : f.hi;
        return other < params.threshold(5, f.street) ? 23 : 24;
    }
    const bool hiPaired = f.boardCnt[f.hi] > 0, loPaired = f.boardCnt[f.lo] > 0;
    const bool twoCardStraight = f.straight.twoCardTop >= 0;
    const bool ace = f.hi == kAce;
    if (!f.holePair && !hiPaired && !loPaired) {
        if (f.lo > f.topBoard) {
            if ((f.hi == kAce && f.lo >= kJack) || (f.hi == kKing && f.lo == kQueen)) {
                return (f.threeSuited || twoCardStraight) ? 12 : 9;
            }
            if (twoCardStraight)
                return 13;
            if (f.topBoard < kTen)
                return ace ? 11 : 10;
        }
        if (ace && twoCardStraight)
            return 13;
        if (ace && f.topBoard < kTen)
            return 11;
        return 35;
    }
    // If both hole cards pair, the higher pair is the one judged. The board's own pair can't be
    // picked, since matching it makes trips and has returned above.
    const int paired = f.cnt[f.hi] == 2 ? f.hi : f.lo;
    if (f.maxBoardSuit <= 2 && !twoCardStraight) {
        if (f.holePair) {
            int above = f.singlesAbove(f.hi);
            if (above == 1)
                return 16;
            if (above >= 2)
                return 17;
            return f.hi <= kTen ? 15 : 14;
        }
        int top = f.highestSingle();
        if (f.hi != top && f.lo != top)
            return 20;
        int other = paired == f.hi ? f.lo : f.hi;
        return other >= kKing ? 18 : 19;
    }
    if (f.holePair && f.singlesAbove(f.hi) == 0)
        return 21;
    return f.singlesAbove(paired) > 0 ? 22 : 21;
}

// Searches upwards, so on a board with two pairs it returns the lower one.
int lowerBoardPair(const Features& f) {
    for (int r = 0; r < 13; ++r) {
        if (f.boardCnt[r] >= 2)
            return r;
    }
    return -1;
}

int madeRowTwoPairs(const Features& f) {
    if (f.madeStraightFlush || f.quads > 0)
        return 14;
    if ((f.trips > 0 && f.pairs > 0) || f.trips > 1) {
        if (f.holePair && f.hi == f.topBoard)
            return 13;
        // 12 when the trips are of the top board rank. K-9 on K-K-9-9 makes two sets of three and
        // still lands here, through the king.
        return f.cnt[f.topBoard] == 3 ? 12 : 11;
    }
    if (f.madeFlush || f.straight.madeTop >= 0)
        return 10;
    if (f.holePair) {
        if (f.hi > f.topBoard)
            return 7;
        if (f.hi < f.lowBoard)
            return 9;
        return 8;
    }
    // A third pair made with the fifth board card. No card above it means it is the best pair; two
    // above means it beats the lower board pair. With four above it doesn't play, so the hand
    // falls through to the kicker rows.
    if (f.pairs >= 3) {
        const int paired = f.cnt[f.hi] == 2 ? f.hi : f.lo;
        int above = f.boardAbove(paired);
        if (above == 0)
            return 7;
        if (above == 2)
            return 8;
    }
    const int lowerPair = lowerBoardPair(f);
    if (f.hi == kKing)
        return f.lo > lowerPair ? 6 : 15;
    if (f.hi == kAce)
        return f.lo < lowerPair ? 5 : 4;
    return 15;
}

// The board already shows trips, so f.trips is at least 1 unless a hole card turned them into
// quads. A board that is itself a full house comes here too.
int madeRowTrips(const Features& f) {
    if (f.madeStraightFlush || f.quads > 0)
        return 14;
    if (f.trips > 1 && (f.hi == f.topBoard || f.lo == f.topBoard))
        return 14;
    if (f.pairs > 0 || f.trips > 1) {
        if (f.holePair) {
            if (f.singlesAbove(f.hi) > 0)
                return 11;
            return f.hi >= kQueen ? 8 : f.hi == kJack ? 9 : 10;
        }
        int top = f.highestSingle();
        // highestSingle is -1 when the board has no unpaired card; the guard then sends the hand
        // to row 13.
        return (top >= 0 && (f.hi == top || f.lo == top)) ? 12 : 13;
    }
    if (f.madeFlush || f.straight.madeTop >= 0)
        return 7;
    // With trips on the board both hole cards can play as kickers, so the lower one is tested
    // against the unpaired board cards, equal rank included.
    const bool noSingleAtOrAbove = f.singlesAbove(f.lo, true) == 0;
    if (noSingleAtOrAbove && ((f.hi == kAce && f.lo >= kTen) || (f.hi == kKing && f.lo == kQueen)))
        return 4;
    if (f.hi == kAce && f.topBoard < kAce)
        return 5;
    if (f.lo <= 6)
        return 15;
    return noSingleAtOrAbove ? 6 : 15;
}

}  // namespace

// passive_ may keep its old value: it is read only once a seat is tracked, and note_action_before
// clears it whenever it sets that seat.
void Tth::start_hand(HoldemTable& /*table*/, int /*seat*/) {
    trackedSeat_ = -1;
    analysis_ = TthAnalysis{};
}

// Follows the last seat to raise, or the first caller while nobody has raised. passive_ is set
// when that seat declines to raise although the level is below four units, so a raise was still
// open; its next raise clears it.
void Tth::note_action_before(HoldemTable& table, int seat, int action) {
    const BettingState& b = table.betting();
    if (seat == trackedSeat_ && action != 2 && b.betLevel() < 4 * b.betUnit())
        passive_ = true;
    if (action == 2) {
        trackedSeat_ = seat;
        passive_ = false;
    } else if (trackedSeat_ == -1 && action == 1) {
        trackedSeat_ = seat;
        passive_ = false;
    }
}

int Tth::choose_action(HoldemTable& table) {
    MAPOKER_CHECK(params_ != nullptr);
    const BettingState& b = table.betting();
    const int seat = b.seatToAct();
    MAPOKER_CHECK(seat >= 0 && seat < b.seatCount());
    const int roundClass = b.roundClass();
    MAPOKER_CHECK(roundClass >= 0);
    if (roundClass == 0)
        return preflop(table, seat);
    // Only the seat's first action in a stage analyses the cards; later ones reuse analysis_. An
    // object that served two seats would therefore answer one of them from the other's cards.
    if (b.actionsOfSeat(seat, b.stage()) == 0) {
        analysis_ = TthAnalysis{};
        analyse(b, seat, holeCatalogue()[table.holeClass(seat)]);
    }
    return postflop(b, seat);
}

PreflopOdds Tth::preflopOdds(const BettingState& b, int seat, const HoleRecord& hole) const {
    MAPOKER_CHECK(params_ != nullptr);
    const int n = b.seatCount();
    const int dealer = b.dealer();
    const int unit = b.betUnit();
    const int toCall = b.amountToCall();
    // Heads-up the dealer posts the small blind, so the big blind is one seat on instead of two.
    const int bigBlindSeat = b.headsUp() ? (dealer + 1) % 2 : (dealer + 2) % n;

    // 0: no calls or raises yet. 1 to 3: first action after calls only, one raise, or more. 4 and
    // 5: acting again with at most one unit, or more, to call. The big blind uses 1, 4 and 5 by
    // its price alone.
    int situation = 0;
    if (seat == bigBlindSeat) {
        situation = toCall < unit ? 1 : toCall == unit ? 4 : 5;
    } else if (b.callsThisStage() + b.raisesThisStage() == 0) {
        situation = 0;
    } else if (b.actionsOfSeat(seat, 1) == 0) {
        int raises = b.raisesThisStage();
        situation = raises == 0 ? 1 : raises == 1 ? 2 : 3;
    } else {
        situation = toCall <= unit ? 4 : 5;
    }

    int seatClass = 3;
    // Seats before the dealer. Adding n matters because % can be negative: with ten seats, dealer
    // 1 and seat 8, -7 becomes 3, and the table gives class 4.
    const int d = ((dealer - seat) % n + n) % n;
    if (seat == dealer) {
        seatClass = 6;
    } else if (b.headsUp()) {
        seatClass = 1;
    } else if (seat == (dealer + 1) % n) {
        seatClass = 0;
    } else if (seat == (dealer + 2) % n) {
        seatClass = 1;
    } else if (seat == (dealer + 3) % n) {
        seatClass = 2;
    } else {
        // Distance before the dealer, by table size (rows n = 5..10, columns d = 1..6).
        static constexpr int kByDistance[6][6] = {{4, 0, 0, 0, 0, 0}, {5, 4, 0, 0, 0, 0}, {5, 4, 3, 0, 0, 0},
                                                  {5, 5, 4, 3, 0, 0}, {5, 5, 4, 4, 3, 0}, {5, 5, 4, 4, 3, 3}};
        // The zeros belong to distances held by the blinds and the seat after them, handled above.
        // More than ten seats keep class 3.
        if (n >= 5 && n <= 10 && d >= 1 && d <= 6 && kByDistance[n - 5][d - 1] != 0) {
            seatClass = kByDistance[n - 5][d - 1];
        }
    }

    const HoleAttributes& attr = holeAttributes(holeClassIndex(hole));
    const int section = ParamSet::sectionOf(attr.pair != 0, attr.suited != 0, attr.gap, attr.highRank);
    // Pair, suit, gap and high card choose the section, so within it the low card alone, from 2 to
    // 14, measures the hand.
    const int v = attr.lowRank + 2;

    PreflopOdds odds;
    // At four units no raise is left, so only the call table applies. Meeting both limits always
    // raises; meeting one mixes raise and call. With limits 9 and 11, percent 30 and a low card of
    // 10, it raises 0.3 and calls 0.7; with the limits swapped, 0.7 and 0.3.
    if (b.betLevel() < 4 * unit) {
        PreflopTriple t = params_->preflop(section, situation, seatClass, true);
        double p = t.percent / 100.0;
        if (v >= t.first && v >= t.second) {
            odds.raise = 1;
            return odds;
        }
        if (v >= t.first) {
            odds.raise = p;
            odds.call = 1 - p;
            return odds;
        }
        if (v >= t.second) {
            odds.raise = 1 - p;
            odds.call = p;
            return odds;
        }
    }
    // Checking is free, so a hand below both raise limits checks rather than reaching the fold
    // odds.
    if (toCall == 0) {
        odds.call = 1;
        return odds;
    }
    PreflopTriple t = params_->preflop(section, situation, seatClass, false);
    double p = t.percent / 100.0;
    if (v >= t.first && v >= t.second) {
        odds.call = 1;
    } else if (v >= t.first) {
        odds.call = p;
        odds.fold = 1 - p;
    } else if (v >= t.second) {
        odds.call = 1 - p;
        odds.fold = p;
    } else {
        odds.fold = 1;
    }
    return odds;
}

int Tth::preflop(HoldemTable& table, int seat) {
    PreflopOdds odds = preflopOdds(table.betting(), seat, holeCatalogue()[table.holeClass(seat)]);
    // One draw is split into fold, then call, then raise. Call 0.7 and raise 0.3 turn 0.65 into a
    // call and 0.85 into a raise.
    double x = table.random().unit();
    if (x < odds.fold)
        return 0;
    if (x < odds.fold + odds.call)
        return 1;
    return 2;
}

void Tth::analyse(const BettingState& b, int seat, const HoleRecord& hole) {
    MAPOKER_CHECK(params_ != nullptr);
    TthAnalysis& a = analysis_;
    a = TthAnalysis{};
    a.street = b.roundClass() - 1;
    MAPOKER_CHECK(a.street >= 0 && a.street <= 2);
    a.opponents = b.liveCount() - 1;
    const int yet = b.activeYetToAct(), active = b.activeCount(), acted = active - yet;
    // First to act is tested before last to act, and being last outranks facing a bet.
    if (yet == active) {
        a.positionClass = 0;
    } else if (yet == 1) {
        a.positionClass = 2;
    } else if (b.amountToCall() > 0 || (active <= 4 && acted == 1) ||
               (active >= 5 && active <= 8 && acted == 2) || (active > 8 && acted == 3)) {
        a.positionClass = 1;
    } else {
        a.positionClass = 0;
    }
    (void)seat;

    const Features f = features(b, hole, *params_, a.street);
    int largest = 0, second = 0;
    for (int r = 0; r < 13; ++r) {
        int c = f.boardCnt[r];
        if (c > largest) {
            second = largest;
            largest = c;
        } else if (c > second) {
            second = c;
        }
    }
    // 0 no pair, 1 one pair, 2 two pairs, 3 trips (with or without a pair), 4 quads. The number
    // selects the parameter table as well as the row function.
    a.boardKind = largest <= 1 ? 0 : largest == 2 ? (second == 2 ? 2 : 1) : largest == 3 ? 3 : 4;
    // With quads on the board only the kicker matters. Returning here leaves the draw flags clear,
    // so postflop uses the made code alone.
    if (a.boardKind == 4) {
        a.madeCode = parse_bv(f.hi == kAce ? "A3" : "P3");
        return;
    }

    const int k = f.straight.drawKind;
    const int s = threatSuitCount(f);
    const double threat = flushThreat(f, a.opponents);
    // Flag, row, outs and probability belong together: postflop reads the numbers only when the
    // flag is set. Slot 1 takes straight and straight flush draws, slot 2 flush draws.
    auto setDraw1 = [&a](int row, int outs, double probability) {
        a.flags |= 1;
        a.draw1Row = row;
        a.draw1Outs = outs;
        a.draw1Probability = probability;
    };
    auto setDraw2 = [&a](int row, int outs, double probability) {
        a.flags |= 2;
        a.draw2Row = row;
        a.draw2Outs = outs;
        a.draw2Probability = probability;
    };
    // No draws on the river, as no card is to come.
    if (a.street < 2) {
        if (a.boardKind == 0) {
            if (f.sfDrawKind) {
                // 15 outs: nine for the flush plus eight for the straight, less the two cards that
                // do both.
                setDraw1(f.sfDrawKind >= 6 ? 20 : 19, 15, 1.0);
            } else {
                if (k != 0) {
                    const bool twoHole = k == 6 || k == 7;
                    if (s < 2) {
                        setDraw1(k, straightOuts(k), qualityFactor(k));
                    } else if (s == 2) {
                        // A two-card draw of kind 6 on a two-suited flop against one opponent gets
                        // 0.9609 x 0.9, about 0.865.
                        setDraw1(twoHole ? 8 : 9, straightOuts(k), (1 - threat) * qualityFactor(k));
                    } else {
                        setDraw1(twoHole ? 10 : 11, straightOuts(k), (1 - threat) * qualityFactor(k));
                    }
                }
                if (f.flushDrawKind) {
                    int row = f.straight.twoCardTop >= 0 ? (f.flushDrawNut ? 16 : 17) : f.flushDrawKind;
                    setDraw2(row, 9, 1.0);
                }
            }
        } else if (a.boardKind == 1) {
            if (f.sfDrawKind) {
                setDraw1(f.sfDrawKind >= 6 ? 8 : 7, 15, 1.0);
            } else if (k != 0 && s < 4) {
                const double probability = (s < 2 ? 1.0 : 1 - threat) * qualityFactor(k);
                // These kinds use two hole cards; the others use one and have rows of their own.
                if (k == 2 || k == 3 || k == 6 || k == 7) {
                    const int outs = straightOuts(k);
                    setDraw1(s < 2 ? (outs == 4 ? 1 : 2) : s == 2 ? 3 : 4, outs, probability);
                } else {
                    setDraw1(s < 2 ? 33 : 34, straightOuts(k), probability);
                }
            }
            if (f.flushDrawKind)
                setDraw2(f.flushDrawNut ? 5 : 6, 9, 1.0);
        } else {
            if (f.sfDrawKind) {
                setDraw1(3, 15, 1.0);
            } else if (k >= 4 && k <= 7) {
                setDraw1(1, 8, qualityFactor(k));
            }
            if (f.flushDrawKind)
                setDraw2(f.flushDrawNut ? 2 : 1, 9, 1.0);
        }
    }
    switch (a.boardKind) {
        case 0:
            a.madeRow = madeRowNoPair(f);
            break;
        case 1:
            a.madeRow = madeRowOnePair(f, *params_);
            break;
        case 2:
            a.madeRow = madeRowTwoPairs(f);
            break;
        default:
            a.madeRow = madeRowTrips(f);
            break;
    }
    // Three position columns per street: last to act on the turn is 1 * 3 + 2 = 5.
    const int column = a.street * 3 + a.positionClass;
    a.madeCode = params_->code(a.boardKind, a.madeRow, column);
    if (a.flags & 1)
        a.draw1Code = params_->code(a.boardKind, a.draw1Row, column);
    if (a.flags & 2)
        a.draw2Code = params_->code(a.boardKind, a.draw2Row, column);
}

// Tells whether a check can count on the tracked seat to bet. That seat must act later, meaning it
// sits fewer places before the dealer: with six seats and dealer 0, seat 1 is five before and seat
// 4 is two before, so seat 1 passes this part. The flop also needs a queen or higher; later
// streets need a tracked seat that has not turned passive and a newest card that doesn't pair the
// board.
bool Tth::checkRaiseTest(const BettingState& b, int seat) const {
    if (trackedSeat_ < 0)
        return false;
    const int n = b.seatCount(), dealer = b.dealer();
    auto before = [n, dealer](int s) { return ((dealer - s) % n + n) % n; };
    if (!(before(trackedSeat_) < before(seat)))
        return false;
    const auto& board = b.boardCards();
    const int count = b.boardCount();
    if (b.roundClass() == 1) {
        int top = -1;
        for (int i = 0; i < count; ++i)
            top = std::max(top, cardRank(board[i]));
        return top >= kQueen;
    }
    if (passive_ || count < 1)
        return false;
    const int newest = cardRank(board[count - 1]);
    for (int i = 0; i + 1 < count; ++i) {
        if (cardRank(board[i]) == newest)
            return false;
    }
    return true;
}

// Turns a behaviour code into 0, 1 or 2, or -1 for an unknown kind. L is the bet level and C the
// price, both in whole units; the max keeps the divisions defined at a zero unit.
int Tth::answerOf(BehaviourCode code, const BettingState& b, int seat) const {
    const int unit = std::max(1, b.betUnit());
    const int L = b.betLevel() / unit;
    const int toCall = b.amountToCall();
    const int C = toCall / unit;
    const int N = code.number;
    const bool tracked = trackedSeat_ == seat;
    const int live = b.liveCount();
    const int checkOrFold = toCall == 0 ? 1 : 0;
    // Answers as another kind with the same number. The kinds called this way lead to 0 or to a
    // kind that calls no further, so the recursion ends.
    auto as = [&](int kind) {
        return answerOf(BehaviourCode{static_cast<std::uint8_t>(kind), code.number}, b, seat);
    };
    switch (code.kind) {
        case 0:
            // Calls up to N bets, or any number once N is 3 or more. Kinds 2, 4, 6 and 8 raise
            // below 1, 2, 3 and 4 bets, then fall back to this: kind 4 with number 2 raises at one
            // bet, calls at two and folds at three.
            return (L <= N || N >= 3) ? 1 : 0;
        case 1:
            return tracked ? as(2) : as(0);
        case 2:
            return L == 0 ? 2 : as(0);
        case 3:
            return tracked ? as(4) : as(0);
        case 4:
            return L < 2 ? 2 : as(0);
        case 5:
            return tracked ? as(6) : as(0);
        case 6:
            return L < 3 ? 2 : as(0);
        case 7:
            return tracked ? as(8) : as(0);
        case 8:
            return L < 4 ? 2 : as(0);
        case 9:
            return toCall == 0 ? 2 : 0;
        case 10:
            return tracked ? as(9) : checkOrFold;
        case 11:
            return (live == 2 && L < 2) ? 2 : checkOrFold;
        case 12:
            return tracked ? as(11) : checkOrFold;
        case 13:
            // Checks to set up a raise when the test passes; once there is a bet to call, the same
            // code raises.
            return toCall > 0 ? 2 : (checkRaiseTest(b, seat) ? 1 : 2);
        case 14:
            return toCall > 0 ? 2 : 1;
        case 15:
            if (toCall == 0 && checkRaiseTest(b, seat))
                return 1;
            return L <= 2 ? 2 : 1;
        case 16:
            if (live != 2)
                return checkOrFold;
            if (toCall == 0)
                return 1;
            return L < 2 ? 2 : 0;
        case 17:
            if (L != 1)
                return 2;
            return b.activeYetToAct() <= 1 ? 2 : 1;
        case 18:
            if (live != 2)
                return checkOrFold;
            return L < 2 ? 1 : 0;
        case 19:
            return C < 2 ? 1 : 0;
        case 20:
            return C >= 2 ? 0 : L == 0 ? 2 : 1;
        case 21:
            return C >= 2 ? 0 : L < 2 ? 2 : 1;
        case 22:
            return tracked ? as(20) : as(19);
        case 23:
            return tracked ? as(21) : as(19);
        default:
            return -1;
    }
}

int Tth::postflop(const BettingState& b, int seat) const {
    const TthAnalysis& a = analysis_;
    // Draws are answered first, and the bolder of the two codes counts.
    int answer = (a.flags & 1) ? answerOf(a.draw1Code, b, seat) : 0;
    if (a.flags & 2)
        answer = std::max(answer, answerOf(a.draw2Code, b, seat));
    // The price of a draw is tested unless exactly two players are active.
    if (answer != 0 && b.activeCount() != 2) {
        // 52 cards less the two in hand and the board: 47 on the flop. Nine flush outs give 0.191;
        // with eight straight outs weighted 0.9 (0.153) the chance of either is about 0.315.
        const double unseen = 50.0 - b.boardCount();
        const double p1 = (a.flags & 1) ? a.draw1Probability * a.draw1Outs / unseen : 0.0;
        const double p2 = (a.flags & 2) ? a.draw2Probability * a.draw2Outs / unseen : 0.0;
        const double p = p1 + (1 - p1) * p2;
        const int unit = b.betUnit();
        const int toCall = b.amountToCall();
        const int roundBet = b.roundBet(seat);
        int raiseCost = toCall + unit;
        // A round is capped at four units per seat, so the raise can't cost more than what is left
        // of them.
        if (roundBet + raiseCost > 4 * unit)
            raiseCost = 4 * unit - roundBet;
        // The steps cascade, so a raise can drop to a call and then to a fold. With unit 10, 10 to
        // call, nothing bet yet and p = 0.191, a pot of 50 turns a raise into a call (11.5 against
        // 16.2, then 9.6 against 8.1); a pot of 40 ends in a fold.
        if (answer == 2 && p * (b.pot() + unit) - (1 - p) * raiseCost < 0)
            answer = 1;
        if (answer == 1 && p * b.pot() - (1 - p) * toCall < 0)
            answer = 0;
    }
    // The made hand's code is not priced, so it can restore a call or raise that the draw lost.
    return std::max(answer, answerOf(a.madeCode, b, seat));
}

int Tth_advisor::entryForSeats(int seats) {
    // Two to six seats map to entries 3 to 7, larger tables share 8, and fewer than two count as
    // two.
    return seats <= 6 ? std::max(2, seats) + 1 : 8;
}

void Tth_advisor::start_hand(HoldemTable& table, int /*seat*/) {
    // Parameters depend on the table size, so they are chosen again at each hand before the first
    // decision reads them.
    tth_.setParams(ParamCatalogue::instance().entry(entryForSeats(table.betting().seatCount())));
    tth_.resetTracking();
}

}  // namespace mapoker
