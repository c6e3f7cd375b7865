/*
 * Builds a modal alert panel, slides it over the game table and, once it is dismissed, runs the
 * handler of the chosen entry. Factories lay out picture and texts through setupDisplay, callers
 * append entries, and show turns those entries into views below the texts, measuring down the
 * panel with the shared cursor height_. Dismissal goes through one path, which stores the typed
 * texts, drops the view and then calls the handler. Two subclasses hook into the same steps: one
 * adds a scrolling list of selectable rows, the other a text field that filters input and keeps
 * the panel clear of the keyboard.
 */
#include "board/BlockAlertView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "board/MoviePlayer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Touch.h"
#include "table/VUZLayer.h"

namespace {

// One slot serves the whole process, created on first use. It is weak so that alerts never keep
// the host alive; once the host is gone, locking it gives null, and the layout code falls back to
// fixed sizes.
std::weak_ptr<BlockAlertHost>& hostSlot() {
    static std::weak_ptr<BlockAlertHost> host;
    return host;
}

platform::Font fontFor(bool bold, double size) {
    return bold ? platform::Font::boldSystem(size) : platform::Font::system(size);
}

void moveCenter(platform::View& v, double dx, double dy) {
    auto c = v.center();
    v.setCenter({c.x + dx, c.y + dy});
}

// The panel takes the touches its labels and background pass up, so nothing under it on the
// table starts a drag.
class AlertPanel : public platform::View {
  public:
    void touchesBegan(const platform::TouchSet&, const platform::TouchEvent&) override {}
    void touchesMoved(const platform::TouchSet&, const platform::TouchEvent&) override {}
    void touchesEnded(const platform::TouchSet&, const platform::TouchEvent&) override {}
    void touchesCancelled(const platform::TouchSet&, const platform::TouchEvent&) override {}
};

// A layer that draws with a function into its bounds (the faces of the alert's views).
class FaceLayer : public platform::Layer {
  public:
    std::function<void(platform::GraphicsContext&, const platform::Rect&)> draw;
    void drawInContext(platform::GraphicsContext& context) override {
        if (draw)
            draw(context, bounds());
    }
};

// The face copies the view's bounds once, here, so the view must have its final frame before this
// is called. Callers keep the returned layer so they can remove it before attaching a new one.
std::shared_ptr<platform::Layer> attachFace(
    platform::View& view, std::function<void(platform::GraphicsContext&, const platform::Rect&)> draw) {
    auto face = std::make_shared<FaceLayer>();
    face->draw = std::move(draw);
    face->setFrame(view.bounds());
    view.layer()->addSublayer(face);
    face->setNeedsDisplay();
    return face;
}

// Centres the text block vertically: 22 points of text in a 44-point rect starts 11 points down.
// The height is capped at the rect's, so a text that is too tall starts at the top edge instead of
// above it.
void drawCentredText(platform::GraphicsContext& context, const std::string& text, const platform::Rect& r,
                     const platform::TextAttributes& attributes) {
    double h = std::min(r.size.height, platform::measureTextHeight(text, attributes, r.size.width));
    context.drawText(text, {r.origin.x, r.origin.y + (r.size.height - h) / 2, r.size.width, h}, attributes);
}

// The longest end of text that fits width on one line, after an ellipsis when cut.
std::string fieldTail(const std::string& text, const platform::TextAttributes& attributes, double width) {
    auto fits = [&](const std::string& t) {
        return platform::measureText(t, attributes, 100000).width <= width;
    };
    if (fits(text))
        return text;
    // Binary search over the start offset (few measurements however long the text is).
    size_t low = 0, high = text.size();
    // Finds the smallest offset whose tail fits, on the rule that a shorter tail is never wider.
    // With "abcdef" and room for three letters after the ellipsis, mid goes 3 (fits), 1 (too
    // wide), 2 (too wide) and ends at 3, giving "def". If nothing fits, low reaches the end and
    // only the ellipsis is left.
    while (low < high) {
        size_t mid = (low + high) / 2;
        if (fits("\u2026" + text.substr(mid)))
            high = mid;
        else
            low = mid + 1;
    }
    // The search counts bytes, so it can stop inside a character. Skipping forward over the
    // 10xxxxxx continuation bytes only shortens the tail, so the result still fits.
    while (low < text.size() && (static_cast<unsigned char>(text[low]) & 0xC0) == 0x80)
        ++low;  // start on a whole UTF-8 character
    return "\u2026" + text.substr(low);
}

platform::Color buttonColor(const std::string& image) {
    if (image.find("-red-") != std::string::npos)
        return {0.62, 0.1, 0.1, 1};
    if (image.find("-black-") != std::string::npos)
        return {0.08, 0.08, 0.1, 1};
    return {0.38, 0.4, 0.44, 1};
}

}  // namespace

// The button fires on release, and only if the finger is still inside it, so sliding off before
// lifting cancels the press.
void AlertButton::touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent&) {
    if (touches.empty() || !action)
        return;
    if (pointInside(touches.front()->locationInView(this)))
        action(*this);
}

// ---- Class helpers ----------------------------------------------------------------------------

void BlockAlertView::setHost(std::weak_ptr<BlockAlertHost> host) {
    hostSlot() = std::move(host);
}
std::shared_ptr<BlockAlertHost> BlockAlertView::host() {
    return hostSlot().lock();
}

// Half the shorter side is the largest radius that still makes sense: a 100 by 40 picture gets 8,
// a 100 by 10 one gets 5.
double BlockAlertView::pictureCornerRadius(int width, int height) {
    return std::min(8.0, std::min(width, height) / 2.0);
}

// Height of the text wrapped to width, rounded up so the last line is not clipped by a fraction of
// a point, and capped at 1000 so a huge message cannot make the panel grow without limit.
double BlockAlertView::measureHeight(const std::string& text, bool bold, double size, double width) {
    if (text.empty())
        return 0;
    platform::TextAttributes attributes(fontFor(bold, size));
    return std::min(1000.0, std::ceil(platform::measureTextHeight(text, attributes, width)));
}

