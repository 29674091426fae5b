/*
 * Runs the dialog that asks for a page's width and height, with a unit for each. DoPostCreate puts
 * the fields, the popups and the two stored units on inches; a popup hit then goes through DoEvent
 * to CalculateSize, which converts the number and stores the new unit. The stored unit says what
 * the number in the field means now, so the two must change together. GetLayoutSize reads the
 * controls themselves, so it has to be called while they still exist.
 */
#include "editor/TLayoutSizeWindow.h"

#include "layout/LayoutUnits.h"
#include "layout/TObjectSizeWindow.h"
#include "foundation/Fields.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "layout/TLayoutView.h"

namespace {

const IDType kWidthField = MakeOSType("hsiz");
const IDType kHeightField = MakeOSType("vsiz");
const IDType kWidthPopup = MakeOSType("hpop");
const IDType kHeightPopup = MakeOSType("vpop");
const IDType kOKButton = MakeOSType("ok  ");
const IDType kCancelButton = MakeOSType("canc");

constexpr long kPageResolution = 72;

} // namespace

TLayoutSizeWindow::TLayoutSizeWindow()
    : TWindow(WindowKind::modal)
{
}

TLayoutSizeWindow::~TLayoutSizeWindow() = default;

void TLayoutSizeWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    fWidthUnit = kLayoutUnitInches;
    fHeightUnit = kLayoutUnitInches;
    for (IDType id : { kWidthField, kHeightField })
        if (auto* field = dynamic_cast<TFloatText*>(FindSubView(id)))
            field->SetFormat(CStr255_AC(LayoutUnitFormat(kLayoutUnitInches)), false);
    for (IDType id : { kWidthPopup, kHeightPopup })
        if (auto* popup = dynamic_cast<TPopup*>(FindSubView(id)))
            popup->SetCurrentItem(kLayoutUnitInches, true);
}

void TLayoutSizeWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
    // Both buttons end the dialog here, before the base class sees the hit; the identifier given
    // to Dismiss tells which of them it was.
    if (eventNumber == mButtonHit && (id == kOKButton || id == kCancelButton)) {
        Dismiss(id);
        return;
    }
    TWindow::DoEvent(eventNumber, source, event);
    if (eventNumber == mPopupHit)
        CalculateSize(id);
}

void TLayoutSizeWindow::CalculateSize(unsigned long popupID)
{
    IDType fieldID = kNoIdentifier;
    short* unit = nullptr;
    if (popupID == kWidthPopup) {
        fieldID = kWidthField;
        unit = &fWidthUnit;
    } else if (popupID == kHeightPopup) {
        fieldID = kHeightField;
        unit = &fHeightUnit;
    } else {
        return;
    }
    auto* popup = dynamic_cast<TPopup*>(FindSubView(popupID));
    auto* field = dynamic_cast<TFloatText*>(FindSubView(fieldID));
    if (!popup || !field)
        return;
    const short newUnit = popup->GetCurrentItem();
    if (newUnit == *unit)
        return;
    field->GetValidationError(); // a typed number counts
    double value = 0;
    field->GetValue(value);
    // Points are the common step between two units: 2 inches are 144 points, which become 5.08
    // when the popup now shows centimetres. The stored unit is still the old one here, so it may
    // be overwritten only after this line.
    const double converted = PointsToLayoutUnit(LayoutUnitToPoints(value, *unit), newUnit);
    *unit = newUnit;
    field->SetFormat(CStr255_AC(LayoutUnitFormat(newUnit)), false);
    field->SetValue(converted, true);
}

void TLayoutSizeWindow::GetLayoutSize(CLongPoint_AC& size, short& resolution)
{
    const auto pointsOf = [this](IDType fieldID, IDType popupID, short unit) -> SInt32 {
        auto* field = dynamic_cast<TFloatText*>(FindSubView(fieldID));
        if (!field)
            return 0;
        // The popup's item wins over the stored unit, which serves when the popup is not found.
        // With 8.5 in the field and inches shown, the result is 612.
        if (auto* popup = dynamic_cast<TPopup*>(FindSubView(popupID)))
            unit = popup->GetCurrentItem();
        field->GetValidationError();
        double value = 0;
        field->GetValue(value);
        return SInt32(TObjectSizeWindow::CalculateValue(value, unit, kPageResolution));
    };
    size.h = pointsOf(kWidthField, kWidthPopup, fWidthUnit);
    size.v = pointsOf(kHeightField, kHeightPopup, fHeightUnit);
    resolution = short(kPageResolution);
}
