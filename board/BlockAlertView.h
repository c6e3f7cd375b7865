// BlockAlertView: the modal message panel over the card table (picture, title, message, a column
// of buttons each with its own handler), with a translucent gloom layer over the table while it is
// up; BlockTableAlertView and BlockTextPromptAlertView add a table of choices or a text field.
// Builds on platform/ui views and the main run loop. Main thread only. Pending steps (slide-in,
// dismissal, the 60-second automatic removal) keep the alert alive until they have run.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

class MoviePlayer;

// What alerts need of the board controller; set once with BlockAlertView::setHost().
class BlockAlertHost {
  public:
    virtual ~BlockAlertHost() = default;
    virtual std::shared_ptr<platform::View> alertRootView() = 0;
    virtual std::shared_ptr<platform::Layer> alertTableLayer() = 0;
    // The board view's layer bounds and position (the gloom covers it).
    virtual platform::Rect alertBoardFrame() = 0;
    virtual platform::Size alertScreenSize() = 0;
    virtual bool alertIsLandscape() { return alertScreenSize().width > alertScreenSize().height; }
    virtual bool alertIsTablet() { return true; }
    // Drops the controller's alert (which clears its alert-is-up flag).
    virtual void clearAlert() = 0;
};

// A tappable button of an alert: tag = entry index + 1; a touch that ends inside runs action.
class AlertButton : public platform::View {
  public:
    std::string title;
    std::string imageName;
    int tag = 0;
    std::function<void(AlertButton&)> action;
    // Draws the title (and, without the button picture, the button) when the panel is shown.
    std::shared_ptr<platform::Layer> face;
    void touchesBegan(const platform::TouchSet&, const platform::TouchEvent&) override {}
    void touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
};

// A text label or a text field of an alert (the field keeps its text and placeholder).
class AlertText : public platform::View {
  public:
    std::string text;
    std::string placeholder;
    int tag = 0;
    bool editable = false;
    bool bold = false;
    double fontSize = 18;
    // Draws the text (and a field's box); redrawn when a field's text changes.
    std::shared_ptr<platform::Layer> face;
    void textChanged() {
        if (face)
            face->setNeedsDisplay();
    }
};

class BlockAlertView : public std::enable_shared_from_this<BlockAlertView> {
  public:
    using Handler = std::function<void()>;
    static constexpr double kAutoDismissSeconds = 60;
    static constexpr double kFallbackBackgroundWidth = 284;
    // Points kept clear between a panel and the screen's edges.
    static constexpr double kScreenMargin = 10;

    static void setHost(std::weak_ptr<BlockAlertHost> host);
    static std::shared_ptr<BlockAlertHost> host();

    static std::shared_ptr<BlockAlertView> alertWithTitle(std::optional<std::string> title,
                                                          std::optional<std::string> message,
                                                          const platform::Image& image = {});
    static std::shared_ptr<BlockAlertView> alertWideWithTitle(std::optional<std::string> title,
                                                              std::optional<std::string> message,
                                                              const platform::Image& image = {});
    static std::shared_ptr<BlockAlertView> showInfoAlertWithTitle(const std::string& title,
                                                                  const std::string& message);
    static std::shared_ptr<BlockAlertView> showErrorAlert(const std::string& error);

    BlockAlertView(std::optional<std::string> title, std::optional<std::string> message,
                   const platform::Image& image);
    virtual ~BlockAlertView();

    void addButtonWithTitle(const std::string& title, const std::string& color, Handler block);
    void addButtonWithTitle(const std::string& title, Handler block) {
        addButtonWithTitle(title, "gray", std::move(block));
    }
    void setCancelButtonWithTitle(const std::string& title, Handler block) {
        addButtonWithTitle(title, "black", std::move(block));
    }
    void setDestructiveButtonWithTitle(const std::string& title, Handler block) {
        addButtonWithTitle(title, "red", std::move(block));
    }
    void addTextInputWithDefaultText(const std::string& text, Handler block);
    // A movie shown in the panel, played from its start; it has no button, so block never runs
    // from a press.
    void addVideo(std::shared_ptr<MoviePlayer> player, Handler block);
    // Stops the movie of a video entry and takes its layer away (also when the alert goes).
    void stopMovie();
    MoviePlayer* avPlayer() const { return avPlayer_.get(); }
    const std::shared_ptr<platform::Layer>& avPlayerLayer() const { return avPlayerLayer_; }

