/*
 * Implements two kinds of layout text: one draws its own string, the other the predefined string
 * its number selects. The shared drawing, invalidating and printing code asks the virtual
 * GetStringToDraw functions for the words, so the second kind overrides those and inherits the
 * rest. Each object is stored in two forms: a field-by-field stream (ReadFrom and WriteTo) and a
 * fixed-size descriptor (Set, Get and WriteToNew), whose byte order the swap functions convert.
 * Loading either form drops the cached image of turned text, which would otherwise show the old
 * content.
 */
#include "layout/TTextObject.h"

#include "layout/LayoutFile.h"
#include "layout/PredefinedStrings.h"
#include "layout/TEditTextSettingsWindow.h"
#include "layout/TTextSettingsWindow.h"
#include "layout/TScalableView.h"

#include "foundation/CocoaContext.h"
#include "foundation/OffscreenCopying.h"
#include "imaging/Masks.h"
#include "imaging/Offscreen.h"

#include "base/ByteOrder.h"
#include "base/CStream_AC.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/PlistValue.h"

#include <cmath>
#include <cstring>

namespace {

// The stream form pads the fields to a fixed size.
constexpr long kStreamPadding = 1022;
// What a new static text says until a record, a stream or the settings window replaces it.
const CStr255_AC kDefaultText("test String");

// Goes through the unsigned type so that the sign bit is swapped as an ordinary bit: 0x0102
// becomes 0x0201.
SInt16 swapped(SInt16 v)
{
    return SInt16(_OSSwapInt16(UInt16(v)));
}

// Does nothing on a big-endian host, whose order already matches the file's. Swapping twice
// restores a word, so the same helper serves both directions.
void swapWords(bool swap, std::initializer_list<SInt16*> words)
{
    if (!swap || !kHostIsLittleEndian)
        return;
    for (SInt16* w : words) {
        // Copied through a local, so the word is not read or written in place as an SInt16.
        SInt16 v;
        std::memcpy(&v, w, sizeof(v));
        v = swapped(v);
        std::memcpy(w, &v, sizeof(v));
    }
}

// Covers just the descriptor's own 16-bit fields. The text is single bytes and needs no swap; info
// and style have their own functions. A new 16-bit field must be added to this list.
void swapTextFields(CTextDesc* d, bool swap)
{
    swapWords(swap, { &d->rotation, &d->noPrintToFile, &d->extra, &d->codeType });
}

void swapEditTextFields(CEditTextDesc* d, bool swap)
{
    swapWords(swap, { &d->rotation, &d->stringNumber, &d->loadOption, &d->noPrintToFile });
}

// Halves round away from zero, so 12.5 gives 13 and -2.5 gives -3. Rounding comes first, which
// leaves the truncation no fraction to drop.
short nearest(double v)
{
    return TruncatedPageCoordinate(std::round(v));
}

// Copies the length byte and the characters: 12 bytes for the 11 characters of the default text.
// The longest string, 255 characters, takes 256 bytes and just fills a Str255. Bytes after the
// text are left alone, so the caller clears them first.
void copyText(Str255 to, const CStr255_AC& from)
{
    std::memcpy(to, from.Data(), std::size_t(from.Length()) + 1);
}

} // namespace

void swapTextDesc(CTextDesc* desc, bool swap)
{
    swapLayoutInfo(&desc->info, swap);
    swapTextFields(desc, swap);
    swapTextInfo(&desc->style, swap);
}

// Differs from swapTextDesc in the info and style helpers, which come in one version per
// direction. The plain words swap the same way in both.
void swapFromHost_CTextDesc(CTextDesc* desc, bool swap)
{
    swapFromHost_LayoutInfo(&desc->info, swap);
    swapTextFields(desc, swap);
    swapFromHost_tTextInfo(&desc->style, swap);
}

void swapEditTextDesc(CEditTextDesc* desc, bool swap)
{
    swapLayoutInfo(&desc->info, swap);
    swapEditTextFields(desc, swap);
    swapTextInfo(&desc->style, swap);
}

void swapFromHost_CEditTextDesc(CEditTextDesc* desc, bool swap)
{
    swapFromHost_LayoutInfo(&desc->info, swap);
    swapEditTextFields(desc, swap);
    swapFromHost_tTextInfo(&desc->style, swap);
}

