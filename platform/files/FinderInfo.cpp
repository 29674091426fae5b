#include "FinderInfo.h"

#include "AppleDouble.h"
#include "FilesInternal.h"
#include "Sidecar.h"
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

UInt16 GetBE16(const unsigned char* p) { return UInt16((p[0] << 8) | p[1]); }
UInt32 GetBE32(const unsigned char* p) { return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]); }
void PutBE16(unsigned char* p, UInt16 v)
{
    p[0] = UInt8(v >> 8);
    p[1] = UInt8(v);
}
void PutBE32(unsigned char* p, UInt32 v)
{
    p[0] = UInt8(v >> 24);
    p[1] = UInt8(v >> 16);
    p[2] = UInt8(v >> 8);
    p[3] = UInt8(v);
}

void DecodeFInfo(const unsigned char* b, FInfo& info)
{
    info.fdType = GetBE32(b);
    info.fdCreator = GetBE32(b + 4);
    info.fdFlags = GetBE16(b + 8);
    info.fdLocation.v = SInt16(GetBE16(b + 10));
    info.fdLocation.h = SInt16(GetBE16(b + 12));
    info.fdFldr = SInt16(GetBE16(b + 14));
}

void EncodeFInfo(const FInfo& info, unsigned char* b)
{
    PutBE32(b, info.fdType);
    PutBE32(b + 4, info.fdCreator);
    PutBE16(b + 8, info.fdFlags);
    PutBE16(b + 10, UInt16(info.fdLocation.v));
    PutBE16(b + 12, UInt16(info.fdLocation.h));
    PutBE16(b + 14, UInt16(info.fdFldr));
}

void DecodeFXInfo(const unsigned char* b, FXInfo& info)
{
    info.fdIconID = SInt16(GetBE16(b));
    for (int i = 0; i < 3; ++i)
        info.fdReserved[i] = SInt16(GetBE16(b + 2 + 2 * i));
    info.fdScript = SInt8(b[8]);
    info.fdXFlags = SInt8(b[9]);
    info.fdComment = SInt16(GetBE16(b + 10));
    info.fdPutAway = SInt32(GetBE32(b + 12));
}

void DecodeDInfo(const unsigned char* b, DInfo& info)
{
    info.frRect.top = SInt16(GetBE16(b));
    info.frRect.left = SInt16(GetBE16(b + 2));
    info.frRect.bottom = SInt16(GetBE16(b + 4));
    info.frRect.right = SInt16(GetBE16(b + 6));
    info.frFlags = GetBE16(b + 8);
    info.frLocation.v = SInt16(GetBE16(b + 10));
    info.frLocation.h = SInt16(GetBE16(b + 12));
    info.frView = SInt16(GetBE16(b + 14));
}

void EncodeDInfo(const DInfo& info, unsigned char* b)
{
    PutBE16(b, UInt16(info.frRect.top));
    PutBE16(b + 2, UInt16(info.frRect.left));
    PutBE16(b + 4, UInt16(info.frRect.bottom));
    PutBE16(b + 6, UInt16(info.frRect.right));
    PutBE16(b + 8, info.frFlags);
    PutBE16(b + 10, UInt16(info.frLocation.v));
    PutBE16(b + 12, UInt16(info.frLocation.h));
    PutBE16(b + 14, UInt16(info.frView));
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
    if (kind != expected)
        return expected == Kind::File ? notAFileErr : errFSNotAFolder;
    if (pathOut)
        *pathOut = path;
    return ReadFinderInfoBytes(path, bytes);
}

// The first 16 bytes (FInfo or DInfo) are replaced; the extended half is kept.
OSErr WriteFirstHalf(const FSSpec* fsSpec, Kind expected, const unsigned char first[16])
{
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
    if (macSeconds == 0)
        return AppleDouble::kUnknownDate;
    const long long seconds = static_cast<long long>(MacSecondsToUnixTime(macSeconds)) - kUnixTimeOf2000;
    return SInt32(std::clamp<long long>(seconds, INT32_MIN + 1LL, INT32_MAX));
}

unsigned long MacFromAppleDoubleDate(SInt32 date)
{
    if (date == AppleDouble::kUnknownDate)
        return 0;
    return UnixTimeToMacSeconds(std::time_t(kUnixTimeOf2000 + date));
}

SInt32 AppleDoubleDateFromTimespec(const struct timespec& t)
{
    return SInt32(std::clamp<long long>(static_cast<long long>(t.tv_sec) - kUnixTimeOf2000, INT32_MIN + 1LL, INT32_MAX));
}

// Reads a sidecar for changing it: a missing one starts empty, a malformed
// one is an error (it is never overwritten).
OSErr ReadForUpdate(const std::string& path, AppleDouble& sidecar)
{
    const OSErr err = ReadSidecarOf(path, sidecar);
    return err == fnfErr ? OSErr(noErr) : err;
}

} // namespace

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

