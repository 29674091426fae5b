/*
 * Runs one settings panel for all the Sony printers in kSonyPrinters, which gives each type its
 * record and layout. ChoosePrinter selects the record, remembers its starting values and lets
 * ApplySetup arrange the controls from a kSetups row; SetSettings then fills them, and GetSettings
 * stores them back. The order on a model change is GetSettings, ChoosePrinter, SetSettings,
 * because the first must still see the old record and the last needs the new one. Lamination is
 * also kept in gSonyLaminationType, which some layouts share and others leave alone.
 */
#include "printers/settings/SonyPrinterPanel.h"

#include "printers/canvases/PrinterTypes.h"
#include "printers/settings/PrinterPanelRules.h"
#include "printers/settings/SonyPrinterSettings.h"
#include "prefs/PanelControls.h"
#include "prefs/PreferenceFamilies.h"
#include "prefs/SonyLamination.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <cstring>

namespace {

// The sliders and the number fields are two groups of the same panel; ApplySetup decides which one
// takes the visible place.
constexpr IDType kSliderGroup = MakeOSType("view");
constexpr IDType kFieldGroup = MakeOSType("clus");
constexpr IDType kUses = MakeOSType("uses");
constexpr IDType kLamination = MakeOSType("type");
constexpr IDType kSliderLamination = MakeOSType("typ0");
constexpr IDType kGammaField = MakeOSType("num6");
constexpr IDType kGammaArrows = MakeOSType("arr6");
constexpr IDType kSharpnessField = MakeOSType("num7");

// 'numN' and 'arrN', N = 1-8.
IDType Field(int n) { return MakeOSType("num0") + n; }
// Adding n changes the last character, so Arrows(6) is 'arr6', the same view as kGammaArrows. This
// holds for single digits only.
IDType Arrows(int n) { return MakeOSType("arr0") + n; }

// 'num1'-'num8' and the value records they show: red, green, blue, dark,
// light, gamma, sharpness, prints.
constexpr int kFieldRecords[8] = { 0, 1, 2, 3, 4, 6, 5, 9 };

// What a setup does with the lamination popup 'type'.
enum class tLaminationPopup { kAllItems, kNoItem3, kFixedItem1, kHidden };
// Which lamination values a setup takes from the record.
enum class tLaminationCopies { kBoth, kAtSetupOnly, kNone };

// The rows of kSetups fill this by position, so a member added or moved here means changing each
// row.
struct tSetup {
    bool sliders;            // the UP-DR150 layout
    bool fieldsEnabled;      // 'num1'-'num5' and their arrows
    long fieldsMin, fieldsMax; // their limits when enabled
    bool gammaEnabled;
    bool gammaArrowEnabled;
    bool gammaLimits; // whether the gamma limits below are set
    long gammaMin, gammaMax;
    long sharpnessMin, sharpnessMax;
    bool usesFromSetup;
    tLaminationPopup lamination;
    tLaminationCopies copies;
};

// The values index kSetups, so both must keep the same order.
enum tLayout { k8800, kD50, k5500, k1500, kR100, kR150, kCX1, kUPGR700 };

// Limits count only where their switch is on: the 5500 has `gammaLimits` false, so its gamma pair
// 0, 0 is never applied, while the D50 really limits gamma to 0 to 0.
constexpr tSetup kSetups[] = {
    /* 8800 */ { false, true, -32, 32, true, true, true, -32, 32, 0, 3, true, tLaminationPopup::kAllItems,
                 tLaminationCopies::kBoth },
    /* D50 */ { false, true, -32, 32, false, true, true, 0, 0, 0, 14, true, tLaminationPopup::kNoItem3,
                tLaminationCopies::kBoth },
    /* 5500 */ { false, true, -7, 7, false, false, false, 0, 0, 0, 7, false, tLaminationPopup::kFixedItem1,
                 tLaminationCopies::kNone },
    /* 1500 */ { false, false, 0, 0, false, false, false, 0, 0, -7, 7, true, tLaminationPopup::kFixedItem1,
                 tLaminationCopies::kNone },
    /* R100 */ { false, true, -32, 32, true, true, true, -32, 32, 0, 3, true, tLaminationPopup::kNoItem3,
                 tLaminationCopies::kBoth },
    /* R150 */ { true, true, -32, 32, true, true, true, -32, 32, 0, 3, true, tLaminationPopup::kNoItem3,
                 tLaminationCopies::kBoth },
    /* CX1 */ { false, true, -32, 32, true, true, true, -32, 32, 0, 3, true, tLaminationPopup::kNoItem3,
                tLaminationCopies::kAtSetupOnly },
    /* UP-GR700 */ { false, true, -32, 32, true, true, true, -32, 32, 0, 3, true, tLaminationPopup::kHidden,
                     tLaminationCopies::kAtSetupOnly },
};

// Ties a printer type to the global record it edits, which is not owned here, and to its layout.
struct tSonyPrinter {
    short type;
    myUpdColorAdjustInfo2* record;
    tLayout layout;
};

// Printers may share a layout but not a record: types 9 and 42 both use kR150, types 37 and 39
// both use kCX1.
const tSonyPrinter kSonyPrinters[] = {
    { 1, &gCurUpd8800ColorAdjSettings, k8800 },    { 2, &gCurUpd5500ColorAdjSettings, k5500 },
    { 3, &gCurUpd1500ColorAdjSettings, k1500 },    { 9, &gCurUpdR150ColorAdjSettings, kR150 },
    { 18, &gCurUpd50ColorAdjSettings, kD50 },      { 21, &gCurUpdR100ColorAdjSettings, kR100 },
    { 37, &gCurUPCX1ColorAdjSettings, kCX1 },      { 39, &gCurUPCR10LColorAdjSettings, kCX1 },
    { 41, &gCurUPGR700ColorAdjSettings, kUPGR700 }, { 42, &gCurUpdR200ColorAdjSettings, kR150 },
};

// Null for a type that is not in the table; otherwise the pointer stays valid, as the table is
// static.
const tSonyPrinter* FindSonyPrinter(short type)
{
    for (const tSonyPrinter& printer : kSonyPrinters)
        if (printer.type == type)
            return &printer;
    return nullptr;
}

constexpr short kSonyPrinterMessages = 4120;
constexpr short kNoSuchSonyPrinter = 1; // "Unable to Find Corresponding Sony Printer in List!"
constexpr short kSonyPrinter1500 = 3;

// An unknown type gets the 8800 row, so the reference is valid for whatever fPrinterType holds.
const tSetup& SetupOf(short type)
{
    const tSonyPrinter* printer = FindSonyPrinter(type);
    return kSetups[printer ? printer->layout : k8800];
}

void SetFieldLimits(TView* panel, IDType id, long minimum, long maximum)
{
    // A view that is absent or no number field is passed over silently.
    if (auto* field = dynamic_cast<TNumberText*>(panel->FindSubView(id))) {
        field->SetMinimum(minimum);
        field->SetMaximum(maximum);
    }
}

void SetNeutralColorFactors(myCocoaImageColorAdjustInfo& info)
{
    // The ten floats must stand in the order of the record's fields, as they are copied over its
    // first 40 bytes as one block. What follows them in the record is kept.
    const float factors[10] = { 1, 0, 1, 1, 1, 1, 0, 1, 0, 0 };
    std::memcpy(static_cast<void*>(&info), factors, sizeof factors);
}

} // namespace

