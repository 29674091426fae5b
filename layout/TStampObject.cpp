#include "layout/TStampObject.h"

#include "layout/LayoutFile.h"
#include "layout/TStampSettingsWindow.h"

#include "foundation/CocoaContext.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Kwelta_Log.h"
#include "foundation/OffscreenCopying.h"
#include "foundation/StringUtilities.h"
#include "prefs/PackageEntries.h"
#include "sittings/TVORLFileHandler.h"

#include "base/ByteOrder.h"
#include "base/CList_AC.h"
#include "base/CStream_AC.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/PlistValue.h"

#include <QString>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// The stream form pads the fields to a fixed size.
constexpr long kStreamPadding = 1016;
// QuickDraw's transparent mode: white source pixels leave the destination.
constexpr short kTransparentMode = 36;
// Compared with fFileName in Draw4DragAndDropPrinting, so whoever sets the name for "no image"
// must use exactly this text.
const CStr255_AC kNoFile("No File");

// Null until setStampDateTimeSource is called; until then date and time stamps print empty texts.
StampDateTimeSource gDateTimeSource = nullptr;

// Swaps the 16-bit fields after the style; the callers swap `info` and `style` themselves, and
// `text` is bytes and needs none. Swapping twice restores the value (0x0003, 0x0300, 0x0003), so
// one helper serves both directions. A new 16-bit field in CStampDesc must be added to this list.
void swapStampFields(CStampDesc* d, bool swap)
{
    if (!swap || !kHostIsLittleEndian)
        return;
    // Copies: the record is packed.
    for (SInt16* w : { &d->rotation, &d->stampType, &d->hideExtension, &d->hideImageNumber, &d->dateFormat,
                       &d->swapNames, &d->folderNamePart, &d->fileNamePart, &d->spacesToReturns, &d->noPrintToFile,
                       &d->separator, &d->extra, &d->codeType }) {
        UInt16 v;
        std::memcpy(&v, w, sizeof(v));
        v = _OSSwapInt16(v);
        std::memcpy(w, &v, sizeof(v));
    }
}

CStr255_AC number(long value)
{
    return CStr255_AC(std::to_string(value).c_str());
}

// Makes each word a line of its own by replacing every space, including those that separator 4
// inserted.
CStr255_AC spacesToReturns(const CStr255_AC& text)
{
    std::string bytes(text.Bytes());
    for (char& c : bytes)
        if (c == ' ')
            c = '\r';
    return CStr255_AC::FromBytes(bytes);
}

CStr255_AC leftOf(const CStr255_AC& text, std::size_t count)
{
    return CStr255_AC::FromBytes(text.Bytes().substr(0, count));
}

// Before position 5 (1-based) the separator, then before 10, 15 and so on of
// the growing text while a character follows; the first always (at the end
// of a shorter text).
CStr255_AC insertSeparator(const CStr255_AC& text, short separator)
{
    if (separator < 2)
        return text;
    // 3 gives a comma, 4 a space, and 2 or anything above 4 a hyphen.
    const char mark = separator == 3 ? ',' : separator == 4 ? ' ' : '-';
    std::string bytes(text.Bytes());
    std::size_t before = 5;
    // With a hyphen, "ABCDEFGHIJ" becomes "ABCD-EFGHIJ" (11 characters), then, as 10 < 11,
    // "ABCD-EFGH-IJ" (12), and 15 ends the loop. Positions count the marks already inserted, which
    // is why steps of 5 give groups of four. Nine characters grow to just 10, so "ABCDEFGHI" ends
    // as "ABCD-EFGHI". The minimum keeps the first insertion inside a text shorter than four.
    do {
        bytes.insert(std::min(before - 1, bytes.size()), 1, mark);
        before += 5;
    } while (before < bytes.size());
    // The marks can push a long text past 255 characters, the most a length byte can describe.
    return CStr255_AC::FromBytes(bytes.substr(0, 255));
}

