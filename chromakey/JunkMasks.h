#pragma once
// Junk and exclusion masks: lists of shapes drawn over a chroma-key image.
// The junk mask keeps the photograph inside its shapes (rendered black with
// white shapes, then copied into the alpha channel of the picture); the
// exclusion mask takes areas out of keying (rendered white with black
// shapes). Both live in the image file's resource fork as a keyed archive of
// the shape list: 'Pref' 5011 (junk) and 5012 (exclusion). One set can be
// kept as the default for new images under "junkMaskSettings" and
// "exclusionMaskSettings" in the user defaults, each a data value holding
// exactly the resource's bytes.
//
// A shape list is a mutable array of shape entries in the order they were
// drawn; each entry a mutable array of strings: "rectangle" or "oval" with
// the bounding rectangle as a rectangle string ("{{x, y}, {w, h}}", top-left
// origin, y down), or "freeForm" with one rectangle string of zero size per
// polygon vertex (y up from the bottom edge). Any other type draws as an
// oval. Entries that are not mutable arrays, that have fewer than two
// elements, or whose coordinates are not finite are skipped.
//
// Every operation opens the image file, uses it and closes it within the
// call; there is no cache. Main thread only.

#include "files/Files.h"
#include "graphics/QDTypes.h"
#include "system/KeyedArchive.h"

#include <QByteArray>

enum : short {
    kJunkMaskResourceID = 5011,
    kExclusionMaskResourceID = 5012,
};

// The shape list being edited and the shape entry being built by the mask
// editor, which owns their life cycle.
extern ArchivedObject fMasterArray;
extern ArchivedObject fPathArray;

// What a mask's archive may hold: arrays and strings, at most 1 MB, 16
// levels and 100,000 objects. Anything beyond counts as no mask.
KeyedArchiveLimits MaskArchiveLimits();
// The shape list's resource bytes; empty when it cannot be archived.
QByteArray ArchiveMaskShapeList(const ArchivedObject& shapeList);
// Decodes a mask resource; false (no mask) for anything refused, or for a
// root that is not an array.
bool UnarchiveMaskShapeList(const QByteArray& bytes, ArchivedObject& shapeList);

// The shape list of the image's 'Pref' `id`; false when the file cannot be
// opened, has no such resource or it is refused.
bool readMaskShapeList(FSSpec image, short id, ArchivedObject& shapeList);
// Stores the archived list as the image's 'Pref' `id` named `name`,
// replacing what was there; the error opening the file (noErr when written).
OSErr writeMaskShapeList(FSSpec image, short id, const ArchivedObject& shapeList, const char* name);

// Existence of 'Pref' 5011 / 5012 in the file's own resource fork. An
// unopenable file has none.
bool hasExternalMask(FSSpec file);
bool hasExclusionMask(FSSpec file);

// Deletes 'Pref' `id` from the file's resource fork when present.
void removeObjectResource(FSSpec file, short id);

// Copies 'Pref' `id` from `src` into `dst` under the name "mask", replacing
// what `dst` had and giving `dst` a resource fork when it has none. Without
// such a resource in `src`, `dst` stays as it was. Failures are logged.
void copyMaskFromSrcToDstFile(FSSpec src, FSSpec dst, short id);

// Copies the exclusion mask (5012) from `src` into `dst` under the name
// "Exlusion Mask"; without one in `src`, `dst` keeps its own. Returns 1.
short saveCurrentExclusionMaskSettingsFromFileToFile(FSSpec src, FSSpec dst);

// Makes the image's masks the default set (the junk mask only when the
// chroma-key preference readAndSaveJunkMask is on): a mask present is
// stored, a mask absent removes the default. Returns 1.
short saveCurrentImageSettingsToFactoryDefault(FSSpec image);
// Writes the default set into the image (the junk mask only when
// readAndSaveJunkMask is on): a stored default becomes the image's mask
// ("Exclusion mask", "Junk mask"); a missing default removes the image's.
void readFromDefaultAndSaveToImage(FSSpec image);

// A new offscreen of `like`'s port rectangle holding the rendered junk mask
// (black, shapes white), or null when the image has no junk mask, it cannot
// be read or the offscreen cannot be made. The caller disposes of it.
GWorldPtr getNewJunkMaskOffscreen(GWorldPtr like, FSSpec image, float scale);
// Renders the junk mask at `target`'s size into its alpha channel: 255
// inside the shapes, 0 outside, colours kept. Without a junk mask `target`
// is untouched.
void copyJunkMaskToAlphaChannelOffscreen(GWorldPtr target, FSSpec image, float scale);
// Renders the exclusion mask into `target` itself: white, shapes black.
// Without an exclusion mask `target` is untouched.
void copyExclusionMaskToOffscreen(GWorldPtr target, FSSpec image, float scale);

// Painters of one shape entry, with every stored coordinate multiplied by
// `scale` and kept within the 16-bit coordinate range. The shape painters
// draw rectangles and ovals into the current port (erasing them white for
// the junk mask, painting them black for the exclusion mask); the path
// painters fill the closed free-form polygon in `world` (white for the junk
// mask, black for the exclusion mask). A null entry draws nothing.
void drawArrayAsShapeToOffscreen(GWorldPtr world, const ArchivedObject* entry, float scale);
void drawArrayAsPathToOffscreen(GWorldPtr world, const ArchivedObject* entry, float scale);
void drawArrayAsShapeToOffscreenForExclusionMask(GWorldPtr world, const ArchivedObject* entry, float scale);
void drawArrayAsPathToOffscreenForExclusionMask(GWorldPtr world, const ArchivedObject* entry, float scale);
