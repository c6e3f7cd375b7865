/*
 * Fans a pile of cards and fits the fan to the part of the board the player can see.
 * positionForIndex turns a card's index and a Fan of multipliers into a point, and fittingFan
 * probes it to solve for the multipliers that fit. shrinkStack stores those in stackMul_, downMul_
 * and revealedMul_ and moves the cards. Adding or removing a single card changes bits_ at once and
 * leaves the refit to one delayed pass. Dragging from the middle of a pile moves the run of cards
 * into a DraggedStack layer, which addBit unpacks again on a drop or a cancelled drag.
 */
#include "table/Stack.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Transaction.h"
#include "table/Card.h"
#include "table/TableServices.h"
#include "table/VUZLayer.h"

namespace {
// One height shared by all piles; it is 0 until SetBoardHeight is called, and fanRoom has no
// height to offer until then.
double& boardHeight() {
    static double height = 0;
    return height;
}
bool layoutsAsFaceUp(const Bit& bit) {
    // The kind query only reads the bit; it is not const because its answer is a mutable card.
    auto card = const_cast<Bit&>(bit).asCard();
    // A bit that is not a card takes the full step, as a face-up card does.
    return !card || card->faceUp();
}
}  // namespace

double BoardHeight() {
    return boardHeight();
}
void SetBoardHeight(double height) {
    boardHeight() = height;
}

double BoardFootCover() {
    // The strip that fanRoom keeps clear at the board's foot. In landscape it is 0 just for a
    // phone with the menu at the top; a tablet keeps 50 wherever the menu is.
    if (IsBoardPortrait())
        return platform::DeviceProfile::current().isTablet() ? 80 : 70;
    return !platform::DeviceProfile::current().isTablet() && TableServices::get().menuAtTop() ? 0 : 50;
}

Stack::Stack(platform::Point startPos, platform::Size spacing, int wrapInterval, platform::Size wrapSpacing)
    : startPos_(startPos), spacing_(spacing), wrapSpacing_(wrapSpacing), wrapInterval_(wrapInterval) {}

// On a phone each call doubles the vertical spacing again, so this must run once for a pile.
void Stack::didRegister() {
    setCornerRadius(8);
    setBackgroundColor(SharedSlotColor());
    setBorderColor(SharedSlotBorderColor());
    // Phones fan wider; the layout halves it again when it passes a third of a card.
    if (!platform::DeviceProfile::current().isTablet())
        spacing_.height *= 2;
    upsideDown_ = true;
}

double Stack::upStepFloor(double cornerSide) {
    // Positions are floored, so the quarter keeps a float sum that falls a hair short from costing
    // a whole unit. A corner side of 17.3 gives 18.25.
    return std::ceil(cornerSide) + 0.25;
}

double Stack::lengthAtFloors(double cardSide, double cornerSide, PileLength pile) {
    // The top card shows whole; every card under it shows a step. A pile of face-down cards
    // alone has one of them on top.
    const int downSteps = pile.up > 0 ? pile.down : std::max(0, pile.down - 1);
    const int upSteps = std::max(0, pile.up - 1);
    // With 2 cards face down and 3 face up, a card side of 100 and a corner of 17.3, this is 100 +
    // 2 * kDownStepFloor + 2 * 18.25. An empty pile still measures one card side.
    return cardSide + kDownStepFloor * downSteps + upStepFloor(cornerSide) * upSteps;
}

PileLength Stack::length() const {
    PileLength pile;
    for (const auto& bit : bits_)
        ++(layoutsAsFaceUp(*bit) ? pile.up : pile.down);
    return pile;
}

platform::Point Stack::positionForIndex(int index, double m, double* returnedHeight) const {
    // Face-down steps take the tighter of m and the last fit, so a card added between fitting
    // passes lines up with the cards already laid out.
    return positionForIndex(index, Fan{m, std::min(m, downMul_), revealedMul_}, returnedHeight);
}

