#pragma once
// What the sitting start shares with the other ways into a sitting: the
// main images folder's place and the low-disk limit.

// Below this many free bytes on the main images folder's volume the
// operator is warned (alert 1058).
inline constexpr unsigned long long kLowDiskSpaceBytes = 100000000ull;

// The main images folder of the preferences is not the folder
// "MAIN IMAGES FOLDER ƒ" beside the application.
bool mainImagesFolderIsNotDefault();
