/*
 * Moves printing settings between shared preference records and the controls of four preference
 * panels. DoPostCreate copies the panel's group into fCopy and then has SetSettings fill the
 * controls; Revert passes that copy to SetSettings again, and the destructor writes the controls
 * back into the group. Folders take a shorter path: DoEvent runs the chooser, the group changes at
 * once and an alias is stored. SetFactorySettings also writes straight to the group, but leaves
 * fCopy as it was.
 */
#include "printers/PrintingPanels.h"

#include "printers/CDWriteWindows.h"
#include "printers/SpoolerFolders.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "printers/canvases/TCanvasPrefs.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/PanelControls.h"

#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/FolderNames.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace {

// Fits a 16-bit volume number as well as a 32-bit directory id, so one constant is compared with
// both.
constexpr SInt32 kUnsetID = -9999;

// A record's 16-bit switch as its check box shows it.
bool On(SInt16 value)
{
    return value != 0;
}

// A null source, or one that is no view, yields kNoIdentifier, so callers can compare the result
// with a control's id without a test of their own.
IDType SourceID(TEventHandler* source)
{
    auto* view = dynamic_cast<TView*>(source);
    return view ? view->GetIdentifier() : kNoIdentifier;
}

// A text cut to the 31 characters of a record's string.
CStr31_AC Cut31(const CStr255_AC& text)
{
    // The tail of a longer text is dropped silently: of 40 bytes the first 31 remain. Position 0
    // is valid for an empty text too, so substr then gives an empty piece and does not throw.
    return CStr31_AC::FromBytes(text.Bytes().substr(0, 31));
}

// ---- Setup Printing ----------------------------------------------------------------

constexpr IDType kUnmark = MakeOSType("shst");
constexpr IDType kAutoSave = MakeOSType("ausa");
constexpr IDType kQuantity = MakeOSType("shqd");
constexpr IDType kOverwrite = MakeOSType("ovef");
constexpr IDType kDelete = MakeOSType("depr");
constexpr IDType kMediaType = MakeOSType("mtmm");
constexpr IDType kGroupPhotos = MakeOSType("grou");
constexpr IDType kPackageNumber = MakeOSType("prpa");
constexpr IDType kRemove = MakeOSType("aurm");
constexpr IDType kEditableText = MakeOSType("prtx");
constexpr IDType kFileOverlay = MakeOSType("prov");
constexpr IDType kChunk = MakeOSType("chnk");
constexpr IDType kBlock = MakeOSType("blck");

// Ties a check box to its record field through a pointer to member, so that filling, comparing and
// storing run over one table. A switch added to the table takes part in all three;
// TPrintingPrefs::ViewsEnable keeps its own list and has to be extended separately.
struct PrintingSwitch {
    IDType id;
    SInt16 tPrintingPrefs::*field;
};

// The check boxes in the order they are shown.
constexpr PrintingSwitch kPrintingSwitches[] = {
    { kUnmark, &tPrintingPrefs::unmarkAfterPrinting },
    { kAutoSave, &tPrintingPrefs::autoSaveAfterPrinting },
    { kOverwrite, &tPrintingPrefs::overwriteExistingFiles },
    { kQuantity, &tPrintingPrefs::showQuantityDialog },
    { kMediaType, &tPrintingPrefs::mediaTypeMustMatch },
    { kGroupPhotos, &tPrintingPrefs::showGroupPhotosBeforePrintingOrders },
    { kRemove, &tPrintingPrefs::autoRemoveAfterPrinting },
    { kEditableText, &tPrintingPrefs::doPromptForEditableText },
    { kFileOverlay, &tPrintingPrefs::doPromptForFileOverlay },
    { kDelete, &tPrintingPrefs::autoDeleteAfterPrinting },
    { kPackageNumber, &tPrintingPrefs::promptForPackageNumber },
};

// ---- Vorl-Processor ----------------------------------------------------------------

