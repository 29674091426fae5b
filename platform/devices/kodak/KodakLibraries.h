#pragma once
// The program's own Kodak libraries: one camera library registered under the
// names of the three camera-family libraries ("KodakDCSPro3SLRCarbonLib",
// "KodakDCSProBackCarbonLib", "KodakDCSPro4SLRCarbonLib") and the sharpening
// library "KPDCSharpenCarbonLib", reached through the Code Fragment Manager
// (system/CodeFragments.h). The camera library's raw-image half develops
// Kodak raw files through LibRaw; its camera half (memory, transfer,
// shutter) answers unimpErr until a camera backend serves it.

#include "system/CodeFragments.h"

#include <string>
#include <utility>
#include <vector>

inline constexpr char kKodakPro3SLRLibraryName[] = "KodakDCSPro3SLRCarbonLib";
inline constexpr char kKodakProBackLibraryName[] = "KodakDCSProBackCarbonLib";
inline constexpr char kKodakPro4SLRLibraryName[] = "KodakDCSPro4SLRCarbonLib";
inline constexpr char kKodakSharpenLibraryName[] = "KPDCSharpenCarbonLib";

// The built-in libraries by name (the Code Fragment Manager registers them
// for the 'pwpc' architecture).
std::vector<std::pair<std::string, CFragSymbolResolver>> KodakCodeFragments();

// The symbol tables themselves (tests build variants of the libraries).
void* KodakCameraLibrarySymbol(const std::string& name);
void* KodakSharpenLibrarySymbol(const std::string& name);

// The profiles the libraries' development relies on, written into the
// ColorSync profiles folder when absent: "DCSRGB.icm" (sRGB),
// "lab8_mft2.icm" (Lab), "DCSPortraitLook.icm" and "DCSProductLook.icm"
// (described "Portrait" and "Product"). A file of one of those names that
// is already there is never replaced. noErr, or the first error.
OSErr EnsureKodakProfiles();
