/*
 * Carries one print job from a hidden temporary file to its final name. Create makes, holds and
 * opens the file; the job is then written through the stream, and Close has to come before a
 * hand-over, because RenameTo turns away a file that is still open. HandOver and MoveAside differ
 * in the folder and the names they try and share RenameTo for the rest. fHandedOver decides what
 * the destructor does: while it is false, the temporary file is deleted. The hold and
 * myCurrentJobFile are given up on both ways out.
 */
#include "print/jobs/JobFile.h"

#include "print/jobs/JobFileFormat.h"
#include "print/jobs/JobWriterState.h"
#include "printers/SpoolerFolders.h"

#include "base/AtomicFile.h"
#include "base/MacMemory.h"
#include "files/CFileStream_AC.h"
#include "files/Catalog.h"
#include "files/FileForks.h"
#include "files/Resources.h"
#include "files/Sidecar.h"
#include "files/TFile.h"
#include "imageio/FilePreview.h"
#include "system/Log.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Borrowed pointer, not an owner. Create sets it once everything has succeeded; the destructor and
// RenameTo clear it only if it still points at their own job, so ending an older job leaves a
// newer one in place.
TJobFile* myCurrentJobFile = nullptr;

namespace {

// Zero stands for the bare name: ".TempFile" with n = 0 stays as it is, and n = 2 gives
// ".TempFile2".
CStr255_AC numberedName(const char* base, short n)
{
    CStr255_AC name(base);
    if (n > 0)
        name += std::to_string(n).c_str();
    return name;
}

// Flushes an item to the disk (a missing one is no error: a file without a
// sidecar).
bool flushPath(const std::string& path, bool mustExist, bool folder = false)
{
    const int fd = ::open(path.c_str(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    // Only ENOENT can be forgiven; an item that is there but cannot be opened, for example for
    // lack of permission, still counts as a failure.
    if (fd < 0)
        return !mustExist && errno == ENOENT;
    const bool ok = SyncDescriptor(fd, folder) == 0;
    ::close(fd);
    return ok;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Opens the file's resource fork (made when missing), runs write on it and
// closes it again; the first error wins.
template <typename Write>
OSErr writeInResourceFork(TFile& file, Write write)
{
    const OSErr made = file.CreateRsrcFork();
    // dupFNErr means that the fork exists already, as it does from the second resource on.
    if (made != noErr && made != dupFNErr)
        return made;
    if (const OSErr opened = file.OpenRsrcFork(fsRdWrPerm); opened != noErr)
        return opened;
    // The fork is closed even after write has failed, and a close error is reported only when
    // write itself succeeded.
    const OSErr error = write();
    const OSErr closed = file.CloseRsrcFork();
    return error != noErr ? error : closed;
}

} // namespace

const char* JobFileCreationMessage(OSErr error)
{
    switch (error) {
    // Create also returns dupFNErr when its 99 temporary names are all taken, so that case sends
    // the operator to the folder too.
    case dupFNErr:
    case dirNFErr:
    case nsvErr:
    case fnfErr:
        return "Unable to Create Job File - Please Check Print Spooler Folder!";
    case dskFulErr:
        return "Unable to Create Job File - The Print Spooler Disk is Full!";
    case ioErr:
        return "Unable to Create Job File - A Disk Read or Write Error Occurred!";
    case tmfoErr:
        return "Unable to Create Job File - Too Many Files are Open!";
    default:
        return "Unable to Create Job File - Destination is Locked or Invalid!";
    }
}

std::unique_ptr<TJobFile> TJobFile::Create(short vRefNum, long dirID, OSErr& error)
{
    std::unique_ptr<TJobFile> job(new TJobFile);
    // This is the result if the loop runs out of names: both continue paths leave dupFNErr in
    // place.
    error = dupFNErr;
    for (short n = 0; n < kJobTemporaryNameTries; ++n) {
        const CStr255_AC name = numberedName(".TempFile", n);
        FSSpec itemSpec {};
        const OSErr made = FSMakeFSSpec(vRefNum, dirID, name, &itemSpec);
        if (made == noErr)
            continue; // taken
        // fnfErr is the wanted answer here: the name is free and itemSpec can be used to create
        // the file. Other errors end the search, since another number would not cure them.
        if (made != fnfErr) {
            error = made;
            return nullptr;
        }
        error = FSpCreate(&itemSpec, kJobFileCreator, kJobFileType, smSystemScript);
        if (error == dupFNErr)
            continue; // made by someone else meanwhile
        if (error != noErr)
            return nullptr;
        job->fTemporarySpec = itemSpec;
        break;
    }
    if (error != noErr)
        return nullptr;
    if ((error = FSSpecToPath(job->fTemporarySpec, job->fTemporaryPath)) != noErr) {
        FSpDelete(&job->fTemporarySpec);
        return nullptr;
    }
    job->fHold = HoldTemporaryJob(job->fTemporaryPath);
    if (job->fHold < 0)
        NSLog("TJobFile: %s cannot be held while it is written", job->fTemporaryPath.c_str());
    job->fFile = std::make_unique<TFile>(kJobFileType, kJobFileCreator);
    job->fFile->SetUsesDataFork(true);
    job->fFile->SetUsesRsrcFork(false);
    job->fFile->SetPermissions(fsRdWrPerm, fsRdWrPerm);
    if ((error = job->fFile->Specify(job->fTemporarySpec)) != noErr || (error = job->fFile->OpenFile()) != noErr) {
        // Remove closes the file and clears the spec, so the destructor, which runs on return,
        // finds nothing left to delete.
        job->Remove();
        return nullptr;
    }
    // The stream works on the TFile without owning it. fStream is declared after fFile and is
    // therefore destroyed before it.
    job->fStream = std::make_unique<CFileStream_AC>(job->fFile.get());
    myCurrentJobFile = job.get();
    return job;
}

TJobFile::~TJobFile()
{
    // Removal comes before LetGo, so the hold lasts until the unfinished file is gone.
    if (!fHandedOver)
        Remove();
    LetGo();
    if (myCurrentJobFile == this)
        myCurrentJobFile = nullptr;
}

CStream_AC* TJobFile::GetStream() const
{
    return fStream.get();
}

void TJobFile::LetGo()
{
    if (fHold >= 0)
        ::close(fHold);
    fHold = -1;
}

void TJobFile::Remove()
{
    if (fFile)
        fFile->CloseFile();
    // name[0] is the Pascal length byte. Testing it as well as the path covers a file that was
    // created but whose path could not be found. Clearing both below turns a second call into a
    // no-op.
    if (!fTemporaryPath.empty() || fTemporarySpec.name[0]) {
        const OSErr error = FSpDelete(&fTemporarySpec);
        if (error != noErr && error != fnfErr)
            NSLog("TJobFile: the unfinished job file could not be removed (%d)", int(error));
    }
    fTemporaryPath.clear();
    fTemporarySpec = FSSpec {};
}

OSErr TJobFile::Close()
{
    OSErr error = noErr;
    if (fFile && fFile->IsOpen())
        error = fFile->CloseFile();
    // The flush uses a new descriptor after the close, so it covers what closing wrote. A failed
    // close skips the flush and keeps its own error.
    if (error == noErr && !flushPath(fTemporaryPath, true))
        error = ioErr;
    return error;
}

OSErr TJobFile::AddResource(Handle data, ResType type, short id, ConstStr255Param name)
{
    if (!data)
        return paramErr;
    return writeInResourceFork(*fFile, [&]() -> OSErr {
        Handle copy = data;
        // A handle given to ::AddResource belongs to the resource map and goes when the fork is
        // closed. The copy leaves the caller's handle with the caller; if adding fails, the copy
        // is still ours to dispose of.
        if (HandToHand(&copy) != noErr)
            return memFullErr;
        ::AddResource(copy, type, id, name);
        const OSErr error = ResError();
        if (error != noErr)
            DisposeHandle(copy);
        return error;
    });
}

OSErr TJobFile::AddFinderPreview(Handle picture)
{
    if (!picture)
        return paramErr;
    return writeInResourceFork(
        *fFile, [&] { return AddFilePreview(fFile->GetRsrcRefNum(), MakeOSType("PICT"), picture); });
}

OSErr TJobFile::SetCreationDate(unsigned long macSeconds)
{
    return fFile->SetCreationDate(macSeconds);
}

OSErr TJobFile::SetModificationDate(unsigned long macSeconds)
{
    return fFile->SetModificationDate(macSeconds);
}

OSErr TJobFile::RenameTo(short vRefNum, long dirID, const std::vector<CStr255_AC>& names, CStr255_AC* chosen)
{
    if (fHandedOver || fTemporaryPath.empty())
        return fnfErr;
    if (fFile && fFile->IsOpen())
        return fBsyErr;
    // The job appears only whole: its sidecar (type, creator, preview, page
    // setup) takes the final name first and is on the disk before the data
    // file's rename, the last step, makes the job visible.
    const std::string temporarySidecar = SidecarPathFor(fTemporaryPath);
    const bool hasSidecar = !temporarySidecar.empty() && ::access(temporarySidecar.c_str(), F_OK) == 0;
    if (hasSidecar && !flushPath(temporarySidecar, true))
        return ioErr;
    // Each continue below leaves dupFNErr here, so running out of names, or getting an empty list,
    // returns it.
    OSErr last = dupFNErr;
    for (const CStr255_AC& name : names) {
        FSSpec target {};
        const OSErr made = FSMakeFSSpec(vRefNum, dirID, name, &target);
        if (made == noErr)
            continue; // taken
        if (made != fnfErr)
            return made;
        std::string path;
        // The target does not exist yet, so fnfErr is accepted as long as the path was worked out.
        if ((last = FSSpecToPath(target, path)) != noErr && last != fnfErr)
            return last;
        const std::string folder = folderOf(path);
        const std::string sidecar = SidecarPathFor(path);
        if (hasSidecar) {
            // Never over another item's sidecar: a name whose sidecar is
            // there counts as taken.
            const int moved = sidecar.empty() ? ENAMETOOLONG : RenameNoReplace(temporarySidecar, sidecar);
            if (moved == EEXIST) {
                last = dupFNErr;
                continue;
            }
            if (moved != 0) {
                NSLog("TJobFile: the sidecar of %s could not take the name %s (errno %d); the job is not handed over",
                      fTemporaryPath.c_str(), path.c_str(), moved);
                return ErrnoToOSErr(moved);
            }
            if (!flushPath(folder, false, true)) {
                RenameNoReplace(sidecar, temporarySidecar);
                return ioErr;
            }
        } else if (!sidecar.empty() && ::access(sidecar.c_str(), F_OK) == 0) {
            last = dupFNErr; // another item's sidecar would become the job's
            continue;
        }
        const int result = RenameNoReplace(fTemporaryPath, path);
        // The sidecar goes back before the next name is tried, so that it stays beside the
        // temporary file. With names "A" and "B", if "A" is taken between the check and this
        // rename, the sidecar returns from "A" and then moves to "B".
        if (result != 0 && hasSidecar && RenameNoReplace(sidecar, temporarySidecar) != 0)
            NSLog("TJobFile: the sidecar %s could not be taken back", sidecar.c_str());
        if (result == EEXIST) {
            last = dupFNErr;
            continue;
        }
        if (result != 0) {
            NSLog("TJobFile: %s could not be renamed to %s (errno %d)", fTemporaryPath.c_str(), path.c_str(), result);
            return ErrnoToOSErr(result);
        }
        DropCatalogSnapshot(folderOf(fTemporaryPath));
        DropCatalogSnapshot(folder);
        // The job is already visible under its new name, so the outcome of this flush does not
        // change the result.
        flushPath(folder, false, true);
        fFile->Specify(target);
        // From here on the destructor leaves the file alone, and a second RenameTo is refused with
        // fnfErr.
        fHandedOver = true;
        fFinalSpec = target;
        LetGo();
        if (chosen)
            *chosen = name;
        if (myCurrentJobFile == this)
            myCurrentJobFile = nullptr;
        return noErr;
    }
    return last;
}

OSErr TJobFile::HandOver(const std::vector<CStr255_AC>& names, CStr255_AC* chosen)
{
    return RenameTo(fTemporarySpec.vRefNum, fTemporarySpec.parID, names, chosen);
}

OSErr TJobFile::MoveAside(short vRefNum, long dirID, CStr255_AC* chosen)
{
    std::vector<CStr255_AC> names;
    // Without the leading dot the names are visible ones, unlike those that Create tries.
    for (short n = 0; n < kJobTemporaryNameTries; ++n)
        names.push_back(numberedName("TempFile", n));
    return RenameTo(vRefNum, dirID, names, chosen);
}
