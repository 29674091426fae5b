/*
 * Runs the input preferences panel and the hot-folder options window, which edit the record that
 * getMyInputPrefs returns. SetSettings carries a record into the controls and GetSettings carries
 * the controls back, also when the panel is destroyed. DoPostCreate keeps a copy of the record as
 * it was on opening; IsChanged compares the controls with that copy and Revert shows it again. In
 * between, DoEvent refills the popups as the kind, the source or the input set changes. Some
 * choices, such as the kind and the camera application, go into the record at once.
 */
#include "capture/InputPanel.h"

#include "prefs/PanelControls.h"

#include "foundation/AppFolders.h"
#include "foundation/FileDeletion.h"
#include "foundation/FileDialogs.h"
#include "foundation/FolderAliases.h"
#include "foundation/Fields.h"

#include "base/MacException_AC.h"
#include "files/FinderInfo.h"
#include "files/Files.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "system/Gestalt.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr IDType kKind = MakeOSType("type");
// The identifiers of the two radio buttons double as the values of the record's kind: DoEvent
// stores the chosen identifier there, and IsChanged compares the two directly.
constexpr IDType kFileKindRadio = MakeOSType("file");
constexpr IDType kCameraKindRadio = MakeOSType("came");
constexpr IDType kSource = MakeOSType("filp");
constexpr IDType kMode = MakeOSType("mode");
constexpr IDType kUsePCCard = MakeOSType("uspc");
constexpr IDType kRotation = MakeOSType("rota");
constexpr IDType kInputSet = MakeOSType("csrc");
constexpr IDType kRename = MakeOSType("edit");
constexpr IDType kChooseApp = MakeOSType("chap");
constexpr IDType kConfigure = MakeOSType("conf");
constexpr IDType kCameraGroup = MakeOSType("camv");
constexpr IDType kHotFolderNote = MakeOSType("clvw");
constexpr IDType kNewView = MakeOSType("nwvw");
constexpr IDType kCluster1 = MakeOSType("cls1");
constexpr IDType kDummyName = MakeOSType("camn");
constexpr IDType kAppName = MakeOSType("app ");
constexpr IDType kLaunchApp = MakeOSType("alca");
constexpr IDType kBringToFront = MakeOSType("btod");
constexpr IDType kDigits = MakeOSType("dgts");
constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr IDType kCancelButton = MakeOSType("canc");

constexpr short kCameraAppPrompt = 28;
// The longest application names kept, in bytes: 31 when chosen from the panel, 20 when chosen from
// the options window.
constexpr std::size_t kPanelAppNameLength = 31;
constexpr std::size_t kWindowAppNameLength = 20;

// The check boxes of the record, in the order the panel reads them.
struct SwitchField {
    IDType id;
    // A pointer to member, so that one table serves whichever record is passed in: the current
    // one, the copy made on opening or a local copy.
    SInt16 tInputPrefs::* field;
    bool optional;
};
constexpr SwitchField kSwitches[] = {
    { MakeOSType("usth"), &tInputPrefs::useThumbNails, false },
    { MakeOSType("cnfr"), &tInputPrefs::promptToSave, false },
    { MakeOSType("acqp"), &tInputPrefs::camUseHiResPreview, false },
    { MakeOSType("ptor"), &tInputPrefs::promptToRename, false },
    { MakeOSType("mupo"), &tInputPrefs::promptForOrder, false },
    { MakeOSType("fgap"), &tInputPrefs::fillInGaps4Numbering, false },
    { MakeOSType("hotA"), &tInputPrefs::doAutoPreviewNewImage, false },
    { MakeOSType("pext"), &tInputPrefs::doAutoPreviewNewImageToExtMon, false },
    { MakeOSType("atlo"), &tInputPrefs::autoLoadImageProperties, true },
    { MakeOSType("como"), &tInputPrefs::enableCustomerOrderMode, true },
    { MakeOSType("alws"), &tInputPrefs::alwaysShowAllCustomers, true },
    { MakeOSType("meta"), &tInputPrefs::useMetaData4Rotation, true },
    { MakeOSType("auma"), &tInputPrefs::autoMarkNewImages, false },
    { MakeOSType("dnot"), &tInputPrefs::doNotOpenUpCustomerOrderWindow, false },
    { MakeOSType("enva"), &tInputPrefs::enableValidation, true },
    { kBringToFront, &tInputPrefs::bringVorlToFrontOnDisconnect, true },
};

