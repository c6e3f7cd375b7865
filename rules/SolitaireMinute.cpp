#include "rules/SolitaireMinute.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "rules/BoardFit.h"
#include "rules/CardSlots.h"
#include "rules/SolitaireRules.h"
#include "table/VUZAudioController.h"
#include "table/VUZLayer.h"

// ---- Level services -----------------------------------------------------------------------------

namespace {
LevelServices gDefaultLevelServices;
LevelServices* gLevelServices = nullptr;
// Clock ticks counted for the whole process (not per game), so the once-a-second work keeps
// its phase across games.
unsigned gClockTicks = 0;
}  // namespace

int LevelServices::onLevel() {
    if (level_ < 1)
        level_ = 1;
    return level_;
}

void LevelServices::resetGameToLevel(int level) {
    level_ = level;
}

LevelServices& LevelServices::get() {
    return gLevelServices ? *gLevelServices : gDefaultLevelServices;
}

void LevelServices::install(LevelServices* services) {
    gLevelServices = services;
    if (!services)
        gDefaultLevelServices.level_ = 1;
}

// ---- Set-up ---------------------------------------------------------------------------------

SolitaireMinute::~SolitaireMinute() = default;

void SolitaireMinute::resetClockTicks() {
    gClockTicks = 0;
}

namespace {
// Where a level piece centred at `centre` of the level's design space lies on a table W by H.
platform::Point pieceAt(platform::Point centre, double W, double H) {
    float sx = static_cast<float>(W / 1024);
    float x = std::floor(static_cast<float>(centre.x) * sx);
    float y;
    if (IsBoardPortrait())
        y = std::floor(static_cast<float>(centre.y) * static_cast<float>(H / 1378));
    else
        y = std::floor(static_cast<float>(centre.y - 96) * static_cast<float>(H / 768));
    return {x, y};
}
}  // namespace

