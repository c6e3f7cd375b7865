#include "table/BoardUIView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Transaction.h"
#include "platform/ui/Touch.h"
#include "table/Card.h"
#include "table/CardGame.h"
#include "table/Deck.h"
#include "table/Game.h"
#include "table/Stack.h"
#include "table/TableServices.h"

// ---- Device classes ------------------------------------------------------------------------------

namespace {
const std::string& machine() {
    return platform::DeviceProfile::current().machine;
}
bool contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}
bool oneOf(const std::string& s, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return s == n; });
}

bool isBitLayer(const platform::Layer& l) {
    return dynamic_cast<const Bit*>(&l) != nullptr;
}
bool isBadgeLayer(const platform::Layer& l) {
    return dynamic_cast<const CustomBadge*>(&l) != nullptr;
}
bool isHolderLayer(const platform::Layer& l) {
    return dynamic_cast<const BitHolder*>(&l) != nullptr;
}
}  // namespace

bool IsLargePhone() {
    return oneOf(machine(), {"iPhone8,2", "iPhone9,2", "iPhone9,4", "iPhone10,2", "iPhone10,5"});
}

bool IsCompactPhone() {
    return oneOf(machine(), {"iPhone5,1", "iPhone5,2", "iPhone8,4", "iPhone5,3", "iPhone5,4", "iPhone6,1",
                             "iPhone6,2", "iPhone12,8", "iPhone14,6"});
}

bool IsNotchedPhone() {
    const std::string& m = machine();
    return (contains(m, "iPhone14") && !contains(m, "iPhone14,6")) ||
           (contains(m, "iPhone13") && !contains(m, "iPhone13,1")) ||
           (contains(m, "iPhone12") && !contains(m, "iPhone12,8")) || contains(m, "iPhone11") ||
           m == "iPhone10,3" || m == "iPhone10,6";
}

bool HasTallTopInset() {
    return TableServices::get().windowTopSafeAreaInset() > 24;
}

// ---- Game start and layout --------------------------------------------------------------------

void BoardUIView::startGameNamed(const std::string& name) {
    if (!GameRegistry::hasClass(name)) {
        VELMORA_ASSERT(false, "Unknown game '%s'", name.c_str());
        return;
    }
    dragBit_.reset();
    if (table_) {
        cleanTable();
        table_.reset();
    }
    retireGame();
    table_ = VUZLayer::make();
    gameBoardInset_ = {};
    getTableInsetsForGame(name);
    addTableLayer();
    auto game = GameRegistry::create(name);
    if (!game)
        return;
    game_ = game;
    game->initNewGameWithTable(table_);
    if (auto turn = game->currentTurn())
        turn->captureBoardState();
}

void BoardUIView::setGame(const std::shared_ptr<Game>& game, const std::string& name) {
    if (!GameRegistry::hasClass(name)) {
        VELMORA_ASSERT(false, "Unknown game '%s'", name.c_str());
        return;
    }
    game_.reset();
    if (table_) {
        table_->removeFromSuperlayer();
        table_.reset();
    }
    table_ = VUZLayer::make();
    gameBoardInset_ = {};
    getTableInsetsForGame(name);
    addTableLayer();
    if (!game)
        return;
    if (game->className().empty())
        game->setClassName(name);
    game->setUpOldGameWithTable(table_);
    game_ = game;
    if (auto turn = game->currentTurn())
        turn->captureBoardState();
}

void BoardUIView::addTableLayer() {
    // Under the views that lie over the table (the menus' surface, an alert, a question): a table
    // made while one of them is up must not cover it.
    for (const auto& sub : layer()->sublayers())
        for (const auto& view : subviews())
            if (view->layer() == sub) {
                layer()->insertSublayerBelow(table_, sub.get());
                return;
            }
    layer()->addSublayer(table_);
}

void BoardUIView::retireGame() {
    // The game leaving the table stops: its clock and its pending steps would otherwise run on
    // while anything keeps it alive (a pending check keeps a timed game ticking, and finishing).
    if (auto old = std::move(game_))
        old->stopGame();
}

bool BoardUIView::layOutRunningGame(const std::string& name) {
    if (!game_ || !table_ || !GameRegistry::hasClass(name))
        return false;
    getTableInsetsForGame(name);
    return game_->layOutTableAgain();
}

