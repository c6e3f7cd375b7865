// Buttons with a label and a small vector icon, shared by the menu and poker pictures.
#pragma once

#include <filesystem>
#include <string>

#include "tools/resgen/Canvas.h"

namespace resgen {

enum class Icon { None, SoundOn, SoundOff, Score, Hint, Badge, Right, Left, Reset, Coin, Close, Spin, Deal };

// A glossy rounded button: icon at the left, label filling the rest.
bool iconButton(const std::filesystem::path& file, int w, int h, const std::string& label, Icon icon,
                const Color& color);
// A round button with only an icon.
bool roundButton(const std::filesystem::path& file, int size, Icon icon, const Color& color);
// A stretchable button background: even colour across the middle column.
bool plainButton(const std::filesystem::path& file, int w, int h, const Color& color);
// The icon in white inside `box`.
void drawIcon(GraphicsContext& ctx, Icon icon, const Rect& box, const Color& color);

}  // namespace resgen
