#pragma once
// Telling Kodak image files by their names.

#include "files/Files.h"

// A Kodak DCS raw file: the name is longer than 3 characters and ends in
// ".dcr", ignoring case.
bool isKodakProImageFile(const FSSpec& file);
// The Kodak raw files of the older camera libraries, which this system does
// not read: false for every file.
bool IsValidKodakFile(const FSSpec& file);
