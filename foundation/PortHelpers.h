#pragma once
// Small QuickDraw chores on the current port: its rectangle, the black and
// grey pen patterns, waiting for drawing to finish, and shrinking the text
// settings until a one-line text fits a box.

#include "base/CStr255_AC.h"
#include "base/Geometry.h"
#include "foundation/tTextInfo.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDTypes.h"
#include "graphics/QuickDraw.h"

// The current port and device, restored when the scope ends.
class SavedPort {
public:
    SavedPort() { GetGWorld(&fPort, &fDevice); }
    ~SavedPort() { SetGWorld(fPort, fDevice); }
    SavedPort(const SavedPort&) = delete;
    SavedPort& operator=(const SavedPort&) = delete;

private:
    CGrafPtr fPort { nullptr };
    GDHandle fDevice { nullptr };
};

// The current port's colours, restored when the scope ends (while the same
// port is still current).
class SavedColors {
public:
    SavedColors()
    {
        GetForeColor(&fFore);
        GetBackColor(&fBack);
    }
    ~SavedColors()
    {
        RGBForeColor(&fFore);
        RGBBackColor(&fBack);
    }
    SavedColors(const SavedColors&) = delete;
    SavedColors& operator=(const SavedColors&) = delete;

private:
    RGBColor fFore { 0, 0, 0 };
    RGBColor fBack { 0, 0, 0 };
};

// The bounds rectangle of a port or offscreen world.
CRect_AC myGetPortRect(GrafPtr port);

// Set the current pen pattern to QuickDraw's black or grey pattern.
void myBlackPattern();
void myGrayPattern();

// Makes the window's port (its backing port) the current port; null is
// ignored.
void mySetWindowPort(WindowPtr window);

// Returns when QuickDraw reports that pending drawing is finished; handles
// no events meanwhile.
void waitForQDDone();

// Used before drawing a one-line text: when the box is less than two lines
// high and the text is wider than the box, sets the current port's face to
// `style`'s face with condense added and, while the text is still too wide,
// lowers the port's text size one point at a time down to 5. A `size` of 0
// counts as 15. Changes nothing but the current port.
void myMakeTextFit(CRect_AC box, CStr255_AC text, short size, tTextInfo style);
