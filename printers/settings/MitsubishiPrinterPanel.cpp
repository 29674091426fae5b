/*
 * Keeps one set of controls in step with the separate records of eleven printer models. The member
 * fModel decides which sub-panel, which record and which fields are in use, so it must name the
 * model on screen whenever SetSettings fills the controls or GetSettings reads them back. A model
 * change stores the old model, switches fModel, moves the sub-panels and then shows the new
 * record; the destructor stores the last model shown. SetSettings and GetSettings branch on the
 * model in matching ways, and a control added to one needs its counterpart in the other.
 */
#include "printers/settings/MitsubishiPrinterPanel.h"

#include "printers/settings/MitsubishiPrinterSettings.h"
#include "printers/settings/PrinterPanelRules.h"
#include "prefs/PanelControls.h"

#include "foundation/PostedCommands.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <initializer_list>

namespace {

constexpr IDType kSharpness = MakeOSType("shrp");
constexpr IDType kDensity = MakeOSType("dens");
constexpr IDType kCoefficient = MakeOSType("coef");
constexpr IDType kOffset = MakeOSType("offs");
constexpr IDType kPrintMode = MakeOSType("prmo");
constexpr IDType kPrintParam1 = MakeOSType("prm1");
constexpr IDType kPrintParam0 = MakeOSType("prm0");
constexpr IDType kLamination = MakeOSType("lam1");
constexpr IDType kDensityLabel = MakeOSType("str1");
constexpr IDType kColorSyncButton = MakeOSType("sett");
constexpr IDType kCopies = MakeOSType("num8");
constexpr IDType kColorGroup = MakeOSType("coad");
constexpr IDType kCoreImageGroup = MakeOSType("view");
constexpr IDType kAdjustColor = MakeOSType("adga");
constexpr IDType kColorCluster = MakeOSType("clu2");

// Every ID that SubPanelOf can answer must be listed here, because PlaceSubPanels moves just these
// views; one left out would neither come up nor go away.
constexpr IDType kSubPanels[] = { MakeOSType("8000"), MakeOSType("9000"), MakeOSType("3020"),
                                  MakeOSType("3dau"), MakeOSType("3800"), MakeOSType("70DW") };

// The sub-panel of a model index ('8000' for 0, 5 and any index not listed).
IDType SubPanelOf(SInt16 model)
{
    // Several models share a sub-panel. Going from 1 to 6, for instance, leaves '9000' in place,
    // so SetSettings has to change the menus and the label inside it.
    switch (model) {
    case 1: case 4: case 6: return MakeOSType("9000");
    case 2: return MakeOSType("3dau");
    case 3: return MakeOSType("3020");
    case 7: return MakeOSType("3800");
    case 8: case 9: case 10: case 11: return MakeOSType("70DW");
    default: return MakeOSType("8000");
    }
}

bool IsOneOf(SInt16 model, std::initializer_list<SInt16> models)
{
    for (SInt16 m : models)
        if (m == model)
            return true;
    return false;
}

void SetPopupMenuAndItem(TView* view, IDType id, short menuID, short item)
{
    // A view that is absent or is no popup makes the cast null and is skipped, so callers may name
    // controls that a model's sub-panel lacks. The menu is set before the item because the item
    // number counts within the new menu.
    if (auto* popup = dynamic_cast<TPopup*>(view->FindSubView(id))) {
        popup->SetMenuID(menuID);
        popup->SetCurrentItem(item, true);
    }
}

void MoveSubView(TView* panel, IDType id, SInt32 h, SInt32 v)
{
    if (TView* view = panel->FindSubView(id))
        view->Locate(h, v, true);
}

} // namespace

TMitsubishiPrinterPrefs::~TMitsubishiPrinterPrefs()
{
    // This body runs before the base class's destructor, while the panel can still look up its
    // controls. Without this call, edits made since the last model change would be lost.
    GetSettings();
}

TView* TMitsubishiPrinterPrefs::SubPanel()
{
    TView* sub = FindSubView(SubPanelOf(fModel));
    return sub ? sub : this;
}

void TMitsubishiPrinterPrefs::PlaceSubPanels()
{
    // For an index outside 1-11 the layout stays as it was, although SubPanelOf would answer
    // '8000'.
    if (fModel < 1 || fModel > 11)
        return;
    const IDType shown = SubPanelOf(fModel);
    // For model 6, '9000' goes to (9, 27) and the five other sub-panels to (0, 400), below the
    // visible part.
    for (IDType id : kSubPanels)
        MoveSubView(this, id, id == shown ? 9 : 0, id == shown ? 27 : 400);
    // Both colour groups use the same place, so one must leave as the other arrives: for model 10
    // 'view' goes to height 175 and 'coad' to 575, for model 9 the other way round.
    const bool colourControls = fModel == 10 || fModel == 11;
    MoveSubView(this, colourControls ? kCoreImageGroup : kColorGroup, 9, 175);
    MoveSubView(this, colourControls ? kColorGroup : kCoreImageGroup, 9, 575);
}

