/*
 * Plays sounds through OpenAL from a growing table of buffers, indexed by sound id, and a fixed
 * table of sources, divided into groups. A sound must be loaded into its buffer before it can be
 * played; playing picks a source from a group in turn, attaches the buffer and returns the source
 * name as the handle. A caller can instead reserve a source as a CDSoundSource object, which the
 * group search then passes over until the object is destroyed. Loader threads and the playing code
 * share the buffer table and the record of attached buffers under bufferMutex_. Such objects may
 * outlive the engine, and their calls then do nothing or return a default.
 */
#include "engine/audio/SoundEngine.h"

#include <algorithm>

#include "engine/audio/AudioNotifications.h"
#include "platform/foundation/Assert.h"
#include "platform/media/OpenALContext.h"

namespace engine::audio {
namespace {

// Kept in a function so that it is initialised at first use, even when set before an engine
// exists. One value serves every engine, and no lock guards it.
float& mixerSampleRate() {
    static float rate = 44100.0f;
    return rate;
}

}  // namespace

void CDSoundEngine::setMixerSampleRate(float rate) {
    mixerSampleRate() = rate;
}

// The buffer table gets its size before initOpenAL(), which makes an OpenAL name for each entry
// already there. The source group comes after, as its size is the number of sources really
// obtained. When no device opens, functioning_ is not set here and the calls that test it return
// early.
CDSoundEngine::CDSoundEngine() : self_(std::make_shared<CDSoundEngine*>(this)) {
    {
        std::lock_guard lock(bufferMutex_);
        buffers_.resize(kCDInitialBuffers);
    }
    if (initOpenAL()) {
        setUpSourceGroups({sourceTotal_});
        functioning_ = true;
        // Gives preMuteGain_ the listener's real starting gain before the first mute.
        if (context_)
            alGetListenerf(AL_GAIN, &preMuteGain_);
        mute_ = false;
        enabled_ = true;
        testGetGain();
    }
}

CDSoundEngine::~CDSoundEngine() {
    self_.reset();  // sources still held elsewhere let go of the engine
    // Loads on other threads write to the buffer table and use the context, so they have to finish
    // before either is taken down.
    waitForAsynchronousLoads();
    stopAllSounds();
    groups_.clear();
    if (context_) {
        for (int i = 0; i < sourceTotal_; ++i) {
            // OpenAL refuses to delete a buffer that is attached to a source. Sources are
            // therefore emptied and deleted first, and the buffers follow.
            alSourcei(sources_[i].sourceId, AL_BUFFER, 0);
            alDeleteSources(1, &sources_[i].sourceId);
            if (ALenum e = alGetError(); e != AL_NO_ERROR)
                lastErrorCode_ = e;
        }
        std::lock_guard lock(bufferMutex_);
        for (BufferInfo& b : buffers_)
            alDeleteBuffers(1, &b.bufferId);
        buffers_.clear();
        // A context should not be current while it is destroyed, and it has to be gone before its
        // device can be closed.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
    }
    if (device_)
        alcCloseDevice(device_);
}

// False means that no device opened. If the device opens but the context fails, the result is
// still true, though no buffer names or sources have been made.
bool CDSoundEngine::initOpenAL() {
    context_ = nullptr;
    // The platform's mixer-rate extension does not exist here; the rate is only remembered.
    (void)mixerSampleRate();
    device_ = platform::openal::openDefaultDevice();
    if (!device_)
        return false;
    context_ = alcCreateContext(device_, nullptr);
    if (context_) {
        alcMakeContextCurrent(context_);
        {
            std::lock_guard lock(bufferMutex_);
            generateBuffers(0, static_cast<int>(buffers_.size()) - 1);
        }
        generateSources();
        alGetError();
    }
    return true;
}

// Asks for sources one at a time up to kCDMaxSources and stops at the first error, since the
// number a device grants is not known beforehand. Entries below sourceTotal_ are usable, and loops
// and index checks elsewhere stop there.
void CDSoundEngine::generateSources() {
    sources_.assign(kCDMaxSources, SourceInfo{});
    sourceTotal_ = 0;
    // OpenAL holds an error until it is read, so a leftover one would look like a failure of the
    // first source.
    alGetError();
    for (int i = 0; i < kCDMaxSources; ++i) {
        alGenSources(1, &sources_[i].sourceId);
        if (alGetError() != AL_NO_ERROR)
            break;
        alSourcei(sources_[i].sourceId, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR)
            break;
        ++sourceTotal_;
    }
}

// Both ends are included, so an empty table gives the range 0 to -1, which returns at once. The
// caller holds bufferMutex_.
void CDSoundEngine::generateBuffers(int startIndex, int endIndex) {
    if (endIndex < startIndex || buffers_.empty())
        return;
    alGetError();
    for (int i = startIndex; i <= endIndex; ++i) {
        alGenBuffers(1, &buffers_[i].bufferId);
        // An entry without a name keeps its place in the table as failed. A later load sees that
        // it is not empty and first tries to give it a new name.
        buffers_[i].bufferState = alGetError() != AL_NO_ERROR ? kCDBufferFailed : kCDBufferEmpty;
    }
}

// The caller holds bufferMutex_. New entries go at the end, so existing sound ids keep their
// meaning: 24 entries and an increment of 8 give names to entries 24 to 31. References into
// buffers_ don't survive the call, as the vector may move.
bool CDSoundEngine::resizeBuffers(int increment) {
    const int oldTotal = static_cast<int>(buffers_.size());
    try {
        buffers_.resize(buffers_.size() + increment);
    } catch (const std::bad_alloc&) {
        return false;
    }
    generateBuffers(oldTotal, oldTotal + increment - 1);
    return true;
}

void CDSoundEngine::testGetGain() {
    if (sourceTotal_ == 0)
        return;  // no context: nothing to test on
    const ALuint s = sources_[0].sourceId;
    // Zero is written first so that a stale 0.7 from earlier can't pass for a working read-back.
    // The exact comparison holds if the driver returns the stored float unchanged.
    alSourcef(s, AL_GAIN, 0.0f);
    alSourcef(s, AL_GAIN, 0.7f);
    float read = 0.0f;
    alGetSourcef(s, AL_GAIN, &read);
    getGainWorks_ = (read == 0.7f);
}

// ---- buffers ----

bool CDSoundEngine::loadBufferFromData(int soundId, const void* data, ALenum format, int32_t size,
                                       int32_t freq) {
    // Held for the whole load, so playSound sees the entry either before or after it and never
    // half changed.
    std::lock_guard lock(bufferMutex_);
    if (soundId < 0 || !functioning_)
        return false;
    if (soundId >= kCDMaxBuffers) {
        platform::logLine("audio", "sound id %d refused: ids stop at %d", soundId, kCDMaxBuffers - 1);
        return false;
    }
    const int total = static_cast<int>(buffers_.size());
    if (soundId >= total) {
        // Grows by whole blocks, just enough to cover the id. With 100 entries and a growth of 50,
        // id 170 needs (170 - 100) / 50 + 1 = 2 blocks, giving 200 entries, while id 100 needs 1.
        const int blocks = (soundId - total) / kCDBufferGrowth + 1;
        if (!resizeBuffers(blocks * kCDBufferGrowth))
            return false;
    }
    // Taken after the growth above, which may have moved the entries.
    BufferInfo& entry = buffers_[soundId];
    if (!data || size < 0 || freq <= 0) {
        // Bad input also makes a sound already held under this id unplayable. The next load with
        // good data replaces the entry and makes it playable again.
        entry.bufferState = kCDBufferFailed;
        return false;
    }
    // OpenAL won't refill a buffer that a source still holds, so reloading stops and detaches
    // those sources first. A sound playing from this id is therefore cut off.
    if (entry.bufferState != kCDBufferEmpty && !unloadBufferLocked(soundId))
        return false;
    BufferInfo& fresh = buffers_[soundId];
    alGetError();
    // OpenAL copies the samples, so the caller may free data as soon as this returns.
    alBufferData(fresh.bufferId, format, data, size, freq);
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ != AL_NO_ERROR) {
        fresh.bufferState = kCDBufferFailed;
        return false;
    }
    // The details are recorded only after the upload succeeded, so a ready entry has a positive
    // frequency that the duration can be divided by.
    fresh.format = format;
    fresh.sizeInBytes = size;
    fresh.frequencyInHertz = freq;
    fresh.bufferState = kCDBufferReady;
    return true;
}

