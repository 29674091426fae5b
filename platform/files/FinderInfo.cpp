/*
 * Reads and writes the Finder info, dates and comments of files and folders, much of it kept in an
 * AppleDouble sidecar belonging to the item. The FSSpec calls first turn the spec into a POSIX
 * path, then work through path-based functions. Finder info passes through ReadInfo and
 * WriteFirstHalf, which check the kind of item, and the Decode and Encode functions convert
 * between big-endian bytes and records. Setting a creation date or a comment reads the sidecar,
 * alters that part and writes it back, while the modification date is the file system's own. The
 * desktop-database calls reach the same comment functions through a parameter block and leave
 * their result in ioResult.
 */
#include "FinderInfo.h"

#include "AppleDouble.h"
#include "FilesInternal.h"
#include "Sidecar.h"
#include "base/ByteReader.h"
#include "base/MacDates.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace {

// AppleDouble dates count from 2000-01-01 00:00 UTC.
constexpr long long kUnixTimeOf2000 = 946684800;

enum class Kind { Missing, File, Folder };

// Does not follow a link at the end of the path, so a link to a folder counts as a File, as does
// everything else that is no directory. Any lstat failure gives Missing; err tells the reason and
// is left untouched on success.
Kind KindOf(const std::string& path, OSErr* err = nullptr)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (err)
            *err = ErrnoToOSErr(errno);
        return Kind::Missing;
    }
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::File;
}

OSErr PathOf(const FSSpec* fsSpec, std::string& path)
{
    if (!fsSpec)
        return paramErr;
    return FSSpecToPath(*fsSpec, path);
}

// The Finder info halves: 16 bytes each, big-endian, read from the 32 bytes
// of a sidecar (always whole: ReadFinderInfoBytes zero-fills).
void DecodeFInfo(const unsigned char* b, FInfo& info)
{
    // The 16-bit fields are read unsigned and then cast, so 0xFFFF becomes -1 in the signed ones.
    // A point is stored with v before h.
    const ByteReader h(b, 16);
    info.fdType = h.get_u32be(0);
    info.fdCreator = h.get_u32be(4);
    info.fdFlags = h.get_u16be(8);
    info.fdLocation.v = SInt16(h.get_u16be(10));
    info.fdLocation.h = SInt16(h.get_u16be(12));
    info.fdFldr = SInt16(h.get_u16be(14));
}

// Uses the same offsets as DecodeFInfo and fills all 16 bytes, so the caller's buffer need not be
// cleared first.
void EncodeFInfo(const FInfo& info, unsigned char* b)
{
    WriteBE32(b, info.fdType);
    WriteBE32(b + 4, info.fdCreator);
    WriteBE16(b + 8, info.fdFlags);
    WriteBE16(b + 10, UInt16(info.fdLocation.v));
    WriteBE16(b + 12, UInt16(info.fdLocation.h));
    WriteBE16(b + 14, UInt16(info.fdFldr));
}

// Takes the extended half, bytes 16 to 31 of the Finder info, with offsets counted from its own
// start. It has no encoding partner here, since the setters carry that half over unchanged.
void DecodeFXInfo(const unsigned char* b, FXInfo& info)
{
    const ByteReader h(b, 16);
    info.fdIconID = SInt16(h.get_u16be(0));
    // The three reserved words lie at offsets 2, 4 and 6.
    for (int i = 0; i < 3; ++i)
        info.fdReserved[i] = SInt16(h.get_u16be(2 + 2 * std::size_t(i)));
    info.fdScript = SInt8(h.get_u8(8));
    info.fdXFlags = SInt8(h.get_u8(9));
    info.fdComment = SInt16(h.get_u16be(10));
    info.fdPutAway = SInt32(h.get_u32be(12));
}

void DecodeDInfo(const unsigned char* b, DInfo& info)
{
    // The rectangle is stored as top, left, bottom, right in the first 8 bytes; from there on the
    // offsets match those of FInfo.
    const ByteReader h(b, 16);
    info.frRect.top = SInt16(h.get_u16be(0));
    info.frRect.left = SInt16(h.get_u16be(2));
    info.frRect.bottom = SInt16(h.get_u16be(4));
    info.frRect.right = SInt16(h.get_u16be(6));
    info.frFlags = h.get_u16be(8);
    info.frLocation.v = SInt16(h.get_u16be(10));
    info.frLocation.h = SInt16(h.get_u16be(12));
    info.frView = SInt16(h.get_u16be(14));
}

