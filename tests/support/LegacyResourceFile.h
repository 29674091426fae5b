#pragma once
// Legacy resource preference files made through the Resource Manager, their
// 'Pref' records given byte by byte, as an earlier version left them.

#include "base/MacTypes.h"

#include <string>
#include <utility>
#include <vector>

namespace vorltest {

// Creates the file at `path` (its folder too) holding the records.
void MakeLegacyFile(const std::string& path, const std::vector<std::pair<short, std::vector<unsigned char>>>& records);

// The bytes of resource ('Pref', id) of the file at `path`; empty when it
// is missing.
std::vector<unsigned char> ReadLegacyRecord(const std::string& path, short id);

// The legacy preference object's ReadPrefs from the file at `path`, and its
// WritePrefs into the (existing) file at `path`, each with the file as the
// current resource file.
void ReadLegacyPreferenceFile(const std::string& path);
void WriteLegacyPreferenceFile(const std::string& path);

} // namespace vorltest