void BoardUIView::getTableInsetsForGame(const std::string& name) {
    double w = std::trunc(layer()->frame().width());
    double h = std::trunc(layer()->frame().height());
    bool portrait = h > w;
    auto& services = TableServices::get();
    double dx = 0;
    double dy = 0;
    platform::Rect tableFrame;
    int gameNumber = services.currentGameNumber();
    if (gameNumber == 71 || gameNumber == 72) {
        tableFrame = {0, 0, w, h};
    } else if (platform::DeviceProfile::current().isTablet()) {
        dy = portrait ? 64 : 0;
        tableFrame = {0, dy, w, h - dy};
    } else {
        if (portrait)
            dy = HasTallTopInset() ? 44 + 55 : 44;
        else
            dy = services.menuAtTop() ? 44 : 0;
        int scale = services.gameScale();
        dx = gameInsetForClass(name);
        if (portrait || scale <= 1) {
            tableFrame = {dx, dy, w - 2 * dx, h - dy};
        } else {
            dx += scale == 2 ? std::round(w * 0.05) : std::round(w * 0.1);
            double tableHeight = h - dy;
            if (static_cast<float>(tableHeight) > static_cast<float>(w - 2 * dx))
                dx = (w - tableHeight) * 0.5 - 1;
            tableFrame = {dx, dy, w - 2 * dx, tableHeight};
        }
    }
    if (table_) {
        platform::TransactionScope quiet(true);
        table_->setFrame(tableFrame);
    }
    gameBoardInset_ = {dx, dy};
    SetBoardHeight(h - dy);
}

double BoardUIView::gameInsetForClass(const std::string& name) const {
    double w = frame().width();
    double h = frame().height();
    if (h > w)
        return 0;
    if (auto prototype = GameRegistry::create(name); prototype && prototype->insetRequired())
        return std::round((w - 1.6 * h) * 0.5);
    if (IsNotchedPhone())
        return 50;
    if (IsLargePhone())
        return 10;
    return 0;
}

platform::Rect BoardUIView::gameBoardFrame() const {
    platform::Rect b = table_ ? table_->bounds() : platform::Rect{};
    double dx = 2 * gameBoardInset_.width;
    double dy = gameBoardInset_.height;
    return {b.x() + dx, b.y() + dy, b.width() - 2 * dx, b.height() - 2 * dy};
}

void BoardUIView::cleanTable() {
    // A piece held under a finger lies in the view's own layer, not the table's: it leaves with
    // the table rather than stay behind over the next one.
    if (dragBit_ && dragBit_->superlayer() == layer().get())
        DetachLayerInstantly(dragBit_);
    followed_.reset();
    dragBit_.reset();
    selectedBit_.reset();
    oldHolder_.reset();
    oldSuperlayer_.reset();
    dropTarget_.reset();
    // A card flying over this table lands nowhere now; its move is not reported.
    CancelCardFlight();
    if (!table_)
        return;
    // Collected without a fixed limit: a table with many decked cards is removed whole.
    std::vector<std::shared_ptr<platform::Layer>> removal;
    std::function<void(const std::shared_ptr<platform::Layer>&)> walk =
        [&](const std::shared_ptr<platform::Layer>& l) {
            for (auto& sub : std::vector<std::shared_ptr<platform::Layer>>(l->sublayers())) {
                if (auto deck = std::dynamic_pointer_cast<Deck>(sub)) {
                    auto top = deck->topCard();
                    for (auto& card : deck->cards()) {
                        if (card == top)
                            continue;
                        for (auto& cardSub : card->sublayers())
                            removal.push_back(cardSub);
                        removal.push_back(card);
                    }
                    removal.push_back(deck);
                } else {
                    walk(sub);
                }
            }
        };
    walk(table_);
    removal.push_back(table_);
    for (auto it = removal.rbegin(); it != removal.rend(); ++it) {
        (*it)->removeAllAnimations();
        (*it)->removeFromSuperlayer();
    }
}

void BoardUIView::reloadCardBacks() {
    if (!table_)
        return;
    SuspendImplicitAnimations();
    std::function<void(const std::shared_ptr<platform::Layer>&)> walk =
        [&](const std::shared_ptr<platform::Layer>& l) {
            for (auto& sub : l->sublayers()) {
                if (auto deck = std::dynamic_pointer_cast<Deck>(sub)) {
                    for (auto& card : deck->cards())
                        card->resetBackImage();
                } else if (auto stack = std::dynamic_pointer_cast<Stack>(sub)) {
                    for (auto& bit : stack->bits())
                        if (auto card = std::dynamic_pointer_cast<Card>(bit))
                            card->resetBackImage();
                } else {
                    walk(sub);
                }
            }
        };
    walk(table_);
    ResumeImplicitAnimations();
}

// ---- Hit testing ------------------------------------------------------------------------------

