/*
 * Shows the process-wide chroma-key record in a preferences panel and sets up the first template
 * folder on disk. DoPostCreate fills the folder menu, keeps a snapshot of the record and puts the
 * values into the controls; the destructor reads most controls back into the record. The two
 * template names take another path: they are written to the record as soon as a valid file is
 * chosen. Revert and the factory settings refill the controls through SetSettings, the first from
 * the snapshot, the second from the record after resetting it.
 */
#include "chromakey/ChromaKeyPrefsPanel.h"

#include "prefs/PanelControls.h"
#include "prefs/PreferenceStore.h"

#include "foundation/AppFolders.h"
#include "foundation/FileCopying.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"

#include "base/TextUtils.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

namespace {

constexpr IDType kMatchOrientation = MakeOSType("matc");
constexpr IDType kRotation = MakeOSType("rota");
constexpr IDType kResize = MakeOSType("resi");
constexpr IDType kFolder = MakeOSType("ovfo");
constexpr IDType kTemplateName = MakeOSType("name");
constexpr IDType kChooseTemplate = MakeOSType("link");
constexpr IDType kPreviewTemplateName = MakeOSType("ptem");
constexpr IDType kChoosePreviewTemplate = MakeOSType("psel");
constexpr IDType kZoomCluster = MakeOSType("whzo");
constexpr IDType kZoomNothing = MakeOSType("zoo1");
// The position in this array is the stored showWhatWhenZooming value: 'zoo1' is 0, 'zoo2' is 1 and
// 'zoo3' is 2. Reordering it would change the meaning of stored preferences.
constexpr IDType kZoomRadios[] = { kZoomNothing, MakeOSType("zoo2"), MakeOSType("zoo3") };
constexpr IDType kZoomView = MakeOSType("view");
constexpr IDType kPreviewDpi = MakeOSType("dpi ");
constexpr IDType kNewColorAdjust = MakeOSType("nwca");

constexpr OSType kCKTemplateType = MakeOSType("tmp2");
constexpr OSType kTemplateType = MakeOSType("tmpl");
constexpr short kChooseTemplatePrompt = 5;
// Must stay equal to the defaultFolder set by setMyNewOneUpPrefToFactoryDefaults, so that factory
// settings name the folder setupNewCKFolder makes.
constexpr const char* kDefaultCKFolderName = "Default ChromaKey Folder";

// The switches shown by check boxes, each where present.
struct Switch {
    IDType id;
    SInt16 tNewOneUpPrefStruct::* field;
};
// Both SetSettings and the destructor walk this table, so a new check box needs only a row here
// and its SInt16 field in the record.
constexpr Switch kSwitches[] = {
    { MakeOSType("alto"), &tNewOneUpPrefStruct::autoLoadImageProperties },
    { MakeOSType("clck"), &tNewOneUpPrefStruct::closeCKWindowOnDoubleClick },
    { MakeOSType("arck"), &tNewOneUpPrefStruct::autoRotateCKTemplate },
    { kNewColorAdjust, &tNewOneUpPrefStruct::enableNewColorAdjust },
    { MakeOSType("rdon"), &tNewOneUpPrefStruct::readOnlyAtStartup },
    { MakeOSType("aulo"), &tNewOneUpPrefStruct::autoLoadImages },
    { MakeOSType("svjm"), &tNewOneUpPrefStruct::readAndSaveJunkMask },
};

bool SameFolderName(const CStr255_AC& a, const CStr255_AC& b)
{
    // Ignores case but not accents: "Studio" matches "STUDIO", while "Café" does not match "Cafe".
    return EqualString(a.Data(), b.Data(), false, true);
}

// A folder in folder-id form (its own id in parID, no name).
FSSpec FolderOnly(short vRefNum, long dirID)
{
    FSSpec folder {};
    folder.vRefNum = vRefNum;
    folder.parID = static_cast<SInt32>(dirID);
    return folder;
}

} // namespace

