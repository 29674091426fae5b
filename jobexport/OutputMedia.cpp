/*
 * Translates numeric printer, media and cut codes into the names and pixel sizes the processor
 * works with, and writes them with the print-to-file settings into property dictionaries. The
 * constant tables are keyed by a media table number that mediaTableOf derives from the printer
 * type, and findCutRow picks the row for a cut from either cut table. Codes without a row are not
 * errors: they yield the "Unknown" texts or an empty size. The functions that take a dictionary
 * add to the caller's and return the same reference, so their calls can be chained.
 */
#include "jobexport/OutputMedia.h"

#include "foundation/FileIdentity.h"
#include "jobexport/ProcessorSettings.h"
#include "printers/MediaInfo.h"
#include "printers/SpecialPrintToFile.h"

#include "base/CBufferStream_AC.h"
#include "base/StreamFilters.h"
#include "files/Files.h"
#include "system/Log.h"
#include "system/UserDefaults.h"

#include <memory>
#include <string>

namespace {

// A row's cut number that stands for every cut the media's other rows do not
// list.
constexpr short kOtherCut = -1;

// Starting values of the lookups: a code that is not found still leaves a text under its key, so
// the dictionary has the same keys for every job.
const char* const kUnknownPrinter = "Unknown Printer";
const char* const kUnknownMedia = "Unknown Media";
const char* const kUnknownSize = "Unknown Size";
const char* const kUnknownCut = "Unknown Cut";

// Printers that share one media table are looked up by the first of them.
short mediaTableOf(short printerType)
{
    // Only table lookups use this number. Type 54 with media 2 reads the rows of table 45, while
    // its name and printerNum stay those of 54. A table row entered under 54 or 55 would never be
    // found.
    switch (printerType) {
    case 54: return 45; // DNP DP-DS620: the DS40's media
    case 55: return 46; // DNP DP-DS820: the DS80's media
    default: return printerType;
    }
}

const char* printerName(short printerType)
{
    // Switches on the printer type itself and not on its media table, so types that share media
    // keep separate names.
    switch (printerType) {
    case 45: return "DNP DS40";
    case 46: return "DNP DP-DS80D";
    case 48: return "DNP DS-RX1";
    case 54: return "DNP DP-DS620";
    case 55: return "DNP DP-DS820";
    case 56: return "MITSUBISHI CP-80D";
    case 57: return "MITSUBISHI CP-90D";
    case 58: return "DNP DP-QW410";
    default: return kUnknownPrinter;
    }
}

// The table field is a result of mediaTableOf, not necessarily the type of the printer in use.
struct MediaName {
    short table;
    short media;
    const char* name;
};

// Each pair of table and media may stand here once: the search runs to the end, so of two equal
// pairs the later would win.
constexpr MediaName kMediaNames[] = {
    { 58, 1, "dnpQW410media4x6" },   { 58, 2, "dnpQW410media4.5x8" },
    { 56, 1, "cp80d5x7" },           { 56, 2, "cp80d6x8" },
    { 57, 1, "cp90d3.5x5" },         { 57, 2, "cp90d4x6" },          { 57, 3, "cp90d5x7" },
    { 57, 4, "cp90d6x8" },           { 57, 5, "cp90d6x9" },
    { 45, 1, "dnp5x3.5" },           { 45, 2, "dnp6x4" },            { 45, 3, "dnp5x7" },
    { 45, 4, "dnp6x8" },             { 45, 5, "dnp6x9" },
    { 46, 1, "dnp8x10" },            { 46, 2, "dnp8x12" },
    { 48, 1, "200dnp5x3.5" },        { 48, 2, "300dnp6x4" },         { 48, 3, "210dnp5x7" },
    { 48, 4, "310dnp6x8" },
};

// Size and cut name of a media's cut; a null cut name stays unknown.
struct CutName {
    short table;
    short media;
    // A cut number has a meaning only within its media: in table 46, cut 2 is 2-8x5 for media 1
    // but 8x10 for media 2.
    short cut;
    // Passed on unchanged as outputSize, never parsed here. Its numbers need not stand in width,
    // height order: table 46 writes "{3036,2560}" where kCutSizes has width 2560 and height 3036.
    const char* size;
    const char* name;
};

// The sizes are the processor's texts, their number order included.
constexpr CutName kCutNames[] = {
    { 58, 1, 2, "{1236,1836}", "dnpQW410media4x6cut4x6" },
    { 58, 1, kOtherCut, "{1236,1236}", "dnpQW410media4x6cut4x4" },
    { 58, 2, 0, "{1408,1386}", "dnpQW410media4.5x8cut4.5x4.5" },
    { 58, 2, 1, "{1408,1386}", "dnpQW410media4.5x8cut4.5x4.5" },
    { 58, 2, 2, "{1408,1836}", "dnpQW410media4.5x8cut4.5x6" },
    { 58, 2, 3, "{1408,2436}", "dnpQW410media4.5x8cut4.5x8" },

    { 56, 1, 1, "{1568,1524}", "Cp80Media5x7Cut5x5" },
    // The full 5x7 print: the processor's table names only the 5x5 cut.
    { 56, 1, kOtherCut, "{1568,2128}", "Cp80Media5x7Cut5x7" },
    { 56, 2, 1, "{1864,1820}", "CP80Media6x8Cut6x6" },
    { 56, 2, 2, "{1864,2422}", "CP80Media6x8Cut6x8" },
    { 56, 2, 3, "{1864,1228}", "CP80Media6x8Cut4x6" },
    { 56, 2, 4, "{1864,2730}", "CP80Media6x8Cut2-2x6" },

    { 57, 1, kOtherCut, "{1550,1076}", "Cp90Media35x5Cut35x5" },
    { 57, 2, 1, "{1852,1226}", "Cp90Media4x6Cut2-2x6" },
    { 57, 2, kOtherCut, "{1852,1226}", "Cp90Media4x6Cut4x6" },
    { 57, 3, 1, "{1550,1527}", "Cp90Media5x7Cut5x5" },
    { 57, 3, kOtherCut, "{1550,2128}", "Cp90Media5x7Cut5x7" },
    { 57, 4, 1, "{1852,1827}", "CP90Media6x8Cut6x6" },
    { 57, 4, 2, "{1852,2428}", "CP90Media6x8Cut6x8" },
    { 57, 4, 3, "{1852,1226}", "CP90Media6x8Cut4x6" },
    { 57, 4, 4, "{1852,2488}", "CP90Media6x8Cut2-4x6" },
    { 57, 4, 5, "{1852,4232}", "CP90Media6x8Cut6x14" },
    { 57, 4, 6, "{1852,6036}", "CP90Media6x8Cut6x20" },
    { 57, 5, 1, "{1852,1827}", "CP90Media6x9Cut6x6" },
    { 57, 5, 2, "{1852,2428}", "CP90Media6x9Cut6x8" },
    { 57, 5, 3, "{1852,2568}", "CP90Media6x9Cut6x8.5" },
    { 57, 5, 4, "{1852,2729}", "CP90Media6x9Cut6x9" },
    { 57, 5, kOtherCut, "{1852,2729}", nullptr },

    { 45, 1, kOtherCut, "{1920,1088}", "dnpMedia5x3.5cut5x3.5" },
    { 45, 2, kOtherCut, "{1920,1240}", "dnpMedia6x4cut6x4" },
    { 45, 3, 2, "{1920,1088}", "dnpMedia5x7cut5x3.5" },
    { 45, 3, kOtherCut, "{1920,2188}", "dnpMedia5x7cut5x7" },
    { 45, 4, 2, "{1920,2498}", "dnpMedia6x8cut2-6x4" },
    { 45, 4, kOtherCut, "{1920,2436}", "dnpMedia6x8cut6x8" },
    { 45, 5, 2, "{1920,2498}", "dnpMedia6x9cut2-6x4" },
    { 45, 5, 3, "{1920,2436}", "dnpMedia6x9cut6x8" },
    { 45, 5, 4, "{1920,1240}", "dnpMedia6x9cut6x4" },
    { 45, 5, kOtherCut, "{1920,2740}", "dnpMedia6x9cut6x9" },

    { 46, 1, 1, "{3036,2560}", "dnp8x10cut8x10" },
    { 46, 1, 2, "{3102,2560}", "dnp8x10cut2-8x5" },
    { 46, 1, 3, "{2502,2560}", "dnp8x10cut2-8x4" },
    { 46, 1, 4, "{3102,2560}", "dnp8x10cut8x4+8x6" },
    { 46, 1, 5, "{2802,2560}", "dnp8x10cut8x4+8x5" },
    { 46, 1, 6, "{2436,2560}", "dnp8x10cut8x8" },
    { 46, 2, 1, "{3636,2560}", "dnp8x12cut8x12" },
    { 46, 2, 2, "{3036,2560}", "dnp8x12cut8x10" },
    { 46, 2, 3, "{3702,2560}", "dnp8x12cut2-8x6" },
    { 46, 2, 4, "{3102,2560}", "dnp8x12cut2-8x5" },
    { 46, 2, 5, "{3768,2560}", "dnp8x12cut3-8x4" },
    { 46, 2, 6, "{2502,2560}", "dnp8x12cut2-8x4" },
    { 46, 2, 7, "{3402,2560}", "dnp8x12cut8x5+8x6" },
    { 46, 2, 8, "{3102,2560}", "dnp8x12cut8x4+8x6" },
    { 46, 2, 9, "{2802,2560}", "dnp8x12cut8x4+8x5" },
    { 46, 2, 10, "{3702,2560}", "dnp8x12cut8x8+8x4" },
    { 46, 2, 11, "{2436,2560}", "dnp8x12cut8x8" },
    { 46, 2, 12, "{3544,2560}", "dnp8x12cutA4" },

    // The DS-RX1's cuts have no names.
    { 48, 1, kOtherCut, "{1920,1088}", nullptr },
    { 48, 2, kOtherCut, "{1240,1088}", nullptr },
    { 48, 3, kOtherCut, "{2138,1088}", nullptr },
    { 48, 4, kOtherCut, "{2436,1088}", nullptr },
};

// Output size in pixels of a media's cut, as the job's printer settings give
// it to the processor.
struct CutSize {
    // The first three fields must keep the names they have in CutName, because findCutRow reads
    // them by name from either row type.
    short table;
    short media;
    short cut;
    short width;
    short height;
};

// Separate from kCutNames and searched on its own, so a new cut needs a row in both tables if it
// is to have both a name and a pixel size.
constexpr CutSize kCutSizes[] = {
    { 45, 1, kOtherCut, 1920, 1088 },
    { 45, 2, kOtherCut, 1920, 1240 },
    { 45, 3, 2, 1920, 1088 },  { 45, 3, kOtherCut, 1920, 2138 },
    { 45, 4, 2, 1920, 2498 },  { 45, 4, kOtherCut, 1920, 2436 },
    { 45, 5, 1, 1920, 2740 },  { 45, 5, 2, 1920, 2498 },  { 45, 5, 3, 1920, 2436 },
    { 45, 5, 4, 1920, 1240 },  { 45, 5, kOtherCut, 1920, 2740 },

    { 46, 1, 1, 2560, 3036 },  { 46, 1, 2, 2560, 3102 },  { 46, 1, 3, 2560, 2502 },
    { 46, 1, 4, 2560, 3102 },  { 46, 1, 5, 2560, 2802 },  { 46, 1, 6, 2560, 2436 },
    { 46, 2, 1, 2560, 3636 },  { 46, 2, 2, 2560, 3036 },  { 46, 2, 3, 2560, 3702 },
    { 46, 2, 4, 2560, 3102 },  { 46, 2, 5, 2560, 3768 },  { 46, 2, 6, 2560, 2502 },
    { 46, 2, 7, 2560, 3402 },  { 46, 2, 8, 2560, 3102 },  { 46, 2, 9, 2560, 2802 },
    { 46, 2, 10, 2560, 3702 }, { 46, 2, 11, 2560, 2436 }, { 46, 2, 12, 2560, 3544 },
    { 46, 2, kOtherCut, 2560, 2436 },

    { 48, 1, kOtherCut, 1920, 1088 },
    { 48, 2, kOtherCut, 1920, 1240 },
    { 48, 3, 2, 1920, 1088 },  { 48, 3, kOtherCut, 1920, 2138 },
    { 48, 4, 2, 1920, 2498 },  { 48, 4, kOtherCut, 1920, 2436 },

    { 56, 1, 1, 1568, 1524 },  { 56, 1, kOtherCut, 1568, 2128 },
    { 56, 2, 1, 1864, 1820 },  { 56, 2, 2, 1864, 2422 },  { 56, 2, 3, 1864, 1228 },
    { 56, 2, 4, 1864, 2730 },

    { 57, 1, kOtherCut, 1550, 1076 },
    { 57, 2, kOtherCut, 1852, 1226 },
    { 57, 3, 1, 1550, 1527 },  { 57, 3, kOtherCut, 1550, 2128 },
    { 57, 4, 1, 1852, 1827 },  { 57, 4, 2, 1852, 2428 },  { 57, 4, 3, 1852, 1226 },
    { 57, 4, 4, 1852, 2488 },  { 57, 4, 5, 1852, 4232 },  { 57, 4, 6, 1852, 6036 },
    { 57, 5, 1, 1852, 1827 },  { 57, 5, 2, 1852, 2428 },  { 57, 5, 3, 1852, 2568 },
    { 57, 5, 4, 1852, 2729 },
};

// The row of the cut itself, else the media's row for every other cut; null
// when the media lists neither.
template <typename Row, std::size_t N>
const Row* findCutRow(const Row (&rows)[N], short printerType, short media, short cut)
{
    // Translated here, so callers pass the plain printer type. Passing a table number does no
    // harm, since 45 and 46 map to themselves.
    const short table = mediaTableOf(printerType);
    // Only remembered during the search, because the exact row may still follow. For type 54,
    // media 3, kCutSizes gives cut 2 its own row, 1920 x 1088, and cut 0 the row for other cuts,
    // 1920 x 2138.
    const Row* other = nullptr;
    for (const Row& row : rows) {
        if (row.table != table || row.media != media)
            continue;
        // An exact match ends the search at once, wherever the row for other cuts stands. The
        // pointer leads into a constant table and stays valid for the whole run.
        if (row.cut == cut)
            return &row;
        if (row.cut == kOtherCut)
            other = &row;
    }
    return other;
}

// The flag is stored as the text "YES" or "NO", not as a boolean property, so a reader has to
// compare strings.
void putYesNo(PlistValue& dictionary, const char* key, bool yes)
{
    dictionary.insert(QString::fromLatin1(key), PlistValue(yes ? "YES" : "NO"));
}

// The processor's name of an upload site code; null for a code it has none for.
const char* uploadSiteName(short code)
{
    // Codes 1 and 3 share one name, so the code cannot be recovered from the text.
    switch (code) {
    case 1: case 3: return "kv5";
    case 2: return "mxq";
    case 4: return "kv5-2";
    case 5: return "kv5-3";
    default: return nullptr;
    }
}

// The output format that sends prints to an upload site, resized unless the
// set keeps their size.
constexpr short kUploadFormat = 10;

} // namespace

