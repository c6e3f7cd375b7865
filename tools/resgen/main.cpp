// resgen: draws the application's pictures and synthesises its sounds into the bundle.
//   resgen FAMILY OUTDIR          write every file of one family
//   resgen --sheet BUNDLE FILE    contact sheet of faces, backs and felts read from BUNDLE
//   resgen --list                 the family names
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/resgen/Families.h"

namespace resgen {

// Maps family names to the functions that make their files, and runs one of them per call. Both
// --list and the lookup in main read this one table, so a new row is enough to make a family
// listed and runnable. The exit status is 0 on success, 1 when output could not be made and 2 when
// the arguments match no form or family.
const std::vector<Family>& families() {
    static const std::vector<Family> kFamilies = {
        {"cards_classic", "card faces \"%d.png\"", generateCardsClassic},
        {"cards_contrast", "card faces \"c%d.png\"", generateCardsContrast},
        {"cards_ivory", "card faces \"i%d.png\"", generateCardsIvory},
        {"cards_night", "card faces \"ii%d.png\"", generateCardsNight},
        {"cards_easy", "card faces \"e%d.png\"", generateCardsEasy},
        {"felts", "backs, wild card, key mark, felts, lock, clock, digits, rays", generateTableFelts},
        {"wallpapers", "wallpapers and their previews", generateWallpapers},
        {"menus", "banners, menu bars, side menu, alerts, slot machine", generateMenus},
        {"poker", "chips, tables, avatars, player cells, artwork pictures", generatePoker},
        {"sounds", "sound effects", generateSounds},
        {"effects", "particle textures of the effects under effects/", generateEffects},
    };
    return kFamilies;
}

}  // namespace resgen

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    // Tested before the argument count, so extra arguments after --list are ignored.
    if (first == "--list") {
        for (const auto& f : resgen::families())
            std::printf("%s\t%s\n", f.name.c_str(), f.description.c_str());
        return 0;
    }
    if (first == "--sheet" && argc == 4)
        return resgen::writeContactSheet(argv[2], argv[3]) ? 0 : 1;
    // argc includes the program name, so 3 means exactly FAMILY and OUTDIR.
    if (argc != 3) {
        std::fprintf(stderr, "usage: resgen FAMILY OUTDIR | --sheet BUNDLE FILE | --list\n");
        return 2;
    }
    const std::filesystem::path out = argv[2];
    std::error_code ec;
    // With ec passed, a failure is reported there instead of thrown; a directory that already
    // exists is no error, so repeated runs can share OUTDIR.
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "resgen: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    for (const auto& f : resgen::families()) {
        // The match is exact and case-sensitive, and the first hit returns, so names in the table
        // must be unique.
        if (f.name == first)
            return f.generate(out) ? 0 : 1;
    }
    std::fprintf(stderr, "resgen: no family named '%s' (see --list)\n", first.c_str());
    return 2;
}
