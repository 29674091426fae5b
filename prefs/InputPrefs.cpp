/*
 * Holds the current input preference record and moves it between its stored forms.
 * RegisterCapturePreferenceGroups gives the preference store a set of callbacks, through which the
 * record can be read, written, reset, repaired, byte-swapped and dumped. These callbacks work on
 * gInputPrefs, except the two swaps, which work on the record passed to them. TInputPrefs declares
 * no fields and serves as the streaming front of that global, so its WriteTo and ReadFrom must
 * handle the same fields in the same order. The translate functions turn a source choice into the
 * input number that belongs with it.
 */
#include "prefs/InputPrefs.h"

#include "prefs/ByteSwap.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceStore.h"
#include "prefs/StartSittingPrefs.h"

#include "base/CStream_AC.h"
#include "base/MacException_AC.h"
#include "system/PlistValue.h"

#include <cstring>
#include <string>

namespace {

tInputPrefs gInputPrefs;
// Element 0 is not used; set 1 is gInputPrefs itself.
tInputPrefs gNewInputPrefs[11];

constexpr char kDefaultCameraName[] = "My Camera";

// Overwrites all 174 bytes, unused string bytes included, so a cleared record does not depend on
// what it held before. The cast to void* marks the raw write as intended, because the member
// initializers make the struct non-trivial.
void ClearRecord(tInputPrefs& prefs)
{
    std::memset(static_cast<void*>(&prefs), 0, sizeof prefs);
}

PlistValue Number(SInt16 value)
{
    return PlistValue::Integer(value);
}

// The text passes through UTF-8 because that is the encoding QString::fromStdString decodes.
PlistValue Text(const TemplatePascalStr<32>& text)
{
    return PlistValue(QString::fromStdString(text.ToUtf8()));
}

PlistValue SourceDictionary(const tSource& source)
{
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("type"), Number(source.type));
    d.insert(QStringLiteral("mode"), Number(source.mode));
    d.insert(QStringLiteral("usePCCard"), Number(source.usePCCard));
    return d;
}

// The order type, mode, usePCCard is part of the stream format and has to match ReadSource.
void WriteSource(CStream_AC* stream, const tSource& source)
{
    stream->WriteInteger(source.type);
    stream->WriteInteger(source.mode);
    stream->WriteInteger(source.usePCCard);
}

// Each member changes only after its own read has returned. A stream that ends after type
// therefore leaves the old mode and usePCCard beside the new type.
void ReadSource(CStream_AC* stream, tSource& source)
{
    source.type = stream->ReadInteger();
    source.mode = stream->ReadInteger();
    source.usePCCard = stream->ReadInteger();
}

// The two directions of the legacy form share the list of converted fields.
template <typename Swap16, typename Swap32>
void SwapInputPrefs(tInputPrefs& prefs, Swap16 swap16, Swap32 swap32)
{
    // Each call names the first field of a run and the number of adjacent fields. Here 3 covers
    // input, rotation and useThumbNails at offsets 0, 2 and 4; kind follows at 6 as one 32-bit
    // value. Inserting a field into the struct means adjusting these runs.
    swap16(&prefs, offsetof(tInputPrefs, input), 3);
    swap32(&prefs, offsetof(tInputPrefs, kind), 1);
    swap16(&prefs, offsetof(tInputPrefs, cameraSource), 3);
    swap16(&prefs, offsetof(tInputPrefs, fileSource), 3);
    // Five fields at offsets 22 to 30. The run stops before dummyCameraName at 32, since
    // single-byte characters have no byte order.
    swap16(&prefs, offsetof(tInputPrefs, promptToSave), 5);
    swap16(&prefs, offsetof(tInputPrefs, doAutoPreviewNewImage), 2);
    // Nine fields at offsets 100 to 116, ending just before the float at 118.
    swap16(&prefs, offsetof(tInputPrefs, forceCameraAppToFront), 9);
    // The float is swapped as a plain 32-bit pattern. With 2-byte packing it lies at 118, which is
    // not a multiple of four.
    swap32(&prefs, offsetof(tInputPrefs, dummyCameraDelay), 1);
    swap16(&prefs, offsetof(tInputPrefs, newUnmountCameraHotFolderMode), 3);
    swap16(&prefs, offsetof(tInputPrefs, deleteImagesInHotFolderImmediately), 2);
}

} // namespace