// For type 54, media 2, cut 0, the table is 45: mediaType becomes "dnp6x4", cutstring
// "dnpMedia6x4cut6x4" and outputSize "{1920,1240}", while mediaNum is "2", cutInHalfNum "0" and
// printerNum "54".
PlistValue MyCreateOutputDictionary(const tMediaTypePref& media, short printerType)
{
    const char* mediaName = kUnknownMedia;
    const char* size = kUnknownSize;
    const char* cutName = kUnknownCut;
    const short table = mediaTableOf(printerType);
    for (const MediaName& row : kMediaNames)
        if (row.table == table && row.media == media.mediaType)
            mediaName = row.name;
    // Despite its name, cutInHalf serves as a cut number here, with values up to 12 in the tables,
    // and not as a yes or no.
    if (const CutName* row = findCutRow(kCutNames, printerType, media.mediaType, media.cutInHalf)) {
        size = row->size;
        // The size counts even when the name is null: type 48 with media 1 gives "{1920,1088}"
        // together with "Unknown Cut".
        if (row->name)
            cutName = row->name;
    }
    if (table == 57 && media.mediaType == 4)
        NSLog("my outputsize sting = %s, my cut string %s", size, cutName);

    // The numbers travel as decimal text beside the names, so codes that no table knows still
    // reach the reader. The printer number is the original type, not the shared table.
    const QString mediaNum = QString::number(media.mediaType);
    const QString cutNum = QString::number(media.cutInHalf);
    const QString printerNum = QString::number(printerType);
    NSLog("media num = %s", qUtf8Printable(mediaNum));
    NSLog("media cut = %s", qUtf8Printable(cutNum));
    NSLog("printerNumString = %s", qUtf8Printable(printerNum));

    PlistValue dictionary = PlistValue::Dictionary();
    dictionary.insert(QStringLiteral("printer"), PlistValue(printerName(printerType)));
    dictionary.insert(QStringLiteral("mediaType"), PlistValue(mediaName));
    dictionary.insert(QStringLiteral("cutstring"), PlistValue(cutName));
    dictionary.insert(QStringLiteral("outputSize"), PlistValue(size));
    dictionary.insert(QStringLiteral("mediaNum"), PlistValue(mediaNum));
    dictionary.insert(QStringLiteral("cutInHalfNum"), PlistValue(cutNum));
    dictionary.insert(QStringLiteral("printerNum"), PlistValue(printerNum));
    return dictionary;
}

