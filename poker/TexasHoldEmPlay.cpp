// The hold'em table: the players' actions, which buttons the user sees, the built-in computer
// play and the showdown.
#include <algorithm>

#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Animation.h"
#include "poker/PokerBank.h"
#include "poker/PokerPayout.h"
#include "poker/TableLayers.h"
#include "poker/TexasHoldEm.h"
#include "table/BitHolder.h"
#include "table/Card.h"
#include "table/Deck.h"
#include "table/VUZLayer.h"

namespace {

bool isBetting(int code) {
    return code >= TexasHoldEm::kCall && code <= TexasHoldEm::kAllIn;
}

std::shared_ptr<PlayingCard> cardIn(const std::shared_ptr<CardHolder>& slot) {
    return slot ? std::dynamic_pointer_cast<PlayingCard>(slot->topCard()) : nullptr;
}

std::string infoValue(const UserInfo* record, const char* key) {
    if (!record)
        return {};
    auto it = record->info.find(key);
    return it == record->info.end() ? std::string() : it->second;
}

// A number from a seat record's text; 0 when missing or not a number.
double infoNumber(const UserInfo* record, const char* key) {
    const auto text = infoValue(record, key);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? 0 : v;
}

}  // namespace

const char* TexasHoldEm::handName(int category) {
    return PokerHandName(category);
}

// ---- Speech bubbles ---------------------------------------------------------------------------

std::shared_ptr<platform::Layer> TexasHoldEm::makeBubble(int seat) {
    const auto p = seatCardPoint(seat);
    auto bubble = SpeechBubble::speechBubbleInSuperLayer(table(), SpeechBubble::kPlaceholder, {0, 0, 110, 52},
                                                         {p.x - 50, p.y - 10});
    if (bubble) {
        std::shared_ptr<platform::Layer> layer = bubble;
        std::erase_if(bubbles_, [](const ShownBubble& b) { return !b.layer.lock(); });
        bubbles_.push_back({layer, seat});
        platform::RunLoop::main().perform(shared_from_this(), "bubbleHide", layer, 1.0,
                                          [this, layer] { bubbleHide(layer); });
    }
    return bubble;
}

void TexasHoldEm::setBubbleText(const std::shared_ptr<platform::Layer>& layer, const std::string& text) {
    if (auto bubble = std::dynamic_pointer_cast<SpeechBubble>(layer))
        bubble->setChat(text);
}

void TexasHoldEm::bubbleHide(const std::shared_ptr<platform::Layer>& layer) {
    if (layer)
        layer->removeFromSuperlayer();
}

void TexasHoldEm::moveHoleCardsToDeck(int seat) {
    for (int k = 0; k < 2; ++k)
        if (auto slot = holeSlot(seat, k))
            if (auto card = slot->removeCard())
                deck_->addCardAtBottom(card);
}

void TexasHoldEm::bustUser(int seat) {
    auto& host = HoldEmHost::get();
    host.setUserCardStatus("BUST!", udidOfSeat(seat));
    deadPlayer_[clampSeat(seat)] = true;
    moveHoleCardsToDeck(seat);
    playSFX("Fold", 0);
    --playersToBet_;
    waitingOnHuman_ = false;
    actionTaken(seat, kBust, false, false);
    nextRound();
}

// ---- The user's buttons ---------------------------------------------------------------------

