#pragma once
// A folder record set as if the operator had chosen the folder.

#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"

#include "base/CStr255_AC.h"
#include "files/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vorltest {

// Points `folder` at the folder `path` (made when missing) and saves its
// alias under the record's alias id.
inline void ChooseFolder(tFolderFSSpec& folder, const std::string& path)
{
    std::filesystem::create_directories(path);
    FSSpec item {};
    ASSERT_EQ(PathToFSSpec(path, &item), noErr);
    SetItemForm(folder, item);
    SaveFSSpecAsAliasHandle(&folder);
}

} // namespace vorltest
