// The desktop window on the display (Xvfb in CI) or SDL's offscreen driver when none is set.
#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/layers/Compositor.h"
#include "platform/ui/Touch.h"
#include "platform/ui/sdl/SdlWindow.h"
#include "tests/GLRequired.h"

#ifdef VELMORA_TEST_X11
#include <signal.h>
#include <sys/wait.h>

#include "platform/ui/sdl/X11Lost.h"
#include "platform/ui/sdl/X11WatchHook.h"
#include "tests/board/XWindows.h"
#endif

// SDL's own pump, as the window's backend forwards it (no SDL headers here).
extern "C" void SDL_PumpEvents(void);

namespace {

// A square that turns green when tapped and follows a drag.
struct TapTarget : platform::View {
    int taps = 0;
    int moves = 0;
    void touchesBegan(const platform::TouchSet&, const platform::TouchEvent&) override {}
    void touchesMoved(const platform::TouchSet&, const platform::TouchEvent&) override { ++moves; }
    void touchesEnded(const platform::TouchSet&, const platform::TouchEvent&) override {
        ++taps;
        layer()->setBackgroundColor(platform::Color{0, 1, 0, 1});
    }
};

// Whether the environment asks for the software window (VELMORA_SOFTWARE_WINDOW, not 0).
bool softwareAsked() {
    const char* asked = std::getenv("VELMORA_SOFTWARE_WINDOW");
    return asked && *asked && std::string(asked) != "0";
}

struct WindowFixture : ::testing::Test {
    std::shared_ptr<platform::View> root = platform::View::make({0, 0, 320, 240});
    std::shared_ptr<TapTarget> target = std::make_shared<TapTarget>();
    std::unique_ptr<platform::SdlWindow> window;
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        platform::RunLoop::resetMain();
        root->layer()->setBackgroundColor(platform::Color{0, 0, 1, 1});
        target->setFrame({100, 80, 60, 60});
        target->layer()->setBackgroundColor(platform::Color{1, 0, 0, 1});
        root->addSubview(target);
        std::string error;
        window = platform::SdlWindow::open(root, {320, 240}, 1, "test", &error);
        // A display that was given must take the window (SDL's offscreen driver stands in only
        // where there is none).
        if (!window && std::getenv("DISPLAY"))
            FAIL() << "the display took no window: " << error;
        if (!window)
            GTEST_SKIP() << "no display: " << error;
        // A window draws with OpenGL ES unless the software window was asked for: one that could
        // not start it fails the program (its GL cases skip), as the GL fixture's programs do.
        if (!window->usesGL() && !softwareAsked())
            velmora::test::noteGLMissing("the window could not start OpenGL ES");
    }
    void TearDown() override {
        window.reset();
        platform::RunLoop::resetMain();
    }
};