// The check boxes that the change test compares, in its order (after the
// source and the rotation).
constexpr SwitchField kComparedSwitches[] = {
    { MakeOSType("usth"), &tInputPrefs::useThumbNails, false },
    { MakeOSType("cnfr"), &tInputPrefs::promptToSave, false },
    { MakeOSType("auma"), &tInputPrefs::autoMarkNewImages, false },
    { kLaunchApp, &tInputPrefs::autoLaunchCameraApp, false },
    { MakeOSType("acqp"), &tInputPrefs::camUseHiResPreview, false },
    { MakeOSType("ptor"), &tInputPrefs::promptToRename, false },
    { MakeOSType("mupo"), &tInputPrefs::promptForOrder, false },
    { MakeOSType("fgap"), &tInputPrefs::fillInGaps4Numbering, false },
    { MakeOSType("hotA"), &tInputPrefs::doAutoPreviewNewImage, false },
};

// The check boxes of the hot-folder options window.
constexpr SwitchField kHotFolderSwitches[] = {
    { MakeOSType("frnt"), &tInputPrefs::forceCameraAppToFront, false },
    { kLaunchApp, &tInputPrefs::autoLaunchCameraApp, false },
    { MakeOSType("strt"), &tInputPrefs::deleteHotFolderAtStartup, false },
    { MakeOSType("rtrn"), &tInputPrefs::deleteHotFolderOnReturnToMain, false },
    { MakeOSType("drng"), &tInputPrefs::deleteHotFolderDuringSitting, false },
    { MakeOSType("diim"), &tInputPrefs::deleteImagesInHotFolderImmediately, false },
    { MakeOSType("hfap"), &tInputPrefs::hotFolderAppMode, false },
};

// The position in the table, counted from 1, is the source type stored in the record, so a new
// entry in the middle would change the meaning of stored settings.
const char* const kFileTypes[] = { "Photoshop 2.0", "JPEG", "ALL Readable Files - incl Kodak TIFF", "Tiff", "PICT",
                                   "Generic" };
// Counted from 1, these positions are the camera numbers tested in EnableModeItems4Camera,
// ShowCameraControls and DoEvent: 3 is "Kodak" and 5 is "Camera Hot Folder". Reordering the table
// means changing those tests too.
const char* const kCameras[] = { "Sony St5", "Sony DKC 5000", "Kodak", "Fuji", "Camera Hot Folder", "Nikon", "Canon",
                                 "Camera PC-Card" };
// The file kind offers just the first of these, so that entry has to stay the one that suits
// files.
const char* const kModes[] = { "Event Imaging", "Portrait Studio", "Photo Proofing" };

// Item 1 of 'rota' is the rotation 2 (90 degrees), item 2 the rotation 1
// (270 degrees), item 3 no rotation (3).
short RotationItem(SInt16 rotation)
{
    // A value other than 1 or 2 shows as item 3, so an unset rotation of 0 appears as no rotation.
    return rotation == 2 ? 1 : rotation == 1 ? 2 : 3;
}

// The inverse of RotationItem for the rotations 1, 2 and 3: rotation 2 shows as item 1, and item 1
// reads back as 2.
SInt16 RotationOfItem(short item)
{
    return item == 1 ? 2 : item == 2 ? 1 : 3;
}

