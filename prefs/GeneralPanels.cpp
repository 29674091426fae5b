/*
 * Runs three preference panels, each editing one settings group held in memory. DoPostCreate keeps
 * a copy of the group in fCopy and shows the group in the controls; edits then stay in the
 * controls until the panel's destructor reads them back into the group. IsChanged compares the
 * controls with the opening state, and Revert only shows fCopy again, leaving the destructor to
 * store it. Factory settings go into the group at once, and so does the password switch into its
 * own record.
 */
#include "prefs/GeneralPanels.h"

#include "prefs/PanelControls.h"
#include "prefs/PreferencesWindow.h"
#include "prefs/SettingsPassword.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

namespace {

constexpr IDType kSpeed = MakeOSType("spee");
constexpr IDType kMemory = MakeOSType("memo");
constexpr IDType kEnablePassword = MakeOSType("enpw");
constexpr IDType kChangePassword = MakeOSType("chpw");

constexpr IDType kLayoutCluster = MakeOSType("clu1");
constexpr IDType kHorizontal = MakeOSType("horz");
constexpr IDType kVertical = MakeOSType("vert");
constexpr IDType kShst = MakeOSType("shst");
constexpr IDType kXOffset = MakeOSType("xoff");
constexpr IDType kYOffset = MakeOSType("yoff");

constexpr IDType kImageLayouts = MakeOSType("prim");
constexpr IDType kAllFolders = MakeOSType("allf");
constexpr IDType kAutoPreview = MakeOSType("auto");
constexpr IDType kAutoZoom = MakeOSType("auzo");
constexpr IDType kLayoutRadios[] = { MakeOSType("up_1"), MakeOSType("up_3"), MakeOSType("up_5"),
                                     MakeOSType("up_7"), MakeOSType("up_9") };

// Layout 1-5 and the radio of its number of images ('up_' and 1, 3, 5, 7, 9).
IDType RadioOfLayout(SInt16 layout)
{
    return layout >= 1 && layout <= 5 ? kLayoutRadios[layout - 1] : kNoIdentifier;
}

// The inverse of RadioOfLayout: 'up_7' stands at index 3 and gives layout 4. An identifier that is
// no layout radio gives 0, which the destructor of TSelectImagePrefs takes as nothing to store.
SInt16 LayoutOfRadio(IDType radio)
{
    for (SInt16 layout = 1; layout <= 5; ++layout)
        if (kLayoutRadios[layout - 1] == radio)
            return layout;
    return 0;
}

} // namespace

// ---- General -------------------------------------------------------------------------------

TGeneralPreferences::~TGeneralPreferences()
{
    // The controls are read here because the base class destructor runs only after this body. The
    // result is always 1 or 0, and 0 also when neither radio is on.
    getMyGeneralPrefs()->optimizeForSpeed = IsPanelRadioOn(this, kSpeed) ? 1 : 0;
}

void TGeneralPreferences::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    // Taken before the controls are filled, so that IsChanged and Revert have the values the panel
    // opened with.
    fCopy = *getMyGeneralPrefs();
    SetSettings(*getMyGeneralPrefs());
}

void TGeneralPreferences::SetSettings(const tGeneralPrefs& prefs)
{
    ChoosePanelRadio(this, prefs.optimizeForSpeed != 0 ? kSpeed : kMemory);
    // The switch shows the password record, not the group.
    SetPanelCheckBox(this, kEnablePassword, gPasswordStructRef().enablePassword != 0);
}