bool CDSoundEngine::unloadBuffer(int soundId) {
    std::lock_guard lock(bufferMutex_);
    return unloadBufferLocked(soundId);
}

// Expects bufferMutex_ to be held. It is separate from unloadBuffer so that loadBufferFromData,
// which already has the lock, can use it.
bool CDSoundEngine::unloadBufferLocked(int soundId) {
    if (soundId < 0 || soundId >= static_cast<int>(buffers_.size()))
        return false;
    BufferInfo& entry = buffers_[soundId];
    for (int i = 0; i < sourceTotal_; ++i) {
        // Finds the users of a buffer by its OpenAL name, relying on attachedBufferId being
        // recorded at each successful play or attach.
        if (sources_[i].attachedBufferId != entry.bufferId)
            continue;
        // A playing or paused source doesn't accept a buffer change, so it has to stop before the
        // detach.
        alSourceStop(sources_[i].sourceId);
        lastErrorCode_ = alGetError();
        alSourcei(sources_[i].sourceId, AL_BUFFER, 0);
        lastErrorCode_ = alGetError();
        // Cleared only when the detach worked. A source that still holds the buffer makes the
        // deletion below fail, and the entry is then marked as failed.
        if (lastErrorCode_ == AL_NO_ERROR)
            sources_[i].attachedBufferId = 0;
    }
    alDeleteBuffers(1, &entry.bufferId);
    if ((lastErrorCode_ = alGetError()) != AL_NO_ERROR) {
        entry.bufferState = kCDBufferFailed;
        return false;
    }
    // A new name is made at once, so the entry can be loaded again without further setup. A name
    // fetched earlier through bufferIdForSound should not be used after this.
    alGenBuffers(1, &entry.bufferId);
    if ((lastErrorCode_ = alGetError()) != AL_NO_ERROR) {
        entry.bufferState = kCDBufferFailed;
        return false;
    }
    entry.bufferState = kCDBufferEmpty;
    entry.format = 0;
    entry.sizeInBytes = 0;
    entry.frequencyInHertz = 0;
    return true;
}