std::shared_ptr<platform::Layer> BoardUIView::hitTestPoint(platform::Point p, const LayerFilter& filter,
                                                           platform::Point* offset) {
    if (auto menu = TableServices::get().menuHitTest({p.x, p.y + gameBoardInset_.height}, filter, offset))
        return menu;
    if (!table_)
        return nullptr;
    auto hit = table_->hitTest(p);
    for (platform::Layer* l = hit.get(); l; l = l->superlayer()) {
        if (l == layer().get())
            break;
        if (!filter(*l) || l->isHidden())
            continue;
        auto found = l->sharedSelf();
        if (offset) {
            platform::Point pos = layer()->convertPointFromLayer(l->position(), l->superlayer());
            *offset = pos - p;
        }
        return found;
    }
    return nullptr;
}

// ---- Touches ------------------------------------------------------------------------------------

std::shared_ptr<platform::Touch> BoardUIView::followedTouch(const platform::TouchSet& touches) const {
    auto followed = followed_.lock();
    for (auto& t : touches)
        if (t == followed)
            return t;
    return nullptr;
}

void BoardUIView::touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent& event) {
    // One finger at a time: a touch that comes while a piece is held, or together with
    // others, is ignored.
    if (dragBit_ || touches.size() != 1 || event.allTouches().size() != 1)
        return;
    followed_ = touches.front();
    beginAt(touches.front()->locationInView(this), true);
}

void BoardUIView::touchesMoved(const platform::TouchSet& touches, const platform::TouchEvent&) {
    if (auto touch = followedTouch(touches))
        moveTo(touch->locationInView(this));
}

void BoardUIView::touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent&) {
    auto touch = followedTouch(touches);
    if (!touch)
        return;
    followed_.reset();
    endAt(touch->locationInView(this));
}

void BoardUIView::touchesCancelled(const platform::TouchSet& touches, const platform::TouchEvent&) {
    if (!followedTouch(touches))
        return;
    followed_.reset();
    dropEverything();
}

void BoardUIView::beginAt(platform::Point p, bool fingerDown) {
    // Where the finger went down stays the touch's start: a tap, the drag threshold and the let-go
    // radius are judged from there, not from where a slide reached a piece.
    if (fingerDown) {
        dragStartPos_ = p;
        touchSpent_ = false;
    }
    dragBit_ = std::dynamic_pointer_cast<Bit>(hitTestPoint(p, isBitLayer, &dragOffset_));
    if (auto menuBit = std::dynamic_pointer_cast<MenuBit>(dragBit_)) {
        TableServices::get().featureMenuBit(menuBit);
        return;
    }
    if (!dragBit_) {
        if (auto badge = hitTestPoint(p, isBadgeLayer, &dragOffset_)) {
            if (auto deck = dynamic_cast<Deck*>(badge->superlayer()))
                dragBit_ = deck->topCard();
        }
    }
    if (!game_) {
        dragBit_.reset();
        return;
    }
    if (!dragBit_) {
        // A finger sliding over an empty place asks nothing of it: only where it went down does
        // a touch act on a holder (a redeal, a two-tap move).
        if (!fingerDown)
            return;
        auto holder = std::dynamic_pointer_cast<BitHolder>(hitTestPoint(p, isHolderLayer, nullptr));
        if (!holder)
            return;
        if (game_->actionForEmptyHolder(holder)) {
            touchSpent_ = true;
            return;
        }
        if (selectedBit_) {
            auto from = selectedBit_->holder();
            if (game_->canBitMoveFromTo(selectedBit_, from, holder)) {
                twoTapMove(selectedBit_, from, holder);
                touchSpent_ = true;
            }
        }
        return;
    }
    // A piece reached by sliding onto it is a drag from the start: the finger never tapped it.
    dragMoved_ = !fingerDown;
    dropTarget_.reset();
    oldHolder_ = dragBit_->holder();
    if (oldHolder_) {
        auto piece = oldHolder_->canDragBit(dragBit_);
        if (!piece) {
            // A refused pick-up leaves the finger holding nothing for the rest of the touch: a
            // slide on must not pick up (and a short way tap) the card it reaches.
            oldHolder_.reset();
            dragBit_.reset();
            touchSpent_ = true;
            return;
        }
        dragBit_ = piece;
        if (!game_->canBitMoveFrom(dragBit_, oldHolder_)) {
            oldHolder_->cancelDragBit(dragBit_);
            dragBit_.reset();
            if (auto stack = std::dynamic_pointer_cast<Stack>(oldHolder_)) {
                // The touched card may not move: offer the pile's first card that can.
                auto movable = game_->isThereAMove(nullptr);
                for (auto& bit : std::vector<std::shared_ptr<Bit>>(stack->bits())) {
                    auto card = std::dynamic_pointer_cast<Card>(bit);
                    if (!card || !card->faceUp() ||
                        std::find(movable.begin(), movable.end(), bit) == movable.end())
                        continue;
                    auto candidate = stack->canDragBit(bit);
                    if (!candidate)
                        continue;
                    if (game_->canBitMoveFrom(candidate, stack)) {
                        dragBit_ = candidate;
                        break;
                    }
                    stack->cancelDragBit(candidate);
                }
            }
            if (!dragBit_) {
                oldHolder_.reset();
                touchSpent_ = true;
                return;
            }
        }
    }
    platform::Layer* super = dragBit_->superlayer();
    oldSuperlayer_ = super ? super->sharedSelf() : nullptr;
    oldLayerIndex_ = super ? super->indexOfSublayer(dragBit_.get()) : -1;
    oldPos_ = dragBit_->position();
    ReparentLayerInPlace(dragBit_, layer(), -1);
    dragBit_->setPickedUp(true);
}