// Handles the two password controls itself and then passes every event on to the base class,
// including those handled here.
void TGeneralPreferences::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
    if (id == kChangePassword && eventNumber == mButtonHit) {
        changePassword();
        // Drawn active again after the password windows.
        if (auto* window = dynamic_cast<TPreferencesWindow*>(GetWindow())) {
            window->Activate(false);
            window->Activate(true);
        }
    } else if (id == kEnablePassword && eventNumber == mCheckBoxHit) {
        auto* box = dynamic_cast<TCheckBox*>(view);
        // The box has already switched when its hit arrives. Any answer other than 1 from the
        // password check therefore turns it back, and the record stays as it was.
        if (box && getValidPassword() == 1) {
            // The record in memory changes before the write is tried, so a failed write is only
            // logged and the new setting stays in force.
            gPasswordStructRef().enablePassword = box->IsOn() ? 1 : 0;
            if (!WriteSettingsLocks(true))
                NSLog("The password option could not be written to disk now; the next save of the preferences writes it");
        } else if (box)
            box->SetState(!box->IsOn(), true);
    }
    TPreferencesView::DoEvent(eventNumber, source, event);
}

bool TGeneralPreferences::IsChanged()
{
    // The password switch is left out, since it takes effect when clicked and is not part of this
    // group. Both sides are reduced to on or off, so a stored 2 and a chosen speed radio count as
    // equal.
    return IsPanelRadioOn(this, kSpeed) != (fCopy.optimizeForSpeed != 0);
}

void TGeneralPreferences::Revert()
{
    // The password box is filled from its current record here too, so reverting does not undo a
    // password change.
    SetSettings(fCopy);
}

void TGeneralPreferences::SetFactorySettings()
{
    // fCopy keeps the opening values, so IsChanged still compares with them and Revert can bring
    // them back after a factory reset.
    setMyGeneralPrefToFactoryDefaults(getMyGeneralPrefs());
    SetSettings(*getMyGeneralPrefs());
}

void TGeneralPreferences::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    EnablePanelControl(this, kSpeed, enable);
    EnablePanelControl(this, kMemory, enable);
}

// ---- Advanced ------------------------------------------------------------------------------

TAdvancedPreferences::~TAdvancedPreferences()
{
    tAdvancedPrefs* prefs = getMyAdvancedPrefs();
    // Two separate tests rather than an else: with neither radio on, layoutOrientation keeps its
    // stored value.
    if (IsPanelRadioOn(this, kHorizontal))
        prefs->layoutOrientation = 1;
    if (IsPanelRadioOn(this, kVertical))
        prefs->layoutOrientation = 2;
    prefs->shstOption = GetPanelCheckBox(this, kShst, prefs->shstOption != 0) ? 1 : 0;
    prefs->xOffset = static_cast<SInt16>(GetPanelValue(this, kXOffset, prefs->xOffset));
    prefs->yOffset = static_cast<SInt16>(GetPanelValue(this, kYOffset, prefs->yOffset));
}

void TAdvancedPreferences::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    fCopy = *getMyAdvancedPrefs();
    SetSettings(*getMyAdvancedPrefs());
    // Must follow SetSettings, which turns on the radio for the stored orientation; read earlier,
    // it would record the choice from before the panel was filled.
    fSavedChoice = static_cast<SInt32>(GetPanelClusterChoice(this, kLayoutCluster));
}

void TAdvancedPreferences::SetSettings(const tAdvancedPrefs& prefs)
{
    // A value other than 1 or 2 leaves the radios as they are.
    if (prefs.layoutOrientation == 1)
        ChoosePanelRadio(this, kHorizontal);
    else if (prefs.layoutOrientation == 2)
        ChoosePanelRadio(this, kVertical);
    SetPanelCheckBox(this, kShst, prefs.shstOption != 0);
    SetPanelValue(this, kXOffset, prefs.xOffset);
    SetPanelValue(this, kYOffset, prefs.yOffset);
}

bool TAdvancedPreferences::IsChanged()
{
    // The radios are compared with the choice seen at opening, not with layoutOrientation, so a
    // stored value that has no radio does not make an untouched panel look changed.
    return static_cast<SInt32>(GetPanelClusterChoice(this, kLayoutCluster)) != fSavedChoice
        || GetPanelCheckBox(this, kShst, fCopy.shstOption != 0) != (fCopy.shstOption != 0)
        || GetPanelValue(this, kXOffset, fCopy.xOffset) != fCopy.xOffset
        || GetPanelValue(this, kYOffset, fCopy.yOffset) != fCopy.yOffset;
}