// True only for loaded sounds; ids out of range, empty entries and failed ones give false.
bool CDSoundEngine::validateBufferId(int soundId) const {
    std::lock_guard lock(bufferMutex_);
    return soundId >= 0 && soundId < static_cast<int>(buffers_.size()) &&
           buffers_[soundId].bufferState == kCDBufferReady;
}

float CDSoundEngine::bufferDurationInSeconds(int soundId) const {
    std::lock_guard lock(bufferMutex_);
    if (soundId < 0 || soundId >= static_cast<int>(buffers_.size()) ||
        buffers_[soundId].bufferState != kCDBufferReady)
        return -1.0f;
    const BufferInfo& b = buffers_[soundId];
    // The factor is one over the bytes per sample frame: 1 for 8-bit mono, 2 for 16-bit mono or
    // 8-bit stereo, 4 for 16-bit stereo. So 176400 bytes of 16-bit stereo at 44100 Hz give 0.25 *
    // 4 = 1 second. Another format leaves 0 and so a duration of 0, while a sound that isn't ready
    // gives -1.
    float factor = 0.0f;
    switch (b.format) {
        case AL_FORMAT_MONO8:
            factor = 1.0f;
            break;
        case AL_FORMAT_MONO16:
        case AL_FORMAT_STEREO8:
            factor = 0.5f;
            break;
        case AL_FORMAT_STEREO16:
            factor = 0.25f;
            break;
        default:
            break;
    }
    return factor * (static_cast<float>(b.sizeInBytes) / static_cast<float>(b.frequencyInHertz));
}

