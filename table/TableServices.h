// What the card table uses of its neighbours: the board controller with its table menus and
// the poker side's bank. The table reaches them through one narrow interface installed at
// start-up (the board controller supplies the real one later); until then a default with
// the settings' defaults answers, and tests install a recording fake. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"

namespace platform {
class Image;
class Layer;
}  // namespace platform

class BoardUIView;
class CustomBadge;
class Game;
class MenuBit;

class TableServices {
  public:
    using LayerFilter = std::function<bool(const platform::Layer&)>;

    virtual ~TableServices() = default;

    // ---- Board controller ---------------------------------------------------------------------
    // The board view (contentView); null when none is shown.
    virtual BoardUIView* contentView() { return nullptr; }
    // The game number on the table, 0 to 82; 71 and 72 are the poker table games.
    virtual int currentGameNumber() const { return 0; }
    virtual bool menuAtTop() const { return false; }
    // Board scale 1, 2 or 3 (an unset value answers 1).
    virtual int gameScale() const { return 1; }
    // Defaults follow the current device profile.
    virtual bool isPortrait() const;
    virtual bool rightHanded() const { return false; }
    virtual bool longAnimations() const { return false; }
    virtual bool cardRevealsPickup() const { return false; }
    virtual bool badgesOn() const { return false; }
    // 1 the user's own image, 2 "newcardback.png", anything else "clean_back.png".
    virtual int cardBackChoice() const { return 0; }
    virtual std::shared_ptr<platform::Image> customImage() const { return nullptr; }
    virtual std::string myID() const { return "localPlayer"; }
    // Runs the game's move search and sets the table's buttons from it.
    virtual void updateCanPlay() {}
    // A timed game's clock stands still while this holds (a question about the game is up).
    virtual bool clockHeld() const { return false; }
    // The main window's top safe-area inset, in points.
    virtual double windowTopSafeAreaInset() const;

    // ---- Table menus ---------------------------------------------------------------------------
    // Hit test over the open menu sheets (point in the menus' coordinates); null when none is
    // open or nothing there passes the filter. Fills *offset like the board's own hit test.
    virtual std::shared_ptr<platform::Layer> menuHitTest(platform::Point, const LayerFilter&,
                                                         platform::Point*) {
        return nullptr;
    }
    virtual void featureMenuBit(const std::shared_ptr<MenuBit>&) {}
    virtual void respondToMenuBit(const std::shared_ptr<MenuBit>&) {}

    // ---- Count badge ---------------------------------------------------------------------------
    // A new badge showing the text; the default is the table's plain CustomBadge.
    virtual std::shared_ptr<CustomBadge> makeBadge(const std::string& text);

    // ---- Poker side's bank ---------------------------------------------------------------------
    // Adds amount to the user's money (and fame with gainXP); false when no user has the id.
    virtual bool addToScore(std::int64_t, const std::string&, bool) { return false; }

    // The installed services, or the defaults when none are installed. install(nullptr)
    // restores the defaults; the caller keeps the object alive while it is installed.
    static TableServices& get();
    static void install(TableServices* services);
};
