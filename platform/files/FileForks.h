#pragma once
// Open data forks: the File Manager's reference-number calls over Linux
// file descriptors. A reference number (16-bit, above 0) names one access
// path with its own mark (position) and the permission it was granted.
// Writing the data fork never creates or touches the item's sidecar.
//
// Permissions follow the Mac's rules within this process and towards other
// processes:
//   fsRdPerm      read only; always granted.
//   fsWrPerm,
//   fsRdWrPerm    exclusive writing: opWrErr while another access path of
//                 this process writes the file or another process has it
//                 open for writing (IsFileOpenForWritingElsewhere); permErr for a
//                 locked file (owner write bit clear) or a refused open,
//                 wPrErr on a read-only volume.
//   fsRdWrShPerm  shared writing: refused only while an exclusive writer
//                 of this process has the file, or as above for locks.
//   fsCurPerm     read and write when that would be granted, else read only.

#include "Files.h"

#include <cstdint>
#include <string>

// Position modes of SetFPos.
enum : SInt16 {
    fsAtMark = 0,
    fsFromStart = 1,
    fsFromLEOF = 2,
    fsFromMark = 3,
};

// Opens the data fork of an existing file. fnfErr when it does not exist,
// notAFileErr for a folder, tmfoErr when no reference number is free.
OSErr FSpOpenDF(const FSSpec* fsSpec, SInt8 permission, SInt16* refNum);
// The same for a POSIX path (the layer's own callers).
OSErr OpenDataForkAtPath(const std::string& path, SInt8 permission, SInt16* refNum);

// rfNumErr for an unknown reference number.
OSErr FSClose(SInt16 refNum);

// Reads `*count` bytes at the mark and moves it. Fewer bytes at the end of
// the file: eofErr with `*count` the bytes read. A negative count: paramErr.
OSErr FSRead(SInt16 refNum, long* count, void* buffPtr);
// Newline mode: as FSRead, but stops after the first `newline` byte (which
// is read and counted). eofErr when the end came before a newline.
OSErr FSReadNewline(SInt16 refNum, long* count, void* buffPtr, unsigned char newline);
// Writes at the mark (extending the file) and moves it. wrPermErr on a
// read-only access path, dskFulErr (with `*count` the bytes written) when
// the disk is full.
OSErr FSWrite(SInt16 refNum, long* count, const void* buffPtr);

// Length of the fork; SetEOF cuts or extends it (zero bytes), a mark past
// the new end moves to it.
OSErr GetEOF(SInt16 refNum, long* logEOF);
OSErr SetEOF(SInt16 refNum, long logEOF);

// The mark. A position before 0: posErr (mark unchanged); past the end:
// eofErr with the mark at the end.
OSErr GetFPos(SInt16 refNum, long* filePos);
OSErr SetFPos(SInt16 refNum, SInt16 posMode, long posOff);

// The file-control block of an open access path.
enum : UInt16 {
    kioFCBWriteMask = 0x0100,       // open for writing
    kioFCBResourceMask = 0x0200,    // a resource fork
    kioFCBSharedWriteMask = 0x1000, // open for shared writing
    kioFCBFileLockedMask = 0x2000,  // the file is locked
};

struct FCBPBRec {
    OSErr ioResult { 0 };
    StringPtr ioNamePtr { nullptr }; // receives the file's name (Str63) when set
    SInt16 ioVRefNum { 0 };
    SInt16 ioRefNum { 0 };           // the access path asked about
    SInt16 ioFCBIndx { 0 };          // 0: by ioRefNum (the only form offered)
    UInt16 ioFCBFlags { 0 };
    long ioFCBEOF { 0 };             // logical length
    long ioFCBPLen { 0 };            // physical length
    long ioFCBCrPs { 0 };            // the mark
    SInt16 ioFCBVRefNum { 0 };
    SInt32 ioFCBParID { 0 };
};
using FCBPBPtr = FCBPBRec*;

// rfNumErr for an unknown reference number; paramErr for ioFCBIndx != 0.
OSErr PBGetFCBInfoSync(FCBPBPtr pb);
// The permission an access path was granted (fsRdPerm, fsRdWrPerm or
// fsRdWrShPerm; fsWrPerm when asked for), rfNumErr when unknown.
OSErr GetForkPermission(SInt16 refNum, SInt8* permission);

// What tells one state of a file's bytes from another: the volume and file
// number, the length and the time of the last write (to the nanosecond, as
// the file system keeps it). A write, a truncation or another file put in
// its place changes one of them; a rename, a change of mode or of the
// sidecar does not.
struct ForkStamp {
    std::uint64_t device { 0 };
    std::uint64_t inode { 0 };
    std::int64_t size { 0 };
    std::int64_t modifiedSeconds { 0 };
    std::int64_t modifiedNanoseconds { 0 };
    bool operator==(const ForkStamp&) const = default;
};
// The stamp of the file an access path is open on, read from the open file
// itself (whatever name it has now). With `everyChangeShows`, also whether
// any change to the file from this moment on will show in its stamp: true
// only when no process, this one included, has the file open for writing
// now (the kernel grants a read lease on the access path: a path opened read
// only, of a file this user owns) and the file system gives every change
// made after a stamp was read a new time, however soon (Linux 6.13 and
// later on ext4, XFS, Btrfs and tmpfs; elsewhere a change within the
// clock's tick may keep the time); false otherwise. rfNumErr for an unknown
// reference number.
OSErr GetForkStamp(SInt16 refNum, ForkStamp& stamp, bool* everyChangeShows = nullptr);

// True while an access path of this process is open on the file (any
// permission); the catalog's "file is open" bit combines it with
// IsFileBeingWritten.
bool IsFileOpenInThisProcess(const std::string& path);
