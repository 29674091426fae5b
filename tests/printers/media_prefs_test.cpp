// The media sets of the printers and the print-to-file set printers' sets:
// factory values, validation, canvas lookups, streams and byte order.

#include "printers/MediaPrefs.h"
#include "printers/Print2FileSets.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/CanvasTables.h"

#include "prefs/FactoryDefaults.h"
#include "prefs/PreferenceFamilies.h"
#include "prefs/PreferenceGroups.h"

#include "base/CBufferStream_AC.h"
#include "base/StreamFilters.h"

#include "support/StoredPreferences.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Triple = std::array<int, 3>;

// Gathers three fields into one array, so that a single EXPECT_EQ compares them together and
// prints all three on a mismatch.
Triple Basic(const tMediaTypePref& e)
{
    return { e.turnOn, e.mediaType, e.cutInHalf };
}

// Builds an empty stream with the little-endian filter in place, owned by the caller. Writing and
// reading back go through the same filter, so a round trip exercises both directions.
std::unique_ptr<CBufferStream_AC> LittleEndianStream()
{
    auto stream = std::make_unique<CBufferStream_AC>(0);
    stream->SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    return stream;
}

template <typename Record>
void FillWithPattern(Record& record, int seed)
{
    // Writes each byte as its offset times 13 plus the seed, cut to 8 bits: seed 1 gives 1, 14, 27
    // and so on. Since 13 is odd, values repeat only after 256 bytes and neighbours always differ,
    // so swapped, shifted or skipped bytes show in a comparison. It writes raw bytes over the
    // record, so it suits only plain data.
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i)
        bytes[i] = static_cast<unsigned char>(i * 13 + seed);
}

// Restores a global record when the test ends.
template <typename Record>
class Saved {
public:
    // Takes its copy at construction, so it must be declared before the test changes the record.
    // The record itself is not owned and must outlive this object.
    explicit Saved(Record* record)
        : fRecord(record)
        , fCopy(std::make_unique<Record>(*record))
    {
    }
    // Runs on each way out of the test, including the early return of a failed ASSERT, which a
    // restoring line at the end of the test would miss.
    ~Saved() { *fRecord = *fCopy; }

private:
    Record* fRecord;
    // Kept on the heap because these records run to several thousand bytes.
    std::unique_ptr<Record> fCopy;
};

void NameCanvas(tNewCanvasSizesVersion14& canvas, const char* name)
{
    // Copies the full fixed-size name field and not just the text's length, so no bytes of an
    // earlier, longer name stay behind.
    const CStr31_AC text(name);
    std::memcpy(canvas.name, text.Data(), sizeof canvas.name);
}

} // namespace

