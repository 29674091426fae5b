/*
 * Owns the global records of the advanced-2, Kestrovane edition and video groups and supplies
 * their factory values and their stream form, and for two of them a dictionary form. Panels and
 * stream objects reach the records through the getMy functions, so they work on the same data.
 * RegisterAdvanced2PreferenceGroups hands this behaviour over as callbacks, and the read and write
 * functions name a group by the key it is registered under. The order of the stream calls is the
 * stored format, so each WriteTo and its ReadFrom must change together.
 */
#include "prefs/Advanced2Prefs.h"

#include "prefs/DumpPaths.h"
#include "prefs/FolderRecords.h"
#include "prefs/PreferenceBlocks.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "system/PlistValue.h"

#include <cstring>

namespace {

// The id the master server folder's alias is stored under. The factory values set it and
// validation sets it again, so a different id in a stored record does not last.
constexpr SInt16 kMasterServerFolderAliasID = 4558;
constexpr short kLongStringSize = 256; // a string field of 255 characters
// One more than the 63 characters the prefixes field holds.
constexpr short kFerrotabPrefixesSize = 64;

// Runs while the globals are being initialised, before main, so whatever the factory function
// calls must work that early.
tAdvanced2Prefs MakeFactoryAdvanced2Prefs()
{
    tAdvanced2Prefs prefs;
    setMyAdvanced2PrefToFactoryDefaults(&prefs);
    return prefs;
}

tKestrovanePrefs MakeFactoryKestrovanePrefs()
{
    tKestrovanePrefs prefs;
    setMyKestrovanePrefToFactoryDefaults(&prefs);
    return prefs;
}

// The reading of all preferences does not reset these two records, so a
// first start without stored values must find their factory values here.
tAdvanced2Prefs gAdvanced2Prefs = MakeFactoryAdvanced2Prefs();
tKestrovanePrefs gKestrovanePrefs = MakeFactoryKestrovanePrefs();
// Has no factory initialiser of its own; unlike the other two groups, this one is registered with
// a factoryStep.
tVideoPrefs gVideoPrefs;

} // namespace

// The address stays the same for the whole run. A change through the pointer is seen at once by
// the panel and the stream code, but is not stored until the group is written.
tAdvanced2Prefs* getMyAdvanced2Prefs()
{
    return &gAdvanced2Prefs;
}

tKestrovanePrefs* getMyKestrovanePrefs()
{
    return &gKestrovanePrefs;
}

tVideoPrefs* getMyVideoPrefs()
{
    return &gVideoPrefs;
}

bool setMyAdvanced2PrefToFactoryDefaults(tAdvanced2Prefs* prefs)
{
    // A null record is answered with false and nothing else happens; the other two factory
    // functions do the same.
    if (!prefs)
        return false;
    *prefs = {};
    // The whole record was replaced by an empty one just above, so only settings that need a value
    // of their own, or are worth naming, follow. The texts, the blur radius and the timer switch
    // keep what the empty record gives them.
    prefs->enableMutipleCKPrintMode = 1;
    prefs->advanceToNextUnprocessed = 1;
    prefs->doNewStuff = 0;
    // The folder is unset but already has its alias id, so the first folder chosen has an id to
    // store its alias under.
    SetUnsetFolder(prefs->masterServerFolder, kMasterServerFolderAliasID, "Master Server Folder");
    prefs->computerStation = 1;
    prefs->timerSeconds = 30;
    prefs->timerPackage = 4;
    return true;
}

bool setMyKestrovanePrefToFactoryDefaults(tKestrovanePrefs* prefs)
{
    if (!prefs)
        return false;
    // The record is not emptied first, unlike the advanced-2 one: the overlay file, the prefixes
    // and the reserved bytes stay as they are.
    prefs->autoPrintCanvasMode = 0;
    // Off: a first start prints nothing the operator did not ask for.
    prefs->autoPrintPackageMode = 0;
    // Packages are counted from 1, as the items of the panel's popups are.
    prefs->orientation1Package = 1;
    prefs->otherOrientationPackage = 1;
    prefs->demOption4 = 0;
    prefs->demOption5 = 0;
    prefs->demOption6 = 0;
    prefs->demOption7 = 0;
    return true;
}

bool setMyVideoPrefToFactoryDefaults(tVideoPrefs* prefs)
{
    if (!prefs)
        return false;
    prefs->mergeVideo = 0;
    prefs->enableProcessorVideoCopy = 0;
    return true;
}

