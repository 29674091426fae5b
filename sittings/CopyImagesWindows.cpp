/*
 * Runs the modal windows that set up the copying of images, moving values between preference
 * records and views. GotoCopyImagePrefsWindow fills the main window, poses it and writes its check
 * boxes back only on OK; the buttons of that window open the base-name, sub-folder and destination
 * windows, which store their own results. Tables pairing a view identifier with a member pointer
 * drive both the filling and the reading back. The windows keep plain pointers to the caller's
 * records, so a record must outlive its window, and the pointer must be set before the views are
 * filled.
 */
#include "sittings/CopyImagesWindows.h"

#include "prefs/InputPrefs.h"
#include "prefs/PanelControls.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/BackupFolderValidation.h"
#include "sittings/BaseNames.h"
#include "sittings/ImageRenaming.h"
#include "sittings/SittingWindows.h"
#include "sittings/TCustomFileNameWindow.h"

#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/FolderNames.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "system/SysBeep.h"

#include <initializer_list>
#include <string>

namespace {

constexpr IDType kOK = MakeOSType("ok  ");
constexpr IDType kDescription = MakeOSType("txtb");
constexpr IDType kBaseNameOptions = MakeOSType("stbn");
constexpr IDType kSubFolders = MakeOSType("chfn");
constexpr IDType kCreateSubFolders = MakeOSType("fsrc");
constexpr IDType kFirstMark = MakeOSType("bck1");
constexpr IDType kFirstSettings = MakeOSType("cnf1");
constexpr IDType kEnterOperations = MakeOSType("ento");
constexpr IDType kFolderCopy = MakeOSType("copy");
constexpr IDType kUnmount = MakeOSType("umnt");
constexpr IDType kDeleteImages = MakeOSType("deim");
constexpr IDType kDeleteFolders = MakeOSType("defo");
constexpr IDType kCopiedOnly = MakeOSType("cpnw");
constexpr IDType kFirstSwitch = MakeOSType("fol1");
constexpr IDType kFirstSubName = MakeOSType("nam1");
constexpr IDType kFirstRename = MakeOSType("edt1");

constexpr IDType kSaveType = MakeOSType("type");
constexpr IDType kCrop = MakeOSType("crop");
constexpr IDType kSavedText = MakeOSType("redn");
constexpr IDType kForceOrientation = MakeOSType("foor");
constexpr IDType kSubFolderName = MakeOSType("name");
constexpr IDType kNameKind = MakeOSType("wher");
constexpr IDType kTypedNameRadio = MakeOSType("rad2");
constexpr IDType kChooseDestination = MakeOSType("chdf");

constexpr short kDestinationCount = 8;
constexpr short kSubFolderCount = 5;
// Destination n is on when its stored entry is 5500 + n, so destination 3 is on with 5503;
// switching it off stores 0.
constexpr long kMarkBase = 5500;
constexpr short kDestinationPrompt = 13;
constexpr short kSaveTypeWithoutCropping = 4;
// A destination whose parID holds this value has no folder chosen, which is told apart from a
// chosen folder that cannot be found.
constexpr SInt32 kUnsetFolder = -9999;
constexpr char kUntitledFolder[] = "Untitled Folder";

// The n-th of a run of numbered identifiers ('bck1' ... 'bck8').
IDType Numbered(IDType first, short n)
{
    // The last character of an identifier is its lowest byte, so adding counts up the final digit:
    // 'bck1' with n = 3 gives 'bck3'. This holds only while n stays a single digit.
    return first + static_cast<IDType>(n - 1);
}

// The sub-folders of the copy record, by number 1-5.
constexpr CStr31_AC tCopyImagesPref::* kSubFolderNames[kSubFolderCount] = {
    &tCopyImagesPref::subFolder1, &tCopyImagesPref::subFolder2, &tCopyImagesPref::subFolder3,
    &tCopyImagesPref::subFolder4, &tCopyImagesPref::subFolder5,
};
// Runs parallel to kSubFolderNames: entry n - 1 of both arrays belongs to sub-folder n, so the two
// must keep the same order.
constexpr SInt16 tCopyImagesPref::* kSubFolderSwitches[kSubFolderCount] = {
    &tCopyImagesPref::createSubFolder1, &tCopyImagesPref::createSubFolder2, &tCopyImagesPref::createSubFolder3,
    &tCopyImagesPref::createSubFolder4, &tCopyImagesPref::createSubFolder5,
};

// The check boxes of the copy-images window that are fields of the copy
// record; the deletion switches are the live record's.
struct CopySwitch {
    IDType id;
    SInt16 tCopyImagesPref::* field;
};
// GotoCopyImagePrefsWindow walks this table once to fill the boxes and once to read them, so a row
// added here is handled in both directions.
constexpr CopySwitch kCopySwitches[] = {
    { kCreateSubFolders, &tCopyImagesPref::createSubFolder },
    { kEnterOperations, &tCopyImagesPref::enterOperationWindow },
    { kFolderCopy, &tCopyImagesPref::doSittingFolderCopy },
    { kUnmount, &tCopyImagesPref::unMountDiskAfterCopying },
    { kCopiedOnly, &tCopyImagesPref::showCopiedFileOnly },
};
struct SittingSwitch {
    IDType id;
    SInt16 tStartSittingPrefStruct::* field;
};
// Kept apart from kCopySwitches because these member pointers belong to another record type: they
// apply to the live start-sitting preferences, not to the record the caller passed in.
constexpr SittingSwitch kSittingSwitches[] = {
    { kDeleteImages, &tStartSittingPrefStruct::deleteImagesAfterCopying },
    { kDeleteFolders, &tStartSittingPrefStruct::deleteEmptyFolder },
};

// The check boxes and popups of a destination's settings window.
struct BackupSwitch {
    IDType id;
    SInt16 tBackupFilesStruct::* field;
};
constexpr BackupSwitch kBackupSwitches[] = {
    { MakeOSType("fevo"), &tBackupFilesStruct::overwriteExistingFiles },
    { kCrop, &tBackupFilesStruct::doCropImage },
    { kForceOrientation, &tBackupFilesStruct::forceOrientation },
    { MakeOSType("mtch"), &tBackupFilesStruct::matchOrientation4Cropping },
    { MakeOSType("crdf"), &tBackupFilesStruct::createDefaultMasterImagesFolder },
    { MakeOSType("masu"), &tBackupFilesStruct::createSubFolderInMasterFolder },
    { MakeOSType("shdf"), &tBackupFilesStruct::showDstFolderDialog },
};
// These fields hold the popup's item number itself, with no offset. That is why the save type can
// be compared directly with kSaveTypeWithoutCropping.
constexpr BackupSwitch kBackupPopups[] = {
    { kSaveType, &tBackupFilesStruct::saveFileType },
    { MakeOSType("orie"), &tBackupFilesStruct::orientation },
};
// Radio clusters: the value is the radio's offset from the first one.
struct BackupCluster {
    IDType cluster;
    IDType firstRadio;
    short radios;
    SInt16 tBackupFilesStruct::* field;
};
// A startOrientation of 1 stands for 'rad3' + 1, the radio 'rad4'. For subFolderNameType the value
// 2 stands for 'rad2', which is kTypedNameRadio, the choice that uses the typed sub-folder name.
// The radios of a cluster must therefore have consecutive identifiers.
constexpr BackupCluster kBackupClusters[] = {
    { MakeOSType("mycl"), MakeOSType("rad3"), 3, &tBackupFilesStruct::startOrientation },
    { kNameKind, MakeOSType("rad0"), 3, &tBackupFilesStruct::subFolderNameType },
    { MakeOSType("what"), MakeOSType("rad6"), 2, &tBackupFilesStruct::copyWhat },
};

// 'rota' item 1 is the rotation 2, item 2 the rotation 1.
short RotationItem(SInt16 rotation)
{
    // Any rotation other than 1 shows as item 1, so a stored 0 comes back as 2 once the settings
    // are saved.
    return rotation == 1 ? 2 : 1;
}

// Inverse of RotationItem for the values 1 and 2: rotation 1 shows as item 2, and item 2 is stored
// as 1 again.
SInt16 RotationOfItem(short item)
{
    return item == 2 ? 1 : 2;
}

// The views follow the box: enabled (undimmed) while it is on, disabled
// and dimmed while it is off. Nothing without the box.
void Follow(TView* window, IDType box, std::initializer_list<IDType> views)
{
    if (!PanelHasControl(window, box))
        return;
    const bool on = GetPanelCheckBox(window, box, false);
    for (IDType id : views)
        EnablePanelControl(window, id, on);
}

// The rules that the copy-images window and a destination's window share,
// each only for the views the window has.
void AdjustSharedViews(TView* window)
{
    // The box is cleared before the force-orientation rule below reads it, so that 'cls6' is
    // dimmed in the same pass.
    if (GetPanelCheckBox(window, MakeOSType("usth"), false))
        SetPanelCheckBox(window, kForceOrientation, false);
    if (PanelHasControl(window, kCrop)) {
        // The box itself is enabled again first, because an earlier pass with the save type 4 may
        // have disabled it. Without this it would stay dimmed after the operator picks another
        // type.
        EnablePanelControl(window, kCrop, true);
        Follow(window, kCrop, { MakeOSType("cls5"), MakeOSType("hsiz"), MakeOSType("vsiz") });
    }
    if (PanelHasControl(window, kForceOrientation)) {
        EnablePanelControl(window, kForceOrientation, true);
        Follow(window, kForceOrientation, { MakeOSType("cls6") });
    }
    // Must come after the crop and orientation rules, since it overrides what they have just
    // enabled. With the save type 4 all six views are disabled whatever their boxes say; the boxes
    // keep their values.
    if (PanelHasControl(window, kSaveType) && GetPanelPopupItem(window, kSaveType, 0) == kSaveTypeWithoutCropping)
        for (IDType id : { MakeOSType("cls5"), kCrop, MakeOSType("hsiz"), MakeOSType("vsiz"), MakeOSType("cls6"),
                           kForceOrientation })
            EnablePanelControl(window, id, false);
    Follow(window, MakeOSType("masu"), { kNameKind });
    Follow(window, kFolderCopy, { MakeOSType("clu1"), MakeOSType("inv1") });
}

bool IsDestinationOn(short n)
{
    // Reads the stored entry, not the check box in the window, so a box ticked a moment ago does
    // not count until the copy-images window ends with OK.
    return getMyStartSittingPrefs()->backupImagesPrefIDs[n] == kMarkBase + n;
}

// A name that would leave its folder ("." or ".."); an empty name is a
// missing one.
bool LeavesItsFolder(const CStr255_AC& name)
{
    // An empty name passes this test, so the operator is not stopped for it; GetSettings later
    // puts "Untitled Folder" in place of a name that is not usable.
    return name.Length() > 0 && !IsUsableItemName(name);
}

// Closes the window when the scope ends, whatever happened inside it.
class ClosingWindow {
public:
    explicit ClosingWindow(TWindow* window)
        : fWindow(window)
    {
    }
    ~ClosingWindow()
    {
        if (fWindow)
            fWindow->Close();
    }
    // A copy would close the same window a second time when its own scope ends.
    ClosingWindow(const ClosingWindow&) = delete;
    ClosingWindow& operator=(const ClosingWindow&) = delete;

private:
    TWindow* fWindow;
};

} // namespace