// The very large limit keeps the text on a single line, so this is its natural, unwrapped width.
// layoutEntries uses it to decide whether two buttons fit side by side.
double BlockAlertView::measureWidth(const std::string& text, bool bold, double size) {
    platform::TextAttributes attributes(fontFor(bold, size));
    return platform::measureText(text, attributes, 100000).width;
}

// setupDisplay runs here rather than in the constructor, because a virtual call made during
// construction would not reach a subclass's override. Alerts made here also remove themselves
// after kAutoDismissSeconds.
std::shared_ptr<BlockAlertView> BlockAlertView::alertWithTitle(std::optional<std::string> title,
                                                               std::optional<std::string> message,
                                                               const platform::Image& image) {
    auto alert = std::make_shared<BlockAlertView>(std::move(title), std::move(message), image);
    alert->setupDisplay();
    alert->autoDismiss_ = true;
    return alert;
}

// alertWithTitle has already laid the texts out for the normal width, so the layout is run again
// once the alert is wide. setupDisplay empties the panel first, so nothing appears twice.
std::shared_ptr<BlockAlertView> BlockAlertView::alertWideWithTitle(std::optional<std::string> title,
                                                                   std::optional<std::string> message,
                                                                   const platform::Image& image) {
    auto alert = alertWithTitle(std::move(title), std::move(message), image);
    alert->setWide(true);
    alert->setupDisplay();
    return alert;
}

std::shared_ptr<BlockAlertView> BlockAlertView::showInfoAlertWithTitle(const std::string& title,
                                                                       const std::string& message) {
    auto alert = alertWithTitle(title, message);
    alert->setCancelButtonWithTitle("Dismiss", nullptr);
    alert->show();
    return alert;
}

std::shared_ptr<BlockAlertView> BlockAlertView::showErrorAlert(const std::string& error) {
    auto alert = alertWithTitle("Operation Failed", "The operation did not complete successfully: " + error);
    alert->setCancelButtonWithTitle("Dismiss", nullptr);
    alert->show();
    return alert;
}

BlockAlertView::BlockAlertView(std::optional<std::string> title, std::optional<std::string> message,
                               const platform::Image& image)
    : title_(std::move(title)), message_(std::move(message)) {
    if (image) {
        int w = image.pixelWidth(), h = image.pixelHeight();
        image_ = MakeRoundedImage(image, false, pictureCornerRadius(w, h), w, h);
    }
    view_ = std::make_shared<AlertPanel>();
}

// The gloom and the panel hang in the host's layer and view trees, which outlive the alert, so
// both have to be taken out here in case the alert goes away without being dismissed.
BlockAlertView::~BlockAlertView() {
    stopMovie();
    if (gloomLayer_)
        gloomLayer_->removeFromSuperlayer();
    if (view_)
        view_->removeFromSuperview();
}

// ---- Entries ----------------------------------------------------------------------------------

void BlockAlertView::addButtonWithTitle(const std::string& title, const std::string& color, Handler block) {
    blocks_.push_back({Entry::Kind::Button, std::move(block), title, color, nullptr});
}

// The given text becomes the field's placeholder, not its content, and later serves as the key
// under which the typed text is stored in results_.
void BlockAlertView::addTextInputWithDefaultText(const std::string& text, Handler block) {
    blocks_.push_back({Entry::Kind::TextInput, std::move(block), text, "chartruse", nullptr});
}

void BlockAlertView::addVideo(std::shared_ptr<MoviePlayer> player, Handler block) {
    if (!player)
        return;
    blocks_.push_back({Entry::Kind::Video, std::move(block), "Video", "chartruse", std::move(player)});
}

// Releases player and layer together. It does nothing when no movie is set, so the destructor can
// call it unconditionally.
void BlockAlertView::stopMovie() {
    if (avPlayer_) {
        avPlayer_->pause();
        avPlayer_->replaceCurrentItemWithNone();
    }
    if (avPlayerLayer_)
        avPlayerLayer_->removeFromSuperlayer();
    avPlayer_.reset();
    avPlayerLayer_.reset();
}

// Results are keyed by placeholder, so two inputs with the same default text share one entry and
// the later one wins.
void BlockAlertView::textFieldDidEndEditing(const AlertText& field) {
    results_[field.placeholder] = field.text;
}

// ---- Layout -----------------------------------------------------------------------------------

double BlockAlertView::panelWidth() const {
    double b = kFallbackBackgroundWidth;
    if (auto bg = GetCGImageNamed("alert-window.png"))
        b = bg.size().width;
    auto h = host();
    bool landscape = h && h->alertIsLandscape();
    double width = landscape ? b + (wide_ ? 400 : 200) : b + 140;
    // A panel wider than the screen would lose the ends of its lines and its buttons: it keeps a
    // margin on each side instead, its text wrapping inside.
    if (h) {
        double W = std::trunc(h->alertScreenSize().width);
        if (W > 0)
            width = std::min(width, std::max(b, W - 2 * kScreenMargin));
    }
    return width;
}

// Rebuilds the panel from nothing: empties it, sets its width and lets addComponents fill the
// upper part. The entries are not added here; show does that, continuing from the height_ left
// behind, so each show needs a fresh setupDisplay before it.
void BlockAlertView::setupDisplay() {
    if (!view_)
        return;
    while (!view_->subviews().empty())
        view_->subviews().back()->removeFromSuperview();
    auto h = host();
    platform::Size screen = h ? h->alertScreenSize() : platform::Size{1024, 768};
    double W = std::trunc(screen.width), H = std::trunc(screen.height);
    double b = kFallbackBackgroundWidth;
    if (auto bg = GetCGImageNamed("alert-window.png"))
        b = bg.size().width;
    double width = panelWidth();
    // Centred: the design shifts a wider panel left by half its extra width.
    double shift = (width - b) / 2;
    // The two terms add up to (W - width) / 2. For W 768, b 300 and width 440 that is 234 - 70 =
    // 164, which leaves 164 points on either side. The full screen height is provisional; show
    // replaces it with the real one.
    platform::Rect frame{(W - b) / 2 - shift, 0, width, H};
    view_->setFrame(frame);
    // height_ is the y at which the next component goes. Every component adds its own height and a
    // gap, and the final value becomes the panel's height.
    height_ = 25;
    addComponents(frame);
    // When the alert is already on screen, as after a rotation, emptying the panel also removed
    // its buttons, so it has to be shown again to get them back.
    if (shown_)
        show();
}

