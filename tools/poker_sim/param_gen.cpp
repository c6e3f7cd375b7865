/*
 * Turns a handful of knobs into a complete parameter set. Pre-flop, handScore() rates a hand and
 * threshold() finds the lowest card that meets a requirement, which moves between a weak and a
 * good player's with preflopSkill. Post-flop, rowInfo() gives each classification row a strength,
 * and madeCode() or drawCode() turns it into an action code for each street and position.
 * generateEntry() adds the special cases of single entries on top. Nothing here is random, so
 * equal knobs give equal sets.
 */
#include "param_gen.h"

#include <algorithm>
#include <cmath>

#include "poker/ai/tth_misc.h"

namespace pokersim {

namespace {

using mapoker::ParamSet;
using mapoker::PreflopTriple;

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// Cards up to ten count half their face value, so a nine is 4.5; from the jack up the steps are
// set by hand.
double cardPoints(int face) {
    switch (face) {
        case 14:
            return 10;
        case 13:
            return 8;
        case 12:
            return 7;
        case 11:
            return 6;
        default:
            return face / 2.0;
    }
}

// A pre-flop hand score (pairs 5..20, big suited cards high, gaps penalised). `v` is the face
// value of the lower card; returns -1 for a value the section can't hold.
double handScore(int section, int v) {
    // Section 0 holds the pairs. Sections 1..4 are suited and 5..8 offsuit hands with 0 to 3 ranks
    // between the cards. Sections 9..16 are suited and later ones offsuit hands with a fixed high
    // card, from the ace down to the seven.
    int high = 0, gap = 0;
    bool suited = false, pair = false;
    if (section == 0) {
        pair = true;
        high = v;
    } else if (section <= 8) {
        suited = section <= 4;
        // Here the gap is fixed and the high card follows from v: section 3 has gap 2, so v = 8
        // means jack-eight suited.
        gap = (section - 1) % 4;
        high = v + gap + 1;
    } else {
        suited = section <= 16;
        high = 14 - (section - 9) % 8;
        gap = high - v - 1;
        // Closer cards already belong to sections 1..8. In the ace's section a nine (gap 4) is
        // valid, while a ten (gap 3) is not.
        if (gap < 4)
            return -1;
    }
    if (v < 2 || high > 14)
        return -1;
    // The floor of 5 lifts twos, threes and fours to the score of fives; aces reach 20, the
    // highest score of all.
    if (pair)
        return std::max(5.0, 2 * cardPoints(high));
    double score = cardPoints(high) + 0.15 * v;
    if (suited)
        score += 2;
    static constexpr double kGap[] = {0, -1, -2, -4};
    // Jack-nine suited scores 6 + 1.35 for the cards, 2 for the suit, -1 for the gap and 1 for
    // being close and below a queen: 9.35.
    score += gap < 4 ? kGap[gap] : -5;
    if (gap <= 1 && high < 12)
        score += 1;
    return score;
}

// Finds the lowest face value in the section that scores enough. For pairs and a requirement of
// 7.5, sevens score 7 and eights 8, so the result is 8. The value 15 lies above the ace and means
// that no hand qualifies.
int threshold(int section, double required) {
    for (int v = 2; v <= 14; ++v) {
        double s = handScore(section, v);
        // The test for s >= 0 keeps the -1 of an impossible hand from passing when the requirement
        // itself is negative.
        if (s >= 0 && s >= required)
            return v;
    }
    return 15;
}

// Row strengths (0 nothing .. 1 the nuts) by board kind; 0 marks a row without meaning.
struct RowInfo {
    double strength;
    bool draw;
};

// Rows index the tables directly without a range check, so row must lie within the table of its
// kind: up to 60 for kind 0, 35 for kind 1 and 15 for the others.
RowInfo rowInfo(int kind, int row) {
    if (kind == 0) {
        static constexpr double kDraw[21] = {0,    0.30, 0.28, 0.32, 0.45, 0.47, 0.48, 0.50, 0.38, 0.36, 0.25,
                                             0.24, 0.40, 0.44, 0.45, 0.50, 0.50, 0.45, 0.25, 0.60, 0.62};
        static constexpr double kMade[61] = {
            0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
            0,    0,    0,    0,    0,    0.33, 0.28, 0.24, 0.26, 0.18, 0.04, 0.38, 0.46, 0.34, 0.28, 0.56,
            0.60, 0.62, 0.66, 0.62, 0.66, 0.70, 0.50, 0.55, 0.44, 0.82, 0.74, 0.64, 0.60, 0.48, 0.44, 0.36,
            0.34, 0.28, 0.78, 0.84, 0.72, 0.60, 0.93, 0.88, 0.74, 0.86, 0.97, 0.80, 0.62};
        // Rows 0..20 are draws. The made-hand table starts with 21 zeros so that it can be indexed
        // by the same row number.
        if (row <= 20)
            return {kDraw[row], true};
        return {kMade[row], false};
    }
    if (kind == 1) {
        static constexpr double kRows[36] = {0,    0.28, 0.42, 0.30, 0.22, 0.42, 0.36, 0.50, 0.55,
                                             0.30, 0.24, 0.26, 0.28, 0.20, 0.62, 0.52, 0.46, 0.36,
                                             0.58, 0.52, 0.36, 0.46, 0.32, 0.80, 0.86, 0.74, 0.64,
                                             0.82, 0.92, 0.76, 0.62, 0.93, 0.99, 0.24, 0.18, 0.08};
        // Rows 33 and 34 are draws as well, although they stand after the made hands.
        bool draw = row <= 8 || row == 33 || row == 34;
        return {kRows[row], draw};
    }
    if (kind == 2) {
        static constexpr double kRows[16] = {0,    0.30, 0.36, 0.46, 0.34, 0.28, 0.26, 0.58,
                                             0.46, 0.36, 0.82, 0.90, 0.94, 0.97, 0.99, 0.08};
        return {kRows[row], row <= 3};
    }
    static constexpr double kRows[16] = {0,    0.28, 0.34, 0.44, 0.36, 0.30, 0.22, 0.62,
                                         0.78, 0.70, 0.60, 0.48, 0.72, 0.52, 0.99, 0.06};
    return {kRows[row], row <= 3};
}

// Code choice by strength; each level switches on one more habit of good play (levels are
// skill 0, 1/6, .., 1 for entries 2..8).
const char* madeCode(double st, int street, int position, const Knobs& k) {
    // Skill narrows the calling range and widens the betting range. With aggression 1 and no
    // shifts, skill 1 bets from 0.56 and calls one bet from 0.30; skill 0 bets only from 0.68 but
    // calls from 0.14. A strength of 0.70 thus gives "B3" at skill 1 and "B2" at skill 0.
    const double s = k.skill;
    const double capAt = 0.86 + 0.12 * (1 - s * k.aggression);
    const double raiseAt = 0.74 + 0.2 * (1 - s * k.aggression);
    const double betAt = 0.56 + 0.12 * (1 - s);
    const double callDownAt = 0.42 + 0.08 * s + (street == 2 ? 0.04 * s : 0) - k.callShift;
    const double callOneAt = 0.30 - 0.16 * (1 - s) - k.callShift;
    // The tests run from the strongest level down and the first match wins, so their order
    // matters.
    if (st >= capAt)
        return (s >= 0.75 && street == 0 && position == 0) ? "CR" : "A3";
    if (st >= raiseAt)
        return "S3";
    if (st >= betAt)
        return s >= 0.3 ? "B3" : "B2";
    // Thin value: bet when nobody has, call one bet, give up against a raise.
    if (st >= betAt - k.betShift)
        return "B1";
    // From level 6 on: bet medium hands when checked to in last position.
    if (st >= callDownAt)
        return s >= 0.6 && position == 2 ? "B2" : s >= 0.45 ? "b2" : "P3";
    // The least skilled sets get one code everywhere; from skill 0.6 on, the last position has its
    // own code before the final street.
    if (st >= callOneAt) {
        if (s < 0.25)
            return "P2";
        if (s >= 0.6 && position == 2 && street < 2)
            return "B1";
        return street == 2 && s >= 0.45 ? "P1" : "b1";
    }
    if (s < 0.1)
        return "P1";  // the weakest level calls a bet with nothing
    return s >= 0.45 ? "x1" : "P0";
}

const char* drawCode(double st, int street, const Knobs& k) {
    // After the last street no card is left to complete a draw, so the row gets the code for no
    // meaning.
    if (street == 2)
        return "--";
    const double s = k.skill;
    const bool semiBluff = s >= 0.6;
    if (st >= 0.55)
        return semiBluff ? "B3" : "P3";
    // Skill changes the code only on the first street; on the second it is "P2" for everyone.
    if (st >= 0.44)
        return semiBluff && street == 0 ? "b2" : street == 0 ? "P3" : "P2";
    if (st >= 0.3)
        return street == 0 ? "P2" : "P1";
    return s >= 0.4 ? "P1" : "P2";
}

}  // namespace

// The order here must match knobsOf() and the columns of tuned_knobs.h; a new knob has to be added
// in all three and in kKnobCount.
std::array<double, kKnobCount> knobVector(const Knobs& k) {
    return {k.skill, k.preflopSkill, k.aggression, k.betShift, k.callShift, k.preflopRaise, k.preflopCall};
}

Knobs knobsOf(const std::array<double, kKnobCount>& v) {
    Knobs k;
    k.skill = v[0];
    k.preflopSkill = v[1];
    k.aggression = v[2];
    k.betShift = v[3];
    k.callShift = v[4];
    k.preflopRaise = v[5];
    k.preflopCall = v[6];
    return k;
}

Knobs knobsForEntry(int entry) {
    // The included file supplies the rows of this initialiser, so it can hold nothing but row
    // values and comments. The first row is entry 2.
    static constexpr std::array<double, kKnobCount> kTuned[7] = {
#include "tuned_knobs.h"
    };
    // Entries outside 2..8 take the nearest row: 1 uses entry 2's knobs and 9 uses entry 8's.
    return knobsOf(kTuned[std::clamp(entry, 2, 8) - 2]);
}

ParamSet generateParamSet(const Knobs& knobs, bool neverRaisePairs) {
    ParamSet set;
    const double s = knobs.skill;
    const double ps = knobs.preflopSkill;
    // Requirements of a good player by betting situation, and of the weakest one.
    static constexpr double kGoodRaise[6] = {7.5, 9.0, 11.0, 13.0, 13.0, 15.0};
    static constexpr double kGoodCall[6] = {7.5, 6.0, 8.0, 10.0, 5.0, 9.0};
    // Since no hand scores above 20, a requirement of 21 can't be met, and one of 18 leaves only
    // aces.
    static constexpr double kBadRaise[6] = {18, 18, 19, 20, 20, 21};
    static constexpr double kBadCall[6] = {3, 3, 4, 5, 3, 4};
    // Later seats play more hands (seat classes 0 small blind .. 6 dealer).
    static constexpr double kSeatBonus[7] = {0.5, 1.5, 0.0, 0.5, 1.0, 1.5, 2.5};
    for (int sec = 0; sec < mapoker::kPreflopSections; ++sec) {
        for (int sit = 0; sit < 6; ++sit) {
            for (int seat = 0; seat < 7; ++seat) {
                double bonus = kSeatBonus[seat] * ps;
                // A lower requirement lets in more hands, so the seat bonus and the tuned shift
                // are subtracted. At preflopSkill 0.5 the first situation needs 12.75 to raise,
                // halfway between 18 and 7.5, before the bonus and shift.
                double raiseReq = lerp(kBadRaise[sit], kGoodRaise[sit], ps) - bonus - knobs.preflopRaise;
                double callReq = lerp(kBadCall[sit], kGoodCall[sit], ps) - bonus - knobs.preflopCall;
                // The middle value is the threshold for a requirement one point lower, so it never
                // exceeds the last. Pairs with a requirement of 7.5 give 7 and 8.
                PreflopTriple raise{50, threshold(sec, raiseReq - 1), threshold(sec, raiseReq)};
                // With both thresholds at 15 no pair reaches them, whatever the knobs are.
                if (neverRaisePairs && sec == 0)
                    raise = {0, 15, 15};
                PreflopTriple call{50, threshold(sec, callReq - 1), threshold(sec, callReq)};
                set.setPreflop(sec, sit, seat, true, raise);
                set.setPreflop(sec, sit, seat, false, call);
            }
        }
    }
    for (int kind = 0; kind < mapoker::kBoardKinds; ++kind) {
        // Row 0 is the tables' unused first slot, so rows count from 1.
        for (int row = 1; row <= ParamSet::rowsOf(kind); ++row) {
            RowInfo info = rowInfo(kind, row);
            for (int street = 0; street < 3; ++street) {
                for (int pos = 0; pos < 3; ++pos) {
                    const char* code = info.strength <= 0 ? "--"
                                       : info.draw        ? drawCode(info.strength, street, knobs)
                                                          : madeCode(info.strength, street, pos, knobs);
                    // The nine columns run by street and then by position: street 1 in position 2
                    // is column 5.
                    set.setCode(kind, row, street * 3 + pos, mapoker::parse_bv(code));
                }
            }
        }
    }
    // Flush limits: 14 - T is how many better flush cards may be out.
    const int oneCardDraw = static_cast<int>(std::lround(11 * s));
    // lround() rounds halves away from zero: at skill 0.5 the factor 11 gives 5.5 and so 6, and
    // the factor 5 gives 2.5 and so 3. At skill 0 every limit is 0.
    const int twoCardDraw = static_cast<int>(std::lround(6 * s));
    const int oneCardFlush = static_cast<int>(std::lround(11 * s));
    const int twoCardFlush = static_cast<int>(std::lround(5 * s));
    const int bigFlush = static_cast<int>(std::lround(12 * s));
    const int tripsKicker = static_cast<int>(std::lround(8 * s));
    for (int street = 0; street < 3; ++street) {
        set.setThreshold(0, street, oneCardDraw);
        set.setThreshold(1, street, oneCardFlush);
        set.setThreshold(2, street, twoCardDraw);
        set.setThreshold(3, street, twoCardFlush);
        set.setThreshold(4, street, bigFlush);
        set.setThreshold(5, street, tripsKicker);
    }
    return set;
}

// The entry number matters only for 2 and 3; for the others the knobs alone decide the set.
ParamSet generateEntry(int entry, const Knobs& knobs) {
    ParamSet set = generateParamSet(knobs, entry == 2);
    if (entry == 3) {
        // Entry 3's rows for a strong made hand (unpaired board row 41) and a weak one (row 26)
        // are fixed values, kept whatever the knobs say.
        static constexpr const char* kRow41[9] = {"A3", "A3", "A3", "CR", "S3", "A3", "B3", "B3", "B3"};
        static constexpr const char* kRow26[9] = {"P0", "P0", "x1", "x1", "P0", "P0", "P0", "P0", "x1"};
        // k is the same column number as in generateParamSet(), so the "CR" at k = 3 of row 41
        // belongs to street 1, position 0. These codes must be set after the generated ones, which
        // they replace.
        for (int k = 0; k < 9; ++k) {
            set.setCode(0, 41, k, mapoker::parse_bv(kRow41[k]));
            set.setCode(0, 26, k, mapoker::parse_bv(kRow26[k]));
        }
    }
    return set;
}

ParamSet generateEntry(int entry) {
    return generateEntry(entry, knobsForEntry(entry));
}

}  // namespace pokersim
