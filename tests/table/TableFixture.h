// Shared test fixtures for the card table: a recording stand-in for the board controller,
// a small rule class with every kind of holder, and a test base that fixes the clock, the
// device, the random streams and every program-wide table value.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Transaction.h"
#include "table/BitHolder.h"
#include "table/BoardUIView.h"
#include "table/Card.h"
#include "table/CardGame.h"
#include "table/Deck.h"
#include "table/Stack.h"
#include "table/TableServices.h"
#include "table/VUZAudioController.h"

// Records what the table asks of the board controller and menus.
class RecordingServices : public TableServices {
  public:
    // The settings below are read afresh at each call, so a test may change one in the middle of a
    // game. The view is null until a test supplies it.
    BoardUIView* contentView() override { return view; }
    int currentGameNumber() const override { return gameNumber; }
    bool menuAtTop() const override { return menuAtTopSetting; }
    int gameScale() const override { return scale; }
    bool longAnimations() const override { return longAnimationsSetting; }
    bool cardRevealsPickup() const override { return reveals; }
    bool badgesOn() const override { return badges; }
    void updateCanPlay() override { ++updateCanPlayCalls; }
    // Only the tag is kept, so the record does not hold the menu bit alive after the test has
    // dropped it.
    void featureMenuBit(const std::shared_ptr<MenuBit>& bit) override { featured.push_back(bit->tag()); }
    void respondToMenuBit(const std::shared_ptr<MenuBit>& bit) override { responded.push_back(bit->tag()); }
    // Reports success whatever the amount, so a refusal by the bank cannot be played through this
    // class. Amounts pile up in call order, while the id and the XP flag describe the latest call
    // alone.
    bool addToScore(std::int64_t amount, const std::string& id, bool gainXP) override {
        bank.push_back(amount);
        lastId = id;
        lastGainXP = gainXP;
        return true;
    }

    // Not owned: the test must keep the view alive for as long as the table may ask for it.
    BoardUIView* view = nullptr;
    int gameNumber = 0;
    bool menuAtTopSetting = false;
    int scale = 1;
    bool longAnimationsSetting = false;
    bool reveals = false;
    bool badges = false;
    int updateCanPlayCalls = 0;
    std::vector<std::int64_t> featured;
    std::vector<std::int64_t> responded;
    std::vector<std::int64_t> bank;
    std::string lastId;
    bool lastGainXP = false;
};

// A rule class with one holder of every kind, created in this order (the undo tags):
//   00 stock Deck (52 cards)   01 waste Deck   02, 03 foundations   04 seat CardHolder
//   05 untracked Stack         06, 07 tableau Stacks (runs may be dragged)
// The rules are lambdas a test can replace; by default every move is allowed.
class FixtureGame : public CardGame {
  public:
    // The rules may be left empty. An empty canMove or canMoveTo allows the move, an empty onClick
    // leaves the click unhandled and an empty winnerRule means that nobody has won.
    std::function<bool(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&)> canMove;
    std::function<bool(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&,
                       const std::shared_ptr<BitHolder>&)>
        canMoveTo;
    std::function<bool(const std::shared_ptr<Bit>&)> onClick;
    std::function<std::shared_ptr<Player>()> winnerRule;
    bool redealPossible = false;
    int emptyHolderActions = 0;
    bool actOnEmptyHolder = false;
    int fixedScoreType = kScoreTypePoints;
    int moveMultiplier = 1;
    int setUpCount = 0;
    int timerFinishedCount = 0;
    void timerFinished() override { ++timerFinishedCount; }
    std::vector<std::string> clicked;

    std::shared_ptr<Deck> stock, waste, foundation1, foundation2;
    std::shared_ptr<CardHolder> seat;
    std::shared_ptr<Stack> untracked, pile1, pile2;