void BlockAlertView::addComponents(const platform::Rect& frame) {
    double w = frame.size.width;
    if (image_) {
        auto picture = platform::View::make();
        auto size = image_.size();
        picture->setFrame({10, 0, w - 20, size.height});
        picture->layer()->setContents(image_);
        picture->layer()->setContentsGravity("resizeAspect");
        view_->addSubview(picture);
        // The picture sits at the very top while the cursor started at 25, so subtracting 10
        // leaves a 15-point gap: a picture 100 points high ends at 100 and the title starts at
        // 115.
        height_ += size.height - 10;
    }
    for (auto [text, size, bold] : {std::tuple{&title_, 20.0, true}, std::tuple{&message_, 18.0, false}}) {
        // An absent title or message takes no room at all. One that is present but empty measures
        // 0 and still adds the 10-point gap.
        if (!*text)
            continue;
        double th = measureHeight(**text, bold, size, w - 20);
        auto label = std::make_shared<AlertText>();
        label->text = **text;
        label->bold = bold;
        label->fontSize = size;
        label->setFrame({10, height_, w - 20, th});
        view_->addSubview(label);
        height_ += th + 10;
    }
}

// Places the entries in the order they were added and moves height_ down past each row. m is the
// width of half a row: for w 320 it is 145, so a pair covers 10 to 155 and 165 to 310, with
// 10-point margins and a 10-point gap. textInput is set to true if there is an input and is
// otherwise left alone.
void BlockAlertView::layoutEntries(double w, bool& textInput) {
    double m = std::floor((w - 30) / 2);
    bool secondOfPair = false;
    for (size_t i = 0; i < blocks_.size(); ++i) {
        const Entry& e = blocks_[i];
        if (e.kind == Entry::Kind::Video) {
            // Sized by the movie's picture, width filling the panel; a movie without a picture
            // is taken as 16:9.
            stopMovie();
            avPlayer_ = e.player;
            double nw = 16, nh = 9;
            if (auto preview = GetCGImageNamed(avPlayer_->previewName());
                preview && preview.size().width > 0) {
                nw = preview.size().width;
                nh = preview.size().height;
            }
            // For w 340 and a 16:9 movie this is 9 * 320 / 16 - 20 = 160. The clamp keeps a very
            // flat picture from producing a negative height, which would pull the following
            // entries upwards.
            double ch = std::max(0.0, nh * (w - 20) / nw - 20);
            auto container = platform::View::make({0, height_, w - 20, ch});
            avPlayerLayer_ = avPlayer_->makeLayer({10, 0, w - 20, ch});
            avPlayerLayer_->setContentsGravity("resizeAspect");
            container->layer()->addSublayer(avPlayerLayer_);
            view_->addSubview(container);
            avPlayer_->seekToZero();
            avPlayer_->play();
            height_ += ch + 10;
            secondOfPair = false;
            continue;
        }
        if (e.kind == Entry::Kind::TextInput) {
            auto field = std::make_shared<AlertText>();
            field->placeholder = e.title;
            field->editable = true;
            field->tag = static_cast<int>(i);
            field->setFrame({10, height_, w - 20, 44});
            view_->addSubview(field);
            height_ += 54;
            hasResults_ = true;
            textInput = true;
            secondOfPair = false;
            continue;
        }
        auto button = std::make_shared<AlertButton>();
        button->title = e.title;
        button->imageName = "alert-" + e.color + "-button.png";
        // Button tags are the entry index plus one; buttonClicked subtracts it again. Both places
        // have to change together.
        button->tag = static_cast<int>(i) + 1;
        // The alert owns the panel, the panel owns the button and the button owns this closure. A
        // strong reference here would close the circle and the alert would never be freed.
        std::weak_ptr<BlockAlertView> weak = weak_from_this();
        button->action = [weak](AlertButton& b) {
            if (auto self = weak.lock())
                self->buttonClicked(b.tag);
        };
        bool opensPair = false;
        platform::Rect r{10, height_, w - 20, 44};
        if (secondOfPair) {
            r = {m + 20, height_, m, 44};
            secondOfPair = false;
        } else if (i + 1 < blocks_.size() && measureWidth(e.title, true, 18) < m - 10 &&
                   blocks_[i + 1].kind == Entry::Kind::Button &&
                   measureWidth(blocks_[i + 1].title, true, 18) < m - 10) {
            // Only a following button can take the second half of the row.
            r = {10, height_, m, 44};
            opensPair = true;
            secondOfPair = true;
        }
        button->setFrame(r);
        view_->addSubview(button);
        // The first button of a pair leaves the cursor where it is so that its partner gets the
        // same y. The partner then moves it down once for the whole row.
        if (!opensPair)
            height_ += 54;
    }
}

// ---- Presentation -----------------------------------------------------------------------------

