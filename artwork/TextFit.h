// Fitting a text into a fixed box the way the platform's labels fit theirs, shared by the table's
// artwork and the engine's menus: the caller says whether a text fits at a fraction of its size,
// this finds the largest such fraction down to a minimum, then cuts the text with an ellipsis.
// Pure; no fonts here.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace stylekit {

inline constexpr double kMinimumTextScale = 0.5;

struct FittedLabel {
    std::string text;
    double scale = 1;
};

// The text drawn at the largest fraction of its size, in steps of 2.5 % down to minimumScale
// (clamped to 0.05 ... 1), at which `fits` says it stays in the box; still too big there, it
// loses whole characters (UTF-8 sequences) at its end, and spaces before the cut, for an
// ellipsis, at worst standing alone ("..." for bitmap fonts without "\u2026").
FittedLabel fitLabel(std::string_view text,
                     const std::function<bool(const std::string& text, double scale)>& fits,
                     double minimumScale = kMinimumTextScale, std::string_view ellipsis = "\u2026");

}  // namespace stylekit
