/*
 * Fills, copies and converts canvas records, the fixed-size entries of the tables that
 * getThePrinterCanvas hands out. A record leaves its struct in three ways here: as a stream
 * written and read field by field in one fixed order, as the same bytes swapped in place, and as a
 * plist dictionary that is built but not read back. The dictionary nests: all tables by printer
 * name, then one canvas, then its template part. Functions that take a record pointer return early
 * on null, and the dictionary builders then give an empty dictionary.
 */
#include "printers/canvases/CanvasRecord.h"

#include "printers/canvases/PrinterTypes.h"
#include "prefs/ByteSwap.h"

#include "base/CStr255_AC.h"
#include "base/CStream_AC.h"
#include "base/MacException_AC.h"
#include "system/PlistValue.h"

#include <QString>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

PlistValue Number(SInt16 value)
{
    return PlistValue::Integer(value);
}

// Byte 0 holds the length and the text starts at byte 1 with no terminator, so the view needs
// both: the bytes 3, 'A', 'B', 'C' give "ABC". The pointer is read without a test and must not be
// null. The text becomes UTF-8 first because QString::fromStdString expects UTF-8.
QString MacRomanString(const unsigned char* pascal)
{
    return QString::fromStdString(MacRomanToUtf8(
        std::string_view(reinterpret_cast<const char*>(pascal + 1), pascal[0])));
}

} // namespace

short CanvasTypeWithTones(short current, bool sepia, bool oldTimePhoto)
{
    if (oldTimePhoto)
        return kOldTimePhotoCanvasType;
    if (sepia)
        return kSepiaCanvasType;
    // Setting a tone replaces the layout code, so the earlier code cannot come back: 5 with sepia
    // becomes 99, and 99 with both boxes off becomes 1, not 5. A plain 5 with both boxes off stays
    // 5.
    if (current == kSepiaCanvasType || current == kOldTimePhotoCanvasType)
        return 1;
    return current;
}

void CopyCanvasString(Str31 field, const unsigned char* text)
{
    const CStr31_AC cut(text);
    // The size is taken from the type because the parameter itself is a pointer, whose sizeof
    // would not be 32. Building the cut string first also lets text point at the field itself.
    std::memcpy(field, cut.Data(), sizeof(Str31));
}

// The member defaults run before the assignment, so a copy-constructed record has a pad byte of 0,
// while plain assignment keeps the target's own pad byte.
tNewCanvasSizesVersion14::tNewCanvasSizesVersion14(const tNewCanvasSizesVersion14& other)
{
    *this = other;
}

tNewCanvasSizesVersion14& tNewCanvasSizesVersion14::operator=(const tNewCanvasSizesVersion14& other)
{
    if (this == &other)
        return *this;
    useCanvas = other.useCanvas;
    CopyCanvasString(name, other.name);
    canvasType = other.canvasType;
    isMirror = other.isMirror;
    isColorPrint = other.isColorPrint;
    // The template part is copied as raw bytes, including its own pad and whatever follows the
    // used characters of its strings; the canvas name above is rebuilt instead.
    std::memcpy(&templateInfo, &other.templateInfo, sizeof templateInfo);
    return *this;
}

void initializeCanvasStruct(tNewCanvasSizesVersion14* canvas)
{
    if (!canvas)
        return;
    canvas->useCanvas = 0;
    canvas->canvasType = 1;
    canvas->isMirror = 0;
    canvas->isColorPrint = 1;
    ::templateInfo& info = canvas->templateInfo;
    // Clearing the length byte is enough to make the string empty; the 31 bytes after it keep
    // their old content. The template file name below is emptied the same way.
    info.templateName[0] = 0;
    info.templateType = 2;
    info.templateMode1 = 1;
    info.minNumOfMarkedRequired = 1;
    info.doMultiplePages = 0;
    info.numOfRows = 1;
    info.numOfCols = 1;
    info.imageBoxOrientationOnPage = 1;
    info.dpi = 300;
    info.templateFile.vRefNum = 0;
    info.templateFile.parID = 0;
    info.templateFile.name[0] = 0;
    info.repeatFiles = 0;
}

void initializePrinterCanvases(short type)
{
    // The table pointer is used below without a null test, so this check must stay ahead of the
    // lookup.
    if (!HasCanvasTable(type))
        return;
    tNewCanvasSizesVersion14* table = getThePrinterCanvas(type);
    CStr255_AC printerName;
    GetStringFromPrinterType(type, printerName);
    for (short n = 1; n <= kCanvasesPerTable; ++n) {
        CStr255_AC name = printerName;
        name += " print ";
        name += std::to_string(n);
        // The number counts from 1 and the index from 0, so table[0] is "... print 1". The longest
        // suffix, " print 40", takes 9 characters, which leaves 22 for the printer name before the
        // cut at 31. The name survives the next call because initializeCanvasStruct does not touch
        // it.
        CopyCanvasString(table[n - 1].name, name);
        initializeCanvasStruct(&table[n - 1]);
    }
}