void TexasHoldEm::menuAction(int code) {
    auto& host = HoldEmHost::get();
    if (!userMayAct(code))
        return;
    const int seat = localPlayerNum_;
    const std::int64_t toCall = toCallFor(seat);
    const std::int64_t bank = userBank();

    if (code == kRaise && noLimitGame_) {
        hideCall();
        raiseBet_ = std::min((raiseBet_ != 0 ? raiseBet_ : toCall) + minBet_, bank);
        showMarkersForUser();
        host.updateCanPlayPoker();
        playSFX("Chip Throw " + std::to_string(RandomIntBetweenNoRepeat(1, 3)), 0);
        showRaiseMarkerFor(minBet_);
        return;
    }

    if (code == kAddSeat || code == kRemoveSeat) {
        platform::RunLoop::main().cancelAllPerforms(this);
        pushCount_ = 0;
        stopAllTimers();
        return;
    }

    waitingOnHuman_ = false;
    const auto udid = udidOfSeat(seat);
    host.hideTimerOnUserCard(udid);
    auto bubble = makeBubble(seat);
    std::string status;
    bool raised = false;
    bool allIn = false;
    switch (code) {
        case kCall:
            hideRaise();
            chipBet(seat, toCall, 0);
            --playersToBet_;
            status = "Call " + host.cashString(toCall);
            host.incStat(kStatCall);
            break;
        case kFold:
            hideCall();
            hideRaise();
            for (int k = 0; k < 2; ++k)
                if (auto card = cardIn(holeSlot(seat, k)))
                    card->setOpacity(0.5);
            deadPlayer_[clampSeat(seat)] = true;
            --playersToBet_;
            status = "Fold";
            host.incStat(kStatFold);
            host.incStat(kStatLost);
            if (activePlayerCount(0) == 1)
                showBanner("Fold");
            break;
        case kRaise: {
            hideCall();
            const std::int64_t amount = toCall + minBet_;
            bet_ += minBet_;
            ++raises_;
            playersToBet_ = activePlayerCount(1) - 1;
            chipBet(seat, amount, 1);
            raised = true;
            status = "Raise " + host.cashString(amount);
            host.incStat(kStatRaise);
            break;
        }
        case kCheck:
            hideRaise();
            --playersToBet_;
            status = "Check";
            host.incStat(kStatCheck);
            break;
        case kRaiseAllIn:
        case kAllIn: {
            const std::int64_t amount = bank;
            const int canActBefore = activePlayerCount(1);
            chipBet(seat, amount, 0);
            if (amount > toCall) {
                playersToBet_ = canActBefore - 1;
                bet_ += amount - toCall;
                raised = true;
            } else {
                --playersToBet_;
            }
            allIn = true;
            status = "ALL IN " + host.cashString(amount);
            host.incStat(kStatAllIn);
            allInPot_[clampSeat(seat)] = true;
            break;
        }
        case kBet:
        case kBetAllIn: {
            const std::int64_t amount = raiseBet_;
            bet_ = playerBet(seat) + amount;
            ++raises_;
            playersToBet_ = activePlayerCount(1) - 1;
            chipBet(seat, amount, 1);
            raised = true;
            allIn = code == kBetAllIn;
            status = "Bet " + host.cashString(amount);
            if (code == kBetAllIn) {
                allInPot_[clampSeat(seat)] = true;
                host.incStat(kStatAllIn);
            } else {
                host.incStat(kStatRaise);
            }
            break;
        }
        case kRebuy: {
            auto* b = host.bank();
            if (b && b->rebuyin(host.myID(), blinds())) {
                if (turnNo_ == kHandOver)
                    anyBustPlayers();
                host.updateCanPlayPoker();
            }
            break;
        }
        default:
            break;
    }
    if (isBetting(code)) {
        actionTaken(seat, code, raised, allIn);
        host.setUserCardStatus(status, udid);
        setBubbleText(bubble, status);
        nextRound();
    }
}

bool TexasHoldEm::userMayAct(int code) {
    // Between-hand buttons work at any time; the seat buttons too, because the table is about
    // to be replaced and its pending steps must not run on it.
    if (code == kRebuy || code == kNextHand || code == kAddSeat || code == kRemoveSeat)
        return true;
    if (!waitingOnHuman_ || !isUserSeat(localPlayerNum_))
        return false;
    // A betting action the bar does not offer (a call beyond the chips on the table, a raise
    // after four bets) is refused rather than booked.
    return !isBetting(code) || actionIsVisible(code);
}

