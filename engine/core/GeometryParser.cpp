#include "engine/core/GeometryParser.h"

#include <string_view>
#include <vector>

#include "engine/core/Utils.h"

namespace engine {

namespace {

float parseNumber(std::string_view text) {
    return static_cast<float>(textToDouble(std::string(text).c_str()));
}

// The text must hold exactly one "{a,b}" pair; a and b must be non-empty.
bool splitPair(std::string_view text, float* first, float* second) {
    if (text.empty())
        return false;
    size_t open = text.find('{');
    size_t close = text.find('}');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return false;
    std::string_view inner = text.substr(open + 1, close - open - 1);
    if (inner.empty() || inner.find_first_of("{}") != std::string_view::npos)
        return false;
    size_t comma = inner.find(',');
    if (comma == std::string_view::npos)
        return false;
    std::string_view a = inner.substr(0, comma);
    std::string_view b = inner.substr(comma + 1);
    if (a.empty() || b.empty() || b.find(',') != std::string_view::npos)
        return false;
    *first = parseNumber(a);
    *second = parseNumber(b);
    return true;
}

}  // namespace

Vec2 pointFromString(const std::string& text) {
    float x = 0.0f, y = 0.0f;
    if (!splitPair(text, &x, &y))
        return Vec2::ZERO;
    return Vec2(x, y);
}

Size sizeFromString(const std::string& text) {
    float width = 0.0f, height = 0.0f;
    if (!splitPair(text, &width, &height))
        return Size::ZERO;
    return Size(width, height);
}

Rect rectFromString(const std::string& text) {
    if (text.empty())
        return Rect::ZERO;
    std::string_view view(text);
    size_t open = view.find('{');
    // The end is the third "}".
    size_t end = view.find('}');
    for (int i = 0; i < 2 && end != std::string_view::npos; ++i)
        end = view.find('}', end + 1);
    if (open == std::string_view::npos || end == std::string_view::npos || end < open)
        return Rect::ZERO;
    std::string_view content = view.substr(open + 1, end - open - 1);
    size_t pointEnd = content.find('}');
    if (pointEnd == std::string_view::npos)
        return Rect::ZERO;
    size_t comma = content.find(',', pointEnd);
    if (comma == std::string_view::npos)
        return Rect::ZERO;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    if (!splitPair(content.substr(0, comma), &x, &y) ||
        !splitPair(content.substr(comma + 1), &width, &height))
        return Rect::ZERO;
    return Rect(x, y, width, height);
}

}  // namespace engine