void BlockAlertView::show() {
    auto h = host();
    if (!view_)
        return;
    smudgeWindows();
    shown_ = true;
    // Fraction of the board's height at which the panel's centre rests. A text input brings it
    // back to one half below, which is higher up on a tablet.
    double f = h && h->alertIsTablet() ? 0.6 : 0.5;
    bool textInput = false;
    double w = view_->frame().size.width;
    layoutEntries(w, textInput);
    if (textInput)
        f = 0.5;
    platform::Rect frame = view_->frame();
    // Only now is the height known. The panel starts exactly one panel height above the top edge,
    // so it is out of sight until it slides in.
    view_->setFrame({frame.origin.x, -height_, frame.size.width, height_});
    auto background = platform::View::make(view_->bounds());
    background->setUserInteractionEnabled(false);
    bool landscape = h && h->alertIsLandscape();
    if (auto bg = GetCGImageNamed(landscape ? "alert-window-landscape.png" : "alert-window.png"))
        background->layer()->setContents(bg);
    // The background goes to index 0, behind texts and buttons that are already in place. Its
    // interaction is off, so touches on it fall to the panel itself.
    view_->insertSubview(background, 0);
    if (!background->layer()->contents()) {
        // No panel picture in the bundle: a dark rounded panel, so the alert still reads.
        background->layer()->setBackgroundColor(platform::Color{0.1, 0.11, 0.15, 0.94});
        background->layer()->setCornerRadius(12);
        background->layer()->setBorderWidth(2);
        background->layer()->setBorderColor(platform::Color{1, 1, 1, 0.8});
    }
    drawFaces();
    if (h) {
        if (auto root = h->alertRootView())
            root->addSubview(view_);
    }
    double boardHeight = h ? h->alertBoardFrame().size.height : 768;
    // A board 768 high on a tablet gives floor(460.8) = 460. The slide then aims at 480 and the
    // settling step brings the centre back to 460.
    double restY = std::floor(boardHeight * f);
    // A tall panel (a long message on a short screen) rests where it is whole, with a margin, as
    // far as the screen allows; its top stays on screen first.
    if (h) {
        double H = std::trunc(h->alertScreenSize().height);
        restY = std::min(restY, H - kScreenMargin - height_ / 2);
        // This limit comes second so that it wins when the two conflict: a panel taller than the
        // screen less both margins keeps its top visible and runs off the bottom.
        restY = std::max(restY, kScreenMargin + height_ / 2);
    }
    double targetY = restY + 20;
    // The resting centre is recorded before any movement, so that keyboardWillShow can judge the
    // final position even during the slide.
    settledCenterY_ = targetY - 20;
    cancelBounce_ = false;
    // Slide in (0.4 s, ease out), then settle 20 points up (0.1 s); model values change when each
    // step ends.
    auto& loop = platform::RunLoop::main();
    auto self = shared_from_this();
    loop.cancelPerforms(this, "slideIn", {});
    loop.perform(self, "slideIn", {}, 0.4, [this, targetY] {
        if (!view_)
            return;
        view_->setCenter({view_->center().x, targetY});
        // With cancelBounce_ set, the settling step must not run, as it would shift by 20 points a
        // panel that has been given another place.
        if (cancelBounce_)
            return;
        platform::RunLoop::main().perform(shared_from_this(), "settle", {}, 0.1, [this] {
            if (view_ && !cancelBounce_)
                moveCenter(*view_, 0, -20);
        });
    });
    if (autoDismiss_) {
        // A re-show after a rotation replaces the pending removal rather than adding a second one.
        loop.cancelPerforms(this, "autoRemove", {});
        loop.perform(self, "autoRemove", {}, kAutoDismissSeconds, [this] { autoRemove(); });
    }
}

// Gives each button and text its visible content. An earlier face is removed before a new one is
// attached, otherwise the text would be drawn twice. Subviews of other kinds, such as the
// background or the row list, are left as they are.
void BlockAlertView::drawFaces() {
    for (auto& sub : view_->subviews()) {
        if (auto button = std::dynamic_pointer_cast<AlertButton>(sub)) {
            if (button->face)
                button->face->removeFromSuperlayer();
            if (auto picture = GetCGImageNamed(button->imageName)) {
                button->layer()->setContents(picture);
            } else {
                button->layer()->setBackgroundColor(buttonColor(button->imageName));
                button->layer()->setCornerRadius(8);
            }
            // The title is copied into the closure, so the face does not refer back to its button.
            std::string title = button->title;
            button->face =
                attachFace(*button, [title](platform::GraphicsContext& context, const platform::Rect& r) {
                    platform::TextAttributes attributes(platform::Font::boldSystem(18),
                                                        platform::Color{1, 1, 1, 1},
                                                        platform::TextAlignment::Center);
                    drawCentredText(context, title, r, attributes);
                });
        } else if (auto text = std::dynamic_pointer_cast<AlertText>(sub)) {
            if (text->face)
                text->face->removeFromSuperlayer();
            if (text->editable) {
                text->layer()->setBackgroundColor(platform::Color{1, 1, 1, 1});
                text->layer()->setCornerRadius(5);
            }
            // A shared pointer in the closure would make the text own its face and the face own
            // the text, and neither would be freed. The raw pointer also means that a redraw reads
            // the current text rather than a copy.
            AlertText* raw = text.get();  // the face lives in the view's own layer tree
            text->face = attachFace(*text, [raw](platform::GraphicsContext& context,
                                                 const platform::Rect& r) {
                platform::Font font = raw->bold ? platform::Font::boldSystem(raw->fontSize)
                                                : platform::Font::system(raw->fontSize);
                if (raw->editable) {
                    bool empty = raw->text.empty();
                    platform::TextAttributes attributes(
                        font, empty ? platform::Color{0.55, 0.55, 0.55, 1} : platform::Color{0, 0, 0, 1});
                    // A text longer than the field keeps its end, where typing goes, in sight.
                    std::string shown =
                        fieldTail(empty ? raw->placeholder : raw->text, attributes, r.size.width - 16);
                    drawCentredText(context, shown,
                                    {r.origin.x + 8, r.origin.y, r.size.width - 16, r.size.height},
                                    attributes);
                } else {
                    platform::TextAttributes attributes(
                        font, platform::Color{0.9568627450980393, 0.9568627450980393, 0.9568627450980393, 1},
                        platform::TextAlignment::Center);
                    context.drawText(raw->text, r, attributes);
                }
            });
        }
    }
}

void BlockAlertView::smudgeWindows() {
    auto h = host();
    // Shown again (after a rotation): the earlier gloom goes first, so only one darkens the table.
    if (gloomLayer_) {
        gloomLayer_->removeFromSuperlayer();
        gloomLayer_.reset();
    }
    if (!h)
        return;
    auto table = h->alertTableLayer();
    if (!table)
        return;
    // The gloom is a sublayer of the table, not of the panel, so it darkens the table and leaves
    // the panel bright.
    gloomLayer_ = platform::Layer::make();
    platform::Rect board = h->alertBoardFrame();
    // The table layer sits inside the board view, moved by the game's insets: the gloom covers the
    // whole board view in the table's own space, so no strip beside the table stays bright.
    if (auto root = h->alertRootView(); root && root->layer())
        board = table->convertRectFromLayer(root->layer()->bounds(), root->layer().get());
    gloomLayer_->setBounds({0, 0, board.size.width, board.size.height});
    // A layer's position is its centre by default, hence the half sizes: a board at (-20, -10)
    // measuring 1024 by 768 gets its gloom at (492, 374).
    gloomLayer_->setPosition({board.origin.x + board.size.width / 2, board.origin.y + board.size.height / 2});
    gloomLayer_->setBackgroundColor(SharedHalfBlackColor());
    table->addSublayer(gloomLayer_);
}

