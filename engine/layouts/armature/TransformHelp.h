// Conversions between a bone pose (position, skew, scale) and a matrix, and pose arithmetic.
// Skews in radians. Plain functions without shared scratch state, so any thread may call them.
#pragma once

#include "engine/core/AffineTransform.h"
#include "engine/core/Mat4.h"
#include "engine/layouts/armature/ArmatureData.h"

namespace authoring {

void nodeToMatrix(const BaseData& node, engine::AffineTransform& matrix);
void nodeToMatrix(const BaseData& node, engine::Mat4& matrix);
void matrixToNode(const engine::AffineTransform& matrix, BaseData& node);
void matrixToNode(const engine::Mat4& matrix, BaseData& node);
// Makes a pose given in the parent's space relative to the parent pose.
void transformFromParent(BaseData& node, const BaseData& parentNode);
// Adds (or subtracts) the source's position, skews and scales to the target's.
void nodeConcat(BaseData& target, const BaseData& source);
void nodeSub(BaseData& target, const BaseData& source);

}  // namespace authoring
