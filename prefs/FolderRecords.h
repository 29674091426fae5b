#pragma once
// The folder records (tFolderFSSpec) of the preference groups: their
// factory state and their items in a group's stream.

#include "base/MacTypes.h"

class CStream_AC;
struct tFolderFSSpec;

// A folder never chosen: the whole record cleared, volume and folder -9999,
// the alias id, first switch 0, second switch 1 and the label.
void SetUnsetFolder(tFolderFSSpec& folder, SInt16 aliasID, const char* label);

// The record's items: volume (2), folder (4), the 64 bytes of the name, the
// volume name (string), alias id and the two switches (2 each), the label
// (string) and the 222 reserved bytes. Reading raises paramErr for a value
// that ends early or a string longer than its field; a name field whose
// length byte is over 63 reads as an empty name.
void WriteFolderFSSpec(CStream_AC* stream, const tFolderFSSpec& folder);
void ReadFolderFSSpec(CStream_AC* stream, tFolderFSSpec& folder);
// The same items without the 222 reserved bytes (the spooler's sets do not
// store them); the reserved bytes keep their values.
void ReadFolderFSSpecWithoutTail(CStream_AC* stream, tFolderFSSpec& folder);
