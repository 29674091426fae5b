#pragma once
// The identity of a sitting's image for prints that wait: a queued job or an
// order line keeps the image's file, not its place in the list, because
// printing may take images out of the sitting (remove after printing) and
// move every later image up. When the print is made the image is found
// again by its file. Main thread only.

#include "files/Files.h"

#include <vector>

// The file of image `number` (1-based) of the current sitting; an empty
// name when there is no such image.
FSSpec ImageFileOf(long number);
// The place (1-based) of the image whose file is `file` in the current
// sitting; 0 when it has left the sitting or `file` names none.
long ImageNumberOf(const FSSpec& file);
inline bool NamesAnImage(const FSSpec& file) { return file.name[0] != 0; }

// The files of images `numbers`; the places of `files` still in the sitting.
std::vector<FSSpec> ImageFilesOf(const std::vector<long>& numbers);
std::vector<long> ImageNumbersOf(const std::vector<FSSpec>& files);
