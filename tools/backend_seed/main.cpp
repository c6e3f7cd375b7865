// backend_seed: builds the seed of the embedded backend store (backendSeed.plist) from checked-in
// text: the configuration object and the winnable-deal pools the batch player proved.
//   backend_seed [--deals-per-game N] CONFIG.plist POOL_DIR OUTPUT.plist
// CONFIG.plist holds the configuration object's fields. POOL_DIR holds winnableNN.txt files (see
// autoplay/WinnablePool.h); each becomes class "winnableNN" with the gzip-compressed
// board in "gameWin", the goals of its win and the moves that win it. Exit status 1 on any
// unreadable input or a failed write, so the bundle never gets a half seed. --deals-per-game
// keeps the first N deals of each pool (a small seed for tests).
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "autoplay/WinnablePool.h"
#include "platform/foundation/PropertyList.h"

namespace {

constexpr const char* kConfigClass = "com_jqtgames_velmorasolios_config";

// Gzip with a fixed header (no time stamp), so the seed is the same on every build.
platform::PlistValue::Data gzip(const std::string& text) {
    z_stream z{};
    platform::PlistValue::Data out;
    if (deflateInit2(&z, 8, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return out;
    out.resize(deflateBound(&z, text.size()) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(rc == Z_STREAM_END ? z.total_out : 0);
    deflateEnd(&z);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    size_t perGame = 0;  // 0: every deal
    if (argc == 6 && std::string(argv[1]) == "--deals-per-game") {
        char* end = nullptr;
        long n = std::strtol(argv[2], &end, 10);
        if (!argv[2][0] || *end || n < 1) {
            std::fprintf(stderr, "[backend_seed] --deals-per-game wants a positive number\n");
            return 2;
        }
        perGame = static_cast<size_t>(n);
        argv += 2;
        argc -= 2;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: backend_seed [--deals-per-game N] CONFIG.plist POOL_DIR OUTPUT.plist\n");
        return 2;
    }
    std::string error;
    auto config = platform::readPropertyListFile(argv[1], &error);
    if (!config || !config->asDictionary()) {
        std::fprintf(stderr, "[backend_seed] %s: %s\n", argv[1],
                     error.empty() ? "not a dictionary" : error.c_str());
        return 1;
    }
    platform::PlistValue::Dictionary seed;
    seed[kConfigClass] = platform::PlistValue(platform::PlistValue::Array{*config});

    std::error_code ec;
    size_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(argv[2], ec)) {
        // "winnableNN.txt", NN the game number in two digits.
        const std::string name = entry.path().filename().string();
        if (name.size() != 14 || name.compare(0, 8, "winnable") != 0 || name.compare(10, 4, ".txt") != 0 ||
            !std::isdigit(static_cast<unsigned char>(name[8])) ||
            !std::isdigit(static_cast<unsigned char>(name[9])))
            continue;
        const int game = (name[8] - '0') * 10 + (name[9] - '0');
        auto deals = readPool(entry.path(), &error);
        if (!deals) {
            std::fprintf(stderr, "[backend_seed] %s\n", error.c_str());
            return 1;
        }
        if (perGame > 0 && deals->size() > perGame)
            deals->resize(perGame);
        platform::PlistValue::Array objects;
        for (const auto& deal : *deals) {
            std::string moves;
            for (const auto& move : deal.moves)
                moves += (moves.empty() ? "" : " ") + move;
            auto board = gzip(deal.board);
            auto solution = gzip(moves);
            if (board.empty() || solution.empty()) {
                std::fprintf(stderr, "[backend_seed] cannot compress a deal of %s\n", name.c_str());
                return 1;
            }
            objects.push_back(platform::PlistValue::Dictionary{
                {"gameWin", platform::PlistValue(std::move(board))},
                {"gameScore", platform::PlistValue(int64_t(deal.score))},
                {"gameMoves", platform::PlistValue(int64_t(deal.turns))},
                {"gameTime", platform::PlistValue(int64_t(deal.seconds))},
                {"dealSeed", platform::PlistValue(static_cast<int64_t>(deal.seed))},
                {"winMoves", platform::PlistValue(std::move(solution))}});
        }
        total += objects.size();
        seed["winnable" + std::to_string(game)] = platform::PlistValue(std::move(objects));
    }
    if (ec) {
        std::fprintf(stderr, "[backend_seed] cannot list %s: %s\n", argv[2], ec.message().c_str());
        return 1;
    }
    if (!platform::writePropertyListFile(argv[3], platform::PlistValue(std::move(seed)))) {
        std::fprintf(stderr, "[backend_seed] cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("[backend_seed] %zu winnable deals\n", total);
    return 0;
}
