#pragma once
// The packages a studio sells: the store (prefs/PackageEntries.h, its records,
// lookups and menus) and the validations of a package before it prints,
// which look at the canvases of its items and at the marked images of the
// sitting (printers/CurrentSitting.h).

#include "prefs/PackageEntries.h"

// Validation results besides 1 (valid) and -1 (refused after a message).
inline constexpr short kEmptyPackage = 1001;          // no items: an e-mail or browser package
inline constexpr short kPackageTemplateMissing = 1002;
inline constexpr short kPackageTooFewMarked = 1003;

// doesPackageHaveAllOrMarkedItems kinds.
inline constexpr short kPackageMarkedItems = 22;
inline constexpr short kPackageAllItems = 33;

// Kind 22: an item prints the marked images and an image is marked; kind
// 33: an item prints all images.
bool doesPackageHaveAllOrMarkedItems(short number, short kind);

// ---- Validation ----
// Before a package prints: -1 after a message (no such package, a template
// missing, too few marked images, no image for a current-image item),
// 1001 for an empty package, else 1. An item's canvas that cannot be found
// counts as a missing template.
short validatePackage(short number, short imageNumber);
// For the preview window's package print: the number, emptiness, the
// multiple chroma-key print mode and the templates.
short validatePackageOnly(short number);
// Silent, for web print jobs: 1001 empty, 1002 a template missing, 1003 too
// few marked images, 0 valid.
short validatePackageNumber(short number);