int32_t CDSoundEngine::bufferSizeInBytes(int soundId) const {
    std::lock_guard lock(bufferMutex_);
    if (soundId < 0 || soundId >= static_cast<int>(buffers_.size()) ||
        buffers_[soundId].bufferState != kCDBufferReady)
        return -1;
    return buffers_[soundId].sizeInBytes;
}

int32_t CDSoundEngine::bufferFrequencyInHertz(int soundId) const {
    std::lock_guard lock(bufferMutex_);
    if (soundId < 0 || soundId >= static_cast<int>(buffers_.size()) ||
        buffers_[soundId].bufferState != kCDBufferReady)
        return -1;
    return buffers_[soundId].frequencyInHertz;
}

int32_t CDSoundEngine::bufferTotal() const {
    std::lock_guard lock(bufferMutex_);
    return static_cast<int32_t>(buffers_.size());
}

// Doesn't look at the entry's state, so an empty or failed entry still gives its name. An id out
// of range gives 0, which OpenAL takes as no buffer.
ALuint CDSoundEngine::bufferIdForSound(int soundId) const {
    std::lock_guard lock(bufferMutex_);
    if (soundId < 0 || soundId >= static_cast<int>(buffers_.size()))
        return 0;
    return buffers_[soundId].bufferId;
}

// ---- groups ----

void CDSoundEngine::defineSourceGroups(const std::vector<engine::Value>& sizes) {
    std::vector<int32_t> ints;
    ints.reserve(sizes.size());
    for (const engine::Value& v : sizes) {
        switch (v.getType()) {
            case engine::Value::Type::BYTE:
            case engine::Value::Type::INTEGER:
            case engine::Value::Type::UNSIGNED:
            case engine::Value::Type::FLOAT:
            case engine::Value::Type::DOUBLE:
            case engine::Value::Type::BOOLEAN:
                ints.push_back(v.asInt());
                break;
            default:
                // A value that isn't a number becomes a group of size 0 and is not skipped, so
                // later groups keep their numbers: 8, a text, 4 gives groups 0, 1 and 2 with sizes
                // 8, 0 and 4.
                ints.push_back(0);
                break;
        }
    }
    redefineSourceGroups(std::move(ints));
}

void CDSoundEngine::defineSourceGroups(const int32_t* sizes, uint64_t total) {
    // Null with a total of 0 is accepted and leaves no groups, after which playSound refuses every
    // group id.
    if (!sizes && total > 0)
        return;
    redefineSourceGroups(std::vector<int32_t>(sizes, sizes + total));
}

// Sounds are stopped while the old groups still exist, so none plays on under a new division.
// Settings made on the old groups are lost and have to be made again.
void CDSoundEngine::redefineSourceGroups(std::vector<int32_t> sizes) {
    if (!groups_.empty()) {
        stopAllSounds();
        groups_.clear();
    }
    setUpSourceGroups(sizes);
}

void CDSoundEngine::setUpSourceGroups(const std::vector<int32_t>& sizes) {
    // Sizes are clipped so that no group reaches past the generated sources; a negative size
    // would otherwise hand out status lists that index outside the source table.
    groups_.assign(sizes.size(), SourceGroup{});
    int base = 0;
    for (size_t g = 0; g < sizes.size(); ++g) {
        // With 32 sources, the sizes 20, 20 and -3 become 20, 12 and 0. base never passes
        // sourceTotal_, so the upper limit given to clamp is not below 0.
        const int size = std::clamp(sizes[g], 0, sourceTotal_ - base);
        SourceGroup& group = groups_[g];
        group.totalSources = size;
        group.sourceStatuses.resize(size);
        // A status packs the source index in the upper bits and a lock flag in bit 0. Source 5 is
        // stored as 10 when free and 11 when locked, and groups start unlocked.
        for (int j = 0; j < size; ++j)
            group.sourceStatuses[j] = (base + j) << 1;
        base += size;
    }
}

