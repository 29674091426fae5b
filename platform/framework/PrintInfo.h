#pragma once
// The print-info record: what a print job was set up with (printer, paper,
// orientation, resolution, copies). Ours and versioned; it is what the
// program keeps wherever it saves print settings (a settings file, a job
// file's resource fork as 'PRNT' 128).
//
// Bytes, big-endian: version (2, now 1); printer name (2-byte length, UTF-8);
// paper key (2-byte length, ASCII: Qt's page-size key, such as "Letter" or
// "A4"); paper width and height (4 each, hundredths of a point); orientation
// (2: 0 portrait, 1 landscape); resolution across and down (2 each, dots per
// inch); copies (2).

#include "base/MacTypes.h"

#include <cstddef>
#include <string>
#include <vector>

struct TPrintInfo {
    static constexpr UInt16 kVersion = 1;

    std::string printerName;   // empty: no printer (print to a file only)
    std::string paperKey { "Letter" };
    SInt32 paperWidth { 61200 };  // hundredths of a point
    SInt32 paperHeight { 79200 };
    SInt16 orientation { 0 };     // 0 portrait, 1 landscape
    SInt16 resolutionH { 72 };    // dots per inch
    SInt16 resolutionV { 72 };
    SInt16 copies { 1 };

    std::vector<UInt8> ToBytes() const;
    // False (and `info` untouched) for bytes that are not a whole record of
    // a known version with sensible values.
    static bool FromBytes(const void* bytes, std::size_t size, TPrintInfo& info);

    bool operator==(const TPrintInfo&) const = default;
};
