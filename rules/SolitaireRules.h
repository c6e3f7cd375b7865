// Registration of the solitaire rule classes with the table's game registry, by
// class name, and the list of registered solitaire games by game number (the
// batch player and the tests walk it). Each rule family adds its games in its
// own register function; the list of those functions is in SolitaireRules.cpp.
// Call registerSolitaireRules() once at start-up.
#pragma once

#include <string>
#include <vector>

#include "table/Game.h"

struct SolitaireGameInfo {
    int number = 0;
    std::string className;
    std::string displayName;
};

// Registers every solitaire rule class built so far (idempotent).
void registerSolitaireRules();

// The solitaire games registered so far, in registration order.
const std::vector<SolitaireGameInfo>& solitaireGames();
// The entry of a game number, or null.
const SolitaireGameInfo* solitaireGameNumbered(int number);

// For the families' register functions: one class under its name, listed by
// game number.
void addSolitaireGame(int number, const std::string& className, const std::string& displayName,
                      Game::Factory factory);
template <class T>
void addSolitaireGame(int number, const std::string& className, const std::string& displayName) {
    addSolitaireGame(number, className, displayName,
                     [] { return std::static_pointer_cast<Game>(Game::make<T>()); });
}

// The families' register functions (one per header pair in rules/).
void registerKlondikeFamily();
void registerDoubleKlondikeFamily();
void registerYukonFamily();
void registerFreecellFamily();
void registerSpiderFamily();
void registerScorpionFamily();
void registerCanfieldFamily();
void registerAcesUpFamily();
void registerPyramidFamily();
void registerGolfFamily();
void registerGapsFamily();
void registerMemoryFamily();
void registerAccordianFamily();
void registerSolitaireMinuteFamily();
void registerFortyThievesFamily();
void registerCastleFamily();
void registerRedAndBlackFamily();
void registerRoyalParadeFamily();
void registerEagleWingFamily();
void registerBakersDozenFamily();
void registerBisleyFamily();
void registerClockFamily();
void registerGrandfatherClockFamily();
void registerCaptiveQueensFamily();
void registerOsmosisFamily();
void registerChineseSolitaireFamily();
void registerMissMilliganFamily();
void registerDemonsAndThievesFamily();
void registerLaBelleLucieFamily();
void registerLadyJaneFamily();
void registerZerlineFamily();
void registerTexasPatienceFamily();