bool CDSoundEngine::validGroup(int sourceGroupId) const {
    return sourceGroupId >= 0 && static_cast<size_t>(sourceGroupId) < groups_.size();
}

std::vector<int32_t> CDSoundEngine::sourceGroupStatuses(int sourceGroupId) const {
    return validGroup(sourceGroupId) ? groups_[sourceGroupId].sourceStatuses : std::vector<int32_t>{};
}

ALuint CDSoundEngine::sourceIdAt(int sourceIndex) const {
    return sourceIndex >= 0 && sourceIndex < sourceTotal_ ? sources_[sourceIndex].sourceId : 0;
}

// Ranges of groups don't overlap, so the first match is the only one. A source that no group
// covers has no status, and the call then changes nothing.
void CDSoundEngine::lockSource(int sourceIndex, bool lock) {
    for (SourceGroup& group : groups_) {
        for (int32_t& status : group.sourceStatuses) {
            if ((status >> 1) == sourceIndex) {
                status = lock ? (status | 1) : (status & ~1);
                return;
            }
        }
    }
}

// Searches the group in rotation and returns an index into sources_. With 4 sources and startIndex
// 2 it tries 2, 3, 0 and 1. The pick is not marked as taken; a caller that wants to keep it has to
// call lockSource.
int CDSoundEngine::getSourceIndexForSourceGroup(int sourceGroupId) {
    if (!validGroup(sourceGroupId))
        return static_cast<int>(kCDNoFreeSource);
    SourceGroup& group = groups_[sourceGroupId];
    if (group.totalSources == 0)
        return static_cast<int>(kCDNoFreeSource);
    group.currentIndex = group.startIndex;
    do {
        const int32_t status = group.sourceStatuses[group.currentIndex];
        if ((status & 1) == 0) {
            const int sourceIndex = status >> 1;
            bool take = true;
            // Without this flag a source that is still playing is taken and its sound cut off by
            // the new one. With it, playing sources are passed over, so a full group gives no
            // source; paused ones can still be taken.
            if (group.nonInterruptible) {
                ALint state = 0;
                alGetSourcei(sources_[sourceIndex].sourceId, AL_SOURCE_STATE, &state);
                take = state != AL_PLAYING;
            }
            if (take) {
                // The next search starts after this source, which spreads sounds over the group
                // and leaves the most recent ones playing longest. A search that finds nothing
                // leaves startIndex where it was.
                group.startIndex = (group.currentIndex + 1) % group.totalSources;
                return sourceIndex;
            }
        }
        group.currentIndex = (group.currentIndex + 1) % group.totalSources;
    } while (group.currentIndex != group.startIndex);
    return static_cast<int>(kCDNoFreeSource);
}

// Takes effect at the next search; sounds already playing are left alone.
void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool nonInterruptible) {
    if (validGroup(sourceGroupId))
        groups_[sourceGroupId].nonInterruptible = nonInterruptible;
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (!validGroup(sourceGroupId))
        return;
    groups_[sourceGroupId].enabled = enabled;
    if (enabled)
        stopSourceGroup(sourceGroupId);
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    return validGroup(sourceGroupId) && groups_[sourceGroupId].enabled;
}

// ---- playing ----

bool CDSoundEngine::stopSourceBeforeAttach(ALuint sourceId) {
    // A paused source must be stopped too: OpenAL refuses a new buffer on a paused source, the
    // old sound would resume, and its buffer could never be unloaded.
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING || state == AL_PAUSED)
        alSourceStop(sourceId);
    return true;
}

