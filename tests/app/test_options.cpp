// The host's command line: the same options give the same struct whatever their order (the device
// options kept in the one order they are applied in), and each bad or unknown option its message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"

namespace {

// Takes the words as they follow the program's name, which is left out. An option and its value
// may be two words or one joined by an equals sign.
ParsedOptions parse(std::vector<const char*> args) {
    return parseOptions(args);
}

// Every field, so that a difference names itself.
std::string describe(const Options& o) {
    // The first two numbers are the enumerators of mode and window cast to int. An option that was
    // not given prints as a dash, so a seed of 0 and no seed give different texts. The batch
    // options are not part of this text; the tests that set them compare them one by one.
    std::string text = std::to_string(int(o.mode)) + " " + std::to_string(int(o.window)) +
                       " data=" + o.dataDir + " bundle=" + o.bundleDir + " game=" + std::to_string(o.game) +
                       " seed=" + (o.seed ? std::to_string(*o.seed) : "-") +
                       " seconds=" + (o.seconds ? std::to_string(*o.seconds) : "-") +
                       " snapshot=" + o.snapshot + " script=" + o.script + " then=" + o.thenScript +
                       " pick=" + o.pickImage + "/" + o.pickFor + " backend=" + o.backendSeed +
                       " win=" + o.playWin + " cpu=" + o.cpuReport +
                       " flags=" + std::to_string(o.printState) + std::to_string(o.virtualClock) +
                       std::to_string(o.engineStats) + std::to_string(o.frameStats) + " device=";
    // Written in the order the list holds them, so two structs with the same device options in a
    // different order do not compare equal.
    for (const auto& [name, value] : o.device)
        text += name + ":" + value + ",";
    return text;
}

TEST(HostOptions, TheSameStructWhateverTheOrder) {
    // The same fourteen options three times, with both spellings of a value mixed. The second list
    // has --then-script before --play-win, so the rule that one needs the other can only be judged
    // once all the words are read.
    const std::vector<std::vector<const char*>> orders = {
        {"--scale",
         "1",
         "--device",
         "tablet",
         "--game=3",
         "--seed",
         "7",
         "--print-state",
         "--snapshot",
         "a.png",
         "--orientation",
         "landscape-left",
         "--pick-image",
         "p.png",
         "--play-win",
         "pool",
         "--then-script",
         "t",
         "--headless",
         "--seconds",
         "0",
         "--data",
         "d",
         "--virtual-clock"},
        {"--virtual-clock", "--data=d", "--seconds=0", "--headless", "--then-script=t", "--play-win", "pool",
         "--pick-image", "p.png", "--orientation=landscape-left", "--snapshot=a.png", "--print-state",
         "--seed=7", "--game", "3", "--device=tablet", "--scale=1"},
        {"--orientation",
         "landscape-left",
         "--device",
         "tablet",
         "--print-state",
         "--scale",
         "1",
         "--seed",
         "7",
         "--game",
         "3",
         "--data",
         "d",
         "--seconds",
         "0",
         "--snapshot",
         "a.png",
         "--headless",
         "--virtual-clock",
         "--play-win",
         "pool",
         "--then-script",
         "t",
         "--pick-image",
         "p.png"},
    };
    const ParsedOptions first = parse(orders[0]);
    // Stops the test here on an error, since the options are compared below. The message after <<
    // is evaluated only on failure, so the error is dereferenced only when there is one.
    ASSERT_FALSE(first.error) << *first.error;
    // Spelt out in full, because comparing the orders with each other would not notice an option
    // that all of them lose. The flags 1100 are print-state and virtual-clock on, engine and frame
    // statistics off. The first list gives the scale first, yet it is expected last. Renumbering
    // the mode or window enumerators changes the leading "0 2".
    EXPECT_EQ(describe(first.options),
              "0 2 data=d bundle= game=3 seed=7 seconds=0 snapshot=a.png script= then=t "
              "pick=p.png/back backend= win=pool cpu= flags=1100 "
              "device=device:tablet,orientation:landscape-left,scale:1,")
        << "the preset, its orientation, its scale; --pick-image alone picks the card back";
    for (const auto& order : orders) {
        const ParsedOptions parsed = parse(order);
        ASSERT_FALSE(parsed.error) << *parsed.error;
        EXPECT_EQ(describe(parsed.options), describe(first.options));
    }
    // Nothing given: a run of the saved game, the window when a display allows it.
    EXPECT_EQ(describe(parse({}).options), describe(Options{}));
    EXPECT_FALSE(Options{}.asksHeadless());
    // A time limit alone is enough to ask for a headless run; --headless itself is not given.
    EXPECT_TRUE(parse({"--seconds", "2"}).options.asksHeadless());
}

TEST(HostOptions, ModesHelpBareStartAndBatch) {
    // Game 99 is beyond the highest number, 82, and would be an error without --help.
    EXPECT_EQ(parse({"--game", "99", "--help"}).options.mode, Options::Mode::Help) << "--help wins";
    EXPECT_EQ(parse({"-h"}).options.mode, Options::Mode::Help);
    const ParsedOptions bare = parse({"--bare-start", "--device", "tablet"});
    ASSERT_FALSE(bare.error);
    EXPECT_EQ(bare.options.mode, Options::Mode::BareStart);
    EXPECT_EQ(bare.options.device.size(), 1u) << "a bare start is made on the device asked for";
    const ParsedOptions batch = parse({"--batch", "--games", "3,5", "--deals", "4", "--verbose", "--help"});
    ASSERT_TRUE(batch.error) << "after --batch, --help is a batch option, and unknown";
    const ParsedOptions games =
        parse({"--batch", "--games", "3,5", "--deals", "4", "--first-seed", "9", "--verbose"});
    ASSERT_FALSE(games.error) << *games.error;
    EXPECT_EQ(games.options.mode, Options::Mode::Batch);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(games.options.batch.games, (std::vector<int>{3, 5}));
    EXPECT_EQ(games.options.batch.deals, 4);
    EXPECT_EQ(games.options.batch.firstSeed, 9u);
    EXPECT_TRUE(games.options.batch.verbose);
    // The batch player's own options are the same options.
    BatchOptions player;
    // No --batch here: these words go straight to the batch parser, as a batch program would pass
    // them. The seed is 2^32 - 1, the largest that is accepted.
    const char* const line[] = {"--solve", "500", "--deal-seconds=5", "--pool",    "pool",
                                "--wins",  "3",   "--first-seed",     "4294967295"};
    const auto problem = parseBatchOptions(line, player);
    ASSERT_FALSE(problem) << *problem;
    EXPECT_EQ(player.solveExpansions, 500);
    EXPECT_EQ(player.solveSeconds, 5);
    EXPECT_EQ(player.poolDir, "pool");
    EXPECT_EQ(player.wantWins, 3);
    EXPECT_EQ(player.firstSeed, 4294967295u);
}

TEST(HostOptions, EachBadOptionHasItsMessage) {
    // The limits are tried one step outside: game 83, 86401 seconds, seed 4294967296. The
    // twenty-digit numbers do not fit in 64 bits either and must get the same range message, not a
    // wrapped value. Game 71 lies within 0 to 82 but is refused in a batch, which takes solitaire
    // games only. An empty value, as in --data=, counts as none.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"--gmae", "3"}, "unknown option '--gmae' (see --help)"},
        {{"snapshot.png"}, "unknown option 'snapshot.png' (see --help)"},
        {{"--print-state=yes"}, "unknown option '--print-state=yes' (see --help)"},
        {{"--game"}, "--game needs a value"},
        {{"--data="}, "--data needs a value"},
        {{"--game", "83"}, "--game needs a number from 0 to 82"},
        {{"--game", "3x"}, "--game needs a number from 0 to 82"},
        {{"--seed", "-1"}, "--seed needs a number from 0 to 4294967295"},
        {{"--seed", "4294967296"}, "--seed needs a number from 0 to 4294967295"},
        {{"--seconds", "86401"}, "--seconds needs a number from 0 to 86400"},
        {{"--seconds", "99999999999999999999"}, "--seconds needs a number from 0 to 86400"},
        {{"--pick-for", "table"}, "--pick-for needs back or wallpaper"},
        {{"--then-script", "t"}, "--then-script needs --play-win"},
        {{"--device", "watch"}, nullptr},  // the device profile's own message
        // The batch player's options, by the same rule (batch_player reads them through it too).
        {{"--batch", "--games", "3,x"},
         "--games takes solitaire game numbers separated by commas; 'x' is none"},
        {{"--batch", "--games", "3,99"},
         "--games takes solitaire game numbers separated by commas; '99' is none"},
        {{"--batch", "--games", "71"},
         "--games takes solitaire game numbers separated by commas; '71' is none"},
        {{"--batch", "--deals", "0"}, "--deals needs a number from 1 to 1000000"},
        {{"--batch", "--deals"}, "--deals needs a value"},
        {{"--batch", "--first-seed", "99999999999999999999"},
         "--first-seed needs a number from 0 to 4294967295"},
        {{"--batch", "--first-seed=4294967296"}, "--first-seed needs a number from 0 to 4294967295"},
        {{"--batch", "--solve", "-1"}, "--solve needs a number from 0 to 100000000"},
        {{"--batch", "--fast"}, "unknown batch option '--fast'"},
    };
    for (const auto& [args, message] : cases) {
        const ParsedOptions parsed = parse(args);
        ASSERT_TRUE(parsed.error) << args.front();
        // A null message asks only for some error text, so the device profile's wording can change
        // without touching this table.
        if (message)
            EXPECT_EQ(*parsed.error, message) << args.front();
        else
            EXPECT_FALSE(parsed.error->empty());
    }
}

TEST(HostOptions, DeviceOptionsApplyInOneOrder) {
    // A scale or a screen before the preset still holds: the preset comes first.
    const ParsedOptions parsed = parse({"--scale", "1", "--screen", "600x800", "--device", "tablet"});
    ASSERT_FALSE(parsed.error);
    platform::DeviceProfile profile;
    std::string error;
    // Parsing only stores the device options; this call applies them to the profile, and can fail
    // with its own error.
    ASSERT_TRUE(applyDeviceOptions(parsed.options, profile, &error)) << error;
    // Were the options applied as typed, the tablet preset, given last, could replace the scale
    // and the screen. The width is the first number of 600x800.
    EXPECT_EQ(profile.scale, 1);
    EXPECT_EQ(profile.boundsWidth(), 600);
    // The custom screen changes the size but not the kind of device the preset chose.
    EXPECT_TRUE(profile.isTablet());
}

}  // namespace