// The menus may not be loaded yet when the panel first asks, so a failed lookup loads them and
// tries once more. After that a missing menu is an exception, which spares the callers a null
// check.
MenuRef MenuOrThrow(short menuID)
{
    MenuRef menu = GetMenuHandle(menuID);
    if (!menu && LoadMenus())
        menu = GetMenuHandle(menuID);
    if (!menu)
        throw CMacException_AC(resNotFound, "menu " + std::to_string(menuID) + " is missing");
    return menu;
}

void FillMenu(short menuID, const char* const* items, std::size_t count)
{
    MenuRef menu = MenuOrThrow(menuID);
    DeleteAllMenuItems(menu);
    for (std::size_t i = 0; i < count; ++i) {
        const CStr255_AC text(items[i]);
        // The index is the item to insert after: 0 puts the first text at the top, 1 puts the
        // second below it, which keeps the order of the table.
        InsertMenuItem(menu, text.Data(), static_cast<short>(i));
        // Items start out enabled, so callers have to disable the unavailable ones after filling
        // the menu, not before.
        EnableMenuItem(menu, static_cast<short>(i + 1));
    }
}

// The item of the menu and of the popup built from it.
void SetItemEnabled(TPopup* popup, short menuID, short item, bool enabled)
{
    MenuRef menu = MenuOrThrow(menuID);
    if (enabled)
        EnableMenuItem(menu, item);
    else
        DisableMenuItem(menu, item);
    // The popup may be null: PrepareInputPopup changes the menu first and hands it to the popup
    // afterwards.
    if (popup)
        popup->SetItemEnabled(item, enabled);
}

// Null when the panel has no such control or it is not a popup, so callers test the result before
// using it.
TPopup* PopupOf(const TView* panel, IDType id)
{
    return dynamic_cast<TPopup*>(panel->FindSubView(id));
}

void ShowSwitches(TView* panel, const tInputPrefs& prefs, const SwitchField* begin, const SwitchField* end)
{
    for (const SwitchField* s = begin; s != end; ++s)
        SetPanelCheckBox(panel, s->id, prefs.*(s->field) != 0);
}

void ReadSwitches(const TView* panel, tInputPrefs& prefs, const SwitchField* begin, const SwitchField* end)
{
    // The field's present value goes into the call along with the identifier, and the result
    // replaces it.
    for (const SwitchField* s = begin; s != end; ++s)
        prefs.*(s->field) = GetPanelSwitch(panel, s->id, prefs.*(s->field));
}

// The application that the first alias file of the camera application
// folder points to; unset when there is none.
FSSpec FirstCameraAppAliasTarget()
{
    FSSpec start {};
    FSSpec folder = gCameraAppFSSpec;
    // With the name emptied, the path asked for is that of the folder itself and not of an item in
    // it. This is done on a copy, so gCameraAppFSSpec keeps its name.
    folder.name[0] = 0;
    std::string folderPath;
    if (FSSpecToPath(folder, folderPath) != noErr)
        return start;
    // With an error code the iterator does not throw for a folder that cannot be opened but starts
    // at its end, which leaves the list of names empty.
    std::error_code error;
    std::vector<std::string> names;
    // Alias files are symbolic links here; other files in the folder are passed over.
    for (const auto& entry : std::filesystem::directory_iterator(folderPath, error))
        if (entry.is_symlink(error))
            names.push_back(entry.path().string());
    // A directory is listed in no particular order, so sorting is what gives "first" a fixed
    // meaning.
    std::sort(names.begin(), names.end());
    for (const std::string& alias : names) {
        // A link that cannot be read, or whose target cannot be turned into an FSSpec, is skipped
        // and the next name is tried.
        const std::filesystem::path target = std::filesystem::read_symlink(alias, error);
        if (error)
            continue;
        FSSpec targetSpec {};
        if (PathToFSSpec(target.string(), &targetSpec) == noErr)
            return targetSpec;
    }
    return start;
}

} // namespace

