// The canvas record's forms: the stream kept in the user defaults, the
// big-endian record of the legacy file, the record assignment and the dump's
// dictionary.

#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "foundation/AppFolders.h"
#include "support/TestEnvironment.h"

#include "base/CBufferStream_AC.h"
#include "base/MacException_AC.h"
#include "base/StreamFilters.h"
#include "system/PlistValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Writes a count byte and then the characters, with no end mark. Bytes after the text keep their
// old value, which the template link below relies on. The caller must see that the text fits: a
// 32-byte name takes at most 31 characters, and nothing here checks it.
void SetPascal(unsigned char* to, const std::string& text)
{
    to[0] = static_cast<unsigned char>(text.size());
    std::memcpy(to + 1, text.data(), text.size());
}

// A canvas with every field set to a value of its own.
tNewCanvasSizesVersion14 FullCanvas()
{
    tNewCanvasSizesVersion14 canvas;
    canvas.useCanvas = 1;
    // Both names fill all 31 places. The stream holds just a name's count and its characters, so
    // with a shorter name the bytes behind the text would not travel, and the raw comparison in
    // SameRecord would depend on what they happened to hold.
    SetPascal(canvas.name, std::string(31, 'N'));
    canvas.canvasType = 20;
    canvas.isMirror = 1;
    canvas.isColorPrint = 0;
    templateInfo& info = canvas.templateInfo;
    SetPascal(info.templateName, std::string(31, 'T'));
    info.templateType = 2;
    info.templateMode1 = 3;
    info.templateMode2 = -4;
    info.minNumOfMarkedRequired = 5;
    info.doMultiplePages = 1;
    // 99 is the one nonzero orientation among those tried in this file that the reading keeps.
    // Another value would come back as 0 and break the round trip of the full canvas.
    info.pageOrientation = 99;
    info.numOfRows = 7;
    info.numOfCols = 8;
    info.imageBoxOrientationOnPage = 9;
    info.paperWidth = 8.5f;
    info.paperHeight = 11.25f;
    info.printPriority = 2;
    info.dpi = 334;
    info.paperWidthInPixels = 2550;
    info.paperHeightInPixels = 3300;
    info.spoolerFolder = 2;
    info.templateFile.vRefNum = -100;
    info.templateFile.parID = 0x01020304;
    // The name has 22 characters and ends at index 22, so index 40 lies well behind it. Its mark
    // shows whether the link is carried as a fixed block and not as a counted string.
    SetPascal(info.templateFile.name, "1-8 x10 [Prt] template");
    info.templateFile.name[40] = 0x5A; // bytes past the name travel too
    info.repeatFiles = 1;
    return canvas;
}

// With no bytes it gives an empty stream to write into, otherwise one that reads the given bytes.
// The filter is set before the stream is handed out, so that Stream and Read put numbers in the
// same byte order.
std::unique_ptr<CBufferStream_AC> LittleEndian(const Bytes& bytes = {})
{
    auto stream = bytes.empty() ? std::make_unique<CBufferStream_AC>()
                                : std::make_unique<CBufferStream_AC>(bytes.data(), long(bytes.size()));
    stream->SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    return stream;
}

// The canvas comes by value: WriteTo gets the address of this copy, and a change made there cannot
// reach the caller's const original.
Bytes Stream(tNewCanvasSizesVersion14 canvas)
{
    auto stream = LittleEndian();
    TCanvasPrefs::WriteTo(stream.get(), &canvas, 1);
    const auto* data = static_cast<const unsigned char*>(stream->GetBuffer());
    // The bytes are copied out because the stream, which holds the buffer, is destroyed on return.
    return Bytes(data, data + stream->GetSize());
}

// An error raised by ReadFrom passes through to the caller; the test of overlong names depends on
// that.
tNewCanvasSizesVersion14 Read(const Bytes& bytes)
{
    auto stream = LittleEndian(bytes);
    tNewCanvasSizesVersion14 canvas;
    TCanvasPrefs::ReadFrom(stream.get(), &canvas, 1);
    return canvas;
}

