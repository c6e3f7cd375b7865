// The contact sheet: every card face of every style, the wild card, the backs and the
// felts, read back from the generated bundle and laid out on a table-green sheet.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/resgen/Canvas.h"
#include "tools/resgen/Families.h"

namespace resgen {

// Builds one picture of a generated bundle for a person to check, by loading the finished files
// from disk, so the bundle has to be written first. The file names are collected as rows of up to
// thirteen before anything is drawn, because the number of rows fixes where the avatar band and
// the wallpaper thumbnails start and how tall the canvas is. Three loops then paint these bands
// from top to bottom. A picture that fails to load for its own cell is named on stderr and leaves
// a gap; the sheet goes on, but the result is false.
bool writeContactSheet(const std::filesystem::path& bundle, const std::filesystem::path& outFile) {
    constexpr double kCellW = 84, kCellH = 122, kCardW = 80, kCardH = 116, kMargin = 10;
    std::vector<std::vector<std::string>> rows;
    for (const char* prefix : {"", "c", "i", "ii", "e"}) {
        for (int suit = 0; suit < 4; ++suit) {
            std::vector<std::string> row;
            for (int rank = 1; rank <= 13; ++rank)
                row.push_back(numbered(prefix, suit * 13 + rank, ".png"));
            rows.push_back(row);
        }
    }
    // Thirteen names, as many as the sheet is wide: a fourteenth would land past the right edge.
    rows.push_back({"wild.png", "key.png", "clean_back.png", "newcardback.png", "card5b.png", "lock.png",
                    "felt_02.png", "felt_03.png", "felt_a.png", "felt_k.png", "felt_q.png", "felt_j.png",
                    "felt_0.png"});
    std::vector<std::string> felts;
    for (int n = 1; n <= 10; ++n)
        felts.push_back(numbered("felt_", n, ".png"));
    rows.push_back(felts);

    const int width = static_cast<int>(2 * kMargin + 13 * kCellW);
    // Wallpapers as thumbnails below the cards, four to a row.
    const std::vector<std::string> walls = {
        "feltboard.jpg",      "background_01.jpg", "nighthawks.jpg", "ocean1080.jpg", "summersky1080.jpg",
        "sunflowers1080.jpg", "moon.png",          "water.jpg",      "fireflies.jpg", "holidays.jpg"};
    constexpr double kThumbW = 264, kThumbH = 148.5;
    // A row of avatars over their rays, as the seat records compose them, and some chips.
    const double pokerTop = kMargin + rows.size() * kCellH;
    const double wallTop = pokerTop + 90 + kMargin;
    // Adding 3 before the integer division rounds the thumbnail rows up: 10 wallpapers give 13 / 4
    // = 3 rows. With 22 rows of cards wallTop is 2794, so the height is 2794 + 3 * 156.5 + 10, cut
    // to 3273.
    const int height = static_cast<int>(wallTop + ((walls.size() + 3) / 4) * (kThumbH + 8) + kMargin);
    auto ctx = makeCanvas(width, height);
    fillRadial(*ctx, {0, 0, double(width), double(height)}, {width / 2.0, height / 3.0}, height * 0.8,
               Color::rgba(0.13, 0.50, 0.27), Color::rgba(0.04, 0.24, 0.12));
    bool ok = true;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const Rect cell{kMargin + c * kCellW + 2, kMargin + r * kCellH + 3, kCardW, kCardH};
            auto img = platform::Image::load((bundle / rows[r][c]).string());
            if (!img) {
                std::fprintf(stderr, "resgen: contact sheet misses %s\n", rows[r][c].c_str());
                ok = false;
                continue;
            }
            if (rows[r][c] == "key.png") {
                // The key mark is an overlay: show it on a face as the table does.
                if (auto face = platform::Image::load((bundle / "40.png").string()))
                    ctx->drawImage(*face, cell);
            }
            ctx->drawImage(*img, cell);
        }
    }
    // Seven avatars and six chips fill the thirteen slots, so i - 7 stays inside the list of six
    // chip names. Avatars 0 to 5 take the odd numbers 1 to 11.
    for (int i = 0; i < 13; ++i) {
        const Rect cell{kMargin + i * kCellW + 2, pokerTop + 4, 80, 80};
        const bool isAvatar = i < 7;
        const std::string name =
            isAvatar
                ? (i == 6 ? std::string("ip_default2.png") : numbered("vl", i * 2 + 1, ".png"))
                : std::vector<std::string>{"ip_chip_5.png",     "ip_chip_100.png",  "ip_chip_1000.png",
                                           "ip_chip_50000.png", "ip_chip_500k.png", "ip_chip_1m.png"}[i - 7];
        auto img = platform::Image::load((bundle / name).string());
        if (!img) {
            std::fprintf(stderr, "resgen: contact sheet misses %s\n", name.c_str());
            ok = false;
            continue;
        }
        ctx->save();
        if (isAvatar) {
            // The clip rounds the corners of both the rays and the avatar over them; restore()
            // lifts it before the next slot.
            ctx->clipToPath(Path::roundedRect(cell, 12));
            if (auto rays =
                    platform::Image::load((bundle / (numbered("ip_rays", i % 4 + 1, ".png"))).string())) {
                ctx->drawImage(*rays, cell);
            }
        }
        ctx->drawImage(*img, cell);
        ctx->restore();
    }
    for (size_t i = 0; i < walls.size(); ++i) {
        const Rect cell{kMargin + (i % 4) * (kThumbW + 8), wallTop + (i / 4) * (kThumbH + 8), kThumbW,
                        kThumbH};
        auto img = platform::Image::load((bundle / walls[i]).string());
        if (!img) {
            std::fprintf(stderr, "resgen: contact sheet misses %s\n", walls[i].c_str());
            ok = false;
            continue;
        }
        ctx->drawImage(*img, cell);
    }
    // save() stands before ok so that the sheet is written even when pictures were missing.
    return save(*ctx, outFile) && ok;
}

}  // namespace resgen