// The mirror of DecodeDInfo; it too fills all 16 bytes.
void EncodeDInfo(const DInfo& info, unsigned char* b)
{
    WriteBE16(b, UInt16(info.frRect.top));
    WriteBE16(b + 2, UInt16(info.frRect.left));
    WriteBE16(b + 4, UInt16(info.frRect.bottom));
    WriteBE16(b + 6, UInt16(info.frRect.right));
    WriteBE16(b + 8, info.frFlags);
    WriteBE16(b + 10, UInt16(info.frLocation.v));
    WriteBE16(b + 12, UInt16(info.frLocation.h));
    WriteBE16(b + 14, UInt16(info.frView));
}

// Reads the 32 Finder info bytes of an item of the expected kind.
OSErr ReadInfo(const FSSpec* fsSpec, Kind expected, unsigned char bytes[32], std::string* pathOut = nullptr)
{
    std::string path;
    if (OSErr err = PathOf(fsSpec, path))
        return err;
    OSErr err = noErr;
    const Kind kind = KindOf(path, &err);
    if (kind == Kind::Missing)
        return err;
    // The error names what the caller wanted: a folder given to a file call is notAFileErr, a file
    // given to a folder call is errFSNotAFolder.
    if (kind != expected)
        return expected == Kind::File ? notAFileErr : errFSNotAFolder;
    if (pathOut)
        *pathOut = path;
    return ReadFinderInfoBytes(path, bytes);
}

// The first 16 bytes (FInfo or DInfo) are replaced; the extended half is kept.
OSErr WriteFirstHalf(const FSSpec* fsSpec, Kind expected, const unsigned char first[16])
{
    // Left uninitialised because ReadInfo fills it. That read also checks the kind of item and
    // supplies the path, so nothing is written to an item of the wrong kind.
    unsigned char bytes[32];
    std::string path;
    if (OSErr err = ReadInfo(fsSpec, expected, bytes, &path))
        return err;
    std::memcpy(bytes, first, 16);
    return WriteFinderInfoBytes(path, bytes);
}

// Mac seconds <-> AppleDouble date. The Mac's zero date ("no date") is the
// AppleDouble "unknown" date; other dates outside the 32-bit range are
// clamped to it.
SInt32 AppleDoubleDateFromMac(unsigned long macSeconds)
{
    // Tested before any arithmetic; otherwise the clamp below would turn "no date" into a real,
    // very early date.
    if (macSeconds == 0)
        return AppleDouble::kUnknownDate;
    // Signed 64-bit arithmetic, so dates before 2000 come out negative: Unix time 946684860 gives
    // 60, and 946684740 gives -60.
    const long long seconds = static_cast<long long>(MacSecondsToUnixTime(macSeconds)) - kUnixTimeOf2000;
    // The lower bound is one above INT32_MIN because AppleDouble reserves that value for the
    // unknown date; a very early date must not turn into it.
    return SInt32(std::clamp<long long>(seconds, INT32_MIN + 1LL, INT32_MAX));
}

// Drops the nanoseconds. Unlike a Mac date, a zero here is a real moment: Unix time 0 gives
// -946684800, not the unknown date.
SInt32 AppleDoubleDateFromTimespec(const struct timespec& t)
{
    return SInt32(std::clamp<long long>(static_cast<long long>(t.tv_sec) - kUnixTimeOf2000, INT32_MIN + 1LL, INT32_MAX));
}

// Reads a sidecar for changing it: a missing one starts empty, a malformed
// one is an error (it is never overwritten).
OSErr ReadForUpdate(const std::string& path, AppleDouble& sidecar)
{
    // Since a missing sidecar counts as success, the caller has to make sure beforehand that the
    // item itself exists.
    const OSErr err = ReadSidecarOf(path, sidecar);
    return err == fnfErr ? OSErr(noErr) : err;
}

} // namespace

