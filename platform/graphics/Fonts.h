#pragma once
// The font registry: QuickDraw font numbers for the fonts installed here.
//
// 0 is the system font ("Chicago") and 1 the application font ("Geneva",
// drawn as 3 is; the name gives 3 back); the classic numbers keep
// their classic names (2 New York, 3 Geneva, 4 Monaco, 5 Venice, 6 London,
// 7 Athens, 8 San Francisco, 9 Toronto, 11 Cairo, 12 Los Angeles, 20 Times,
// 21 Helvetica, 22 Courier, 23 Symbol, 24 Taliesin), each drawn with an
// installed family (the family of that name when installed, else a
// metric-compatible or similar one such as Liberation or DejaVu). Every other
// family gets a number from 1024 up the first time it is asked for, kept in
// "$XDG_DATA_HOME/VORL-X/fonts.json" (written atomically), so numbers stored
// in layout files find their font again after a restart. A number whose
// family is no longer installed keeps its name; its text is drawn with Qt's
// substitute.
//
// Looking up installed families needs the Qt application object; without one
// only the classic names and the stored numbers are known.

#include "graphics/QDTypes.h"

#include <string>
#include <vector>

enum : SInt16 {
    systemFont = 0,
    applFont = 1,
    kFontIDNewYork = 2,
    kFontIDGeneva = 3,
    kFontIDMonaco = 4,
    kFontIDVenice = 5,
    kFontIDLondon = 6,
    kFontIDAthens = 7,
    kFontIDSanFrancisco = 8,
    kFontIDToronto = 9,
    kFontIDCairo = 11,
    kFontIDLosAngeles = 12,
    kFontIDTimes = 20,
    kFontIDHelvetica = 21,
    kFontIDCourier = 22,
    kFontIDSymbol = 23,
    kFontIDTaliesin = 24,
};

// The number of a font name (MacRoman, compared without regard to case):
// a classic name, a stored name or an installed family (which is then given
// a number). 0 when no such font exists.
void GetFNum(ConstStr255Param name, short* familyID);
// The name of a font number (MacRoman); empty for an unknown number.
void GetFontName(short familyID, Str255 name);

// The installed family that draws a font number (UTF-8, for Qt); the system
// font's family for an unknown number.
std::string QDFontFamilyForNumber(short familyID);
// The installed families, sorted, each with its number (assigned where new).
struct QDFontEntry {
    short number { 0 };
    std::string family; // UTF-8
};
std::vector<QDFontEntry> QDInstalledFonts();

// For tests: forgets the registry in memory, so that the next call reads the
// stored file again as a new process would.
void QDResetFontRegistryForTesting();
