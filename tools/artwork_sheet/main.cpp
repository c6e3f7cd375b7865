// artwork_sheet: renders the button artwork to PNG.
//   artwork_sheet [--out DIR] [--scale S]           every artwork at design size, and sheet.png
//   artwork_sheet --name NAME [--size WxH] [--scale S] [--resizing N] [--out DIR]
//   artwork_sheet --list
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "artwork/ArtworkCatalog.h"

namespace {

// Returns 2 so that main can end with `return usage()`: status 2 means a bad command line, 1 a
// directory, artwork or write failure.
int usage() {
    std::fprintf(stderr,
                 "usage: artwork_sheet [--out DIR] [--scale S] [--name NAME [--size WxH] [--resizing 0-3]] "
                 "[--list]\n");
    return 2;
}

// Puts each written path on stdout and errors on stderr, so the output can be read as a list of
// the files made.
bool write(const platform::Image& img, const std::filesystem::path& path) {
    if (!img.writePNG(path.string())) {
        std::fprintf(stderr, "artwork_sheet: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = "artwork_sheet";
    double scale = 2;
    std::string name;
    double width = 0, height = 0;
    int resizing = static_cast<int>(StyleKitResizingBehavior::AspectFit);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last without its value matches no branch below and ends in usage().
        const bool hasValue = i + 1 < argc;
        if (a == "--list") {
            for (const auto& e : artworkCatalog()) {
                std::printf("%s %gx%g\n", e.name.c_str(), e.width, e.height);
            }
            return 0;
        } else if (a == "--out" && hasValue) {
            out = argv[++i];
        } else if (a == "--scale" && hasValue) {
            scale = std::atof(argv[++i]);
        } else if (a == "--name" && hasValue) {
            name = argv[++i];
        } else if (a == "--resizing" && hasValue) {
            resizing = std::atoi(argv[++i]);
        } else if (a == "--size" && hasValue) {
            // "120x40" fills both numbers; "120" fills one and is refused. Requiring positive
            // sizes keeps 0 free to mean that no size was given.
            if (std::sscanf(argv[++i], "%lfx%lf", &width, &height) != 2 || width <= 0 || height <= 0) {
                return usage();
            }
        } else {
            return usage();
        }
    }
    // atof turns text that is no number into 0, which is refused here; the negated test also
    // catches NaN, which fails every comparison.
    if (!(scale > 0 && scale <= 16)) {
        std::fprintf(stderr, "artwork_sheet: scale must be in (0, 16]\n");
        return 2;
    }
    std::error_code ec;
    // A directory that already exists sets no error, so a rerun can write into the same place.
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "artwork_sheet: cannot create %s\n", out.c_str());
        return 1;
    }
    if (!name.empty()) {
        const ArtworkEntry* e = findArtwork(name);
        if (e == nullptr) {
            std::fprintf(stderr, "artwork_sheet: no artwork named %s (see --list)\n", name.c_str());
            return 1;
        }
        const double w = width > 0 ? width : e->width, h = height > 0 ? height : e->height;
        return write(renderArtwork(*e, w, h, scale, static_cast<StyleKitResizingBehavior>(resizing)),
                     out / (name + ".png"))
                   ? 0
                   : 1;
    }
    // From here --size and --resizing have no effect: each entry is drawn at its own size.
    bool ok = true;
    for (const auto& e : artworkCatalog()) {
        // write() stands before `&& ok` so that one failed file does not skip the rest; the
        // failure still reaches the exit status.
        ok = write(renderArtwork(e, e.width, e.height, scale), out / (e.name + ".png")) && ok;
    }
    ok = write(renderContactSheet(scale), out / "sheet.png") && ok;
    return ok ? 0 : 1;
}
