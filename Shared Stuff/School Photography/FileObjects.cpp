/*
 * Finds or makes a small data file and wraps it in a file object that carries the school type and
 * creator. The long-name function first settles on an FSSpec and then passes it to
 * createFileObject, so both ways in share the same creating, typing and permission steps. The
 * object is handed over unopened, and the caller must delete it.
 */
#include "Shared Stuff/School Photography/FileObjects.h"

#include "foundation/FileIdentity.h"

#include "base/CStr255_AC.h"

#include "files/TFile.h"
#include "system/Log.h"

#include <cstring>
#include <memory>
#include <string_view>

namespace {

const OSType kSchoolFileType = MakeOSType("TEXT");
const OSType kSchoolFileCreator = MakeOSType("ZARe");

} // namespace

TFile* createFileObject(FSSpec& fileSpec, mode_t createMode)
{
    FSSpec canonical {};
    OSErr err = FSMakeFSSpec(fileSpec.vRefNum, fileSpec.parID, fileSpec.name, &canonical);
    // A lookup that ends in fnfErr still fills in the spec, so it can serve to create the file.
    // The second lookup then reads back the spec of the file just made.
    if (err == fnfErr) {
        err = FSpCreateWithMode(&canonical, kSchoolFileCreator, kSchoolFileType, smSystemScript, createMode);
        if (err == noErr)
            err = FSMakeFSSpec(canonical.vRefNum, canonical.parID, canonical.name, &canonical);
    }
    if (err != noErr) {
        NSLog("createFileObject: no file (%d)", err);
        myNewFileError(err);
        return nullptr;
    }
    auto file = std::make_unique<TFile>(kSchoolFileType, kSchoolFileCreator);
    if (file->Specify(canonical) != noErr)
        return nullptr;
    file->SetPermissions(fsRdWrPerm, fsRdWrPerm);
    file->SetFileType(kSchoolFileType);
    file->SetFileCreator(kSchoolFileCreator);
    // A file made elsewhere (or by an older version) takes our type and
    // creator, so that the image filters know it for one of ours.
    FInfo info {};
    // Written only when something differs. A failure is logged and no more, since the file can be
    // used without the right type.
    if (file->GetFinderInfo(info) == noErr && (info.fdType != kSchoolFileType || info.fdCreator != kSchoolFileCreator)) {
        info.fdType = kSchoolFileType;
        info.fdCreator = kSchoolFileCreator;
        if (const OSErr typeErr = file->SetFinderInfo(info); typeErr != noErr)
            NSLog("createFileObject: type and creator not set (%d)", typeErr);
    }
    fileSpec = canonical;
    // Until here the unique pointer frees the object on an early return; now the caller owns it.
    return file.release();
}

OSErr findFileByLongName(const FSSpec& inFolder, const CStr255_AC& longName, FSSpec& found)
{
    if (longName.Length() == 0)
        return bdNamErr;
    // Works on a copy, so `found` changes only on success.
    FSSpec probe = inFolder;
    const OSErr err = GetValidFileFSSpec(longName, &probe, false, true);
    if (err == noErr)
        found = probe;
    return err;
}

TFile* createFileObjectByLongName(const FSSpec& inFolder, const CStr255_AC& longName, mode_t createMode, OSErr* err)
{
    OSErr result = noErr;
    FSSpec fileSpec {};
    TFile* file = nullptr;
    result = findFileByLongName(inFolder, longName, fileSpec);
    if (result == fnfErr) {
        const std::string_view name = longName.Bytes();
        // An FSSpec's name holds 63 characters and a length byte, and a colon separates the parts
        // of a path. A name of 10 characters copies 11 bytes below. The file does not exist yet;
        // createFileObject makes it with the wanted mode.
        if (name.size() <= 63 && name.find(':') == std::string_view::npos) {
            // An FSSpec holds the name: made with its type, creator and mode at once.
            fileSpec = { inFolder.vRefNum, inFolder.parID, {} };
            std::memcpy(fileSpec.name, longName.Data(), longName.Length() + 1u);
            result = noErr;
        } else if ((createMode & 0777) == 0644) {
            fileSpec = inFolder;
            result = GetValidFileFSSpec(longName, &fileSpec, true, true);
        } else {
            result = bdNamErr;
        }
    }
    if (result == noErr) {
        file = createFileObject(fileSpec, createMode);
        // createFileObject gives no reason with its null, so the caller gets a general error.
        if (!file)
            result = ioErr;
    } else {
        NSLog("createFileObjectByLongName: no file (%d)", result);
        myNewFileError(result);
    }
    if (err)
        *err = result;
    return file;
}
