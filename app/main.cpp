// The application's host program on Linux. For now it only understands its options; the start-up of the
// board controller, the headless snapshots and the desktop window join it as those parts land.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/foundation/Paths.h"

namespace {

void printHelp() {
    std::puts(
        "usage: velmora [options]\n"
        "  --help               show this text\n"
        "  --bundle DIR         application resources (default: $VELMORA_BUNDLE_DIR or the build tree's "
        "bundle)\n"
        "  --data DIR           user data folder (default: $VELMORA_DATA_DIR or the XDG data home)\n"
        "  --game N             start game number N\n"
        "  --seed N             seed the deal\n"
        "  --snapshot FILE.png  write a PNG snapshot of the table and exit\n"
        "  --script FILE        feed touches from a script");
}

// Matches "--name VALUE" and "--name=VALUE"; advances i past a separate value.
bool optionValue(int argc, char** argv, int& i, std::string_view name, std::string& value, bool& missing) {
    std::string_view arg = argv[i];
    if (arg.substr(0, name.size()) != name) {
        return false;
    }
    if (arg.size() == name.size()) {
        if (i + 1 >= argc) {
            missing = true;
            return true;
        }
        value = argv[++i];
        return true;
    }
    if (arg[name.size()] != '=') {
        return false;
    }
    value = std::string(arg.substr(name.size() + 1));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The environment (VELMORA_DATA_DIR, VELMORA_BUNDLE_DIR) sets the defaults; options override it.
    auto& paths = platform::Paths::shared();
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printHelp();
            return 0;
        }
        std::string value;
        bool missing = false;
        for (std::string_view name : {std::string_view("--data"), std::string_view("--bundle")}) {
            if (!optionValue(argc, argv, i, name, value, missing)) {
                continue;
            }
            if (missing || value.empty()) {
                std::fprintf(stderr, "velmora: %.*s needs a folder\n", static_cast<int>(name.size()),
                             name.data());
                return 2;
            }
            if (name == "--data") {
                paths.setDataDir(value);
            } else {
                paths.setBundleDir(value);
            }
            break;
        }
    }
    if (!paths.ensureDataDirs()) {
        return 1;
    }
    std::printf("Velmora Solitaire: the table is not built yet; see --help.\n  bundle: %s\n  data:   %s\n",
                paths.bundleDir().c_str(), paths.dataDir().c_str());
    return 0;
}
