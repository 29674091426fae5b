/*
 * Moves the settings of three preference groups between their global records and the controls of
 * the panels that show them. DoPostCreate keeps a copy of the record and fills the controls
 * through SetSettings; Revert shows that copy again, SetFactorySettings resets the record and
 * shows it, and the destructor reads the controls back. While a panel is open, an edited control
 * is therefore ahead of its record. The master server folder and the overlay file do not wait for
 * the destructor: they go into the record when they are chosen.
 */
#include "prefs/Advanced2Panels.h"

#include "prefs/PanelControls.h"

#include "foundation/AppFolders.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/Fields.h"
#include "foundation/FolderNames.h"
#include "prefs/FileOverlayFiles.h"
#include "prefs/PackageEntries.h"

#include "base/MacMemory.h"
#include "files/Aliases.h"
#include "files/Volumes.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// ---- Advanced 2 ----
constexpr IDType kMultipleCK = MakeOSType("mult");
constexpr IDType kNextUnprocessed = MakeOSType("nxun");
constexpr IDType kNewStuff = MakeOSType("nwst");
constexpr IDType kWexo = MakeOSType("wexo");
constexpr IDType kOpenStandardFiles = MakeOSType("opst");
constexpr IDType kBlur = MakeOSType("blur");
constexpr IDType kTimerMode = MakeOSType("entm");
constexpr IDType kMultipleScan = MakeOSType("mtgm");
constexpr IDType kStation = MakeOSType("coms");
constexpr IDType kIPAddress = MakeOSType("ipad");
constexpr IDType kApis = MakeOSType("apis");
constexpr IDType kBlurRadius = MakeOSType("radi");
constexpr IDType kTimerSeconds = MakeOSType("secs");
constexpr IDType kTimerPackage = MakeOSType("pack");
constexpr IDType kFolderText = MakeOSType("fldr");
constexpr IDType kVolumeText = MakeOSType("volu");
constexpr IDType kServerText = MakeOSType("serv");

constexpr short kMasterServerPrompt = 17;
// As a parID this marks a folder that was not chosen; as the result of GetFolderDirID it means
// that the directory was not found. UpdateFolderString relies on both meanings sharing one value.
constexpr SInt32 kUnsetID = -9999;

// ---- Edition ----
constexpr IDType kDemBoxes[] = { MakeOSType("dem0"), MakeOSType("dem1"), MakeOSType("dem4"), MakeOSType("dem5"),
                                 MakeOSType("dem6"), MakeOSType("dem7") };
constexpr IDType kPackage1 = MakeOSType("chc1");
constexpr IDType kPackage2 = MakeOSType("chc2");
constexpr IDType kOverlayFileText = MakeOSType("file");
constexpr IDType kChangeOverlay = MakeOSType("chng");
constexpr IDType kFerrotabPrefixes = MakeOSType("fepr");
constexpr IDType kPrompts = MakeOSType("prs2");
constexpr short kPackageMenu = 2019;

// ---- Video ----
constexpr IDType kMergeVideo = MakeOSType("mrge");
constexpr IDType kVideoCopy = MakeOSType("vico");

// The 16-bit switches of the edition group in the order of their boxes.
SInt16* DemFields(tKestrovanePrefs& prefs, int index)
{
    // The pointers lead into the caller's record, so a write through the result changes that
    // record. The order must stay in step with kDemBoxes: index 2 is demOption4 here and 'dem4'
    // there. The index is not checked and must be 0 to 5.
    SInt16* fields[] = { &prefs.autoPrintCanvasMode, &prefs.autoPrintPackageMode, &prefs.demOption4,
                         &prefs.demOption5, &prefs.demOption6, &prefs.demOption7 };
    return fields[index];
}

