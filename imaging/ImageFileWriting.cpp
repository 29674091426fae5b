/*
 * Saves offscreen worlds as image files, with the writer chosen by a save-as type number.
 * NewSaveOffscreenToFile settles the name, sends types 5 and 6 to the raw and TIFF writers and the
 * others to writeGWorldToImageFile, which uses a QuickTime exporter or, for type 4, the PICT
 * writer. The raw, TIFF and PICT writers build their bytes in a handle and give it up to
 * WriteAndCommit. Failure comes back either as a result or as an exception from Throw_AC, so code
 * that holds a world or a claimed name has to clean up on both ways out.
 */
#include "imaging/ImageFileWriting.h"

#include "foundation/DateUtilities.h"
#include "foundation/FileCopying.h"
#include "foundation/FileDialogs.h"
#include "imaging/Offscreen.h"
#include "imaging/PictureWriting.h"
#include "imaging/PixelBuffers.h"
#include "imaging/QuickTimeReading.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/OutputPrefs.h"

#include "base/MacException_AC.h"
#include "base/MacMemory.h"
#include "base/MacRoman.h"
#include "files/FileReplacement.h"
#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "imageio/QuickTimeExport.h"
#include "system/Log.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr OSType kCreator = MakeOSType("8BIM");

// The own TIFF writer's header: everything but the six fields filled in per
// file (width, height, rows per strip, byte count and the two resolutions).
constexpr std::size_t kTIFFHeaderSize = 242;
// Built at compile time in big-endian order, as the MM mark announces. Entries start at offset 10
// and take 12 bytes each with the value in the last four, so the value of ImageWidth, the second
// entry, lies at 10 + 12 + 8 = 30. Adding or removing an entry moves everything behind it,
// including the offsets SaveAsTIFFFile fills in.
constexpr std::array<UInt8, kTIFFHeaderSize> kTIFFTemplate = [] {
    std::array<UInt8, kTIFFHeaderSize> h {};
    std::size_t at = 0;
    auto put16 = [&](UInt32 v) {
        h[at++] = UInt8(v >> 8);
        h[at++] = UInt8(v);
    };
    auto put32 = [&](UInt32 v) {
        put16(v >> 16);
        put16(v & 0xFFFF);
    };
    // An entry: tag, type (3 SHORT, 4 LONG, 5 RATIONAL), count, value or
    // offset; a SHORT value sits in the first two bytes of the field.
    auto entry = [&](UInt32 tag, UInt32 type, UInt32 count, UInt32 value) {
        put16(tag);
        put16(type);
        put32(count);
        if (type == 3 && count == 1) {
            put16(value);
            put16(0);
        } else {
            put32(value);
        }
    };
    h[at++] = 'M';
    h[at++] = 'M';
    put16(42);
    put32(8);
    put16(15);
    entry(254, 4, 1, 0);   // NewSubfileType
    entry(256, 3, 1, 0);   // ImageWidth (30)
    entry(257, 3, 1, 0);   // ImageLength (42)
    // Three SHORTs do not fit the four-byte field, so it holds the offset of values stored behind
    // the directory: 206 here, then 212 and 218, six bytes apart.
    entry(258, 3, 3, 206); // BitsPerSample
    entry(259, 3, 1, 1);   // Compression: none
    entry(262, 3, 1, 2);   // PhotometricInterpretation: RGB
    // The pixels follow the header directly, so this offset has to equal kTIFFHeaderSize.
    entry(273, 4, 1, 242); // StripOffsets
    entry(277, 3, 1, 3);   // SamplesPerPixel
    entry(278, 3, 1, 0);   // RowsPerStrip (114)
    entry(279, 4, 1, 0);   // StripByteCounts (126)
    entry(280, 3, 3, 212); // MinSampleValue
    entry(281, 3, 3, 218); // MaxSampleValue
    entry(282, 5, 1, 226); // XResolution
    entry(283, 5, 1, 234); // YResolution
    entry(284, 3, 1, 1);   // PlanarConfiguration: chunky
    entry(296, 3, 1, 2);   // ResolutionUnit: inch
    put32(0);              // no next directory
    for (UInt32 v : { 8, 8, 8, 0, 0, 0, 255, 255, 255 })
        put16(v);
    // The nine SHORTs from 206 end at 224; two more bytes bring the rationals to 226 and 234.
    put16(0); // two bytes free before the rationals
    put32(0); // XResolution (226)
    put32(1);
    put32(0); // YResolution (234)
    put32(1);
    // A header of the wrong length does not compile: a short one comes back all zero and fails the
    // assertion below, and a long one would write past the array, which a constant expression may
    // not do.
    return at == kTIFFHeaderSize ? h : std::array<UInt8, kTIFFHeaderSize> {};
}();
static_assert(kTIFFTemplate[0] == 'M', "the header template fills exactly 242 bytes");