// The first, second or third "_"-separated section of a name for 2, 3 or 4;
// the name itself for any other number.
CStr255_AC namePart(const CStr255_AC& name, short part)
{
    if (part < 2 || part > 4)
        return name;
    // "A_B_C" gives "A", "B" and "C" for parts 2, 3 and 4. A name without "_" counts as its own
    // first section, while a second or third section that does not exist gives an empty text.
    const std::string bytes(name.Bytes());
    const std::size_t first = bytes.find('_');
    if (part == 2)
        return first == std::string::npos ? name : leftOf(name, first);
    // `from` is the underscore in front of the wanted section: the first one for part 3, the next
    // one for part 4.
    std::size_t from = first;
    if (part == 4 && from != std::string::npos)
        from = bytes.find('_', from + 1);
    if (from == std::string::npos)
        return CStr255_AC();
    const std::size_t to = bytes.find('_', from + 1);
    return CStr255_AC::FromBytes(bytes.substr(from + 1, to == std::string::npos ? std::string::npos : to - from - 1));
}

// The name without everything from its last "." on; a name ending in "."
// has no extension and stays whole.
CStr255_AC withoutExtension(CStr255_AC name)
{
    // The position is 1-based: in "IMG_0001.JPG" the dot is at 9 of 12, so the first 8 characters
    // stay.
    const short dot = FindPosInReverse(CStr255_AC("."), name);
    return dot > 0 && dot < name.Length() ? leftOf(name, std::size_t(dot - 1)) : name;
}

struct DateAndTime {
    CStr31_AC date;
    CStr31_AC time;
};

// Fetches both texts in one call, whichever the stamp needs. A missing or refusing source is only
// logged, not treated as an error.
DateAndTime currentDateAndTime(short dateFormat)
{
    DateAndTime texts;
    if (!gDateTimeSource || !gDateTimeSource(texts.date, texts.time, dateFormat))
        Kwelta_Log::debug(QStringLiteral("stamp: no application object for the date and time"));
    return texts;
}

// The image the input handler is at now; empty when there is no handler.
CStr255_AC currentFileName()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetFileName() : CStr255_AC();
}

// What the editor and the previews show for values known only while
// printing.
const char* previewStandIn(short type)
{
    switch (type) {
    case kFolderNameStamp: return "Test Folder Name";
    case kPackageNameStamp: return "Package Name";
    case kPackageQuantityStamp: return "Package Quantity";
    case kPackageItemsStamp: return "Package - Total Items";
    case kTotalSheetsStamp: return "Total Number of Sheets";
    case kCustomFileNameStamp: return "Test Image File Name 0001";
    case kGroupCodeStamp: return "Group Code";
    default: return "";
    }
}

} // namespace

void swapStampDesc(CStampDesc* desc, bool swap)
{
    swapLayoutInfo(&desc->info, swap);
    swapStampFields(desc, swap);
    swapTextInfo(&desc->style, swap);
}

void swapFromHost_CStampDesc(CStampDesc* desc, bool swap)
{
    swapFromHost_LayoutInfo(&desc->info, swap);
    swapStampFields(desc, swap);
    swapFromHost_tTextInfo(&desc->style, swap);
}

void setStampDateTimeSource(StampDateTimeSource source)
{
    gDateTimeSource = source;
}

// List order decides: image then stamp gives false, stamp then image gives true. The search ends
// at the first file-name stamp, so later ones are not examined, and custom file-name stamps do not
// count. A null list gives false.
bool FindUnrelatedStampObject(const CList_AC* objects)
{
    bool imageSeen = false;
    for (long i = 1; objects && i <= objects->GetSize(); ++i) {
        auto* object = static_cast<TLayoutObject*>(objects->At(i));
        if (object->fObjectType == kImageObjectTag)
            imageSeen = true;
        else if (object->fObjectType == kStampObjectTag && static_cast<TStampObject*>(object)->fNumber == kFileNameStamp)
            return !imageSeen;
    }
    return false;
}

// ---- TStampObject ------------------------------------------------------------------------

