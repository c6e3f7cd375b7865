// Helpers of the affector, observer and handler tests, which work on bare particles.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/Vec3.h"

namespace engine::testing {

inline void expectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace engine::testing