// ---- The base-name description ----------------------------------------------------------------

CStr255_AC DescribeBaseNameOption(tCopyImagesPref* record)
{
    if (!record)
        return {};
    // Taken by non-const reference because an unknown kind is corrected in the caller's record
    // below; describing a record can thus change it.
    tBaseNameStruct& name = record->newName;
    std::string label;
    CStr255_AC example;
    // The placeholder keeps the example from being empty, as an empty example is left out below
    // together with its quotes. A missing typed text thus reads: Default Text String: "(Empty
    // String)".
    const auto orEmpty = [](const CStr255_AC& text) { return text.Length() > 0 ? text : CStr255_AC("(Empty String)"); };
    switch (name.type) {
    case 0:
        label = "Default Text String: ";
        example = orEmpty(CStr255_AC(name.text4StandardType));
        break;
    case 1: label = "Sitting Folder Name"; break;
    case 2:
        label = "Custom1: ";
        example = orEmpty(CStr255_AC(formCustom1BaseNameType(&name)));
        break;
    case 3: label = "Custom2 (Quintelo): \"MDYYLLLLNNNNN.EXT\""; break;
    case 4: label = "Original Image Name"; break;
    case 5: label = "Custom3 (Quintelo)"; break;
    case 6: label = "Custom4 \"YYYYMMDDHHMMSS_n.ext\""; break;
    case 7: label = "Custom5 (Quintelo)"; break;
    case 8: label = "Custom6 (Random)"; break;
    default:
        // A kind this program does not know: Custom1 from now on.
        name.type = 2;
        label = "Undefined Option - Please Edit Base Name Option =>";
        break;
    }
    // Tested after the switch, so an unknown kind is corrected in this mode too, although the text
    // formed for it is then not used.
    if (IsSchoolPhotographyMode())
        return CStr255_AC("( School Photography Mode )");
    CStr255_AC text(label.c_str());
    // Only kinds 0 and 2 set an example. A typed text Smith gives: Default Text String: "Smith".
    if (example.Length() > 0)
        text = CStr255_AC::FromBytes(std::string(text.Bytes()) + "\"" + std::string(example.Bytes()) + "\"");
    return text;
}

