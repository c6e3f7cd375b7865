/*
 * Checks the log writer and the debug console from the outside: log output is captured from
 * standard output, and command replies are read back over a local socket pair. A log line goes to
 * standard output and, while a console is installed with setLogConsole and has forwarding on, into
 * that console's debug strings too. Command tests run a line against one end of the pair and drain
 * the other, so no listening server is needed. A console that was installed is uninstalled before
 * it is released.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/Log.h"

using engine::Console;

namespace {

TEST(EngineLog, WritesLongLinesWholeWithOneNewline) {
    std::string text(20000, 'q');
    testing::internal::CaptureStdout();
    engine::engineLog("%s", text.c_str());
    // An empty message still ends in a newline, which accounts for the second one expected below.
    engine::engineLog("%s", "");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, text + "\n\n");
}

TEST(EngineLog, ForwardsToTheInstalledConsoleOnly) {
    auto* console = new Console();
    console->setForwardDebugStrings(true);
    testing::internal::CaptureStdout();
    engine::engineLog("before %d", 1);  // no console installed: stdout only, nothing created
    EXPECT_EQ(engine::getLogConsole(), nullptr);
    engine::setLogConsole(console);
    engine::engineLog("during %d", 2);
    engine::setLogConsole(nullptr);
    engine::engineLog("after %d", 3);
    // The captured text is dropped on purpose; the capture only keeps these lines out of the
    // test's own output.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(console->getDebugStrings(), std::vector<std::string>{"during 2\n"});
    console->release();
}

TEST(EngineLog, IsSafeFromManyThreadsWhileTheConsoleComesAndGoes) {
    auto* console = new Console();
    console->setForwardDebugStrings(true);
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                engine::engineLog("thread %d line %d", t, i);
        });
    }
    // Even steps install the console and odd steps remove it. The last step, 99, removes it, hence
    // the explicit install after the loop while the threads may still be logging.
    for (int i = 0; i < 100; ++i)
        engine::setLogConsole(i % 2 ? nullptr : console);
    engine::setLogConsole(console);
    for (auto& thread : threads)
        thread.join();
    // Uninstalled only after the joins, so no thread is logging any more when the stored strings
    // are read.
    engine::setLogConsole(nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    // 4 threads times 200 lines: standard output gets every line whether or not a console is
    // installed at that moment.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 800);
    // How many lines reach the console depends on timing, so only their shape is checked. rfind
    // with position 0 is a starts-with test: each stored string has to begin a line, not continue
    // one.
    for (const std::string& line : console->getDebugStrings())
        EXPECT_EQ(line.rfind("thread ", 0), 0u);
    console->release();
}

TEST(EngineConsole, BuildsItsCommandTableAndKeepsForwardingOff) {
    Console console;
    const char* names[] = {"allocator",  "config",  "debugmsg", "director",   "exit",
                           "fileutils",  "fps",     "help",     "projection", "resolution",
                           "scenegraph", "texture", "touch",    "upload",     "version"};
    // The count and the lookups work together: 15 names found in a table of 15 leave no room for
    // an unexpected command.
    EXPECT_EQ(console.getCommands().size(), 15u);
    for (const char* name : names)
        EXPECT_NE(console.findCommand(name), nullptr) << name;
    EXPECT_EQ(console.findCommand("director")->subCommands.size(), 5u);
    EXPECT_EQ(console.findCommand("texture")->help,
              "Flush or print the TextureCache info. Args: [-h | help | flush | ] ");
    EXPECT_FALSE(console.isRunning());

    // A new console has forwarding off, so the line is dropped rather than stored.
    console.appendLogLine("ignored");
    EXPECT_TRUE(console.getDebugStrings().empty());
}

TEST(EngineConsole, RegisteringAnExistingNameReplacesItWithItsSubCommands) {
    Console console;
    // Replacing takes the whole entry: the empty list here also drops the sub-commands that the
    // built-in fps had.
    console.registerCommand({"fps", "new help", nullptr, {}});
    EXPECT_EQ(console.findCommand("fps")->help, "new help");
    EXPECT_TRUE(console.findCommand("fps")->subCommands.empty());
    // Adding a sub-command to an unknown parent must not create that parent.
    console.registerSubCommand("absent", {"x", "y", nullptr, {}});
    EXPECT_EQ(console.findCommand("absent"), nullptr);
}

// Gives each test a connected pair of stream sockets: fds_[0] is the descriptor the console writes
// to, and fds_[1] plays the client.
class ConsoleClient : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
    void TearDown() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    std::string drain() {
        std::string out;
        char buffer[4096];
        ssize_t n;
        // MSG_DONTWAIT makes recv fail at once when nothing is left, which ends the loop instead
        // of blocking. This relies on the whole reply having been sent by the time runCommandLine
        // returns.
        while ((n = recv(fds_[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            out.append(buffer, static_cast<size_t>(n));
        return out;
    }
    int fds_[2];
};

TEST_F(ConsoleClient, DebugMessageCommandSwitchesForwarding) {
    Console console;
    EXPECT_TRUE(console.runCommandLine(fds_[0], "debugmsg on"));
    EXPECT_TRUE(console.isForwardDebugStrings());
    console.runCommandLine(fds_[0], "debugmsg");
    // The exact match also shows that "debugmsg on" sent no reply of its own, since nothing was
    // drained in between.
    EXPECT_EQ(drain(), "Debug message is: on\n");
    console.runCommandLine(fds_[0], "debugmsg off");
    EXPECT_FALSE(console.isForwardDebugStrings());
    EXPECT_FALSE(console.runCommandLine(fds_[0], "nonsense"));
}

TEST_F(ConsoleClient, HelpListsCommandsWithTabbedColumns) {
    Console console;
    console.runCommandLine(fds_[0], "help");
    std::string out = drain();
    EXPECT_EQ(out.rfind("\nAvailable commands:\n\tallocator\t\tDisplay allocator diagnostics", 0), 0u);
    // A short name gets a third tab so that the help texts line up. With tab stops of 8, "fps"
    // ends at column 11 and three tabs reach 32; "allocator" ends at 17 and gets there with two.
    EXPECT_NE(out.find("\tfps\t\t\tTurn on / off the FPS."), std::string::npos);
    EXPECT_NE(out.find("\tprojection\t\tChange or print"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 3), std::string("> ", 3));  // prompt with its terminator

    console.runCommandLine(fds_[0], "resolution help");  // the unnamed sub-command has no help line
    EXPECT_EQ(
        drain(),
        "Change or print the window resolution. Args: [-h | help | width height resolution_policy | ]\n");
}

TEST_F(ConsoleClient, SendRefusesTheBarePromptAndSplitsLongOutput) {
    // Exactly these two bytes are refused, and 0 is returned. The drain below then finds only the
    // long text. The help prompt above does arrive, because it is three bytes with its terminator.
    EXPECT_EQ(Console::sendToDescriptor(fds_[0], "> ", 2), 0);
    std::string big(1300, 'z');
    EXPECT_EQ(Console::sendToDescriptor(fds_[0], big.data(), big.size()), 1300);
    EXPECT_EQ(drain(), big);
}

TEST_F(ConsoleClient, TouchCommandValidatesItsArguments) {
    Console console;
    console.runCommandLine(fds_[0], "touch tap 1 x");
    EXPECT_EQ(drain(), "touch: invalid arguments.\n");
    // Two spaces in a row yield an empty piece, so a doubled space shifts the position of later
    // arguments.
    EXPECT_EQ(Console::split("a b  c", ' '), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_TRUE(Console::isFloat("1.5"));
    // The whole string has to be the number: leading blanks and trailing letters are both refused.
    EXPECT_FALSE(Console::isFloat(" 1.5"));
    EXPECT_FALSE(Console::isFloat("1.5x"));
}

// A swipe queues a begin, one move per point along the longer axis and an end; coordinates
// that are not finite or lie far off any screen are refused (they made the steps run forever).
TEST_F(ConsoleClient, SwipeStepsAlongTheLongerAxisAndRefusesEndlessOnes) {
    // Stands in for the host and keeps each simulated touch as phase, x and y, leaving out the
    // touch id. Phase 0 begins a touch and phase 2 ends it.
    struct Recorder : engine::ConsoleHost {
        std::vector<std::tuple<int, float, float>> touches;
        void simulateTouch(int phase, int, float x, float y) override { touches.emplace_back(phase, x, y); }
    } host;
    Console console;
    console.setHost(&host);
    // The x distance of 5 beats the y distance of 2, so x moves by one per step: begin at 10,
    // moves at 11, 12, 13 and 14, end at 15. Entry 4 is therefore the last move, at 14.
    console.runCommandLine(fds_[0], "touch swipe 10 20 15 22");
    ASSERT_EQ(host.touches.size(), 6u);  // begin, four moves, end
    EXPECT_EQ(host.touches.front(), std::make_tuple(0, 10.0f, 20.0f));
    EXPECT_EQ(std::get<1>(host.touches[4]), 14.0f);
    EXPECT_EQ(host.touches.back(), std::make_tuple(2, 15.0f, 22.0f));
    EXPECT_EQ(drain(), "");

    // "inf" and "nan" are words float parsers accept, so parsing alone does not stop them. At 1e30
    // adding 1 to a float changes nothing, and a stepping loop would not advance. 16385 is one
    // past the largest distance that still runs.
    for (const char* endless : {"touch swipe 0 0 inf 0", "touch swipe 0 0 0 -inf", "touch swipe nan 0 5 5",
                                "touch swipe 0 0 1e30 0", "touch swipe 0 0 0 16385", "touch tap 1e300 0"}) {
        host.touches.clear();
        console.runCommandLine(fds_[0], endless);
        EXPECT_EQ(drain(), "touch: invalid arguments.\n") << endless;
        EXPECT_TRUE(host.touches.empty()) << endless;
    }
    // One begin, 16383 moves and one end.
    console.runCommandLine(fds_[0], "touch swipe 0 0 16384 0");
    EXPECT_EQ(host.touches.size(), 16385u) << "the largest screen-sized swipe still runs";
}

TEST_F(ConsoleClient, UploadRefusesNamesThatLeaveTheWritableFolder) {
    Console console;
    for (const char* input : {"../evil AAAA\n", ".. AAAA\n", "a:b AAAA\n"}) {
        // The upload command takes the file name and data from the socket, not from the command
        // line, so they have to be waiting there before it runs.
        ASSERT_GT(send(fds_[1], input, strlen(input), 0), 0);
        console.runCommandLine(fds_[0], "upload");
        EXPECT_EQ(drain(), "upload: invalid file name!\n") << input;
        char discard[64];
        // A refused upload can leave the rest of its input unread. It is emptied from the
        // console's end, or the next round would take the leftovers for its file name.
        while (recv(fds_[0], discard, sizeof discard, MSG_DONTWAIT) > 0) {
        }
    }
}

}  // namespace
