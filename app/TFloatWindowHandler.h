#pragma once
// Remembered frames of the floating tool windows, kept in the user defaults
// so that each floating window reappears where the operator last left it,
// also after a restart. A floating window asks GetFrame4Window for its
// identifier when it is made (an all-zero frame, or no entry: it places
// itself by its own placement choice) and reports its frame with
// SetFrame4Window when it is hidden. Main thread only.
//
// Stored form: one 500-byte block per entry under "floatWindow  00" ..
// "floatWindow  24" (the word, two blanks, the entry number): identifier,
// left, top, right, bottom as 32-bit little-endian integers, then zeros.

#include "base/Geometry.h"
#include "base/MacTypes.h"

#include <QString>

// One remembered frame; the identifier '0000' marks a free entry, an all-zero
// frame means that no frame is remembered.
struct tFloatWindows {
    unsigned long id { 0 };
    CLongRect_AC frame;
};

class TFloatWindowHandler {
public:
    static constexpr int kNumFloatWindows = 25;
    static constexpr long kFloatWindowBlockSize = 500;

    // The initial table ('wind', 'swmd', 'rgbw', 'ddtw', 'cams', 'prpv', then
    // free entries, all frames zero), then the stored frames.
    TFloatWindowHandler();

    // The frame of the first entry with identifier `id`: true and `frame`
    // set, or false with `frame` untouched.
    bool GetFrame4Window(unsigned long id, CLongRect_AC& frame) const;
    // Remembers `frame` in the window's entry, or the first free one; writes
    // the defaults only when something changed. A full table ignores it.
    void SetFrame4Window(unsigned long id, CLongRect_AC frame);
    // Forgets every frame (identifiers kept) and writes the defaults.
    void ResetAllFloatWindowLocations();

    void ReadFloatWindowsFromResource();
    void WriteFloatWindowsToResource();
    static void InitializeFloatWindowToDefault(tFloatWindows* entry);

    const tFloatWindows& GetEntry(int index) const { return fFloatWindows[index]; }

private:
    tFloatWindows fFloatWindows[kNumFloatWindows];
};

// The key of entry `index`: "floatWindow  " and two digits.
QString floatWindowKey(int index);
// Read and write the 25 entries of `table` from and to the user defaults. A
// missing value, or one shorter than 20 bytes, leaves its entry as it was.
void myReadFloatWindowPref(tFloatWindows* table);
void myWriteFloatWindowPref(const tFloatWindows* table, bool synchronize);

// The application's handler: null until the application made it at start-up
// (setFloatWindowHandler; the application owns it).
TFloatWindowHandler* getFloatWindowHandler();
void setFloatWindowHandler(TFloatWindowHandler* handler);
