// The application's host program on Linux. For now it only understands its options; the start-up of the
// board controller, the headless snapshots and the desktop window join it as those parts land.
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void printHelp() {
    std::puts(
        "usage: velmora [options]\n"
        "  --help               show this text\n"
        "  --bundle DIR         application resources (default: the build tree's bundle)\n"
        "  --data DIR           user data folder (default: $VELMORA_DATA_DIR or the XDG data home)\n"
        "  --game N             start game number N\n"
        "  --seed N             seed the deal\n"
        "  --snapshot FILE.png  write a PNG snapshot of the table and exit\n"
        "  --script FILE        feed touches from a script");
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printHelp();
            return 0;
        }
    }
    std::puts("Velmora Solitaire: the table is not built yet; see --help.");
    return 0;
}