void AdjustBaseNameOptionView(TWindow* window, tCopyImagesPref* record)
{
    if (!window || !record || !PanelHasControl(window, kDescription))
        return;
    SetPanelText(window, kDescription, DescribeBaseNameOption(record));
}

// ---- The copy-images window -------------------------------------------------------------------

void GotoCopyImagePrefsWindow(tCopyImagesPref* record)
{
    if (!record)
        return;
    auto* window =
        dynamic_cast<TCustomCopyPrefWindow*>(MakeSittingWindow(kCopyImagesWindowID, "GotoCopyImagePrefsWindow"));
    if (!window)
        return;
    ClosingWindow closing(window);
    tStartSittingPrefStruct* live = getMyStartSittingPrefs();
    // The window's base-name and sub-folder buttons work on this record; without it
    // ChooseSubFolders returns at once.
    window->SetCopyRecord(record);
    AdjustBaseNameOptionView(window, record);
    for (const CopySwitch& s : kCopySwitches)
        SetPanelCheckBox(window, s.id, record->*(s.field) != 0);
    for (const SittingSwitch& s : kSittingSwitches)
        SetPanelCheckBox(window, s.id, live->*(s.field) != 0);
    for (short n = 1; n <= kDestinationCount; ++n)
        SetPanelCheckBox(window, Numbered(kFirstMark, n), IsDestinationOn(n));
    // Comes after the boxes are filled, because it enables and dims views by what the boxes show.
    window->AdjustViews();
    // Any other ending drops only the check boxes of this window. Sub-folder names and switches,
    // and destination settings confirmed in their own window, are already in their records and
    // stay changed.
    if (window->PoseModally() != kOK)
        return;
    // The field's present value is passed along as the default, so that a view giving no answer
    // does not alter the setting.
    for (const CopySwitch& s : kCopySwitches)
        record->*(s.field) = GetPanelSwitch(window, s.id, record->*(s.field));
    for (const SittingSwitch& s : kSittingSwitches)
        live->*(s.field) = GetPanelSwitch(window, s.id, live->*(s.field));
    // Both states are written: with box 2 ticked entry 2 becomes 5502, otherwise 0. Entry 0 is not
    // touched, as destinations count from 1.
    for (short n = 1; n <= kDestinationCount; ++n)
        live->backupImagesPrefIDs[n] = GetPanelCheckBox(window, Numbered(kFirstMark, n), false) ? kMarkBase + n : 0;
}

