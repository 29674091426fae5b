/*
 * Keeps the output settings in one global record and connects that record to the preference store.
 * RegisterOutputPreferenceGroups fills a tPreferenceGroup with callbacks: the stream, default,
 * repair and dictionary callbacks work on the global record, while the two swap callbacks work on
 * the record they are handed. The write and read functions of the group pass nothing but its key
 * to the store. TOutputPrefObject holds no settings of its own, so whatever it reads takes effect
 * in the global record field by field.
 */
#include "prefs/OutputPrefs.h"

#include "foundation/FileDialogs.h"
#include "prefs/ByteSwap.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "system/PlistValue.h"

#include <cstring>

tOutputPrefStruct gOutputPrefs;

namespace {

// The 16-bit fields ahead of the reserved bytes: four single ones, the two halves of saveFileSize,
// then five more. 11 fields of 2 bytes end at offset 22, where reserved starts; a field added
// before it changes this count too.
constexpr std::size_t kOutputFieldCount = 11;

} // namespace

tOutputPrefStruct* getMyOutputPrefs()
{
    return &gOutputPrefs;
}

// The values repeat the member initialisers of tOutputPrefStruct, so a changed default has to be
// changed in both places.
bool setMyOutputPrefToFactoryDefaults(tOutputPrefStruct* prefs)
{
    if (!prefs)
        return false;
    // Clears the reserved bytes as well, which the assignments below don't reach. The cast to
    // void* is there because the struct has member initialisers and compilers can warn about a
    // memset on such a type.
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    prefs->outputType = 5;
    prefs->showQualityDLOGIfSavingAsJPEG = 1;
    prefs->jpegImageQuality = 75;
    prefs->fileType = 1;
    prefs->saveFileSize.v = 512;
    prefs->saveFileSize.h = 768;
    prefs->doCropImage = 0;
    prefs->showDialogBeforeConverting = 0;
    prefs->fileTypeForSaveAllTo = 1;
    prefs->fileTypeForSaveAs = 1;
    prefs->fileTypeForSaveCompositionAs = 3;
    return true;
}

void validateOutputPrefs(tOutputPrefStruct* prefs)
{
    if (!prefs)
        return;
    if (prefs->jpegImageQuality <= 0)
        prefs->jpegImageQuality = 75;
    if (prefs->fileTypeForSaveAllTo < 1 || prefs->fileTypeForSaveAllTo > 10)
        prefs->fileTypeForSaveAllTo = 1;
    if (prefs->fileTypeForSaveAs < 1 || prefs->fileTypeForSaveAs > 10)
        prefs->fileTypeForSaveAs = 1;
    // The lower limit is 2 here, not 1: type 1 copies a file unchanged and is accepted for the
    // other two settings, but a composition type of 1 is replaced by 3, JPEG.
    if (prefs->fileTypeForSaveCompositionAs < 2 || prefs->fileTypeForSaveCompositionAs > 10)
        prefs->fileTypeForSaveCompositionAs = 3;
}

void swap_MyOutputPrefStruct(tOutputPrefStruct& prefs, bool flag)
{
    swapFields16(&prefs, 0, kOutputFieldCount, flag);
}

void swapFromHost_MyOutputPrefStruct(tOutputPrefStruct& prefs, bool flag)
{
    swapFromHost_Fields16(&prefs, 0, kOutputFieldCount, flag);
}

// The reserved bytes are left out, so the dictionary isn't a full copy of the record and can't
// restore it byte for byte.
PlistValue myConvertOutputPrefs(tOutputPrefStruct* prefs)
{
    if (!prefs)
        return {};
    PlistValue dictionary = PlistValue::Dictionary();
    auto add = [&dictionary](const char* key, SInt16 value) {
        dictionary.insert(QString::fromLatin1(key), PlistValue::Integer(value));
    };
    add("outputType", prefs->outputType);
    add("showQualityDLOGIfSavingAsJPEG", prefs->showQualityDLOGIfSavingAsJPEG);
    add("jpegImageQuality", prefs->jpegImageQuality);
    add("fileType", prefs->fileType);
    PlistValue size = PlistValue::Dictionary();
    size.insert(QStringLiteral("h"), PlistValue::Integer(prefs->saveFileSize.h));
    size.insert(QStringLiteral("v"), PlistValue::Integer(prefs->saveFileSize.v));
    dictionary.insert(QStringLiteral("saveFileSize"), size);
    add("doCropImage", prefs->doCropImage);
    add("showDialogBeforeConverting", prefs->showDialogBeforeConverting);
    add("fileTypeForSaveAllTo", prefs->fileTypeForSaveAllTo);
    add("fileTypeForSaveAs", prefs->fileTypeForSaveAs);
    add("fileTypeForSaveCompositionAs", prefs->fileTypeForSaveCompositionAs);
    return dictionary;
}

