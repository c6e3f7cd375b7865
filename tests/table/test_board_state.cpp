/*
 * Checks the text form of a table, first as a bare string format and then through a game that
 * writes and restores it. A string is a two-character header with the redeal count, then nine
 * characters for each card: holder index, serial and flags. The plain tests call the parser and
 * writer functions directly, with no table. The fixture tests place or deal cards, compare
 * stateString() with what is expected, and feed strings to setStateString(), where
 * restoredBoardInvalid() reports a string that was refused or only partly used.
 */
#include <gtest/gtest.h>

#include "table/BoardStateFormat.h"
#include "tests/table/TableFixture.h"

namespace {

// Builds the run of face-down cards in holder 0 with serials from..to inclusive; stockEntries(2,
// 3) gives "-00-002-0-00-003-0". A range with from above to gives an empty string.
std::string stockEntries(int from, int to) {
    std::string out;
    for (int s = from; s <= to; ++s)
        boardstate::appendEntry(out, 0, s, 0);
    return out;
}

}  // namespace

TEST(BoardStateFormat, ParsesHeaderAndEntries) {
    auto parsed = boardstate::parse("-9-06-030-3-00-017-0", 8);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->redeals, -1);
    ASSERT_EQ(parsed->entries.size(), 2u);
    EXPECT_EQ(parsed->entries[0], (boardstate::Entry{6, 30, 3}));
    EXPECT_EQ(parsed->entries[1], (boardstate::Entry{0, 17, 0}));
    // A header alone is a complete string, so it parses even with no holders registered.
    EXPECT_EQ(boardstate::parse("-0", 0)->redeals, 0);
}

