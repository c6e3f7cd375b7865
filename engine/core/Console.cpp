/*
 * Runs text commands against the engine and writes the replies to a client's socket. The
 * constructor fills a table of commands and subcommands; runCommandLine() splits a line, looks up
 * the entry and calls its callback with the descriptor and the argument text. Callbacks reach the
 * engine through host_, which they test for null on each run, and reply through
 * printToDescriptor() and sendToDescriptor(). A mutex guards the stored log lines, but the command
 * table is used without a lock.
 */
#include "engine/core/Console.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <sstream>

#include "engine/core/NumberParsing.h"
#include "engine/core/Utils.h"

namespace engine {

// sendToDescriptor() refuses a buffer of exactly these two bytes, so the prompt has to go out
// through sendPrompt().
const std::string Console::kPrompt = "> ";
const char* Console::kVersion = "velmora-engine 1.0";

namespace {

constexpr size_t kSendChunk = 512;
// Limits one printToDescriptor() call to 16385 characters plus the terminating null; the rest of a
// longer text is cut off.
constexpr size_t kPrintBufferSize = 16386;

// Strips spaces, tabs and line ends from both sides, so a line that arrives with "\r\n" still
// matches its command. Text made of nothing else gives an empty string.
std::string trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The + 1 sends the string's terminating null as a third byte. Without it the buffer would equal
// the prompt and sendToDescriptor() would refuse it.
void sendPrompt(int fd) {
    Console::sendToDescriptor(fd, Console::kPrompt.data(), Console::kPrompt.size() + 1);
}

}  // namespace

Console::Console() {
    createCommands();
}

Console::~Console() {
    // No listener thread is ever started; nothing to stop or close.
    if (running_)
        endThread_ = true;
}

// Registering a name again replaces the whole entry, its subcommands included, so subcommands have
// to be added after their command.
void Console::registerCommand(const CommandEntry& command) {
    commands_[command.name] = command;
}

void Console::registerSubCommand(const std::string& commandName, const CommandEntry& subCommand) {
    auto it = commands_.find(commandName);
    // A subcommand of an unregistered command is dropped without a report.
    if (it == commands_.end())
        return;
    it->second.subCommands[subCommand.name] = subCommand;
}

// The pointer leads into the map: it holds as long as the entry exists, and registering the same
// name again changes what it points to.
const Console::CommandEntry* Console::findCommand(const std::string& name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

// The flag is tested before the lock is taken, so logging costs no locking while forwarding is
// off. Lines that arrive during that time are not kept.
void Console::appendLogLine(const std::string& text) {
    if (!forwardDebugStrings_)
        return;
    std::lock_guard<std::mutex> lock(debugStringsMutex_);
    debugStrings_.push_back(text);
}

// Returns a copy made under the lock, so the caller can walk it while another thread appends. The
// stored lines stay in place.
std::vector<std::string> Console::getDebugStrings() const {
    std::lock_guard<std::mutex> lock(debugStringsMutex_);
    return debugStrings_;
}

// Returns false only for an unknown command name, which includes an empty line; a missing host or
// arguments that a callback rejects still give true. The line "director pause\r\n" becomes the
// name "director" and the arguments "pause".
bool Console::runCommandLine(int fd, const std::string& line) {
    std::string text = trim(line);
    size_t space = text.find(' ');
    // Without a space, find() gives npos and substr() takes the whole text. A tab does not
    // separate the name from its arguments but stays part of the name.
    std::string name = text.substr(0, space);
    std::string args = space == std::string::npos ? std::string() : trim(text.substr(space + 1));
    auto it = commands_.find(name);
    if (it == commands_.end()) {
        printToDescriptor(fd, "Unknown command %s. Type 'help' for options\n", name.c_str());
        return false;
    }
    const CommandEntry& command = it->second;
    // Help is answered before any callback is chosen, so no handler has to deal with these two
    // words as its whole argument text.
    if (args == "-h" || args == "help") {
        if (!command.help.empty())
            printToDescriptor(fd, "%s\n", command.help.c_str());
        if (!command.subCommands.empty())
            sendHelp(fd, command.subCommands, "");
        return true;
    }
    std::string first = args.substr(0, args.find(' '));
    auto sub = command.subCommands.find(first);
    if (!args.empty() && sub != command.subCommands.end()) {
        // The callback gets all of args, starting with the subcommand's own name: "touch tap 10
        // 20" passes "tap 10 20". The on/off callbacks and commandTouch() depend on that first
        // word.
        if (sub->second.callback)
            sub->second.callback(fd, args);
        return true;
    }
    // Reached with no arguments, or when the first word names no subcommand. Commands registered
    // without a callback, such as director and touch, answer with the list of their subcommands.
    if (command.callback) {
        command.callback(fd, args);
    } else if (!command.subCommands.empty()) {
        sendHelp(fd, command.subCommands, "");
    }
    return true;
}

// Sends pieces of at most 512 bytes and advances by what send() accepted, which can be less than
// was offered. If each piece is taken whole, 1300 bytes go out as 512, 512 and 276. A result below
// length means that sending stopped early.
long Console::sendToDescriptor(int fd, const void* bytes, std::size_t length, int flags) {
    // The length test comes first so that memcmp() cannot read past a shorter buffer.
    if (length == kPrompt.size() && std::memcmp(bytes, kPrompt.data(), length) == 0) {
        std::fprintf(stderr, "bad parameter error: a buffer is the prompt string.\n");
        return 0;
    }
    const auto* p = static_cast<const char*>(bytes);
    long total = 0;
    while (length > 0) {
        size_t piece = length < kSendChunk ? length : kSendChunk;
        // MSG_NOSIGNAL makes sending to a closed connection fail with an error instead of raising
        // SIGPIPE, which by default ends the process.
        ssize_t sent = ::send(fd, p, piece, flags | MSG_NOSIGNAL);
        if (sent <= 0)
            break;  // a closed or failing client gets no more
        total += sent;
        p += sent;
        length -= static_cast<size_t>(sent);
    }
    return total;
}

void Console::printToDescriptor(int fd, const char* format, ...) {
    char buffer[kPrintBufferSize];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0)
        return;
    // vsnprintf() returns the length the full text would have had, not the length stored. Without
    // this clamp a long text would make the send read past the buffer.
    size_t size =
        static_cast<size_t>(length) < sizeof buffer ? static_cast<size_t>(length) : sizeof buffer - 1;
    sendToDescriptor(fd, buffer, size);
}

// Entries come out in name order, as the map keeps them. One with an empty help text is left out
// of the listing.
void Console::sendHelp(int fd, const std::map<std::string, CommandEntry>& commands, const char* heading) {
    if (heading && *heading)
        sendToDescriptor(fd, heading, std::strlen(heading));
    for (const auto& [name, entry] : commands) {
        if (entry.help.empty())
            continue;
        printToDescriptor(fd, "\t%s", name.c_str());
        // Lines up the help texts at tab stops of eight: "version" (7 characters) gets 3 tabs,
        // "fileutils" (9) gets 2. The cast to a signed type matters because a name of 32
        // characters or more makes the count negative, and the loop must then not run at all.
        long tabs = 3 - static_cast<long>(name.size() / 8);
        for (long i = 0; i < tabs; ++i)
            sendToDescriptor(fd, "\t", 1);
        printToDescriptor(fd, "%s\n", entry.help.c_str());
    }
}

// Two delimiters in a row give an empty piece, but one at the end adds nothing: "a,,b" split at
// commas gives "a", "" and "b", while "a," gives just "a". Empty text gives no pieces.
std::vector<std::string> Console::split(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, delimiter))
        pieces.push_back(piece);
    return pieces;
}

