// Steps the three armature file readers share. Internal to engine/layouts/armature.
#pragma once

#include <string>

#include "engine/core/InputLimits.h"
#include "engine/layouts/armature/ArmatureData.h"
#include "engine/layouts/armature/DataReaderHelper.h"

namespace authoring::reading {

// The process-wide read scale of positions; nothing changes it.
constexpr float kPositionReadScale = 1.0f;
// Keyframe indices and durations stop growing here, so a hostile file cannot overflow them.
constexpr long long kMaxFrames = 1000000000LL;

// A colour channel from a file, in 0..255: tweens and bones multiply and subtract channels as
// ints, which a channel of millions would overflow.
template <typename Number>
int colourChannel(Number value) {
    return engine::clampToField<int>(value, 0, 255);
}
// A keyframe index from a file, within +-kMaxFrames so that differences of two indices fit an int.
template <typename Number>
int frameIndexFromFile(Number value) {
    return engine::clampToField<int>(value, static_cast<int>(-kMaxFrames), static_cast<int>(kMaxFrames));
}

// Adjacent keyframes from the end: an earlier skew more than half a turn away from the later
// one gains or loses a whole turn, so the tween takes the short way.
void fixRotation(MovementBoneData* track);
// Appends a copy of the last keyframe at the track's end.
void appendClosingFrame(MovementBoneData* track);
// The binary and JSON readers' steps for a track's keyframes, by the file's version: a frame read
// is added to its track (the track takes the caller's reference); before version 0.3 frames carry
// no index, so each starts where the track ends and lengthens it. Once all are in, rotations
// before 1.0 are made to take the short way, and before 0.3 a copy of the last frame ends the track.
void addFrameFromFile(MovementBoneData* track, FrameData* frame, const DataInfo& info);
void finishTrackFromFile(MovementBoneData* track, const DataInfo& info);
// Whether a sprite sheet entry names a file under the armature file's folder: absolute paths and
// ".." steps are refused, so outside data cannot load files from elsewhere.
bool isSafeSheetName(const std::string& name);
// Registers a sub-texture unless its pivot came out non-finite (a zero width or height).
bool pivotIsFinite(const TextureData* texture);
// Sprite sheet of one "config_file_path" entry; `checkFiles` is the JSON form's existence and
// particle check.
void loadSpriteSheet(const std::string& entry, const DataInfo& info, bool checkFiles);

}  // namespace authoring::reading
