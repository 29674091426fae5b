/*
 * Paints one flat colour and turns a finished click into a button hit. The swatch never changes by
 * itself: its colour is replaced only through SetColor.
 */
#include "foundation/ColorControl.h"

#include "base/CStr255_AC.h"
#include "framework/ColorPicker.h"
#include "framework/Events.h"
#include "graphics/QuickDraw.h"

void TColorControl::Draw(const CLongRect_AC& area)
{
    TControl::Draw(area);
    const Rect extent = GetExtent().ToRect();
    RGBForeColor(&fColor);
    PaintRect(&extent);
    // The foreground colour outlives this call, so black is put back for whatever is drawn next.
    ForeColor(blackColor);
}

void TColorControl::SetColor(const RGBColor& color)
{
    fColor = color;
    ForceRedraw();
    Update();
}

void TColorControl::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    if (TrackControl(where, event))
        DoEvent(mButtonHit, this, event);
}

bool PickColor(Point where, RGBColor& color)
{
    const CStr255_AC prompt("Pick color");
    RGBColor picked = color;
    if (!GetColor(where, prompt.Data(), &color, &picked))
        return false;
    color = picked;
    return true;
}