const LayoutRecordClass& TStampObject::RecordClass()
{
    // Built on first use and then shared, so registering and writing use the same description.
    static const LayoutRecordClass recordClass
        = MakeLayoutRecordClass<CStampDesc, TStampObject, swapStampDesc, swapFromHost_CStampDesc>(kStampObjectTag, 1101);
    return recordClass;
}

void TStampObject::RegisterRecordClass()
{
    RegisterLayoutRecordClass(RecordClass());
}

TStampObject::TStampObject()
{
    fNumber = kDateStamp;
}

TStampObject::~TStampObject() = default;

// The caller owns the new object.
TStampObject* TStampObject::New(const CLongRect_AC& bounds)
{
    auto* object = new TStampObject;
    object->IStampObject(bounds);
    return object;
}

// The record must already be in host byte order, since Set copies its fields as they are.
TStampObject* TStampObject::New(CStampDesc* desc)
{
    auto* object = New(desc->info.bounds);
    object->Set(desc);
    return object;
}

void TStampObject::IStampObject(const CLongRect_AC& bounds)
{
    ILayoutObject();
    fBounds = bounds;
    fObjectType = kStampObjectTag;
    fFileName = CStr255_AC();
}

// Only the custom file name reports its part here; a folder-name stamp is "foldername" whatever
// its part.
CStr255_AC TStampObject::GetStampType() const
{
    switch (fNumber) {
    case kDateStamp: return CStr255_AC("date");
    case kTimeStamp: return CStr255_AC("time");
    case kFileNameStamp: return CStr255_AC("filename");
    case kFolderNameStamp: return CStr255_AC("foldername");
    case kPackageNameStamp: return CStr255_AC("packagename");
    case kPackageQuantityStamp: return CStr255_AC("packageqty");
    case kPackageItemsStamp: return CStr255_AC("packagenooftotal");
    case kTotalSheetsStamp: return CStr255_AC("totalsheets");
    case kCustomFileNameStamp:
        switch (fFileNamePart) {
        case 2: return CStr255_AC("customfilenameparta");
        case 3: return CStr255_AC("customfilenamepartb");
        case 4: return CStr255_AC("customfilenamepartc");
        default: return CStr255_AC("customfilename");
        }
    case kGroupCodeStamp: return CStr255_AC("groupcode");
    default: return CStr255_AC("UnknownStamp");
    }
}

// The steps depend on their order. With swapping on, "Smith, Anna_0012.jpg" loses its extension,
// then "_0012", and "Smith, Anna" becomes "Anna Smith"; swapping earlier would carry the number
// into the middle. The separator comes last so that its groups are counted on the final text.
CStr255_AC TStampObject::FormattedFileName(CStr255_AC name)
{
    if (fSwapNames) {
        // Changes the members, not local copies, so even drawing a preview affects what Get and
        // WriteTo store afterwards.
        fHideExtension = true;
        fHideImageNumber = true;
    }
    if (fHideExtension)
        name = withoutExtension(name);
    if (fHideImageNumber && !name.IsEmpty()) {
        // Looks for the last underscore. One at position 1 is left alone, so "_0001" is not
        // reduced to nothing.
        const short underscore = FindPosInReverse(CStr255_AC("_"), name);
        if (underscore > 1) {
            // The image number is what ends the last five characters (the
            // whole name when it is shorter) in digits.
            const std::string bytes(name.Bytes());
            // The last character decides: with its extension kept, "IMG_0001.JPG" ends in "G" and
            // stays whole, while "IMG_0001" becomes "IMG".
            const std::string tail = bytes.substr(bytes.size() > 5 ? bytes.size() - 5 : 0);
            if (!tail.empty() && tail.back() >= '0' && tail.back() <= '9')
                name = leftOf(name, std::size_t(underscore - 1));
        }
    }
    if (fSwapNames) {
        const std::string bytes(name.Bytes());
        const std::size_t comma = bytes.find(',');
        if (comma != std::string::npos) {
            // Skips the blanks after the first comma, so that "Smith,Anna" and "Smith,  Anna" both
            // give "Anna Smith".
            const std::size_t last = bytes.find_first_not_of(' ', comma + 1);
            const std::string swapped = (last == std::string::npos ? std::string() : bytes.substr(last)) + " "
                + bytes.substr(0, comma);
            name = CStr255_AC::FromBytes(swapped.substr(0, 255));
        }
    }
    return insertSeparator(name, fSeparator);
}

