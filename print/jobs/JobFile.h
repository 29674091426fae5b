#pragma once
// One background job file while it is written and until it is handed over.
//
// The file is made under a hidden temporary name (".TempFile", then
// ".TempFile1" … ".TempFile98" when taken) in the print-jobs folder, so the
// spooler never sees a job that is not complete. Data, resource fork, dates
// and thumbnail are written and flushed there; the hand-over then gives it
// its final name, never replacing an existing file: first its sidecar
// (Finder info, resources) takes the name and is flushed, and the data
// file's rename, the last step, makes the whole job visible at once. A job
// that is not handed over is removed when its TJobFile goes, which is the
// one owner: no other code closes or deletes it. While it exists it is
// `myCurrentJobFile`. The temporary file is held (HoldTemporaryJob) until
// it is handed over or removed, so that the spooler folder's clean-up of
// left-over temporary jobs never takes one that is being written.

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"

#include <memory>
#include <string>
#include <vector>

class CFileStream_AC;
class CStream_AC;
class TFile;

// What the operator is told when TJobFile::Create fails with `error`: the
// spooler folder is missing, its disk is full, it cannot be written (locked,
// write-protected, no permission), or a disk error happened.
const char* JobFileCreationMessage(OSErr error);

class TJobFile {
public:
    // Creates the temporary file (type 'qvij', creator 'QVIb') in the folder
    // and opens it for writing. Null and the error when no temporary name
    // is free (dupFNErr), the folder is missing or the file cannot be made.
    static std::unique_ptr<TJobFile> Create(short vRefNum, long dirID, OSErr& error);
    TJobFile(const TJobFile&) = delete;
    TJobFile& operator=(const TJobFile&) = delete;
    // Removes the file while it still has its temporary name.
    ~TJobFile();

    TFile* GetFile() const { return fFile.get(); }
    CStream_AC* GetStream() const;
    // The temporary file's path and file record.
    const std::string& GetTemporaryPath() const { return fTemporaryPath; }
    FSSpec GetTemporarySpec() const { return fTemporarySpec; }

    // Closes the data fork and flushes it to the disk; the error when either
    // fails (the job must not be handed over then).
    OSErr Close();
    // Adds a resource to the file's fork (made when needed); the fork is
    // closed again, which writes it.
    OSErr AddResource(Handle data, ResType type, short id, ConstStr255Param name);
    // Adds the picture as the file's Finder preview ('PICT' and 'pnot' 0).
    OSErr AddFinderPreview(Handle picture);
    OSErr SetCreationDate(unsigned long macSeconds);
    OSErr SetModificationDate(unsigned long macSeconds);

    // Gives the closed file the first of `names` that is free in its folder
    // (a name whose sidecar place is taken counts as taken), never replacing
    // a file; the sidecar goes first. The chosen name in `chosen`. dupFNErr
    // when every name is taken, else the error that stopped the renaming (a
    // sidecar that could not be put in place among them); the file then
    // keeps its temporary name, its sidecar with it.
    OSErr HandOver(const std::vector<CStr255_AC>& names, CStr255_AC* chosen);
    // Moves the closed file into another folder of its volume as "TempFile"
    // ("TempFile1" … when taken), never replacing a file; it is then handed
    // over there (the unknown-jobs folder after a copy error).
    OSErr MoveAside(short vRefNum, long dirID, CStr255_AC* chosen);
    bool IsHandedOver() const { return fHandedOver; }
    // The final file after HandOver or MoveAside.
    FSSpec GetFinalSpec() const { return fFinalSpec; }

private:
    TJobFile() = default;
    OSErr RenameTo(short vRefNum, long dirID, const std::vector<CStr255_AC>& names, CStr255_AC* chosen);
    void Remove();
    void LetGo();

    std::unique_ptr<TFile> fFile;
    std::unique_ptr<CFileStream_AC> fStream;
    FSSpec fTemporarySpec {};
    std::string fTemporaryPath;
    FSSpec fFinalSpec {};
    bool fHandedOver { false };
    int fHold { -1 };
};

// The temporary names tried, in order.
inline constexpr short kJobTemporaryNameTries = 99;
