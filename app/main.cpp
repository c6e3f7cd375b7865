// The application's host program on Linux. Headless: it launches the application delegate
// (the board controller restores the saved game or starts the current game number), optionally
// starts another game, plays a touch script, runs the run loop on a virtual clock for a while,
// writes a PNG snapshot of the table and saves as the application does when it quits, so the
// next run restores where this one left. The engine's application starts the engine's surface on
// the table's GL view and runs the menus there, so its frames show in the window and in the
// snapshots. --batch runs the
// rules' batch player instead.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/BlockAlertView.h"
#include "board/BoardController.h"
#include "board/BoardControllerPoker.h"
#include "board/ImagePicker.h"
#include "board/MenuController.h"
#include "board/MenuSceneBridge.h"
#include "board/ScoreLayer.h"
#include "board/SpinMachineView.h"
#include "board/SpinViewController.h"
#include "board/VLSAppDelegate.h"
#include "engine/audio/SoundLoading.h"
#include "engine/host/EngineOverlay.h"
#include "engine/platform/Device.h"
#include "engine/platform/FileUtilsApple.h"
#include "engine/platform/GLContext.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "menus/AppDelegate.h"
#include "menus/MenuBridge.h"
#include "menus/MenuScene.h"
#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Launch.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLocale.h"
#include "platform/foundation/URLOpener.h"
#include "platform/layers/Compositor.h"
#include "platform/services/ObjectStore.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/View.h"
#include "platform/ui/sdl/SdlWindow.h"
#include "poker/TexasHoldEm.h"
#include "table/CardGame.h"
#include "table/VUZAudioController.h"
#include "tools/batch_player/BatchPlayer.h"
#include "tools/batch_player/DealMoves.h"
#include "tools/batch_player/WinnablePool.h"

namespace {

void printHelp() {
    std::puts(
        "usage: velmora [options]\n"
        "  --help               show this text\n"
        "  --bundle DIR         application resources (default: $VELMORA_BUNDLE_DIR or the build tree's "
        "bundle)\n"
        "  --data DIR           user data folder (default: $VELMORA_DATA_DIR or the XDG data home)\n"
        "  --backend-seed FILE  seed of a new backend store (default: the bundle's backendSeed.plist;\n"
        "                       a missing file gives an empty store, with no message of the day)\n"
        "  --game N             start game number N (0 to 82)\n"
        "  --seed N             seed the deal and the table's random draws\n"
        "  --snapshot FILE.png  where to write the PNG snapshot of the table (default: snapshot.png in the "
        "data\n"
        "                       folder)\n"
        "  --script FILE        feed touches from a script; headless, a line \"snapshot NAME\" saves\n"
        "                       SNAPSHOT-NAME.png beside the snapshot and prints the slot machine's reels;\n"
        "                       \"accelerate X Y Z\" feeds one accelerometer sample (g, device axes)\n"
        "  --print-state        print the table's board-state string and the options in force\n"
        "  --play-win DIR       after the script, play the stored winning moves of the deal on the table\n"
        "                       (a deal from the winnable pool) from DIR's pool files (winnableNN.txt)\n"
        "  --then-script FILE   a second touch script, played after --play-win's win\n"
        "  --pick-image FILE    the picture the image picker answers with (default: the window asks for\n"
        "                       a path; headless picks nothing)\n"
        "  --pick-for TARGET    open the image picker after start-up for the card back (back) or the\n"
        "                       wallpaper (wallpaper); in the window F2 and F3 open them too\n"
        "  --window             open a desktop window on the real clock (the default when a display is\n"
        "                       set and no --snapshot, --script, --print-state or --seconds is given);\n"
        "                       --seconds N closes it after N seconds, --snapshot saves what it shows\n"
        "  --virtual-clock      in the window, each frame moves a virtual clock on by 1/60 s instead of\n"
        "                       the real clock: a script's waits and --seconds count frames, so a run\n"
        "                       plays the same on a loaded machine\n"
        "  --headless           never open a window\n"
        "  --engine-stats       show the engine's frame statistics over the table (its surface shown,\n"
        "                       the table still takes the touches)\n"
        "  --frame-stats        in the window, print each second the frames drawn and skipped (nothing\n"
        "                       changed) and the process's CPU milliseconds, and the totals at the end\n"
        "  --seconds N          run the (virtual) clock for N seconds before the snapshot (default 1)\n"
        "  --device NAME        phone, notched or tablet (default phone)\n"
        "  --orientation NAME   portrait, landscape-left, landscape-right, upside-down\n"
        "  --scale N            pixels per point of the screen (the device's own by default; 1 makes a\n"
        "                       headless snapshot pixel for pixel what a desktop window shows)\n"
        "  --bare-start         load, start EGL and SDL and quit: the reference of the launch benchmark\n"
        "  --cpu-report FILE    write to FILE the CPU milliseconds of the main thread and of the process\n"
        "                       at the end, and of the process (and its peak memory) when the table was\n"
        "                       first shown (headless: drawn), and at each later step of the launch\n"
        "  --batch [OPTIONS]    run the batch player: --games N,N --first-seed S --deals N --max-moves N\n"
        "                       --verbose");
}

// Matches "--name VALUE" and "--name=VALUE"; advances i past a separate value.
bool optionValue(int argc, char** argv, int& i, std::string_view name, std::string& value, bool& missing) {
    std::string_view arg = argv[i];
    if (arg.substr(0, name.size()) != name) {
        return false;
    }
    if (arg.size() == name.size()) {
        if (i + 1 >= argc) {
            missing = true;
            return true;
        }
        value = argv[++i];
        return true;
    }
    if (arg[name.size()] != '=') {
        return false;
    }
    value = std::string(arg.substr(name.size() + 1));
    return true;
}

bool parseInt(const std::string& text, long long low, long long high, long long& out) {
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end || v < low || v > high)
        return false;
    out = v;
    return true;
}