CStr255_AC TStampObject::GetFileNameStampString(CStr255_AC name)
{
    // Spaces are replaced only after formatting, because the name swap puts a space between the
    // two halves that must become a return too.
    const CStr255_AC formatted = FormattedFileName(name);
    return fSpacesToReturns ? spacesToReturns(formatted) : formatted;
}

// Without an input handler the name and code types start from an empty text, and the quantity and
// sheet count print "0". The result is not cached, so it follows the handler from one call to the
// next.
CStr255_AC TStampObject::PrintedString(const CStr255_AC& fileName)
{
    const DateAndTime texts = currentDateAndTime(fDateFormat);
    TVORLFileHandler* handler = getCurrentInputHandler();
    CStr255_AC text;
    switch (fNumber) {
    case kDateStamp:
        text = CStr255_AC(texts.date);
        break;
    case kTimeStamp:
        text = CStr255_AC(texts.time);
        break;
    case kFileNameStamp:
        text = FormattedFileName(fileName);
        break;
    case kFolderNameStamp:
        if (handler) {
            // GetFolderInfo delivers two texts; the second is not used.
            TemplatePascalStr<64> volume;
            handler->GetFolderInfo(text, volume);
        }
        text = namePart(text, fFolderNamePart);
        break;
    case kPackageNameStamp:
        if (handler)
            handler->GetPackageName(text);
        break;
    case kPackageQuantityStamp:
        text = number(handler ? handler->GetPackageQuantity() : 0);
        break;
    case kPackageItemsStamp:
        text = number(getNumberOfItemsInPackage(handler ? handler->GetPackageNoToPrint() : 0));
        break;
    case kTotalSheetsStamp:
        text = number(handler ? handler->GetTotalNumberOfSheets() : 0);
        break;
    case kCustomFileNameStamp:
        // Uses the current image's name, not `fileName`, and ignores the hide options. The
        // extension goes first, so part 4 of "A_B_C.jpg" is "C" and not "C.jpg".
        text = namePart(withoutExtension(currentFileName()), fFileNamePart);
        break;
    case kGroupCodeStamp:
        Kwelta_Log::debug(QStringLiteral("getting group code for stamp"));
        text = insertSeparator(handler ? handler->GetGroupCode() : CStr255_AC(), fSeparator);
        break;
    default:
        break;
    }
    return fSpacesToReturns ? spacesToReturns(text) : text;
}

CStr255_AC TStampObject::GetStringToDraw4Printing()
{
    return PrintedString(currentFileName());
}

CStr255_AC TStampObject::GetStringToDrawForPreview()
{
    switch (fNumber) {
    case kDateStamp:
    case kTimeStamp:
        return GetStringToDraw4Printing();
    case kFileNameStamp:
        return FormattedFileName(currentFileName());
    default:
        return CStr255_AC(previewStandIn(fNumber));
    }
}

// Freezes the text as it is at this call: Get writes fFileName into the record, so a record made
// afterwards carries the resolved text.
void TStampObject::ResolveTextForJob()
{
    SetFileName(GetStringToDraw4Printing());
}

TStampObject* TStampObject::Clone() const
{
    return new TStampObject(*this);
}

// Must read in exactly the order WriteTo writes. The name parts, space replacement, print-to-file
// flag and separator are not read here and keep their present values.
void TStampObject::ReadFrom(CStream_AC* stream)
{
    TLayoutObject::ReadFrom(stream);
    stream->ReadBytes(&fTextInfo, sizeof(fTextInfo));
    fNumber = stream->ReadInteger();
    Str255 name { 0 };
    stream->ReadString(name, sizeof(name));
    fFileName = CStr255_AC(name);
    fRotation = stream->ReadInteger();
    fHideExtension = stream->ReadBoolean();
    fHideImageNumber = stream->ReadBoolean();
    fDateFormat = stream->ReadInteger();
    fSwapNames = stream->ReadInteger();
    // Steps over the zeros WriteTo adds, so that the stream stands at the next object.
    stream->SetPosition(stream->GetPosition() + kStreamPadding);
    // A picture of the text made before would show the old contents.
    DisposeTextOffscreen();
}