constexpr IDType kBackground = MakeOSType("enbp");
constexpr IDType kAutoLaunch = MakeOSType("autl");
constexpr IDType kLocalFolder = MakeOSType("crsf");
constexpr IDType kLocalFolder2 = MakeOSType("crs2");
constexpr IDType kXmlJobs = MakeOSType("Wxml");
constexpr IDType kAutoStartQueue = MakeOSType("ausq");
constexpr IDType kDeleteJobFiles = MakeOSType("dljf");
constexpr IDType kChooseSpooler = MakeOSType("chps");
constexpr IDType kSpoolerFolderText = MakeOSType("psfl");
constexpr IDType kSpoolerVolumeText = MakeOSType("psvl");
constexpr IDType kChooseSpooler2 = MakeOSType("chp2");
constexpr IDType kSpooler2FolderText = MakeOSType("psf2");
constexpr IDType kSpooler2VolumeText = MakeOSType("psv2");

constexpr short kChooseSpoolerPrompt = 9;
// Sent to the panel when it opens so that the folder texts are filled.
constexpr EventNumber kShowFolderEvent = 20;

// One of the two spooler folders: its controls, its fields and its alias.
struct SpoolerFolder {
    IDType button;
    IDType folderText;
    IDType volumeText;
    // The record is packed: its 32-bit ids are reached by name, never
    // through pointers to members.
    void (*get)(const tPrintServerPrefs&, short& vRefNum, long& dirID);
    void (*set)(tPrintServerPrefs&, short vRefNum, long dirID);
    tmyFSSpec tPrintServerPrefs::*record; // the folder in item form
    short aliasID;
    short (*makeSubFolders)();
};

// The row number is the index that ChooseSpoolerFolder and ShowSpoolerFolder take. DoPostCreate
// walks the whole array, but DoEvent and SetFactorySettings count to a literal 2, so another row
// would need those loops changed as well.
const SpoolerFolder kSpoolerFolders[] = {
    { kChooseSpooler, kSpoolerFolderText, kSpoolerVolumeText,
      [](const tPrintServerPrefs& p, short& vRefNum, long& dirID) {
          vRefNum = p.spoolerVRefNum;
          dirID = p.spoolerDirID;
      },
      [](tPrintServerPrefs& p, short vRefNum, long dirID) {
          p.spoolerVRefNum = vRefNum;
          // A long can be wider than the record's 32-bit id, so the narrowing is spelled out.
          p.spoolerDirID = SInt32(dirID);
      },
      &tPrintServerPrefs::spoolerFolderSpec, kSpoolerFolderAliasID, &createImageAndJobFolders },
    { kChooseSpooler2, kSpooler2FolderText, kSpooler2VolumeText,
      [](const tPrintServerPrefs& p, short& vRefNum, long& dirID) {
          vRefNum = p.spooler2VRefNum;
          dirID = p.spooler2DirID;
      },
      [](tPrintServerPrefs& p, short vRefNum, long dirID) {
          p.spooler2VRefNum = vRefNum;
          p.spooler2DirID = SInt32(dirID);
      },
      &tPrintServerPrefs::spooler2FolderSpec, kSpooler2FolderAliasID, &createImageAndJobFolders2 },
};

// ---- Print To File -----------------------------------------------------------------

constexpr IDType kChooseFolder = MakeOSType("chng");
constexpr IDType kFolderText = MakeOSType("fldr");
constexpr IDType kVolumeText = MakeOSType("volu");
constexpr IDType kCreateFolder = MakeOSType("defa");
constexpr IDType kForceOrientation = MakeOSType("foor");
constexpr IDType kNameType = MakeOSType("nmtp");
constexpr IDType kOrientation = MakeOSType("clus");
constexpr IDType kLandscape = MakeOSType("land");
constexpr IDType kPortrait = MakeOSType("port");
constexpr IDType kRotation = MakeOSType("rota");
constexpr IDType kFileType = MakeOSType("frmt");
constexpr IDType kBaseName = MakeOSType("bsnm");
constexpr IDType kExtension = MakeOSType("exte");
constexpr IDType kPromptBaseName = MakeOSType("prom");
constexpr IDType kBaseNameView = MakeOSType("view");
constexpr IDType kUnusedControl = MakeOSType("ustn");

constexpr short kChoosePrintToFilePrompt = 23;