void SolitaireMinute::setUpBoard() {
    onLevel_ = 1;
    if (dynamic_cast<SolitaireMinuteProgression*>(this))
        onLevel_ = std::clamp(layoutLevel_ ? layoutLevel_ : LevelServices::get().onLevel(), 1, kMaxLevel);
    layoutLevel_ = onLevel_;
    extraKeys_ = onLevel_ > 4;
    lowerKeys_ = onLevel_ > 9;
    const int piles = extraKeys_ ? 4 : 3;

    std::string error;
    std::string name = LevelFile::resourceName(onLevel_);
    std::optional<LevelFile> level;
    if (auto path = platform::Paths::shared().existingResource(name, "xml"))
        level = LevelFile::load(*path, &error);
    else
        error = "no such resource";
    // Only the key list this level draws from must offer three different pieces.
    if (level && !level->keysFit(lowerKeys_)) {
        error = "the key list in use has fewer than three pieces";
        level.reset();
    }

    // The row of the stock, discard piles and wild card stands on the bottom of the board, above
    // the menu bar. Where the level's lowest pieces would reach down to it (a phone's board is
    // wider for its height than the levels' design), the columns narrow as the landscape
    // allowance narrows them, until the row lies clear below the pieces.
    const double W = table_ ? table_->bounds().width() : 0, H = table_ ? table_->bounds().height() : 0;
    const double columns = 10;
    auto rowClear = [&](double e) {
        const BoardUnits b = boardUnits(W, columns + e);
        const double a = b.a, w = b.w, h = b.h;
        const double y0 = clearOfBar(std::floor(BoardHeight() - h) - (IsBoardPortrait() ? h : 0), h);
        const double x0 = std::floor(W / 2) - 1.5 * a;
        const double left = (onLevel_ > 14 ? x0 - 1.5 * a : x0) - w / 2, right = x0 + piles * a + w / 2;
        for (const auto& piece : level ? level->pieces : std::vector<LevelPiece>{}) {
            const auto p = pieceAt(piece.centre(), W, H);
            const double halfW = (piece.rotated() ? h : w) / 2, halfH = (piece.rotated() ? w : h) / 2;
            if (p.x + halfW > left && p.x - halfW < right && p.y + halfH > y0 - h / 2)
                return false;
        }
        return true;
    };
    double e = 0;
    while (e < 10 && !rowClear(e))
        e += 0.25;

    auto l = beginLayout(columns + e, e);
    const double a = l.a;
    double y0 = std::floor(l.BH - l.h);
    if (IsBoardPortrait())
        y0 -= l.h;
    y0 = clearOfBar(y0, l.h);
    double x0 = std::floor(l.W / 2) - 1.5 * a;

    deck_ = Deck::makeWithCards(PlayingCard::cardClass(), 1);
    deck_->shuffle();
    deck_->setPosition({x0, y0});
    setHolderImage(deck_, "felt_0.png");
    deck_->setTag(HolderTagStock);
    deck_->setGameTag(99);
    table_->addSublayer(deck_);

    sink_ = {};
    for (int i = 0; i < piles; ++i) {
        auto pile = makeDeckAt({x0 + (i + 1) * a, y0}, HolderTagWaste);
        pile->setGameTag(99);
        setHolderImage(pile, i == 0 ? "felt_02.png" : "lock.png");
        sink_[static_cast<size_t>(i)] = pile;
    }
    wildCard_.reset();
    playedWild_ = 0;
    if (onLevel_ > 14) {
        wildCard_ = makeDeckAt({x0 - 1.5 * a, y0}, HolderTagReserve);
        wildCard_->setGameTag(99);
        auto wild = PlayingCard::make(Card::kWildSerial);
        wildCard_->addCard(wild);
        wild->setFaceUpPretty(true);
    }

    keyHighs_.clear();
    keyDowns_.clear();
    pyramid_ = {};
    rotated_ = {};
    numCards_ = 0;
    levelLoaded_ = false;
    if (level) {
        if (!level->parseError.empty())
            platform::logLine("rules", "Error on XML Parse: %s", level->parseError.c_str());
        for (const auto& piece : level->pieces) {
            const auto p = pieceAt(piece.centre(), l.W, l.H);
            addPieceAtPosition(piece.number, piece.rotated(), p.x, p.y);
        }
        keyHighs_ = level->keyHighs;
        keyDowns_ = level->keyDowns;
        levelLoaded_ = numCards_ > 0;
    } else {
        platform::logLine("rules", "level %d (%s.xml) refused: %s", onLevel_, name.c_str(), error.c_str());
    }
    setupAttack();
    setDeckIsDead(false);
    // Without its level file there is nothing to play, and nothing to win.
    if (!levelLoaded_)
        gameOver_ = true;
}

void SolitaireMinute::prepareLayoutTwin(CardGame& twin) const {
    if (auto* minute = dynamic_cast<SolitaireMinute*>(&twin))
        minute->layoutLevel_ = layoutLevel_;
}

void SolitaireMinute::addPieceAtPosition(int index, bool rotate, double x, double y) {
    if (index < 0 || index >= kMaxPieces)
        return;
    auto piece = makeDeckAt({x, y}, HolderTagTableau);
    if (rotate)
        piece->setValueForKeyPath("transform.rotation", M_PI / 2);
    if (auto card = deck_->removeTopCard()) {
        card->setFaceUp(true);
        piece->addCard(card);
    }
    piece->setGameTag(index);
    // A second piece of a number stands for it from now on; the first stays where it lies.
    pyramid_[static_cast<size_t>(index)] = piece;
    rotated_[static_cast<size_t>(index)] = rotate;
    numCards_ = std::max(numCards_, index + 1);
}

