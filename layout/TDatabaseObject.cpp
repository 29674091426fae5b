/*
 * Resolves a field number to a customer's value at print time and converts the object to and from
 * its file record. GetStringToDraw asks the student database first and the customer's info file
 * second; ResolveTextForJob keeps the answer in fText for the job. Get and Set carry the fields
 * between the object and CDatabaseDesc, and the swap functions change that record's byte order in
 * place.
 */
#include "layout/TDatabaseObject.h"

#include "layout/LayoutFile.h"
#include "layout/TDatabaseSettingsWindow.h"

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "foundation/CurrentInputHandler.h"
#include "sittings/TVORLFileHandler.h"

#include "base/ByteOrder.h"
#include "base/CStream_AC.h"
#include "files/Files.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr short kFirstField = 1;
constexpr short kLastField = 20;

// Covers just the three words that belong to this record; the layout info and the style have swap
// functions of their own.
void swapDatabaseFields(CDatabaseDesc* d, bool swap)
{
    if (!swap || !kHostIsLittleEndian)
        return;
    // Copies: the record is packed.
    for (SInt16* w : { &d->rotation, &d->fieldNumber, &d->noPrintToFile }) {
        UInt16 v;
        std::memcpy(&v, w, sizeof(v));
        v = _OSSwapInt16(v);
        std::memcpy(w, &v, sizeof(v));
    }
}

// Field `n` of the customer info file of the current image's customer, in
// the image's folder; false when there is no such file (none is made).
bool readFromCustomerInfo(TVORLFileHandler& handler, const CStr255_AC& fileName, short n, CStr255_AC& out)
{
    FSSpec image {};
    if (handler.GetCurrentFile(&image) != 0)
        return false;
    CStr255_AC infoName = getCustomerNameFromFileName(fileName);
    infoName += ".info";
    FSSpec info {};
    const OSErr made = FSMakeFSSpec(image.vRefNum, image.parID, infoName.Data(), &info);
    // A missing file is no error at this point: FSMakeFSSpec still fills in the spec, and the read
    // below then fails without creating the file.
    if (made != noErr && made != fnfErr)
        return false;
    auto record = std::make_unique<tCustOrder>();
    if (readCustomerInfoDoNotCreate(info, record.get()) != noErr)
        return false;
    // Field numbers start at 1 and the array at 0, so field 20 is element 19.
    out = CStr255_AC(record->databaseFields[n - 1]);
    return true;
}

} // namespace

// The text is a string of bytes and the reserved area is not interpreted, so neither is swapped.
void swapDatabaseDesc(CDatabaseDesc* desc, bool swap)
{
    swapLayoutInfo(&desc->info, swap);
    swapDatabaseFields(desc, swap);
    swapTextInfo(&desc->style, swap);
}

void swapFromHost_CDatabaseDesc(CDatabaseDesc* desc, bool swap)
{
    swapFromHost_LayoutInfo(&desc->info, swap);
    swapDatabaseFields(desc, swap);
    swapFromHost_tTextInfo(&desc->style, swap);
}

const LayoutRecordClass& TDatabaseObject::RecordClass()
{
    // Built on the first call and shared afterwards, so registration and WriteToNew use the same
    // tag and swap functions.
    static const LayoutRecordClass recordClass
        = MakeLayoutRecordClass<CDatabaseDesc, TDatabaseObject, swapDatabaseDesc, swapFromHost_CDatabaseDesc>(
            kDatabaseObjectTag, 1101);
    return recordClass;
}

void TDatabaseObject::RegisterRecordClass()
{
    RegisterLayoutRecordClass(RecordClass());
}

TDatabaseObject::TDatabaseObject()
{
    fText = CStr255_AC();
    fNumber = kFirstField;
}

TDatabaseObject::~TDatabaseObject() = default;

TDatabaseObject* TDatabaseObject::New(const CLongRect_AC& bounds)
{
    auto* object = new TDatabaseObject;
    object->IDatabaseObject(bounds);
    return object;
}