void BoardUIView::moveTo(platform::Point p) {
    if (touchSpent_)
        return;
    if (std::dynamic_pointer_cast<MenuBit>(dragBit_)) {
        auto hit = hitTestPoint(p, isBitLayer, nullptr);
        if (auto other = std::dynamic_pointer_cast<MenuBit>(hit)) {
            if (other != dragBit_) {
                dragBit_ = other;
                TableServices::get().featureMenuBit(other);
            }
        } else if (!hit) {
            dragBit_.reset();
        }
        return;
    }
    if (dragBit_) {
        if (std::abs(p.x - dragStartPos_.x) >= kDragThreshold ||
            std::abs(p.y - dragStartPos_.y) >= kDragThreshold)
            dragMoved_ = true;
        platform::Point target = p + dragOffset_;
        if (platform::Layer* super = dragBit_->superlayer())
            target = super->convertPointFromLayer(target, layer().get());
        SuspendImplicitAnimations();
        dragBit_->setPosition(target);
        ResumeImplicitAnimations();
        // One walk serves the step's hit tests and the frame that shows it (while nothing else
        // changes): the walk the hit tests take is kept alive for the frame.
        stepWalk_ = platform::LayerWalk::of(*layer()->rootLayer(), platform::RunLoop::main().now());
        findDropTarget(p);
        return;
    }
    auto hit = hitTestPoint(p, isBitLayer, nullptr);
    if (auto menuBit = std::dynamic_pointer_cast<MenuBit>(hit)) {
        dragBit_ = menuBit;
        TableServices::get().featureMenuBit(menuBit);
    } else {
        beginAt(p, false);
    }
}

void BoardUIView::findDropTarget(platform::Point p) {
    // A finger back where it went down takes the piece nowhere, whatever lies under it by then:
    // the table may have moved under a piece held (a relayout's glide brings another pile there).
    const bool backWhereItBegan = std::hypot(p.x - dragStartPos_.x, p.y - dragStartPos_.y) < kLetGoRadius;
    auto candidate = backWhereItBegan
                         ? nullptr
                         : std::dynamic_pointer_cast<BitHolder>(hitTestPoint(p, isHolderLayer, nullptr));
    // A piece is never dropped back where it came from.
    if (candidate == oldHolder_)
        candidate.reset();
    if (candidate != dropTarget_ && dropTarget_) {
        dropTarget_->willNotDropBit(dragBit_);
        dropTarget_->setHighlighted(false);
        dropTarget_.reset();
    }
    if (!candidate || !game_)
        return;
    platform::Point at = candidate->convertPointFromLayer(dragBit_->position(), dragBit_->superlayer());
    // A target already lit stays so untouched: lighting it again would change the tree, and the
    // frame would walk it again.
    if (candidate != dropTarget_ && candidate->canDropBitAtPoint(dragBit_, at) &&
        game_->canBitMoveFromTo(dragBit_, oldHolder_, candidate)) {
        dropTarget_ = candidate;
        dropTarget_->setHighlighted(true);
    }
}

void BoardUIView::putBack(const std::shared_ptr<Bit>& bit) {
    if (oldSuperlayer_)
        ReparentLayerInPlace(bit, oldSuperlayer_, oldLayerIndex_);
}