// Asks for an application, starting at the given one. When the dialog yields no choice it returns
// false with the record, the alias folder and chosenName unchanged; otherwise all three are
// updated before it returns.
bool ChooseCameraApplication(const FSSpec& start, std::size_t maxLength, CStr255_AC& chosenName)
{
    FSSpec chosen = start;
    if (MyChooseFile(&chosen, MakeOSType("APPL"), kCameraAppPrompt) != noErr)
        return false;
    CStr255_AC name(chosen.name);
    // Cut by bytes: a name of 40 bytes keeps 31 for the panel and 20 for the options window. The
    // alias below is still made from the whole name.
    if (name.Length() > maxLength)
        name = CStr255_AC::FromBytes(name.Bytes().substr(0, maxLength));
    getMyInputPrefs()->cameraAppName = CStr31_AC(name);
    chosenName = name;
    FSSpec folder = gCameraAppFSSpec;
    // Emptying the folder first leaves the new alias as the single one, which
    // FirstCameraAppAliasTarget then finds whatever its name is.
    deleteAllVisAndInvisFilesInFolder(folder);
    writeAliasFile(chosen, 3);
    return true;
}

// ---- The panel -------------------------------------------------------------------------------

TInputPreferences::~TInputPreferences()
{
    // This is where closing the panel saves it. The body runs before the base class destructors,
    // while the base part of the view is still intact.
    GetSettings();
}

void TInputPreferences::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    // The base leaves every panel's 'type' disabled; here it is the kind,
    // which the operator chooses outside a sitting (the window disables it
    // again during one).
    EnablePanelControl(this, kKind, true);
    ShowPanelControl(this, kNewView, false);
    tInputPrefs* prefs = getMyInputPrefs();
    // Copied before SetSettings runs, because filling the popups can change the current record and
    // the copy must hold the values from before that.
    fSavedPrefs = *prefs;
    SetSettings(prefs);
    ShowPanelControl(this, kConfigure, prefs->input == 15 || prefs->input == 7);
    ShowPanelControl(this, kBringToFront, prefs->input == 17 || prefs->input == 18);
}

// Both kinds share one menu, which is refilled here for the kind to be shown. The source numbers
// therefore mean different things: item 3 is "ALL Readable Files - incl Kodak TIFF" for files and
// "Kodak" for cameras.
void TInputPreferences::PrepareInputPopup(OSType kind)
{
    TPopup* popup = PopupOf(this, kSource);
    if (kind == kInputKindFile) {
        FillMenu(kInputFileTypeMenu, kFileTypes, std::size(kFileTypes));
        long response = 0;
        // Asks for QuickTime; without it item 6, "Generic", cannot be chosen.
        if (Gestalt(MakeOSType("qtim"), &response) != noErr)
            SetItemEnabled(nullptr, kInputFileTypeMenu, 6, false);
    } else {
        FillMenu(kInputFileTypeMenu, kCameras, std::size(kCameras));
        // "Sony St5", "Sony DKC 5000" and "Fuji" stay in the list but disabled, so that the
        // cameras after them keep their numbers.
        for (short item : { 1, 2, 4 })
            SetItemEnabled(nullptr, kInputFileTypeMenu, item, false);
    }
    if (popup) {
        popup->SetMenuID(kInputFileTypeMenu);
        // For a camera, item 1 is a placeholder; SetSettings puts in the real source with
        // SetSourceItems straight afterwards.
        popup->SetCurrentItem(kind == kInputKindFile ? getMyInputPrefs()->fileSource.type : 1, true);
    }
}

// Expects the source popup to show its final item already, since the modes on offer for a camera
// depend on it. That is why SetSettings calls SetSourceItems first.
void TInputPreferences::PrepareModePopup(OSType kind)
{
    TPopup* popup = PopupOf(this, kMode);
    FillMenu(kInputModeMenu, kModes, kind == kInputKindFile ? 1 : std::size(kModes));
    if (popup)
        popup->SetMenuID(kInputModeMenu);
    if (kind == kInputKindFile) {
        if (popup)
            popup->SetCurrentItem(1, true);
        return;
    }
    EnableModeItems4Camera();
    // Set last, because EnableModeItems4Camera may have moved the popup to item 1.
    if (popup)
        popup->SetCurrentItem(getMyInputPrefs()->cameraSource.mode, true);
}

