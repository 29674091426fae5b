#pragma once
// Whether the Nikon or the Canon camera is driven through its companion
// capture application rather than the maker's library.

// Input type 17 and either a system of version 10.11 to 10.15 or the helper
// dictionary's key "newNikonCameraHotFolderMode".
bool isNewNikonAppEnabled();
// Input type 18 and the helper dictionary's key "newCanonCameraHotFolderMode".
bool isNewCanonAppEnabled();

// The first 13 characters of the operating-system version string are, in
// any letter case, "Version 10.11" to "Version 10.15".
bool systemVersionIsGreaterOrEqualTo11();
// The helper dictionary ("VORLHelper.plist") exists and has the key, with
// any value.
bool hasNikonCameraHotFolderAttribute();
bool hasCanonCameraHotFolderAttribute();
