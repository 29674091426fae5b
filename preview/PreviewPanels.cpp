/*
 * Moves preference values between the preference records and the controls of two panels. For the
 * preview window panel one table ties each control id to a record field and to a way of showing
 * it, and the same table drives filling, reading back and comparing. On creation a panel keeps a
 * copy of its record in fSaved and fills the controls from the live record; its destructor stores
 * the controls back. Revert and IsChanged work against fSaved, so that copy has to be taken before
 * the user can alter anything. Dialogs opened from the window panel and the factory reset write to
 * the live record at once, without waiting for the destructor.
 */
#include "preview/PreviewPanels.h"

#include "foundation/PostedCommands.h"
#include "prefs/PanelControls.h"
#include "prefs/PreferencesWindow.h"
#include "preview/TCroppingMarkWindow.h"
#include "preview/TPreviewImage.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

namespace {

// ---- The preview window panel's controls ----------------------------------------------------

enum class Shown {
    check,         // on = field set
    invertedCheck, // on = field clear
    item,          // item = value
    // The two items map 1 to 0 and 2 to 1. Any other item has no meaning for the field, so reading
    // must not turn it into a flag.
    flagItem,      // item 2 when set, item 1 when clear; other items leave the field
    daysItem,      // item = days - 1
    number,
};

// One row joins a control to a field through a pointer to member, so a new plain setting needs
// only a row here. A row with compared false is still shown and stored; a change to it just does
// not make IsChanged true.
struct PreviewControl {
    IDType id;
    SInt16 tPreviewPrefStruct::* field;
    Shown shown;
    bool compared; // counts for IsChanged
};

constexpr IDType kMode = MakeOSType("mode");
constexpr IDType kPrintingMode = MakeOSType("ptmd");
constexpr IDType kMatchOrientation = MakeOSType("matc");
constexpr IDType kRotation = MakeOSType("rota");
constexpr IDType kShowFileName = MakeOSType("shfl");
constexpr IDType kHideExtension = MakeOSType("hiex");
constexpr IDType kRemoveImages = MakeOSType("rmfl");
constexpr IDType kPromptBeforeRemoving = MakeOSType("prom");
constexpr IDType kColor = MakeOSType("clor");
constexpr IDType kCropping = MakeOSType("setc");
constexpr IDType kDragAndDrop = MakeOSType("drdr");

using P = tPreviewPrefStruct;
// Inverted rows show the opposite of the field: 'load' is ticked while doNotloadImageAtStartup is
// 0. The rotation popup has no row, because its items run opposite to the stored values and are
// translated by hand in SetSettings and the destructor.
constexpr PreviewControl kPreviewControls[] = {
    { kMode, &P::startupMode, Shown::item, true },
    { MakeOSType("lowr"), &P::highResolutionPreview, Shown::check, true },
    { MakeOSType("hrzi"), &P::higResolutionZoom, Shown::check, true },
    { kPrintingMode, &P::printingMode, Shown::item, true },
    { MakeOSType("popU"), &P::level, Shown::item, true },
    { MakeOSType("memo"), &P::keepAllInMemory, Shown::flagItem, true },
    { MakeOSType("goto"), &P::scrollToEnd, Shown::flagItem, true },
    { MakeOSType("kios"), &P::enableKioskMode, Shown::check, true },
    { MakeOSType("thsi"), &P::thumbnailSize, Shown::item, true },
    { MakeOSType("pwwi"), &P::halfSizeThumbnailWindow, Shown::check, true },
    { MakeOSType("warn"), &P::warnBeforePrintingPackage, Shown::check, true },
    { MakeOSType("wabd"), &P::deleteWithoutWarning, Shown::invertedCheck, true },
    { MakeOSType("staf"), &P::folderButtonDefault, Shown::item, true },
    { MakeOSType("load"), &P::doNotloadImageAtStartup, Shown::invertedCheck, true },
    { MakeOSType("sone"), &P::zoomImageOnLoad, Shown::check, true },
    { MakeOSType("gteo"), &P::doNotScrollToEnd, Shown::invertedCheck, true },
    { kMatchOrientation, &P::matchOrientation, Shown::check, true },
    { MakeOSType("crwh"), &P::finalCropWhere, Shown::item, false },
    { MakeOSType("days"), &P::daysToDeleteSittingFolders, Shown::daysItem, false },
    { MakeOSType("desi"), &P::autoDeleteSittingFolders, Shown::check, false },
    { MakeOSType("day2"), &P::daysToDeleteVideosInSittingFolders, Shown::daysItem, false },
    { MakeOSType("dlvd"), &P::autoDeleteVideosInSittingFolders, Shown::check, false },
    { kShowFileName, &P::showFileNameUnderThumbnail, Shown::check, false },
    { kHideExtension, &P::hideExtension, Shown::check, false },
    { kRemoveImages, &P::removeImagesDefault, Shown::check, false },
    { MakeOSType("prim"), &P::previewFolderButtonDefault, Shown::item, false },
    { kPromptBeforeRemoving, &P::promptBeforeRemoving, Shown::check, false },
    { MakeOSType("prdp"), &P::myPreviewDPI, Shown::number, false },
    { MakeOSType("prbw"), &P::promptForColorOptions, Shown::check, false },
};

// The controls that follow the panel's enabling, each where present.
constexpr IDType kEnabledWithPanel[] = {
    MakeOSType("lowr"), kMode,              MakeOSType("hrzi"), kPrintingMode,      MakeOSType("allm"),
    MakeOSType("onem"), kColor,             MakeOSType("popU"), MakeOSType("kios"), MakeOSType("thsi"),
    MakeOSType("pwwi"), MakeOSType("warn"), kCropping,          kDragAndDrop,       MakeOSType("memo"),
    MakeOSType("goto"), MakeOSType("wabd"), MakeOSType("staf"), MakeOSType("load"), MakeOSType("sone"),
    MakeOSType("gteo"), MakeOSType("crwh"),
};

// The inverse of ReadControl: a value shown here must read back as the same setting. A new kind of
// Shown therefore needs a case in both functions.
void ShowControl(TView* panel, const PreviewControl& c, SInt16 value)
{
    switch (c.shown) {
    case Shown::check: SetPanelCheckBox(panel, c.id, value != 0); break;
    case Shown::invertedCheck: SetPanelCheckBox(panel, c.id, value == 0); break;
    case Shown::item: SetPanelPopupItem(panel, c.id, value); break;
    case Shown::flagItem: SetPanelPopupItem(panel, c.id, value != 0 ? 2 : 1); break;
    // Items count from 1 and stand for one day more than their number, so 7 days shows as item 6
    // and reads back as 6 + 1 = 7.
    case Shown::daysItem: SetPanelPopupItem(panel, c.id, static_cast<short>(value - 1)); break;
    case Shown::number: SetPanelValue(panel, c.id, value); break;
    }
}

// The value the control stands for; `value` when it has none to give.
SInt16 ReadControl(const TView* panel, const PreviewControl& c, SInt16 value)
{
    // The checkbox reads below cannot hand back value, since they are given false instead. Without
    // this test a panel that lacks a checkbox could overwrite its field when it closes.
    if (!PanelHasControl(panel, c.id))
        return value;
    switch (c.shown) {
    case Shown::check: return GetPanelCheckBox(panel, c.id, false) ? 1 : 0;
    case Shown::invertedCheck: return GetPanelCheckBox(panel, c.id, false) ? 0 : 1;
    case Shown::item: return GetPanelPopupItem(panel, c.id, value);
    case Shown::flagItem: {
        // The fallback 0 is neither item 1 nor item 2, so a popup without a usable choice ends in
        // the last branch and keeps value.
        const short item = GetPanelPopupItem(panel, c.id, 0);
        return item == 2 ? 1 : item == 1 ? 0 : value;
    }
    // The fallback is shifted down by one because the result is shifted up again; a fallback of
    // value - 1 thus comes out as value.
    case Shown::daysItem: return static_cast<SInt16>(GetPanelPopupItem(panel, c.id, static_cast<short>(value - 1)) + 1);
    case Shown::number: return static_cast<SInt16>(GetPanelValue(panel, c.id, value));
    }
    return value;
}

// Flags are compared by truth, not by number: a checkbox reads back as 0 or 1, so a saved 5
// against a read 1 is no change. Items and numbers have to match exactly.
bool Differs(const PreviewControl& c, SInt16 shown, SInt16 saved)
{
    switch (c.shown) {
    case Shown::check:
    case Shown::invertedCheck:
    case Shown::flagItem: return (shown != 0) != (saved != 0);
    default: return shown != saved;
    }
}

void EnablePromptBeforeRemoving(TView* panel, bool enable)
{
    EnablePanelControl(panel, kPromptBeforeRemoving, enable);
}

// Item 2 of menu 2020 (package printing) and of the popup made from it.
void EnablePackagePrinting(TView* panel, bool enable)
{
    MenuRef menu = GetMenuHandle(kPrintingModeMenu);
    // The menu may not be there yet, so the menus are loaded and the lookup is tried a second
    // time. If it still fails, the popup alone is updated.
    if (!menu && LoadMenus())
        menu = GetMenuHandle(kPrintingModeMenu);
    if (menu) {
        if (enable)
            EnableMenuItem(menu, 2);
        else
            DisableMenuItem(menu, 2);
    }
    // The panel's popup is told separately from the menu. A panel without it gives a null pointer
    // to the cast, which stays null and is skipped.
    if (auto* popup = dynamic_cast<TPopup*>(panel->FindSubView(kPrintingMode)))
        popup->SetItemEnabled(2, enable);
}

// ---- The preview images panel's controls ----------------------------------------------------

constexpr IDType kChoice = MakeOSType("pich");
constexpr IDType kSort = MakeOSType("sort");
constexpr IDType kTexts[] = { MakeOSType("txt1"), MakeOSType("txt2"), MakeOSType("txt3"), MakeOSType("txt4") };
constexpr long kOutOfSight = 400;
// The row of string list 4000 that the 'buta' button shows, and the group
// whose row 'butb' shows.
constexpr short kButtonAPage = 24;
constexpr short kButtonBGroup = 23;
constexpr unsigned long kPageDelayTicks = 30;

// Stores the row to show, then posts the command instead of carrying it out here, so that the
// DoEvent that called this can finish first. The row has to be set before the command is posted.
// Without a window or application only the row is stored.
void ShowPageLater(TView* panel, short row)
{
    gLastSelectedPreference = row;
    TWindow* window = panel->GetWindow();
    if (window && gApplication)
        gApplication->PostCommand(new TPostWindowMenuCommand(window, cShowPreferencePanel, kPageDelayTicks));
}

} // namespace

