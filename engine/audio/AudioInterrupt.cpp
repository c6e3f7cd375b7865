/*
 * Passes mute and enabled switches on to a list of targets, and keeps the current values for
 * targets that join later.
 */
#include "engine/audio/AudioInterrupt.h"

#include <algorithm>

namespace engine::audio {

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CDAudioInterruptProtocol* target) {
    if (!target)
        return;
    target->setMute(mute_);
    target->setEnabled(enabled_);
    children_.push_back(target);
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* target) {
    std::erase(children_, target);
}

void CDAudioInterruptTargetGroup::setMute(bool mute) {
    // An unchanged value is not passed on, so a target switched on its own keeps its setting until
    // the group's value changes.
    if (mute == mute_)
        return;
    mute_ = mute;
    for (CDAudioInterruptProtocol* child : children_)
        child->setMute(mute);
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    for (CDAudioInterruptProtocol* child : children_)
        child->setEnabled(enabled);
}

}  // namespace engine::audio
