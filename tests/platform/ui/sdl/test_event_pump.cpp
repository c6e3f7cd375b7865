// The window's event pump without a display: SDL events handed to it become touches of the view
// tree (mouse and fingers, mapped through the window's placement), keys, text, size changes,
// exposures and the application's activity, each told to the window once.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/layers/Transaction.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/ui/sdl/EventPump.h"

namespace {

using platform::Point;
using platform::Size;

// Writes "<phase> <touches down> (x,y)" for each touch event.
class RecordingView : public platform::View {
  public:
    explicit RecordingView(std::vector<std::string>* log) : View({0, 0, 400, 300}), log_(log) {}
    void touchesBegan(const platform::TouchSet& t, const platform::TouchEvent& e) override {
        record("began", t, e);
    }
    void touchesMoved(const platform::TouchSet& t, const platform::TouchEvent& e) override {
        record("moved", t, e);
    }
    void touchesEnded(const platform::TouchSet& t, const platform::TouchEvent& e) override {
        record("ended", t, e);
    }
    void touchesCancelled(const platform::TouchSet& t, const platform::TouchEvent& e) override {
        record("cancelled", t, e);
    }

  private:
    void record(const char* phase, const platform::TouchSet& touches, const platform::TouchEvent& event) {
        for (const auto& touch : touches) {
            const Point p = touch->locationInView(this);
            std::ostringstream line;
            line << phase << ' ' << event.allTouches().size() << " (" << p.x << ',' << p.y << ')';
            log_->push_back(line.str());
        }
    }
    std::vector<std::string>* log_;
};

SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event windowEvent(Uint8 event, int w = 0, int h = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.data1 = w;
    e.window.data2 = h;
    return e;
}

class EventPumpTest : public ::testing::Test {
  protected:
    EventPumpTest() {
        platform::Transaction::reset();
        pump_.setRoot(root_);
        auto& r = pump_.receiver();
        r.windowSize = [this] { return size_; };
        // The root drawn at half size, 10 points in: as a window shows a root of another shape.
        r.toRoot = [](double x, double y) { return Point{(x - 10) * 2, y * 2}; };
        r.sizeChanged = [this](Size size) {
            size_ = size;
            told_.push_back("size " + std::to_string(int(size.width)) + "x" +
                            std::to_string(int(size.height)));
        };
        r.exposed = [this] { told_.push_back("exposed"); };
        r.activity = [this](bool active) { told_.push_back(active ? "active" : "inactive"); };
        r.closing = [this] { told_.push_back("closing"); };
        r.key = [this](platform::WindowKey key) { told_.push_back("key " + std::to_string(int(key))); };
        r.text = [this](const std::string& text) { told_.push_back("text " + text); };
    }
    platform::ScopedVirtualClock clock_;
    std::vector<std::string> log_, told_;
    std::shared_ptr<RecordingView> root_ = std::make_shared<RecordingView>(&log_);
    Size size_{200, 150};
    platform::SdlEventPump pump_;
};

TEST_F(EventPumpTest, MouseIsOneTouchMappedIntoTheRoot) {
    pump_.handle(mouse(SDL_MOUSEBUTTONDOWN, 20, 30));
    pump_.handle(mouse(SDL_MOUSEBUTTONDOWN, 90, 90));  // a second press while down: still one touch
    pump_.handle(mouse(SDL_MOUSEMOTION, 30, 30));
    // The mouse SDL makes of a touch screen's fingers would touch twice.
    pump_.handle(mouse(SDL_MOUSEMOTION, 50, 50, SDL_TOUCH_MOUSEID));
    pump_.handle(mouse(SDL_MOUSEBUTTONUP, 40, 35));
    // A press SDL makes of a finger, well inside the root: no touch.
    pump_.handle(mouse(SDL_MOUSEBUTTONDOWN, 60, 50, SDL_TOUCH_MOUSEID));
    pump_.handle(mouse(SDL_MOUSEBUTTONUP, 60, 50, SDL_TOUCH_MOUSEID));
    EXPECT_EQ(log_, (std::vector<std::string>{"began 1 (20,60)", "moved 1 (40,60)", "moved 1 (60,70)",
                                              "ended 1 (60,70)"}));
}

TEST_F(EventPumpTest, FingersAreFractionsOfTheWindow) {
    pump_.handle(finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f));   // (50, 75) window points
    pump_.handle(finger(SDL_FINGERDOWN, 8, 0.5f, 0.5f));    // a second finger
    pump_.handle(finger(SDL_FINGERMOTION, 7, 0.3f, 0.5f));  // (60, 75)
    pump_.handle(finger(SDL_FINGERUP, 9, 0, 0));            // never down: nothing
    pump_.handle(finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f));    // down again: the first lifts first
    pump_.handle(finger(SDL_FINGERUP, 8, 0, 0));            // ends where it last was
    EXPECT_EQ(log_, (std::vector<std::string>{"began 1 (80,150)", "began 2 (180,150)", "moved 2 (100,150)",
                                              "ended 2 (100,150)", "began 2 (20,30)", "ended 2 (180,150)"}));
}

