#pragma once
// Helpers of the file and folder tests: folders and files made directly on
// the disk (as another program would), their FSSpecs in both folder forms,
// and the texts of alerts shown.

#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "files/FinderInfo.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"
#include "system/Bundle.h"
#include "base/MacRoman.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace filetest {

inline std::string MakeFolders(const std::string& path)
{
    for (std::size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0755);
    return path;
}

inline std::string Touch(const std::string& path, mode_t mode = 0644)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd >= 0)
        ::close(fd);
    ::chmod(path.c_str(), mode);
    return path;
}

inline bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

inline mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode;
}

// A fresh folder under the test's root.
// A fresh folder under the test's root, as a real path (no links).
inline std::string Scratch(const std::string& name)
{
    char real[PATH_MAX] = { 0 };
    if (!::realpath(vorltest::TestRoot().c_str(), real))
        return {};
    return MakeFolders(std::string(real) + "/" + name);
}

// The folder at `path` in folder-id form (its name carried along).
inline FSSpec FolderSpec(const std::string& path)
{
    FSSpec fileSpec {};
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(path, &vRefNum, &dirID);
    fileSpec.vRefNum = vRefNum;
    fileSpec.parID = dirID;
    const std::string name = path.substr(path.rfind('/') + 1);
    fileSpec.name[0] = static_cast<unsigned char>(name.size());
    std::memcpy(fileSpec.name + 1, name.data(), name.size());
    return fileSpec;
}

inline FSSpec EmptyName(FSSpec fileSpec)
{
    fileSpec.name[0] = 0;
    return fileSpec;
}

inline SInt32 DirIDOf(const std::string& path)
{
    return FolderSpec(path).parID;
}

// The FSSpec of the item `name` (MacRoman) in the folder at `folderPath`.
inline FSSpec ItemSpec(const std::string& folderPath, const std::string& name)
{
    const FSSpec folder = FolderSpec(folderPath);
    FSSpec fileSpec {};
    fileSpec.vRefNum = folder.vRefNum;
    fileSpec.parID = folder.parID;
    fileSpec.name[0] = static_cast<unsigned char>(name.size());
    std::memcpy(fileSpec.name + 1, name.data(), name.size());
    return fileSpec;
}

// Gives the file `name` of `folder` the Finder type `type`; false when it
// cannot be set.
inline bool SetFinderType(const std::string& folder, const std::string& name, OSType type)
{
    const FSSpec file = ItemSpec(folder, name);
    FInfo info {};
    FSpGetFInfo(&file, &info);
    info.fdType = type;
    return FSpSetFInfo(&file, &info) == noErr;
}

inline std::string Name(const unsigned char* pstr)
{
    return std::string(reinterpret_cast<const char*>(pstr + 1), pstr[0]);
}

// Entry `index` of string list `list` as UTF-8 (what an alert shows).
inline std::string ListText(short list, short index)
{
    Str255 text = { 0 };
    GetIndString(text, list, index);
    return MacRomanToUtf8(Name(text));
}

// The ^0 texts of every alert 1001 (operator message) shown so far.
// The names of a folder's items but the "._" sidecars, sorted.
inline std::vector<std::string> ItemsWithoutSidecars(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("._", 0) != 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::string> Messages(const vorltest::RecordingAlertPresenter& presenter)
{
    std::vector<std::string> texts;
    for (const auto& alert : presenter.Alerts())
        if (alert.alertID == 1001)
            texts.push_back(alert.params[0]);
    return texts;
}

// The number of lines of `text` that hold `needle`.
inline int CountLines(const std::string& text, const std::string& needle)
{
    int count = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (text.substr(start, end - start).find(needle) != std::string::npos)
            ++count;
        start = end + 1;
    }
    return count;
}

} // namespace filetest
