#pragma once
// The AppleDouble version 2 format of sidecar files ("._<name>"): a 26-byte
// header (magic 0x00051607, version 0x00020000, 16 filler bytes, entry
// count), 12-byte entry descriptors (id, offset, length, all big-endian) and
// the entries' bytes.
//
// Written in the one layout Mac OS X itself writes, the only one it unpacks
// when a file comes back to a Mac volume (a Finder copy, an archive):
// filler "Mac OS X        ", two entries, the Finder info (9) first at
// offset 0x32 and the resource fork (2) last, running to the end of the
// file. The Finder info entry holds the 32 Finder info bytes and, when the
// item has extended attributes, 2 bytes of padding and an "ATTR" block:
//   'ATTR', debug tag, total size, data start, data length (absolute file
//   offsets), 3 reserved words, flags (16), attribute count (16); then per
//   attribute its value's offset (absolute) and length, flags (16), name
//   length (8) and the name with its NUL, each padded to 4 bytes; then the
//   values.
// The Finder comment is the attribute "com.apple.metadata:kMDItemFinderComment"
// (a binary property list holding one string), as on the Mac; the file dates
// are an attribute of our own, kFileDatesAttribute. A file without resources
// gets the empty resource fork Mac OS X writes, which reads as no fork.
//
// Read: every layout, entries in any order; the comment (4) and dates (8)
// entries of older sidecars are taken into attributes, so the next write
// has the layout above and loses nothing. An ATTR block read from a file is
// written back byte for byte while its attributes are not changed; when they
// are, each attribute's name, flags and value are kept as they were. A block
// whose offsets do not lie inside its entry where it was read cannot be
// followed: it reads as no attributes, takes none, and is written back byte
// for byte at a place where it still cannot be followed (past a gap after
// the descriptors when it would fit the usual place), so that it reads the
// same again; the older entries then stay entries.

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
    static constexpr std::size_t kFinderInfoOffset = 0x32; // header and two descriptors
    static constexpr std::size_t kFinderInfoSize = 32;

    // Entry ids.
    enum : UInt32 {
        kDataForkID = 1,
        kResourceForkID = 2,
        kRealNameID = 3,
        kCommentID = 4,
        kFileDatesID = 8,
        kFinderInfoID = 9,
    };

    // Attribute names. The file dates hold the 16 bytes of a dates entry.
    static constexpr const char* kFinderCommentAttribute = "com.apple.metadata:kMDItemFinderComment";
    static constexpr const char* kFileDatesAttribute = "com.vorl.vorlx.fileDates";
    // Other entries of older sidecars are kept as "<prefix><id>".
    static constexpr const char* kEntryAttributePrefix = "com.vorl.vorlx.appleDoubleEntry.";

    // File dates: signed seconds since 2000-01-01 00:00 UTC.
    static constexpr SInt32 kUnknownDate = SInt32(0x80000000);
    struct FileDates {
        SInt32 creation { kUnknownDate };
        SInt32 modification { kUnknownDate };
        SInt32 backup { kUnknownDate };
        SInt32 access { kUnknownDate };
    };

    struct Attribute {
        std::string name;
        UInt16 flags { 0 };
        std::vector<unsigned char> value;
    };

    AppleDouble() = default;

    // Reads a sidecar image. False (and `out` left as it was) when the bytes
    // are not a well-formed AppleDouble version 2 file: short header, wrong
    // magic or version, descriptors or entries outside the bytes, a duplicate
    // entry id.
    static bool Parse(const unsigned char* bytes, std::size_t size, AppleDouble& out);
    // The file image, in the Mac OS X layout. Entries of an older sidecar
    // that could not be taken into attributes (its ATTR block cannot be
    // followed) are written between the two, so nothing is lost.
    std::vector<unsigned char> Serialize() const;

    // True when nothing is worth a sidecar: all-zero Finder info, no
    // attributes, no resource fork, no other entry.
    bool IsEmpty() const;

    // The 32 Finder info bytes (FInfo+FXInfo or DInfo+DXInfo, big-endian);
    // zero when there is no entry. Setting keeps the ATTR block after them.
    void GetFinderInfo(unsigned char out[32]) const;
    void SetFinderInfo(const unsigned char in[32]);
    bool HasAttributeBlock() const;

    // Extended attributes of the ATTR block, in their order. Setting
    // replaces the value of an attribute of that name (keeping its place and
    // flags) or adds one at the end. False when the sidecar holds Finder
    // info bytes after the first 32 that are not a well-formed ATTR block:
    // they are kept as they are and nothing is added to them.
    std::vector<Attribute> Attributes() const;
    bool GetAttribute(std::string_view name, std::vector<unsigned char>& value) const;
    bool SetAttribute(std::string_view name, std::vector<unsigned char> value);
    bool RemoveAttribute(std::string_view name);

    // The file dates; false (and `dates` all unknown) when there are none.
    bool GetFileDates(FileDates& dates) const;
    bool SetFileDates(const FileDates& dates);

    // The Finder comment, MacRoman (characters MacRoman lacks read as '^');
    // empty when none. Setting an empty comment removes it.
    std::string GetComment() const;
    bool SetComment(std::string_view macRomanComment);

    // Raw entries by id: the Finder info entry (with its ATTR block, its
    // offsets those of the Mac OS X layout unless it cannot be followed;
    // setting it takes older entries into the block), the resource fork, and entries
    // of older sidecars not taken into attributes. Null when absent; an
    // empty resource fork is none.
    const std::vector<unsigned char>* GetEntry(UInt32 id) const;
    void SetEntry(UInt32 id, std::vector<unsigned char> bytes);
    void RemoveEntry(UInt32 id);

    // For lookups that need no resource fork (ReadAppleDoubleMetadata): a
    // sidecar read without it cannot be written.
    bool ResourceForkLoaded() const { return fForkLoaded; }

