/*
 * Places are remembered as alias records, which are stored in the user defaults or in the resource
 * fork of alias files. The three saving overloads narrow down to the FSRef one, which makes and
 * stores the record. Reading runs through ReadAliasHandle, and validateIfAliasHandle resolves the
 * record into an FSSpec and changes the caller's data only on success. The alias-file writers work
 * from paths instead, and the database one swaps a finished file into place.
 * checkIfFileIsAlreadSaved follows an alias kept in an image to load e-mail data.
 */
#include "foundation/FolderAliases.h"

#include "foundation/AppFolders.h"
#include "foundation/BundleScripts.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/EmailAddresses.h"
#include "foundation/ResourceHelpers.h"

#include "base/MacMemory.h"
#include "files/Catalog.h"
#include "files/Resources.h"
#include "files/MacNames.h"
#include "files/Sidecar.h"
#include "files/TFile.h"
#include "system/Log.h"
#include "system/UserDefaults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// The first byte of a Pascal string is its length, so length + 1 bytes are copied: "Disk" takes 5.
// The output must have room for that; a null output means the caller does not want this name.
void copyPString(unsigned char* out, const unsigned char* in)
{
    if (out)
        std::memcpy(out, in, static_cast<std::size_t>(in[0]) + 1);
}

// An empty result stands for failure, and the callers test for it before they join paths.
std::string pathOf(const FSSpec& fileSpec)
{
    std::string path;
    return FSSpecToPath(fileSpec, path) == noErr ? path : std::string();
}

// "<name> alias" as a Mac name of at most 63 bytes, as a disk name.
std::string aliasFileName(const FSSpec& target)
{
    std::string mac(reinterpret_cast<const char*>(target.name + 1), target.name[0]);
    mac += " alias";
    // The limit counts Mac bytes, so the cut comes before the conversion to a disk name. A 60-byte
    // target name grows to 66 bytes and is cut to 63, which leaves " al" of the suffix.
    if (mac.size() > 63)
        mac.resize(63);
    return MacNameToDiskName(mac);
}

} // namespace

QString AliasHandleKey(short id)
{
    return QStringLiteral("AliasHandle ") + QString::number(id);
}

short SaveFSSpecAsAliasHandle(FSRef* ref, short id)
{
    AliasHandle alias = nullptr;
    // A null ref becomes paramErr here, so it takes the same failure path as an alias that could
    // not be made.
    const OSErr err = ref ? FSNewAlias(nullptr, *ref, &alias) : OSErr(paramErr);
    if (err != noErr || !alias) {
        NSLog("SaveFSSpecAsAliasHandle(FSRef,short) crapped out with error code = [%i]", err);
        DisplayNormalMessage("SaveFSSpecAsAliasHandle FAILED???");
        // A null handle that came with noErr is answered with -1, because 0 has to mean that a
        // record was stored.
        return err != noErr ? err : -1;
    }
    // The record's bytes are stored exactly as they are: nothing is swapped or added.
    const QByteArray bytes(*alias, static_cast<int>(GetHandleSize(alias)));
    // The QByteArray holds its own copy of the bytes, so the handle can go before the defaults are
    // written.
    DisposeHandle(alias);
    WriteToMyUserDefaults(PlistValue(bytes), AliasHandleKey(id), true);
    return 0;
}

void SaveFSSpecAsAliasHandle(FSSpec* fileSpec, short id)
{
    FSRef ref;
    // The inner result is dropped, so callers of this form get no answer. When no FSRef can be
    // made, an alias stored earlier under the id stays.
    if (fileSpec && FSpMakeFSRef(fileSpec, &ref) == noErr)
        SaveFSSpecAsAliasHandle(&ref, id);
}

void SaveFSSpecAsAliasHandle(tFolderFSSpec* folder)
{
    if (!folder)
        return;
    FSSpec fileSpec {};
    fileSpec.vRefNum = folder->vRefNum;
    fileSpec.parID = folder->parID;
    std::memcpy(fileSpec.name, folder->name.Data(), sizeof fileSpec.name);
    SaveFSSpecAsAliasHandle(&fileSpec, folder->aliasID);
}