    void init() override {
        CardGame::init();
        setNumberOfPlayers(1);
    }
    void setUpBoard() override {
        ++setUpCount;
        Card::setCardSize({100, 150});
        redeals_ = -1;
        // The order of creation gives the undo tags, not the order in which the holders join the
        // table below. A new holder belongs after pile2; put in earlier, it would shift the tag of
        // every later one and break tests that name them.
        stock = Deck::makeWithCards(PlayingCard::cardClass(), 1);
        stock->setTag(HolderTagStock);
        waste = Deck::make();
        waste->setTag(HolderTagWaste);
        foundation1 = Deck::make();
        foundation1->setTag(HolderTagFoundation);
        foundation2 = Deck::make();
        foundation2->setTag(HolderTagFoundation);
        seat = CardHolder::make();
        seat->setTag(HolderTagSeatCard);
        // {50, 75} is half of the 100 by 150 card size set above, so the two have to change
        // together.
        untracked = Stack::make({50, 75}, {0, 20});
        untracked->setTag(HolderTagUntracked);
        pile1 = Stack::make({50, 75}, {0, 20});
        pile1->setTag(HolderTagTableau);
        // Runs may be dragged from the two tableau piles; the untracked stack is left without this
        // setting, so tests have both kinds.
        pile1->setDragAsStacks(true);
        pile2 = Stack::make({50, 75}, {0, 20});
        pile2->setTag(HolderTagTableau);
        pile2->setDragAsStacks(true);
        // A step of 120 leaves a gap of 20 between cards 100 wide: the five single holders stand
        // at x 60, 180, 300, 420 and 540.
        double x = 60;
        for (auto holder :
             std::vector<std::shared_ptr<BitHolder>>{stock, waste, foundation1, foundation2, seat}) {
            holder->setPosition({x, 100});
            table()->addSublayer(holder);
            x += 120;
        }
        x = 60;
        for (auto stack : {untracked, pile1, pile2}) {
            // Here x is the left edge of a frame: the stacks cover 60 to 160, 180 to 280 and 300
            // to 400, and reach down to y 600, inside the 768 of the table.
            stack->setFrame({x, 200, 100, 400});
            table()->addSublayer(stack);
            x += 120;
        }
    }
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override {
        // A card in flight blocks the move before the test's rule is asked, so a lambda that
        // counts its calls sees none during an animation.
        if (cardMoveAnimating())
            return false;
        return canMove ? canMove(bit, src) : true;
    }
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override {
        if (cardMoveAnimating())
            return false;
        return canMoveTo ? canMoveTo(bit, src, dst) : true;
    }
    bool clickedBit(const std::shared_ptr<Bit>& bit) override {
        // The click is logged before the rule runs, so refused clicks are in the list too, and a
        // click without a bit appears as "null".
        clicked.push_back(bit ? bit->className() : "null");
        return onClick ? onClick(bit) : false;
    }
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>&) override {
        // Counts the request even when a flight or the setting makes the answer false, so a test
        // can tell "asked and refused" from "not asked".
        ++emptyHolderActions;
        return !cardMoveAnimating() && actOnEmptyHolder;
    }
    std::shared_ptr<Player> checkForWinner() override { return winnerRule ? winnerRule() : nullptr; }
    // Answers from the flag alone; the redeal count set in setUpBoard has no part in it.
    bool canStillRedeal() override { return redealPossible; }
    int scoreType() const override { return fixedScoreType; }
    int multiplier() override { return moveMultiplier; }

    // Moves n cards from the top of the stock onto the holder, face up as asked.
    void deal(const std::shared_ptr<BitHolder>& to, int n, bool faceUp) {
        // Cards go over one at a time, so their order turns round: the stock's top card ends up
        // lowest. If the stock runs out the deal just stops, so asking a full stock for 60 moves
        // 52.
        for (int i = 0; i < n; ++i) {
            auto card = stock->removeTopCard();
            if (!card)
                return;
            card->setFaceUp(faceUp);
            // The holder must be a Stack, Deck or CardHolder, since each has its own way of adding
            // a card. By this point the card has already left the stock, so another kind of holder
            // would lose it.
            if (auto stack = std::dynamic_pointer_cast<Stack>(to))
                stack->addBit(card);
            else if (auto deck = std::dynamic_pointer_cast<Deck>(to))
                deck->addCard(card);
            else if (auto slot = std::dynamic_pointer_cast<CardHolder>(to))
                slot->addCard(card);
        }
    }
    // Moves the card with that serial from wherever it is in the stock onto the holder.
    std::shared_ptr<Card> place(int serial, const std::shared_ptr<BitHolder>& to, bool faceUp = true) {
        // The stock is the only place searched. A serial that has already been dealt or placed
        // gives null and leaves the board as it was, so check the result before using it.
        auto card = stock->removeCardWithSerialNumber(serial);
        if (!card)
            return nullptr;
        card->setFaceUp(faceUp);
        if (auto stack = std::dynamic_pointer_cast<Stack>(to))
            stack->addBit(card);
        else if (auto deck = std::dynamic_pointer_cast<Deck>(to))
            deck->addCard(card);
        else if (auto slot = std::dynamic_pointer_cast<CardHolder>(to))
            slot->addCard(card);
        stock->addCards({});  // shows the stock's top again
        return card;
    }
};

// Fixes every program-wide value a table test could depend on, and resets it afterwards.
class TableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Transaction::reset();
        platform::DeviceProfile::setCurrent(platform::DeviceProfile::tablet());
        platform::RandomSource::resetShared();
        // A fixed seed gives each test the same shuffles, so an expected card order stays valid
        // from run to run.
        platform::ShuffleSource::shared().seed(42);
        platform::NotificationCenter::resetDefault();
        ResetRandomNoRepeat();
        // Undo tags are handed out from a program-wide count; without this the first holder of
        // makeGame would not be 00 once an earlier test had created some.
        BitHolder::resetForNewUndos();
        GameRegistry::reset();
        VUZAudioController::resetShared();
        CardGame::resetLandscapeAllowance();
        setCardMoveAnimating(false);
        setRestoredBoardInvalid(false);
        SetBoardHeight(700);
        Card::setCardSize({100, 150});
        // Installs a plain pointer to a member of this test, which is why TearDown has to take it
        // out again before the test object goes.
        TableServices::install(&services);
    }
    void TearDown() override {
        // Comes first so that the remaining resets, and the layers destroyed after them, no longer
        // reach the recorder.
        TableServices::install(nullptr);
        BitHolder::resetForNewUndos();
        GameRegistry::reset();
        // Cleared here and not in SetUp, so a test that registers archive classes leaves none
        // behind for the next.
        platform::ArchiveRegistry::shared().clear();
        VUZAudioController::resetShared();
        setCardMoveAnimating(false);
        platform::Transaction::reset();
        platform::DeviceProfile::reset();
    }

    // A fixture game on a 1024 x 768 table.
    std::shared_ptr<FixtureGame> makeGame() {
        // The table gets its size and its place under root before the game starts, because
        // setUpBoard adds its holders to it. A second call replaces the table member, but the
        // earlier layer stays under root.
        auto game = Game::make<FixtureGame>();
        table = VUZLayer::make();
        table->setFrame({0, 0, 1024, 768});
        root->addSublayer(table);
        game->initNewGameWithTable(table);
        return game;
    }

    // Declared first, so it is destroyed last: virtual time is in force before SetUp runs and
    // still holds while the layers below are taken down.
    platform::ScopedVirtualClock clock;
    RecordingServices services;
    std::shared_ptr<platform::Layer> root = platform::Layer::make();
    std::shared_ptr<VUZLayer> table;
};
