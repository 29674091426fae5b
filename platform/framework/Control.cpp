/*
 * Keeps the dimmed and highlighted states of a control, tracks the mouse over it and reads its
 * flags from a view resource. A setter stores the new state first, then asks for a redraw and
 * tells the view, so whoever is told already reads the new value.
 */
#include "framework/Control.h"

#include "framework/EventPump.h"
#include "framework/ViewResources.h"

void TControl::DimState(bool state, bool redraw)
{
    if (state == fDimmed)
        return;
    fDimmed = state;
    if (redraw)
        ForceRedraw();
    NotifyTree(ViewChange::dimmed);
}

void TControl::HiliteState(bool state, bool redraw)
{
    if (state == fHilited)
        return;
    fHilited = state;
    if (redraw)
        ForceRedraw();
    // Only this view is told, while DimState goes through NotifyTree.
    ViewStateChanged(ViewChange::hilited);
}

bool TControl::IsActiveControl() const
{
    return IsVisible() && IsEnabledInWindow() && !fDimmed;
}

bool TControl::TrackControl(const CLongPoint_AC&, TToolboxEvent*)
{
    HiliteState(true, true);
    Update();
    bool inside = true;
    while (StillDown()) {
        const bool now = ContainsMouse(GetMouseLocal());
        if (now != inside) {
            inside = now;
            HiliteState(inside, true);
            Update();
        }
    }
    // Asked once more, since the mouse may have moved between the last pass of the loop and the
    // release.
    inside = ContainsMouse(GetMouseLocal());
    HiliteState(false, true);
    Update();
    return inside;
}

void TControl::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    TrackControl(where, event);
}

void TControl::TrackMouse(TrackPhase phase, CLongPoint_AC&, CLongPoint_AC&, CLongPoint_AC& nextPoint, bool)
{
    // Any phase other than a press or a move inside, the release among them, turns the highlight
    // off.
    const bool on = phase == trackPress || (phase == trackMove && ContainsMouse(nextPoint));
    if (on != IsHilited()) {
        HiliteState(on, true);
        Update();
    }
}

namespace {

void ReadControl(TView& view, CViewFields& fields)
{
    auto& control = static_cast<TControl&>(view);
    bool flag = false;
    if (fields.TakeBool("hilite", flag))
        control.HiliteState(flag, false);
    if (fields.TakeBool("dimmed", flag))
        control.DimState(flag, false);
    if (fields.TakeBool("selected", flag))
        control.SetSelectedFlag(flag);
}

} // namespace

void RegisterControlFieldReader()
{
    RegisterViewFieldReader<TControl>(ReadControl);
}