AliasHandle ReadAliasHandle(short id)
{
    const PlistValue value = ReadFromMyUserDefaults(AliasHandleKey(id));
    // A missing value and a value of another type are treated alike: no alias is stored.
    if (!value.isData())
        return nullptr;
    const QByteArray bytes = value.toData();
    Handle h = nullptr;
    // PtrToHand copies the bytes into a new handle, which therefore outlives `bytes`.
    if (PtrToHand(bytes.constData(), &h, bytes.size()) != noErr)
        return nullptr;
    return h;
}

bool validateIfAliasHandle(FSSpec* fileSpec, short id)
{
    NSLog("my alias handle id = %d", id);
    if (!fileSpec)
        return false;
    AliasHandle alias = ReadAliasHandle(id);
    if (!alias)
        return false;
    FSSpec resolved {};
    Boolean changed = false;
    const OSErr err = ResolveAlias(nullptr, alias, &resolved, &changed);
    // Disposed of before the result is examined, so a failed resolve releases the handle too.
    DisposeHandle(alias);
    if (err != noErr)
        return false;
    *fileSpec = resolved;
    return true;
}

bool validateIfAliasHandle(tFolderFSSpec* folder)
{
    if (!folder)
        return false;
    // Resolving into a local keeps the record's old place intact when the alias leads nowhere.
    FSSpec resolved {};
    if (!validateIfAliasHandle(&resolved, folder->aliasID))
        return false;
    folder->vRefNum = resolved.vRefNum;
    folder->parID = resolved.parID;
    folder->name = CStr63_AC(resolved.name);
    return true;
}

short getAliasInfo(AliasHandle alias, unsigned char* server, unsigned char* volume, unsigned char* target)
{
    if (!alias)
        return -1;
    Str63 text = { 0 };
    GetAliasInfo(alias, asiServerName, text);
    copyPString(server, text);
    GetAliasInfo(alias, asiVolumeName, text);
    copyPString(volume, text);
    GetAliasInfo(alias, asiAliasName, text);
    copyPString(target, text);
    return 0;
}

short getServerNameFromAliasHandleID(short id, unsigned char* server)
{
    AliasHandle alias = ReadAliasHandle(id);
    if (!alias)
        return -1;
    Str63 text = { 0 };
    const OSErr err = GetAliasInfo(alias, asiServerName, text);
    copyPString(server, text);
    DisposeHandle(alias);
    return err;
}

bool writeAliasFile(FSSpec target, short kind)
{
    OSType creator = getCreatorTypeFromFSSpec(target);
    // An unknown creator is replaced by a default for kinds 1 and 2. Kind 3 has no default and
    // passes the creator on as it was read.
    const bool unknown = creator == MakeOSType("????") || creator == 0;
    const FSSpec* folder = nullptr;
    if (kind == 1) {
        folder = &gImageEditorFolder;
        if (unknown)
            creator = MakeOSType("8BIM");
    } else if (kind == 2) {
        folder = &gBackupAppFolder;
        if (unknown)
            creator = MakeOSType("CDr3");
    } else if (kind == 3) {
        folder = &gCameraAppFSSpec;
    }
    if (!folder)
        return false;
    FSSpec folderSpec = *folder;
    // With an empty name the spec stands for the folder parID itself rather than an item in it.
    // The change is made on a copy because `folder` points at a shared global.
    folderSpec.name[0] = 0;
    const std::string folderPath = pathOf(folderSpec);
    const std::string targetPath = pathOf(target);
    if (folderPath.empty() || targetPath.empty())
        return false;
    const OSErr err = MakeFinderAliasFile(folderPath + "/" + aliasFileName(target), targetPath, creator);
    if (err == noErr)
        flushOneVolume(folder->vRefNum);
    return err == noErr;
}

void AddAliasResourceToAliasFile(const std::string& aliasPath, const FSSpec& target)
{
    AliasHandle alias = nullptr;
    if (NewAlias(nullptr, &target, &alias) != noErr || !alias)
        return;
    // The current resource file is global state. It is put back at the end, or later resource
    // calls elsewhere would look in the wrong file.
    const SInt16 saved = CurResFile();
    SInt16 refNum = kResFileNotOpened;
    if (OpenResourceForkAtPath(aliasPath, fsRdWrPerm, &refNum) != noErr) {
        DisposeHandle(alias);
        return;
    }
    UseResFile(refNum);
    SaveHandle(alias, kAliasFileResourceID, CStr255_AC(), kAliasResourceType);
    DisposeHandle(alias);
    CloseResFile(refNum);
    UseResFile(saved);
}

