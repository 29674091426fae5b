/*
 * Moves the start-sitting preferences between the panel's controls and the live record that
 * getMyStartSittingPrefs returns. DoPostCreate validates the record, shows it and keeps a copy in
 * pref; IsChanged and Revert work from that copy, not from the live record. SetSettings carries
 * values to the controls and GetSettings carries them back, the latter when another setup is
 * picked and when the panel is destroyed. DoEvent sends clicks to the helpers, some of which write
 * to the live record directly.
 */
#include "sittings/StartSittingPanel.h"

#include "prefs/InputPrefs.h"
#include "prefs/PanelControls.h"
#include "sittings/CopyImagesWindows.h"
#include "sittings/SittingWindows.h"
#include "sittings/TCustomFolderNameWindow.h"

#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderNames.h"
#include "foundation/RemovableVolumes.h"

#include "files/CFSSpec_AC.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "system/Bundle.h"

namespace {

constexpr IDType kFolderNaming = MakeOSType("stsi");
constexpr IDType kVolumeName = MakeOSType("vlnm");
constexpr IDType kCardFolderName = MakeOSType("pfol");
constexpr IDType kStartChoice = MakeOSType("ssch");
constexpr IDType kSetup = MakeOSType("tsrc");
constexpr IDType kCustomName = MakeOSType("nmop");
constexpr IDType kRename = MakeOSType("edit");
constexpr IDType kChooseCardFolder = MakeOSType("pcim");
constexpr IDType kCopyImages = MakeOSType("alin");
constexpr IDType kNewView = MakeOSType("nwvw");
constexpr IDType kSearchSubFolders = MakeOSType("uses");
constexpr IDType kNoPrompt = MakeOSType("dnpr");

// Popup items count from 1, so this is the third entry of 'stsi'.
constexpr short kCustomNameItem = 3;

struct SwitchField {
    IDType id;
    // A pointer to member lets one loop show, store and compare the switches, so a new compared
    // check box needs just one more row in the table.
    SInt16 tStartSittingPrefStruct::* field;
};
// The check boxes that the change test compares ('dnpr' is shown and stored
// but not compared).
constexpr SwitchField kComparedSwitches[] = {
    { MakeOSType("shod"), &tStartSittingPrefStruct::browseFolders },
    { MakeOSType("unmv"), &tStartSittingPrefStruct::unmountVolume },
    { kSearchSubFolders, &tStartSittingPrefStruct::search4FilesInSubFolders },
    { MakeOSType("dfol"), &tStartSittingPrefStruct::deleteSittingFolderIfEmpty },
    { MakeOSType("unfp"), &tStartSittingPrefStruct::useNewFindPCCardMethod },
};
// Kept out of the table because IsChanged walks the whole table; SetSettings and GetSettings
// therefore handle this switch on a line of its own.
constexpr SwitchField kNoPromptSwitch { kNoPrompt, &tStartSittingPrefStruct::doNotPromptForSittingFolderCreation };

TPopup* PopupOf(const TView* panel, IDType id)
{
    // Null when the panel has no such view or the view is not a popup, so callers test the result.
    return dynamic_cast<TPopup*>(panel->FindSubView(id));
}

// The volume name as the record keeps it: at most 31 characters.
CStr31_AC ShownVolumeName(const TView* panel, const CStr31_AC& fallback)
{
    CStr255_AC text;
    return GetPanelText(panel, kVolumeName, text) ? CStr31_AC(text) : fallback;
}

} // namespace

TStartSittingPrefs::~TStartSittingPrefs()
{
    // The controls can still be read here, because the base class part of the panel is destroyed
    // only after this body.
    GetSettings();
}

void TStartSittingPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    ShowPanelControl(this, kNewView, false);
    if (getMyInputPrefs()->kind == kInputKindCamera)
        EnablePanelControl(this, kSearchSubFolders, false);
    // Validation works on the live record itself and comes before both the display and the copy
    // into pref, so a corrected value does not count as a change by the operator.
    tStartSittingPrefStruct* live = getMyStartSittingPrefs();
    validateStartSittingPrefs(live);
    // The setups are listed by their names.
    if (TPopup* setups = PopupOf(this, kSetup))
        for (short n = 1; n <= setups->GetNumberOfItems() && n <= 10; ++n)
            if (const tStartSittingPrefStruct* setup = getNewStartSittingPrefs(n); !setup->currentSittingName.IsEmpty())
                setups->SetItemText(n, CStr255_AC(setup->currentSittingName));
    SetSettings(live);
    EnablePanelControl(this, kCustomName, live->folderCreationStringOrder == kCustomNameItem);
    // Taken last, as the state that IsChanged compares with and Revert returns to.
    pref = *live;
}

