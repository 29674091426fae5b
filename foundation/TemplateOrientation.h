#pragma once
// Templates kept in a landscape and a portrait version: "Card_LANDSCAPE"
// and "Card_PORTRAIT" beside each other (any case, as the operator saved
// them). A page whose image or drop view has one orientation takes the
// version of that orientation when it exists.

#include "files/Files.h"

#include <string>

// Orientations as the image files give them.
inline constexpr short kLandscapeOrientation = 1;
inline constexpr short kPortraitOrientation = 2;

// The name of the `orientation` version of template `name`: for a
// landscape one the name cut before "_PORTRAIT" (when it holds that), then
// "_LANDSCAPE"; for a portrait one the same with the two suffixes
// exchanged. The suffixes are found ignoring case. Empty when the name
// already holds the wanted suffix or the orientation is neither.
std::string TemplateNameForOrientation(const std::string& name, short orientation);

// Points `templateFile` at the `orientation` version of its template when
// that file exists: in the template's own folder (its exact name first,
// then ignoring case) and, with `alsoChromaKeyFolder`, in the current
// chroma-key template sub-folder. false, the FSSpec unchanged, otherwise.
bool FindTemplateForOrientation(FSSpec* templateFile, short orientation, bool alsoChromaKeyFolder);
