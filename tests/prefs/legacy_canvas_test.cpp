// The legacy file's canvas tables, media and printer-settings resets and the
// import's progress window, over stand-in owners registered by each test.

#include "prefs_fakes.h"

#include "printers/MediaPrefs.h"
#include "printers/settings/FujiPrinterSettings.h"
#include "printers/settings/MitsubishiPrinterSettings.h"

#include "prefs/LegacyPreferences.h"

#include "app/ViewClassRegistration.h"
#include "base/CBufferStream_AC.h"
#include "base/MacMemory.h"
#include "files/Resources.h"
#include "foundation/ProgressIndicator.h"
#include "framework/Controls.h"
#include "support/LegacyResourceFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace prefsfakes;

namespace {

using Bytes = std::vector<unsigned char>;
constexpr OSType kPref = MakeOSType("Pref");

// The version is a big-endian number at offset 32 of a 38-byte record: 17 becomes the bytes 0x00
// 0x11 at 32 and 33.
Bytes VersionRecord(int version)
{
    Bytes bytes(38, 0);
    bytes[32] = UInt8(version >> 8);
    bytes[33] = UInt8(version);
    return bytes;
}


// Runs `action` with the file at `path` as the current resource file.
template <typename Action>
void WithResourceFile(const std::string& path, Action action)
{
    // Remembered because opening a file changes the current one; it is put back after the close.
    const SInt16 saved = CurResFile();
    const SInt16 ref = OpenResFileAtPath(path, fsRdWrPerm);
    // A failed ASSERT leaves only this helper: the action is skipped, but the calling test goes
    // on.
    ASSERT_NE(ref, kResFileNotOpened);
    UseResFile(ref);
    action();
    CloseResFile(ref);
    UseResFile(saved);
}

// Each record can be told from its neighbours: with base 100, the third canvas (n = 2) holds 102
// and 202. The third field is 5 in all of them.
void FillTable(short type, short base)
{
    for (short n = 0; n < 40; ++n)
        Canvases().tables[type][n] = FakeRecord { short(base + n), short(base + 100 + n), 5 };
}

} // namespace

TEST(LegacyCanvas, TablesAreWrittenThroughTheOwnersConversionAndReadBack)
{
    ASSERT_TRUE(RegisterFakeCanvasTables({1, 9, 14}, true));
    FillTable(1, 100);
    FillTable(9, 300);
    // Only type 1 is marked as changed. Type 9 is filled as well, so that its absence from the
    // file comes from the missing mark and not from a lack of data.
    Canvases().changed = {1};

    const std::string path = vorltest::TestRoot() + "/canvases/VORL-X v13 Prefs";
    vorltest::MakeLegacyFile(path, {});
    TVorl1000Preferences prefs;
    WithResourceFile(path, [&] { prefs.WritePrefs(); });
    EXPECT_TRUE(Canvases().changed.empty()); // the flags are cleared after writing

    // Only the changed table, from its base, big-endian, named by the owner.
    WithResourceFile(path, [] {
        // Type 1 starts at ID 1000, so its 40 canvases take 1000 to 1039. For n = 2, resource 1002
        // begins with 0x00 0x66 (102) and 0x00 0xCA (202).
        for (short n = 0; n < 40; ++n) {
            Handle h = Get1Resource(kPref, short(1000 + n));
            ASSERT_NE(h, nullptr) << n;
            ASSERT_EQ(GetHandleSize(h), Size(sizeof(FakeLegacyCanvas)));
            const auto* bytes = reinterpret_cast<const unsigned char*>(*h);
            EXPECT_EQ(bytes[0] * 256 + bytes[1], 100 + n);
            EXPECT_EQ(bytes[2] * 256 + bytes[3], 200 + n);
        }
        // Each resource is named by the owner after its canvas.
        EXPECT_EQ(GetNamedResource(kPref, reinterpret_cast<const unsigned char*>("\x08" "Canvas 3")),
                  Get1Resource(kPref, 1002));
        // One past the last canvas: nothing is written beyond the table's 40 entries.
        EXPECT_EQ(Get1Resource(kPref, 1040), nullptr);
        EXPECT_EQ(Get1Resource(kPref, 3900), nullptr); // type 9 did not change
    });

    // Reading carries the converted fields back and leaves the others alone.
    for (short n = 0; n < 40; ++n)
        Canvases().tables[1][n] = FakeRecord { 0, 7, 7 };
    // Filled again with known values, so that any change made by the read below would show.
    FillTable(9, 300);
    WithResourceFile(path, [&] { prefs.ReadPrefs(); });
    for (short n = 0; n < 40; ++n) {
        EXPECT_EQ(Canvases().tables[1][n].a, 100 + n);
        // The file holds 200 + n for this field, yet the 7 set before the read stays: it is
        // written but not carried back.
        EXPECT_EQ(Canvases().tables[1][n].b, 7);
        EXPECT_EQ(Canvases().tables[9][n].a, 300 + n); // no resources: untouched
    }
}