// ---- The category menu ---------------------------------------------------------------------

short fillCKCategoryMenu()
{
    MenuRef menu = GetMenuHandle(kCKCategoryMenuID);
    // The menu may not be loaded yet, so the menus are loaded once and the lookup is repeated
    // before giving up.
    if (!menu && LoadMenus())
        menu = GetMenuHandle(kCKCategoryMenuID);
    if (!menu) {
        NSLog("fillCKCategoryMenu: no menu %d", kCKCategoryMenuID);
        return 0;
    }
    // Emptied first, because the folders are added to whatever the menu holds and a second panel
    // would otherwise list them twice.
    DeleteAllMenuItems(menu);
    addFoldersToPopup(gTemplateFSSpec2, kCKCategoryMenuID);
    return static_cast<short>(CountMenuItems(menu));
}

// ---- The panel -----------------------------------------------------------------------------

TNewOneUpPrefs::~TNewOneUpPrefs()
{
    // Until DoPostCreate has finished its setup the controls do not show the record, and reading
    // them back would overwrite good preferences.
    if (!fMade)
        return;
    tNewOneUpPrefStruct* prefs = getMyNewOneUpPrefs();
    prefs->matchOrientation = GetPanelSwitch(this, kMatchOrientation, prefs->matchOrientation);
    // Item 1 stands for the stored value 2 and any other item for 1, the reverse of the mapping in
    // SetSettings. The check for the control matters: without it the fallback 0 would be stored as
    // 1.
    if (PanelHasControl(this, kRotation))
        prefs->rotation = GetPanelPopupItem(this, kRotation, 0) == 1 ? 2 : 1;
    prefs->resizeMode = GetPanelPopupItem(this, kResize, prefs->resizeMode);
    if (auto* folders = dynamic_cast<TPopup*>(FindSubView(kFolder))) {
        const short item = folders->GetCurrentItem();
        // With an empty menu or no item chosen, the stored folder is kept.
        if (item >= 1 && item <= folders->GetNumberOfItems()) {
            CStr255_AC text;
            folders->GetItemText(item, text);
            // Goes through the setter so that the template lookup changes along with the record.
            setCKDefaultFolder(text);
        }
    }
    // A stored choice without a radio stays until a radio is chosen.
    const IDType zoom = GetPanelClusterChoice(this, kZoomCluster);
    for (short index = 0; index < 3; ++index)
        if (zoom == kZoomRadios[index])
            prefs->showWhatWhenZooming = index;
    prefs->dpiForCKPreview = static_cast<SInt16>(GetPanelValue(this, kPreviewDpi, prefs->dpiForCKPreview));
    for (const Switch& s : kSwitches)
        prefs->*(s.field) = GetPanelSwitch(this, s.id, prefs->*(s.field));
}

void TNewOneUpPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    // The menu has to hold the current folders before the pop-up is tied to it and SetSettings
    // searches its items.
    fillCKCategoryMenu();
    if (auto* folders = dynamic_cast<TPopup*>(FindSubView(kFolder)))
        folders->SetMenuID(kCKCategoryMenuID);
    const tNewOneUpPrefStruct* prefs = getMyNewOneUpPrefs();
    ShowPanelControl(this, kZoomView, prefs->showWhatWhenZooming == 1 || prefs->showWhatWhenZooming == 2);
    // What Revert returns to and IsChanged compares with; later changes to the record do not touch
    // it.
    fSaved = *prefs;
    // Shown but not changeable, since validation sets this field to 1 whatever was stored.
    EnablePanelControl(this, kNewColorAdjust, false);
    fMade = true;
    SetSettings(*prefs);
}