TSonyPrinterPrefs::~TSonyPrinterPrefs()
{
    // Stores the last edits; there is no other point at which closing the panel saves them.
    GetSettings();
}

void TSonyPrinterPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    SetCoreImageColorControlLimits(this);
    // Must come before SetSettings, which does nothing while fColorRecord is null. The 1 here is a
    // printer type, the 1 in the next line a popup item; the two numberings are separate.
    ChoosePrinter(1);
    SetPanelPopupItem(this, kModelPopupID, 1);
    SetSettings();
}

// Switches record and layout but neither stores the old controls nor fills the new ones; callers
// do both. An unknown type returns false before anything has changed.
bool TSonyPrinterPrefs::ChoosePrinter(short type)
{
    const tSonyPrinter* printer = FindSonyPrinter(type);
    if (!printer)
        return false;
    // The record and the snapshot must be set before the switch below, because the SetupFor
    // methods read both.
    fColorRecord = printer->record;
    fUsesAtSetup = UInt8(fColorRecord->useThisSetting);
    fPrinterType = type;
    // A new tLayout value needs a case here as well as a row in kSetups; without the case the
    // previous arrangement would stay on screen.
    switch (printer->layout) {
    case k8800: SetupFor8800(); break;
    case kD50: SetupForD50(); break;
    case k5500: SetupFor5500(); break;
    case k1500: SetupFor1500(); break;
    case kR100: SetupForR100(); break;
    case kR150: SetupForR150(); break;
    case kCX1: SetupForCX1(); break;
    case kUPGR700: SetupForUPGR700(); break;
    }
    return true;
}

