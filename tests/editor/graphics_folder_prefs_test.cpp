// The graphics-folder preference group ("graphicsPref"): factory values and
// their exact 166-byte block, a stored record read back whole (the reserved
// bytes too), a short block refused, the reading of all preferences and the
// export dictionary.

#include "editor/GraphicsFolderPrefs.h"

#include "prefs/FactoryDefaults.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceStore.h"

#include "base/MacException_AC.h"
#include "system/PlistValue.h"

#include "support/StoredPreferences.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// 32 bytes of name, promptBeforePrinting 0, openAtStartup 0,
// warnBeforeCopying 1 (little-endian), 128 reserved bytes.
std::string FactoryHex()
{
    // Starts from 166 zero bytes and sets just one. The name takes bytes 0 to 31 and two 16-bit
    // flags take 32 to 35, so warnBeforeCopying begins at byte 36, where its low byte 01 comes
    // first.
    std::string hex;
    for (int i = 0; i < 166; ++i) {
        if (i)
            hex += ' ';
        hex += i == 36 ? "01" : "00";
    }
    return hex;
}

void SetName(tSelectOverlayfolderPrefStruct& p, const char* name)
{
    // The whole field is cleared first, so a short name leaves nothing behind from a longer one
    // and block comparisons stay exact. The result is a Pascal string: "Beach" becomes the length
    // 5 and five characters. A name may have at most 31 characters, as the length takes one of the
    // 32 bytes.
    std::memset(p.name, 0, sizeof p.name);
    p.name[0] = static_cast<unsigned char>(std::strlen(name));
    std::memcpy(p.name + 1, name, p.name[0]);
}

TEST(GraphicsFolderPrefs, FactoryValuesAndTheirBlock)
{
    tSelectOverlayfolderPrefStruct& p = *getMySelectOverlayfolderPrefs();
    // The record is dirtied first so that the factory step has something to undo. The reserved
    // area begins at byte 38, so a reserved[5] left alone would show as 07 at byte 43 of the
    // stored block.
    SetName(p, "Beach");
    p.openAtStartup = 1;
    p.reserved[5] = 7;
    ASSERT_TRUE(RunFactoryStep("setMySelectOverlayfolderPrefToFactoryDefaults", 0));
    myWriteSelectGraphicPref(false);
    const QByteArray block = vorltest::StoredBlock("graphicsPref");
    ASSERT_EQ(block.size(), 166);
    EXPECT_EQ(vorltest::Hex(block), FactoryHex());
    EXPECT_FALSE(setMySelectOverlayfolderPrefToFactoryDefaults(nullptr));
}

TEST(GraphicsFolderPrefs, AStoredRecordReadsBackWholeAndAShortBlockChangesNothing)
{
    tSelectOverlayfolderPrefStruct& p = *getMySelectOverlayfolderPrefs();
    setMySelectOverlayfolderPrefToFactoryDefaults(&p);
    SetName(p, "Beach");
    p.promptBeforePrinting = 1;
    p.openAtStartup = 1;
    p.warnBeforeCopying = 0;
    for (int i = 0; i < 128; ++i)
        p.reserved[i] = static_cast<unsigned char>(i + 1);
    // A copy is needed because p refers to the shared record itself, which the reset and the read
    // below both change.
    const tSelectOverlayfolderPrefStruct written = p;
    myWriteSelectGraphicPref(false);
    EXPECT_EQ(vorltest::Hex(vorltest::StoredBlock("graphicsPref"), 8), "05 42 65 61 63 68 00 00");

    // Without this reset the comparison would pass even if reading did nothing.
    setMySelectOverlayfolderPrefToFactoryDefaults(&p);
    myReadSelectGraphicPref();
    EXPECT_EQ(std::memcmp(&p, &written, sizeof p), 0);

    // A block cut short is refused: the record stays as it was.
    vorltest::StoreBlock("graphicsPref", vorltest::StoredBlock("graphicsPref").left(100));
    EXPECT_THROW(myReadSelectGraphicPref(), CMacException_AC);
    EXPECT_EQ(std::memcmp(&p, &written, sizeof p), 0);

    const PlistValue dictionary = myConvertOverlayFolderPrefs(&p);
    EXPECT_EQ(dictionary.value(QStringLiteral("name")).toString(), QStringLiteral("Beach"));
    EXPECT_EQ(dictionary.value(QStringLiteral("promptBeforePrinting")).toInteger(), 1);
    EXPECT_EQ(dictionary.value(QStringLiteral("openAtStartup")).toInteger(), 1);
    EXPECT_EQ(dictionary.value(QStringLiteral("warnBeforeCopying")).toInteger(), 0);
    EXPECT_TRUE(myConvertOverlayFolderPrefs(nullptr).isNull());
    setMySelectOverlayfolderPrefToFactoryDefaults(&p);
}

TEST(GraphicsFolderPrefs, ReadWithTheOtherGroups)
{
    tSelectOverlayfolderPrefStruct& p = *getMySelectOverlayfolderPrefs();
    setMySelectOverlayfolderPrefToFactoryDefaults(&p);
    SetName(p, "Snow");
    p.openAtStartup = 1;
    myWriteSelectGraphicPref(false);
    setMySelectOverlayfolderPrefToFactoryDefaults(&p);
    // Goes through the reading of all groups instead of this group's own function, so it also
    // shows that the group is registered there.
    ReadPreferences();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.name + 1), p.name[0]), "Snow");
    EXPECT_EQ(p.openAtStartup, 1);
    EXPECT_EQ(p.warnBeforeCopying, 1);
    const tPreferenceGroup* group = FindPreferenceGroup(QStringLiteral("graphicsPref"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->recordSize, 166u);
    setMySelectOverlayfolderPrefToFactoryDefaults(&p);
}

} // namespace
