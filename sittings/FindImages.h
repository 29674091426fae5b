#pragma once
// Finding images by their number (the number part of a file name, such as
// 123 in Studio_0123.jpg): whether a name carries a number, and the searches
// of a folder, or of a folder and all its sub-folders, that add the files
// carrying it to an input handler's list. Numbers are read as the system's
// decimal conversion reads them (leading zeros ignored). Folders are given in
// folder-id form (volume, the folder's own id). Symbolic links are never
// entered. Main thread only.

#include "base/CStr255_AC.h"
#include "files/Files.h"

class TVORLFileHandler;

// By the base-name type: type 7 reads the digit count of the base-name
// preferences before the extension; otherwise a Pazu-style number of up to
// 5 digits, else everything after the last "_" or the whole run of digits
// before the extension.
bool matchImage(const CStr255_AC& name, long number);
// The `count` characters just before the extension read as the number.
bool specialMatchImage(const CStr255_AC& name, long number, long count);
// The text after the last "_", else at most `maxDigits` digits, before the
// extension (the end of the name when there is none and none is required).
bool matchPazuImageFile(const CStr255_AC& name, long number, short maxDigits, bool extensionRequired);

// Adds every matching file of the folder (or of its sub-folder `subFolder`)
// to the handler's list; true when the folder could be read.
bool findImage(FSSpec folder, const CStr255_AC& subFolder, long number, TVORLFileHandler* handler);
// Adds the first matching file to the current input handler's list; true
// when one was added.
bool findImage(FSSpec folder, const CStr255_AC& subFolder, long number);
// Depth first through the folder and its sub-folders under the global
// progress indicator; stops once the handler holds `maximum` files. 0, or
// -99 when the operator cancelled.
short findFileInAllFolders(FSSpec folder, long number, TVORLFileHandler* handler, short maximum);
// Image `number` and its neighbours, as the select-image window looks for
// them, in one walk of the folder and its sub-folders: the handler ends with
// the same files in the same order as findFileInAllFolders for `number`,
// then, while it holds fewer than `maximum` files, for number - 1,
// number - 2 … number - span, then number + 1 … number + span (at least one
// of each side), one after the other. Image `number` is added as the walk
// finds it, the neighbours after the walk. 0, or -99 when the operator
// cancelled (the neighbours are then not added).
short findFileAndNeighboursInAllFolders(FSSpec folder, long number, short span, TVORLFileHandler* handler,
                                        short maximum);
