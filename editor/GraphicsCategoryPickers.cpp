/*
 * Shows the pictures of one category folder as a strip of thumbnails and hands the chosen one to
 * an overlay object or an owner view. A choice in the folder popup reaches SetCategory, which
 * refills the sorted file list and rebuilds the grid so that column n stands for file n; drawing,
 * dragging and applying look files up by that number. Clicks post select or drag commands, while a
 * double click or the Apply button leads to SetNewOverlaySettings. gLastCategory carries the
 * category from loading to applying, so SetCategory has to come first.
 */
#include "editor/GraphicsCategoryPickers.h"

#include "editor/GraphicsFolderPopup.h"
#include "layout/DropViewPlacing.h"
#include "layout/GraphicsLibrary.h"
#include "layout/TFileOverlayObject.h"

#include "foundation/AppFolders.h"
#include "foundation/CloseWindowCommand.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/DataDragger.h"
#include "foundation/DateUtilities.h"
#include "foundation/EventPolling.h"
#include "foundation/FileIdentity.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/Offscreen.h"
#include "sittings/BalloonBehaviors.h"
#include "sittings/ThumbnailResources.h"

#include "base/MacException_AC.h"
#include "base/TextUtils.h"
#include "system/Log.h"
#include "files/Catalog.h"
#include "files/TFile.h"
#include "framework/Application.h"
#include "framework/Command.h"
#include "framework/CooperativeThreads.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "graphics/Pictures.h"
#include "graphics/QuickDraw.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Written by TFolderOverlayList::SetCategory and read when a graphic is applied or compared. It is
// one global shared by the lists, so the list that loaded last decides the category another list
// would apply.
TemplatePascalStr<32> gLastCategory;

namespace {

constexpr IDType kApplyButton = MakeOSType("appl");
constexpr IDType kClearButton = MakeOSType("clea");
constexpr IDType kFolderPopup = MakeOSType("fold");
constexpr IDType kHorizontalPickerWindow = MakeOSType("horo");
constexpr IDType kCategoryPopup = MakeOSType("cate");
constexpr IDType kDoneButton = MakeOSType("done");
constexpr IDType kOneUpPickerWindow = MakeOSType("ouol");

// Row 1 holds the thumbnail and row 2 the name, so a strip is 70 + 12 = 82 high.
constexpr long kThumbnailRowHeight = 70;
constexpr long kNameRowHeight = 12;
constexpr long kColumnWidth = 70;
constexpr short kBalloonPlacement = 9;
// Passed to SetNewOverlaySettings in place of a column. It cannot clash with a real one: columns
// count from 1 and 0 means no selection.
constexpr short kRemoveGraphic = -99;
constexpr short kThumbnailProgressWindowID = 9003;

// Upper case with the diacritical marks removed, as the pickers keep names.
TemplatePascalStr<32> Folded(TemplatePascalStr<32> text)
{
    UpperString(text.Data(), false);
    return text;
}

TemplatePascalStr<32> First31(const CStr255_AC& text)
{
    return TemplatePascalStr<32>::FromBytes(text.Bytes().substr(0, 31));
}

void DimControl(TView* view, bool dim)
{
    EnableControl(view, !dim);
}

// One more column of `width` after the last; the selection stays.
void AppendColumn(TGridView& grid, long width)
{
    // Widths, heights and selection are noted before SetDimensions and put back after it, so the
    // result does not hang on what the grid keeps when it is resized.
    const short rows = grid.GetNumberOfRows();
    const short columns = grid.GetNumberOfColumns();
    std::vector<long> widths, heights;
    std::vector<GridCell> selected;
    for (short c = 1; c <= columns; ++c)
        widths.push_back(grid.GetColumnWidth(c));
    for (short r = 1; r <= rows; ++r) {
        heights.push_back(grid.GetRowHeight(r));
        for (short c = 1; c <= columns; ++c)
            if (grid.IsCellSelected(GridCell { r, c }))
                selected.push_back(GridCell { r, c });
    }
    widths.push_back(width);
    grid.SetDimensions(rows, short(columns + 1));
    for (short c = 1; c <= columns + 1; ++c)
        grid.SetColumnWidth(c, widths[c - 1]);
    for (short r = 1; r <= rows; ++r)
        grid.SetRowHeight(r, heights[r - 1]);
    // The second argument extends the selection; with false each restored cell would replace the
    // one before.
    for (const GridCell& cell : selected)
        grid.SelectCell(cell, true, false, true);
}

TFile* FileAt(const TSortedCKFolderList* list, long index)
{
    // The list counts from 1 like the grid, so a column number serves as index unchanged. The cast
    // relies on SetCategory inserting nothing but TFile objects.
    return list ? static_cast<TFile*>(list->At(index)) : nullptr;
}

} // namespace