// 'rota' item 1 turns one way (2), item 2 the other (1).
short RotationOfItem(short item)
{
    return item == 1 ? 2 : 1;
}
// The inverse of RotationOfItem for 1 and 2. Any other stored value, such as 0, shows as item 2.
short ItemOfRotation(short rotation)
{
    return rotation == 2 ? 1 : 2;
}

// A choice that is neither of the two radios gives the fallback. Callers pass the value they
// already hold, so in that case storing changes nothing and comparing finds no difference.
SInt16 OrientationShown(const TView* panel, SInt16 fallback)
{
    const IDType choice = GetPanelClusterChoice(panel, kOrientation);
    if (choice == kLandscape)
        return 1;
    if (choice == kPortrait)
        return 2;
    return fallback;
}

// ---- CD-Write ----------------------------------------------------------------------

constexpr IDType kCDName = MakeOSType("text");
constexpr IDType kNewSubFolderMethod = MakeOSType("newm");
constexpr IDType kCanvas = MakeOSType("size");
constexpr IDType kSpeed = MakeOSType("spee");
constexpr IDType kMemory = MakeOSType("memo");

constexpr int kCanvasCount = 40;

} // namespace

// ---- Setup Printing ----------------------------------------------------------------

TPrintingPrefs::~TPrintingPrefs()
{
    // This body runs before the base class is destroyed, so the controls can still be read. Until
    // then the group holds the earlier switches, and code that reads it while the panel is open
    // does not see what has been ticked.
    tPrintingPrefs* prefs = getMyPrintingPrefs();
    for (const PrintingSwitch& s : kPrintingSwitches)
        prefs->*s.field = GetPanelSwitch(this, s.id, prefs->*s.field);
}

void TPrintingPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    // Taken before the panel can change the group. IsChanged and Revert measure against this copy
    // for as long as the panel lives.
    fCopy = *getMyPrintingPrefs();
    SetSettings(getMyPrintingPrefs());
}

void TPrintingPrefs::SetSettings(const tPrintingPrefs* prefs)
{
    if (!prefs)
        return;
    for (const PrintingSwitch& s : kPrintingSwitches)
        SetPanelCheckBox(this, s.id, On(prefs->*s.field));
    // Reads the 'aurm' box back instead of the record, so it has to come after the loop that sets
    // the box.
    EnablePanelControl(this, kDelete, GetPanelCheckBox(this, kRemove, false));
}

void TPrintingPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TPreferencesView::DoEvent(eventNumber, source, event);
    // Every event from 'aurm' leads here, whatever its number. Repeats do no harm, because the
    // outcome depends only on how the box stands.
    if (IsEventFrom(source, kRemove)) {
        // Deleting printed images is only possible together with removing
        // them from the thumbnail bar.
        const bool remove = GetPanelCheckBox(this, kRemove, false);
        // Disabling the box alone would not be enough: the destructor reads 'depr' without asking
        // whether it is enabled, so a tick left behind would be stored as a wish to delete.
        if (!remove)
            SetPanelCheckBox(this, kDelete, false);
        EnablePanelControl(this, kDelete, remove);
    }
}

void TPrintingPrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    // This list is not the switch table: 'chnk' and 'blck' have no field there, while 'grou' and
    // 'prpa' are in the table but are not switched here.
    for (IDType id : { kUnmark, kAutoSave, kOverwrite, kQuantity, kMediaType, kChunk, kBlock, kRemove, kEditableText,
                       kFileOverlay, kDelete })
        EnablePanelControl(this, id, enable);
}

bool TPrintingPrefs::IsChanged()
{
    for (const PrintingSwitch& s : kPrintingSwitches) {
        // A change to this box is still stored by the destructor; it just does not count as a
        // change of the panel.
        if (s.id == kPackageNumber)
            continue;
        // Both sides are reduced to on or off. A field holding 2 therefore equals a ticked box,
        // where comparing the raw numbers would report a change on an untouched panel.
        if (GetPanelCheckBox(this, s.id, On(fCopy.*s.field)) != On(fCopy.*s.field))
            return true;
    }
    return false;
}

void TPrintingPrefs::Revert()
{
    // Only the controls change here. The group receives the restored values when the destructor
    // reads the controls.
    SetSettings(&fCopy);
}