bool writeAliasFileForDatabase(FSSpec target, FSSpec folder)
{
    // `folder` is a by-value copy, so emptying its name to get the folder's own path does not
    // reach the caller.
    folder.name[0] = 0;
    const std::string folderPath = pathOf(folder);
    const std::string targetPath = pathOf(target);
    if (folderPath.empty() || targetPath.empty())
        return false;
    const OSType creator = getCreatorTypeFromFSSpec(target);
    // The new alias file is made beside the old one and replaces it when complete.
    const std::string finalPath = folderPath + "/" + kDatabaseAliasFileName;
    // Being in the same folder keeps the rename on one volume, where it replaces the old file in
    // one step. The process id keeps two running copies apart: process 812 uses ".Database File
    // Alias.812".
    const std::string temporary = folderPath + "/." + kDatabaseAliasFileName + "." + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    // An earlier run with the same process id may have left a temporary file and its sidecar; both
    // go before the new one is made.
    DeleteSidecarOf(temporary);
    if (MakeFinderAliasFile(temporary, targetPath, creator) != noErr)
        return false;
    // Like the Finder's, the alias file also keeps the target's alias record
    // ('alis' 0 of its resource fork), which finds the target again after it
    // was moved.
    AddAliasResourceToAliasFile(temporary, target);
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link to a directory is not taken for a
    // directory and gets replaced. A real directory under the final name is refused. On either
    // failure the temporary file is removed and whatever held the final name stays.
    if ((::lstat(finalPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) || ::rename(temporary.c_str(), finalPath.c_str()) != 0) {
        ::unlink(temporary.c_str());
        DeleteSidecarOf(temporary);
        return false;
    }
    // The sidecar follows only after the rename has worked, so a failed replacement leaves the old
    // alias file's sidecar alone.
    MoveSidecarAlong(temporary, finalPath);
    DropCatalogSnapshot(folderPath);
    flushOneVolume(folder.vRefNum);
    return true;
}

int createAlias(const QString& item, const QString& place)
{
    std::string script;
    switch (FindBundleScript("createAlias.sh", script)) {
    case BundleScriptState::kMissing:
        NSLog("2011-07-18 UNABLE to find path to [%s]...", "createAlias");
        return -1;
    // A refused script gives the same -1 as a missing one, but without a log line here.
    case BundleScriptState::kRefused:
        return -1;
    case BundleScriptState::kFound:
        break;
    }
    NSLog("Found Path to script = [%s]", script.c_str());
    const std::string first = item.toStdString();
    const std::string second = place.toStdString();
    NSLog("shellcmd1 = [/bin/sh \"%s\" \"%s\" \"%s\"]", script.c_str(), first.c_str(), second.c_str());
    const int code = RunBundleScript(script, { first, second });
    if (code != 0)
        NSLog("ERROR retcode1=[%i]..", code);
    return code;
}

void checkIfFileIsAlreadSaved(FSSpec file)
{
    // One TFile serves twice: first for the image's resource fork, which is closed again, then for
    // the data file that the alias leads to.
    TFile fileObject;
    if (fileObject.Specify(file) != noErr)
        return;
    fileObject.SetPermissions(fsRdWrPerm, fsRdWrPerm);
    Handle alias = nullptr;
    if (fileObject.OpenRsrcFork() == noErr) {
        alias = ReadHandle(alias, MakeOSType("Pref"), 1000);
        fileObject.CloseRsrcFork();
    }
    if (!alias)
        return;
    FSSpec target {};
    Boolean changed = false;
    const OSErr resolved = ResolveAlias(nullptr, alias, &target, &changed);
    DisposeHandle(alias);
    // The tests run left to right and stop at the first failure, so the file is opened only when
    // the alias resolved and its target was accepted.
    if (resolved != noErr || fileObject.Specify(target) != noErr || fileObject.OpenFile() != noErr)
        return;
    char buffer[kEmailBufferSize] = {};
    // `count` goes in as the buffer's size and comes back as the number of bytes read.
    long count = static_cast<long>(sizeof buffer);
    const OSErr readErr = fileObject.ReadData(buffer, count);
    fileObject.CloseFile();
    // A short file reads with eofErr and the count of the bytes it has: only
    // those are handed on, and a file too short for the table changes nothing.
    if ((readErr == noErr || readErr == eofErr) && count > 0)
        Buffer2EmailStruct(buffer, static_cast<std::size_t>(count));
}
