// Parameter sets of the Tth strategy (8640 bytes each, read only) and their catalogue.
// Sets are authored as text (see ParamSet::fromText) and map byte for byte onto the layout the
// strategy reads. The catalogue is process-wide with a reset for tests.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "poker/ai/tth_types.h"

namespace mapoker {

struct PreflopTriple {
    int percent = 0;  // 0..100
    int first = 0;    // thresholds on the face value (2..14) of the lower hole card
    int second = 0;
};

inline constexpr int kParamSetSize = 8640;
inline constexpr int kPreflopSections = 25;
inline constexpr int kBoardKinds = 4;
inline constexpr int kThresholds = 6;

class ParamSet {
  public:
    ParamSet() { bytes_.fill(0); }

    // Pre-flop section by hole-card shape: 0 pairs; 1..4 suited gap 0..3; 5..8 unsuited gap 0..3;
    // 9..16 suited gap 4+ high A..7; 17..24 unsuited gap 4+ high A..7.
    static int sectionOf(bool pair, bool suited, int gap, int highRank);
    PreflopTriple preflop(int section, int situation, int seatClass, bool raise) const;
    void setPreflop(int section, int situation, int seatClass, bool raise, PreflopTriple t);

    // Rows per board kind: 60, 35, 15, 15 (1-based), nine codes each: street x 3 + position class.
    static int rowsOf(int boardKind);
    BehaviourCode code(int boardKind, int row, int k) const;
    void setCode(int boardKind, int row, int k, BehaviourCode code);

    // T0..T5, street 0 flop, 1 turn, 2 river.
    int threshold(int index, int street) const;
    void setThreshold(int index, int street, int value);

    const std::array<std::uint8_t, kParamSetSize>& bytes() const { return bytes_; }

    // Text form: "pre <section> <situation> call|raise p/t1/t2 x 7", "codes <kind> <row> c x 9",
    // "threshold T<i> <flop> <turn> <river>"; '#' starts a comment. Every entry must be present.
    static std::optional<ParamSet> fromText(std::string_view text, std::string* error);
    std::string toText() const;

  private:
    static int preflopOffset(int section, int situation, int seatClass, bool raise);
    static int codeOffset(int boardKind, int row, int k);
    std::array<std::uint8_t, kParamSetSize> bytes_;
};

// 56 entries; the factory uses 2..7 and the advisor 3..8. A missing entry is null: a strategy
// without a set fails its check when asked to decide.
class ParamCatalogue {
  public:
    static constexpr int kEntries = 56;
    static ParamCatalogue& instance();
    std::shared_ptr<const ParamSet> entry(int index) const;
    void setEntry(int index, std::shared_ptr<const ParamSet> set);
    // Loads "tth_set_<N>.txt" for N = 2..8 from a folder; returns how many loaded (logs refusals).
    int loadFolder(const std::string& folder);
    void reset();

  private:
    std::array<std::shared_ptr<const ParamSet>, kEntries> entries_;
};

std::string paramSetFileName(int entry);

}  // namespace mapoker
