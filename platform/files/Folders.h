#pragma once
// Standard folders (the Folder Manager's FindFolder) over the XDG folders:
//   Preferences            -> $XDG_CONFIG_HOME      (~/.config)
//   Application Support    -> $XDG_DATA_HOME        (~/.local/share)
//   Caches                 -> $XDG_CACHE_HOME       (~/.cache)
//   Logs                   -> $XDG_STATE_HOME       (~/.local/state)
//   Documents              -> the XDG documents folder
//   Desktop                -> the XDG desktop folder
//   shared user data       -> $XDG_DATA_HOME/VORL-X Shared
//   ColorSync profiles     -> $XDG_DATA_HOME/color/icc
//   Temporary items        -> $TMPDIR               (/tmp)
// A variable that is unset or not absolute gives the default. Every domain
// and volume gives the user's folder. Names inside these folders stay as the
// application gives them.

#include "base/MacErrors.h"
#include "base/MacTypes.h"

#include <string>

enum : SInt16 {
    kOnSystemDisk = -32768,
    kOnAppropriateDisk = -32767,
    kSystemDomain = -32766,
    kLocalDomain = -32765,
    kNetworkDomain = -32764,
    kUserDomain = -32763,
};

enum : OSType {
    kPreferencesFolderType = MakeOSType("pref"),
    kApplicationSupportFolderType = MakeOSType("asup"),
    kCachedDataFolderType = MakeOSType("cach"),
    kLogsFolderType = MakeOSType("logs"),
    kDocumentsFolderType = MakeOSType("docs"),
    kDesktopFolderType = MakeOSType("desk"),
    kSharedUserDataFolderType = MakeOSType("sdat"),
    kColorSyncProfilesFolderType = MakeOSType("prof"),
    kTemporaryFolderType = MakeOSType("temp"),
};

enum : Boolean {
    kDontCreateFolder = 0,
    kCreateFolder = 1,
};

// The folder's volume and directory id. With createFolder the folder (and
// its missing parents) are made: 0700 for the XDG base folders, 0755 for the
// others. fnfErr when it does not exist and is not to be made; paramErr for
// a folder type this system does not use.
OSErr FindFolder(SInt16 vRefNum, OSType folderType, Boolean createFolder, SInt16* foundVRefNum,
                 SInt32* foundDirID);

// The POSIX path FindFolder answers for a folder type ("" for an unknown type).
std::string StandardFolderPath(OSType folderType);

// The exchange folder: where files that Mac programs kept at the root of the
// disk (replies and files shared with companion programs) live. A setting;
// by default "$XDG_DATA_HOME/VORL-X exchange". Not created here.
std::string ExchangeFolderPath();
void SetExchangeFolderPath(const std::string& path); // "" restores the default