// Big-endian whatever the processor's own order, to match the template.
void Put16(UInt8* p, UInt32 v)
{
    p[0] = UInt8(v >> 8);
    p[1] = UInt8(v);
}

void Put32(UInt8* p, UInt32 v)
{
    Put16(p, v >> 16);
    Put16(p + 2, v & 0xFFFF);
}

// An empty or inverted rectangle is refused as well, so after true both sides are at least 1.
bool WorldSize(GWorldPtr world, int& width, int& height)
{
    PixMapHandle pm = world ? GetGWorldPixMap(world) : nullptr;
    if (!pm)
        return false;
    Rect bounds {};
    GetPixBounds(pm, &bounds);
    width = bounds.right - bounds.left;
    height = bounds.bottom - bounds.top;
    return width > 0 && height > 0;
}

// The world's R, G, B bytes, top row first, in a new handle (null when
// memory runs out).
Handle RGBBytesOf(GWorldPtr world, int width, int height)
{
    // Three bytes per pixel with no padding between rows, multiplied in size_t so that a large
    // world does not overflow an int.
    Handle buffer = NewHandle(static_cast<Size>(std::size_t(width) * height * 3));
    if (!buffer)
        return nullptr;
    if (!convertGWorldToDotSeqHandle(world, buffer)) {
        DisposeHandle(buffer);
        return nullptr;
    }
    return buffer;
}

// Writes, commits, or raises the framework's exception; `buffer` is
// disposed of on every path.
void WriteAndCommit(FileReplacement& file, const void* head, std::size_t headSize, Handle buffer)
{
    // The head is optional, and if writing it fails the buffer is not tried. The handle's own size
    // decides how many bytes follow.
    const bool written = (headSize == 0 || file.Write(head, headSize))
        && file.Write(*buffer, static_cast<std::size_t>(GetHandleSize(buffer)));
    // Disposed of before the status is looked at, because Throw_AC leaves the function.
    DisposeHandle(buffer);
    const OSErr err = written ? file.Commit() : file.Status();
    if (err != noErr)
        Throw_AC(err);
}

std::string LogName(const FSSpec& fileSpec)
{
    return MacRomanToUtf8(GetFullFileName(&fileSpec).Bytes());
}

// The exporter of a save-as type: its format and the depth it is set to (0:
// the exporter's own).
bool ExporterOf(short type, OSType& format, long& depth)
{
    // Types 4, 5 and 6 have writers of their own and are not found here; format stays untouched
    // when the result is false.
    depth = 0;
    switch (type) {
    case 2:
        format = MakeOSType("TIFF");
        return true;
    case 3:
    case 10:
        format = MakeOSType("JPEG");
        return true;
    case 7:
        format = MakeOSType("TPIC");
        depth = 24;
        return true;
    case 8:
        format = MakeOSType("8BPS");
        depth = 32;
        return true;
    case 9:
        format = MakeOSType("PNGf");
        depth = 32;
        return true;
    default:
        return false;
    }
}

