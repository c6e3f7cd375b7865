// BlockActionSheet: a sheet of buttons, each with its own handler, stacked on the shared overlay
// window BlockBackground, which darkens and blocks everything below while a sheet is up. Builds
// on the board alerts (their host and button views) and the main run loop. Main thread only.
// The sheet runs the pressed button's handler before it leaves; it has no automatic dismissal.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/BlockAlertView.h"

// The overlay window the sheets stack on: one shared instance, hidden while nothing is stacked.
// Our windows are already in interface coordinates, so fitting it to the board frame is all a
// rotation needs (it is never turned).
class BlockBackground : public platform::View {
  public:
    static std::shared_ptr<BlockBackground> sharedInstance();
    // Drops the shared instance (tests).
    static void resetShared();

    // Fits the window to the board frame; lays it over the host's top view when it has none.
    void setRotation();
    void addToMainWindow(const std::shared_ptr<platform::View>& view);
    void reduceAlphaIfEmpty();
    void removeView(const std::shared_ptr<platform::View>& view);
    double alpha() const { return layer()->opacity(); }
    void setAlpha(double alpha) { layer()->setOpacity(alpha); }
    // The stacked views, bottom first.
    std::vector<std::shared_ptr<platform::View>> stacked() const;

    // A window takes every touch inside it: nothing reaches the table below.
    void touchesBegan(const platform::TouchSet&, const platform::TouchEvent&) override {}
    void touchesMoved(const platform::TouchSet&, const platform::TouchEvent&) override {}
    void touchesEnded(const platform::TouchSet&, const platform::TouchEvent&) override {}
    void touchesCancelled(const platform::TouchSet&, const platform::TouchEvent&) override {}

    BlockBackground();
};

class BlockActionSheet : public std::enable_shared_from_this<BlockActionSheet> {
  public:
    using Handler = std::function<void()>;

    static std::shared_ptr<BlockActionSheet> sheetWithTitle(std::optional<std::string> title,
                                                            const platform::Image& image = {});
    BlockActionSheet(std::optional<std::string> title, const platform::Image& image);
    ~BlockActionSheet();

    int buttonCount() const { return static_cast<int>(blocks_.size()); }
    // A negative index (or one past the end) appends; any other inserts at that position.
    void addButtonWithTitle(const std::string& title, const std::string& color, Handler block, int index);
    void addButtonWithTitle(const std::string& title, Handler block, int index = -1) {
        addButtonWithTitle(title, "gray", std::move(block), index);
    }
    void setCancelButtonWithTitle(const std::string& title, Handler block, int index = -1) {
        addButtonWithTitle(title, "black", std::move(block), index);
    }
    void setDestructiveButtonWithTitle(const std::string& title, Handler block, int index = -1) {
        addButtonWithTitle(title, "red", std::move(block), index);
    }

    // Lays out and presents the sheet (the view argument of the platform is not needed).
    void showInView();
    void dismissWithClickedButtonIndex(int index, bool animated);
    const std::shared_ptr<platform::View>& view() const { return view_; }
    double height() const { return height_; }
    const platform::Image& image() const { return image_; }

  private:
    struct Entry {
        Handler handler;
        std::string title;
        std::string color;
    };
    void buttonClicked(int tag) { dismissWithClickedButtonIndex(tag - 1, true); }
    void removeFromOverlay();

    std::shared_ptr<platform::View> view_;
    std::vector<Entry> blocks_;
    double height_ = 15;
    platform::Image image_;
    std::optional<std::string> title_;
};
