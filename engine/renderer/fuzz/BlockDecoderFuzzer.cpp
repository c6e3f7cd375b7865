// The software block decoders on arbitrary blocks: the first 5 bytes choose the decoder, mode and
// a small size; the rest are the blocks, padded to what the decoder reads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/renderer/TextureDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    const int which = data[0] % 4;
    const int mode = (data[1] % 3) * 2 + 1;  // 1, 3 or 5
    const std::uint32_t width = 1 + (data[2] | (data[3] & 1) << 8) % 96;
    const std::uint32_t height = 1 + data[4] % 96;
    std::vector<unsigned char> blocks(data + 5, data + size);
    std::uint64_t need = 0;
    switch (which) {
        case 0:
            need = engine::etc1InputSize(width, height);
            break;
        case 1:
        case 2:
            need = engine::blockInputSize(width, height, mode);
            break;
        default:
            need = engine::pvrtcInputSize(width, height, data[1] & 1);
            break;
    }
    blocks.resize(need, 0);
    std::vector<unsigned char> out(std::size_t(width) * height * 4, 0);
    switch (which) {
        case 0:
            engine::decodeEtc1Image(blocks.data(), out.data(), width, height, 3 - (data[1] & 1), width * 3);
            break;
        case 1:
            engine::decodeS3tc(blocks.data(), out.data(), width, height, mode);
            break;
        case 2:
            engine::decodeAtitc(blocks.data(), out.data(), width, height, mode);
            break;
        default:
            engine::decompressPvrtc(blocks.data(), width, height, out.data(), data[1] & 1);
            break;
    }
    return 0;
}
