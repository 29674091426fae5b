/*
 * Shows the system-printer record in a panel of controls and carries the edits back. Opening takes
 * a snapshot and fills the controls; while the panel is open the edits live in the controls alone,
 * and the destructor copies them into the global record. The snapshot is what IsChanged compares
 * with and what Revert shows again. Factory settings are the exception: they go into the global
 * record at once.
 */
#include "printers/ChooserPrefsPanel.h"

#include "printers/PersistentPageSetup.h"
#include "prefs/PanelControls.h"

#include "framework/ViewResources.h"

namespace {

constexpr IDType kMirror = MakeOSType("mirr");
constexpr IDType kForcedDPI = MakeOSType("fdpi");
constexpr IDType kMatchOrientation = MakeOSType("matc");
constexpr IDType kPrintOneAsDefault = MakeOSType("pone");
constexpr IDType kJobDialogForPackages = MakeOSType("shpr");
constexpr IDType kTogglePrinters = MakeOSType("togg");
constexpr IDType kThroughProcessor = MakeOSType("proc");
constexpr IDType kUseCocoaPrinting = MakeOSType("usco");
constexpr IDType kPageSetup = MakeOSType("ccps");

} // namespace

// The body runs before the base class's destructor, so the object is still whole as a view when
// its controls are read. Only the eight fields are written; the reserved bytes keep their
// contents.
TChooserPreferences::~TChooserPreferences()
{
    tChooserPreferences* prefs = getMyChooserPrefs();
    prefs->doUsePrintOneAsDefault = GetPanelSwitch(this, kPrintOneAsDefault, prefs->doUsePrintOneAsDefault);
    prefs->doMatchOrientaion = GetPanelSwitch(this, kMatchOrientation, prefs->doMatchOrientaion);
    prefs->mirror = GetPanelSwitch(this, kMirror, prefs->mirror);
    prefs->forcedDPI = SInt16(GetPanelValue(this, kForcedDPI, prefs->forcedDPI));
    prefs->showPrintJobDialog4Packages = GetPanelSwitch(this, kJobDialogForPackages, prefs->showPrintJobDialog4Packages);
    prefs->doToggleChooserPrinters = GetPanelSwitch(this, kTogglePrinters, prefs->doToggleChooserPrinters);
    prefs->alwaysPrintThroughProcessor = GetPanelSwitch(this, kThroughProcessor, prefs->alwaysPrintThroughProcessor);
    prefs->useCocoaPrinting = GetPanelSwitch(this, kUseCocoaPrinting, prefs->useCocoaPrinting);
}

void TChooserPreferences::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    fSnapshot = *getMyChooserPrefs();
    SetSettings(getMyChooserPrefs());
}

void TChooserPreferences::SetSettings(const tChooserPreferences* prefs)
{
    if (!prefs)
        return;
    SetPanelCheckBox(this, kPrintOneAsDefault, prefs->doUsePrintOneAsDefault != 0);
    SetPanelCheckBox(this, kMatchOrientation, prefs->doMatchOrientaion != 0);
    SetPanelCheckBox(this, kMirror, prefs->mirror != 0);
    SetPanelNumber(this, kForcedDPI, prefs->forcedDPI);
    SetPanelCheckBox(this, kJobDialogForPackages, prefs->showPrintJobDialog4Packages != 0);
    SetPanelCheckBox(this, kTogglePrinters, prefs->doToggleChooserPrinters != 0);
    SetPanelCheckBox(this, kThroughProcessor, prefs->alwaysPrintThroughProcessor != 0);
    SetPanelCheckBox(this, kUseCocoaPrinting, prefs->useCocoaPrinting != 0);
    // DoEvent adjusts the button only on events from the check box, so the state that fits the
    // record is set here.
    EnablePanelControl(this, kPageSetup, prefs->useCocoaPrinting != 0);
}

void TChooserPreferences::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TPreferencesView::DoEvent(eventNumber, source, event);
    // No event number is tested: whatever event the check box sends, its tick is read afresh.
    if (IsEventFrom(source, kUseCocoaPrinting))
        EnablePanelControl(this, kPageSetup, GetPanelCheckBox(this, kUseCocoaPrinting, false));
    else if (eventNumber == mButtonHit && IsEventFrom(source, kPageSetup))
        RunKeptPageSetup();
}

void TChooserPreferences::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    // The Cocoa check box and the page-setup button are left out, so the button keeps following
    // the tick.
    for (IDType id : { kPrintOneAsDefault, kMatchOrientation, kMirror, kForcedDPI, kJobDialogForPackages,
                       kTogglePrinters, kThroughProcessor })
        EnablePanelControl(this, id, enable);
}

// Compares with the snapshot, not the global record: with 72 at opening, 300 in the resolution
// field gives true, and 72 typed again makes that field equal once more.
bool TChooserPreferences::IsChanged()
{
    const tChooserPreferences& s = fSnapshot;
    return s.doUsePrintOneAsDefault != GetPanelSwitch(this, kPrintOneAsDefault, s.doUsePrintOneAsDefault)
        || s.doMatchOrientaion != GetPanelSwitch(this, kMatchOrientation, s.doMatchOrientaion)
        || s.showPrintJobDialog4Packages != GetPanelSwitch(this, kJobDialogForPackages, s.showPrintJobDialog4Packages)
        || s.mirror != GetPanelSwitch(this, kMirror, s.mirror)
        || s.forcedDPI != GetPanelValue(this, kForcedDPI, s.forcedDPI)
        || s.doToggleChooserPrinters != GetPanelSwitch(this, kTogglePrinters, s.doToggleChooserPrinters)
        || s.alwaysPrintThroughProcessor != GetPanelSwitch(this, kThroughProcessor, s.alwaysPrintThroughProcessor);
}

void TChooserPreferences::Revert()
{
    // Only the controls go back here; the global record follows when the destructor copies them.
    SetSettings(&fSnapshot);
}

void TChooserPreferences::SetFactorySettings()
{
    setMyChooserPrefToFactoryDefaults(getMyChooserPrefs());
    SetSettings(getMyChooserPrefs());
}

void RegisterChooserPrefsPanelClass()
{
    RegisterViewClass<TChooserPreferences>("TChooserPreferences");
}