void SolitaireMinute::setupAttack() {
    const auto& keys = lowerKeys_ ? keyDowns_ : keyHighs_;
    if (!keys.empty()) {
        int n = static_cast<int>(keys.size());
        int i0 = RandomIntBetween(0, n - 1), i1 = RandomIntBetween(0, n - 1), i2 = RandomIntBetween(0, n - 1);
        for (int tries = 0; tries < 10 && (i0 == i1 || i1 == i2 || i0 == i2); ++tries) {
            i0 = RandomIntBetween(0, n - 1);
            i1 = RandomIntBetween(0, n - 1);
        }
        if (i0 == i1 || i1 == i2 || i0 == i2) {
            i0 = 0;
            i1 = 1;
            i2 = 2;
        }
        // Lists are checked when read (none or at least three entries), so 0..2 exist. A layout
        // twin's keys are those of the board it is dealt next: its own deal draws none.
        auto mark = [&](int i) {
            if (i < 0 || i >= n || isLayoutTwin())
                return;
            int p = keys[static_cast<size_t>(i)];
            if (p < 0 || p >= numCards_)
                return;
            if (auto card = playingCardOf(topPlayingCard(pyramid_[static_cast<size_t>(p)])))
                card->makeKeyCard();
        };
        mark(i0);
        mark(i1);
        if (extraKeys_)
            mark(i2);
    }
    if (auto card = deck_->removeTopCard()) {
        card->setFaceUp(true);
        sink_[0]->addCard(card);
    }
    multiply_ = 1;
    numSinks_ = 1;
    gameOver_ = false;
    won_ = false;
    lost_ = false;
    startCountdownFrom(dynamic_cast<SolitaireMinuteTwo*>(this) ? 120 : 60);
    toggleTimer();
}

// ---- Clock --------------------------------------------------------------------------------------

void SolitaireMinute::startCountdownFrom(int seconds) {
    double W = table_ ? table_->bounds().width() : 0;
    float scale = platform::DeviceProfile::current().isTablet() ? 1.0f : 0.5f;
    // The clock, a disc, stands in the top right corner. Where a level's pieces reach up into it
    // (an upright phone lays them out taller), it moves up as far as it must to clear them, as
    // the stock row moves to clear the bar, but not off the board.
    const double half = 64.0 * scale;
    platform::Point centre{static_cast<double>(static_cast<int>(W) - 72), 66};
    auto covered = [&]() -> const Deck* {
        for (const auto& piece : pyramid_) {
            if (!piece)
                continue;
            const platform::Rect r = piece->frame();
            const double dx = centre.x - std::clamp(centre.x, r.minX(), r.maxX());
            const double dy = centre.y - std::clamp(centre.y, r.minY(), r.maxY());
            if (dx * dx + dy * dy < half * half)
                return piece.get();
        }
        return nullptr;
    };
    while (const Deck* piece = covered()) {
        const double above = std::floor(piece->frame().minY() - half - 2);
        if (above < half) {
            centre.y = std::min(centre.y, half);
            break;
        }
        centre.y = above;
    }
    startTimer(seconds, centre, scale);
}

// Every 30th tick (once a second, paused or not): the clock's sounds, then the dead-end test.
void SolitaireMinute::timerTick() {
    SolitaireGame::timerTick();
    bool second = gClockTicks % 30 == 0;
    ++gClockTicks;
    // A finished game has no clock to hear and nothing left to test.
    if (!second || gameOver_)
        return;
    int left = timeBonus();
    if (left <= 9)
        playSFX("Heartbeat", 0);
    else if (!paused())
        playSFX(left % 2 ? "ClockTick" : "ClockTock", 0);
    std::weak_ptr<Game> weakSelf = weak_from_this();
    platform::RunLoop::main().dispatchAsync([weakSelf] {
        if (auto self = std::static_pointer_cast<SolitaireMinute>(weakSelf.lock()))
            self->checkForEndGame();
    });
}

void SolitaireMinute::startClockIfPaused() {
    if (paused() && !gameOver_) {
        toggleTimer();
        playSFX("Fish Jump", 0);
    }
}

void SolitaireMinute::secondTimer() {
    int before = timeSinceLastMove_++;
    // A finished game has nothing left to hint.
    if (before >= 10 && !gameOver_) {
        playerHint();
        timeSinceLastMove_ = 6;
    }
}

void SolitaireMinute::endTurn() {
    SolitaireGame::endTurn();
    timeSinceLastMove_ = 0;
}

// ---- Rules --------------------------------------------------------------------------------------

bool SolitaireMinute::isOpenSink(const std::shared_ptr<BitHolder>& holder) const {
    for (int i = 0; i < numSinks_ && i < 4; ++i)
        if (holder && sink_[static_cast<size_t>(i)] == holder)
            return true;
    return false;
}