void BlockAlertView::unSmudgeWindows() {
    if (!gloomLayer_)
        return;
    gloomLayer_->removeFromSuperlayer();
    gloomLayer_.reset();
}

void BlockAlertView::buttonClicked(int tag) {
    dismissWithClickedButtonIndex(tag - 1, true);
}

// The way out for buttons, timeout and code alike. The index is a position in blocks_, and -1
// means that no handler runs. dismissing_ marks that leaving has begun, dismissed_ that it is
// complete; together they let the handler run at most once.
void BlockAlertView::dismissWithClickedButtonIndex(int index, bool animated) {
    auto& loop = platform::RunLoop::main();
    if (dismissing_) {
        // Already leaving: a second press (a double click on the button) runs nothing. A
        // dismissal without animation takes the panel away now, with the first press's handler.
        if (animated || dismissed_)
            return;
        // Both animation steps are cancelled, since either may be the pending one, and the index
        // stored by the first call is used in place of the one passed now.
        loop.cancelPerforms(this, "dismissDown", {});
        loop.cancelPerforms(this, "dismissUp", {});
        finishDismissal(dismissIndex_);
        return;
    }
    dismissing_ = true;
    dismissIndex_ = index;
    // Timers from show must not fire on a panel that is leaving: a late slide-in would put it back
    // in the middle of the screen.
    loop.cancelPerforms(this, "autoRemove", {});
    loop.cancelPerforms(this, "slideIn", {});
    loop.cancelPerforms(this, "settle", {});
    // Cleared at once, not at the end of the animation, so that a setupDisplay in the meantime
    // does not show the alert again.
    shown_ = false;
    if (!animated || !view_) {
        finishDismissal(index);
        return;
    }
    auto self = shared_from_this();
    // The entrance in reverse: 20 points down in 0.1 s, then up until the panel lies just above
    // the top edge in 0.4 s. view_ is tested again in each step because the panel may have been
    // dropped in between.
    loop.perform(self, "dismissDown", {}, 0.1, [this, index] {
        if (view_)
            moveCenter(*view_, 0, 20);
        platform::RunLoop::main().perform(shared_from_this(), "dismissUp", {}, 0.4, [this, index] {
            if (view_) {
                auto f = view_->frame();
                view_->setFrame({f.origin.x, -f.size.height, f.size.width, f.size.height});
            }
            finishDismissal(index);
        });
    });
}

// The final step, which runs once. Typed texts are read while the fields still exist, then the
// panel goes, and the handler comes last, so it finds results_ filled and the screen free for
// another alert.
void BlockAlertView::finishDismissal(int index) {
    if (dismissed_)
        return;
    dismissed_ = true;
    auto keep = shared_from_this();  // a handler may drop the caller's last reference
    unSmudgeWindows();
    if (view_) {
        for (auto& sub : view_->subviews())
            if (auto field = std::dynamic_pointer_cast<AlertText>(sub); field && field->editable)
                textFieldDidEndEditing(*field);
        view_->removeFromSuperview();
        view_.reset();
    }
    // The range check is what makes -1 a dismissal without a handler. Entries added with a null
    // block are skipped as well.
    if (index >= 0 && index < static_cast<int>(blocks_.size()) && blocks_[index].handler)
        blocks_[index].handler();
}

// Runs when the time set in show is up. The alert is held for the whole call because clearAlert
// may drop the host's reference to it.
void BlockAlertView::autoRemove() {
    auto keep = shared_from_this();
    unSmudgeWindows();
    dismissWithClickedButtonIndex(-1, false);
    if (auto h = host())
        h->clearAlert();
}

// ---- Table alert ------------------------------------------------------------------------------

std::shared_ptr<BlockTableAlertView> BlockTableAlertView::tableAlertWithTitle(
    std::optional<std::string> title, std::optional<std::string> message, const platform::Image& image) {
    return std::make_shared<BlockTableAlertView>(std::move(title), std::move(message), image);
}

// The list can be held elsewhere and outlive the alert, so its link back is cut. Its methods test
// alert_ for null before using it.
BlockTableAlertView::~BlockTableAlertView() {
    if (tableView_)
        tableView_->detach();
}

// Asks the callback afresh on every call, so the count can change between calls. A missing
// callback or a negative answer counts as no rows.
int BlockTableAlertView::rows() {
    return numberOfRowsInTableAlert ? std::max(0, numberOfRowsInTableAlert(*this)) : 0;
}

void BlockTableAlertView::addComponents(const platform::Rect& frame) {
    BlockAlertView::addComponents(frame);
    double w = frame.size.width;
    // The list is created once and reused when the panel is rebuilt, which keeps its scroll
    // position across a rotation.
    if (!tableView_) {
        tableView_ = std::make_shared<AlertTableView>(*this);
        tableView_->layer()->setBackgroundColor(MakeGrayColor(0.9, 1));
        tableView_->layer()->setCornerRadius(5);
        tableView_->layer()->setMasksToBounds(true);
    }
    // At most 15 rows are visible and the rest are reached by scrolling: 20 rows give a list 15
    // rows high, 4 rows one that is 4 high. The frame is set before reloadData because the rows
    // are laid out from the list's bounds.
    double th = std::min(rows(), 15) * AlertTableView::kRowHeight;
    tableView_->setFrame({12, height_, w - 24, th});
    tableView_->reloadData();
    view_->addSubview(tableView_);
    height_ += th + 5;
}