TEST(MediaPrefs, GroupedFactoryValues)
{
    tDefaultMediaTypePref m9550;
    tDefaultMediaTypePref m3020;
    // Starts from non-zero bytes so that a field the factory function fails to write cannot pass
    // as a zero it was meant to set.
    FillWithPattern(m9550, 1);
    FillWithPattern(m3020, 2);
    ASSERT_TRUE(setMyMitsubishi9550MediaPrefToFactoryDefaults(&m9550));
    ASSERT_TRUE(setMyMitsubishi3020MediaPrefToFactoryDefaults(&m3020));
    struct Case {
        const tDefaultMediaTypePref* set;
        int entry;
        Triple expected;
    };
    // The entries sit on the edges of the groups. In the 9550 set the media changes between 8 and
    // 9, at 27, and again between 31 and 32. In the 3020 set it changes between 13 and 14, and
    // from 33 on the entries are also switched on.
    const Case cases[] = {
        { &m9550, 8, { 0, 1, 0 } },  { &m9550, 9, { 0, 2, 0 } },  { &m9550, 26, { 0, 3, 0 } },
        { &m9550, 27, { 0, 4, 0 } }, { &m9550, 31, { 0, 4, 0 } }, { &m9550, 32, { 0, 1, 0 } },
        { &m3020, 13, { 0, 1, 0 } }, { &m3020, 14, { 0, 3, 0 } }, { &m3020, 32, { 0, 3, 0 } },
        { &m3020, 33, { 1, 3, 0 } }, { &m3020, 40, { 1, 3, 0 } }, { &m3020, 0, { 0, 1, 0 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Basic(c.set->entries[c.entry]), c.expected) << (c.set == &m9550 ? "9550 " : "3020 ") << c.entry;
    // Looks at the last byte of the last entry's reserve, then at the last byte of the set's own,
    // to show that clearing reaches both ends.
    EXPECT_EQ(m9550.entries[40].reserved[117], 0);
    EXPECT_EQ(m9550.reserved[255], 0);
    EXPECT_FALSE(setMyMitsubishi9550MediaPrefToFactoryDefaults(nullptr));
}

// Each model in the table has one set of values for all its entries, so the whole set is walked
// and not just group edges. Each function must also return false for a null set.
TEST(MediaPrefs, EveryEntryOfTheUniformSetsTakesTheModelsValues)
{
    struct Case {
        const char* model;
        bool (*factory)(tDefaultMediaTypePref*);
        Triple basic;
        std::array<int, 5> others; // orientation, surface, ribbon, resize, print mode
    };
    const Case cases[] = {
        { "CHC-S1245", setMyCHCS1245MediaTypePrefToFactoryDefaults, { 1, 2, 0 }, { 0, 0, 0, 0, 1 } },
        { "CHC-S2145", setMyCHCS2145MediaTypePrefToFactoryDefaults, { 1, 2, 0 }, { 0, 0, 0, 0, 0 } },
        { "CHC-S9045", setMyCHCS9045MediaTypePrefToFactoryDefaults, { 1, 2, 0 }, { 0, 0, 0, 0, 0 } },
        { "Kodak 6800", setMyKodak6800MediaPrefToFactoryDefaults, { 1, 2, 0 }, { 0, 0, 0, 0, 0 } },
        { "Kodak 9810", setMyKodak9810MediaPrefToFactoryDefaults, { 1, 2, 0 }, { 0, 0, 1, 0, 0 } },
        { "UP-DR100", setSonyDR100MediaTypePrefToFactoryDefaults, { 0, 1, 0 }, { 0, 0, 0, 0, 0 } },
        { "UP-DR150", setSonyDR150MediaTypePrefToFactoryDefaults, { 0, 2, 0 }, { 0, 0, 0, 0, 0 } },
        { "UP-GR700", setMySonyUPGR700MediaPrefToFactoryDefaults, { 1, 1, 0 }, { 1, 2, 0, 0, 0 } },
        { "Noritsu", setMyNoritsuMediaPrefToFactoryDefaults, { 1, 1, 0 }, { 1, 1, 0, 0, 0 } },
        { "9800", setMyMitsubishi9800MediaPrefToFactoryDefaults, { 0, 1, 0 }, { 0, 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        tDefaultMediaTypePref set;
        // The pattern goes in anew for each model, so one model's values cannot make the next
        // model's check pass.
        FillWithPattern(set, 3);
        ASSERT_TRUE(c.factory(&set)) << c.model;
        EXPECT_FALSE(c.factory(nullptr)) << c.model;
        for (int i = 0; i < kMediaEntryCount; ++i) {
            const tMediaTypePref& e = set.entries[i];
            EXPECT_EQ(Basic(e), c.basic) << c.model << " " << i;
            EXPECT_EQ((std::array<int, 5> { e.orientation, e.surfaceIndex, e.ribbonType, e.resizeMethod, e.printMode }),
                      c.others)
                << c.model << " " << i;
        }
    }
}

TEST(MediaPrefs, TheMitsubishi8000SetGroupsItsMediaOnTheBaseRecord)
{
    auto set = std::make_unique<tMitsubishiPref>();
    FillWithPattern(*set, 4);
    ASSERT_TRUE(setMyMitsubishiPrefToFactoryDefaults(set.get()));
    // These are group edges like the 9550's, with each media number one higher: entry 9 holds 3
    // here and 2 there, entry 27 holds 5 here and 4 there.
    const std::array<int, 6> entries = { 0, 8, 9, 26, 27, 32 };
    const std::array<int, 6> media = { 2, 2, 3, 4, 5, 2 };
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const tMitsubishiMediaPref& e = set->entries[entries[k]];
        // The four cut fields are compared along with the basic ones; their factory value is 1,
        // not 0.
        EXPECT_EQ((std::array<int, 7> { e.turnOn, e.mediaType, e.cutInHalf, e.cutX, e.cutL, e.cutM, e.cutW }),
                  (std::array<int, 7> { 0, media[k], 0, 1, 1, 1, 1 }))
            << entries[k];
    }
    EXPECT_EQ(set->reserved[0], 0);
    // Read the double negative with care: validation must return true for null, while the factory
    // function above returns false for it.
    EXPECT_FALSE(validateMyMitsubishiMediaPref(nullptr) == false);
    // Media 1 is below the lowest media of this set's factory values and must become 2. Validation
    // returns true even though it had to correct something.
    set->entries[5].mediaType = 1;
    EXPECT_TRUE(validateMyMitsubishiMediaPref(set.get()));
    EXPECT_EQ(set->entries[5].mediaType, 2);
}

// Runs each validation on one entry. For the CP-D90D, media 0 and 6 are out of range and reset
// media and cut to 4 and 2. Media 1 with cut 5 keeps its media and only the cut falls back to 1,
// while media 5 with cut 6 stays as it is.
TEST(MediaPrefs, Validations)
{
    struct Case {
        const char* name;
        void (*validate)(tDefaultMediaTypePref*);
        Triple before, after;
    };
    // (mediaType, cutInHalf, printMode) before and after, in entry 7.
    const Case cases[] = {
        { "CP-D90D", validateMyMitsubishiD90SeriesMediaPref, { 0, 9, 0 }, { 4, 2, 0 } },
        { "CP-D90D", validateMyMitsubishiD90SeriesMediaPref, { 1, 5, 0 }, { 1, 1, 0 } },
        { "CP-D90D", validateMyMitsubishiD90SeriesMediaPref, { 5, 6, 0 }, { 5, 6, 0 } },
        { "CP-D90D", validateMyMitsubishiD90SeriesMediaPref, { 6, 0, 0 }, { 4, 2, 0 } },
        { "CP-D80D", validateMyMitsubishiDSeriesMediaPref, { 0, 3, 0 }, { 1, 3, 0 } },
        { "3020", validateMyMitsubishi3020MediaPref, { 0, 0, 0 }, { 1, 0, 0 } },
        { "UP-DR150", validateMyUPDR150Pref, { 1, 0, 0 }, { 2, 0, 0 } },
        { "UP-DR150", validateMyUPDR150Pref, { 3, 0, 0 }, { 3, 0, 0 } },
        { "CHC-S1245", validateMyCHCS1245MediaTypePrefs, { 2, 0, 0 }, { 2, 0, 1 } },
        { "CHC-S1245", validateMyCHCS1245MediaTypePrefs, { 2, 0, 3 }, { 2, 0, 3 } },
    };
    for (const Case& c : cases) {
        tDefaultMediaTypePref set;
        set.entries[7].mediaType = static_cast<SInt16>(c.before[0]);
        set.entries[7].cutInHalf = static_cast<SInt16>(c.before[1]);
        set.entries[7].printMode = static_cast<SInt16>(c.before[2]);
        c.validate(&set);
        // The null call has only to return; the check that follows still reads the set validated
        // just before.
        c.validate(nullptr);
        const tMediaTypePref& e = set.entries[7];
        EXPECT_EQ((Triple { e.mediaType, e.cutInHalf, e.printMode }), c.after) << c.name;
    }
    tDefaultMediaTypePref set;
    validateKodak9810MediaPrefs(&set);
    EXPECT_EQ(set.entries[40].ribbonType, 1);
    // Works on the set the Kodak validation has just been through. This function reports success,
    // so its result is checked too.
    EXPECT_TRUE(validateMyNoritsuMediaPrefs(&set));
    EXPECT_EQ(set.entries[0].surfaceIndex, 1);
    EXPECT_EQ(set.entries[0].resizeMethod, 1);
}

// A lookup returns the canvas's index plus one, which leaves 0 free to mean not found. Index 39
// therefore gives 40 and index 0 gives 1. Media sets use the same numbering, with entry 0 standing
// for an unknown canvas.
TEST(MediaPrefs, CanvasNamesLookUpInTheirPrintersTable)
{
    // Saves the global table by hand. The checks below are EXPECTs, which do not leave the test
    // early, so the copy back at the end is reached.
    std::vector<tNewCanvasSizesVersion14> saved(gDNPDS40CanvasSizes, gDNPDS40CanvasSizes + kCanvasesPerTable);
    for (int i = 0; i < kCanvasesPerTable; ++i)
        NameCanvas(gDNPDS40CanvasSizes[i], ("DS40 print " + std::to_string(i + 1)).c_str());
    NameCanvas(gDNPDS40CanvasSizes[39], "8x10 last");
    // Two canvases share a name, at indexes 11 and 20. The lookup must stop at the first and
    // return 12.
    NameCanvas(gDNPDS40CanvasSizes[11], "4x6 twice");
    NameCanvas(gDNPDS40CanvasSizes[20], "4x6 twice");

    EXPECT_EQ(findCanvasNameInDNPDS40List(CStr255_AC("8x10 last")), 40);
    EXPECT_EQ(findCanvasNameInDNPDS40List(CStr255_AC("4x6 twice")), 12);
    EXPECT_EQ(findCanvasNameInDNPDS40List(CStr255_AC("DS40 print 1")), 1);
    EXPECT_EQ(findCanvasNameInDNPDS40List(CStr255_AC("no such canvas")), 0);
    EXPECT_EQ(findCanvasNameInDNPDS40List(CStr255_AC("8X10 LAST")), 0); // equal texts only
    EXPECT_EQ(findCanvasNameInDNPDS80List(CStr255_AC("8x10 last")), 0); // another printer's table
    std::copy(saved.begin(), saved.end(), gDNPDS40CanvasSizes);
}

TEST(MediaPrefs, AFactoryResetLeavesTheSetsWithoutFactoryValuesZero)
{
    Saved<tDefaultMediaTypePref> ds40(getMyDNPDS40MediaPrefs());
    Saved<tDefaultMediaTypePref> m9550(getMyMitsubishi9550MediaPrefs());
    Saved<tDefaultMediaTypePref> gr700(getMyUPGR700MediaPrefs());
    // Zeroes the three sets before the reset, so a non-zero value afterwards must have been
    // written by it. The cast to void* tells the compiler that overwriting a class object as raw
    // bytes is intended.
    std::memset(static_cast<void*>(getMyDNPDS40MediaPrefs()), 0, sizeof(tDefaultMediaTypePref));
    std::memset(static_cast<void*>(getMyMitsubishi9550MediaPrefs()), 0, sizeof(tDefaultMediaTypePref));
    std::memset(static_cast<void*>(getMyUPGR700MediaPrefs()), 0, sizeof(tDefaultMediaTypePref));

    setAllMyDefaults();

    const tDefaultMediaTypePref zero {};
    EXPECT_EQ(std::memcmp(getMyDNPDS40MediaPrefs(), &zero, sizeof zero), 0);
    EXPECT_EQ(getMyDNPDS40MediaPrefs()->entries[5].turnOn, 0); // a job carries the record switched off
    // Without this check the DS40 comparison would also pass if the reset did nothing at all;
    // media 4 in entry 27 shows that the factory step took place.
    EXPECT_EQ(getMyMitsubishi9550MediaPrefs()->entries[27].mediaType, 4); // the factory step ran
    // The UP-GR700's set is reset with its factory canvases.
    EXPECT_EQ(getMyUPGR700MediaPrefs()->entries[3].surfaceIndex, 2);
}

// The size adds up as 41 entries of 134 bytes, which is 16 bytes of numbers and 118 reserved, plus
// 256 reserved bytes for the set: 5494 + 256 = 5750.
TEST(MediaPrefs, ASetStreamsAll5750BytesAndReadsBackEqual)
{
    Saved<tDefaultMediaTypePref> saved(getMyDNPDS620MediaPrefs());
    FillWithPattern(*getMyDNPDS620MediaPrefs(), 5);
    const tDefaultMediaTypePref written = *getMyDNPDS620MediaPrefs();

    tMyMediaWriteClass writer;
    ASSERT_TRUE(writer.SetPrinter(54));
    auto stream = LittleEndianStream();
    writer.WriteTo(stream.get());
    EXPECT_EQ(stream->GetSize(), 5750);

    // Clears the set so that equal contents afterwards can only come from the stream.
    std::memset(static_cast<void*>(getMyDNPDS620MediaPrefs()), 0, sizeof written);
    // Writing leaves the position at the end, so the stream must be rewound before it is read.
    stream->SetPosition(0);
    writer.ReadFrom(stream.get());
    EXPECT_EQ(std::memcmp(getMyDNPDS620MediaPrefs(), &written, sizeof written), 0);
}

// An entry is 148 bytes in memory but takes 138 in the stream: ten 16-bit numbers make 20 bytes,
// and bytes 16 to 133 make 118. With 41 entries and the 256 reserved bytes that is 5658 + 256 =
// 5914. Bytes 134 to 147 of an entry are not stored.
TEST(MediaPrefs, TheMitsubishiSetStreamsTenFieldsAndBytes16To133)
{
    Saved<tMitsubishiPref> saved(getMyMitsubishiPrefs());
    FillWithPattern(*getMyMitsubishiPrefs(), 6);
    const auto written = std::make_unique<tMitsubishiPref>(*getMyMitsubishiPrefs());

    tMitsu8000WriteClass writer;
    ASSERT_TRUE(writer.SetPrinter(23));
    auto stream = LittleEndianStream();
    writer.WriteTo(stream.get());
    EXPECT_EQ(stream->GetSize(), 5914);

    // Refills the set with another pattern instead of zeros, so the zero tail checked below must
    // have been written by the read.
    FillWithPattern(*getMyMitsubishiPrefs(), 99);
    stream->SetPosition(0);
    writer.ReadFrom(stream.get());
    const auto* read = reinterpret_cast<const unsigned char*>(getMyMitsubishiPrefs());
    const auto* wrote = reinterpret_cast<const unsigned char*>(written.get());
    for (int i = 0; i < kMediaEntryCount; ++i) {
        const std::size_t at = std::size_t(i) * sizeof(tMitsubishiMediaPref);
        // The first 134 bytes come back as written, and the 14 bytes after them read as zero
        // whatever the set held before.
        EXPECT_EQ(std::memcmp(read + at, wrote + at, 134), 0) << i;
        EXPECT_EQ(std::vector<unsigned char>(read + at + 134, read + at + 148), std::vector<unsigned char>(14, 0)) << i;
    }
    EXPECT_EQ(std::memcmp(getMyMitsubishiPrefs()->reserved, written->reserved, 256), 0);
}

TEST(MediaPrefs, TheDS80AndTheDSRX1ShareOneSet)
{
    Saved<tDefaultMediaTypePref> saved(getMyDNPDS80MediaPrefs());
    // Both getters must return the same address, so a change made for one printer is at once a
    // change for the other.
    EXPECT_EQ(getMyDNPDSRX1MediaPrefs(), getMyDNPDS80MediaPrefs());
    getMyDNPDSRX1MediaPrefs()->entries[3].mediaType = 4;
    EXPECT_EQ(getMyDNPDS80MediaPrefs()->entries[3].mediaType, 4);

    // The groups are registered before anything is written. The one shared set is then stored
    // twice, under 46 and under 48, with equal contents.
    RegisterAllPreferenceGroups();
    myWriteMediaPrefs(false);
    EXPECT_EQ(vorltest::StoredBlock("mediaPrefs 46"), vorltest::StoredBlock("mediaPrefs 48"));
    EXPECT_EQ(vorltest::StoredBlock("mediaPrefs 46").size(), 5750);
}

// The two writers refuse each other's printer types. A writer whose SetPrinter failed has no set
// to work on, so its WriteTo and ReadFrom must leave the stream empty.
TEST(MediaPrefs, OnlyTheMitsubishiWriterTakesType23)
{
    tMyMediaWriteClass media;
    tMitsu8000WriteClass mitsubishi;
    EXPECT_FALSE(media.SetPrinter(23));
    EXPECT_FALSE(mitsubishi.SetPrinter(11));
    EXPECT_FALSE(media.SetPrinter(1));
    EXPECT_TRUE(media.SetPrinter(11));
    auto stream = LittleEndianStream();
    mitsubishi.WriteTo(stream.get());
    mitsubishi.ReadFrom(stream.get());
    EXPECT_EQ(stream->GetSize(), 0);

    RegisterAllPreferenceGroups();
    myWriteMediaPrefs(false);
    // This check has to stand before the call to myWriteMitsu8000MediaPrefs, which is what fills
    // block 23.
    EXPECT_TRUE(vorltest::StoredBlock("mediaPrefs 23").isEmpty());
    EXPECT_EQ(vorltest::StoredBlock("mediaPrefs 11").size(), 5750);
    myWriteMitsu8000MediaPrefs(false);
    EXPECT_EQ(vorltest::StoredBlock("mediaPrefs 23").size(), 5914);
}

TEST(MediaPrefs, SwapsTurnTheNumbersOfEveryEntryAndLeaveTheReserves)
{
    tDefaultMediaTypePref set;
    FillWithPattern(set, 7);
    const tDefaultMediaTypePref before = set;
    swapFromHost_AllMediaData(set, true);
    const auto* after = reinterpret_cast<const unsigned char*>(&set);
    const auto* was = reinterpret_cast<const unsigned char*>(&before);
    for (std::size_t i = 0; i < sizeof set; ++i) {
        // The first 16 bytes of an entry are its eight 16-bit numbers. Flipping the lowest bit of
        // an index names the other byte of its pair, so byte 6 must now hold the old byte 7 and
        // byte 7 the old byte 6. Bytes past the entries or in a reserve must stay in place.
        const std::size_t inEntry = i % sizeof(tMediaTypePref);
        const bool swapped = i < sizeof(set.entries) && inEntry < 16;
        EXPECT_EQ(after[i], swapped ? was[i ^ 1] : was[i]) << i;
    }
    // The function for the other direction must undo the first swap exactly.
    swapAllMediaData(set, true);
    EXPECT_EQ(std::memcmp(&set, &before, sizeof set), 0);

    auto mitsubishi = std::make_unique<tMitsubishiPref>();
    FillWithPattern(*mitsubishi, 8);
    const auto copy = std::make_unique<tMitsubishiPref>(*mitsubishi);
    swapFromHost_AllMitsubishiMediaData(*mitsubishi, true);
    // Swaps with a compiler builtin, so the expected numbers do not depend on the code under test.
    const auto swapped = [](SInt16 v) { return SInt16(__builtin_bswap16(UInt16(v))); };
    EXPECT_EQ(mitsubishi->entries[40].cutW, swapped(copy->entries[40].cutW));
    // The reserved 16-bit numbers are turned like the named fields, while the reserved bytes on
    // the next line are left alone.
    EXPECT_EQ(mitsubishi->entries[40].reserved16[2], swapped(copy->entries[40].reserved16[2]));
    EXPECT_EQ(mitsubishi->entries[40].reserved[0], copy->entries[40].reserved[0]);
    swapAllMitsubishiMediaData(*mitsubishi, true);
    EXPECT_EQ(std::memcmp(mitsubishi.get(), copy.get(), sizeof *copy), 0);
}

// ---- Print-to-file set printers ----

TEST(Print2FileSets, FactoryItemsUseThePrintersOwnSetWithoutSubFolders)
{
    struct Case {
        short printerType;
        SInt16 setNumber;
    };
    // Types 25 to 28 belong to sets 1 to 4 and types 49 to 52 to sets 5 to 8; six of the eight are
    // tried here.
    for (const Case& c : { Case { 25, 1 }, Case { 27, 3 }, Case { 28, 4 }, Case { 49, 5 }, Case { 50, 6 }, Case { 52, 8 } }) {
        tPrint2FileSetPref set;
        FillWithPattern(set, 9);
        ASSERT_EQ(setMyPrint2FileSetPrefToFactoryDefaults(&set, c.printerType), 1);
        for (const tPrint2FileItem& item : set.entries) {
            // A default item with just its set number filled in is the whole expectation, so the
            // byte comparison also covers the flags and the reserve.
            tPrint2FileItem expected;
            expected.setNumber = c.setNumber;
            EXPECT_EQ(std::memcmp(&item, &expected, sizeof item), 0) << c.printerType;
        }
        EXPECT_EQ(set.reserved[255], 0);
    }
    EXPECT_EQ(setMyPrint2FileSetPrefToFactoryDefaults(nullptr, 25), 0);
}

TEST(Print2FileSets, SetsExistOnlyForTheEightPrinterTypes)
{
    // The sets lie next to each other in set order, so type 49 is found four places after type 25
    // and type 52 seven places after. The types tried below include the direct neighbours of both
    // ranges, such as 24, 29, 48 and 53.
    EXPECT_EQ(getMyPrint2FileSetPref(26), getMyPrint2FileSetPref(25) + 1);
    EXPECT_EQ(getMyPrint2FileSetPref(49), getMyPrint2FileSetPref(25) + 4);
    EXPECT_EQ(getMyPrint2FileSetPref(52), getMyPrint2FileSetPref(25) + 7);
    for (short type : { 0, 24, 29, 35, 48, 53, 17, -25 })
        EXPECT_EQ(getMyPrint2FileSetPref(type), nullptr) << type;
}

TEST(Print2FileSets, OneSetStreams5586BytesAndNineStreamsNothing)
{
    Saved<tPrint2FileSetPref> saved(getMyPrint2FileSetPref(50));
    FillWithPattern(*getMyPrint2FileSetPref(50), 10);
    const tPrint2FileSetPref written = *getMyPrint2FileSetPref(50);

    tPrintToFileWriteClass writer;
    // SetPrinter takes the set number here, not the printer type: set 6 is the one that
    // getMyPrint2FileSetPref returns for type 50.
    ASSERT_TRUE(writer.SetPrinter(6));
    auto stream = LittleEndianStream();
    writer.WriteTo(stream.get());
    // 41 items of 130 bytes plus the set's 256 reserved bytes make 5330 + 256 = 5586.
    EXPECT_EQ(stream->GetSize(), 5586);
    std::memset(static_cast<void*>(getMyPrint2FileSetPref(50)), 0, sizeof written);
    stream->SetPosition(0);
    writer.ReadFrom(stream.get());
    EXPECT_EQ(std::memcmp(getMyPrint2FileSetPref(50), &written, sizeof written), 0);

    tPrintToFileWriteClass nine;
    // 9 and 0 lie just outside the sets 1 to 8. After both refusals the writer must put nothing
    // into a stream.
    EXPECT_FALSE(nine.SetPrinter(9));
    EXPECT_FALSE(nine.SetPrinter(0));
    auto empty = LittleEndianStream();
    nine.WriteTo(empty.get());
    EXPECT_EQ(empty->GetSize(), 0);
}

TEST(Print2FileSets, ACanvasNameNoCanvasBearsFindsItemZero)
{
    std::vector<tNewCanvasSizesVersion14> saved(gPrint2FileSet3CanvasSizes, gPrint2FileSet3CanvasSizes + kCanvasesPerTable);
    NameCanvas(gPrint2FileSet3CanvasSizes[4], "Wallets");
    // Index 4 gives item 5. The same name asked for type 28 gives 0, because each type searches
    // its own canvas table.
    EXPECT_EQ(findCanvasNameInPrint2FileSetList(CStr255_AC("Wallets"), 27), 5);
    EXPECT_EQ(findCanvasNameInPrint2FileSetList(CStr255_AC("Panorama"), 27), 0);
    EXPECT_EQ(findCanvasNameInPrint2FileSetList(CStr255_AC("Wallets"), 28), 0);
    EXPECT_EQ(findCanvasNameInPrint2FileSetList(CStr255_AC("Wallets"), 17), 0); // not a set printer
    std::copy(saved.begin(), saved.end(), gPrint2FileSet3CanvasSizes);
}

TEST(Print2FileSets, SwappingAnItemToFileOrderTouchesBytes0To5Only)
{
    tPrint2FileItem item;
    FillWithPattern(item, 11);
    const tPrint2FileItem before = item;
    swapFromHost_Print2FileMediaData(item, true);
    const auto* after = reinterpret_cast<const unsigned char*>(&item);
    const auto* was = reinterpret_cast<const unsigned char*>(&before);
    // An item begins with three 16-bit numbers, so bytes 0 to 5 change places in pairs; the rest
    // are single bytes for which order has no meaning.
    for (std::size_t i = 0; i < sizeof item; ++i)
        EXPECT_EQ(after[i], i < 6 ? was[i ^ 1] : was[i]) << i;
    swapMyPrint2FileMediaData(item, true);
    EXPECT_EQ(std::memcmp(&item, &before, sizeof item), 0);
}