// Changes the controls only. The record gets these values when the destructor reads the controls
// back.
void TNewOneUpPrefs::SetSettings(const tNewOneUpPrefStruct& prefs)
{
    SetPanelCheckBox(this, kMatchOrientation, prefs.matchOrientation != 0);
    SetPanelPopupItem(this, kResize, prefs.resizeMode);
    SetPanelPopupItem(this, kRotation, prefs.rotation == 2 ? 1 : 2);
    if (!prefs.templateFile.IsEmpty())
        SetPanelText(this, kTemplateName, CStr255_AC(prefs.templateFile));
    if (!prefs.templateFileForPreview.IsEmpty())
        SetPanelText(this, kPreviewTemplateName, CStr255_AC(prefs.templateFileForPreview));
    if (auto* folders = dynamic_cast<TPopup*>(FindSubView(kFolder))) {
        const CStr255_AC wanted(prefs.defaultFolder);
        // Stays 0 when the stored folder is not in the menu; the pop-up then keeps the item it
        // had.
        short found = 0;
        for (short item = 1; item <= folders->GetNumberOfItems(); ++item) {
            CStr255_AC text;
            folders->GetItemText(item, text);
            if (SameFolderName(text, wanted))
                found = item;
        }
        if (found)
            folders->SetCurrentItem(found, true);
    }
    // A value without a radio ('zoo1' + the value names none) shows none on.
    const SInt16 zoom = prefs.showWhatWhenZooming;
    if (zoom >= 0 && zoom <= 2) {
        ChoosePanelRadio(this, kZoomRadios[zoom]);
    } else {
        for (IDType id : kZoomRadios)
            if (auto* radio = dynamic_cast<TRadio*>(FindSubView(id)))
                radio->SetState(false, true);
    }
    // Has to follow the radios, because it reads their state and not the record.
    ShowZoomView();
    SetPanelValue(this, kPreviewDpi, prefs.dpiForCKPreview);
    for (const Switch& s : kSwitches)
        SetPanelCheckBox(this, s.id, prefs.*(s.field) != 0);
    ForceRedraw();
}

void TNewOneUpPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TPreferencesView::DoEvent(eventNumber, source, event);
    if (eventNumber == mButtonHit && IsEventFrom(source, kChooseTemplate))
        ChooseCKTemplate();
    else if (eventNumber == mButtonHit && IsEventFrom(source, kChoosePreviewTemplate))
        ChoosePreviewTemplate();
    else if (eventNumber == mRadioHit)
        ShowZoomView();
}

void TNewOneUpPrefs::ShowZoomView()
{
    ShowPanelControl(this, kZoomView, IsPanelRadioOn(this, kZoomRadios[1]) || IsPanelRadioOn(this, kZoomRadios[2]));
}

void TNewOneUpPrefs::ChooseCKTemplate()
{
    // In the template folder chosen in 'ovfo' (the templates folder itself
    // when it names none).
    CStr255_AC category;
    if (auto* folders = dynamic_cast<TPopup*>(FindSubView(kFolder)))
        folders->GetItemText(folders->GetCurrentItem(), category);
    // An empty category and a folder that is not found both give -1, and the chooser then opens in
    // the templates folder itself.
    long folder = category.Length() > 0 ? findFolder(gTemplateFSSpec2, category) : -1;
    if (folder == -1)
        folder = gTemplateFSSpec2.parID;
    FSSpec chosen = FolderOnly(gTemplateFSSpec2.vRefNum, folder);
    const OSErr err = MyChooseFile(&chosen, kCKTemplateType, kChooseTemplatePrompt);
    // A file gone by the time the answer is read was chosen all the same.
    if (err != noErr && err != fnfErr)
        return;
    // A vanished file (fnfErr) gets past the test above only to reach the message below; other
    // errors end without one.
    if (err == noErr && IsExistingTemplateFile2(&chosen)) {
        tNewOneUpPrefStruct* prefs = getMyNewOneUpPrefs();
        // Stored at once, since the destructor does not read the name fields. Only the file name
        // is kept, without its folder.
        prefs->templateFile = TemplatePascalStr<32>(chosen.name);
        SetPanelText(this, kTemplateName, CStr255_AC(prefs->templateFile));
    } else {
        // 0xC9 is the ellipsis in Mac Roman.
        DisplayNormalMessage("This is not a valid ChromaKey Template File\xC9");
    }
}

