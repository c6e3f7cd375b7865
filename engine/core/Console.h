// Console: the debug console owned by the director: a table of named text commands and a
// list into which log lines are forwarded while forwarding is on. No listener is built:
// nothing opens a socket, so commands only run when called directly. appendLogLine is
// thread-safe; everything else belongs to the engine's main thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

// What the console's commands need of the rest of the engine. The director installs one;
// without it those commands answer that the service is unavailable.
class ConsoleHost {
  public:
    virtual ~ConsoleHost() = default;
    virtual std::string configurationInfo() { return {}; }
    virtual std::string fileUtilsInfo() { return {}; }
    virtual void purgeFileUtilsCache() {}
    virtual bool isDisplayStats() { return false; }
    virtual void setDisplayStats(bool) {}
    virtual void pauseDirector() {}
    virtual void resumeDirector() {}
    virtual void stopAnimation() {}
    virtual void startAnimation() {}
    virtual void endDirector() {}
    // 0 2d, 1 3d, 2 custom.
    virtual int projection() { return 0; }
    virtual void setProjection(int) {}
    virtual std::string resolutionInfo() { return {}; }
    virtual void setDesignResolution(int, int, int) {}
    virtual std::string sceneGraphInfo() { return {}; }
    virtual std::string textureCacheInfo() { return {}; }
    virtual void purgeTextureCache() {}
    virtual void simulateTouch(int /*phase 0 began, 1 moved, 2 ended*/, int /*id*/, float, float) {}
    virtual std::string writablePath() { return {}; }
};

class Console : public Ref {
  public:
    struct CommandEntry {
        using Callback = std::function<void(int fd, const std::string& args)>;
        std::string name;
        std::string help;
        Callback callback;
        std::map<std::string, CommandEntry> subCommands;
    };

    // The prompt sent after command output.
    static const std::string kPrompt;

    Console();
    ~Console() override;

    // Adds (or overwrites, sub-commands included) the command of that name.
    void registerCommand(const CommandEntry& command);
    // Adds a sub-command to an existing command; nothing when the command is absent.
    void registerSubCommand(const std::string& commandName, const CommandEntry& subCommand);
    const std::map<std::string, CommandEntry>& getCommands() const { return commands_; }
    const CommandEntry* findCommand(const std::string& name) const;

    // Copies text into the debug strings while forwarding is on; otherwise nothing.
    void appendLogLine(const std::string& text);
    void setForwardDebugStrings(bool forward) { forwardDebugStrings_ = forward; }
    bool isForwardDebugStrings() const { return forwardDebugStrings_; }
    std::vector<std::string> getDebugStrings() const;

    // Runs one command line ("name [sub-command] [args]") for a client descriptor. No listener
    // calls this; it exists so commands can be exercised. False for an unknown command.
    bool runCommandLine(int fd, const std::string& line);

    void setHost(ConsoleHost* host) { host_ = host; }
    ConsoleHost* getHost() const { return host_; }
    bool isRunning() const { return running_; }

    // Output routines of the commands.
    // Sends in pieces of at most 512 bytes; refuses to send the bare prompt (returns 0).
    static long sendToDescriptor(int fd, const void* bytes, std::size_t length, int flags = 0);
    static void printToDescriptor(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void sendHelp(int fd, const std::map<std::string, CommandEntry>& commands, const char* heading);
    static std::vector<std::string> split(const std::string& text, char delimiter);
    // One floating-point number that covers the whole text (no leading blanks).
    static bool isFloat(const std::string& text);
    // Simulated touches take coordinates up to this size (points), finite only.
    static constexpr double kMaxTouchCoordinate = 16384;
    static const char* kVersion;

  private:
    void createCommands();
    void commandTouch(int fd, const std::string& args, bool swipe);
    void commandUpload(int fd);

    std::vector<int> clients_;
    bool running_ = false;
    bool endThread_ = false;
    std::map<std::string, CommandEntry> commands_;
    std::atomic<bool> forwardDebugStrings_{false};  // read by log calls on any thread
    mutable std::mutex debugStringsMutex_;
    std::vector<std::string> debugStrings_;
    int touchId_ = 0;
    std::string bindAddress_;
    ConsoleHost* host_ = nullptr;
};

}  // namespace engine
