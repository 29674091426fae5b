/*
 * Copies a pixel's position and color into five number fields, each found by its identifier among
 * this view's subviews.
 */
#include "chromakey/TRGBValuesView.h"

#include "prefs/PanelControls.h"

void TRGBValuesView::SetRGBValues(CPoint_AC where, long red, long green, long blue)
{
    SetPanelNumber(this, MakeOSType("red "), red);
    SetPanelNumber(this, MakeOSType("gree"), green);
    SetPanelNumber(this, MakeOSType("blue"), blue);
    SetPanelNumber(this, MakeOSType("horz"), where.h);
    SetPanelNumber(this, MakeOSType("vert"), where.v);
}
