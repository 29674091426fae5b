/*
 * Edits the stored settings of one Fuji printer at a time, in a sub-view that is swapped when
 * another printer is chosen. fPrinterType, fSettings and fModelView describe the shown printer and
 * have to change together, as they do in DoPostCreate and DoEvent. SetSettings fills the controls
 * from the record behind fSettings, and GetSettings writes them back into it. That record is a
 * global which the panel does not own, so a stored value counts at once.
 */
#include "printers/settings/FujiPrinterPanel.h"

#include "printers/canvases/PrinterTypes.h"
#include "printers/settings/FujiPrinterSettings.h"
#include "printers/settings/PrinterPanelRules.h"
#include "prefs/PanelControls.h"

#include "foundation/EventPolling.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <initializer_list>

namespace {

enum : short { kPG3000 = 12, kPG4000 = 13, kNC600 = 19, kPG3500 = 20 };

struct tFujiModel {
    short printerType;
    short viewID; // its sub-view
    bool (*factory)(myFujiColorAdjustInfo*);
};
const tFujiModel kModels[] = {
    { kPG3000, 1500, initializePictrography3000SettingToFactory },
    { kPG4000, 1501, initializePictrography4000SettingToFactory },
    { kNC600, 1502, initializeFujiNC600SettingToFactory },
    { kPG3500, 1503, initializePictrography3500SettingToFactory },
};

// Null for a type without a sub-view; the callers then skip the new view, the factory reset or the
// comparison.
const tFujiModel* ModelOf(short printerType)
{
    for (const tFujiModel& model : kModels)
        if (model.printerType == printerType)
            return &model;
    return nullptr;
}

constexpr IDType kUseSettings = MakeOSType("uses");
constexpr IDType kNoise = MakeOSType("nois");
constexpr IDType kImap = MakeOSType("imap");

// The digit is the code's last character, so adding n gives the wanted field: Field(7) is 'num7'.
// n must stay within 0-9.
IDType Field(int n) { return MakeOSType("num0") + n; }
IDType Arrow(int n) { return MakeOSType("arr0") + n; }

// The value record that field 'numN' edits: num1-num8 records 0-7, num9
// record 10 (the copies), num0 record 11.
int RecordOfField(int n) { return n == 0 ? 11 : n == 9 ? 10 : n - 1; }

// The fields each printer's IsChanged compares.
const std::initializer_list<int>& ComparedFields(short printerType)
{
    // Static, since the function returns a reference: the lists and the arrays behind them must
    // outlive the call.
    static const std::initializer_list<int> k3000 = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    static const std::initializer_list<int> k4000 = { 1, 2, 3, 7, 8, 9 };
    static const std::initializer_list<int> kNC = { 1, 2, 3, 9, 0 };
    static const std::initializer_list<int> kNone = {};
    switch (printerType) {
    case kPG3000: return k3000;
    case kPG4000:
    case kPG3500: return k4000;
    case kNC600: return kNC;
    default: return kNone;
    }
}

bool (*gSettingsUnlockedAccessor)() = nullptr;

bool SettingsUnlocked() { return gSettingsUnlockedAccessor && gSettingsUnlockedAccessor(); }

} // namespace

void SetFujiSettingsUnlockedAccessor(bool (*accessor)())
{
    gSettingsUnlockedAccessor = accessor;
}

// fModelView is left out and so starts null. A copy that shared the pointer would delete the other
// panel's sub-view in ReplaceModelView.
TFujiPrinterPrefs::TFujiPrinterPrefs(const TFujiPrinterPrefs& other)
    : TPreferencesView(other)
    , fSettings(other.fSettings)
    , fPrinterType(other.fPrinterType)
{
}

TFujiPrinterPrefs::~TFujiPrinterPrefs()
{
    if (fSettings)
        GetSettings();
}

void TFujiPrinterPrefs::ReplaceModelView(short printerType)
{
    // The old sub-view is taken out of the panel before it is deleted, so that the panel does not
    // go on holding it. The null remains when the new type has no sub-view.
    if (fModelView) {
        RemoveSubView(fModelView);
        delete fModelView;
        fModelView = nullptr;
    }
    const tFujiModel* model = ModelOf(printerType);
    if (!model)
        return;
    TView* view = DoCreateViews(nullptr, this, model->viewID);
    view->Locate(0, 0, false);
    fModelView = view;
}

void TFujiPrinterPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    ReplaceModelView(kPG3000);
    fSettings = getMyFujiPrinterPrefs(kPG3000);
    fPrinterType = kPG3000;
    SetupForFujiPrinter(kPG3000);
    SetSettings();
}

void TFujiPrinterPrefs::SetupForFujiPrinter(short)
{
}

