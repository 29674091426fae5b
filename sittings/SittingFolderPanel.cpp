/*
 * Shows and edits two folder settings and two switches in a preferences panel. Each folder is
 * described by a constant row, so one set of helpers serves both. A chosen folder goes into the
 * shared settings at once; ShowFolder then resolves it, refreshes the texts and rebuilds its
 * FSSpec, from which ChooseFolder saves the alias. The switch positions stay in the controls until
 * the destructor copies them back, while fCopy keeps the opening values for IsChanged.
 */
#include "sittings/SittingFolderPanel.h"

#include "prefs/PanelControls.h"
#include "printers/canvases/PrinterTypes.h"

#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"

#include <cstring>

namespace {

constexpr IDType kChooseMain = MakeOSType("daim");
constexpr IDType kMainName = MakeOSType("dfol");
constexpr IDType kMainVolume = MakeOSType("dvol");
constexpr IDType kChooseSpecial = MakeOSType("spim");
constexpr IDType kSpecialName = MakeOSType("sfol");
constexpr IDType kSpecialVolume = MakeOSType("svol");
constexpr IDType kCreateMain = MakeOSType("crmf");
constexpr IDType kCreateSpecial = MakeOSType("crsf");

// Directory id that marks a folder as not chosen; ShowFolder makes no lookup for it.
constexpr SInt32 kUnsetFolder = -9999;
constexpr short kSpecialFolderPrompt = 10;
constexpr short kMainFolderPrompt = 11;

// One of the two folders of the group. The record is packed: its folder ids
// are read and written through the named fields, never through pointers.
struct FolderFields {
    // Decides which id fields and which FSSpec of the settings the accessors below use.
    bool special;
    IDType nameText;
    IDType volumeText;
    short aliasID;
    short prompt;
};
constexpr FolderFields kSpecialFolder { true, kSpecialName, kSpecialVolume, kSpecialImagesAliasID,
                                        kSpecialFolderPrompt };
constexpr FolderFields kMainFolder { false, kMainName, kMainVolume, kMainImagesAliasID, kMainFolderPrompt };

SInt16 VolumeOf(const tSittingDirectoryStruct& prefs, const FolderFields& folder)
{
    return folder.special ? prefs.specialVRefNum : prefs.mainVRefNum;
}

SInt32 DirectoryOf(const tSittingDirectoryStruct& prefs, const FolderFields& folder)
{
    return folder.special ? prefs.specialDirID : prefs.mainDirID;
}

void SetFolder(tSittingDirectoryStruct& prefs, const FolderFields& folder, SInt16 vRefNum, SInt32 dirID)
{
    if (folder.special) {
        prefs.specialVRefNum = vRefNum;
        prefs.specialDirID = dirID;
    } else {
        prefs.mainVRefNum = vRefNum;
        prefs.mainDirID = dirID;
    }
}

tmyFSSpec& FolderFSSpecOf(tSittingDirectoryStruct& prefs, const FolderFields& folder)
{
    return folder.special ? prefs.specialImagesFolder : prefs.mainImagesFolder;
}

// Besides filling the two texts, this writes to the settings: a folder that is found gets its
// FSSpec rebuilt from the ids. One that is unset or not found keeps its stored FSSpec.
void ShowFolder(TView* panel, tSittingDirectoryStruct& prefs, const FolderFields& folder)
{
    const SInt16 vRefNum = VolumeOf(prefs, folder);
    const SInt32 dirID = DirectoryOf(prefs, folder);
    tmyFSSpec& folderSpec = FolderFSSpecOf(prefs, folder);
    CStr255_AC name = CStr255_AC("No directory selected");
    if (dirID != kUnsetFolder)
        name = CStr255_AC("[Can not find directory]");
    // Starts from the stored volume name, so a folder that cannot be found still shows the volume
    // it was last chosen on.
    TemplatePascalStr<64> volume(folderSpec.volName);
    FSSpec found {};
    if (dirID != kUnsetFolder && GetFolderFSSpec(vRefNum, dirID, &found) == noErr) {
        getFolderName(vRefNum, dirID, name, volume);
        folderSpec.vRefNum = found.vRefNum;
        folderSpec.parID = found.parID;
        folderSpec.name = CStr63_AC(found.name);
    }
    // The top of a volume bears the volume's own name: "Disk" on volume "Disk" is shown as
    // "<Root>".
    if (name == volume)
        name = CStr255_AC("<Root>");
    SetPanelText(panel, folder.nameText, name);
    SetPanelText(panel, folder.volumeText, CStr255_AC(volume));
}

void ShowSwitches(TView* panel, const tSittingDirectoryStruct& prefs)
{
    SetPanelCheckBox(panel, kCreateMain, prefs.createMainFolder != 0);
    SetPanelCheckBox(panel, kCreateSpecial, prefs.createSpecialFolder != 0);
}

} // namespace