// ---- The computer seats' actions -------------------------------------------------------------

void TexasHoldEm::networkActionRecieved(int code, const std::string& udid, std::int64_t amount) {
    const bool betweenHands = code == kRebuy || code == kNextHand;
    if (!attractMode() && !betweenHands && isUserSeat(localPlayerNum_))
        return;
    if (!udid.empty() && !betweenHands && !attractMode() && positionForUDID(udid) != localPlayerNum_) {
        // Not that seat's turn (yet): looked at again a tenth of a second later, as a step of its
        // own rather than by turning the run loop inside this handling, and dropped if it still
        // is not. The seat buttons' cancelling of the table's steps drops it too.
        auto self = shared_from_this();
        platform::RunLoop::main().perform(self, "networkActionRecieved", udid, 0.1,
                                          [this, self, code, udid, amount] {
                                              if (positionForUDID(udid) == localPlayerNum_)
                                                  applyNetworkAction(code, udid, amount);
                                          });
        return;
    }
    applyNetworkAction(code, udid, amount);
}

void TexasHoldEm::applyNetworkAction(int code, const std::string& udid, std::int64_t amount) {
    auto& host = HoldEmHost::get();
    const int seat = localPlayerNum_;
    const std::string id = udid.empty() ? udidOfSeat(seat) : udid;
    const int bubbleSeat = udid.empty() ? seat : positionForUDID(udid);
    host.hideTimerOnUserCard(id);
    auto bubble = makeBubble(bubbleSeat);
    const std::int64_t toCall = toCallFor(seat);
    std::string status;
    std::string chat;
    bool raised = false;
    bool allIn = false;
    switch (code) {
        case kCall:
            chipBet(seat, toCall, 0);
            --playersToBet_;
            playSFX("Click 1", 0);
            status = "Call " + host.cashString(toCall);
            break;
        case kFold:
            moveHoleCardsToDeck(seat);
            deadPlayer_[clampSeat(seat)] = true;
            playSFX("Fold", 0);
            --playersToBet_;
            status = "Fold";
            break;
        case kRaise: {
            const std::int64_t raise = toCall + minBet_;
            bet_ += minBet_;
            ++raises_;
            playersToBet_ = activePlayerCount(1) - 1;
            chipBet(seat, raise, 1);
            raised = true;
            playSFX("Ting", 0);
            status = "Raise " + host.cashString(raise);
            break;
        }
        case kCheck:
            --playersToBet_;
            playSFX("Click 2", 0);
            status = "Check";
            break;
        case kRaiseAllIn:
        case kAllIn: {
            auto record = recordOfSeat(seat);
            const std::int64_t chips = record ? std::max<std::int64_t>(record->buyIn, 0) : 0;
            const int canActBefore = activePlayerCount(1);
            chipBet(seat, chips, 0);
            if (chips > toCall) {
                playersToBet_ = canActBefore - 1;
                bet_ += chips - toCall;
                raised = true;
            } else {
                --playersToBet_;
            }
            allIn = true;
            playSFX("All In", 0);
            status = "ALL IN " + host.cashString(chips);
            allInPot_[clampSeat(seat)] = true;
            break;
        }
        case kBet:
        case kBetAllIn:
            bet_ = amount + playerBet(seat);
            ++raises_;
            playersToBet_ = activePlayerCount(1) - 1;
            chipBet(seat, amount, 1);
            raised = true;
            allIn = code == kBetAllIn;
            status = "Bet " + host.cashString(amount);
            if (code == kBetAllIn) {
                allInPot_[clampSeat(seat)] = true;
                playSFX("All In", 0);
            } else {
                playSFX("Ting", 0);
            }
            break;
        case kRebuy:
            if (auto* b = host.bank())
                b->fakeRebuyin(id, blinds());
            if (turnNo_ == kHandOver)
                anyBustPlayers();
            host.updateCanPlayPoker();
            break;
        case kBust:
            moveHoleCardsToDeck(seat);
            deadPlayer_[clampSeat(seat)] = true;
            playSFX("Fold", 0);
            --playersToBet_;
            status = "BUST!!";
            chat = "BUST!";
            break;
        case kNextHand:
            if (turnNo_ == kHandOver || host.gameState() == 2)
                host.redealHand();
            break;
        default:
            break;
    }
    if (isBetting(code) || code == kBust) {
        actionTaken(seat, code, raised, allIn);
        host.setUserCardStatus(status, id);
        setBubbleText(bubble, chat.empty() ? status : chat);
        nextRound();
        if (code == kFold && activePlayerCount(0) == 1)
            showBanner("Fold");
    }
}