// Sums the steps of the cards below the index. An index equal to the pile's size gives the place
// of the next card to be added. An empty pile has no card to measure, so it returns early and
// leaves *returnedHeight untouched.
platform::Point Stack::positionForIndex(int index, Fan fan, double* returnedHeight) const {
    if (bits_.empty())
        return startPos_;
    double h0Bounds = bits_.front()->bounds().height();
    // Spacing 60 on a card 150 high passes the limit of about 50 and is halved to 30. fan.revealed
    // needs no halving of its own, because the gap is multiplied by the face-up step.
    if (!shrinkFaceup_ && spacing_.height > static_cast<double>(0.333f) * h0Bounds) {
        fan.up /= 2;
        fan.down /= 2;
    }
    float sx = 0;
    float sy = 0;
    const float half = static_cast<float>(fan.down / 2);
    // Face-up cards of a pile that fans them as tightly as face-down ones take the half step.
    const float full = static_cast<float>(shrinkFaceup_ ? fan.up / 2 : fan.up);
    int limit = std::min<int>(index, static_cast<int>(bits_.size()));
    for (int i = 0; i < limit; ++i) {
        const Bit& bit = *bits_[static_cast<size_t>(i)];
        if (!layoutsAsFaceUp(bit)) {
            sx += static_cast<float>(spacing_.width * half);
            sy += static_cast<float>(spacing_.height * half);
        } else {
            sx += static_cast<float>(spacing_.width * full);
            sy += static_cast<float>(spacing_.height * full);
            // A revealed card adds up to half a step more below it, on the vertical axis alone:
            // spacing 40 with both multipliers at 1 gives 40 + 20 = 60.
            if (bit.revealed() && !shrinkFaceup_)
                sy += static_cast<float>(spacing_.height * full * 0.5 * fan.revealed);
        }
    }
    platform::Rect f = frame();
    if (returnedHeight) {
        double h0 = bits_.front()->frame().height();
        *returnedHeight = BoardHeight() - std::floor(f.height() - (startPos_.y + sy) - h0 / 2);
    }
    // An upside-down pile mirrors x within its width and keeps y as summed; the other kind mirrors
    // y within its height, so positive spacing fans it toward smaller y.
    if (upsideDown_)
        return {f.width() - std::floor(sx + startPos_.x), std::floor(startPos_.y + sy)};
    return {std::floor(sx + startPos_.x), f.height() - std::floor(startPos_.y + sy)};
}

