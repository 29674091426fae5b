#pragma once
// Mac names and path names. Mac names are MacRoman; disk names are UTF-8. A
// '/' in a Mac name is ':' in the disk name and back, since ':' separates
// the components of Mac path names. A disk name whose Mac form is over 31
// bytes, or that holds characters MacRoman lacks, is shown in FSSpecs by a
// short name: the start of the name, '#', six hex digits of a hash of the
// whole disk name and the extension (at most 31 bytes), for example
// "A very long name for a#3F09A1.jpg". FSMakeFSSpec and the catalog resolve
// short names back to the real item.

#include "base/MacErrors.h"
#include "base/MacTypes.h"

#include <string>
#include <string_view>

struct FSSpec;

inline constexpr std::size_t kMaxShortNameBytes = 31;

// Disk name -> full Mac name ('^' for characters MacRoman lacks; not shortened).
std::string DiskNameToMacName(std::string_view diskName);

// Mac name -> disk name.
std::string MacNameToDiskName(std::string_view macName);

// The name an FSSpec carries for an item of this disk name: its Mac name when
// that fits 31 bytes and loses no character, else the short name.
std::string ShortMacNameOf(std::string_view diskName);

// True when the disk name needs a short name in FSSpecs.
bool NeedsShortName(std::string_view diskName);

// True when a Mac name has the form of a short name ("...#XXXXXX[.ext]").
bool IsShortNameForm(std::string_view macName);

// The item's long name as the catalog gives it (UTF-16, '/' for ':').
void DiskNameToHFSUniStr(std::string_view diskName, HFSUniStr255* out);
// A long name back to a disk name; false when it is empty, holds a NUL or
// is not valid UTF-16.
bool HFSUniStrToDiskName(const UniChar* name, std::size_t length, std::string& diskName);

// Mac path names (MacRoman): the full path name "Volume:dir:name" of an
// item ("Volume:" for a volume's root), and the partial path name
// ":dir:name" of an item below the folder `baseDirID` of its volume. The
// components are the items' short names, so FSMakeFSSpec takes both back.
// fnfErr/dirNFErr as FSSpecToPath (with fnfErr, for an item not yet
// created, the path name is given all the same); paramErr when the item is
// not below the base folder.
OSErr GetFullMacPathName(const FSSpec& fsSpec, std::string& macPath);
OSErr GetPartialMacPathName(const FSSpec& fsSpec, SInt32 baseDirID, std::string& macPath);