// Puts right the master server folder only; the other fields pass as they were read.
void validateMyAdvanced2Prefs(tAdvanced2Prefs* prefs)
{
    if (!prefs)
        return;
    tFolderFSSpec& folder = prefs->masterServerFolder;
    folder.aliasID = kMasterServerFolderAliasID;
    // A chosen folder is always stored with its name: one without (a stored
    // name that could not be read) is a folder that is not there, and is
    // found again through its alias as any missing folder is.
    if (folder.name.IsEmpty() && (folder.vRefNum != kUnsetDirID || folder.parID != kUnsetDirID)) {
        // For example, an empty name with vRefNum -1 and parID 120 becomes unset in both ids,
        // while a folder already unset in both is not touched. The alias id stays, and through it
        // the panel can still show the remembered path.
        folder.vRefNum = static_cast<SInt16>(kUnsetDirID);
        folder.parID = kUnsetDirID;
    }
}

// Builds the readable form of the group; a null record gives a default PlistValue. The timer
// settings, the multiple-scan switch and the apis string are not included.
PlistValue myConvertAdvancedPrefs(tAdvanced2Prefs* prefs)
{
    if (!prefs)
        return {};
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("enableMutipleCKPrintMode"), PlistValue::Integer(prefs->enableMutipleCKPrintMode));
    d.insert(QStringLiteral("advanceToNextUnprocessed"), PlistValue::Integer(prefs->advanceToNextUnprocessed));
    d.insert(QStringLiteral("doNewStuff"), PlistValue::Integer(prefs->doNewStuff));
    d.insert(QStringLiteral("computerStation"), PlistValue::Integer(prefs->computerStation));
    d.insert(QStringLiteral("wexoStuff"), PlistValue::Integer(prefs->wexoStuff));
    d.insert(QStringLiteral("openStandardFilesForHVQuinteloVersion"),
             PlistValue::Integer(prefs->openStandardFilesForHVQuinteloVersion));
    d.insert(QStringLiteral("enableBlur"), PlistValue::Integer(prefs->enableBlur));
    d.insert(QStringLiteral("blurRadius"), PlistValue::Real(prefs->blurRadius));
    // QString::fromStdString reads its input as UTF-8, hence the conversion by ToUtf8 first.
    d.insert(QStringLiteral("ipAddress"), PlistValue(QString::fromStdString(prefs->ipAddress.ToUtf8())));
    // The folder goes in as a path text, not as its volume and directory numbers.
    d.insert(QStringLiteral("masterServerFolder"), PlistValue(DumpPathOfFolder(prefs->masterServerFolder)));
    return d;
}

PlistValue myConvertVideoPrefs(tVideoPrefs* prefs)
{
    if (!prefs)
        return {};
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("mergeVideo"), PlistValue::Integer(prefs->mergeVideo));
    d.insert(QStringLiteral("enableProcessorVideoCopy"), PlistValue::Integer(prefs->enableProcessorVideoCopy));
    return d;
}

// Values are written one after another without names, so a value is known by its position alone. A
// field added on one side only would shift the values behind it into the wrong fields on reading.
void TAdvancedPrefObject::WriteTo(CStream_AC* stream) const
{
    const tAdvanced2Prefs& p = *getMyAdvanced2Prefs();
    const tFolderFSSpec& folder = p.masterServerFolder;
    stream->WriteInteger(p.enableMutipleCKPrintMode);
    stream->WriteInteger(p.advanceToNextUnprocessed);
    stream->WriteInteger(p.doNewStuff);
    WriteFolderFSSpec(stream, folder);
    stream->WriteInteger(p.computerStation);
    stream->WriteString(p.ipAddress.Data());
    stream->WriteInteger(p.wexoStuff);
    stream->WriteInteger(p.openStandardFilesForHVQuinteloVersion);
    stream->WriteInteger(p.enableBlur);
    stream->WriteFloat(p.blurRadius);
    stream->WriteInteger(p.enableTimerMode);
    stream->WriteInteger(p.timerSeconds);
    stream->WriteInteger(p.timerPackage);
    stream->WriteInteger(p.newCustomerOrderMultipleScanMode);
    stream->WriteString(p.apisString.Data());
    // The reserved bytes are written and read back as they are, so their content survives loading
    // and saving.
    stream->WriteBytes(p.reserved, sizeof p.reserved);
}

