// The encrypted settings store: files that only this installation can read,
// written on save only, never losing a file it cannot read, and the
// class-wide store in the user's data folder.

#include "foundation/CDSAHelpers.h"
#include "foundation/Kwelta_SecureSettings.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using vorltest::ReadFileBytes;
using vorltest::TestRoot;
using vorltest::WriteFileBytes;

namespace {

// Answers the permission bits alone: the mask 07777 drops the file type bits, so the result
// compares directly with an octal such as 0600. A failed stat is recorded as a failure but the
// test goes on, and since st starts zeroed the answer is then 0.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A plain byte search, used to show that text does not appear in an enciphered file. Keep the text
// to ASCII: where char is signed, a char above 127 is negative and would not equal the same byte
// held as unsigned char.
bool Contains(const std::vector<unsigned char>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// The files of `folder` whose names begin with "Unreadable ".
std::vector<std::string> SetAside(const std::string& folder)
{
    // Looks only at the folder itself, not below it, and in no fixed order, so callers check that
    // exactly one file was found before they use the first.
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("Unreadable ", 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

// Two levels deep: the name leads to a dictionary whose tChooserCount is the number given.
// Totals(7) and Totals(9) differ only in that innermost integer, so comparing them shows whether
// the deepest level came through.
PlistValue Totals(int chooser)
{
    PlistValue day = PlistValue::Dictionary();
    day.insert("tChooserCount", PlistValue::Integer(chooser));
    PlistValue totals = PlistValue::Dictionary();
    totals.insert("Vorl-X Quintelo HX", day);
    return totals;
}

// Part of the class under test is static and outlives a single store object, so its reset is
// called both before and after each test.
class SecureSettings : public ::testing::Test {
protected:
    void SetUp() override { Kwelta_SecureSettings::resetForTesting(); }
    void TearDown() override { Kwelta_SecureSettings::resetForTesting(); }
    // Lies directly in the test root, which the test of the two installations relies on when it
    // looks there for the file set aside.
    const std::string fPath { TestRoot() + "/day.store" };
};

// Opening a path with no file creates the file at once; after that, setObject changes memory only
// and the bytes on disk move at save().
TEST_F(SecureSettings, WritesOnlyOnSaveAndOnlyAfterAChange)
{
    auto store = Kwelta_SecureSettings::initWithPath(QString::fromStdString(fPath));
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->didRestoreFromPrevious());
    ASSERT_TRUE(fs::exists(fPath));
    EXPECT_EQ(ModeOf(fPath), 0600u);
    const std::vector<unsigned char> created = ReadFileBytes(fPath);
    EXPECT_FALSE(Contains(created, "<?xml")); // even the new empty store is enciphered
    // The content comes in whole blocks of 16 bytes. Length alone proves nothing, though: the 48
    // bytes of noise further down are also three whole blocks and must be refused.
    EXPECT_EQ(created.size() % 16, 0u);

    store->setObject(PlistValue("one"), "first");
    store->setObject(PlistValue("two"), "second");
    // Compared byte for byte with the file as created: two changed keys have not reached the disk
    // yet.
    EXPECT_EQ(ReadFileBytes(fPath), created);
    EXPECT_TRUE(store->save());
    EXPECT_NE(ReadFileBytes(fPath), created);
    // False here means there was nothing to write, not that writing failed: the save before it has
    // taken up both changes.
    EXPECT_FALSE(store->save());
    // The mode is looked at again after the rewrite, since a save must not open the file to
    // others.
    EXPECT_EQ(ModeOf(fPath), 0600u);
}

// Opens one path three times in a row, releasing the store that wrote before the next one reads,
// so each value compared has been through the file.
TEST_F(SecureSettings, ReopenedStoreHasTheNestedValuesAndTheFileShowsNone)
{
    {
        auto store = Kwelta_SecureSettings::initWithPath(QString::fromStdString(fPath));
        ASSERT_TRUE(store);
        store->setObject(Totals(7), "tPrintTotals");
        ASSERT_TRUE(store->save());
    }
    // Serves twice: as the bytes searched for readable text, and as the reference that the second
    // save of the same dictionary must differ from.
    const std::vector<unsigned char> first = ReadFileBytes(fPath);
    EXPECT_EQ(first.size() % 16, 0u);
    // Covers the markers of the plist format, the outer key, the nested key and part of the name
    // between them, so no level of the tree may show.
    for (const char* text : { "<?xml", "plist", "tPrintTotals", "tChooserCount", "Vorl-X" })
        EXPECT_FALSE(Contains(first, text)) << text;

    auto reopened = Kwelta_SecureSettings::initWithPath(QString::fromStdString(fPath));
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->didRestoreFromPrevious());
    EXPECT_EQ(reopened->objectForKey("tPrintTotals"), Totals(7));

    // The same dictionary saved again gives other bytes (a fresh IV).
    reopened->setNeedsSaving(true);
    // Nothing has changed since the file was read, so without the flag set above save() would
    // answer false, as in the first test.
    ASSERT_TRUE(reopened->save());
    EXPECT_NE(ReadFileBytes(fPath), first);

    // A nested value changed and stored back.
    PlistValue totals = reopened->objectForKey("tPrintTotals");
    // The change is carried from the inside out: the count into day, day into totals, totals into
    // the store. Leaving out one of the inserts would rest the test on how PlistValue shares its
    // contents.
    PlistValue day = totals.value("Vorl-X Quintelo HX");
    day.insert("tChooserCount", PlistValue::Integer(9));
    totals.insert("Vorl-X Quintelo HX", day);
    reopened->setObject(totals, "tPrintTotals");
    reopened.reset(); // release saves
    // No save() was called after the change to 9, so finding Totals(9) here shows that releasing
    // the store wrote it.
    auto third = Kwelta_SecureSettings::initWithPath(QString::fromStdString(fPath));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->objectForKey("tPrintTotals"), Totals(9));
}

// What the store cannot read is kept aside byte for byte; a fresh store
// starts in its place.
TEST_F(SecureSettings, UnreadableFileIsSetAsideIntact)
{
    // A well-formed but readable property list. It must be refused all the same, because the store
    // takes only what it enciphered itself.
    const std::string placeholder
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict/>\n</plist>\n";
    // Three ways to be unreadable: text that was never enciphered, 48 bytes that fit the block
    // size (3 x 16) but hold noise, and 5 bytes that do not fill even one block.
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        { "plain placeholder", std::vector<unsigned char>(placeholder.begin(), placeholder.end()) },
        { "whole blocks of noise", std::vector<unsigned char>(48, 0x5A) },
        { "a short tail", { 1, 2, 3, 4, 5 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a folder of its own, so the single file expected aside cannot be one left
        // by the case before.
        const std::string folder = TestRoot() + "/" + c.what;
        fs::create_directories(folder);
        const std::string path = folder + "/.Print Count Vorl-X 2026-12-11";
        WriteFileBytes(path, c.bytes);

        // The two ways to open part here: openExistingWithPath answers nothing and leaves the file
        // alone, while initWithPath below moves it aside and begins anew.
        EXPECT_FALSE(Kwelta_SecureSettings::openExistingWithPath(QString::fromStdString(path)));
        EXPECT_EQ(ReadFileBytes(path), c.bytes); // looking does not touch it

        auto store = Kwelta_SecureSettings::initWithPath(QString::fromStdString(path));
        ASSERT_TRUE(store);
        EXPECT_FALSE(store->didRestoreFromPrevious());
        EXPECT_EQ(store->dataStore().count(), 0u);
        const auto aside = SetAside(folder);
        // Stops the test if the count is wrong, since aside[0] is read next.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadFileBytes(aside[0]), c.bytes);
        // The new name is "Unreadable ", the whole old name with its leading dot, a space and then
        // more. Only the beginning is tested, so the ending may vary.
        EXPECT_EQ(fs::path(aside[0]).filename().string().rfind("Unreadable .Print Count Vorl-X 2026-12-11 ", 0), 0u);
        EXPECT_EQ(ModeOf(path), 0600u);
        EXPECT_FALSE(Contains(ReadFileBytes(path), "<?xml"));
    }
}

// Plays two installations on one machine by switching the home folder, then lets both open the
// same file.
TEST_F(SecureSettings, EachInstallationHasItsOwnKey)
{
    const std::string homeA = TestRoot() + "/home A";
    const std::string homeB = TestRoot() + "/home B";
    // Both variables are set together because the key file is looked for under .config of the home
    // in use. The last argument, 1, replaces a value already there.
    auto useHome = [](const std::string& home) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    };
    useHome(homeA);
    {
        auto store = Kwelta_SecureSettings::initWithPath(QString::fromStdString(fPath));
        ASSERT_TRUE(store);
        store->setObject(PlistValue("kept"), "secret");
        ASSERT_TRUE(store->save());
    }
    // Kept to show later that the other installation moved the file without altering a byte.
    const std::vector<unsigned char> saved = ReadFileBytes(fPath);
    const std::string keyA = homeA + "/.config/com.vorl.vorlx.storekey";
    ASSERT_TRUE(fs::exists(keyA));
    EXPECT_EQ(ModeOf(keyA), 0600u);

    useHome(homeB);
    // Home B has no key yet, so one is made for it. It differs from the key of home A, and the
    // file therefore counts as unreadable and is set aside in favour of an empty store.
    auto other = Kwelta_SecureSettings::initWithPath(QString::fromStdString(fPath));
    ASSERT_TRUE(other);
    const std::string keyB = homeB + "/.config/com.vorl.vorlx.storekey";
    ASSERT_TRUE(fs::exists(keyB));
    EXPECT_NE(ReadFileBytes(keyA), ReadFileBytes(keyB));
    EXPECT_FALSE(other->didRestoreFromPrevious());
    EXPECT_TRUE(other->objectForKey("secret").isNull());
    const auto aside = SetAside(TestRoot());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFileBytes(aside[0]), saved);

