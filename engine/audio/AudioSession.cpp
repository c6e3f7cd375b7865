/*
 * Holds the session state in one static object, decides whether an activation is refused, and
 * forwards interruptions to the delegate if one is set.
 */
#include "engine/audio/AudioSession.h"

namespace engine::audio {

AudioSession& AudioSession::shared() {
    static AudioSession session;
    return session;
}

void AudioSession::resetShared() {
    shared() = AudioSession();
}

bool AudioSession::setCategory(const std::string& category) {
    category_ = category;
    return true;
}

bool AudioSession::setActive(bool active) {
    if (active) {
        ++activationAttempts_;
        // A count of 2 fails two activations and lets the third through; -1 is never decremented.
        // A refusal leaves active_ as it was.
        if (refusedActivations_ != 0) {
            if (refusedActivations_ > 0) {
                --refusedActivations_;
            }
            return false;
        }
    }
    active_ = active;
    return true;
}

void AudioSession::fireBeginInterruption() {
    if (delegate_ != nullptr) {
        delegate_->beginInterruption();
    }
}

void AudioSession::fireEndInterruption() {
    if (delegate_ != nullptr) {
        delegate_->endInterruption();
    }
}

}  // namespace engine::audio