// ---- TTextObject ---------------------------------------------------------------------------

const LayoutRecordClass& TTextObject::RecordClass()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. It ties the tag to the descriptor type, the object type and the two swap
    // functions.
    static const LayoutRecordClass recordClass
        = MakeLayoutRecordClass<CTextDesc, TTextObject, swapTextDesc, swapFromHost_CTextDesc>(kTextObjectTag, 1101);
    return recordClass;
}

void TTextObject::RegisterRecordClass()
{
    RegisterLayoutRecordClass(RecordClass());
}

TTextObject::TTextObject()
{
    fText = kDefaultText;
}

TTextObject::~TTextObject() = default;

TTextObject* TTextObject::New(const CLongRect_AC& bounds)
{
    auto* object = new TTextObject;
    object->ITextObject(bounds);
    return object;
}

// The record is applied after the initialisation, so its values win over the defaults.
TTextObject* TTextObject::New(CTextDesc* desc)
{
    auto* object = New(desc->info.bounds);
    object->Set(desc);
    return object;
}

// The base is initialised first, so that the bounds and the tag set here are the ones that stand.
void TTextObject::ITextObject(const CLongRect_AC& bounds)
{
    ILayoutObject();
    fBounds = bounds;
    fObjectType = kTextObjectTag;
}

// A static text has the same words in the editor and on the page, so the flag is ignored.
void TTextObject::GetStringToDraw(CStr255_AC& out, bool)
{
    out = fText;
}

void TTextObject::GetStringToDraw4Preview(CStr255_AC& out, bool)
{
    out = fText;
}

// Not overridden by the editable text, which therefore answers with its loaded words here and not
// with the label.
CStr255_AC TTextObject::GetStringToDrawForPreview()
{
    return fText;
}

TTextObject* TTextObject::Clone() const
{
    return new TTextObject(*this);
}

// Must read in exactly the order WriteTextFields writes. The no-print flag, the extra field and
// the code type are not read here.
void TTextObject::ReadTextFields(CStream_AC* stream, short* number)
{
    TLayoutObject::ReadFrom(stream);
    Str255 text { 0 };
    stream->ReadString(text, sizeof(text));
    fText = CStr255_AC(text);
    stream->ReadBytes(&fTextInfo, sizeof(fTextInfo));
    fRotation = stream->ReadInteger();
    // Null for a static text, whose stream holds no number at this place; passing a pointer would
    // consume padding as a number.
    if (number)
        *number = stream->ReadInteger();
    // Steps over the 1022 filler bytes unread, so the stream stands at the start of whatever
    // follows the object.
    stream->SetPosition(stream->GetPosition() + kStreamPadding);
    DisposeTextOffscreen();
}

void TTextObject::WriteTextFields(CStream_AC* stream, const short* number) const
{
    TLayoutObject::WriteTo(stream);
    stream->WriteString(fText);
    stream->WriteBytes(&fTextInfo, sizeof(fTextInfo));
    stream->WriteInteger(fRotation);
    if (number)
        stream->WriteInteger(*number);
    // Zeros fill the padding that ReadTextFields skips; both must use the same length or every
    // later object in the stream is misread.
    const UInt8 zeros[kStreamPadding] { };
    stream->WriteBytes(zeros, kStreamPadding);
}

void TTextObject::ReadFrom(CStream_AC* stream)
{
    ReadTextFields(stream, nullptr);
}

void TTextObject::WriteTo(CStream_AC* stream) const
{
    WriteTextFields(stream, nullptr);
}

void TTextObject::DrawContent(TScalableView* view)
{
    CStr255_AC text;
    GetStringToDraw(text, false);
    DrawTextInView(view, text);
}

// Asks for the same words as DrawContent, so that the image rendered here is the one drawn next.
void TTextObject::Invalidate(TScalableView* view)
{
    CStr255_AC text;
    GetStringToDraw(text, false);
    InvalidateTextInView(view, text);
}

