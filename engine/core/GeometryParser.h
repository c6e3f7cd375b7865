// Parsers of the text forms "{x,y}" and "{{x,y},{w,h}}" used by sprite sheets and layouts.
// Malformed text gives the zero value; numbers are read independent of the process locale.
#pragma once

#include <string>

#include "engine/core/Rect.h"
#include "engine/core/Size.h"
#include "engine/core/Vec2.h"

namespace engine {

Vec2 pointFromString(const std::string& text);
Size sizeFromString(const std::string& text);
Rect rectFromString(const std::string& text);

}  // namespace engine