tInputPrefs* getMyInputPrefs()
{
    return &gInputPrefs;
}

tInputPrefs* getNewInputPrefs(short n)
{
    // Set 1 is answered before the range test, so that test only has to admit 2 to 10. The number
    // is used directly as the index, which is why the array has eleven elements.
    if (n == 1)
        return &gInputPrefs;
    if (n < 2 || n > 10)
        return nullptr;
    return &gNewInputPrefs[n];
}

short setMyInputPrefToFactoryDefaults(tInputPrefs* prefs)
{
    if (!prefs)
        return 0;
    // Whatever is not set below stays 0 or empty. That includes currentInputPref, which
    // validateInputPrefs raises to 1, and currentInputName, which it sets to "Input 1" for the
    // current record.
    ClearRecord(*prefs);
    // input, kind and fileSource have to agree: file type 3 is the one that
    // translateFileSourceToInput maps to input 2.
    prefs->input = 2;
    prefs->rotation = 3;
    prefs->useThumbNails = 1;
    prefs->kind = kInputKindFile;
    prefs->cameraSource = { 3, 1, 0 };
    prefs->fileSource = { 3, 1, 0 };
    prefs->dummyCameraName = TemplatePascalStr<32>(kDefaultCameraName);
    prefs->doAutoPreviewNewImage = 1;
    prefs->deleteHotFolderDuringSitting = 1;
    prefs->cameraSearchOrder = 4;
    prefs->numberOfDigits = 8;
    return 1;
}

// Changes more than the record it is given: it also fills an empty camera name in gInputPrefs,
// validates the start-sitting preferences and repairs the names of the ten input sets.
void validateInputPrefs(tInputPrefs* prefs)
{
    if (!prefs)
        return;
    if (gInputPrefs.dummyCameraName.IsEmpty())
        gInputPrefs.dummyCameraName = TemplatePascalStr<32>(kDefaultCameraName);
    if (prefs->dummyCameraName.IsEmpty())
        prefs->dummyCameraName = TemplatePascalStr<32>(kDefaultCameraName);

    // An input of 0 or 19, for example, becomes file input 2 with file type 3, the same
    // combination as the factory values. The camera source is left alone.
    if (prefs->input < 1 || prefs->input > 18) {
        prefs->kind = kInputKindFile;
        prefs->input = 2;
        prefs->fileSource.type = 3;
        prefs->fileSource.mode = 1;
    }
    // The Fuji cameras are no longer offered: such a record becomes the
    // camera hot folder, consistently in all three fields.
    if (prefs->input == 11 || prefs->input == 12) {
        // Camera type 5 is the choice that translateCameraSourceToInput maps to 15, so source and
        // input match afterwards.
        prefs->kind = kInputKindCamera;
        prefs->input = 15;
        prefs->cameraSource.type = 5;
        prefs->cameraSource.mode = 1;
    }
    if (prefs->cameraSource.mode == 4)
        prefs->cameraSource.mode = 1;
    // Only an exact 1 counts as on, so 2 or -1 becomes 0. deleteHotFolderDuringSitting below goes
    // the other way: a value that is neither 0 nor 1 becomes 1.
    prefs->doAutoPreviewNewImage = prefs->doAutoPreviewNewImage == 1 ? 1 : 0;
    validateStartSittingPrefs(getMyStartSittingPrefs());

    if (prefs->cameraSearchOrder < 1 || prefs->cameraSearchOrder > 5)
        prefs->cameraSearchOrder = 4;
    if (prefs->deleteHotFolderDuringSitting != 0 && prefs->deleteHotFolderDuringSitting != 1)
        prefs->deleteHotFolderDuringSitting = 1;
    if (prefs->currentInputPref < 1 || prefs->currentInputPref > 10)
        prefs->currentInputPref = 1;

    // No null test is needed because n stays within 1 to 10. A 32-byte field holds a length byte
    // and at most 31 characters, so a greater length cannot be a real name; set 3 would then be
    // renamed "Input 3".
    for (short n = 1; n <= 10; ++n) {
        tInputPrefs* set = getNewInputPrefs(n);
        if (set->currentInputName.IsEmpty() || set->currentInputName.Length() > 31)
            set->currentInputName = TemplatePascalStr<32>(("Input " + std::to_string(n)).c_str());
    }

    // A zeroed record filled from a stream that ends before this field still has 0 here and gets
    // the factory value.
    if (prefs->numberOfDigits == 0)
        prefs->numberOfDigits = 8;
}