// Accepts text only if the number fills it completely. White space in front is refused before
// parsing, and the parse must then have moved forward and stopped exactly at the end.
bool Console::isFloat(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    const char* end = nullptr;
    parseDoublePrefix(text.c_str(), &end);
    return end != text.c_str() && end == text.c_str() + text.size();
}

void Console::createCommands() {
    // host_ is read when a command runs, not now during construction, so a host set later is
    // picked up. The lambdas keep this Console's address, so the object must stay where it is
    // while its commands are in use.
    auto host = [this]() { return host_; };
    // True for exactly "on". The on and off subcommands can therefore share one callback body,
    // which decides by the word it receives.
    auto onOff = [](const std::string& args) { return args == "on"; };

    registerCommand({"allocator",
                     "Display allocator diagnostics for all allocators. Args: [-h | help | ]",
                     [](int fd, const std::string&) {
                         printToDescriptor(fd, "Allocator diagnostics are not available in this build.\n");
                         sendPrompt(fd);
                     },
                     {}});

    registerCommand({"config",
                     "Print the Configuration object. Args: [-h | help | ]",
                     [host](int fd, const std::string&) {
                         // The host's text goes in as an argument for "%s"; used as the format
                         // itself, a percent sign in it would be taken for a conversion.
                         if (ConsoleHost* h = host())
                             printToDescriptor(fd, "%s", h->configurationInfo().c_str());
                         sendPrompt(fd);
                     },
                     {}});

    registerCommand(
        {"debugmsg",
         "Whether or not to forward the debug messages on the console. Args: [-h | help | on | off | ]",
         [this](int fd, const std::string&) {
             printToDescriptor(fd, "Debug message is: %s\n", forwardDebugStrings_.load() ? "on" : "off");
         },
         {}});
    for (const char* state : {"on", "off"}) {
        registerSubCommand(
            "debugmsg",
            {state,
             std::string(state) == "on" ? "enable debug logging" : "disable debug logging",
             [this, onOff](int, const std::string& args) { forwardDebugStrings_ = onOff(trim(args)); },
             {}});
    }

    registerCommand({"director",
                     "director commands, type -h or [director help] to list supported directives",
                     nullptr,
                     {}});
    registerSubCommand("director",
                       {"pause",
                        "pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption",
                        [host](int, const std::string&) {
                            if (ConsoleHost* h = host())
                                h->pauseDirector();
                        },
                        {}});
    registerSubCommand("director", {"resume",
                                    "resume all scheduled timers",
                                    [host](int, const std::string&) {
                                        if (ConsoleHost* h = host())
                                            h->resumeDirector();
                                    },
                                    {}});
    registerSubCommand("director", {"stop",
                                    "Stops the animation. Nothing will be drawn.",
                                    [host](int, const std::string&) {
                                        if (ConsoleHost* h = host())
                                            h->stopAnimation();
                                    },
                                    {}});
    registerSubCommand(
        "director",
        {"start",
         "Restart the animation again, Call this function only if [director stop] was called earlier",
         [host](int, const std::string&) {
             if (ConsoleHost* h = host())
                 h->startAnimation();
         },
         {}});
    registerSubCommand("director", {"end",
                                    "exit this app.",
                                    [host](int, const std::string&) {
                                        if (ConsoleHost* h = host())
                                            h->endDirector();
                                    },
                                    {}});

    registerCommand({"exit",
                     "Close connection to the console. Args: [-h | help | ]",
                     [this](int fd, const std::string&) {
                         // Only a descriptor found in clients_ is closed, and it leaves the list
                         // before the close.
                         for (auto it = clients_.begin(); it != clients_.end(); ++it) {
                             if (*it == fd) {
                                 clients_.erase(it);
                                 ::close(fd);
                                 // erase() has invalidated the iterator, so the loop must end here
                                 // rather than advance it.
                                 break;
                             }
                         }
                     },
                     {}});

    registerCommand({"fileutils",
                     "Flush or print the FileUtils info. Args: [-h | help | flush | ]",
                     [host](int fd, const std::string&) {
                         if (ConsoleHost* h = host())
                             printToDescriptor(fd, "%s", h->fileUtilsInfo().c_str());
                         sendPrompt(fd);
                     },
                     {}});
    registerSubCommand("fileutils", {"flush",
                                     "Purges the file searching cache.",
                                     [host](int, const std::string&) {
                                         if (ConsoleHost* h = host())
                                             h->purgeFileUtilsCache();
                                     },
                                     {}});

    registerCommand({"fps",
                     "Turn on / off the FPS. Args: [-h | help | on | off | ]",
                     [host](int fd, const std::string&) {
                         ConsoleHost* h = host();
                         // With no host the state is reported as off.
                         printToDescriptor(fd, "FPS is: %s\n", h && h->isDisplayStats() ? "on" : "off");
                     },
                     {}});
    registerSubCommand("fps", {"on",
                               "Display the FPS on the bottom-left corner.",
                               [host, onOff](int, const std::string& args) {
                                   if (ConsoleHost* h = host())
                                       h->setDisplayStats(onOff(trim(args)));
                               },
                               {}});
    registerSubCommand("fps", {"off",
                               "Hide the FPS on the bottom-left corner.",
                               [host, onOff](int, const std::string& args) {
                                   if (ConsoleHost* h = host())
                                       h->setDisplayStats(onOff(trim(args)));
                               },
                               {}});

    registerCommand({"help",
                     "Print this message. Args: [ ]",
                     [this](int fd, const std::string&) {
                         sendHelp(fd, commands_, "\nAvailable commands:\n");
                         sendPrompt(fd);
                     },
                     {}});

    registerCommand({"projection",
                     "Change or print the current projection. Args: [-h | help | 2d | 3d | ]",
                     [host](int fd, const std::string&) {
                         ConsoleHost* h = host();
                         // -1 covers the case of no host and prints as "unknown". The numbers are
                         // the ones that the subcommands below give to setProjection(): 0 for 2d,
                         // 1 for 3d.
                         int projection = h ? h->projection() : -1;
                         const char* name = projection == 0   ? "2d"
                                            : projection == 1 ? "3d"
                                            : projection == 2 ? "custom"
                                                              : "unknown";
                         printToDescriptor(fd, "Current projection: %s\n", name);
                     },
                     {}});
    registerSubCommand("projection", {"2d",
                                      "sets a 2D projection (orthogonal projection).",
                                      [host](int, const std::string&) {
                                          if (ConsoleHost* h = host())
                                              h->setProjection(0);
                                      },
                                      {}});
    registerSubCommand("projection", {"3d",
                                      "sets a 3D projection with a fovy=60, znear=0.5f and zfar=1500.",
                                      [host](int, const std::string&) {
                                          if (ConsoleHost* h = host())
                                              h->setProjection(1);
                                      },
                                      {}});

    registerCommand(
        {"resolution",
         "Change or print the window resolution. Args: [-h | help | width height resolution_policy | ]",
         [host](int fd, const std::string& args) {
             std::istringstream stream(args);
             int width = 0, height = 0, policy = 0;
             // All three whole numbers must be present: "960 640" fails because the policy is
             // missing. Text after the third number is ignored.
             if (!(stream >> width >> height >> policy)) {
                 printToDescriptor(fd, "resolution: invalid arguments.\n");
                 return;
             }
             if (ConsoleHost* h = host())
                 h->setDesignResolution(width, height, policy);
         },
         {}});
    registerSubCommand("resolution", {"",
                                      "",
                                      [host](int fd, const std::string&) {
                                          if (ConsoleHost* h = host())
                                              printToDescriptor(fd, "%s", h->resolutionInfo().c_str());
                                      },
                                      {}});

    registerCommand({"scenegraph",
                     "Print the scene graph",
                     [host](int fd, const std::string&) {
                         sendToDescriptor(fd, "\n", 1);
                         if (ConsoleHost* h = host())
                             printToDescriptor(fd, "%s", h->sceneGraphInfo().c_str());
                         sendPrompt(fd);
                     },
                     {}});

    registerCommand({"texture",
                     "Flush or print the TextureCache info. Args: [-h | help | flush | ] ",
                     [host](int fd, const std::string&) {
                         if (ConsoleHost* h = host())
                             printToDescriptor(fd, "%s", h->textureCacheInfo().c_str());
                         sendPrompt(fd);
                     },
                     {}});
    registerSubCommand("texture", {"flush",
                                   "Purges the dictionary of loaded textures.",
                                   [host](int, const std::string&) {
                                       if (ConsoleHost* h = host())
                                           h->purgeTextureCache();
                                   },
                                   {}});

    registerCommand({"touch",
                     "simulate touch event via console, type -h or [touch help] to list supported directives",
                     nullptr,
                     {}});
    registerSubCommand("touch", {"tap",
                                 "touch tap x y: simulate touch tap at (x,y).",
                                 [this](int fd, const std::string& args) { commandTouch(fd, args, false); },
                                 {}});
    registerSubCommand("touch", {"swipe",
                                 "touch swipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).",
                                 [this](int fd, const std::string& args) { commandTouch(fd, args, true); },
                                 {}});

    // The argument text is ignored. commandUpload() reads the name and the data from the socket
    // itself, so whoever read the command line must have left them there unread.
    registerCommand({"upload",
                     "upload file. Args: [filename base64_encoded_data]",
                     [this](int fd, const std::string&) { commandUpload(fd); },
                     {}});

    registerCommand({"version",
                     "print version string ",
                     [](int fd, const std::string&) { printToDescriptor(fd, "%s\n", kVersion); },
                     {}});
}

