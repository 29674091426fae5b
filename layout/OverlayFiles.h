#pragma once
// The graphics of the file overlays: "VORL GRAPHICS FOLDER ƒ" beside the
// application holds one folder per category, each holding graphic files.
// Here: finding a graphic by name and category, its dates, the reduced
// " cache" file written beside it, and its copy into the spooler's graphics
// folder before a background job.
//
// Graphic and category names come from layout files written on other
// stations: a name that is not exactly one path component is never found,
// and nothing is created, copied or read for it. Main thread only.

#include "base/CStr255_AC.h"
#include "base/Geometry.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"

#include <QString>

inline constexpr char kGraphicsFolderName[] = "VORL GRAPHICS FOLDER \xC4";
inline constexpr char kCutOutFilesCategory[] = "CUT-OUT FILES";

// The graphic `file` names (its name counts; the folder is rebuilt) in the
// graphics folder's category folder: the operator's current category, or
// `category` while a layout editor window ('tmpd', 'dswd') is open or for
// `kind` 1. Categories are matched without regard to case. On success `file`
// names the graphic and the answer is true; otherwise `file` is unchanged.
bool IsExistingOverlayFile(FSSpec* file, TemplatePascalStr<32> category, short kind);

// The file's creation and modification dates (Mac seconds; 0 when it cannot
// be read) and its data length (0 then).
void getCreationAndModDate(FSSpec file, unsigned long& creation, unsigned long& modification, long& length);
// Sets the creation date, then the modification date; the first failure.
OSErr setCreationAndModDateForFile(FSSpec file, unsigned long creation, unsigned long modification);
// The Finder type; '????' when it cannot be read.
OSType getFileTypeFromFSSpec(FSSpec file);

// The cache file of a graphic: beside it, named after its full name
// followed by " cache". A graphic whose cache name would not fit the 63
// characters of a file name gets an empty name: it has no cache.
FSSpec GraphicCacheFileSpec(const FSSpec& graphic);

// Reduces `graphic` (which it disposes) to the largest size of its
// proportions within 80% of the screen the front window mostly lies on
// (1024 x 768 without a window), colours and alpha, writes it into
// `cacheFile` with the graphic's dates and full size, and answers the
// reduced world. Without memory for it the graphic itself is answered and no
// cache is written; nor is one for an empty `cacheFile` name, and a cache
// that cannot be written is logged.
GWorldPtr createCacheFileForOffscreen(GWorldPtr graphic, FSSpec cacheFile, long creation, long modification,
                                      CRect_AC fullSizeRect);

// Copies the graphic into "VORL GRAPHICS FOLDER ƒ"/`category` of the
// spooler folder (the second spooler folder when the canvas being printed
// asks for it), creating the folders; an empty category copies into the
// graphics folder itself. A copy whose dates and length agree with the
// graphic's is kept; otherwise the new copy is written under a temporary
// name, given the graphic's dates and renamed over the old one, so a failed
// copy leaves the old one as it was. Nothing for a graphic not found.
void copyOverlayFileToSpoolerFolder(FSSpec file, TemplatePascalStr<32> category, short kind);
// The copying step of copyOverlayFileToSpoolerFolder for a file already
// found (the group photos copy theirs this way): the same folders and the
// same replacement through a temporary name. With `keepAgreeingCopy` false
// every call writes a fresh copy, whatever the dates.
void copyFileToSpoolerGraphicsFolder(FSSpec file, TemplatePascalStr<32> category, bool keepAgreeingCopy);

// Copies the graphic at the POSIX path `path` for the job export: into the
// processor's graphics folder (its setting key_vorlFolderGraphics, else
// "VORL/Graphics" of the shared "Quintelo" folder), or into "Graphics" of
// the current job folder while gPrintJobMode is set, under the graphic's
// category folder and file name. An existing copy is left as it is; a
// "png" graphic takes its "psd" sibling along when there is one. Failures
// are logged; a copy into the job folder that failed is counted in
// gPrintJobPartsNotWritten.
void doGraphicsFileCopy(const QString& path);

// What only upper layers know, given at start-up (the application's layer
// connections).
//
// The spooler selector of the canvas the current print handler prints (2:
// the second spooler folder); 0 when nothing prints. Without a source the
// first spooler folder is used.
using OverlaySpoolerSelectorSource = short (*)();
void setOverlaySpoolerSelectorSource(OverlaySpoolerSelectorSource source);
// Whether the preview window is reloading its template from its colour-option
// popup (a file overlay then keeps the graphic last picked). Without a
// source: false.
using SpecialColorPopupLoadSource = bool (*)();
void setSpecialColorPopupLoadSource(SpecialColorPopupLoadSource source);
bool isLoadingThroughSpecialColorPopup();
