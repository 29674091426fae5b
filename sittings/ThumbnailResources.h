#pragma once
// Thumbnail pictures kept in image files. An image file can carry a small
// picture of itself in its resource fork (a file preview: 'PICT' announced
// by 'pnot' 0), made here from the whole image the first time one is asked
// for with `create` set, and read from the file afterwards; or a thumbnail
// inside the image data, written by the camera or the saving program. Every
// call opens and closes the file itself; type and creator survive every
// write. Main thread only.

#include "files/Files.h"
#include "graphics/QDTypes.h"

class TFile;

// The file's preview picture, as an ordinary handle the caller owns, or
// null. A stored picture at most 127 pixels wide and high is replaced by a
// new one under the same id. With `create`, a file without a usable preview
// (no 'pnot' 0, one shorter than 12 bytes, or one naming a missing picture)
// gets one: its resource fork is created when needed and the new picture
// is returned. Without `create` nothing is written.
PicHandle GetThumbnailResourceFromFile(const FSSpec& file, bool create);

// True when the file's resource fork holds a usable preview record
// ('pnot' 0 of at least 12 bytes); the file is only read.
bool hasThumbNail(TFile* file);

// GetThumbnailResourceFromFile with `create` set, the picture not handed
// back; true exactly when a new preview was added to the file (false when
// a stored one was kept or replaced, or no picture could be made).
bool createThumbnailResourceForFile(const FSSpec& file);

// The thumbnail stored inside the image data, as a picture the caller owns,
// or null when the file has none.
PicHandle GetThumbnailFromFile(const FSSpec& file);