void TPrintingPrefs::SetFactorySettings()
{
    // The group is reset at once, ahead of the destructor. Since fCopy keeps the values from
    // opening, IsChanged can report the difference and Revert can show the old switches again.
    setMyPrintingPrefToFactoryDefaults(getMyPrintingPrefs());
    SetSettings(getMyPrintingPrefs());
}

// ---- Vorl-Processor ----------------------------------------------------------------

TPrintServerPrefs::~TPrintServerPrefs()
{
    // Only the five switches are stored here. The folders need no step of their own, because
    // ChooseSpoolerFolder and ShowSpoolerFolder write them into the group as they work.
    tPrintServerPrefs* prefs = getMyPrintServerPrefs();
    prefs->enableBackgroundPrinting = GetPanelSwitch(this, kBackground, prefs->enableBackgroundPrinting);
    prefs->autoLaunchSpoolerApp = GetPanelSwitch(this, kAutoLaunch, prefs->autoLaunchSpoolerApp);
    prefs->createLocalSpoolerFolder = GetPanelSwitch(this, kLocalFolder, prefs->createLocalSpoolerFolder);
    prefs->createLocalSpooler2Folder = GetPanelSwitch(this, kLocalFolder2, prefs->createLocalSpooler2Folder);
    prefs->writeXmlJobFiles = GetPanelSwitch(this, kXmlJobs, prefs->writeXmlJobFiles);
}

void TPrintServerPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    fCopy = *getMyPrintServerPrefs();
    SetSettings(getMyPrintServerPrefs());
    // Sends each folder button's event through DoEvent, which shows the folder for any event but
    // opens the chooser and saves the alias only for mButtonHit. Opening the panel therefore fills
    // the texts without asking the user anything. A button the panel lacks is skipped.
    for (const SpoolerFolder& which : kSpoolerFolders)
        if (TView* button = FindSubView(which.button))
            DoEvent(kShowFolderEvent, button, nullptr);
}

void TPrintServerPrefs::SetSettings(const tPrintServerPrefs* prefs)
{
    if (!prefs)
        return;
    SetPanelCheckBox(this, kBackground, On(prefs->enableBackgroundPrinting));
    SetPanelCheckBox(this, kAutoLaunch, On(prefs->autoLaunchSpoolerApp));
    SetPanelCheckBox(this, kLocalFolder, On(prefs->createLocalSpoolerFolder));
    SetPanelCheckBox(this, kLocalFolder2, On(prefs->createLocalSpooler2Folder));
    SetPanelCheckBox(this, kXmlJobs, On(prefs->writeXmlJobFiles));
}

void TPrintServerPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const IDType id = SourceID(source);
    for (int i = 0; i < 2; ++i) {
        const SpoolerFolder& which = kSpoolerFolders[i];
        if (id != which.button)
            continue;
        // The order matters. Choosing writes the new ids, showing looks those ids up and renews
        // the record's item form, and the alias is made from that item form last. Saving the alias
        // before showing would store the previous folder.
        if (eventNumber == mButtonHit)
            ChooseSpoolerFolder(i);
        ShowSpoolerFolder(i);
        if (eventNumber == mButtonHit) {
            // Whether or not a folder was chosen, the alias follows the
            // record, so that start-up finds the folder the panel shows.
            FSSpec item = ItemFormOf(getMyPrintServerPrefs()->*which.record);
            SaveFSSpecAsAliasHandle(&item, which.aliasID);
        }
    }
    TPreferencesView::DoEvent(eventNumber, source, event);
}

void TPrintServerPrefs::ChooseSpoolerFolder(int i)
{
    const SpoolerFolder& which = kSpoolerFolders[i];
    tPrintServerPrefs* prefs = getMyPrintServerPrefs();
    short vRefNum = 0;
    long dirID = 0;
    which.get(*prefs, vRefNum, dirID);
    // The ids go in as the present folder and come back as the chosen one. When the chooser
    // returns false nothing has been written yet, so the record keeps its folder.
    if (!myChooseFolder(vRefNum, dirID, true, kChooseSpoolerPrompt))
        return;
    // Has to happen before makeSubFolders below: that function takes no argument, so the chosen
    // folder can reach it only through the group.
    which.set(*prefs, vRefNum, dirID);
    CStr255_AC folderName;
    TemplatePascalStr<64> volumeName;
    getFolderName(vRefNum, dirID, folderName, volumeName);
    (prefs->*which.record).volName = CStr31_AC(volumeName.Data());
    which.makeSubFolders();
}