// Every byte but the pad at offset 1.
bool SameRecord(const tNewCanvasSizesVersion14& a, const tNewCanvasSizesVersion14& b)
{
    // The records are compared as raw memory, so bytes behind a name's text count as well. The pad
    // is skipped because neither the stream nor the assignment carries it.
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    return x[0] == y[0] && std::memcmp(x + 2, y + 2, kCanvasRecordSize - 2) == 0;
}

// Offset of pageOrientation in the stream of a canvas whose two strings are
// empty: flag, name, integer, two flags, name, then the sixth integer.
constexpr std::size_t kStreamPageOrientation = 1 + 1 + 2 + 1 + 1 + 1 + 5 * 2;

} // namespace

TEST(CanvasRecord, LongestStreamIs176BytesAndReadsBackEqual)
{
    const tNewCanvasSizesVersion14 canvas = FullCanvas();
    const Bytes bytes = Stream(canvas);
    // 69 bytes up to the end of the template name (1 + 32 + 2 + 2 + 32), 36 of numbers (fourteen
    // of two bytes, two of four), 70 for the link (2 + 4 + 64) and 1 for repeatFiles make 176.
    EXPECT_EQ(bytes.size(), 176u);
    // Little-endian through the filter: dpi 334 after the name fields.
    EXPECT_EQ(bytes[1], 31);
    EXPECT_TRUE(SameRecord(Read(bytes), canvas));
}

TEST(CanvasRecord, OnlyPassPrintingSurvivesTheStream)
{
    const struct {
        short stored;
        short read;
    } cases[] = { { 7, 0 }, { 99, 99 }, { -1, 0 }, { 0, 0 } };
    tNewCanvasSizesVersion14 canvas;
    initializeCanvasStruct(&canvas);
    for (const auto& c : cases) {
        canvas.templateInfo.pageOrientation = c.stored;
        Bytes bytes = Stream(canvas);
        // The stored value must be in the stream unchanged. This shows that the writer passes 7
        // and -1 on as they are and that the reading turns them into 0. It also guards the offset,
        // which holds only while both names are empty.
        ASSERT_EQ(bytes[kStreamPageOrientation], UInt8(c.stored));
        EXPECT_EQ(Read(bytes).templateInfo.pageOrientation, c.read) << c.stored;
    }
}

TEST(CanvasRecord, NameLongerThan31RaisesParamErr)
{
    // The offsets are 1 and 6. Both names of a fresh canvas are empty, so the second count byte
    // comes after the flag, one count byte, a two-byte integer and two flags.
    for (std::size_t at : { std::size_t(1), std::size_t(1 + 1 + 2 + 1 + 1) }) { // name, then templateName
        Bytes bytes = Stream(tNewCanvasSizesVersion14());
        bytes[at] = 32;
        // The 32 characters are really put in behind the raised count, so the stream does not run
        // short and the error must come from the length itself.
        bytes.insert(bytes.begin() + long(at) + 1, 32, 'x');
        try {
            Read(bytes);
            ADD_FAILURE() << "no exception for the string at " << at;
        } catch (const CMacException_AC& e) {
            // -50 is the Mac error paramErr.
            EXPECT_EQ(e.GetError(), -50);
        }
    }
}

TEST(CanvasRecord, AssignmentCopiesAllButThePadByte)
{
    tNewCanvasSizesVersion14 source = FullCanvas();
    source.pad = 0x11;
    tNewCanvasSizesVersion14 target;
    target.pad = 0x77;
    target = source;
    // The target keeps its own 0x77 and does not take the source's 0x11. The copy constructor
    // below has no old value to keep and leaves the pad at 0.
    EXPECT_EQ(target.pad, 0x77);
    EXPECT_TRUE(SameRecord(target, source));
    const tNewCanvasSizesVersion14 copy(source);
    EXPECT_EQ(copy.pad, 0);
    EXPECT_TRUE(SameRecord(copy, source));
}

