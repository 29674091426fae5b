#pragma once
// The application bundle: the Resources folder beside the executable (or the
// one a test points at), its Info.plist and its numbered string lists.

#include "base/MacTypes.h"

#include <string>

// Folder of the application's resources. Defaults to "<folder of the
// executable>/Resources"; tests point it at the source tree's resources.
std::string GetBundleResourcesPath();
void SetBundleResourcesPath(const std::string& path);

// The folder the application is installed in (the executable's folder, or
// the one a test sets). Working folders are created beside it.
std::string GetApplicationFolderPath();
void SetApplicationFolderPath(const std::string& path);

// Entry `index` (1-based) of string list `listID` from strings.json, as a
// MacRoman length-prefixed string; a missing list or index gives "".
void GetIndString(Str255 out, short listID, short index);

// A string value of Info.plist ("" when absent), UTF-8.
std::string GetBundleInfoString(const std::string& key);

// Drops cached resources so the next call re-reads the files (tests).
void ResetBundleCaches();

// Changes whenever the resources path is set or the caches are dropped;
// other caches of resource files (alerts, menus, views) compare it to know
// when to read their files again.
unsigned BundleCacheGeneration();