void AddApplicationBalloon(std::vector<TBehavior*>& balloons, TBehavior* balloon)
{
    // Hover labels are the application's behaviours: without an application
    // there is nobody to show them.
    if (!gApplication) {
        delete balloon;
        return;
    }
    gApplication->AddBehavior(balloon);
    balloons.push_back(balloon);
}

void RemoveApplicationBalloons(std::vector<TBehavior*>& balloons)
{
    for (TBehavior* balloon : balloons) {
        // An application that went away took its behaviours with it.
        if (!gApplication)
            continue;
        const std::vector<TBehavior*>& owned = gApplication->GetBehaviors();
        // Only the address is compared, so a balloon already deleted elsewhere is passed over
        // without being touched.
        if (std::find(owned.begin(), owned.end(), balloon) == owned.end())
            continue;
        gApplication->RemoveBehavior(balloon);
        delete balloon;
    }
    balloons.clear();
}

// ---- TColumnSelectCommand ---------------------------------------------------------------

TColumnSelectCommand::TColumnSelectCommand(TGridView* grid, const CLongPoint_AC& where, bool shiftKey, bool commandKey)
    : TCommand(cNoCommand, grid, false, false, nullptr)
    , fGrid(grid)
    , fWhere(where)
    , fShift(shiftKey)
    , fCommand(commandKey)
{
}

void TColumnSelectCommand::DoIt()
{
    GridCell cell;
    // The cell is found from the point when the command runs, not when it was posted; a point
    // outside the cells, or no grid, changes nothing.
    if (!fGrid || fGrid->IdentifyPoint(fWhere, cell) != inCell)
        return;
    // With the command key the clicked cell's state sets the direction for the whole column: if
    // that cell is selected, all rows are deselected.
    const bool select = fCommand ? !fGrid->IsCellSelected(cell) : true;
    const bool extend = fShift || fCommand;
    // Without a key, row 1 is selected with extend false and so drops the old selection, and the
    // later rows extend it. In a grid of two rows, a plain click on column 3 while column 1 is
    // selected leaves just (1,3) and (2,3).
    for (short row = 1; row <= fGrid->GetNumberOfRows(); ++row)
        fGrid->SelectCell(GridCell { row, cell.column }, extend || row > 1, true, select);
    fGrid->Update();
}

// ---- TSortedCKFolderList ----------------------------------------------------------------

short TSortedCKFolderList::Compare(const void* item1, const void* item2) const
{
    FSSpec a {};
    FSSpec b {};
    static_cast<const TFile*>(item1)->GetFileSpec(a);
    static_cast<const TFile*>(item2)->GetFileSpec(b);
    const short order = CompareText(a.name + 1, b.name + 1, a.name[0], b.name[0]);
    return order > 0 ? 1 : order < 0 ? -1 : 0;
}

// ---- TOverlayListView -------------------------------------------------------------------

void TOverlayListView::DoPostCreate(TDocument* itsDocument)
{
    TBaseImportList::DoPostCreate(itsDocument);
    SetDimensions(0, GetNumberOfColumns());
    fCurrentFileName = TemplatePascalStr<32>();
    fCurrentCategory = TemplatePascalStr<32>();
}

void TOverlayListView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    GridCell cell;
    if (IdentifyPoint(where, cell) == inCell && gApplication)
        gApplication->PostCommand(new TRowSelectCommand(this, where, false, false));
    if (event && event->GetClickCount() > 1)
        if (TWindow* window = GetWindow())
            window->DoEvent(mButtonHit, window->FindSubView(kApplyButton), event);
}

CStr255_AC TOverlayListView::GetText(GridCell)
{
    return CStr255_AC();
}

PicHandle TOverlayListView::GetPictureHandle(GridCell)
{
    return nullptr;
}

void TOverlayListView::SetCategory(CStr255_AC)
{
}

