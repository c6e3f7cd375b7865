// The calm rule of the card size in play, on a plain board of ten columns whose piles hang in a
// room of a fixed length: a change is at least a tenth of the card; a shrink leaves every pile room
// for the longest run that may come onto it (at least 3 cards, which single cards need too), at
// the largest size that does; a grown size keeps that room; a fresh choice leaves it too.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rules/BoardFit.h"
#include "table/Stack.h"

namespace {

constexpr double kWidth = 700;  // ten columns of 70: cards 94 high at the design allowance

PileFit fitOf(double roomLength, bool across = false) {
    return PileFit{10, 0, {[roomLength](const BoardUnits&) { return PileRoom{0, roomLength}; }}, across};
}
double heightAt(double allowance) {
    return Card::evenSide(boardUnits(kWidth, 10 + allowance).h);
}
double sideAt(const PileFit& fit, double allowance) {
    const BoardUnits b = boardUnits(kWidth, 10 + allowance);
    return fit.across ? b.w : b.h;
}
bool fitsAt(const PileFit& fit, double allowance, const std::vector<PileLength>& piles) {
    return pilesKeepCorners(sideAt(fit, allowance), fit.rooms[0]({}), piles, fit.across);
}
std::vector<PileLength> plus(std::vector<PileLength> piles, int cards) {
    for (PileLength& pile : piles)
        pile.up += cards;
    return piles;
}
// The length a pile takes at its floors at the allowance, as the fit measures it.
double lengthAt(const PileFit& fit, double allowance, PileLength pile) {
    const double side = sideAt(fit, allowance), card = Card::evenSide(side);
    const platform::Size corner = Card::rankCornerSize({card, card});
    return std::floor(side / 2) - card / 2 +
           Stack::lengthAtFloors(card, fit.across ? corner.width : corner.height, pile);
}

class BoardFitCalmTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = BoardHeight();
        SetBoardHeight(10000);  // the rooms end well above the bar
    }
    void TearDown() override { SetBoardHeight(saved_); }
    double saved_ = 0;
};