short translateFileSourceToInput(const tSource* source)
{
    if (!source)
        return -1;
    // The numbers do not follow the list order: type 2 gives input 3 and type 3 gives input 2. No
    // record is changed, so the caller has to store the result and a matching kind.
    switch (source->type) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 2;
    case 4: return 6;
    case 5: return 5;
    case 6: return 14;
    default: return -1;
    }
}

short translateCameraSourceToInput(const tSource* source)
{
    if (!source)
        return -1;
    switch (source->type) {
    // For type 1 the mode decides: mode 1 gives 8, mode 2 gives 13 and any other mode gives 1.
    case 1: return source->mode == 1 ? 8 : source->mode == 2 ? 13 : 1;
    case 2: return 4;
    // This is the only type for which usePCCard matters: 10 with the card, 7 without.
    case 3: return source->usePCCard ? 10 : 7;
    // Both results are inputs that validateInputPrefs later turns into 15.
    case 4: return source->mode == 3 ? 12 : 11;
    case 5: return 15;
    case 6: return 17;
    case 7: return 18;
    case 8:
        // Types 5 and 8 both return 15, so this flag is what tells them apart. It is set in the
        // current record whichever record the source belongs to, and choosing another type here
        // does not clear it.
        gInputPrefs.newUnmountCameraHotFolderMode = 1;
        return 15;
    default: return -1;
    }
}

void swap_MytSource(tSource& source, bool flag)
{
    // Three 16-bit fields from offset 0 cover the whole 6-byte struct.
    swapFields16(&source, 0, 3, flag);
}

void swapFromHost_MytSource(tSource& source, bool flag)
{
    swapFromHost_Fields16(&source, 0, 3, flag);
}

void swap_MyInputPrefs(tInputPrefs& prefs, bool flag)
{
    // The lambdas bind the flag and differ from those of swapFromHost_MyInputPrefs only in the
    // helpers they call, so both directions convert the same fields.
    SwapInputPrefs(
        prefs, [flag](void* r, std::size_t o, std::size_t n) { swapFields16(r, o, n, flag); },
        [flag](void* r, std::size_t o, std::size_t n) { swapFields32(r, o, n, flag); });
}

void swapFromHost_MyInputPrefs(tInputPrefs& prefs, bool flag)
{
    SwapInputPrefs(
        prefs, [flag](void* r, std::size_t o, std::size_t n) { swapFromHost_Fields16(r, o, n, flag); },
        [flag](void* r, std::size_t o, std::size_t n) { swapFromHost_Fields32(r, o, n, flag); });
}

