#include "platform/graphics/Font.h"

namespace platform {

struct Font::Impl {
    std::string name;
    std::string family;
    double size = 12;
    bool bold = false;
};

std::optional<Font> Font::withName(std::string_view, double) {
    return std::nullopt;
}
Font Font::system(double pointSize) {
    return Font(std::make_shared<Impl>(Impl{"system", "", pointSize, false}));
}
Font Font::boldSystem(double pointSize) {
    return Font(std::make_shared<Impl>(Impl{"system", "", pointSize, true}));
}
const std::string& Font::name() const {
    return impl_->name;
}
const std::string& Font::familyName() const {
    return impl_->family;
}
double Font::pointSize() const {
    return impl_->size;
}
bool Font::isBold() const {
    return impl_->bold;
}
double Font::ascender() const {
    return 0;
}
double Font::descender() const {
    return 0;
}
double Font::lineHeight() const {
    return 0;
}
Font Font::withSize(double) const {
    return *this;
}

Size measureText(std::string_view, const TextAttributes&, double) {
    return {};
}
double measureTextHeight(std::string_view, const TextAttributes&, double) {
    return 0;
}

}  // namespace platform
