// The transport and interrupt interfaces of everything that makes sound, and
// CDAudioInterruptTargetGroup, which passes mute and enable switches on to its targets.
// A group does not own its targets: remove a target before destroying it.
#pragma once

#include <vector>

namespace engine::audio {

class CDAudioTransportProtocol {
  public:
    virtual ~CDAudioTransportProtocol() = default;
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;
};

class CDAudioInterruptProtocol {
  public:
    virtual ~CDAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

class CDAudioInterruptTargetGroup : public CDAudioInterruptProtocol {
  public:
    CDAudioInterruptTargetGroup() { children_.reserve(32); }
    // The new target takes the group's current mute and enabled values.
    void addAudioInterruptTarget(CDAudioInterruptProtocol* target);
    void removeAudioInterruptTarget(CDAudioInterruptProtocol* target);
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

  private:
    bool mute_ = false;
    bool enabled_ = true;
    std::vector<CDAudioInterruptProtocol*> children_;
};

}  // namespace engine::audio
