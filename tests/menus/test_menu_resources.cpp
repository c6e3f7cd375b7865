// The menus' generated resources in the built bundle: every frame the menu code names is in a
// sheet, inside its texture; the game pictures show dealt tables; the bitmap fonts describe
// their pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/platform/FileUtilsApple.h"
#include "engine/scene/BMFontConfiguration.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/Image.h"

namespace {

namespace fs = std::filesystem;
const fs::path kBundle = VELMORA_BUNDLE_DIR;

// A rectangle in texture pixels; x + w and y + h are exclusive ends.
struct Frame {
    int x, y, w, h;
};
struct LoadedSheet {
    std::map<std::string, Frame> frames;
    platform::Image texture;
};

// Reads the frame table and the texture that share one base name. An unreadable plist returns
// early with an empty sheet, and a missing picture leaves the texture unset, so callers check
// texture.isNull() before they use the frames.
LoadedSheet loadSheet(const std::string& base) {
    LoadedSheet sheet;
    auto plist = platform::readPropertyListFile(kBundle / (base + ".plist"));
    if (!plist || !plist->asDictionary())
        return sheet;
    if (auto texture = platform::Image::load((kBundle / (base + ".png")).string()))
        sheet.texture = *texture;
    if (auto frames = plist->find("frames"); frames && frames->asDictionary())
        for (auto& [name, f] : *frames->asDictionary()) {
            Frame r{};
            auto text = f.find("frame") ? f.find("frame")->asString() : nullptr;
            // Text such as "{{2,4},{300,225}}" fills x, y, w and h. An entry that does not yield
            // all four numbers is left out and later counts as a missing frame.
            if (text && std::sscanf(text->c_str(), "{{%d,%d},{%d,%d}}", &r.x, &r.y, &r.w, &r.h) == 4)
                sheet.frames[name] = r;
        }
    return sheet;
}

// Pixels of the frame that are not transparent and not one flat colour.
int distinctOpaque(const platform::Image& image, const Frame& f) {
    // The mask keeps the upper four bits of each colour byte, so 0x123456 falls under 0x103050 and
    // near shades count as one. Every third pixel is sampled each way, about 7500 for a 300 by 225
    // picture.
    std::map<uint32_t, int> colours;
    for (int y = f.y; y < f.y + f.h; y += 3)
        for (int x = f.x; x < f.x + f.w; x += 3)
            if (image.pixelAt(x, y).alpha > 0.9)
                ++colours[image.rawPixelAt(x, y) & 0xF0F0F0];
    // The result is how many different colours were met, not how many pixels.
    return static_cast<int>(colours.size());
}

TEST(MenuResources, SheetsHoldEveryFrameTheMenusName) {
    auto ui = loadSheet("vluielementsHD");
    auto games = loadSheet("vluigames");
    ASSERT_FALSE(ui.texture.isNull());
    ASSERT_FALSE(games.texture.isNull());
    std::vector<std::string> names = {"game_hi.png",        "banner_15.png",        "banner_16.png",
                                      "banner_18.png",      "banner_20.png",        "ip_cash_reset.png",
                                      "ip_reset_stats.png", "ip_top_easy.png",      "ip_top_medium.png",
                                      "ip_top_hard.png",    "wp_moon.png",          "wp_feltboard.jpg",
                                      "wp_custom.png",      "wp_sunflowers1080.jpg"};
    // Every game needs a picture of its own here, although gamePictureFrame would fall back to
    // another one at run time and hide the gap.
    for (int g = 0; g < 83; ++g)
        names.push_back("game_" + std::to_string(g) + ".png");
    for (auto& name : names) {
        // The first sheet wins when both hold the name. A name in neither ends up searched in
        // games and fails the assert below.
        const LoadedSheet& sheet = ui.frames.count(name) ? ui : games;
        auto found = sheet.frames.find(name);
        ASSERT_NE(found, sheet.frames.end()) << name << " is in neither sheet";
        const Frame& f = found->second;
        // A frame may touch the edge: x 724 with width 300 fits a texture 1024 wide, x 725 does
        // not.
        EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.x + f.w <= sheet.texture.pixelWidth() &&
                    f.y + f.h <= sheet.texture.pixelHeight())
            << name << " lies outside its texture";
    }
}

