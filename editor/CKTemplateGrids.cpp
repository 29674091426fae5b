/*
 * Fills grids with the chroma-key templates of a folder, draws their thumbnails and names, and
 * hands a double-clicked template to whoever registered a switcher. A SetCategory call refills the
 * grid's file list through ListCategory, then sets the grid's shape and brings the category pop-up
 * in line. Drawing and clicks later turn a row or column number into an entry of that list,
 * counted from 1, so shape and list must stay in step. The strip gains its columns from a
 * cooperative thread, while the row lists are shaped in one go. The last category is shared
 * through gLastCategory, which also decides whether a row list may make thumbnails.
 */
#include "editor/CKTemplateGrids.h"

#include "editor/CKTemplateWindows.h"
#include "layout/CKTemplateCategories.h"
#include "layout/GraphicsLibrary.h"
#include "layout/TLayoutView.h"
#include "layout/TemplateThumbnails.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/CloseWindowCommand.h"
#include "foundation/EventPolling.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/ThumbnailResources.h"

#include "base/MacException_AC.h"
#include "base/PathComponent.h"
#include "base/TextUtils.h"
#include "system/Log.h"
#include "files/FinderInfo.h"
#include "files/TFile.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "graphics/Pictures.h"
#include "graphics/QuickDraw.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Null until a switcher is set; ApplyTemplate tests it before each call.
CKTemplateSwitcher gCKTemplateSwitcher = nullptr;

constexpr IDType kFolderPopup = MakeOSType("fold");
constexpr IDType kSecondFolderPopup = MakeOSType("fld2");
constexpr short kCategoryMenuID = 2040;
constexpr short kListProgressWindowID = 9003;

constexpr long kThumbnailSize = 70;
constexpr long kNameRowHeight = 12;
constexpr long kNameColumnWidth = 280;
constexpr long kVerticalNameColumnWidth = 135;
// A name wider than the name column gets this much more room above and below.
constexpr short kLongNameGrowth = 10;

// Cuts the text to 31 bytes, which with the length byte fill the 32 of the string type. A 40-byte
// category is therefore stored as its first 31 bytes.
TemplatePascalStr<32> First31(const CStr255_AC& text)
{
    return TemplatePascalStr<32>::FromBytes(text.Bytes().substr(0, 31));
}

// Byte 0 of an FSSpec name is its length and the characters start at byte 1; there is no
// terminating zero to rely on.
CStr255_AC NameOf(const FSSpec& fileSpec)
{
    return CStr255_AC::FromBytes(std::string_view(reinterpret_cast<const char*>(fileSpec.name + 1), fileSpec.name[0]));
}

// The thumbnail stored in the template file; with `make` one is made and
// stored first when the file has none. Null when there is none.
PicHandle TemplateThumbnail(const FSSpec& fileSpec, bool make)
{
    if (fileSpec.name[0] == 0)
        return nullptr;
    // A stored thumbnail wins, so the costly making happens at most once for a file that can keep
    // the result.
    if (PicHandle picture = GetThumbnailResourceFromFile(fileSpec, false))
        return picture;
    if (!make)
        return nullptr;
    // A failure here is only logged, because this runs while a grid is fetching its pictures; the
    // cell then simply has no picture.
    try {
        TFile file;
        file.Specify(fileSpec);
        createThumbnail4CKTemplateFile(&file);
    } catch (const CMacException_AC& e) {
        NSLog("The thumbnail of a chroma-key template could not be made: %s", e.what());
        return nullptr;
    }
    // Read again from the file rather than taken from the maker, so a thumbnail that was not
    // stored comes back as null.
    return GetThumbnailResourceFromFile(fileSpec, false);
}

} // namespace

CKTemplateSwitcher setCKTemplateSwitcher(CKTemplateSwitcher switcher)
{
    // Handing back the previous switcher lets a caller put it back later.
    return std::exchange(gCKTemplateSwitcher, switcher);
}

// ---- TSimpleGraphicsThread --------------------------------------------------------------

void TSimpleGraphicsThread::Run()
{
    // The grid pointer is not owned, so the grid has to stop this thread before it changes or
    // drops what the thread reads.
    if (!fGrid || IsShutdownRequested()) {
        End();
        return;
    }
    fGrid->DrawGraphicsThread();
}

// ---- TCKFolderList ----------------------------------------------------------------------

