/*
 * Checks signed preference values against a real property-list file in a new temporary directory.
 * The tests write through SignedPreferences, then alter the entry underneath through Preferences
 * or change the secret, and look at both the value read back and the valid flag. That flag
 * separates an entry that fails its signature from one that is absent or was never signed. The
 * secret is static state shared by every store, so the fixture resets it before and after each
 * test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "board/SignedPreferences.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Preferences.h"

namespace {

class SignedPreferencesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/velmora-signed-XXXXXX";
        dir = mkdtemp(tmpl);
        prefs = std::make_unique<platform::Preferences>(dir / "Preferences.plist");
        // The reset has to come before setSecret, because setting a secret while one is already
        // set raises an assertion.
        SignedPreferences::resetForTests();
        SignedPreferences::setSecret("qvelmorakt");
    }
    void TearDown() override {
        SignedPreferences::resetForTests();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    std::unique_ptr<platform::Preferences> prefs;
};

TEST_F(SignedPreferencesTest, ValidTamperedAbsentAndPlainValues) {
    SignedPreferences store(prefs.get());
    store.setInteger("money", 5000);
    store.setObject("names", platform::PlistValue::Array{"Ann", "Bob"});
    bool valid = false;
    EXPECT_EQ(store.integer("money", &valid), 5000);
    EXPECT_TRUE(valid);
    EXPECT_EQ(store.string("money"), "5000");
    EXPECT_EQ(store.stringArray("names", &valid), (std::vector<std::string>{"Ann", "Bob"}));

    // The stored form: the value and 32 lower-case hex digits.
    auto entry = prefs->dictionaryForKey("money");
    ASSERT_TRUE(entry);
    auto sig = entry->find("vxor23");
    ASSERT_NE(sig, entry->end());
    EXPECT_EQ(sig->second.asString()->size(), 32u);

    // Edited outside: nothing, valid NO.
    auto edited = *entry;
    // Only the value changes; the copied dictionary still carries the signature made for 5000, so
    // the two no longer match.
    edited["vkey23"] = platform::PlistValue(999999);
    prefs->set("money", platform::PlistValue(edited));
    EXPECT_FALSE(store.object("money", &valid));
    EXPECT_FALSE(valid);
    EXPECT_EQ(store.integer("money", &valid), 0);

    // Absent, or a plain value: nothing, valid YES.
    prefs->remove("money");
    EXPECT_FALSE(store.object("money", &valid));
    EXPECT_TRUE(valid);
    prefs->setInt("money", 12);
    EXPECT_FALSE(store.object("money", &valid));
    EXPECT_TRUE(valid);

    // A dictionary without its signature is invalid.
    prefs->set("money", platform::PlistValue::Dictionary{{"vkey23", platform::PlistValue(1)}});
    EXPECT_FALSE(store.object("money", &valid));
    EXPECT_FALSE(valid);

    // A null value removes the key; the typed reads answer nothing for another type.
    store.setObject("names", platform::PlistValue());
    EXPECT_FALSE(prefs->contains("names"));
    store.setObject("blob", platform::PlistValue::Data{1, 2});
    EXPECT_FALSE(store.stringArray("blob"));
    EXPECT_TRUE(store.data("blob"));
}

TEST_F(SignedPreferencesTest, AnotherSecretReadsAsInvalid) {
    SignedPreferences store(prefs.get());
    store.setDouble("fame", 12.5);
    // The entry signed with the first secret stays in prefs, so the read below checks an old
    // signature against a new secret.
    SignedPreferences::resetForTests();
    SignedPreferences::setSecret("otherwords");
    bool valid = true;
    EXPECT_FALSE(store.object("fame", &valid));
    EXPECT_FALSE(valid);
}

TEST_F(SignedPreferencesTest, SecondSecretIsAProgrammingError) {
    // SetUp has already set a secret, so the call below is the second one; the recorder counts the
    // assertion it raises.
    platform::ScopedAssertionRecorder recorder;
    SignedPreferences::setSecret("again");
    EXPECT_EQ(recorder.count(), 1);
}

}  // namespace
