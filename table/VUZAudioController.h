// The sound effects of the whole application, played by title. One shared controller; one
// player per title (platform/media), loaded once at start-up so a play request never waits for
// a file; the sounds go to the audio device (opened then) with prepareAll(), which runs by
// itself a frame after the host has shown its first (platform::Launch), or at their first play. Mute silences
// every later request. Main thread only. A missing or undecodable file leaves its title silent.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class AudioPlayer;
}

class VUZAudioController {
  public:
    static VUZAudioController& sharedInstance();
    // Drops every player and the mute setting (tests).
    static void resetShared();

    // Registers the sound file (relative to the bundle folder) under the title, replacing an
    // earlier player of that title. Answers false, registering nothing, when the file is
    // missing, outside the bundle or not a playable sound.
    bool addNewPlayerWithTitle(const std::string& title, const std::string& fileName, float volume);
    // Uploads every player's sound to the audio device, opening it, so no first play waits.
    void prepareAll();
    // Plays the title once unless muted; a title still playing is not restarted.
    void playTitle(const std::string& title);
    void setMute(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }

    bool hasPlayer(const std::string& title) const { return players_.count(title) != 0; }
    float volumeOf(const std::string& title) const;
    bool isPlaying(const std::string& title) const;
    // Told of every title that starts playing (tests record what the table plays).
    void setPlayRecorder(std::function<void(const std::string&)> recorder) {
        recorder_ = std::move(recorder);
    }
    const std::vector<std::string>& titles() const { return titles_; }

    ~VUZAudioController();

  private:
    VUZAudioController();
    void playerFinished(platform::AudioPlayer& player);

    std::map<std::string, std::unique_ptr<platform::AudioPlayer>> players_;
    std::vector<std::string> titles_;
    bool muted_ = false;
    bool preparePending_ = false;
    std::function<void(const std::string&)> recorder_;
    std::shared_ptr<int> token_;
    std::shared_ptr<int> life_;  // held here only: expires with the controller
};