void BoardUIView::endAt(platform::Point p) {
    stepWalk_.reset();
    if (!dragBit_) {
        clearSelection();
        return;
    }
    if (auto menuBit = std::dynamic_pointer_cast<MenuBit>(dragBit_)) {
        dropTarget_.reset();
        dragBit_.reset();
        clearSelection();
        TableServices::get().respondToMenuBit(menuBit);
        return;
    }
    auto piece = dragBit_;
    // A finger that has come to another holder which takes the piece drops it there, however short
    // its way: neighbouring small piles lie closer than the drag threshold.
    if (!dragMoved_ && !dropTarget_) {
        if (dropTarget_)
            dropTarget_->setHighlighted(false);
        piece->setPickedUp(false);
        piece->setSelected(false);
        putBack(piece);
        if (auto run = std::dynamic_pointer_cast<DraggedStack>(piece)) {
            dropTarget_.reset();
            dragBit_.reset();
            if (game_ && game_->clickedBit(run))
                clearSelection();
            else if (oldHolder_)
                oldHolder_->cancelDragBit(run);
            oldHolder_.reset();
            return;
        }
        std::shared_ptr<Bit> tapped = piece;
        if (oldHolder_)
            oldHolder_->cancelDragBit(piece);
        if (oldHolder_ && selectedBit_ && game_) {
            auto from = selectedBit_->holder();
            auto to = piece->holder();
            if (game_->canBitMoveFromTo(selectedBit_, from, to)) {
                twoTapMove(selectedBit_, from, to);
                tapped.reset();
            } else {
                clearSelection();
            }
        }
        dropTarget_.reset();
        dragBit_.reset();
        oldHolder_.reset();
        checkFoo(tapped);
        return;
    }
    moveTo(p);
    if (dropTarget_)
        dropTarget_->setHighlighted(false);
    piece->setPickedUp(false);
    auto target = dropTarget_;
    if (target) {
        platform::Point at = target->convertPointFromLayer(piece->position(), piece->superlayer());
        if (target->dropBitAtPoint(piece, at)) {
            auto source = oldHolder_;
            dropTarget_.reset();
            dragBit_.reset();
            oldHolder_.reset();
            if (source)
                source->draggedBitTo(piece, target);
            clearSelection();
            if (game_)
                game_->bitMovedFromTo(piece, source, target);
            return;
        }
        target->willNotDropBit(piece);
    }
    // Refused: the piece glides back to where it was picked up.
    putBack(piece);
    piece->setPosition(oldPos_);
    if (oldHolder_)
        oldHolder_->cancelDragBit(piece);
    dropTarget_.reset();
    dragBit_.reset();
    oldHolder_.reset();
    clearSelection();
}

void BoardUIView::checkFoo(const std::shared_ptr<Bit>& bit) {
    if (!game_)
        return;
    if (game_->clickedBit(bit))
        return;
    if (selectedBit_) {
        clearSelection();
        return;
    }
    if (std::dynamic_pointer_cast<Card>(bit) && game_->canBitMoveFrom(bit, bit->holder())) {
        selectedBit_ = bit;
        bit->setSelected(true);
    }
}

void BoardUIView::clearSelection() {
    if (!selectedBit_)
        return;
    selectedBit_->setSelected(false);
    selectedBit_.reset();
}

void BoardUIView::twoTapMove(std::shared_ptr<Bit> bit, std::shared_ptr<BitHolder> from,
                             std::shared_ptr<BitHolder> to) {
    selectedBit_.reset();
    dropTarget_.reset();
    dragBit_.reset();
    oldHolder_.reset();
    bit->setSelected(false);
    if (from)
        from->draggedBitTo(bit, to);
    if (!game_)
        return;
    // The flight reports to the game that started it, and only once the card has landed.
    std::weak_ptr<Game> starter = game_;
    game_->animateAndPlace(bit, from, to, [starter, bit, from, to](bool finished) {
        auto game = starter.lock();
        if (game && finished)
            game->bitMovedFromTo(bit, from, to);
    });
}

void BoardUIView::dropEverything() {
    stepWalk_.reset();
    if (!dragBit_)
        return;
    if (!std::dynamic_pointer_cast<MenuBit>(dragBit_)) {
        if (dropTarget_)
            dropTarget_->setHighlighted(false);
        dragBit_->setPickedUp(false);
        putBack(dragBit_);
        // Back at the place it was picked up from, as a refused drop puts it.
        if (oldSuperlayer_)
            dragBit_->setPosition(oldPos_);
        if (oldHolder_)
            oldHolder_->cancelDragBit(dragBit_);
    }
    clearSelection();
    dropTarget_.reset();
    dragBit_.reset();
    oldHolder_.reset();
}

void BoardUIView::cancelTouches() {
    followed_.reset();
    dropEverything();
}

void BoardUIView::checkForDragBit(const Bit* bit) {
    if (!bit || dragBit_.get() != bit)
        return;
    dropTarget_.reset();
    dragBit_.reset();
    oldHolder_.reset();
}
