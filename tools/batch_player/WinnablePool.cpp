/*
 * Stores winnable deals as text and loads them back. writePool fills a ".tmp" sibling and renames
 * it over the target only after every write succeeded, so a failed write leaves the earlier pool
 * as it was. readPool parses line by line and drops the whole result at the first bad line, so a
 * caller does not get part of a pool.
 */
#include "tools/batch_player/WinnablePool.h"

#include <fstream>
#include <sstream>

bool writePool(const std::filesystem::path& file, const std::string& header,
               const std::vector<WonDeal>& deals) {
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
        // Flushing first brings out errors still held back by buffering, such as a full disk.
        // Leaving the block then closes the stream before the rename.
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
    std::vector<WonDeal> deals;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Comment and blank lines count too, so the number in a message matches the line in a text
        // editor.
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        WonDeal deal;
        if (!(fields >> deal.seed >> deal.score >> deal.turns >> deal.seconds >> deal.board) ||
            deal.board.empty() || deal.board[0] != '-') {
            if (error)
                *error = file.filename().string() + " line " + std::to_string(number) + " is malformed";
            return std::nullopt;
        }
        std::string move;
        while (fields >> move)
            deal.moves.push_back(move);
        if (deal.moves.empty()) {
            if (error)
                *error = file.filename().string() + " line " + std::to_string(number) + " has no moves";
            return std::nullopt;
        }
        deals.push_back(std::move(deal));
    }
    return deals;
}
