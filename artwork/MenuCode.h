// The layer of every vector-drawn table button: on each display it draws the artwork chosen by
// its tag and state (gameTag), fitted into its bounds. Depends on the table's MenuBit and on the
// artwork. Main thread only; owned by its superlayer like every table layer.
#pragma once

#include <cstdint>
#include <memory>

#include "table/Bit.h"

class MenuCode : public MenuBit {
  public:
    MenuCode() = default;
    const char* className() const override { return "MenuCode"; }

    // A new button of `tag`, `bounds` in size and centred on `position`, added on top of the
    // superlayer (none: not added) and marked for display.
    static std::shared_ptr<MenuCode> menuCodeInSuperLayer(const std::shared_ptr<platform::Layer>& superlayer,
                                                          std::int64_t tag, platform::Rect bounds,
                                                          platform::Point position);

    // A button faded out to nothing takes no touch: the bars stack buttons at one place and show
    // one at a time by opacity, and the one shown must get the touch.
    bool containsPoint(platform::Point p) const override;
    void drawInContext(platform::GraphicsContext& context) override;
};
