#pragma once
// Which file names are image files the system reads, by their extension.

#include "base/CStr255_AC.h"

// True when the name's extension (from its last "."; cut before a blank
// that follows it) upper-cased is ".TIF", ".TIFF", ".JPG", ".JPEG", ".CRW",
// ".CR2", ".NEF" or ".PSD".
bool isValidFileForHere(CStr255_AC name);