private:
    struct Entry {
        UInt32 id { 0 };
        std::vector<unsigned char> bytes;
    };
    struct RawEntry {
        UInt32 id { 0 };
        UInt32 offset { 0 };
        std::vector<unsigned char> bytes;
    };
    friend OSErr ReadAppleDoubleMetadata(const std::string& sidecarPath, AppleDouble& out);
    static AppleDouble FromEntries(std::vector<RawEntry> entries, bool forkLoaded);
    void TakeEntriesIntoAttributes();
    bool AttributesWritable() const;
    void WriteAttributes(const std::vector<Attribute>& attributes);
    Entry* Find(UInt32 id);
    const Entry* Find(UInt32 id) const;

    // Finder info entry (32 bytes, then the ATTR block, offsets as written
    // at fFinderInfoAt), resource fork, other entries. fFinderInfoAt is
    // kFinderInfoOffset but for a block that could not be followed where it
    // was read: then that place, at which it still cannot be.
    std::vector<unsigned char> fFinderInfo;
    std::size_t fFinderInfoAt { kFinderInfoOffset };
    std::vector<unsigned char> fResourceFork;
    std::vector<Entry> fOtherEntries;
    bool fForkLoaded { true };
};

// A sidecar file on disk. Read: fnfErr when there is none, ioErr when it
// cannot be read or is not well formed. Write: atomically (temporary file
// and rename) with `mode`; an error code when that fails, the old file then
// being untouched.
OSErr ReadAppleDoubleFile(const std::string& sidecarPath, AppleDouble& out);
// Everything but the resource fork, for lookups of comments and dates that
// need not read a large fork. Errors as ReadAppleDoubleFile.
OSErr ReadAppleDoubleMetadata(const std::string& sidecarPath, AppleDouble& out);
// One entry (at most `maxBytes` of it) without loading the others. The
// header and descriptors are checked as Parse checks them. fnfErr when
// there is no sidecar, ioErr when it is malformed; `present` tells whether
// the entry exists. The resource fork follows GetEntry's rule: an empty
// fork, of no bytes or the blank one of a file without resources, is none.
OSErr ReadAppleDoubleEntry(const std::string& sidecarPath, UInt32 id, std::vector<unsigned char>& bytes, bool& present,
                           std::size_t maxBytes = std::size_t(-1));
OSErr WriteAppleDoubleFile(const std::string& sidecarPath, const AppleDouble& sidecar, unsigned mode = 0644);