TEST_F(BoardFitCalmTest, TheSizeInPlayChangesOnlyByTheRule) {
    enum Way { kStays, kShrinks, kGrows };
    struct Case {
        const char* name;
        std::vector<PileLength> piles;  // down, up, run
        double room;                    // as a length at the design size
        bool across;
        double inPlay;  // allowance
        bool mayGrow;
        Way way;
        int spare;  // the cards of room a change leaves
    };
    // Rooms are given as the length piles take at the design size (cards 94 high).
    const PileFit down = fitOf(0), across = fitOf(0, true);
    const Case cases[] = {
        {"a pile still fitting keeps the size, whatever run may come",
         {{5, 7, 7}, {0, 1, 1}},
         lengthAt(down, 0, {5, 7}) + 1,
         false,
         0,
         false,
         kStays,
         7},
        {"a pile past its room shrinks the cards, leaving room for the 7-card run",
         {{5, 8, 7}, {0, 1, 1}},
         lengthAt(down, 0, {5, 7}) + 1,
         false,
         0,
         false,
         kShrinks,
         7},
        {"a pile one card past shrinks a tenth at least",
         {{2, 4, 4}},
         lengthAt(down, 0, {2, 3}) + 1,
         false,
         0,
         false,
         kShrinks,
         4},
        {"a pile of single cards shrinks for the 3 cards the next moves may bring",
         {{0, 9, 1}, {0, 1, 1}},
         lengthAt(down, 0, {0, 8}) + 1,
         false,
         0,
         false,
         kShrinks,
         3},
        {"a row across of single cards shrinks for 3 cards more, no further",
         {{0, 10, 1}, {0, 6, 1}},
         lengthAt(across, 0, {0, 9}) + 1,
         true,
         0,
         false,
         kShrinks,
         3},
        {"short piles grow back where a tenth larger card keeps the room",
         {{1, 2, 2}, {0, 1, 1}},
         lengthAt(down, 0, {1, 8}),
         false,
         3,
         true,
         kGrows,
         3},
        {"a column of single cards grows back with room for 3, not for its length",
         {{0, 6, 1}},
         lengthAt(down, 0, {0, 9}),
         false,
         3,
         true,
         kGrows,
         3},
        {"no growing before the size has been kept its turns",
         {{1, 2, 2}, {0, 1, 1}},
         lengthAt(down, 0, {1, 8}),
         false,
         3,
         false,
         kStays,
         3},
        {"a long pile one card past its room shrinks a tenth, though less would leave it the room",
         {{0, 56, 1}},
         lengthAt(down, 0, {0, 55}) + 1,
         false,
         0,
         false,
         kShrinks,
         3},
        {"no growing by less than a tenth, where only a card a little larger keeps the room",
         {{1, 2, 2}},
         lengthAt(down, 2.75, {1, 5}) + 0.5,
         false,
         3,
         true,
         kStays,
         3},
        {"no growing where the larger card fits the piles but not the run that may come",
         {{1, 6, 6}},
         lengthAt(down, 0, {1, 7}),
         false,
         3,
         true,
         kStays,
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PileFit fit = fitOf(c.room, c.across);
        const int spare = c.spare;
        EXPECT_EQ(moveSpare(fit, c.piles), spare) << "the room kept for the next moves";
        const PileLayoutChoice choice = calmPileChoice(kWidth, fit, c.piles, {c.inPlay, 0}, c.mayGrow);
        const double before = heightAt(c.inPlay), after = heightAt(choice.allowance);
        switch (c.way) {
            case kStays:
                EXPECT_EQ(choice.allowance, c.inPlay)
                    << "the size changed from " << before << " to " << after;
                break;
            case kShrinks:
                ASSERT_FALSE(fitsAt(fit, c.inPlay, c.piles)) << "a case that fits";
                EXPECT_LE(after, before * 0.9) << "a shrink of less than a tenth";
                EXPECT_TRUE(fitsAt(fit, choice.allowance, plus(c.piles, spare)))
                    << "the shrink to " << after << " leaves no room for a run of " << spare;
                // The largest such: a quarter column less is over the tenth or lacks the room.
                EXPECT_TRUE(heightAt(choice.allowance - 0.25) > before * 0.9 ||
                            !fitsAt(fit, choice.allowance - 0.25, plus(c.piles, spare)))
                    << "the shrink to " << after << " goes further than the room needs";
                break;
            case kGrows:
                EXPECT_GE(after, before * 1.1) << "a growth of less than a tenth";
                EXPECT_TRUE(fitsAt(fit, choice.allowance, plus(c.piles, spare)))
                    << "grown to " << after << " without room for a run of " << spare;
                EXPECT_TRUE(choice.allowance == 0 ||
                            !fitsAt(fit, choice.allowance - 0.25, plus(c.piles, spare)))
                    << "grown to " << after << " where a larger card keeps the room";
                break;
        }
    }
}

// A fresh deal (and a device turn) takes the size a shrink would: the largest that leaves every
// pile room for the longest run that may come onto it, so the first moves do not shrink it; where
// that room takes the cards under kRoomyCard, the room is cut, never the cards.
TEST_F(BoardFitCalmTest, AFreshChoiceLeavesTheRoomAShrinkLeaves) {
    const PileFit sizing = fitOf(0);
    struct Case {
        const char* name;
        std::vector<PileLength> piles;
        double room;
        int spare;  // the cards of room the next moves may need
    };
    const Case cases[] = {
        {"a deal with a 5-card face-up run", {{6, 5, 5}, {0, 1, 1}}, lengthAt(sizing, 0, {6, 7}), 5},
        {"a deal of single cards", {{4, 1, 1}, {0, 1, 1}}, lengthAt(sizing, 0, {4, 1}), 3},
        {"a deal whose run would need small cards", {{0, 13, 13}}, lengthAt(sizing, 0, {0, 13}), 13},
        {"a deal whose run would need cards under kRoomyCard",
         {{0, 13, 13}},
         lengthAt(sizing, 0, {0, 9}),
         13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PileFit fit = fitOf(c.room);
        const PileLayoutChoice choice = pileChoice(kWidth, fit, c.piles);
        const double height = heightAt(choice.allowance);
        ASSERT_TRUE(fitsAt(fit, choice.allowance, c.piles)) << "the piles do not fit at " << height;
        EXPECT_EQ(moveSpare(fit, c.piles), c.spare) << "the room kept for the next moves";
        int room = 0;
        while (room < c.spare && fitsAt(fit, choice.allowance, plus(c.piles, room + 1)))
            ++room;
        if (room < c.spare)
            for (double e = choice.allowance + 0.25; heightAt(e) >= kRoomyCard; e += 0.25)
                EXPECT_FALSE(fitsAt(fit, e, plus(c.piles, room + 1)))
                    << "room for " << room << " cards of a " << c.spare << "-card run at " << height
                    << " where smaller cards of " << heightAt(e) << " keep more";
        EXPECT_TRUE(choice.allowance == 0 || !fitsAt(fit, choice.allowance - 0.25, plus(c.piles, room)))
            << "cards of " << height << " where larger ones keep the same room";
        EXPECT_GE(height, std::min(heightAt(0), kRoomyCard)) << "cards made small for room";
    }
}

// Cards kept under kRoomyCard for want of room for a long run (no size at or above it leaves the
// whole run's room) grow back, after the calm turns, to the largest size at or above it that leaves
// as much of that room as it can, 3 cards at least, as a fresh choice of the same piles would: not
// kept small while a deal of them would be larger.
TEST_F(BoardFitCalmTest, CardsKeptSmallForALongRunGrowWhereAFreshChoiceWouldBeLarger) {
    const PileFit down = fitOf(0);
    constexpr double kSmall = 11;  // an allowance whose cards are under kRoomyCard
    const std::vector<PileLength> piles = {{0, 10, 10}, {0, 2, 2}};
    ASSERT_LT(heightAt(kSmall), kRoomyCard);
    struct Case {
        const char* name;
        int room;  // the cards the room holds at that allowance
        bool mayGrow, grows;
    };
    // The first allowance under kSmall with cards that high and a tenth larger than in play.
    const double target = std::max(kRoomyCard, heightAt(kSmall) * 1.1);
    double roomy = 0;
    for (double e = kSmall; e >= 0 && heightAt(e) < target; e -= 0.25)
        roomy = e - 0.25;
    const Case cases[] = {
        {"room for 3 of a 10-card run at cards kRoomyCard high: they grow", 13, true, true},
        {"not before the calm turns", 13, false, false},
        {"room for only 2 there: they stay", 12, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PileFit fit = fitOf(lengthAt(down, roomy, {0, c.room}) + 0.5);
        ASSERT_EQ(moveSpare(fit, piles), 10);
        ASSERT_TRUE(fitsAt(fit, kSmall, piles));
        ASSERT_FALSE(fitsAt(fit, roomy, plus(piles, 10)))
            << "a size kRoomyCard high keeps the whole run's room";
        const PileLayoutChoice choice = calmPileChoice(kWidth, fit, piles, {kSmall, 0}, c.mayGrow);
        if (!c.grows) {
            EXPECT_EQ(choice.allowance, kSmall) << "grown to " << heightAt(choice.allowance);
            continue;
        }
        const double after = heightAt(choice.allowance);
        EXPECT_GE(after, target) << "grown only to " << after;
        EXPECT_TRUE(fitsAt(fit, choice.allowance, plus(piles, 3)))
            << "grown to " << after << " without room for 3";
        EXPECT_FALSE(fitsAt(fit, choice.allowance - 0.25, plus(piles, 3)))
            << "grown to " << after << " where a larger card keeps room for 3";
    }
}

// Rows fanned across whose fans may stand fewer to a row (longer rooms, as La Belle Lucie's family
// stands them upright): a row past its room takes from its width before the cards shrink, in the
// first room that leaves it the 3 cards the next moves may bring (one room more where the room just
// holding it would change again at the next card); a size shrinks only where no room holds the row,
// a tenth at least and no further than that room needs; the design's room comes back only after the
// calm turns and where it leaves that room too. A fresh choice (a deal, a turn) lays the row in the
// first room it fits at the size that leaves that room, so a turn there and back lays the table the
// size in play laid.
TEST_F(BoardFitCalmTest, ARowAcrossTakesItsWidthBeforeItsCardsShrink) {
    const PileFit across = fitOf(0, true);
    // Rooms of a row of 6, 9 and 13 cards at the design size.
    const std::vector<double> lengths = {lengthAt(across, 0, {0, 6}) + 0.5, lengthAt(across, 0, {0, 9}) + 0.5,
                                         lengthAt(across, 0, {0, 13}) + 0.5};
    std::vector<PileFit::Room> rooms;
    for (double length : lengths)
        rooms.push_back([length](const BoardUnits&) { return PileRoom{0, length}; });
    const PileFit fit{10, 0, rooms, true};
    auto fitsIn = [&](double allowance, int room, const std::vector<PileLength>& piles) {
        return pilesKeepCorners(sideAt(fit, allowance), fit.rooms[static_cast<size_t>(room)]({}), piles,
                                true);
    };
    constexpr double kShrunk = -1;  // a shrink, checked by the rule's promises
    struct Case {
        const char* name;
        std::vector<PileLength> piles;
        PileLayoutChoice inPlay;  // none: a fresh choice (a deal, a turn)
        bool fresh, mayGrow;
        PileLayoutChoice want;  // allowance kShrunk: a shrink
    };
    const Case cases[] = {
        {"past its room, a row stands fewer to a row where 3 more cards fit, not where the next card "
         "changes it again",
         {{0, 7, 1}, {0, 3, 1}},
         {0, 0},
         false,
         false,
         {0, 2}},
        {"a row no room keeps 3 more cards for keeps its size while a room holds it",
         {{0, 11, 1}},
         {0, 1},
         false,
         false,
         {0, 2}},
        {"a row that still fits its room keeps it, whatever the next moves may bring",
         {{0, 8, 1}},
         {0, 1},
         false,
         true,
         {0, 1}},
        {"a row no room holds shrinks", {{0, 14, 1}, {0, 2, 1}}, {0, 2}, false, false, {kShrunk, 0}},
        {"short fans stand as designed again after the calm turns",
         {{0, 3, 1}, {0, 2, 1}},
         {0, 2},
         false,
         true,
         {0, 0}},
        {"not before the calm turns", {{0, 3, 1}, {0, 2, 1}}, {0, 2}, false, false, {0, 2}},
        {"back only as far as a room that leaves 3 more cards", {{0, 5, 1}}, {0, 2}, false, true, {0, 1}},
        {"not back to a room the row just fits", {{0, 7, 1}}, {0, 2}, false, true, {0, 2}},
        {"a fresh row of short fans stands as designed", {{0, 3, 1}, {0, 3, 1}}, {}, true, false, {0, 0}},
        {"a fresh row of a long fan lies in the first room it fits",
         {{0, 7, 1}, {0, 3, 1}},
         {},
         true,
         false,
         {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PileLayoutChoice choice = c.fresh ? pileChoice(kWidth, fit, c.piles)
                                                : calmPileChoice(kWidth, fit, c.piles, c.inPlay, c.mayGrow);
        const int spare = moveSpare(fit, c.piles);
        ASSERT_EQ(spare, 3) << "the room kept for the next moves";
        if (c.want.allowance != kShrunk) {
            EXPECT_EQ(choice.allowance, c.want.allowance)
                << "cards of " << heightAt(choice.allowance) << " where " << heightAt(c.want.allowance)
                << " hold";
            EXPECT_EQ(choice.room, c.want.room) << "the fans stand in room " << choice.room;
            continue;
        }
        const double before = heightAt(c.inPlay.allowance), after = heightAt(choice.allowance);
        for (int room = 0; room < static_cast<int>(lengths.size()); ++room)
            ASSERT_FALSE(fitsIn(c.inPlay.allowance, room, c.piles)) << "a case room " << room << " holds";
        EXPECT_LE(after, before * 0.9) << "a shrink of less than a tenth";
        EXPECT_TRUE(fitsIn(choice.allowance, choice.room, plus(c.piles, spare)))
            << "the shrink to " << after << " leaves room " << choice.room << " no room for 3 cards more";
        for (int room = 0; room < choice.room; ++room)
            EXPECT_FALSE(fitsIn(choice.allowance, room, plus(c.piles, spare)))
                << "room " << choice.room << " where room " << room << " keeps 3 cards more";
        bool larger = false;  // a quarter column less, a tenth smaller still, with room for 3 in a room
        for (int room = 0; room < static_cast<int>(lengths.size()); ++room)
            larger = larger || (heightAt(choice.allowance - 0.25) <= before * 0.9 &&
                                fitsIn(choice.allowance - 0.25, room, plus(c.piles, spare)));
        EXPECT_FALSE(larger) << "the shrink to " << after << " goes further than the row needs";
    }
}

}  // namespace