// A program with the window backend loads SDL (and the libraries it pulls in) only at its first
// SDL call, so a headless run never maps them. Checked in a fresh child process.
TEST(SdlLoading, SdlIsLoadedAtTheFirstWindowCallOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool loadedBefore = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD) != nullptr;
            std::string error;
            const bool started = platform::SdlWindow::startAndStopEvents(&error);
            const bool loadedAfter = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD) != nullptr;
            std::exit(!loadedBefore && started && loadedAfter ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Without the library the window's start fails and says why (a missing library once answered
// success to SDL_InitSubSystem).
TEST(SdlLoading, AMissingLibraryFailsTheStartWithItsReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("VELMORA_SDL2_LIBRARY", "libvelmora-no-such-sdl.so", 1);
            std::string error;
            const bool started = platform::SdlWindow::startAndStopEvents(&error);
            std::exit(!started && error.find("SDL2 could not be loaded") != std::string::npos ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// SDL falls back to a driver that shows nothing when it cannot reach the display: the window
// refuses to open instead of running unseen.
TEST(SdlLoading, AnUnreachableDisplayFailsTheOpenWithItsReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":9876", 1);
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            std::string error;
            auto window =
                platform::SdlWindow::open(platform::View::make({0, 0, 40, 30}), {40, 30}, 1, "test", &error);
            std::exit(!window && error.find("cannot open the display") != std::string::npos ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

#ifdef VELMORA_TEST_X11
// A request sent after the X server went (a frame, the resize watch's) ends in the lost server's
// handler, which saves and says so; the SIGPIPE a write to the dead connection raises must not end
// the process first (it once did: status 141, nothing saved). In a fresh child, on an X server of
// its own that it kills before sending.
TEST(X11ServerLost, ARequestSentAfterTheServerWentEndsInTheHandler) {
    const char* path = std::getenv("PATH");
    bool xvfb = false;
    for (std::string rest = path ? path : ""; !xvfb && !rest.empty();) {
        const size_t colon = rest.find(':');
        xvfb = access((rest.substr(0, colon) + "/Xvfb").c_str(), X_OK) == 0;
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    if (!xvfb)
        GTEST_SKIP() << "no Xvfb on the PATH (scripts/setup.sh installs it)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The server picks a free display and writes its number down the pipe.
            int numberPipe[2];
            if (pipe(numberPipe) != 0)
                _exit(4);
            const pid_t server = fork();
            if (server == 0) {
                close(numberPipe[0]);
                const std::string fd = std::to_string(numberPipe[1]);
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten",
                       "tcp", nullptr);
                _exit(127);
            }
            close(numberPipe[1]);
            std::string number;
            char digit = 0;
            while (read(numberPipe[0], &digit, 1) == 1 && digit != '\n')
                number += digit;
            if (number.empty())
                _exit(5);
            const std::string name = ":" + number;
            setenv("DISPLAY", name.c_str(), 1);
            platform::onX11ServerLost([] { _exit(7); });
            Display* display = XOpenDisplay(name.c_str());
            kill(server, SIGKILL);
            waitpid(server, nullptr, 0);
            // Killed so, the server leaves its lock and socket behind.
            unlink(("/tmp/.X" + number + "-lock").c_str());
            unlink(("/tmp/.X11-unix/X" + number).c_str());
            if (!display)
                _exit(2);
            raise(SIGPIPE);
            XNoOp(display);
            XFlush(display);
            XSync(display, False);
            _exit(3);
        },
        ::testing::ExitedWithCode(7), "");
}
#endif

TEST_F(WindowFixture, SyntheticMouseEventsBecomeTouchesAndShowOnScreen) {
    std::string error;
    ASSERT_TRUE(
        window->queueTouchScript("# tap the square\ntap 130 110\nwait 0.1\ndrag 10 10 50 50 4\n", &error))
        << error;
    window->runFor(0.2);
    for (int i = 0; i < 100 && !window->scriptDone(); ++i)
        window->runFor(0.05);
    window->runFor(0.1);
    EXPECT_EQ(target->taps, 1);
    auto shot = window->screenshot();
    ASSERT_TRUE(shot);
    auto inside = shot.pixelAt(130, 110), outside = shot.pixelAt(20, 200);
    EXPECT_GT(inside.green, 0.9);
    EXPECT_LT(inside.red, 0.1);
    EXPECT_GT(outside.blue, 0.9);
}

TEST_F(WindowFixture, OnAVirtualClockTheScriptsWaitsCountFrames) {
    // Each frame moves the clock on by one interval, however long it takes to draw: the second
    // tap comes after the wait in frames, never early and never late.
    platform::RunLoop::main().useVirtualClock();
    window->setFrameInterval(0.1);
    std::string error;
    ASSERT_TRUE(window->queueTouchScript("tap 130 110\nwait 0.5\ntap 130 110\n", &error)) << error;
    window->runFor(0.45);
    EXPECT_DOUBLE_EQ(platform::RunLoop::main().now(), 0.45);
    EXPECT_EQ(target->taps, 1);
    window->runFor(0.2);
    EXPECT_EQ(target->taps, 1) << "the wait holds the second tap back";
    window->runFor(0.55);
    EXPECT_EQ(target->taps, 2);
    EXPECT_TRUE(window->scriptDone());
}

// runFor(N) (the host's --seconds N) takes every step due within N seconds, one due in the last
// frame or a wait that ends with them too, and leaves only steps not due yet; on a virtual clock
// and on the real one, where the launch's deferred work holds the main thread after the first
// frame (its time does not count).
TEST_F(WindowFixture, EveryStepDueWithinTheSecondsIsTaken) {
    struct Row {
        const char* script;
        double seconds;
        int left;
    };
    platform::RunLoop::main().useVirtualClock();
    window->setFrameInterval(1.0 / 60);
    window->runFor(0.1);
    for (const Row& row :
         {Row{"wait 1\n", 1, 0}, Row{"wait 0.99\n", 1, 0}, Row{"tap 130 110\nwait 0.96\n", 1, 0},
          Row{"wait 0.5\ntap 130 110\nwait 0.46\n", 1, 0}, Row{"wait 1.05\n", 1, 1}}) {
        std::string error;
        ASSERT_TRUE(window->queueTouchScript(row.script, &error)) << error;
        window->runFor(row.seconds);
        EXPECT_EQ(window->scriptStepsLeft(), row.left) << row.script << "in " << row.seconds << " s";
        window->runFor(0.5);
        ASSERT_TRUE(window->scriptDone());
    }
}

TEST_F(WindowFixture, TheSecondsCountAfterTheLaunchsDeferredWork) {
    std::string error;
    ASSERT_TRUE(window->queueTouchScript("tap 130 110\nwait 0.3\n", &error)) << error;
    // Work put off until after the first frame that holds the main thread longer than the run.
    platform::RunLoop::main().dispatchAsync([] { usleep(1000000); });
    window->runFor(0.8);
    EXPECT_EQ(window->scriptStepsLeft(), 0) << "the deferred work took the script's time";
    EXPECT_EQ(target->taps, 1);
}

// VELMORA_SOFTWARE_WINDOW=1 asks for the software path and =0 does not (where GL is to be had);
// either way the window says in one log line which path presents it (a GL path once GL has
// started, which usesGL() waits for).
TEST_F(WindowFixture, TheSoftwareWindowIsTakenOnlyWhenAskedFor) {
    if (!window->usesGL())
        GTEST_SKIP() << "the window draws without GL here";
    window.reset();
    const char* before = std::getenv("VELMORA_SOFTWARE_WINDOW");
    const std::string kept = before ? before : "";
    for (const auto& [value, gl] : {std::pair{"0", true}, std::pair{"1", false}}) {
        setenv("VELMORA_SOFTWARE_WINDOW", value, 1);
        std::string error;
        ::testing::internal::CaptureStderr();
        auto opened = platform::SdlWindow::open(root, {320, 240}, 1, "test", &error);
        const bool usesGL = opened && opened->usesGL();
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(opened) << error;
        EXPECT_EQ(usesGL, gl) << "VELMORA_SOFTWARE_WINDOW=" << value;
        const std::string said =
            gl ? "[window] presenting through OpenGL ES" : "[window] presenting through SDL's software";
        std::size_t lines = 0;
        for (std::size_t at = log.find("[window] presenting"); at != std::string::npos;
             at = log.find("[window] presenting", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << "VELMORA_SOFTWARE_WINDOW=" << value << " logged: " << log;
        EXPECT_NE(log.find(said), std::string::npos)
            << "VELMORA_SOFTWARE_WINDOW=" << value << " logged: " << log;
    }
    if (before)
        setenv("VELMORA_SOFTWARE_WINDOW", kept.c_str(), 1);
    else
        unsetenv("VELMORA_SOFTWARE_WINDOW");
}

TEST_F(WindowFixture, BadScriptIsRefusedWholeWithItsLine) {
    std::string error;
    EXPECT_FALSE(window->queueTouchScript("tap 1 2\nfly 3 4\n", &error));
    EXPECT_EQ(error, "line 2: unknown command \"fly\"");
    EXPECT_FALSE(window->queueTouchScript("drag 1 2 3 4 0\n", &error));
    EXPECT_FALSE(window->queueTouchScript("tap 0x64 300\n", &error));
    EXPECT_EQ(error, "line 1: not a number: \"0x64\"") << "the headless runner's number rule";
    EXPECT_FALSE(window->queueTouchScript("snapshot a\n", &error));
    EXPECT_EQ(error, "line 1: this host takes no snapshots from a script");
    EXPECT_TRUE(window->scriptDone());  // nothing of a refused script was queued
}

// The window takes the one script language: fingers (down, move, up, cancel) become touch events,
// a snapshot runs in its place in the queue, and a failed one stops the script at its line.
TEST_F(WindowFixture, FingersCancelAndSnapshotsRunInTheirPlace) {
    platform::RunLoop::main().useVirtualClock();
    window->setFrameInterval(0.05);
    std::vector<std::string> taken;
    window->setSnapshotHandler([&](const std::string& name) {
        taken.push_back(name + " after " + std::to_string(target->taps) + " taps");
        return name != "broken";
    });
    std::string error;
    ASSERT_TRUE(
        window->queueTouchScript("snapshot first\ndown 1 130.5 110\nmove 1 140 120\nup 1\n"
                                 "down 2 130 110\ncancel\nsnapshot second\ntap 0130 110\n",
                                 &error))
        << error;
    window->runFor(1);
    EXPECT_TRUE(window->scriptDone());
    EXPECT_FALSE(window->scriptFailure());
    EXPECT_EQ(target->moves, 2) << "the finger's move, and the mouse's at its release";
    EXPECT_EQ(target->taps, 2) << "the finger's lift and the tap end touches; the cancel does not";
    EXPECT_EQ(taken, (std::vector<std::string>{"first after 0 taps", "second after 1 taps"}));

    ASSERT_TRUE(window->queueTouchScript("tap 130 110\nsnapshot broken\ntap 130 110\n", &error)) << error;
    window->runFor(1);
    ASSERT_TRUE(window->scriptFailure());
    EXPECT_EQ(window->scriptFailure()->line, 2);
    EXPECT_EQ(target->taps, 3) << "nothing after the failed snapshot runs";
}

TEST_F(WindowFixture, TypedTextKeysAndResizesReachTheirHandlers) {
    std::string typed;
    std::vector<platform::WindowKey> keys;
    std::vector<platform::Size> sizes;
    window->setTextHandler([&](const std::string& text) { typed += text; });
    window->setKeyHandler([&](platform::WindowKey key) { keys.push_back(key); });
    window->setResizeHandler([&](platform::Size size) { sizes.push_back(size); });
    std::string longText = "/tmp/a folder/with a name longer than one event holds.png";
    std::string error;
    ASSERT_TRUE(window->queueTouchScript("type " + longText + "\nkey backspace\nkey return\nresize 400 300\n",
                                         &error))
        << error;
    // Six steps a frame or more apart: waited for with a generous bound (a loaded machine runs
    // fewer frames a second), then a little more for the window system's resize to come back.
    for (int i = 0; i < 400 && !window->scriptDone(); ++i)
        window->runFor(0.05);
    ASSERT_TRUE(window->scriptDone());
    window->runFor(0.2);
    EXPECT_EQ(typed, longText);
    EXPECT_EQ(keys, (std::vector<platform::WindowKey>{platform::WindowKey::Backspace,
                                                      platform::WindowKey::Return}));
    ASSERT_EQ(sizes.size(), 1u);  // reported once, however many times the window system repeats it
    EXPECT_EQ(sizes[0].width, 400);
    EXPECT_EQ(window->sizeInPoints().height, 300);

    for (const char* bad : {"key tab\n", "type\n", "resize 10 10\n", "key return now\n"})
        EXPECT_FALSE(window->queueTouchScript(bad, &error)) << bad;
}

// The window stops at its least size, whatever a script (or the user) asks, and reports the size
// it took.
TEST_F(WindowFixture, AResizeStopsAtTheLeastSize) {
    std::vector<platform::Size> sizes;
    window->setResizeHandler([&](platform::Size size) { sizes.push_back(size); });
    window->setMinimumSize({200, 180});
    std::string error;
    ASSERT_TRUE(window->queueTouchScript("resize 150 400\n", &error)) << error;
    for (int i = 0; i < 100 && !window->scriptDone(); ++i)
        window->runFor(0.05);
    window->runFor(0.2);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), (platform::Size{200, 400}));
    EXPECT_EQ(window->sizeInPoints(), (platform::Size{200, 400}));
}

// A window whose shape the application refused keeps the root's last layout: the root is shown
// whole, scaled to fit and centred between black bars, and the mouse lands where it shows.
TEST_F(WindowFixture, ARootOfAnotherShapeIsShownWholeBetweenBarsAndTakesTheMouse) {
    window->setResizeHandler([](platform::Size) {});  // the application keeps its 320 x 240 root
    window->resize({240, 320});
    window->runFor(0.3);
    ASSERT_EQ(root->bounds().size, (platform::Size{320, 240}));
    // Scaled by 0.75 to 240 x 180, from y 70: the square (100, 80, 60, 60) at (75, 130, 45, 45).
    std::string error;
    ASSERT_TRUE(window->queueTouchScript("tap 97 152\n", &error)) << error;
    for (int i = 0; i < 100 && !window->scriptDone(); ++i)
        window->runFor(0.05);
    window->runFor(0.1);
    EXPECT_EQ(target->taps, 1) << "the tap lands on the square where it shows";
    auto shot = window->screenshot();
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot.pixelWidth(), 240);
    ASSERT_EQ(shot.pixelHeight(), 320);
    for (int y : {10, 300}) {
        auto bar = shot.pixelAt(120, y);
        EXPECT_LT(bar.red + bar.green + bar.blue, 0.1) << "a bar at y " << y;
    }
    EXPECT_GT(shot.pixelAt(20, 100).blue, 0.9) << "the root's background";
    EXPECT_GT(shot.pixelAt(97, 152).green, 0.9) << "the tapped square";
}

TEST_F(WindowFixture, FocusMinimiseAndCloseReportTheApplicationInactive) {
    window->runFor(0.3);  // whatever the window system says of a new window has been said
    std::vector<bool> activity;
    window->setActivityHandler([&](bool active) { activity.push_back(active); });
    std::string error;
    // Each step, and whether the application is active after it: minimised and unfocused count
    // once, back only when both are over, and a close ends it inactive.
    const std::pair<const char*, bool> steps[] = {
        {"focus-lost", false}, {"focus-gained", true}, {"minimize", false}, {"focus-lost", false},
        {"restore", false},    {"focus-gained", true}, {"close", false}};
    for (const auto& [step, active] : steps) {
        ASSERT_TRUE(window->queueTouchScript(std::string("window ") + step + "\n", &error)) << error;
        // The window system answers in its own time: a loaded machine may take a while.
        for (int i = 0; i < 100 && !(window->scriptDone() && window->isActive() == active); ++i)
            window->runFor(0.05);
        EXPECT_EQ(window->isActive(), active) << "after " << step;
    }
    EXPECT_EQ(activity, (std::vector<bool>{false, true, false, true, false}));
    EXPECT_FALSE(window->pumpEvents()) << "the close ends the run";
    EXPECT_FALSE(window->queueTouchScript("window fly\n", &error));
}

TEST_F(WindowFixture, AccelerateStepsFeedTheAccelerometerHandler) {
    std::string error;
    EXPECT_FALSE(window->queueTouchScript("accelerate 0 0 -1\n", &error)) << "no handler, no accelerometer";
    std::vector<std::vector<double>> samples;
    bool enabled = true;
    window->setAccelerometerHandler(
        [&] {
            return platform::SdlWindow::AccelerometerState{enabled, 0.05};
        },
        [&](double x, double y, double z) {
            samples.push_back({x, y, z});
        });
    EXPECT_FALSE(window->queueTouchScript("accelerate 0 0 -101\n", &error));
    EXPECT_FALSE(window->queueTouchScript("accelerate 0 1\n", &error));
    ASSERT_TRUE(window->queueTouchScript("accelerate 0.5 -0.25 -1\nwait 0.1\naccelerate 0 0 1\n", &error))
        << error;
    for (int i = 0; i < 100 && !window->scriptDone(); ++i)
        window->runFor(0.05);
    // This machine may have a real sensor too: the script's samples come in their order.
    std::vector<std::vector<double>> scripted;
    for (auto& s : samples)
        if (s == std::vector<double>{0.5, -0.25, -1} || s == std::vector<double>{0, 0, 1})
            scripted.push_back(s);
    EXPECT_EQ(scripted, (std::vector<std::vector<double>>{{0.5, -0.25, -1}, {0, 0, 1}}));
    enabled = false;
    window->runFor(0.1);  // the sensor (if any) is closed again
}

// A window draws a frame only when the tree or the overlay changed, and then only the changed
// part of the table's picture is composited (and, on the GL paths, uploaded): on every path,
// without GL too.
TEST_F(WindowFixture, NothingIsDrawnWhileNothingChanges) {
    platform::RunLoop::main().useVirtualClock();
    window->setFrameInterval(1.0 / 60);
    window->runFor(0.1);
    auto before = window->frameStats();
    window->runFor(1);
    auto still = window->frameStats();
    EXPECT_EQ(still.drawn, before.drawn) << "a still table was drawn again";
    EXPECT_GE(still.skipped - before.skipped, 59);

    target->layer()->setBackgroundColor(platform::Color{1, 1, 0, 1});
    window->runFor(1.0 / 60);
    EXPECT_EQ(window->frameStats().drawn, still.drawn + 1) << "the first change is drawn at once";
    window->runFor(0.5);  // the implicit colour animation, then stillness again
    auto settled = window->frameStats();
    window->runFor(0.5);
    EXPECT_EQ(window->frameStats().drawn, settled.drawn);
    auto shot = window->screenshot();
    ASSERT_TRUE(shot);
    auto inside = shot.pixelAt(130, 110), outside = shot.pixelAt(20, 200);
    EXPECT_GT(inside.red, 0.9);
    EXPECT_GT(inside.green, 0.9);
    EXPECT_GT(outside.blue, 0.9);
}

// On the real clock an idle window sleeps until something changes: it neither draws nor wakes at
// the frame rate, on every path.
TEST_F(WindowFixture, AnIdleWindowSleeps) {
    // Shown and drawn; what the window system says of a new window (its exposure) may come late on
    // a loaded machine, and is drawn.
    window->runFor(0.3);
    for (int i = 0; i < 10; ++i) {
        const long drawn = window->frameStats().drawn;
        window->runFor(0.2);
        if (window->frameStats().drawn == drawn)
            break;
    }
    const auto before = window->frameStats();
    window->runFor(0.5);
    const auto idle = window->frameStats();
    EXPECT_EQ(idle.drawn, before.drawn) << "a still tree was drawn again";
    EXPECT_LE(idle.skipped - before.skipped, 5) << "the window woke at the frame rate";
}

// A frame redraws only where something changed (the rest of a kept back buffer stays): after a
// move, what shows is the old place cleared, the new one drawn, and the whole equal to a fresh
// composite of the tree.
TEST_F(WindowFixture, AMovedViewShowsAsTheWholeTreeComposites) {
    platform::RunLoop::main().useVirtualClock();
    window->setFrameInterval(1.0 / 60);
    window->runFor(0.1);
    target->setFrame({200, 150, 60, 60});
    window->runFor(0.5);
    auto shot = window->screenshot();
    ASSERT_TRUE(shot);
    auto fresh = platform::Compositor::renderImage(
        *root->layer(), {320, 240}, 1, platform::RunLoop::main().now(), platform::Color{0, 0, 0, 1});
    ASSERT_EQ(shot.pixelWidth(), fresh.pixelWidth());
    ASSERT_EQ(shot.pixelHeight(), fresh.pixelHeight());
    EXPECT_GT(shot.pixelAt(130, 110).blue, 0.95) << "the old place kept the view";
    EXPECT_GT(shot.pixelAt(230, 180).red, 0.95);
    int differing = 0;
    for (int y = 0; y < shot.pixelHeight(); ++y)
        for (int x = 0; x < shot.pixelWidth(); ++x) {
            auto a = shot.pixelAt(x, y), b = fresh.pixelAt(x, y);
            if (std::max({std::fabs(a.red - b.red), std::fabs(a.green - b.green),
                          std::fabs(a.blue - b.blue)}) > 0.02)
                ++differing;
        }
    EXPECT_EQ(differing, 0);
}

// The overlay is a texture of the window's GL context drawn over the table, premultiplied, rows
// bottom-up; a new generation draws a frame, the same one does not.
TEST_F(WindowFixture, GpuOverlayIsDrawnOverTheTable) {
    if (!window->usesGL() || !window->makeGLCurrent())
        GTEST_SKIP() << "no OpenGL ES on this display";
    // 2 x 2 texels: bottom row half-transparent white (premultiplied), top row opaque green.
    const uint8_t texels[] = {128, 128, 128, 128, 128, 128, 128, 128, 0, 255, 0, 255, 0, 255, 0, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    platform::SdlWindow::GpuOverlay overlay{texture, {0, 0, 40, 40}, true, 1};
    window->setGpuOverlaySource([&] { return overlay; });
    platform::RunLoop::main().useVirtualClock();
    window->runFor(0.1);
    auto shown = window->frameStats();
    window->runFor(0.2);
    EXPECT_EQ(window->frameStats().drawn, shown.drawn);
    overlay.generation = 2;
    window->runFor(1.0 / 60);
    EXPECT_EQ(window->frameStats().drawn, shown.drawn + 1);

    auto shot = window->screenshot();
    ASSERT_TRUE(shot);
    auto top = shot.pixelAt(10, 10), bottom = shot.pixelAt(10, 30), beside = shot.pixelAt(60, 10);
    EXPECT_GT(top.green, 0.95);
    EXPECT_LT(top.blue, 0.05);
    // Half white over the blue table.
    EXPECT_NEAR(bottom.red, 0.5, 0.02);
    EXPECT_NEAR(bottom.blue, 1.0, 0.02);
    EXPECT_GT(beside.blue, 0.95);
    EXPECT_LT(beside.green, 0.05);

    overlay.visible = false;
    window->runFor(1.0 / 60);
    EXPECT_GT(window->screenshot().pixelAt(10, 10).blue, 0.95);
    window->setGpuOverlaySource(nullptr);
    if (window->makeGLCurrent())
        glDeleteTextures(1, &texture);
}

// An overlay with twice the pixels it is shown at (the engine at the device's scale) is filtered:
// a one-texel checker shows as its average, not as every other texel.
TEST_F(WindowFixture, AnOverlayShownSmallerIsFiltered) {
    if (!window->usesGL() || !window->makeGLCurrent())
        GTEST_SKIP() << "no OpenGL ES on this display";
    std::vector<uint8_t> texels;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            const uint8_t v = (x + y) % 2 ? 255 : 0;
            texels.insert(texels.end(), {v, v, v, 255});
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 80, 80, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    window->setGpuOverlaySource([&] {
        return platform::SdlWindow::GpuOverlay{texture, {0, 0, 40, 40}, true, 1};
    });
    platform::RunLoop::main().useVirtualClock();
    window->runFor(0.1);
    auto shot = window->screenshot();
    ASSERT_TRUE(shot);
    for (auto [x, y] : {std::pair{5, 5}, std::pair{20, 31}, std::pair{38, 2}})
        EXPECT_NEAR(shot.pixelAt(x, y).green, 0.5, 0.05) << x << "," << y;
    window->setGpuOverlaySource(nullptr);
    if (window->makeGLCurrent())
        glDeleteTextures(1, &texture);
}

#ifdef VELMORA_TEST_X11
using xwindows::shownWindow;

// Whether the X server shows the window named `title`, asked again for up to ten seconds of real
// time: on a loaded machine it may not be mapped yet when a test starts, and a window drawn
// before it is mapped shows nothing until its exposure is handled.
bool viewable(Display* display, const char* title) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (attempt > 0)
            usleep(20000);
        XSync(display, False);
        if (shownWindow(display, title))
            return true;
    }
    return false;
}