// The resolution new files get: the current canvas's (72 while there is none).
short CurrentCanvasDpi()
{
    const tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    return canvas ? canvas->templateInfo.dpi : 72;
}

// Finds a free name with `search` and claims it by creating the (empty) file
// without replacing one, searching again when another writer took the name
// meanwhile. The writer then replaces the claimed file; a failed write
// deletes it.
bool ClaimFreeName(FSSpec& fileSpec, void (*search)(FSSpec*))
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        search(&fileSpec);
        // Another writer can take the name between the search and this call. That shows as
        // dupFNErr and starts a new search, up to 16 tries in all, while a different error ends
        // the attempt at once.
        const OSErr err = FSpCreate(&fileSpec, 0, 0, smSystemScript);
        if (err == noErr)
            return true;
        if (err != dupFNErr) {
            NSLog("no file for a new name (%d)", err);
            return false;
        }
    }
    return false;
}

} // namespace

// The last short is not read: the JPEG quality comes from the output preferences, whatever the
// caller passes.
OSErr writeGWorldToImageFile(GWorldPtr world, const FSSpec* fileSpec, short type, short dpi, short)
{
    if (!IsQuickTimeAvail(nullptr))
        return -1;
    if (!fileSpec)
        return paramErr;
    // The PICT writer can also throw, and that exception passes through; only a false result
    // becomes ioErr.
    if (type == 4)
        return SaveAsPICTFile(CFSSpec_AC(*fileSpec), world, dpi) ? OSErr(noErr) : OSErr(ioErr);
    OSType format = 0;
    long depth = 0;
    if (!ExporterOf(type, format, depth))
        return paramErr;

    GraphicsExportComponent exporter = nullptr;
    OSErr err = OpenADefaultComponent(GraphicsExporterComponentType, format, &exporter);
    if (err != noErr) {
        NSLog("OpenADefaultComponent fails with error code = %d", err);
        return err;
    }
    if (format == MakeOSType("JPEG")) {
        const double quality = getMyOutputPrefs()->jpegImageQuality;
        // The preference is a percentage and the exporter's scale ends at 1024: 75 gives 768, and
        // values outside 0 to 100 are held to the ends.
        const CodecQ q = static_cast<CodecQ>(std::clamp(quality / 100.0 * 1024.0, 0.0, 1024.0));
        if ((err = GraphicsExportSetCompressionQuality(exporter, q)) != noErr)
            NSLog("GraphicsExportSetCompressionQuality fails with error code = %d", err);
    }
    // A setting that fails is logged and the export still runs; from here on the result is that of
    // GraphicsExportDoExport.
    if ((err = GraphicsExportSetOutputFileTypeAndCreator(exporter, format, kCreator)) != noErr)
        NSLog("GraphicsExportSetOutputFileTypeAndCreator fails with error code = %d", err);
    if (depth != 0)
        GraphicsExportSetDepth(exporter, depth);
    // Fixed keeps 16 bits for the fraction: 300 dpi becomes 300 * 65536 = 19660800.
    if ((err = GraphicsExportSetResolution(exporter, Fixed(dpi) << 16, Fixed(dpi) << 16)) != noErr)
        NSLog("GraphicsExportSetResolution fails with error code = %d", err);
    if ((err = GraphicsExportSetInputGWorld(exporter, world)) != noErr)
        NSLog("GraphicsExportSetInputGWorld fails with error code = %d", err);
    if ((err = GraphicsExportSetOutputFile(exporter, fileSpec)) != noErr)
        NSLog("GraphicsExportSetOutputFile fails with error code = %d", err);
    err = GraphicsExportDoExport(exporter, nullptr);
    if (err != noErr)
        NSLog("GraphicsExportDoExport fails with error code = %d", err);
    else
        NSLog("File saved as: [%s]", LogName(*fileSpec).c_str());
    // No return stands between opening the component and this line, so it is closed after a failed
    // export too.
    CloseComponent(exporter);
    return err;
}

