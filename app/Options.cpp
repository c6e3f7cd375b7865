/*
 * Turns the command line into an Options struct, or into one message saying what is wrong with it.
 * parseOptions splits the arguments at --batch, looks for a help request, then walks its own part:
 * flags are set on the spot, and options with a value go through store, which checks the value
 * before keeping it. Rules between options are tested after the walk, when the order on the line
 * no longer matters. Device options are tried on a copy of the current profile and queued;
 * applyDeviceOptions later plays the queue onto a profile the caller passes. optionsHelp holds the
 * usage text, which repeats ranges and defaults set elsewhere, so the two change together.
 */
#include "app/Options.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "autoplay/BatchOptions.h"

namespace {

using commandline::parseWholeNumber;
using commandline::valueOf;

// The options that take a value ("--name VALUE" or "--name=VALUE").
constexpr std::string_view kValued[] = {
    "--data",         "--bundle",   "--game",        "--seed",       "--snapshot",   "--script",
    "--seconds",      "--device",   "--orientation", "--scale",      "--pick-image", "--pick-for",
    "--backend-seed", "--play-win", "--then-script", "--cpu-report", "--screen"};

// Stores one option's value, checked; the message otherwise.
std::optional<std::string> store(Options& o, std::string_view name, const std::string& value) {
    // Shared by the numeric branches and wide enough for the largest bound below, 4294967295. A
    // field is assigned from it only after the parse has succeeded, so a refused value leaves the
    // field as it was.
    long long number = 0;
    if (name == "--data") {
        o.dataDir = value;
    } else if (name == "--bundle") {
        o.bundleDir = value;
    } else if (name == "--game") {
        if (!parseWholeNumber(value, 0, 82, number))
            return "--game needs a number from 0 to 82";
        o.game = number;
    } else if (name == "--seed") {
        // Zero is a valid seed: the field is an optional, so "--seed 0" stays distinct from no
        // seed at all.
        if (!parseWholeNumber(value, 0, UINT32_MAX, number))
            return "--seed needs a number from 0 to 4294967295";
        o.seed = number;
    } else if (name == "--seconds") {
        // The upper bound is one day (24 x 3600). "--seconds 0" still counts as given, since
        // Options::asksHeadless tests whether the optional is set and not its number.
        if (!parseWholeNumber(value, 0, 86400, number))
            return "--seconds needs a number from 0 to 86400";
        o.seconds = number;
    } else if (name == "--snapshot") {
        o.snapshot = value;
    } else if (name == "--script") {
        o.script = value;
    } else if (name == "--pick-image") {
        o.pickImage = value;
    } else if (name == "--pick-for") {
        // Checked here because the target is kept as plain text: past this point pickFor is
        // "back", "wallpaper" or empty.
        if (value != "back" && value != "wallpaper")
            return "--pick-for needs back or wallpaper";
        o.pickFor = value;
    } else if (name == "--backend-seed") {
        o.backendSeed = value;
    } else if (name == "--play-win") {
        o.playWin = value;
    } else if (name == "--then-script") {
        o.thenScript = value;
    } else if (name == "--cpu-report") {
        o.cpuReport = value;
    } else {
        // A device option: checked on its own here, applied with the others in one order.
        std::string error;
        // The trial runs on a copy, so reading the command line leaves the current profile alone.
        // Each option is tried by itself against that profile, not on top of the device options
        // read before it.
        platform::DeviceProfile checked = platform::DeviceProfile::current();
        if (!checked.applyOption(name.substr(2), value, &error))
            return error;
        // Stored without the leading "--", the form applyOption takes: "--scale" with "2" is kept
        // as {"scale", "2"}. Repeats are appended rather than replaced, so the order of the list
        // decides which one holds.
        o.device.emplace_back(std::string(name.substr(2)), value);
    }
    // No message means the value was stored.
    return std::nullopt;
}

}  // namespace

