#pragma once
// Copies by POSIX path for the exports to other applications' folders: one
// file, and a whole folder tree. A copy is written under a temporary name
// beside its destination and renamed into place only when complete, so a
// failed copy never leaves a partial destination behind.

#include <string>

// Copies the regular file `from` to `to` (whose folder must exist), with
// its sidecar (Finder info, resources), replacing a file at `to`. False,
// with the reason in `error`, when it could not be copied.
bool CopyFileAtPath(const std::string& from, const std::string& to, std::string& error);

// Copies the folder `from` with everything in it, at any depth, to the new
// folder `to` (which must not exist; its parent must). Folders, regular
// files and symbolic links are copied; any other kind of item fails the
// copy. On failure what was copied is removed again and `error` tells why.
bool CopyFolderTreeAtPath(const std::string& from, const std::string& to, std::string& error);