// Two results mean that nothing plays: kCDPlayRefused when the request isn't accepted, as for a
// sound that isn't loaded, and kCDNoFreeSource when no source can be had or OpenAL fails to start
// it.
uint32_t CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain,
                                  bool loop) {
    if (!enabled_ || !functioning_)
        return kCDPlayRefused;
    if (!validGroup(sourceGroupId) || groups_[sourceGroupId].enabled)
        return kCDPlayRefused;
    {
        // Held from the look-up to the attachment: a loader thread unloading or reloading the
        // buffer meanwhile reads and writes the sources' attached buffers under the same lock.
        std::lock_guard lock(bufferMutex_);
        if (soundId < 0 || soundId >= static_cast<int>(buffers_.size()) ||
            buffers_[soundId].bufferState != kCDBufferReady)
            return kCDPlayRefused;
        const ALuint bufferId = buffers_[soundId].bufferId;
        const int sourceIndex = getSourceIndexForSourceGroup(sourceGroupId);
        if (sourceIndex == static_cast<int>(kCDNoFreeSource))
            return kCDNoFreeSource;

        const ALuint source = sources_[sourceIndex].sourceId;
        alGetError();
        stopSourceBeforeAttach(source);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(bufferId));
        alSourcef(source, AL_PITCH, pitch);
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcef(source, AL_GAIN, gain);
        // Pan is the source's x position, with y and z at 0. OpenAL places only mono buffers in
        // space, so a stereo sound is not moved by it.
        alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f);
        // Discards errors from the settings above, for instance a pitch out of range, so that
        // lastErrorCode_ tells only whether the start itself worked.
        alGetError();
        alSourcePlay(source);
        lastErrorCode_ = alGetError();
        if (lastErrorCode_ == AL_NO_ERROR) {
            // unloadBufferLocked searches this field to find the sources it must stop before it
            // can delete the buffer.
            sources_[sourceIndex].attachedBufferId = bufferId;
            return source;
        }
    }
    // The lock has been released by now, so a receiver of the notification can call back into the
    // engine without waiting on it.
    if (!alcGetCurrentContext())
        AudioNotifications::post(kCDN_BadAlContext);
    return kCDNoFreeSource;
}

// The handle names a source, not one playing of a sound. After that source is reused, an old
// handle stops whatever plays on it now.
void CDSoundEngine::stopSound(uint32_t handle) {
    if (!functioning_)
        return;
    alSourceStop(handle);
    // Reading the error drops it. A handle that names no source, such as a refused play's result,
    // is thus ignored and can't upset a later check.
    alGetError();
}

void CDSoundEngine::pauseSound(uint32_t handle) {
    if (!functioning_)
        return;
    alSourcePause(handle);
    alGetError();
}

void CDSoundEngine::resumeSound(uint32_t handle) {
    if (!functioning_)
        return;
    ALint state = 0;
    alGetSourcei(handle, AL_SOURCE_STATE, &state);
    // Playing is limited to paused sources, because alSourcePlay would restart a playing one from
    // its beginning and bring back one that was stopped.
    if (state == AL_PAUSED)
        alSourcePlay(handle);
    alGetError();
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!functioning_ || !validGroup(sourceGroupId))
        return;
    for (int32_t status : groups_[sourceGroupId].sourceStatuses)
        alSourceStop(sources_[status >> 1].sourceId);
    alGetError();
}

// Walks the source table and not the groups, so sources left outside every group are stopped too.
void CDSoundEngine::stopAllSounds() {
    for (int i = 0; i < sourceTotal_; ++i)
        alSourceStop(sources_[i].sourceId);
    alGetError();
}

void CDSoundEngine::pauseAllSounds() {
    for (int i = 0; i < sourceTotal_; ++i)
        pauseSound(sources_[i].sourceId);
    alGetError();
}

void CDSoundEngine::resumeAllSounds() {
    for (int i = 0; i < sourceTotal_; ++i)
        resumeSound(sources_[i].sourceId);
    alGetError();
}

// ---- sound sources ----

