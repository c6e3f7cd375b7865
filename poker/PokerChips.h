// Chips of the hold'em table: the greedy split of an amount into chip denominations, the chip
// layers (menu bits, tag 11, game tag = value), the pile of chips lying in the pot and the call
// and raise markers beside the action buttons. Depends on table/ (MenuBit, random functions) and
// the main run loop (delayed sounds and removals). Main thread; points, y down; 64-bit amounts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform {
class Layer;
}
class MenuBit;

struct ChipDenomination {
    std::int64_t value;
    const char* picture;
};

// Largest first. There is no 200, 25 or 2 chip.
extern const std::array<ChipDenomination, 15> kChipDenominations;

// The menu-bit tag every chip layer carries.
inline constexpr int kChipTag = 11;

// "ip_chip_%d.png" with the value, except "ip_chip_100k.png", "ip_chip_500k.png" and
// "ip_chip_1m.png" for 100000, 500000 and 1000000.
std::string ChipPictureName(std::int64_t value);

// The greedy split, largest first; the chips add up to the amount. Nothing for amounts <= 0.
// One entry per chip: an amount of n millions gives n entries, so callers that draw every chip
// should keep amounts within what a table can hold.
std::vector<std::int64_t> ChipValuesFor(std::int64_t amount);
// The same split as picture names (arrayOfChips:).
std::vector<std::string> ArrayOfChips(std::int64_t amount);

// A chip layer with the value's picture, tag 11 and game tag = value, with the bounds, centred on
// the position; not in any tree yet.
std::shared_ptr<MenuBit> MakeChipLayer(std::int64_t value, const platform::Rect& bounds,
                                       const platform::Point& position);

// Plays a sound title after a delay in seconds. The table passes its attract-mode-aware player;
// without one, chips are silent.
using ChipSoundHook = std::function<void(const std::string& title, double delay)>;

// One chip thrown from a seat into the pot.
struct ChipThrow {
    std::int64_t value = 0;
    platform::Rect bounds;    // the chip's bounds (128 x 128 in layout space, scaled)
    platform::Point from;     // where the flight starts
    platform::Point to;       // where the chip lands (its model position)
    double seconds = 0.2;     // flight time
    int rotationDegrees = 0;  // the chip's turn on the felt
};

// The chips lying in the pot, in the order they were thrown.
class ChipPile {
  public:
    ChipPile() = default;
    ChipPile(const ChipPile&) = delete;
    ChipPile& operator=(const ChipPile&) = delete;
    ~ChipPile() = default;  // leaves the chips where they are (the table owns its layers)

    void setSoundHook(ChipSoundHook hook) { sound_ = std::move(hook); }

    // Makes the chip, inserts it into the table just above the last chip of the pile (above the
    // felt when the pile is empty or its last chip left the table; on top without a felt), flies
    // it from `from` to `to` while it shrinks to 0.2 (keys "moveit" and "scaleit"), adds it to the
    // pile and plays "Chip Throw 1..3" after 0.8 of the flight, or "Chip Smash 1..2" after half
    // of it from the ninth chip on. Null when table is null.
    std::shared_ptr<MenuBit> throwChip(const std::shared_ptr<platform::Layer>& table,
                                       const platform::Layer* felt, const ChipThrow& chipThrow);

    // Sends chips from the pile, first thrown first, to the seat point (each to a random spot within
    // 100 points of it over 0.2 to 0.4 s) until their values cover the amount, then drops them from
    // the pile; each leaves the table 1 s later. Answers the value moved (>= amount unless the pile
    // ran out). Nothing moves for an amount <= 0.
    std::int64_t winChips(std::int64_t amount, platform::Point seatPoint);

    // Removes every chip still in the pile from the table at once (animations dropped) and empties it.
    void removeAll();
    // Forgets the chips without touching the table (a new hand starts with an empty pile).
    void clear() { chips_.clear(); }

    const std::vector<std::shared_ptr<MenuBit>>& chips() const { return chips_; }
    std::size_t count() const { return chips_.size(); }
    bool empty() const { return chips_.empty(); }
    // The sum of the game tags of the chips in the pile.
    std::int64_t total() const;

  private:
    void playSound(const std::string& title, double delay) const;
    std::vector<std::shared_ptr<MenuBit>> chips_;
    ChipSoundHook sound_;
};

// A call or raise marker: up to eight chips stacked upwards from a base, 16 points per chip,
// inserted at the bottom of the table layer. Layers are made on first use, then reused.
class ChipMarker {
  public:
    static constexpr int kMaxChips = 8;
    static constexpr double kChipStep = 16;
    static constexpr double kHiddenLift = 100;

    // 128 points on a tablet, 64 on a phone.
    static double chipSizeForDevice();

    // Shows the amount's chips (the eight largest when there are more) at x from baseY upwards
    // and records the amount. Marker chips beyond the amount's count go to the hidden spot above
    // `hiddenBase`, so a smaller amount never shows stale chips. Amounts <= 0 show as hidden.
    void show(const std::shared_ptr<platform::Layer>& table, std::int64_t amount, double x, double baseY,
              platform::Point hiddenBase, double chipSize);
    // Moves every marker chip to 100 points above the base (they stay in the table) and records 0.
    void hide(platform::Point base);
    // Removes the marker chips from the table and forgets them.
    void drop();

    std::int64_t amount() const { return amount_; }
    // The first marker chip; null until the marker was shown once.
    std::shared_ptr<MenuBit> firstChip() const;
    const std::vector<std::shared_ptr<MenuBit>>& chips() const { return chips_; }

  private:
    std::vector<std::shared_ptr<MenuBit>> chips_;
    std::int64_t amount_ = 0;
};
