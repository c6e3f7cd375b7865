/*
 * Turns an amount of money into chip layers and moves those layers between the seats and the pot.
 * ChipValuesFor splits the amount, ChipPictureName picks the image and MakeChipLayer stores the
 * value in the layer's game tag. The pile keeps no running sum: paying out and totalling both read
 * those tags back, so a changed tag changes what a chip is worth. The pile makes a new layer for
 * every throw and animates it, while the marker recycles its layers and just repositions them.
 */
#include "poker/PokerChips.h"

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "table/Bit.h"

// The greedy split walks this table front to back, so the descending order matters, and the
// closing 1 is what lets any positive amount come out without a remainder.
const std::array<ChipDenomination, 15> kChipDenominations = {{
    {1000000, "ip_chip_1m.png"},
    {500000, "ip_chip_500k.png"},
    {100000, "ip_chip_100k.png"},
    {50000, "ip_chip_50000.png"},
    {10000, "ip_chip_10000.png"},
    {5000, "ip_chip_5000.png"},
    {2000, "ip_chip_2000.png"},
    {1000, "ip_chip_1000.png"},
    {500, "ip_chip_500.png"},
    {100, "ip_chip_100.png"},
    {50, "ip_chip_50.png"},
    {20, "ip_chip_20.png"},
    {10, "ip_chip_10.png"},
    {5, "ip_chip_5.png"},
    {1, "ip_chip_1.png"},
}};

std::string ChipPictureName(std::int64_t value) {
    // Has to agree with the picture names in the table: 50000 takes the default branch and gives
    // "ip_chip_50000.png", while 500000 needs the short form.
    switch (value) {
        case 100000:
            return "ip_chip_100k.png";
        case 500000:
            return "ip_chip_500k.png";
        case 1000000:
            return "ip_chip_1m.png";
        default:
            return "ip_chip_" + std::to_string(value) + ".png";
    }
}

std::vector<std::int64_t> ChipValuesFor(std::int64_t amount) {
    std::vector<std::int64_t> chips;
    for (const auto& denomination : kChipDenominations) {
        // 1780 becomes 1000, 500, 100, 100, 50, 20, 10. A zero or negative amount fails this test
        // for every denomination, which leaves the list empty.
        while (amount >= denomination.value) {
            chips.push_back(denomination.value);
            amount -= denomination.value;
        }
    }
    return chips;
}

std::vector<std::string> ArrayOfChips(std::int64_t amount) {
    std::vector<std::string> names;
    for (const std::int64_t value : ChipValuesFor(amount))
        names.push_back(ChipPictureName(value));
    return names;
}

std::shared_ptr<MenuBit> MakeChipLayer(std::int64_t value, const platform::Rect& bounds,
                                       const platform::Point& position) {
    // Made without a superlayer because the callers choose the stacking place themselves: the pile
    // above its last chip, the marker at the bottom.
    auto chip = MenuBit::menuBitInSuperlayer(nullptr, ChipPictureName(value), kChipTag, bounds, position);
    chip->setGameTag(value);
    return chip;
}

// ---- Pile -------------------------------------------------------------------------------------

void ChipPile::playSound(const std::string& title, double delay) const {
    if (sound_)
        sound_(title, delay);
}

std::shared_ptr<MenuBit> ChipPile::throwChip(const std::shared_ptr<platform::Layer>& table,
                                             const platform::Layer* felt, const ChipThrow& chipThrow) {
    if (!table)
        return nullptr;
    auto chip = MakeChipLayer(chipThrow.value, chipThrow.bounds, chipThrow.to);
    chip->setRotation(chipThrow.rotationDegrees);

    // Above the pile's last chip, so later chips lie on earlier ones, and under everything else.
    const platform::Layer* below = nullptr;
    // The neighbour must be a child of this same table for the insertion above it to make sense,
    // hence the superlayer test on both the last chip and the felt.
    if (!chips_.empty() && chips_.back()->superlayer() == table.get())
        below = chips_.back().get();
    else if (felt && felt->superlayer() == table.get())
        below = felt;
    if (below)
        table->insertSublayerAbove(chip, below);
    else
        table->addSublayer(chip);

    // The layer was created at its landing point, so this animation only covers the way there and
    // no later position change is needed.
    auto move = platform::BasicAnimation::make("position");
    move->setFromValue(chipThrow.from);
    move->setToValue(chipThrow.to);
    move->setDuration(chipThrow.seconds);
    move->setRemovedOnCompletion(false);
    chip->addAnimation(*move, "moveit");

    // Read after the rotation has been set, so both ends of the shrink start from the turned
    // chip's transform.
    const platform::Transform3D start = chip->transform();
    const platform::Transform3D small = start.scaled(0.2, 0.2, 0.2);
    auto shrink = platform::BasicAnimation::make("transform");
    shrink->setFromValue(start);
    shrink->setToValue(small);
    shrink->setDuration(chipThrow.seconds);
    shrink->setTimingFunction(platform::TimingFunction::EaseInEaseOut);
    shrink->setRemovedOnCompletion(false);
    chip->addAnimation(*shrink, "scaleit");
    {
        platform::TransactionScope quiet(true);
        // The layer's own transform takes the end value too, otherwise the chip would return to
        // full size once its animations are removed.
        chip->setTransform(small);
    }

    chips_.push_back(chip);
    // The new chip is already counted here: the eighth still sounds as a throw, the ninth as a
    // smash. For a 0.2 s flight the delays are 0.16 s and 0.1 s.
    if (chips_.size() < 9)
        playSound("Chip Throw " + std::to_string(RandomIntBetweenNoRepeat(1, 3)), chipThrow.seconds * 0.8);
    else
        playSound("Chip Smash " + std::to_string(RandomIntBetweenNoRepeat(1, 2)), chipThrow.seconds * 0.5);
    return chip;
}