TCustomCopyPrefWindow::TCustomCopyPrefWindow()
    : TWindow(WindowKind::modal)
{
}

void TCustomCopyPrefWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    validateStartSittingPrefs(getMyStartSittingPrefs());
    const tInputPrefs* input = getMyInputPrefs();
    // The folder copy is ruled out for file input and for a camera whose input is not 15. Doing
    // this once is enough: AdjustViews enables and dims the views that depend on this box, but
    // does not enable the box itself.
    if (input->kind == kInputKindFile || (input->kind == kInputKindCamera && input->input != 15))
        EnablePanelControl(this, kFolderCopy, false);
    AdjustViews();
}

void TCustomCopyPrefWindow::AdjustViews()
{
    AdjustSharedViews(this);
    if (PanelHasControl(this, MakeOSType("clu2")))
        Follow(this, MakeOSType("ensc"), { kFirstSettings });
    // Must precede the camera rule below, which disables the delete-folders box again even when
    // the delete-images box is on.
    Follow(this, kDeleteImages, { kDeleteFolders });
    const tInputPrefs* input = getMyInputPrefs();
    if (input->kind == kInputKindCamera && input->cameraSource.type != 8)
        for (IDType id : { kUnmount, kDeleteImages, kDeleteFolders })
            EnablePanelControl(this, id, false);
    Follow(this, kEnterOperations, { kCopiedOnly });
}

void TCustomCopyPrefWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent*)
{
    // The closing buttons are handled first; once the pose has ended there is nothing left to open
    // or adjust.
    if (EndPoseByButton(this, eventNumber, source))
        return;
    if (eventNumber == mButtonHit) {
        if (IsEventFrom(source, kBaseNameOptions))
            ChooseBaseName();
        else if (IsEventFrom(source, kSubFolders))
            ChooseSubFolders();
        for (short n = 1; n <= kDestinationCount; ++n) {
            if (!IsEventFrom(source, Numbered(kFirstSettings, n)))
                continue;
            // Only a destination that is switched on has its folder validated before its settings
            // are shown; the settings of one that is off can still be opened.
            if (IsDestinationOn(n))
                myNewValidateBackupFolder(getMyBackUpPrefs(n), n);
            GotoCustomizeBackupWindow(getMyBackUpPrefs(n), getAliasIDforBackupFolder(n));
        }
    }
    // Runs after each event that did not end the pose, so a click on a check box updates the views
    // that follow it.
    AdjustViews();
}

void TCustomCopyPrefWindow::ChooseBaseName()
{
    auto* window = dynamic_cast<TCustomFileNameWindow*>(
        MakeSittingWindow(kCustomFileNameWindowID, "TCustomCopyPrefWindow::ChooseBaseName"));
    if (!window)
        return;
    ClosingWindow closing(window);
    window->SetSettings();
    window->ForceRedraw();
    if (window->PoseModally() != kOK)
        return;
    // The choice has to be taken over before the description is formed, or the main window would
    // go on showing the former base name.
    window->GetSettings();
    AdjustBaseNameOptionView(this, fRecord);
}

void TCustomCopyPrefWindow::ChooseSubFolders()
{
    if (!fRecord)
        return;
    auto* window = dynamic_cast<TSelectFolderWindow*>(
        MakeSittingWindow(kSubFolderWindowID, "TCustomCopyPrefWindow::ChooseSubFolders"));
    if (!window)
        return;
    ClosingWindow closing(window);
    window->SetCopyRecord(fRecord);
    for (short n = 1; n <= kSubFolderCount; ++n) {
        if (auto* icon = dynamic_cast<TIcon*>(window->FindSubView(Numbered(kFirstSwitch, n)))) {
            // The icon is the switch: which of the two pictures it shows is its state while the
            // window is open. It is set to on first and changed to off for a stored 0, so any
            // nonzero value shows as on.
            icon->SetIconID(kSubFolderOnIcon, false);
            if (fRecord->*(kSubFolderSwitches[n - 1]) == 0)
                icon->SetIconID(kSubFolderOffIcon, false);
        }
        SetPanelText(window, Numbered(kFirstSubName, n), CStr255_AC(fRecord->*(kSubFolderNames[n - 1])));
    }
    window->PoseModally();
    // The switches are kept however the window ended.
    for (short n = 1; n <= kSubFolderCount; ++n) {
        // Names need no reading back, since RenameSubFolder stores them itself. A switch whose
        // icon is not found is stored as 0.
        auto* icon = dynamic_cast<TIcon*>(window->FindSubView(Numbered(kFirstSwitch, n)));
        fRecord->*(kSubFolderSwitches[n - 1]) = icon && icon->GetIconID() == kSubFolderOnIcon ? 1 : 0;
    }
}

