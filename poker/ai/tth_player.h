// The seats of the AI's hold'em table: the Player interface, the Human seat (answers what the
// user chose), the AIPlayer seat (passes every call to its strategy) and the strategy factory.
// The human action and the last AI action live in a SeatChannel owned by whoever drives the table.
#pragma once

#include <memory>

namespace mapoker {

class HoldemTable;

class Player {
  public:
    virtual ~Player() = default;
    virtual void start_hand(HoldemTable& /*table*/, int /*seat*/) {}
    virtual void flop_dealt(HoldemTable& /*table*/) {}
    virtual void turn_dealt(HoldemTable& /*table*/) {}
    virtual void river_dealt(HoldemTable& /*table*/) {}
    // 0 fold, 1 check or call, 2 bet or raise (-1: no answer).
    virtual int choose_action(HoldemTable& table) = 0;
    virtual void note_action_before(HoldemTable& /*table*/, int /*seat*/, int /*action*/) {}
    virtual void note_action_after(HoldemTable& /*table*/, int /*seat*/, int /*action*/) {}
    virtual void end_hand(HoldemTable& /*table*/) {}
    virtual void spare_hook() {}
};

// The human action the next Human decision returns, and the last strategy answer (-1 none).
struct SeatChannel {
    int humanAction = 1;
    int lastAIAction = -1;
};

class Human : public Player {
  public:
    explicit Human(const SeatChannel* channel) : channel_(channel) {}
    int choose_action(HoldemTable& table) override;
    void end_hand(HoldemTable& /*table*/) override {}

  private:
    const SeatChannel* channel_;
};

class AIPlayer : public Player {
  public:
    // A null channel records nothing.
    AIPlayer(int level, SeatChannel* channel);
    explicit AIPlayer(std::unique_ptr<Player> strategy, SeatChannel* channel = nullptr);
    void start_hand(HoldemTable& table, int seat) override { strategy_->start_hand(table, seat); }
    void flop_dealt(HoldemTable& table) override { strategy_->flop_dealt(table); }
    void turn_dealt(HoldemTable& table) override { strategy_->turn_dealt(table); }
    void river_dealt(HoldemTable& table) override { strategy_->river_dealt(table); }
    int choose_action(HoldemTable& table) override;
    void note_action_before(HoldemTable& table, int seat, int action) override {
        strategy_->note_action_before(table, seat, action);
    }
    void note_action_after(HoldemTable& table, int seat, int action) override {
        strategy_->note_action_after(table, seat, action);
    }
    void end_hand(HoldemTable& table) override { strategy_->end_hand(table); }
    Player& strategy() { return *strategy_; }

  private:
    std::unique_ptr<Player> strategy_;
    SeatChannel* channel_;
};

// Level 0: an advisor (set chosen by the number of seats each hand); otherwise a Tth with
// catalogue entry max(2, min(level - 1, 7)).
std::unique_ptr<Player> make_strategy(int level);
int catalogueEntryForLevel(int level);

}  // namespace mapoker