// The pixels the X server shows in the window named `title` (empty when it shows none).
std::vector<uint32_t> serverPixels(Display* display, const char* title, int w, int h) {
    return xwindows::pixelsOf(display, shownWindow(display, title), 0, 0, w, h);
}

// Whether the X server shows exactly the tree's fresh composite; the count of differing pixels.
int differingFromTree(const std::vector<uint32_t>& shown, platform::Layer& root, int w, int h) {
    auto fresh = platform::Compositor::renderImage(
        root, {double(w), double(h)}, 1, platform::RunLoop::main().now(), platform::Color{0, 0, 0, 1});
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto c = fresh.pixelAt(x, y);
            const uint32_t expected = (uint32_t(std::lround(c.red * 255)) << 16) |
                                      (uint32_t(std::lround(c.green * 255)) << 8) |
                                      uint32_t(std::lround(c.blue * 255));
            differing += shown[static_cast<size_t>(y) * w + x] != expected;
        }
    return differing;
}

// Another window covers this one and goes: the uncovered part shows the window's frame again,
// though nothing in the tree changed, on every path.
TEST_F(WindowFixture, AnUncoveredWindowIsDrawnAgain) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    window->runFor(0.3);  // shown and drawn; then idle
    ASSERT_TRUE(viewable(display, "test"));
    auto before = serverPixels(display, "test", 320, 240);
    ASSERT_EQ(before.size(), 320u * 240u);
    ASSERT_EQ(before[110 * 320 + 130], 0xFF0000u) << "the target shows red";
    auto differing = [&](const std::vector<uint32_t>& after) {
        int n = after.size() == before.size() ? 0 : static_cast<int>(before.size());
        for (size_t i = 0; i < after.size() && i < before.size(); ++i)
            n += after[i] != before[i];
        return n;
    };
    xwindows::coverAndUncover(display, [&] { window->runFor(0.2); });
    window->runFor(0.3);
    EXPECT_EQ(differing(serverPixels(display, "test", 320, 240)), 0)
        << "the covered area still shows the other window";
    // Uncovered while the program draws nothing at all (its main thread busy, a menu opening): the
    // window's side of the X server repaints it from its last frame at once (the window's watch,
    // or the server itself where it keeps windows' contents).
    if (DoesBackingStore(DefaultScreenOfDisplay(display)) != NotUseful) {
        xwindows::coverAndUncover(display);
        int left = -1;
        for (int i = 0; i < 100 && left != 0; ++i) {
            if (i > 0)
                usleep(10000);
            left = differing(serverPixels(display, "test", 320, 240));
        }
        EXPECT_EQ(left, 0) << "the uncovered area was not repainted while the program drew nothing";
    }
    XCloseDisplay(display);
}

