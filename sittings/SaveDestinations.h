#pragma once
// Where a saved copy of an image goes: a file of a given name in a folder,
// whatever the length of the name. A name that fits an FSSpec is taken as
// it is; a longer one (the full names of long-named files) is kept whole on
// disk through the file layer's long names, and the FSSpec then names that
// file by its short form. Main thread only.

#include "base/CStr255_AC.h"
#include "base/Geometry.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"

struct SaveDestination {
    FSSpec fileSpec {};
    // An empty file made under a long name for the writer to replace; it is
    // removed again when nothing was written into it.
    bool placeholder { false };
};

// Prepares the destination `name` (MacRoman) in the folder (vRefNum,
// dirID). A long name names the existing file of that name, or a new empty
// placeholder when there is none. False when the name cannot be a file name
// there (the folder is missing, or the name is empty).
bool PrepareSaveDestination(short vRefNum, long dirID, const CStr255_AC& name, SaveDestination& out);

// Prepares the destination in the folder (vRefNum, dirID) that bears the
// name of the file `source` as the disk has it, so that a name with
// characters a Mac name lacks (写真.jpg) keeps them and stays apart from
// others that look alike in Mac form. As PrepareSaveDestination otherwise.
bool PrepareSaveDestinationNamedLike(short vRefNum, long dirID, const FSSpec& source, SaveDestination& out);

// Removes a placeholder that the copy or write did not fill.
void DiscardUnfilledPlaceholder(const SaveDestination& destination, bool filled);

// The resampling method of the resize preferences for bringing `image` to
// `size` (h, v): the up-sizing method when the size has more pixels, else
// the down-sizing one.
short ResizeMethodFor(GWorldPtr image, CPoint_AC size);
