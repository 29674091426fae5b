#include "framework/IconRadio.h"

#include "framework/Events.h"
#include "graphics/QuickDraw.h"

void TIconRadio::SetState(bool on, bool redraw)
{
    if (on) {
        if (TView* super = GetSuperView())
            for (TView* sibling : super->GetSubViews())
                if (auto* radio = dynamic_cast<TIconRadio*>(sibling); radio && radio != this && radio->fOn)
                    radio->SetState(false, redraw);
    }
    if (fOn == on)
        return;
    fOn = on;
    if (redraw) {
        ForceRedraw();
        Update();
    }
}

void TIconRadio::Draw(const CLongRect_AC& area)
{
    TIcon::Draw(area);
    if (fOn) {
        const Rect r = GetExtent().ToRect();
        InvertRect(&r);
    }
}

void TIconRadio::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    if (!TrackControl(where, event))
        return;
    SetState(true, true);
    DoEvent(mRadioHit, this, event);
}