void TAdvancedPrefObject::ReadFrom(CStream_AC* stream)
{
    tAdvanced2Prefs& p = *getMyAdvanced2Prefs();
    tFolderFSSpec& folder = p.masterServerFolder;
    // Each value goes straight into the global record. When a read throws, the fields before it
    // have their new values and those behind it keep what they held: a failure at enableTimerMode
    // leaves the radius new and the timer seconds old.
    ReadUntilFirstError([&] {
        p.enableMutipleCKPrintMode = stream->ReadInteger();
        p.advanceToNextUnprocessed = stream->ReadInteger();
        p.doNewStuff = stream->ReadInteger();
        ReadFolderFSSpec(stream, folder);
        p.computerStation = stream->ReadInteger();
        // The limit must match the size of the field's buffer, since the string is read directly
        // into it.
        stream->ReadString(p.ipAddress.Data(), kLongStringSize);
        p.wexoStuff = stream->ReadInteger();
        p.openStandardFilesForHVQuinteloVersion = stream->ReadInteger();
        p.enableBlur = stream->ReadInteger();
        p.blurRadius = stream->ReadFloat();
        p.enableTimerMode = stream->ReadInteger();
        p.timerSeconds = stream->ReadInteger();
        p.timerPackage = stream->ReadInteger();
        p.newCustomerOrderMultipleScanMode = stream->ReadInteger();
        stream->ReadString(p.apisString.Data(), kLongStringSize);
        stream->ReadBytes(p.reserved, sizeof p.reserved);
    });
}

// A clone is not a snapshot: it reads and writes the same global record as the original.
MStreamable_AC* TAdvancedPrefObject::Clone() const
{
    return new TAdvancedPrefObject(*this);
}

void TKestrovanePref::WriteTo(CStream_AC* stream) const
{
    const tKestrovanePrefs& p = *getMyKestrovanePrefs();
    stream->WriteInteger(p.autoPrintCanvasMode);
    stream->WriteInteger(p.autoPrintPackageMode);
    stream->WriteInteger(p.orientation1Package);
    stream->WriteInteger(p.otherOrientationPackage);
    stream->WriteInteger(p.demOption4);
    stream->WriteInteger(p.demOption5);
    stream->WriteInteger(p.demOption6);
    stream->WriteInteger(p.demOption7);
    // The overlay file is written as three separate values, volume, parent and name. The name goes
    // out as its whole array, so it takes the same number of bytes however short it is.
    stream->WriteInteger(p.overlayFile.vRefNum);
    stream->WriteLong(p.overlayFile.parID);
    stream->WriteBytes(p.overlayFile.name, sizeof p.overlayFile.name);
    stream->WriteString(p.ferrotabprefixes.Data());
    stream->WriteBytes(p.reserved, sizeof p.reserved);
}

void TKestrovanePref::ReadFrom(CStream_AC* stream)
{
    tKestrovanePrefs& p = *getMyKestrovanePrefs();
    ReadUntilFirstError([&] {
        p.autoPrintCanvasMode = stream->ReadInteger();
        p.autoPrintPackageMode = stream->ReadInteger();
        p.orientation1Package = stream->ReadInteger();
        p.otherOrientationPackage = stream->ReadInteger();
        p.demOption4 = stream->ReadInteger();
        p.demOption5 = stream->ReadInteger();
        p.demOption6 = stream->ReadInteger();
        p.demOption7 = stream->ReadInteger();
        p.overlayFile.vRefNum = stream->ReadInteger();
        // ReadLong gives a long, while the field is 32 bits wide.
        p.overlayFile.parID = static_cast<SInt32>(stream->ReadLong());
        stream->ReadBytes(p.overlayFile.name, sizeof p.overlayFile.name);
        // The name arrives as raw bytes, with nothing to vouch for its length. It is checked at
        // once, before the next read, so that a later failure cannot leave an unchecked name in
        // the record.
        DropBadName(p.overlayFile.name);
        stream->ReadString(p.ferrotabprefixes.Data(), kFerrotabPrefixesSize);
        stream->ReadBytes(p.reserved, sizeof p.reserved);
    });
}

MStreamable_AC* TKestrovanePref::Clone() const
{
    return new TKestrovanePref(*this);
}

void TVideoPrefObject::WriteTo(CStream_AC* stream) const
{
    const tVideoPrefs& p = *getMyVideoPrefs();
    stream->WriteInteger(p.mergeVideo);
    stream->WriteInteger(p.enableProcessorVideoCopy);
    stream->WriteBytes(p.reserved, sizeof p.reserved);
}

