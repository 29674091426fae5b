#pragma once
// Reading only the header of a layout file (a template): its page size, for
// callers that check a template against a printer's page before printing.

#include "files/Files.h"

struct templateInfo;

// Reads the header of the layout file `templateFile` into `info` (page size
// in pixels at 72 dots per inch and in inches). Defined with the layout
// file's object lists (TemplateThumbnails.h): noErr when read (also for a
// file of an invalid version, which leaves `info` alone); -1 for a null
// `info` or a file that ends early; the File Manager's error when the file
// cannot be opened. Files of the oldest format (no signature) are read too.
OSErr ReadObjects(FSSpec templateFile, templateInfo* info);
