// The background job file's layout, checked through the test reader: the
// conditional blocks by printer type and canvas, the strings, the page
// information, the blur radius, the system printer's settings and the
// global records a job reads (copied, never swapped in place).

#include "print/jobs/JobFileFormat.h"
#include "print/jobs/JobWriterState.h"

#include "prefs/ColorSyncPrefs.h"
#include "imaging/SepiaPrefs.h"
#include "prefs/Advanced2Prefs.h"
#include "printers/ChooserPrefs.h"
#include "printers/MediaPrefs.h"
#include "printers/Print2FileSets.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "printers/settings/KodakPrinterSettings.h"
#include "printers/settings/MitsubishiPrinterSettings.h"
#include "printers/settings/SonyPrinterSettings.h"

#include "base/CBufferStream_AC.h"
#include "base/MacException_AC.h"
#include "system/UserDefaults.h"

#include "support/JobFileReader.h"
#include "support/TestEnvironment.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using vorltest::JobExpectation;
using vorltest::JobFileContents;
using vorltest::ReadJobFile;

namespace {

using Bytes = std::vector<uint8_t>;

tNewCanvasSizesVersion14 Canvas(const char* name, short mode = 1)
{
    tNewCanvasSizesVersion14 canvas;
    CopyCanvasString(canvas.name, CStr255_AC(name));
    canvas.templateInfo.templateMode1 = mode;
    canvas.templateInfo.dpi = 300;
    canvas.isColorPrint = 1;
    return canvas;
}

// Header, P1 = 0, no objects and the tail of one job, as the writer lays them.
Bytes WriteJob(tNewCanvasSizesVersion14& canvas, short printerType, tJobInfo info = tJobInfo())
{
    CBufferStream_AC stream;
    JobHeaderInput input;
    input.printerType = printerType;
    input.canvasNumber = 3;
    input.printQuantity = 2;
    input.pageHeightPoints = 504;
    input.pageWidthPoints = 360;
    input.widthInches = 5;
    input.heightInches = 7;
    input.jobInfo = info;
    EXPECT_TRUE(WriteJobHeader(&stream, &canvas, input));
    WriteJobPageBlock(&stream);
    JobStreamWriter(&stream).Long(0);
    EXPECT_TRUE(WriteJobTail(&stream, &canvas, printerType));
    const auto* b = stream.GetBuffer();
    return Bytes(b, b + stream.GetSize());
}

// Names canvas `number` (table index, 3 unless given) of the type's table
// so that a canvas of that name is in it, while it lives.
class InModelTable {
public:
    InModelTable(short printerType, const char* name, short number = 3)
        : fTable(getThePrinterCanvas(printerType))
        , fIndex(number - 1)
    {
        std::memcpy(fSaved, fTable[fIndex].name, sizeof fSaved);
        CopyCanvasString(fTable[fIndex].name, CStr255_AC(name));
    }
    ~InModelTable() { std::memcpy(fTable[fIndex].name, fSaved, sizeof fSaved); }

private:
    tNewCanvasSizesVersion14* fTable;
    short fIndex;
    unsigned char fSaved[32] {};
};

// Marks every entry of the type's media set (common, Mitsubishi 8000 or
// print-to-file set) with its number, as the test reader expects, while it
// lives.
class MarkedMediaEntries {
public:
    explicit MarkedMediaEntries(short printerType)
    {
        if (tDefaultMediaTypePref* set = getMyMediaPrefsForPrinterType(printerType))
            Mark(set, set->entries);
        else if (printerType == 23)
            Mark(getMyMitsubishiPrefs(), getMyMitsubishiPrefs()->entries);
        else if (tPrint2FileSetPref* set = getMyPrint2FileSetPref(printerType))
            Mark(set, set->entries);
    }
    ~MarkedMediaEntries()
    {
        if (fSet)
            std::memcpy(fSet, fSaved.data(), fSaved.size());
    }

private:
    template <typename Set, typename Entry>
    void Mark(Set* set, Entry (&entries)[kMediaEntryCount])
    {
        fSet = set;
        fSaved = Snapshot(set, sizeof(Set));
        for (int n = 0; n < kMediaEntryCount; ++n) {
            auto* bytes = reinterpret_cast<uint8_t*>(&entries[n]);
            bytes[sizeof(Entry) - 2] = vorltest::kMediaEntryMark;
            bytes[sizeof(Entry) - 1] = uint8_t(n);
        }
    }
    static Bytes Snapshot(const void* record, std::size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(record);
        return Bytes(p, p + size);
    }

