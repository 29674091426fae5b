#pragma once
// The chroma-key settings of a new image from a chroma-key template: the
// template that the image's file name names, else the one the preview
// window shows in its chroma-key template mode (mode 6). A template's
// settings lie in the ".ck" file beside it (the template's name followed by
// ".ck", found as template names are: the exact name first, then ignoring
// case): the chroma-key record in its data fork, the colour record and the
// exclusion mask in its resource fork. The image object reaches these
// through the loaders the application gives the sittings layer
// (sittings/CKImagePropertySources.h). Main thread only.

#include "base/CStr255_AC.h"
#include "files/Files.h"

struct tCKImageProperties;
struct myCocoaImageColorAdjustInfo;

// Fills `props` and `colour` from the ".ck" file of the template that
// `fileName` names (unless the advanced preference that makes the edition
// open its standard files is on), else of the template the preview window
// shows in mode 6. A template found by name whose ".ck" cannot be read gives
// false without looking at the preview window. The colour record is read
// when the chroma-key record was, and may fail alone (`colour` then keeps
// what it held). False, with `props` as it was, when nothing was read.
bool loadFromTemplateFileNew(tCKImageProperties* props, myCocoaImageColorAdjustInfo* colour, CStr255_AC fileName);

// In mode 6, copies the exclusion mask of the template the preview window
// shows (from its ".ck" file) into the image file. Always false.
bool loadExclusionMaskDataFromTemplateFileSaveToFS(FSSpec image);