// How many pixels the X server's picture of the window differs from the tree at w x h, asked
// again for up to five seconds while it differs (the server takes a frame in its own time; no
// other frame is drawn meanwhile); -1 when the window shows no such picture.
int differingOnServer(Display* display, platform::Layer& root, int w, int h) {
    int differing = -1;
    for (int attempt = 0; attempt < 250 && differing != 0; ++attempt) {
        if (attempt > 0)
            usleep(20000);
        auto shown = serverPixels(display, "test", w, h);
        differing = shown.size() == size_t(w) * h ? differingFromTree(shown, root, w, h) : -1;
    }
    return differing;
}

// Tries for the watch's thread to act (a scaled frame, a kept frame shown): generous, so that only a
// watch that never acts reaches it, whatever the machine's load.
constexpr int kWatchWaits = 6000;

// The window's events read and its frames drawn (50 at least) until the X server's picture of it is
// the tree's at w x h, for as many frames as a hang alone would need (the window takes its size from the
// events in its own time on a loaded machine); the pixels differing then, -1 when it shows no such picture.
int drawnUntilShown(Display* display, platform::SdlWindow& window, platform::Layer& root, int w, int h) {
    int differing = -1;
    for (int i = 0; i < 3000 && differing != 0; ++i) {
        usleep(10000);
        window.pumpEvents();
        window.present();
        auto shown = i < 49 ? std::vector<uint32_t>{} : serverPixels(display, "test", w, h);
        differing = shown.size() == size_t(w) * h ? differingFromTree(shown, root, w, h) : -1;
    }
    return differing;
}

// Whether the X server shows `rgb` at (x, y) of the window named "test", asked again for up to five
// seconds of real time (the server takes a frame in its own time).
bool serverShows(Display* display, int x, int y, uint32_t rgb) {
    for (int attempt = 0; attempt < 250; ++attempt) {
        if (attempt > 0)
            usleep(20000);
        auto shown = serverPixels(display, "test", 320, 240);
        if (shown.size() == size_t(320) * 240 && (shown[static_cast<size_t>(y) * 320 + x] & 0xFFFFFF) == rgb)
            return true;
    }
    return false;
}

// The first frame is the table alone (the engine starts after it): its picture is the one the
// window is mapped with and shows, on every path, with nothing read back from GL for it, and
// nothing sent again where sending is putting that picture.
TEST_F(WindowFixture, TheFirstFrameIsShownWithoutAGlReadBack) {
    window->present();
    EXPECT_EQ(window->frameStats().drawn, 1);
    EXPECT_EQ(window->frameStats().readBacks, 0) << "the first frame was read back from GL";
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    EXPECT_EQ(differingOnServer(display, *root->layer(), 320, 240), 0)
        << "the first frame shows another picture than the tree";
    // Every path is mapped with the table's picture and sends nothing more for it: the swap path
    // neither draws it through GL nor swaps it.
    EXPECT_EQ(window->frameStats().sentPixels, 0) << "the frame the window was mapped with was sent again";
    if (!window->usesGL() || !window->makeGLCurrent()) {
        XCloseDisplay(display);
        return;
    }
    // An overlay then shows (an opaque green texture at the top left): GL draws it over the table,
    // and the rest of the first frame stays.
    const uint8_t green[] = {0, 255, 0, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
    window->setGpuOverlaySource([&] {
        return platform::SdlWindow::GpuOverlay{texture, {0, 0, 40, 40}, true, 1};
    });
    window->present();
    platform::Image shot = window->screenshot();
    ASSERT_TRUE(shot);
    auto expectRgb = [&](int x, int y, double r, double g, double b, const char* what) {
        const platform::Color c = shot.pixelAt(x, y);
        EXPECT_NEAR(c.red, r, 0.02) << what;
        EXPECT_NEAR(c.green, g, 0.02) << what;
        EXPECT_NEAR(c.blue, b, 0.02) << what;
    };
    expectRgb(20, 20, 0, 1, 0, "the overlay");
    expectRgb(130, 110, 1, 0, 0, "the table's square");
    expectRgb(300, 200, 0, 0, 1, "the table's ground");
    // What the X server shows: on the swap path the window's first GL frame, drawn whole (the
    // surface held no frame of ours), never the overlay's rectangle over black.
    EXPECT_TRUE(serverShows(display, 20, 20, 0x00FF00)) << "the overlay is not on the screen";
    EXPECT_TRUE(serverShows(display, 130, 110, 0xFF0000)) << "the table's square is not on the screen";
    EXPECT_TRUE(serverShows(display, 300, 200, 0x0000FF)) << "the table's ground is not on the screen";
    XCloseDisplay(display);
    window->setGpuOverlaySource(nullptr);
    window->makeGLCurrent();
    glDeleteTextures(1, &texture);
}

// The GL paths' launch: the window opens with no GL and its first frame is put as the software path
// puts it; GL starts on a thread of its own only after that frame, and the run loop takes it up
// without a frame drawn (what waited for it runs then). The window keeps showing that frame, and
// the first GL frame (an overlay over the table) is right everywhere: on the swap path drawn whole
// into a surface made at the window's size, never an empty surface swapped nor the overlay's
// rectangle over black; a change of the table after it is drawn too.
TEST_F(WindowFixture, TheLaunchFrameShowsBeforeGlStartsAndGlTakesOverWithNothingLost) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display || softwareAsked()) {
        if (display)
            XCloseDisplay(display);
        GTEST_SKIP() << "needs an X display and a GL path";
    }
    window.reset();  // the fixture's window waited for GL (usesGL)
    std::string error;
    window = platform::SdlWindow::open(root, {320, 240}, 1, "test", &error);
    ASSERT_TRUE(window) << error;
    bool started = false;
    window->whenGLStarted([&] { started = true; });
    EXPECT_FALSE(started) << "GL started as the window opened";
    window->present();
    EXPECT_FALSE(started) << "the launch's first frame waited for GL's start";
    EXPECT_EQ(window->frameStats().readBacks, 0);
    EXPECT_EQ(differingOnServer(display, *root->layer(), 320, 240), 0) << "the launch's frame is not shown";
    for (int i = 0; i < 2000 && !started; ++i)
        window->runFor(0.005);
    ASSERT_TRUE(started) << "the run loop never took GL's start up";
    EXPECT_EQ(window->frameStats().drawn, 1) << "GL's start drew a frame of its own";
    if (!window->usesGL() || !window->makeGLCurrent()) {
        XCloseDisplay(display);
        GTEST_SKIP() << "no OpenGL ES on this display";
    }
    EXPECT_EQ(differingOnServer(display, *root->layer(), 320, 240), 0)
        << "GL's start changed what the window shows";
    // The table alone is kept in the window's image on every path that has one, the launch's frame
    // and GL's alike: none of its picture is copied.
    target->setFrame({110, 90, 60, 60});
    window->present();
    EXPECT_EQ(window->frameStats().copiedPixels, 0)
        << "the table's picture was copied into the window's image";
    EXPECT_EQ(differingOnServer(display, *root->layer(), 320, 240), 0) << "a move after GL's start";
    const uint8_t green[] = {0, 255, 0, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
    bool overlaid = true;
    window->setGpuOverlaySource([&] {
        return platform::SdlWindow::GpuOverlay{texture, {0, 0, 40, 40}, overlaid, 1};
    });
    window->present();
    EXPECT_TRUE(serverShows(display, 20, 20, 0x00FF00)) << "the overlay is not on the screen";
    EXPECT_TRUE(serverShows(display, 130, 110, 0xFF0000)) << "the table's square is not on the screen";
    EXPECT_TRUE(serverShows(display, 300, 200, 0x0000FF)) << "the table's ground is not on the screen";
    overlaid = false;
    target->setFrame({200, 20, 60, 60});
    window->present();
    EXPECT_EQ(differingOnServer(display, *root->layer(), 320, 240), 0)
        << "GL's frames after it differ from the tree";
    XCloseDisplay(display);
    window->setGpuOverlaySource(nullptr);
    if (window->makeGLCurrent())
        glDeleteTextures(1, &texture);
}