OSErr FSpSetDInfo(const FSSpec* fsSpec, const DInfo* dInfo)
{
    if (!dInfo)
        return paramErr;
    unsigned char first[16];
    EncodeDInfo(*dInfo, first);
    return WriteFirstHalf(fsSpec, Kind::Folder, first);
}

OSErr GetItemCreationDate(const std::string& path, unsigned long* macSeconds)
{
    if (!macSeconds)
        return paramErr;
    struct statx stx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &stx) != 0)
        return ErrnoToOSErr(errno);
    std::vector<unsigned char> dates;
    bool present = false;
    if (ReadAppleDoubleEntry(SidecarPathFor(path), AppleDouble::kFileDatesID, dates, present, 4) == noErr && dates.size() == 4) {
        *macSeconds = MacFromAppleDoubleDate(SInt32(GetBE32(dates.data())));
        return noErr;
    }
    const struct statx_timestamp& t = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime : stx.stx_mtime;
    *macSeconds = UnixTimeToMacSeconds(std::time_t(t.tv_sec));
    return noErr;
}

OSErr SetItemCreationDate(const std::string& path, unsigned long macSeconds)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return ErrnoToOSErr(errno);
    AppleDouble sidecar;
    if (OSErr err = ReadForUpdate(path, sidecar))
        return err;
    AppleDouble::FileDates dates;
    sidecar.GetFileDates(dates);
    dates.creation = AppleDoubleDateFromMac(macSeconds);
    // The other dates are the file system's; they are written for readers
    // of the sidecar that look there (this layer reads them from the disk).
    dates.modification = AppleDoubleDateFromTimespec(st.st_mtim);
    dates.access = AppleDoubleDateFromTimespec(st.st_atim);
    sidecar.SetFileDates(dates);
    return WriteSidecarOf(path, sidecar);
}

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
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = MacSecondsToUnixTime(macSeconds);
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return ErrnoToOSErr(errno);
    return noErr;
}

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

OSErr FSpSetModificationDate(const FSSpec* fsSpec, unsigned long macSeconds)
{
    std::string path;
    if (OSErr err = PathOf(fsSpec, path))
        return err;
    return SetItemModificationDate(path, macSeconds);
}

OSErr GetItemComment(const std::string& path, std::string& macRomanComment)
{
    macRomanComment.clear();
    OSErr err = noErr;
    if (KindOf(path, &err) == Kind::Missing)
        return err;
    std::vector<unsigned char> bytes;
    bool present = false;
    err = ReadAppleDoubleEntry(SidecarPathFor(path), AppleDouble::kCommentID, bytes, present, std::size_t(kMaxCommentLength));
    if (err == fnfErr)
        return noErr;
    if (err != noErr)
        return err;
    macRomanComment.assign(bytes.begin(), bytes.end());
    return noErr;
}

OSErr SetItemComment(const std::string& path, std::string_view macRomanComment)
{
    OSErr err = noErr;
    if (KindOf(path, &err) == Kind::Missing)
        return err;
    AppleDouble sidecar;
    err = ReadSidecarOf(path, sidecar);
    if (err == fnfErr && macRomanComment.empty())
        return noErr;
    if (err != noErr && err != fnfErr)
        return err;
    sidecar.SetComment(macRomanComment.substr(0, std::size_t(kMaxCommentLength)));
    return WriteSidecarOf(path, sidecar);
}

OSErr FSpDTGetComment(const FSSpec* fsSpec, Str255 comment)
{
    if (!comment)
        return paramErr;
    comment[0] = 0;
    std::string path;
    if (OSErr err = PathOf(fsSpec, path))
        return err;
    std::string text;
    if (OSErr err = GetItemComment(path, text))
        return err;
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
    return SetItemComment(path, std::string_view(reinterpret_cast<const char*>(comment + 1), comment[0]));
}

namespace {

// The item a desktop-database call names.
OSErr ItemPathOf(const DTPBRec* pb, std::string& path)
{
    static const unsigned char kEmpty[1] = { 0 };
    FSSpec fsSpec {};
    const OSErr err = FSMakeFSSpec(pb->ioDTRefNum, pb->ioDirID, pb->ioNamePtr ? pb->ioNamePtr : kEmpty, &fsSpec);
    if (err != noErr)
        return err;
    return FSSpecToPath(fsSpec, path);
}

} // namespace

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
    if (pb->ioDTReqCount < 0 || (pb->ioDTReqCount > 0 && !pb->ioDTBuffer))
        return pb->ioResult = paramErr;
    std::string path;
    if (OSErr err = ItemPathOf(pb, path))
        return pb->ioResult = err;
    const std::string_view text(pb->ioDTBuffer ? pb->ioDTBuffer : "", std::size_t(pb->ioDTReqCount));
    return pb->ioResult = SetItemComment(path, text);
}

OSErr PBDTRemoveCommentSync(DTPBPtr pb)
{
    if (!pb)
        return paramErr;
    std::string path;
    if (OSErr err = ItemPathOf(pb, path))
        return pb->ioResult = err;
    return pb->ioResult = SetItemComment(path, {});
}