// The result is in width, height order for every table, unlike the texts of kCutNames.
OutputPixelSize GetOutputPixelSize(short printerType, short mediaNumber, short cutNumber)
{
    // The DS620 and DS820 print their media as the DS40 and DS80 do; the
    // other types with a media table of their own are the only ones listed.
    if (const CutSize* row = findCutRow(kCutSizes, printerType, mediaNumber, cutNumber))
        return OutputPixelSize { row->width, row->height };
    // Reached when the type has no rows, such as 58, or the media lists neither the cut nor a row
    // for other cuts, such as type 57, media 5, cut 0. Callers have to expect this empty size.
    return OutputPixelSize {};
}

PlistValue& getPrintToFileFolderPath(PlistValue& dictionary, tPrint2FileItem item)
{
    // All levels start as off, so without createSubFolder the other flags of the item are ignored
    // and four times "NO" is written.
    bool grandparent = false;
    bool parent = false;
    bool customer = false;
    if (item.createSubFolder) {
        // The first flag that is set decides: a custom choice overrides the two presets, and
        // parent only comes before parent and customer.
        if (item.subFolderCustom) {
            grandparent = item.customGrandparent;
            parent = item.customParent;
            customer = item.customCustomer;
        } else if (item.subFolderParentOnly) {
            parent = true;
        } else if (item.subFolderParentAndCustomer) {
            parent = customer = true;
        } else {
            // With no choice made, the folder gets all three levels.
            grandparent = parent = customer = true;
        }
    }
    // All four keys are written in every case, replacing what an earlier item left in the
    // dictionary. With createSubFolder and subFolderParentOnly set, they read YES, NO, YES, NO.
    putYesNo(dictionary, "createsubfolder", item.createSubFolder != 0);
    putYesNo(dictionary, "subfoldergrandparent", grandparent);
    putYesNo(dictionary, "subfolderparent", parent);
    putYesNo(dictionary, "subfoldercustomer", customer);
    return dictionary;
}