    virtual void show();
    virtual void dismissWithClickedButtonIndex(int index, bool animated);
    void autoDismiss(bool on) { autoDismiss_ = on; }
    bool autoDismissEnabled() const { return autoDismiss_; }
    const std::shared_ptr<platform::View>& view() const { return view_; }
    bool wide() const { return wide_; }
    void setWide(bool wide) { wide_ = wide; }
    bool isShown() const { return shown_; }
    std::map<std::string, std::string> results() const { return results_; }
    // Stores a text field's text under its placeholder (text-input entries).
    void textFieldDidEndEditing(const AlertText& field);

    void smudgeWindows();
    void unSmudgeWindows();
    const std::shared_ptr<platform::Layer>& gloomLayer() const { return gloomLayer_; }
    // Rebuilds the panel and its header; an alert that is up is shown again (rotation).
    void setupDisplay();
    void autoRemove();
    double height() const { return height_; }
    const platform::Image& image() const { return image_; }
    const std::optional<std::string>& message() const { return message_; }

    // Pixel radius of the rounded picture: 8, at most half the shorter side.
    static double pictureCornerRadius(int width, int height);
    // The title height in a font when wrapped into a width (the layout's measurement).
    static double measureHeight(const std::string& text, bool bold, double size, double width);
    static double measureWidth(const std::string& text, bool bold, double size);

  protected:
    virtual void addComponents(const platform::Rect& frame);
    double panelWidth() const;
    struct Entry {
        enum class Kind { Button, TextInput, Video } kind = Kind::Button;
        Handler handler;
        std::string title;
        std::string color;
        std::shared_ptr<MoviePlayer> player;
    };
    std::shared_ptr<platform::View> view_;
    std::vector<Entry> blocks_;
    double height_ = 0;
    std::optional<std::string> title_;
    std::optional<std::string> message_;
    platform::Image image_;
    bool shown_ = false;
    bool cancelBounce_ = false;
    double settledCenterY_ = 0;  // where show() brings the panel's centre once it has settled
    std::shared_ptr<platform::Layer> gloomLayer_;
    std::shared_ptr<MoviePlayer> avPlayer_;
    std::shared_ptr<platform::Layer> avPlayerLayer_;
    std::map<std::string, std::string> results_;
    bool hasResults_ = false;
    bool autoDismiss_ = false;
    bool wide_ = false;
    // One press, one handler: set by the first dismissal; the button pressed then is the only
    // one whose handler runs, however often buttons are pressed while the panel slides away.
    bool dismissing_ = false;
    bool dismissed_ = false;
    int dismissIndex_ = -1;

  private:
    void layoutEntries(double w, bool& textInput);
    // Faces of the labels, fields and buttons, and a drawn panel where the bundle has no picture.
    void drawFaces();
    void buttonClicked(int tag);
    void finishDismissal(int index);
};

// A row of a table alert, made by the caller's cellForRow: its text is drawn left-aligned in
// black over the row's background colour (white unless set).
class AlertTableCell : public platform::View {
  public:
    static std::shared_ptr<AlertTableCell> make(std::string text);
    std::string text;
    std::shared_ptr<platform::Layer> face;
};

class BlockTableAlertView;

// The table of a table alert: rows 40 points high, one under the other, scrolled by a drag when
// there are more than fit; a tap on a row selects it through the alert.
class AlertTableView : public platform::View {
  public:
    static constexpr double kRowHeight = 40;
    explicit AlertTableView(BlockTableAlertView& alert) : alert_(&alert) {}

    // Asks the alert for its rows and cells again.
    void reloadData();
    int numberOfRows() const { return static_cast<int>(cells_.size()); }
    // Null for a row outside the table.
    std::shared_ptr<platform::View> cellForRow(int row) const;
    double contentOffset() const { return offset_; }
    void setContentOffset(double y);
    // The row under a point of the table's bounds, -1 for none.
    int rowAtPoint(platform::Point p) const;
    void markSelected(const std::vector<int>& rows);
    void detach() { alert_ = nullptr; }