    void* fSet { nullptr };
    Bytes fSaved;
};

Bytes Snapshot(const void* record, std::size_t size)
{
    const auto* p = static_cast<const uint8_t*>(record);
    return Bytes(p, p + size);
}

} // namespace

TEST(JobFileLayout, ConditionalBlocksFollowPrinterTypeAndCanvas)
{
    const InModelTable inTable(9, "5x7");
    struct Case {
        short type;
        const char* canvas;
        bool inTable;
        std::size_t colorBlock, mediaBlock;
    };
    const Case cases[] = {
        { 9, "5x7", true, 1224, 134 },     // Sony UP-DR150, canvas in its table: H7
        { 9, "Poster", false, 1224, 0 },   // not in the table: H6 then H11
        { 5, "5x7", false, 1256, 0 },      // Kodak 86xx family: 32 + 1,224
        { 6, "5x7", false, 1256, 0 },
        { 7, "5x7", false, 1256, 0 },
        { 8, "5x7", false, 0, 0 },         // system printer
        { 26, "5x7", false, 0, 130 },      // print-to-file set: H9
        { 23, "5x7", false, 10296, 148 },  // Mitsubishi 8000: H8
        { 12, "5x7", false, 282, 0 },      // Fuji
        { 15, "5x7", false, 380, 0 },      // Shinko
        { 45, "5x7", false, 1308, 0 },     // DNP
        { 30, "5x7", false, 634, 0 },      // Noritsu
        { 17, "5x7", false, 0, 0 },        // print to file
    };
    for (const Case& c : cases) {
        tNewCanvasSizesVersion14 canvas = Canvas(c.canvas);
        const Bytes job = WriteJob(canvas, c.type);
        const JobFileContents read = ReadJobFile(job, JobExpectation { c.type, c.inTable, false });
        ASSERT_TRUE(read.ok) << "type " << c.type << ": " << read.error;
        EXPECT_EQ(read.colorCorrection.size(), c.colorBlock) << c.type;
        EXPECT_EQ(read.mediaRecord.size(), c.mediaBlock) << c.type;
        EXPECT_EQ(long(c.colorBlock), ColorCorrectionSize(c.type)) << c.type;
        EXPECT_EQ(read.canvasName, c.canvas);
        EXPECT_EQ(read.printQuantity, 2);
        EXPECT_EQ(read.dpi, 300);
        EXPECT_EQ(read.widthInches, 5.0f);
        EXPECT_EQ(read.pageHeightPoints, 504);
        // Outside type 8 the file ends with T13's zero length.
        if (c.type != 8) {
            EXPECT_EQ(Bytes(job.end() - 2, job.end()), Bytes({ 0, 0 })) << c.type;
        }
    }
    // A reader told the wrong thing refuses the file: the blocks are really there.
    tNewCanvasSizesVersion14 canvas = Canvas("5x7");
    EXPECT_FALSE(ReadJobFile(WriteJob(canvas, 9), JobExpectation { 9, false, false }).ok);
    Bytes job = WriteJob(canvas, 17);
    job.push_back(0);
    EXPECT_NE(ReadJobFile(job, JobExpectation { 17, false, false }).error.find("trailing"), std::string::npos);
    job.resize(job.size() - 3);
    EXPECT_NE(ReadJobFile(job, JobExpectation { 17, false, false }).error.find("missing"), std::string::npos);
}

TEST(JobFileLayout, StringsTakeTheirExactLength)
{
    tNewCanvasSizesVersion14 canvas = Canvas("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"); // 31 characters
    const JobFileContents read = ReadJobFile(WriteJob(canvas, 17), JobExpectation { 17 });
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.canvasNameBytes, 32u);
    EXPECT_EQ(read.packageName, "");
    EXPECT_EQ(read.packageNameBytes, 1u); // an empty package name is one zero byte
    EXPECT_EQ(read.graphicName, "");      // no preview window in mode 5 or 6
    EXPECT_EQ(read.previewMode, 1);       // no preview window open
}