// Shows the folder and also keeps the record current: a folder that is found has its item form
// renewed, while one that is unset or missing leaves the record alone and changes only the texts.
void TPrintServerPrefs::ShowSpoolerFolder(int i)
{
    const SpoolerFolder& which = kSpoolerFolders[i];
    tPrintServerPrefs* prefs = getMyPrintServerPrefs();
    short vRefNum = 0;
    long dirID = 0;
    which.get(*prefs, vRefNum, dirID);
    tmyFSSpec& record = prefs->*which.record;
    // A volume of -9999 is a folder never chosen, as is a directory id of
    // -9999.
    const bool unset = dirID == kUnsetID || vRefNum == kUnsetID;
    CStr255_AC folderText(unset ? "No directory selected" : "[Can not find directory]");
    // A folder that cannot be found shows the volume name the record keeps:
    // that name finds the folder again once its volume is back.
    CStr255_AC volumeText(record.volName.Data());

    FSSpec found { static_cast<SInt16>(kUnsetID), kUnsetID, { 0 } };
    const CStr63_AC invalid("Not a Valid Folder");
    std::memcpy(found.name, invalid.Data(), sizeof found.name);
    // Testing unset first keeps -9999 from being looked up. For example, directory 812 on a volume
    // that is gone is set but fails the lookup, so the panel shows "[Can not find directory]"
    // beside the remembered volume name; directory -9999 shows "No directory selected" without any
    // lookup.
    if (!unset && GetFolderFSSpec(vRefNum, dirID, &found) == noErr) {
        CStr255_AC folderName;
        TemplatePascalStr<64> volumeName;
        getFolderName(vRefNum, dirID, folderName, volumeName);
        SetItemForm(record, found);
        volumeText = CStr255_AC(volumeName.Data());
        // A volume's root is named as its volume.
        folderText = folderName.Bytes() == volumeName.Bytes() ? CStr255_AC("<Root>") : folderName;
    }
    SetPanelText(this, which.folderText, folderText);
    SetPanelText(this, which.volumeText, volumeText);
}

void TPrintServerPrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    for (IDType id : { kBackground, kAutoStartQueue, kAutoLaunch, kLocalFolder, kChooseSpooler, kDeleteJobFiles })
        EnablePanelControl(this, id, enable);
}

bool TPrintServerPrefs::IsChanged()
{
    // Compares as on or off, so a stored 5 and a ticked box count as the same.
    const auto differs = [this](IDType id, SInt16 value) {
        return GetPanelCheckBox(this, id, On(value)) != On(value);
    };
    return differs(kBackground, fCopy.enableBackgroundPrinting) || differs(kAutoLaunch, fCopy.autoLaunchSpoolerApp)
        || differs(kLocalFolder, fCopy.createLocalSpoolerFolder);
}

void TPrintServerPrefs::Revert()
{
    SetSettings(&fCopy);
}

void TPrintServerPrefs::SetFactorySettings()
{
    // The reset has to come before the texts are renewed, because ShowSpoolerFolder reads the ids
    // from the group and takes only an index.
    setMyPrintServerPrefToFactoryDefaults(getMyPrintServerPrefs());
    SetSettings(getMyPrintServerPrefs());
    // The folders are no longer set: their texts say so.
    for (int i = 0; i < 2; ++i)
        if (FindSubView(kSpoolerFolders[i].button))
            ShowSpoolerFolder(i);
}

// ---- Print To File -----------------------------------------------------------------