void TOverlayListView::SetNewOverlaySettings(short)
{
}

void TOverlayListView::SetCurrentFile(TemplatePascalStr<32> name, TemplatePascalStr<32> category)
{
    fCurrentFileName = Folded(name);
    fCurrentCategory = Folded(category);
}

TView* TOverlayListView::FindInWindow(IDType id) const
{
    TWindow* window = GetWindow();
    return window ? window->FindSubView(id) : nullptr;
}

// ---- TFolderOverlayList -----------------------------------------------------------------

TFolderOverlayList::TFolderOverlayList(const TFolderOverlayList& other)
    : TOverlayListView(other)
    , fOverlayView(other.fOverlayView)
    , fFileList(new TSortedCKFolderList)
{
    // The columns belong to the files of the original; the copy loads its own.
    SetDimensions(0, 0);
}

TFolderOverlayList::~TFolderOverlayList()
{
    // The thread works on this grid: it ends first.
    StopThread();
    // Each balloon was made with a pointer to this grid, so none may stay with the application
    // once the grid is gone.
    RemoveBalloons();
    // The overlay view no longer holds the picker's window.
    if (fOverlayView)
        fOverlayView->ForgetPickerWindow();
    fOverlayView = nullptr;
    // The list holds plain pointers, so its files are deleted first and the container after them.
    FreeFiles();
    delete fFileList;
}

void TFolderOverlayList::DoPostCreate(TDocument* itsDocument)
{
    TBaseImportList::DoPostCreate(itsDocument);
    SetDimensions(0, 0);
    StopThread();
    fOverlayView = nullptr;
    FreeFiles();
    delete fFileList;
    fFileList = new TSortedCKFolderList;
    RemoveBalloons();
}

void TFolderOverlayList::FreeFiles()
{
    if (!fFileList)
        return;
    // The loop deletes the files and DeleteAll then drops their pointers, so the list stays
    // usable, just empty.
    for (long index = 1; index <= fFileList->GetSize(); ++index)
        delete FileAt(fFileList, index);
    fFileList->DeleteAll();
}

void TFolderOverlayList::StopThread()
{
    // The pointer is cleared, and deleting null does nothing, so a call without a running thread
    // does no harm; SetCategory and the destructor rely on that.
    delete fThreadRunner;
    fThreadRunner = nullptr;
}

void TFolderOverlayList::RemoveBalloons()
{
    RemoveApplicationBalloons(fBalloonList);
}

void TFolderOverlayList::AddBalloon(short column)
{
    AddApplicationBalloon(fBalloonList, new THGridViewBalloonBehavior(this, kBalloonPlacement, CLongPoint_AC(column, 1)));
}

long TFolderOverlayList::CountFiles() const
{
    return fFileList ? fFileList->GetSize() : 0;
}

// A column without a file answers an empty FSSpec, which shows by name[0] being 0.
FSSpec TFolderOverlayList::GetFileSpec(short column) const
{
    FSSpec fileSpec {};
    if (TFile* file = FileAt(fFileList, column))
        file->GetFileSpec(fileSpec);
    return fileSpec;
}

short TFolderOverlayList::GetLastSelectedColumn() const
{
    // Searches backwards from the last row and column: with columns 2 and 5 selected whole it
    // answers 5, and 0 when nothing is selected.
    for (short row = GetNumberOfRows(); row >= 1; --row)
        for (short column = GetNumberOfColumns(); column >= 1; --column)
            if (IsCellSelected(GridCell { row, column }))
                return column;
    return 0;
}