void TInputPreferences::EnableModeItems4Camera()
{
    TPopup* popup = PopupOf(this, kMode);
    const short count = static_cast<short>(CountMenuItems(MenuOrThrow(kInputModeMenu)));
    // Everything is enabled first, so that limits left by the previously chosen camera do not add
    // up with those of the new one.
    for (short item = 1; item <= count; ++item)
        SetItemEnabled(popup, kInputModeMenu, item, true);
    const short camera = GetPanelPopupItem(this, kSource, 0);
    const short mode = GetPanelPopupItem(this, kMode, 0);
    switch (camera) {
    case 1:
        // The popup is moved off the mode before its item is disabled, so that it does not rest on
        // a disabled one.
        if (mode == 3)
            SetPanelPopupItem(this, kMode, 1);
        SetItemEnabled(popup, kInputModeMenu, 3, false);
        break;
    case 2:
    case 3:
    case 5:
    case 6:
    case 8:
        // These cameras allow one mode, so the popup goes to item 1 whatever it showed. With
        // camera 5 and mode 2, for example, it ends on 1 with items 2 and 3 disabled.
        SetPanelPopupItem(this, kMode, 1);
        SetItemEnabled(popup, kInputModeMenu, 2, false);
        SetItemEnabled(popup, kInputModeMenu, 3, false);
        break;
    case 4:
        if (mode == 2 || mode == 4)
            SetPanelPopupItem(this, kMode, 1);
        SetItemEnabled(popup, kInputModeMenu, 2, false);
        break;
    // Camera 7 comes here and keeps all three modes, as does the 0 passed in for a popup without
    // an answer.
    default:
        break;
    }
}

void TInputPreferences::GetSourceItems(tSource* source) const
{
    source->type = GetPanelPopupItem(this, kSource, source->type);
    source->mode = GetPanelPopupItem(this, kMode, source->mode);
    source->usePCCard = GetPanelSwitch(this, kUsePCCard, source->usePCCard);
}

void TInputPreferences::SetSourceItems(const tSource* source)
{
    SetPanelPopupItem(this, kSource, source->type);
    SetPanelPopupItem(this, kMode, source->mode);
    SetPanelCheckBox(this, kUsePCCard, source->usePCCard != 0);
}

// Shows a record in the controls. The order matters: the source menu is filled before its item is
// set, and the source is set before the modes that depend on it are prepared.
void TInputPreferences::SetSettings(const tInputPrefs* prefs)
{
    const tInputPrefs shown = *prefs; // the record may be the current one, which the popups change
    PrepareInputPopup(shown.kind);
    ChoosePanelRadio(this, shown.kind == kInputKindFile ? kFileKindRadio : kCameraKindRadio);
    SetSourceItems(shown.kind == kInputKindFile ? &shown.fileSource : &shown.cameraSource);
    PrepareModePopup(shown.kind);
    SetPanelPopupItem(this, kRotation, RotationItem(shown.rotation));
    ShowSwitches(this, shown, std::begin(kSwitches), std::end(kSwitches));
    // Not part of kSwitches, so it is shown by a call of its own; the options window edits the
    // same field through kHotFolderSwitches.
    SetPanelCheckBox(this, kLaunchApp, shown.autoLaunchCameraApp != 0);
    if (TView* group = FindSubView(kCameraGroup))
        group->Locate(shown.kind == kInputKindCamera ? 199 : 399, 17, true);
    ShowPanelControl(this, kConfigure, shown.input == 15 || shown.input == 7);
    ShowPanelControl(this, kBringToFront, shown.input == 17 || shown.input == 18);
    SetPanelText(this, kDummyName, CStr255_AC(shown.dummyCameraName));
    SetPanelText(this, kAppName, CStr255_AC(shown.cameraAppName));
    // Taken from the current record and not from the one passed in, so reverting leaves the popup
    // on the input set now in use.
    SetPanelPopupItem(this, kInputSet, getMyInputPrefs()->currentInputPref);
    // The digits field is not in every layout of the panel, so it is looked for before it is set
    // or read.
    if (PanelHasControl(this, kDigits))
        SetPanelValue(this, kDigits, shown.numberOfDigits);
    ForceRedraw();
}

