// The general printing switches and the system-printer preferences: factory
// streams, the restart rule, legacy validation and byte order.

#include "printers/ChooserPrefs.h"
#include "printers/PrintingPrefs.h"

#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceStore.h"

#include "system/PlistValue.h"

#include "support/StoredPreferences.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Copies the raw bytes of a record, padding and reserve included, so two records can be compared
// byte for byte and a mismatch prints the differing bytes.
std::vector<unsigned char> Bytes(const void* record, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(record);
    return { bytes, bytes + size };
}

// Restores a global record when the test ends.
template <typename Record>
class Saved {
public:
    // The copy is taken at construction, so a Saved object has to be declared before the test
    // first writes to the record.
    explicit Saved(Record* record)
        : fRecord(record)
        , fCopy(*record)
    {
    }
    // The destructor also runs when a failed ASSERT returns from the test early, so the next test
    // still finds the old values.
    ~Saved() { *fRecord = fCopy; }

private:
    Record* fRecord;
    Record fCopy;
};

} // namespace

TEST(PrintingPrefs, FactoryStreamIsTheTwelveSwitchesInABlockOf152Bytes)
{
    Saved saved(getMyPrintingPrefs());
    tPrintingPrefs& p = *getMyPrintingPrefs();
    // The 0x11 fill makes a switch that the factory function misses show up in the stream below,
    // and it shows whether the reserve was touched.
    std::memset(static_cast<void*>(&p), 0x11, sizeof p);
    ASSERT_EQ(setMyPrintingPrefToFactoryDefaults(&p), 1);
    EXPECT_EQ(setMyPrintingPrefToFactoryDefaults(nullptr), 0);
    EXPECT_EQ(p.reserved[0], 0x11); // the reserve is not the factory's

    myWriteGeneralPrintingPref(false);
    const QByteArray block = vorltest::StoredBlock("generalPrintingPrefs");
    ASSERT_EQ(block.size(), 152);
    // Twelve two-byte switches, low byte first. The 5 at bytes 16 and 17 is
    // useScsiAdapterBlockSize.
    EXPECT_EQ(vorltest::Hex(block, 24), "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 05 00 00 00 01 00 01 00");
    // 152 less the 24 bytes of switches leaves 128. They are zero in the stream although
    // reserved[0] still holds 0x11 in memory.
    EXPECT_EQ(block.mid(24), QByteArray(128, '\0'));
}

TEST(PrintingPrefs, RemovingAfterPrintingNeverSurvivesARestart)
{
    Saved saved(getMyPrintingPrefs());
    tPrintingPrefs& p = *getMyPrintingPrefs();
    setMyPrintingPrefToFactoryDefaults(&p);
    p.autoRemoveAfterPrinting = 1;
    p.autoDeleteAfterPrinting = 1;
    p.showQuantityDialog = 1;
    // The switch does go out as 1: against the factory stream, bytes 4, 8 and 18 turn from 0 to 1.
    // Clearing it is therefore the work of the reading below, not of the writing.
    myWriteGeneralPrintingPref(false);
    EXPECT_EQ(vorltest::Hex(vorltest::StoredBlock("generalPrintingPrefs"), 24),
              "01 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 05 00 01 00 01 00 01 00");

    // Plays the part of the restart. p refers to the global record, so the checks below see what
    // was read.
    ReadPreferences();

    EXPECT_EQ(p.autoRemoveAfterPrinting, 0);
    // The other switches are read as stored; the store does not validate them.
    EXPECT_EQ(p.autoDeleteAfterPrinting, 1);
    EXPECT_EQ(p.showQuantityDialog, 1);
}

TEST(PrintingPrefs, LegacyValidationKeepsOnlyExactOnesAndDeletingNeedsRemoving)
{
    struct Case {
        SInt16 editableText, fileOverlay, autoDelete, autoRemove;
        SInt16 wantEditableText, wantFileOverlay, wantAutoDelete;
    };
    // Row one: 2 is not exactly 1 and becomes 0. Row two: -1 becomes 0 as well, and deleting is
    // dropped because removing is off. Row three: deleting stays because removing is on.
    const Case cases[] = {
        { 2, 1, 0, 0, 0, 1, 0 },
        { 1, -1, 1, 0, 1, 0, 0 },
        { 0, 1, 1, 1, 0, 1, 1 },
    };
    for (const Case& c : cases) {
        tPrintingPrefs p;
        setMyPrintingPrefToFactoryDefaults(&p);
        p.doPromptForEditableText = c.editableText;
        p.doPromptForFileOverlay = c.fileOverlay;
        p.autoDeleteAfterPrinting = c.autoDelete;
        p.autoRemoveAfterPrinting = c.autoRemove;
        EXPECT_EQ(validateMyPrintingPref(&p), 1);
        EXPECT_EQ(p.doPromptForEditableText, c.wantEditableText) << c.editableText;
        EXPECT_EQ(p.doPromptForFileOverlay, c.wantFileOverlay) << c.fileOverlay;
        EXPECT_EQ(p.autoDeleteAfterPrinting, c.wantAutoDelete) << c.autoDelete << c.autoRemove;
        // Removing itself passes validation unchanged; it only decides whether deleting may stay.
        EXPECT_EQ(p.autoRemoveAfterPrinting, c.autoRemove);
    }
    EXPECT_EQ(validateMyPrintingPref(nullptr), 0);
}