TEST(CanvasRecord, LegacyRecordSwapsEveryNumberAndRestoresWhenSwappedTwice)
{
    // A big-endian record as the legacy file holds it, built from the offsets.
    Bytes file(kCanvasRecordSize, 0);
    file[0] = 1;                         // useCanvas
    // A nonzero pad lets the last comparison show that swapping leaves this byte alone.
    file[1] = 0xEE;                      // pad
    file[2] = 3;                         // name "4up"
    std::memcpy(&file[3], "4up", 3);
    file[34] = 0x00, file[35] = 0x04;    // canvasType 4
    // templateInfo starts at offset 38 of the record, so the second number in each sum is the
    // field's offset within it.
    file[38 + 34] = 0x00, file[38 + 35] = 0x02; // templateMode1 2
    // 8.5f is 0x41080000. Its two low bytes are zero already from the filling of the vector.
    file[38 + 50] = 0x41, file[38 + 51] = 0x08; // paperWidth 8.5f
    file[38 + 60] = 0x01, file[38 + 61] = 0x2C; // dpi 300
    file[38 + 68] = 0xFF, file[38 + 69] = 0x9C; // link volume -100
    file[38 + 70] = 0x00, file[38 + 71] = 0x00, file[38 + 72] = 0x30, file[38 + 73] = 0x39; // directory 12345
    file[38 + 74] = 4;                   // link name "Tmpl"
    std::memcpy(&file[38 + 75], "Tmpl", 4);
    file[38 + 138] = 1;                  // repeatFiles

    tNewCanvasSizesVersion14 canvas;
    // A raw copy is needed here: the record's own assignment would leave out the pad, and the byte
    // comparison at the end would fail.
    std::memcpy(static_cast<void*>(&canvas), file.data(), file.size());
    swapCanvasPrefs(&canvas);
    EXPECT_EQ(canvas.canvasType, 4);
    EXPECT_EQ(canvas.templateInfo.templateMode1, 2);
    EXPECT_FLOAT_EQ(float(canvas.templateInfo.paperWidth), 8.5f);
    EXPECT_EQ(canvas.templateInfo.dpi, 300);
    EXPECT_EQ(canvas.templateInfo.templateFile.vRefNum, -100);
    EXPECT_EQ(SInt32(canvas.templateInfo.templateFile.parID), 12345);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(canvas.name + 1), canvas.name[0]), "4up");
    EXPECT_EQ(canvas.templateInfo.templateFile.name[1], 'T');
    EXPECT_EQ(canvas.useCanvas, 1);
    EXPECT_EQ(canvas.templateInfo.repeatFiles, 1);

    // The swap is its own inverse, so the second call must give back each byte of the file, pad
    // included.
    swapCanvasPrefs(&canvas);
    EXPECT_EQ(std::memcmp(&canvas, file.data(), file.size()), 0);
}

TEST(CanvasRecord, LegacyCopyKeepsTheFieldsTheFileDoesNotCarry)
{
    tNewCanvasSizesVersion14 to;
    to.templateInfo.templateMode2 = 6;
    to.templateInfo.pageOrientation = 99;
    to.templateInfo.paperWidth = 4.0f;
    to.templateInfo.printPriority = 1;
    to.templateInfo.spoolerFolder = 2;
    to.templateInfo.paperHeightInPixels = 77;
    tNewCanvasSizesVersion14 from = FullCanvas();
    from.templateInfo.templateMode2 = 0;
    // FullCanvas has 99 here, the same value as the target. Without this change a copied
    // orientation could not be told from a kept one.
    from.templateInfo.pageOrientation = 0;
    CopyToCurrentCanvasStructFromVersion14(&to, &from);
    EXPECT_EQ(to.templateInfo.templateMode2, 6);
    EXPECT_EQ(to.templateInfo.pageOrientation, 99);
    EXPECT_FLOAT_EQ(float(to.templateInfo.paperWidth), 4.0f);
    EXPECT_EQ(to.templateInfo.printPriority, 1);
    EXPECT_EQ(to.templateInfo.spoolerFolder, 2);
    EXPECT_EQ(to.templateInfo.paperHeightInPixels, 77);
    EXPECT_EQ(to.templateInfo.dpi, from.templateInfo.dpi);
    // The link is compared over its full size, so the mark behind the file name must have been
    // copied too.
    EXPECT_EQ(std::memcmp(&to.templateInfo.templateFile, &from.templateInfo.templateFile, sizeof(FSSpec)), 0);
    EXPECT_EQ(std::memcmp(to.name, from.name, 32), 0);
    EXPECT_EQ(to.templateInfo.repeatFiles, 1);
}