platform::Rect SolitaireMinute::pieceFrame(int index) const {
    const auto& piece = pyramid_[static_cast<size_t>(index)];
    auto size = Card::cardSize();
    double w = rotated_[static_cast<size_t>(index)] ? size.height : size.width;
    double h = rotated_[static_cast<size_t>(index)] ? size.width : size.height;
    return {piece->position().x - w / 2, piece->position().y - h / 2, w, h};
}

bool SolitaireMinute::canBitMoveFrom(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>& src) {
    if (cardMoveAnimating() || gameOver_)
        return false;
    auto deck = deckOf(src);
    if (!deck || deck->tag() == HolderTagWaste)
        return false;
    if (deck->gameTag() == 99)
        return true;
    auto index = deck->gameTag();
    if (index < 0 || index >= numCards_ || pyramid_[static_cast<size_t>(index)] != deck)
        return false;
    auto frame = pieceFrame(static_cast<int>(index));
    for (int later = static_cast<int>(index) + 1; later < numCards_; ++later) {
        if (cardCount(pyramid_[static_cast<size_t>(later)]) > 0 && RectsOverlap(frame, pieceFrame(later)))
            return false;
    }
    return true;
}

bool SolitaireMinute::fitsPile(const PlayingCard& card, const std::shared_ptr<Deck>& pile) const {
    auto top = topPlayingCard(pile);
    if (!top)
        return false;
    int t = top->rank(), m = card.rank();
    if (t == Card::kWildSerial || m == Card::kWildSerial)
        return true;
    if ((t == 13 && m == 1) || (t == 1 && m == 13))
        return allowTurnAroundCorner();
    return t - m == 1 || t - m == -1;
}

bool SolitaireMinute::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                       const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || gameOver_ || !dst || src == deck_ || dst == deck_)
        return false;
    if (!isOpenSink(dst) || isRun(bit))
        return false;
    auto card = playingCard(bit);
    return card && fitsPile(*card, std::static_pointer_cast<Deck>(dst));
}

bool SolitaireMinute::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || gameOver_)
        return false;
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto src = deckOf(card->holder());
    if (!src)
        return false;
    if (src == deck_) {
        for (int i = 0; i < numSinks_ && i < 4; ++i) {
            auto top = deck_->removeTopCard();
            if (!top)
                break;
            sink_[static_cast<size_t>(i)]->addCard(top);
            top->setFaceUpPretty(true);
            multiply_ = 1;
        }
        deckDeal();
        endTurn();
        startClockIfPaused();
        checkForEndGame();
        return true;
    }
    if (src->tag() == HolderTagWaste)
        return false;
    if (src == wildCard_) {
        auto wild = wildCard_->removeTopCard();
        if (!wild)
            return false;
        sink_[0]->addCard(wild);
        wild->setFaceUpPretty(true);
        bitMovedFromTo(wild, wildCard_, sink_[0]);
        return false;
    }
    if (!canBitMoveFrom(card, src))
        return false;
    for (int i = 0; i < numSinks_ && i < 4; ++i) {
        auto& pile = sink_[static_cast<size_t>(i)];
        if (!canBitMoveFromTo(card, src, pile))
            continue;
        playCard(card, src, pile);
        return true;
    }
    return false;
}

void SolitaireMinute::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                     const std::shared_ptr<BitHolder>& dst) {
    if (IsSlotHolder(src) && cardCount(src) == 0)
        src->setHidden(true);
    startClockIfPaused();
    auto card = playingCard(bit);
    if (card && card->keyCard())
        unlockKey();
    SolitaireGame::bitMovedFromTo(bit, src, dst);  // ends the turn, which resets the idle count
    multiply_ = multiply_ > 1000 ? 2000 : multiply_ * 2;
    playSFX("Star" + std::to_string(onStar_), 0);
    onStar_ = (onStar_ + 1) % 10;
    checkForEndGame();
}

void SolitaireMinute::scoreMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                       const std::shared_ptr<BitHolder>& dst) {
    SolitaireGame::scoreMovedFromTo(bit, src, dst);
    auto card = playingCard(bit);
    if (card && card->rank() == Card::kWildSerial)
        playedWild_ = 1;
}