TEST(MenuResources, GamePicturesShowDealtTables) {
    auto games = loadSheet("vluigames");
    ASSERT_FALSE(games.texture.isNull());
    // A dealt table has felt and many card colours; two different games differ.
    for (int g : {0, 12, 40, 71, 82}) {
        // A missing name makes at() throw, which fails the test.
        auto f = games.frames.at("game_" + std::to_string(g) + ".png");
        EXPECT_EQ(f.w, 300);
        EXPECT_EQ(f.h, 225);
        // An empty felt, even with some shading, would give few colours after the masking in
        // distinctOpaque.
        EXPECT_GT(distinctOpaque(games.texture, f), 40) << "game " << g << " looks empty";
    }
    auto a = games.frames.at("game_0.png"), b = games.frames.at("game_23.png");
    // Steps of 5 give 60 * 45 = 2700 samples. Both pictures are read over the size of the first,
    // so they must be equally large.
    int differing = 0;
    for (int y = 0; y < a.h; y += 5)
        for (int x = 0; x < a.w; x += 5)
            differing +=
                games.texture.rawPixelAt(a.x + x, a.y + y) != games.texture.rawPixelAt(b.x + x, b.y + y);
    EXPECT_GT(differing, 200);
}

TEST(MenuResources, BitmapFontsDescribeTheirPages) {
    for (const char* name : {"menu_title", "menu_text", "menu_small", "menu_score"}) {
        std::ifstream in(kBundle / (std::string(name) + ".fnt"));
        ASSERT_TRUE(in) << name;
        std::string line;
        // Starting declared at -1 keeps a file without a count line from matching zero characters.
        // The zero scales likewise cannot equal the size of a real page.
        int declared = -1, chars = 0, scaleW = 0, scaleH = 0;
        std::string page;
        // Each line goes to the first branch that fits. For "chars count=95" the number starts at
        // offset 12, and the page name is what stands between the quotes after file=. If several
        // lines name a page, the last one is kept.
        while (std::getline(in, line)) {
            if (line.rfind("chars count=", 0) == 0)
                declared = std::stoi(line.substr(12));
            else if (line.rfind("char id=", 0) == 0)
                ++chars;
            else if (auto at = line.find("scaleW="); at != std::string::npos)
                std::sscanf(line.c_str() + at, "scaleW=%d scaleH=%d", &scaleW, &scaleH);
            else if (auto p = line.find("file=\""); p != std::string::npos)
                page = line.substr(p + 6, line.find('"', p + 6) - p - 6);
        }
        EXPECT_EQ(declared, chars) << name;
        EXPECT_GE(chars, 95) << name;
        // The page name is taken relative to the bundle, so the picture has to lie beside its .fnt
        // file.
        auto image = platform::Image::load((kBundle / page).string());
        ASSERT_TRUE(image) << name << " page " << page;
        EXPECT_EQ(image->pixelWidth(), scaleW);
        EXPECT_EQ(image->pixelHeight(), scaleH);
    }
    EXPECT_TRUE(fs::exists(kBundle / "LiberationSans-Bold.ttf"));
}

// The test above reads the files with its own small parser; this one proves that the engine's
// parser accepts them too.
TEST(MenuResources, TheEngineReadsTheBitmapFonts) {
    engine::FileUtilsApple::setBundlePath(kBundle.string());
    engine::FileUtilsApple::install();
    for (const char* name : {"menu_title", "menu_text", "menu_small", "menu_score"}) {
        const fs::path fnt = kBundle / (std::string(name) + ".fnt");
        std::ifstream in(fnt);
        std::stringstream text;
        // parseData wants the text itself, with the path as a second argument, so the whole file
        // is read first.
        text << in.rdbuf();
        engine::BMFontConfiguration config;
        ASSERT_TRUE(config.parseData(text.str(), fnt.string())) << name;
        EXPECT_GT(config.getLineHeight(), 0);
        EXPECT_FALSE(config.getPageFile().empty());
        // The sample mixes letters, digits, spaces, commas and a dollar sign, as in the
        // played-time and money texts. Glyphs are looked up by character code, and the cast keeps
        // that code from turning negative where char is signed.
        for (char c : std::string("Played for 1 hr, 1 min, 1 sec $1,500"))
            EXPECT_TRUE(config.getGlyphs().count(static_cast<unsigned char>(c))) << name << " lacks " << c;
    }
}

}  // namespace