    // Under its own installation the file kept aside still reads.
    useHome(homeA);
    // Opened with openExistingWithPath, which would leave the file as it is if the key did not
    // fit; initWithPath would set it aside once more.
    auto original = Kwelta_SecureSettings::openExistingWithPath(QString::fromStdString(aside[0]));
    ASSERT_TRUE(original);
    EXPECT_EQ(original->objectForKey("secret").toString(), "kept");
}

// Follows one value through the store shared by the whole class: written, changed behind its back
// in the file, and read again only after the loaded copy is dropped.
TEST_F(SecureSettings, ClassWideStoreIsPrivateAndReadAgainAfterFreeInstance)
{
    const QString path = Kwelta_SecureSettings::internalDataStorePath();
    // Makes sure the test works in its own folder before anything is written there.
    EXPECT_TRUE(path.startsWith(QString::fromStdString(TestRoot())));
    EXPECT_FALSE(path.startsWith("/var/tmp"));
    // Unlike the method of an instance, the static setObject writes at once: the file is examined
    // next with no save() in between.
    ASSERT_TRUE(Kwelta_SecureSettings::setObject(PlistValue("old"), "value", nullptr));
    EXPECT_EQ(ModeOf(path.toStdString()), 0600u);
    EXPECT_FALSE(Contains(ReadFileBytes(path.toStdString()), "<?xml"));
    EXPECT_EQ(Kwelta_SecureSettings::persistentSettings()->objectForKey("value").toString(), "old");

    // Another program changes the file.
    {
        // A separate instance on the same path plays the other program. It leaves the class-wide
        // copy in memory as it was.
        auto file = Kwelta_SecureSettings::initWithPath(path);
        ASSERT_TRUE(file);
        EXPECT_TRUE(file->didRestoreFromPrevious());
        file->setObject(PlistValue("new"), "value");
        ASSERT_TRUE(file->save());
    }
    // Still "old", because the loaded copy answers without looking at the file again.
    EXPECT_EQ(Kwelta_SecureSettings::objectForKey("value", nullptr).toString(), "old");
    ASSERT_TRUE(Kwelta_SecureSettings::isInternalDataStoreLoaded());
    // Must drop the copy without writing it back, or "old" would overwrite the "new" that the next
    // read expects.
    Kwelta_SecureSettings::freeInstance();
    EXPECT_FALSE(Kwelta_SecureSettings::isInternalDataStoreLoaded());
    EXPECT_EQ(Kwelta_SecureSettings::objectForKey("value", nullptr).toString(), "new");
    EXPECT_TRUE(Kwelta_SecureSettings::validatedFromPreviousSession());
}

