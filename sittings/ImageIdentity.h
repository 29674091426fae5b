#pragma once
// The identity of a sitting's image for whatever keeps a picture past one
// event (a queued job, an order line, a cell, a slide, the printed list): it
// keeps the image's file, not its place in the list, because printing may
// take images out of the sitting (remove after printing), a delete or an
// added image moves every later image, and a kept place would then name
// another picture. The place is found again by the file when it is used; a
// picture that has left has none. Main thread only.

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