void TVideoPrefObject::ReadFrom(CStream_AC* stream)
{
    tVideoPrefs& p = *getMyVideoPrefs();
    // As in the other groups, a read that throws leaves the remaining fields with their former
    // values.
    ReadUntilFirstError([&] {
        p.mergeVideo = stream->ReadInteger();
        p.enableProcessorVideoCopy = stream->ReadInteger();
        stream->ReadBytes(p.reserved, sizeof p.reserved);
    });
}

MStreamable_AC* TVideoPrefObject::Clone() const
{
    return new TVideoPrefObject(*this);
}

// This function and the five after it only turn a key into a QString and pass it on. They use the
// same key constants as the registration below, so that both sides keep naming the same group.
void myWriteAdvanced2Pref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kAdvanced2PrefKey), synchronize);
}

void myReadAdvanced2Pref()
{
    myReadPreferenceGroup(QString::fromLatin1(kAdvanced2PrefKey));
}

void myWriteVideoPref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kVideoPrefKey), synchronize);
}

void myReadVideoPref()
{
    myReadPreferenceGroup(QString::fromLatin1(kVideoPrefKey));
}

void myWriteKestrovanePref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kKestrovanePrefKey), synchronize);
}

void myReadKestrovanePref()
{
    myReadPreferenceGroup(QString::fromLatin1(kKestrovanePrefKey));
}

void RegisterAdvanced2PreferenceGroups()
{
    tPreferenceGroup advanced2;
    advanced2.name = "tAdvanced2Prefs";
    advanced2.key = kAdvanced2PrefKey;
    // The callbacks capture nothing and ask for the record at each call, so they can be kept and
    // called at any later time.
    advanced2.record = [] { return static_cast<void*>(getMyAdvanced2Prefs()); };
    // The record is handed over as an untyped pointer, so this size must be that of the type the
    // getter returns.
    advanced2.recordSize = sizeof(tAdvanced2Prefs);
    // A temporary object is enough, because WriteTo and ReadFrom work on the global record and not
    // on the object.
    advanced2.writeTo = [](CStream_AC* stream) { TAdvancedPrefObject().WriteTo(stream); };
    advanced2.readFrom = [](CStream_AC* stream) { TAdvancedPrefObject().ReadFrom(stream); };
    advanced2.setToFactoryDefaults = [] { return setMyAdvanced2PrefToFactoryDefaults(getMyAdvanced2Prefs()); };
    // Of the three groups only this one sets a validate callback, as only its folder needs putting
    // right.
    advanced2.validate = [] { validateMyAdvanced2Prefs(getMyAdvanced2Prefs()); };
    advanced2.dumpKey = "VorlXQuinteloPrefs";
    advanced2.convertToDictionary = [] { return myConvertAdvancedPrefs(getMyAdvanced2Prefs()); };
    RegisterPreferenceGroup(advanced2);

    tPreferenceGroup video;
    video.name = "tVideoPrefs";
    video.key = kVideoPrefKey;
    video.record = [] { return static_cast<void*>(getMyVideoPrefs()); };
    video.recordSize = sizeof(tVideoPrefs);
    video.writeTo = [](CStream_AC* stream) { TVideoPrefObject().WriteTo(stream); };
    video.readFrom = [](CStream_AC* stream) { TVideoPrefObject().ReadFrom(stream); };
    video.setToFactoryDefaults = [] { return setMyVideoPrefToFactoryDefaults(getMyVideoPrefs()); };
    video.factoryStep = "setMyVideoPrefToFactoryDefaults";
    video.dumpKey = "videoPrefs";
    video.convertToDictionary = [] { return myConvertVideoPrefs(getMyVideoPrefs()); };
    RegisterPreferenceGroup(video);

    // This group sets neither a dump key nor a conversion, so it offers no dictionary form.
    tPreferenceGroup kestrovane;
    kestrovane.name = "tKestrovanePrefs";
    kestrovane.key = kKestrovanePrefKey;
    kestrovane.record = [] { return static_cast<void*>(getMyKestrovanePrefs()); };
    kestrovane.recordSize = sizeof(tKestrovanePrefs);
    kestrovane.writeTo = [](CStream_AC* stream) { TKestrovanePref().WriteTo(stream); };
    kestrovane.readFrom = [](CStream_AC* stream) { TKestrovanePref().ReadFrom(stream); };
    kestrovane.setToFactoryDefaults = [] { return setMyKestrovanePrefToFactoryDefaults(getMyKestrovanePrefs()); };
    RegisterPreferenceGroup(kestrovane);
}
