// Table-driven poker hand evaluation: any five, six or seven cards to the class (1 best,
// 7462 worst) of the best five-card hand among them, in constant time without allocation.
// The tables are generated from the ranking rules once, on first use (thread-safe), and shared
// with the poker AI's evaluator; card ids are (poker rank - 2) x 4 + suit, 0 to 51.
#pragma once

#include <cstdint>

// Hand categories, best last.
enum PokerCategory : int {
    kHighCard = 0,
    kOnePair = 1,
    kTwoPairs = 2,
    kThreeOfAKind = 3,
    kStraight = 4,
    kFlush = 5,
    kFullHouse = 6,
    kFourOfAKind = 7,
    kStraightFlush = 8,
    kRoyalFlush = 9,
};

// Card ids must lie in 0 to 51 and be distinct; other ids are a programming error.
int EvaluateFiveCards(int a, int b, int c, int d, int e);
int EvaluateSixCards(int a, int b, int c, int d, int e, int f);
int EvaluateSevenCards(int a, int b, int c, int d, int e, int f, int g);
// Any count from 5 to 7 of distinct ids in 0 to 51; 0 for anything else (checked).
int EvaluateCards(const int* ids, int count);

// Position of the 13 rank counts (deuce first, each 0 to 4, total k) among all such vectors.
int HashQuinary(const unsigned char counts[], int length, int k);

// The category of a class; 0 (high card) for a value outside 1 to 7462.
int CategoryOfHandClass(int handClass);

// Builds the tables now rather than on the first evaluation.
void PrepareHandEvaluator();