// Refreshes the rows in place, without rebuilding the panel. If the visible height changes,
// whatever lies below the list moves by the difference: going from 4 rows to 6 pushes the buttons
// two row heights down, while going from 20 to 30 moves nothing because both stop at 15.
void BlockTableAlertView::reloadData() {
    if (!tableView_ || !view_)
        return;
    auto f = tableView_->frame();
    tableView_->reloadData();
    double d = std::min(rows(), 15) * AlertTableView::kRowHeight - f.size.height;
    if (d == 0)
        return;
    double bottom = f.origin.y + f.size.height;
    for (auto& sub : view_->subviews())
        if (sub != tableView_ && sub->frame().origin.y >= bottom)
            moveCenter(*sub, 0, d);
    tableView_->setFrame({f.origin.x, f.origin.y, f.size.width, f.size.height + d});
    // Setting the same offset again clamps it to the new height and lays the rows out for the new
    // frame.
    tableView_->setContentOffset(tableView_->contentOffset());
    auto pf = view_->frame();
    view_->setFrame({pf.origin.x, pf.origin.y, pf.size.width, pf.size.height + d});
    height_ += d;
}

void BlockTableAlertView::show() {
    // The layout is done here only for a first show. When shown_ is set, the call comes from
    // setupDisplay itself, and calling it again would recurse without end.
    if (!shown_)
        setupDisplay();
    // Called after the list exists but before the entries are laid out, so the callback can still
    // select rows or add buttons.
    if (willPresent)
        willPresent(*this);
    BlockAlertView::show();
}

void BlockTableAlertView::dismissWithClickedButtonIndex(int index, bool animated) {
    if (willDismissWithButtonIndex)
        willDismissWithButtonIndex(*this, index);
    BlockAlertView::dismissWithClickedButtonIndex(index, animated);
}

// ---- The table of a table alert -----------------------------------------------------------------

std::shared_ptr<AlertTableCell> AlertTableCell::make(std::string text) {
    auto cell = std::make_shared<AlertTableCell>();
    cell->text = std::move(text);
    cell->layer()->setBackgroundColor(platform::Color{1, 1, 1, 1});
    return cell;
}

// Discards all cells and separators and asks the alert for new ones. cells_ and separators_ stay
// the same length, which layoutRows relies on when it uses one index for both. A null cell is
// replaced by an empty view so that row numbers still match.
void AlertTableView::reloadData() {
    for (auto& cell : cells_)
        cell->removeFromSuperview();
    for (auto& line : separators_)
        line->removeFromSuperlayer();
    cells_.clear();
    separators_.clear();
    if (!alert_)
        return;
    const int n = alert_->rows();
    for (int row = 0; row < n; ++row) {
        std::shared_ptr<platform::View> cell =
            alert_->cellForRow ? alert_->cellForRow(*alert_, row) : nullptr;
        if (!cell)
            cell = platform::View::make();
        // Cells are the table's: touches on them are the table's taps and drags.
        cell->setUserInteractionEnabled(false);
        addSubview(cell);
        cells_.push_back(cell);
        auto line = platform::Layer::make();
        line->setBackgroundColor(platform::Color{0.83, 0.83, 0.83, 1});
        // Added after its cell, because the line lies on the cell's last point and would otherwise
        // be covered by it.
        layer()->addSublayer(line);
        separators_.push_back(line);
    }
    // The list may have become shorter, so the old offset is clamped again; this also gives the
    // new cells their frames. The highlights follow, as new cells know nothing of the selection.
    setContentOffset(offset_);
    markSelected(alert_->indexPathsForSelectedRows());
}

std::shared_ptr<platform::View> AlertTableView::cellForRow(int row) const {
    return row >= 0 && row < numberOfRows() ? cells_[static_cast<size_t>(row)] : nullptr;
}

// Callers may pass any value: it is limited to between 0 and the height of the rows that do not
// fit. With 20 rows and room for 15 the limit is 5 row heights; when all rows fit it is 0 and the
// list stays still.
void AlertTableView::setContentOffset(double y) {
    double most = std::max(0.0, numberOfRows() * kRowHeight - bounds().size.height);
    offset_ = std::clamp(y, 0.0, most);
    layoutRows();
}

void AlertTableView::layoutRows() {
    const double w = bounds().size.width;
    for (size_t row = 0; row < cells_.size(); ++row) {
        const double top = static_cast<double>(row) * kRowHeight - offset_;
        auto& cell = cells_[row];
        cell->setFrame({0, top, w, kRowHeight});
        separators_[row]->setFrame({0, top + kRowHeight - 1, w, 1});
        if (auto text = std::dynamic_pointer_cast<AlertTableCell>(cell)) {
            // Scrolling changes only a cell's position, so a face of the right size is kept. It is
            // made anew only when the size changes, for instance with a different panel width.
            if (text->face && text->face->bounds().size == cell->bounds().size)
                continue;
            if (text->face)
                text->face->removeFromSuperlayer();
            AlertTableCell* raw = text.get();  // the face lives in the cell's own layer tree
            text->face = attachFace(*text, [raw](platform::GraphicsContext& context,
                                                 const platform::Rect& r) {
                platform::TextAttributes attributes(platform::Font::system(18), platform::Color{0, 0, 0, 1});
                drawCentredText(context, raw->text,
                                {r.origin.x + 12, r.origin.y, r.size.width - 24, r.size.height}, attributes);
            });
        }
    }
}

// The right and bottom edges count as outside. The offset is added before dividing, so with the
// rows scrolled by 1.5 row heights, a touch half a row from the top hits row 2. Empty space below
// the last row gives -1.
int AlertTableView::rowAtPoint(platform::Point p) const {
    if (p.x < 0 || p.x >= bounds().size.width || p.y < 0 || p.y >= bounds().size.height)
        return -1;
    int row = static_cast<int>(std::floor((p.y + offset_) / kRowHeight));
    return row < numberOfRows() ? row : -1;
}

// Repaints every text cell, not only the chosen ones, so rows that are no longer selected lose
// their highlight. Cells of other types keep their own look.
void AlertTableView::markSelected(const std::vector<int>& rows) {
    for (size_t row = 0; row < cells_.size(); ++row) {
        auto text = std::dynamic_pointer_cast<AlertTableCell>(cells_[row]);
        if (!text)
            continue;
        bool on = std::find(rows.begin(), rows.end(), static_cast<int>(row)) != rows.end();
        text->layer()->setBackgroundColor(on ? platform::Color{0.8, 0.87, 1, 1}
                                             : platform::Color{1, 1, 1, 1});
    }
}

