#pragma once
// The graphics library's shared operations: walking a category folder (and
// a chroma-key template folder), loading one graphic for display through its
// " cache" file, thumbnails of a category's graphics, making the caches of a
// whole category, and copying a category into the spooler's graphics folder.
//
// Graphic and category names come from layout files and preferences written
// on other stations: a name or category longer than 31 characters, or one
// that is not exactly one path component, names no graphic. Main thread only.

#include "base/CStr255_AC.h"
#include "base/Geometry.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"

class TView;
class TWindow;

// The name (upper-cased) of the next graphic of the folder (volume, the
// folder's own id in the parent-id field) from the one-based catalog
// position `index`, which is set past it; "" (index unchanged) when none
// remains. Graphics are visible files whose type is not 'cach'.
CStr255_AC getFileNameOfNextPictFileInFolder(FSSpec folder, short& index);
// The same for chroma-key template files (type 'tmp2').
CStr255_AC getFileNameOfNextCKFileInFolder(FSSpec folder, short& index);

// A new world (the caller's) with the graphic `name` of `category`, or null.
// With `useCache` the copy fitted into 80% of the screen, from its cache file
// while the graphic's dates match it, otherwise read again and the cache
// rewritten; without it the graphic at full size, no cache touched.
GWorldPtr getGraphicOnOffscreen(CStr255_AC name, CStr255_AC category, bool useCache);

// The size of a graphic read at `resolution` dpi, at 72 dpi.
CRect_AC GraphicSizeAt72Dpi(GWorldPtr graphic, short resolution);

// A new world (the caller's) with the thumbnail of the next graphic of
// `category` from `index`, whose name goes into `name`; null (and "" in
// `name` when no graphic remains) otherwise. A missing thumbnail is made.
GWorldPtr getThumbnailFromFile(TemplatePascalStr<32> category, short& index, CStr255_AC& name);

// Makes the thumbnail and cache of every graphic of `category`. With `warn`
// an existing cache is kept or replaced as the operator answers alert 1057
// (1 replace, 2 keep, any other stops). `arrows` is idled after each step;
// the static text 'name' of `window` shows the graphic. False when stopped.
bool createCacheFileForGraphicsFolder(TemplatePascalStr<32> category, bool warn, TView* arrows, TWindow* window);

// Copies every graphic of `category` into "VORL GRAPHICS FOLDER ƒ"/`category`
// of the spooler folder, each copy carrying its graphic's dates; cache files
// never. With `warn` an existing copy is kept or replaced as the operator
// answers alert 1055. A copy is complete and verified before it replaces the
// old one. False when stopped.
bool copyFolderToSpoolerFolder(TemplatePascalStr<32> category, bool warn, TView* arrows, TWindow* window);