// The way back from AppleDoubleDateFromMac: the unknown date becomes the Mac's 0. The sum is taken
// in 64 bits, so late dates do not overflow before the conversion.
unsigned long MacFromAppleDoubleDate(SInt32 date)
{
    if (date == AppleDouble::kUnknownDate)
        return 0;
    return UnixTimeToMacSeconds(std::time_t(kUnixTimeOf2000 + date));
}

// The caller's record is written only on success; after an error it keeps its old contents. The
// other Finder info getters do the same.
OSErr FSpGetFInfo(const FSSpec* fsSpec, FInfo* fndrInfo)
{
    if (!fndrInfo)
        return paramErr;
    unsigned char bytes[32];
    const OSErr err = ReadInfo(fsSpec, Kind::File, bytes);
    if (err != noErr)
        return err;
    DecodeFInfo(bytes, *fndrInfo);
    return noErr;
}

// Replaces the whole FInfo, so a caller who wants to change a single flag reads the record first
// and passes it back altered.
OSErr FSpSetFInfo(const FSSpec* fsSpec, const FInfo* fndrInfo)
{
    if (!fndrInfo)
        return paramErr;
    unsigned char first[16];
    EncodeFInfo(*fndrInfo, first);
    return WriteFirstHalf(fsSpec, Kind::File, first);
}

OSErr FSpGetFXInfo(const FSSpec* fsSpec, FXInfo* fxInfo)
{
    if (!fxInfo)
        return paramErr;
    unsigned char bytes[32];
    const OSErr err = ReadInfo(fsSpec, Kind::File, bytes);
    if (err != noErr)
        return err;
    // The extended half begins after the 16 bytes of FInfo.
    DecodeFXInfo(bytes + 16, *fxInfo);
    return noErr;
}

OSErr FSpGetDInfo(const FSSpec* fsSpec, DInfo* dInfo)
{
    if (!dInfo)
        return paramErr;
    unsigned char bytes[32];
    const OSErr err = ReadInfo(fsSpec, Kind::Folder, bytes);
    if (err != noErr)
        return err;
    DecodeDInfo(bytes, *dInfo);
    return noErr;
}

// Works like FSpSetFInfo but demands a folder; the extended folder info in the second half stays
// as it was.
OSErr FSpSetDInfo(const FSSpec* fsSpec, const DInfo* dInfo)
{
    if (!dInfo)
        return paramErr;
    unsigned char first[16];
    EncodeDInfo(*dInfo, first);
    return WriteFirstHalf(fsSpec, Kind::Folder, first);
}

// Looks in three places in turn: the sidecar's date, the file system's birth time, the
// modification time. The item is looked up first, so a sidecar left without its item does not make
// the call succeed.
OSErr GetItemCreationDate(const std::string& path, unsigned long* macSeconds)
{
    if (!macSeconds)
        return paramErr;
    struct statx stx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &stx) != 0)
        return ErrnoToOSErr(errno);
    AppleDouble sidecar;
    AppleDouble::FileDates dates;
    // A sidecar that is missing, unreadable or without dates is no error here; the file system's
    // answer is used instead.
    if (ReadAppleDoubleMetadata(SidecarPathFor(path), sidecar) == noErr && sidecar.GetFileDates(dates)) {
        *macSeconds = MacFromAppleDoubleDate(dates.creation);
        return noErr;
    }
    // The kernel sets STATX_BTIME in the mask only when it filled in a birth time; without that
    // bit the field means nothing.
    const struct statx_timestamp& t = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime : stx.stx_mtime;
    *macSeconds = UnixTimeToMacSeconds(std::time_t(t.tv_sec));
    return noErr;
}

// Writes the date into the sidecar, as Linux offers no call to set a file's birth time.
// GetItemCreationDate looks there first and so finds it.
OSErr SetItemCreationDate(const std::string& path, unsigned long macSeconds)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return ErrnoToOSErr(errno);
    AppleDouble sidecar;
    if (OSErr err = ReadForUpdate(path, sidecar))
        return err;
    AppleDouble::FileDates dates;
    // Fetches the dates already stored, so that one not set below is written back with the rest.
    // The result is not tested because a sidecar without dates is acceptable.
    sidecar.GetFileDates(dates);
    dates.creation = AppleDoubleDateFromMac(macSeconds);
    // The other dates are the file system's; they are written for readers
    // of the sidecar that look there (this layer reads them from the disk).
    dates.modification = AppleDoubleDateFromTimespec(st.st_mtim);
    dates.access = AppleDoubleDateFromTimespec(st.st_atim);
    if (!sidecar.SetFileDates(dates))
        return ioErr; // damaged extended attributes are not overwritten
    return WriteSidecarOf(path, sidecar);
}