// A window script's down, move and up are the fingers of a touch screen: SDL finger events at
// fractions of the window, so two fingers touch at once (the mouse is one touch).
TEST_F(EventPumpTest, ScriptFingersArriveAsFingerEvents) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    auto parsed = platform::parseTouchScript("down 1 20 30\ndown 2 60 30\nmove 1 30 40\nup 1\nup 2\n", {});
    ASSERT_FALSE(parsed.error);
    std::vector<Uint32> types;
    pump_.queue(parsed.steps, 0.1, 0);
    for (double now = 0; !pump_.done() && now < 10; now += 0.1) {
        pump_.pushDue(now, nullptr, size_);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            types.push_back(e.type);
            pump_.handle(e);
        }
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    EXPECT_EQ(types, (std::vector<Uint32>{SDL_FINGERDOWN, SDL_FINGERDOWN, SDL_FINGERMOTION, SDL_FINGERUP,
                                          SDL_FINGERUP}));
    EXPECT_EQ(log_, (std::vector<std::string>{"began 1 (20,60)", "began 2 (100,60)", "moved 2 (40,80)",
                                              "ended 2 (40,80)", "ended 1 (100,60)"}));
}

TEST_F(EventPumpTest, WindowEventsAreToldOncePerChange) {
    for (const SDL_Event& e :
         {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), windowEvent(SDL_WINDOWEVENT_MINIMIZED),
          windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), windowEvent(SDL_WINDOWEVENT_RESTORED),
          windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 300, 200),
          windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 300, 200),
          windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 200), windowEvent(SDL_WINDOWEVENT_EXPOSED),
          windowEvent(SDL_WINDOWEVENT_CLOSE), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), SDL_Event{SDL_QUIT}})
        pump_.handle(e);
    EXPECT_EQ(told_, (std::vector<std::string>{"inactive", "active", "size 300x200", "exposed", "closing",
                                               "inactive"}))
        << "a size already known or empty is not told; a close is told once, before the application "
           "hears it is inactive; a closed window stays inactive";
    EXPECT_TRUE(pump_.quitRequested());
    EXPECT_FALSE(pump_.isActive());
}

// Once asked to close, the pump leaves SDL's queue alone: SDL would take the window system's
// events with it, and answer one about the window manager's frame (gone as the window leaves the
// screen) by asking the X server about it, which ends the program.
TEST_F(EventPumpTest, AClosedPumpTakesNoMoreEvents) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Event quit{SDL_QUIT}, key{SDL_KEYDOWN};
    key.key.keysym.sym = SDLK_F2;
    SDL_PushEvent(&quit);
    SDL_PushEvent(&key);
    EXPECT_FALSE(pump_.handlePending());
    EXPECT_FALSE(pump_.handlePending());
    int left = 0;
    for (SDL_Event e; SDL_PollEvent(&e);)
        left += e.type == SDL_KEYDOWN;
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    EXPECT_EQ(told_, (std::vector<std::string>{"closing", "inactive"}))
        << "an event after the close was taken";
    EXPECT_EQ(left, 1);
}

TEST_F(EventPumpTest, KeysAndTextGoToTheWindow) {
    for (SDL_Keycode code :
         {SDLK_RETURN, SDLK_KP_ENTER, SDLK_BACKSPACE, SDLK_ESCAPE, SDLK_F2, SDLK_F3, SDLK_TAB}) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = code;
        pump_.handle(e);
    }
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "h\xC3\xA9");
    pump_.handle(text);
    EXPECT_EQ(told_, (std::vector<std::string>{"key 0", "key 0", "key 1", "key 2", "key 3", "key 4",
                                               "text h\xC3\xA9"}))
        << "return (either key), backspace, escape, F2, F3 in WindowKey's order; tab is not passed on";
}

}  // namespace