TDatabaseObject* TDatabaseObject::New(CDatabaseDesc* desc)
{
    auto* object = New(desc->info.bounds);
    // Overwrites the defaults that the first New has just set, including the field number 1.
    object->Set(desc);
    return object;
}

void TDatabaseObject::IDatabaseObject(const CLongRect_AC& bounds)
{
    ITextObject(bounds);
    fObjectType = kDatabaseObjectTag;
    fText = CStr255_AC();
    fNumber = kFirstField;
}

void TDatabaseObject::GetStringToDraw(CStr255_AC& out, bool forPrinting)
{
    if (!forPrinting) {
        out = CStr255_AC(("Database Field " + std::to_string(fNumber)).c_str());
        return;
    }
    TVORLFileHandler* handler = getCurrentInputHandler();
    // Without an input handler the name is empty; the database is still asked, but the info file
    // is not.
    const CStr255_AC fileName = handler ? handler->GetFileName() : CStr255_AC();
    // Emptied before the range check, so that a field number outside the range does not leave the
    // previous customer's value behind.
    fText = CStr255_AC();
    // Every lookup stays inside the twenty fields of a customer.
    if (fNumber < kFirstField || fNumber > kLastField)
        return;
    if (findInDatabaseAndReturnString(fileName, fNumber, out))
        return;
    if (handler)
        readFromCustomerInfo(*handler, fileName, fNumber, out);
}

CStr255_AC TDatabaseObject::GetStringToDrawForPreview()
{
    return CStr255_AC();
}

void TDatabaseObject::ResolveTextForJob()
{
    // Starts empty for each job: when neither source has a value, fText becomes empty.
    CStr255_AC text;
    GetStringToDraw(text, true);
    fText = text;
}

TDatabaseObject* TDatabaseObject::Clone() const
{
    return new TDatabaseObject(*this);
}

void TDatabaseObject::ReadFrom(CStream_AC* stream)
{
    ReadTextFields(stream, &fNumber);
}

void TDatabaseObject::WriteTo(CStream_AC* stream) const
{
    WriteTextFields(stream, &fNumber);
}

void TDatabaseObject::WriteToNew(CStream_AC* stream)
{
    CDatabaseDesc desc;
    Get(&desc);
    WriteLayoutRecord(stream, RecordClass(), &desc);
}

void TDatabaseObject::Get(CDatabaseDesc* desc) const
{
    // Clears the reserved bytes and the unused tail of the text, so that no leftover memory gets
    // into the layout file.
    std::memset(static_cast<void*>(desc), 0, sizeof(*desc));
    GetLayoutInfo(&desc->info);
    // The extra byte is the length in front of the characters: a text of 5 takes 6 bytes, and the
    // longest, 255, just fills the 256 bytes of the field.
    std::memcpy(desc->text, fText.Data(), std::size_t(fText.Length()) + 1);
    desc->style = fTextInfo;
    desc->rotation = fRotation;
    desc->fieldNumber = fNumber;
    desc->noPrintToFile = fFieldNoPrintToFile;
}

void TDatabaseObject::Set(const CDatabaseDesc* desc)
{
    SetLayoutInfo(&desc->info);
    fText = CStr255_AC(desc->text);
    fTextInfo = desc->style;
    fRotation = desc->rotation;
    fNumber = desc->fieldNumber;
    fFieldNoPrintToFile = desc->noPrintToFile;
    // The record holds no code type, so an object that showed a code before is set back to plain
    // text.
    fCodeType = kPlainTextCode;
    fExtra = 0;
    // The text, style and rotation may all have changed, so the cached image is rendered anew at
    // the next drawing.
    DisposeTextOffscreen();
}

void TDatabaseObject::SetObjectSettings(TView* owner)
{
    // Names TBaseTextObject explicitly and so passes over the direct base class, TTextObject.
    TBaseTextObject::SetObjectSettings(owner);
    auto* window = TSettingsWindow::NewForOwner<TDatabaseSettingsWindow>(TDatabaseSettingsWindow::kViewID, owner);
    if (!window)
        return;
    // The window gets its object before it opens, so it is never shown without one.
    window->SetTextObject(this);
    window->Open();
}
