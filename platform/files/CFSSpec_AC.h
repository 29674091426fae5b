#pragma once
// The framework's FSSpec class: an FSSpec with constructors, the ways
// of specifying it and its path names. It is an FSSpec, so it goes wherever
// one is taken.

#include "Files.h"
#include "base/CStr255_AC.h"

#include <string>

class CFSSpec_AC : public FSSpec {
public:
    // Volume 0, folder 0, empty name.
    CFSSpec_AC();
    CFSSpec_AC(const FSSpec& fsSpec);
    // The trio as it stands (no look-up): the name is cut at 63 bytes.
    CFSSpec_AC(SInt16 vRefNum, SInt32 parID, ConstStr255Param name);
    CFSSpec_AC& operator=(const FSSpec& fsSpec);

    // Takes the FSSpec as it stands (item or folder-id form): noErr when its
    // folder exists (the item need not), else the File Manager's error and
    // this FSSpec unchanged.
    OSErr Specify(const FSSpec& fsSpec);
    // Through FSMakeFSSpec (a name, or a full or partial path name): noErr
    // when the item exists; fnfErr when only its folder does, the FSSpec being
    // filled all the same; another error leaves the FSSpec unchanged.
    OSErr SpecifyWithTrio(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name);

    SInt16 GetVRefNum() const { return vRefNum; }
    SInt32 GetParID() const { return parID; }
    CStr63_AC GetName() const { return CStr63_AC(name); }
    void SetName(ConstStr255Param newName); // cut at 63 bytes; no disk operation

    // The full Mac path name "Volume:folder:name" (GetFullMacPathName; the
    // folder-id form names the folder itself), cut at 255 bytes; given with
    // fnfErr too, for an item not yet created.
    OSErr GetPathName(CStr255_AC& pathName) const;
    // The POSIX path (FSSpecToPath).
    OSErr GetPOSIXPath(std::string& path) const;

    // Volume, parent id and name equal, the name compared exactly.
    bool operator==(const FSSpec& other) const;
};