TEST(PrintingPrefs, SwapTurnsTheTwelveSwitchesAndLeavesTheReserve)
{
    tPrintingPrefs p;
    setMyPrintingPrefToFactoryDefaults(&p);
    p.reserved[0] = 0x12;
    p.reserved[1] = 0x34;
    swapFromHost_MyPrintingPrefs(p, true);
    // 26 bytes are the 24 of the switches and the first two of the reserve. Had the reserve been
    // swapped as a short, the end would read 34 12.
    EXPECT_EQ(vorltest::ToHex(Bytes(&p, 26)),
              "00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 05 00 00 00 01 00 01 12 34");
    swap_MyPrintingPrefs(p, true);
    EXPECT_EQ(p.useScsiAdapterBlockSize, 5);
    // With false the call leaves the record alone. A swap here would turn the 1 into 256.
    swap_MyPrintingPrefs(p, false);
    EXPECT_EQ(p.unmarkAfterPrinting, 1);
}

TEST(PrintingPrefs, DumpNamesEverySwitch)
{
    tPrintingPrefs p;
    setMyPrintingPrefToFactoryDefaults(&p);
    const PlistValue d = myConvertPrintingPrefs(&p);
    EXPECT_EQ(d.keys().size(), 12);
    EXPECT_EQ(d.value(QStringLiteral("useScsiAdapterBlockSize")).toInteger(), 5);
    EXPECT_EQ(d.value(QStringLiteral("showGroupPhotosBeforePrintingOrders")).toInteger(), 0);
    EXPECT_EQ(d.value(QStringLiteral("doPromptForFileOverlay")).toInteger(), 1);
    EXPECT_TRUE(myConvertPrintingPrefs(nullptr).isNull());
    // Registers the groups here, so the two lookups do not depend on an earlier test having done
    // it.
    RegisterAllPreferenceGroups();
    EXPECT_NE(FindPreferenceDumpConverter(QStringLiteral("printingPrefs")), nullptr);
    EXPECT_NE(FindPreferenceDumpConverter(QStringLiteral("chooserPrinterPrefs")), nullptr);
}

TEST(ChooserPrefs, FactoryStreamIs142BytesAndReadsBackEqual)
{
    Saved saved(getMyChooserPrefs());
    tChooserPreferences& p = *getMyChooserPrefs();
    std::memset(static_cast<void*>(&p), 0x22, sizeof p);
    ASSERT_EQ(setMyChooserPrefToFactoryDefaults(&p), 1);
    EXPECT_EQ(setMyChooserPrefToFactoryDefaults(nullptr), 0);
    const tChooserPreferences factory = p;

    myWriteChooserPref(false);
    const QByteArray block = vorltest::StoredBlock("OSPrintCenterPrefs");
    ASSERT_EQ(block.size(), 142);
    // 48 00 is 72 with its low byte first, the factory value of forcedDPI.
    EXPECT_EQ(vorltest::Hex(block, 6), "00 00 48 00 01 00");
    EXPECT_EQ(block.mid(6), QByteArray(136, '\0'));

    // Spoils one switch and one reserve byte, so the byte comparison below can only succeed if the
    // reading puts both back.
    p.reserved[125] = 9;
    p.forcedDPI = 300;
    myReadChooserPrefs();
    EXPECT_EQ(Bytes(&p, sizeof p), Bytes(&factory, sizeof factory));
}

TEST(ChooserPrefs, ValidationTurnsOtherValuesOfFourSwitchesIntoOne)
{
    tChooserPreferences p;
    setMyChooserPrefToFactoryDefaults(&p);
    // Here a nonzero value counts as on, so 2, 5 and -1 all become 1, whereas
    // validateMyPrintingPref turns such values into 0.
    p.doMatchOrientaion = 2;
    p.doUsePrintOneAsDefault = 5;
    p.showPrintJobDialog4Packages = -1;
    p.doToggleChooserPrinters = 0;
    p.mirror = 7; // not one of the four
    validateChooserPrefs(&p);
    EXPECT_EQ(p.doMatchOrientaion, 1);
    EXPECT_EQ(p.doUsePrintOneAsDefault, 1);
    EXPECT_EQ(p.showPrintJobDialog4Packages, 1);
    EXPECT_EQ(p.doToggleChooserPrinters, 0);
    EXPECT_EQ(p.mirror, 7);
    // There is no result to check for null; the call only has to return.
    validateChooserPrefs(nullptr);
}

TEST(ChooserPrefs, HostToFileSwapLeavesCocoaPrintingAsItIs)
{
    tChooserPreferences p;
    setMyChooserPrefToFactoryDefaults(&p);
    p.alwaysPrintThroughProcessor = 1;
    p.useCocoaPrinting = 1;
    swapFromHost_MyChooserPref(p, true);
    // Bytes 12 and 13 hold alwaysPrintThroughProcessor turned to 00 01, while useCocoaPrinting
    // right after it still reads 01 00. Both were set to 1 to make that difference visible.
    EXPECT_EQ(vorltest::ToHex(Bytes(&p, 18)), "00 00 00 48 00 01 00 00 00 00 00 00 00 01 01 00 00 00");
    swap_MyChooserPref(p, true);
    EXPECT_EQ(p.forcedDPI, 72);
    // The swap back skips this field too. If only one direction touched it, it would read 256
    // here.
    EXPECT_EQ(p.useCocoaPrinting, 1);
}