// ---- Which buttons the user sees --------------------------------------------------------------

bool TexasHoldEm::actionIsVisible(int code) {
    if (code == kPlayHand)
        return readyToPlay_ || attractMode();
    if (code == kAddSeat || code == kRemoveSeat)
        return attractMode() || turnNo_ == kHandOver || readyToPlay_;
    if (readyToPlay_ || attractMode())
        return false;
    if (code == kNextHand)
        return turnNo_ == kHandOver;
    if (!isUserSeat(localPlayerNum_) || !waitingOnHuman_)
        return false;
    const int seat = positionForPlayer(HoldEmHost::get().myIDNumber());
    const std::int64_t bank = userBank();
    const std::int64_t toCall = toCallFor(seat);
    const bool over = turnNo_ == kHandOver;
    switch (code) {
        case kCall:
            return raiseBet_ == 0 && !over && playersToBet_ != 0 && toCall > 0 && toCall < bank;
        case kCheck:
            return raiseBet_ == 0 && !over && playersToBet_ != 0 && toCall == 0;
        case kRaise:
            // Each round allows a bet and three raises (the blind is the first bet pre-flop).
            return raises_ < 4 && turnNo_ <= 4 && activePlayerCount(1) >= 2 && bank > toCall + minBet_;
        case kRaiseAllIn:
            if (raises_ >= 4 || turnNo_ > 4 || (bank > 0 && bank <= toCall))
                return false;
            return bank <= toCall + minBet_;
        case kBet:
            return !over && playersToBet_ != 0 && raiseBet_ != 0;
        case kBetAllIn:
            return !over && raiseBet_ != 0 && raiseBet_ == bank;
        case kAllIn:
            if (over || playersToBet_ == 0 || toCall <= 0)
                return false;
            return bank > 0 && bank <= toCall;
        default:
            return turnNo_ < 4;
    }
}

void TexasHoldEm::showMarkersForUser() {
    std::int64_t call = 0;
    std::int64_t raise = 0;
    const int seat = positionForPlayer(HoldEmHost::get().myIDNumber());
    const std::int64_t toCall = toCallFor(seat);
    if (actionIsVisible(kBet))
        call = raiseBet_;
    else if (actionIsVisible(kCall))
        call = toCall;
    else if (actionIsVisible(kAllIn))
        call = userBank();
    if (actionIsVisible(kRaise) || actionIsVisible(kRaiseAllIn))
        raise = toCall + minBet_;
    if (call > 0)
        showCallMarkerFor(call);
    else
        hideCall();
    if (raise > 0)
        showRaiseMarkerFor(raise);
    else
        hideRaise();
}

// ---- Built-in computer play -----------------------------------------------------------------

bool TexasHoldEm::takeTicket() {
    if (playersToBet_ == 0 || turnNo_ == kHandOver ||
        check_ != localPlayerNum_ + 16 * turnNo_ + 256 * gameID_) {
        --pushCount_;
        return false;
    }
    check_ = -1;
    return true;
}

