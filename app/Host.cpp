#include "app/Host.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "autoplay/DealMoves.h"
#include "autoplay/WinnablePool.h"
#include "board/BoardController.h"
#include "board/BoardControllerPoker.h"
#include "board/GameTable.h"
#include "board/ImagePicker.h"
#include "board/MenuController.h"
#include "board/MenuSceneBridge.h"
#include "board/ScoreLayer.h"
#include "board/SpinMachineView.h"
#include "board/SpinViewController.h"
#include "board/VLSAppDelegate.h"
#include "engine/host/EngineOverlay.h"
#include "engine/platform/Device.h"
#include "engine/platform/GLContext.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "menus/AppDelegate.h"
#include "menus/MenuBridge.h"
#include "menus/MenuScene.h"
#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Launch.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLocale.h"
#include "platform/foundation/URLOpener.h"
#include "platform/ui/View.h"
#include "platform/ui/sdl/SdlWindow.h"
#include "poker/TexasHoldEm.h"
#include "table/CardGame.h"
#include "table/VUZAudioController.h"

namespace {

// The engine's passes and the frames it drew, taken as it ends, for --cpu-report.
struct EngineFrames {
    uint32_t total = 0;
    uint32_t drawn = 0;
};
EngineFrames engineFrames;

double cpuMilliseconds(const rusage& usage) {
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Fixes the deal and the table's random draws, so the same options give the same table.
void seedDeals(long long seed) {
    platform::ShuffleSource::shared().seed(static_cast<uint64_t>(seed));
    platform::RandomSource::shared().seed(static_cast<uint32_t>(seed));
    BoardController::setSeedsRandomFromEntropy(false);
}

// Starts the asked-for game as the menus' choice of a game starts it: over a saved game in
// progress the new-game question comes up first, over the old table, and the user answers it (a
// cancel carries on with the old game, counted nothing). A seed names a deal: the saved game is
// resumed only when it is that deal of that game (--seed alone names the game on the table), and
// is asked about like another game otherwise. False when the game neither started nor asked.
bool startRequestedGame(BoardController& controller, long long game, std::optional<long long> seed) {
    if (game < 0 && seed)
        game = controller.iCurrentGameNumber();
    const bool holdEm = game == kTexasHoldEmGame || game == kTexasHoldEmProGame;
    // A hold'em table keeps no deal: its hands are dealt afresh from the seed whatever it was.
    const bool sameDeal = !seed || holdEm ||
                          controller.dealInPlayIsSeeded(static_cast<int>(game), static_cast<uint64_t>(*seed));
    if (game < 0 || (game == controller.iCurrentGameNumber() && sameDeal)) {
        BoardController::requestSeededDeal(std::nullopt);
        return true;
    }
    const auto before = controller.game();
    controller.startGameNumber(static_cast<int>(game));
    if (controller.game() != before) {
        BoardController::requestSeededDeal(std::nullopt);
        return controller.iCurrentGameNumber() == game;
    }
    // The question is up: the seeded deal waits for its answer.
    return controller.pendingGameNumber() == game && (menuSceneIsVisible() || controller.alertIsUp());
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

// The snapshot a script asks for: beside the final snapshot, its name followed by the label.
std::string labelledSnapshot(const std::string& snapshot, const std::string& label) {
    std::filesystem::path path(snapshot);
    path.replace_filename(path.stem().string() + "-" + label + path.extension().string());
    return path.string();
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
bool playWinFromPool(BoardController& controller, const std::filesystem::path& poolDir, bool stopAtWin) {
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
        // The moves were proven on the batch player's table: shuffles they make (Montana's and La
        // Belle Lucie's redeals) draw what they drew there only from its shuffle source.
        if (auto shuffles = shufflesAsDealt(getMenuGameName(controller.iCurrentGameNumber()), deal.seed))
            platform::ShuffleSource::shared() = *shuffles;
        for (const auto& move : deal.moves) {
            if (!performMove(*game, move)) {
                std::fprintf(stderr, "velmora: the stored move %s does not fit the table\n",
                             platform::printableName(move).c_str());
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
void startEngineStats(VLSAppDelegate& delegate, engine::GLContext* context) {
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
// --engine-stats, which shows the bare surface instead; in the window it draws in the context the
// host makes when it starts (Host::launch). It answers for the device with the languages of the desktop's
// locale settings, the program's version and an opener for web and mail addresses (the desktop's in the
// window; headless, the address is printed instead, and only addresses the desktop would open count as
// opened).
std::unique_ptr<menus::AppDelegate> makeEngineApplication(bool windowed, bool engineStats) {
    engine::Application::setPreferredLanguages(platform::preferredLanguagesFromEnvironment());
    engine::Application::setURLOpener([windowed](const std::string& url) {
        if (windowed)
            return platform::openURLWithDesktop(url);
        if (!platform::isOpenableURL(url))
            return false;
        std::printf("open-url %s\n", url.c_str());
        return true;
    });
    if (engineStats)
        return nullptr;
    auto application = std::make_unique<menus::AppDelegate>(nullptr);
    application->setVersion(VELMORA_VERSION);
    return application;
}

// Ends the menus, the engine's application and the engine's surface, in that order.
void shutdownEngine(std::unique_ptr<menus::AppDelegate>& application) {
    menus::MenuBridge::shutdown();
    application.reset();
    engine::EngineOverlay::shutdown();
}

}  // namespace

Host::Host(const Options& options, std::string scriptText, std::string thenText)
    : options_(options), scriptText_(std::move(scriptText)), thenText_(std::move(thenText)) {}

Host::~Host() = default;

int Host::run() {
    if (play())
        report();
    else
        status_ = 1;
    shutdown();
    return status_;
}

void Host::launch(bool windowed, const std::function<engine::GLContext*()>& makeContext) {
    // The steps of --cpu-report up to the first frame: the process started (the window opened), the
    // engine's application made, then the board's own (store, statistics, wallpaper, game), the
    // launch done.
    platform::Launch::noteStep(windowed ? "window" : "start");
    if (options_.seed) {
        seedDeals(*options_.seed);
        // The first deal of the asked-for game (or, without one, the first deal) is the seed's.
        BoardController::requestSeededDeal(BoardController::SeededDeal{
            static_cast<int>(options_.game), static_cast<uint64_t>(*options_.seed)});
    }
    installPicker(options_.pickImage, windowed);
    engine_ = makeEngineApplication(windowed, options_.engineStats);
    // The table's first frame (the window's first present; headless, the table composited right
    // after the launch) does not wait for the engine: it starts a frame after it, its context made
    // then.
    if (engine_) {
        engine_->setStartsAfterFirstFrame(true);
        if (makeContext)
            engine_->setContextMaker(makeContext);
        // The window draws the engine's frame on the GPU from the context it makes.
        engine_->setPresentsOnGPU(windowed && makeContext);
    }
    platform::Launch::noteStep("engine_app");
    delegate_ = std::make_unique<VLSAppDelegate>();
    delegate_->didFinishLaunching();
    controller_ = delegate_->controller().get();
    if (options_.engineStats)
        startEngineStats(*delegate_, makeContext ? makeContext() : nullptr);
    if (!startRequestedGame(*controller_, options_.game, options_.seed)) {
        std::fprintf(stderr, "velmora: game %lld is not available\n", options_.game);
        status_ = 1;
    }
    platform::Launch::noteStep("launched");
}

void Host::openRequestedPicker() {
    openPicker(*controller_, options_.pickFor);
}

void Host::openPickerFor(const std::string& target) {
    openPicker(*controller_, target);
}

std::string Host::snapshotPath() const {
    return options_.snapshot.empty() ? (platform::Paths::shared().dataDir() / "snapshot.png").string()
                                     : options_.snapshot;
}

// A snapshot a script asks for, written beside the final one; a poker table's slot machine, and a
// hold'em table's hand, are printed with it.
bool Host::scriptSnapshot(const std::string& label, const platform::View& root) {
    const std::string path = labelledSnapshot(snapshotPath(), label);
    if (!writeSnapshot(path))
        return false;
    std::printf("snapshot %s: %s\n", label.c_str(), path.c_str());
    if (std::dynamic_pointer_cast<PokerGame>(controller_->game()))
        printSlotMachine(*controller_, root);
    if (auto holdEm = std::dynamic_pointer_cast<TexasHoldEm>(controller_->game()))
        std::printf("hand: %s\n", holdEm->handSummary().c_str());
    return true;
}

bool Host::playStoredWin(bool stopAtWin) {
    if (!playWinFromPool(*controller_, options_.playWin, stopAtWin))
        return false;
    std::printf("won: %s\n", controller_->gameWon() ? "yes" : "no");
    return true;
}

void Host::printOptionsInForce() {
    printOptions(*controller_);
}

// What both hosts print at the end of a run, for scripts and tests to check: the game, with
// --print-state its board-state string and the host's details, the table's score, the menus that
// are up, then the final snapshot.
void Host::report() {
    auto& controller = *controller_;
    std::printf("game %d (%s)\n", controller.iCurrentGameNumber(),
                controller.sCurrentGameNameHuman().c_str());
    if (options_.printState) {
        if (auto g = controller.game())
            std::printf("%s\n", g->stateString().c_str());
        printStateDetails();
    }
    printTableScore(controller);
    printMenus();
    printBeforeSnapshot();
    if (const std::string path = finalSnapshot(); !path.empty()) {
        if (writeSnapshot(path))
            std::printf("snapshot: %s\n", path.c_str());
        else
            status_ = 1;
    }
}

// The application quits as it does on the phone (the game and statistics saved), the menus and
// the engine go, then what lives for the whole program: the pickers, the sound players (before
// the audio device's own statics are destroyed at exit) and the application's state.
void Host::shutdown() {
    beforeTerminate();
    if (delegate_) {
        delegate_->applicationWillTerminate();
        if (const engine::Director* director = engine::Director::getInstanceIfAny())
            engineFrames = {director->getTotalFrames(), director->getDrawnFrames()};
        shutdownEngine(engine_);
    }
    terminated_ = true;
    afterTerminate();
    controller_ = nullptr;
    delegate_.reset();
    platform::ApplicationState::reset();
    ImagePicker::setShared(nullptr);
    VUZAudioController::resetShared();
    // What the quit saved, and anything asked of the save thread since, is on disk before the
    // program ends: the save thread is not waited for at exit (the save model, SaveQueue.h).
    platform::Preferences::standard().synchronize();
    if (!options_.cpuReport.empty())
        writeCpuReport(options_.cpuReport);
}

void Host::endForLostDisplay() {
    // Saved as the application saves when it goes to the background: nothing of it needs the
    // display.
    const bool saving = controller_ && !terminated_;
    if (saving)
        controller_->writeStats();
    // What was saved (here, or by the quit under way) is on disk before the process ends at once
    // below: the game's file too (the save model, SaveQueue.h).
    platform::Preferences::standard().synchronize();
    std::fflush(stdout);
    std::fprintf(stderr, "velmora: the display went away (its X server ended): %s\n",
                 saving        ? "game and statistics saved"
                 : terminated_ ? "game and statistics were saved as the program quit"
                               : "no game was started to save");
    std::fflush(stderr);
    _exit(1);
}

namespace {

std::atomic<int> quitSignal{0};
int quitPipe[2] = {-1, -1};
constexpr int kQuitSignals[] = {SIGTERM, SIGINT};

void onQuitSignal(int signal) {
    const int saved = errno;
    quitSignal = signal;
    const char byte = 'q';
    [[maybe_unused]] const ssize_t written = write(quitPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void catchQuitSignals() {
    static_assert(std::atomic<int>::is_always_lock_free);
    if (quitPipe[0] < 0 && (pipe2(quitPipe, O_CLOEXEC) != 0 || fcntl(quitPipe[1], F_SETFL, O_NONBLOCK) != 0))
        return;
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t quits;
    sigemptyset(&quits);
    for (int signal : kQuitSignals) {
        sigaction(signal, &action, nullptr);
        sigaddset(&quits, signal);
    }
    // Blocked by whoever started the program, a quit would never come.
    pthread_sigmask(SIG_UNBLOCK, &quits, nullptr);
}

void releaseQuitSignals() {
    for (int signal : kQuitSignals)
        ::signal(signal, SIG_DFL);
    if (const int caught = quitSignal.load())
        raise(caught);
}

bool quitSignalled() {
    return quitSignal.load() != 0;
}

int quitSignalPipe() {
    return quitPipe[0];
}

void wakeQuitWatch() {
    const char byte = 'w';
    if (quitPipe[1] >= 0) {
        [[maybe_unused]] const ssize_t written = write(quitPipe[1], &byte, 1);
    }
}

// A script's device turn: made when the game allows it (the window takes the screen's new shape
// and the table follows), else refused in one line.
void turnFromScript(BoardController& controller, platform::Orientation orientation) {
    if (controller.turnDevice(orientation) == BoardController::DeviceTurn::Refused)
        std::printf("orientation %s refused: %s allows %s\n", BoardController::orientationName(orientation),
                    controller.sCurrentGameNameHuman().c_str(),
                    BoardController::orientationNames(controller.allowedOrientations()).c_str());
}

// One accelerometer sample (g, device axes) from a script or the window's sensor, stamped with
// the run loop's time; the engine's accelerometer turns it to the screen's orientation and
// dispatches it while a layer has it switched on.
void feedAccelerometer(double x, double y, double z) {
    engine::AccelerometerDispatcher::getInstance()->accelerometer(x, y, z, platform::RunLoop::main().now());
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

// --cpu-report, for the launch benchmark, which reads the whole process's CPU from outside as
// well: the main thread's CPU milliseconds (user + system) at the end (work on other threads,
// the texture cache's loader, is what the main thread did not wait on), the whole process's at
// the end, the whole process's and its peak memory when the first table frame was shown (-1 if
// none was), and the main thread's then, the texture cache's loader threads' (the menus' pictures loaded
// ahead), the engine's passes and the frames it drew (headless, only for snapshots), then the process's CPU
// at each step of the launch in the order they came (step_NAME_ms), and each step's wall-clock and
// main-thread milliseconds since the first frame (after_NAME_wall_ms, after_NAME_main_ms).
void writeCpuReport(const std::string& path) {
    rusage thread{}, process{};
    if (getrusage(RUSAGE_THREAD, &thread) != 0 || getrusage(RUSAGE_SELF, &process) != 0)
        return;
    platform::LaunchStep first{"", -1, -1, -1};
    for (const auto& step : platform::Launch::steps())
        if (step.name == "first_frame")
            first = step;
    if (std::FILE* out = std::fopen(path.c_str(), "w")) {
        std::fprintf(out,
                     "main_thread_ms %.1f\nprocess_ms %.1f\nfirst_frame_ms %.1f\nfirst_frame_peak_MB %.1f\n"
                     "first_frame_main_ms %.1f\n",
                     cpuMilliseconds(thread), cpuMilliseconds(process), first.cpuMs, first.peakMB,
                     first.mainThreadMs);
        std::fprintf(out, "loader_thread_ms %.1f\n", engine::TextureCache::loaderThreadCpuSeconds() * 1e3);
        std::fprintf(out, "engine_frames %u\nengine_frames_drawn %u\n", engineFrames.total,
                     engineFrames.drawn);
        for (const auto& step : platform::Launch::steps())
            std::fprintf(out, "step_%s_ms %.1f\n", step.name.c_str(), step.cpuMs);
        // After the first frame: each step's wall-clock and main-thread milliseconds since it (what
        // the user waits for once the window shows, and what of it the main thread spends).
        if (first.cpuMs >= 0)
            for (const auto& step : platform::Launch::steps())
                std::fprintf(out, "after_%s_wall_ms %.1f\nafter_%s_main_ms %.1f\n", step.name.c_str(),
                             step.wallMs - first.wallMs, step.name.c_str(),
                             step.mainThreadMs - first.mainThreadMs);
        std::fclose(out);
    }
}
