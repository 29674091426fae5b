/*
 * Drives the windows that browse, pick, move and delete chroma-key templates sorted into category
 * folders. A control's event reaches a window's DoEvent, which goes by the identifier of the
 * source view; a changed category pop-up is compared with the item number kept in the window and,
 * if it differs, its text goes to the matching list through SetCategory. The pop-ups share menu
 * 2040, so a window fills that menu before it points a pop-up at it. Moving and deleting work on
 * file specs first and touch the list rows only once the template file itself has been moved or
 * deleted. A dialog is posed in a loop by its caller, which also closes it, unless the answer is
 * kNoIdentifier.
 */
#include "editor/CKTemplateWindows.h"

#include "editor/CKTemplateGrids.h"
#include "layout/CKTemplateCategories.h"
#include "layout/DropViewPlacing.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/ChromaKeyPrefsPanel.h"
#include "foundation/AppFolders.h"
#include "foundation/CloseWindowCommand.h"
#include "foundation/EventPolling.h"
#include "foundation/FileCopying.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"
#include "foundation/PostedCommands.h"
#include "prefs/PreferencePanel.h"
#include "prefs/PreviewWindowHeights.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/MacException_AC.h"
#include "base/PathComponent.h"
#include "base/TextUtils.h"
#include "system/Log.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/BarScroller.h"
#include "framework/Controls.h"
#include "framework/TitleStrip.h"
#include "framework/ViewResources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr IDType kFolderPopup = MakeOSType("fold");
constexpr IDType kSecondFolderPopup = MakeOSType("fld2");
constexpr IDType kTemplateList = MakeOSType("layo");
constexpr IDType kTemplateScroller = MakeOSType("scrl");
constexpr IDType kSecondTemplateList = MakeOSType("lay0");
constexpr IDType kStrip = MakeOSType("smpc");
constexpr IDType kDone = MakeOSType("done");
constexpr IDType kApply = MakeOSType("appl");
constexpr IDType kSetup = MakeOSType("setp");
constexpr IDType kCKTemplatesRadio = MakeOSType("ckte");
constexpr IDType kTemplatesRadio = MakeOSType("temp");
constexpr IDType kSaveOverview = MakeOSType("sovw");
constexpr IDType kNewCategory = MakeOSType("newc");
constexpr IDType kMove = MakeOSType("move");
constexpr IDType kDelete = MakeOSType("dele");
constexpr IDType kClear = MakeOSType("clea");
constexpr IDType kName = MakeOSType("name");
// An OSType holds four characters, so the two trailing spaces belong to the identifier.
constexpr IDType kOK = MakeOSType("ok  ");
constexpr IDType kCancel = MakeOSType("canc");
// These two identifiers are looked up in another window: the 'clea' button finds the preview
// window by the first and its template page by the second.
constexpr IDType kPreviewWindowID = MakeOSType("prev");
constexpr IDType kDropPageID = MakeOSType("view");

constexpr short kCategoryMenuID = 2040;
constexpr short kDeleteTemplateAlert = 1084;
constexpr long kSettingsMenuCommand = 1014;
constexpr short kThumbnailWindowGap = 32;
// The name is made a CStr31_AC when the folder is created, which holds no more than 31 characters.
constexpr short kCategoryNameLength = 31;

// Accepts null, so callers can pass the unchecked result of a dynamic_cast of FindSubView.
CStr255_AC CurrentItemText(TPopup* popup)
{
    CStr255_AC text;
    if (popup)
        popup->GetItemText(popup->GetCurrentItem(), text);
    return text;
}

// A category pop-up shows menu 2040 as it is now, on its first item.
void FillCategoryPopup(TPopup* popup)
{
    if (!popup)
        return;
    popup->SetMenuID(kCategoryMenuID);
    popup->SetCurrentItem(1, true);
}

// The item of menu 2040 naming `category` (upper case), 0 when none does.
short CategoryItem(const CStr255_AC& category)
{
    // UpperString works in place, so a copy is changed and the caller's spelling survives. The
    // menu lists categories in upper case, which is why the search text must be too.
    CStr255_AC upper = category;
    UpperString(upper.Data(), true);
    return FindStringInResourceMenu(upper, kCategoryMenuID);
}