// Gives a link's own time, not its target's, in line with the setter below.
OSErr GetItemModificationDate(const std::string& path, unsigned long* macSeconds)
{
    if (!macSeconds)
        return paramErr;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return ErrnoToOSErr(errno);
    *macSeconds = UnixTimeToMacSeconds(st.st_mtim.tv_sec);
    return noErr;
}

OSErr SetItemModificationDate(const std::string& path, unsigned long macSeconds)
{
    struct timespec times[2] {};
    // Leaves the access time as it is; a zeroed entry would set it to 1970.
    times[0].tv_nsec = UTIME_OMIT;
    // The nanoseconds stay zero from the initialiser, so the time falls on a whole second, which
    // is all a Mac date can hold.
    times[1].tv_sec = MacSecondsToUnixTime(macSeconds);
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return ErrnoToOSErr(errno);
    return noErr;
}

// PathOf refuses a null spec, and GetItemCreationDate refuses a null result pointer. The path can
// be made for an item that does not exist; the error then comes from the second step.
OSErr FSpGetCreationDate(const FSSpec* fsSpec, unsigned long* macSeconds)
{
    std::string path;
    if (OSErr err = PathOf(fsSpec, path))
        return err;
    return GetItemCreationDate(path, macSeconds);
}

OSErr FSpSetCreationDate(const FSSpec* fsSpec, unsigned long macSeconds)
{
    std::string path;
    if (OSErr err = PathOf(fsSpec, path))
        return err;
    return SetItemCreationDate(path, macSeconds);
}

OSErr FSpGetModificationDate(const FSSpec* fsSpec, unsigned long* macSeconds)
{
    std::string path;
    if (OSErr err = PathOf(fsSpec, path))
        return err;
    return GetItemModificationDate(path, macSeconds);
}

// Changes the item's own time stamp and touches no sidecar, unlike FSpSetCreationDate.
OSErr FSpSetModificationDate(const FSSpec* fsSpec, unsigned long macSeconds)
{
    std::string path;
    if (OSErr err = PathOf(fsSpec, path))
        return err;
    return SetItemModificationDate(path, macSeconds);
}

// A missing item is an error, but an item without a sidecar simply has an empty comment. The
// string is cleared first, so it is empty after an error too.
OSErr GetItemComment(const std::string& path, std::string& macRomanComment)
{
    macRomanComment.clear();
    OSErr err = noErr;
    if (KindOf(path, &err) == Kind::Missing)
        return err;
    AppleDouble sidecar;
    err = ReadAppleDoubleMetadata(SidecarPathFor(path), sidecar);
    if (err == fnfErr)
        return noErr;
    if (err != noErr)
        return err;
    // FSpDTGetComment relies on this limit when it copies the text into a Str255.
    macRomanComment = sidecar.GetComment().substr(0, std::size_t(kMaxCommentLength));
    return noErr;
}

OSErr SetItemComment(const std::string& path, std::string_view macRomanComment)
{
    OSErr err = noErr;
    if (KindOf(path, &err) == Kind::Missing)
        return err;
    AppleDouble sidecar;
    err = ReadSidecarOf(path, sidecar);
    // Clearing a comment that cannot exist must not create a sidecar just to hold nothing.
    if (err == fnfErr && macRomanComment.empty())
        return noErr;
    // With fnfErr and some text, the work goes on with the empty sidecar object, which becomes a
    // new file. Other errors stop here, so a malformed sidecar is not replaced.
    if (err != noErr && err != fnfErr)
        return err;
    if (!sidecar.SetComment(macRomanComment.substr(0, std::size_t(kMaxCommentLength))))
        return ioErr; // damaged extended attributes are not overwritten
    return WriteSidecarOf(path, sidecar);
}

