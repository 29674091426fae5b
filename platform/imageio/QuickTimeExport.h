#pragma once
// QuickTime's graphics exporters over the encoders of the codec registry:
// the default exporter of a format ('TIFF', 'JPEG', 'TPIC' TARGA, '8BPS'
// Photoshop, 'PNGf' PNG), its depth, JPEG quality, resolution, output file
// type and creator, the world to export and the file to write. The export
// writes a temporary file beside the target, with type and creator in its
// sidecar, and renames it over the target only once it is whole: a failed
// export leaves no partial file and keeps the old one.

#include "base/MacTypes.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"

struct GraphicsExporter;
using GraphicsExportComponent = GraphicsExporter*;
using ComponentResult = SInt32;
using CodecQ = UInt32;

inline constexpr OSType GraphicsExporterComponentType = MakeOSType("grex");

enum : CodecQ {
    codecMinQuality = 0x000,
    codecLowQuality = 0x100,
    codecNormalQuality = 0x200,
    codecHighQuality = 0x300,
    codecMaxQuality = 0x3FF,
    codecLosslessQuality = 0x400,
};

enum : OSErr {
    invalidComponentID = -3000, // no exporter for that format
};

// The default exporter of a format: noErr, paramErr for a null result,
// invalidComponentID for a type other than GraphicsExporterComponentType or
// a format without an exporter.
OSErr OpenADefaultComponent(OSType componentType, OSType componentSubType, GraphicsExportComponent* ci);
OSErr CloseComponent(GraphicsExportComponent ci);

// 24: colour only; 32: with the world's alpha, for the formats that keep it
// (PNG and Photoshop). Other depths give paramErr.
ComponentResult GraphicsExportSetDepth(GraphicsExportComponent ci, long depth);
// 0 (codecMinQuality) to 1024 (codecLosslessQuality); JPEG writes libjpeg's
// quality round(q x 100 / 1024) (768 gives 75), at least 1. Larger values give
// paramErr.
ComponentResult GraphicsExportSetCompressionQuality(GraphicsExportComponent ci, CodecQ spatialQuality);
// 16.16 dots per inch (72 until set); written where the format has a place
// for it (TIFF tags, JFIF density, pHYs, Photoshop's resolution resource).
ComponentResult GraphicsExportSetResolution(GraphicsExportComponent ci, Fixed horizontalResolution,
    Fixed verticalResolution);
// The Finder type and creator of the file written (the format's type and
// '????' until set).
ComponentResult GraphicsExportSetOutputFileTypeAndCreator(GraphicsExportComponent ci, OSType fileType,
    OSType fileCreator);
// The 32-bit world whose pixels are written, at its port bounds; its pixels
// are locked only during the export.
ComponentResult GraphicsExportSetInputGWorld(GraphicsExportComponent ci, GWorldPtr world);
// The file to write (need not exist; its folder must).
ComponentResult GraphicsExportSetOutputFile(GraphicsExportComponent ci, const FSSpec* theFile);
// Writes the file: noErr and the bytes written (optional), paramErr without
// an input world or output file, memFullErr, or the file system's error
// (dskFulErr for a full disk) with the old file kept.
ComponentResult GraphicsExportDoExport(GraphicsExportComponent ci, unsigned long* actualSizeWritten);