// The stream carries no field names or tags of its own here, so the order of these calls is the
// format: ReadFrom must make the matching calls in the same order, and a field added to one must
// be added to the other. The pad bytes are not written.
void TCanvasPrefs::WriteTo(CStream_AC* stream, tNewCanvasSizesVersion14* canvas, short)
{
    if (!stream || !canvas)
        return;
    const ::templateInfo& info = canvas->templateInfo;
    stream->WriteBoolean(canvas->useCanvas != 0);
    stream->WriteString(canvas->name);
    stream->WriteInteger(canvas->canvasType);
    stream->WriteBoolean(canvas->isMirror != 0);
    stream->WriteBoolean(canvas->isColorPrint != 0);
    stream->WriteString(info.templateName);
    for (SInt16 value : { info.templateType, info.templateMode1, info.templateMode2, info.minNumOfMarkedRequired,
                          info.doMultiplePages, info.pageOrientation, info.numOfRows, info.numOfCols,
                          info.imageBoxOrientationOnPage })
        stream->WriteInteger(value);
    stream->WriteFloat(info.paperWidth);
    stream->WriteFloat(info.paperHeight);
    for (SInt16 value : { info.printPriority, info.dpi, info.paperWidthInPixels, info.paperHeightInPixels,
                          info.spoolerFolder, info.templateFile.vRefNum })
        stream->WriteInteger(value);
    stream->WriteLong(info.templateFile.parID);
    // The whole fixed-size field goes out, not just the used characters, so ReadFrom can take back
    // the same number of bytes without knowing the length.
    stream->WriteBytes(info.templateFile.name, sizeof info.templateFile.name);
    stream->WriteBoolean(info.repeatFiles != 0);
}

void TCanvasPrefs::ReadFrom(CStream_AC* stream, tNewCanvasSizesVersion14* canvas, short)
{
    if (!stream || !canvas)
        return;
    ::templateInfo& info = canvas->templateInfo;
    canvas->useCanvas = stream->ReadBoolean() ? 1 : 0;
    stream->ReadString(canvas->name, sizeof canvas->name);
    canvas->canvasType = stream->ReadInteger();
    canvas->isMirror = stream->ReadBoolean() ? 1 : 0;
    canvas->isColorPrint = stream->ReadBoolean() ? 1 : 0;
    stream->ReadString(info.templateName, sizeof info.templateName);
    // Pointers let the loop store into the fields. The list has to match the one in WriteTo entry
    // for entry, since a swapped pair would still read without any error.
    for (SInt16* field : { &info.templateType, &info.templateMode1, &info.templateMode2,
                           &info.minNumOfMarkedRequired, &info.doMultiplePages, &info.pageOrientation,
                           &info.numOfRows, &info.numOfCols, &info.imageBoxOrientationOnPage })
        *field = stream->ReadInteger();
    info.paperWidth = stream->ReadFloat();
    info.paperHeight = stream->ReadFloat();
    for (SInt16* field : { &info.printPriority, &info.dpi, &info.paperWidthInPixels, &info.paperHeightInPixels,
                           &info.spoolerFolder, &info.templateFile.vRefNum })
        *field = stream->ReadInteger();
    info.templateFile.parID = SInt32(stream->ReadLong());
    stream->ReadBytes(info.templateFile.name, sizeof info.templateFile.name);
    info.repeatFiles = stream->ReadBoolean() ? 1 : 0;
    // Only 99 survives loading: a stored 2 becomes 0. The value equals kSepiaCanvasType, but that
    // one belongs to canvasType, a different field.
    if (info.pageOrientation != kCanvasPassPrinting)
        info.pageOrientation = 0;
}

void swapCanvasPrefs(tNewCanvasSizesVersion14* canvas)
{
    if (!canvas)
        return;
    // Offsets inside the template part count from its own start, so this base, 38, is added to
    // each of them.
    constexpr std::size_t info = offsetof(tNewCanvasSizesVersion14, templateInfo);
    swapFields16(canvas, offsetof(tNewCanvasSizesVersion14, canvasType), 1, true);
    // Nine 16-bit fields from templateType to imageBoxOrientationOnPage fill offsets 32 to 49,
    // right up to paperWidth at 50. A field inserted in a run changes its count.
    swapFields16(canvas, info + offsetof(templateInfo, templateType), 9, true);
    swapFields32(canvas, info + offsetof(templateInfo, paperWidth), 2, true);
    // The run of six goes past spoolerFolder into the link: its last entry is vRefNum at offset
    // 68, the first member of templateFile. parID follows as a 32-bit value and needs its own
    // call.
    swapFields16(canvas, info + offsetof(templateInfo, printPriority), 6, true);
    swapFields32(canvas, info + offsetof(templateInfo, templateFile) + offsetof(FSSpec, parID), 1, true);
}