bool TCKFolderList::ListCategory(const CStr255_AC& category, bool templatesFolder)
{
    // Creates the list on first use and empties it before any check, so a return of false leaves
    // an empty list and not the previous category's files.
    if (!fFileList)
        fFileList = new TSortedCKFolderList;
    FreeFiles();
    // The special name counts only when the caller allows it; otherwise it is looked up like an
    // ordinary category folder.
    const bool useTemplates = templatesFolder && category == CStr255_AC(kUseTemplateFolder);
    FSSpec folder {};
    long count = 0;
    TMyProgressIndicator* progress = nullptr;
    if (useTemplates) {
        folder = FSSpec { gTemplateFSSpec.vRefNum, gTemplateFSSpec.parID, {} };
        count = GetNumberOfFilesInDirectory(folder.vRefNum, folder.parID);
        progress = getTMyProgressIndicator();
        progress->Start(count, kListProgressWindowID, CStr255_AC::FromUtf8("Getting Template Files…"), 0);
    } else {
        // The category must be a single folder name, so a text with path separators cannot lead
        // the lookup out of the templates' parent folder.
        if (!IsOnePathComponent(category.Bytes()))
            return false;
        const long dirID = findFolder(gTemplateFSSpec2, category);
        if (dirID == -1)
            return false;
        folder = FSSpec { gTemplateFSSpec2.vRefNum, SInt32(dirID), {} };
    }
    // The loop never changes index itself; it relies on the folder walk to move it on, and an
    // empty name ends the listing.
    short index = 1;
    long listed = 0;
    for (CStr255_AC name = getFileNameOfNextCKFileInFolder(folder, index); name.Length() > 0;
         name = getFileNameOfNextCKFileInFolder(folder, index)) {
        FSSpec fileSpec = folder;
        // An FSSpec name holds one length byte and at most 63 characters, so a longer name is cut
        // before the copy.
        const std::size_t length = std::min<std::size_t>(name.Length(), 63);
        fileSpec.name[0] = UInt8(length);
        std::memcpy(fileSpec.name + 1, name.Bytes().data(), length);
        auto* file = new TFile;
        file->Specify(fileSpec);
        fFileList->Insert(file);
        // Progress exists only for the templates folder. Events are polled after each file so the
        // application keeps responding during a long walk, and the caller has to stop the
        // indicator.
        if (progress) {
            progress->SetProgress(++listed, count, true);
            myApplicationPollEvent();
        }
    }
    return true;
}

void TCKFolderList::ShowCategoryInPopup(IDType popupID, const CStr255_AC& category)
{
    auto* popup = dynamic_cast<TPopup*>(FindInWindow(popupID));
    if (!popup)
        return;
    CStr255_AC shown;
    popup->GetItemText(popup->GetCurrentItem(), shown);
    // Leaves the pop-up untouched when it already shows the category, which avoids a needless
    // redraw.
    if (shown == category)
        return;
    CStr255_AC wanted = category;
    UpperString(wanted.Data(), true);
    // The item is found in menu resource 2040 but applied to the pop-up, so both must list the
    // categories in the same order. A category that is not found, or lies beyond the pop-up's
    // items, leaves the selection as it was.
    const short item = FindStringInResourceMenu(wanted, kCategoryMenuID);
    if (item > 0 && item <= popup->GetNumberOfItems())
        popup->SetCurrentItem(item, true);
}

FSSpec TCKFolderList::GetTemplateFile(long entry) const
{
    FSSpec fileSpec {};
    TFile* file = fFileList && entry >= 1 && entry <= fFileList->GetSize() ? static_cast<TFile*>(fFileList->At(entry))
                                                                          : nullptr;
    if (!file)
        return fileSpec;
    file->GetFileSpec(fileSpec);
    // The list names the template in upper case; the file keeps its own case.
    FSSpec onDisk = fileSpec;
    // The lookup works on a copy, so when no such file is found the listed name is returned
    // unaltered.
    if (IsExistingFileIgnoringCase(&onDisk))
        return onDisk;
    return fileSpec;
}

void TCKFolderList::RemoveEntry(long entry)
{
    if (!fFileList || entry < 1 || entry > fFileList->GetSize())
        return;
    // The entry leaves the list before its file object is deleted, so the list never holds a
    // dangling pointer. Later entries move down by one.
    auto* file = static_cast<TFile*>(fFileList->At(entry));
    fFileList->AtDelete(entry);
    delete file;
}

void TCKFolderList::SetCategory(CStr255_AC category)
{
    // The thread reads the file list, so it has to stop before ListCategory frees the entries.
    StopThread();
    RemoveBalloons();
    ListCategory(category, false);
    gLastCategory = First31(category);
    // The columns come from the thread, one an idle step, each with its
    // hover label.
    SetDimensions(2, 0);
    SetRowHeight(1, kThumbnailSize);
    SetRowHeight(2, kNameRowHeight);
    ShowCategoryInPopup(kFolderPopup, category);
    // Read after the pop-up was brought in line, so the window remembers the item now shown.
    if (auto* window = dynamic_cast<TCKFolderWindow*>(GetWindow()))
        if (auto* popup = dynamic_cast<TPopup*>(window->FindSubView(kFolderPopup)))
            window->SetCurrentCategoryItem(popup->GetCurrentItem());
    // Started last, when the list and both row heights are ready; the grid begins with no columns
    // and the thread adds them.
    fThreadRunner = new CThreadRunner_AC(new TSimpleGraphicsThread(this));
    ForceRedraw();
}