// A posed window is only dismissed, since whoever posed it still has to read the answer and close
// it. Otherwise the close is posted as a command and not done at once, because the caller is the
// window's own DoEvent, which must return before the window goes away.
void PostClose(TWindow* window)
{
    if (window->IsPosing())
        window->Dismiss(kDone);
    else if (gApplication)
        gApplication->PostCommand(new TCloseWindowCommand(window));
}

void ShowMoveError(short err)
{
    char text[256];
    std::snprintf(text, sizeof text, "Cannot Copy and Move File!\rError Code = %i", err);
    DisplayNormalMessage(text);
}

// Whether a file of that name, in any case, lies in folder `dirID`.
bool NameTakenIn(const FSSpec& file, long dirID)
{
    // Only the parent folder changes; the volume stays that of `file`, so the answer holds for a
    // destination on the same volume. The check takes a pointer, and working on a copy keeps the
    // caller's spec as it was.
    FSSpec there = file;
    there.parID = SInt32(dirID);
    return IsExistingFileIgnoringCase(&there);
}

// Takes the entry `row` out of a list and its row out of the grid.
void RemoveListRow(TCKFolderList* list, short row)
{
    // Row 0, which RowNaming returns for no match, ends here without effect, so its result can be
    // passed straight in.
    if (!list || row < 1 || row > list->GetNumberOfRows())
        return;
    list->RemoveEntry(row);
    // The grid still counts the removed row at this point, hence the test for `row` in the loop.
    // With heights 20, 30, 40 and row 2, the vector becomes 20, 40; the grid is then cut to two
    // rows and row 2 gets height 40. Sizes are saved before SetDimensions and written back after
    // it, so the remaining rows keep their own heights.
    std::vector<long> heights;
    for (short r = 1; r <= list->GetNumberOfRows(); ++r)
        if (r != row)
            heights.push_back(list->GetRowHeight(r));
    std::vector<long> widths;
    for (short c = 1; c <= list->GetNumberOfColumns(); ++c)
        widths.push_back(list->GetColumnWidth(c));
    list->SetDimensions(short(heights.size()), short(widths.size()));
    // Rows and columns count from 1, the vectors from 0.
    for (short r = 1; r <= short(heights.size()); ++r)
        list->SetRowHeight(r, heights[r - 1]);
    for (short c = 1; c <= short(widths.size()); ++c)
        list->SetColumnWidth(c, widths[c - 1]);
    list->ForceRedraw();
}

// The row of `list` listing the file named like `file` (ignoring case), 0
// when none does.
short RowNaming(TCKFolderList* list, const FSSpec& file)
{
    if (!list)
        return 0;
    // The name in an FSSpec is a Pascal string: byte 0 holds the length and the characters start
    // at byte 1.
    const CStr255_AC wanted = CStr255_AC::FromBytes(
        std::string_view(reinterpret_cast<const char*>(file.name + 1), file.name[0]));
    for (long entry = 1; entry <= list->CountFiles(); ++entry) {
        const FSSpec listed = list->GetTemplateFile(entry);
        const CStr255_AC name = CStr255_AC::FromBytes(
            std::string_view(reinterpret_cast<const char*>(listed.name + 1), listed.name[0]));
        // The last two arguments make the comparison ignore case but respect accents, so "Beach"
        // matches "BEACH" while "Café" does not match "CAFE".
        if (EqualString(name.Data(), wanted.Data(), false, true))
            return short(entry);
    }
    return 0;
}

} // namespace

// ---- TCKFolderWindow ----------------------------------------------------------------------

void TCKFolderWindow::DoPostCreate(TDocument* itsDocument)
{
    TTopBarWindow::DoPostCreate(itsDocument);
    // The menu is rebuilt before the pop-up is set to it, so that item 1 is the first category of
    // the present folder.
    fillCKCategoryMenu();
    FillCategoryPopup(dynamic_cast<TPopup*>(FindSubView(kFolderPopup)));
    // Matches the item FillCategoryPopup has just set, so an event that leaves the pop-up on item
    // 1 does not reload the strip.
    fCurrentCategoryItem = 1;
}

void TCKFolderWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TTopBarWindow::DoEvent(eventNumber, source, event);
    auto* view = dynamic_cast<TView*>(source);
    if (!view)
        return;
    auto* strip = dynamic_cast<TCKFolderList*>(FindSubView(kStrip));
    switch (view->GetIdentifier()) {
    case kDone: PostClose(this); break;
    case kFolderPopup:
        // The stored item is the last one acted on; an event that leaves the choice unchanged
        // loads nothing.
        if (auto* popup = dynamic_cast<TPopup*>(view); popup && popup->GetCurrentItem() != fCurrentCategoryItem) {
            fCurrentCategoryItem = popup->GetCurrentItem();
            if (strip)
                strip->SetCategory(CurrentItemText(popup));
        }
        break;
    case kApply:
        // The settings go to the last selected column, so the strip must have at least one column
        // as well as an overlay view.
        if (strip && strip->GetNumberOfColumns() > 0 && strip->HasOverlayView())
            strip->SetNewOverlaySettings(strip->GetLastSelectedColumn());
        EnableControl(view, false);
        break;
    case kSetup:
        // Set before the command is posted, because the posted command runs later and the chosen
        // panel has to be in place by then.
        gLastSelectedPreference = getItemNumberFromConstant(kPrefConstantChromaKey);
        if (gApplication)
            gApplication->PostCommand(new TPostMenuCommand(kSettingsMenuCommand, 0));
        break;
    default: break;
    }
}

// ---- TChromakeyFolderWindow ---------------------------------------------------------------

void TChromakeyFolderWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    fillCKCategoryMenu();
    const CStr255_AC defaultFolder(getMyNewOneUpPrefs()->defaultFolder);
    auto* folders = dynamic_cast<TPopup*>(FindSubView(kFolderPopup));
    FillCategoryPopup(folders);
    fFolderItem = 1;
    if (auto* list = dynamic_cast<TOverlayListView*>(FindSubView(kTemplateList))) {
        list->SetCategory(defaultFolder);
        // Read back after SetCategory instead of assumed, so the field agrees with the pop-up even
        // if loading the default folder has changed its item.
        if (folders)
            fFolderItem = folders->GetCurrentItem();
    }
    auto* folders2 = dynamic_cast<TPopup*>(FindSubView(kSecondFolderPopup));
    auto* list2 = dynamic_cast<TOverlayListView*>(FindSubView(kSecondTemplateList));
    // The second pair is optional: a view without 'fld2' or 'lay0' skips this block and
    // fFolder2Item stays 0.
    if (folders2 && list2) {
        FillCategoryPopup(folders2);
        list2->SetCategory(defaultFolder);
        fFolder2Item = folders2->GetCurrentItem();
    }
}

void TChromakeyFolderWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TWindow::DoEvent(eventNumber, source, event);
    auto* view = dynamic_cast<TView*>(source);
    if (!view)
        return;
    auto* folders = dynamic_cast<TPopup*>(FindSubView(kFolderPopup));
    auto* list = dynamic_cast<TOverlayListView*>(FindSubView(kTemplateList));
    switch (view->GetIdentifier()) {
    case kOK:
    case kCancel:
        // The identifier becomes the result of PoseModally, where the caller tells OK from Cancel.
        // The window is not closed here; that is the caller's part, since it still reads the
        // selection from it.
        if (IsPosing())
            Dismiss(view->GetIdentifier());
        break;
    case kDone: PostClose(this); break;
    case kFolderPopup:
        if (folders && folders->GetCurrentItem() != fFolderItem) {
            fFolderItem = folders->GetCurrentItem();
            if (list)
                list->SetCategory(CurrentItemText(folders));
        }
        break;
    case kSecondFolderPopup:
        if (auto* folders2 = dynamic_cast<TPopup*>(view); folders2 && folders2->GetCurrentItem() != fFolder2Item) {
            fFolder2Item = folders2->GetCurrentItem();
            if (auto* list2 = dynamic_cast<TOverlayListView*>(FindSubView(kSecondTemplateList)))
                list2->SetCategory(CurrentItemText(folders2));
        }
        break;
    case kCKTemplatesRadio:
    case kTemplatesRadio: {
        const bool categories = view->GetIdentifier() == kCKTemplatesRadio;
        for (IDType id : { kSaveOverview, kNewCategory })
            if (TView* control = FindSubView(id))
                control->Show(categories, true);
        myApplicationPollEvent();
        // kUseTemplateFolder takes the place of a category name and makes the list show the
        // templates folder's own files. The pop-up and fFolderItem are left alone, so switching
        // back to 'ckte' brings up the category that was chosen before.
        if (list)
            list->SetCategory(categories ? CurrentItemText(folders) : CStr255_AC(kUseTemplateFolder));
        break;
    }
    case kNewCategory: NewCategory(); break;
    case kMove: MoveCKTemplate(); break;
    case kDelete: DeleteCKTemplate(); break;
    default: break;
    }
}