// The place an alias record remembers, as a Mac path ("Volume:folder:name");
// false when nothing (readable) is stored under the id.
bool StoredAliasPath(short aliasID, CStr255_AC& path)
{
    AliasHandle alias = ReadAliasHandle(aliasID);
    if (!alias)
        return false;
    AliasRecordInfo info;
    const bool parsed = ParseAliasRecord(reinterpret_cast<const unsigned char*>(*alias),
                                         static_cast<std::size_t>(GetHandleSize(alias)), info);
    // The handle is disposed before the outcome is tested, so that a record that cannot be parsed
    // does not leak it.
    DisposeHandle(alias);
    if (!parsed)
        return false;
    std::string text = info.volumeName;
    // An alias of the volume itself has no relative path and gives the volume name alone, without
    // a colon. Otherwise volume "Work" and relative path "Jobs/May" give "Work:Jobs:May".
    if (!info.relativePath.empty()) {
        std::string relative = info.relativePath;
        std::replace(relative.begin(), relative.end(), '/', ':');
        text += ":" + relative;
    }
    path = CStr255_AC::FromUtf8(text);
    return true;
}

// The name of a mounted volume.
bool CurrentVolumeName(short vRefNum, CStr255_AC& name)
{
    HParamBlockRec volume {};
    Str255 text = { 0 };
    volume.volumeParam.ioNamePtr = text;
    volume.volumeParam.ioVRefNum = vRefNum;
    // An index of 0 makes the File Manager look the volume up by ioVRefNum; a positive index would
    // walk the list of mounted volumes instead.
    volume.volumeParam.ioVolIndex = 0;
    // On failure `name` keeps what the caller put there; UpdateFolderString depends on this for
    // its "Unknown Volume Name!" text.
    if (PBHGetVInfoSync(&volume) != noErr)
        return false;
    name = CStr255_AC(text);
    return true;
}

} // namespace

// ---- Advanced 2 ----------------------------------------------------------------------------

TAdvanced2Preferences::~TAdvanced2Preferences()
{
    // The last argument of each Get call is the answer for a control the panel does not have.
    // Passing the stored field leaves such a setting as it was, where a 0 would clear it.
    tAdvanced2Prefs* prefs = getMyAdvanced2Prefs();
    prefs->enableMutipleCKPrintMode = GetPanelSwitch(this, kMultipleCK, prefs->enableMutipleCKPrintMode);
    prefs->advanceToNextUnprocessed = GetPanelSwitch(this, kNextUnprocessed, prefs->advanceToNextUnprocessed);
    prefs->doNewStuff = GetPanelSwitch(this, kNewStuff, prefs->doNewStuff);
    prefs->wexoStuff = GetPanelSwitch(this, kWexo, prefs->wexoStuff);
    prefs->openStandardFilesForHVQuinteloVersion
        = GetPanelSwitch(this, kOpenStandardFiles, prefs->openStandardFilesForHVQuinteloVersion);
    prefs->enableBlur = GetPanelSwitch(this, kBlur, prefs->enableBlur);
    prefs->enableTimerMode = GetPanelSwitch(this, kTimerMode, prefs->enableTimerMode);
    prefs->newCustomerOrderMultipleScanMode = GetPanelSwitch(this, kMultipleScan, prefs->newCustomerOrderMultipleScanMode);
    prefs->computerStation = GetPanelPopupItem(this, kStation, prefs->computerStation);
    GetPanelText(this, kIPAddress, prefs->ipAddress);
    GetPanelText(this, kApis, prefs->apisString);
    // A missing view and a view of another class both give a null pointer here, and the stored
    // radius then stays.
    if (auto* radius = dynamic_cast<TFloatText*>(FindSubView(kBlurRadius))) {
        // A typed value outside 0.0-100.0 is refused; the last valid one stays.
        radius->GetValidationError();
        double value = 0;
        radius->GetValue(value);
        prefs->blurRadius = static_cast<float>(value);
    }
    prefs->timerSeconds = static_cast<SInt16>(GetPanelValue(this, kTimerSeconds, prefs->timerSeconds));
    prefs->timerPackage = static_cast<SInt16>(GetPanelValue(this, kTimerPackage, prefs->timerPackage));
}

