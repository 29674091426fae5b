#pragma once
// Writing 32-bit offscreen worlds to image files of the save-as types (the
// codes of sittings/OutputPrefs.h): TIFF, JPEG, TARGA, Photoshop and PNG
// through the graphics exporters, PICT at a resolution, a minimal
// uncompressed TIFF and raw R, G, B bytes through our own writers.
//
// Every writer writes a temporary file beside the target, with the file type
// and the creator '8BIM' in its sidecar, and renames it over the target only
// once it is whole: a write that fails leaves no partial file and keeps the
// old one. The exporter path reports a failure by its result; the own
// writers raise the framework's exception (CMacException_AC) for a write
// error and answer false when the file cannot be made at all.

#include "base/MacTypes.h"
#include "files/CFSSpec_AC.h"
#include "graphics/QDTypes.h"

// Type 2 TIFF, 3 and 10 JPEG, 7 TARGA (24-bit), 8 Photoshop and 9 PNG (32-bit,
// with the world's alpha) through the exporter; type 4 through
// SaveAsPICTFile. The JPEG quality always comes from the output preferences
// (the `quality` argument is not used). 0 when written, -1 without QuickTime,
// paramErr for a type it does not write, else the error of the last failing
// step (each step's failure is logged).
OSErr writeGWorldToImageFile(GWorldPtr world, const FSSpec* fileSpec, short type, short dpi, short quality);
OSErr writeGWorldToImageFile(GWorldPtr world, const FSSpec* fileSpec, short type, short dpi);

// Writes the world as `type` at the current canvas's resolution. An existing
// file is replaced once the new one is written (`replace`) or kept, the new
// file taking a unique name ("name copy.ext" ...), which `fileSpec` then
// holds. True when written; false when the exporter failed (the old file
// stays). Types 5 and 6 go through the own writers (their exception passes
// on); any other type writes nothing and answers false.
bool NewSaveOffscreenToFile(short type, GWorldPtr world, CFSSpec_AC& fileSpec, bool replace);
// The same at `dpi`: a page rendered for a canvas carries that canvas's
// resolution, whichever canvas is current.
bool NewSaveOffscreenToFile(short type, GWorldPtr world, CFSSpec_AC& fileSpec, bool replace, short dpi);

// Writes the world as a 72-dpi JPEG named `name` in the folder of `fileSpec`,
// replacing an existing file or taking the next free name; `fileSpec` is the
// file written. The write's result.
bool SaveAsJPEGFile(ConstStr255Param name, GWorldPtr world, FSSpec* fileSpec, bool replace);

// The file's data begin FF D8 FF (a JPEG).
bool CheckIfJPEGFile(FSSpec* fileSpec);

// The own writers (type '8BIM' creator for all three). TIFF: a 242-byte
// big-endian header (a negative dpi writes 72) and the R, G, B bytes, top row
// first; raw: the R, G, B bytes only; PICT: 512 zero bytes and the picture of
// Offscreen2PicHandle. True when written; false for a null world or when the
// file cannot be made; a write error raises the framework's exception.
bool SaveAsTIFFFile(const CFSSpec_AC& fileSpec, GWorldPtr world, long dpi);
bool SaveAsRawFile(const CFSSpec_AC& fileSpec, GWorldPtr world);
bool SaveAsPICTFile(const CFSSpec_AC& fileSpec, GWorldPtr world, short dpi);

// The generic handler's Save As of an image file: the save dialog with its
// format popup; the file is then copied unchanged (item 1) or read and
// written as the chosen save-as type. True when a file was written.
bool saveFileWithQT(FSSpec fileSpec);