// Reads the controls into the current record. Just the source of the kind shown is written, so the
// settings of the other kind survive; the kind itself was stored by DoEvent when the radio button
// was pressed.
void TInputPreferences::GetSettings()
{
    tInputPrefs* prefs = getMyInputPrefs();
    if (GetPanelClusterChoice(this, kKind) == kFileKindRadio) {
        GetSourceItems(&prefs->fileSource);
        // The input number is derived from the source, so it has to be worked out after the popups
        // have been read.
        prefs->input = translateFileSourceToInput(&prefs->fileSource);
    } else {
        GetSourceItems(&prefs->cameraSource);
        // With this cleared, the card search's cardIsAUSBDrive goes by the kind alone.
        prefs->newUnmountCameraHotFolderMode = 0;
        prefs->input = translateCameraSourceToInput(&prefs->cameraSource);
    }
    prefs->rotation = RotationOfItem(GetPanelPopupItem(this, kRotation, RotationItem(prefs->rotation)));
    ReadSwitches(this, *prefs, std::begin(kSwitches), std::end(kSwitches));
    if (PanelHasControl(this, kDigits))
        prefs->numberOfDigits = static_cast<SInt16>(GetPanelValue(this, kDigits, prefs->numberOfDigits));
}

// Compares the controls with the copy made on opening, not with the current record, which DoEvent
// may already have changed.
bool TInputPreferences::IsChanged()
{
    const IDType kindShown = GetPanelClusterChoice(this, kKind);
    if (kindShown != kNoIdentifier && kindShown != fSavedPrefs.kind)
        return true;
    // When neither radio button is chosen, the saved kind decides which source the popups are
    // compared with.
    const OSType kind = kindShown != kNoIdentifier ? kindShown : fSavedPrefs.kind;
    const tSource& saved = kind == kInputKindFile ? fSavedPrefs.fileSource : fSavedPrefs.cameraSource;
    if (GetPanelPopupItem(this, kSource, saved.type) != saved.type
        || GetPanelPopupItem(this, kMode, saved.mode) != saved.mode
        || GetPanelSwitch(this, kUsePCCard, saved.usePCCard) != (saved.usePCCard != 0 ? 1 : 0))
        return true;
    if (RotationOfItem(GetPanelPopupItem(this, kRotation, RotationItem(fSavedPrefs.rotation))) != fSavedPrefs.rotation)
        return true;
    for (const SwitchField& s : kComparedSwitches)
        if (GetPanelCheckBox(this, s.id, fSavedPrefs.*(s.field) != 0) != (fSavedPrefs.*(s.field) != 0))
            return true;
    return false;
}

void TInputPreferences::Revert()
{
    // Works through the controls; their values reach the record when GetSettings next reads them.
    SetSettings(&fSavedPrefs);
}

void TInputPreferences::SetFactorySettings()
{
    // A default preferences file is preferred when it can be copied, and it has to be read in
    // afterwards; otherwise the built-in values are used. The copy made on opening stays, so
    // Revert still leads back to the earlier settings.
    if (CopyFromDefaultPrefFile())
        myReadInputPrefs();
    else
        setMyInputPrefToFactoryDefaults(getMyInputPrefs());
    SetSettings(getMyInputPrefs());
}