void TCKFolderList::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    GridCell cell;
    if (IdentifyPoint(where, cell) != inCell)
        return;
    // Selection is posted as a command, while a double click below acts at once on the column
    // under the pointer and does not depend on the selection.
    if (CanSelectCell(cell) && gApplication)
        gApplication->PostCommand(new TColumnSelectCommand(this, where, event && event->IsShiftKeyPressed(),
                                                           event && event->IsCommandKeyPressed()));
    if (event && event->GetClickCount() > 1)
        ApplyTemplate(cell.column, true);
}

void TCKFolderList::ApplyTemplate(long entry, bool checkType)
{
    const FSSpec templateFile = GetTemplateFile(entry);
    if (templateFile.name[0] == 0)
        return;
    // With the check on, a file whose type cannot be read is refused like one of a wrong type, and
    // the window stays open.
    if (checkType) {
        FInfo info {};
        const bool read = FSpGetFInfo(&templateFile, &info) == noErr;
        if (!read || (info.fdType != kTemplateLayoutType && info.fdType != kChromaKeyLayoutType)) {
            DisplayNormalMessage("This is not a valid Chromakey Template!");
            return;
        }
    }
    if (gCKTemplateSwitcher)
        gCKTemplateSwitcher(templateFile);
    // Closing is posted, not done here, because this grid belongs to the window and is still
    // handling the click.
    if (getMyNewOneUpPrefs()->closeCKWindowOnDoubleClick && gApplication)
        if (TWindow* window = GetWindow())
            gApplication->PostCommand(new TCloseWindowCommand(window));
}

PicHandle TCKFolderList::GetPictureHandle(GridCell cell)
{
    return TemplateThumbnail(GetTemplateFile(cell.column), true);
}

CStr255_AC TCKFolderList::GetText(GridCell cell)
{
    return ListedName(cell.column);
}

CStr255_AC TCKFolderList::ListedName(long entry) const
{
    // Returns the name as listed without touching the disk, unlike GetTemplateFile, which makes it
    // the cheaper choice for drawing.
    if (!fFileList || entry < 1 || entry > fFileList->GetSize())
        return CStr255_AC();
    FSSpec fileSpec {};
    static_cast<TFile*>(fFileList->At(entry))->GetFileSpec(fileSpec);
    return NameOf(fileSpec);
}

// ---- TChromakeyFolderContentsView -----------------------------------------------------------

void TChromakeyFolderContentsView::SetListCategory(CStr255_AC category, bool fallBack, IDType popupID, bool setLast,
                                                   long nameWidth)
{
    StopThread();
    RemoveBalloons();
    // The category is a copy, so the fallback can overwrite it; the pop-up and gLastCategory then
    // follow the category really listed. If item 1 is missing too, the list stays empty.
    if (!ListCategory(category, true) && fallBack)
        if (auto* popup = dynamic_cast<TPopup*>(FindInWindow(kFolderPopup)); popup && popup->GetNumberOfItems() > 0) {
            popup->GetItemText(1, category);
            ListCategory(category, true);
        }
    // Stored before the redraw, because GetPictureHandle compares it with the templates folder's
    // name to decide whether to make thumbnails.
    if (setLast)
        gLastCategory = First31(category);
    const short rows = short(std::min<long>(CountFiles(), 32767));
    SetDimensions(rows, 2);
    SetColumnWidth(1, kThumbnailSize);
    SetColumnWidth(2, nameWidth);
    for (short row = 1; row <= rows; ++row)
        SetRowHeight(row, kThumbnailSize);
    ShowCategoryInPopup(popupID, category);
    // Started for "UseTemplateFolder" or not, the progress window ends here.
    getTMyProgressIndicator()->Stop();
    ForceRedraw();
}

void TChromakeyFolderContentsView::SetCategory(CStr255_AC category)
{
    SetListCategory(category, true, kFolderPopup, true, kNameColumnWidth);
}

PicHandle TChromakeyFolderContentsView::GetPictureHandle(GridCell cell)
{
    // The templates folder's own templates are shown as they are.
    const bool make = !(gLastCategory == TemplatePascalStr<32>(kUseTemplateFolder));
    return TemplateThumbnail(GetTemplateFile(cell.row), make);
}