// Where GL cannot start (no driver), the window opened for a GL path stays the one window, says why
// in its line and goes on drawing as the software path does.
TEST(WindowGlStart, AGlStartThatFailsLeavesTheSoftwarePathDrawing) {
    if (!std::getenv("DISPLAY") || softwareAsked())
        GTEST_SKIP() << "needs an X display and a GL path";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Mesa finds no driver: EGL cannot start (read when GL starts, after this).
            setenv("LIBGL_DRIVERS_PATH", "/nonexistent", 1);
            platform::RunLoop::resetMain();
            auto root = platform::View::make({0, 0, 320, 240});
            root->layer()->setBackgroundColor(platform::Color{0, 0, 1, 1});
            std::string error;
            auto window = platform::SdlWindow::open(root, {320, 240}, 1, "test", &error);
            Display* display = XOpenDisplay(nullptr);
            if (!window || !display)
                _exit(2);
            bool started = false;
            window->whenGLStarted([&] { started = true; });
            window->present();
            for (int i = 0; i < 2000 && !started; ++i)
                window->runFor(0.005);
            if (!started || window->usesGL())
                _exit(3);
            if (!serverShows(display, 300, 200, 0x0000FF))
                _exit(4);
            root->layer()->setBackgroundColor(platform::Color{1, 0, 0, 1});
            window->present();
            _exit(serverShows(display, 300, 200, 0xFF0000) ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "no OpenGL ES on the window .*: the software path draws it");
}

// The window opens hidden, and the program may turn its screen before the first frame (a table
// laid out for landscape on an upright device): nothing shows until that frame, and the first
// picture the X server shows is the whole tree at the new size, never black and never a frame
// drawn for the old size. Resized once shown, its next frame is whole at the new size as well.
// One frame is presented each time, so no later one can mend what it shows.
TEST_F(WindowFixture, NothingShowsBeforeTheFirstWholeFrameNorAtAnOldSize) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    XSync(display, False);
    EXPECT_EQ(shownWindow(display, "test"), 0u) << "the window shows before its first frame";
    window->setResizeHandler([&](platform::Size size) { root->setFrame({0, 0, size.width, size.height}); });
    window->resize({240, 320});
    target->setFrame({150, 250, 60, 60});
    XSync(display, False);
    EXPECT_EQ(shownWindow(display, "test"), 0u) << "the window shows before its first frame, turned";
    window->present();
    ASSERT_TRUE(viewable(display, "test"));
    EXPECT_EQ(differingOnServer(display, *root->layer(), 240, 320), 0)
        << "the first frame shows another picture than the tree at the new size";

    window->resize({300, 200});
    target->setFrame({220, 120, 60, 60});
    window->present();
    EXPECT_EQ(differingOnServer(display, *root->layer(), 300, 200), 0)
        << "the frame after a resize shows another picture than the tree at the new size";
    XCloseDisplay(display);
}

// Resized through sizes larger than the screen and back, the window is never larger than its
// screen (a larger size is taken at the screen's, and reported so: the layout follows it), and it
// shows each size first with the whole frame drawn for it: what the X server shows, whenever it is
// read, is the window at its last size or the tree's fresh picture at the new one, never a stale
// corner of an earlier, larger frame.
TEST_F(WindowFixture, NoSizeIsLargerThanTheScreenAndEachIsDrawnWhole) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    const int screenW = DisplayWidth(display, DefaultScreen(display)),
              screenH = DisplayHeight(display, DefaultScreen(display));
    std::vector<platform::Size> reported;
    window->setResizeHandler([&](platform::Size size) {
        reported.push_back(size);
        root->setFrame({0, 0, size.width, size.height});
    });
    window->present();
    ASSERT_TRUE(viewable(display, "test"));
    XMoveWindow(display, shownWindow(display, "test"), 0, 0);
    XSync(display, False);
    int lastW = 320, lastH = 240;
    const platform::Size sizes[] = {{200, 1300}, {1390, 1390}, {2000, 3000}, {667, 375},
                                    {1334, 750}, {401, 333},   {1250, 200},  {320, 240}};
    for (const platform::Size& size : sizes) {
        const int w = std::min(static_cast<int>(size.width), screenW),
                  h = std::min(static_cast<int>(size.height), screenH);
        window->resize(size);
        ASSERT_EQ(window->sizeInPoints(), (platform::Size{double(w), double(h)}))
            << "asked for " << size.width << "x" << size.height << ", the window took "
            << window->sizeInPoints().width << "x" << window->sizeInPoints().height << " on a " << screenW
            << "x" << screenH << " screen";
        ASSERT_EQ(reported.back(), window->sizeInPoints()) << "the layout's size is the window's";
        target->setFrame({w - 80.0, h - 70.0, 60, 60});
        // Before the frame for the new size: the window as it was, or that frame.
        XWindowAttributes attributes{};
        XSync(display, False);
        ASSERT_TRUE(XGetWindowAttributes(display, shownWindow(display, "test"), &attributes));
        if (attributes.width != lastW || attributes.height != lastH) {
            ASSERT_EQ(attributes.width, w);
            ASSERT_EQ(attributes.height, h);
            auto shown = serverPixels(display, "test", w, h);
            ASSERT_EQ(shown.size(), size_t(w) * h);
            EXPECT_EQ(differingFromTree(shown, *root->layer(), w, h), 0)
                << "the window at " << w << "x" << h << " shows a stale picture before its frame";
        }
        window->present();
        XSync(display, False);
        ASSERT_TRUE(XGetWindowAttributes(display, shownWindow(display, "test"), &attributes));
        EXPECT_LE(attributes.width, screenW);
        EXPECT_LE(attributes.height, screenH);
        EXPECT_EQ(differingOnServer(display, *root->layer(), w, h), 0)
            << "the window at " << w << "x" << h << " shows another picture than the tree";
        lastW = w;
        lastH = h;
    }
    XCloseDisplay(display);
}

// The user or a window manager resizes the window, and SDL takes the new size in a pump of its
// own whose events the window has not polled yet: the next frame is already the layout at that
// size (reported once, before it is drawn), never the last size's layout stretched into it.
TEST_F(WindowFixture, ASizeTheWindowSystemGivesIsLaidOutBeforeItsFrame) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    std::vector<platform::Size> reported;
    window->setResizeHandler([&](platform::Size size) {
        reported.push_back(size);
        root->setFrame({0, 0, size.width, size.height});
        target->setFrame({size.width - 80, size.height - 70, 60, 60});
    });
    window->present();
    ASSERT_TRUE(viewable(display, "test"));
    const Window shown = shownWindow(display, "test");
    XMoveWindow(display, shown, 0, 0);
    XResizeWindow(display, shown, 480, 200);
    XSync(display, False);
    XWindowAttributes attributes{};
    for (int i = 0; i < 250 && !(attributes.width == 480 && attributes.height == 200); ++i) {
        usleep(20000);
        SDL_PumpEvents();
        XGetWindowAttributes(display, shown, &attributes);
    }
    SDL_PumpEvents();
    window->present();
    ASSERT_EQ(reported.size(), 1u) << "the size was not reported before the frame";
    EXPECT_EQ(reported[0], (platform::Size{480, 200}));
    EXPECT_EQ(differingOnServer(display, *root->layer(), 480, 200), 0)
        << "the frame at the new size is not the tree laid out for it";
    // The size's own event, polled later, is not a second resize.
    window->pumpEvents();
    window->present();
    EXPECT_EQ(reported.size(), 1u);
    XCloseDisplay(display);
}

// Resizes the X window `shown` to w x h as a window manager or a user's drag would, and waits
// until SDL has the size too (the swap path reads the server's; the others SDL's).
void resizeFromOutside(Display* display, Window shown, int w, int h) {
    XResizeWindow(display, shown, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSync(display, False);
    XWindowAttributes attributes{};
    for (int i = 0; i < 250 && !(attributes.width == w && attributes.height == h); ++i) {
        usleep(20000);
        XGetWindowAttributes(display, shown, &attributes);
    }
    for (int i = 0; i < 50; ++i) {
        usleep(10000);
        SDL_PumpEvents();
    }
}

// The window system gives the window a new size (a user drags its edge): until the frame for it is
// laid out and drawn, the window shows its last frame scaled to fit the new size between black
// bars (never that frame's stale corner with black or whatever lay there around it), on every
// path; the layout then follows, once, for the latest size only.
TEST_F(WindowFixture, UntilItsFrameIsDrawnANewSizeShowsTheLastFrameScaled) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    // With GL, the engine's frame over the table too: an opaque green texture over its top left.
    GLuint texture = 0;
    if (window->usesGL() && window->makeGLCurrent()) {
        const uint8_t green[] = {0, 255, 0, 255};
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
        window->setGpuOverlaySource([&] {
            return platform::SdlWindow::GpuOverlay{texture, {0, 0, 40, 40}, true, 1};
        });
    }
    window->present();
    ASSERT_TRUE(viewable(display, "test"));
    const Window shown = shownWindow(display, "test");
    XMoveWindow(display, shown, 0, 0);
    window->present();
    // 320 x 240 scaled by 0.8 into 480 x 192: 256 x 192 from x 112, between bars.
    std::vector<platform::Size> reported;
    std::vector<uint32_t> meanwhile;
    window->setResizeHandler([&](platform::Size size) {
        reported.push_back(size);
        meanwhile = serverPixels(display, "test", 480, 192);
        root->setFrame({0, 0, size.width, size.height});
    });
    const long scaledBefore = window->frameStats().scaled;
    // Sizes given one after the other before the window draws again: the last one counts.
    resizeFromOutside(display, shown, 400, 400);
    resizeFromOutside(display, shown, 480, 192);
    window->pumpEvents();
    window->present();
    ASSERT_EQ(reported, (std::vector<platform::Size>{{480, 192}})) << "one layout, for the latest size";
    // One scaled frame at least (on X11 the server paints one for each size the window is given).
    EXPECT_GE(window->frameStats().scaled, scaledBefore + 1);
    ASSERT_EQ(meanwhile.size(), 480u * 192u);
    auto at = [&](int x, int y) { return meanwhile[static_cast<size_t>(y) * 480 + x]; };
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {16, 8, 0})
            if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 8)
                return false;
        return true;
    };
    for (auto [x, y] : {std::pair{20, 96}, std::pair{460, 96}, std::pair{100, 10}})
        EXPECT_TRUE(near(at(x, y), 0x000000)) << "a bar at " << x << "," << y << ": " << std::hex << at(x, y);
    // The square (100, 80, 60, 60) at (192, 64, 48, 48); the ground around it.
    for (auto [x, y] : {std::pair{216, 88}, std::pair{200, 72}, std::pair{232, 104}})
        EXPECT_TRUE(near(at(x, y), 0xFF0000))
            << "the square at " << x << "," << y << ": " << std::hex << at(x, y);
    for (auto [x, y] : {std::pair{360, 180}, std::pair{130, 150}, std::pair{350, 20}})
        EXPECT_TRUE(near(at(x, y), 0x0000FF))
            << "the ground at " << x << "," << y << ": " << std::hex << at(x, y);
    // The overlay's 40 x 40 points at (112, 0, 32, 32).
    EXPECT_TRUE(near(at(128, 16), texture ? 0x00FF00 : 0x0000FF)) << std::hex << at(128, 16);
    // Then the frame for the size (the table's alone, the overlay gone).
    if (texture) {
        window->setGpuOverlaySource(nullptr);
        window->present();
        window->makeGLCurrent();
        glDeleteTextures(1, &texture);
    }
    EXPECT_EQ(differingOnServer(display, *root->layer(), 480, 192), 0);
    XCloseDisplay(display);
}

