#include "artwork/TextFit.h"

#include <algorithm>

namespace stylekit {

FittedLabel fitLabel(std::string_view text, const std::function<bool(const std::string&, double)>& fits,
                     double minimumScale, std::string_view ellipsis) {
    FittedLabel fitted{std::string(text), 1.0};
    if (text.empty() || fits(fitted.text, 1.0))
        return fitted;
    // Text extents do not follow the size exactly (hinting and kerning differ between sizes), so
    // every step is measured.
    const double smallest = std::clamp(minimumScale, 0.05, 1.0);
    for (int step = 1;; ++step) {
        fitted.scale = std::max(smallest, 1.0 - 0.025 * step);
        if (fits(fitted.text, fitted.scale))
            return fitted;
        if (fitted.scale <= smallest)
            break;
    }
    std::string cut(text);
    while (!cut.empty()) {
        while ((static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80 && cut.size() > 1)
            cut.pop_back();  // the continuation bytes of the last character, then its lead byte
        cut.pop_back();
        while (!cut.empty() && cut.back() == ' ')
            cut.pop_back();
        if (fits(cut + std::string(ellipsis), smallest))
            break;
    }
    fitted.text = cut + std::string(ellipsis);
    return fitted;
}

}  // namespace stylekit