OSErr FSpDTGetComment(const FSSpec* fsSpec, Str255 comment)
{
    if (!comment)
        return paramErr;
    // Set before anything can fail, so the caller has a valid empty string after an error.
    comment[0] = 0;
    std::string path;
    if (OSErr err = PathOf(fsSpec, path))
        return err;
    std::string text;
    if (OSErr err = GetItemComment(path, text))
        return err;
    // A Pascal string: the length goes in byte 0, the text follows, and no terminator is written.
    comment[0] = UInt8(text.size());
    std::memcpy(comment + 1, text.data(), text.size());
    return noErr;
}

OSErr FSpDTSetComment(const FSSpec* fsSpec, ConstStr255Param comment)
{
    if (!comment)
        return paramErr;
    std::string path;
    if (OSErr err = PathOf(fsSpec, path))
        return err;
    // The length comes from byte 0, not from a terminator, so text containing zero bytes is passed
    // on whole.
    return SetItemComment(path, std::string_view(reinterpret_cast<const char*>(comment + 1), comment[0]));
}

namespace {

// The item a desktop-database call names.
OSErr ItemPathOf(const DTPBRec* pb, std::string& path)
{
    // Stands in for a null name. An empty name makes FSMakeFSSpec give the folder ioDirID itself,
    // which is how a folder's own comment is reached.
    static const unsigned char kEmpty[1] = { 0 };
    FSSpec fsSpec {};
    // ioDTRefNum can serve as the volume because PBDTGetPath puts the volume's reference number
    // there. A missing item gives fnfErr and ends the call here.
    const OSErr err = FSMakeFSSpec(pb->ioDTRefNum, pb->ioDirID, pb->ioNamePtr ? pb->ioNamePtr : kEmpty, &fsSpec);
    if (err != noErr)
        return err;
    return FSSpecToPath(fsSpec, path);
}

} // namespace

// Making a spec for the volume's root serves only to test that the volume is known; the spec
// itself is not used. After an error ioDTRefNum is unchanged. With a null pb there is no ioResult
// to fill, so the code is just returned.
OSErr PBDTGetPath(DTPBPtr pb)
{
    if (!pb)
        return paramErr;
    static const unsigned char kEmpty[1] = { 0 };
    FSSpec root {};
    const OSErr err = FSMakeFSSpec(pb->ioVRefNum, fsRtDirID, kEmpty, &root);
    if (err != noErr)
        return pb->ioResult = err;
    // The volume's own reference number serves as its database's.
    pb->ioDTRefNum = pb->ioVRefNum;
    return pb->ioResult = noErr;
}

OSErr PBDTGetCommentSync(DTPBPtr pb)
{
    if (!pb)
        return paramErr;
    // Zeroed before the first check, so a failed call reports no bytes read.
    pb->ioDTActCount = 0;
    if (!pb->ioDTBuffer)
        return pb->ioResult = paramErr;
    std::string path;
    if (OSErr err = ItemPathOf(pb, path))
        return pb->ioResult = err;
    std::string text;
    if (OSErr err = GetItemComment(path, text))
        return pb->ioResult = err;
    std::memcpy(pb->ioDTBuffer, text.data(), text.size());
    pb->ioDTActCount = long(text.size());
    return pb->ioResult = noErr;
}

OSErr PBDTSetCommentSync(DTPBPtr pb)
{
    if (!pb)
        return paramErr;
    // A negative count would turn into a huge size in the cast below. A null buffer is accepted
    // with a count of 0, which sets an empty comment.
    if (pb->ioDTReqCount < 0 || (pb->ioDTReqCount > 0 && !pb->ioDTBuffer))
        return pb->ioResult = paramErr;
    std::string path;
    if (OSErr err = ItemPathOf(pb, path))
        return pb->ioResult = err;
    const std::string_view text(pb->ioDTBuffer ? pb->ioDTBuffer : "", std::size_t(pb->ioDTReqCount));
    return pb->ioResult = SetItemComment(path, text);
}

// Removing is setting an empty text, so it succeeds when the item has no sidecar and creates none.
// A missing item is still an error.
OSErr PBDTRemoveCommentSync(DTPBPtr pb)
{
    if (!pb)
        return paramErr;
    std::string path;
    if (OSErr err = ItemPathOf(pb, path))
        return pb->ioResult = err;
    return pb->ioResult = SetItemComment(path, {});
}