// The fixture's scene (blue ground, the red square at sx, sy, 60 x 60 in a 320 x 240 root) scaled
// to fit w x h between black bars: the points of `shown` (every 8th pixel, away from the edges
// between colours) that show another colour.
int differingFromScaledScene(const std::vector<uint32_t>& shown, int w, int h, double sx = 100,
                             double sy = 80) {
    if (shown.size() != static_cast<size_t>(w) * h)
        return -1;
    const double k = std::min(w / 320.0, h / 240.0);
    const double ox = std::floor((w - 320 * k) / 2), oy = std::floor((h - 240 * k) / 2);
    auto inside = [](double v, double from, double to) { return v > from + 2 && v < to - 2; };
    auto outside = [](double v, double from, double to) { return v < from - 2 || v > to + 2; };
    int differing = 0;
    for (int y = 4; y < h; y += 8)
        for (int x = 4; x < w; x += 8) {
            const double px = (x + 0.5 - ox) / k, py = (y + 0.5 - oy) / k;
            uint32_t expected;
            if (outside(px, 0, 320) || outside(py, 0, 240))
                expected = 0x000000;
            else if (!inside(px, 0, 320) || !inside(py, 0, 240))
                continue;  // the edge of a bar
            else if (inside(px, sx, sx + 60) && inside(py, sy, sy + 60))
                expected = 0xFF0000;
            else if (outside(px, sx, sx + 60) || outside(py, sy, sy + 60))
                expected = 0x0000FF;
            else
                continue;  // the square's edge
            const uint32_t got = shown[static_cast<size_t>(y) * w + x];
            for (int shift : {16, 8, 0})
                if (std::abs(int(got >> shift & 0xFF) - int(expected >> shift & 0xFF)) > 24) {
                    ++differing;
                    break;
                }
        }
    return differing;
}

// The window system gives the window a size while the program does not read its events (a long
// piece of work, a menu being built): the X server shows the last frame scaled to it at once, on
// every path, not the stale corner of the last frame; and a frame the program then draws for the
// size it still believes in is covered by the scaled one, never shown at the size it was not drawn
// for. Growing and shrinking, into another shape.
TEST_F(WindowFixture, ASizeGivenWhileTheProgramIsBusyShowsTheLastFrameScaled) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    window->present();
    ASSERT_TRUE(viewable(display, "test"));
    const Window shown = shownWindow(display, "test");
    XMoveWindow(display, shown, 0, 0);
    XSync(display, False);
    struct Case {
        int w, h;
    };
    for (const Case& c : {Case{480, 192}, Case{200, 260}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const long scaledBefore = window->frameStats().scaled;
        XResizeWindow(display, shown, static_cast<unsigned>(c.w), static_cast<unsigned>(c.h));
        XSync(display, False);
        // No pump, no frame: only the X server (and what watches it for the window) acts.
        for (int i = 0; i < kWatchWaits && window->frameStats().scaled == scaledBefore; ++i)
            usleep(10000);
        EXPECT_GT(window->frameStats().scaled, scaledBefore) << "no scaled frame while the program was busy";
        EXPECT_EQ(differingFromScaledScene(serverPixels(display, "test", c.w, c.h), c.w, c.h), 0)
            << "the window does not show its last frame scaled to its new size";
        // The program draws a frame with the square moved, for the size it last knew (its events
        // not read yet; the swap path reads the server's size): a frame of the old size never
        // shows in the new one.
        target->setFrame({20, 20, 60, 60});
        window->present();
        const std::vector<uint32_t> after = serverPixels(display, "test", c.w, c.h);
        EXPECT_TRUE(differingFromScaledScene(after, c.w, c.h) == 0 ||
                    differingFromScaledScene(after, c.w, c.h, 20, 20) == 0)
            << "a frame drawn for another size shows in the window";
        target->setFrame({100, 80, 60, 60});
        // Back to the last frame's size, laid out and drawn there.
        window->pumpEvents();
        XResizeWindow(display, shown, 320, 240);
        XSync(display, False);
        EXPECT_EQ(drawnUntilShown(display, *window, *root->layer(), 320, 240), 0);
    }
    XCloseDisplay(display);
}

// A size the window takes just after the watch asked the server for the last one, its configure read
// with that answer's events: the watch paints the size it was answered and then the new one, never
// leaving the first scaled frame in the corner of the window (the new size's configure once went
// unanswered, the watch waiting for an event that had come already).
Display* takenLateDisplay = nullptr;
Window takenLateWindow = 0;
std::atomic<int> takenLateCalls{0};

TEST_F(WindowFixture, ASizeTakenWhileTheWatchPaintsTheOneBeforeIsScaledToo) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    window->present();
    ASSERT_TRUE(viewable(display, "test"));
    takenLateDisplay = display;
    takenLateWindow = shownWindow(display, "test");
    takenLateCalls = 0;
    // At the watch's answer of 200 x 260 the window takes another size, whose configure is on the
    // watch's connection before it reads its events (this thread waits meanwhile, not using the
    // display).
    auto resizeOnAnswer = [](int connection, int w, int h) {
        if (w != 200 || h != 260 || takenLateCalls++ != 0)
            return;
        XResizeWindow(takenLateDisplay, takenLateWindow, 480, 192);
        XSync(takenLateDisplay, False);
        pollfd readable{connection, POLLIN, 0};
        poll(&readable, 1, 5000);
    };
    if (!platform::setX11WatchAnsweredHook(resizeOnAnswer))
        GTEST_SKIP() << "built without the window checks' hooks";
    const long scaledBefore = window->frameStats().scaled;
    XResizeWindow(display, takenLateWindow, 200, 260);
    XSync(display, False);
    // No pump, no frame: the watch alone paints both sizes.
    for (int i = 0; i < kWatchWaits && window->frameStats().scaled < scaledBefore + 2; ++i)
        usleep(10000);
    platform::setX11WatchAnsweredHook(nullptr);
    EXPECT_EQ(takenLateCalls.load(), 1);
    EXPECT_GE(window->frameStats().scaled, scaledBefore + 2) << "the later size was never painted";
    EXPECT_EQ(differingFromScaledScene(serverPixels(display, "test", 480, 192), 480, 192), 0)
        << "the window does not show its last frame scaled to the size it took last";
    XCloseDisplay(display);
}

