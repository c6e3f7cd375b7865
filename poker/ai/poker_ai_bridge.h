// vlsPokerAI: the bridge through which the harder-AI hold'em table lets the poker AI decide.
// One bridge per hand: it owns a HoldemTable, seats a Human and AIPlayers, mirrors the real
// table's hand into it and answers the AI's choice (0 fold, 1 check or call, 2 bet or raise).
// Every call reports failure instead of crashing (bad seat, no engine, any failed AI check);
// the caller then falls back to its built-in play. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "poker/ai/holdem_table.h"
#include "poker/ai/poker_table_link.h"
#include "poker/ai/tth_card_mask.h"
#include "poker/ai/tth_player.h"

class vlsPokerAI {
  public:
    // `link` (kept by the caller, may be null: then the plain card reader and identity seat
    // mapping are used); `seed` fixes the AI's random draws.
    explicit vlsPokerAI(const mapoker::PokerTableLink* link = nullptr, std::uint64_t seed = 1);
    ~vlsPokerAI();

    [[nodiscard]] bool startAI(int seats);
    [[nodiscard]] bool setDealer(int seat);
    [[nodiscard]] bool addHumanPlayerWithChips(int chips);
    [[nodiscard]] bool addAIPlayerWithChips(int level, int chips);
    [[nodiscard]] bool setPresetHandForPlayers(const std::vector<std::string>& holeTexts);
    [[nodiscard]] bool doPreflop();
    // The seat to act (-1 when none); nullopt on failure.
    [[nodiscard]] std::optional<int> getCurrentPlayer() const;
    [[nodiscard]] bool runRoundForStateForAIPlayer(int state, int seat);
    // The choice (0 fold, 1 check or call, 2 bet or raise) of `seat`, which must be the seat to
    // act in a betting round; not booked: the table books what it makes of it through
    // bookTableAction. Also what getLastAction answers. Nullopt on failure.
    [[nodiscard]] std::optional<int> chooseForAIPlayer(int seat);
    // Books what the table did at `place` (the table's numbering, mapped through the link), which
    // must be the seat to act in a betting round: a fold, or the chips it put in, all in or not,
    // from the `stack` it had (see HoldemTable::bookTableAction).
    [[nodiscard]] bool bookTableAction(int place, bool folded, int chips, bool allIn, int stack);
    // The real table's blinds and bet unit; after startAI, before doPreflop.
    [[nodiscard]] bool setLimits(int smallBlind, int bigBlind, int betUnit);
    int getLastAction() const { return channel_.lastAIAction; }
    void setHumanAction(int action) { channel_.humanAction = action; }
    // `seat` in bridge numbering.
    [[nodiscard]] bool setPlayerAllIn(int seat);
    // `place` in the table's numbering, mapped through the link onto the bridge's live seats.
    [[nodiscard]] bool setPlayerAllInAtTablePlace(int place);
    [[nodiscard]] bool setFlop(const std::array<std::string, 3>& texts);
    [[nodiscard]] bool setTurn(std::string_view text);
    [[nodiscard]] bool setRiver(std::string_view text);
    [[nodiscard]] std::optional<int> getState() const;
    [[nodiscard]] bool runShowdown();
    // Hand value of seven card indices 0..51 (nullopt when one is out of range or repeated).
    [[nodiscard]] static std::optional<mapoker::HandValue> pokerEval(const int* cards);

    // The engine (historical name), null before startAI.
    mapoker::HoldemTable* getDealer() { return table_.get(); }
    // Bridge seat of a table place (nullopt when the place does not play the hand).
    std::optional<int> bridgeSeatOfPlace(int place) const;
    // Text of the last failure, for the caller's log.
    const std::string& lastError() const { return lastError_; }

  private:
    template <typename F>
    bool guarded(const char* what, F&& body);
    int readCard(std::string_view text) const;

    const mapoker::PokerTableLink* link_;
    mapoker::RandomSource random_;
    mapoker::SeatChannel channel_;
    std::unique_ptr<mapoker::HoldemTable> table_;
    mutable std::string lastError_;
};
