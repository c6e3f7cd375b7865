#pragma once
// What the two hosts of the application (HeadlessHost, WindowHost) share: the start of a run (the
// seeds, the game asked for, the picture picker, the engine's application), a script's snapshots
// and turns, the stored win, the report printed at the end of a run (what --print-state,
// --snapshot and scripts check) and the shutdown (the application quits, the engine goes, then
// the program-wide players and pickers, then --cpu-report). Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/Options.h"
#include "platform/foundation/DeviceProfile.h"

class BoardController;
class VLSAppDelegate;
namespace engine {
class EngineOverlay;
class GLContext;
}  // namespace engine
namespace menus {
class AppDelegate;
}
namespace platform {
class View;
}

class Host {
  public:
    // The scripts' texts, read by the caller.
    Host(const Options& options, std::string scriptText, std::string thenText);
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    // Runs the application as the options ask; the exit status (0, 1 a failure, 2 a bad script,
    // or a script or --seconds over the scripts' budget of work).
    int run();

  protected:
    // The host's own run, between the shared start and the shared report; false when it could not
    // start at all (nothing is reported, the status is 1).
    virtual bool play() = 0;
    // --print-state's lines after the board-state string (the options in force among them).
    virtual void printStateDetails() = 0;
    // Lines of the host's own printed before the snapshot.
    virtual void printBeforeSnapshot() {}
    // Where the final snapshot goes; empty: none.
    virtual std::string finalSnapshot() const = 0;
    // Writes what the table shows as PNG; false on failure.
    virtual bool writeSnapshot(const std::string& path) = 0;
    // After the report (or a failed start): what the host lets go of before the application
    // quits, and after it.
    virtual void beforeTerminate() {}
    virtual void afterTerminate() {}

    // The start both hosts make: the seeds, the application launched (the engine's application
    // made first unless --engine-stats), the game asked for started, the picker opened.
    // makeContext gives the engine's GL context when it starts (the window's; null headless).
    void launch(bool windowed, const std::function<engine::GLContext*()>& makeContext);
    // Opens the picture picker for --pick-for, or for "back" or "wallpaper".
    void openRequestedPicker();
    void openPickerFor(const std::string& target);
    // A script's snapshot, written through writeSnapshot beside the final snapshot.
    bool scriptSnapshot(const std::string& label, const platform::View& root);
    // The stored win of --play-win played on the table ("won: yes|no" printed); false on failure.
    bool playStoredWin(bool stopAtWin);
    // --print-state's line of the options the menus set.
    void printOptionsInForce();

    // The final snapshot's path: --snapshot, or snapshot.png in the data folder.
    std::string snapshotPath() const;
    // The display went away under the run (the X server ended): the game and statistics are saved
    // where the application was launched and has not quit yet, one line says so, and the process
    // ends with status 1 at once: nothing that would reach the display runs again.
    [[noreturn]] void endForLostDisplay();

    const Options& options_;
    const std::string scriptText_, thenText_;
    int status_ = 0;
    std::unique_ptr<menus::AppDelegate> engine_;
    std::unique_ptr<VLSAppDelegate> delegate_;
    BoardController* controller_ = nullptr;  // the delegate's, while it lives

  private:
    void report();
    void shutdown();
    bool terminated_ = false;  // the application quit (and saved)
};

// Quit signals (SIGTERM, SIGINT): caught from the start of main, so one that comes while the
// program starts is not lost (nor ends it by the signal). A host that handles them takes
// quitSignalled() as the user's quit; the others release them (the default action again, and a
// signal caught meanwhile raised again).
void catchQuitSignals();
void releaseQuitSignals();
bool quitSignalled();
// The read end of the pipe each quit signal writes a byte to (-1: none): a thread that waits on
// it wakes the host's wait. A byte written with wakeQuitWatch() is not a signal.
int quitSignalPipe();
void wakeQuitWatch();

// A script's device turn: made when the game allows it, else refused in one line.
void turnFromScript(BoardController& controller, platform::Orientation orientation);
// One accelerometer sample (g, device axes), stamped with the run loop's time.
void feedAccelerometer(double x, double y, double z);
// The process's bare start (--bare-start): an EGL context at the device's pixel size and SDL
// started and stopped, nothing else.
int bareStart();
// --cpu-report's file.
void writeCpuReport(const std::string& path);
