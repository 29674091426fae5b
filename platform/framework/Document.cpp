/*
 * Ties a document to its file: reading, saving and counting the changes since the last successful
 * read or save. Subclasses supply the contents through DoRead and DoWrite, while Read and Save
 * open and close the file around them. Save writes to a temporary file and swaps it in at the end,
 * so a failed write leaves the old contents in place. Command notifications move the change count,
 * which decides with the file whether the save command is enabled.
 */
#include "Document.h"

#include "Command.h"
#include "Menus.h"

#include "base/AtomicFile.h"
#include "files/Files.h"
#include "files/Sidecar.h"
#include "files/TFile.h"
#include "system/Log.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

TDocument::TDocument(TFile* file, TEventHandler* nextHandler)
    : TEventHandler(nextHandler)
    , fFile(file)
{
}

TDocument::~TDocument()
{
    delete fFile;
}

// Takes ownership of `file` and deletes the previous one; passing the file already held must do
// nothing, or it would be deleted while still in use.
void TDocument::SetFile(TFile* file)
{
    if (file == fFile)
        return;
    delete fFile;
    fFile = file;
}

OSErr TDocument::Read()
{
    if (!fFile || !fFile->IsSpecified())
        return paramErr;
    OSErr err = fFile->OpenFile();
    if (err != noErr)
        return err;
    err = DoRead(fFile, false);
    // Closed even when DoRead fails; the first error is the one returned, so a close error counts
    // only after a good read.
    const OSErr closeErr = fFile->CloseFile();
    if (err == noErr)
        err = closeErr;
    if (err == noErr)
        fChangeCount = 0;
    return err;
}

OSErr TDocument::Save()
{
    if (!fFile || !fFile->IsSpecified())
        return paramErr;
    const CFSSpec_AC& location = fFile->GetFileSpec();
    std::string finalPath;
    OSErr err = location.GetPOSIXPath(finalPath);
    if (err == fnfErr) {
        // A new document: its file exists (empty) before the contents take its place.
        err = fFile->CreateFile();
        if (err == noErr)
            err = location.GetPOSIXPath(finalPath);
    }
    if (err != noErr)
        return err;

    // The new contents go into a temporary file beside the document, which
    // replaces it, with its Finder info, only once everything is written and
    // on the disk.
    AtomicFileReplacement replacement(finalPath);
    if (!replacement.ok()) {
        NSLog("TDocument::Save: no temporary file beside \"%s\": %s", finalPath.c_str(),
              std::strerror(replacement.error()));
        return ErrnoToOSErr(replacement.error());
    }
    const std::string tempPath = replacement.temporaryPath();
    replacement.CloseDescriptor(); // the document writes through its own TFile
    TFile temp(fFile->GetFileType(), fFile->GetFileCreator());
    FSSpec tempSpec {};
    err = PathToFSSpec(tempPath, &tempSpec);
    if (err == noErr)
        err = temp.Specify(tempSpec);
    if (err == noErr && (fFile->GetFileType() != 0 || fFile->GetFileCreator() != 0)) {
        FInfo info {};
        // `info` starts zeroed, so if nothing can be read from the old file, only the type and
        // creator set below are carried over.
        fFile->GetFinderInfo(info); // the old file's flags stay
        info.fdType = fFile->GetFileType();
        info.fdCreator = fFile->GetFileCreator();
        err = temp.SetFinderInfo(info);
    }
    if (err == noErr) {
        temp.SetPermissions(fsRdWrPerm, fsRdWrPerm);
        temp.SetUsesRsrcFork(false);
        err = temp.OpenFile();
    }
    if (err == noErr) {
        err = DoWrite(&temp, false);
        // The close must succeed too before the replacement may go ahead, since an error here can
        // mean that the contents are incomplete.
        const OSErr closeErr = temp.CloseFile();
        if (err == noErr)
            err = closeErr;
    }
    if (err == noErr) {
        struct stat st {};
        // Keeps the permission bits of the file being replaced: a mode of 0100640 masked with
        // 07777 gives 0640. If the file cannot be examined, 0644 is used.
        const mode_t mode = ::stat(finalPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
        if (!replacement.Commit(mode, RenameOverWithSidecar)) {
            NSLog("TDocument::Save: could not replace \"%s\": %s", finalPath.c_str(),
                  std::strerror(replacement.error()));
            err = ErrnoToOSErr(replacement.error());
        }
    }
    if (err != noErr) {
        DeleteSidecarOf(tempPath); // the temporary file itself goes with `replacement`
        return err;
    }
    // Reached only after the replacement succeeded; every failure above leaves the count alone, so
    // the document still counts as changed.
    fChangeCount = 0;
    return noErr;
}

OSErr TDocument::DoRead(TFile*, bool)
{
    return noErr;
}

// Writes nothing and reports success, which Save takes as leave to replace the file, so a document
// with contents must override it.
OSErr TDocument::DoWrite(TFile*, bool)
{
    return noErr;
}

void TDocument::DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                         CDependencySpace_AC* dependencySpace)
{
    switch (changeCode) {
    case cCommandDone:
    case cCommandRedone:
        ++fChangeCount;
        break;
    case cCommandUndone:
        // The count may go below zero: undoing one command right after a save gives -1, and
        // redoing it returns to 0, the saved state.
        --fChangeCount;
        break;
    default:
        TEventHandler::DoUpdate(changeCode, changedObject, changeData, dependencySpace);
        break;
    }
}

void TDocument::DoSetupMenus()
{
    TEventHandler::DoSetupMenus();
    // Set after the base class has run, so that this document's own answer for the save command
    // stands.
    EnableCommand(cSave, fFile != nullptr && IsChanged());
}

void TDocument::DoMenuCommand(CommandNumber command)
{
    if (command == cSave)
        Save();
    else
        TEventHandler::DoMenuCommand(command);
}