// ---- Setups ---------------------------------------------------------------------------------

namespace {

// Arranges the controls for one layout. The panel is reused for every model, so states are set
// both ways, on and off, to undo what the previous model left. The last argument is an output, the
// lamination value that IsChanged later compares with.
void ApplySetup(TSonyPrinterPrefs* panel, const tSetup& setup, const myUpdColorAdjustInfo2& record,
                UInt8 usesAtSetup, SInt16& laminationAtSetup)
{
    auto locate = [panel](IDType id, long h, long v) {
        if (TView* view = panel->FindSubView(id))
            view->Locate(h, v, true);
    };
    // The group not in use is moved to 508 and not removed, so its views can still be found and
    // read.
    if (setup.sliders) {
        locate(kSliderGroup, 8, 48);
        locate(kFieldGroup, 508, 548);
        locate(kUses, 508, 548);
    } else {
        locate(kSliderGroup, 508, 48);
        locate(kFieldGroup, 8, 48);
        locate(kUses, 20, 39);
    }
    for (int n = 1; n <= 5; ++n) {
        // A layout with disabled fields leaves the limits as they were: going from the 8800 to the
        // 1500 keeps -32 to 32.
        if (setup.fieldsEnabled)
            SetFieldLimits(panel, Field(n), setup.fieldsMin, setup.fieldsMax);
        EnablePanelControl(panel, Field(n), setup.fieldsEnabled);
        EnablePanelControl(panel, Arrows(n), setup.fieldsEnabled);
    }
    if (setup.gammaLimits)
        SetFieldLimits(panel, kGammaField, setup.gammaMin, setup.gammaMax);
    EnablePanelControl(panel, kGammaField, setup.gammaEnabled);
    EnablePanelControl(panel, kGammaArrows, setup.gammaArrowEnabled);
    SetFieldLimits(panel, kSharpnessField, setup.sharpnessMin, setup.sharpnessMax);
    for (int n = 7; n <= 8; ++n) {
        EnablePanelControl(panel, Field(n), true);
        EnablePanelControl(panel, Arrows(n), true);
    }
    // For the slider layout this is the only place that sets the box, since SetSettings returns
    // before reaching it, and IsChanged compares the box with this same snapshot.
    if (setup.usesFromSetup)
        SetPanelCheckBox(panel, kUses, usesAtSetup != 0);

    ShowPanelControl(panel, kLamination, setup.lamination != tLaminationPopup::kHidden);
    auto* popup = dynamic_cast<TPopup*>(panel->FindSubView(kLamination));
    switch (setup.lamination) {
    case tLaminationPopup::kAllItems:
    case tLaminationPopup::kNoItem3:
        EnablePanelControl(panel, kLamination, true);
        // Item 3 is set either way, so that it comes back when the 8800 follows a model without
        // it.
        if (popup)
            popup->SetItemEnabled(3, setup.lamination == tLaminationPopup::kAllItems);
        break;
    case tLaminationPopup::kFixedItem1:
        EnablePanelControl(panel, kLamination, false);
        SetPanelPopupItem(panel, kLamination, 1);
        break;
    case tLaminationPopup::kHidden:
        break;
    }
    // Has to happen before SetSettings, which shows gSonyLaminationType for these layouts and
    // would otherwise show the previous printer's choice.
    if (setup.copies == tLaminationCopies::kBoth)
        gSonyLaminationType = record.useLaminationType;
    // With kNone the old value stays in place; those layouts have the fixed popup, which IsChanged
    // does not compare.
    if (setup.copies != tLaminationCopies::kNone)
        laminationAtSetup = record.useLaminationType;
}

} // namespace