void TCustomCopyPrefWindow::GotoCustomizeBackupWindow(tBackupFilesStruct* record, short aliasId)
{
    if (!record)
        return;
    // The alias number decides the layout. Both layouts must create a TCustomizeBackupWindow, or
    // the cast below gives null and nothing opens.
    const short viewID = aliasId == kServerCopyAliasID ? kServerCopySettingsWindowID : kBackupSettingsWindowID;
    auto* window = dynamic_cast<TCustomizeBackupWindow*>(
        MakeSittingWindow(viewID, "TCustomCopyPrefWindow::GotoCustomizeBackupWindow"));
    if (!window)
        return;
    ClosingWindow closing(window);
    // The order matters: SetSettings does nothing until the record is set, and AdjustViews depends
    // on the values SetSettings puts into the views.
    window->SetBackupFilesPtr(record, aliasId);
    window->SetSettings();
    window->AdjustViews();
    for (;;) {
        // Cancelling keeps the settings read by GetSettings as they were, but not the destination
        // folder: ShowDestinationFolder writes that into the record while the window is open.
        if (window->PoseModally() != kOK)
            return;
        // A typed sub-folder name must stay inside the destination.
        CStr255_AC name;
        const bool typed = IsPanelRadioOn(window, kTypedNameRadio);
        // The name is checked only while its radio is on. With the radio on and ".." typed, the
        // loop beeps and poses the same window again; with another radio chosen it ends at once
        // and GetSettings deals with the name.
        if (!typed || !GetPanelText(window, kSubFolderName, name) || !LeavesItsFolder(name))
            break;
        SysBeep(1);
    }
    window->GetSettings();
}

// ---- The sub-folder window --------------------------------------------------------------------

TSelectFolderWindow::TSelectFolderWindow()
    : TWindow(WindowKind::modal)
{
}

void TSelectFolderWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TWindow::DoEvent(eventNumber, source, event);
    if (EndPoseByButton(this, eventNumber, source) || eventNumber != mButtonHit)
        return;
    for (short n = 1; n <= kSubFolderCount; ++n) {
        if (IsEventFrom(source, Numbered(kFirstSwitch, n))) {
            // Only the picture changes here; ChooseSubFolders turns it into the record's switch
            // after the window has ended.
            if (auto* icon = dynamic_cast<TIcon*>(source))
                icon->SetIconID(icon->GetIconID() == kSubFolderOnIcon ? kSubFolderOffIcon : kSubFolderOnIcon, true);
        } else if (IsEventFrom(source, Numbered(kFirstRename, n))) {
            RenameSubFolder(n);
        }
    }
}

void TSelectFolderWindow::RenameSubFolder(short n)
{
    if (!fRecord)
        return;
    TWindow* dialog = MakeSittingWindow(kPanelNameWindowID, "TSelectFolderWindow::RenameSubFolder");
    if (!dialog)
        return;
    ClosingWindow closing(dialog);
    dialog->SetTitle(CStr255_AC(("Folder " + std::to_string(n)).c_str()));
    SetPanelText(dialog, MakeOSType("text"), CStr255_AC("Sub-folder Name:"));
    SetPanelText(dialog, kSubFolderName, CStr255_AC(fRecord->*(kSubFolderNames[n - 1])));
    CStr255_AC name;
    for (;;) {
        // Leaving the dialog in any other way keeps the old name, even after names that were
        // refused with a beep.
        if (dialog->PoseModally() != kOK)
            return;
        // The name becomes a folder of the sitting folder: one item of it.
        if (GetPanelText(dialog, kSubFolderName, name) && IsUsableItemName(name))
            break;
        SysBeep(1);
    }
    // Stored at once, so cancelling the sub-folder window does not undo it. The view is then
    // filled from the record and not from the typed text, and so shows the name as it was really
    // kept.
    fRecord->*(kSubFolderNames[n - 1]) = CStr31_AC(name);
    SetPanelText(this, Numbered(kFirstSubName, n), CStr255_AC(fRecord->*(kSubFolderNames[n - 1])));
}

// ---- A destination's settings window ----------------------------------------------------------

TCustomizeBackupWindow::TCustomizeBackupWindow()
    : TWindow(WindowKind::modal)
{
}

