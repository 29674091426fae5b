// Graphics exporters over the registry's encoders, writing through a
// FileReplacement.

#include "imageio/QuickTimeExport.h"

#include "base/MacErrors.h"
#include "files/FileReplacement.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "imageio/ImageEncoding.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

// Carries the settings of one export from the setters to GraphicsExportDoExport, which does all
// the work. OpenADefaultComponent creates the exporter for one format, the setters check and store
// their values, and CloseComponent deletes it. An input world and an output file have to be set
// before the export; the other settings have defaults. The export encodes the world's pixels into
// a FileReplacement and commits it only if encoding succeeded.
struct GraphicsExporter {
    ImageFormat format { ImageFormat::kUnknown };
    OSType fileType { 0 };
    OSType creator { MakeOSType("????") };
    // 24 or 32; 32 makes the export write the alpha channel.
    long depth { 24 };
    CodecQ quality { codecNormalQuality };
    Fixed hRes { Fixed(72) << 16 };
    Fixed vRes { Fixed(72) << 16 };
    // Borrowed, not owned: it has to stay alive until the export is done, and CloseComponent does
    // not dispose of it.
    GWorldPtr world { nullptr };
    FSSpec output {};
    bool outputSet { false };
};

// *ci is cleared before the types are checked, so an unknown type leaves the caller with null and
// not with a stale pointer. The subtype picks the encoder and is also the file type until another
// one is set.
OSErr OpenADefaultComponent(OSType componentType, OSType componentSubType, GraphicsExportComponent* ci)
{
    if (!ci)
        return paramErr;
    *ci = nullptr;
    if (componentType != GraphicsExporterComponentType)
        return invalidComponentID;
    ImageFormat format = ImageFormat::kUnknown;
    if (componentSubType == MakeOSType("TIFF"))
        format = ImageFormat::kTIFF;
    else if (componentSubType == MakeOSType("JPEG"))
        format = ImageFormat::kJPEG;
    else if (componentSubType == MakeOSType("TPIC"))
        format = ImageFormat::kTGA;
    else if (componentSubType == MakeOSType("8BPS"))
        format = ImageFormat::kPSD;
    else if (componentSubType == MakeOSType("PNGf"))
        format = ImageFormat::kPNG;
    else
        return invalidComponentID;
    auto* exporter = new GraphicsExporter;
    exporter->format = format;
    exporter->fileType = componentSubType;
    *ci = exporter;
    return noErr;
}

// A null exporter is accepted, since deleting null does nothing.
OSErr CloseComponent(GraphicsExportComponent ci)
{
    delete ci;
    return noErr;
}

ComponentResult GraphicsExportSetDepth(GraphicsExportComponent ci, long depth)
{
    if (!ci || (depth != 24 && depth != 32))
        return paramErr;
    ci->depth = depth;
    return noErr;
}

ComponentResult GraphicsExportSetCompressionQuality(GraphicsExportComponent ci, CodecQ spatialQuality)
{
    if (!ci || spatialQuality > codecLosslessQuality)
        return paramErr;
    ci->quality = spatialQuality;
    return noErr;
}

ComponentResult GraphicsExportSetResolution(GraphicsExportComponent ci, Fixed horizontalResolution,
    Fixed verticalResolution)
{
    // Both values are 16.16 and have to be positive; a refused call leaves the earlier pair in
    // place.
    if (!ci || horizontalResolution <= 0 || verticalResolution <= 0)
        return paramErr;
    ci->hRes = horizontalResolution;
    ci->vRes = verticalResolution;
    return noErr;
}

ComponentResult GraphicsExportSetOutputFileTypeAndCreator(GraphicsExportComponent ci, OSType fileType,
    OSType fileCreator)
{
    if (!ci)
        return paramErr;
    ci->fileType = fileType;
    ci->creator = fileCreator;
    return noErr;
}

ComponentResult GraphicsExportSetInputGWorld(GraphicsExportComponent ci, GWorldPtr world)
{
    if (!ci || !world)
        return paramErr;
    PixMapHandle pm = GetGWorldPixMap(world);
    // Only 32-bit worlds are accepted, because the encoders step through the rows four bytes a
    // pixel.
    if (!pm || GetPixDepth(pm) != 32)
        return paramErr;
    ci->world = world;
    return noErr;
}

ComponentResult GraphicsExportSetOutputFile(GraphicsExportComponent ci, const FSSpec* theFile)
{
    if (!ci || !theFile)
        return paramErr;
    ci->output = *theFile;
    ci->outputSet = true;
    return noErr;
}

ComponentResult GraphicsExportDoExport(GraphicsExportComponent ci, unsigned long* actualSizeWritten)
{
    // Cleared first, so every failure below reports 0 bytes.
    if (actualSizeWritten)
        *actualSizeWritten = 0;
    if (!ci || !ci->world || !ci->outputSet)
        return paramErr;
    PixMapHandle pm = GetGWorldPixMap(ci->world);
    Rect bounds {};
    GetPixBounds(pm, &bounds);
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top)
        return paramErr;

    FileReplacement file(ci->output, ci->fileType, ci->creator);
    if (file.Status() != noErr)
        return file.Status();
    EncodeRequest request;
    request.format = ci->format;
    request.withAlpha = ci->depth == 32;
    // Scales 0 to 1024 onto libjpeg's 1 to 100: 512 becomes 50, 1024 becomes 100, and 0 is raised
    // to 1.
    request.jpegQuality = std::clamp(int(std::lround(ci->quality * 100.0 / 1024.0)), 1, 100);
    request.xDpi = ci->hRes / 65536.0;
    request.yDpi = ci->vRes / 65536.0;

    // The pixels are locked before their base address is taken, so that it stays valid while the
    // encoder reads. The earlier state is restored before the result is looked at, on success and
    // failure alike.
    const GWorldFlags savedState = GetPixelsState(pm);
    LockPixels(pm);
    EncodeSource source;
    source.base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
    source.rowBytes = static_cast<std::size_t>(GetPixRowBytes(pm));
    source.width = bounds.right - bounds.left;
    source.height = bounds.bottom - bounds.top;
    const OSErr encoded = EncodeImage(source, request, file.fd());
    SetPixelsState(pm, savedState);
    // Passes the encoder's error to the replacement and returns without committing.
    if (encoded != noErr) {
        file.Fail(encoded);
        return encoded;
    }
    struct stat st {};
    // The size is taken from the open descriptor before Commit. If fstat fails the export still
    // succeeds and the reported size stays 0.
    const bool sized = ::fstat(file.fd(), &st) == 0;
    const OSErr committed = file.Commit();
    if (committed != noErr)
        return committed;
    if (actualSizeWritten && sized)
        *actualSizeWritten = static_cast<unsigned long>(st.st_size);
    return noErr;
}