void TChromakeyFolderWindow::NewCategory()
{
    TWindow* dialog = NewTemplateWindow(kCKNewCategoryViewID, nullptr);
    if (!dialog)
        return;
    for (;;) {
        // Each `continue` below poses the same dialog again, so the operator can correct the name.
        // Cancel and success leave the loop by `break` and reach Close; kNoIdentifier returns
        // directly, because the dialog must not be touched any more.
        const IDType answer = dialog->PoseModally();
        // A dialog closed while posed has freed itself.
        if (answer == kNoIdentifier)
            return;
        if (answer == kCancel)
            break;
        if (answer != kOK)
            continue;
        CStr255_AC typed;
        if (auto* field = dynamic_cast<TEditText*>(dialog->FindSubView(kName)))
            field->GetText(typed);
        // Cut before any test, so the name that is checked, created and looked up is one and the
        // same. Of 40 typed characters the first 31 are kept.
        const CStr255_AC name = CStr255_AC::FromBytes(typed.Bytes().substr(0, kCategoryNameLength));
        // One folder inside the templates folder: no path, no "." or "..".
        if (!IsOnePathComponent(name.Bytes()))
            continue;
        if (findFolder(gTemplateFSSpec2, name) != -1) {
            DisplayNormalMessage("Category already exists!");
            continue;
        }
        FSSpec made {};
        const short err = createNewFolder(CStr31_AC(name), gTemplateFSSpec2.vRefNum, gTemplateFSSpec2.parID, &made);
        // Success is not judged by `err` alone: a parent ID of -9999 counts as failure, and the
        // folder must also be found again on disk.
        if (made.parID == -9999 || findFolder(gTemplateFSSpec2, name) == -1) {
            // When the creation failed without an error code, dupFNErr is shown in place of 0,
            // which would read as success.
            displayFileResultCode(err ? err : dupFNErr);
            continue;
        }
        // The menu lists the folder as it is now, every category in upper
        // case; the new one becomes current.
        fillCKCategoryMenu();
        const short item = CategoryItem(name);
        if (auto* folders = dynamic_cast<TPopup*>(FindSubView(kFolderPopup))) {
            folders->SetMenuID(kCategoryMenuID);
            folders->SetCurrentItem(item > 0 ? item : 1, true);
            // With the new item stored, DoEvent sees no change in the pop-up and does not load the
            // list a second time; the list is loaded explicitly further down.
            fFolderItem = folders->GetCurrentItem();
        }
        if (auto* folders2 = dynamic_cast<TPopup*>(FindSubView(kSecondFolderPopup))) {
            const CStr255_AC shown = CurrentItemText(folders2);
            folders2->SetMenuID(kCategoryMenuID);
            const short again = CategoryItem(shown);
            folders2->SetCurrentItem(again > 0 ? again : 1, true);
            fFolder2Item = folders2->GetCurrentItem();
        }
        if (auto* list = dynamic_cast<TOverlayListView*>(FindSubView(kTemplateList)))
            list->SetCategory(name);
        break;
    }
    dialog->Close();
}