TEST(LegacyCanvas, MissingCanvasResourceLeavesItsCanvas)
{
    ASSERT_TRUE(RegisterFakeCanvasTables({9}, true));
    FillTable(9, 300);
    const std::string path = vorltest::TestRoot() + "/partial";
    // Type 9 starts at 3900, so these are its first and third canvases. The second, 3901, is left
    // out on purpose.
    vorltest::MakeLegacyFile(path, {{3900, {0x01, 0x02, 0, 0}}, {3902, {0x00, 0x05, 0, 0}}});
    short result = 0;
    TVorl1000Preferences prefs;
    WithResourceFile(path, [&] {
        result = prefs.ReadCanvasResourcesVersion14(9, 3900);
        EXPECT_EQ(prefs.ReadCanvasResourcesVersion14(14, 0), -1); // a type without a table
    });
    // A result of -1 does not mean that nothing was read: the canvases found in the file have been
    // taken over all the same.
    EXPECT_EQ(result, -1); // the last canvas is missing
    EXPECT_EQ(Canvases().tables[9][0].a, 0x0102);
    // Canvas 2 keeps its filled value, 300 + 1, and the gap does not stop canvas 3 from being
    // read.
    EXPECT_EQ(Canvases().tables[9][1].a, 301);
    EXPECT_EQ(Canvases().tables[9][2].a, 5);
    EXPECT_EQ(Canvases().tables[9][39].a, 339);
}

// A conversion is registered whole or not at all. A set that names a record size but lacks the
// functions is refused, while a set without any conversion is accepted, and its canvases are then
// neither written nor read.
TEST(LegacyCanvas, WithoutAConversionCanvasesAreSkippedAndLoggedOnce)
{
    tCanvasTables partial;
    partial.table = [](short) -> void* { return nullptr; };
    partial.tableSize = 1;
    partial.writeCanvas = [](CStream_AC*, short, short) {};
    partial.readCanvas = [](CStream_AC*, short, short) {};
    partial.legacy.recordSize = 4; // the other functions missing
    EXPECT_FALSE(RegisterCanvasTables(partial));

    ASSERT_TRUE(RegisterFakeCanvasTables({1})); // no legacy conversion
    FillTable(1, 100);
    Canvases().changed = {1};
    const std::string path = vorltest::TestRoot() + "/no-conversion";
    vorltest::MakeLegacyFile(path, {{1000, {0x01, 0x02, 0, 0}}});
    // One capture spans both the write and the read, so the single message expected below covers
    // the two together.
    vorltest::StderrCapture capture;
    TVorl1000Preferences prefs;
    WithResourceFile(path, [&] {
        prefs.WritePrefs();
        prefs.ReadPrefs();
        EXPECT_EQ(Get1Resource(kPref, 1001), nullptr);
    });
    // The file holds 0x0102 (258) for this canvas. The value in memory stays at 100, so the record
    // was not taken over unconverted.
    EXPECT_EQ(Canvases().tables[1][0].a, 100);
    // The mark is cleared by a write that stores the table. Here nothing was stored, so the change
    // stays pending.
    EXPECT_EQ(Canvases().changed.count(1), 1u);
    const std::string text = capture.Text();
    const std::string line = "canvases are skipped";
    const auto first = text.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(line, first + 1), std::string::npos);
}