// A window maximised, restored and maximised again: the frame it showed at that size is shown again
// by the X server as soon as the size comes, unscaled, before the program lays out or draws
// anything, where the table has not changed since; where it changed (a card played at the smaller
// size), never that stale frame but the last frame scaled.
TEST_F(WindowFixture, ASizeTakenAgainShowsItsFrameAtOnceWhileTheTableIsUnchanged) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    window->present();
    ASSERT_TRUE(viewable(display, "test"));
    if (window->frameStats().sharedBytes == 0)
        GTEST_SKIP() << "the X server shares no memory: no frame is kept from another size";
    const Window shown = shownWindow(display, "test");
    XMoveWindow(display, shown, 0, 0);
    window->present();
    // The table fills the window at each size, as the board's does.
    window->setResizeHandler([&](platform::Size size) { root->setFrame({0, 0, size.width, size.height}); });
    auto sizeAndDraw = [&](int w, int h) {
        XResizeWindow(display, shown, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XSync(display, False);
        return drawnUntilShown(display, *window, *root->layer(), w, h);
    };
    struct Case {
        const char* name;
        bool changed;
    };
    for (const Case& c :
         {Case{"the table unchanged", false}, Case{"the square moved at the smaller size", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sizeAndDraw(480, 360), 0);
        const std::vector<uint32_t> drawnLarge = serverPixels(display, "test", 480, 360);
        ASSERT_EQ(sizeAndDraw(320, 240), 0);
        if (c.changed) {
            target->setFrame({20, 20, 60, 60});
            window->present();
        }
        const platform::SdlWindow::FrameStats before = window->frameStats();
        XResizeWindow(display, shown, 480, 360);
        XSync(display, False);
        // No pump, no frame: only the X server (and what watches it for the window) acts.
        for (int i = 0; i < kWatchWaits && window->frameStats().keptShown == before.keptShown &&
                        window->frameStats().scaled == before.scaled;
             ++i)
            usleep(10000);
        const std::vector<uint32_t> pixels = serverPixels(display, "test", 480, 360);
        if (!c.changed) {
            EXPECT_EQ(window->frameStats().keptShown, before.keptShown + 1)
                << "the frame kept from the size was not shown";
            EXPECT_TRUE(pixels == drawnLarge) << "the window does not show the frame it showed at the size";
        } else {
            EXPECT_EQ(window->frameStats().keptShown, before.keptShown)
                << "a frame of the table as it was shown";
            EXPECT_EQ(differingFromScaledScene(pixels, 480, 360, 20, 20), 0)
                << "the window does not show its last frame scaled";
        }
        target->setFrame({100, 80, 60, 60});
        ASSERT_EQ(sizeAndDraw(320, 240), 0);
    }
    // The square moved in a frame the window lost (resized from outside once the frame's size was
    // read): the change never reached the kept frame, so that frame is not kept as the size before's
    // when the window draws at its new size, and taking the old size again shows no frame without it.
    ASSERT_EQ(sizeAndDraw(480, 360), 0);
    ASSERT_EQ(sizeAndDraw(320, 240), 0);
    bool resizeNow = true;
    window->setGpuOverlaySource([&] {
        if (resizeNow) {
            resizeNow = false;
            XResizeWindow(display, shown, 480, 360);
            XSync(display, False);
        }
        return platform::SdlWindow::GpuOverlay{};
    });
    target->setFrame({20, 20, 60, 60});
    window->present();
    window->setGpuOverlaySource(nullptr);
    ASSERT_EQ(sizeAndDraw(480, 360), 0);
    const long keptBefore = window->frameStats().keptShown;
    const long scaledBefore = window->frameStats().scaled;
    XResizeWindow(display, shown, 320, 240);
    XSync(display, False);
    for (int i = 0; i < kWatchWaits && window->frameStats().keptShown == keptBefore &&
                    window->frameStats().scaled == scaledBefore;
         ++i)
        usleep(10000);
    EXPECT_EQ(window->frameStats().keptShown, keptBefore) << "a kept frame without the change was shown";
    XCloseDisplay(display);
}

// The window system resizes the window after a frame's size was read and before the frame is sent
// (a drag's next size arriving while the frame is drawn): the frame, drawn for a size the window
// no longer has, never shows at the new one; the window keeps showing its last frame scaled to the
// new size, on every path.
TEST_F(WindowFixture, AFrameDrawnForASizeTheWindowLostMeanwhileIsNeverShown) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    window->present();
    ASSERT_TRUE(viewable(display, "test"));
    const Window shown = shownWindow(display, "test");
    XMoveWindow(display, shown, 0, 0);
    XSync(display, False);
    window->present();
    // Asked for its overlay once the frame's size is read: the window is resized from outside then,
    // and the last frame shown scaled to the new size (by the X server's side) before this one is sent.
    bool resizeNow = false;
    window->setGpuOverlaySource([&] {
        if (resizeNow) {
            resizeNow = false;
            const long scaled = window->frameStats().scaled;
            XResizeWindow(display, shown, 480, 192);
            XSync(display, False);
            for (int i = 0; i < kWatchWaits && window->frameStats().scaled == scaled; ++i)
                usleep(10000);
        }
        return platform::SdlWindow::GpuOverlay{};
    });
    target->setFrame({20, 20, 60, 60});
    resizeNow = true;
    window->present();
    XSync(display, False);
    EXPECT_EQ(differingFromScaledScene(serverPixels(display, "test", 480, 192), 480, 192), 0)
        << "the frame drawn for 320x240 shows in the window at 480x192";
    // Back at the frame's size, the frame for it is drawn and shown.
    window->pumpEvents();
    XResizeWindow(display, shown, 320, 240);
    XSync(display, False);
    EXPECT_EQ(drawnUntilShown(display, *window, *root->layer(), 320, 240), 0);
    window->setGpuOverlaySource(nullptr);
    XCloseDisplay(display);
}

// A size from outside costs one whole frame sent, not two: the exposures the change brings (now
// or later, the window covered by nothing) send nothing again, on every path. And the window's GL surface
// made current between frames (the engine's context is made current on it) takes the size the window has
// then: resized after that, the next frame is drawn into a buffer of the size before on the swap path,
// misplaced in it and the rest stale. That frame never shows: the window shows its last frame scaled until
// the frame is drawn again at the right size.
TEST_F(WindowFixture, AResizeIsSentWholeOnceAndNeverFromABufferOfTheSizeBefore) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    window->setResizeHandler([&](platform::Size size) { root->setFrame({0, 0, size.width, size.height}); });
    window->present();
    ASSERT_TRUE(viewable(display, "test"));
    const Window shown = shownWindow(display, "test");
    XMoveWindow(display, shown, 0, 0);
    XSync(display, False);
    auto settle = [&] {
        for (int i = 0; i < 30; ++i) {
            usleep(10000);
            window->pumpEvents();
            window->present();
        }
    };
    settle();
    struct Case {
        int w, h;
        bool madeCurrent;
    };
    for (const Case& c : {Case{480, 360, false}, Case{400, 300, true}, Case{240, 200, true}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) +
                     (c.madeCurrent ? ", made current" : ""));
        if (c.madeCurrent && !window->makeGLCurrent() && window->usesGL())
            FAIL() << "the window's context could not be made current";
        const auto before = window->frameStats();
        XResizeWindow(display, shown, static_cast<unsigned>(c.w), static_cast<unsigned>(c.h));
        XSync(display, False);
        // Drawn before the size's events are read (the swap path draws at the server's size; the
        // others at the size before, which the window covers): the exposures come after the frame,
        // as they do when a large frame takes a while.
        window->present();
        XSync(display, False);
        const std::vector<uint32_t> first = serverPixels(display, "test", c.w, c.h);
        EXPECT_TRUE(differingFromTree(first, *root->layer(), c.w, c.h) == 0 ||
                    differingFromScaledScene(first, c.w, c.h) == 0)
            << "the first frame for the size shows neither right nor as the last frame scaled";
        settle();
        // Exposures that come on their own with nothing covering the window (a window manager's
        // late ones after its resize) are repainted from the last frame and send nothing again.
        XClearArea(display, shown, 0, 0, 0, 0, True);
        XSync(display, False);
        settle();
        EXPECT_EQ(differingOnServer(display, *root->layer(), c.w, c.h), 0);
        EXPECT_EQ(window->frameStats().sentPixels - before.sentPixels, static_cast<long long>(c.w) * c.h)
            << "the frame for the size was not sent whole once";
        // Back to the scene the next case scales from.
        XResizeWindow(display, shown, 320, 240);
        XSync(display, False);
        settle();
        ASSERT_EQ(differingOnServer(display, *root->layer(), 320, 240), 0);
    }
    XCloseDisplay(display);
}

// The window system resizes the window (a window manager's late answer, a user's drag) and the
// next frame is drawn before SDL has read the size's event. On the swap path the window's surface
// takes the size the X server has when it is first drawn after a swap, whatever SDL believes: a
// frame drawn at SDL's older size lands misplaced in it (the rest old or black) and stays until
// the next frame. The frame is the tree laid out at the server's size, reported once.
TEST_F(WindowFixture, ASizeTheServerHasBeforeSdlReadsItIsTheFramesSize) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display || !window->usesGL() || window->copiesChangedRects())
        GTEST_SKIP() << "needs an X display and the swap path";
    std::vector<platform::Size> reported;
    window->setResizeHandler([&](platform::Size size) {
        reported.push_back(size);
        root->setFrame({0, 0, size.width, size.height});
    });
    window->present();
    ASSERT_TRUE(viewable(display, "test"));
    const Window shown = shownWindow(display, "test");
    XMoveWindow(display, shown, 0, 0);
    XSync(display, False);
    window->present();
    // Larger and smaller than the last frame, in both directions; each with a change of the tree,
    // so a frame is owed.
    const platform::Size sizes[] = {{480, 200}, {300, 360}, {200, 150}};
    for (const platform::Size& size : sizes) {
        const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
        XResizeWindow(display, shown, w, h);
        XSync(display, False);
        target->setFrame({size.width - 80, size.height - 70, 60, 60});
        window->present();
        EXPECT_EQ(differingOnServer(display, *root->layer(), w, h), 0)
            << "the frame drawn after the server's " << w << "x" << h << " is not the tree at that size";
    }
    window->pumpEvents();
    window->present();
    EXPECT_EQ(reported, (std::vector<platform::Size>(std::begin(sizes), std::end(sizes))))
        << "each size reported once, before its frame";
    XCloseDisplay(display);
}

// A click that gives the window the focus back acts, as in every desktop card game: the window
// system hands it over with the focus in the same moment (a window manager replays the click that
// focused the window), and it reaches the table like any other.
TEST_F(WindowFixture, AClickThatFocusesTheWindowActs) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    window->runFor(0.3);
    ASSERT_TRUE(viewable(display, "test"));
    const Window shown = shownWindow(display, "test");
    XWarpPointer(display, None, shown, 0, 0, 0, 0, 130, 110);
    // Another window takes the focus.
    const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 40, 40, 0, 0, 0);
    XMapRaised(display, other);
    XSync(display, False);
    for (int i = 0; i < 200 && window->isActive(); ++i) {
        XSetInputFocus(display, other, RevertToParent, CurrentTime);
        XSync(display, False);
        window->runFor(0.02);
    }
    ASSERT_FALSE(window->isActive()) << "the other window did not take the focus";
    // The click on the square comes with the focus.
    XSetInputFocus(display, shown, RevertToParent, CurrentTime);
    for (const int type : {ButtonPress, ButtonRelease}) {
        XEvent click{};
        click.xbutton.type = type;
        click.xbutton.display = display;
        click.xbutton.window = shown;
        click.xbutton.root = DefaultRootWindow(display);
        click.xbutton.x = 130;
        click.xbutton.y = 110;
        click.xbutton.button = Button1;
        click.xbutton.same_screen = True;
        click.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        XSendEvent(display, shown, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &click);
    }
    XSync(display, False);
    for (int i = 0; i < 100 && target->taps == 0; ++i)
        window->runFor(0.02);
    XDestroyWindow(display, other);
    XCloseDisplay(display);
    EXPECT_TRUE(window->isActive());
    EXPECT_EQ(target->taps, 1) << "the click that gave the window the focus was dropped";
}

