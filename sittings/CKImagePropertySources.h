#pragma once
// Where the chroma-key record (resource 5003) of a new image comes from when
// its file has none: the chroma-key template of the sitting, else the
// chroma-key defaults. The defaults are filled here; the template loaders
// read the preview window and live above this layer, which reaches them
// through the loaders the application gives at start-up. Main thread only.

#include "base/CStr255_AC.h"
#include "files/Files.h"

struct tCKImageProperties;
struct myCocoaImageColorAdjustInfo;

// Fills the record from the preferences and the default key:
// offset and zoom from the chroma-key preferences defaultOffset and
// defaultZoom; cropping mode, ratios (as float) and crop position from the
// preview preferences; the colour settings from the chroma-key preferences'
// defaultColorSettings; both junk-mask shape codes 'oval'; the coefficient
// record from the default key when there is one (else left as it is); then
// the process-wide defocus, inward flag, shrink and exclusion shape, which
// reading the default key has refreshed. Every other byte is left as it is.
void loadFromDefault(tCKImageProperties* props);

// Fill `props` and `colour` from the ".ck" file of the template that the
// image named `fileName` belongs to; true when they did.
using CKTemplatePropertiesLoader = bool (*)(tCKImageProperties* props, myCocoaImageColorAdjustInfo* colour,
                                            CStr255_AC fileName);
// Copies the exclusion mask of the sitting's template into the image file.
using CKTemplateExclusionMaskCopier = bool (*)(FSSpec image);
void setCKTemplatePropertyLoaders(CKTemplatePropertiesLoader properties, CKTemplateExclusionMaskCopier exclusionMask);

// Through the loaders given: false, and nothing done, without them.
bool loadCKPropertiesFromSittingTemplate(tCKImageProperties* props, myCocoaImageColorAdjustInfo* colour,
                                         const CStr255_AC& fileName);
void copyExclusionMaskFromSittingTemplate(const FSSpec& image);
