#pragma once
// The desktop's trash (the freedesktop.org trash): an item on the home
// folder's file system goes to the home trash ($XDG_DATA_HOME/Trash), an
// item on another volume to that volume's ".Trash-<uid>" at its root. The
// item lands in "files/" under a free name and "info/<name>.trashinfo"
// records where it came from (Path, URL-encoded) and when (DeletionDate), so
// the desktop's file manager can restore it. The item's sidecar goes along.

#include "base/MacErrors.h"

#include <string>

// Moves the item (file or folder) at an absolute path into the trash and
// gives the path it now has. fnfErr when there is no item, paramErr for a
// path that is not absolute or a volume's root, ioErr (or the errno's code)
// when the trash cannot be made or written. Nothing is copied across file
// systems: an item whose volume has no usable trash stays where it is.
OSErr MoveItemToTrash(const std::string& itemPath, std::string* trashedPath = nullptr);

// The home trash folder ($XDG_DATA_HOME/Trash, not created here).
std::string HomeTrashPath();

// The Path value of a .trashinfo for a path: bytes outside the unreserved
// set and '/' become %XX.
std::string TrashInfoEncodePath(const std::string& path);