void TAdvancedPreferences::Revert()
{
    SetSettings(fCopy);
}

void TAdvancedPreferences::SetFactorySettings()
{
    setMyAdvancedPrefToFactoryDefaults(getMyAdvancedPrefs());
    SetSettings(*getMyAdvancedPrefs());
}

void TAdvancedPreferences::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    for (IDType id : { kHorizontal, kVertical, kXOffset, kYOffset })
        EnablePanelControl(this, id, enable);
}

// ---- Image selection -----------------------------------------------------------------------

TSelectImagePrefs::~TSelectImagePrefs()
{
    tSelectImagePrefStruct* prefs = getMySelectImagePrefs();
    // Choice 'up_5' stores layout 3. With no layout radio chosen the answer is 0 and layoutChoice
    // stays, so 0 is never stored from here.
    if (const SInt16 layout = LayoutOfRadio(GetPanelClusterChoice(this, kImageLayouts)))
        prefs->layoutChoice = layout;
    prefs->searchInAllSubFolders = GetPanelSwitch(this, kAllFolders, prefs->searchInAllSubFolders);
    prefs->autoPreview = GetPanelSwitch(this, kAutoPreview, prefs->autoPreview);
    prefs->autoZoom = GetPanelSwitch(this, kAutoZoom, prefs->autoZoom);
}

void TSelectImagePrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    fCopy = *getMySelectImagePrefs();
    SetSettings(*getMySelectImagePrefs());
    // Read after the stored layout is shown, for IsChanged to compare with.
    fSavedChoice = static_cast<SInt32>(GetPanelClusterChoice(this, kImageLayouts));
}

void TSelectImagePrefs::SetSettings(const tSelectImagePrefStruct& prefs)
{
    // A layoutChoice outside 1 to 5 passes kNoIdentifier, which names no layout radio.
    ChoosePanelRadio(this, RadioOfLayout(prefs.layoutChoice));
    SetPanelCheckBox(this, kAllFolders, prefs.searchInAllSubFolders != 0);
    SetPanelCheckBox(this, kAutoPreview, prefs.autoPreview != 0);
    SetPanelCheckBox(this, kAutoZoom, prefs.autoZoom != 0);
}

bool TSelectImagePrefs::IsChanged()
{
    // Stored switches are compared as zero or non-zero, so a switch stored as 2 and shown as on is
    // no change.
    return static_cast<SInt32>(GetPanelClusterChoice(this, kImageLayouts)) != fSavedChoice
        || GetPanelCheckBox(this, kAllFolders, fCopy.searchInAllSubFolders != 0) != (fCopy.searchInAllSubFolders != 0)
        || GetPanelCheckBox(this, kAutoPreview, fCopy.autoPreview != 0) != (fCopy.autoPreview != 0)
        || GetPanelCheckBox(this, kAutoZoom, fCopy.autoZoom != 0) != (fCopy.autoZoom != 0);
}

void TSelectImagePrefs::Revert()
{
    SetSettings(fCopy);
}

void TSelectImagePrefs::SetFactorySettings()
{
    setMySelectImagePrefToFactoryDefaults(getMySelectImagePrefs());
    SetSettings(*getMySelectImagePrefs());
}

void TSelectImagePrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    // Walks the same table that maps layouts to radios, so a radio added there is enabled here as
    // well.
    for (IDType id : kLayoutRadios)
        EnablePanelControl(this, id, enable);
    for (IDType id : { kAllFolders, kAutoPreview, kAutoZoom })
        EnablePanelControl(this, id, enable);
}

// Ties each panel class to its name as text; this has to run before a panel is created by that
// name.
void RegisterGeneralPanelClasses()
{
    RegisterViewClass<TGeneralPreferences>("TGeneralPreferences");
    RegisterViewClass<TAdvancedPreferences>("TAdvancedPreferences");
    RegisterViewClass<TSelectImagePrefs>("TSelectImagePrefs");
}
