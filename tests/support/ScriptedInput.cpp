/*
 * Runs the clock and the mouse from a script: the clock hook and the pump hook both call Step,
 * which advances one tick and injects the script's answer for it.
 */
#include "support/ScriptedInput.h"

#include "base/Ticks.h"
#include "framework/EventPump.h"

namespace vorltest {

ScriptedInput* ScriptedInput::sCurrent = nullptr;

ScriptedInput::ScriptedInput(Script script)
    : fScript(std::move(script))
{
    sCurrent = this;
    const MouseState start = fScript(0);
    InjectMouseState(start.down, start.where);
    // The hook steps before it answers, so the first reading is 1; tick 0 was injected above.
    SetTickClock([] {
        if (!sCurrent)
            return UInt32(0);
        sCurrent->Step();
        return sCurrent->fTick;
    });
    SetPumpObserver([] {
        if (sCurrent)
            sCurrent->Step();
    });
}

ScriptedInput::~ScriptedInput()
{
    SetPumpObserver(nullptr);
    SetTickClock(nullptr);
    sCurrent = nullptr;
    InjectMouseState(false, Point {});
}

void ScriptedInput::Step()
{
    ++fTick;
    const MouseState state = fScript(fTick);
    InjectMouseState(state.down, state.where);
}

ScriptedInput::Script ScriptedInput::HoldAt(Point where, UInt32 releaseTick, UInt32 moveTick, Point movedTo)
{
    // Copies its arguments, as the script outlives this call. With releaseTick 5 the button is
    // down for ticks 0 to 4.
    return [=](UInt32 tick) {
        MouseState state;
        state.down = tick < releaseTick;
        state.where = tick >= moveTick ? movedTo : where;
        return state;
    };
}

} // namespace vorltest