TEST(BoardStateFormat, RefusesMalformedStrings) {
    const char* bad[] = {
        "",              // no header
        "-",             // half a header
        "x9",            // header without its dash
        "-a",            // redeal count not a digit
        "-9-06-030-",    // entry cut short (length not 2 + 9k)
        "-9-06-030-3-",  // trailing junk
        "-9+06-030-3",   // dash missing
        "-9-06+030-3",   // dash missing
        "-9-06-030+3",   // dash missing
        "-9-0a-030-3",   // holder not decimal
        "-9-06-0x0-3",   // serial not decimal
        "-9-06-030-4",   // flags above 3
        "-9-06-030-9",   // flags above 3
        "-9-08-030-1",   // holder 8 is not registered (8 holders: 0..7)
        "-9- 6-030-1",   // spaces are not digits
        "-9-06--30-1",   // sign inside a number
    };
    for (const char* text : bad) {
        // Declared afresh for each string, so a message found below comes from this refusal and
        // not from an earlier one.
        std::string error;
        EXPECT_FALSE(boardstate::parse(text, 8, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// The header has one digit for the count, and 9 already stands for unlimited (-1). A real count of
// 9 would read back as unlimited, and 10 would need a second digit and push every entry out of
// place.
TEST(BoardStateFormat, HeaderCarriesZeroToEightAndUnlimited) {
    EXPECT_EQ(boardstate::header(-1), "-9");
    EXPECT_EQ(boardstate::header(0), "-0");
    EXPECT_EQ(boardstate::header(8), "-8");
    EXPECT_FALSE(boardstate::header(9));
    EXPECT_FALSE(boardstate::header(10));
    EXPECT_FALSE(boardstate::header(-2));
    std::string out;
    // Holder 100 does not fit two digits and flags stop at 3. A refused entry must leave the
    // output as it was, with no half-written text.
    EXPECT_FALSE(boardstate::appendEntry(out, 100, 1, 0));
    EXPECT_FALSE(boardstate::appendEntry(out, 1, 1, 4));
    EXPECT_TRUE(out.empty());
}

class BoardStateTest : public TableTest {};

TEST_F(BoardStateTest, WritesEveryTrackedCardInRegistryOrder) {
    auto game = makeGame();
    EXPECT_EQ(game->stateString(), "-9" + stockEntries(1, 52));

    game->place(30, game->pile1);         // 06, face up
    game->place(44, game->pile2, false);  // 07, face down
    game->place(5, game->pile2);          // 07, face up
    game->place(52, game->seat);          // card holder: never written
    game->place(51, game->untracked);     // untracked: never written
    game->place(1, game->foundation1);    // 02
    // Entries follow holder index, then bottom to top within a holder: 44 went onto the second
    // pile before 5, so it comes first despite its higher serial. Serials 51 and 52 are missing
    // altogether.
    std::string expected = "-9" + stockEntries(2, 4) + stockEntries(6, 29) + stockEntries(31, 43) +
                           stockEntries(45, 50) + "-02-001-1-06-030-1-07-044-0-07-005-1";
    EXPECT_EQ(game->stateString(), expected);

    // The key mark adds 2 to the face-up flag 1, so the same card now ends in 3.
    std::dynamic_pointer_cast<PlayingCard>(game->pile1->topBit())->makeKeyCard();
    EXPECT_NE(game->stateString().find("-06-030-3"), std::string::npos);
}

TEST_F(BoardStateTest, RoundTripRestoresHoldersOrderFacesAndKeyMarks) {
    auto game = makeGame();
    // Shuffled, so that a restore that merely put cards back in serial order would fail.
    game->stock->shuffle();
    game->deal(game->pile1, 3, false);
    game->deal(game->pile1, 2, true);
    game->deal(game->pile2, 1, true);
    game->deal(game->waste, 4, true);
    game->deal(game->foundation2, 1, true);
    game->deal(game->seat, 1, true);
    std::dynamic_pointer_cast<PlayingCard>(game->pile2->topBit())->makeKeyCard();
    game->setRedeals(2);
    const std::string saved = game->stateString();
    auto seatCard = game->seat->topCard();

    // Play on: everything moves somewhere else.
    game->deal(game->pile2, 5, false);
    for (auto& bit : game->pile1->removeAllBits())
        game->waste->addCard(std::dynamic_pointer_cast<Card>(bit));
    game->setRedeals(0);
    std::dynamic_pointer_cast<PlayingCard>(game->pile2->bits()[0])->resetFrontImage();
    // Without a real difference here, the comparison after the restore would prove nothing.
    ASSERT_NE(game->stateString(), saved);

    // Zeroed so that the count checked at the end covers the restore alone, which must refresh the
    // playable state once and not once per card.
    services.updateCanPlayCalls = 0;
    game->setStateString(saved);
    EXPECT_FALSE(restoredBoardInvalid());
    EXPECT_EQ(game->stateString(), saved);
    EXPECT_EQ(game->redeals(), 2);
    EXPECT_EQ(game->pile1->numberOfBits(), 5u);
    EXPECT_TRUE(std::dynamic_pointer_cast<PlayingCard>(game->pile2->topBit())->keyCard());
    EXPECT_EQ(game->seat->topCard(), seatCard) << "a card holder keeps its card";
    EXPECT_EQ(game->waste->topCard(), game->waste->cards().back());
    EXPECT_EQ(services.updateCanPlayCalls, 1);
}

TEST_F(BoardStateTest, HeadersAndTheEmptyTable) {
    auto game = makeGame();
    game->place(7, game->untracked);
    game->place(9, game->seat);
    // Only serial 1 is named, so the other cards must leave the stock. Serial 9 stays on the seat,
    // which strings don't describe.
    game->setStateString("-9-06-001-1");
    EXPECT_EQ(game->redeals(), -1);
    EXPECT_EQ(game->stateString(), "-9-06-001-1");
    EXPECT_EQ(game->stock->cards().size(), 0u) << "cards the string leaves out stay off the table";

    game->setStateString("-0");
    EXPECT_FALSE(restoredBoardInvalid());
    EXPECT_EQ(game->redeals(), 0);
    EXPECT_EQ(game->stateString(), "-0");
    EXPECT_TRUE(game->stock->cards().empty());
    EXPECT_EQ(game->untracked->numberOfBits(), 0u) << "untracked holders are emptied too";
    EXPECT_NE(game->seat->topCard(), nullptr);
}

TEST_F(BoardStateTest, KeyMarkIsRestoredAndCleared) {
    auto game = makeGame();
    game->setStateString("-9-06-030-3");
    auto card = std::dynamic_pointer_cast<PlayingCard>(game->pile1->topBit());
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->keyCard());
    EXPECT_TRUE(card->faceUp());
    // The same card without the 2 in its flags: a restore has to clear an old mark as well as set
    // a new one.
    game->setStateString("-9-06-030-1");
    EXPECT_FALSE(std::dynamic_pointer_cast<PlayingCard>(game->pile1->topBit())->keyCard());
}

// Unlike a malformed string, this one is still applied: the second entry for 30 is skipped, 31
// after it is placed, and the flag tells the caller that something was dropped.
TEST_F(BoardStateTest, CardNamedTwiceRestoresTheFirstAndFlagsTheString) {
    auto game = makeGame();
    game->setStateString("-9-06-030-1-07-030-0-07-031-1");
    EXPECT_TRUE(restoredBoardInvalid());
    EXPECT_EQ(game->stateString(), "-9-06-030-1-07-031-1");
}

TEST_F(BoardStateTest, MalformedStringsLeaveTheTableUntouched) {
    auto game = makeGame();
    game->stock->shuffle();
    game->deal(game->pile1, 4, true);
    game->deal(game->waste, 2, true);
    const std::string before = game->stateString();
    const int redeals = game->redeals();
    // Several of these begin with a good entry, so the whole string has to be checked before the
    // first card moves. Holders 4 and 5 lie within the registry's range and are refused for their
    // kind, not their index.
    const char* bad[] = {
        "",
        "-",
        "-9-06-030",
        "-9-06-030-1x",
        "-9-06-030-7",
        "-9-99-030-1",  // beyond the registry
        "-9-08-030-1",  // one past the last holder
        "-9-04-030-1",  // the card holder: strings never carry it
        "-9-05-030-1",  // the untracked holder: strings never carry it
        "-9-06-030-1-06-031-A",
        "-5-06-0301-1-",
    };
    for (const char* text : bad) {
        // Cleared on each pass; otherwise the flag left by the previous string would satisfy the
        // check.
        setRestoredBoardInvalid(false);
        services.updateCanPlayCalls = 0;
        game->setStateString(text);
        EXPECT_TRUE(restoredBoardInvalid()) << text;
        EXPECT_EQ(game->stateString(), before) << text;
        EXPECT_EQ(game->redeals(), redeals) << text;
        EXPECT_EQ(services.updateCanPlayCalls, 0) << text;
    }
}

TEST_F(BoardStateTest, RestoreIsRefusedWhileACardFlies) {
    auto game = makeGame();
    const std::string before = game->stateString();
    setCardMoveAnimating(true);
    // The string itself is well formed, so the refusal can come only from the animation flag set
    // above.
    game->setStateString("-0");
    EXPECT_TRUE(restoredBoardInvalid());
    EXPECT_EQ(game->stateString(), before);
}

TEST_F(BoardStateTest, WriterAssertsOnCountsTheFormatCannotCarry) {
    auto game = makeGame();
    platform::ScopedAssertionRecorder asserts;
    game->setRedeals(9);
    std::string s = game->stateString();
    EXPECT_EQ(asserts.count(), 1);
    EXPECT_EQ(s.substr(0, 2), "-8") << "the count is clamped, never shifting the entries";
    // After the two header characters the rest must still divide into nine-character entries.
    EXPECT_EQ((s.size() - 2) % 9, 0u);
}
