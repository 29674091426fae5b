#pragma once
// The copy of a picture into the sitting folder that never loses it: the
// data goes to a temporary ".<name>.XXXXXX" file in the sitting folder, is
// flushed, compared byte for byte with the source, and only then renamed to
// its name (the Finder info and resources of the source go along). A failure
// at any step leaves the source and every file of the sitting folder as they
// were. Used on the main thread.

#include <functional>
#include <string>

enum class VerifiedCopyResult {
    copied,        // the copy is in place under `diskName`
    failed,        // nothing was made; `error` holds the errno
    sourceChanged, // the source changed while it was copied: try again later
    nameTaken,     // the name exists and may not be replaced
};

// What to do when the name is taken when the copy is renamed into place.
enum class VerifiedCopyClash {
    replace,  // the complete copy replaces the old file
    nextFree, // the copy takes the name `nextName` answers (empty: give up)
    refuse,   // nothing is copied
};

// Copies the file `sourcePath` into `folderPath` as `diskName` (a disk name,
// one path component). With nextFree, `diskName` ends as the name used.
VerifiedCopyResult copyFileVerified(const std::string& sourcePath, const std::string& folderPath, std::string& diskName,
                                    VerifiedCopyClash clash, const std::function<std::string()>& nextName,
                                    int* error = nullptr);