PlistValue myConvertInputPrefsToDictionary(const tInputPrefs* prefs)
{
    if (!prefs)
        return {};
    const tInputPrefs& p = *prefs;
    PlistValue d = PlistValue::Dictionary();
    auto add = [&d](const char* key, PlistValue value) { d.insert(QString::fromLatin1(key), std::move(value)); };
    add("input", Number(p.input));
    add("rotation", Number(p.rotation));
    add("useThumbNails", Number(p.useThumbNails));
    add("kind", PlistValue(p.kind == kInputKindFile ? "file" : p.kind == kInputKindCamera ? "came" : "????"));
    add("cameraSource", SourceDictionary(p.cameraSource));
    add("fileSource", SourceDictionary(p.fileSource));
    add("promptToSave", Number(p.promptToSave));
    add("camUseHiResPreview", Number(p.camUseHiResPreview));
    add("promptToRename", Number(p.promptToRename));
    add("promptForOrder", Number(p.promptForOrder));
    add("fillInGaps4Numbering", Number(p.fillInGaps4Numbering));
    add("dummyCameraName", Text(p.dummyCameraName));
    add("doAutoPreviewNewImage", Number(p.doAutoPreviewNewImage));
    add("autoLaunchCameraApp", Number(p.autoLaunchCameraApp));
    add("cameraAppName", Text(p.cameraAppName));
    add("forceCameraAppToFront", Number(p.forceCameraAppToFront));
    add("deleteHotFolderAtStartup", Number(p.deleteHotFolderAtStartup));
    add("deleteHotFolderOnReturnToMain", Number(p.deleteHotFolderOnReturnToMain));
    add("autoLoadImageProperties", Number(p.autoLoadImageProperties));
    add("enableCustomerOrderMode", Number(p.enableCustomerOrderMode));
    add("deleteHotFolderDuringSitting", Number(p.deleteHotFolderDuringSitting));
    add("cameraSearchOrder", Number(p.cameraSearchOrder));
    add("alwaysShowAllCustomers", Number(p.alwaysShowAllCustomers));
    add("autoMarkNewImages", Number(p.autoMarkNewImages));
    add("dummyCameraDelay", PlistValue::Real(p.dummyCameraDelay));
    add("newUnmountCameraHotFolderMode", Number(p.newUnmountCameraHotFolderMode));
    add("doAutoPreviewNewImageToExtMon", Number(p.doAutoPreviewNewImageToExtMon));
    add("currentInputPref", Number(p.currentInputPref));
    // The name appears in this dump although TInputPrefs does not stream it.
    add("currentInputName", Text(p.currentInputName));
    add("useMetaData4Rotation", Number(p.useMetaData4Rotation));
    add("deleteImagesInHotFolderImmediately", Number(p.deleteImagesInHotFolderImmediately));
    add("doNotOpenUpCustomerOrderWindow", Number(p.doNotOpenUpCustomerOrderWindow));
    add("hotFolderAppMode", Number(p.hotFolderAppMode));
    add("enableValidation", Number(p.enableValidation));
    add("numberOfDigits", Number(p.numberOfDigits));
    add("bringVorlToFrontOnDisconnect", Number(p.bringVorlToFrontOnDisconnect));
    return d;
}

void TInputPrefs::WriteTo(CStream_AC* stream) const
{
    // Stream order is not struct order: the two strings come after the second run of numbers, and
    // currentInputName is not written. Any change here needs the same change in ReadFrom, because
    // fields are recognized by position alone.
    const tInputPrefs& p = gInputPrefs;
    stream->WriteInteger(p.input);
    stream->WriteInteger(p.rotation);
    stream->WriteInteger(p.useThumbNails);
    stream->WriteUnsignedLong(p.kind);
    WriteSource(stream, p.cameraSource);
    WriteSource(stream, p.fileSource);
    for (SInt16 value : { p.promptToSave, p.camUseHiResPreview, p.promptToRename, p.promptForOrder,
                          p.fillInGaps4Numbering, p.doAutoPreviewNewImage, p.autoLaunchCameraApp,
                          p.forceCameraAppToFront, p.deleteHotFolderAtStartup, p.deleteHotFolderOnReturnToMain,
                          p.autoLoadImageProperties, p.enableCustomerOrderMode, p.deleteHotFolderDuringSitting,
                          p.cameraSearchOrder, p.alwaysShowAllCustomers, p.autoMarkNewImages })
        stream->WriteInteger(value);
    stream->WriteFloat(p.dummyCameraDelay);
    for (SInt16 value : { p.newUnmountCameraHotFolderMode, p.doAutoPreviewNewImageToExtMon, p.currentInputPref,
                          p.useMetaData4Rotation })
        stream->WriteInteger(value);
    stream->WriteString(p.dummyCameraName);
    stream->WriteString(p.cameraAppName);
    // These fields end the stream. A new field belongs after them, so that older streams simply
    // stop early and keep the meaning of every earlier position.
    for (SInt16 value : { p.deleteImagesInHotFolderImmediately, p.doNotOpenUpCustomerOrderWindow, p.hotFolderAppMode,
                          p.enableValidation, p.numberOfDigits, p.bringVorlToFrontOnDisconnect })
        stream->WriteInteger(value);
}

