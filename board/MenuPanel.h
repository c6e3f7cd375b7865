// MenuPanel: a strip of picture buttons (menu bits) on a background bar that slides up from
// below the table; the side menu's customisation and options panels. Depends on the table's
// MenuBit and the board's layout scaling. Main thread only. The panel does not own its layers:
// finalizeInto() adds them to a layer, which keeps them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

class MenuBit;
namespace platform {
class Layer;
}

class MenuPanel {
  public:
    // An item 88 x 44 (not scaled); tall 88 x 66, card 44 x 66 and sized width x 44 are scaled
    // with the layout scale. Items wait at (700, 1024) until the panel is finalized.
    void addItem(const std::string& picture, int tag);
    void addTallItem(const std::string& picture, int tag);
    void addCardItem(const std::string& picture, int tag);
    void addSizedItem(const std::string& picture, int tag, int width);

    // Adds the bar and the items (laid out from the right) to the layer; the panel starts hidden.
    void finalizeIntoLayer(const std::shared_ptr<platform::Layer>& layer);
    // The wide layout; nothing in the application sends it.
    void resizeMenu();

    bool hidden() const { return hidden_; }
    // Slides the bar and items out (48 below the bottom) or in (72 above it); items taller than
    // the first sit 18 higher.
    void setHidden(bool hidden);
    // Every item with the tag shows the named bundle picture.
    void changeContents(int tag, const std::string& picture);
    platform::Rect frame() const;

    const std::vector<std::shared_ptr<MenuBit>>& items() const { return items_; }
    const std::shared_ptr<MenuBit>& banner() const { return banner_; }
    double oldXRez() const { return oldXRez_; }

  private:
    void add(const std::string& picture, int tag, platform::Rect bounds);
    // The strip's heights are measured up from the bottom of the layer it was finalized into, as
    // it slides up from below the table.
    double up(double height) const { return bottom_ - height; }

    std::vector<std::shared_ptr<MenuBit>> items_;
    std::shared_ptr<MenuBit> banner_;
    bool hidden_ = false;
    double oldXRez_ = 0;
    double bottom_ = 0;
};