// ---- Preview window ----------------------------------------------------------------------------

TPreviewWindowPrefs::~TPreviewWindowPrefs()
{
    // The present field value is the fallback for each read, so fields whose controls are absent
    // keep what they hold.
    tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    for (const PreviewControl& c : kPreviewControls)
        prefs->*(c.field) = ReadControl(this, c, prefs->*(c.field));
    // Item 1 is stored as rotation 2 and any other item as 1, the reverse of what SetSettings
    // shows. With either control missing the rotation is left alone.
    if (PanelHasControl(this, kMatchOrientation) && PanelHasControl(this, kRotation))
        prefs->rotation = GetPanelPopupItem(this, kRotation, 0) == 1 ? 2 : 1;
}

void TPreviewWindowPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    // A copy by value, so later writes to the live record, by the dialogs or the factory reset, do
    // not alter what Revert goes back to.
    fSaved = *getMyPreviewPrefs();
    SetSettings(*getMyPreviewPrefs());
}

// Changes controls only, never the record; the shown values reach the record when the panel is
// destroyed.
void TPreviewWindowPrefs::SetSettings(const tPreviewPrefStruct& prefs)
{
    for (const PreviewControl& c : kPreviewControls)
        ShowControl(this, c, prefs.*(c.field));
    if (PanelHasControl(this, kMatchOrientation))
        SetPanelPopupItem(this, kRotation, prefs.rotation == 2 ? 1 : 2);
    // These two dependent controls are brought into line here for shown settings; DoEvent does the
    // same when the user clicks the checkbox they depend on.
    ShowPanelControl(this, kHideExtension, prefs.showFileNameUnderThumbnail != 0);
    if (PanelHasControl(this, kRemoveImages))
        EnablePromptBeforeRemoving(this, prefs.removeImagesDefault != 0);
}