void SolitaireMinute::unlockKey() {
    if (numSinks_ > 3)
        return;
    auto& pile = sink_[static_cast<size_t>(numSinks_)];
    // A level with three piles has no fourth to open.
    if (!pile)
        return;
    setHolderImage(pile, "felt_02.png");
    if (auto top = deck_->removeTopCard()) {
        pile->addCard(top);
        top->setFaceUpPretty(true);
    }
    ++numSinks_;
    playSFX("Clink", 0);
}

// ---- End of the game ------------------------------------------------------------------------------

void SolitaireMinute::checkForEndGame() {
    if (cardMoveAnimating() || gameOver_ || timeBonus() < 6)
        return;
    int code = kNoMove;
    isThereAMove(&code);
    if (code != kNoMove)
        return;
    std::weak_ptr<Game> weakSelf = weak_from_this();
    platform::RunLoop::main().perform(shared_from_this(), "doubleCheckEndGame", nullptr, 1.0, [weakSelf] {
        if (auto self = std::static_pointer_cast<SolitaireMinute>(weakSelf.lock()))
            self->doubleCheckEndGame();
    });
}

void SolitaireMinute::doubleCheckEndGame() {
    if (cardMoveAnimating() || gameOver_ || timeBonus() < 6)
        return;
    int code = kNoMove;
    isThereAMove(&code);
    if (code == kNoMove)
        timerFinished();
}

std::vector<std::shared_ptr<Bit>> SolitaireMinute::isThereAMove(int* resultCode) {
    auto answer = [&](int code) {
        if (resultCode)
            *resultCode = code;
    };
    if (gameOver_) {
        answer(kNoMove);
        return {};
    }
    if (cardMoveAnimating()) {
        answer(kRealMove);
        return {};
    }
    int counted = cardCount(deck_);
    for (auto& pile : sink_)
        counted += cardCount(pile);
    std::vector<std::shared_ptr<Bit>> list;
    for (int i = 0; i < numCards_; ++i) {
        auto& piece = pyramid_[static_cast<size_t>(i)];
        counted += cardCount(piece);
        auto card = topPlayingCard(piece);
        if (!card || !canBitMoveFrom(card, piece))
            continue;
        for (int s = 0; s < numSinks_ && s < 4; ++s)
            if (canBitMoveFromTo(card, piece, sink_[static_cast<size_t>(s)]))
                list.push_back(card);
    }
    if (!list.empty()) {
        answer(kWeakMove);
        return list;
    }
    if (counted >= 52 + playedWild_)
        answer(cardCount(deck_) > 0 ? kRealMove : kNoMove);
    else
        answer(kRealMove);
    return {};
}

std::shared_ptr<Player> SolitaireMinute::checkForWinner() {
    if (gameOver_)
        return won_ ? currentPlayer() : nullptr;
    // A level that never loaded has no pieces, which must not read as all of them played.
    if (!levelLoaded_)
        return nullptr;
    int sum = cardCount(deck_);
    for (int i = 0; i < numSinks_ && i < 4; ++i)
        sum += cardCount(sink_[static_cast<size_t>(i)]);
    if (sum < 52 + playedWild_)
        return nullptr;
    gameOver_ = true;
    won_ = true;
    stopTimer();
    if (dynamic_cast<SolitaireMinuteProgression*>(this) && onLevel_ < kMaxLevel) {
        ++onLevel_;
        LevelServices::get().resetGameToLevel(onLevel_);
    }
    return currentPlayer();
}