void TAdvanced2Preferences::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    if (auto* radius = dynamic_cast<TFloatText*>(FindSubView(kBlurRadius))) {
        // Format and range are in place before SetSettings below puts the stored radius into the
        // field; the check in the destructor works against this same range.
        radius->SetFormat(CStr255_AC("##0.0"), false);
        radius->SetMin(0.0, false);
        radius->SetMax(100.0, false);
    }
    if (TView* open = FindSubView(kOpenStandardFiles))
        open->Show(true, true);
    // UpdateFolderString may assign to the group's folder while it is still reading its argument,
    // so it gets a separate copy. The false keeps the stored alias as it is: opening the panel
    // only shows the folder.
    tFolderFSSpec folder = getMyAdvanced2Prefs()->masterServerFolder;
    UpdateFolderString(kFolderText, &folder, false);
    // Taken after the folder update, which may have refreshed the volume name in the group, so the
    // copy already contains that name.
    fCopy = *getMyAdvanced2Prefs();
    SetSettings(*getMyAdvanced2Prefs());
}

// Writes to the controls only. The record shown may be the group's own or fCopy, and neither is
// changed here. The folder, volume and server texts are filled by UpdateFolderString instead.
void TAdvanced2Preferences::SetSettings(const tAdvanced2Prefs& prefs)
{
    SetPanelCheckBox(this, kMultipleCK, prefs.enableMutipleCKPrintMode != 0);
    SetPanelCheckBox(this, kNextUnprocessed, prefs.advanceToNextUnprocessed != 0);
    SetPanelCheckBox(this, kNewStuff, prefs.doNewStuff != 0);
    SetPanelCheckBox(this, kWexo, prefs.wexoStuff != 0);
    SetPanelCheckBox(this, kOpenStandardFiles, prefs.openStandardFilesForHVQuinteloVersion != 0);
    SetPanelCheckBox(this, kBlur, prefs.enableBlur != 0);
    SetPanelCheckBox(this, kTimerMode, prefs.enableTimerMode != 0);
    SetPanelCheckBox(this, kMultipleScan, prefs.newCustomerOrderMultipleScanMode != 0);
    SetPanelPopupItem(this, kStation, prefs.computerStation);
    SetPanelText(this, kIPAddress, prefs.ipAddress);
    SetPanelText(this, kApis, prefs.apisString);
    if (auto* radius = dynamic_cast<TFloatText*>(FindSubView(kBlurRadius)))
        radius->SetValue(prefs.blurRadius, true);
    SetPanelValue(this, kTimerSeconds, prefs.timerSeconds);
    SetPanelValue(this, kTimerPackage, prefs.timerPackage);
}

bool TAdvanced2Preferences::IsChanged()
{
    // Both sides are reduced to true or false first, so a stored 2 and a checked box count as
    // equal.
    return GetPanelCheckBox(this, kMultipleCK, false) != (fCopy.enableMutipleCKPrintMode != 0);
}

// Only the controls go back to the opening values; the record follows when the destructor reads
// them.
void TAdvanced2Preferences::Revert()
{
    SetSettings(fCopy);
}

// The group's record is reset at once, not at closing. fCopy is left alone, so Revert can still
// show the values from the opening afterwards.
void TAdvanced2Preferences::SetFactorySettings()
{
    setMyAdvanced2PrefToFactoryDefaults(getMyAdvanced2Prefs());
    SetSettings(*getMyAdvanced2Prefs());
}

void TAdvanced2Preferences::ViewsEnable(bool enable)
{
    // The panel's own controls stay usable on a locked row.
    TPreferencesView::ViewsEnable(enable);
}

void TAdvanced2Preferences::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // The panel's one button chooses the folder.
    if (eventNumber == mButtonHit)
        ChooseMasterServerFolder();
    TPreferencesView::DoEvent(eventNumber, source, event);
}