// The saved value serves as the fallback for each read, so a control the panel lacks compares
// equal and cannot report a change. The first difference ends the search.
bool TPreviewWindowPrefs::IsChanged()
{
    for (const PreviewControl& c : kPreviewControls) {
        if (!c.compared)
            continue;
        const SInt16 saved = fSaved.*(c.field);
        if (Differs(c, ReadControl(this, c, saved), saved))
            return true;
    }
    return false;
}

void TPreviewWindowPrefs::Revert()
{
    SetSettings(fSaved);
}

// Replaces the live record first, from a default preference file when one could be copied and
// otherwise from the built-in values, and then shows it. fSaved is not touched, so Revert can
// still bring back the settings the panel opened with.
void TPreviewWindowPrefs::SetFactorySettings()
{
    if (CopyFromDefaultPrefFile())
        myReadPreviewPref();
    else
        setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
    SetSettings(*getMyPreviewPrefs());
}

// Controls outside the list, such as 'days' or 'rota', get only what the base class does.
void TPreviewWindowPrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    for (IDType id : kEnabledWithPanel)
        EnablePanelControl(this, id, enable);
}

// Handles the panel's own controls first and then passes the event on to the base class, whether
// it was handled here or not.
void TPreviewWindowPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mPopupHit && IsEventFrom(source, kMode)) {
        const bool dragAndDrop = GetPanelPopupItem(this, kMode, 0) == 3;
        // Moves the choice off item 2 before that item is disabled, so that no disabled item stays
        // selected. With 'mode' at 3, 'ptmd' goes from 2 to 1; leaving mode item 3 enables item 2
        // again but does not select it.
        if (dragAndDrop && GetPanelPopupItem(this, kPrintingMode, 0) == 2)
            SetPanelPopupItem(this, kPrintingMode, 1);
        EnablePackagePrinting(this, !dragAndDrop);
    } else if (eventNumber == mButtonHit && IsEventFrom(source, kColor)) {
        tPreviewPrefStruct* prefs = getMyPreviewPrefs();
        if (PickCropMarkColor(prefs->cropFrameColor))
            if (TView* button = FindSubView(kColor))
                button->ForceRedraw();
    } else if (eventNumber == mButtonHit && IsEventFrom(source, kDragAndDrop)) {
        GotoDragAndDropSettings();
    } else if (eventNumber == mButtonHit && IsEventFrom(source, kCropping)) {
        ChangeCropping();
    } else if (eventNumber == mCheckBoxHit && IsEventFrom(source, kShowFileName)) {
        ShowPanelControl(this, kHideExtension, GetPanelCheckBox(this, kShowFileName, false));
    } else if (eventNumber == mCheckBoxHit && IsEventFrom(source, kRemoveImages)) {
        const bool on = GetPanelCheckBox(this, kRemoveImages, false);
        // Turning removal off also clears the prompt, so both are stored as 0 on closing. Turning
        // it on only makes the prompt available, unticked.
        if (!on)
            SetPanelCheckBox(this, kPromptBeforeRemoving, false);
        EnablePromptBeforeRemoving(this, on);
    }
    TPreferencesView::DoEvent(eventNumber, source, event);
}