// These methods dereference fColorRecord, so they may run only after ChoosePrinter has set it.
void TSonyPrinterPrefs::SetupFor8800() { ApplySetup(this, kSetups[k8800], *fColorRecord, fUsesAtSetup, fLaminationAtSetup); }
void TSonyPrinterPrefs::SetupForD50() { ApplySetup(this, kSetups[kD50], *fColorRecord, fUsesAtSetup, fLaminationAtSetup); }
void TSonyPrinterPrefs::SetupFor5500() { ApplySetup(this, kSetups[k5500], *fColorRecord, fUsesAtSetup, fLaminationAtSetup); }
void TSonyPrinterPrefs::SetupFor1500() { ApplySetup(this, kSetups[k1500], *fColorRecord, fUsesAtSetup, fLaminationAtSetup); }
void TSonyPrinterPrefs::SetupForR100() { ApplySetup(this, kSetups[kR100], *fColorRecord, fUsesAtSetup, fLaminationAtSetup); }
void TSonyPrinterPrefs::SetupForR150() { ApplySetup(this, kSetups[kR150], *fColorRecord, fUsesAtSetup, fLaminationAtSetup); }
void TSonyPrinterPrefs::SetupForCX1() { ApplySetup(this, kSetups[kCX1], *fColorRecord, fUsesAtSetup, fLaminationAtSetup); }
void TSonyPrinterPrefs::SetupForUPGR700()
{
    ApplySetup(this, kSetups[kUPGR700], *fColorRecord, fUsesAtSetup, fLaminationAtSetup);
}

// ---- The record and the controls ------------------------------------------------------------

bool TSonyPrinterPrefs::ShowsSliders() const { return SetupOf(fPrinterType).sliders; }

// True for types 37, 39 and 41, whose lamination stays in their own record and never reaches
// gSonyLaminationType.
bool TSonyPrinterPrefs::KeepsOwnLamination() const
{
    return SetupOf(fPrinterType).copies == tLaminationCopies::kAtSetupOnly;
}

// Copies the record into the controls of the current layout. The slider layout has its own colour
// controls and lamination popup, so it returns before the number fields.
void TSonyPrinterPrefs::SetSettings()
{
    if (!fColorRecord)
        return;
    myUpdColorAdjustInfo2& record = *fColorRecord;
    if (ShowsSliders()) {
        ShowCoreImageColorControls(this, record.cocoaColor);
        for (IDType id : kCoreImageColorControlIDs)
            ShowPanelValueBeside(FindSubView(id));
        SetPanelPopupItem(this, kSliderLamination, record.useLaminationType);
        return;
    }
    // Field numbers and record numbers differ: 'num6' shows record 6, but 'num7' shows record 5
    // and 'num8' record 9.
    for (int n = 1; n <= 8; ++n)
        SetPanelNumber(this, Field(n), (record.*kUpd2ValueRecords[kFieldRecords[n - 1]]).curVal);
    SetPanelCheckBox(this, kUses, record.useThisSetting != 0);
    // A popup fixed on item 1 (5500, 1500) shows no stored choice.
    const tSetup& setup = SetupOf(fPrinterType);
    // The hidden popup of the UP-GR700 is filled too, because GetSettings reads it back; left
    // unfilled, it would put another model's item into the record.
    if (setup.lamination != tLaminationPopup::kFixedItem1)
        SetPanelPopupItem(this, kLamination, KeepsOwnLamination() ? record.useLaminationType : gSonyLaminationType);
}

// The reverse of SetSettings, with the same split by layout. It writes to whatever fColorRecord
// points at, so it must run before a model change replaces that pointer.
void TSonyPrinterPrefs::GetSettings()
{
    if (!fColorRecord)
        return;
    myUpdColorAdjustInfo2& record = *fColorRecord;
    if (ShowsSliders()) {
        ReadCoreImageColorControls(this, record.cocoaColor);
        record.useLaminationType = GetPanelPopupItem(this, kSliderLamination, record.useLaminationType);
        return;
    }
    for (int n = 1; n <= 8; ++n) {
        myValueRec& value = record.*kUpd2ValueRecords[kFieldRecords[n - 1]];
        // Only `curVal` is replaced; the other two numbers of the value record stay.
        value.curVal = SInt32(GetPanelValue(this, Field(n), value.curVal));
    }
    record.useThisSetting = GetPanelSwitch(this, kUses, record.useThisSetting);
    // The fixed item 1 of the 5500 and 1500 is no choice of the operator's.
    if (SetupOf(fPrinterType).lamination == tLaminationPopup::kFixedItem1)
        return;
    record.useLaminationType = GetPanelPopupItem(this, kLamination, record.useLaminationType);
    // The record is updated first, then copied, so that the shared value and this record agree.
    if (!KeepsOwnLamination())
        gSonyLaminationType = record.useLaminationType;
}

void TSonyPrinterPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // The callback runs when another model is picked. The popup item is turned into a printer type
    // through its text, so the order of the menu does not matter, but the item names do.
    const bool usedUp = DoPrinterPanelEvent(this, eventNumber, source, [this](short item) {
        // Saves the edits of the model being left; after ChoosePrinter they would land in the new
        // record.
        GetSettings();
        CStr255_AC name;
        if (auto* popup = dynamic_cast<TPopup*>(FindSubView(kModelPopupID)))
            popup->GetItemText(item, name);
        const short previous = fPrinterType;
        if (!ChoosePrinter(GetPrinterTypeFromMenu(name))) {
            MessageAlert(kSonyPrinterMessages, kNoSuchSonyPrinter);
            // The previous record and layout stay, and so does the type
            // that the layout rules go by.
            fPrinterType = previous;
        }
        SetSettings();
        // The newly shown model has no edits yet, so there is nothing to revert.
        if (TWindow* window = GetWindow())
            EnablePanelControl(window, MakeOSType("rvrt"), false);
    });
    if (!usedUp)
        TPreferencesView::DoEvent(eventNumber, source, event);
}

// Resets the printer named by the popup's current item. Each path that touches the record ends in
// SetSettings, since the destructor would otherwise store the old control values over the factory
// ones.
void TSonyPrinterPrefs::SetFactorySettings()
{
    CStr255_AC name;
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(kModelPopupID)))
        popup->GetItemText(popup->GetCurrentItem(), name);
    const short type = GetPrinterTypeFromMenu(name);
    // A name that matches no printer leaves record and controls alone.
    const tSonyPrinter* printer = FindSonyPrinter(type);
    if (!printer)
        return;
    if (type == kSonyPrinter1500) {
        // Never stored, so the factory list has no record of it: back to
        // its state at start.
        std::memset(static_cast<void*>(printer->record), 0, sizeof *printer->record);
    } else if (!myReadSonyPrinterPref(type, true)) {
        NSLog("The factory preferences hold no settings for printer type %d; its settings stay as they are.",
              int(type));
        SetSettings();
        return;
    } else if (SetupOf(type).sliders) {
        // Reached only after the factory settings were read successfully; the neutral factors then
        // replace the ten colour floats, whatever was read. Applies to types 9 and 42.
        fColorRecord = printer->record;
        SetNeutralColorFactors(fColorRecord->cocoaColor);
    }
    SetSettings();
}

// Uses two baselines: the number fields are compared with the live record, while the check box and
// lamination are compared with the values kept when the printer was chosen. GetSettings therefore
// resets the first comparison but not the second.
bool TSonyPrinterPrefs::IsChanged()
{
    if (!fColorRecord)
        return false;
    const myUpdColorAdjustInfo2& record = *fColorRecord;
    // The slider layout is left out because SetSettings does not fill the number fields there, so
    // they may hold another model's values.
    if (!ShowsSliders())
        for (int n = 1; n <= 8; ++n) {
            const myValueRec value = record.*kUpd2ValueRecords[kFieldRecords[n - 1]];
            if (GetPanelValue(this, Field(n), value.curVal) != value.curVal)
                return true;
        }
    if (GetPanelSwitch(this, kUses, fUsesAtSetup) != fUsesAtSetup)
        return true;
    const tSetup& setup = SetupOf(fPrinterType);
    // The fixed popup has no starting value of its own, and the operator cannot change a hidden
    // one; comparing either could report a change nobody made.
    if (setup.lamination != tLaminationPopup::kFixedItem1 && setup.lamination != tLaminationPopup::kHidden
        && GetPanelPopupItem(this, setup.sliders ? kSliderLamination : kLamination, fLaminationAtSetup)
            != fLaminationAtSetup)
        return true;
    return false;
}

void TSonyPrinterPrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    // Runs over all eight pairs of arrows, the gamma arrows among them as Arrows(6).
    for (int n = 1; n <= 8; ++n)
        EnablePanelControl(this, Arrows(n), enable);
    EnablePrinterPanelControls(this, { kUses, kLamination }, enable);
}

void RegisterSonyPrinterPanelClasses()
{
    // One class is enough for all the types, as they differ only in their table rows.
    RegisterViewClass<TSonyPrinterPrefs>("TSonyPrinterPrefs");
}