// Tries the code first, then plain text. An editable text fetches its current words here, because
// it is asked with true.
bool TTextObject::Draw4Printing(OpaqueGrafPtr* port, short resolution, TPrintView*)
{
    CStr255_AC text;
    GetStringToDraw(text, true);
    // When the code cannot be printed, the call falls through and the words are printed as text
    // instead.
    if (fCodeType == kQRCodeCode && PrintTextAsQRCode(text, port, resolution))
        return true;
    if (fCodeType == kBarcodeCode && PrintTextAsBarcode(text, port, resolution))
        return true;

    const CRect_AC rect = RoundedRectAtResolution(resolution);
    // Points to dots: size 12 at 144 dots per inch gives 24. The 72.0 keeps the division
    // fractional: at 100 dots per inch size 12 gives about 16.7, where a whole-number division
    // would give 12.
    const double size = resolution / 72.0 * fTextInfo.size;
    // The current port is saved here and put back at the end, because drawing is redirected to the
    // printing port. The code branches above return before any of this.
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(port, nullptr);
    if (IsTurned()) {
        // The cached image may have been rendered for the screen, so it is dropped and drawn again
        // for this rectangle and resolution.
        DisposeTextOffscreen();
        DrawTextOnOffscreen(text, rect, 1.0f, resolution);
        // Without an image nothing is copied, and the method still returns true.
        if (fTextOffscreen)
            myCopyGWorldToGWorldPixelByPixel2(fTextOffscreen, port, rect,
                                              CRGBColor_AC(fTextInfo.red, fTextInfo.green, fTextInfo.blue));
    } else {
        // The fitted size starts from a whole number of dots: 16.7 becomes 17.
        const short rounded = nearest(size);
        DrawTextBox(text, rect, rounded, true, rounded);
    }
    SetGWorld(savedPort, savedDevice);
    return true;
}

void TTextObject::Draw4Preview(OpaqueGrafPtr* port)
{
    CStr255_AC text;
    GetStringToDraw4Preview(text, true);
    DrawTextPreview(port, text);
}

// RecordClass and Get are not virtual, so each class needs its own version of this method to write
// its own kind of record.
void TTextObject::WriteToNew(CStream_AC* stream)
{
    CTextDesc desc;
    Get(&desc);
    WriteLayoutRecord(stream, RecordClass(), &desc);
}

PlistValue TTextObject::CreateObjectDictionary(CRect_AC)
{
    PlistValue dictionary = CreateTextDictionaryHead();
    dictionary.insert(QStringLiteral("string"), CStr255ToNSString(fText));
    return dictionary;
}

void TTextObject::Get(CTextDesc* desc) const
{
    // Clears the reserved bytes and the space behind the text, so that the record never carries
    // leftovers of earlier memory.
    std::memset(static_cast<void*>(desc), 0, sizeof(*desc));
    GetLayoutInfo(&desc->info);
    copyText(desc->text, fText);
    desc->style = fTextInfo;
    desc->rotation = fRotation;
    desc->noPrintToFile = fNoPrintToFile;
    desc->extra = fExtra;
    desc->codeType = fCodeType;
}

// The counterpart of Get; a field added to one must be added to the other.
void TTextObject::Set(const CTextDesc* desc)
{
    SetLayoutInfo(&desc->info);
    fText = CStr255_AC(desc->text);
    fTextInfo = desc->style;
    fRotation = desc->rotation;
    fNoPrintToFile = desc->noPrintToFile;
    fExtra = desc->extra;
    fCodeType = desc->codeType;
    DisposeTextOffscreen();
}

// ---- TEditTextObject ---------------------------------------------------------------------

const LayoutRecordClass& TEditTextObject::RecordClass()
{
    static const LayoutRecordClass recordClass
        = MakeLayoutRecordClass<CEditTextDesc, TEditTextObject, swapEditTextDesc, swapFromHost_CEditTextDesc>(
            kEditTextObjectTag, 1102);
    return recordClass;
}

void TEditTextObject::RegisterRecordClass()
{
    RegisterLayoutRecordClass(RecordClass());
}

TEditTextObject::TEditTextObject()
{
    // A valid number from the start, so that IEditTextObject can load a text before any record is
    // read.
    fNumber = 1;
}

TEditTextObject::~TEditTextObject() = default;

TEditTextObject* TEditTextObject::New(const CLongRect_AC& bounds)
{
    auto* object = new TEditTextObject;
    object->IEditTextObject(bounds);
    return object;
}

TEditTextObject* TEditTextObject::New(CEditTextDesc* desc)
{
    auto* object = New(desc->info.bounds);
    object->Set(desc);
    // New has loaded the text of number 1, and Set changes the number but not the text. For a
    // record with number 5 this line replaces text 1 with text 5.
    object->fText = getPredefinedString(object->fNumber);
    return object;
}