TPrintToFilePrefs::~TPrintToFilePrefs()
{
    tPrintToFilePrefs* prefs = getMyPrintToFilePrefs();
    prefs->folder.firstFlag = GetPanelSwitch(this, kCreateFolder, prefs->folder.firstFlag);
    prefs->forceOrientation = GetPanelSwitch(this, kForceOrientation, prefs->forceOrientation);
    prefs->nameType = GetPanelPopupItem(this, kNameType, prefs->nameType);
    prefs->orientation = OrientationShown(this, prefs->orientation);
    // Unlike its neighbours, this read passes a plain 1 and not the stored value. The test keeps a
    // panel without 'rota' out, where RotationOfItem(1), which is 2, could otherwise replace the
    // stored rotation.
    if (PanelHasControl(this, kRotation))
        prefs->rotation = RotationOfItem(GetPanelPopupItem(this, kRotation, 1));
    prefs->saveFileType = GetPanelPopupItem(this, kFileType, prefs->saveFileType);
    CStr255_AC text;
    // Both names share one buffer, and each is taken over only when its own read succeeds. Without
    // the second test a missing 'exte' could store the base name as the extension.
    if (GetPanelText(this, kBaseName, text))
        prefs->baseName = Cut31(text);
    if (GetPanelText(this, kExtension, text))
        prefs->extension = Cut31(text);
    prefs->doPromptForBaseName = GetPanelSwitch(this, kPromptBaseName, prefs->doPromptForBaseName);
}

void TPrintToFilePrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    tPrintToFilePrefs* prefs = getMyPrintToFilePrefs();
    // Copied before UpdateFolderString runs, since that call can rewrite the group's folder and
    // its volume name.
    fCopy = *prefs;
    SetSettings(prefs);
    // No 'nmtp' event has arrived yet, so the first state is set here; DoEvent takes over once the
    // item changes.
    ShowPanelControl(this, kBaseNameView, prefs->nameType == 1);
    // A local copy is passed because UpdateFolderString writes to the group's folder while it
    // still reads its argument; the copy keeps the two apart. The false leaves the stored alias
    // untouched, as nothing new was chosen.
    tFolderFSSpec folder = prefs->folder;
    UpdateFolderString(kChooseFolder, &folder, false);
}

void TPrintToFilePrefs::SetSettings(const tPrintToFilePrefs* prefs)
{
    if (!prefs)
        return;
    SetPanelCheckBox(this, kCreateFolder, On(prefs->folder.firstFlag));
    SetPanelCheckBox(this, kForceOrientation, On(prefs->forceOrientation));
    SetPanelCheckBox(this, kPromptBaseName, On(prefs->doPromptForBaseName));

    const tPrintToFilePrefs* group = getMyPrintToFilePrefs();
    SetPanelPopupItem(this, kNameType, group->nameType);
    // Anything but 1 shows as portrait. An orientation of 0 thus turns 'port' on, which
    // OrientationShown reads back as 2.
    ChoosePanelRadio(this, group->orientation == 1 ? kLandscape : kPortrait);
    SetPanelPopupItem(this, kRotation, ItemOfRotation(group->rotation));
    SetPanelPopupItem(this, kFileType, group->saveFileType);
    SetPanelText(this, kBaseName, CStr255_AC(group->baseName.Data()));
    SetPanelText(this, kExtension, CStr255_AC(group->extension.Data()));
}

void TPrintToFilePrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit) {
        const tFolderFSSpec& current = getMyPrintToFilePrefs()->folder;
        short vRefNum = current.vRefNum;
        // The record names the folder by parent id and name, but the chooser wants the folder's
        // own directory id, so it is looked up here. A parID of -9999 has nothing to look up and
        // is passed on as it is.
        long dirID = current.parID == kUnsetID ? kUnsetID : GetFolderDirID(ItemFormOf(current));
        if (myChooseFolder(vRefNum, dirID, true, kChoosePrintToFilePrompt)) {
            // The new record is built apart from the group. `current` refers to the group itself
            // and is still the old folder here; the change comes only in UpdateFolderString, and
            // not at all if no record could be made.
            tFolderFSSpec folder;
            if (ChosenFolderRecord(vRefNum, dirID, current, folder))
                UpdateFolderString(SourceID(source), &folder, true);
        }
    }
    // Replaces whatever stands in 'exte', even an extension typed by hand. The record follows when
    // the panel is destroyed.
    if (IsEventFrom(source, kFileType))
        SetPanelText(this, kExtension, getExtensionFromFileType(GetPanelPopupItem(this, kFileType, 0)));
    if (IsEventFrom(source, kNameType))
        ShowPanelControl(this, kBaseNameView, GetPanelPopupItem(this, kNameType, 0) == 1);
    TPreferencesView::DoEvent(eventNumber, source, event);
}