void TexasHoldEm::AIPlay() {
    if (!takeTicket())
        return;
    const int seat = localPlayerNum_;
    const int code = builtInDecision(seat, [] { return RandomFloatBetween(0, 1); });
    --pushCount_;
    networkActionRecieved(code, udidOfSeat(seat), 0);
}

int TexasHoldEm::builtInDecision(int seat, const std::function<float()>& foldDraw) {
    const auto udid = udidOfSeat(seat);
    const auto record = recordOfSeat(seat);
    const double bluff = infoNumber(record.get(), "bluff");
    const double money = infoNumber(record.get(), "money");

    std::vector<std::shared_ptr<PlayingCard>> boardCards;
    for (const auto& slot : board_) {
        auto card = cardIn(slot);
        if (!card)
            break;
        boardCards.push_back(card);
    }
    auto sortedBoard = boardCards;
    SortForPokerEvaluation(sortedBoard);
    const int vb = evaluateHandForPlayer(sortedBoard, nullptr);
    auto hand = boardCards;
    for (int k = 0; k < 2; ++k)
        if (auto card = cardIn(holeSlot(seat, k)))
            hand.push_back(card);
    SortForPokerEvaluation(hand);
    const int vf = evaluateHandForPlayer(hand, nullptr);
    const int category = rankings()[0];

    const std::int64_t toCall = toCallFor(seat);
    const bool facing = toCall > 0;
    const bool ableToRaise = gameGoodForAmount(toCall + minBet_ + 1, udid);
    const bool ableToFullRaise = gameGoodForAmount(toCall + minBet_, udid);

    if (category == 0) {
        if (facing && foldDraw && foldDraw() <= HoldEmBluffThreshold(bluff, money))
            return kFold;
        if (facing && ableToRaise)
            return kCall;
        return ableToRaise ? kCheck : kFold;
    }
    if (raises_ <= 3 && vf > vb && ableToFullRaise)
        return kRaise;
    if (facing && ableToRaise)
        return kCall;
    return ableToRaise ? kCheck : kAllIn;
}

// ---- Showdown ---------------------------------------------------------------------------------

void TexasHoldEm::forceShowdown() {
    const int n = seatCount();
    for (int seat = 0; seat < n && seat < kMaxSeats; ++seat) {
        if (isDead(seat))
            continue;
        for (int k = 0; k < 2; ++k)
            if (auto card = cardIn(holeSlot(seat, k)))
                card->setFaceUp(true);
    }
    const int hand = gameID_;
    auto dealLater = [&](int slot, double delay) {
        schedule("dealCardTo", delay, [this, hand, slot] {
            --pushCount_;
            auto holder = board_[static_cast<std::size_t>(slot)];
            if (hand == gameID_ && holder && !holder->topCard())
                dealCardTo(holder);
        });
    };
    switch (turnNo_) {
        case kPreFlop:
            for (int k = 0; k < 5; ++k)
                dealLater(k, 0.2 * (k + 1));
            scheduleDecideWinner(1.7);
            break;
        case kFlop:
            dealLater(3, 0.2);
            dealLater(4, 0.4);
            scheduleDecideWinner(1.1);
            break;
        case kTurn:
            dealLater(4, 0.2);
            scheduleDecideWinner(0.9);
            break;
        default:
            scheduleDecideWinner(0.7);
            break;
    }
    turnNo_ = kHandOver;
}

std::array<std::int64_t, PokerGame::kMaxSeats> TexasHoldEm::payWinnings(
    const std::array<int, kMaxSeats>& scores) {
    std::array<std::int64_t, kMaxSeats> winnings{};
    const int n = std::min(seatCount(), static_cast<int>(kMaxSeats));
    PayoutInput input;
    std::int64_t total = 0;
    for (int seat = 0; seat < n; ++seat) {
        const auto i = static_cast<std::size_t>(seat);
        input.seats.push_back({totalPlayerBet_[i], isLive(seat), scores[i]});
        total += totalPlayerBet_[i];
    }
    // The odd chip of a split goes to the first tied winner after the dealer.
    input.oddChipSeat = n > 0 ? (currentDealer_ + 1) % n : 0;
    pot_ = total;
    showPotLabel();
    const auto result = ComputePayout(input);
    if (!result.ok)
        platform::logLine("poker", "payout refused (%s); stakes returned", result.error.c_str());
    for (int seat = 0; seat < n && seat < static_cast<int>(result.winnings.size()); ++seat)
        winnings[static_cast<std::size_t>(seat)] = result.winnings[static_cast<std::size_t>(seat)];
    return winnings;
}

