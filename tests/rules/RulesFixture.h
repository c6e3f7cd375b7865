// Test fixtures for the solitaire rules: a game started by class name on a table of a given
// size with a fixed shuffle, boards written as board-state strings, and drags and taps done
// the way the touch view does them (picked up, asked, dropped or tapped, flights landed).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Transaction.h"
#include "rules/SolitaireGame.h"
#include "rules/SolitaireRules.h"
#include "table/BitHolder.h"
#include "table/TableServices.h"
#include "table/VUZAudioController.h"

// Serial of a card: rank 1..13, suit 'c', 'd', 'h' or 's'.
inline int S(int rank, char suit) {
    int s = suit == 'c' ? 0 : suit == 'd' ? 1 : suit == 'h' ? 2 : 3;
    return s * 13 + rank;
}

// A board-state string built holder by holder.
class Board {
  public:
    explicit Board(int redeals = 0) : redeals_(redeals) {}
    Board& put(int holder, const std::vector<int>& serials, bool faceUp = true) {
        for (int serial : serials)
            add(holder, serial, faceUp);
        return *this;
    }
    Board& down(int holder, const std::vector<int>& serials) { return put(holder, serials, false); }
    // One suit from rank `from` up to rank `to`.
    Board& suit(int holder, char suit, int from, int to) {
        for (int r = from; r <= to; ++r)
            add(holder, S(r, suit), true);
        return *this;
    }
    std::string str() const {
        char head[16];
        std::snprintf(head, sizeof head, "-%d", redeals_ < 0 ? 9 : redeals_);
        return head + body_;
    }

  private:
    void add(int holder, int serial, bool up) {
        char e[48];
        std::snprintf(e, sizeof e, "-%02d-%03d-%d", holder, serial, up ? 1 : 0);
        body_ += e;
    }
    int redeals_;
    std::string body_;
};

class RecordingBank : public TableServices {
  public:
    bool addToScore(std::int64_t amount, const std::string&, bool) override {
        bank.push_back(amount);
        return true;
    }
    std::vector<std::int64_t> bank;
};

class RulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Transaction::reset();
        platform::DeviceProfile::setCurrent(platform::DeviceProfile::tablet());
        platform::RandomSource::resetShared();
        platform::ShuffleSource::shared().seed(7);
        platform::NotificationCenter::resetDefault();
        BitHolder::resetForNewUndos();
        GameRegistry::reset();
        registerSolitaireRules();
        VUZAudioController::resetShared();
        CardGame::resetLandscapeAllowance();
        setCardMoveAnimating(false);
        setRestoredBoardInvalid(false);
        SetBoardHeight(768);
        TableServices::install(&services);
    }
    void TearDown() override {
        TableServices::install(nullptr);
        BitHolder::resetForNewUndos();
        GameRegistry::reset();
        setCardMoveAnimating(false);
        platform::Transaction::reset();
        platform::DeviceProfile::reset();
    }

    // A new game of the class on a W x H table (portrait tablet: no landscape allowance).
    template <class T = SolitaireGame>
    std::shared_ptr<T> start(const std::string& className, std::uint64_t seed = 7, double W = 1024,
                             double H = 768) {
        platform::ShuffleSource::shared().seed(seed);
        table = VUZLayer::make();
        table->setFrame({0, 0, W, H});
        root->addSublayer(table);
        auto game = std::dynamic_pointer_cast<T>(GameRegistry::create(className));
        EXPECT_TRUE(game) << className;
        if (!game)
            return nullptr;
        game->initNewGameWithTable(table);
        game->currentTurn()->captureBoardState();
        game_ = game;
        return game;
    }
    // Replaces the table's cards by the board and records it as the current turn's board.
    void setBoard(const Board& board) {
        game_->setStateString(board.str());
        ASSERT_FALSE(restoredBoardInvalid()) << board.str();
        game_->undoActionFinished();
        game_->currentTurn()->captureBoardState();
    }

    std::shared_ptr<BitHolder> holder(int i) const { return BitHolder::getUndoBitFor(i); }
    std::vector<std::shared_ptr<Card>> cardsIn(int i) const {
        auto h = holder(i);
        std::vector<std::shared_ptr<Card>> out;
        if (auto stack = std::dynamic_pointer_cast<Stack>(h))
            for (auto& bit : stack->bits())
                out.push_back(std::dynamic_pointer_cast<Card>(bit));
        else if (auto deck = std::dynamic_pointer_cast<Deck>(h))
            out = deck->cards();
        return out;
    }
    int count(int i) const { return static_cast<int>(cardsIn(i).size()); }
    int topSerial(int i) const {
        auto cards = cardsIn(i);
        return cards.empty() ? 0 : cards.back()->serialNumber();
    }
    std::shared_ptr<Card> cardAt(int i, int position) const {
        auto cards = cardsIn(i);
        if (position < 0)
            position += static_cast<int>(cards.size());
        return position >= 0 && position < static_cast<int>(cards.size())
                   ? cards[static_cast<size_t>(position)]
                   : nullptr;
    }

    struct Probe {
        bool pickUp = false;
        bool drop = false;
    };
    // Asks the pick-up and drop rules for the card at `position` of holder `from` (a run when
    // it is not the top of a pile) going to holder `to`, and puts everything back.
    Probe probe(int from, int position, int to) {
        Probe result;
        auto src = holder(from);
        auto card = cardAt(from, position);
        if (!src || !card)
            return result;
        auto piece = src->canDragBit(card);
        if (!piece)
            return result;
        result.pickUp = game_->canBitMoveFrom(piece, src);
        result.drop = result.pickUp && game_->canBitMoveFromTo(piece, src, holder(to));
        src->cancelDragBit(piece);
        return result;
    }
    // A real drag and drop; false when a rule refused it (nothing moved then).
    bool drag(int from, int position, int to) {
        auto src = holder(from);
        auto dst = holder(to);
        auto card = cardAt(from, position);
        if (!src || !dst || !card)
            return false;
        auto piece = src->canDragBit(card);
        if (!piece)
            return false;
        if (!game_->canBitMoveFrom(piece, src) || !game_->canBitMoveFromTo(piece, src, dst)) {
            src->cancelDragBit(piece);
            return false;
        }
        dst->dropBitAtPoint(piece, {});
        src->draggedBitTo(piece, dst);
        game_->bitMovedFromTo(piece, src, dst);
        land();
        return true;
    }
    // A tap on the card at `position` of holder `from`, as the touch view passes it on.
    bool tap(int from, int position = -1) {
        auto src = holder(from);
        auto card = cardAt(from, position);
        if (!src || !card)
            return false;
        auto piece = src->canDragBit(card);
        if (!piece)
            return false;
        if (!game_->canBitMoveFrom(piece, src)) {
            src->cancelDragBit(piece);
            return false;
        }
        bool answer;
        if (std::dynamic_pointer_cast<DraggedStack>(piece)) {
            answer = game_->clickedBit(piece);
            if (!answer)
                src->cancelDragBit(piece);
        } else {
            src->cancelDragBit(piece);
            answer = game_->clickedBit(piece);
        }
        land();
        return answer;
    }
    bool tapEmpty(int i) {
        bool answer = game_->actionForEmptyHolder(holder(i));
        land();
        return answer;
    }
    void land() { clock.advance(1); }
    int searchCode() {
        int code = -1;
        game_->isThereAMove(&code);
        return code;
    }

    platform::ScopedVirtualClock clock;
    RecordingBank services;
    std::shared_ptr<platform::Layer> root = platform::Layer::make();
    std::shared_ptr<VUZLayer> table;
    std::shared_ptr<SolitaireGame> game_;
};
