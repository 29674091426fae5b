/*
 * Carries the values of a printer settings panel between its controls and the settings record, and
 * acts on the events such panels have in common. Numbers reach a record through tables that pair a
 * control ID with a record position, so the show and read functions walk the same table and stay
 * each other's inverse. Colour factors are stored as floats and edited as whole hundredths, with
 * one conversion for each direction. Events go to the arrow step first, and only what it leaves is
 * tested as a slider or model choice.
 */
#include "printers/settings/PrinterPanelRules.h"

#include "printers/media/PrinterPanelControls.h"
#include "prefs/PanelControls.h"

#include "framework/Controls.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// Parallel to kColorAdjustRecords: entry i here belongs to record index i there, so both tables
// must grow together. Position 6, for example, pairs 'num8' with record 9. Record 5, the
// sharpness, has no field and is never touched.
constexpr IDType kColorAdjustFieldIDs[] = { MakeOSType("num1"), MakeOSType("num2"), MakeOSType("num3"),
                                            MakeOSType("num4"), MakeOSType("num5"), MakeOSType("num6"),
                                            MakeOSType("num8") };
constexpr int kColorAdjustRecords[] = { 0, 1, 2, 3, 4, 6, 9 };

// 'arr0'-'arr9': the field of the same digit.
IDType FieldOfArrow(IDType arrow)
{
    const IDType firstArrow = MakeOSType("arr0");
    // The digit is the last character and so the lowest byte of the ID, which makes the ten arrows
    // consecutive numbers. 'arr3' lies 3 above 'arr0' and gives 'num3'.
    if (arrow < firstArrow || arrow > firstArrow + 9)
        return kNoIdentifier;
    return MakeOSType("num0") + (arrow - firstArrow);
}

} // namespace

bool StepFieldOfArrow(TPreferencesView* panel, EventNumber eventNumber, TEventHandler* source)
{
    if (eventNumber != mArrowUp && eventNumber != mArrowDown)
        return false;
    auto* arrows = dynamic_cast<TArrowsControl*>(source);
    const IDType fieldID = arrows ? FieldOfArrow(arrows->GetIdentifier()) : kNoIdentifier;
    // A field that is absent or of another class ends up as a null pointer here, and the event
    // then counts as not handled.
    auto* field = fieldID != kNoIdentifier ? dynamic_cast<TNumberText*>(panel->FindSubView(fieldID)) : nullptr;
    if (!field)
        return false;
    const long value = field->GetValue();
    // SetValue keeps the field within its own limits.
    field->SetValue(eventNumber == mArrowUp ? value + 1 : value - 1, true);
    // Comes after SetValue so that the check sees the stepped value.
    panel->CheckIfChanged();
    return true;
}

bool DoPrinterPanelEvent(TPreferencesView* panel, EventNumber eventNumber, TEventHandler* source,
                         const std::function<void(short item)>& modelChosen)
{
    if (StepFieldOfArrow(panel, eventNumber, source))
        return true;
    if (eventNumber == mSliderHit) {
        ShowPanelValueBeside(source);
    } else if (eventNumber == mPopupHit && IsEventFrom(source, kModelPopupID)) {
        // The callback is tested too, because calling an empty std::function throws.
        if (auto* popup = dynamic_cast<TPopup*>(source); popup && modelChosen)
            modelChosen(popup->GetCurrentItem());
    }
    return false;
}

void ShowColorAdjustFields(TView* panel, const myUpdColorAdjustInfo& info)
{
    for (std::size_t i = 0; i < std::size(kColorAdjustFieldIDs); ++i)
        SetPanelNumber(panel, kColorAdjustFieldIDs[i], (info.*kUpdValueRecords[kColorAdjustRecords[i]]).curVal);
}

void ReadColorAdjustFields(const TView* panel, myUpdColorAdjustInfo& info)
{
    for (std::size_t i = 0; i < std::size(kColorAdjustFieldIDs); ++i) {
        myValueRec& record = info.*kUpdValueRecords[kColorAdjustRecords[i]];
        // Only curVal is assigned; minVal and maxVal of the record keep their values.
        record.curVal = SInt32(GetPanelValue(panel, kColorAdjustFieldIDs[i], record.curVal));
    }
}