void TexasHoldEm::wiggleCard(const std::shared_ptr<Card>& card) {
    if (!card)
        return;
    platform::BasicAnimation rock("transform");
    rock.setToValue(card->transform().rotated(0.2, 0, 0, 1));
    rock.setDuration(0.4);
    rock.setRepeatCount(300);
    rock.setAutoreverses(true);
    card->addAnimation(rock, "wiggle");
    card->setGameTag(1);
}

void TexasHoldEm::antiWiggleCardForPlayer(int seat, int pokerRank) {
    auto a = cardIn(holeSlot(seat, 0));
    auto b = cardIn(holeSlot(seat, 1));
    if (!a || !b)
        return;
    const bool aFree = a->gameTag() != 1;
    const bool bFree = b->gameTag() != 1;
    std::shared_ptr<PlayingCard> chosen;
    if (aFree != bFree)
        chosen = aFree ? a : b;
    else
        chosen = b->pokerRank() > a->pokerRank() ? b : a;
    if (chosen->gameTag() != 1 && chosen->pokerRank() >= pokerRank) {
        platform::BasicAnimation rock("transform");
        rock.setToValue(chosen->transform().rotated(-0.1, 0, 0, 1));
        rock.setDuration(0.5);
        rock.setRepeatCount(300);
        rock.setAutoreverses(true);
        chosen->addAnimation(rock, "wiggle");
        chosen->setGameTag(1);
    }
    if (pokerRank != -1 && pokerRank >= chosen->pokerRank())
        antiWiggleCardForPlayer(seat, -1);
}

