#pragma once
// The metadata of an image file through Exiv2: the orientation, resolution
// and capture date of the EXIF (or TIFF) tags and the thumbnail stored with
// them. Exiv2's errors are caught: a file Exiv2 cannot read has none.

#include "base/MacTypes.h"

#include <cstddef>
#include <string>
#include <vector>

struct ExifMetadata {
    long orientation { 0 };            // the tag's value as stored; 0 when absent
    double xDpi { 0 };                 // 0 when absent
    double yDpi { 0 };
    std::string dateTimeOriginal;      // "YYYY:MM:DD HH:MM:SS"; empty when absent
    std::vector<UInt8> thumbnail;      // the stored thumbnail (JPEG bytes); empty when absent
};

// False when Exiv2 cannot read the bytes as an image it knows.
bool ReadExifMetadata(const UInt8* data, std::size_t size, ExifMetadata& out);
