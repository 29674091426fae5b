#pragma once
// Reading image files into 32-bit offscreen worlds through QuickTime's
// graphics importers: at full size, reduced by an integer factor or to the
// thumbnail size, as a picture, as a 128-pixel thumbnail picture, or as the
// thumbnail stored in the file; and whether a file is an image we can read.
// Every importer is closed before the function returns; every failure gives
// null.

#include "base/Geometry.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"
#include "imageio/QuickTimeImport.h"

class TFile;

// True when QuickTime answers (Gestalt 'qtim'); stores its version when
// `version` is not null.
bool IsQuickTimeAvail(long* version);
// At start-up, without QuickTime: two beeps and the warning message.
void CheckIfQuickTimeInstalled();

// QuickTime is available and an importer reads the file.
bool isValidQTFile(FSSpec fileSpec);
bool isValidFile(TFile* file);

// Full size through the importer; `dpi` gets the whole part of the
// horizontal resolution; the embedded profile is applied when the ColorSync
// preference says so.
GWorldPtr getGWorldFromFileSpec(FSSpec fileSpec, short& dpi);
// Full size: through a picture when the preference applyEmbeddedProfile is
// off, through the importer when it is on.
GWorldPtr getGWorldFromFileSpec(FSSpec fileSpec);
// The image's size divided by `reduction` (8: the factor that brings the
// image nearest the thumbnail size, at least 1); `fullSize` gets the image's
// own size (h = width, v = height). Picture or importer path as above.
GWorldPtr getGWorldFromFileSpec(FSSpec fileSpec, short reduction, CPoint_AC& fullSize);
// Through a picture of the file, reduced as above but without the thumbnail
// rule; no profile handling.
GWorldPtr getGWorldFromFileSpecWithoutColorsyncProfile(FSSpec fileSpec, short reduction, CPoint_AC& fullSize);
// Full size under the progress indicator ("Loading Image…"), protected.
GWorldPtr ReadFileNew(FSSpec* fileSpec);

// The whole image as a picture ("Not enough memory available to load
// image…" when memory runs out).
PicHandle getPicHandleFromFileSpec(FSSpec fileSpec);
// A 72-dpi picture of the image whose longer side is 128 pixels.
PicHandle getScaledPicHandleFromFileSpec(FSSpec fileSpec);
// The thumbnail stored in the file, as a picture.
PicHandle getTNGWorldFromFileSpec(FSSpec fileSpec);

// With the ColorSync preference applyEmbeddedProfile on: matches the
// world's pixels from the file's embedded profile, when it has one.
void applyEmbeddedProfile(GraphicsImportComponent importer, GWorldPtr world);