TEST(LegacyCanvas, MediaAndPrinterSettingsAreResetBeforeReadingButFujiRecordsAreNot)
{
    // The media sets of their owner: the UP-DR150 (type 9, in the file) and
    // the UP-DR100 (type 21, not in it).
    const tDefaultMediaTypePref saved150 = *getMyUPDR150Prefs();
    // These sets are shared by the whole process, so they are copied here and put back after the
    // checks, or later tests would see the altered values.
    const tDefaultMediaTypePref saved100 = *getMyUPDR100Prefs();
    // The 3s match neither the file's 11, 12, 13 nor the factory's 0, 1, 0, so the result tells
    // whether an entry was read, reset or left alone.
    getMyUPDR150Prefs()->entries[0] = { 3, 3, 3 };
    getMyUPDR100Prefs()->entries[0] = { 3, 3, 3 };
    Bytes media(sizeof(tDefaultMediaTypePref), 0); // big-endian in the file
    // The fields are two-byte big-endian numbers, so each small value goes into the odd byte:
    // bytes 0 and 1 give 11, bytes 2 and 3 give 12, bytes 4 and 5 give 13.
    media[1] = 11;
    media[3] = 12;
    media[5] = 13;
    // The printer settings of their owner: the 8000 series (type 23) and the
    // Pictrography 3000 (type 12).
    getMyMitsubishiPrinterPrefs(5)->density = 3;
    getMyFujiPrinterPrefs(12)->version = 3;

    const std::string path = vorltest::TestRoot() + "/families";
    vorltest::MakeLegacyFile(path, {{999, VersionRecord(17)}, {5068, media}});
    TVorl1000Preferences prefs;
    WithResourceFile(path, [&] {
        CBufferStream_AC stream;
        // The stream is empty: the values come from the current resource file, which is why this
        // call has to run inside WithResourceFile.
        prefs.ReadFrom(&stream);
    });
    // Gathers the three fields into a vector, which gtest can compare and print as one value.
    const auto fields = [](const tMediaTypePref& r) { return std::vector<int> { r.turnOn, r.mediaType, r.cutInHalf }; };
    EXPECT_EQ(fields(getMyUPDR150Prefs()->entries[0]), (std::vector<int> {11, 12, 13}));
    EXPECT_EQ(fields(getMyUPDR100Prefs()->entries[0]), (std::vector<int> {0, 1, 0})); // its factory values
    *getMyUPDR150Prefs() = saved150;
    *getMyUPDR100Prefs() = saved100;
    EXPECT_EQ(getMyMitsubishiPrinterPrefs(5)->density, 1); // the 8000's factory set
    // Still the 3 set above: unlike the Mitsubishi density, this record is not put back to factory
    // values.
    EXPECT_EQ(getMyFujiPrinterPrefs(12)->version, 3);
}

