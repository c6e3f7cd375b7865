// The view of the table: it builds a fresh table layer for each game (sized for the device,
// orientation and board scale), hands it to the game, and turns touches into picks, drags,
// drops, taps and two-tap moves, asking the holder under the finger and the game at each
// step. Also the device classes and table insets the rule classes read. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/layers/LayerWalk.h"
#include "platform/ui/View.h"
#include "table/Bit.h"
#include "table/BitHolder.h"

class Game;
class VUZLayer;

// Device classes from the device profile's machine name.
bool IsLargePhone();
bool IsCompactPhone();
bool IsNotchedPhone();
// The main window's top safe-area inset is above 24 points.
bool HasTallTopInset();

class BoardUIView : public platform::View {
  public:
    using LayerFilter = std::function<bool(const platform::Layer&)>;
    // A touch that travels this far from where the finger went down is a drag; a shorter one is a
    // tap unless it ends over another holder that takes the piece. A piece the finger picked up by
    // sliding onto it is a drag however short the way: it was never tapped.
    static constexpr double kDragThreshold = 48;
    // A finger let go this close to where it went down lets the piece go where it was: no holder
    // takes it (a tap stays a tap). Well inside the closest neighbours a short drag reaches
    // (Accordion's piles, 28 points apart on an upright phone).
    static constexpr double kLetGoRadius = 8;

    BoardUIView() = default;
    static std::shared_ptr<BoardUIView> make(platform::Rect frame) {
        auto view = std::make_shared<BoardUIView>();
        view->setFrame(frame);
        return view;
    }

    const std::shared_ptr<Game>& game() const { return game_; }
    const std::shared_ptr<VUZLayer>& table() const { return table_; }
    platform::Size gameBoardInset() const { return gameBoardInset_; }

    // ---- Game start and table layout --------------------------------------------------------
    // Starts a new game of the registered class (the game it replaces stops); an unknown name
    // asserts and changes nothing.
    void startGameNamed(const std::string& name);
    // Installs a game read from a saved game (the caller stops the one it replaces).
    void setGame(const std::shared_ptr<Game>& game, const std::string& name);
    void getTableInsetsForGame(const std::string& name);
    double gameInsetForClass(const std::string& name) const;
    platform::Rect gameBoardFrame() const;
    // Stops and removes the whole table; the flying card (if any) is stopped too, and a piece
    // held under a finger goes with its table.
    void cleanTable();
    // Lays the running game out again on its own table at the view's present size (the game
    // and every layer of it are kept). False when the game cannot (Game::layOutTableAgain).
    bool layOutRunningGame(const std::string& name);
    void reloadCardBacks();

    // ---- Touches -------------------------------------------------------------------------------
    void touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesMoved(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesCancelled(const platform::TouchSet& touches, const platform::TouchEvent& event) override;

    // The topmost visible layer under p (view coordinates) passing the filter, menus first;
    // *offset gets that layer's position minus p.
    std::shared_ptr<platform::Layer> hitTestPoint(platform::Point p, const LayerFilter& filter,
                                                  platform::Point* offset);
    // A piece held under a finger goes back where it was picked up and the selection is cleared;
    // with nothing in hand nothing changes (the selection stays).
    void dropEverything();
    // Ends the touch the view follows as a cancelled touch would (the held piece goes back), and
    // ignores that finger from now on: its later moves and lift do nothing.
    void cancelTouches();
    void checkForDragBit(const Bit* bit);
    // Lets go of the card a first tap picked (dropEverything keeps it).
    void clearSelection();

    const std::shared_ptr<Bit>& dragBit() const { return dragBit_; }
    const std::shared_ptr<Bit>& selectedBit() const { return selectedBit_; }
    const std::shared_ptr<BitHolder>& dropTarget() const { return dropTarget_; }
    bool dragMoved() const { return dragMoved_; }

  private:
    void retireGame();
    // Adds the new table to the view's layer, under the views over it.
    void addTableLayer();
    // fingerDown: the touch begins here; else the finger, holding nothing, has slid here, and only
    // picks up what lies here (as a drag).
    void beginAt(platform::Point p, bool fingerDown);
    void moveTo(platform::Point p);
    void endAt(platform::Point p);
    void findDropTarget(platform::Point p);
    void checkFoo(const std::shared_ptr<Bit>& bit);
    // By value: the arguments are often the view's own fields, which this clears.
    void twoTapMove(std::shared_ptr<Bit> bit, std::shared_ptr<BitHolder> from, std::shared_ptr<BitHolder> to);
    void putBack(const std::shared_ptr<Bit>& bit);
    std::shared_ptr<platform::Touch> followedTouch(const platform::TouchSet& touches) const;

    std::shared_ptr<Game> game_;
    std::shared_ptr<VUZLayer> table_;
    platform::Size gameBoardInset_;

    std::weak_ptr<platform::Touch> followed_;
    platform::Point dragStartPos_;
    std::shared_ptr<Bit> dragBit_;
    std::shared_ptr<Bit> selectedBit_;
    std::shared_ptr<BitHolder> oldHolder_;
    std::shared_ptr<platform::Layer> oldSuperlayer_;
    int oldLayerIndex_ = 0;
    platform::Point oldPos_;
    platform::Point dragOffset_;
    bool dragMoved_ = false;
    // The touch has done what it may: a pick-up the rules refused, or an action of its own at its
    // start (an empty holder's, a two-tap move). Its later moves do nothing.
    bool touchSpent_ = false;
    std::shared_ptr<BitHolder> dropTarget_;
    // The walk of the tree a drag step's hit tests read, with the piece in its new place: kept
    // until the next step or the drag's end, so the frame that shows the step draws from it
    // instead of walking the tree again.
    std::shared_ptr<const platform::LayerWalk> stepWalk_;
};