void AlertTableView::touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent&) {
    // A second finger put down during a drag is ignored; it would otherwise reset the starting
    // point and make the rows jump.
    if (touches.empty() || tracking_)
        return;
    tracking_ = true;
    dragged_ = false;
    start_ = touches.front()->locationInView(this);
    startOffset_ = offset_;
}

void AlertTableView::touchesMoved(const platform::TouchSet& touches, const platform::TouchEvent&) {
    if (!tracking_ || touches.empty())
        return;
    double dy = touches.front()->locationInView(this).y - start_.y;
    // A finger that wanders a little is still a tap; past that it scrolls the rows.
    if (std::abs(dy) > 8)
        dragged_ = true;
    // The offset is worked out from where the drag began, not from the last move, so clamping at
    // an end adds no drift. A finger 30 points up gives dy -30 and an offset 30 greater: the rows
    // follow the finger. dragged_ stays set even if the finger returns, so such a touch never
    // selects.
    if (dragged_)
        setContentOffset(startOffset_ - dy);
}

void AlertTableView::touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent&) {
    if (!tracking_ || touches.empty())
        return;
    tracking_ = false;
    if (dragged_ || !alert_)
        return;
    int row = rowAtPoint(touches.front()->locationInView(this));
    if (row >= 0)
        alert_->selectRow(row);  // may dismiss the alert: nothing of this view is used after it
}

// Handles a tap on a row. Type 0 takes the row and dismisses the alert; type 1 collects several
// rows and drops a chosen one on a second tap; other types hold one row and stay open. It returns
// false when the row is out of range or the limit refuses it. Taking a row back does not call
// didSelectRow.
bool BlockTableAlertView::selectRow(int row) {
    if (row < 0 || row >= rows())
        return false;
    if (type == 1) {
        // A second tap on a chosen row takes it back, whatever the limit.
        if (auto it = std::find(selected_.begin(), selected_.end(), row); it != selected_.end()) {
            selected_.erase(it);
            if (tableView_)
                tableView_->markSelected(selected_);
            return true;
        }
    }
    // Zero means no limit. With type 1, a limit of 3 and three rows chosen, a fourth tap makes 4 >
    // 3 and is refused.
    if (type != 0 && maxSelection != 0 && static_cast<long>(selected_.size()) + 1 > maxSelection)
        return false;
    if (type == 1) {
        if (std::find(selected_.begin(), selected_.end(), row) == selected_.end())
            selected_.push_back(row);
    } else {
        selected_ = {row};
    }
    // The callbacks run during dismissal may drop the last outside reference, and didSelectRow
    // still needs the alert afterwards.
    auto keep = std::static_pointer_cast<BlockTableAlertView>(shared_from_this());
    if (tableView_)
        tableView_->markSelected(selected_);
    if (type == 0)
        dismissWithClickedButtonIndex(-1, true);
    if (didSelectRow)
        didSelectRow(*this, row);
    return true;
}

// Selection from code: unlike a tap it never takes a row back, ignores maxSelection, calls no
// callback and does not dismiss. The bool parameter is not used.
void BlockTableAlertView::selectRowAtIndexPath(int row, bool, ScrollPosition scrollPosition) {
    if (row < 0 || row >= rows())
        return;
    if (type == 1) {
        if (std::find(selected_.begin(), selected_.end(), row) == selected_.end())
            selected_.push_back(row);
    } else {
        selected_ = {row};
    }
    if (!tableView_)
        return;
    tableView_->markSelected(selected_);
    const double top = row * AlertTableView::kRowHeight;
    const double visible = tableView_->bounds().size.height;
    // The offsets may lie outside the range, since setContentOffset clamps them. For row 10 with 5
    // rows visible, Top gives an offset of 10 rows, Middle 10 - (5 - 1) / 2 = 8 and Bottom 10 + 1
    // - 5 = 6.
    switch (scrollPosition) {
        case ScrollPosition::None:
            break;
        case ScrollPosition::Top:
            tableView_->setContentOffset(top);
            break;
        case ScrollPosition::Middle:
            tableView_->setContentOffset(top - (visible - AlertTableView::kRowHeight) / 2);
            break;
        case ScrollPosition::Bottom:
            tableView_->setContentOffset(top + AlertTableView::kRowHeight - visible);
            break;
    }
}

// ---- Text prompt ------------------------------------------------------------------------------

std::shared_ptr<BlockTextPromptAlertView> BlockTextPromptAlertView::promptWithTitle(
    std::optional<std::string> title, std::optional<std::string> message, const platform::Image& image) {
    auto prompt = std::make_shared<BlockTextPromptAlertView>(std::move(title), std::move(message), image);
    prompt->setupDisplay();
    return prompt;
}

// The observer's closure holds a plain this, so it has to be removed before the object is gone.
BlockTextPromptAlertView::~BlockTextPromptAlertView() {
    observeKeyboard(false);
}

// Puts another field in place of the current one. If the old field is on the panel, the new one
// takes over its frame; otherwise it gets one at the next addComponents. A null field is ignored,
// so textField_ is never cleared this way.
void BlockTextPromptAlertView::setTextField(std::shared_ptr<AlertText> field) {
    if (!field || field == textField_)
        return;
    if (textField_ && view_ && textField_->superview() == view_.get()) {
        field->setFrame(textField_->frame());
        textField_->removeFromSuperview();
        view_->addSubview(field);
    }
    textField_ = std::move(field);
    textField_->textChanged();
}

void BlockTextPromptAlertView::observeKeyboard(bool on) {
    // Makes repeated calls harmless: show can run again after a rotation without registering a
    // second observer.
    if (on == observingKeyboard_)
        return;
    observingKeyboard_ = on;
    auto& centre = platform::NotificationCenter::defaultCenter();
    if (!on) {
        centre.removeObserver(this, platform::kKeyboardWillShowNotification);
        return;
    }
    centre.addObserver(this, platform::kKeyboardWillShowNotification, nullptr,
                       [this](const platform::Notification& note) {
                           const double* keyboard = note.info<double>("height");
                           const double* duration = note.info<double>("duration");
                           keyboardWillShow(keyboard ? *keyboard : 0, duration ? *duration : 0.3);
                       });
}

