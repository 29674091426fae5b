#pragma once
// Customer ids in file names and the customers of a sitting folder. A
// sitting folder holds the images of many customers, each named by the
// customer id, an underscore and the rest of the name, and one info file
// (id + ".info") per customer.

#include "base/CStr255_AC.h"
#include "files/Files.h"

// The customer id of a file name: the part before the first "_" (when that
// is not the last character), else before the last "." (when that is not the
// last character), else the whole name.
CStr255_AC getCustomerNameFromFileName(const CStr255_AC& name);
// Upper-cases a to z in place, byte by byte; every other byte stays. Student
// ids are compared after this.
void convertStringToUpper(CStr255_AC& text);

// Order files: names ending in ".i" or ".info" (case as written).
bool isStudentOrderFileName(const CStr255_AC& name);

// The id of the first info file, in catalog order, whose id (its long name
// without ".info") sorts after `current`; empty when none. The folder is
// given by its volume and, as parent id, its own id.
CStr255_AC getNextCustomerFromInfoFileNew(const CStr255_AC& current, const FSSpec& folder);
CStr255_AC getNextCustomerFromInfoFile(const CStr255_AC& current, const FSSpec& folder);
// As getNextCustomerFromInfoFileNew, taking only info files modified later
// than `time` (Mac seconds).
CStr255_AC getNextCustomerFromInfoFileWithModDate(const CStr255_AC& current, const FSSpec& folder,
                                                  unsigned long time);
// The nearest customer before `current`: the id of the first info file met
// from the last catalog entry down whose id (its catalog name, at most 31
// characters, without ".info") sorts before `current`; empty when none.
CStr255_AC getPreviousCustomerFromInfoFile(const CStr255_AC& current, const FSSpec& folder);

// The part of a name before its first "_"; the whole name without one.
CStr255_AC getBaseNameBeforeUnderscore(const CStr255_AC& name);
// The image's order file: its long name + ".info", else its long name + ".i".
// True when either exists; `fileSpec` (the image in, the order file out)
// names the ".info" file when that exists, otherwise the ".i" file (an empty
// name when that name is too long for an FSSpec and no such file exists).
bool doesStudentOrderFileExistNew(FSSpec& fileSpec);
