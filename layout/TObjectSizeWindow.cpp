#include "layout/TObjectSizeWindow.h"

#include "layout/LayoutUnits.h"

#include "foundation/Fields.h"
#include "foundation/Messages.h"
#include "framework/Controls.h"
#include "layout/TLayoutObject.h"
#include "layout/TLayoutView.h"

#include <cmath>

namespace {

const IDType kLeftField = MakeOSType("xloc");
const IDType kTopField = MakeOSType("yloc");
const IDType kWidthField = MakeOSType("hsiz");
const IDType kHeightField = MakeOSType("vsiz");
const IDType kUnitPopup = MakeOSType("unit");
const IDType kProportionalBox = MakeOSType("cspp");
const IDType kProportionalView = MakeOSType("prop");
const IDType kOKButton = MakeOSType("ok  ");
const IDType kCancelButton = MakeOSType("cncl");

// Message list of the size windows; 4: the size does not fit on the page.
constexpr short kSizeMessagesID = 4600;
constexpr short kSizeDoesNotFit = 4;

const IDType kFields[] = { kLeftField, kTopField, kWidthField, kHeightField };

// The smallest width and height the fields take in a unit.
double MinimumSizeForUnit(short unit)
{
    switch (unit) {
    case kLayoutUnitCentimeters:
        return 0.5;
    case kLayoutUnitPixels:
        return 14.0;
    default:
        return double(0.19f);
    }
}

IDType IdentifierOf(TEventHandler* source)
{
    auto* view = dynamic_cast<TView*>(source);
    return view ? view->GetIdentifier() : kNoIdentifier;
}

} // namespace

TObjectSizeWindow::~TObjectSizeWindow() = default;

void TObjectSizeWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    for (IDType id : kFields)
        if (auto* field = dynamic_cast<TFloatText*>(FindSubView(id)))
            field->SetFormat(CStr255_AC(LayoutUnitFormat(kLayoutUnitInches)), false);
    fUnit = kLayoutUnitInches;
    fObject = nullptr;
    fProportional = false;
}

void TObjectSizeWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const IDType id = IdentifierOf(source);
    if (eventNumber == mButtonHit && (id == kOKButton || id == kCancelButton)) {
        Dismiss(id);
        return;
    }
    TWindow::DoEvent(eventNumber, source, event);
    switch (eventNumber) {
    case mCheckBoxHit:
        if (auto* box = dynamic_cast<TCheckBox*>(FindSubView(kProportionalBox)))
            fProportional = box->IsOn();
        ShowProportional(true);
        break;
    case mPopupHit:
        CalculateSize();
        break;
    case mResignedTarget: {
        if (!fObject || !fProportional)
            break;
        CLongRect_AC bounds;
        fObject->GetBounds(bounds);
        const double width = double(bounds.right) - bounds.left;
        const double height = double(bounds.bottom) - bounds.top;
        // A zero-sized object has no aspect ratio to keep.
        if (width == 0 || height == 0)
            break;
        if (id == kWidthField)
            SetFieldValue(kHeightField, GetFieldValue(kWidthField) * (height / width), true);
        else if (id == kHeightField)
            SetFieldValue(kWidthField, GetFieldValue(kHeightField) * (width / height), true);
        break;
    }
    case mBecameTarget:
        if (id == kWidthField || id == kHeightField || id == kTopField)
            SetFieldValue(id, GetFieldValue(id), true);
        break;
    default:
        break;
    }
}

void TObjectSizeWindow::SetObject(TLayoutObject* object, bool proportional, short unit, CLongRect_AC bounds, short)
{
    fObject = object;
    fProportional = proportional;
    fUnit = unit;
    if (auto* box = dynamic_cast<TCheckBox*>(FindSubView(kProportionalBox)))
        box->SetState(proportional, true);
    ShowProportional(true);
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(kUnitPopup)))
        popup->SetCurrentItem(unit, true);
    const double points[] = { double(bounds.left), double(bounds.top), double(bounds.right) - bounds.left,
                              double(bounds.bottom) - bounds.top };
    for (int i = 0; i < 4; ++i) {
        // Stored as given (as pixels), so that the minimum of the unit shown
        // before does not clip it; the conversion then applies the minimum of
        // the new unit.
        if (auto* field = dynamic_cast<TFloatText*>(FindSubView(kFields[i])))
            field->SetValueNew(float(points[i]), CStr255_AC(LayoutUnitFormat(kLayoutUnitPixels)));
        CalculateAndSetNewValue(kFields[i], kLayoutUnitPixels, unit);
    }
}