void Console::commandTouch(int fd, const std::string& args, bool swipe) {
    std::vector<std::string> pieces = split(trim(args), ' ');
    // The counts include the subcommand word, which is pieces[0]; the coordinates start at index
    // 1. A double space between numbers adds an empty piece and so fails the count.
    size_t expected = swipe ? 5 : 3;
    bool valid = pieces.size() == expected;
    // Points on the view: "inf", "nan" or numbers far beyond any screen would make the swipe's
    // one-point steps run forever (a float that large no longer changes when 1 is taken off).
    for (size_t i = 1; valid && i < pieces.size(); ++i)
        valid = isFloat(pieces[i]) && std::fabs(textToDouble(pieces[i].c_str())) <= kMaxTouchCoordinate;
    if (!valid) {
        printToDescriptor(fd, "touch: invalid arguments.\n");
        return;
    }
    static std::mt19937 random(static_cast<unsigned>(std::time(nullptr)));
    // The generator is static and seeded once, at the first valid touch, so later touches continue
    // its sequence. The mask clears the top bit, which keeps the id from being negative.
    touchId_ = static_cast<int>(random() & 0x7FFFFFFF);
    ConsoleHost* h = host_;
    if (!h)
        return;
    float x1 = static_cast<float>(textToDouble(pieces[1].c_str()));
    float y1 = static_cast<float>(textToDouble(pieces[2].c_str()));
    if (!swipe) {
        // The first argument is the phase: 0 starts the touch, 1 moves it, 2 ends it. The calls of
        // one gesture share the same id, and a tap ends where it began.
        h->simulateTouch(0, touchId_, x1, y1);
        h->simulateTouch(2, touchId_, x1, y1);
        return;
    }
    float x2 = static_cast<float>(textToDouble(pieces[3].c_str()));
    float y2 = static_cast<float>(textToDouble(pieces[4].c_str()));
    h->simulateTouch(0, touchId_, x1, y1);
    float x = x1, y = y1;
    float dx = std::fabs(x1 - x2);
    float dy = std::fabs(y1 - y2);
    // Step one unit along the longer axis and proportionally along the other.
    if (dx > dy) {
        // The distance left in y is measured again after each step, so the slope keeps aiming at
        // the end point. From (0,0) to (4,2) the moves are (1,0.5), (2,1) and (3,1.5); dx is then
        // 1 and the loop stops. Since dx is above 1 inside the loop, the division is by a nonzero
        // number.
        while (dx > 1.0f) {
            x += x1 < x2 ? 1.0f : -1.0f;
            y += (y1 < y2 ? 1.0f : -1.0f) * (dy / dx);
            h->simulateTouch(1, touchId_, x, y);
            dy = std::fabs(y - y2);
            dx -= 1.0f;
        }
    } else {
        // Equal distances come here too. A swipe that ends where it starts has dy = 0, so it makes
        // no move and never reaches the division.
        while (dy > 1.0f) {
            y += y1 < y2 ? 1.0f : -1.0f;
            x += (x1 < x2 ? 1.0f : -1.0f) * (dx / dy);
            h->simulateTouch(1, touchId_, x, y);
            dx = std::fabs(x - x2);
            dy -= 1.0f;
        }
    }
    // Ends at the exact target, which covers the last stretch of up to one unit that the loops
    // leave out.
    h->simulateTouch(2, touchId_, x2, y2);
}