void TAdvanced2Preferences::ChooseMasterServerFolder()
{
    // A reference into the group's record, which must still hold the old folder when
    // ChosenFolderRecord uses it below. The new folder is therefore built in a variable of its
    // own.
    const tFolderFSSpec& current = getMyAdvanced2Prefs()->masterServerFolder;
    FSSpec chosen = ItemFormOf(current);
    // vRefNum and dirID carry the starting place into the dialog and the chosen place out of it.
    // When the dialog is cancelled, the return below leaves the group and the texts as they were.
    short vRefNum = current.vRefNum;
    long dirID = GetFolderDirID(chosen);
    if (!myChooseFolder(chosen, vRefNum, dirID, true, kMasterServerPrompt))
        return;

    tFolderFSSpec folder;
    if (ChosenFolderRecord(vRefNum, dirID, current, folder))
        UpdateFolderString(kFolderText, &folder, true);
}

// Tells three cases apart: the directory exists, only its alias can still be read, or neither.
// Only the first replaces the group's folder; in the other two the remembered folder stays, so
// that it can be found again later.
void TAdvanced2Preferences::UpdateFolderString(IDType, tFolderFSSpec* folder, bool storeAlias)
{
    if (!folder)
        return;
    tFolderFSSpec& group = getMyAdvanced2Prefs()->masterServerFolder;
    CStr255_AC folderText;
    CStr255_AC serverText;
    Str63 server = { 0 };

    // A folder that was not chosen is not looked up at all. Its result equals that of a failed
    // lookup, so the one test below covers both.
    const long dirID = folder->parID == kUnsetID ? kUnsetID : GetFolderDirID(ItemFormOf(*folder));
    if (dirID != kUnsetID) {
        if (storeAlias)
            SaveFSSpecAsAliasHandle(folder);
        group = *folder;
        // The server text stays empty when no server name can be had from the alias, and the same
        // holds in the alias case below.
        if (getServerNameFromAliasHandleID(folder->aliasID, server) == noErr)
            serverText = CStr255_AC(server);
        TemplatePascalStr<64> unusedVolume;
        // The volume name this call also delivers is dropped, because the volume itself is asked
        // for its current name further down.
        getFolderName(folder->vRefNum, dirID, folderText, unusedVolume);
    } else if (StoredAliasPath(folder->aliasID, folderText)) {
        if (getServerNameFromAliasHandleID(folder->aliasID, server) == noErr)
            serverText = CStr255_AC(server);
    } else {
        // Reached when there is no readable alias either. The parID then decides the wording:
        // unset means nothing was chosen, anything else a chosen folder that has gone.
        folderText = CStr255_AC(folder->parID == kUnsetID ? "No directory selected" : "[Can not find directory]");
    }

    // The volume's name as it is now. A volume that cannot be asked (not
    // mounted) keeps the name the group remembers: that name is what finds
    // the folder again once the volume is back.
    CStr255_AC volumeText("Unknown Volume Name!");
    // Asks for the group's volume and not the argument's. After the first case they are the same,
    // since the group has just taken over the folder.
    if (CurrentVolumeName(group.vRefNum, volumeText))
        group.volName = CStr31_AC(volumeText.Data());

    SetPanelText(this, kFolderText, folderText);
    SetPanelText(this, kVolumeText, volumeText);
    SetPanelText(this, kServerText, serverText);
}

// ---- Edition -------------------------------------------------------------------------------

TKestrovanePreferences::~TKestrovanePreferences()
{
    tKestrovanePrefs* prefs = getMyKestrovanePrefs();
    for (int i = 0; i < 6; ++i) {
        // A switch without its box is cleared.
        *DemFields(*prefs, i) = GetPanelSwitch(this, kDemBoxes[i], 0);
    }
    // PackageOf gets the stored number as well, so a number the popup could not show survives
    // opening and closing the panel.
    prefs->orientation1Package = PackageOf(0, prefs->orientation1Package);
    prefs->otherOrientationPackage = PackageOf(1, prefs->otherOrientationPackage);
    // The prefixes are replaced only when the panel has the text field; without it the stored ones
    // stay.
    CStr255_AC prefixes;
    if (GetPanelText(this, kFerrotabPrefixes, prefixes))
        prefs->ferrotabprefixes = CStr63_AC(prefixes.Data());
}