CStr255_AC TChromakeyFolderContentsView::GetText(GridCell cell)
{
    return cell.column == 2 ? ListedName(cell.row) : CStr255_AC();
}

Rect TChromakeyFolderContentsView::NameBox(const CLongRect_AC& cellRect, const CStr255_AC& name)
{
    // The font is set first because both measurements below use the current one; DrawCell also
    // relies on it still being set when it draws.
    TextFont(3);
    TextSize(9);
    FontInfo info {};
    GetFontInfo(&info);
    const short lineHeight = short(info.ascent + info.descent + info.leading + 5);
    // Centres the text box on the row. With a line height of 17 in a row of 70 the margin is 53 /
    // 2 = 26, leaving a box 18 high; a name wider than 280 gets 38, room for a second line.
    const short margin = short((GetRowHeight(1) - lineHeight) / 2);
    Rect box = cellRect.ToRect();
    box.right -= 1;
    box.top += margin;
    box.bottom -= margin;
    if (StringWidth(name.Data()) > kNameColumnWidth) {
        box.top -= kLongNameGrowth;
        box.bottom += kLongNameGrowth;
    }
    return box;
}

void TChromakeyFolderContentsView::DrawCell(GridCell cell, const CLongRect_AC& cellRect)
{
    // The thumbnail fitted into its cell and centred, as every import list
    // draws it.
    if (cell.column == 1) {
        TBaseImportList::DrawCell(cell, cellRect);
        return;
    }
    if (cell.column != 2)
        return;
    const CStr255_AC name = GetText(cell);
    // Must come before the drawing, as NameBox also selects the font.
    const Rect box = NameBox(cellRect, name);
    const RGBColor black { 0, 0, 0 };
    RGBForeColor(&black);
    MADrawString(name, box, teJustLeft);
    PenNormal();
}

// ---- TChromakeyFolderContentsView2 ----------------------------------------------------------

void TChromakeyFolderContentsView2::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    GridCell cell;
    if (IdentifyPoint(where, cell) == inCell && CanSelectCell(cell) && gApplication)
        gApplication->PostCommand(new TRowSelectCommand(this, where, event && event->IsShiftKeyPressed(),
                                                        event && event->IsCommandKeyPressed()));
}

short TChromakeyFolderContentsView2::GetLastSelectedRow() const
{
    // Searches from the bottom, so with rows 2 and 5 selected the answer is 5. One selected cell
    // in either column is enough.
    for (short row = GetNumberOfRows(); row >= 1; --row)
        for (short column = 1; column <= GetNumberOfColumns(); ++column)
            if (IsCellSelected(GridCell { row, column }))
                return row;
    return 0;
}

CStr255_AC TChromakeyFolderContentsView2::GetFileNameOfSelectedCell()
{
    const short row = GetLastSelectedRow();
    // Asks for column 2, since GetText returns nothing for the thumbnail column.
    return row ? GetText(GridCell { row, 2 }) : CStr255_AC();
}

// ---- TChromakeyFolderContentsView3 ----------------------------------------------------------

void TChromakeyFolderContentsView3::SetCategory(CStr255_AC category)
{
    // No fallback here: a missing category leaves this list empty.
    SetListCategory(category, false, kSecondFolderPopup, false, kNameColumnWidth);
}

// ---- TVerticalCKFolderList ------------------------------------------------------------------

void TVerticalCKFolderList::SetCategory(CStr255_AC category)
{
    // Keeps the category as asked for, even when it turns out to be missing, since no fallback
    // replaces it.
    myCKCategory = First31(category);
    SetListCategory(category, false, kFolderPopup, true, kVerticalNameColumnWidth);
}

void TVerticalCKFolderList::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    // The inherited handler posts the selection but keeps its cell to itself, so the point is
    // identified again for the double click.
    TChromakeyFolderContentsView2::DoMouseCommand(where, event, hysteresis);
    GridCell cell;
    // Passes false, so the file's type is not checked here, unlike in the strip.
    if (event && event->GetClickCount() > 1 && IdentifyPoint(where, cell) == inCell)
        ApplyTemplate(cell.row, false);
}

void RegisterCKTemplateGridClasses()
{
    // The thread class is not registered: it is no view, and SetCategory creates it directly.
    RegisterViewClass<TCKFolderList>("TCKFolderList");
    RegisterViewClass<TChromakeyFolderContentsView>("TChromakeyFolderContentsView");
    RegisterViewClass<TChromakeyFolderContentsView2>("TChromakeyFolderContentsView2");
    RegisterViewClass<TChromakeyFolderContentsView3>("TChromakeyFolderContentsView3");
    RegisterViewClass<TVerticalCKFolderList>("TVerticalCKFolderList");
}