std::unique_ptr<CDSoundSource> CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!functioning_)
        return nullptr;
    const int sourceIndex = getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(kCDNoFreeSource))
        return nullptr;
    auto source = std::make_unique<CDSoundSource>(sources_[sourceIndex].sourceId, sourceIndex, this);
    // From here the group search passes over this source, so playSound can't take it from the
    // caller. The object has to exist first, because its destructor is what removes the lock.
    lockSource(sourceIndex, true);
    if (!soundSourceAttachToBuffer(*source, soundId))
        return nullptr;  // its destructor unlocks
    // An OpenAL source keeps its settings from one sound to the next, so those of an earlier
    // playSound have to be reset.
    source->setPitch(1.0f);
    source->setPan(0.0f);
    source->setGain(1.0f);
    source->setLooping(false);
    return source;
}

// An id out of range leaves the source untouched. Past that check the source is stopped before the
// attempt, so even a refused attachment silences it, while soundId_ keeps its old value.
bool CDSoundEngine::soundSourceAttachToBuffer(CDSoundSource& source, int soundId) {
    std::lock_guard lock(bufferMutex_);  // as in playSound
    if (soundId < 0 || soundId >= static_cast<int>(buffers_.size()))
        return false;
    const ALuint bufferId = buffers_[soundId].bufferId;
    stopSourceBeforeAttach(source.sourceId_);
    alGetError();
    alSourcei(source.sourceId_, AL_BUFFER, static_cast<ALint>(bufferId));
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ != AL_NO_ERROR)
        return false;
    sources_[source.sourceIndex_].attachedBufferId = bufferId;
    source.soundId_ = soundId;
    return true;
}

// Gives the source back to its group without stopping it. A sound still playing goes on until it
// ends or the source is used again.
void CDSoundEngine::soundSourcePreRelease(CDSoundSource& source) {
    lockSource(source.sourceIndex_, false);
}

// ---- master gain, mute, enable ----

float CDSoundEngine::masterGain() const {
    // The listener stands at 0 while muted, so the gain to be restored is reported in its place.
    if (mute_)
        return preMuteGain_;
    float gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void CDSoundEngine::setMasterGain(float gain) {
    if (mute_)
        preMuteGain_ = gain;
    else
        alListenerf(AL_GAIN, gain);
}

// Repeating the current state returns early. Otherwise a second mute would save the 0 set by the
// first, and unmuting would stay silent.
void CDSoundEngine::setMute(bool mute) {
    if (mute == mute_)
        return;
    if (mute) {
        alGetListenerf(AL_GAIN, &preMuteGain_);
        alListenerf(AL_GAIN, 0.0f);
        mute_ = true;
    } else {
        mute_ = false;
        alListenerf(AL_GAIN, preMuteGain_);
    }
}

// Disabling stops the sounds, and playSound then refuses new ones. Enabling again restarts
// nothing.
void CDSoundEngine::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (!enabled)
        stopAllSounds();
}

// ---- CDSoundSource ----

CDSoundSource::CDSoundSource(ALuint sourceId, int sourceIndex, CDSoundEngine* engine)
    : sourceId_(sourceId), sourceIndex_(sourceIndex) {
    // The source keeps a weak reference to the engine's self_, not the engine's address, and so
    // can tell when the engine is gone.
    if (engine)
        engine_ = engine->self_;
    alGetSourcef(sourceId_, AL_GAIN, &preMuteGain_);
    lastError_ = alGetError();
}

CDSoundSource::~CDSoundSource() {
    if (CDSoundEngine* owner = engine())
        owner->soundSourcePreRelease(*this);
}

// Gives null once the engine's destructor has reset self_. The methods below ask this first,
// because sourceId_ then names a deleted source. The pointer doesn't keep the engine alive, so it
// is for immediate use.
CDSoundEngine* CDSoundSource::engine() const {
    auto held = engine_.lock();
    return held ? *held : nullptr;
}

bool CDSoundSource::play() {
    if (!engine())
        return false;
    if (!enabled_)
        return false;
    alGetError();
    alSourcePlay(sourceId_);
    lastError_ = alGetError();
    if (lastError_ == AL_NO_ERROR)
        return true;
    if (!alcGetCurrentContext())
        AudioNotifications::post(kCDN_BadAlContext);
    return false;
}

