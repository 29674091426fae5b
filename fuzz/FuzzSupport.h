#pragma once
// Shared set-up of the fuzz targets: a private temporary home (HOME and the
// XDG folders point into it, so nothing reaches the user's own files), the
// application's resources from the source tree, a Qt application where a
// target needs one, and small file helpers.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorlfuzz {

// Creates the temporary home once and points HOME, XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_CACHE_HOME and TMPDIR into it; removed at exit.
// Answers its path.
const std::string& Home();

// Home(), then a QApplication on the offscreen platform.
void EnsureQtApplication();

// Replaces the file at `path` with `size` bytes.
void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size);

void RemoveFile(const std::string& path);

// The source tree's resources folder.
std::string SourceResourcesPath();

} // namespace vorlfuzz
