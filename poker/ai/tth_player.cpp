/*
 * Seats that answer with the user's chosen action or relay a strategy's decision, and the factory
 * that turns a level into a strategy; results pass through a SeatChannel the caller shares.
 */
#include "poker/ai/tth_player.h"

#include <algorithm>

#include "poker/ai/tth.h"

namespace mapoker {

int Human::choose_action(HoldemTable& /*table*/) {
    return channel_ ? channel_->humanAction : 1;
}

AIPlayer::AIPlayer(int level, SeatChannel* channel) : strategy_(make_strategy(level)), channel_(channel) {}

AIPlayer::AIPlayer(std::unique_ptr<Player> strategy, SeatChannel* channel)
    : strategy_(std::move(strategy)), channel_(channel) {}

int AIPlayer::choose_action(HoldemTable& table) {
    int action = strategy_->choose_action(table);
    if (channel_)
        channel_->lastAIAction = action;
    return action;
}

// The clamp keeps entries within 2..7: level 3 or below gives 2, level 5 gives 4, level 8 or above
// gives 7.
int catalogueEntryForLevel(int level) {
    return std::max(2, std::min(level - 1, 7));
}

std::unique_ptr<Player> make_strategy(int level) {
    if (level == 0)
        return std::make_unique<Tth_advisor>();
    return std::make_unique<Tth>(ParamCatalogue::instance().entry(catalogueEntryForLevel(level)));
}

}  // namespace mapoker