// Shared memory with the X server follows the sizes the window takes: the launch makes no more
// than its own size needs (the window's image and the kept frame with its zoom), a larger size
// the screen's, and once the window has kept a smaller size for kGiveBackSeconds on the run
// loop's clock (not before) the memory is the window's size again, with the picture it shows kept
// and later frames right.
TEST_F(WindowFixture, SharedMemoryIsMadeForALargerSizeAndGivenBackWhenSmallAgain) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    const int screenW = DisplayWidth(display, DefaultScreen(display)),
              screenH = DisplayHeight(display, DefaultScreen(display));
    platform::RunLoop::main().useVirtualClock();
    window->setFrameInterval(1.0 / 60);
    window->setResizeHandler([&](platform::Size size) { root->setFrame({0, 0, size.width, size.height}); });
    window->runFor(0.1);
    ASSERT_TRUE(viewable(display, "test"));
    const long long small = 320LL * 240 * 4, screen = 1LL * screenW * screenH * 4;
    const long long launched = window->frameStats().sharedBytes;
    if (launched == 0)
        GTEST_SKIP() << "the X server shares no memory with the window";
    // The image (copy and software) once, the kept frame and its zoom twice.
    EXPECT_LE(launched, 3 * small) << "the launch made shared memory for more than its size";

    window->resize({double(screenW), double(screenH)});
    window->runFor(0.1);
    EXPECT_GE(window->frameStats().sharedBytes, 2 * screen) << "the screen's size has no memory of its size";
    window->resize({320, 240});
    window->runFor(platform::SdlWindow::kGiveBackSeconds - 0.5);
    EXPECT_GE(window->frameStats().sharedBytes, 2 * screen) << "given back before the window kept its size";
    window->runFor(1);
    EXPECT_LE(window->frameStats().sharedBytes, 3 * small)
        << "the memory of the larger size was not given back " << platform::SdlWindow::kGiveBackSeconds
        << " s after the window took a smaller size";
    EXPECT_EQ(differingOnServer(display, *root->layer(), 320, 240), 0) << "the window lost its picture";
    target->setFrame({20, 30, 60, 60});
    window->runFor(0.1);
    EXPECT_EQ(differingOnServer(display, *root->layer(), 320, 240), 0)
        << "a frame after the memory was given back shows another picture";
    xwindows::coverAndUncover(display);
    window->runFor(0.3);
    EXPECT_EQ(differingOnServer(display, *root->layer(), 320, 240), 0)
        << "the uncovered window shows another";
    XCloseDisplay(display);
}

// Shared memory is made when a size first needs it, never ahead of one: a window left at its launch
// size holds what its launch made however long it runs (real time for a thread's work included),
// and the first large size makes its own at that moment and shows its picture, as does the size
// after it.
TEST_F(WindowFixture, SharedMemoryIsMadeWhenASizeFirstNeedsItNeverAhead) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    const int screenW = DisplayWidth(display, DefaultScreen(display)),
              screenH = DisplayHeight(display, DefaultScreen(display));
    platform::RunLoop::main().useVirtualClock();
    window->setFrameInterval(1.0 / 60);
    window->setResizeHandler([&](platform::Size size) { root->setFrame({0, 0, size.width, size.height}); });
    window->runFor(0.1);
    const long long launched = window->frameStats().sharedBytes;
    if (launched == 0)
        GTEST_SKIP() << "the X server shares no memory with the window";
    const long made = window->frameStats().sharedSegmentsMade;
    for (int i = 0; i < 30; ++i) {
        window->runFor(0.1);
        usleep(20000);
    }
    EXPECT_EQ(window->frameStats().sharedBytes, launched)
        << "shared memory was made while the window kept its launch size";
    EXPECT_EQ(window->frameStats().sharedSegmentsMade, made) << "a segment was made ahead of any size";
    // Whole on the screen at its large size, where the server's pixels of it can be read.
    XMoveWindow(display, shownWindow(display, "test"), 0, 0);
    XSync(display, False);
    const int largeW = screenW - 64, largeH = screenH - 48;
    window->resize({double(largeW), double(largeH)});
    window->runFor(0.1);
    EXPECT_GT(window->frameStats().sharedBytes, launched) << "the large size made no memory of its own";
    EXPECT_EQ(differingOnServer(display, *root->layer(), largeW, largeH), 0)
        << "the first large size shows another picture";
    window->resize({320, 240});
    window->runFor(0.1);
    EXPECT_EQ(differingOnServer(display, *root->layer(), 320, 240), 0) << "the size after it shows another";
    XCloseDisplay(display);
}

// Where the frame is copied to the window by the rectangle (drawn off-screen by GL, or without
// GL): a drag sends the window system only the rectangles it changed, what the X server then
// shows is the frame drawn, and so it does after an exposure.
TEST_F(WindowFixture, ADragSendsOnlyItsRectanglesAndAnExposureTheWholeWindow) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display || (window->usesGL() && !window->copiesChangedRects()))
        GTEST_SKIP() << "needs an X display and a path that copies rectangles";
    platform::RunLoop::main().useVirtualClock();
    window->setFrameInterval(1.0 / 60);
    window->runFor(0.2);
    ASSERT_TRUE(viewable(display, "test"));
    const auto before = window->frameStats();
    for (int i = 1; i <= 10; ++i) {
        target->setFrame({100 + 8.0 * i, 80 + 4.0 * i, 60, 60});
        window->runFor(1.0 / 60);
    }
    window->runFor(0.5);  // whatever the moves animate has settled
    const auto dragged = window->frameStats();
    const long frames = dragged.drawn - before.drawn;
    ASSERT_GT(frames, 0);
    // A frame sends where the square was and is (with a margin for its edges), never the window.
    EXPECT_LE(dragged.sentPixels - before.sentPixels, frames * 2LL * 70 * 70);
    EXPECT_GE(dragged.sentRects - before.sentRects, frames);
    auto shown = serverPixels(display, "test", 320, 240);
    ASSERT_EQ(shown.size(), 320u * 240u);
    EXPECT_EQ(differingFromTree(shown, *root->layer(), 320, 240), 0) << "the X server shows another frame";

    // Uncovered, it shows the frame again: the X server keeps it, or the window sends it whole.
    xwindows::coverAndUncover(display);
    for (int i = 0; i < 20; ++i)
        window->runFor(1.0 / 60);
    EXPECT_EQ(differingOnServer(display, *root->layer(), 320, 240), 0)
        << "the uncovered window shows another";
    XCloseDisplay(display);
}

// Asked to close (the window manager's close, or a quit signal the host caught), the window leaves
// the screen before the application hears of it: what the application does then (saving, shutting
// the engine down) takes its time with nothing of the window shown, never a window left up that a
// resize or an exposure would find unpainted. A frame drawn after it (a final snapshot) does not
// map it again, and shows in the snapshot; so too for a quit before the window's first frame, and
// for a window withdrawn as a run ends by its time (no close: the application is not told), which
// takes no more events.
TEST_F(WindowFixture, AClosedWindowLeavesTheScreenBeforeTheApplicationHearsOfIt) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    auto closeByScript = [](platform::SdlWindow& w) {
        std::string error;
        ASSERT_TRUE(w.queueTouchScript("window close\n", &error)) << error;
    };
    auto closeBySignal = [](platform::SdlWindow& w) { w.setCloseCheck([] { return true; }); };
    auto withdraw = [](platform::SdlWindow& w) { w.withdraw(); };
    struct Close {
        const char* how;
        std::function<void(platform::SdlWindow&)> close;
        bool shownFirst;
        int told;  // times the application hears it is inactive
    };
    const Close closes[] = {{"the window manager's close", closeByScript, true, 1},
                            {"a quit signal", closeBySignal, true, 1},
                            {"a quit signal before the first frame", closeBySignal, false, 1},
                            {"the end of a run", withdraw, true, 0}};
    for (const auto& [how, close, shownFirst, toldTimes] : closes) {
        SCOPED_TRACE(how);
        if (!window) {
            std::string error;
            window = platform::SdlWindow::open(root, {320, 240}, 1, "test", &error);
            ASSERT_TRUE(window) << error;
        }
        if (shownFirst) {
            window->runFor(0.3);
            ASSERT_TRUE(viewable(display, "test"));
        }
        int told = 0;
        bool shownWhenTold = false;
        window->setActivityHandler([&](bool active) {
            if (active)
                return;
            ++told;
            XSync(display, False);
            shownWhenTold = shownWindow(display, "test") != 0;
        });
        close(*window);
        for (int i = 0; i < 100 && window->pumpEvents(); ++i)
            window->runFor(0.05);
        EXPECT_FALSE(window->pumpEvents()) << "the window takes events after it left the screen";
        EXPECT_EQ(told, toldTimes);
        EXPECT_FALSE(shownWhenTold) << "the window was on the screen when the application heard of the close";
        target->layer()->setBackgroundColor(platform::Color{0, 1, 0, 1});
        window->present();
        XSync(display, False);
        EXPECT_EQ(shownWindow(display, "test"), 0u)
            << "the window shows after the close and a frame drawn then";
        const auto shot = window->screenshot();
        ASSERT_TRUE(shot);
        EXPECT_GT(shot.pixelAt(130, 110).green, 0.9)
            << "the frame drawn after the close is not in the snapshot";
        target->layer()->setBackgroundColor(platform::Color{1, 0, 0, 1});
        window.reset();
    }
    XCloseDisplay(display);
}
#endif

}  // namespace

// The display drivers SDL loads keep allocations to process exit; they are not this code's leaks.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