// Fills the window from the live record, runs it modally and copies the values back only after 'ok
// '; any other answer leaves the record as it was.
void TPreviewWindowPrefs::ChangeCropping()
{
    tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    auto* window = dynamic_cast<TCroppingMarkWindow*>(NewTemplateWindow(kCroppingMarkWindowID, nullptr));
    if (!window)
        return;
    try {
        window->SetCropMarkColor(prefs->cropFrameColor);
        window->SetCroppingChoice(prefs->croppingMode);
        window->SetRatios(prefs->HRatio, prefs->VRatio);
        window->SetCropWhere(prefs->cropWhere);
        if (window->PoseModally() == MakeOSType("ok  ")) {
            double hRatio = prefs->HRatio; // the record is packed: no references into it
            double vRatio = prefs->VRatio;
            window->GetRatios(hRatio, vRatio);
            prefs->HRatio = hRatio;
            prefs->VRatio = vRatio;
            // A mode of 0 or less counts as no choice and keeps the old one.
            if (const short mode = window->GetChosenCroppingMode(); mode > 0)
                prefs->croppingMode = mode;
            prefs->cropFrameColor = window->GetCropMarkColor();
            prefs->cropWhere = window->GetCropWhere();
            ForceRedraw();
        }
    } catch (...) {
        // The window is closed on this path too before the exception goes on, so it does not stay
        // open after a failure.
        window->Close();
        throw;
    }
    window->Close();
}

