/*
 * Edits the settings of four Kodak printer models, each with a colour record whose value records
 * are reached by index. SetSettings and GetSettings carry values in opposite directions and must
 * agree, model by model, on which control stands for which record. The 86xx and 9810 share one
 * pair of sharpness and lamination controls, the 6800 and 8500 another. The 86xx also has a
 * KodakSettings record; the copy of it that DoPostCreate takes is what Revert and IsChanged go by.
 */
#include "printers/settings/KodakPrinterPanel.h"

#include "printers/settings/KodakPrinterSettings.h"
#include "printers/settings/PrinterPanelRules.h"
#include "prefs/PanelControls.h"
#include "prefs/PreferenceFamilies.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

namespace {

constexpr IDType kSharpness = MakeOSType("shrp");
constexpr IDType kLaminate = MakeOSType("lami");
constexpr IDType kLaminationItem = MakeOSType("lamn");
constexpr IDType kRotate = MakeOSType("rota");
constexpr IDType kCopies = MakeOSType("num8");
constexpr IDType kSharpnessField = MakeOSType("num7");
constexpr IDType kRecord8Field = MakeOSType("num9");
constexpr IDType kLaminationView = MakeOSType("shla");
constexpr IDType kSwitchView = MakeOSType("shl2");

enum : SInt16 { kModel86xx = 1, kModel6800 = 2, kModel8500 = 3, kModel9810 = 4 };

struct tKodakModel {
    myUpdColorAdjustInfo2* (*record)();
    short printerType; // of its factory record
};
const tKodakModel kModels[] = {
    { getMyKodak86xxPrinterPrefs, 5 },
    { getMyKodak6800PrinterPrefs, 24 },
    { getMyKodak8500PrinterPrefs, 29 },
    { getMyKodak9810PrinterPrefs, 33 },
};

// Models count from 1: model 3 is entry 2, the 8500. Outside 1-4 the result is null, and the
// callers do nothing.
const tKodakModel* ModelOf(SInt16 model)
{
    return model >= kModel86xx && model <= kModel9810 ? &kModels[model - 1] : nullptr;
}

// The table holds pointers to members, so the index picks a field of the record, and the returned
// reference lets callers assign to it. The index is not checked; the callers use 0-9.
myValueRec& Value(myUpdColorAdjustInfo2& record, int i) { return record.*kUpd2ValueRecords[i]; }

// 'num1'-'num6': value records 0-4 and 6.
constexpr int kFieldRecords[6] = { 0, 1, 2, 3, 4, 6 };
IDType Field(int n) { return MakeOSType("num0") + n; }

// Record 5 is passed over because the sharpness has its own control: 'num5' shows record 4, 'num6'
// record 6.
void ShowFields1To6(TView* panel, myUpdColorAdjustInfo2& record)
{
    for (int n = 1; n <= 6; ++n)
        SetPanelNumber(panel, Field(n), Value(record, kFieldRecords[n - 1]).curVal);
}

void ReadFields1To6(const TView* panel, myUpdColorAdjustInfo2& record)
{
    for (int n = 1; n <= 6; ++n) {
        myValueRec& value = Value(record, kFieldRecords[n - 1]);
        value.curVal = SInt32(GetPanelValue(panel, Field(n), value.curVal));
    }
}

bool LaminateChosen(const TView* panel) { return GetPanelPopupItem(panel, kLaminate, 1) == 2; }

void EnableFirstLaminationItem(TView* panel, bool enable)
{
    if (auto* popup = dynamic_cast<TPopup*>(panel->FindSubView(kLaminate)))
        popup->SetItemEnabled(1, enable);
}

} // namespace

TKodakPrinterPrefs::~TKodakPrinterPrefs()
{
    GetSettings();
}

void TKodakPrinterPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    EnablePanelControl(this, kLaminationItem, true);
    KodakSettings* settings = getMyKodakPrinterPrefs();
    // Raised before the copy is taken, so that Revert and IsChanged also work with at least 1
    // copy.
    if (settings->copies < 1)
        settings->copies = 1;
    fSavedSettings = *settings;
    // The 8500's own row opens on its model: its view chooses item 3.
    fModel = GetPanelPopupItem(this, kModelPopupID, kModel86xx);
    SetSettings();
}

