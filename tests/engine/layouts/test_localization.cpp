// Language tables: lookups before and after a binary language file is loaded.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/layouts/LanguageFile_generated.h"
#include "engine/layouts/LocalizationManager.h"

namespace {

using authoring::BinLocalizationManager;

std::vector<uint8_t> languageFile(const std::vector<std::pair<std::string, std::string>>& entries) {
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::Offset<authoring::LanguageEntry>> offsets;
    for (const auto& [key, text] : entries) {
        offsets.push_back(authoring::CreateLanguageEntryDirect(builder, key.c_str(), text.c_str()));
    }
    builder.Finish(authoring::CreateLanguageFileDirect(builder, &offsets));
    return std::vector<uint8_t>(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

TEST(Localization, LookupsAnswerKeysUntilAFileIsLoadedAndTheLaterEntryWins) {
    BinLocalizationManager* manager = BinLocalizationManager::getInstance();
    EXPECT_EQ(authoring::LocalizationHelper::getCurrentManager(), manager);
    EXPECT_FALSE(manager->initLanguageData("no-such-language.bin"));
    EXPECT_EQ(manager->getLocalizationString("Play"), "Play");
    EXPECT_EQ(manager->getLocalizationString(""), "");

    const std::vector<uint8_t> file =
        languageFile({{"Play", "Jouer"}, {"", "ignored"}, {"Play", "Jouer !"}, {"Quit", ""}});
    ASSERT_TRUE(manager->initLanguageData(file.data(), file.size()));
    EXPECT_EQ(manager->getLocalizationString("Play"), "Jouer !");
    EXPECT_EQ(manager->getLocalizationString("Quit"), "");
    EXPECT_EQ(manager->getLocalizationString(""), "");
    EXPECT_EQ(manager->getLocalizationString("Other"), "Other");

    // A file without entries, or a damaged one, empties the table.
    const std::vector<uint8_t> empty = languageFile({});
    EXPECT_FALSE(manager->initLanguageData(empty.data(), empty.size()));
    EXPECT_EQ(manager->getLocalizationString("Play"), "Play");
    ASSERT_TRUE(manager->initLanguageData(file.data(), file.size()));
    std::vector<uint8_t> damaged = file;
    damaged.resize(damaged.size() / 2);
    EXPECT_FALSE(manager->initLanguageData(damaged.data(), damaged.size()));
    EXPECT_EQ(manager->getLocalizationString("Play"), "Play");
}

// Entries that share one long text copy it each: the copies are charged against what the file's
// size allows (1 MB and eight times its bytes), so a file whose copies pass that loads nothing.
// 1,000 keys of one 60 KB text (an 88 KB file) kept 60 MB against a flat 64 MB; 2,000 of 64 KB
// pass any allowance; a few keys sharing a text, or many texts of their own, still load.
TEST(Localization, SharedTextsAreChargedForEveryCopyInProportionToTheFile) {
    const struct {
        const char* name;
        int keys;
        size_t sharedText;  // 0: each key has a short text of its own
        bool loads;
    } cases[] = {
        {"1,000 keys of one 60 KB text", 1000, 60 * 1024, false},
        {"2,000 keys of one 64 KB text", 2000, 64 * 1024, false},
        {"3 keys of one 60 KB text", 3, 60 * 1024, true},
        {"20,000 keys of their own texts", 20000, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flatbuffers::FlatBufferBuilder builder;
        flatbuffers::Offset<flatbuffers::String> shared;
        if (c.sharedText > 0)
            shared = builder.CreateString(std::string(c.sharedText, 'x'));
        std::vector<flatbuffers::Offset<authoring::LanguageEntry>> offsets;
        for (int i = 0; i < c.keys; ++i) {
            const auto key = builder.CreateString("key " + std::to_string(i));
            const auto text =
                c.sharedText > 0 ? shared : builder.CreateString("text of " + std::to_string(i));
            offsets.push_back(authoring::CreateLanguageEntry(builder, key, text));
        }
        builder.Finish(authoring::CreateLanguageFileDirect(builder, &offsets));
        const size_t size = builder.GetSize();
        BinLocalizationManager* manager = BinLocalizationManager::getInstance();
        ::testing::internal::CaptureStdout();
        const bool loaded = manager->initLanguageData(builder.GetBufferPointer(), size);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(loaded, c.loads) << size << " bytes";
        if (c.loads) {
            EXPECT_EQ(log, "");
            EXPECT_NE(manager->getLocalizationString("key 2"), "key 2");
        } else {
            EXPECT_EQ(log, "BinLocalizationManager: language file refused: byte count over " +
                               std::to_string((1u << 20) + 8 * size) + "\n");
            EXPECT_TRUE(manager->getLocalizationString("key 2") == "key 2") << "nothing is kept";
        }
    }
}

}  // namespace
