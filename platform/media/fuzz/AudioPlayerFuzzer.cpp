// The table's sound players: a whole sound file of any bytes, held in memory, is decoded through
// libsndfile into a player or refused with an error text.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/media/AudioPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto player = platform::AudioPlayer::fromData(std::span<const std::uint8_t>(data, size), &error);
    if (player) {
        (void)player->duration();
        player->setVolume(0.5f);
    }
    return 0;
}