void TKodakPrinterPrefs::SetSettings()
{
    const tKodakModel* model = ModelOf(fModel);
    if (!model)
        return;
    myUpdColorAdjustInfo2& record = *model->record();
    const bool switches = fModel == kModel86xx || fModel == kModel9810;
    ShowPanelControl(this, kLaminationView, fModel == kModel8500);
    ShowPanelControl(this, kSwitchView, switches);
    // Item 1 means no lamination and is barred for the 9810. The 86xx uses the same popup, so it
    // has to enable the item again after a 9810 was shown.
    if (fModel == kModel86xx)
        EnableFirstLaminationItem(this, true);
    if (fModel == kModel9810)
        EnableFirstLaminationItem(this, false);
    if (switches) {
        SetPanelPopupItem(this, kSharpness, SInt16(Value(record, 5).curVal));
        // Record 7 is an on-off value here: 1 shows item 2, and GetSettings turns item 2 back into
        // 1. For the 6800 and 8500 the same record holds the popup's item number itself.
        SetPanelPopupItem(this, kLaminate, Value(record, 7).curVal == 0 ? 1 : 2);
    } else {
        SetPanelNumber(this, kSharpnessField, Value(record, 5).curVal);
        SetPanelPopupItem(this, kLaminationItem, SInt16(Value(record, 7).curVal));
    }
    if (fModel == kModel86xx)
        SetPanelCheckBox(this, kRotate, getMyKodakPrinterPrefs()->rotate != 0);
    if (fModel == kModel8500)
        SetPanelNumber(this, kRecord8Field, Value(record, 8).curVal);
    ShowFields1To6(this, record);
    SetPanelNumber(this, kCopies, Value(record, 9).curVal);
}

void TKodakPrinterPrefs::GetSettings()
{
    const tKodakModel* model = ModelOf(fModel);
    if (!model)
        return;
    myUpdColorAdjustInfo2& record = *model->record();
    const bool switches = fModel == kModel86xx || fModel == kModel9810;
    // The 86xx keeps sharpness, copies and lamination twice, here and in the colour record written
    // below. Both are taken from the same controls, so that they agree.
    if (fModel == kModel86xx) {
        KodakSettings* settings = getMyKodakPrinterPrefs();
        settings->sharpness = GetPanelPopupItem(this, kSharpness, settings->sharpness);
        settings->rotate = GetPanelSwitch(this, kRotate, settings->rotate);
        settings->copies = SInt16(GetPanelValue(this, kCopies, settings->copies));
        settings->laminate = LaminateChosen(this) ? 1 : 0;
    }
    if (switches) {
        Value(record, 5).curVal = GetPanelPopupItem(this, kSharpness, SInt16(Value(record, 5).curVal));
        Value(record, 7).curVal = LaminateChosen(this) ? 1 : 0;
    } else {
        Value(record, 5).curVal = SInt32(GetPanelValue(this, kSharpnessField, Value(record, 5).curVal));
        Value(record, 7).curVal = GetPanelPopupItem(this, kLaminationItem, SInt16(Value(record, 7).curVal));
    }
    if (fModel == kModel8500)
        Value(record, 8).curVal = SInt32(GetPanelValue(this, kRecord8Field, Value(record, 8).curVal));
    ReadFields1To6(this, record);
    Value(record, 9).curVal = SInt32(GetPanelValue(this, kCopies, Value(record, 9).curVal));
}

void TKodakPrinterPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    DoModelPanelEvent(this, fModel, eventNumber, source, event);
}

void TKodakPrinterPrefs::SetFactorySettings()
{
    const SInt16 chosen = GetPanelPopupItem(this, kModelPopupID, fModel);
    const tKodakModel* model = ModelOf(chosen);
    if (!model)
        return;
    // The 86xx has its own reset function; the other models' factory values are looked up by
    // printer type. If that fails, the record is left alone and simply shown again.
    if (chosen == kModel86xx)
        setMyKodakPrinterPrefToFactoryDefaults(getMyKodakPrinterPrefs());
    else if (!myReadSonyPrinterPref(model->printerType, true))
        NSLog("The factory preferences hold no settings for printer type %d; its settings stay as they are.",
              int(model->printerType));
    // Without this the next GetSettings would store the old control values over the factory ones.
    SetSettings();
}

// Sets only the controls; the records get these values with the next GetSettings.
void TKodakPrinterPrefs::Revert()
{
    SetPanelPopupItem(this, kSharpness, fSavedSettings.sharpness);
    SetPanelPopupItem(this, kLaminate, fSavedSettings.laminate == 0 ? 1 : 2);
    SetPanelCheckBox(this, kRotate, fSavedSettings.rotate != 0);
    SetPanelNumber(this, kCopies, fSavedSettings.copies);
}

bool TKodakPrinterPrefs::IsChanged()
{
    if (GetPanelValue(this, kCopies, fSavedSettings.copies) != fSavedSettings.copies)
        return true;
    // Both sides are reduced to yes or no, since the popup tells no more than that: a saved 1
    // matches item 2.
    if ((fSavedSettings.laminate != 0) != LaminateChosen(this))
        return true;
    return GetPanelPopupItem(this, kSharpness, fSavedSettings.sharpness) != fSavedSettings.sharpness;
}

void TKodakPrinterPrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    // 'arr8' is the pair of arrows that steps 'num8', the copies field.
    EnablePrinterPanelControls(this, { kSharpness, kRotate, kLaminate, MakeOSType("arr8") }, enable);
}

void RegisterKodakPrinterPanelClasses()
{
    RegisterViewClass<TKodakPrinterPrefs>("TKodakPrinterPrefs");
}