void TKestrovanePreferences::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    // While a window with the identifier 'prev' is open, the package menu is not prepared again
    // and the popups take it as it stands.
    if (!FindWindowWithIdentifier(MakeOSType("prev")))
        PreparePackagePopupMenu();
    // The popups offer the packages 1 to the number stored.
    for (IDType id : { kPackage1, kPackage2 })
        if (auto* popup = dynamic_cast<TPopup*>(FindSubView(id)))
            popup->SetMenuID(kPackageMenu);
    // The popups must have their menu by now: SetSettings selects items in them and notes what
    // they then show.
    fCopy = *getMyKestrovanePrefs();
    SetSettings(*getMyKestrovanePrefs());
}

void TKestrovanePreferences::SetSettings(const tKestrovanePrefs& prefs)
{
    // DemFields hands out writable pointers and needs a record that is not const, so the boxes are
    // filled from a local copy.
    tKestrovanePrefs shown = prefs;
    for (int i = 0; i < 6; ++i)
        SetPanelCheckBox(this, kDemBoxes[i], *DemFields(shown, i) != 0);
    SetPanelPopupItem(this, kPackage1, prefs.orientation1Package);
    SetPanelPopupItem(this, kPackage2, prefs.otherOrientationPackage);
    // Read back from the popups and not taken from `prefs`: a popup that cannot show the number
    // shows something else, and PackageOf has to compare with what is really on the screen.
    fShownPackage[0] = GetPanelPopupItem(this, kPackage1, 0);
    fShownPackage[1] = GetPanelPopupItem(this, kPackage2, 0);
    SetPanelText(this, kOverlayFileText, CStr255_AC(prefs.overlayFile.name));
    SetPanelText(this, kFerrotabPrefixes, CStr255_AC(prefs.ferrotabprefixes.Data()));
}

void TKestrovanePreferences::Revert()
{
    SetSettings(fCopy);
}

// Resets the group's record at once and shows it. fCopy keeps the opening values, so IsChanged
// goes on comparing with those.
void TKestrovanePreferences::SetFactorySettings()
{
    setMyKestrovanePrefToFactoryDefaults(getMyKestrovanePrefs());
    SetSettings(*getMyKestrovanePrefs());
}

void TKestrovanePreferences::ViewsEnable(bool enable)
{
    // The base class runs first, so the state set for the two controls below is the one that
    // remains.
    TPreferencesView::ViewsEnable(enable);
    EnablePanelControl(this, MakeOSType("thre"), enable);
    EnablePanelControl(this, MakeOSType("ause"), enable);
}

void TKestrovanePreferences::DoEvent(EventNumber, TEventHandler* source, TEvent*)
{
    // The panel's events stay here: they do not reach the window.
    auto* view = dynamic_cast<TView*>(source);
    // A source that is not a view gets kNoIdentifier and so matches neither control below.
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
    if (id == kPrompts) {
        // The prompts box governs two further controls, which can be used only while it is
        // checked.
        const bool on = GetPanelCheckBox(this, kPrompts, false);
        EnablePanelControl(this, MakeOSType("prom"), on);
        EnablePanelControl(this, MakeOSType("befq"), on);
    } else if (id == kChangeOverlay) {
        SelectOverlayFile();
    }
    // Runs after the handling above, for each event that arrives here, so that the comparison sees
    // the controls as the event left them.
    CheckIfChanged();
}

bool TKestrovanePreferences::IsChanged()
{
    for (int i = 0; i < 6; ++i) {
        // The opening value is also the answer for a missing box, so a box the panel does not have
        // cannot count as a change.
        const bool atOpening = *DemFields(fCopy, i) != 0;
        if (GetPanelCheckBox(this, kDemBoxes[i], atOpening) != atOpening)
            return true;
    }
    CStr255_AC prefixes;
    // PackageOf returns the number it was given when a popup is missing or still shows its first
    // item for a number it cannot offer, so neither case counts as a change.
    return PackageOf(0, fCopy.orientation1Package) != fCopy.orientation1Package
        || PackageOf(1, fCopy.otherOrientationPackage) != fCopy.otherOrientationPackage
        || (GetPanelText(this, kFerrotabPrefixes, prefixes) && prefixes != CStr255_AC(fCopy.ferrotabprefixes.Data()));
}