void TStartSittingPrefs::SetSettings(const tStartSittingPrefStruct* prefs)
{
    const tStartSittingPrefStruct shown = *prefs; // may be the live record, which the controls change
    // Read from the live record even when Revert passes pref, so reverting does not move the popup
    // to another setup.
    SetPanelPopupItem(this, kSetup, getMyStartSittingPrefs()->currentStartSittingPref);
    SetPanelPopupItem(this, kFolderNaming, shown.folderCreationStringOrder);
    for (const SwitchField& s : kComparedSwitches)
        SetPanelCheckBox(this, s.id, shown.*(s.field) != 0);
    SetPanelCheckBox(this, kNoPromptSwitch.id, shown.*(kNoPromptSwitch.field) != 0);
    SetPanelText(this, kVolumeName, CStr255_AC(shown.pcCardVolumeName));
    SetPanelText(this, kCardFolderName, CStr255_AC(shown.pcCardDirName));
    SetPanelPopupItem(this, kStartChoice, shown.defaultStartSittingChoice);
    // Must follow the filling of 'stsi', since it reads the item that the popup now shows.
    Check4EnableButtons();
}

void TStartSittingPrefs::GetSettings()
{
    tStartSittingPrefStruct* live = getMyStartSittingPrefs();
    live->folderCreationStringOrder = GetPanelPopupItem(this, kFolderNaming, live->folderCreationStringOrder);
    // The old name is passed as the fallback and stays when the text cannot be read. The card
    // folder's name is not read back here; ChooseCardFolder stores it.
    live->pcCardVolumeName = ShownVolumeName(this, live->pcCardVolumeName);
    for (const SwitchField& s : kComparedSwitches)
        live->*(s.field) = GetPanelSwitch(this, s.id, live->*(s.field));
    live->defaultStartSittingChoice = GetPanelPopupItem(this, kStartChoice, live->defaultStartSittingChoice);
    live->*(kNoPromptSwitch.field) = GetPanelSwitch(this, kNoPromptSwitch.id, live->*(kNoPromptSwitch.field));
}

void TStartSittingPrefs::Check4EnableButtons()
{
    // With item 3 showing the button is enabled, with item 2 it is disabled; the 0 passed as the
    // default matches no item.
    if (PanelHasControl(this, kCustomName))
        EnablePanelControl(this, kCustomName, GetPanelPopupItem(this, kFolderNaming, 0) == kCustomNameItem);
}

bool TStartSittingPrefs::IsChanged()
{
    if (GetPanelPopupItem(this, kFolderNaming, pref.folderCreationStringOrder) != pref.folderCreationStringOrder
        || GetPanelPopupItem(this, kStartChoice, pref.defaultStartSittingChoice) != pref.defaultStartSittingChoice)
        return true;
    CStr255_AC volume;
    // The typed text is compared at full length, before the cut to 31 characters that GetSettings
    // makes.
    if (GetPanelText(this, kVolumeName, volume) && volume != CStr255_AC(pref.pcCardVolumeName))
        return true;
    for (const SwitchField& s : kComparedSwitches)
        if (GetPanelCheckBox(this, s.id, pref.*(s.field) != 0) != (pref.*(s.field) != 0))
            return true;
    return false;
}

void TStartSittingPrefs::Revert()
{
    // Fills only the controls from the copy; GetSettings later carries what they show into the
    // live record.
    SetSettings(&pref);
}

void TStartSittingPrefs::SetFactorySettings()
{
    // A default preference file takes precedence and is read in after copying; the built-in
    // defaults serve only when the copy fails. pref is left alone, so Revert can still bring back
    // the values from when the panel opened.
    if (CopyFromDefaultPrefFile())
        myReadStartSittingPrefs();
    else
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
    SetSettings(getMyStartSittingPrefs());
}

void TStartSittingPrefs::ViewsEnable(bool enable)
{
    // The base class goes first, so the state set below for these four controls is the final one.
    TPreferencesView::ViewsEnable(enable);
    for (IDType id : { MakeOSType("cls1"), MakeOSType("cls2"), MakeOSType("cls3"), kVolumeName })
        EnablePanelControl(this, id, enable);
}

void TStartSittingPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TPreferencesView::DoEvent(eventNumber, source, event);
    tStartSittingPrefStruct* live = getMyStartSittingPrefs();
    if (eventNumber == mPopupHit && IsEventFrom(source, kSetup)) {
        // Edits that exist only in the controls are stored first; otherwise SetSettings would
        // overwrite them with the record's older values.
        GetSettings();
        live->currentStartSittingPref = GetPanelPopupItem(this, kSetup, live->currentStartSittingPref);
        SetSettings(live);
    } else if (eventNumber == mButtonHit && IsEventFrom(source, kRename)) {
        RenameSetup();
    } else if (eventNumber == mPopupHit && IsEventFrom(source, kFolderNaming)) {
        Check4EnableButtons();
    } else if (IsEventFrom(source, kCustomName)) {
        EditCustomFolderName();
    } else if (eventNumber == mPopupHit && IsEventFrom(source, kStartChoice)) {
        Check4EnableButtons();
    } else if (IsEventFrom(source, kChooseCardFolder)) {
        ChooseCardFolder();
    } else if (IsEventFrom(source, kCopyImages)) {
        // The address lies inside the live record, so the copy-images window works on that record
        // and not on a copy.
        GotoCopyImagePrefsWindow(&live->copyImagePref);
    }
}

void TStartSittingPrefs::RenameSetup()
{
    tStartSittingPrefStruct* live = getMyStartSittingPrefs();
    CStr255_AC name;
    if (!AskPanelName(CStr255_AC("Sitting Name:"), CStr255_AC(live->currentSittingName), name))
        return;
    live->currentSittingName = CStr31_AC(name);
    // The item takes the stored name, not the typed one, so a name of 40 characters appears in the
    // list as the 31 that were kept.
    if (TPopup* setups = PopupOf(this, kSetup))
        setups->SetItemText(setups->GetCurrentItem(), CStr255_AC(live->currentSittingName));
}

void TStartSittingPrefs::EditCustomFolderName()
{
    auto* window = dynamic_cast<TCustomFolderNameWindow*>(
        MakeSittingWindow(kCustomFolderNameWindowID, "TStartSittingPrefs::EditCustomFolderName"));
    if (!window)
        return;
    window->SetSettings();
    // The window's values are taken only on OK, and before Close, while its controls still exist.
    // Any other answer drops them.
    if (window->PoseModally() == MakeOSType("ok  "))
        window->GetSettings();
    window->Close();
}

void TStartSittingPrefs::ChooseCardFolder()
{
    tStartSittingPrefStruct* live = getMyStartSittingPrefs();
    // The dialog works on local copies, so when it answers false the global and the record stay as
    // they were.
    short vRefNum = gPCCardVRefNum;
    long dirID = live->forcedPCCardDirID;
    if (!myChooseFolder(vRefNum, dirID, true, kCardFolderPrompt))
        return;
    gPCCardVRefNum = vRefNum;
    live->forcedPCCardDirID = static_cast<SInt32>(dirID);

    CStr255_AC name;
    TemplatePascalStr<64> volume;
    getFolderName(vRefNum, dirID, name, volume);
    FSSpec folder {};
    CStr255_AC path;
    // The path is replaced only when both the folder lookup and the path conversion succeed.
    if (GetFolderFSSpec(vRefNum, dirID, &folder) == noErr && CFSSpec_AC(folder).GetPathName(path) == noErr)
        live->pathNameForPCCard = path;
    // The root directory gets a name from the string list in place of its folder name, and that
    // name is both shown and stored.
    if (dirID == fsRtDirID) {
        Str255 rootName;
        GetIndString(rootName, kCardRootNameList, kCardRootNameIndex);
        name = CStr255_AC(rootName);
    }
    SetPanelText(this, kCardFolderName, name);
    live->pcCardDirName = CStr31_AC(name);
    live->pcCardVolumeName = CStr31_AC(volume);
    // Shown from the record after the cut to 31 characters, so the field and the record agree.
    SetPanelText(this, kVolumeName, CStr255_AC(live->pcCardVolumeName));
}

// The leading :: in the body selects the free function; without it the method would call itself
// without end.
void TStartSittingPrefs::GotoCopyImagePrefsWindow(tCopyImagesPref* record)
{
    ::GotoCopyImagePrefsWindow(record);
}

void RegisterStartSittingPanelClasses()
{
    RegisterViewClass<TStartSittingPrefs>("TStartSittingPrefs");
}