// Lifts the panel if the keyboard would cover its lower edge. On a screen 768 high with a keyboard
// of 352, a panel 200 high resting at 460 ends at 560, below the free 416, so its top goes to 768
// - 352 - 200 - 10 = 206. The top never goes above 0.
void BlockTextPromptAlertView::keyboardWillShow(double keyboardHeight, double duration) {
    auto h = host();
    if (!view_ || !shown_ || !h)
        return;
    const double available = h->alertScreenSize().height;
    const double panelHeight = view_->frame().size.height;
    // Judged where the panel comes to rest, even while it still slides in.
    const double bottom = settledCenterY_ + panelHeight / 2;
    if (!(bottom > available - keyboardHeight))
        return;
    const double y = std::max(available - keyboardHeight - panelHeight - 10, 0.0);
    cancelBounce_ = true;
    // Updated at once, so a further keyboard notice is judged by the new place and does not lift
    // the panel again for the same height.
    settledCenterY_ = y + panelHeight / 2;
    auto& loop = platform::RunLoop::main();
    // A slide or settling step still pending would move the panel back behind the keyboard.
    loop.cancelPerforms(this, "slideIn", {});
    loop.cancelPerforms(this, "settle", {});
    loop.cancelPerforms(this, "keyboardLift", {});
    // The model value changes when the step ends, as the other steps of the panel do.
    loop.perform(shared_from_this(), "keyboardLift", {}, std::max(duration, 0.0), [this, y] {
        if (view_)
            view_->setFrame(
                {view_->frame().origin.x, y, view_->frame().size.width, view_->frame().size.height});
    });
}

void BlockTextPromptAlertView::addComponents(const platform::Rect& frame) {
    BlockAlertView::addComponents(frame);
    // The field is kept when the panel is rebuilt, so text already typed survives a rotation.
    if (!textField_) {
        textField_ = std::make_shared<AlertText>();
        textField_->editable = true;
    }
    textField_->setFrame({12, height_, frame.size.width - 24, 31});
    view_->addSubview(textField_);
    height_ += 36;
}

const std::string& BlockTextPromptAlertView::text_() const {
    static const std::string empty;
    return textField_ ? textField_->text : empty;
}

namespace {
// The characters of UTF-8 text as code points; a byte that starts no well-formed sequence counts
// as one character of its own, so every byte belongs to exactly one character.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        size_t n = lead < 0x80           ? 1
                   : (lead >> 5) == 0x6  ? 2
                   : (lead >> 4) == 0xE  ? 3
                   : (lead >> 3) == 0x1E ? 4
                                         : 1;
        if (i + n > text.size())
            n = 1;
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                n = 1;
                break;
            }
        }
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// The byte offset of character `index` of text (its size past the end).
size_t byteOffset(const std::vector<std::string_view>& chars, const std::string& text, size_t index) {
    return index < chars.size() ? static_cast<size_t>(chars[index].data() - text.data()) : text.size();
}
}  // namespace

// Once this is called the filter is on, and only the characters in the set may be added. Without a
// call allowed_ stays unset and anything goes.
void BlockTextPromptAlertView::setAllowableCharacters(const std::string& allowed) {
    allowed_.emplace();
    for (auto c : characters(allowed))
        allowed_->insert(std::string(c));
}

size_t BlockTextPromptAlertView::length() const {
    return characters(text_()).size();
}

// location and count are in characters, not bytes. The replacement is taken whole or refused
// whole; one character outside the allowed set is enough to refuse it.
bool BlockTextPromptAlertView::shouldChangeCharacters(size_t location, size_t count,
                                                      const std::string& replacement) const {
    const size_t current = length();
    // location is tested first so that the subtraction cannot wrap below zero. Writing it this way
    // also avoids the overflow that location + count could have.
    if (location > current || count > current - location)
        return false;
    const auto added = characters(replacement);
    // Counts the length after the change: replacing 2 of 5 characters with 4 gives 7, which a
    // maxLength of 6 refuses. Zero or less means no limit.
    if (maxLength > 0 && static_cast<long>(current + added.size() - count) > maxLength)
        return false;
    if (allowed_) {
        for (auto c : added)
            if (!allowed_->count(std::string(c)))
                return false;
    }
    return true;
}

bool BlockTextPromptAlertView::replaceCharacters(size_t location, size_t count,
                                                 const std::string& replacement) {
    if (!textField_ || !shouldChangeCharacters(location, count, replacement))
        return false;
    std::string& text = textField_->text;
    const auto chars = characters(text);
    // Both offsets are taken before the text is changed, because the views in chars point into it.
    // They fall on character boundaries, so a multi-byte character is never split.
    const size_t from = byteOffset(chars, text, location);
    const size_t to = byteOffset(chars, text, location + count);
    text.replace(from, to - from, replacement);
    textField_->textChanged();
    return true;
}

// Removes one whole character, however many bytes it has. The test for n > 0 comes first because n
// - 1 would wrap around on an empty text.
bool BlockTextPromptAlertView::deleteBackward() {
    const size_t n = length();
    return n > 0 && replaceCharacters(n - 1, 1, "");
}

void BlockTextPromptAlertView::show() {
    BlockAlertView::show();
    observeKeyboard(true);
    // The field gets the focus a moment after show, by which time the observer is in place and
    // settledCenterY_ is set, so the keyboard's notice can be acted on.
    platform::RunLoop::main().perform(shared_from_this(), "becomeFirstResponder", {}, 0.05, [this] {
        firstResponder_ = true;
        platform::Keyboard::willShow();  // the keyboard comes up for the field
    });
}

void BlockTextPromptAlertView::dismissWithClickedButtonIndex(int index, bool animated) {
    // The callback can refuse, and it is asked before anything changes, so a refused dismissal
    // leaves keyboard, focus and panel as they were.
    if (shouldDismiss && !shouldDismiss(index, *this))
        return;
    // A focus step still waiting would bring the keyboard up for a panel that is already leaving.
    platform::RunLoop::main().cancelPerforms(this, "becomeFirstResponder", {});
    firstResponder_ = false;
    observeKeyboard(false);
    BlockAlertView::dismissWithClickedButtonIndex(index, animated);
}