bool readPrefFromProcessorPreferencesFile()
{
    // Opened read-only, so loading the sets cannot alter the processor's own preferences. A suite
    // that cannot be opened counts as success, with nothing read.
    const std::unique_ptr<UserDefaults> suite = UserDefaults::openReadOnlySuite(ProcessorSuiteIdentifier());
    if (!suite)
        return true;
    // Sets are numbered from 1 up to and including kPrintToFileSetCount, and the number is part of
    // the key, as in "PrintToFileSet 1".
    for (short n = 1; n <= kPrintToFileSetCount; ++n) {
        const PlistValue value = suite->objectForKey(QStringLiteral("PrintToFileSet %1").arg(n));
        // A missing entry or one of another type is passed over, and the sets after it are still
        // read.
        if (!value.isData())
            continue;
        // Held in a local declared before the stream, so the bytes outlive the stream that is
        // given their address.
        const QByteArray bytes = value.toData();
        CBufferStream_AC stream(bytes.constData(), bytes.size());
        // The stored numbers are little-endian, so the filter has to be in place before ReadFrom
        // takes the first one.
        stream.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
        TPrintToFileSetObject().ReadFrom(&stream, n);
    }
    return true;
}

PlistValue& AddPrintToFileSetSettings(PlistValue& dictionary, short printerType, const CStr255_AC& canvasName)
{
    // The item supplies only the set number here; folder, format and limits come from the set it
    // names, which may be null.
    const tPrint2FileItem item = getPrint2FileMediaInfo(printerType, canvasName);
    const tSpecialPrintToFilePref* set = getMyPrintToFileSetPrefs(item.setNumber);
    NSLog("my item = %d, my aliashandle id = %d", item.setNumber, set ? set->folder.aliasID : 0);
    if (set) {
        std::string path;
        // The path is added only when the folder resolves to a non-empty one. Otherwise the call
        // goes on without writing filepath, so a reader must cope with its absence.
        if (FSSpecToPath(ItemFormOf(set->folder), path) == noErr && !path.empty()) {
            NSLog("filePath = %s", path.c_str());
            dictionary.insert(QStringLiteral("filepath"), PlistValue(QString::fromStdString(path)));
        }
    }
    // Written before the test for a missing set, so the number is passed on even when it names
    // none.
    dictionary.insert(QStringLiteral("itempath"), PlistValue::Integer(item.setNumber));
    if (!set) {
        // An item naming no set of the processor's: nothing to resize, no
        // folder and no size limit to pass on.
        putYesNo(dictionary, "resize", false);
        return dictionary;
    }
    // Only the upload format can ask for resizing, and noResize is inverted: 0 gives "YES". A site
    // code outside 1 to 5 leaves uploadsite out, but resize is still written.
    if (set->saveFileType == kUploadFormat) {
        putYesNo(dictionary, "resize", !set->noResize);
        if (const char* site = uploadSiteName(set->uploadSite))
            dictionary.insert(QStringLiteral("uploadsite"), PlistValue(site));
    } else {
        putYesNo(dictionary, "resize", false);
    }
    // Applies to every format once a set exists, and goes in as an integer, unlike the YES and NO
    // texts.
    dictionary.insert(QStringLiteral("limitsize"), PlistValue::Integer(set->limitSize));
    return dictionary;
}
