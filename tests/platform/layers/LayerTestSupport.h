#pragma once
// Shared fixture: a fresh main run loop on a virtual clock at 0 and no open transactions.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/foundation/RunLoop.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"

namespace layertest {

class LayerTest : public ::testing::Test {
  protected:
    LayerTest() { platform::Transaction::reset(); }
    ~LayerTest() override { platform::Transaction::reset(); }

    platform::ScopedVirtualClock clock_;
    platform::RunLoop& loop() { return clock_.loop(); }

    // A layer in a tree (so changes animate implicitly) with the given frame.
    static std::shared_ptr<platform::Layer> layerIn(const std::shared_ptr<platform::Layer>& parent,
                                                    const platform::Rect& frame) {
        auto layer = platform::Layer::make();
        layer->setFrame(frame);
        parent->addSublayer(layer);
        return layer;
    }
};

inline void expectNear(platform::Point actual, platform::Point expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x of (" << actual.x << ", " << actual.y << ")";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y of (" << actual.x << ", " << actual.y << ")";
}

}  // namespace layertest
