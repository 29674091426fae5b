#include "framework/Control.h"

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
    ViewStateChanged(ViewChange::hilited);
}

bool TControl::IsActiveControl() const
{
    return IsVisible() && IsEnabledInWindow() && !fDimmed;
}