    void touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesMoved(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesCancelled(const platform::TouchSet&, const platform::TouchEvent&) override {
        tracking_ = false;
    }

  private:
    void layoutRows();
    BlockTableAlertView* alert_;  // the alert owns the table
    std::vector<std::shared_ptr<platform::View>> cells_;
    std::vector<std::shared_ptr<platform::Layer>> separators_;
    double offset_ = 0;
    bool tracking_ = false;
    bool dragged_ = false;
    platform::Point start_;
    double startOffset_ = 0;
};

// An alert with a table of choices served by handlers.
class BlockTableAlertView : public BlockAlertView {
  public:
    static std::shared_ptr<BlockTableAlertView> tableAlertWithTitle(std::optional<std::string> title,
                                                                    std::optional<std::string> message,
                                                                    const platform::Image& image = {});
    using BlockAlertView::BlockAlertView;

    int type = 0;  // 0 single choice, 1 multiple choice
    long maxSelection = 0;
    std::function<void(BlockTableAlertView&, int)> didSelectRow;
    std::function<void(BlockTableAlertView&, int)> willDismissWithButtonIndex;
    std::function<void(BlockTableAlertView&)> willPresent;
    std::function<int(BlockTableAlertView&)> numberOfRowsInTableAlert;
    // Supplies the view of each row; a null answer leaves the row blank.
    std::function<std::shared_ptr<platform::View>(BlockTableAlertView&, int)> cellForRow;

    void show() override;
    void dismissWithClickedButtonIndex(int index, bool animated) override;
    void reloadData();
    // A row tap: refused (false) when it would exceed maxSelection. In a multiple-choice table a
    // tap on a selected row deselects it (true; didSelectRow is not called).
    bool selectRow(int row);
    enum class ScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };
    // Selects the row as the table does when told to: no handler runs and no limit applies;
    // the rows scroll so that it shows at the position (None: they stay). A row outside the
    // table is ignored. Animation is not shown (the rows jump).
    void selectRowAtIndexPath(int row, bool animated, ScrollPosition scrollPosition);
    const std::vector<int>& indexPathsForSelectedRows() const { return selected_; }
    const std::shared_ptr<AlertTableView>& tableView() const { return tableView_; }
    int rows();
    ~BlockTableAlertView() override;

  protected:
    void addComponents(const platform::Rect& frame) override;

  private:
    std::shared_ptr<AlertTableView> tableView_;
    std::vector<int> selected_;
};

// An alert with one text field and input limits; keyboard text goes through insertText().
class BlockTextPromptAlertView : public BlockAlertView {
  public:
    static std::shared_ptr<BlockTextPromptAlertView> promptWithTitle(std::optional<std::string> title,
                                                                     std::optional<std::string> message,
                                                                     const platform::Image& image = {});
    using BlockAlertView::BlockAlertView;

    ~BlockTextPromptAlertView() override;

    long maxLength = 0;
    long buttonIndexForReturn = 1;
    std::function<bool(int, BlockTextPromptAlertView&)> shouldDismiss;

    // A field of the caller's in place of the prompt's own; placed where the field goes (at
    // once when the panel is built already).
    void setTextField(std::shared_ptr<AlertText> field);
    // The keyboard is about to cover the bottom `keyboardHeight` points of the screen: a panel
    // whose bottom would be under it rises (over `duration` seconds) to 10 points above it, or to
    // the top of the screen, and stays there. Called for kKeyboardWillShowNotification while shown.
    void keyboardWillShow(double keyboardHeight, double duration);

    // Only these characters may be typed or pasted (deleting is always allowed).
    void setAllowableCharacters(const std::string& allowed);
    // The input filter: replace `count` characters at character `location` with `replacement`.
    // Lengths and places count characters (UTF-8 code points), not bytes.
    bool shouldChangeCharacters(size_t location, size_t count, const std::string& replacement) const;
    // Applies an accepted change to the field.
    bool replaceCharacters(size_t location, size_t count, const std::string& replacement);
    bool insertText(const std::string& text) { return replaceCharacters(length(), 0, text); }
    // The field's text length in characters.
    size_t length() const;
    bool deleteBackward();
    void textFieldShouldReturn() {
        dismissWithClickedButtonIndex(static_cast<int>(buttonIndexForReturn), true);
    }
    bool isFirstResponder() const { return firstResponder_; }
    const std::shared_ptr<AlertText>& textField() const { return textField_; }

    void show() override;
    void dismissWithClickedButtonIndex(int index, bool animated) override;

  protected:
    void addComponents(const platform::Rect& frame) override;

  private:
    const std::string& text_() const;
    std::shared_ptr<AlertText> textField_;
    std::optional<std::set<std::string>> allowed_;  // one UTF-8 character each
    bool firstResponder_ = false;
    bool observingKeyboard_ = false;
    void observeKeyboard(bool on);
};
