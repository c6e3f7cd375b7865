/*
 * Stores proven wins as text lines, reads them back and merges new ones in. A merge reads the old
 * file, adds the boards it lacks and hands the whole list to the writer, which replaces the file.
 * Fields are split at whitespace, so a board or move must contain none to survive the round trip.
 * One bad line rejects the whole file, which stops a merge from rewriting a file it understood
 * only in part.
 */
#include "autoplay/WinnablePool.h"

#include <fstream>
#include <set>
#include <sstream>

bool writePool(const std::filesystem::path& file, const std::string& header,
               const std::vector<WonDeal>& deals) {
    // Written beside the target and renamed over it at the end, so a failed write leaves the old
    // pool in place.
    auto temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << header;
        for (const auto& deal : deals) {
            out << deal.seed << ' ' << deal.score << ' ' << deal.turns << ' ' << deal.seconds << ' '
                << deal.board;
            for (const auto& move : deal.moves)
                out << ' ' << move;
            out << '\n';
        }
        // Buffered output may fail only when flushed, so the stream is tested again before the
        // rename.
        out.flush();
        if (!out)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    return !ec;
}

std::optional<std::vector<WonDeal>> readPool(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read " + file.string();
        return std::nullopt;
    }
    return readPool(in, file.filename().string(), error);
}

std::optional<std::vector<WonDeal>> readPool(std::istream& in, const std::string& name, std::string* error) {
    std::vector<WonDeal> deals;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Comments and blank lines count too, so the number in an error matches the file.
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        WonDeal deal;
        // The leading '-' catches a line without its board, whose first move would otherwise be
        // taken for one.
        if (!(fields >> deal.seed >> deal.score >> deal.turns >> deal.seconds >> deal.board) ||
            deal.board.empty() || deal.board[0] != '-') {
            if (error)
                *error = name + " line " + std::to_string(number) + " is malformed";
            return std::nullopt;
        }
        std::string move;
        while (fields >> move)
            deal.moves.push_back(move);
        if (deal.moves.empty()) {
            if (error)
                *error = name + " line " + std::to_string(number) + " has no moves";
            return std::nullopt;
        }
        deals.push_back(std::move(deal));
    }
    return deals;
}

bool mergePool(const std::filesystem::path& file, const std::string& className, const std::string& run,
               const std::vector<WonDeal>& deals, std::string* error) {
    std::vector<WonDeal> pool;
    std::string runs;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        auto kept = readPool(file, error);
        if (!kept)
            return false;
        pool = std::move(*kept);
        // Opened a second time because readPool drops comment lines, and the earlier runs are
        // named only in the first line.
        std::ifstream in(file, std::ios::binary);
        std::string first;
        std::getline(in, first);
        const std::string mark = "(batch_player: ";
        auto at = first.find(mark);
        // "(batch_player: a; b)" yields "a; b; ", so adding run c gives "a; b; c".
        if (at != std::string::npos && first.size() > at + mark.size() && first.back() == ')')
            runs = first.substr(at + mark.size(), first.size() - at - mark.size() - 1) + "; ";
    }
    std::set<std::string> boards;
    for (const auto& deal : pool)
        boards.insert(deal.board);
    // The set grows as deals are added, so a board repeated within this run is also kept once, in
    // its first form.
    for (const auto& deal : deals)
        if (boards.insert(deal.board).second)
            pool.push_back(deal);
    const std::string header = "# " + className + ": " + std::to_string(pool.size()) +
                               " proven deals (batch_player: " + runs + run + ")\n";
    if (!writePool(file, header, pool)) {
        if (error)
            *error = "cannot write " + file.string();
        return false;
    }
    return true;
}