int runBatchMode(int argc, char** argv, int first) {
    BatchOptions options;
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        long long value = 0;
        if (arg == "--games" && hasValue) {
            std::stringstream list(argv[++i]);
            std::string item;
            while (std::getline(list, item, ',')) {
                if (!parseInt(item, 0, 82, value)) {
                    std::fprintf(stderr, "velmora: bad game number '%s'\n", item.c_str());
                    return 2;
                }
                options.games.push_back(static_cast<int>(value));
            }
        } else if (arg == "--first-seed" && hasValue && parseInt(argv[i + 1], 0, INT64_MAX, value)) {
            options.firstSeed = static_cast<std::uint64_t>(value);
            ++i;
        } else if (arg == "--deals" && hasValue && parseInt(argv[i + 1], 1, 1000000, value)) {
            options.deals = static_cast<int>(value);
            ++i;
        } else if (arg == "--max-moves" && hasValue && parseInt(argv[i + 1], 1, 1000000, value)) {
            options.maxMoves = static_cast<int>(value);
            ++i;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else {
            std::fprintf(stderr, "velmora: unknown batch option '%s'\n", arg.c_str());
            return 2;
        }
    }
    bool clean = true;
    for (const auto& report : runBatch(options)) {
        std::printf("%s\n", formatReport(report).c_str());
        clean = clean && report.clean();
    }
    return clean ? 0 : 1;
}