void TCustomizeBackupWindow::SetSettings()
{
    if (!fRecord)
        return;
    const tBackupFilesStruct& r = *fRecord;
    for (const BackupSwitch& s : kBackupSwitches)
        SetPanelCheckBox(this, s.id, r.*(s.field) != 0);
    for (const BackupSwitch& s : kBackupPopups)
        SetPanelPopupItem(this, s.id, r.*(s.field));
    SetPanelPopupItem(this, MakeOSType("rota"), RotationItem(r.rotation));
    // A stored value outside the cluster, such as 3 among three radios, chooses nothing and leaves
    // the radios as the window was built, instead of reaching an identifier of some other view.
    for (const BackupCluster& c : kBackupClusters)
        if (const SInt16 value = r.*(c.field); value >= 0 && value < c.radios)
            ChoosePanelRadio(this, c.firstRadio + static_cast<IDType>(value));
    const Point size = r.saveFileSize;
    SetPanelValue(this, MakeOSType("hsiz"), size.h);
    SetPanelValue(this, MakeOSType("vsiz"), size.v);
    SetPanelText(this, kSubFolderName, CStr255_AC(r.subFolderName));
    const tmyFSSpec folder = r.destinationFolder;
    // Showing the folder also writes the destination back into the record, so merely opening the
    // window can refresh the stored volume name.
    ShowDestinationFolder(folder.vRefNum, folder.parID);
}

void TCustomizeBackupWindow::GetSettings()
{
    if (!fRecord)
        return;
    tBackupFilesStruct& r = *fRecord;
    for (const BackupSwitch& s : kBackupSwitches)
        r.*(s.field) = GetPanelSwitch(this, s.id, r.*(s.field));
    for (const BackupSwitch& s : kBackupPopups)
        r.*(s.field) = GetPanelPopupItem(this, s.id, r.*(s.field));
    // Without this test a window lacking the popup would yield the default item 1, and
    // RotationOfItem would replace a stored rotation 1 by 2.
    if (PanelHasControl(this, MakeOSType("rota")))
        r.rotation = RotationOfItem(GetPanelPopupItem(this, MakeOSType("rota"), 1));
    // No chosen radio leaves the field alone. Otherwise the offset is stored: 'rad5' in the
    // cluster starting at 'rad3' gives 2.
    for (const BackupCluster& c : kBackupClusters)
        if (const IDType chosen = GetPanelClusterChoice(this, c.cluster); chosen != 0)
            r.*(c.field) = static_cast<SInt16>(chosen - c.firstRadio);
    Point size = r.saveFileSize;
    size.h = static_cast<short>(GetPanelValue(this, MakeOSType("hsiz"), size.h));
    size.v = static_cast<short>(GetPanelValue(this, MakeOSType("vsiz"), size.v));
    r.saveFileSize = size;
    CStr255_AC name;
    // Applies whichever name radio is on, so an unusable name left in the hidden field is replaced
    // too and does not reach the record.
    if (GetPanelText(this, kSubFolderName, name))
        r.subFolderName = IsUsableItemName(name) ? CStr31_AC(name) : CStr31_AC(kUntitledFolder);
}

void TCustomizeBackupWindow::ShowDestinationFolder(short vRefNum, long dirID)
{
    if (!fRecord)
        return;
    // Works on a copy whose folder numbers change only if the directory exists; a folder that
    // cannot be found keeps its former numbers in the record.
    tmyFSSpec folder = fRecord->destinationFolder;
    CStr255_AC name(dirID != kUnsetFolder ? "[Can not find directory]" : "No directory selected");
    // Starts with the stored volume name, so a destination that cannot be reached still shows the
    // volume it was last known on.
    TemplatePascalStr<64> volume(folder.volName);
    if (dirID != kUnsetFolder && IsExistingDirectory(vRefNum, dirID)) {
        getFolderName(vRefNum, dirID, name, volume);
        folder.vRefNum = vRefNum;
        folder.parID = static_cast<SInt32>(dirID);
    }
    // A volume's root folder bears the volume's own name, hence the comparison.
    SetPanelText(this, MakeOSType("dfol"), name == CStr255_AC(volume) ? CStr255_AC("<Root>") : name);
    SetPanelText(this, MakeOSType("dvol"), CStr255_AC(volume));
    folder.volName = CStr31_AC(volume);
    fRecord->destinationFolder = folder;
}

void TCustomizeBackupWindow::AdjustViews()
{
    AdjustSharedViews(this);
    // The name field is of use only with the typed-name radio and is hidden otherwise; its text
    // stays and is still read by GetSettings.
    ShowPanelControl(this, kSubFolderName, IsPanelRadioOn(this, kTypedNameRadio));
    // Comes last, because it asks whether the crop box is enabled, which AdjustSharedViews has
    // just decided.
    ShowWhatIsSaved();
}

