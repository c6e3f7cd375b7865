/*
 * Builds a row of picture buttons and moves it in and out by changing positions only. Items are
 * first created without a parent layer and collected in order; finalizing then attaches them with
 * the bar and records the layer's bottom edge, from which later heights are measured. Items must
 * therefore be added before finalizing, and finalizing must come before showing or hiding.
 */
#include "board/MenuPanel.h"

#include "board/LayoutScale.h"
#include "table/Bit.h"
#include "table/Stack.h"
#include "table/VUZLayer.h"

namespace {
// Where items wait until the panel is laid out.
constexpr platform::Point kParkedAt{700, 1024};
}  // namespace

void MenuPanel::add(const std::string& picture, int tag, platform::Rect bounds) {
    items_.push_back(MenuBit::menuBitInSuperlayer(nullptr, picture, tag, bounds, kParkedAt));
}

void MenuPanel::addItem(const std::string& picture, int tag) {
    add(picture, tag, {0, 0, 88, 44});
}

void MenuPanel::addTallItem(const std::string& picture, int tag) {
    add(picture, tag, ScaledLayoutRect(0, 0, 88, 66));
}

void MenuPanel::addCardItem(const std::string& picture, int tag) {
    add(picture, tag, ScaledLayoutRect(0, 0, 44, 66));
}

void MenuPanel::addSizedItem(const std::string& picture, int tag, int width) {
    add(picture, tag, ScaledLayoutRect(0, 0, width, 44));
}

void MenuPanel::finalizeIntoLayer(const std::shared_ptr<platform::Layer>& layer) {
    bottom_ = layer ? layer->bounds().maxY() : 0;
    banner_ = MenuBit::menuBitInSuperlayer(layer, "ip_grad.png", 11, ScaledLayoutRect(0, 0, 1024, 48),
                                           ScaledLayoutPoint(512, 768));
    // Each item's width is subtracted before it is placed, so the row grows leftwards in the order
    // of adding: widths 88 and 44 give x = 980 and 936.
    double x = 1068;
    for (auto& item : items_) {
        const double width = item->bounds().width();
        // A 128-wide item overlaps its neighbour: it only takes 80 of the row.
        x -= width == 128 ? 80 : width;
        item->setPosition({x, up(-64)});
        if (layer)
            layer->addSublayer(item);
    }
    oldXRez_ = -1;
    hidden_ = true;
}

void MenuPanel::resizeMenu() {
    if (banner_) {
        banner_->setBounds(ScaledLayoutRect(0, 0, 1280, 48));
        banner_->setPosition(ScaledLayoutPoint(512, 768));
    }
    double x = 1004;
    for (auto& item : items_) {
        item->setPosition(ScaledLayoutPoint(x, BoardHeight() + 76));
        x -= item->bounds().width() + 8;
    }
}

void MenuPanel::setHidden(bool hidden) {
    const double y = hidden ? -48 : 72;
    if (banner_)
        banner_->setPosition({banner_->position().x, up(y)});
    const double firstHeight = items_.empty() ? 0 : items_.front()->bounds().height();
    // The first item sets the reference height, so the order of adding matters. After a 44-high
    // first item, a 66-high one stands at 72 + 18 = 90 when shown and at -48 + 18 = -30 when
    // hidden.
    for (auto& item : items_) {
        const double raised = item->bounds().height() > firstHeight ? 18 : 0;
        item->setPosition({item->position().x, up(y + raised)});
    }
    hidden_ = hidden;
}

void MenuPanel::changeContents(int tag, const std::string& picture) {
    for (auto& item : items_)
        if (item->tag() == tag)
            item->setContents(GetCGImageNamed(picture));
}

platform::Rect MenuPanel::frame() const {
    return banner_ ? banner_->frame() : platform::Rect{};
}
