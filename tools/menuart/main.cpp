// menuart: the menus' generated resources, written into the bundle at build time.
//   menuart ui OUTDIR REGULAR.ttf BOLD.ttf   the element sheet "vluielementsHD", the bitmap
//                                            fonts and the Text nodes' font
//   menuart games BUNDLE OUTDIR DATADIR      the game sheet "vluigames": every game's dealt
//                                            table and the wallpaper previews, from BUNDLE
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/graphics/GraphicsContext.h"
#include "tools/menuart/BitmapFont.h"
#include "tools/menuart/GamePictures.h"
#include "tools/menuart/Sheet.h"
#include "tools/menuart/UiArt.h"

namespace {

namespace fs = std::filesystem;

// A failed step does not stop the later ones: each font and each copy is still tried, and ok
// remembers the failure for the exit status.
bool writeUi(const fs::path& out, const fs::path& regular, const fs::path& bold) {
    menuart::Sheet sheet;
    menuart::addUiElements(sheet);
    bool ok = sheet.write(out, "vluielementsHD");
    const platform::Color gold = platform::Color::rgba(1.0, 0.93, 0.55),
                          amber = platform::Color::rgba(0.95, 0.65, 0.15);
    const menuart::BitmapFontStyle fonts[] = {
        {"menu_title", bold, 56, platform::Color::white(), platform::Color::rgba(0.85, 0.90, 1.0), 3},
        {"menu_text", bold, 32, platform::Color::white(), platform::Color::white(), 2},
        {"menu_small", regular, 26, platform::Color::white(), platform::Color::rgba(0.85, 0.88, 0.95), 0},
        {"menu_score", bold, 48, gold, amber, 3},
    };
    // The call stands left of && so that a font is still written after an earlier failure; with ok
    // first, short-circuiting would skip it.
    for (const auto& f : fonts)
        ok = menuart::writeBitmapFont(f, out) && ok;
    std::error_code ec;
    for (const fs::path& ttf : {regular, bold}) {
        // With an error_code the copy reports failure through ec instead of throwing, and
        // overwrite_existing lets a rerun replace the fonts of an earlier build.
        fs::copy_file(ttf, out / ttf.filename(), fs::copy_options::overwrite_existing, ec);
        if (ec) {
            std::fprintf(stderr, "menuart: cannot copy %s: %s\n", ttf.c_str(), ec.message().c_str());
            ok = false;
        }
    }
    return ok;
}

// The picker's previews: the middle of each wallpaper at the picker's 4:3 shape.
platform::Image preview(const fs::path& file, int w, int h) {
    // When the picture can't be loaded, nothing is drawn and the result is still a w by h image,
    // so the sheet keeps a frame for that name.
    auto full = platform::Image::load(file.string());
    auto ctx = platform::GraphicsContext::createBitmap(w, h, 1);
    if (full) {
        const double sw = full->pixelWidth(), sh = full->pixelHeight();
        // The larger ratio makes the picture cover the whole target. A 1920x1080 wallpaper at
        // 200x150 has ratios 0.104 and 0.139; 0.139 gives a width of about 267, so x starts near
        // -33 and both sides are cropped equally.
        const double scale = std::max(w / sw, h / sh);
        ctx->drawImage(full->withScale(1),
                       platform::Rect{(w - sw * scale) / 2, (h - sh * scale) / 2, sw * scale, sh * scale});
    }
    return ctx->makeImage();
}

// The data directory is deleted with all its contents before and after rendering, so it must be a
// scratch directory that holds nothing else.
bool writeGames(const fs::path& bundle, const fs::path& out, const fs::path& data) {
    menuart::Sheet sheet;
    std::error_code ec;
    fs::remove_all(data, ec);
    const bool ok =
        menuart::renderGamePictures(bundle, data, 300, 225, [&](int game, platform::Image picture) {
            sheet.add("game_" + std::to_string(game) + ".png", std::move(picture));
        });
    for (const char* name :
         {"moon.png", "water.jpg", "fireflies.jpg", "holidays.jpg", "background_01.jpg", "nighthawks.jpg",
          "ocean1080.jpg", "summersky1080.jpg", "sunflowers1080.jpg", "feltboard.jpg"})
        sheet.add(std::string("wp_") + name, preview(bundle / name, 200, 150));
    // The custom-picture choice: a frame with a plus sign.
    auto ctx = platform::GraphicsContext::createBitmap(200, 150, 1);
    ctx->setFillColor(platform::Color::rgba(0.12, 0.16, 0.30));
    ctx->fillPath(platform::Path::roundedRect(platform::Rect{4, 4, 192, 142}, 14));
    ctx->setFillColor(platform::Color::white());
    // Both bars are centred on (100, 75), the middle of the 200x150 picture: 92 + 16 / 2 = 100 and
    // 40 + 70 / 2 = 75.
    ctx->fillPath(platform::Path::roundedRect(platform::Rect{92, 40, 16, 70}, 4));
    ctx->fillPath(platform::Path::roundedRect(platform::Rect{65, 67, 70, 16}, 4));
    sheet.add("wp_custom.png", ctx->makeImage());
    fs::remove_all(data, ec);
    // The write comes first so that the sheet is written even when a game picture failed; the
    // result is then still false.
    return sheet.write(out, "vluigames") && ok;
}

}  // namespace

// The exit status is 0 on success, 1 when a resource failed and 2 for wrong arguments. Both modes
// take exactly three paths, hence argc == 5.
int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    std::error_code ec;
    if (mode == "ui" && argc == 5) {
        fs::create_directories(argv[2], ec);
        return writeUi(argv[2], argv[3], argv[4]) ? 0 : 1;
    }
    if (mode == "games" && argc == 5) {
        fs::create_directories(argv[3], ec);
        return writeGames(argv[2], argv[3], argv[4]) ? 0 : 1;
    }
    std::fprintf(stderr,
                 "usage: menuart ui OUTDIR REGULAR.ttf BOLD.ttf | menuart games BUNDLE OUTDIR DATADIR\n");
    return 2;
}