void TPreviewWindowPrefs::GotoDragAndDropSettings()
{
    struct Switch {
        IDType id;
        SInt16 tPreviewPrefStruct::* field;
    };
    // Both steps of the dialog loop over this table, so a further switch needs one row here and a
    // checkbox with that id in the window.
    static constexpr Switch kSwitches[] = {
        { MakeOSType("enps"), &P::enablePointAndShoot },
        { MakeOSType("femb"), &P::findNextEmptyBox },
        { MakeOSType("clte"), &P::clearTemplateAfterPrinting },
        { MakeOSType("fast"), &P::specialFastDrawOption },
    };
    tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    // The first function fills the checkboxes, the second reads them back with the present field
    // as fallback. Both capture prefs by reference and so may run only while this method is
    // active.
    PosePanelDialog(
        kDragAndDropWindowID,
        [&](TWindow* window) {
            for (const Switch& s : kSwitches)
                SetPanelCheckBox(window, s.id, prefs->*(s.field) != 0);
        },
        [&](TWindow* window) {
            for (const Switch& s : kSwitches)
                prefs->*(s.field) = GetPanelSwitch(window, s.id, prefs->*(s.field));
        });
}

// ---- Preview images ----------------------------------------------------------------------------

TPreviewImagePrefs::~TPreviewImagePrefs()
{
    tPreviewImagePrefStruct* prefs = getMyPreviewImagePrefs();
    prefs->previewImagesChoice = GetPanelPopupItem(this, kChoice, prefs->previewImagesChoice);
    prefs->sortMethod = GetPanelPopupItem(this, kSort, prefs->sortMethod);
}

void TPreviewImagePrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    // The place of 'txt1' is the one spot where the matching text is shown. It has to be read
    // before the event sent below, which moves the texts about.
    if (TView* text = FindSubView(kTexts[0])) {
        const CLongRect_AC frame = text->GetFrame();
        fTextHome = CLongPoint_AC(frame.left, frame.top);
    }
    fSaved = *getMyPreviewImagePrefs();
    SetSettings(*getMyPreviewImagePrefs());
    // The description texts are arranged as for a choice in 'pich'.
    if (TView* choice = FindSubView(kChoice))
        DoEvent(mPopupHit, choice, nullptr);
}

void TPreviewImagePrefs::SetSettings(const tPreviewImagePrefStruct& prefs)
{
    SetPanelPopupItem(this, kChoice, prefs.previewImagesChoice);
    SetPanelPopupItem(this, kSort, prefs.sortMethod);
}

// The base class sees the event first here. DoPostCreate calls this with a null event, so the code
// must not rely on event being set.
void TPreviewImagePrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TPreferencesView::DoEvent(eventNumber, source, event);
    if (eventNumber == mPopupHit && IsEventFrom(source, kChoice)) {
        const short item = GetPanelPopupItem(this, kChoice, 0);
        // With item 2, 'txt2' goes to fTextHome and the other three to 400, 400. An item outside 1
        // to 4 moves all of them away.
        for (short i = 1; i <= 4; ++i)
            if (TView* text = FindSubView(kTexts[i - 1])) {
                if (item == i)
                    text->Locate(fTextHome.h, fTextHome.v, true);
                else
                    text->Locate(kOutOfSight, kOutOfSight, true);
            }
    } else if (eventNumber == mButtonHit && IsEventFrom(source, MakeOSType("buta"))) {
        ShowPageLater(this, kButtonAPage);
    } else if (eventNumber == mButtonHit && IsEventFrom(source, MakeOSType("butb"))) {
        // 'buta' uses a fixed row, whereas this row is looked up from the group's label and so
        // follows the group's position in the list.
        ShowPageLater(this, TPreferencesListView::GetPositionInList(GetPreferenceLabel(kButtonBGroup)));
    }
}

// Only 'pich' counts as a change; a new choice in 'sort' is still stored when the panel closes.
bool TPreviewImagePrefs::IsChanged()
{
    return GetPanelPopupItem(this, kChoice, fSaved.previewImagesChoice) != fSaved.previewImagesChoice;
}

void TPreviewImagePrefs::Revert()
{
    SetSettings(fSaved);
}

// Overwrites the live record at once and keeps fSaved, so Revert can still return to the earlier
// choices.
void TPreviewImagePrefs::SetFactorySettings()
{
    setMyPreviewImagePrefToFactoryDefaults(getMyPreviewImagePrefs());
    SetSettings(*getMyPreviewImagePrefs());
}

void TPreviewImagePrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    EnablePanelControl(this, kChoice, enable);
}

void RegisterPreviewPanelClasses()
{
    RegisterViewClass<TPreviewWindowPrefs>("TPreviewWindowPrefs");
    RegisterViewClass<TPreviewImagePrefs>("TPreviewImagePrefs");
}
