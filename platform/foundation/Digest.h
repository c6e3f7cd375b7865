// Message digests the application needs from the OS: MD5 (signatures of stored values, where the stored
// form fixes the algorithm; not for security against a determined attacker). Standard library only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

std::array<uint8_t, 16> md5(const void* data, size_t size);
// 32 lower-case hexadecimal digits, in digest order.
std::string md5Hex(const void* data, size_t size);
inline std::string md5Hex(std::string_view text) {
    return md5Hex(text.data(), text.size());
}

}  // namespace platform