void TObjectSizeWindow::CalculateAndSetNewValue(IDType fieldID, short fromUnit, short toUnit)
{
    auto* field = dynamic_cast<TFloatText*>(FindSubView(fieldID));
    if (!field)
        return;
    double value = 0;
    field->GetValue(value);
    const double converted = PointsToLayoutUnit(LayoutUnitToPoints(value, fromUnit), toUnit);
    field->SetFormat(CStr255_AC(LayoutUnitFormat(toUnit)), false);
    // A width or height takes the minimum of the new unit with its new
    // value. (The field clamps its value whenever the minimum changes, so the
    // minimum of a field still holding a value of the old unit is left to
    // that field's own conversion: 14 pixels must not clip 5.08 centimetres.)
    if (fieldID == kWidthField || fieldID == kHeightField)
        field->SetMin(MinimumSizeForUnit(toUnit), false);
    field->SetValue(converted, true);
}

void TObjectSizeWindow::CalculateSize()
{
    auto* popup = dynamic_cast<TPopup*>(FindSubView(kUnitPopup));
    if (!popup)
        return;
    const short unit = popup->GetCurrentItem();
    if (unit == fUnit)
        return;
    for (IDType id : kFields)
        CalculateAndSetNewValue(id, fUnit, unit);
    fUnit = unit;
}

long TObjectSizeWindow::CalculateValue(double value, short unit, long resolution)
{
    double points = value;
    if (unit == kLayoutUnitPixels)
        points = value / (double(resolution > 0 ? resolution : 72) / 72.0);
    else
        points = LayoutUnitToPoints(value, unit);
    return std::lround(points);
}

void TObjectSizeWindow::GetLayoutSize(CLongRect_AC& bounds, short& resolution)
{
    short unit = fUnit;
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(kUnitPopup)))
        unit = popup->GetCurrentItem();
    constexpr long kResolution = 72;
    bounds.top = SInt32(CalculateValue(GetFieldValue(kTopField), unit, kResolution));
    bounds.left = SInt32(CalculateValue(GetFieldValue(kLeftField), unit, kResolution));
    bounds.right = bounds.left + SInt32(CalculateValue(GetFieldValue(kWidthField), unit, kResolution));
    bounds.bottom = bounds.top + SInt32(CalculateValue(GetFieldValue(kHeightField), unit, kResolution));
    resolution = kResolution;
}

double TObjectSizeWindow::GetFieldValue(IDType fieldID) const
{
    auto* field = dynamic_cast<TFloatText*>(FindSubView(fieldID));
    if (!field)
        return 0;
    // What the operator typed counts once it is a valid number (the field
    // takes it as its value); an invalid text leaves the last value.
    field->GetValidationError();
    double value = 0;
    field->GetValue(value);
    return value;
}

void TObjectSizeWindow::SetFieldValue(IDType fieldID, double value, bool redraw)
{
    if (auto* field = dynamic_cast<TFloatText*>(FindSubView(fieldID)))
        field->SetValue(value, redraw);
}

void TObjectSizeWindow::ShowProportional(bool redraw)
{
    if (TView* view = FindSubView(kProportionalView))
        view->Show(fProportional, redraw);
}

bool TObjectSizeWindow::AskForRectInPage(CLongPoint_AC pageSize, CLongRect_AC& bounds, bool& proportional)
{
    for (;;) {
        const IDType answer = PoseModally();
        // Closed while posed (answer 0): the window freed itself, which
        // cancels.
        if (answer == kNoIdentifier)
            return false;
        if (answer == kCancelButton)
            break;
        if (answer != kOKButton)
            continue;
        CLongRect_AC entered;
        short resolution = 0;
        GetLayoutSize(entered, resolution);
        if (auto* box = dynamic_cast<TCheckBox*>(FindSubView(kProportionalBox)))
            proportional = box->IsOn();
        if (entered.left >= 0 && entered.top >= 0 && entered.right <= pageSize.h && entered.bottom <= pageSize.v) {
            bounds = entered;
            Close();
            return true;
        }
        DisplayNormalMessage(kSizeMessagesID, kSizeDoesNotFit);
    }
    Close();
    return false;
}