// The overlap of the pile's own bounds with the visible board, in the pile's own coordinates.
// Without a superlayer there is no board to compare with, and the bounds stand. Where the two do
// not meet, the size is 0 rather than negative.
platform::Rect Stack::fanRoom() const {
    platform::Rect room = bounds();
    platform::Layer* super = superlayer();
    if (!super)
        return room;
    // The board as the player sees it, in the superlayer's space (the board table's): its width,
    // and its height down to the menu bar lying over its foot.
    const platform::Rect board(0, 0, super->bounds().width(), BoardHeight() - BoardFootCover());
    const platform::Rect seen = convertRectFromLayer(board, super);
    const double x0 = std::max(room.minX(), seen.minX()), y0 = std::max(room.minY(), seen.minY());
    const double x1 = std::min(room.maxX(), seen.maxX()), y1 = std::min(room.maxY(), seen.maxY());
    return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

Stack::Fan Stack::fittingFan() const {
    if (bits_.empty())
        return {};
    const int top = static_cast<int>(bits_.size()) - 1;
    // The positions are the start plus each multiplier times its steps' full offset, so each
    // bound below is one division. The revealed gaps scale with the face-up steps as well.
    const platform::Point start = positionForIndex(top, Fan{0, 0, 0});
    const platform::Point upEnd = positionForIndex(top, Fan{1, 0, 0});
    const platform::Point downEnd = positionForIndex(top, Fan{0, 1, 0});
    // The gap is a share of the face-up step, so this probe needs up at 1 as well; subtracting
    // upEnd leaves the gaps alone.
    const platform::Point gapEnd = positionForIndex(top, Fan{1, 0, 1});
    const platform::Size card = bits_.back()->frame().size;
    const platform::Size corner = Card::rankCornerSize(card);
    const platform::Rect room = fanRoom();
    // One face-up and one face-down step at full length: a pile of one card of each kind.
    const bool halved =
        !shrinkFaceup_ && spacing_.height > static_cast<double>(0.333f) * bits_.front()->bounds().height();
    // These shares must match the halvings in positionForIndex, or the floors would be worked out
    // for the wrong step. Spacing 60, halved and without shrinkFaceup_, gives a face-up step of 30
    // and a face-down step of 15.
    const double upShare = (halved ? 0.5 : 1) * (shrinkFaceup_ ? 0.5 : 1);
    const double downShare = (halved ? 0.5 : 1) * 0.5;
    // Along an axis the fan runs: the room it may fill (from the start to where the top card's
    // centre may go), its face-up, face-down and revealed-gap offsets at full length, and its
    // steps at full length.
    auto fitAxis = [](double room, double up, double down, double gaps, double upStep, double downStep,
                      double cornerSide) {
        // A face-down step already at or under its floor gets a lowest multiplier of 1, so it is
        // not tightened until even the floors do not fit.
        const double downFloor = downStep > kDownStepFloor ? kDownStepFloor / downStep : 1;
        // A face-up step shorter than a rank corner (a short room's design) is let out to it.
        const double upFloor = upStep > 0 ? upStepFloor(cornerSide) / upStep : 1;
        auto length = [&](const Fan& f) { return up * f.up + down * f.down + gaps * f.up * f.revealed; };
        Fan fan{std::max(1.0, upFloor), 1, 1};
        if (length(fan) <= room)
            return fan;
        // Face-down steps give way first, then the revealed gaps, then the face-up steps. Take up
        // 160, down 60, gaps 40, a down floor of 0.5 and a room of 200: the full 260 is too long,
        // down drops to 0.5 (230), and revealed at 0.25 makes it 200.
        if (down > 0) {
            fan.down = std::clamp((room - (up + gaps) * fan.up) / down, downFloor, 1.0);
            if (length(fan) <= room)
                return fan;
        }
        if (gaps > 0) {
            fan.revealed = std::clamp((room - up * fan.up - down * fan.down) / (gaps * fan.up), 0.0, 1.0);
            if (length(fan) <= room)
                return fan;
        }
        fan.revealed = 0;
        const double left = room - down * fan.down;
        // With the same pile, an up floor of 0.6 and a room of 150, 120 is left after the
        // face-down steps. That is above the floor length of 96, so up becomes 120 / 160 = 0.75.
        if (up > 0 && left >= upFloor * up) {
            fan.up = std::min(fan.up, left / up);
            return fan;
        }
        // The room is too short even for the floors: the fan ends at its edge all the same, both
        // kinds of step giving way alike.
        const double need = (up > 0 ? upFloor * up : 0) + fan.down * down;
        // In a room of 63 the floors need 96 + 30 = 126, so k is 0.5: up 0.3 and down 0.25 give 48
        // + 15 = 63. A negative room counts as 0 and stacks the cards on one spot.
        const double k = need > 0 ? std::max(0.0, room) / need : 0;
        fan.up = up > 0 ? upFloor * k : 1;
        fan.down *= k;
        return fan;
    };
    std::optional<Fan> best;
    auto axis = [&](double from, double up, double down, double gaps, double half, double lo, double hi,
                    double step, double cornerSide) {
        // Every kind of step runs the same way along an axis.
        const bool forward = up + down + gaps > 0;
        // Positions are card centres, so half a card is kept back from the edge the fan runs
        // toward: from 75 with a card 150 high and an edge at 500, the room is 350.
        const double room = forward ? hi - half - from : from - half - lo;
        const Fan fan = fitAxis(room, std::abs(up), std::abs(down), std::abs(gaps), std::abs(step) * upShare,
                                std::abs(step) * downShare, cornerSide);
        if (!best)
            best = fan;
        // A slanting fan must fit both ways, so each multiplier keeps the smaller of the two axes'
        // answers.
        best->up = std::min(best->up, fan.up);
        best->down = std::min(best->down, fan.down);
        best->revealed = std::min(best->revealed, fan.revealed);
    };
    // An axis along which nothing moves is skipped, since a short room there would tighten the fan
    // for no gain.
    if (upEnd.x != start.x || downEnd.x != start.x)
        axis(start.x, upEnd.x - start.x, downEnd.x - start.x, 0, card.width / 2, room.minX(), room.maxX(),
             spacing_.width, corner.width);
    if (upEnd.y != start.y || downEnd.y != start.y || gapEnd.y != upEnd.y)
        axis(start.y, upEnd.y - start.y, downEnd.y - start.y, gapEnd.y - upEnd.y, card.height / 2,
             room.minY(), room.maxY(), spacing_.height, corner.height);
    // A single card has no steps, so neither axis was fitted and the Fan's defaults stand.
    Fan fan = best.value_or(Fan{});
    // No upper limit here: fitAxis may let a face-up step out past 1 to show the rank corner.
    fan.up = std::max(0.0, fan.up);
    fan.down = std::clamp(fan.down, 0.0, 1.0);
    fan.revealed = std::clamp(fan.revealed, 0.0, 1.0);
    return fan;
}

void Stack::shrinkStack() {
    // A pile dragged away whole leaves nothing to lay out.
    if (bits_.empty())
        return;
    const Fan fan = fittingFan();
    stackMul_ = fan.up;
    downMul_ = fan.down;
    revealedMul_ = fan.revealed;
    for (size_t i = 0; i < bits_.size(); ++i)
        bits_[i]->setPosition(positionForIndex(static_cast<int>(i), fan));
}

void Stack::queueShrinkMission() {
    // The flag marks a pass already waiting, so a deal of ten cards in a row is fitted once.
    if (bits_.empty() || onShrinkMission_)
        return;
    onShrinkMission_ = true;
    auto self = std::static_pointer_cast<Stack>(shared_from_this());
    platform::RunLoop::main().perform(self, "shrinkMission", nullptr, kFittingDelay,
                                      [raw = self.get()] { raw->shrinkMission(); });
}

void Stack::shrinkMission() {
    if (!onShrinkMission_)
        return;
    // Cleared even if the pile was emptied during the delay; left set, it would stop later changes
    // from queuing a pass.
    onShrinkMission_ = false;
    if (!bits_.empty())
        shrinkStack();
}

void Stack::addBit(const std::shared_ptr<Bit>& bit) {
    if (!bit)
        return;
    if (auto run = draggedStackOf(bit)) {
        // bits() returns a list of its own, so the run's layers can be moved out while the loop
        // goes over it. The cards go on from the bottom up and keep their order.
        for (auto& carried : run->bits())
            addBit(carried);
        if (run->sublayers().empty())
            run->removeFromSuperlayer();
        return;
    }
    int i = static_cast<int>(bits_.size());
    // Added before its place is worked out, because an empty pile has no card to measure. The
    // layer goes in at the same index, since draggedBitTo matches sublayers to cards by index.
    bits_.push_back(bit);
    platform::Point p = positionForIndex(i, stackMul_);
    ReparentLayerInPlace(bit, shared_from_this(), i);
    bit->setPosition(p);
    queueShrinkMission();
}

void Stack::addBitAtBottom(const std::shared_ptr<Bit>& bit) {
    if (!bit)
        return;
    if (auto run = draggedStackOf(bit)) {
        for (auto& carried : run->bits()) {
            bits_.insert(bits_.begin(), carried);
            ReparentLayerInPlace(carried, shared_from_this(), 0);
        }
        if (run->sublayers().empty())
            run->removeFromSuperlayer();
    } else {
        bits_.insert(bits_.begin(), bit);
        platform::Point p = positionForIndex(0, stackMul_);
        ReparentLayerInPlace(bit, shared_from_this(), 0);
        bit->setPosition(p);
    }
    // The cards above have moved on by an index but still lie at their old places until this pass.
    queueShrinkMission();
}

void Stack::removeBitFromStack(const std::shared_ptr<Bit>& bit) {
    auto it = std::find(bits_.begin(), bits_.end(), bit);
    if (it == bits_.end())
        return;
    bits_.erase(it);
    // The card's layer stays where it is; removeBit takes the layer off as well.
    queueShrinkMission();
}

void Stack::removeBit(const std::shared_ptr<Bit>& bit) {
    auto it = std::find(bits_.begin(), bits_.end(), bit);
    if (it == bits_.end())
        return;
    // Must come before the erase: setNumberOfBits passes a reference to the element in bits_
    // itself, which the erase would destroy.
    bit->removeFromSuperlayer();
    bits_.erase(it);
    queueShrinkMission();
}

std::vector<std::shared_ptr<Bit>> Stack::removeAllBits() {
    std::vector<std::shared_ptr<Bit>> old;
    // The pile is already empty while the layers come off, and no pass is queued as nothing is
    // left to lay out. The caller receives the cards from bottom to top.
    old.swap(bits_);
    for (auto& bit : old)
        bit->removeFromSuperlayer();
    return old;
}

// Can just cut a pile down, from the top; a larger count asserts and leaves the pile as it was.
void Stack::setNumberOfBits(unsigned n) {
    if (n > bits_.size()) {
        VELMORA_ASSERT(false, "Cannot increase numberOfBits (from %d to %d)", static_cast<int>(bits_.size()),
                       static_cast<int>(n));
        return;
    }
    while (bits_.size() > n)
        removeBit(bits_.back());
}

// Where the card would land on top of the pile, in the space of the card's own superlayer, or in
// the pile's space if it has none. It uses the last fit, so the pass after the drop may still
// shift the card.
bool Stack::finalPositionFor(const std::shared_ptr<Bit>& bit, platform::Point* point) const {
    if (!bit || !point)
        return false;
    platform::Point p =
        bits_.empty() ? startPos_ : positionForIndex(static_cast<int>(bits_.size()), stackMul_);
    if (platform::Layer* super = bit->superlayer())
        p = super->convertPointFromLayer(p, this);
    *point = p;
    return true;
}

void Stack::takeLayoutFrom(const BitHolder& twin) {
    BitHolder::takeLayoutFrom(twin);
    if (auto* stack = dynamic_cast<const Stack*>(&twin)) {
        startPos_ = stack->startPos_;
        spacing_ = stack->spacing_;
        wrapSpacing_ = stack->wrapSpacing_;
    }
    // The stored multipliers were solved for the old start and spacing, so the cards are refitted
    // at once.
    shrinkStack();
}

void Stack::setHighlighted(bool highlighted) {
    BitHolder::setHighlighted(highlighted);
    setBorderWidth(highlighted ? 6 : 0);
}

// Returns what the drag should carry: the top card itself, or a run from the grabbed card upward
// where dragAsStacks_ allows it. The cards leave bits_ here, before any drop, so a drag that fails
// has to hand them back through cancelDragBit.
std::shared_ptr<Bit> Stack::canDragBit(const std::shared_ptr<Bit>& bit) {
    auto it = std::find(bits_.begin(), bits_.end(), bit);
    if (it == bits_.end())
        return nullptr;
    bool isTop = it + 1 == bits_.end();
    if (isTop) {
        bits_.erase(it);
        return bit;
    }
    if (!dragAsStacks_)
        return nullptr;
    std::vector<std::shared_ptr<Bit>> run(it, bits_.end());
    bits_.erase(it, bits_.end());
    platform::Point grabbed = bit->position();
    auto dragged = DraggedStack::make(run);
    {
        platform::TransactionScope quiet(true);
        addSublayer(dragged);
        auto b = dragged->bounds();
        // The anchor is put on the grabbed card, so the run moves about it without a jump. In a
        // box of 100 by 400, a card at (50, 300) gives the anchor (0.5, 0.75), and setting the
        // position to (50, 300) leaves the cards where they lay.
        dragged->setAnchorPoint(
            {b.width() > 0 ? grabbed.x / b.width() : 0, b.height() > 0 ? grabbed.y / b.height() : 0});
        dragged->setPosition(grabbed);
    }
    shrinkStack();
    return dragged;
}

// addBit puts the card, or the run's cards in order, back on top, which is where canDragBit took
// them from.
void Stack::cancelDragBit(const std::shared_ptr<Bit>& bit) {
    addBit(bit);
    if (draggedStackOf(bit))
        bit->removeFromSuperlayer();
}

void Stack::draggedBitTo(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&) {
    if (bits_.empty())
        return;
    // The cards left close up at once, fitted to the room as the fitting pass would fit them.
    const Fan fan = fittingFan();
    stackMul_ = fan.up;
    downMul_ = fan.down;
    revealedMul_ = fan.revealed;
    auto layers = sublayers();
    // Relies on card i being sublayer i. The smaller count leaves out layers above the kept cards,
    // such as a card or run still being dragged.
    int count = std::min<int>(static_cast<int>(layers.size()), static_cast<int>(bits_.size()));
    for (int i = 0; i < count; ++i)
        layers[static_cast<size_t>(i)]->setPosition(positionForIndex(i, fan));
}

bool Stack::dropBitAtPoint(const std::shared_ptr<Bit>& bit, platform::Point) {
    addBit(bit);
    return true;
}

// ---- Dragged runs ----------------------------------------------------------------------------

std::shared_ptr<DraggedStack> DraggedStack::make(const std::vector<std::shared_ptr<Bit>>& bits) {
    auto dragged = std::make_shared<DraggedStack>();
    platform::TransactionScope quiet(true);
    // The box grows from the pile's origin, not from the first card, so the cards keep their
    // coordinates when they change parent: frames reaching from (0, 120) to (100, 400) give a box
    // from (0, 0) to (100, 400).
    platform::Rect box(0, 0, 0, 0);
    for (auto& bit : bits) {
        platform::Rect f = bit->frame();
        double minX = std::min(box.minX(), f.minX());
        double minY = std::min(box.minY(), f.minY());
        double maxX = std::max(box.maxX(), f.maxX());
        double maxY = std::max(box.maxY(), f.maxY());
        box = platform::Rect(minX, minY, maxX - minX, maxY - minY);
        dragged->addSublayer(bit);
    }
    dragged->setBounds(box);
    dragged->setAnchorPoint({0, 0});
    dragged->setPosition({0, 0});
    return dragged;
}

// The run keeps no list of its own: its cards are its sublayers in layer order, so a card moved to
// another layer drops out of it.
std::vector<std::shared_ptr<Bit>> DraggedStack::bits() const {
    std::vector<std::shared_ptr<Bit>> out;
    for (auto& layer : sublayers())
        if (auto bit = std::dynamic_pointer_cast<Bit>(layer))
            out.push_back(bit);
    return out;
}

std::shared_ptr<Bit> DraggedStack::firstBit() const {
    auto all = bits();
    return all.empty() ? nullptr : all.front();
}

// Here a run is just a location and a length within originalStack_, so its cards are looked up
// without being lifted from the pile.
std::shared_ptr<Bit> DraggedStackTest::firstBit() const {
    if (!originalStack_ || length_ == 0 || location_ >= originalStack_->bits().size())
        return nullptr;
    return originalStack_->bits()[location_];
}

std::vector<std::shared_ptr<Bit>> DraggedStackTest::bits() const {
    if (!originalStack_)
        return {};
    const auto& all = originalStack_->bits();
    // Both ends are held to the pile's size: location 5 and length 3 in a pile of 6 give the one
    // card at index 5, and a location past the top gives an empty list.
    size_t from = std::min(location_, all.size());
    size_t to = std::min(location_ + length_, all.size());
    return {all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(to)};
}
