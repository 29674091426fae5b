/*
 * Runs two preference panels that let the operator pick folders, with the shared work in the
 * helpers below. A button press goes from DoEvent to ChangeFolderOnButton, which copies the folder
 * out of the preference group, runs the dialog, writes the choice back and shows it. The button's
 * identifier ties everything together: it selects the record in the group and the digit of the
 * three texts. The panels work directly on the global groups, so a chosen folder takes effect at
 * once, while the two switches are stored only when their panel is destroyed.
 */
#include "sittings/OutputMediaPanels.h"

#include "prefs/PanelControls.h"

#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"

#include "base/MacMemory.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"

namespace {

constexpr IDType kChoose1 = MakeOSType("chg1");
constexpr IDType kChoose2 = MakeOSType("chg2");
constexpr IDType kDebugMethod = MakeOSType("debg");
constexpr IDType kFlashCardWriter = MakeOSType("usef");
constexpr SInt32 kUnsetID = -9999;

// The digit of button 'chg1' or 'chg2' (0 for any other id).
char DigitOf(IDType button)
{
    return button == kChoose1 ? '1' : button == kChoose2 ? '2' : 0;
}

// The array type accepts only a three-letter literal with its closing zero; the digit makes the
// fourth letter, so "fol" and '2' give 'fol2'.
IDType TextID(const char (&prefix)[4], char digit)
{
    const char id[5] = { prefix[0], prefix[1], prefix[2], digit, 0 };
    return MakeOSType(id);
}

// A folder never chosen: the unset id, or the zeros of a record never set.
bool IsUnsetFolder(const tFolderFSSpec& folder)
{
    // A zero parID counts as unset only together with an empty name; a record with a name still
    // goes through the lookup.
    return folder.parID == kUnsetID || (folder.parID == 0 && folder.name.IsEmpty());
}

// Shows the folder of button 'chg1' or 'chg2' in 'fol', 'vol' and 'srv'
// with the button's digit.
void ShowFolder(TView* panel, IDType button, tFolderFSSpec* folder, bool saveAlias)
{
    const char digit = DigitOf(button);
    if (!folder || !digit)
        return;
    // Decides the text for a missing folder beforehand: one never chosen reads differently from
    // one that was chosen but is not found now.
    const bool unset = IsUnsetFolder(*folder);
    CStr255_AC folderText(unset ? "No directory selected" : "[Can not find directory]");
    CStr255_AC volumeText(folder->volName.Data());
    CStr255_AC serverText;

    const long dirID = unset ? kUnsetID : GetFolderDirID(ItemFormOf(*folder));
    // An unset folder also gets here, because its lookup was skipped; if an alias is stored under
    // its id, the remembered names replace the default texts.
    if (dirID == kUnsetID) {
        // Not found: what its alias remembers (a folder on a server or a
        // volume that is not mounted).
        if (AliasHandle alias = ReadAliasHandle(folder->aliasID)) {
            // These are Pascal strings with the length in byte 0, so zeroing makes them empty and
            // the tests below on byte 0 ask whether a name was filled in.
            Str63 server = { 0 };
            Str63 volume = { 0 };
            Str63 target = { 0 };
            getAliasInfo(alias, server, volume, target);
            // The names are already copied into the local strings, so the handle can be freed
            // before they are used.
            DisposeHandle(alias);
            if (target[0] > 0)
                folderText = CStr255_AC(target);
            if (volume[0] > 0)
                volumeText = CStr255_AC(volume);
            serverText = CStr255_AC(server);
        }
    } else {
        folderText = CStr255_AC(folder->name.Data());
        // Saving comes before the server lookup, which goes through the same alias id; the other
        // way round, the server text would come from the previously stored alias.
        if (saveAlias)
            SaveFSSpecAsAliasHandle(folder);
        Str63 server = { 0 };
        if (getServerNameFromAliasHandleID(folder->aliasID, server) == noErr)
            serverText = CStr255_AC(server);
    }
    SetPanelText(panel, TextID("fol", digit), folderText);
    SetPanelText(panel, TextID("vol", digit), volumeText);
    SetPanelText(panel, TextID("srv", digit), serverText);
}

// Asks for a new place of `current` ("Please Select " and its label). True,
// with the folder's record in `chosen`, when a folder was chosen and can be
// read.
bool ChooseFolderFor(const tFolderFSSpec& current, tFolderFSSpec& chosen)
{
    // Both variables start as the present folder and are used after the dialog as the chosen one,
    // so `current` itself stays unchanged for its label and ids.
    short vRefNum = current.vRefNum;
    long dirID = IsUnsetFolder(current) ? kUnsetID : GetFolderDirID(ItemFormOf(current));
    const CStr255_AC prompt = CStr255_AC("Please Select ") + current.defaultName;
    if (!myChooseFFFolder(vRefNum, dirID, true, prompt))
        return false;
    return ChosenFolderRecord(vRefNum, dirID, current, chosen);
}

// The result points into the caller's records, so writing through it changes the group itself; an
// id other than the two buttons gives null.
tFolderFSSpec* FolderOf(tFolderFSSpec& first, tFolderFSSpec& second, IDType id)
{
    return id == kChoose1 ? &first : id == kChoose2 ? &second : nullptr;
}

IDType SourceID(TEventHandler* source)
{
    // A source that is null or not a view fails the cast and gets kNoIdentifier, which matches
    // neither button.
    auto* view = dynamic_cast<TView*>(source);
    return view ? view->GetIdentifier() : kNoIdentifier;
}

// A click on a folder's button: the operator chooses the folder, which the
// panel keeps and shows (with its alias saved).
template <class Panel>
void ChangeFolderOnButton(Panel& panel, EventNumber eventNumber, TEventHandler* source)
{
    const IDType id = SourceID(source);
    if (eventNumber != mButtonHit || !DigitOf(id))
        return;
    // Works on copies, so a cancelled dialog or an unreadable folder leaves both the group and the
    // texts as they were.
    tFolderFSSpec current;
    panel.GetMyDirectory(id, &current);
    tFolderFSSpec chosen;
    if (ChooseFolderFor(current, chosen)) {
        panel.SetMyFSSpecPtr(id, &chosen);
        panel.UpdateFolderString(id, &chosen, true);
    }
}

} // namespace

