/*
 * Maps game numbers to names and names back to numbers. The constant array is the single source;
 * on first use it is copied into two parallel string vectors, and every name lookup reads those. A
 * row's position is its game number, so the number itself is stored nowhere.
 */
#include "board/GameTable.h"

namespace {

// One row of the table. The array has a fixed length, so a surplus row does not compile, while a
// missing one would leave null pointers that cannot be made into strings. Inserting or moving a
// row renumbers the games after it, including the two Hold'em rows that the header names by number
// (71 and 72).
struct Entry {
    const char* className;
    const char* displayName;
};

// The order is the game numbering that saved games, statistics and the backend rely on.
constexpr Entry kGames[kNumberOfGames] = {
    {"KlondikeGame", "Klondike 3 Card"},
    {"KlondikeOneCard", "Klondike 1 Card"},
    {"VegasSolitaire", "Vegas Solitaire"},
    {"Freecell", "Freecell"},
    {"ThievesOfEgypt", "Thieves Of Egypt"},
    {"FortyThieves", "Forty Thieves"},
    {"RedAndBlack", "Red And Black"},
    {"RoyalParade", "Royal Parade"},
    {"Demon", "Demon"},
    {"Canfield", "Canfield"},
    {"CanfieldOneCard", "Canfield 1 Card Turn"},
    {"DoubleCanfield", "Double Canfield"},
    {"Spider", "Spider 4 Suit"},
    {"SpiderOneSuite", "Spider 1 Suit"},
    {"SpiderTwoSuite", "Spider 2 Suit"},
    {"Pyramid", "Pyramid"},
    {"TriPeaks", "Tri Peaks Solitaire"},
    {"Golf", "Golf"},
    {"GolfAround", "Golf Around Corner"},
    {"Gaps", "Gaps"},
    {"Montana", "Montana"},
    {"Castle", "Beleaguered Castle"},
    {"Bisley", "Bisley"},
    {"MrsMop", "Mrs. Mop"},
    {"ClockGame", "Clock Patience"},
    {"GrandfatherClock", "Grandfather's Clock"},
    {"GermanClock", "German Clock"},
    {"CaptiveQueens", "Captive Queens"},
    {"Scorpion", "Scorpion"},
    {"Scorpion2", "Scorpion 2"},
    {"Wasp", "Wasp"},
    {"ThreeBlindMice", "Three Blind Mice"},
    {"Osmosis", "Osmosis"},
    {"OsmosisByTheBook", "Osmosis By The Book"},
    {"Yukon", "Yukon"},
    {"RussianSolitaire", "Russian Solitaire"},
    {"ChineseSolitaire", "Chinese Solitaire"},
    {"AustralianPatience", "Australian Patience"},
    {"Fortress", "Fortress"},
    {"PyramidGolf", "Pyramid Golf"},
    {"RoyalParadeSuit", "Royal Parade Suited"},
    {"AcesUp", "Aces Up"},
    {"MissMilligan", "Miss Milligan"},
    {"DemonsAndThieves", "Demons and Thieves"},
    {"LaBelleLucie", "La Belle Lucie"},
    {"Trefoil", "Trefoil"},
    {"TheFan", "The Fan"},
    {"QuickBelle", "Super Flower Garden"},
    {"StoreHouse", "Storehouse"},
    {"CruelSolitaire", "Cruel Solitaire"},
    {"BakersDozen", "Baker's Dozen"},
    {"SpanishPatience", "Spanish Patience"},
    {"CastlesInSpain", "Castles in Spain"},
    {"PortugueseSolitaire", "Portuguese Solitaire"},
    {"GoodMeasure", "Good Measure"},
    {"BakersGame", "Baker's Game"},
    {"EightOff", "Eight Off"},
    {"PenguinSolitaire", "Penguin Solitaire"},
    {"SeahavenTowers", "Seahaven Towers"},
    {"RankAndFile", "Rank And File"},
    {"NumberTen", "Number Ten"},
    {"LadyJane", "Lady Jane"},
    {"Zerline", "Zerline"},
    {"DoubleKlondikeGame", "Double Klondike"},
    {"DoubleKlondikeOneCard", "Double Klondike 1 Card"},
    {"TexasPatience", "Texas Patience"},
    {"TexasFury", "Texas Fury"},
    {"SpiderThreeSuite", "Spider 3 Suit"},
    {"ThirtyThieves", "Thirty Thieves"},
    {"Memory", "Memory"},
    // The class keeps its historic spelling; the player sees the right one.
    {"Accordian", "Accordion"},
    {"TexasHoldEm", "Texas Hold'Em"},
    {"TexasHoldEmPro", "Hold'Em Harder AI"},
    {"EagleWing", "Eagle Wing"},
    {"PokerSolitaireNone", "Poker Solitaire"},
    {"PokerSolitaire60", "Poker Solitaire 60"},
    {"PokerSolitaire120", "Poker Solitaire 120"},
    {"PokerSolitaireSwitcheroo", "Poker Solitaire Switcheroo"},
    {"PokerSolitaireConnected", "Poker Solitaire Connected"},
    {"PokerSolitaireFreecell", "Poker Solitaire Freecell"},
    {"SolitaireMinute", "Solitaire Minute"},
    {"SolitaireMinuteTwo", "Solitaire Minute Two"},
    {"SolitaireMinuteProgression", "Solitaire Minute Levels"},
};

// The names as std::string, so the getters can return references instead of building a string per
// call. Both vectors are filled in one pass and share the game number as index.
struct Names {
    std::vector<std::string> classNames;
    std::vector<std::string> displayNames;
    Names() {
        for (auto& e : kGames) {
            classNames.emplace_back(e.className);
            displayNames.emplace_back(e.displayName);
        }
    }
};

// Built on the first call and kept until the program ends, which keeps the returned references
// valid and avoids depending on the order in which other statics are initialised.
const Names& names() {
    static const Names n;
    return n;
}

// A lasting empty string for the getters to refer to when the number has no row; a temporary would
// leave the caller with a dangling reference.
const std::string& none() {
    static const std::string empty;
    return empty;
}

}  // namespace

// The getters index the vectors unchecked, so this test must come first. 0 and 82 pass; -1 and 83
// do not.
bool IsValidGameNumber(int number) {
    return number >= 0 && number < kNumberOfGames;
}

const std::string& getMenuGameName(int number) {
    return IsValidGameNumber(number) ? names().classNames[number] : none();
}

const std::string& getHumanGameName(int number) {
    return IsValidGameNumber(number) ? names().displayNames[number] : none();
}

const std::vector<std::string>& GameDisplayNames() {
    return names().displayNames;
}

// Exact, case-sensitive match on either name, lowest number first: "Accordian" and "Accordion"
// both give 70. An empty name matches no row and gives -1.
int GameNumberForClassName(const std::string& name) {
    for (int i = 0; i < kNumberOfGames; ++i)
        if (names().classNames[i] == name || names().displayNames[i] == name)
            return i;
    return -1;
}