// Expects the arguments without the program's name. When error is set, the options hold whatever
// was read up to that point, so the caller has to look at error first.
ParsedOptions parseOptions(std::span<const char* const> args) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    // --batch hands the rest of the line to the batch player; --help before it wins over anything.
    const auto batch = std::find_if(args.begin(), args.end(),
                                    [](const char* a) { return a == std::string_view("--batch"); });
    // The part before --batch, or the whole line when there is none. For "--seed 5 --batch x" it
    // holds two arguments.
    const auto own = args.first(static_cast<size_t>(batch - args.begin()));
    // A pass of its own ahead of the parsing, so help is given even on a line that has a bad
    // option before it. It compares every argument, including one standing where a value would, as
    // in "--data --help".
    for (const char* arg : own) {
        if (arg == std::string_view("--help") || arg == std::string_view("-h")) {
            o.mode = Options::Mode::Help;
            return parsed;
        }
    }
    // Returns a copy of the result with the message set, so each error below can leave in one
    // statement.
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    for (size_t i = 0; i < own.size(); ++i) {
        const std::string_view arg = own[i];
        if (arg == "--bare-start") {
            // The walk goes on after this, so a bad option later on the line is still reported,
            // and a --batch replaces this mode.
            o.mode = Options::Mode::BareStart;
        } else if (arg == "--print-state") {
            o.printState = true;
        } else if (arg == "--virtual-clock") {
            o.virtualClock = true;
        } else if (arg == "--frame-stats") {
            o.frameStats = true;
        } else if (arg == "--engine-stats") {
            o.engineStats = true;
        } else if (arg == "--window" || arg == "--headless") {
            // The last of the two on the line wins.
            o.window = arg == "--window" ? Options::Window::Open : Options::Window::Headless;
        } else {
            // "--seed=5" gives "--seed"; with no '=' find returns npos and substr keeps the whole
            // argument. The flags above were compared whole, so "--window=1" gets here and is
            // refused as unknown.
            const std::string_view name = arg.substr(0, arg.find('='));
            if (std::find(std::begin(kValued), std::end(kValued), name) == std::end(kValued))
                return fail("unknown option '" + std::string(arg) + "' (see --help)");
            // Looks in own and not in args, so an option just before --batch cannot take "--batch"
            // as its value.
            const std::string value = valueOf(own, i, name);
            // In Options an empty string stands for an option not given, so an empty value is
            // refused instead of passing for an absent one.
            if (value.empty())
                return fail(std::string(name) + " needs a value");
            if (auto problem = store(o, name, value))
                return fail(*problem);
        }
    }
    if (batch != args.end()) {
        o.mode = Options::Mode::Batch;
        // The 1 steps over "--batch" itself; when it is the last argument the batch player gets an
        // empty span.
        if (auto problem = parseBatchOptions(args.subspan(own.size() + 1), o.batch))
            return fail(*problem);
    }
    // Tested after the walk, so --then-script may come before --play-win on the line.
    if (!o.thenScript.empty() && o.playWin.empty())
        return fail("--then-script needs --play-win");
    if (!o.pickImage.empty() && o.pickFor.empty())
        o.pickFor = "back";
    // One order whatever the order given: the device preset first, then what changes it (its
    // orientation, then its scale), so "--scale 1 --device tablet" is a tablet at one pixel per
    // point; an option given twice keeps its last value.
    auto rank = [](const std::pair<std::string, std::string>& option) {
        // The last rank takes both scale and screen. "--scale 1 --orientation portrait --device
        // tablet" sorts to device, orientation, scale.
        return option.first == "device" ? 0 : option.first == "orientation" ? 1 : 2;
    };
    // The sort has to be stable: entries of equal rank keep the order of the line, so of "--scale
    // 1 --scale 2" the 2 is applied last.
    std::stable_sort(o.device.begin(), o.device.end(),
                     [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
    return parsed;
}

// Stops at the first option refused. Those applied before it stay in the profile, so after false
// the profile may be partly changed.
bool applyDeviceOptions(const Options& options, platform::DeviceProfile& profile, std::string* error) {
    for (const auto& [name, value] : options.device)
        if (!profile.applyOption(name, value, error))
            return false;
    return true;
}

// Returns the text and prints nothing. The batch player's options are appended last, directly
// under the --batch line that introduces them.
std::string optionsHelp() {
    return std::string(
               "usage: velmora [options]\n"
               "  --help               show this text\n"
               "  --bundle DIR         application resources (default: $VELMORA_BUNDLE_DIR or the build "
               "tree's "
               "bundle)\n"
               "  --data DIR           user data folder (default: $VELMORA_DATA_DIR or the XDG data home)\n"
               "  --backend-seed FILE  seed of a new backend store (default: the bundle's "
               "backendSeed.plist;\n"
               "                       a missing file gives an empty store, with no message of the day)\n"
               "  --game N             start game number N (0 to 82)\n"
               "  --seed N             seed the deal and the table's random draws\n"
               "  --snapshot FILE.png  where to write the PNG snapshot of the table (default: snapshot.png "
               "in "
               "the "
               "data\n"
               "                       folder)\n"
               "  --script FILE        feed touches from a script; headless, a line \"snapshot NAME\" saves\n"
               "                       SNAPSHOT-NAME.png beside the snapshot and prints the slot machine's "
               "reels;\n"
               "                       \"accelerate X Y Z\" feeds one accelerometer sample (g, device axes)\n"
               "  --print-state        print the table's board-state string and the options in force\n"
               "  --play-win DIR       after the script, play the stored winning moves of the deal on the "
               "table\n"
               "                       (a deal from the winnable pool) from DIR's pool files "
               "(winnableNN.txt)\n"
               "  --then-script FILE   a second touch script, played after --play-win's win\n"
               "  --pick-image FILE    the picture the image picker answers with (default: the window asks "
               "for\n"
               "                       a path; headless picks nothing)\n"
               "  --pick-for TARGET    open the image picker after start-up for the card back (back) or the\n"
               "                       wallpaper (wallpaper); in the window F2 and F3 open them too\n"
               "  --window             open a desktop window on the real clock (the default when a display "
               "is\n"
               "                       set and no --snapshot, --script, --print-state or --seconds is "
               "given);\n"
               "                       --seconds N closes it after N seconds (a script not played to its "
               "end\n"
               "                       by then fails the run, with the steps left), --snapshot saves what it "
               "shows\n"
               "  --virtual-clock      in the window, each frame moves a virtual clock on by 1/60 s instead "
               "of\n"
               "                       the real clock: a script's waits and --seconds count frames, so a "
               "run\n"
               "                       plays the same on a loaded machine\n"
               "  --headless           never open a window\n"
               "  --engine-stats       show the engine's frame statistics over the table (its surface "
               "shown,\n"
               "                       the table still takes the touches)\n"
               "  --frame-stats        in the window, print each second the frames drawn and skipped "
               "(nothing\n"
               "                       changed) and the process's CPU milliseconds, and the totals at the "
               "end\n"
               "  --seconds N          run the (virtual) clock for N seconds before the snapshot (default "
               "1);\n"
               "                       headless, the scripts and --seconds share one budget of work (each "
               "engine\n"
               "                       frame counts): a run that would go over it is refused at that step\n"
               "  --device NAME        phone, notched or tablet (default phone)\n"
               "  --orientation NAME   portrait, landscape-left, landscape-right, upside-down\n"
               "  --screen WxH         the screen's size in points, upright (default: the device's; the "
               "window\n"
               "                       opens at it, and a resized window is the screen from then on)\n"
               "  --scale N            pixels per point of the screen (the device's own by default; 1 makes "
               "a\n"
               "                       headless snapshot pixel for pixel what a desktop window shows)\n"
               "  --bare-start         load, start EGL and SDL and quit: the reference of the launch "
               "benchmark\n"
               "  --cpu-report FILE    write to FILE the CPU milliseconds of the main thread and of the "
               "process\n"
               "                       at the end, and of the process (and its peak memory) and of the main\n"
               "                       thread when the table was first shown (headless: drawn), and of the\n"
               "                       process at each later step of the launch\n"
               "  --batch [OPTIONS]    run the batch player with the rest of the line as its options:\n") +
           batchOptionsHelp();
}