void SolitaireMinute::timerFinished() {
    if (gameOver_)
        return;
    stopTimer();
    gameOver_ = true;
    lost_ = true;
    playSFX("OutOfTime", 0);
    playSFX("Crowd Lose", 0.25f);
    // The cards fly off the table as copies: the real ones stay in their (hidden) pieces, so the
    // board-state string still holds every card (a copy of the game, a restore).
    thrown_.clear();
    for (int i = 0; i < numCards_; ++i) {
        auto& piece = pyramid_[static_cast<size_t>(i)];
        auto card = topPlayingCard(piece);
        if (!card || !table_)
            continue;
        auto copy = PlayingCard::make(card->serialNumber(),
                                      table_->convertPointFromLayer(card->position(), piece.get()));
        copy->setFaceUp(true);
        table_->addSublayer(copy);
        throwCard(copy);
        const auto size = table_->bounds().size;
        const auto at = copy->position();
        const auto turned = copy->valueForKeyPath("transform.rotation");
        const auto* angle = std::get_if<double>(&turned);
        thrown_.push_back({card->serialNumber(), size.width > 0 ? at.x / size.width : 0,
                           size.height > 0 ? at.y / size.height : 0, angle ? *angle : 0, copy});
    }
    hideHolders();
    setDeckIsDead(true);
    LevelServices::get().loseGame();
}

void SolitaireMinute::hideHolders() {
    // A number whose Sprite came without a Position has no piece.
    for (int i = 0; i < numCards_; ++i)
        if (pyramid_[static_cast<size_t>(i)])
            pyramid_[static_cast<size_t>(i)]->setHidden(true);
    for (auto& holder : {deck_, sink_[0], sink_[1], sink_[2], sink_[3], wildCard_})
        if (holder)
            holder->setHidden(true);
}

void SolitaireMinute::layThrownCards() {
    if (!table_)
        return;
    const auto size = table_->bounds().size;
    for (auto& thrown : thrown_) {
        // Made afresh at this table's card size, in the old card's place among the table's
        // layers (a card's face is drawn for the size it is made at). A throw under way ends
        // where it was going.
        auto card = PlayingCard::make(thrown.serial, {thrown.across * size.width, thrown.down * size.height});
        card->setFaceUp(true);
        card->setTakesTouches(false);
        card->setValueForKeyPath("transform.rotation", thrown.angle);
        if (thrown.layer && thrown.layer->superlayer() == table_.get()) {
            table_->insertSublayerAbove(card, thrown.layer.get());
            thrown.layer->removeFromSuperlayer();
        } else {
            table_->addSublayer(card);
        }
        thrown.layer = card;
    }
}

void SolitaireMinute::didLayOutTableAgain(const CardGame& twin) {
    SolitaireGame::didLayOutTableAgain(twin);
    layThrownCards();
}

void SolitaireMinute::undoActionFinished() {
    multiply_ = std::max(1, multiply_ / 2);
    // The discard piles open are those up to the last with cards (a key card opens the next pile
    // with the stock's top card): read from the board, so an undo locks what it took back and a
    // restored game (a relaunch) opens what its key cards had opened.
    int open = 1;
    for (int i = 1; i < 4; ++i)
        if (sink_[static_cast<size_t>(i)] && cardCount(sink_[static_cast<size_t>(i)]) > 0)
            open = i + 1;
    if (open != numSinks_) {
        numSinks_ = open;
        for (int i = 1; i < 4; ++i)
            setHolderImage(sink_[static_cast<size_t>(i)], i < numSinks_ ? "felt_02.png" : "lock.png");
    }
    for (int i = 0; i < numCards_; ++i)
        if (const auto& piece = pyramid_[static_cast<size_t>(i)])
            piece->setHidden(cardCount(piece) == 0);
    // The wild card counts as played exactly while it lies on a discard pile: an undo that
    // takes it back must not leave the win test waiting for a card that is not there.
    playedWild_ = 0;
    for (auto& pile : sink_)
        if (pile)
            for (auto& card : pile->cards())
                if (card->serialNumber() == Card::kWildSerial)
                    playedWild_ = 1;
    // A lost game stays over and shows its loss: the thrown cards are the table's cards now, so
    // the holders a restore has filled again stay hidden (no card shows twice), and moves stay
    // refused.
    if (lost_)
        hideHolders();
}

void registerSolitaireMinuteFamily() {
    addSolitaireGame<SolitaireMinute>(80, "SolitaireMinute", "Solitaire Minute");
    addSolitaireGame<SolitaireMinuteTwo>(81, "SolitaireMinuteTwo", "Solitaire Minute Two");
    addSolitaireGame<SolitaireMinuteProgression>(82, "SolitaireMinuteProgression", "Solitaire Minute Levels");
}
