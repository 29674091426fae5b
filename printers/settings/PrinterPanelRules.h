#pragma once
// What every printer-settings panel of the preferences window does the same
// way. The maker panels (TPreferencesView subclasses) call these from their
// own operations:
// - DoEvent: DoPrinterPanelEvent first; the arrows 'arr0'-'arr9' step the
//   number fields 'num0'-'num9' (the same digit) by one within the field's
//   own minimum and maximum, then the panel checks for changes; event 14
//   from a control shows its value in the view 'valu' of its superview; a
//   choice in the model popup 'prtr' hands its item to the panel, which
//   stores the controls into the model shown, takes the new model, adapts
//   its controls and shows the new model's record.
// - GetSettings / SetSettings: the fields of the colour adjustment and the
//   Core Image colour controls below; only the current values of value
//   records are edited, their ranges stay as the factory set them.
// - ViewsEnable: EnablePrinterPanelControls on the panel's list.
// Main thread only.

#include "printers/settings/PrinterSettingsRecords.h"
#include "prefs/PreferencePanel.h"

#include <functional>
#include <initializer_list>

inline constexpr IDType kModelPopupID = MakeOSType("prtr");

// Handles the events the maker panels share. Arrow steps are used up here
// (true). Event 14 and the model popup's 11 are acted on and then answered
// false, so that the panel passes them on to TPreferencesView::DoEvent as
// every control event goes on to the window. `modelChosen` gets the popup's
// new item (1-based).
bool DoPrinterPanelEvent(TPreferencesView* panel, EventNumber eventNumber, TEventHandler* source,
                         const std::function<void(short item)>& modelChosen);

// The whole DoEvent of a panel that shows one of several models' records in
// `model`: DoPrinterPanelEvent, where a model choice stores the controls into
// the model shown (GetSettings), takes the new model and shows it
// (SetSettings); what it leaves goes on to TPreferencesView::DoEvent.
template <class Panel>
void DoModelPanelEvent(Panel* panel, SInt16& model, EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const bool usedUp = DoPrinterPanelEvent(panel, eventNumber, source, [panel, &model](short item) {
        panel->GetSettings();
        model = item;
        panel->SetSettings();
    });
    if (!usedUp)
        panel->TPreferencesView::DoEvent(eventNumber, source, event);
}

// 'numN' of an arrow 'arrN' one up (100) or down (101), drawn, then
// panel->CheckIfChanged(). False (nothing done) for other events or sources.
bool StepFieldOfArrow(TPreferencesView* panel, EventNumber eventNumber, TEventHandler* source);

// The fields of a colour adjustment: 'num1'-'num5' the current values of
// value records 0-4 (red, green, blue, dark, light), 'num6' record 6
// (gamma), 'num8' record 9 (the number of prints).
void ShowColorAdjustFields(TView* panel, const myUpdColorAdjustInfo& info);
void ReadColorAdjustFields(const TView* panel, myUpdColorAdjustInfo& info);

// The Core Image colour controls 'satu', 'brig', 'cont', 'red ', 'gree',
// 'blue', 'shrp', 'gamm', 'expo', 'hue ', in the order of the block's floats.
extern const IDType kCoreImageColorControlIDs[10];
// A float as its control shows it: times 100, truncated toward zero (a
// value the panel stored, n / 100, shows as n again).
long CoreImageControlValue(float value);
// A control value as the block stores it: divided by 100.
float CoreImageStoredValue(long controlValue);
// The limits of the controls that exist: saturation, red, green, blue and
// gamma 70-130, brightness and hue -10-10, contrast 90-110, exposure
// -50-50, sharpness 0-100.
void SetCoreImageColorControlLimits(TView* panel);
// The controls that exist show the block / go into it.
void ShowCoreImageColorControls(TView* panel, const myCocoaImageColorAdjustInfo& info);
void ReadCoreImageColorControls(const TView* panel, myCocoaImageColorAdjustInfo& info);

// The listed controls that the panel has, enabled or disabled.
void EnablePrinterPanelControls(TView* panel, std::initializer_list<IDType> ids, bool enable);
