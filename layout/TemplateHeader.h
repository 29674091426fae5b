#pragma once
// Reading only the header of a layout file (a template): its page size, for
// callers that check a template against a printer's page before printing.

#include "files/Files.h"

struct templateInfo;

// Reads the header of the layout file `templateFile` into `info` (page size
// in pixels at 72 dots per inch and in inches). noErr when read; the File
// Manager's error when the file cannot be opened; paramErr for a file that
// is no current layout file or ends early (`info` is then unchanged).
OSErr ReadObjects(FSSpec templateFile, templateInfo* info);