TEST(CanvasRecord, DefaultCanvasAndPrinterNamesCutTo31)
{
    // The pointer leads into the program's own table, so the values set here are what the
    // initialization finds, and its results are read through the same pointer. Entry 11 is named
    // with 12, its index plus one.
    tNewCanvasSizesVersion14* table = getThePrinterCanvas(kFloppyWritePrinterType);
    table[11].templateInfo.spoolerFolder = 2;
    table[11].templateInfo.dpi = 72;
    table[11].useCanvas = 1;
    initializePrinterCanvases(kFloppyWritePrinterType);
    CStr255_AC printer;
    GetStringFromPrinterType(kFloppyWritePrinterType, printer);
    // " print 12" has 9 characters, so the printer's name needs at least 23 for the sum to pass
    // 31. A shorter one would leave the cut untested.
    ASSERT_GT(printer.Length() + std::string(" print 12").size(), 31u) << "the name must be long enough to cut";
    const std::string expected = (std::string(printer.Bytes()) + " print 12").substr(0, 31);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(table[11].name + 1), table[11].name[0]), expected);
    EXPECT_EQ(table[11].useCanvas, 0);
    EXPECT_EQ(table[11].templateInfo.dpi, 300);
    EXPECT_EQ(table[11].templateInfo.minNumOfMarkedRequired, 1);
    EXPECT_EQ(table[11].templateInfo.spoolerFolder, 2); // not a default's field
}

TEST(CanvasRecord, DictionaryNamesAnExistingTemplateByPathAndLeavesOutTypesWithoutATable)
{
    const std::string folder = vorltest::TestRoot() + "/templates";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Here").put('x');
    FSSpec here {};
    ASSERT_EQ(PathToFSSpec(folder + "/Here", &here), noErr);

    tNewCanvasSizesVersion14 canvas = FullCanvas();
    canvas.templateInfo.templateFile = here;
    PlistValue dictionary = myConvertOutputCanvasPrefs(&canvas);
    EXPECT_EQ(dictionary.value("templateInfo").value("templateFile").toString().toStdString(), folder + "/Here");
    // The canvas does have a template name of 31 letters, yet the dictionary gives no text for it.
    EXPECT_EQ(dictionary.value("templateInfo").value("templateName").toString(), QString());
    EXPECT_EQ(dictionary.value("templateInfo").value("dpi").toInteger(), 334);
    EXPECT_TRUE(dictionary.value("useCanvas").toBool());

    // Just the file name changes. Volume and directory still point to the folder made above, so
    // the empty path below comes from the file not existing.
    SetPascal(canvas.templateInfo.templateFile.name, "Gone");
    dictionary = myConvertOutputCanvasPrefs(&canvas);
    EXPECT_EQ(dictionary.value("templateInfo").value("templateFile").toString(), QString());

    const PlistValue all = myConvertAllOutputCanvases();
    EXPECT_EQ(all.count(), 57u);
    CStr255_AC name14;
    GetStringFromPrinterType(kUnusedPrinterType, name14);
    // A type without a table has no entry under its name, and asking for the missing key gives a
    // null value.
    EXPECT_TRUE(all.value(QString::fromStdString(name14.ToUtf8())).isNull());
    CStr255_AC name1;
    GetStringFromPrinterType(kSony8800PrinterType, name1);
    EXPECT_EQ(all.value(QString::fromStdString(name1.ToUtf8())).count(), 40u);
}