TEST(LegacyCanvas, ImportShowsItsProgressWindowWhileReadingCanvases)
{
    // Qt needs its application object before any widget is created, so this comes ahead of the
    // window setup.
    vorltest::EnsureQtApplication();
    RegisterMacAppClasses();
    getTMyProgressIndicator();
    ASSERT_TRUE(RegisterFakeCanvasTables({9}, true));
    bool seen = false;
    // The window is up only during the import, so it is examined from inside, at the moment the
    // first canvas of type 9 is read. The handler refers to the local flag and must be removed
    // before the test ends.
    OnEvent() = [&seen](const std::string& event) {
        if (event != "legacyCanvas:9/1")
            return;
        seen = true;
        EXPECT_TRUE(gProgressIndicator->IsVisible());
        EXPECT_EQ(gProgressIndicator->GetWindowID(), 9007);
        auto* title = dynamic_cast<TStaticText*>(
            gProgressIndicator->GetProgressWindow()->FindSubView(MakeOSType("titl")));
        // ASSERT inside the handler returns from the handler alone; the import carries on.
        ASSERT_NE(title, nullptr);
        CStr255_AC text;
        title->GetText(text);
        // The title is Mac Roman text, in which the ellipsis is a single byte, so it is converted
        // before the comparison with the UTF-8 literal.
        EXPECT_EQ(MacRomanToUtf8(std::string(text.Bytes())), "Loading Packages and canvases\u2026");
    };
    const std::string path = vorltest::TestRoot() + "/import";
    vorltest::MakeLegacyFile(path, {{3900, {0x00, 0x2A, 0, 0}}});
    EXPECT_TRUE(copyPackageResourceFromPath(path));
    OnEvent() = nullptr;
    // Without this check the test would pass even if the event never came and none of the window
    // checks ran.
    EXPECT_TRUE(seen);
    EXPECT_EQ(Canvases().tables[9][0].a, 42);
    EXPECT_FALSE(gProgressIndicator->IsVisible());
    // The indicator is global. It is deleted and its pointer cleared so that no later test meets a
    // dangling one.
    delete gProgressIndicator;
    gProgressIndicator = nullptr;
}

TEST(LegacyCanvas, WholeSetGivesFactoryCanvasesFirstAndReadsEveryWrittenTable)
{
    ASSERT_TRUE(RegisterFakeCanvasTables({4, 9, 21, 22, 37}, true));
    // Asked before the recording steps are registered, because afterwards a recording step could
    // not be told from a real one.
    const bool realR150 = IsFactoryStepRegistered("doSonyR150FactorySettings");
    RegisterRecordingFactorySteps();
    const std::string path = vorltest::TestRoot() + "/whole-set";
    // Type 9 canvas 1 and type 37 canvas 1 (base 8500, a table the writer
    // stores although no printer's factory step names it).
    vorltest::MakeLegacyFile(path, {{3900, {0x00, 0x09, 0, 0}}, {8500, {0x00, 0x25, 0, 0}}});
    Events().clear();
    TVorl1000Preferences prefs;
    WithResourceFile(path, [&] { prefs.ReadCanvasResources(); });

    std::vector<std::string> type9;
    for (const std::string& event : Events())
        if (event == "generic:9" || event == "factory:doSonyR150FactorySettings(9)" || event == "legacyCanvas:9/1")
            type9.push_back(event);
    // A step with a real owner runs for real and is not recorded.
    std::vector<std::string> expected9 {"generic:9", "legacyCanvas:9/1"};
    // The factory step belongs between the generic values and the file's canvas. In that order
    // each later stage can override the earlier one, and the file has the last word.
    if (!realR150)
        expected9.insert(expected9.begin() + 1, "factory:doSonyR150FactorySettings(9)");
    EXPECT_EQ(type9, expected9);
    // Canvases are counted from 1 in these keys but from 0 in the tables, so {9, 1} and
    // tables[9][0] are the same canvas.
    const tGenericCanvasValues& first = Canvases().generic[{9, 1}];
    EXPECT_EQ(first.dpi, 300);
    // Names are Pascal strings: the first byte is the length and the characters follow it without
    // a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.name + 1), first.name[0]), "UP-DR150 print 1");
    const tGenericCanvasValues& last = Canvases().generic[{21, 40}];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(last.name + 1), last.name[0]), "UP-DR100 print 40");
    // The CD and floppy writers' canvases carry no " print ".
    const auto nameOf = [](short type, short canvas) {
        const tGenericCanvasValues& v = Canvases().generic[{type, canvas}];
        return std::string(reinterpret_cast<const char*>(v.name + 1), v.name[0]);
    };
    EXPECT_EQ(nameOf(22, 1), "CD-Write 1");
    EXPECT_EQ(nameOf(4, 40), "Floppy-Write 40");
    EXPECT_EQ(Canvases().tables[9][0].a, 9);
    EXPECT_EQ(Canvases().tables[37][0].a, 0x25);
}