void TexasHoldEm::decideWinner() {
    auto& host = HoldEmHost::get();
    auto* bank = host.bank();
    showPotLabel();
    hideCall();
    hideRaise();
    stopAllTimers();
    clearPush();
    const int n = std::min(seatCount(), static_cast<int>(kMaxSeats));
    for (int seat = 0; seat < n; ++seat)
        if (leftTable_[static_cast<std::size_t>(seat)])
            deadPlayer_[static_cast<std::size_t>(seat)] = true;

    std::array<int, kMaxSeats> scores{};
    std::array<std::array<int, 6>, kMaxSeats> ranks{};
    std::array<std::array<unsigned char, 7>, kMaxSeats> marks{};
    std::array<std::vector<std::shared_ptr<PlayingCard>>, kMaxSeats> cards;
    int best = 0;
    for (int seat = 0; seat < n; ++seat) {
        if (!isLive(seat))
            continue;
        const auto i = static_cast<std::size_t>(seat);
        for (int k = 0; k < 2; ++k)
            if (auto card = cardIn(holeSlot(seat, k)))
                cards[i].push_back(card);
        for (const auto& slot : board_)
            if (auto card = cardIn(slot))
                cards[i].push_back(card);
        SortForPokerEvaluation(cards[i]);
        scores[i] = evaluateHandForPlayer(cards[i], marks[i].data());
        ranks[i] = rankings();
        best = std::max(best, scores[i]);
    }
    const int userSeat = positionForPlayer(host.myIDNumber());
    localPlayerNum_ = userSeat >= 0 ? userSeat : 0;
    const int live = activePlayerCount(0);

    std::vector<int> winners;
    int winningCategory = -1;
    bool userWon = false;
    for (int seat = 0; seat < n; ++seat) {
        const auto i = static_cast<std::size_t>(seat);
        if (isLive(seat))
            host.setUserCardStatus(handName(ranks[i][0]), udidOfSeat(seat));
        if (live >= 2) {
            for (int k = 0; k < 2; ++k) {
                if (auto slot = holeSlot(seat, k)) {
                    slot->setHidden(false);
                    if (auto card = cardIn(slot))
                        card->setFaceUp(true);
                }
            }
        }
        if (isLive(seat) && scores[i] == best) {
            winners.push_back(seat);
            winningCategory = ranks[i][0];
            if (seat == userSeat)
                userWon = true;
            if (live >= 2)
                for (std::size_t k = 0; k < cards[i].size() && k < 7; ++k)
                    if (marks[i][k])
                        wiggleCard(cards[i][k]);
        }
    }

    if (!attractMode()) {
        if (live == 1 && userWon)
            host.incStat(kStatWonByFolds);
        else if (userWon && winningCategory >= 0)
            host.incStat(kStatWonWith + winningCategory);
    }

    // The winner's kicker rocks gently when a loser tied on the made hand.
    for (int loser = 0; loser < n; ++loser) {
        const auto li = static_cast<std::size_t>(loser);
        if (!isLive(loser) || std::find(winners.begin(), winners.end(), loser) != winners.end() ||
            ranks[li][0] != winningCategory)
            continue;
        int kicker = 0;
        for (int k = 0; k < 2; ++k)
            if (auto card = cardIn(holeSlot(loser, k)))
                kicker = std::max(kicker, card->pokerRank());
        for (int winner : winners) {
            const auto wi = static_cast<std::size_t>(winner);
            const int e = winningCategory;
            const bool sameFirst = ranks[li][1] == ranks[wi][1];
            if (e <= 7 && (((e == 0 || e == 1 || e == 3 || e == 7) && sameFirst) ||
                           (e == 2 && sameFirst && ranks[li][2] == ranks[wi][2])))
                antiWiggleCardForPlayer(winner, kicker);
        }
    }

    if (winningCategory >= 0 && live > 1)
        showBanner(handName(winningCategory));
    playSFX(userWon ? "Crowd Win" : "Crowd Lose", 0);
    if (!attractMode()) {
        host.incStat(userWon ? kStatWon : kStatLost);
        const auto paid = payWinnings(scores);
        for (int seat = 0; seat < n; ++seat) {
            const auto w = paid[static_cast<std::size_t>(seat)];
            if (w <= 0)
                continue;
            const auto udid = udidOfSeat(seat);
            if (bank)
                bank->addToScore(w, udid, true);
            host.setUserCardStatus("MONEY!", udid);
            winnings_[static_cast<std::size_t>(seat)] += w;
            winChips(w, seat);
        }
        for (int seat : winners)
            host.setUserCardStatus(winners.size() == 1 ? "WINNER!" : "TIED!", udidOfSeat(seat));
        for (int seat = 0; seat < n; ++seat) {
            const auto udid = udidOfSeat(seat);
            host.showWinnings(udid, winnings_[static_cast<std::size_t>(seat)]);
            if (bank)
                bank->handOver(udid);
        }
    }
    if (!networkGame_ && !attractMode() && bank) {
        for (int seat = 1; seat < n; ++seat) {
            const bool won = std::find(winners.begin(), winners.end(), seat) != winners.end();
            bank->aiWins(won ? 1 : -1, udidOfSeat(seat));
        }
    }
    if (!attractMode()) {
        host.updateServer(UDIDForPlayer(host.myIDNumber()));
        gameOverForAI();
    }
    --pushCount_;
    if (attractMode()) {
        schedule("resetHand", 1.0, [this] {
            --pushCount_;
            resetHand();
        });
    } else {
        host.writeStats();
        host.updateCanPlayPoker();
    }
    raiseBet_ = 0;
    host.setRedealPressed(false);
}