TEST(JobFileLayout, JobInformationByTemplateMode)
{
    struct Case {
        short mode;
        bool window;
        short previewMode;
        const char* label;
        short page, total;
    };
    const Case cases[] = {
        { 1, false, 1, "Current", 0, 0 },
        { 1, true, 2, "Current", 0, 0 },
        { 1, true, 3, "", 0, 0 },
        { 1, true, 5, "", 0, 0 },
        { 1, true, 6, "", 0, 0 },
        { 2, false, 1, "", 3, 7 },
        { 3, false, 1, "", 3, 7 },
    };
    for (const Case& c : cases) {
        tJobInfo info;
        FillJobInfo(info, c.mode, c.window, c.previewMode, 3, 7);
        tNewCanvasSizesVersion14 canvas = Canvas("5x7", c.mode);
        const Bytes job = WriteJob(canvas, 17, info);
        const JobFileContents read = ReadJobFile(job, JobExpectation { 17 });
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.jobLabel, c.label) << c.mode << "/" << c.previewMode;
        EXPECT_EQ(read.pageNumber, c.page) << c.mode;
        EXPECT_EQ(read.totalPages, c.total) << c.mode;
        // The page number sits at offset 70 of the record, big-endian.
        EXPECT_EQ(job[read.jobInfoOffset + 70], 0);
        EXPECT_EQ(job[read.jobInfoOffset + 71], uint8_t(c.page));
        // The second string and the zero fields stay zero.
        EXPECT_EQ(Bytes(read.jobInfo.begin() + 32, read.jobInfo.begin() + 70), Bytes(38, 0));
    }
}

TEST(JobFileLayout, BlurRadiusIsWrittenInHostOrder)
{
    tAdvanced2Prefs saved = *getMyAdvanced2Prefs();
    tNewCanvasSizesVersion14 canvas = Canvas("5x7");
    getMyAdvanced2Prefs()->blurRadius = 1.5f;
    for (const short enable : { 1, 0 }) {
        getMyAdvanced2Prefs()->enableBlur = enable;
        const JobFileContents read = ReadJobFile(WriteJob(canvas, 17), JobExpectation { 17 });
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.blurBytes, enable ? Bytes({ 0x00, 0x00, 0xC0, 0x3F }) : Bytes(4, 0)) << enable;
    }
    *getMyAdvanced2Prefs() = saved;
}

TEST(JobFileLayout, SystemPrinterSettingsTravelWithASixteenBitLength)
{
    tChooserPreferences saved = *getMyChooserPrefs();
    getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;
    getMyChooserPrefs()->useCocoaPrinting = 1;
    tNewCanvasSizesVersion14 canvas = Canvas("5x7");
    struct Case {
        int size;
        std::size_t carried;
    };
    // Settings that a 16-bit length cannot carry are left out (L = 0) rather
    // than cut into a wrong length.
    for (const Case c : { Case { 100, 100 }, Case { 32767, 32767 }, Case { 32768, 0 }, Case { 40000, 0 } }) {
        QByteArray data(c.size, 'x');
        UserDefaults::standardUserDefaults().setObject(PlistValue(data), "persistent printer settings");
        const JobFileContents read = ReadJobFile(WriteJob(canvas, 8), JobExpectation { 8 });
        ASSERT_TRUE(read.ok) << c.size << ": " << read.error;
        EXPECT_EQ(read.systemPrinterSettings.size(), c.carried) << c.size;
    }
    // Other printers never carry them.
    const JobFileContents other = ReadJobFile(WriteJob(canvas, 9), JobExpectation { 9 });
    ASSERT_TRUE(other.ok) << other.error;
    EXPECT_TRUE(other.systemPrinterSettings.empty());
    *getMyChooserPrefs() = saved;
}

