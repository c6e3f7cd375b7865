// The base of the tests that deal games as the batch player deals them: the solitaire rules
// registered and a landscape tablet as the device.
#pragma once

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "rules/SolitaireRules.h"

class DealTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerSolitaireRules();
        auto profile = platform::DeviceProfile::tablet();
        profile.orientation = platform::Orientation::LandscapeLeft;
        platform::DeviceProfile::setCurrent(profile);
    }
    void TearDown() override { platform::DeviceProfile::reset(); }
};