void TMitsubishiPrinterPrefs::DimCoefficientAndOffset()
{
    TView* sub = SubPanel();
    const bool custom = GetPanelPopupItem(sub, kSharpness, 0) == 4;
    EnablePanelControl(sub, kCoefficient, custom);
    EnablePanelControl(sub, kOffset, custom);
}

void TMitsubishiPrinterPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    // The limits are set before SetSettings puts values into these controls, so the values meet
    // the final ranges.
    if (TView* group = FindSubView(kCoreImageGroup))
        SetCoreImageColorControlLimits(group);
    fModel = 1;
    PlaceSubPanels();
    // A copy by value, taken before any control is read back: later edits change the live record
    // but not what Revert shows.
    fSavedSettings = *getMyMitsubishiPrinterPrefs(1);
    SetPanelCheckBox(this, kAdjustColor, true);
    SetSettings(getMyMitsubishiPrinterPrefs(1));
    // Must follow SetSettings, which dims both popups for model 1 and fills the sharpness popup
    // that this call examines.
    DimCoefficientAndOffset();
}

void TMitsubishiPrinterPrefs::SetSettings(const tMitsubishiSettings* settings)
{
    if (!settings)
        return;
    const tMitsubishiSettings& record = *settings;
    const SInt16 m = fModel;
    TView* sub = SubPanel();

    // Item 1 is provisional; the branches below put in the recorded item where the model has one.
    // The menu is set on each call because models 8 to 11 share a popup: going from 9 to 8 must
    // bring 1067 back in place of 1096.
    SetPopupMenuAndItem(sub, kLamination, m == 9 ? 1096 : 1067, 1);
    if (m >= 8 && m <= 11) {
        SetPanelPopupItem(sub, kSharpness, record.sharpness);
        SetPanelPopupItem(sub, kDensity, record.density);
        SetPanelPopupItem(sub, kPrintMode, record.printMode);
        SetPanelPopupItem(sub, kPrintParam1, record.printParam1);
        SetPanelPopupItem(sub, kPrintParam0, record.printParam0);
        SetPanelPopupItem(sub, kLamination, record.lamination);
    } else if (m == 7) {
        SetPanelPopupItem(sub, MakeOSType("shr2"), record.sharpness);
        SetPanelPopupItem(sub, MakeOSType("dpis"), record.printMode);
        SetPanelPopupItem(sub, MakeOSType("lam2"), record.lamination);
    } else if (m == 6) {
        // Models 1, 4 and 6 share these popups and the label, so this branch and the next undo
        // each other's menus and text. Both set the menu even if it is already the right one.
        SetPopupMenuAndItem(sub, kDensity, 1080, record.density);
        SetPopupMenuAndItem(sub, kPrintParam0, 1079, record.printParam0);
        if (PanelHasControl(sub, kDensityLabel))
            SetPanelText(sub, kDensityLabel, CStr255_AC("Gamma:"));
        sub->ForceRedraw();
    } else if (m >= 0 && m <= 5) {
        // Models 2 and 3 pass through here as well and get their own controls from the separate
        // test further down.
        SetPopupMenuAndItem(sub, kDensity, 1201, record.density);
        SetPopupMenuAndItem(sub, kPrintParam0, 1046, record.printParam0);
        if (PanelHasControl(sub, kDensityLabel))
            SetPanelText(sub, kDensityLabel, CStr255_AC("Density:"));
    }
    if (IsOneOf(m, { 1, 4, 5, 6 })) {
        SetPanelPopupItem(sub, kSharpness, record.sharpness);
        SetPanelPopupItem(sub, kDensity, record.density);
        // The record counts coefficient and offset from 0 and the menus from 1: a stored 3 shows
        // item 4, and GetSettings takes the 1 off again.
        SetPanelPopupItem(sub, kCoefficient, short(record.coefficient + 1));
        SetPanelPopupItem(sub, kOffset, short(record.offset + 1));
        SetPanelPopupItem(sub, kPrintMode, record.printMode);
        // Both popups start dimmed whatever the sharpness. A caller that wants them to follow it
        // calls DimCoefficientAndOffset afterwards, as DoPostCreate does.
        EnablePanelControl(sub, kCoefficient, false);
        EnablePanelControl(sub, kOffset, false);
        // GetSettings makes the same exception for model 5, so these three fields keep their
        // stored values while that model is shown.
        if (m != 5) {
            SetPopupMenuAndItem(sub, kPrintParam1, m == 6 ? 1086 : 1047, record.printParam1);
            SetPanelPopupItem(sub, kPrintParam0, record.printParam0);
            SetPanelPopupItem(sub, kLamination, record.lamination);
        }
    }
    if (m == 3) {
        SetPanelPopupItem(sub, MakeOSType("lami"), record.lamination);
        SetPanelPopupItem(sub, MakeOSType("gamm"), record.gamma);
        SetPanelPopupItem(sub, MakeOSType("shr0"), record.sharpness);
    } else if (m == 2) {
        SetPanelPopupItem(sub, MakeOSType("lam0"), record.lamination);
        SetPanelPopupItem(sub, MakeOSType("gam0"), record.gamma);
        SetPanelPopupItem(sub, MakeOSType("shr1"), record.sharpness);
        SetPanelCheckBox(sub, MakeOSType("mirr"), record.mirror != 0);
    }
    ShowColorAdjustFields(this, record.colorAdjust);
    // Comes after the colour fields so that 'num8' ends up with the record's copies, whatever
    // ShowColorAdjustFields put there.
    SetPanelNumber(this, kCopies, record.copies);
    if (TView* group = FindSubView(kCoreImageGroup)) {
        ShowCoreImageColorControls(group, record.cocoaColor);
        // The values beside the controls are refreshed last, once the controls hold the record's
        // factors.
        for (IDType id : kCoreImageColorControlIDs)
            ShowPanelValueBeside(group->FindSubView(id));
    }
}

