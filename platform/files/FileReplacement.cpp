/*
 * Builds the new contents of a file in a temporary file beside the target and swaps it in on
 * Commit. The first error sticks in fStatus and makes Write, fd and Commit refuse further work, so
 * a writer can check once at the end. While fStatus is noErr, fReplacement exists and is usable,
 * which is why those methods use it without a null test.
 */
#include "files/FileReplacement.h"

#include "files/FinderInfo.h"
#include "files/Sidecar.h"
#include "system/Log.h"

#include <cstring>
#include <sys/stat.h>

FileReplacement::FileReplacement(const FSSpec& target, OSType fileType, OSType creator)
{
    fStatus = FSSpecToPath(target, fPath);
    if (fStatus == fnfErr)
        fStatus = noErr; // a new file in an existing folder
    if (fStatus != noErr)
        return;
    fReplacement = std::make_unique<AtomicFileReplacement>(fPath);
    if (!fReplacement->ok()) {
        fStatus = ErrnoToOSErr(fReplacement->error());
        NSLog("no temporary file beside \"%s\": %s", fPath.c_str(), std::strerror(fReplacement->error()));
        return;
    }
    // Type and creator are set before any contents, so they arrive at the target together with the
    // data.
    if (fileType != 0 || creator != 0) {
        FSSpec temporary {};
        fStatus = PathToFSSpec(fReplacement->temporaryPath(), &temporary);
        if (fStatus == noErr) {
            FInfo info {};
            info.fdType = fileType;
            info.fdCreator = creator;
            fStatus = FSpSetFInfo(&temporary, &info);
        }
    }
}

FileReplacement::~FileReplacement()
{
    // After a successful commit the sidecar has left the temporary name, so nothing is removed.
    if (fReplacement && fReplacement->ok() && !fCommitted)
        DeleteSidecarOf(fReplacement->temporaryPath()); // the file itself goes with fReplacement
}

bool FileReplacement::Write(const void* data, std::size_t size)
{
    if (fStatus != noErr)
        return false;
    if (!fReplacement->Write(data, size)) {
        fStatus = ErrnoToOSErr(fReplacement->error());
        return false;
    }
    return true;
}

int FileReplacement::fd() const
{
    return fStatus == noErr ? fReplacement->fd() : -1;
}

void FileReplacement::Fail(OSErr err)
{
    // Keeps the first error; passing noErr still counts as a failure and becomes ioErr.
    if (fStatus == noErr)
        fStatus = err != noErr ? err : OSErr(ioErr);
}

OSErr FileReplacement::Commit(unsigned newFileMode)
{
    if (fStatus != noErr)
        return fStatus;
    struct stat st {};
    // Drops the file type bits: an existing 0100600 gives 0600, whatever newFileMode says.
    const mode_t mode = ::stat(fPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : static_cast<mode_t>(newFileMode & 07777);
    if (!fReplacement->Commit(mode, RenameOverWithSidecar)) {
        fStatus = ErrnoToOSErr(fReplacement->error());
        NSLog("could not replace \"%s\": %s", fPath.c_str(), std::strerror(fReplacement->error()));
        return fStatus;
    }
    fCommitted = true;
    return noErr;
}
