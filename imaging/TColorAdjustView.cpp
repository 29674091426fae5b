/*
 * Drives a set of colour sliders and passes their values to a redraw. Sliders are read into
 * fColorSettings only in CalculateNewValues, which the apply and reset buttons call, and slider
 * moves too in the entertainment mode. The image getters here return null, so a derived view has
 * to supply an image before anything is calculated.
 */
#include "imaging/TColorAdjustView.h"

#include "prefs/AppMode.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/PanelControls.h"

#include "framework/Controls.h"

namespace {

constexpr short kApplyingProgressWindowID = 9007;
// The entertainment mode applies every slider move at once.
constexpr short kEntertainmentMode = 4;

} // namespace

void TColorAdjustView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    for (IDType id : kColorSliderIDs)
        if (auto* slider = dynamic_cast<TRangeControl*>(FindSubView(id))) {
            slider->SetMaximum(kColorSliderMaximum, true);
            slider->SetMinimum(kColorSliderMinimum, true);
        }
}

GWorldPtr TColorAdjustView::GetOffscreenAndColorSettings(myImageColorAdjustInfo*) { return nullptr; }

GWorldPtr TColorAdjustView::GetOriginalImage() { return nullptr; }

void TColorAdjustView::StartColorAdjustSession()
{
    GetOffscreenAndColorSettings(&fColorSettings);
    ShowColorSliders(this, fColorSettings);
}

void TColorAdjustView::ResetAllScrollbars()
{
    fColorSettings = myImageColorAdjustInfo {};
    ShowColorSliders(this, fColorSettings);
}

void TColorAdjustView::CalculateNewValues(bool showProgress)
{
    // Asks only whether there is an image; the settings go into a scratch record so that
    // fColorSettings is not overwritten. This comes before Start, so the early return leaves no
    // progress window open.
    myImageColorAdjustInfo scratch {};
    if (!GetOffscreenAndColorSettings(&scratch))
        return;
    if (showProgress && gProgressIndicator)
        gProgressIndicator->Start(-1, kApplyingProgressWindowID, CStr255_AC("Applying Color Settings"), 0);
    // Must precede the redraw, so that DrawWithNewSettings finds the current slider values in
    // fColorSettings.
    ReadColorSliders(this, fColorSettings);
    DrawWithNewSettings();
    if (showProgress && gProgressIndicator)
        gProgressIndicator->Stop();
}

void TColorAdjustView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mSliderHit) {
        ShowSliderValueBeside(source);
        if (getAppMode() == kEntertainmentMode)
            CalculateNewValues(false);
        return;
    }
    if (IsEventFrom(source, kColorResetButtonID)) {
        // The sliders are zeroed first because CalculateNewValues reads them again; otherwise the
        // old values would come back.
        ResetAllScrollbars();
        ResetValuesForOffscreen();
        CalculateNewValues(true);
        return;
    }
    // Unlike a reset, an apply hit also goes on to TView::DoEvent.
    if (IsEventFrom(source, kColorApplyButtonID))
        CalculateNewValues(true);
    TView::DoEvent(eventNumber, source, event);
}