void TChromakeyFolderWindow::MoveCKTemplate()
{
    auto* list = dynamic_cast<TChromakeyFolderContentsView2*>(FindSubView(kTemplateList));
    if (!list || !list->AnyCellSelected()) {
        DisplayNormalMessage("Nothing Selected!");
        return;
    }
    auto* folders = dynamic_cast<TPopup*>(FindSubView(kFolderPopup));
    auto* folders2 = dynamic_cast<TPopup*>(FindSubView(kSecondFolderPopup));
    if (!folders2)
        return;
    // Both pop-ups show menu 2040, so equal item numbers mean the same category.
    if (folders && folders->GetCurrentItem() == folders2->GetCurrentItem()) {
        DisplayNormalMessage("Source Folder is the same as destination folder!");
        return;
    }
    const short row = list->GetLastSelectedRow();
    // The grid's selection is checked against the number of files, as the row is used as an entry
    // number in GetTemplateFile.
    if (row < 1 || row > list->CountFiles()) {
        DisplayNormalMessage("Nothing Selected!");
        return;
    }
    const CStr255_AC destination = CurrentItemText(folders2);
    // A name that is not a single path component never reaches findFolder, which keeps the
    // destination directly inside the templates folder. A refused name and a missing folder both
    // give -1 and are reported as dirNFErr.
    const long dirID = IsOnePathComponent(destination.Bytes()) ? findFolder(gTemplateFSSpec2, destination) : -1;
    if (dirID == -1) {
        ShowMoveError(dirNFErr);
        return;
    }
    // Taken by value before anything changes, since the row's entry is removed from the list at
    // the end.
    const FSSpec templateFile = list->GetTemplateFile(row);
    FSSpec keyFile {};
    const bool hasKeyFile = FindCKKeyFile(templateFile, keyFile);
    // Nothing in the destination is replaced.
    if (NameTakenIn(templateFile, dirID) || (hasKeyFile && NameTakenIn(keyFile, dirID))) {
        DisplayNormalMessage("A template of this name is already in the destination folder!");
        return;
    }
    // The key file first: a template never arrives without its key.
    if (hasKeyFile) {
        TFile key;
        key.Specify(keyFile);
        // If the key file cannot be moved, the template is not tried at all and both lists stay as
        // they are.
        if (myTFileMoveFile(&key, templateFile.vRefNum, dirID) != noErr)
            return;
    }
    TFile file;
    file.Specify(templateFile);
    if (myTFileMoveFile(&file, templateFile.vRefNum, dirID) != noErr) {
        // The key file has already moved, so it is sent back to join its template. Going from
        // folder 100 to folder 200, `movedKey` gets parent 200, where the key now lies, and the
        // move targets 100, the parent still kept in `keyFile`. The result of this second move is
        // not checked.
        if (hasKeyFile) {
            FSSpec movedKey = keyFile;
            movedKey.parID = SInt32(dirID);
            TFile key;
            key.Specify(movedKey);
            myTFileMoveFile(&key, keyFile.vRefNum, keyFile.parID);
        }
        return;
    }
    // The source list loses just the one row, without being read again from disk; the second list
    // is reloaded from the destination folder so that it picks up the arrival.
    RemoveListRow(list, row);
    if (auto* list2 = dynamic_cast<TOverlayListView*>(FindSubView(kSecondTemplateList)))
        list2->SetCategory(destination);
}

void TChromakeyFolderWindow::DeleteCKTemplate()
{
    auto* list = dynamic_cast<TChromakeyFolderContentsView2*>(FindSubView(kTemplateList));
    if (!list || !list->AnyCellSelected()) {
        DisplayNormalMessage("Nothing Selected!");
        return;
    }
    const short row = list->GetLastSelectedRow();
    // The spec is fetched before the alert is shown, so the file deleted is the one that was
    // selected when the question was asked.
    const FSSpec templateFile = list->GetTemplateFile(row);
    const CStr255_AC name = list->GetFileNameOfSelectedCell();
    // The first ParamText string replaces ^0 in the alert's text.
    ParamText(name.Data(), nullptr, nullptr, nullptr);
    // Only item 1 of the alert goes on to delete; any other answer leaves the files alone.
    if (MacAppAlert(kDeleteTemplateAlert, nullptr, 2) != 1)
        return;
    // An empty name means the row gave no file, and there is nothing to delete.
    if (templateFile.name[0] == 0)
        return;
    FSSpec keyFile {};
    // Looked up while the template still exists, because its spec is what the search starts from.
    const bool hasKeyFile = FindCKKeyFile(templateFile, keyFile);
    // The template goes first, the reverse of the order in MoveCKTemplate. If this fails, the key
    // file is still there and the template stays usable; if the key file's own deletion fails
    // later, only an unneeded key remains, which is logged and does not stop the lists from being
    // updated.
    const OSErr err = FSpDelete(&templateFile);
    if (err != noErr) {
        displayFileResultCode(err);
        return;
    }
    if (hasKeyFile)
        if (const OSErr keyErr = FSpDelete(&keyFile); keyErr != noErr)
            NSLog("The key file of a deleted chroma-key template stays (error %d)", keyErr);
    auto* folders = dynamic_cast<TPopup*>(FindSubView(kFolderPopup));
    auto* folders2 = dynamic_cast<TPopup*>(FindSubView(kSecondFolderPopup));
    auto* list2 = dynamic_cast<TCKFolderList*>(FindSubView(kSecondTemplateList));
    // With both pop-ups on the same category the second list may show the deleted file too. Its
    // row is found by name, not taken from `row`, as that number belongs to the first list.
    if (folders && folders2 && list2 && folders->GetCurrentItem() == folders2->GetCurrentItem())
        RemoveListRow(list2, RowNaming(list2, templateFile));
    RemoveListRow(list, row);
}

