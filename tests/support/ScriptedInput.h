#pragma once
// Drives the tick clock and the mouse of the event manager from a script,
// for tests of press-and-hold and tracking code: every TickCount call and
// every pump of the event manager (Button, StillDown, GetMouse, Delay ...)
// is one tick, and after each the script sets the button and the pointer
// (global coordinates) for the new tick. Restores the real clock and an
// idle mouse when it goes. One at a time.

#include "base/MacTypes.h"

#include <functional>

namespace vorltest {

struct MouseState {
    bool down { false };
    Point where { };
};

class ScriptedInput {
public:
    using Script = std::function<MouseState(UInt32 tick)>;
    explicit ScriptedInput(Script script);
    ~ScriptedInput();
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    // The tick now (does not advance the clock).
    UInt32 Now() const { return fTick; }

    // A script: the button down from tick 0 until `releaseTick` (up from it
    // on), the pointer at `where` and from `moveTick` on at `movedTo`.
    static Script HoldAt(Point where, UInt32 releaseTick, UInt32 moveTick = 0xFFFFFFFF, Point movedTo = Point {});

private:
    void Step();
    static ScriptedInput* sCurrent;
    Script fScript;
    UInt32 fTick { 0 };
};

// A global point from horizontal and vertical coordinates.
inline Point GlobalPoint(int h, int v)
{
    Point p;
    p.h = SInt16(h);
    p.v = SInt16(v);
    return p;
}

} // namespace vorltest