void TStampObject::WriteTo(CStream_AC* stream) const
{
    TLayoutObject::WriteTo(stream);
    stream->WriteBytes(&fTextInfo, sizeof(fTextInfo));
    stream->WriteInteger(fNumber);
    stream->WriteString(fFileName);
    stream->WriteInteger(fRotation);
    stream->WriteBoolean(fHideExtension);
    stream->WriteBoolean(fHideImageNumber);
    stream->WriteInteger(fDateFormat);
    stream->WriteInteger(fSwapNames);
    const UInt8 zeros[kStreamPadding] { };
    stream->WriteBytes(zeros, kStreamPadding);
}

void TStampObject::DrawContent(TScalableView* view)
{
    DrawTextInView(view, GetStringToDrawForPreview());
}

// Takes the same text as DrawContent, so that the area invalidated matches what is drawn.
void TStampObject::Invalidate(TScalableView* view)
{
    InvalidateTextInView(view, GetStringToDrawForPreview());
}

bool TStampObject::DrawPrinted(GWorldPtr dest, short resolution, const CStr255_AC& text, bool fit)
{
    const CRect_AC rect = RoundedRectAtResolution(resolution);
    // The font size is in points, 72 to the inch: 12 points at resolution 300 give 50 pixels.
    const short size = TruncatedPageCoordinate(std::round(resolution / 72.0 * fTextInfo.size));
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    // The caller's port and device are put back at the end; an early return added in between would
    // leave drawing directed at `dest`.
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(dest, nullptr);
    // When the code cannot be made, the stamp falls back to plain text.
    const bool drawnAsCode = (fCodeType == kQRCodeCode && PrintTextAsQRCode(text, dest, resolution))
        || (fCodeType == kBarcodeCode && PrintTextAsBarcode(text, dest, resolution));
    if (!drawnAsCode) {
        if (IsTurned()) {
            // An offscreen left from another drawing may hold a different text or scale, so it is
            // rebuilt for this resolution. If none can be made, nothing is drawn.
            DisposeTextOffscreen();
            DrawTextOnOffscreen(text, rect, 1.0f, resolution);
            if (fTextOffscreen) {
                Rect source { 0, 0, 0, 0 };
                GetPortBounds(fTextOffscreen, &source);
                myCopyBits(fTextOffscreen, dest, &source, &rect, kTransparentMode, nullptr);
            }
        } else {
            DrawTextBox(text, rect, size, fit, size);
        }
    }
    SetGWorld(savedPort, savedDevice);
    return true;
}

bool TStampObject::Draw4Printing(OpaqueGrafPtr* port, short resolution, TPrintView*)
{
    return DrawPrinted(port, resolution, GetStringToDraw4Printing(), true);
}

bool TStampObject::Draw4DragAndDropPrinting(GWorldPtr dest, short resolution)
{
    // Stays empty for a file-name stamp set to "No File". Other types ignore fFileName and print
    // as usual.
    CStr255_AC text;
    if (fNumber != kFileNameStamp)
        text = GetStringToDraw4Printing();
    else if (fFileName != kNoFile)
        text = PrintedString(fFileName.IsEmpty() ? currentFileName() : fFileName);
    return DrawPrinted(dest, resolution, text, false);
}

void TStampObject::Draw4Preview(OpaqueGrafPtr* port)
{
    DrawTextPreview(port, GetStringToDrawForPreview());
}

void TStampObject::WriteToNew(CStream_AC* stream)
{
    CStampDesc desc;
    Get(&desc);
    WriteLayoutRecord(stream, RecordClass(), &desc);
}

