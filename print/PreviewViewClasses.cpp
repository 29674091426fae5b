/*
 * Paints the backgrounds of the preview windows. The adorners and the button fill with the current
 * foreground colour, and only TAnyBackgroundAdorner sets that colour itself. Registration makes
 * the three classes creatable by name.
 */
#include "print/PreviewViewClasses.h"

#include "sittings/ExternalMonitors.h"

#include "framework/ViewResources.h"
#include "graphics/QuickDraw.h"

namespace {

constexpr short kButtonBand = 5;

void PaintExtent(TView* view)
{
    const Rect r = view->GetExtent().ToRect();
    PaintRect(&r);
}

} // namespace

void TBlackBackgroundAdorner::Draw(TView* view, const CLongRect_AC&)
{
    if (view)
        PaintExtent(view);
}

void TAnyBackgroundAdorner::Draw(TView* view, const CLongRect_AC&)
{
    if (!view)
        return;
    const RGBColor back = ExternalMonitorBackColor();
    RGBForeColor(&back);
    PaintExtent(view);
    // TBlackBackgroundAdorner and TBlackButton set no colour of their own, so a colour left here
    // would show in them.
    ForeColor(blackColor);
}

void TBlackButton::Draw(const CLongRect_AC& area)
{
    Rect band = GetExtent().ToRect();
    // A negative inset grows the rectangle: a 60 by 20 button gets a 70 by 30 band.
    InsetRect(&band, -kButtonBand, -kButtonBand);
    // The band lies round the button, outside the clip of its own extent.
    RgnHandle clip = NewRgn();
    GetClip(clip);
    ClipRect(&band);
    PaintRect(&band);
    TButton::Draw(area);
    // Covers whatever TButton::Draw left inside the band.
    PaintRect(&band);
    SetClip(clip);
    DisposeRgn(clip);
    // The native button draws itself over the band.
    PlaceWidget();
}

void RegisterPreviewViewClasses()
{
    RegisterAdornerClass("TBlackBackgroundAdorner", []() -> TAdorner* { return new TBlackBackgroundAdorner; });
    RegisterAdornerClass("TAnyBackgroundAdorner", []() -> TAdorner* { return new TAnyBackgroundAdorner; });
    RegisterViewClass<TBlackButton>("TBlackButton");
}
