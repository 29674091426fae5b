#pragma once
// Paths of the files and folders that preference records name, as the
// readable preference dump shows them.

#include <QString>

struct FSSpec;
struct tFolderFSSpec;
struct tmyFSSpec;

// The POSIX path of the item (volume, parent id, name); the empty string
// when it cannot be found.
QString DumpPathOfItem(const FSSpec& item);
// The same for the folder of a folder record, taken in item form.
QString DumpPathOfFolder(const tFolderFSSpec& folder);
QString DumpPathOfFolder(const tmyFSSpec& folder);