short TKestrovanePreferences::PackageOf(int n, short stored)
{
    auto* popup = dynamic_cast<TPopup*>(FindSubView(n == 0 ? kPackage1 : kPackage2));
    // Without a popup, or with one that has no items, there is nothing to choose from and the
    // stored number stands.
    if (!popup || popup->GetNumberOfItems() <= 0)
        return stored;
    const short item = popup->GetCurrentItem();
    const bool shownAsItIs = stored >= 1 && stored <= popup->GetNumberOfItems();
    // With 4 items, a stored 7 and item 1 shown at first, the result stays 7 until the operator
    // picks another item; picking 3 gives 3. A stored 2 is within the list, so the current item is
    // the result in any case.
    return shownAsItIs || item != fShownPackage[n] ? item : stored;
}

bool TKestrovanePreferences::SelectOverlayFile()
{
    // Must be paired with the call at the end that shows the files again. Cancelling runs through
    // to it too, so do not add an early return between them.
    showHideCacheFilesInFolder(gOverlayFilesFSSpec, false);
    CVorlNavClass nav;
    nav.SetDefaultFolder(&gOverlayFilesFSSpec);
    // The ellipsis is not ASCII, hence the conversion from UTF-8. The string is a named variable
    // because only a pointer to its data is handed to the dialog, which runs later.
    const CStr255_AC title = CStr255_AC::FromUtf8("Choose a External Monitor file\u2026");
    nav.SetTitle(title.Data());
    const bool chosen = nav.ChooseFile();
    if (chosen) {
        tKestrovanePrefs* prefs = getMyKestrovanePrefs();
        nav.GetSelectedFolderFSSpec(&prefs->overlayFile);
        SetSettings(*prefs);
    }
    showHideCacheFilesInFolder(gOverlayFilesFSSpec, true);
    return chosen;
}

// ---- Video ---------------------------------------------------------------------------------

TVideoPrefs::~TVideoPrefs()
{
    // As in the advanced-2 panel, the stored value is handed in as the answer for a missing
    // control.
    tVideoPrefs* prefs = getMyVideoPrefs();
    prefs->mergeVideo = GetPanelSwitch(this, kMergeVideo, prefs->mergeVideo);
    prefs->enableProcessorVideoCopy = GetPanelSwitch(this, kVideoCopy, prefs->enableProcessorVideoCopy);
}

void TVideoPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    fCopy = *getMyVideoPrefs();
    SetSettings(*getMyVideoPrefs());
}

void TVideoPrefs::SetSettings(const tVideoPrefs& prefs)
{
    SetPanelCheckBox(this, kMergeVideo, prefs.mergeVideo != 0);
    SetPanelCheckBox(this, kVideoCopy, prefs.enableProcessorVideoCopy != 0);
}

bool TVideoPrefs::IsChanged()
{
    // The false fallback relies on the panel having both boxes. If one were left out while its
    // stored value was 1, this would report a change nobody made.
    return GetPanelCheckBox(this, kMergeVideo, false) != (fCopy.mergeVideo != 0)
        || GetPanelCheckBox(this, kVideoCopy, false) != (fCopy.enableProcessorVideoCopy != 0);
}

void TVideoPrefs::Revert()
{
    SetSettings(fCopy);
}

// The record takes the factory values at once, while fCopy still holds the opening values for
// Revert.
void TVideoPrefs::SetFactorySettings()
{
    setMyVideoPrefToFactoryDefaults(getMyVideoPrefs());
    SetSettings(*getMyVideoPrefs());
}

void TVideoPrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    EnablePanelControl(this, kMergeVideo, enable);
}

// The strings are the names the classes are registered under, so renaming a class in the code
// alone does not change them.
void RegisterAdvanced2PanelClasses()
{
    RegisterViewClass<TAdvanced2Preferences>("TAdvanced2Preferences");
    RegisterViewClass<TKestrovanePreferences>("TKestrovanePreferences");
    RegisterViewClass<TVideoPrefs>("TVideoPrefs");
}