TEST(CDSAHelpers, OnlyAesKeysGetAContext)
{
    long csp = 0;
    ASSERT_EQ(cdsaCspAttach(&csp), CSSM_OK);
    // Exactly eight letters with no terminator, so sizeof gives the length to pass on. The
    // cssm_data only points here, so the array has to outlive the calls.
    std::uint8_t salt[8] = { 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h' };
    cssm_data saltData { sizeof salt, salt };
    std::uint8_t ivBytes[16] = {};
    cssm_data iv { sizeof ivBytes, ivBytes };
    const struct {
        unsigned algorithm;
        CSSM_RETURN expected;
    } rows[] = {
        { CSSM_ALGID_AES, CSSM_OK },
        { CSSM_ALGID_DES, CSSMERR_CSP_INVALID_ALGORITHM },
        { CSSM_ALGID_RC4, CSSMERR_CSP_INVALID_ALGORITHM },
        { CSSM_ALGID_RSA, CSSMERR_CSP_INVALID_ALGORITHM },
        { CSSM_ALGID_NONE, CSSMERR_CSP_INVALID_ALGORITHM },
    };
    for (const auto& row : rows) {
        cssm_key key;
        // Deriving a key succeeds for each of the five algorithms; the refusal is left to
        // genCryptHandle. The 32 is the length of the text given.
        ASSERT_EQ(cdsaDeriveKey(csp, "0123456789abcdef0123456789abcdef", 32, &saltData, row.algorithm, 128, &key),
                  CSSM_OK);
        // Starts at 0 in each round, so a refused key can be seen to have left no context behind.
        unsigned long long context = 0;
        EXPECT_EQ(genCryptHandle(csp, &key, &iv, &context), row.expected) << row.algorithm;
        EXPECT_EQ(context != 0, row.expected == CSSM_OK);
        cdsaDeleteContext(context);
        cdsaFreeKey(csp, &key);
    }
    EXPECT_EQ(cdsaCspDetach(csp), CSSM_OK);
}

} // namespace