void TInputPreferences::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    // The base leaves the kind disabled whatever it is told, so it is switched here together with
    // the other controls of this panel.
    for (IDType id : { kKind, kFileKindRadio, kCameraKindRadio, kCluster1, MakeOSType("atlo"), kRotation,
                       MakeOSType("usth") })
        EnablePanelControl(this, id, enable);
}

// Goes by the item in the source popup and not by the record's input number, which is not brought
// up to date until GetSettings runs. The buttons can thus follow a camera that has just been
// picked.
void TInputPreferences::ShowCameraControls(OSType kind, short camera)
{
    const bool isCamera = kind == kInputKindCamera;
    ShowPanelControl(this, kConfigure, isCamera && (camera == 5 || camera == 3));
    ShowPanelControl(this, kHotFolderNote, isCamera && camera == 5);
    ShowPanelControl(this, kBringToFront, isCamera && (camera == 6 || camera == 7));
}

void TInputPreferences::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    tInputPrefs* prefs = getMyInputPrefs();
    if (eventNumber == mPopupHit && IsEventFrom(source, kInputSet)) {
        // Edits still sitting in the controls are saved first; SetSettings would otherwise
        // overwrite them with the older values of the record.
        GetSettings();
        prefs->currentInputPref = GetPanelPopupItem(this, kInputSet, prefs->currentInputPref);
        SetSettings(prefs);
    } else if (eventNumber == mButtonHit && IsEventFrom(source, kRename)) {
        RenameInputSet();
    } else if (eventNumber == mRadioHit && (IsEventFrom(source, kFileKindRadio) || IsEventFrom(source, kCameraKindRadio))) {
        const OSType chosen = dynamic_cast<TView*>(source)->GetIdentifier();
        // Pressing the button of the kind already in use does nothing, which keeps unsaved edits
        // from being replaced by the record's values.
        if (chosen != prefs->kind) {
            // The popups still show the other kind's source.
            GetSourceItems(chosen == kFileKindRadio ? &prefs->cameraSource : &prefs->fileSource);
            prefs->kind = chosen;
            SetSettings(prefs);
            ShowCameraControls(prefs->kind, GetPanelPopupItem(this, kSource, 0));
        }
    } else if (eventNumber == mPopupHit && IsEventFrom(source, kSource)) {
        // The limits on modes belong to cameras; for files the source popup lists file types,
        // whose numbers would be mistaken for cameras.
        if (GetPanelClusterChoice(this, kKind) == kCameraKindRadio)
            EnableModeItems4Camera();
        ShowCameraControls(prefs->kind, GetPanelPopupItem(this, kSource, 0));
    } else if (eventNumber == mButtonHit && IsEventFrom(source, kChooseApp)) {
        CStr255_AC name;
        // An empty FSSpec means no application is proposed; the options window proposes the one
        // used last.
        if (ChooseCameraApplication(FSSpec {}, kPanelAppNameLength, name))
            SetPanelText(this, kAppName, name);
    } else if (eventNumber == mButtonHit && IsEventFrom(source, kConfigure)) {
        // The button serves two cameras: source 3 of the camera kind opens the search order, and
        // anything else opens the hot-folder options.
        if (GetPanelPopupItem(this, kSource, 0) == 3 && GetPanelClusterChoice(this, kKind) == kCameraKindRadio)
            ChooseKodakSearchOrder();
        else
            GoToHotFolderSettingsWindow(prefs);
    }
    // The base sees the event even after it has been handled here.
    TPreferencesView::DoEvent(eventNumber, source, event);
}

void TInputPreferences::RenameInputSet()
{
    tInputPrefs* prefs = getMyInputPrefs();
    CStr255_AC name;
    // Returns before anything is stored when no name was given or the panel has no input set
    // popup.
    if (!AskPanelName(CStr255_AC("Input Name:"), CStr255_AC(prefs->currentInputName), name)
        || !PanelHasControl(this, kInputSet))
        return;
    prefs->currentInputName = CStr31_AC(name);
    // The text is read back from the record, so the popup shows the name as it was stored.
    if (TPopup* popup = PopupOf(this, kInputSet))
        popup->SetItemText(popup->GetCurrentItem(), CStr255_AC(prefs->currentInputName));
}

