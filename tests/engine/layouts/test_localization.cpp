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

// Entries that share one long text copy it each: the copies are charged, and a file whose copies
// pass the budget (2,000 keys of one 64 KB text, 128 MB from 80 KB) loads nothing.
TEST(Localization, SharedTextsAreChargedForEveryCopy) {
    flatbuffers::FlatBufferBuilder builder;
    const auto text = builder.CreateString(std::string(64 * 1024, 'x'));
    std::vector<flatbuffers::Offset<authoring::LanguageEntry>> offsets;
    for (int i = 0; i < 2000; ++i) {
        offsets.push_back(
            authoring::CreateLanguageEntry(builder, builder.CreateString(std::to_string(i)), text));
    }
    builder.Finish(authoring::CreateLanguageFileDirect(builder, &offsets));
    BinLocalizationManager* manager = BinLocalizationManager::getInstance();
    ::testing::internal::CaptureStdout();
    const bool loaded = manager->initLanguageData(builder.GetBufferPointer(), builder.GetSize());
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(log, "BinLocalizationManager: language file refused: byte count over 67108864\n");
    EXPECT_TRUE(manager->getLocalizationString("0") == "0") << "nothing is kept";
}

}  // namespace