void TFolderOverlayList::SetCategory(CStr255_AC category)
{
    if (!fFileList)
        fFileList = new TSortedCKFolderList;
    const TemplatePascalStr<32> category32 = First31(category);

    // The category's graphics, by name; a missing category has none.
    FSSpec folder { gOverlayFilesFSSpec.vRefNum, -1, {} };
    // A name longer than 31 characters is not looked up at all, rather than cut to one that might
    // match another folder; parID then stays -1, which means no folder.
    if (category.Length() <= 31)
        folder.parID = SInt32(findFolder(gOverlayFilesFSSpec, category));
    FreeFiles();
    bool everyThumbnail = true;
    short index = 1;
    if (folder.parID != -1)
        for (CStr255_AC name = getFileNameOfNextPictFileInFolder(folder, index); !name.IsEmpty();
             name = getFileNameOfNextPictFileInFolder(folder, index)) {
            // The iterator answers the name in upper case; the file's own
            // name is that of the catalog entry it stopped at.
            CStr255_AC fileName;
            CInfoPBRec pb {};
            // The iterator has already moved index past the picture: found at entry 3, index is 4,
            // so index - 1 asks for entry 3 again to get the name in its own case.
            if (myPBGetCatInfoSyncIndex(folder.vRefNum, folder.parID, short(index - 1), fileName, &pb) != noErr)
                continue;
            CStr255_AC upper = fileName;
            UpperString(upper.Data(), true);
            // The entry must be the one the iterator named, or it is passed over. An FSSpec name
            // holds at most 63 bytes after its length byte, so a longer one must not reach the
            // memcpy.
            if (!(upper == name) || fileName.Length() > 63)
                continue;
            FSSpec graphic { folder.vRefNum, folder.parID, {} };
            graphic.name[0] = UInt8(fileName.Length());
            std::memcpy(graphic.name + 1, fileName.Bytes().data(), graphic.name[0]);
            auto* file = new TFile;
            file->SpecifyAsRead(graphic);
            // The list keeps the file from here until FreeFiles deletes it. Insert places it by
            // Compare, so columns run by name and not in catalog order.
            fFileList->Insert(file);
            if (everyThumbnail && !hasThumbNail(file))
                everyThumbnail = false;
        }

    RemoveBalloons();
    gLastCategory = category32;

    // One column per file: with 12 files, columns 1 to 12 match list entries 1 to 12. The balloons
    // of the former columns are gone by now and new ones follow below.
    SetDimensions(2, short(fFileList->GetSize()));
    SetRowHeight(1, kThumbnailRowHeight);
    SetRowHeight(2, kNameRowHeight);
    for (short column = 1; column <= GetNumberOfColumns(); ++column)
        SetColumnWidth(column, kColumnWidth);
    for (short column = 1; column <= GetNumberOfColumns(); ++column)
        AddBalloon(column);

    if (!everyThumbnail) {
        TMyProgressIndicator* progress = getTMyProgressIndicator();
        progress->Start(fFileList->GetSize(), kThumbnailProgressWindowID, CStr255_AC::FromUtf8("Creating Thumbnails…"),
                        0);
        // The pass goes over every file, including those that have a thumbnail, which is why the
        // indicator is started with the full count.
        for (long entry = 1; entry <= fFileList->GetSize(); ++entry) {
            FSSpec fileSpec {};
            FileAt(fFileList, entry)->GetFileSpec(fileSpec);
            progress->SetStatus(GetFullFileName(&fileSpec));
            createThumbnailResourceForFile(fileSpec);
            progress->Continue(1);
            myNewApplicationPollEvent();
            myNewApplicationPollEvent();
        }
        progress->Stop();
    }

    // A running column thread of a subclass belongs to the category before.
    StopThread();

    // The category may have been set from elsewhere than the popup, which is then brought into
    // line. An exact match is left alone; otherwise the first item that is equal once folded is
    // taken, so "Cafés" finds "CAFES".
    if (auto* popup = dynamic_cast<TPopup*>(FindInWindow(kFolderPopup))) {
        CStr255_AC shown;
        popup->GetItemText(popup->GetCurrentItem(), shown);
        if (!(shown == category)) {
            // Both in upper case without diacritical marks.
            CStr255_AC wanted = category;
            UpperString(wanted.Data(), false);
            for (short item = 1; item <= popup->GetNumberOfItems(); ++item) {
                CStr255_AC text;
                popup->GetItemText(item, text);
                UpperString(text.Data(), false);
                if (text == wanted) {
                    popup->SetCurrentItem(item, true);
                    break;
                }
            }
        }
    }
    // The rebuilt strip has no choice to apply yet; CheckIfChanged can enable Apply again on a
    // click.
    DimControl(FindInWindow(kApplyButton), true);
    ForceRedraw();
}