TEST(JobFileLayout, GlobalRecordsAreCopiedNotSwappedInPlace)
{
    const InModelTable inTable(9, "5x7");
    gCurUpdR150ColorAdjSettings.version = 0x0102;
    getMyColorSyncPrefs()->applyEmbeddedProfile = 0x0304;
    getMyMediaPrefsForPrinterType(9)->entries[3].mediaType = 0x0506; // entry 3: canvas 3
    getMyKodakPrinterPrefs()->sharpness = 0x0708;
    getMyOldTimePhotoPrefs()->opacityValue = 0x090A;
    const Bytes sony = Snapshot(&gCurUpdR150ColorAdjSettings, sizeof gCurUpdR150ColorAdjSettings);
    const Bytes colorSync = Snapshot(getMyColorSyncPrefs(), sizeof(tColorSyncPrefs));
    const Bytes media = Snapshot(getMyMediaPrefsForPrinterType(9), sizeof(tDefaultMediaTypePref));
    const Bytes kodak = Snapshot(getMyKodakPrinterPrefs(), sizeof(KodakSettings));
    const Bytes mitsubishi = Snapshot(getMyMitsubishiPrinterPrefs(5), sizeof(tMitsubishiSettings));
    const Bytes oldTime = Snapshot(getMyOldTimePhotoPrefs(), sizeof(tOldTimePhotoPrefs));

    tNewCanvasSizesVersion14 canvas = Canvas("5x7");
    const JobFileContents first = ReadJobFile(WriteJob(canvas, 9), JobExpectation { 9, true });
    const JobFileContents second = ReadJobFile(WriteJob(canvas, 9), JobExpectation { 9, true });
    ASSERT_TRUE(first.ok && second.ok) << first.error << second.error;
    EXPECT_EQ(first.colorCorrection, second.colorCorrection);
    EXPECT_EQ(first.mediaRecord, second.mediaRecord);
    EXPECT_EQ(first.colorSync, second.colorSync);
    // The file holds them big-endian.
    EXPECT_EQ(first.mediaRecord[2], 0x05);
    EXPECT_EQ(first.mediaRecord[3], 0x06);
    for (short type : { 5, 23 })
        ASSERT_TRUE(ReadJobFile(WriteJob(canvas, type), JobExpectation { type }).ok);

    EXPECT_EQ(Snapshot(&gCurUpdR150ColorAdjSettings, sizeof gCurUpdR150ColorAdjSettings), sony);
    EXPECT_EQ(Snapshot(getMyColorSyncPrefs(), sizeof(tColorSyncPrefs)), colorSync);
    EXPECT_EQ(Snapshot(getMyMediaPrefsForPrinterType(9), sizeof(tDefaultMediaTypePref)), media);
    EXPECT_EQ(Snapshot(getMyKodakPrinterPrefs(), sizeof(KodakSettings)), kodak);
    EXPECT_EQ(Snapshot(getMyMitsubishiPrinterPrefs(5), sizeof(tMitsubishiSettings)), mitsubishi);
    EXPECT_EQ(Snapshot(getMyOldTimePhotoPrefs(), sizeof(tOldTimePhotoPrefs)), oldTime);
    // The opacity of the old-time photo record is swapped in the file.
    EXPECT_EQ(first.oldTimePhoto[12], 0x09);
    EXPECT_EQ(first.oldTimePhoto[13], 0x0A);
}

TEST(JobFileLayout, MediaRecordIsTheEntryOfTheCanvasNumber)
{
    // Entry n of a media set belongs to canvas n; entry 0 to a canvas whose
    // name is not in the table. The types without a not-found slot in the
    // job (H7) write no record then.
    struct Case {
        short type;
        short canvas; // table index named "Marked canvas"; 0: no canvas has the name
        int entry;    // -1: no media record
    };
    const Case cases[] = {
        { 32, 14, 14 }, // Mitsubishi 3020
        { 32, 33, 33 },
        { 32, 40, 40 },
        { 32, 0, -1 },
        { 9, 1, 1 },    // Sony UP-DR150
        { 48, 14, 14 }, // DNP DS-RX1 on the DS80's set
        { 23, 14, 14 }, // Mitsubishi 8000: H8
        { 23, 40, 40 },
        { 23, 0, 0 },
        { 26, 14, 14 }, // print-to-file set: H9
        { 51, 40, 40 },
        { 26, 0, 0 },
    };
    for (const Case& c : cases) {
        const MarkedMediaEntries marked(c.type);
        std::unique_ptr<InModelTable> named;
        if (c.canvas > 0)
            named = std::make_unique<InModelTable>(c.type, "Marked canvas", c.canvas);
        tNewCanvasSizesVersion14 canvas = Canvas("Marked canvas");
        const bool h7 = c.type != 23 && !IsPrintToFileSetType(c.type);
        const JobFileContents read
            = ReadJobFile(WriteJob(canvas, c.type), JobExpectation { c.type, h7 && c.canvas > 0, false, c.entry });
        EXPECT_TRUE(read.ok) << "type " << c.type << ", canvas " << c.canvas << ": " << read.error;
        EXPECT_EQ(read.mediaEntry, c.entry) << "type " << c.type << ", canvas " << c.canvas;
    }
}
