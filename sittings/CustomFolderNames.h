#pragma once
// Custom sitting-folder names from the start-sitting preferences: the
// composed name (an optional text, today's date and the location id, joined
// by "_") and the name that `useCustomFolderName` chooses. Names have at
// most 31 characters; longer ones are cut. Main thread only.

#include "base/CStr255_AC.h"

// `text4CustomFolderName` when `useText4FolderName` is set, "_" and today's
// date (MM-DD-YYYY) when `useDate4FolderName` is, "_" and the location id
// ("L0042") when `useLocationID4FolderName` is; no leading "_".
CStr31_AC getCustomFolderName();
// By `useCustomFolderName`: 0 `defaultFolderName`, 1 getCustomFolderName,
// 2 today's date as YYYYMMDD; any other value the empty name.
CStr31_AC getMyNewCustomFolderName();