// The process's bare start: the program loaded, an EGL context made at the device's pixel size
// and SDL started, nothing else. The launch benchmark's reference.
int bareStart() {
    const auto& device = platform::DeviceProfile::current();
    std::string error;
    auto context = engine::GLContext::create(static_cast<int>(device.boundsWidth() * device.scale),
                                             static_cast<int>(device.boundsHeight() * device.scale), &error);
    if (!context || !platform::SdlWindow::startAndStopEvents(&error)) {
        std::fprintf(stderr, "velmora: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

double cpuMilliseconds(const rusage& usage) {
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Headless, the table is drawn only for a snapshot: the first one drawn is the first frame (the
// launch a user waits for, before any PNG encoding). The window notes its first present.
void noteTableDrawn() {
    platform::Launch::firstFrameShown();
}

// Draws the window's layer tree at the device's scale and writes it as PNG; false with a log
// line on failure.
bool writeTableSnapshot(platform::View& window, const std::string& path) {
    const double scale = platform::DeviceProfile::current().scale;
    platform::Image image = platform::Compositor::renderImage(*window.layer(), window.bounds().size, scale,
                                                              platform::RunLoop::main().now());
    if (image.isNull()) {
        platform::logLine("host", "nothing to write to %s: empty snapshot size", path.c_str());
        return false;
    }
    noteTableDrawn();
    return image.writePNG(path);
}

// --cpu-report, for the launch benchmark, which reads the whole process's CPU from outside as
// well: the main thread's CPU milliseconds (user + system) at the end (work on other threads,
// the texture cache's loader, is what the main thread did not wait on), the whole process's at
// the end, the whole process's and its peak memory when the first table frame was shown (-1 if
// none was), the texture cache's loader threads' (the menus' pictures loaded ahead), then the
// process's CPU at each step of the launch in the order they came (step_NAME_ms).
void writeCpuReport(const std::string& path) {
    rusage thread{}, process{};
    if (getrusage(RUSAGE_THREAD, &thread) != 0 || getrusage(RUSAGE_SELF, &process) != 0)
        return;
    platform::LaunchStep first{"", -1, -1};
    for (const auto& step : platform::Launch::steps())
        if (step.name == "first_frame")
            first = step;
    if (std::FILE* out = std::fopen(path.c_str(), "w")) {
        std::fprintf(out,
                     "main_thread_ms %.1f\nprocess_ms %.1f\nfirst_frame_ms %.1f\nfirst_frame_peak_MB %.1f\n",
                     cpuMilliseconds(thread), cpuMilliseconds(process), first.cpuMs, first.peakMB);
        std::fprintf(out, "loader_thread_ms %.1f\n", engine::TextureCache::loaderThreadCpuSeconds() * 1e3);
        for (const auto& step : platform::Launch::steps())
            std::fprintf(out, "step_%s_ms %.1f\n", step.name.c_str(), step.cpuMs);
        std::fclose(out);
    }
}

// Fixes the deal and the table's random draws, so the same options give the same table.
void seedDeals(long long seed) {
    platform::ShuffleSource::shared().seed(static_cast<uint64_t>(seed));
    platform::RandomSource::shared().seed(static_cast<uint32_t>(seed));
    BoardController::setSeedsRandomFromEntropy(false);
}

// Starts the asked-for game; a game under way asks first, and the host's answer is to start it.
void startRequestedGame(BoardController& controller, long long game) {
    if (game < 0 || game == controller.iCurrentGameNumber())
        return;
    controller.startGameNumber(static_cast<int>(game));
    if (controller.iCurrentGameNumber() != game && controller.pendingGameNumber() == game)
        controller.messageBoxResponse(kAbandonGameTag);
}

// The image picker answers with the given picture; without one the window asks for a path in a
// prompt and a headless run picks nothing.
void installPicker(const std::string& pickImage, bool windowed) {
    if (!pickImage.empty()) {
        auto picker = std::make_shared<PathImagePicker>();
        picker->queuePath(pickImage);
        ImagePicker::setShared(picker);
    } else if (windowed) {
        ImagePicker::setShared(std::make_shared<PromptImagePicker>());
    }
}

// Opens the picker as the menus' customisation would: "back" or "wallpaper".
void openPicker(BoardController& controller, const std::string& target) {
    if (target == "back") {
        if (auto* menus = controller.menuController())
            menus->pickImageAndEdit(true, {});
    } else if (target == "wallpaper") {
        controller.setWallpaperforChoice(10, {});
    }
}

// One line for each reel of a slot machine on screen (its window in window points, its content
// offset, pay-line row and symbol), then the user's money and daily spins, for scripts to check.
void printSlotMachine(BoardController& controller, const platform::View& root) {
    auto& state = controller.poker();
    const auto& machine = state.spinView;
    if (machine && machine->view()) {
        for (int i = 0; i < 3; ++i) {
            const auto& window = machine->view()->scrollBar(i);
            const platform::Point at = window->convertPointToView({0, 0}, &root);
            const auto& reel = machine->reel(i);
            const int row = SpinViewController::rowForOffset(reel.offset);
            std::printf("reel %d: window %.0f %.0f %.0f %.0f offset %.0f row %d symbol %d strip %s%s\n", i,
                        at.x, at.y, window->bounds().size.width, window->bounds().size.height, reel.offset,
                        row, SpinViewController::symbolAt(i, row), reel.strip.c_str(),
                        machine->holdButton(i).selected ? " held" : "");
        }
        std::printf("slot machine: spins this round %d%s\n", machine->numSpins(),
                    machine->isSpinning() ? " spinning" : "");
    }
    if (auto me = controller.userInfoForUDID())
        std::printf("money %lld daily spins %d\n", static_cast<long long>(me->money()),
                    controller.getDailySpinTotal());
}

// A script's device turn: made when the game allows it (the window takes the screen's new shape
// and the table follows), else refused in one line.
void turnFromScript(BoardController& controller, platform::Orientation orientation) {
    if (controller.turnDevice(orientation) == BoardController::DeviceTurn::Refused)
        std::printf("orientation %s refused: %s allows %s\n", BoardController::orientationName(orientation),
                    controller.sCurrentGameNameHuman().c_str(),
                    BoardController::orientationNames(controller.allowedOrientations()).c_str());
}

// The snapshot a script asks for: beside the final snapshot, its name followed by the label.
std::string labelledSnapshot(const std::string& snapshot, const std::string& label) {
    std::filesystem::path path(snapshot);
    path.replace_filename(path.stem().string() + "-" + label + path.extension().string());
    return path.string();
}

// --engine-stats: the engine's statistics are shown over the table.
bool showEngineStats = false;
// --frame-stats: the window prints its frames drawn and skipped and the CPU time, each second.
bool showFrameStats = false;

// Every layer of the tree under `layer`, itself included (a piece left behind shows as one more).
int countLayers(const platform::Layer& layer) {
    int count = 1;
    for (const auto& sub : layer.sublayers())
        count += countLayers(*sub);
    return count;
}

// The options the menus set, as the table has them in force.
void printOptions(BoardController& controller) {
    std::printf("options: autoplay %s, hints %s, sound %s\n", controller.autoplayDisabled() ? "off" : "on",
                controller.hintsDisabled() ? "off" : "on", controller.soundMuted() ? "off" : "on");
}

// The score the table's bar shows at the end of a run.
void printTableScore(BoardController& controller) {
    const auto& label = controller.menuBar().scoreLabel;
    if (label && !label->isHidden() && label->score())
        std::printf("table score: %s\n", label->score()->c_str());
}

// What the menus show at the end of a run, for scripts to check: the win screen, the main menu,
// a game dialog, the challenge end, and whether the engine's surface is in front of the table.
void printMenus() {
    auto* menus = menus::MenuScene::getInstance();
    if (!menus)
        return;
    auto up = [](const std::shared_ptr<menus::MenuNode>& panel) { return panel && panel->isVisible(); };
    if (up(menus->winLayer()))
        std::printf("win screen: up\n");
    if (up(menus->mainMenu()))
        std::printf("main menu: up\n");
    if (up(menus->messageDialog()))
        std::printf("game dialog: up\n");
    if (up(menus->challengeEndPanel()))
        std::printf("challenge end: up\n");
    if (auto* surface = engine::EngineOverlay::shared(); surface && surface->isShown())
        std::printf("engine surface: shown\n");
}

// Plays the winning moves stored with the deal on the table, from the game's pool file in
// poolDir (winnableNN.txt, NN the game number): the deal is found by the board it was dealt as.
// False, with the reason on stderr, when the deal is not in the pool or a move does not fit.
// With stopAtWin the clock stops as soon as the win is detected, so that what comes next (a
// second script) meets the win screens as they start to fade in.
bool playStoredWin(BoardController& controller, const std::filesystem::path& poolDir,
                   bool stopAtWin = false) {
    auto game = std::dynamic_pointer_cast<CardGame>(controller.game());
    if (!game || game->turns().size() < 2) {
        std::fprintf(stderr, "velmora: no card game on the table to win\n");
        return false;
    }
    char name[32];
    std::snprintf(name, sizeof name, "winnable%02d.txt", controller.iCurrentGameNumber());
    std::string error;
    auto deals = readPool(poolDir / name, &error);
    if (!deals) {
        std::fprintf(stderr, "velmora: %s\n", error.c_str());
        return false;
    }
    const std::string dealt = game->turns()[1]->boardState();
    for (const auto& deal : *deals) {
        if (deal.board != dealt)
            continue;
        for (const auto& move : deal.moves) {
            if (!performMove(*game, move)) {
                std::fprintf(stderr, "velmora: the stored move %s does not fit the table\n", move.c_str());
                return false;
            }
            if (!stopAtWin) {
                settleTable(game.get());
                continue;
            }
            // A settle in small steps that ends at the win (at most the 5 s a settle takes).
            auto& loop = platform::RunLoop::main();
            for (int step = 0; step < 100 && !controller.gameWon(); ++step) {
                loop.advance(0.05);
                if (!cardMoveAnimating() && loop.pendingPerforms(static_cast<const Game*>(game.get())) == 0)
                    break;
            }
            if (controller.gameWon())
                return true;
            loop.advance(0.05);
        }
        return true;
    }
    std::fprintf(stderr, "velmora: the deal on the table is not in %s\n", (poolDir / name).c_str());
    return false;
}

// --engine-stats: the engine's surface on the application's transparent GL view over the table,
// with an empty scene and the statistics drawn over it, shown for a look; the touches stay the
// table's. Without OpenGL ES the table runs on alone (the reason is logged).
void startEngineStats(VLSAppDelegate& delegate, engine::GLContext* context = nullptr) {
    std::string error;
    auto* overlay =
        engine::EngineOverlay::start(delegate.glView(),
                                     {static_cast<float>(platform::DeviceProfile::current().scale), context,
                                      delegate.glView() ? delegate.glView()->depthFormat() : 0x88F0u},
                                     &error);
    if (!overlay)
        return;
    engine::Director* director = engine::Director::getInstance();
    director->setDisplayStats(true);
    director->runWithScene(engine::Scene::create());
    overlay->setShown(true);
    overlay->hostView()->setUserInteractionEnabled(false);
}

// The engine's application: made before the table launches, so the table's engineStartWithView
// starts the engine's surface on its GL view and runs the menus there. Not made for
// --engine-stats, which shows the bare surface instead; in the window it draws in the given
// context. It answers for the device with the languages of the desktop's locale settings, the
// program's version and an opener for web and mail addresses (the desktop's in the window;
// headless, the address is printed instead, and only addresses the desktop would open count as
// opened).
std::unique_ptr<menus::AppDelegate> makeEngineApplication(bool windowed,
                                                          engine::GLContext* context = nullptr) {
    engine::Application::setPreferredLanguages(platform::preferredLanguagesFromEnvironment());
    engine::Application::setURLOpener([windowed](const std::string& url) {
        if (windowed)
            return platform::openURLWithDesktop(url);
        if (!platform::isOpenableURL(url))
            return false;
        std::printf("open-url %s\n", url.c_str());
        return true;
    });
    if (showEngineStats)
        return nullptr;
    auto application = std::make_unique<menus::AppDelegate>(context);
    application->setVersion(VELMORA_VERSION);
    return application;
}

// Ends the menus, the engine's application and the engine's surface, in that order.
void shutdownEngine(std::unique_ptr<menus::AppDelegate>& application) {
    menus::MenuBridge::shutdown();
    application.reset();
    engine::EngineOverlay::shutdown();
}

// A snapshot a script asks for, written beside the final one; a poker table's slot machine, and a
// hold'em table's hand, are printed with it.
bool takeScriptSnapshot(BoardController& controller, const platform::View& root, const std::string& snapshot,
                        const std::string& label, const std::function<bool(const std::string&)>& write) {
    const std::string path = labelledSnapshot(snapshot, label);
    if (!write(path))
        return false;
    std::printf("snapshot %s: %s\n", label.c_str(), path.c_str());
    if (std::dynamic_pointer_cast<PokerGame>(controller.game()))
        printSlotMachine(controller, root);
    if (auto holdEm = std::dynamic_pointer_cast<TexasHoldEm>(controller.game()))
        std::printf("hand: %s\n", holdEm->handSummary().c_str());
    return true;
}

// One accelerometer sample (g, device axes) from a script or the window's sensor, stamped with
// the run loop's time; the engine's accelerometer turns it to the screen's orientation and
// dispatches it while a layer has it switched on.
void feedAccelerometer(double x, double y, double z) {
    engine::AccelerometerDispatcher::getInstance()->accelerometer(x, y, z, platform::RunLoop::main().now());
}

// The desktop window: the real clock drives the run loop and the animations at the display's
// rate, the mouse plays the touches, a resize is a size change of the table. A touch script is
// played as synthetic mouse events through the window system. seconds < 0: until closed. With
// virtualClock each frame steps a virtual clock by a fixed 1/60 s, so the script's steps meet the
// same animations whatever the machine's speed.
int runWindowed(long long seed, long long game, const std::string& scriptText, long long seconds,
                const std::string& snapshot, bool printState, const std::string& pickFor, bool virtualClock,
                const std::string& playWin, const std::string& thenText) {
    if (virtualClock)
        platform::RunLoop::main().useVirtualClock();
    if (seed >= 0)
        seedDeals(seed);
    int status = 0;
    {
        // The window comes first: the engine draws in a GL context that shares the window's, and
        // the window draws the engine's frame over the table from it, with no read-back.
        const auto& device = platform::DeviceProfile::current();
        const platform::Size screen{device.boundsWidth(), device.boundsHeight()};
        std::string error;
        auto window = platform::SdlWindow::open(platform::View::make({0, 0, screen.width, screen.height}),
                                                screen, device.scale, "Velmora Solitaire", &error);
        if (!window) {
            std::fprintf(stderr, "velmora: %s\n", error.c_str());
            VUZAudioController::resetShared();
            return 1;
        }
        // The engine's context (its frame buffer at the window's pixels) is made when the engine
        // starts, a frame after the window's first: the first frame does not wait for it.
        std::unique_ptr<engine::GLContext> engineContext;
        bool engineContextTried = false;
        auto makeEngineContext = [&]() -> engine::GLContext* {
            if (engineContextTried)
                return engineContext.get();
            engineContextTried = true;
            if (window->makeGLCurrent()) {
                engineContext = engine::GLContext::createSharedWithCurrent(
                    static_cast<int>(screen.width * device.scale),
                    static_cast<int>(screen.height * device.scale), &error);
                if (!engineContext)
                    platform::logLine("host", "the engine cannot share the window's GL context: %s",
                                      error.c_str());
            }
            return engineContext.get();
        };
        auto engineApplication = makeEngineApplication(true);
        // The window's first frame does not wait for the engine: it starts a frame after it.
        if (engineApplication) {
            engineApplication->setStartsAfterFirstFrame(true);
            engineApplication->setContextMaker(makeEngineContext);
        }
        VLSAppDelegate delegate;
        delegate.didFinishLaunching();
        auto* controller = delegate.controller().get();
        if (showEngineStats)
            startEngineStats(delegate, makeEngineContext());
        startRequestedGame(*controller, game);
        auto root = delegate.window();
        window->setRoot(root);
        // The engine's frame is drawn over the table by the window on the GPU, from the engine's
        // start on, when it draws in the context that shares the window's.
        if (window->usesGL())
            window->setGpuOverlaySource([&engineContext] {
                platform::SdlWindow::GpuOverlay shown;
                auto* running = engine::EngineOverlay::shared();
                if (running && engineContext) {
                    if (!running->presentsOnGPU())
                        running->setPresentsOnGPU(true);
                    auto frame = running->gpuFrame();
                    shown = {frame.texture, frame.frame, frame.visible, frame.generation};
                }
                return shown;
            });
        if (showFrameStats)
            window->setFrameStatsHandler([](const platform::SdlWindow::FrameStats& second, double cpuMs) {
                std::printf("frames: drawn %ld, skipped %ld, cpu %.1f ms/s\n", second.drawn, second.skipped,
                            cpuMs);
                std::fflush(stdout);
            });
        if (virtualClock)
            window->setFrameInterval(1.0 / 60);
        // The window plays the device's on-screen keyboard: a text prompt rises above it.
        platform::Keyboard::setEmulated(true);
        // A resize is a size change of the table: rebuilt at the new size around the same game, in
        // a shape the game allows; another shape keeps the last layout, shown scaled to fit.
        window->setResizeHandler(
            [controller](platform::Size size) { controller->screenDidChangeSize(size); });
        // A script's snapshot is what the window shows.
        const std::string snapshotBase =
            snapshot.empty() ? (platform::Paths::shared().dataDir() / "snapshot.png").string() : snapshot;
        window->setSnapshotHandler([&, shown = window.get()](const std::string& label) {
            return takeScriptSnapshot(*controller, *root, snapshotBase, label,
                                      [shown](const std::string& path) {
                                          shown->present();
                                          auto shot = shown->screenshot();
                                          return shot && shot.writePNG(path);
                                      });
        });
        // A window that loses the focus, is minimised or closed sends the application to the
        // background (the game and statistics are saved, the game clock stops); back in front
        // it comes to the foreground again.
        // The application's state follows, so the engine's frame loop pauses meanwhile.
        window->setActivityHandler([&delegate](bool active) {
            if (active) {
                delegate.applicationWillEnterForeground();
                platform::ApplicationState::set(platform::ApplicationState::State::Active);
            } else {
                platform::ApplicationState::set(platform::ApplicationState::State::Background);
                delegate.applicationDidEnterBackground();
                platform::logLine("host", "in the background: game and statistics saved");
            }
        });
        // The device turning (a script's step, or a game that needs another shape) resizes the
        // window; the board has laid itself out for the size already.
        auto* shown = window.get();
        controller->setOrientationRequestHandler(
            [shown](platform::Size size) { shown->resize(size, false); });
        window->setTurnHandler(
            [controller](platform::Orientation orientation) { turnFromScript(*controller, orientation); });
        // A game started before the handler was set (a hold'em table on an upright screen) may
        // have turned the device already.
        if (root->bounds().size != shown->sizeInPoints())
            shown->resize(root->bounds().size, false);
        // Keyboard text goes to a text prompt that is up, else to the engine while one of its edit
        // boxes holds the keyboard; F2 and F3 open the picture picker.
        auto prompt = [controller]() -> std::shared_ptr<BlockTextPromptAlertView> {
            auto p = std::dynamic_pointer_cast<BlockTextPromptAlertView>(controller->alert());
            return p && p->isFirstResponder() ? p : nullptr;
        };
        window->setTextHandler([prompt](const std::string& text) {
            if (auto p = prompt())
                p->insertText(text);
            else if (auto* engineSurface = engine::EngineOverlay::shared())
                engineSurface->insertText(text);
        });
        window->setKeyHandler([controller, prompt](platform::SdlKey key) {
            if (auto p = prompt()) {
                if (key == platform::SdlKey::Return)
                    p->textFieldShouldReturn();
                else if (key == platform::SdlKey::Backspace)
                    p->deleteBackward();
                else if (key == platform::SdlKey::Escape)
                    p->dismissWithClickedButtonIndex(0, true);
                return;
            }
            if (auto* engineSurface = engine::EngineOverlay::shared()) {
                if (key == platform::SdlKey::Return && engineSurface->insertReturn())
                    return;
                if (key == platform::SdlKey::Backspace && engineSurface->deleteBackward())
                    return;
            }
            if (controller->alertIsUp())
                return;
            if (key == platform::SdlKey::F2)
                openPicker(*controller, "back");
            else if (key == platform::SdlKey::F3)
                openPicker(*controller, "wallpaper");
        });
        window->setAccelerometerHandler(
            [] {
                auto* accelerometer = engine::AccelerometerDispatcher::getInstance();
                return platform::SdlWindow::AccelerometerState{accelerometer->isEnabled(),
                                                               accelerometer->interval()};
            },
            feedAccelerometer);
        openPicker(*controller, pickFor);
        if (!scriptText.empty() && !window->queueTouchScript(scriptText, &error)) {
            std::fprintf(stderr, "velmora: script %s\n", error.c_str());
            status = 2;
        }
        if (seconds >= 0)
            window->runFor(static_cast<double>(seconds));
        else
            window->run();
        // The stored win is played once the script has run, then the window shows the win screen
        // for a second, or plays the second script while it comes up.
        if (!playWin.empty() && status == 0) {
            if (playStoredWin(*controller, playWin)) {
                std::printf("won: %s\n", controller->gameWon() ? "yes" : "no");
                if (!thenText.empty() && !window->queueTouchScript(thenText, &error)) {
                    std::fprintf(stderr, "velmora: then-script %s\n", error.c_str());
                    status = 2;
                }
                window->runFor(2);
                while (status == 0 && !window->scriptDone() && window->pumpEvents())
                    window->runFor(1);
            } else {
                status = 1;
            }
        }
        if (auto failure = window->scriptFailure()) {
            std::fprintf(stderr, "velmora: script line %d: %s\n", failure->line, failure->message.c_str());
            status = 2;
        }
        std::printf("game %d (%s)\n", controller->iCurrentGameNumber(),
                    controller->sCurrentGameNameHuman().c_str());
        if (printState) {
            if (auto g = controller->game())
                std::printf("%s\n", g->stateString().c_str());
            auto table = controller->view()->bounds().size;
            std::printf("table %.0fx%.0f\n", table.width, table.height);
            printOptions(*controller);
        }
        printTableScore(*controller);
        printMenus();
        if (!snapshot.empty()) {
            window->present();
            auto shot = window->screenshot();
            if (shot && shot.writePNG(snapshot))
                std::printf("snapshot: %s\n", snapshot.c_str());
            else
                status = 1;
        }
        if (showFrameStats) {
            auto total = window->frameStats();
            std::printf("frames in all: drawn %ld, skipped %ld\n", total.drawn, total.skipped);
        }
        controller->setOrientationRequestHandler(nullptr);
        window->setTurnHandler(nullptr);
        window->setActivityHandler(nullptr);
        window->setGpuOverlaySource(nullptr);
        delegate.applicationWillTerminate();
        shutdownEngine(engineApplication);
        // The engine's context goes before the window whose surface it draws on.
        engineContext.reset();
        window.reset();
    }
    platform::ApplicationState::reset();
    ImagePicker::setShared(nullptr);
    VUZAudioController::resetShared();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // The environment (VELMORA_DATA_DIR, VELMORA_BUNDLE_DIR) sets the defaults; options override it.
    auto& paths = platform::Paths::shared();
    std::string gameText, seedText, snapshot, script, secondsText = "1", pickImage, pickFor, backendSeed,
                                                      playWin, thenScript, cpuReport;
    bool printState = false;
    bool virtualClock = false;
    int windowChoice = -1;  // -1: decide from the display and the options
    bool secondsGiven = false;
    std::vector<std::pair<std::string, std::string>> deviceOptions;  // name without "--", value
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printHelp();
            return 0;
        }
        if (arg == "--batch")
            return runBatchMode(argc, argv, i + 1);
        if (arg == "--bare-start")
            return bareStart();
        if (arg == "--print-state") {
            printState = true;
            continue;
        }
        if (arg == "--virtual-clock") {
            virtualClock = true;
            continue;
        }
        if (arg == "--frame-stats") {
            showFrameStats = true;
            continue;
        }
        if (arg == "--engine-stats") {
            showEngineStats = true;
            continue;
        }
        if (arg == "--window" || arg == "--headless") {
            windowChoice = arg == "--window" ? 1 : 0;
            continue;
        }
        std::string value;
        bool missing = false;
        bool matched = false;
        for (std::string_view name :
             {"--data", "--bundle", "--game", "--seed", "--snapshot", "--script", "--seconds", "--device",
              "--orientation", "--scale", "--pick-image", "--pick-for", "--backend-seed", "--play-win",
              "--then-script", "--cpu-report"}) {
            if (!optionValue(argc, argv, i, name, value, missing))
                continue;
            matched = true;
            if (missing || value.empty()) {
                std::fprintf(stderr, "velmora: %.*s needs a value\n", static_cast<int>(name.size()),
                             name.data());
                return 2;
            }
            if (name == "--data") {
                paths.setDataDir(value);
            } else if (name == "--bundle") {
                paths.setBundleDir(value);
            } else if (name == "--game") {
                gameText = value;
            } else if (name == "--seed") {
                seedText = value;
            } else if (name == "--snapshot") {
                snapshot = value;
            } else if (name == "--script") {
                script = value;
            } else if (name == "--pick-image") {
                pickImage = value;
            } else if (name == "--pick-for") {
                pickFor = value;
            } else if (name == "--backend-seed") {
                backendSeed = value;
            } else if (name == "--play-win") {
                playWin = value;
            } else if (name == "--then-script") {
                thenScript = value;
            } else if (name == "--cpu-report") {
                cpuReport = value;
            } else if (name == "--seconds") {
                secondsText = value;
                secondsGiven = true;
            } else {
                // Checked here, applied below in one order.
                std::string error;
                platform::DeviceProfile checked = platform::DeviceProfile::current();
                if (!checked.applyOption(name.substr(2), value, &error)) {
                    std::fprintf(stderr, "velmora: %s\n", error.c_str());
                    return 2;
                }
                deviceOptions.emplace_back(std::string(name.substr(2)), value);
            }
            break;
        }
        if (!matched) {
            std::fprintf(stderr, "velmora: unknown option '%.*s' (see --help)\n",
                         static_cast<int>(arg.size()), arg.data());
            return 2;
        }
    }
    // The device preset first, then what changes it (its orientation, its scale), whatever the
    // order given: "--scale 1 --device tablet" is a tablet at one pixel per point.
    std::stable_partition(deviceOptions.begin(), deviceOptions.end(),
                          [](const auto& option) { return option.first == "device"; });
    for (const auto& [name, value] : deviceOptions) {
        std::string error;
        if (!platform::DeviceProfile::current().applyOption(name, value, &error)) {
            std::fprintf(stderr, "velmora: %s\n", error.c_str());
            return 2;
        }
    }
    long long game = -1, seed = 0, seconds = 1;
    if (!gameText.empty() && !parseInt(gameText, 0, 82, game)) {
        std::fprintf(stderr, "velmora: --game needs a number from 0 to 82\n");
        return 2;
    }
    if (!seedText.empty() && !parseInt(seedText, 0, UINT32_MAX, seed)) {
        std::fprintf(stderr, "velmora: --seed needs a number from 0 to 4294967295\n");
        return 2;
    }
    if (!parseInt(secondsText, 0, 86400, seconds)) {
        std::fprintf(stderr, "velmora: --seconds needs a number from 0 to 86400\n");
        return 2;
    }
    if (!pickFor.empty() && pickFor != "back" && pickFor != "wallpaper") {
        std::fprintf(stderr, "velmora: --pick-for needs back or wallpaper\n");
        return 2;
    }
    if (!pickImage.empty() && pickFor.empty())
        pickFor = "back";
    std::string scriptText, thenText;
    for (auto [path, text] : {std::pair{&script, &scriptText}, std::pair{&thenScript, &thenText}}) {
        if (path->empty())
            continue;
        std::string error;
        auto read = platform::readFile(*path, &error);
        if (!read) {
            std::fprintf(stderr, "velmora: %s\n", error.c_str());
            return 2;
        }
        *text = *read;
    }
    if (!thenText.empty() && playWin.empty()) {
        std::fprintf(stderr, "velmora: --then-script needs --play-win\n");
        return 2;
    }
    if (!paths.ensureDataDirs())
        return 1;
    // The engine's file layer reads the same bundle and writes under the same data folder; its
    // platform half is installed once, here at start-up, before anything of the engine runs.
    engine::FileUtilsApple::setBundlePath(paths.bundleDir().string());
    engine::FileUtilsApple::setDataPath(paths.dataDir().string());
    engine::FileUtilsApple::install();
    // Sound files named by a relative path are looked up in the same bundle.
    engine::audio::CDUtilities::setResourceDirectory(paths.bundleDir().string());
    // The board opens the store itself from the bundle's seed; a seed of our own goes first.
    if (!backendSeed.empty()) {
        auto& store = platform::ObjectStore::shared();
        if (!store.open(paths.dataDir() / "backend.sqlite",
                        platform::ServiceSettings::fromPreferences(platform::Preferences::standard()),
                        backendSeed))
            std::fprintf(stderr, "velmora: the backend is unavailable: %s\n", store.lastError().c_str());
    }
    bool headlessOptions = !snapshot.empty() || !script.empty() || printState || secondsGiven;
    bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (windowChoice < 0)
        windowChoice = hasDisplay && !headlessOptions ? 1 : 0;
    if (windowChoice == 1) {
        installPicker(pickImage, true);
        const int status =
            runWindowed(seedText.empty() ? -1 : seed, game, scriptText, secondsGiven ? seconds : -1, snapshot,
                        printState, pickFor, virtualClock, playWin, thenText);
        if (!cpuReport.empty())
            writeCpuReport(cpuReport);
        return status;
    }
    if (snapshot.empty())
        snapshot = (paths.dataDir() / "snapshot.png").string();

    // Headless runs use the virtual clock: the same run gives the same table, and quickly.
    platform::RunLoop::main().useVirtualClock();
    if (!seedText.empty())
        seedDeals(seed);

    installPicker(pickImage, false);
    int status = 0;
    {
        auto engineApplication = makeEngineApplication(false);
        // The table's first frame (a snapshot at launch) does not wait for the engine.
        if (engineApplication)
            engineApplication->setStartsAfterFirstFrame(true);
        VLSAppDelegate delegate;
        delegate.didFinishLaunching();
        if (showEngineStats)
            startEngineStats(delegate);
        auto* controller = delegate.controller().get();
        startRequestedGame(*controller, game);
        openPicker(*controller, pickFor);
        if (game >= 0 && controller->iCurrentGameNumber() != game) {
            std::fprintf(stderr, "velmora: game %lld is not available\n", game);
            status = 1;
        }
        platform::TouchFeeder feeder(delegate.window());
        auto playScript = [&](const std::string& text, const std::string& path) {
            auto& window = delegate.window();
            auto takeSnapshot = [&](const std::string& label) {
                return takeScriptSnapshot(
                    *controller, *window, snapshot, label,
                    [&](const std::string& path) { return writeTableSnapshot(*window, path); });
            };
            auto turn = [&](platform::Orientation orientation) {
                turnFromScript(*controller, orientation);
                return true;
            };
            if (auto error = platform::runTouchScript(feeder, text, takeSnapshot, feedAccelerometer, turn)) {
                std::fprintf(stderr, "velmora: %s:%d: %s\n", path.c_str(), error->line,
                             error->message.c_str());
                status = 2;
            }
        };
        if (!scriptText.empty())
            playScript(scriptText, script);
        if (!playWin.empty() && status == 0) {
            if (playStoredWin(*controller, playWin, !thenText.empty())) {
                std::printf("won: %s\n", controller->gameWon() ? "yes" : "no");
                if (!thenText.empty())
                    playScript(thenText, thenScript);
            } else {
                status = 1;
            }
        }
        platform::RunLoop::main().advance(static_cast<double>(seconds));
        if (!pickImage.empty()) {
            // A picture that could not be read or stored is reported in an alert and changes nothing.
            bool stored =
                !controller->alertIsUp() && (pickFor == "wallpaper" ? controller->getWallpaperChoice() == 10
                                                                    : controller->getCardBack() == 1);
            if (!stored) {
                std::fprintf(stderr, "velmora: the picture %s was not stored\n", pickImage.c_str());
                status = 1;
            }
        }
        std::printf("game %d (%s)\n", controller->iCurrentGameNumber(),
                    controller->sCurrentGameNameHuman().c_str());
        if (printState) {
            if (auto g = controller->game())
                std::printf("%s\n", g->stateString().c_str());
            printOptions(*controller);
            std::printf("layers: %d\n", countLayers(*delegate.window()->layer()));
        }
        printTableScore(*controller);
        printMenus();
        // The message of the day, while its alert is still up (a first start shows it).
        if (controller->alertIsUp() && !controller->messageOfTheDay().empty())
            std::printf("message of the day: %s\n", controller->messageOfTheDay().c_str());
        if (!snapshot.empty()) {
            if (writeTableSnapshot(*delegate.window(), snapshot))
                std::printf("snapshot: %s\n", snapshot.c_str());
            else
                status = 1;
        }
        delegate.applicationWillTerminate();
        shutdownEngine(engineApplication);
    }
    if (!cpuReport.empty())
        writeCpuReport(cpuReport);
    ImagePicker::setShared(nullptr);
    // The sound players go before the audio device's own statics are destroyed at exit.
    VUZAudioController::resetShared();
    return status;
}