std::int64_t ChipPile::winChips(std::int64_t amount, platform::Point seatPoint) {
    std::int64_t moved = 0;
    std::size_t used = 0;
    // Chips are never split or changed, so the payout can overshoot: asking for 30 from a pile of
    // 20 and 50 moves both and answers 70.
    while (amount > 0 && used < chips_.size()) {
        const auto& chip = chips_[used];
        const double dx = RandomIntBetween(-100, 100);
        const double dy = RandomIntBetween(-100, 100);
        const platform::Point target{seatPoint.x + dx, seatPoint.y + dy};
        const double seconds = RandomFloatBetween(0.2f, 0.4f);

        auto fly = platform::BasicAnimation::make("position");
        // Starts from the layer's set position, which for a thrown chip is its landing point even
        // if the throw is still in flight.
        fly->setFromValue(chip->position());
        fly->setToValue(target);
        fly->setDuration(seconds);
        fly->setTimingFunction(platform::TimingFunction::EaseInEaseOut);
        fly->setRemovedOnCompletion(false);
        chip->addAnimation(*fly, "moveit");
        {
            platform::TransactionScope quiet(true);
            chip->setPosition(target);
        }

        // Counts this chip and those still behind it, so a payout of ten chips begins with two
        // smashes and goes over to throws for the last eight.
        const std::size_t remaining = chips_.size() - used;
        if (remaining < 9)
            playSound("Chip Throw " + std::to_string(RandomIntBetweenNoRepeat(1, 3)), seconds * 0.8);
        else
            playSound("Chip Smash " + std::to_string(RandomIntBetweenNoRepeat(1, 2)), seconds * 0.5);

        // The pile gives up its reference below, so the delayed block holds a weak one and does
        // nothing if the chip is gone by then. The 1 s wait outlasts the longest flight of 0.4 s.
        std::weak_ptr<MenuBit> weak = chip;
        platform::RunLoop::main().perform(chip, "leaveTable", {}, 1.0, [weak] {
            if (auto gone = weak.lock()) {
                gone->removeAllAnimations();
                gone->removeFromSuperlayer();
            }
        });
        const std::int64_t value = chip->gameTag();
        amount -= value;
        moved += value;
        ++used;
    }
    // Erased in one go after the loop, because erasing inside it would shift the indices and
    // invalidate the chip reference in use.
    chips_.erase(chips_.begin(), chips_.begin() + static_cast<std::ptrdiff_t>(used));
    return moved;
}

void ChipPile::removeAll() {
    for (const auto& chip : chips_) {
        chip->removeAllAnimations();
        chip->removeFromSuperlayer();
    }
    chips_.clear();
}

std::int64_t ChipPile::total() const {
    std::int64_t sum = 0;
    for (const auto& chip : chips_)
        sum += chip->gameTag();
    return sum;
}

// ---- Markers ----------------------------------------------------------------------------------

double ChipMarker::chipSizeForDevice() {
    return platform::DeviceProfile::current().isTablet() ? 128 : 64;
}

void ChipMarker::show(const std::shared_ptr<platform::Layer>& table, std::int64_t amount, double x,
                      double baseY, platform::Point hiddenBase, double chipSize) {
    const std::vector<std::int64_t> values = ChipValuesFor(amount);
    // The values come largest first, so the cut drops the smallest chips: 1999 needs 14 chips, and
    // the eight shown add up to 1970. The recorded amount is still the full 1999.
    const std::size_t shown = std::min<std::size_t>(values.size(), kMaxChips);
    for (std::size_t i = 0; i < shown; ++i) {
        const platform::Point at{x, baseY - kChipStep * static_cast<double>(i)};
        // A reused layer gets a new picture, tag and position but keeps its old bounds; chipSize
        // only counts for layers made here. After a size change, drop() must come first.
        if (i < chips_.size()) {
            auto& chip = chips_[i];
            chip->setContents(GetCGImageNamed(ChipPictureName(values[i])));
            chip->setGameTag(values[i]);
            chip->setPosition(at);
            if (table && chip->superlayer() != table.get())
                table->insertSublayer(chip, 0);
        } else {
            auto chip = MakeChipLayer(values[i], {0, 0, chipSize, chipSize}, at);
            if (table)
                table->insertSublayer(chip, 0);
            chips_.push_back(std::move(chip));
        }
    }
    // Chips left over from a larger amount would show a wrong stack: they wait at the hidden spot.
    for (std::size_t i = shown; i < chips_.size(); ++i)
        chips_[i]->setPosition({hiddenBase.x, hiddenBase.y - kHiddenLift});
    amount_ = amount > 0 ? amount : 0;
}

void ChipMarker::hide(platform::Point base) {
    for (const auto& chip : chips_)
        chip->setPosition({base.x, base.y - kHiddenLift});
    amount_ = 0;
}

void ChipMarker::drop() {
    for (const auto& chip : chips_)
        chip->removeFromSuperlayer();
    chips_.clear();
    amount_ = 0;
}

// Still answers a layer after hide(), as only drop() empties the list. Whether the marker
// currently stands for a bet shows in amount(), not here.
std::shared_ptr<MenuBit> ChipMarker::firstChip() const {
    return chips_.empty() ? nullptr : chips_.front();
}