void TPrintToFilePrefs::UpdateFolderString(IDType, tFolderFSSpec* folder, bool saveAlias)
{
    if (!folder)
        return;
    CStr255_AC folderText(folder->parID == kUnsetID ? "No directory selected" : "[Can not find directory]");
    tFolderFSSpec& group = getMyPrintToFilePrefs()->folder;
    // The folder is looked up before it is assigned, so one that has vanished cannot displace a
    // group folder that still exists.
    if (folder->parID != kUnsetID && GetFolderDirID(ItemFormOf(*folder)) != kUnsetID) {
        group = *folder;
        // The alias is made after the assignment, from the group, and so points to the folder just
        // taken over.
        if (saveAlias) {
            FSSpec item = ItemFormOf(group);
            SaveFSSpecAsAliasHandle(&item, kPrintToFileAliasID);
        }
    }

    // The group's folder as the catalogue names it now. A folder that
    // cannot be found keeps the volume name the group remembers: that name
    // finds it again once its volume is back.
    CStr255_AC volumeText(group.volName.Data());
    // Looked up afresh, because the group may now hold the new folder or still the old one.
    const long dirID = group.parID == kUnsetID ? kUnsetID : GetFolderDirID(ItemFormOf(group));
    if (dirID != kUnsetID) {
        CStr255_AC folderName;
        TemplatePascalStr<64> volumeName;
        getFolderName(group.vRefNum, dirID, folderName, volumeName);
        // Renews the remembered name while the volume is at hand, so a volume renamed since is
        // remembered under its current name.
        group.volName = CStr31_AC(volumeName.Data());
        volumeText = CStr255_AC(volumeName.Data());
        // The folder's name appears only when the folder asked for is the group's own. If the
        // group's folder is directory 812 and the one asked for cannot be found, its lookup gives
        // -9999, not 812: the text stays "[Can not find directory]" while the volume shown is the
        // group's.
        if (folder->parID != kUnsetID && GetFolderDirID(ItemFormOf(*folder)) == dirID)
            folderText = folderName;
    }
    SetPanelText(this, kFolderText, folderText);
    SetPanelText(this, kVolumeText, volumeText);
}

void TPrintToFilePrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    for (IDType id : { kChooseFolder, kCreateFolder, kFileType, kBaseName, kUnusedControl, kExtension,
                       kForceOrientation, kPortrait, kLandscape, kRotation, kNameType, kPromptBaseName })
        EnablePanelControl(this, id, enable);
}

bool TPrintToFilePrefs::IsChanged()
{
    const tPrintToFilePrefs& c = fCopy;
    // Each flag of the copy is brought to 0 or 1 before the comparison, so a flag stored as 5 does
    // not differ from a ticked box.
    if (GetPanelSwitch(this, kCreateFolder, c.folder.firstFlag) != (c.folder.firstFlag != 0 ? 1 : 0)
        || GetPanelSwitch(this, kForceOrientation, c.forceOrientation) != (c.forceOrientation != 0 ? 1 : 0)
        || GetPanelSwitch(this, kPromptBaseName, c.doPromptForBaseName) != (c.doPromptForBaseName != 0 ? 1 : 0))
        return true;
    // The rotation is turned back into the record's form before it is compared: item 1 becomes 2
    // and equals a stored 2, although the numbers on the panel and in the record differ.
    if (GetPanelPopupItem(this, kNameType, c.nameType) != c.nameType
        || OrientationShown(this, c.orientation) != c.orientation
        || (PanelHasControl(this, kRotation) && RotationOfItem(GetPanelPopupItem(this, kRotation, 1)) != c.rotation)
        || GetPanelPopupItem(this, kFileType, c.saveFileType) != c.saveFileType)
        return true;
    // The names compare exactly: another letter case is a change.
    CStr255_AC text;
    // A text that cannot be read counts as unchanged. The text is compared uncut, so a 32nd
    // character added to a 31-character name is a change even though Cut31 drops it on storing.
    if (GetPanelText(this, kBaseName, text) && !(text == CStr255_AC(c.baseName.Data())))
        return true;
    if (GetPanelText(this, kExtension, text) && !(text == CStr255_AC(c.extension.Data())))
        return true;
    return false;
}