OSErr writeGWorldToImageFile(GWorldPtr world, const FSSpec* fileSpec, short type, short dpi)
{
    return writeGWorldToImageFile(world, fileSpec, type, dpi, getMyOutputPrefs()->jpegImageQuality);
}

bool NewSaveOffscreenToFile(short type, GWorldPtr world, CFSSpec_AC& fileSpec, bool replace)
{
    return NewSaveOffscreenToFile(type, world, fileSpec, replace, CurrentCanvasDpi());
}

bool NewSaveOffscreenToFile(short type, GWorldPtr world, CFSSpec_AC& fileSpec, bool replace, short dpi)
{
    // This also refuses type 10, which ExporterOf knows.
    if (type < 2 || type > 9) {
        NSLog("NewSaveOffscreenToFile: save-as type %d is not written", int(type));
        return false;
    }
    // With replace an existing file is replaced only once the new one is
    // whole; without, the new file takes a free name.
    FSSpec existing {};
    // True only when the name is taken and must not be replaced; a free name is used as it stands.
    const bool claimed = !replace && FSMakeFSSpec(fileSpec.vRefNum, fileSpec.parID, fileSpec.name, &existing) == noErr;
    // The name found is written into fileSpec, so the caller learns where the image went.
    if (claimed && !ClaimFreeName(fileSpec, getUniqueNameWithCopyBeforeExtForLongNames))
        return false;
    bool written = false;
    try {
        switch (type) {
        case 5:
            written = SaveAsRawFile(fileSpec, world);
            break;
        case 6:
            written = SaveAsTIFFFile(fileSpec, world, dpi);
            break;
        default:
            written = writeGWorldToImageFile(world, &fileSpec, type, dpi, getMyOutputPrefs()->jpegImageQuality) == noErr;
            break;
        }
    } catch (...) {
        // Only the empty file made by ClaimFreeName is deleted. With replace set claimed is false,
        // so an earlier file of the user's is not removed here.
        if (claimed)
            FSpDelete(&fileSpec);
        throw;
    }
    // The same clean-up for a writer that reports failure by its result instead of an exception.
    if (!written && claimed)
        FSpDelete(&fileSpec);
    return written;
}

bool SaveAsJPEGFile(ConstStr255Param name, GWorldPtr world, FSSpec* fileSpec, bool replace)
{
    if (!fileSpec || !name)
        return false;
    FSSpec target {};
    const OSErr err = FSMakeFSSpec(fileSpec->vRefNum, fileSpec->parID, name, &target);
    // fnfErr is a good answer here: the name is valid and free. With noErr a file of that name
    // exists already.
    if (err != noErr && err != fnfErr)
        return false;
    const bool claimed = err == noErr && !replace;
    if (claimed && !ClaimFreeName(target, [](FSSpec* free) { getUniqueNameFromExisting(free); }))
        return false;
    *fileSpec = target;
    // fileSpec holds the final name by now, so the caller sees it even when this write fails.
    const bool written = writeGWorldToImageFile(world, fileSpec, 3, 72) == noErr;
    if (!written && claimed)
        FSpDelete(fileSpec);
    return written;
}

bool CheckIfJPEGFile(FSSpec* fileSpec)
{
    std::string path;
    if (!fileSpec || FSSpecToPath(*fileSpec, path) != noErr)
        return false;
    // O_NONBLOCK keeps the open from waiting when the path names a pipe that has no writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    UInt8 mark[3] = {};
    const ssize_t n = ::read(fd, mark, sizeof mark);
    ::close(fd);
    // FF D8 is the JPEG start marker and the next FF begins the marker after it. The test of n
    // refuses files under three bytes and failed reads.
    return n == 3 && mark[0] == 0xFF && mark[1] == 0xD8 && mark[2] == 0xFF;
}

