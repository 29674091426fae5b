/*
 * Holds four layout settings and moves them between the object and its stored forms. Get and Set
 * exchange them with a CAttributeDesc, from which New builds an object and which WriteToNew hands
 * to the record writer together with RecordClass. ReadFrom and WriteTo use a second form, a plain
 * stream with just the fitting method and the template switch. CreateObjectDictionary gives the
 * settings as text, and SetObjectSettings opens the window that edits them.
 */
#include "layout/TAttributeObject.h"

#include "layout/TAttributeSettingsWindow.h"
#include "layout/LayoutFile.h"

#include "base/ByteOrder.h"
#include "base/CStream_AC.h"
#include "system/PlistValue.h"

#include <cstring>

namespace {

// The stream form pads the two switches it keeps to a fixed size.
constexpr long kStreamPadding = 1022;

void swapWord(SInt16& w)
{
    w = SInt16(_OSSwapInt16(UInt16(w)));
}

// Exchanging two bytes is its own inverse, so both directions share this function: 1 (0x0001)
// becomes 256 (0x0100) and back again. The layout info has one function per direction, so the
// callers swap it themselves.
void swapFields(CAttributeDesc* desc, bool swap)
{
    if (!swap || !kHostIsLittleEndian)
        return;
    swapWord(desc->ckResizeMethod);
    swapWord(desc->saveCKTemplateAsIs);
    swapWord(desc->saveScaledOriginalForWeb);
    swapWord(desc->saveOriginalAsIs);
}

QString yesNo(short flag)
{
    return flag != 0 ? QStringLiteral("YES") : QStringLiteral("NO");
}

} // namespace

void swapAttributeDesc(CAttributeDesc* desc, bool swap)
{
    swapLayoutInfo(&desc->info, swap);
    swapFields(desc, swap);
}

void swapFromHost_CAttributeDesc(CAttributeDesc* desc, bool swap)
{
    swapFromHost_LayoutInfo(&desc->info, swap);
    swapFields(desc, swap);
}

const LayoutRecordClass& TAttributeObject::RecordClass()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const LayoutRecordClass recordClass
        = MakeLayoutRecordClass<CAttributeDesc, TAttributeObject, swapAttributeDesc, swapFromHost_CAttributeDesc>(
            kAttributeObjectTag, 1101);
    return recordClass;
}

void TAttributeObject::RegisterRecordClass()
{
    RegisterLayoutRecordClass(RecordClass());
}

TAttributeObject::~TAttributeObject() = default;

TAttributeObject* TAttributeObject::New(const CLongRect_AC& bounds)
{
    auto* object = new TAttributeObject;
    object->IAttributeObject(bounds);
    return object;
}

TAttributeObject* TAttributeObject::New(CAttributeDesc* desc)
{
    auto* object = New(desc->info.bounds);
    object->Set(desc);
    return object;
}

void TAttributeObject::IAttributeObject(const CLongRect_AC& bounds)
{
    ILayoutObject();
    fBounds = bounds;
    fObjectType = kAttributeObjectTag;
}

TAttributeObject* TAttributeObject::Clone() const
{
    return new TAttributeObject(*this);
}

void TAttributeObject::ReadFrom(CStream_AC* stream)
{
    TLayoutObject::ReadFrom(stream);
    stream->ReadBytes(&fCKResizeMethod, 2);
    stream->ReadBytes(&fSaveCKTemplateAsIs, 2);
    // The skip has to match the zeros WriteTo adds: 2 + 2 + 1022 = 1026 bytes follow the base
    // part, and any other count would leave the next reader at the wrong position.
    stream->SetPosition(stream->GetPosition() + kStreamPadding);
}

void TAttributeObject::WriteTo(CStream_AC* stream) const
{
    TLayoutObject::WriteTo(stream);
    stream->WriteBytes(&fCKResizeMethod, 2);
    stream->WriteBytes(&fSaveCKTemplateAsIs, 2);
    const UInt8 zeros[kStreamPadding] { };
    stream->WriteBytes(zeros, kStreamPadding);
}

void TAttributeObject::WriteToNew(CStream_AC* stream)
{
    CAttributeDesc desc;
    Get(&desc);
    WriteLayoutRecord(stream, RecordClass(), &desc);
}

PlistValue TAttributeObject::CreateObjectDictionary(CRect_AC)
{
    PlistValue dictionary = PlistValue::Dictionary();
    // Method 1 gives "crop"; 0, which a new object starts with, and 2 both give "resizeTofit".
    dictionary.insert(QStringLiteral("ckTemplateResizeMethod"),
                      fCKResizeMethod == kCropToFill ? QStringLiteral("crop") : QStringLiteral("resizeTofit"));
    dictionary.insert(QStringLiteral("saveCKTemplateAsIs"), yesNo(fSaveCKTemplateAsIs));
    dictionary.insert(QStringLiteral("saveOriginalAsIs"), yesNo(fSaveOriginalAsIs));
    dictionary.insert(QStringLiteral("saveScaledOriginalForWeb"), yesNo(fSaveScaledOriginalForWeb));
    return dictionary;
}

void TAttributeObject::Get(CAttributeDesc* desc) const
{
    // Clears the 508 reserved bytes too, so that no leftover stack contents reach the file from
    // the uninitialised parts of a caller's descriptor.
    std::memset(static_cast<void*>(desc), 0, sizeof(*desc));
    GetLayoutInfo(&desc->info);
    desc->ckResizeMethod = fCKResizeMethod;
    desc->saveCKTemplateAsIs = fSaveCKTemplateAsIs;
    desc->saveScaledOriginalForWeb = fSaveScaledOriginalForWeb;
    desc->saveOriginalAsIs = fSaveOriginalAsIs;
}

void TAttributeObject::Set(const CAttributeDesc* desc)
{
    SetLayoutInfo(&desc->info);
    fCKResizeMethod = desc->ckResizeMethod;
    fSaveCKTemplateAsIs = desc->saveCKTemplateAsIs;
    fSaveScaledOriginalForWeb = desc->saveScaledOriginalForWeb;
    fSaveOriginalAsIs = desc->saveOriginalAsIs;
}

void TAttributeObject::SetObjectSettings(TView* owner)
{
    TLayoutObject::SetObjectSettings(owner);
    auto* window = TSettingsWindow::NewForOwner<TAttributeSettingsWindow>(TAttributeSettingsWindow::kViewID, owner);
    if (!window)
        return;
    // The object goes in before the window opens, so the controls already show its settings.
    window->SetAttributeObject(this);
    window->Open();
}
