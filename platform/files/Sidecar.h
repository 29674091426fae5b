#pragma once
// AppleDouble sidecars ("._<name>" beside an item) hold the Mac metadata of
// files on Linux file systems: Finder info, dates, comments and the resource
// fork. These are the path-level operations the rest of the file layer uses;
// the sidecar format itself lives in AppleDouble.h.

#include "base/MacErrors.h"

#include <string>

class AppleDouble;

// "<folder>/._<name>" for "<folder>/<name>".
std::string SidecarPathFor(const std::string& itemPath);

// True for names that are sidecars ("._" prefix); such names are never listed.
bool IsSidecarName(const std::string& diskName);

// Whole-item operations carry the sidecar: a delete removes it; a rename or
// move takes it along; a rename over an existing item replaces the target's
// sidecar with the source's, or removes it when the source has none.
// Return 0 on success or an OSErr.
OSErr DeleteSidecarOf(const std::string& itemPath);
OSErr MoveSidecarAlong(const std::string& fromItemPath, const std::string& toItemPath);
// The copies that stand for the platform file manager's copy carry it too:
// the target's sidecar becomes a copy of the source's, or is removed when
// the source has none. Data-fork copies do not call this.
OSErr CopySidecarAlong(const std::string& fromItemPath, const std::string& toItemPath);

// The whole sidecar of an item. Read: fnfErr when the item has none, ioErr
// when it cannot be read or is malformed (`out` is then untouched). Write:
// atomic, keeping the mode of an existing sidecar (else 0644); a sidecar
// with nothing left in it (AppleDouble::IsEmpty) is removed instead. An item
// without a name (a volume root) has no sidecar: reads give fnfErr, writes
// paramErr.
OSErr ReadSidecarOf(const std::string& itemPath, AppleDouble& out);
OSErr WriteSidecarOf(const std::string& itemPath, const AppleDouble& sidecar);

// The 32 bytes of FinderInfo (FInfo + FXInfo for files, DInfo + DXInfo for
// folders) exactly as stored in the sidecar (big-endian, as the Mac writes
// them); all zero when there is no sidecar or no entry. Writing creates the sidecar when needed
// (not for all-zero bytes on an item without one). A malformed sidecar reads
// as ioErr (with zero bytes) and is never overwritten: writes give ioErr too.
OSErr ReadFinderInfoBytes(const std::string& itemPath, unsigned char out[32]);
OSErr WriteFinderInfoBytes(const std::string& itemPath, const unsigned char in[32]);

// True while another process has the file open for writing (a read lease is
// refused), and until its size and modification time have been stable for
// 2 seconds (a writer may close the file between its chunks).
bool IsFileBeingWritten(const std::string& path);
// The same answer, telling how it was found: a refused lease holds until the
// writer closes the file; the stability rule's answer only for a moment.
enum class FileWriterAnswer { NotWritten, WriterHoldsIt, ChangedRecently };
FileWriterAnswer AskFileWriter(const std::string& path);
// Tells the stability rule that the file's present size and modification
// time come from this process (a writer of ours just closed it), so that
// our own writes do not make it count as being written.
void NoteFileWrittenByThisProcess(const std::string& path);

// Whether another process has the file open for writing now, as an open for
// writing must know it: by the lease alone, or, where leases are not
// available, by the stability rule.
bool IsFileOpenForWritingElsewhere(const std::string& path);

// For tests: behave as on a file system without leases (the 2-second
// stability rule decides).
void SetFileLeasesAvailableForTesting(bool available);
// For tests: the stability rule's interval (negative: the 2 seconds again).
void SetFileStabilityIntervalForTesting(long long milliseconds);