// ---- TChromakeyTemplateSelectWindow -------------------------------------------------------

void TChromakeyTemplateSelectWindow::DoPostCreate(TDocument* itsDocument)
{
    TChromakeyFolderWindow::DoPostCreate(itsDocument);
    SetWindowTitleStrip(this, true);
    const CLongRect_AC screen = GetScreenRect();
    const CLongRect_AC frame = GetFrame();
    // With the screen's top at 0, a thumbnail window 200 high and a title bar of 22, the window
    // starts at 0 + 200 + 22 + 32 = 254. The width of the view's frame is kept, while its height
    // is replaced by whatever reaches to 1 above the screen's bottom.
    const long top = screen.top + getThumbNailWindowHeight() + getThumbNailWindowTitleBarHeight() + kThumbnailWindowGap;
    SetFrame(CLongRect_AC(SInt32(screen.left), SInt32(top), SInt32(screen.left + frame.Width()), SInt32(screen.bottom - 1)),
             true);
}

void TChromakeyTemplateSelectWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    // Everything but the 'clea' button goes to the base class, which handles the pop-ups, lists
    // and remaining buttons. Events of 'clea' stop here, and only a button hit has an effect.
    if (!view || view->GetIdentifier() != kClear) {
        TChromakeyFolderWindow::DoEvent(eventNumber, source, event);
        return;
    }
    if (eventNumber != mButtonHit)
        return;
    // Looked up afresh on each click, so no pointer to the preview is kept that could outlive it.
    // Without a preview window, or without a template page in it, the click does nothing.
    TWindow* preview = FindWindowWithIdentifier(kPreviewWindowID);
    if (auto* page = preview ? dynamic_cast<DropPageForLayout*>(preview->FindSubView(kDropPageID)) : nullptr)
        page->ResetTemplate();
}

OSStatus TChromakeyTemplateSelectWindow::HandleWindowEvent(void* call, TWindowEvent& event)
{
    // Returning noErr tells the Carbon Event Manager that the click is handled, so the standard
    // handler does not start dragging the window.
    if (event.kind == kEventWindowClickDragRgn)
        return noErr;
    return TChromakeyFolderWindow::HandleWindowEvent(call, event);
}

void TChromakeyTemplateSelectWindow::StartListBelow(const CLongRect_AC& cover)
{
    constexpr SInt32 kGap = 4;
    constexpr SInt32 kLeastHeight = 60; // three rows of templates
    auto* scroller = dynamic_cast<TBarScroller*>(FindSubView(kTemplateScroller));
    TView* bar = scroller ? scroller->GetScrollBar() : nullptr;
    if (!bar)
        return;
    const CLongRect_AC window = GetFrame();
    const CLongRect_AC list = scroller->GetFrame();
    const CLongRect_AC barFrame = bar->GetFrame();
    // The scroller's and bar's frames are relative to the window and `cover` is on the screen, so
    // the window's origin is added before they are compared. The rectangle runs to the right edge
    // of the bar, so covering the bar alone counts as well.
    const CLongRect_AC covered(window.left + list.left, window.top + list.top, window.left + barFrame.right,
                               window.top + list.bottom);
    if (covered.Intersect(cover).IsEmpty())
        return;
    // Back to window coordinates. With the window's top at 254 and the cover's bottom at 330, the
    // list starts at 330 - 254 + 4 = 80, or 334 on the screen. A second call with the same cover
    // then finds no overlap and changes nothing.
    const SInt32 top = cover.bottom - window.top + kGap;
    // The bottom may move up but never down: a list ending at 900 in a window 800 high ends at
    // 796, one ending at 700 stays there.
    const SInt32 bottom = std::min(list.bottom, GetExtent().bottom - kGap);
    // Too little height leaves both frames as they were, which also rules out a bottom edge above
    // the top.
    if (bottom - top < kLeastHeight) {
        NSLog("The list of templates has no room below the window over it");
        return;
    }
    // The list and its bar are framed separately, so both get the same top and bottom. The bars
    // are adjusted last, when the new height is known.
    scroller->SetFrame(CLongRect_AC(list.left, top, list.right, bottom), true);
    bar->SetFrame(CLongRect_AC(barFrame.left, top, barFrame.right, bottom), true);
    scroller->AdjustScrollBars();
}

