#pragma once
// Processed-photo markers: beside an image, the folder "ProcessedInfoFolder"
// holds a property list per image (the image's name without its extension,
// then ".plist") recording which packages were written for it. This is the
// reader the folder readers use to take unprocessed images only.

class QString;

// The marker of the image at `path` records package `package` as written
// ("wrotePkg%02i"; an image only in process counts as unprocessed).
bool processedPhotoFileOnly(short package, const QString& path);
