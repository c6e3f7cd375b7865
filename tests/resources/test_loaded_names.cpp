// The names the code itself asks for resolve in the built bundle: every picture the artwork
// draws by name, and every card face, back and key mark the playing cards load by style.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"

#ifdef VELMORA_HAVE_ARTWORK
#include "artwork/ArtworkCatalog.h"
#endif
#ifdef VELMORA_HAVE_TABLE
#include "table/Card.h"
#include "table/VUZLayer.h"
#endif

namespace fs = std::filesystem;

namespace {

class LoadedNames : public ::testing::Test {
  protected:
    void SetUp() override { platform::Paths::shared().setBundleDir(VELMORA_BUNDLE_DIR); }
    void TearDown() override { platform::Paths::reset(); }
};

#ifdef VELMORA_HAVE_ARTWORK
TEST_F(LoadedNames, EveryPictureTheArtworkDrawsIsInTheBundle) {
    std::set<std::string> asked;
    StyleKitMenu::setImageProvider([&](std::string_view name) {
        asked.emplace(name);
        auto path = platform::Paths::shared().existingResource(name);
        auto img = path ? platform::Image::load(path->string()) : std::nullopt;
        return img ? *img : platform::Image();
    });
    for (const ArtworkEntry& entry : artworkCatalog()) {
        (void)renderArtwork(entry, entry.width, entry.height, 1);
    }
    StyleKitMenu::setImageProvider({});
    EXPECT_FALSE(asked.empty()) << "the artwork draws no picture by name any more";
    for (const auto& name : asked) {
        EXPECT_TRUE(fs::exists(fs::path(VELMORA_BUNDLE_DIR) / name))
            << name << " is drawn but not in the bundle";
    }
}
#endif

#ifdef VELMORA_HAVE_TABLE
TEST_F(LoadedNames, EveryCardStyleFindsItsFacesBackAndKey) {
    ClearImageCache();
    const int before = PlayingCard::cardChoice();
    // Styles 0 and 2 share the plain names; anything above 5 falls back to them too.
    for (int style : {0, 1, 2, 3, 4, 5, 6}) {
        PlayingCard::setCardChoice(style);
        for (int serial = 1; serial <= 53; ++serial) {
            const std::string name = PlayingCard::cardPngForSerialNumber(serial);
            EXPECT_FALSE(GetCGImageNamed(name).isNull()) << "style " << style << ": " << name;
        }
    }
    PlayingCard::setCardChoice(before);
    for (const char* name : {"clean_back.png", "newcardback.png", "key.png"}) {
        EXPECT_FALSE(GetCGImageNamed(name).isNull()) << name;
    }
    ClearImageCache();
}
#endif

}  // namespace
