/*
 * Shows and edits the settings of the print log. The location and the switch live in the controls
 * while the panel is open and are copied into the shared record by the destructor, whereas a
 * chosen folder goes into that record at once. The displayed file name is worked out from the
 * location control, so it follows text that is not stored yet. Choosing a folder runs from the
 * button event through ChooseLogFolder to UpdateFolderString, which also serves the first display.
 */
#include "orders/TLogFilePrefs.h"

#include "prefs/PanelControls.h"

#include "foundation/Fields.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "printers/canvases/PrinterTypes.h"

#include "framework/Events.h"
#include "framework/ViewResources.h"

#include <cstring>

namespace {

constexpr IDType kLocationName = MakeOSType("lcnm");
constexpr IDType kEnableLog = MakeOSType("enlo");
constexpr IDType kFileName = MakeOSType("name");
constexpr IDType kFolderText = MakeOSType("fldr");
constexpr IDType kVolumeText = MakeOSType("volu");
constexpr IDType kChooseFolder = MakeOSType("chng");
constexpr IDType kDefaultButton = MakeOSType("defa");

constexpr short kChooseLogFolderPrompt = 40;
constexpr SInt32 kUnsetID = -9999;

// A folder never chosen: the unset id, or the factory record's zeros.
bool IsUnsetFolder(const tFolderFSSpec& folder)
{
    // Either mark is enough: a parID of -9999 is unset whatever the name says, while a parID of 0
    // with a name such as "Logs" still counts as a folder.
    return folder.parID == kUnsetID || (folder.parID == 0 && folder.name.IsEmpty());
}

} // namespace

TLogFilePrefs::~TLogFilePrefs()
{
    tLogFilePrefs* prefs = getMyLogFilePrefs();
    CStr255_AC location;
    // The stored location is replaced only when the control could be read; otherwise it stays as
    // it was.
    if (GetPanelText(this, kLocationName, location))
        prefs->locationName = CStr31_AC(location.Data());
    prefs->enableLogFileCreation = GetPanelSwitch(this, kEnableLog, prefs->enableLogFileCreation);
}

void TLogFilePrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    fCopy = *getMyLogFilePrefs();
    SetSettings(*getMyLogFilePrefs());
    // A copy is passed because UpdateFolderString assigns its argument to the very group this
    // comes from. No alias is saved, since showing the panel chooses nothing new.
    tFolderFSSpec folder = getMyLogFilePrefs()->saveLogFileFolder;
    UpdateFolderString(kChooseFolder, &folder, false);
}

void TLogFilePrefs::SetSettings(const tLogFilePrefs& prefs)
{
    SetPanelText(this, kLocationName, CStr255_AC(prefs.locationName.Data()));
    SetPanelCheckBox(this, kEnableLog, prefs.enableLogFileCreation != 0);
    // Has to follow the location text above, because the file name is derived from what that
    // control holds.
    ShowFileName();
}

void TLogFilePrefs::ShowFileName()
{
    CStr255_AC location;
    GetPanelText(this, kLocationName, location);
    SetPanelText(this, kFileName, getPrintLogFileName(CStr31_AC(location.Data())));
}

void TLogFilePrefs::SetFactorySettings()
{
    // The folder texts stay as they are.
    setMyLogFilePrefToFactoryDefaults(getMyLogFilePrefs());
    SetSettings(*getMyLogFilePrefs());
}

void TLogFilePrefs::Revert()
{
    // The stored record still has the old location and switch, as edits to them wait in the
    // controls until destruction. The folder texts are not touched.
    SetSettings(*getMyLogFilePrefs());
}

bool TLogFilePrefs::IsChanged()
{
    return true;
}

void TLogFilePrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    for (IDType id : { kChooseFolder, kDefaultButton, kLocationName })
        EnablePanelControl(this, id, enable);
}

void TLogFilePrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit) {
        auto* view = dynamic_cast<TView*>(source);
        ChooseLogFolder(view ? view->GetIdentifier() : kChooseFolder);
    } else if ((eventNumber == mFloatTextResigned || eventNumber == mEditTextHit) && IsEventFrom(source, kLocationName)) {
        // The file name follows the location as it is typed.
        ShowFileName();
    }
    TPreferencesView::DoEvent(eventNumber, source, event);
}

void TLogFilePrefs::ChooseLogFolder(IDType button)
{
    const tFolderFSSpec& current = getMyLogFilePrefs()->saveLogFileFolder;
    // The dialog opens at the current log folder, when there is one.
    FSSpec chosen = ItemFormOf(current);
    short vRefNum = current.vRefNum;
    // An unset folder has no directory to look up, so the dialog gets the unset id instead.
    long dirID = IsUnsetFolder(current) ? kUnsetID : GetFolderDirID(chosen);
    if (!myChooseFolder(chosen, vRefNum, dirID, true, kChooseLogFolderPrompt))
        return;

    tFolderFSSpec folder;
    if (ChosenFolderRecord(vRefNum, dirID, current, folder))
        UpdateFolderString(button, &folder, true);
}

void TLogFilePrefs::UpdateFolderString(IDType, tFolderFSSpec* folder, bool saveAlias)
{
    if (!folder)
        return;
    const bool unset = IsUnsetFolder(*folder);
    // The text is settled in steps. An unset folder keeps the first wording; a set one starts as
    // not found, then takes its stored name, or "<Root>" when that name equals the volume's. The
    // catalogue may still replace the stored name below.
    CStr255_AC folderText(unset ? "No directory selected" : "[Can not find directory]");
    if (!unset && !folder->name.IsEmpty())
        folderText = folder->name == folder->volName ? CStr255_AC("<Root>") : CStr255_AC(folder->name.Data());
    // Comes before the assignment to the group, so that a change made to the record through this
    // pointer is stored with it.
    if (saveAlias)
        SaveFSSpecAsAliasHandle(folder);
    tFolderFSSpec& group = getMyLogFilePrefs()->saveLogFileFolder;
    group = *folder;

    // The folder's name in the catalogue as it is now, and its volume's.
    // A folder that cannot be found keeps the text above, and the group keeps
    // the volume name it remembers: that name finds the folder again once
    // the volume is back.
    CStr255_AC volumeText(group.volName.Data());
    const long dirID = unset ? kUnsetID : GetFolderDirID(ItemFormOf(group));
    if (dirID != kUnsetID) {
        CStr255_AC catalogueName;
        TemplatePascalStr<64> volumeName;
        getFolderName(group.vRefNum, dirID, catalogueName, volumeName);
        // A folder renamed since it was chosen appears under its present name, but "<Root>" is
        // kept.
        if (!catalogueName.IsEmpty() && !(folderText == "<Root>"))
            folderText = catalogueName;
        volumeText = CStr255_AC(volumeName.Data());
        group.volName = CStr31_AC(volumeName.Data());
    }
    SetPanelText(this, kFolderText, folderText);
    SetPanelText(this, kVolumeText, volumeText);
}

void RegisterLogFilePrefsPanelClass()
{
    RegisterViewClass<TLogFilePrefs>("TLogFilePrefs");
}