void Console::commandUpload(int fd) {
    // Reads "<name> <base64>" from the client. The name may not leave the writable folder.
    char name[512] = {0};
    size_t length = 0;
    for (;;) {
        char c = 0;
        // Reads one byte at a time so that nothing after the separating space is consumed; the
        // data loop further down needs those bytes.
        if (::recv(fd, &c, 1, 0) != 1)
            break;
        if (c == ' ')
            break;
        // strchr() also finds the null that ends the set, so a null byte in the name is refused as
        // well. Barring both kinds of slash keeps the name a single path component.
        if (std::strchr(":/\\?%*<>\"|\r\n\t", c)) {
            printToDescriptor(fd, "upload: invalid file name!\n");
            return;
        }
        if (length + 1 >= sizeof name)
            break;
        name[length++] = c;
    }
    // "." and ".." contain no barred character but name directories, so they need a test of their
    // own.
    if (length == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        printToDescriptor(fd, "upload: invalid file name!\n");
        return;
    }
    // The two parts are joined as they are, so the host's path has to end with a separator.
    std::string path = (host_ ? host_->writablePath() : std::string()) + name;
    // Mode "wb" empties an existing file of this name right away, before any data has been read or
    // decoded.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        printToDescriptor(fd, "can't create file!\n");
        return;
    }
    // A character's position in this string is its 6-bit value.
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (;;) {
        char group[4];
        size_t got = 0;
        while (got < 4 && ::recv(fd, &group[got], 1, 0) == 1) {
            if (group[got] == '\n' || group[got] == '\r')
                break;
            ++got;
        }
        // A line end, a closed connection or a receive error leaves the group short. Its
        // characters are discarded, and the upload ends with what was written so far.
        if (got < 4)
            break;
        unsigned char out[3];
        int values[4];
        int padding = 0;
        bool valid = true;
        for (int i = 0; i < 4; ++i) {
            if (group[i] == '=') {
                values[i] = 0;
                ++padding;
            } else {
                size_t index = kAlphabet.find(group[i]);
                // After an "=" only another "=" may follow within the group. For a character
                // outside the alphabet the converted npos is never used, because an invalid group
                // leaves the loop before the bytes are built.
                valid = valid && index != std::string::npos && padding == 0;
                values[i] = static_cast<int>(index);
            }
        }
        if (!valid || padding > 2)
            break;
        // Repacks four 6-bit values into three bytes. "TWE=" gives the values 19, 22, 4, 0 and the
        // bytes 77, 97, 0; its one "=" means that only the first two are written.
        out[0] = static_cast<unsigned char>((values[0] << 2) | (values[1] >> 4));
        out[1] = static_cast<unsigned char>(((values[1] & 0xF) << 4) | (values[2] >> 2));
        out[2] = static_cast<unsigned char>(((values[2] & 0x3) << 6) | values[3]);
        std::fwrite(out, 1, static_cast<size_t>(3 - padding), file);
    }
    std::fclose(file);
}

}  // namespace engine