void TInputPreferences::ChooseKodakSearchOrder()
{
    tInputPrefs* prefs = getMyInputPrefs();
    PosePanelDialog(
        kKodakSearchOrderWindowID,
        [&](TWindow* window) {
            // The stored order is 5 for 'dcsc' and 4 for 'proc'. Another stored value shows as
            // 'proc' and is read back as 4.
            ChoosePanelRadio(window, prefs->cameraSearchOrder == 5 ? MakeOSType("dcsc") : MakeOSType("proc"));
        },
        [&](TWindow* window) {
            prefs->cameraSearchOrder = GetPanelClusterChoice(window, MakeOSType("camo")) == MakeOSType("dcsc") ? 5 : 4;
        });
}

// The first function fills the window from the record and the second reads it back. The
// application name is shown but not read, since ChooseCameraApplication has already stored it.
void TInputPreferences::GoToHotFolderSettingsWindow(tInputPrefs* prefs)
{
    constexpr IDType kDelay = MakeOSType("dlay");
    PosePanelDialog(
        kHotFolderOptionsWindowID,
        [&](TWindow* window) {
            ShowSwitches(window, *prefs, std::begin(kHotFolderSwitches), std::end(kHotFolderSwitches));
            SetPanelText(window, kDummyName, CStr255_AC(prefs->dummyCameraName));
            SetPanelText(window, kAppName, CStr255_AC(prefs->cameraAppName));
            if (auto* delay = dynamic_cast<TFloatText*>(window->FindSubView(kDelay))) {
                // The delay is limited to the range from 0 to 99.99, which matches the two
                // decimals of the format.
                delay->SetMin(0, false);
                delay->SetMax(99.99, false);
                delay->SetFormat(CStr255_AC("#0.00"), false);
                delay->SetValue(prefs->dummyCameraDelay, true);
            }
        },
        [&](TWindow* window) {
            ReadSwitches(window, *prefs, std::begin(kHotFolderSwitches), std::end(kHotFolderSwitches));
            CStr255_AC name;
            if (GetPanelText(window, kDummyName, name))
                prefs->dummyCameraName = CStr31_AC(name);
            if (auto* delay = dynamic_cast<TFloatText*>(window->FindSubView(kDelay))) {
                // Starts from the stored delay, so there is a defined value to store even if the
                // field supplies none.
                double value = prefs->dummyCameraDelay;
                delay->GetValue(value);
                prefs->dummyCameraDelay = static_cast<float>(value);
            }
        });
}

// ---- The hot-folder options window -----------------------------------------------------------

void THotFolderOptionsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // OK and Cancel end the window with their own identifier as the answer, but just while it is
    // posed modally. The early return keeps the base from handling a button press whose window is
    // already dismissed.
    if (eventNumber == mButtonHit && IsPosing() && (IsEventFrom(source, kOKButton) || IsEventFrom(source, kCancelButton))) {
        Dismiss(dynamic_cast<TView*>(source)->GetIdentifier());
        return;
    }
    if (eventNumber == mButtonHit && IsEventFrom(source, kChooseApp)) {
        CStr255_AC name;
        // Starts the dialog at the application that the current alias points to, or at an empty
        // FSSpec when there is no usable alias.
        if (ChooseCameraApplication(FirstCameraAppAliasTarget(), kWindowAppNameLength, name))
            SetPanelText(this, kAppName, name);
    }
    TWindow::DoEvent(eventNumber, source, event);
}

// The strings are the names the classes are known by at run time, so renaming a class here does
// not change what refers to it by name.
void RegisterInputPanelClasses()
{
    RegisterViewClass<TInputPreferences>("TInputPreferences");
    RegisterViewClass<THotFolderOptionsWindow>("THotFolderOptionsWindow");
}
