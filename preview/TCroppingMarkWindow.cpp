// The cropping-mark dialog and its colour swatch.

#include "preview/TCroppingMarkWindow.h"

#include "foundation/Fields.h"
#include "prefs/PreviewPrefs.h"

#include "framework/ColorPicker.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "graphics/QuickDraw.h"

namespace {

// Both limits fit the single decimal of kRatioFormat: 0.1 is the smallest positive value it can
// show, and zero lies below the range.
constexpr double kMinimumRatio = 0.1;
constexpr double kMaximumRatio = 9999.9;
const char* const kRatioFormat = "####.#";

// One row ties a mode to its radio. SetCroppingChoice reads the table from mode to radio and
// GetChosenCroppingMode from radio to mode, so both columns must stay free of duplicates: the
// first match wins.
struct CroppingChoice {
    short mode;
    IDType radio;
};
// The radios of 'prim' and the cropping modes they stand for.
constexpr CroppingChoice kCroppingChoices[] = {
    { 2, MakeOSType("8x10") },
    { 1, MakeOSType("off ") },
    { 6, MakeOSType("othr") },
    { 4, MakeOSType("5x7 ") },
};
constexpr IDType kOtherRatio = MakeOSType("othr");
constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr IDType kCancelButton = MakeOSType("canc");

} // namespace

// ---- The colour picker ------------------------------------------------------------

// Asks the colour picker with "Pick color", starting at `color`; true with
// the new colour in `color` when the operator confirmed one.
bool PickCropMarkColor(RGBColor& color)
{
    return PickColor(Point { -1, -1 }, color);
}

// ---- TCroppingMarkWindow -----------------------------------------------------------

TCroppingMarkWindow::TCroppingMarkWindow()
    : TWindow(WindowKind::modal)
{
}

void TCroppingMarkWindow::DoPostCreate(TDocument* itsDocument)
{
    // The base class goes first; the subviews are looked up afterwards, and a ratio field that is
    // not found is passed over.
    TWindow::DoPostCreate(itsDocument);
    for (IDType id : { MakeOSType("rat1"), MakeOSType("rat2") }) {
        if (auto* field = dynamic_cast<TFloatText*>(FindSubView(id))) {
            field->SetFormat(CStr255_AC(kRatioFormat), false);
            field->SetMin(kMinimumRatio, false);
            field->SetMax(kMaximumRatio, false);
        }
    }
    // Going through the setter keeps fCropMarkColor and the swatch equal from the start.
    SetCropMarkColor(getMyPreviewPrefs()->cropFrameColor);
}

void TCroppingMarkWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
    // The buttons dismiss the window only while it is posing; otherwise the hit falls through to
    // TWindow::DoEvent at the end.
    if (eventNumber == mButtonHit && (id == kOKButton || id == kCancelButton) && IsPosing()) {
        Dismiss(id);
        return;
    }
    if (id == MakeOSType("clor") && eventNumber == mButtonHit) {
        // The picker works on a copy, so fCropMarkColor changes only after a confirmed choice.
        RGBColor color = fCropMarkColor;
        if (PickCropMarkColor(color))
            SetCropMarkColor(color);
    } else if (eventNumber == mRadioHit) {
        ShowRatioGroup();
    }
    // Colour and radio hits also reach the base class; the dismissing buttons are the one case
    // that returns early.
    TWindow::DoEvent(eventNumber, source, event);
}

void TCroppingMarkWindow::Draw(const CLongRect_AC& area)
{
    TWindow::Draw(area);
}

void TCroppingMarkWindow::SetCropMarkColor(const RGBColor& color)
{
    // The colour is kept even when the swatch is not found, so GetCropMarkColor does not depend on
    // the view.
    fCropMarkColor = color;
    if (auto* swatch = dynamic_cast<TColorControl*>(FindSubView(MakeOSType("clor"))))
        swatch->SetColor(color);
}

void TCroppingMarkWindow::SetCroppingChoice(short croppingMode)
{
    for (const CroppingChoice& choice : kCroppingChoices) {
        if (choice.mode != croppingMode)
            continue;
        if (auto* radio = dynamic_cast<TRadio*>(FindSubView(choice.radio)))
            radio->SetState(true, true);
        // The group is updated here directly, without waiting for an mRadioHit to arrive in
        // DoEvent.
        ShowRatioGroup();
        return;
    }
}

short TCroppingMarkWindow::GetChosenCroppingMode() const
{
    auto* cluster = dynamic_cast<TCluster*>(FindSubView(MakeOSType("prim")));
    const IDType chosen = cluster ? cluster->GetClusterValue() : kNoIdentifier;
    for (const CroppingChoice& choice : kCroppingChoices)
        if (choice.radio == chosen)
            return choice.mode;
    return -1;
}

void TCroppingMarkWindow::SetRatios(double hRatio, double vRatio)
{
    if (auto* field = dynamic_cast<TFloatText*>(FindSubView(MakeOSType("rat1"))))
        field->SetValue(hRatio, false);
    if (auto* field = dynamic_cast<TFloatText*>(FindSubView(MakeOSType("rat2"))))
        field->SetValue(vRatio, false);
}

// A field that is not found leaves its argument untouched, so callers should initialise both
// values before the call.
void TCroppingMarkWindow::GetRatios(double& hRatio, double& vRatio) const
{
    if (auto* field = dynamic_cast<TFloatText*>(FindSubView(MakeOSType("rat1"))))
        field->GetValue(hRatio);
    if (auto* field = dynamic_cast<TFloatText*>(FindSubView(MakeOSType("rat2"))))
        field->GetValue(vRatio);
}

void TCroppingMarkWindow::SetCropWhere(short cropWhere)
{
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(MakeOSType("crwh"))))
        popup->SetCurrentItem(cropWhere, true);
}

short TCroppingMarkWindow::GetCropWhere() const
{
    auto* popup = dynamic_cast<TPopup*>(FindSubView(MakeOSType("crwh")));
    // Zero is distinct from the positions 1 to 3, so a caller can tell a missing popup from a
    // choice.
    return popup ? popup->GetCurrentItem() : 0;
}

// The free-ratio fields are shown only while 'othr' is chosen.
void TCroppingMarkWindow::ShowRatioGroup()
{
    // Without the 'othr' radio the group is hidden, just as when the radio is off.
    auto* radio = dynamic_cast<TRadio*>(FindSubView(kOtherRatio));
    if (TView* group = FindSubView(MakeOSType("clu2")))
        group->Show(radio && radio->IsOn(), true);
}

void RegisterCroppingMarkClasses()
{
    RegisterViewClass<TCroppingMarkWindow>("TCroppingMarkWindow");
    RegisterViewClass<TColorControl>("TColorControl");
}
