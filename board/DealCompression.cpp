/*
 * Converts board text to gzip bytes and back. Compression is a single deflate call into a buffer
 * sized up front. Decoding inflates chunk by chunk against a cap, since the final size is unknown,
 * and inflated and plain data then pass the same character check. The encoder reports failure as
 * an empty vector, the decoder as nullopt.
 */
#include "board/DealCompression.h"

#include <zlib.h>

#include "platform/foundation/Assert.h"

std::vector<uint8_t> gzipDeal(const std::string& text, int level) {
    z_stream z{};
    // 15 window bits + 16: a gzip header and trailer.
    if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives the worst case for this stream's settings, so one Z_FINISH call has room
    // for everything.
    std::vector<uint8_t> out(deflateBound(&z, text.size()) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::vector<uint8_t>{};
}

std::optional<std::string> decodeDeal(const std::vector<uint8_t>& data, std::size_t cap) {
    std::string text;
    // Empty or one-byte data takes the plain branch, so empty data decodes to an empty text, not
    // nullopt.
    if (data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
        z_stream z{};
        if (inflateInit2(&z, 15 + 16) != Z_OK)
            return std::nullopt;
        z.next_in = const_cast<Bytef*>(data.data());
        z.avail_in = static_cast<uInt>(data.size());
        char buffer[4096];
        int rc = Z_OK;
        while (rc == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END)
                break;
            text.append(buffer, sizeof buffer - z.avail_out);
            // Checked after each chunk, so the text outgrows the cap by at most one 4096-byte
            // buffer.
            if (text.size() > cap) {
                inflateEnd(&z);
                platform::logLine("board", "a compressed deal inflates past %zu bytes; refused", cap);
                return std::nullopt;
            }
            // A full buffer goes round again, because inflate may still hold output after the
            // input is used up.
            if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0)
                break;  // truncated stream
        }
        inflateEnd(&z);
        if (rc != Z_STREAM_END) {
            platform::logLine("board", "a compressed deal is corrupt; refused");
            return std::nullopt;
        }
    } else {
        if (data.size() > cap)
            return std::nullopt;
        text.assign(data.begin(), data.end());
    }
    for (unsigned char c : text)
        if (c >= 0x7F || (c < 0x20 && c != '\n' && c != '\r' && c != '\t')) {
            platform::logLine("board", "a deal holds bytes that are not board-state text; refused");
            return std::nullopt;
        }
    return text;
}