// ---- Core Image colour controls -------------------------------------------------------------

const IDType kCoreImageColorControlIDs[10] = { MakeOSType("satu"), MakeOSType("brig"), MakeOSType("cont"),
                                               MakeOSType("red "), MakeOSType("gree"), MakeOSType("blue"),
                                               MakeOSType("shrp"), MakeOSType("gamm"), MakeOSType("expo"),
                                               MakeOSType("hue ") };

namespace {

// Limits in control units, hundredths of the stored float: 70 to 130 stands for factors 0.70 to
// 1.30. Controls are found by ID, so the table need not follow the order of
// kCoreImageColorControlIDs.
struct tControlLimits {
    IDType id;
    long minimum;
    long maximum;
};
constexpr tControlLimits kCoreImageControlLimits[] = {
    { MakeOSType("satu"), 70, 130 }, { MakeOSType("red "), 70, 130 }, { MakeOSType("gree"), 70, 130 },
    { MakeOSType("blue"), 70, 130 }, { MakeOSType("gamm"), 70, 130 }, { MakeOSType("brig"), -10, 10 },
    { MakeOSType("hue "), -10, 10 }, { MakeOSType("cont"), 90, 110 }, { MakeOSType("expo"), -50, 50 },
    { MakeOSType("shrp"), 0, 100 },
};

} // namespace

void SetCoreImageColorControlLimits(TView* panel)
{
    for (const tControlLimits& limits : kCoreImageControlLimits)
        if (auto* control = dynamic_cast<TRangeControl*>(panel->FindSubView(limits.id))) {
            control->SetMinimum(limits.minimum, false);
            control->SetMaximum(limits.maximum, false);
        }
}

long CoreImageControlValue(float value)
{
    // A float holds n / 100 only nearly (0.29f is 0.2899999...): such a value
    // counts as n, or every opening and closing of the panel would lower it
    // by one.
    const double scaled = double(value) * 100.0;
    const double nearest = std::round(scaled);
    // 0.29f scales to about 28.9999992, within the tolerance of 29, and gives 29. 0.295f scales to
    // about 29.5, too far from a whole number, and is cut to 29; -0.105f likewise gives -10.
    if (std::fabs(scaled - nearest) < 1e-3)
        return long(nearest);
    return long(std::trunc(scaled));
}

float CoreImageStoredValue(long controlValue)
{
    return float(double(controlValue) / 100.0);
}

// The block may lie at an address that is not 4-aligned inside a printer
// record: its floats are copied byte-wise.
void ShowCoreImageColorControls(TView* panel, const myCocoaImageColorAdjustInfo& info)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
    for (std::size_t i = 0; i < std::size(kCoreImageColorControlIDs); ++i) {
        float value = 0;
        // The position in the ID table is also the position of the float in the block: 'cont' at
        // index 2 is read from byte offset 8. Reordering the IDs would connect controls to the
        // wrong factors.
        std::memcpy(&value, bytes + i * sizeof(float), sizeof(float));
        if (PanelHasControl(panel, kCoreImageColorControlIDs[i]))
            SetPanelNumber(panel, kCoreImageColorControlIDs[i], CoreImageControlValue(value));
    }
}

void ReadCoreImageColorControls(const TView* panel, myCocoaImageColorAdjustInfo& info)
{
    auto* bytes = reinterpret_cast<unsigned char*>(&info);
    for (std::size_t i = 0; i < std::size(kCoreImageColorControlIDs); ++i) {
        // A factor without a control on this panel keeps its stored value instead of being
        // overwritten with zero.
        if (!PanelHasControl(panel, kCoreImageColorControlIDs[i]))
            continue;
        const float value = CoreImageStoredValue(GetPanelValue(panel, kCoreImageColorControlIDs[i], 0));
        std::memcpy(bytes + i * sizeof(float), &value, sizeof(float));
    }
}

void EnablePrinterPanelControls(TView* panel, std::initializer_list<IDType> ids, bool enable)
{
    for (IDType id : ids)
        EnablePanelControl(panel, id, enable);
}
