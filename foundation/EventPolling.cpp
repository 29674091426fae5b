/*
 * Gives long-running loops polling hooks with empty bodies, and switches views on and off so that
 * the enabled state and the dimmed look change together. The other helpers here end in the
 * two-argument EnableControl when they enable, and a null view passes through it untouched.
 */
#include "foundation/EventPolling.h"

#include "framework/Control.h"
#include "framework/Controls.h"
#include "framework/View.h"

#include <cassert>

void myPollEvent()
{
}

void myPollEventOnTicks()
{
}

void myApplicationPollEvent()
{
}

void doApplicationPollEvent()
{
    myApplicationPollEvent();
}

bool EnableControl(TView* view, bool enable)
{
    if (!view)
        return enable;
    view->ViewEnable(enable, false);
    // Only a TControl has a dim state; other views get ViewEnable alone, and that without a
    // redraw.
    if (auto* control = dynamic_cast<TControl*>(view))
        control->DimState(!enable, true);
    return enable;
}

bool EnableButton(TButton* button, bool enable)
{
    return EnableControl(button, enable);
}

bool EnableControl(TView* view, bool enable, bool show)
{
    if (!view)
        return enable;
    view->Show(show, false);
    return EnableControl(view, enable);
}

void EnableSubViews(TView* view, bool enable)
{
    if (!view)
        return;
    // A copy: enabling must not be disturbed by a view that changes the list.
    const std::vector<TView*> subviews = view->GetSubViews();
    for (TView* subview : subviews)
        EnableControl(subview, enable);
}

void EnableText(TView* view, bool enable)
{
    assert(view);
    if (!view)
        return;
    if (enable) {
        EnableControl(view, true);
        return;
    }
    view->ResignTarget(true);
    view->ViewEnable(false, true);
}