bool SaveAsTIFFFile(const CFSSpec_AC& fileSpec, GWorldPtr world, long dpi)
{
    int width = 0, height = 0;
    // The two size fields are SHORTs, which end at 65535.
    if (!WorldSize(world, width, height) || width > 0xFFFF || height > 0xFFFF)
        return false;
    if (dpi < 0)
        dpi = 72;
    std::array<UInt8, kTIFFHeaderSize> header = kTIFFTemplate;
    const UInt32 byteCount = UInt32(width) * UInt32(height) * 3;
    Put16(&header[30], UInt32(width));
    Put16(&header[42], UInt32(height));
    // With as many rows per strip as the image has, a single strip holds all the pixels.
    Put16(&header[114], UInt32(height));
    Put32(&header[126], byteCount);
    // Only the numerators are filled in; the template has 1 as denominator, so 300 dpi is stored
    // as 300/1.
    Put32(&header[226], UInt32(dpi));
    Put32(&header[234], UInt32(dpi));

    // A replacement that cannot be started gives false, while a missing buffer or a failed write
    // throws.
    FileReplacement file(fileSpec, MakeOSType("TIFF"), kCreator);
    if (file.Status() != noErr)
        return false;
    Handle buffer = RGBBytesOf(world, width, height);
    if (!buffer)
        Throw_AC(memFullErr);
    WriteAndCommit(file, header.data(), header.size(), buffer);
    return true;
}

bool SaveAsRawFile(const CFSSpec_AC& fileSpec, GWorldPtr world)
{
    int width = 0, height = 0;
    if (!WorldSize(world, width, height))
        return false;
    FileReplacement file(fileSpec, MakeOSType("RAW "), kCreator);
    if (file.Status() != noErr)
        return false;
    Handle buffer = RGBBytesOf(world, width, height);
    if (!buffer)
        Throw_AC(memFullErr);
    // Nothing goes in front of the pixels, so the file does not record its dimensions: 100 by 50
    // pixels give just 15000 bytes.
    WriteAndCommit(file, nullptr, 0, buffer);
    return true;
}

bool SaveAsPICTFile(const CFSSpec_AC& fileSpec, GWorldPtr world, short dpi)
{
    if (!world)
        return false;
    PicHandle picture = Offscreen2PicHandle(world, dpi);
    // A null picture carries no error code, so dpi decides: 0 or less is reported as a bad
    // parameter, the rest as lack of memory.
    if (!picture)
        Throw_AC(dpi <= 0 ? paramErr : memFullErr);
    FileReplacement file(fileSpec, MakeOSType("PICT"), kCreator);
    if (file.Status() != noErr) {
        // WriteAndCommit, which otherwise disposes of the picture, is not reached on this way out.
        KillPicture(picture);
        return false;
    }
    // A PICT file begins with 512 bytes that are not part of the picture; its data start behind
    // them.
    static const UInt8 kFileHeader[512] = {};
    // A PicHandle is a handle to the picture's bytes, so it can be written and disposed of like a
    // pixel buffer.
    WriteAndCommit(file, kFileHeader, sizeof kFileHeader, reinterpret_cast<Handle>(picture));
    return true;
}

bool saveFileWithQT(FSSpec fileSpec)
{
    FSSpec target = fileSpec;
    if (MySaveFileAs(&target, GetFullFileName(&fileSpec), 0) != noErr)
        return false;
    const short type = getCurrentSaveAsType();
    // For types outside 2 to 9 the source file itself is copied to the target, without being read
    // into a world.
    if (type < 2 || type > 9)
        return doCopyTheFile(&fileSpec, &target, true) == 0;
    GWorldPtr world = getGWorldFromFileSpec(fileSpec);
    if (!world)
        return false;
    CFSSpec_AC output(target);
    bool written = false;
    try {
        // Replace is true, so the name from the dialog is kept and ClaimFreeName is not used.
        written = NewSaveOffscreenToFile(type, world, output, true);
    } catch (...) {
        // The raw, TIFF and PICT writers can throw, and this function owns the world, so it is
        // disposed of before the exception goes on.
        myDisposeGWorld(world, false);
        throw;
    }
    myDisposeGWorld(world, false);
    return written;
}
