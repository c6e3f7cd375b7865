// Every solitaire game of the game table starts, deals and draws its table once without a
// picture or sound it asks for being missing from the built bundle (a missing one is logged).
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Paths.h"
#include "platform/layers/Compositor.h"
#include "table/VUZLayer.h"
#include "tests/rules/RulesFixture.h"

namespace {

class GamesLoad : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        platform::Paths::shared().setBundleDir(VELMORA_BUNDLE_DIR);
        ClearImageCache();
    }
    void TearDown() override {
        ClearImageCache();
        platform::Paths::reset();
        RulesTest::TearDown();
    }
};

TEST_F(GamesLoad, EverySolitaireGameStartsAndDrawsWithoutAMissingResource) {
    ASSERT_EQ(solitaireGames().size(), 75u);
    for (const auto& info : solitaireGames()) {
        SCOPED_TRACE(info.className);
        ::testing::internal::CaptureStderr();
        auto game = start(info.className, 100 + static_cast<std::uint64_t>(info.number));
        platform::Image drawn;
        if (game) {
            land();
            drawn = platform::Compositor::renderImage(*root, {1024, 768}, 1, 0);
        }
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(game);
        EXPECT_FALSE(drawn.isNull());
        EXPECT_EQ(log.find("Couldn't find"), std::string::npos) << log;
        EXPECT_EQ(log.find("stays silent"), std::string::npos) << log;
        if (table)
            table->removeFromSuperlayer();
    }
}

}  // namespace
