#pragma once
// The AppleDouble version 2 format of sidecar files ("._<name>"), as Mac OS X
// writes it on foreign volumes: a 26-byte header (magic 0x00051607, version
// 0x00020000, 16 filler bytes, entry count), 12-byte entry descriptors (id,
// offset, length, all big-endian) and the entries' bytes.
//
// Entries this system reads: 9 Finder info (32 bytes; Mac OS X follows them
// with an "ATTR" block of extended attributes inside the same entry), 8 file
// dates, 4 comment, 2 resource fork. Every other entry, the ATTR block and
// the resource fork are kept byte for byte when a sidecar is rewritten.

#include "base/MacErrors.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class AppleDouble {
public:
    static constexpr UInt32 kMagic = 0x00051607;
    static constexpr UInt32 kVersion = 0x00020000;
    static constexpr std::size_t kHeaderSize = 26;
    static constexpr std::size_t kDescriptorSize = 12;

    // Entry ids.
    enum : UInt32 {
        kDataForkID = 1,
        kResourceForkID = 2,
        kRealNameID = 3,
        kCommentID = 4,
        kFileDatesID = 8,
        kFinderInfoID = 9,
    };

    // File dates: signed seconds since 2000-01-01 00:00 UTC.
    static constexpr SInt32 kUnknownDate = SInt32(0x80000000);
    struct FileDates {
        SInt32 creation { kUnknownDate };
        SInt32 modification { kUnknownDate };
        SInt32 backup { kUnknownDate };
        SInt32 access { kUnknownDate };
    };

    AppleDouble();

    // Reads a sidecar image. False (and `out` left as it was) when the bytes
    // are not a well-formed AppleDouble version 2 file: short header, wrong
    // magic or version, descriptors or entries outside the bytes, a duplicate
    // entry id.
    static bool Parse(const unsigned char* bytes, std::size_t size, AppleDouble& out);
    // The file image: the Finder info entry first (so an ATTR block keeps the
    // place Mac OS X expects; its inner offsets move with it), the resource
    // fork last, the other entries in between in their order.
    std::vector<unsigned char> Serialize() const;

    // True when no entry holds anything worth a sidecar (all-zero Finder
    // info without ATTR block, no other entry).
    bool IsEmpty() const;

    // The 32 Finder info bytes (FInfo+FXInfo or DInfo+DXInfo, big-endian);
    // zero when there is no entry. Setting keeps an ATTR block after them.
    void GetFinderInfo(unsigned char out[32]) const;
    void SetFinderInfo(const unsigned char in[32]);
    bool HasAttributeBlock() const;

    // The dates entry; false (and `dates` all unknown) when there is none.
    bool GetFileDates(FileDates& dates) const;
    void SetFileDates(const FileDates& dates);

    // The comment entry's bytes (MacRoman); empty when none. Setting an
    // empty comment removes the entry.
    std::string GetComment() const;
    void SetComment(std::string_view comment);

    // Raw entries by id (the resource fork included); null when absent.
    const std::vector<unsigned char>* GetEntry(UInt32 id) const;
    void SetEntry(UInt32 id, std::vector<unsigned char> bytes);
    void RemoveEntry(UInt32 id);
    std::vector<UInt32> EntryIDs() const; // in file order

private:
    struct Entry {
        UInt32 id { 0 };
        std::vector<unsigned char> bytes;
        UInt32 readOffset { 0 }; // where the entry lay in the file it was read from (0: new)
    };
    Entry* Find(UInt32 id);
    const Entry* Find(UInt32 id) const;

    std::vector<Entry> fEntries;
    unsigned char fFiller[16] {};
};

// A sidecar file on disk. Read: fnfErr when there is none, ioErr when it
// cannot be read or is not well formed. Write: atomically (temporary file
// and rename) with `mode`; an error code when that fails, the old file then
// being untouched.
OSErr ReadAppleDoubleFile(const std::string& sidecarPath, AppleDouble& out);
// One entry (at most `maxBytes` of it) without loading the others: lookups
// of Finder info, dates or comments need not read a large resource fork.
// The header and descriptors are checked as Parse checks them. fnfErr when
// there is no sidecar, ioErr when it is malformed; `present` tells whether
// the entry exists.
OSErr ReadAppleDoubleEntry(const std::string& sidecarPath, UInt32 id, std::vector<unsigned char>& bytes, bool& present,
                           std::size_t maxBytes = std::size_t(-1));
OSErr WriteAppleDoubleFile(const std::string& sidecarPath, const AppleDouble& sidecar, unsigned mode = 0644);