// Copies field by field rather than by assignment, which would overwrite the fields that `to` has
// to keep.
void CopyToCurrentCanvasStructFromVersion14(tNewCanvasSizesVersion14* to, const tNewCanvasSizesVersion14* from)
{
    if (!to || !from)
        return;
    ::templateInfo& info = to->templateInfo;
    const ::templateInfo& source = from->templateInfo;
    to->useCanvas = from->useCanvas;
    CopyCanvasString(to->name, from->name);
    to->canvasType = from->canvasType;
    to->isMirror = from->isMirror;
    to->isColorPrint = from->isColorPrint;
    CopyCanvasString(info.templateName, source.templateName);
    info.templateType = source.templateType;
    info.dpi = source.dpi;
    info.templateFile.vRefNum = source.templateFile.vRefNum;
    info.templateFile.parID = source.templateFile.parID;
    std::memcpy(info.templateFile.name, source.templateFile.name, sizeof info.templateFile.name);
    info.minNumOfMarkedRequired = source.minNumOfMarkedRequired;
    info.numOfRows = source.numOfRows;
    info.numOfCols = source.numOfCols;
    info.templateMode1 = source.templateMode1;
    info.doMultiplePages = source.doMultiplePages;
    info.imageBoxOrientationOnPage = source.imageBoxOrientationOnPage;
    info.repeatFiles = source.repeatFiles;
}

PlistValue myConvertTemplateInfo(const templateInfo* info)
{
    PlistValue dictionary = PlistValue::Dictionary();
    if (!info)
        return dictionary;
    // The key is present with an empty string whatever the record's templateName holds.
    dictionary.insert("templateName", PlistValue(QString()));
    const std::pair<const char*, SInt16> first[] = {
        { "templateType", info->templateType }, { "templateMode1", info->templateMode1 },
        { "templateMode2", info->templateMode2 }, { "minNumOfMarkedRequired", info->minNumOfMarkedRequired },
        { "doMultiplePages", info->doMultiplePages }, { "pageOrientation", info->pageOrientation },
        { "numOfRows", info->numOfRows }, { "numOfCols", info->numOfCols },
        { "imageBoxOrientationOnPage", info->imageBoxOrientationOnPage },
    };
    for (const auto& [key, value] : first)
        dictionary.insert(key, Number(value));
    dictionary.insert("paperWidth", PlistValue::Real(info->paperWidth));
    dictionary.insert("paperHeight", PlistValue::Real(info->paperHeight));
    const std::pair<const char*, SInt16> second[] = {
        { "printPriority", info->printPriority }, { "dpi", info->dpi },
        { "paperWidthInPixels", info->paperWidthInPixels }, { "paperHeightInPixels", info->paperHeightInPixels },
        { "spoolerFolder", info->spoolerFolder },
    };
    for (const auto& [key, value] : second)
        dictionary.insert(key, Number(value));
    // The link as stored: the path of the file when it exists, else "".
    QString path;
    std::string posix;
    // An empty link name skips the path lookup. The error_code overload reports a failed file
    // check as false instead of throwing, so an unreachable file or a folder leaves the path
    // empty.
    if (info->templateFile.name[0] != 0 && FSSpecToPath(info->templateFile, posix) == noErr) {
        std::error_code error;
        if (std::filesystem::is_regular_file(posix, error))
            path = QString::fromStdString(posix);
    }
    dictionary.insert("templateFile", PlistValue(path));
    dictionary.insert("repeatFiles", PlistValue::Boolean(info->repeatFiles != 0));
    return dictionary;
}

PlistValue myConvertOutputCanvasPrefs(const tNewCanvasSizesVersion14* canvas)
{
    PlistValue dictionary = PlistValue::Dictionary();
    if (!canvas)
        return dictionary;
    dictionary.insert("useCanvas", PlistValue::Boolean(canvas->useCanvas != 0));
    dictionary.insert("name", PlistValue(MacRomanString(canvas->name)));
    dictionary.insert("canvasType", Number(canvas->canvasType));
    dictionary.insert("isMirror", PlistValue::Boolean(canvas->isMirror != 0));
    dictionary.insert("isColorPrint", PlistValue::Boolean(canvas->isColorPrint != 0));
    dictionary.insert("templateInfo", myConvertTemplateInfo(&canvas->templateInfo));
    return dictionary;
}

PlistValue myConvertAllOutputCanvases()
{
    PlistValue dictionary = PlistValue::Dictionary();
    for (short type = kFirstPrinterType; type <= kLastPrinterTypeNumber; ++type) {
        const tNewCanvasSizesVersion14* table = getThePrinterCanvas(type);
        // A type without a table adds no key at all, rather than an empty array.
        if (!table)
            continue;
        PlistValue canvases = PlistValue::Array();
        // Unused canvases are included too, so an entry's place in the array is its index in the
        // table.
        for (short n = 0; n < kCanvasesPerTable; ++n)
            canvases.append(myConvertOutputCanvasPrefs(&table[n]));
        CStr255_AC name;
        GetStringFromPrinterType(type, name);
        dictionary.insert(MacRomanString(name), canvases);
    }
    return dictionary;
}