void TEditTextObject::IEditTextObject(const CLongRect_AC& bounds)
{
    ITextObject(bounds);
    fObjectType = kEditTextObjectTag;
    // ITextObject has just set the static text's tag, so the tag must be set again after it.
    fText = getPredefinedString(fNumber);
}

// The editor draws the words loaded earlier, while printing looks them up again. After a
// predefined text changes, the page can therefore differ from the editor until the object is
// reloaded or resolved.
void TEditTextObject::GetStringToDraw(CStr255_AC& out, bool forPrinting)
{
    out = forPrinting ? getPredefinedString(fNumber) : fText;
}

void TEditTextObject::GetStringToDraw4Preview(CStr255_AC& out, bool forPreview)
{
    if (forPreview)
        getPredefinedLabel(fNumber, out);
    else
        out = fText;
}

TEditTextObject* TEditTextObject::Clone() const
{
    return new TEditTextObject(*this);
}

void TEditTextObject::ReadFrom(CStream_AC* stream)
{
    ReadTextFields(stream, &fNumber);
    // The stream also holds the words as they were when written; they are read to keep the
    // position and then replaced.
    fText = getPredefinedString(fNumber);
}

void TEditTextObject::WriteTo(CStream_AC* stream) const
{
    WriteTextFields(stream, &fNumber);
}

void TEditTextObject::WriteToNew(CStream_AC* stream)
{
    CEditTextDesc desc;
    Get(&desc);
    WriteLayoutRecord(stream, RecordClass(), &desc);
}

PlistValue TEditTextObject::CreateObjectDictionary(CRect_AC)
{
    PlistValue dictionary = CreateTextDictionaryHead();
    dictionary.insert(QStringLiteral("stringnumber"), QString::asprintf("%d", fNumber));
    // The stored flag has the opposite sense of the dictionary's: 0 gives YES, any other value NO.
    dictionary.insert(QStringLiteral("useforprinttofile"), fNoPrintToFile != 0 ? QStringLiteral("NO")
                                                                                : QStringLiteral("YES"));
    dictionary.insert(QStringLiteral("string"), CStr255ToNSString(getPredefinedString(fNumber)));
    return dictionary;
}

// Brings the words drawn in the editor up to date with those a print would fetch now. Printing
// still looks the text up by number afterwards.
void TEditTextObject::ResolveTextForJob()
{
    CStr255_AC text;
    GetStringToDraw(text, true);
    fText = text;
}

// Writes the loaded words, although Set ignores them, and leaves out the extra field and the code
// type, which this record has no place for.
void TEditTextObject::Get(CEditTextDesc* desc) const
{
    std::memset(static_cast<void*>(desc), 0, sizeof(*desc));
    GetLayoutInfo(&desc->info);
    copyText(desc->text, fText);
    desc->style = fTextInfo;
    desc->rotation = fRotation;
    desc->stringNumber = fNumber;
    desc->loadOption = fLoadOption;
    desc->noPrintToFile = fNoPrintToFile;
}

// Leaves fText as it was, so a caller that changes the number must load the text afterwards, as
// New does.
void TEditTextObject::Set(const CEditTextDesc* desc)
{
    SetLayoutInfo(&desc->info);
    fTextInfo = desc->style;
    fRotation = desc->rotation;
    fNumber = desc->stringNumber;
    fLoadOption = desc->loadOption;
    fNoPrintToFile = desc->noPrintToFile;
    DisposeTextOffscreen();
}

void TTextObject::SetObjectSettings(TView* owner)
{
    TBaseTextObject::SetObjectSettings(owner);
    auto* window = TSettingsWindow::NewForOwner<TTextSettingsWindow>(TTextSettingsWindow::kViewID, owner);
    if (!window)
        return;
    // Bound before opening, so that the window first appears with this object's values.
    window->SetTextObject(this);
    window->Open();
}

void TEditTextObject::SetObjectSettings(TView* owner)
{
    TBaseTextObject::SetObjectSettings(owner);
    auto* window = TSettingsWindow::NewForOwner<TEditTextSettingsWindow>(TEditTextSettingsWindow::kViewID, owner);
    if (!window)
        return;
    window->SetTextObject(this);
    window->Open();
}