void TPrintToFilePrefs::Revert()
{
    SetSettings(&fCopy);
}

void TPrintToFilePrefs::SetFactorySettings()
{
    setMyPrintToFilePrefToFactoryDefaults(getMyPrintToFilePrefs());
    SetSettings(getMyPrintToFilePrefs());
}

// ---- CD-Write ----------------------------------------------------------------------

TCDWritePreferences::~TCDWritePreferences()
{
    tCDWritePrefs* prefs = getMyCDWritePrefs();
    CStr255_AC name;
    // The canvas settings need no step here: the settings window is given a pointer into the
    // group's items and so works on the group directly.
    if (GetPanelText(this, kCDName, name))
        prefs->cdVolumeName = Cut31(name);
    prefs->useNewCDWriteSubFolderMethod = GetPanelSwitch(this, kNewSubFolderMethod, prefs->useNewCDWriteSubFolderMethod);
}

void TCDWritePreferences::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    fCopy = *getMyCDWritePrefs();
    SetSettings(getMyCDWritePrefs());
    // The menu is filled from the canvases and not from the settings, so it is set up once here
    // and stays out of SetSettings; Revert and SetFactorySettings therefore leave the chosen
    // canvas alone.
    SetupCanvasMenu();
}

void TCDWritePreferences::SetSettings(const tCDWritePrefs* prefs)
{
    if (!prefs)
        return;
    SetPanelText(this, kCDName, CStr255_AC(prefs->cdVolumeName.Data()));
    SetPanelCheckBox(this, kNewSubFolderMethod, On(prefs->useNewCDWriteSubFolderMethod));
}

void TCDWritePreferences::SetupCanvasMenu()
{
    FillCanvasPopup(dynamic_cast<TPopup*>(FindSubView(kCanvas)), kCDWritePrinterType);
}

void TCDWritePreferences::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit) {
        const short item = GetPanelPopupItem(this, kCanvas, 0);
        // The item number indexes the settings directly, so items 1 to 40 reach entries 1 to 40
        // and entry 0 is not reached from here. The upper bound keeps the pointer within the 41
        // entries, and an item of 0 opens no window.
        if (item >= 1 && item <= kCanvasCount)
            goToSaveFilePrefSettingsWindow(&getMyCDWritePrefs()->items[item], kCDWritePrinterType);
    }
    TPreferencesView::DoEvent(eventNumber, source, event);
}

void TCDWritePreferences::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    EnablePanelControl(this, kSpeed, enable);
    EnablePanelControl(this, kMemory, enable);
}

bool TCDWritePreferences::IsChanged()
{
    // A constant, so a new name or a changed 'newm' is not reported here, yet the destructor
    // stores both.
    return false;
}

void TCDWritePreferences::Revert()
{
    SetSettings(&fCopy);
}

void TCDWritePreferences::SetFactorySettings()
{
    // Resets the canvas settings too. They have no controls on this panel, so Revert, which only
    // fills controls, does not bring them back.
    setMyCDWritePrefToFactoryDefaults(getMyCDWritePrefs());
    SetSettings(getMyCDWritePrefs());
}

void RegisterPrintingPanelClasses()
{
    // Each string is a key of its own beside the C++ class: renaming a class does not change the
    // name it is registered under.
    RegisterViewClass<TPrintingPrefs>("TPrintingPrefs");
    RegisterViewClass<TPrintServerPrefs>("TPrintServerPrefs");
    RegisterViewClass<TPrintToFilePrefs>("TPrintToFilePrefs");
    RegisterViewClass<TCDWritePreferences>("TCDWritePreferences");
}
