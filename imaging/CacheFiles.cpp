/*
 * Keeps prepared offscreen pixels on disk and gives them back only while both source dates still
 * match. Saving turns the world's pixels into a handle, then writes header and pixels through a
 * FileReplacement that is committed only when both writes succeeded. Reading goes through
 * CacheReader, checks the header and leaves the pixels to ReadPixels, which serves both header
 * forms. Failures in saving are thrown, while a cache that cannot be used reads as null. The
 * folder for such files is held by one shared handler, which lives between the create and delete
 * calls.
 */
#include "imaging/CacheFiles.h"

#include "foundation/AppFolders.h"
#include "foundation/FileDeletion.h"
#include "foundation/FolderCreation.h"
#include "imaging/Offscreen.h"
#include "imaging/PixelBuffers.h"

#include "base/CStr255_AC.h"
#include "base/MacException_AC.h"
#include "base/MacMemory.h"
#include "files/FileReplacement.h"
#include "graphics/QDOffscreen.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

TCacheFileHandler* gMyCacheFileHandler = nullptr;

namespace {

// 2 bytes of mark, 4 of stored size, 8 of dates and 4 of width and height; the old header has only
// the last 12.
constexpr std::size_t kHeaderSize = 18;
constexpr std::size_t kOldHeaderSize = 12;

// Writes byte by byte, so the file is the same whatever the machine's byte order: 0x1234 becomes
// 34 12.
void Put16(UInt8* p, UInt32 v)
{
    p[0] = UInt8(v);
    p[1] = UInt8(v >> 8);
}

void Put32(UInt8* p, UInt32 v)
{
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

// The result is signed: the bytes FF FF give -1, which ReadPixels refuses as a width or height.
SInt16 Get16(const UInt8* p)
{
    return static_cast<SInt16>(p[0] | p[1] << 8);
}

UInt32 Get32(const UInt8* p)
{
    // Each byte is widened to unsigned before its shift; a top byte of 0x80 or more would
    // otherwise reach the sign bit of an int.
    return UInt32(p[0]) | UInt32(p[1]) << 8 | UInt32(p[2]) << 16 | UInt32(p[3]) << 24;
}

// A cache file opened for reading, never created.
class CacheReader {
public:
    explicit CacheReader(const FSSpec& cacheFile)
    {
        if (FSSpecToPath(cacheFile, fPath) != noErr)
            return;
        // O_NONBLOCK keeps the open from waiting on a pipe that bears the cache's name; the check
        // below then turns away whatever is not a regular file.
        fFd = ::open(fPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st {};
        if (fFd >= 0 && (::fstat(fFd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fFd);
            fFd = -1;
        }
        fSize = fFd >= 0 ? static_cast<std::size_t>(st.st_size) : 0;
    }
    ~CacheReader()
    {
        if (fFd >= 0)
            ::close(fFd);
    }
    // A copy would close the same descriptor a second time.
    CacheReader(const CacheReader&) = delete;
    CacheReader& operator=(const CacheReader&) = delete;

    bool ok() const { return fFd >= 0; }
    std::size_t size() const { return fSize; }

    // All `count` bytes from `offset`, or false.
    bool Read(std::size_t offset, void* buffer, std::size_t count) const
    {
        auto* p = static_cast<UInt8*>(buffer);
        while (count > 0) {
            // pread may deliver less than asked, so the loop goes on from where it stopped. A
            // return of 0 is the end of the file and counts as failure. The offset is passed with
            // each call, so reads can come in any order.
            const ssize_t n = ::pread(fFd, p, count, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            offset += static_cast<std::size_t>(n);
            count -= static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    std::string fPath;
    int fFd { -1 };
    std::size_t fSize { 0 };
};

// The pixels at `offset` as a new protected world, once the file's length
// agrees with the width and height; null otherwise (nothing is allocated
// for sizes the file cannot hold).
GWorldPtr ReadPixels(const CacheReader& reader, std::size_t offset, SInt16 width, SInt16 height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // Widened before multiplying, since 32767 x 32767 x 4 is 4,294,705,156, too much for a 32-bit
    // int.
    const std::size_t pixelBytes = std::size_t(width) * std::size_t(height) * 4;
    // The length must fit exactly: 100 x 50 pixels after the 18-byte header need a file of 20,018
    // bytes.
    if (reader.size() != offset + pixelBytes)
        return nullptr;
    std::vector<UInt32> pixels(pixelBytes / 4);
    if (!reader.Read(offset, pixels.data(), pixelBytes))
        return nullptr;
    // A Rect is top, left, bottom, right, hence height before width.
    Rect bounds { 0, 0, height, width };
    GWorldPtr world = myNewGWorld(&bounds);
    if (!world)
        return nullptr;
    protectTheGworld(world);
    if (!convertDotSeqBuffer4ChannelsToGworld(pixels.data(), world))
        return myDisposeGWorld(world, false);
    return world;
}

} // namespace

bool SaveOffscreen2CacheFileNew(GWorldPtr world, FSSpec cacheFile, long creationDate, long modificationDate,
    CPoint_AC storedSize)
{
    PixMapHandle pm = world ? GetGWorldPixMap(world) : nullptr;
    if (!pm)
        Throw_AC(paramErr);
    Rect bounds {};
    GetPixBounds(pm, &bounds);
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    if (width <= 0 || height <= 0)
        Throw_AC(paramErr);

    FileReplacement file(cacheFile, MakeOSType("cach"), MakeOSType("ZARe"));
    // Checked before the handle is allocated, so that throwing here leaves nothing to free.
    ThrowIfOSErr_AC(file.Status());
    Handle pixels = NewHandle(static_cast<Size>(std::size_t(width) * height * 4));
    if (!pixels)
        Throw_AC(memFullErr);
    if (!convertGWorldToDotSeqHandle4Channels(world, pixels)) {
        // A Handle is not freed when an exception unwinds, so it is disposed of before each throw
        // that follows its allocation.
        DisposeHandle(pixels);
        Throw_AC(paramErr);
    }
    UInt8 header[kHeaderSize];
    header[0] = 0x43;
    header[1] = 0x43;
    Put16(header + 2, UInt16(storedSize.v));
    Put16(header + 4, UInt16(storedSize.h));
    // Dates are cut to their low 32 bits here and cut the same way when compared on reading.
    Put32(header + 6, UInt32(creationDate));
    Put32(header + 10, UInt32(modificationDate));
    Put16(header + 14, UInt16(width));
    Put16(header + 16, UInt16(height));
    // If the header fails, the pixels are not tried, and Status() below supplies the error to
    // throw.
    const bool written = file.Write(header, sizeof header)
        && file.Write(*pixels, static_cast<std::size_t>(GetHandleSize(pixels)));
    DisposeHandle(pixels);
    ThrowIfOSErr_AC(written ? file.Commit() : file.Status());
    return true;
}

GWorldPtr readOffscreenFromCacheFileNew(FSSpec cacheFile, long creationDate, long modificationDate,
    CPoint_AC& storedSize)
{
    UInt8 header[kHeaderSize];
    {
        CacheReader reader(cacheFile);
        if (!reader.ok())
            return nullptr;
        // Only the mark is read first, so an empty or one-byte file is also deleted as foreign,
        // while one that has the mark but ends within the header is kept.
        if (!reader.Read(0, header, 2) || header[0] != 0x43 || header[1] != 0x43) {
            // Another kind of file has the cache's name: it goes.
            FSpDelete(&cacheFile);
            return nullptr;
        }
        if (!reader.Read(0, header, kHeaderSize))
            return nullptr;
        storedSize.v = Get16(header + 2);
        storedSize.h = Get16(header + 4);
        if (Get32(header + 6) != UInt32(creationDate) || Get32(header + 10) != UInt32(modificationDate))
            return nullptr; // stale: kept until its folder is emptied
        return ReadPixels(reader, kHeaderSize, Get16(header + 14), Get16(header + 16));
    }
}

// With no mark to check, a foreign file cannot be told from a stale one, so nothing is deleted
// here.
GWorldPtr readOffscreenFromCacheFile(FSSpec cacheFile, long creationDate, long modificationDate)
{
    CacheReader reader(cacheFile);
    UInt8 header[kOldHeaderSize];
    if (!reader.ok() || !reader.Read(0, header, sizeof header))
        return nullptr;
    if (Get32(header) != UInt32(creationDate) || Get32(header + 4) != UInt32(modificationDate))
        return nullptr;
    return ReadPixels(reader, kOldHeaderSize, Get16(header + 8), Get16(header + 10));
}

TCacheFileHandler::TCacheFileHandler()
{
    // The unset id stays in place unless createNewFolder fills the spec in; the destructor tests
    // it, so that without a folder no files are deleted.
    fCacheFolder.vRefNum = static_cast<SInt16>(kUnsetDirID);
    fCacheFolder.parID = kUnsetDirID;
    const FSSpec& misc = gMiscellaneousFolder; // folder-id form
    createNewFolder(CStr31_AC("Cache Files Folder \xC4"), misc.vRefNum, misc.parID, &fCacheFolder);
}

TCacheFileHandler::~TCacheFileHandler()
{
    if (fCacheFolder.parID != kUnsetDirID)
        deleteAllFilesInFolder(fCacheFolder);
}

TCacheFileHandler* createCacheFileHandler()
{
    gMyCacheFileHandler = new TCacheFileHandler;
    return gMyCacheFileHandler;
}

void deleteCacheFileHandler()
{
    // Deleting null does nothing, so a call without a handler, or a second call, is harmless.
    delete gMyCacheFileHandler;
    gMyCacheFileHandler = nullptr;
}