void TFolderOverlayList::DrawCell(GridCell cell, const CLongRect_AC& cellRect)
{
    const Rect r = cellRect.ToRect();
    if (cell.row == 1) {
        PicHandle picture = GetPictureHandle(cell);
        if (!picture)
            return;
        Rect frame {};
        QDGetPictureBounds(picture, &frame);
        const Rect drawn = ImportListPictureRect(r, frame.right, frame.bottom);
        if (drawn.right > drawn.left && drawn.bottom > drawn.top)
            DrawPicture(picture, &drawn);
        // The picture belongs to this call, so it is freed after each drawing. An override of
        // GetPictureHandle has to answer one it does not keep.
        KillPicture(picture);
        return;
    }
    TextFont(3);
    TextSize(9);
    const RGBColor black { 0, 0, 0 };
    RGBForeColor(&black);
    MADrawString(GetText(cell), r, teJustCenter);
    PenNormal();
}

CStr255_AC TFolderOverlayList::GetText(GridCell cell)
{
    const FSSpec fileSpec = GetFileSpec(cell.column);
    return fileSpec.name[0] ? GetFullFileName(&fileSpec) : CStr255_AC();
}

PicHandle TFolderOverlayList::GetPictureHandle(GridCell cell)
{
    const FSSpec fileSpec = GetFileSpec(cell.column);
    return fileSpec.name[0] ? GetThumbnailResourceFromFile(fileSpec, true) : nullptr;
}

void TFolderOverlayList::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    // Pickers of other windows only show their category.
    TWindow* window = GetWindow();
    const IDType windowID = window ? window->GetIdentifier() : kNoIdentifier;
    if (windowID != kHorizontalPickerWindow && windowID != kOneUpPickerWindow)
        return;

    GridCell cell;
    const bool inACell = IdentifyPoint(where, cell) == inCell;
    // A click on the selected column drags its graphic out onto the drop
    // page; any other column is selected.
    if (inACell && gApplication) {
        // Only the last selected column counts: with 2 and 5 selected, a click on 5 drags, while a
        // click on 2 posts a selection of column 2.
        if (cell.column == GetLastSelectedColumn()) {
            auto* package = new TOverlayPackage;
            package->IOverlayPackage(this, where, kOverlayFlavour, GetCellRect(cell), cell.column);
            gApplication->PostCommand(NewDataDragger(package));
        } else if (CanSelectCell(cell)) {
            gApplication->PostCommand(new TColumnSelectCommand(this, where, event && event->IsShiftKeyPressed(),
                                                               event && event->IsCommandKeyPressed()));
        }
    }
    if (event && event->GetClickCount() > 1) {
        SetNewOverlaySettings(GetLastSelectedColumn());
        if (TView* super = GetSuperView())
            super->ForceRedraw();
    }
    // The clicked column is passed, as the selection command above is only posted and the grid may
    // still show the old selection.
    if (inACell)
        CheckIfChanged(cell.column);
}

void TFolderOverlayList::CheckIfChanged(short column)
{
    TemplatePascalStr<32> name;
    const FSSpec fileSpec = GetFileSpec(column);
    // Cut to 31 bytes and folded just as the current file name was, or the comparison below would
    // see a change where the file is the same.
    name = Folded(TemplatePascalStr<32>::FromBytes(
        std::string_view(reinterpret_cast<const char*>(fileSpec.name + 1), std::min<std::size_t>(fileSpec.name[0], 31))));
    const bool changed = !(name == fCurrentFileName) || !(gLastCategory == fCurrentCategory);
    DimControl(FindInWindow(kApplyButton), !changed);
    DimControl(FindInWindow(kClearButton), fCurrentFileName.IsEmpty());
}