TSittingPreferences::~TSittingPreferences()
{
    // The controls are read here because the base class part of the view still exists while this
    // body runs.
    tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    prefs->createMainFolder = GetPanelSwitch(this, kCreateMain, prefs->createMainFolder);
    prefs->createSpecialFolder = GetPanelSwitch(this, kCreateSpecial, prefs->createSpecialFolder);
}

void TSittingPreferences::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    // Taken before the operator can change a switch, so IsChanged compares with the values at
    // opening.
    fCopy = *getMySittingDirectoryPrefs();
    SetFolderSettings();
    ShowSwitches(this, *getMySittingDirectoryPrefs());
}

void TSittingPreferences::SetFolderSettings()
{
    tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    ShowFolder(this, *prefs, kSpecialFolder);
    ShowFolder(this, *prefs, kMainFolder);
}

void TSittingPreferences::ChooseFolder(bool special)
{
    const FolderFields& folder = special ? kSpecialFolder : kMainFolder;
    tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    // The dialog returns its answer in these two locals, which also carry the present folder in.
    // The settings are written only after a confirmed choice.
    short vRefNum = VolumeOf(*prefs, folder);
    long dirID = DirectoryOf(*prefs, folder);
    const bool chosen = myChooseFolder(vRefNum, dirID, true, folder.prompt);
    if (chosen)
        SetFolder(*prefs, folder, vRefNum, static_cast<SInt32>(dirID));
    // Must run after SetFolder and before the FSSpec is read below, since ShowFolder is what fills
    // in its volume, parent id and name for the new folder.
    SetFolderSettings();
    if (!chosen)
        return;
    tmyFSSpec& folderSpec = FolderFSSpecOf(*prefs, folder);
    CStr255_AC name;
    TemplatePascalStr<64> volume;
    getFolderName(vRefNum, dirID, name, volume);
    // ShowFolder does not store the volume name, so it is kept here for the time when the folder
    // cannot be found.
    folderSpec.volName = CStr31_AC(volume);
    FSSpec item { folderSpec.vRefNum, folderSpec.parID, { 0 } };
    // Copies the length byte together with the characters, hence the one extra byte.
    std::memcpy(item.name, folderSpec.name.Data(), folderSpec.name.Length() + 1u);
    SaveFSSpecAsAliasHandle(&item, folder.aliasID);
}

void TSittingPreferences::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit && IsEventFrom(source, kChooseSpecial))
        ChooseFolder(true);
    else if (eventNumber == mButtonHit && IsEventFrom(source, kChooseMain))
        ChooseFolder(false);
    // The base class gets the event in every case, also after a folder button was handled.
    TPreferencesView::DoEvent(eventNumber, source, event);
}

bool TSittingPreferences::IsChanged()
{
    // Only the switches count as changes; a newly chosen folder is already in the settings and is
    // not compared.
    return GetPanelCheckBox(this, kCreateMain, fCopy.createMainFolder != 0) != (fCopy.createMainFolder != 0)
        || GetPanelCheckBox(this, kCreateSpecial, fCopy.createSpecialFolder != 0) != (fCopy.createSpecialFolder != 0);
}

void TSittingPreferences::Revert()
{
    // The switches have not been written back yet, so showing the stored values discards what the
    // operator clicked.
    ShowSwitches(this, *getMySittingDirectoryPrefs());
}

void TSittingPreferences::SetFactorySettings()
{
    setMySittingDirectoryPrefToFactoryDefaults(getMySittingDirectoryPrefs());
    // Without this redraw the destructor would read the old switch positions and write them over
    // the defaults.
    ShowSwitches(this, *getMySittingDirectoryPrefs());
}

void TSittingPreferences::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    for (IDType id : { kCreateMain, kCreateSpecial, kChooseSpecial, kChooseMain })
        EnablePanelControl(this, id, enable);
}

void RegisterSittingFolderPanelClasses()
{
    RegisterViewClass<TSittingPreferences>("TSittingPreferences");
}
