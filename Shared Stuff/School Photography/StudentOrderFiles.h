#pragma once
// The order file beside each image of a school or customer sitting: 50 slots
// of package number and quantity, 200 bytes big-endian, named by the image's
// long name followed by ".i" (an existing one ending in ".info" instead is
// the one read and rewritten). New order files always end in ".i", so that
// they are never taken for customer info files. Files are 'TEXT'/'ZARe',
// made 0644, overwritten in place from the start and never truncated.

#include "Shared Stuff/School Photography/StudentOrder.h"

#include "base/CStr255_AC.h"
#include "files/Files.h"

class TFile;

// The order file's FSSpec: the image's long name + ".info"
// (formStudentOrderFileName) or + ".i" (formStudentOrderFileNameOld). An
// existing file's own FSSpec; fnfErr when it does not exist (the FSSpec then
// names it, when an FSSpec can hold the name); bdNamErr when it does not
// exist and its name is too long for an FSSpec (the FSSpec is unchanged).
OSErr formStudentOrderFileName(FSSpec& fileSpec);
OSErr formStudentOrderFileNameOld(FSSpec& fileSpec);

// doesStudentOrderFileExistNew on a copy: the caller's FSSpec is unchanged.
bool doesStudentOrderFileExist(const FSSpec& imageSpec);

// An opened order file (created 0644 when missing), or null after
// "createStudentOrderFile: Unable to create student order file…" or "Unable
// to Open student/customer order file, error code %d".
TFile* createStudentOrderFile(FSSpec& fileSpec);
// An opened existing order file, or null (after "Write Permissions Error…"
// or "Unable to open student order file…" when the opening itself failed).
TFile* openStudentOrderFile(FSSpec& fileSpec);

// Fills the 50 slots from the image's order file, prefilled first with
// package i + 1 and quantity 0; slots a short file does not hold keep the
// prefill. False when `order` is null or no order file can be opened.
bool readStudentOrderFile(const FSSpec& imageSpec, tStudentOrderStruct* order);
// Writes the 50 slots into the image's order file (its long name + ".i"
// made when it has none), then stamps the order date of the image's
// customer (the upper-cased name's id) in the customer's info file.
// Nothing for a null order. The order is not changed.
void writeStudentOrderFile(const FSSpec& imageSpec, const tStudentOrderStruct* order);
// The image's order file orders more than 0 of one of the defined packages
// (at most 50).
bool doesStudentHaveOrders(const FSSpec& imageSpec);

// "Package Orders" in the folder of `inFolder`'s item, opened: with `fresh`
// a new empty file in place of an old one; otherwise the file (made when
// missing) with its mark at the end for appending. Null on failure.
TFile* createPackageLogFile(const FSSpec& inFolder, bool fresh);
