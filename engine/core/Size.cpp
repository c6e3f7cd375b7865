/*
 * Provides the shared zero size and a tolerant comparison for sizes whose components carry float
 * rounding differences.
 */
#include "engine/core/Size.h"

#include <cmath>

#include "engine/core/MathBase.h"

namespace engine {

const Size Size::ZERO(0.0f, 0.0f);

bool Size::equals(const Size& other) const {
    return std::fabs(width - other.width) < kFloatEqualTolerance &&
           std::fabs(height - other.height) < kFloatEqualTolerance;
}

}  // namespace engine