// ---- CD-Burn -------------------------------------------------------------------------

void TCDBurnPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    tCDBurnPrefs* prefs = getMyCDBurnPrefs();
    // The group's own records are validated first; the copies taken below for display then carry
    // the result.
    validateIfAliasHandle(&prefs->customerCDFolder);
    validateIfAliasHandle(&prefs->CDBurnFolder);
    fCopy = *prefs;
    tFolderFSSpec first = prefs->customerCDFolder;
    tFolderFSSpec second = prefs->CDBurnFolder;
    // Opening the panel passes false, so showing a folder does not store its alias again.
    UpdateFolderString(kChoose1, &first, false);
    UpdateFolderString(kChoose2, &second, false);
}

void TCDBurnPrefs::GetMyDirectory(IDType id, tFolderFSSpec* folder) const
{
    tCDBurnPrefs* prefs = getMyCDBurnPrefs();
    if (const tFolderFSSpec* own = FolderOf(prefs->customerCDFolder, prefs->CDBurnFolder, id); own && folder)
        *folder = *own;
}

void TCDBurnPrefs::SetMyFSSpecPtr(IDType id, const tFolderFSSpec* folder)
{
    tCDBurnPrefs* prefs = getMyCDBurnPrefs();
    if (tFolderFSSpec* own = FolderOf(prefs->customerCDFolder, prefs->CDBurnFolder, id); own && folder)
        *own = *folder;
}

void TCDBurnPrefs::UpdateFolderString(IDType id, tFolderFSSpec* folder, bool saveAlias)
{
    ShowFolder(this, id, folder, saveAlias);
}

void TCDBurnPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    ChangeFolderOnButton(*this, eventNumber, source);
    // The base class gets every event, including a button press already handled above.
    TPreferencesView::DoEvent(eventNumber, source, event);
}

// ---- Flash Card Write ----------------------------------------------------------------

TFlashCardWritePrefs::~TFlashCardWritePrefs()
{
    // The switches are read here because a derived destructor's body runs before the base class is
    // torn down. Nothing else in this panel stores them, so until then the group keeps the earlier
    // values that Revert shows.
    tFlashCardWritePrefs* prefs = getMyFlashCardWritePrefs();
    prefs->useDebugMethod = GetPanelSwitch(this, kDebugMethod, prefs->useDebugMethod);
    prefs->useFlashCardWriter = GetPanelSwitch(this, kFlashCardWriter, prefs->useFlashCardWriter);
}

void TFlashCardWritePrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    tFlashCardWritePrefs* prefs = getMyFlashCardWritePrefs();
    validateIfAliasHandle(&prefs->customerFolder);
    validateIfAliasHandle(&prefs->flashCardWriteFolder);
    fCopy = *prefs;
    SetSettings(prefs);
    tFolderFSSpec first = prefs->customerFolder;
    tFolderFSSpec second = prefs->flashCardWriteFolder;
    UpdateFolderString(kChoose1, &first, false);
    UpdateFolderString(kChoose2, &second, false);
}

void TFlashCardWritePrefs::SetSettings(const tFlashCardWritePrefs* prefs)
{
    if (!prefs)
        return;
    // Any nonzero stored value shows as a ticked box.
    SetPanelCheckBox(this, kDebugMethod, prefs->useDebugMethod != 0);
    SetPanelCheckBox(this, kFlashCardWriter, prefs->useFlashCardWriter != 0);
}

void TFlashCardWritePrefs::SetFactorySettings()
{
    // The defaults go straight into the live group, so a later Revert shows these values and not
    // the ones before.
    setMyFlashCardWritePrefsToFactoryDefaults(getMyFlashCardWritePrefs());
    SetSettings(getMyFlashCardWritePrefs());
}

void TFlashCardWritePrefs::Revert()
{
    SetSettings(getMyFlashCardWritePrefs());
}

void TFlashCardWritePrefs::GetMyDirectory(IDType id, tFolderFSSpec* folder) const
{
    tFlashCardWritePrefs* prefs = getMyFlashCardWritePrefs();
    if (const tFolderFSSpec* own = FolderOf(prefs->customerFolder, prefs->flashCardWriteFolder, id); own && folder)
        *folder = *own;
}

void TFlashCardWritePrefs::SetMyFSSpecPtr(IDType id, const tFolderFSSpec* folder)
{
    tFlashCardWritePrefs* prefs = getMyFlashCardWritePrefs();
    if (tFolderFSSpec* own = FolderOf(prefs->customerFolder, prefs->flashCardWriteFolder, id); own && folder)
        *own = *folder;
}

void TFlashCardWritePrefs::UpdateFolderString(IDType id, tFolderFSSpec* folder, bool saveAlias)
{
    ShowFolder(this, id, folder, saveAlias);
}

void TFlashCardWritePrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // As in the other panel, the folder change is finished before the base class sees the event.
    ChangeFolderOnButton(*this, eventNumber, source);
    TPreferencesView::DoEvent(eventNumber, source, event);
}

void RegisterOutputMediaPanelClasses()
{
    RegisterViewClass<TCDBurnPrefs>("TCDBurnPrefs");
    RegisterViewClass<TFlashCardWritePrefs>("TFlashCardWritePrefs");
}