PlistValue TStampObject::CreateObjectDictionary(CRect_AC)
{
    PlistValue dictionary = CreateTextDictionaryHead();
    dictionary.insert(QStringLiteral("hideExtension"), fHideExtension ? QStringLiteral("Yes") : QStringLiteral("No"));
    dictionary.insert(QStringLiteral("type"), CStr255ToNSString(GetStampType()));
    if (fNumber == kDateStamp) {
        static const char* const kDateTypes[] = { "shortDate", "longDate", "abbrevDate" };
        // Also guards the array index; any other format leaves the key out.
        if (fDateFormat >= 0 && fDateFormat <= 2)
            dictionary.insert(QStringLiteral("datetype"), QString::fromLatin1(kDateTypes[fDateFormat]));
    }
    // The member says "do not print to file" and the key says the opposite, so the default of 1 is
    // exported as "NO".
    dictionary.insert(QStringLiteral("useforprinttofile"),
                      fStampNoPrintToFile != 0 ? QStringLiteral("NO") : QStringLiteral("YES"));
    TVORLFileHandler* handler = getCurrentInputHandler();
    // Without loaded files there is no job to take values from, so the string is exported empty.
    const CStr255_AC text = handler && handler->GetNumberOfFiles() > 0 ? GetStringToDraw4Printing() : CStr255_AC();
    const QString string = CStr255ToNSString(text);
    dictionary.insert(QStringLiteral("string"), string);
    Kwelta_Log::debug(QString::asprintf("red = %d, %d, %d", fTextInfo.red, fTextInfo.green, fTextInfo.blue));
    Kwelta_Log::debug(QStringLiteral("string = ") + string);
    return dictionary;
}

void TStampObject::Get(CStampDesc* desc) const
{
    // Clears the reserved bytes and the unused end of `text`, so that no stray memory reaches the
    // file.
    std::memset(static_cast<void*>(desc), 0, sizeof(*desc));
    GetLayoutInfo(&desc->info);
    // The extra byte is the length byte; the longest name, 255 characters, fills the 256 bytes
    // exactly.
    std::memcpy(desc->text, fFileName.Data(), std::size_t(fFileName.Length()) + 1);
    desc->style = fTextInfo;
    desc->rotation = fRotation;
    desc->stampType = fNumber;
    desc->hideExtension = fHideExtension ? 1 : 0;
    desc->hideImageNumber = fHideImageNumber ? 1 : 0;
    desc->dateFormat = fDateFormat;
    desc->swapNames = fSwapNames;
    desc->folderNamePart = fFolderNamePart;
    desc->fileNamePart = fFileNamePart;
    desc->spacesToReturns = fSpacesToReturns;
    desc->noPrintToFile = fStampNoPrintToFile;
    desc->separator = fSeparator;
    desc->extra = fExtra;
    desc->codeType = fCodeType;
}

// Expects host byte order. The values are taken over without a range check, so code that uses them
// handles unknown numbers itself, as namePart and GetStampType do.
void TStampObject::Set(const CStampDesc* desc)
{
    SetLayoutInfo(&desc->info);
    fText = CStr255_AC(desc->text);
    fTextInfo = desc->style;
    fRotation = desc->rotation;
    fNumber = desc->stampType;
    fHideExtension = desc->hideExtension != 0;
    fHideImageNumber = desc->hideImageNumber != 0;
    fDateFormat = desc->dateFormat;
    fSwapNames = desc->swapNames;
    fFolderNamePart = desc->folderNamePart;
    fFileNamePart = desc->fileNamePart;
    fSpacesToReturns = desc->spacesToReturns;
    fStampNoPrintToFile = desc->noPrintToFile;
    fSeparator = desc->separator;
    fExtra = desc->extra;
    fCodeType = desc->codeType;
    DisposeTextOffscreen();
}

void TStampObject::SetObjectSettings(TView* owner)
{
    TBaseTextObject::SetObjectSettings(owner);
    auto* window = TSettingsWindow::NewForOwner<TStampSettingsWindow>(TStampSettingsWindow::kViewID, owner);
    if (!window)
        return;
    // The stamp is bound before the window opens, following the opening order of TSettingsWindow.
    window->SetStampObject(this);
    window->Open();
}