// The order of the calls is the stored format, as no field carries a name or tag. A change here
// needs the same change in ReadFrom, or every later value lands in the wrong field.
void TOutputPrefObject::WriteTo(CStream_AC* stream) const
{
    const tOutputPrefStruct* prefs = getMyOutputPrefs();
    stream->WriteInteger(prefs->outputType);
    stream->WriteInteger(prefs->showQualityDLOGIfSavingAsJPEG);
    stream->WriteInteger(prefs->jpegImageQuality);
    stream->WriteInteger(prefs->fileType);
    stream->WriteInteger(prefs->saveFileSize.h);
    stream->WriteInteger(prefs->saveFileSize.v);
    stream->WriteInteger(prefs->doCropImage);
    stream->WriteInteger(prefs->showDialogBeforeConverting);
    stream->WriteInteger(prefs->fileTypeForSaveAllTo);
    stream->WriteInteger(prefs->fileTypeForSaveAs);
    stream->WriteInteger(prefs->fileTypeForSaveCompositionAs);
    stream->WriteBytes(prefs->reserved, sizeof prefs->reserved);
}

void TOutputPrefObject::ReadFrom(CStream_AC* stream)
{
    tOutputPrefStruct* prefs = getMyOutputPrefs();
    prefs->outputType = stream->ReadInteger();
    prefs->showQualityDLOGIfSavingAsJPEG = stream->ReadInteger();
    prefs->jpegImageQuality = stream->ReadInteger();
    prefs->fileType = stream->ReadInteger();
    // h comes before v in the stream, although the Point in the record holds v first.
    prefs->saveFileSize.h = stream->ReadInteger();
    prefs->saveFileSize.v = stream->ReadInteger();
    prefs->doCropImage = stream->ReadInteger();
    prefs->showDialogBeforeConverting = stream->ReadInteger();
    prefs->fileTypeForSaveAllTo = stream->ReadInteger();
    prefs->fileTypeForSaveAs = stream->ReadInteger();
    prefs->fileTypeForSaveCompositionAs = stream->ReadInteger();
    stream->ReadBytes(prefs->reserved, sizeof prefs->reserved);
}

// The caller owns the new object. Both objects still work on the same global record, so a clone is
// no snapshot of the settings.
MStreamable_AC* TOutputPrefObject::Clone() const
{
    return new TOutputPrefObject(*this);
}

void myWriteOutputFilePref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kOutputFilePrefKey), synchronize);
}

void myReadOutputFilePref()
{
    myReadPreferenceGroup(QString::fromLatin1(kOutputFilePrefKey));
}

void RegisterOutputPreferenceGroups()
{
    tPreferenceGroup output;
    output.name = "tOutputPrefStruct";
    output.key = kOutputFilePrefKey;
    output.record = [] { return static_cast<void*>(getMyOutputPrefs()); };
    output.recordSize = sizeof(tOutputPrefStruct);
    // A temporary object is enough for each call because the settings live in the global record.
    output.writeTo = [](CStream_AC* stream) { TOutputPrefObject().WriteTo(stream); };
    output.readFrom = [](CStream_AC* stream) { TOutputPrefObject().ReadFrom(stream); };
    output.setToFactoryDefaults = [] { return setMyOutputPrefToFactoryDefaults(getMyOutputPrefs()); };
    output.factoryStep = "setMyOutputPrefToFactoryDefaults";
    // The reading of all preferences takes the stored values as they are; the
    // legacy file's record is repaired.
    output.validateLegacyImport = [] { validateOutputPrefs(getMyOutputPrefs()); };
    output.swapFromHost = [](void* record, bool flag) {
        swapFromHost_MyOutputPrefStruct(*static_cast<tOutputPrefStruct*>(record), flag);
    };
    output.swapToHost = [](void* record, bool flag) {
        swap_MyOutputPrefStruct(*static_cast<tOutputPrefStruct*>(record), flag);
    };
    output.dumpKey = "outputPrefs";
    output.convertToDictionary = [] { return myConvertOutputPrefs(getMyOutputPrefs()); };
    RegisterPreferenceGroup(output);
}

// The mapping from type to extension is kept with the save dialogs; a new type gets its extension
// there.
CStr255_AC getExtensionStringForSaveAsType(short type)
{
    return GetSaveAsTypeExtension(type);
}