void TInputPrefs::ReadFrom(CStream_AC* stream)
{
    tInputPrefs& p = gInputPrefs;
    // Values go straight into the current record, so an exception part way leaves the earlier
    // fields new and the later ones old.
    try {
        p.input = stream->ReadInteger();
        p.rotation = stream->ReadInteger();
        p.useThumbNails = stream->ReadInteger();
        p.kind = OSType(stream->ReadUnsignedLong());
        ReadSource(stream, p.cameraSource);
        ReadSource(stream, p.fileSource);
        for (SInt16* field : { &p.promptToSave, &p.camUseHiResPreview, &p.promptToRename, &p.promptForOrder,
                               &p.fillInGaps4Numbering, &p.doAutoPreviewNewImage, &p.autoLaunchCameraApp,
                               &p.forceCameraAppToFront, &p.deleteHotFolderAtStartup,
                               &p.deleteHotFolderOnReturnToMain, &p.autoLoadImageProperties,
                               &p.enableCustomerOrderMode, &p.deleteHotFolderDuringSitting, &p.cameraSearchOrder,
                               &p.alwaysShowAllCustomers, &p.autoMarkNewImages })
            *field = stream->ReadInteger();
        p.dummyCameraDelay = stream->ReadFloat();
        for (SInt16* field : { &p.newUnmountCameraHotFolderMode, &p.doAutoPreviewNewImageToExtMon,
                               &p.currentInputPref, &p.useMetaData4Rotation })
            *field = stream->ReadInteger();
        // The limit of 32 is the size of the whole field, length byte included.
        stream->ReadString(p.dummyCameraName, 32);
        stream->ReadString(p.cameraAppName, 32);
        for (SInt16* field : { &p.deleteImagesInHotFolderImmediately, &p.doNotOpenUpCustomerOrderWindow,
                               &p.hotFolderAppMode, &p.enableValidation, &p.numberOfDigits,
                               &p.bringVorlToFrontOnDisconnect })
            *field = stream->ReadInteger();
    } catch (const CMacException_AC&) {
        // An older, shorter stream: the fields not reached keep their values.
    }
}

MStreamable_AC* TInputPrefs::Clone() const
{
    // The copy shares the same global record, so cloning does not preserve a snapshot of the
    // preferences.
    return new TInputPrefs(*this);
}

void myWriteInputPref(bool synchronize)
{
    // The key has to be the one under which RegisterCapturePreferenceGroups registers the group.
    myWritePreferenceGroup(QString::fromLatin1(kInputPrefKey), synchronize);
}

void myReadInputPrefs()
{
    myReadPreferenceGroup(QString::fromLatin1(kInputPrefKey));
}

void setInputToKodakDirectConnect()
{
    // The three fields are set together to stay consistent: camera type 3 without PC card is what
    // translateCameraSourceToInput maps to 7.
    gInputPrefs.input = 7;
    gInputPrefs.kind = kInputKindCamera;
    gInputPrefs.cameraSource = { 3, 1, 0 };
    SavePreferencesOrTell();
}

bool IsSchoolPhotographyMode()
{
    return gInputPrefs.enableCustomerOrderMode != 0;
}

void RegisterCapturePreferenceGroups()
{
    tPreferenceGroup input;
    input.name = "tInputPrefs";
    input.key = kInputPrefKey;
    input.record = [] { return static_cast<void*>(getMyInputPrefs()); };
    input.recordSize = sizeof(tInputPrefs);
    // A temporary object is enough because TInputPrefs works on the global record.
    input.writeTo = [](CStream_AC* stream) { TInputPrefs().WriteTo(stream); };
    input.readFrom = [](CStream_AC* stream) { TInputPrefs().ReadFrom(stream); };
    input.setToFactoryDefaults = [] { return setMyInputPrefToFactoryDefaults(getMyInputPrefs()) != 0; };
    input.factoryStep = "setMyInputPrefToFactoryDefaults";
    input.validate = [] { validateInputPrefs(getMyInputPrefs()); };
    // The swaps use the record passed in and not the global one, so they can also run on a
    // separate copy.
    input.swapFromHost = [](void* record, bool flag) {
        swapFromHost_MyInputPrefs(*static_cast<tInputPrefs*>(record), flag);
    };
    input.swapToHost = [](void* record, bool flag) { swap_MyInputPrefs(*static_cast<tInputPrefs*>(record), flag); };
    input.dumpKey = "inputPrefs";
    input.convertToDictionary = [] { return myConvertInputPrefsToDictionary(getMyInputPrefs()); };
    RegisterPreferenceGroup(input);
}
