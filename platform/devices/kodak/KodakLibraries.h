#pragma once
// The program's own Kodak libraries: one camera library registered under the
// names of the three camera-family libraries ("KodakDCSPro3SLRCarbonLib",
// "KodakDCSProBackCarbonLib", "KodakDCSPro4SLRCarbonLib") and the sharpening
// library "KPDCSharpenCarbonLib", reached through the Code Fragment Manager
// (system/CodeFragments.h). The camera library's raw-image half develops
// Kodak raw files through LibRaw; its camera half reaches the tethered
// bodies of its family through the camera device layer (devices/
// CameraDevice.h): a simulated camera whose "camera.json" names "family" 1
// (3-series SLR), 2 (back) or 4 (4-series SLR, the default), and every body
// libgphoto2 drives for Kodak's vendor id, which the 4-series library takes.
// The body's memory is the raw pictures (".dcr", any case) under its first
// storage, oldest first; a raw picture added is announced to the event
// callback as event 9 then event 4, on the session's device thread. The
// properties "saveEnable", "memoryFullDelete", "maxMemoryImages" and
// "disableCapture" are kept by the library; "clockTime" sets the body's
// "datetime".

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

// The camera families, as the camera library names them.
inline constexpr int kKodakPro3SLRFamily = 1;
inline constexpr int kKodakProBackFamily = 2;
inline constexpr int kKodakPro4SLRFamily = 4;

// The symbol tables themselves (tests build variants of the libraries): the
// camera library of a family, and the 4-series one.
void* KodakCameraLibrarySymbolOfFamily(int family, const std::string& name);
void* KodakCameraLibrarySymbol(const std::string& name);
void* KodakSharpenLibrarySymbol(const std::string& name);

// The profiles the libraries' development relies on, written into the
// ColorSync profiles folder when absent: "DCSRGB.icm" (sRGB),
// "lab8_mft2.icm" (Lab), "DCSPortraitLook.icm" and "DCSProductLook.icm"
// (described "Portrait" and "Product"). A file of one of those names that
// is already there is never replaced. noErr, or the first error.
OSErr EnsureKodakProfiles();