void TCustomizeBackupWindow::ShowWhatIsSaved()
{
    // The operator sees before OK whether the destination gets the pictures
    // as they are or smaller, converted or cropped copies of them.
    const short type = GetPanelPopupItem(this, kSaveType, 1);
    if (!PanelHasControl(this, kSavedText))
        return;
    if (type == 1) {
        SetPanelText(this, kSavedText, CStr255_AC("Saves a copy of each picture's own file, whole."));
        return;
    }
    CStr255_AC typeName;
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(kSaveType)))
        popup->GetItemText(type, typeName);
    TView* crop = FindSubView(kCrop);
    // A ticked box counts only while it is enabled. With the save type 4 the box may still be
    // ticked but is disabled, so the text says "full size".
    const bool cropped = GetPanelSwitch(this, kCrop, 0) != 0 && crop && crop->IsEnabledInWindow();
    std::string text;
    if (cropped) {
        long width = GetPanelValue(this, MakeOSType("hsiz"), 0);
        long height = GetPanelValue(this, MakeOSType("vsiz"), 0);
        // If either side is zero or negative both are replaced: 0 x 600 is described as 768 x 512,
        // not as 768 x 600. The fields themselves are not changed.
        if (width <= 0 || height <= 0) {
            width = 768;
            height = 512;
        }
        text = "Saves reduced copies, not the originals: " + std::string(typeName.Bytes()) + ", cropped to "
            + std::to_string(width) + " x " + std::to_string(height);
        // Equal sides count as landscape: 600 x 600 gets the landscape wording, 512 x 768 the
        // portrait one.
        text += GetPanelSwitch(this, MakeOSType("mtch"), 0) != 0
            ? " (turned to each picture's orientation)."
            : std::string(width >= height ? " (landscape: portraits lose their top and bottom)."
                                          : " (portrait: landscapes lose their sides).");
    } else {
        text = "Saves converted copies, not the originals: " + std::string(typeName.Bytes()) + ", full size.";
    }
    // A CStr255_AC holds at most 255 characters, so a long popup item name could otherwise make
    // the text too long.
    SetPanelText(this, kSavedText, CStr255_AC::FromBytes(text.substr(0, 255)));
}

void TCustomizeBackupWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent*)
{
    if (EndPoseByButton(this, eventNumber, source) || !fRecord)
        return;
    const tmyFSSpec current = fRecord->destinationFolder;
    short vRefNum = current.vRefNum;
    long dirID = current.parID;
    // The folder dialog opens only for its own button, and a confirmed choice comes back in
    // vRefNum and dirID. Other events go on below with the folder already stored.
    if (eventNumber == mButtonHit && IsEventFrom(source, kChooseDestination)
        && !myChooseFolder(vRefNum, dirID, true, kDestinationPrompt)) {
        AdjustViews();
        return;
    }
    ShowDestinationFolder(vRefNum, dirID);
    // The folder is kept as its alias at once.
    const tmyFSSpec chosen = fRecord->destinationFolder;
    FSSpec item {};
    // The alias is replaced only when the folder exists and can be described by an FSSpec; an
    // unset or unreachable destination leaves the saved alias as it was.
    if (chosen.parID != kUnsetFolder && IsExistingDirectory(chosen.vRefNum, chosen.parID)
        && GetFolderFSSpec(chosen.vRefNum, chosen.parID, &item) == noErr)
        SaveFSSpecAsAliasHandle(&item, fAliasID);
    AdjustViews();
}

// ---- The chasing arrows -----------------------------------------------------------------------

bool TMyChasingArrows::DoIdle(IdlePhase phase)
{
    // While the arrows do not spin, the inherited idle step is skipped; when they do, the view is
    // focused before that step runs.
    if (!fSpinning)
        return false;
    Focus();
    return TChasingArrows::DoIdle(phase);
}

// Has to run before any of these windows is made: the classes are registered by name, and the
// dynamic casts above succeed only for objects created as these classes.
void RegisterCopyImagesWindowClasses()
{
    RegisterViewClass<TCustomCopyPrefWindow>("TCustomCopyPrefWindow");
    RegisterViewClass<TSelectFolderWindow>("TSelectFolderWindow");
    RegisterViewClass<TCustomizeBackupWindow>("TCustomizeBackupWindow");
    RegisterViewClass<TMyChasingArrows>("TMyChasingArrows");
}
