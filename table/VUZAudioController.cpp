#include "table/VUZAudioController.h"

#include <span>

#include "platform/foundation/Assert.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Launch.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/AudioPlayer.h"

namespace {
// Seconds after the table's first frame is shown: a display-link interval, so the audio device
// opens after the engine's start on the first tick and the menus' pictures put to loading there.
constexpr double kPrepareDelay = 1.0 / 60;

std::unique_ptr<VUZAudioController>& sharedSlot() {
    static std::unique_ptr<VUZAudioController> shared;
    return shared;
}
}  // namespace

VUZAudioController::VUZAudioController()
    : token_(std::make_shared<int>(0)), life_(std::make_shared<int>(0)) {}
VUZAudioController::~VUZAudioController() = default;

VUZAudioController& VUZAudioController::sharedInstance() {
    auto& slot = sharedSlot();
    if (!slot)
        slot.reset(new VUZAudioController());
    return *slot;
}

void VUZAudioController::resetShared() {
    sharedSlot().reset();
}

bool VUZAudioController::addNewPlayerWithTitle(const std::string& title, const std::string& fileName,
                                               float volume) {
    // Sounds are generated resources: a missing or unplayable one stays silent, logged once.
    auto refuse = [&](const char* why) {
        platform::logLine("table", "sound '%s' (%s) stays silent: %s", platform::printableName(title).c_str(),
                          platform::printableName(fileName).c_str(), why);
        return false;
    };
    auto path = platform::Paths::shared().resource(fileName);
    if (!path)
        return refuse("not a file name inside the bundle");
    auto bytes = platform::readFile(*path);
    if (!bytes)
        return refuse("missing");
    std::string error;
    auto player = platform::AudioPlayer::fromData(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), &error);
    if (!player)
        return refuse(error.c_str());
    player->setVolume(volume);
    player->setFinishedCallback([this](platform::AudioPlayer& p, bool) { playerFinished(p); });
    players_[title] = std::move(player);
    // Opening the audio device (its mixer and buffers) waits until a frame after the table's
    // first is shown; a sound played before then opens it itself.
    if (!preparePending_) {
        preparePending_ = true;
        // life_, held here only, tells whether this controller still is when the time comes.
        std::weak_ptr<int> alive = life_;
        platform::Launch::afterFirstFrame(kPrepareDelay, [this, alive] {
            if (!alive.expired())
                prepareAll();
        });
    }
    return true;
}

void VUZAudioController::prepareAll() {
    preparePending_ = false;
    if (!players_.empty())
        platform::Launch::noteStep("sound");
    for (auto& [title, player] : players_)
        player->prepare();
}

float VUZAudioController::volumeOf(const std::string& title) const {
    auto it = players_.find(title);
    return it == players_.end() ? 0.0f : it->second->volume();
}

bool VUZAudioController::isPlaying(const std::string& title) const {
    auto it = players_.find(title);
    return it != players_.end() && it->second->isPlaying();
}

void VUZAudioController::playTitle(const std::string& title) {
    if (muted_ || players_.empty())
        return;
    auto it = players_.find(title);
    if (it == players_.end())
        return;
    auto& player = *it->second;
    if (player.isPlaying())
        return;
    if (!player.play())
        return;
    if (recorder_)
        recorder_(title);
    // Look for the end once the sound should be over, so the player is prepared again.
    std::weak_ptr<int> alive = token_;
    platform::RunLoop::main().perform(token_, "pollPlayers", title, player.duration() + 0.05, [alive] {
        if (!alive.expired())
            platform::AudioPlayer::pollPlayers();
    });
}

void VUZAudioController::playerFinished(platform::AudioPlayer& player) {
    titles_.clear();
    player.prepare();
}