void TNewOneUpPrefs::ChoosePreviewTemplate()
{
    // Preview templates come from the ordinary templates folder, so the category pop-up plays no
    // part here.
    FSSpec chosen = FolderOnly(gTemplateFSSpec.vRefNum, gTemplateFSSpec.parID);
    const OSErr err = MyChooseFile(&chosen, kTemplateType, kChooseTemplatePrompt);
    if (err != noErr && err != fnfErr)
        return;
    if (err == noErr && IsExistingTemplateFile(&chosen)) {
        tNewOneUpPrefStruct* prefs = getMyNewOneUpPrefs();
        prefs->templateFileForPreview = TemplatePascalStr<32>(chosen.name);
        SetPanelText(this, kPreviewTemplateName, CStr255_AC(prefs->templateFileForPreview));
    } else {
        DisplayNormalMessage("This is not a valid Template File\xC9");
    }
}

bool TNewOneUpPrefs::IsChanged()
{
    // The saved values double as fallbacks, so a control the panel lacks counts as unchanged.
    const bool match = GetPanelCheckBox(this, kMatchOrientation, fSaved.matchOrientation != 0);
    return match != (fSaved.matchOrientation != 0) || GetPanelPopupItem(this, kResize, fSaved.resizeMode) != fSaved.resizeMode;
}

void TNewOneUpPrefs::Revert()
{
    SetSettings(fSaved);
}

void TNewOneUpPrefs::SetFactorySettings()
{
    tNewOneUpPrefStruct* prefs = getMyNewOneUpPrefs();
    // With a default preference file the group is read again from the store, and
    // autoRotateCKTemplate is then forced to its factory value of 1. Otherwise the built-in values
    // are used. The snapshot stays, so Revert still leads back to the values the panel opened
    // with.
    if (CopyFromDefaultPrefFile()) {
        myReadChromaKeyPrefs();
        prefs->autoRotateCKTemplate = 1;
    } else {
        setMyNewOneUpPrefToFactoryDefaults(prefs);
    }
    SetSettings(*prefs);
}

void TNewOneUpPrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    for (IDType id : { kMatchOrientation, kRotation, kResize })
        EnablePanelControl(this, id, enable);
}

// ---- The first template folder -------------------------------------------------------------

void setupNewCKFolder()
{
    const short vRefNum = gTemplateFSSpec2.vRefNum;
    const long dirID = gTemplateFSSpec2.parID;
    // Runs only while the templates folder has no subfolder, so once a category exists later calls
    // change nothing.
    if (!IsExistingDirectory(vRefNum, dirID) || GetNumberOfFolders(vRefNum, dirID) > 0)
        return;
    FSSpec created {};
    createNewFolder(CStr31_AC(kDefaultCKFolderName), vRefNum, dirID, &created);
    // Nothing is moved unless the new folder is really there; a parID of -9999 counts as failure.
    if (created.parID == -9999 || !IsExistingDirectory(created.vRefNum, created.parID))
        return;
    // Files move before the preference changes, so the default folder already holds the templates
    // when it becomes current.
    moveAllFilesInFoldertoDestFolder(FolderOnly(vRefNum, dirID), FolderOnly(created.vRefNum, created.parID));
    setCKDefaultFolder(CStr255_AC(kDefaultCKFolderName));
    SavePreferencesOrTell();
}

void RegisterChromaKeyPrefsPanelClass()
{
    // The class is registered under this text, so the name must match the one used to ask for the
    // panel.
    RegisterViewClass<TNewOneUpPrefs>("TNewOneUpPrefs");
}