tMitsubishiSettings* TMitsubishiPrinterPrefs::GetSettings()
{
    // The lookup answers a record for every index, never null, so it can be used unchecked. It is
    // the shared record itself: what is stored here takes effect at once, and a caller must not
    // delete the result.
    tMitsubishiSettings* settings = getMyMitsubishiPrinterPrefs(fModel);
    tMitsubishiSettings& record = *settings;
    const SInt16 m = fModel;
    TView* sub = SubPanel();

    record.copies = SInt16(GetPanelValue(this, kCopies, record.copies));
    if (m == 7) {
        record.sharpness = GetPanelPopupItem(sub, MakeOSType("shr2"), record.sharpness);
        record.printMode = GetPanelPopupItem(sub, MakeOSType("dpis"), record.printMode);
        record.lamination = GetPanelPopupItem(sub, MakeOSType("lam2"), record.lamination);
    } else if (m >= 8 && m <= 11) {
        record.density = GetPanelPopupItem(sub, kDensity, record.density);
        record.sharpness = GetPanelPopupItem(sub, kSharpness, record.sharpness);
        record.printMode = GetPanelPopupItem(sub, kPrintMode, record.printMode);
        record.printParam1 = GetPanelPopupItem(sub, kPrintParam1, record.printParam1);
        record.printParam0 = GetPanelPopupItem(sub, kPrintParam0, record.printParam0);
        record.lamination = GetPanelPopupItem(sub, kLamination, record.lamination);
    } else if (IsOneOf(m, { 1, 4, 5, 6 })) {
        record.density = GetPanelPopupItem(sub, kDensity, record.density);
        record.sharpness = GetPanelPopupItem(sub, kSharpness, record.sharpness);
        record.coefficient = SInt16(GetPanelPopupItem(sub, kCoefficient, short(record.coefficient + 1)) - 1);
        record.offset = SInt16(GetPanelPopupItem(sub, kOffset, short(record.offset + 1)) - 1);
        record.printMode = GetPanelPopupItem(sub, kPrintMode, record.printMode);
        if (m != 5) {
            record.printParam1 = GetPanelPopupItem(sub, kPrintParam1, record.printParam1);
            record.printParam0 = GetPanelPopupItem(sub, kPrintParam0, record.printParam0);
            record.lamination = GetPanelPopupItem(sub, kLamination, record.lamination);
        }
    }
    // 'num1'-'num6'; 'num8' is the copies here, not the colour block's
    // number of prints.
    const myValueRec printQty = record.colorAdjust.printQty;
    ReadColorAdjustFields(this, record.colorAdjust);
    record.colorAdjust.printQty = printQty;
    // The sub-panels of models 2 and 3 have their own IDs for the same fields, such as 'shr1' and
    // 'shr0' for sharpness, so each needs its own branch.
    if (m == 3) {
        record.lamination = GetPanelPopupItem(sub, MakeOSType("lami"), record.lamination);
        record.gamma = GetPanelPopupItem(sub, MakeOSType("gamm"), record.gamma);
        record.sharpness = GetPanelPopupItem(sub, MakeOSType("shr0"), record.sharpness);
    } else if (m == 2) {
        record.lamination = GetPanelPopupItem(sub, MakeOSType("lam0"), record.lamination);
        record.gamma = GetPanelPopupItem(sub, MakeOSType("gam0"), record.gamma);
        record.sharpness = GetPanelPopupItem(sub, MakeOSType("shr1"), record.sharpness);
        // Any nonzero value shows as checked and is stored back as 1, so a 5 in the record becomes
        // 1 here.
        record.mirror = GetPanelCheckBox(sub, MakeOSType("mirr"), record.mirror != 0) ? 1 : 0;
    }
    if (const TView* group = FindSubView(kCoreImageGroup))
        ReadCoreImageColorControls(group, record.cocoaColor);
    return settings;
}

void TMitsubishiPrinterPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const bool usedUp = DoPrinterPanelEvent(this, eventNumber, source, [this](short item) {
        // The order matters: GetSettings still needs the old fModel. Changing from 4 to 7 with
        // fModel set first would store the controls of '9000' under the rules and in the record of
        // model 7.
        GetSettings();
        fModel = item;
        PlaceSubPanels();
        SetSettings(getMyMitsubishiPrinterPrefs(fModel));
    });
    // A used-up event ends here and does not reach the base class, while the hits handled below
    // are still passed on to it.
    if (usedUp)
        return;
    if (eventNumber == mPopupHit && IsEventFrom(source, kSharpness)
        && GetPanelPopupItem(this, kModelPopupID, 0) == 5)
        DimCoefficientAndOffset();
    // The check box just switches the colour cluster on or off; GetSettings does not read it.
    if (eventNumber == mCheckBoxHit && IsEventFrom(source, kAdjustColor))
        EnablePanelControl(this, kColorCluster, GetPanelCheckBox(this, kAdjustColor, true));
    // Models 1, 4 and 6 are the ones shown in '9000'. Other sub-panels have a 'prm0' too, so the
    // model is tested before the button is touched. The button shows for item 1 and hides for the
    // others.
    if (eventNumber == mPopupHit && IsEventFrom(source, kPrintParam0) && IsOneOf(fModel, { 1, 4, 6 })) {
        if (TView* sub = FindSubView(MakeOSType("9000")))
            ShowPanelControl(sub, kColorSyncButton, GetPanelPopupItem(sub, kPrintParam0, 0) == 1);
    }
    if (eventNumber == mButtonHit && IsEventFrom(source, kColorSyncButton)) {
        // The row to open goes into the global before the command is posted, so it is in place
        // whenever the command runs.
        gLastSelectedPreference = getItemNumberFromConstant(kPrefConstantColorSync);
        gApplication->PostCommand(new TPostWindowMenuCommand(GetWindow(), cShowPreferencePanel, 30));
    }
    TPreferencesView::DoEvent(eventNumber, source, event);
}

void TMitsubishiPrinterPrefs::SetFactorySettings()
{
    const short model = GetPanelPopupItem(this, kModelPopupID, fModel);
    tMitsubishiSettings* record = getMyMitsubishiPrinterPrefs(model);
    // The defaults go straight into the live record. SetSettings must then show them, or the next
    // GetSettings would write the old control values back over them.
    setMyMitsubishiPrinterPrefToFactoryDefaults(record, model);
    SetSettings(record);
}

void TMitsubishiPrinterPrefs::Revert()
{
    // Changes just the controls; the record follows at the next GetSettings.
    SetSettings(&fSavedSettings);
}

void TMitsubishiPrinterPrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    // IDs such as 'shrp' and 'dens' occur in more than one sub-panel, so the search starts at the
    // shown one. 'arr8' and 'adga' are looked up from the panel itself.
    TView* sub = SubPanel();
    EnablePrinterPanelControls(sub, { kSharpness, kDensity, kCoefficient, kOffset, kPrintMode }, enable);
    EnablePrinterPanelControls(this, { MakeOSType("arr8"), kAdjustColor }, enable);
}

void RegisterMitsubishiPrinterPanelClasses()
{
    RegisterViewClass<TMitsubishiPrinterPrefs>("TMitsubishiPrinterPrefs");
}