// ---- TCKCategoryNameDialog ----------------------------------------------------------------

void TCKCategoryNameDialog::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TWindow::DoEvent(eventNumber, source, event);
    auto* view = dynamic_cast<TView*>(source);
    // Only ends the posing and passes the button's identifier on. The name is not checked here:
    // NewCategory reads it from the field afterwards and poses the dialog again if it will not do.
    if (eventNumber == mButtonHit && view && IsPosing()
        && (view->GetIdentifier() == kOK || view->GetIdentifier() == kCancel))
        Dismiss(view->GetIdentifier());
}

// ---- The picker --------------------------------------------------------------------------

IDType ChooseCKTemplateInPicker(FSSpec& chosen)
{
    TWindow* picker = nullptr;
    // An exception while building is logged and leaves `picker` null, so it ends like a plain null
    // result: the caller gets kNoIdentifier.
    try {
        picker = NewTemplateWindow(kCKTemplatePickerViewID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The chroma-key template picker (view %d) cannot be built: %s", kCKTemplatePickerViewID, e.what());
    }
    if (!picker)
        return kNoIdentifier;
    IDType answer = kNoIdentifier;
    for (;;) {
        answer = picker->PoseModally();
        // A picker closed while posed has freed itself.
        if (answer == kNoIdentifier)
            return kNoIdentifier;
        if (answer == kCancel)
            break;
        if (answer != kOK)
            continue;
        const CStr255_AC category = CurrentItemText(dynamic_cast<TPopup*>(picker->FindSubView(kFolderPopup)));
        auto* list = dynamic_cast<TChromakeyFolderContentsView2*>(picker->FindSubView(kTemplateList));
        // A missing list gives an empty name and so leads to the same message as no selection.
        const CStr255_AC name = list ? list->GetFileNameOfSelectedCell() : CStr255_AC();
        if (name.Length() == 0) {
            DisplayNormalMessage("Please select a CK template to open!");
            continue;
        }
        // The list names templates in upper case; the file keeps its own.
        const long folder = IsOnePathComponent(category.Bytes()) ? findFolder(gTemplateFSSpec2, category) : -1;
        // The folder may still be -1 here; the spec is used only after the test below has ruled
        // that out.
        FSSpec file { gTemplateFSSpec2.vRefNum, SInt32(folder), { 0 } };
        // One byte of the field is reserved for the length, so a longer name is cut and cannot run
        // past the array.
        const std::size_t length = std::min<std::size_t>(name.Length(), sizeof file.name - 1);
        std::memcpy(file.name + 1, name.Data() + 1, length);
        file.name[0] = UInt8(length);
        if (folder != -1 && IsExistingFileIgnoringCase(&file)) {
            // `chosen` is written only here, after the file has been found, so any answer other
            // than kOK leaves the caller's spec unchanged. The copy is made after the check, which
            // takes a pointer to `file` and can put the name as it lies on disk into it.
            chosen = file;
            break;
        }
    }
    picker->Close();
    return answer;
}

// Ties each class to the name by which a view resource asks for it, so the strings must agree with
// the resources. It has to run before NewTemplateWindow builds one of these windows; the grid
// classes are registered along with them because the windows contain those lists.
void RegisterCKTemplateWindowClasses()
{
    RegisterCKTemplateGridClasses();
    RegisterViewClass<TCKFolderWindow>("TCKFolderWindow");
    RegisterViewClass<TChromakeyFolderWindow>("TChromakeyFolderWindow");
    RegisterViewClass<TChromakeyTemplateSelectWindow>("TChromakeyTemplateSelectWindow");
    RegisterViewClass<TCKCategoryNameDialog>("TCKCategoryNameDialog");
}