void TFolderOverlayList::SetNewOverlaySettings(short index)
{
    // Null when there is no overlay view or when it shows an object of another class. A removal
    // still goes on to clear the current name and the view; applying stops.
    auto* object = fOverlayView ? dynamic_cast<TFileOverlayObject*>(fOverlayView->GetShownObject()) : nullptr;
    GWorldPtr offscreen = nullptr;
    if (index == kRemoveGraphic) {
        if (object)
            object->SetNewFile(FSSpec { -99, -99, {} }, TemplatePascalStr<32>());
        SetCurrentFile(TemplatePascalStr<32>(), TemplatePascalStr<32>());
    } else {
        // Nothing is applied without a selected cell, or without an object
        // to apply it to.
        if (!AnyCellSelected() || !object)
            return;
        const FSSpec fileSpec = GetFileSpec(index);
        if (fileSpec.name[0] == 0)
            return;
        object->SetNewFile(fileSpec, gLastCategory);
        offscreen = object->GetOverlayOffscreenFromRecordNumber();
        if (offscreen)
            offscreen = object->ApplySettingsToOffscreen(offscreen);
        // The view takes the pixels: the object no longer holds them.
        object->fOffscreen = nullptr;
        const auto name = TemplatePascalStr<32>::FromBytes(std::string_view(
            reinterpret_cast<const char*>(fileSpec.name + 1), std::min<std::size_t>(fileSpec.name[0], 31)));
        SetCurrentFile(name, gLastCategory);
    }
    // Without a view the object is null too, so only the removal branch gets here, with offscreen
    // still null.
    if (!fOverlayView) {
        myDisposeGWorld(offscreen, false);
        return;
    }
    fOverlayView->SetOffscreen(offscreen, kOverlayStretchMode);
    TView* view = fOverlayView->GetOverlayView();
    view->ForceRedraw();
    if (TView* super = view->GetSuperView()) {
        super->ForceRedraw();
        super->Update();
    }
}

void TFolderOverlayList::DrawGraphicsThread()
{
    // Adds one column per call until there are as many as files: with 3 files and 2 columns, the
    // next call adds the third and the one after returns here. Right after SetCategory the counts
    // are equal already.
    if (GetNumberOfColumns() >= CountFiles())
        return;
    AppendColumn(*this, kColumnWidth);
    AddBalloon(GetNumberOfColumns());
}

// ---- TOneUpOverlayList ------------------------------------------------------------------

void TOneUpOverlayList::SetNewOverlaySettings(short index)
{
    // Takes the same special index as TFolderOverlayList, but the owner view is given only the
    // category and file name, not pixels; two empty strings remove the graphic.
    if (index == kRemoveGraphic) {
        if (fOwnerView)
            fOwnerView->SetGraphicsOffscreen(CStr255_AC(), CStr255_AC());
        SetCurrentFile(TemplatePascalStr<32>(), TemplatePascalStr<32>());
        return;
    }
    const FSSpec fileSpec = GetFileSpec(index);
    if (!AnyCellSelected() || fileSpec.name[0] == 0)
        return;
    const auto name = TemplatePascalStr<32>::FromBytes(
        std::string_view(reinterpret_cast<const char*>(fileSpec.name + 1), std::min<std::size_t>(fileSpec.name[0], 31)));
    if (fOwnerView)
        fOwnerView->SetGraphicsOffscreen(CStr255_AC(gLastCategory), CStr255_AC(name));
    SetCurrentFile(name, gLastCategory);
}

// ---- THorizontalOverlayList -------------------------------------------------------------

void THorizontalOverlayList::DoPostCreate(TDocument* itsDocument)
{
    TBaseImportList::DoPostCreate(itsDocument);
    fField = nullptr;
}

void THorizontalOverlayList::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    // Goes straight to TGridView, so TOverlayListView's row selection and its Apply hit on a
    // double click do not take place here.
    TGridView::DoMouseCommand(where, event, hysteresis);
    if (event && event->GetClickCount() > 1) {
        short column = 0;
        // Rows run forwards here, unlike in GetLastSelectedColumn: the answer is the rightmost
        // selected column of the first row with a selection, as both loops stop once column is
        // set.
        for (short row = 1; row <= GetNumberOfRows() && !column; ++row)
            for (short c = GetNumberOfColumns(); c >= 1 && !column; --c)
                if (IsCellSelected(GridCell { row, c }))
                    column = c;
        SetNewOverlaySettings(column);
    }
}

// ---- The picker windows -----------------------------------------------------------------

void TOverlayWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TSettingsWindow::DoEvent(eventNumber, source, event);
}

void TFolderOverlayWindow::DoPostCreate(TDocument* itsDocument)
{
    TOverlayWindow::DoPostCreate(itsDocument);
    const CLongRect_AC screen = GetScreenRect();
    const CLongRect_AC frame = GetFrame();
    const long height = frame.bottom - frame.top;
    // Keeps the height and docks the window to the bottom: on a screen of 1024 by 768, a window
    // 120 high gets left 4, top 644, right 1021 and bottom 764.
    const long bottom = screen.bottom - 4;
    SetFrame(CLongRect_AC(SInt32(screen.left + 4), SInt32(bottom - height), SInt32(screen.right - 3), SInt32(bottom)),
             true);
}