void TFujiPrinterPrefs::SetSettings()
{
    if (!fSettings)
        return;
    myFujiColorAdjustInfo& record = *fSettings;
    for (int n = 0; n <= 9; ++n)
        SetPanelNumber(this, Field(n), record.values[RecordOfField(n)].curVal);
    SetPanelCheckBox(this, kUseSettings, record.useSettings != 0);
    SetPanelCheckBox(this, kNoise, record.noisSwitch != 0);
    SetPanelCheckBox(this, kImap, record.imapSwitch != 0);
}

void TFujiPrinterPrefs::GetSettings()
{
    if (!fSettings)
        return;
    myFujiColorAdjustInfo& record = *fSettings;
    // num4-num6 wait for the test below: for the other printers their records 3-5 are not in use
    // and keep what they hold.
    for (int n : { 1, 2, 3, 7, 8, 9, 0 }) {
        myValueRec& value = record.values[RecordOfField(n)];
        value.curVal = SInt32(GetPanelValue(this, Field(n), value.curVal));
    }
    record.useSettings = GetPanelSwitch(this, kUseSettings, record.useSettings);
    record.noisSwitch = GetPanelSwitch(this, kNoise, record.noisSwitch);
    record.imapSwitch = GetPanelSwitch(this, kImap, record.imapSwitch);
    // Records 3-5 only the 3000 edits.
    if (fPrinterType == kPG3000)
        for (int n = 4; n <= 6; ++n) {
            myValueRec& value = record.values[RecordOfField(n)];
            value.curVal = SInt32(GetPanelValue(this, Field(n), value.curVal));
        }
}

short TFujiPrinterPrefs::ChosenPrinterType() const
{
    auto* popup = dynamic_cast<TPopup*>(FindSubView(kModelPopupID));
    if (!popup || popup->GetMenuID() == 0)
        return 0;
    return GetPrinterTypeFromMenu(popup->GetMenuID(), popup->GetCurrentItem());
}

void TFujiPrinterPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const bool usedUp = DoPrinterPanelEvent(this, eventNumber, source, [this](short) {
        // Stores first, while fSettings and the old sub-view still belong together; after the
        // replacement the old controls and their edits are gone. The new sub-view in turn must
        // exist before SetSettings can fill its controls.
        GetSettings();
        fPrinterType = ChosenPrinterType();
        ReplaceModelView(fPrinterType);
        fSettings = getMyFujiPrinterPrefs(fPrinterType);
        SetupForFujiPrinter(fPrinterType);
        SetSettings();
        // The controls now show just what the record holds, so there is nothing to revert.
        if (TView* revert = FindWindowView(MakeOSType("rvrt")))
            EnableControl(revert, false);
        // The new sub-view's controls come fresh from the view resource, so the group's lock has
        // to be applied to them again.
        if (!SettingsUnlocked())
            ViewsEnable(!IsPreferenceRowLocked(gLastSelectedPreference));
        if (fModelView)
            fModelView->ForceRedraw();
    });
    if (!usedUp)
        TPreferencesView::DoEvent(eventNumber, source, event);
}

void TFujiPrinterPrefs::SetFactorySettings()
{
    const tFujiModel* model = ModelOf(ChosenPrinterType());
    if (model)
        model->factory(getMyFujiPrinterPrefs(model->printerType));
    // Controls left with the old values would be written over the factory ones by the next
    // GetSettings.
    SetSettings();
}

void TFujiPrinterPrefs::Revert()
{
    SetSettings();
}

// The reference is the record itself, not a saved copy, so an edit stops counting as a change once
// GetSettings has stored it. For the 4000 and 3500, num4-num6 are passed over, as GetSettings does
// not store them either. Only the NC600 goes on to 'nois' and 'imap'.
bool TFujiPrinterPrefs::IsChanged()
{
    if (!fSettings || !ModelOf(fPrinterType))
        return false;
    const myFujiColorAdjustInfo& record = *fSettings;
    for (int n : ComparedFields(fPrinterType)) {
        const SInt32 stored = record.values[RecordOfField(n)].curVal;
        if (GetPanelValue(this, Field(n), stored) != stored)
            return true;
    }
    if (GetPanelSwitch(this, kUseSettings, record.useSettings) != record.useSettings)
        return true;
    if (fPrinterType != kNC600)
        return false;
    return GetPanelSwitch(this, kNoise, record.noisSwitch) != record.noisSwitch ||
           GetPanelSwitch(this, kImap, record.imapSwitch) != record.imapSwitch;
}

void TFujiPrinterPrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    for (int n = 1; n <= 9; ++n)
        EnablePanelControl(this, Arrow(n), enable);
    EnablePrinterPanelControls(this, { kUseSettings, Arrow(0), kNoise, kImap }, enable);
}

void RegisterFujiPrinterPanelClasses()
{
    RegisterViewClass<TFujiPrinterPrefs>("TFujiPrinterPrefs");
}