bool CDSoundSource::stop() {
    if (!engine())
        return false;
    alSourceStop(sourceId_);
    return (lastError_ = alGetError()) == AL_NO_ERROR;
}

bool CDSoundSource::pause() {
    if (!engine())
        return false;
    alSourcePause(sourceId_);
    return (lastError_ = alGetError()) == AL_NO_ERROR;
}

bool CDSoundSource::rewind() {
    if (!engine())
        return false;
    alSourceRewind(sourceId_);
    return (lastError_ = alGetError()) == AL_NO_ERROR;
}

// setGain writes to OpenAL only while mute_ is false. The 0 is therefore set before the flag goes
// up, and the old gain is restored after it comes down; in the other order both would merely
// change preMuteGain_.
void CDSoundSource::setMute(bool mute) {
    if (mute == mute_)
        return;
    if (mute) {
        preMuteGain_ = gain();
        setGain(0.0f);
        mute_ = true;
    } else {
        mute_ = false;
        setGain(preMuteGain_);
    }
}

// Disabling stops the sound and makes play() return false. Enabling again doesn't start it; that
// takes another play().
void CDSoundSource::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (!enabled)
        stop();
}

// Swaps the sound and keeps gain, pitch, pan and looping. The source is stopped by the swap, so
// the new sound needs play().
bool CDSoundSource::setSoundId(int soundId) {
    CDSoundEngine* owner = engine();
    return owner != nullptr && owner->soundSourceAttachToBuffer(*this, soundId);
}

float CDSoundSource::durationInSeconds() const {
    CDSoundEngine* owner = engine();
    return owner != nullptr ? owner->bufferDurationInSeconds(soundId_) : -1.0f;
}

float CDSoundSource::gain() const {
    // Comes before the engine check, so a muted source still reports its stored gain after the
    // engine has gone.
    if (mute_)
        return preMuteGain_;
    if (!engine())
        return 0.0f;
    float v = 0.0f;
    alGetSourcef(sourceId_, AL_GAIN, &v);
    lastError_ = alGetError();
    return v;
}

void CDSoundSource::setGain(float gain) {
    // While muted the new gain is only remembered; setMute(false) applies it.
    if (mute_) {
        preMuteGain_ = gain;
        return;
    }
    if (!engine())
        return;
    alSourcef(sourceId_, AL_GAIN, gain);
    lastError_ = alGetError();
}

float CDSoundSource::pitch() const {
    if (!engine())
        return 0.0f;
    float v = 0.0f;
    alGetSourcef(sourceId_, AL_PITCH, &v);
    lastError_ = alGetError();
    return v;
}

void CDSoundSource::setPitch(float pitch) {
    if (!engine())
        return;
    alSourcef(sourceId_, AL_PITCH, pitch);
    lastError_ = alGetError();
}

float CDSoundSource::pan() const {
    if (!engine())
        return 0.0f;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(sourceId_, AL_POSITION, &x, &y, &z);
    lastError_ = alGetError();
    // setPan writes the pan to x and 0 to the other two, so x alone gives it back.
    return x;
}

void CDSoundSource::setPan(float pan) {
    if (!engine())
        return;
    alSource3f(sourceId_, AL_POSITION, pan, 0.0f, 0.0f);
    lastError_ = alGetError();
}

bool CDSoundSource::looping() const {
    if (!engine())
        return false;
    ALint v = 0;
    alGetSourcei(sourceId_, AL_LOOPING, &v);
    lastError_ = alGetError();
    return v == AL_TRUE;
}

void CDSoundSource::setLooping(bool looping) {
    if (!engine())
        return;
    alSourcei(sourceId_, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    lastError_ = alGetError();
}

bool CDSoundSource::isPlaying() const {
    if (!engine())
        return false;
    ALint state = 0;
    alGetSourcei(sourceId_, AL_SOURCE_STATE, &state);
    lastError_ = alGetError();
    // A paused source counts as not playing.
    return state == AL_PLAYING;
}

}  // namespace engine::audio
