#pragma once
// Whether the Nikon or the Canon camera is driven through its companion
// capture application rather than the maker's library.

class QString;

// Input type 17 and either a system of version 10.11 to 10.15 or the helper
// dictionary's key "newNikonCameraHotFolderMode".
bool isNewNikonAppEnabled();
// Input type 18 and the helper dictionary's key "newCanonCameraHotFolderMode".
bool isNewCanonAppEnabled();

// Whether the capture application is needed because the camera modules
// cannot load on this system: never here (they load). The comparison it
// makes on the Mac is systemVersionTextIsGreaterOrEqualTo11; the fixed
// version text this platform answers is not compared.
bool systemVersionIsGreaterOrEqualTo11();
// The first 13 characters of `versionText` are, in any letter case,
// "Version 10.11" to "Version 10.15" (logged, and the whole text when true).
bool systemVersionTextIsGreaterOrEqualTo11(const QString& versionText);
// The helper dictionary ("VORLHelper.plist") exists and has the key, with
// any value.
bool hasNikonCameraHotFolderAttribute();
bool hasCanonCameraHotFolderAttribute();