void THorizontalOverlayWindow::DoPostCreate(TDocument* itsDocument)
{
    TOverlayWindow::DoPostCreate(itsDocument);
    const CLongRect_AC screen = GetScreenRect();
    const CLongRect_AC frame = GetFrame();
    const long height = frame.bottom - frame.top;
    const long top = screen.top + 15;
    SetFrame(CLongRect_AC(SInt32(screen.left + 4), SInt32(top), SInt32(screen.right - 3), SInt32(top + height)), true);
}

// ---- TDropOverlayWindow ---------------------------------------------------------------------

void TDropOverlayWindow::DoPostCreate(TDocument* itsDocument)
{
    TTopBarWindow::DoPostCreate(itsDocument);
    // The menu has to exist before the popup is given its ID. A Mac error is logged and the window
    // goes on without a new menu; anything else passes through.
    try {
        createGraphicsFolderPopup();
    } catch (const CMacException_AC& e) {
        NSLog("The graphics window's category menu cannot be made: %s", e.what());
    }
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(kFolderPopup)))
        popup->SetMenuID(kGraphicsFolderMenuID);
}

TFolderOverlayList* TDropOverlayWindow::Picker() const
{
    return dynamic_cast<TFolderOverlayList*>(FindSubView(MakeOSType("smpc")));
}

void TDropOverlayWindow::ClearGraphic()
{
    TFolderOverlayList* picker = Picker();
    if (!picker)
        return;
    // The graphic goes first, then each cell is deselected, or the strip would still mark a column
    // that is no longer applied.
    picker->SetNewOverlaySettings(kRemoveGraphic);
    for (short row = 1; row <= picker->GetNumberOfRows(); ++row)
        for (short column = 1; column <= picker->GetNumberOfColumns(); ++column)
            picker->SelectCell(GridCell { row, column }, true, true, false);
    picker->ForceRedraw();
}

void TDropOverlayWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TTopBarWindow::DoEvent(eventNumber, source, event);
    auto* view = dynamic_cast<TView*>(source);
    if (!view)
        return;
    const IDType id = view->GetIdentifier();
    TFolderOverlayList* picker = Picker();
    if (id == kClearButton) {
        ClearGraphic();
    } else if (id == kApplyButton) {
        if (picker && picker->GetNumberOfColumns() > 0) {
            const short column = picker->GetLastSelectedColumn();
            picker->SetNewOverlaySettings(column);
            // Clear follows the graphic just applied.
            picker->CheckIfChanged(column);
        }
        // Comes after CheckIfChanged, which may have enabled the button again: once hit, it ends
        // up dimmed in either case.
        DimControl(view, true);
    } else if (id == kCategoryPopup || id == kFolderPopup) {
        auto* popup = dynamic_cast<TPopup*>(view);
        CStr255_AC category;
        if (popup)
            popup->GetItemText(popup->GetCurrentItem(), category);
        if (picker)
            picker->SetCategory(category);
        // SetCategory has run by now, so ClearGraphic works on the rebuilt columns. Only the
        // folder popup removes a graphic this way; the category popup just loads.
        if (id == kFolderPopup && category == CStr255_AC(kNoGraphicItem))
            ClearGraphic();
    } else if (id == kDoneButton) {
        // Posted rather than closed directly, so this handler can finish while the window still
        // exists.
        if (gApplication)
            gApplication->PostCommand(new TCloseWindowCommand(this));
    }
}

void RegisterGraphicsCategoryPickerClasses()
{
    // The strings are the names under which view resources ask for these classes, so they have to
    // stay as they are even if a class is renamed.
    RegisterViewClass<TDropOverlayWindow>("TDropOverlayWindow");
    RegisterViewClass<TOverlayListView>("TOverlayListView");
    RegisterViewClass<TFolderOverlayList>("TFolderOverlayList");
    RegisterViewClass<TOneUpOverlayList>("TOneUpOverlayList");
    RegisterViewClass<THorizontalOverlayList>("THorizontalOverlayList");
    RegisterViewClass<TOverlayWindow>("TOverlayWindow");
    RegisterViewClass<TFolderOverlayWindow>("TFolderOverlayWindow");
    RegisterViewClass<THorizontalOverlayWindow>("THorizontalOverlayWindow");
}
