/*
 * Builds the catalogue of solitaire games. registerSolitaireRules() walks a table of family
 * functions, the families report their games through addSolitaireGame(), and that call hands the
 * factory to GameRegistry and files the number and names in one shared list. The lookups read the
 * same list, so they find nothing until registration has run.
 */
#include "rules/SolitaireRules.h"

#include <algorithm>

namespace {
std::vector<SolitaireGameInfo>& games() {
    // Created on the first call, so the list exists whichever function reaches it first.
    static std::vector<SolitaireGameInfo> list;
    return list;
}

// Later rule families add their register function here.
using RegisterFunction = void (*)();
// The order here sets the listing order on the first registration.
constexpr RegisterFunction kFamilies[] = {
    registerKlondikeFamily,
    registerDoubleKlondikeFamily,
    registerYukonFamily,
    registerFreecellFamily,
    registerSpiderFamily,
    registerScorpionFamily,
    registerCanfieldFamily,
    registerAcesUpFamily,
    registerPyramidFamily,
    registerGolfFamily,
    registerGapsFamily,
    registerMemoryFamily,
    registerAccordianFamily,
    registerSolitaireMinuteFamily,
    registerFortyThievesFamily,
    registerCastleFamily,
    registerRedAndBlackFamily,
    registerRoyalParadeFamily,
    registerEagleWingFamily,
    registerBakersDozenFamily,
    registerBisleyFamily,
    registerClockFamily,
    registerGrandfatherClockFamily,
    registerCaptiveQueensFamily,
    registerOsmosisFamily,
    registerChineseSolitaireFamily,
    registerMissMilliganFamily,
    registerDemonsAndThievesFamily,
    registerLaBelleLucieFamily,
    registerLadyJaneFamily,
    registerZerlineFamily,
    registerTexasPatienceFamily,
};
}  // namespace

void addSolitaireGame(int number, const std::string& className, const std::string& displayName,
                      Game::Factory factory) {
    GameRegistry::registerClass(className, std::move(factory));
    auto& list = games();
    // A number already listed has its entry overwritten in place, so a second registration adds no
    // duplicates and keeps the order.
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& g) { return g.number == number; });
    if (it != list.end())
        *it = {number, className, displayName};
    else
        list.push_back({number, className, displayName});
}

void registerSolitaireRules() {
    for (auto family : kFamilies)
        family();
}

const std::vector<SolitaireGameInfo>& solitaireGames() {
    return games();
}

// The pointer refers into the shared list: adding a new number later can move the entries and
// invalidate it.
const SolitaireGameInfo* solitaireGameNumbered(int number) {
    for (const auto& g : games())
        if (g.number == number)
            return &g;
    return nullptr;
}
