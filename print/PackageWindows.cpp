/*
 * Runs the package setup window with its list, the editor opened from it and the item grid. The
 * global gPrintPackage is the working copy: loading a package fills it, item changes go into it at
 * once, and the editor's other fields are gathered into it only when the editor closes after OK.
 * Views are found by four-character identifiers, and button hits are handled in the windows'
 * DoEvent methods. A package's number is its row in the list, so inserting or deleting one must
 * also renumber what refers to packages, after the store itself has changed.
 */
#include "print/PackageWindows.h"

#include "print/JobLists.h"
#include "print/PackageXmlExport.h"
#include "print/TemplateXmlExport.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/EventPolling.h"
#include "foundation/Fields.h"
#include "foundation/FileIdentity.h"
#include "foundation/ImportList.h"
#include "foundation/Messages.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/PackageEntries.h"
#include "prefs/PreviewPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "printers/canvases/TCanvasPrefs.h"
#include "sittings/TVORLFileHandler.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"

#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Control.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "system/Log.h"
#include "system/SysBeep.h"
#include "base/MacException_AC.h"

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Package `number` was deleted (`inserted` false: the later ones moved down
// one number) or a new one inserted at `number` (the ones from there moved
// up one). Whatever names packages by number follows its package: the print
// toolbar's chosen package (package 1 when it was the one deleted) and the
// order files of the sitting's images.
void FollowPackageRenumbering(short number, bool inserted)
{
    // Gives the new number of a package, or 0 for the deleted one. After deleting 3, package 2
    // stays 2, 3 gives 0 and 5 becomes 4; after inserting at 3, package 2 stays 2 and 3 becomes 4.
    const auto renumbered = [number, inserted](short package) -> short {
        if (inserted)
            return package >= number ? short(package + 1) : package;
        if (package == number)
            return 0;
        return package > number ? short(package - 1) : package;
    };
    // The toolbar's choice comes first because it needs no open folder; the steps below may return
    // early.
    tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    const short chosen = renumbered(prefs->currentPackage);
    prefs->currentPackage = chosen > 0 ? chosen : 1;

    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return;
    FSSpec folder {};
    handler->GetCurrentFolderFSSpec(folder);
    std::string path;
    // Only the volume and the directory id are passed on, without a file name, to get the path of
    // the directory itself.
    if (FSSpecToPath(FSSpec { folder.vRefNum, folder.parID, {} }, path) != noErr || path.empty())
        return;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(error) || name.empty() || name[0] == '.')
            continue;
        // Order files are reached through the image they belong to, so each visible regular file
        // is tried and those without an order file drop out here.
        FSSpec image {};
        if (PathToFSSpec(entry.path().string(), &image) != noErr || !doesStudentOrderFileExist(image))
            continue;
        tStudentOrderStruct order[kStudentOrderSlots];
        if (!readStudentOrderFile(image, order))
            continue;
        // Written again with package p in slot p, as the order window reads it.
        tStudentOrderStruct moved[kStudentOrderSlots];
        for (short i = 0; i < kStudentOrderSlots; ++i)
            moved[i] = { SInt16(i + 1), 0 };
        bool changed = false;
        // Quantities are added up per package, so lines of 1 and 2 for the same package end as one
        // slot of 3. A deleted package has number 0, fails the range test and loses its quantity;
        // so does a number pushed past the last slot.
        for (const tStudentOrderStruct& line : order) {
            if (line.quantity <= 0)
                continue;
            const short package = renumbered(line.packageNumber);
            changed = changed || package != line.packageNumber;
            if (package >= 1 && package <= kStudentOrderSlots)
                moved[package - 1].quantity = SInt16(moved[package - 1].quantity + line.quantity);
        }
        // An order that names only packages below the changed number is not written again.
        if (changed)
            writeStudentOrderFile(image, moved);
    }
}

constexpr short kPackageEditView = 1381;
constexpr short kPackageWindowView = 1380;
constexpr short kDeletePackageAlert = 1007;
constexpr short kItemRowHeight = 16;
constexpr short kItemColumnWidths[3] = { 92, 129, 20 };
constexpr short kMaxNameLength = 31;
constexpr short kMaxCodeLength = 14;
constexpr short kMessageList = 4112;
constexpr short kFileErrorList = 4100;
constexpr short kFileErrorMessage = 32;
constexpr CommandNumber kSavePackagesFileCommand = 1216;
constexpr CommandNumber kLoadPackagesFileCommand = 1217;

constexpr IDType kPickerListID = MakeOSType("pcsl");
constexpr IDType kListID = MakeOSType("pack");
// The same identifier as the package list. A search therefore has to start from the window that
// holds the wanted view; in the other one, the cast in Find answers null.
constexpr IDType kItemGridID = MakeOSType("pack");
constexpr IDType kEditButton = MakeOSType("cpde");
constexpr IDType kDeleteButton = MakeOSType("cpld");
constexpr IDType kInsertButton = MakeOSType("cpsi");
constexpr IDType kDeleteItemButton = MakeOSType("deli");
constexpr IDType kPrinterPopup = MakeOSType("prtr");
constexpr IDType kCanvasPopup = MakeOSType("size");
constexpr IDType kScroller = MakeOSType("scrl");
constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr IDType kCancelButton = MakeOSType("canc");

// Answers null for a missing parent, a missing subview and a subview of another class alike, so
// callers need a single test.
template <typename T>
T* Find(const TView* view, IDType id)
{
    return view ? dynamic_cast<T*>(view->FindSubView(id)) : nullptr;
}

bool IsDimmedControl(const TView* view)
{
    // A missing view counts as dimmed. A view that is not a control is judged by its enabled state
    // alone.
    const auto* control = dynamic_cast<const TControl*>(view);
    return !view || !view->IsViewEnabled() || (control && control->IsDimmed());
}

// A click on no row: the scroller's empty part for the window.
void ClearSelectionFromScroller(TGridView* grid, TToolboxEvent* event)
{
    // Noted before the loop clears the cells, so that the window hears only of a selection that
    // really went away. The event names the scroller as its source, because that is the identifier
    // the DoEvent methods compare with.
    const bool had = grid->AnyCellSelected();
    for (short row = 1; row <= grid->GetNumberOfRows(); ++row)
        for (short column = 1; column <= grid->GetNumberOfColumns(); ++column)
            grid->SelectCell(GridCell { row, column }, false, true, false);
    if (!had)
        return;
    TWindow* window = grid->GetWindow();
    TView* scroller = grid->GetSuperView();
    if (window && scroller && scroller->GetIdentifier() == kScroller)
        window->DoEvent(mGridSelectionCleared, scroller, event);
}

// The item of menu 1008 that names the printer type; 0 when none does.
short PrinterMenuItem(short type)
{
    // The type is looked up by its name, so a menu position need not equal the type number. A
    // missing menu is logged and gives 0, which callers treat as no match.
    CStr255_AC name;
    GetStringFromPrinterType(type, name);
    try {
        return FindStringInResourceMenu(name, kMasterPrinterMenu);
    } catch (const CMacException_AC& e) {
        NSLog("The printer menu %d is missing: %s", kMasterPrinterMenu, e.what());
    }
    return 0;
}

CStr255_AC Cut(const CStr255_AC& text, short length)
{
    // Byte 0 of the string is its length and the text starts at byte 1. A 20-character text cut to
    // 14 is rebuilt from bytes 1 to 14 with a new length.
    CStr255_AC cut = text;
    if (cut.Length() > length)
        cut = CStr255_AC::FromBytes(std::string_view(reinterpret_cast<const char*>(text.Data() + 1), std::size_t(length)));
    return cut;
}

} // namespace

// ---- The package list ------------------------------------------------------------------------

bool TPackageListView::IsPicker() const
{
    return GetIdentifier() == kPickerListID;
}

CStr255_AC TPackageListView::GetItemText(short row) const
{
    return GetMyPackageName(row);
}

void TPackageListView::ShowPackages()
{
    // Noted before the rows are laid out again. Rows and names come from the store, so one method
    // serves after adding, renaming, deleting and loading.
    const short selected = GetSelectedRow();
    const short count = GetNumberOfPackages();
    SetDimensions(count, 1);
    SetColumnWidth(1, GetExtent().Width());
    for (short row = 1; row <= count; ++row) {
        SetRowHeight(row, kItemRowHeight);
        SetText(GridCell { row, 1 }, GetItemText(row));
    }
    // The selected row stays selected while it exists.
    if (selected >= 1 && selected <= count)
        SelectCell(GridCell { selected, 1 }, false, false, true);
    ForceRedraw();
}

void TPackageListView::AppendPackageRow()
{
    // The row count is read from the store, so the package has to be stored before this call;
    // nothing is added by hand.
    ShowPackages();
}

void TPackageListView::RemoveRow(short row)
{
    // Deselected first, as ShowPackages would otherwise select the same row number again, which
    // now names the package that moved down.
    if (row >= 1 && row <= GetNumberOfRows())
        SelectCell(GridCell { row, 1 }, false, true, false);
    ShowPackages();
}

void TPackageListView::DoPostCreate(TDocument* itsDocument)
{
    TTextListView::DoPostCreate(itsDocument);
    SetDimensions(0, 1);
    if (GetNumberOfPackages() > 0)
        ShowPackages();
    // A picker starts on package 1, and SelectItem also loads that package's items into the grid
    // beside it.
    if (IsPicker() && GetNumberOfRows() > 0)
        SelectItem(1);
}

short TPackageListView::GetSelectedRow() const
{
    // Rows count from 1, so 0 can stand for no selection.
    return AnyCellSelected() ? FirstSelectedCell().row : 0;
}

void TPackageListView::SelectItem(short row)
{
    if (row < 1 || row > GetNumberOfRows())
        return;
    SelectCell(GridCell { row, 1 }, false, true, true);
    // Only a picker has a grid that follows the selection. In the package window the items are
    // loaded when the editor opens.
    if (!IsPicker())
        return;
    if (auto* items = Find<TPackageItemGridView>(GetWindow(), kItemGridID))
        items->SetPackageNumber(row);
}

void TPackageListView::DoKeyEvent(TToolboxEvent* event)
{
    const unsigned char key = event ? event->GetCharacter() : 0;
    if (key == kUpArrowCharCode || key == kDownArrowCharCode) {
        // The arrow keys are used up here even when they move nothing: up from row 1 gives 0 and
        // fails the range test, and without a selection neither key does anything.
        const short row = GetSelectedRow();
        const short next = short(key == kUpArrowCharCode ? row - 1 : row + 1);
        if (row > 0 && next >= 1 && next <= GetNumberOfRows())
            SelectItem(next);
        return;
    }
    TTextListView::DoKeyEvent(event);
}

void TPackageListView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    (void)hysteresis;
    GridCell cell;
    if (IdentifyPoint(where, cell) != inCell) {
        ClearSelectionFromScroller(this, event);
        return;
    }
    BecomeTarget();
    const bool doubleClick = event && event->GetClickCount() > 1;
    // The first click of a double click has already set the selection, so the second one leaves it
    // alone and goes on to open the editor.
    if (!doubleClick) {
        ClickSelect(cell, event && event->IsShiftKeyPressed(), event && event->IsCommandKeyPressed(), false);
        Update();
    }
    if (IsPicker()) {
        if (auto* items = Find<TPackageItemGridView>(GetWindow(), kItemGridID))
            items->SetPackageNumber(cell.row);
        return;
    }
    auto* window = dynamic_cast<TPackageWindow*>(GetWindow());
    if (!window)
        return;
    // Asked after the click was handled, since a click with a modifier key need not leave a row
    // selected.
    if (!window->RowButtonsEnabled() && AnyCellSelected())
        window->EnableRowButtons(true);
    if (doubleClick)
        window->OpenEditPackageWindow();
}

// ---- The item grid ----------------------------------------------------------------------------

void TPackageItemGridView::DoPostCreate(TDocument* itsDocument)
{
    TTextGridView::DoPostCreate(itsDocument);
    SetItemRows(0);
}

void TPackageItemGridView::SetItemRows(short rows)
{
    // The count can come from a stored record, and each row reads an element of the fixed items
    // array. The texts are taken from gPrintPackage, so it has to be filled before this call.
    rows = std::clamp<short>(rows, 0, kMaxPackageItems);
    SetDimensions(rows, 3);
    for (short column = 1; column <= 3; ++column)
        SetColumnWidth(column, kItemColumnWidths[column - 1]);
    for (short row = 1; row <= rows; ++row) {
        SetRowHeight(row, kItemRowHeight);
        for (short column = 1; column <= 3; ++column)
            SetText(GridCell { row, column }, GetItemText(GridCell { row, column }));
    }
    ForceRedraw();
}

void TPackageItemGridView::SetPackageNumber(short number)
{
    // Loads into the shared working copy, so whatever gPrintPackage held before is replaced.
    GetPackage(number, &gPrintPackage);
    SetItemRows(gPrintPackage.numOfItems);
}

CStr255_AC TPackageItemGridView::GetItemText(GridCell cell) const
{
    // Rows count from 1 and items from 0: row 1 shows items[0]. The test keeps the index inside
    // the array.
    if (cell.row < 1 || cell.row > kMaxPackageItems)
        return CStr255_AC();
    const tPrintPackageItem& item = gPrintPackage.items[cell.row - 1];
    switch (cell.column) {
    case 1: {
        CStr255_AC name;
        GetStringFromPrinterType(item.printerType, name);
        return name;
    }
    case 2: {
        // A canvas number means something only together with its printer type. When the master
        // list has no such pair, the cell stays empty.
        tNewCanvasSizesVersion14 canvas {};
        if (getCanvasFromMasterList(item.printerType, item.canvasNumber, &canvas))
            return CStr255_AC(canvas.name);
        return CStr255_AC();
    }
    case 3: return CStr255_AC(std::to_string(item.quantity).c_str());
    default: return CStr255_AC();
    }
}

void TPackageItemGridView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    (void)hysteresis;
    TWindow* window = GetWindow();
    // In a window with this identifier the grid only displays: clicks neither select an item nor
    // change a quantity.
    if (window && window->GetIdentifier() == MakeOSType("sswd"))
        return;
    GridCell cell;
    if (IdentifyPoint(where, cell) != inCell) {
        ClearSelectionFromScroller(this, event);
        return;
    }
    if (cell.row > gPrintPackage.numOfItems)
        return;
    // Skipped for a cell that is already selected, so the second click of a double click does not
    // set the popups again.
    if (!IsCellSelected(cell)) {
        ClickSelect(cell, event && event->IsShiftKeyPressed(), event && event->IsCommandKeyPressed(), true);
        Update();
        if (TView* remove = window ? window->FindSubView(kDeleteItemButton) : nullptr; remove && IsDimmedControl(remove))
            EnableControl(remove, true);
        // The popups show the item's printer and canvas.
        if (auto* printers = Find<TPopup>(window, kPrinterPopup)) {
            const tPrintPackageItem& item = gPrintPackage.items[cell.row - 1];
            // The order matters. The window's handling of the printer popup refills the canvas
            // popup for that printer and selects its first entry, so the item's own canvas can be
            // chosen only afterwards; earlier, it would be looked for in another printer's list
            // and then replaced by entry 1.
            if (const short found = PrinterMenuItem(item.printerType); found > 0) {
                printers->SetCurrentItem(found, true);
                window->DoEvent(mPopupHit, printers, event);
            }
            if (auto* canvases = Find<TPopup>(window, kCanvasPopup))
                canvases->SetCurrentItem(item.canvasNumber, true);
        }
    }
    if (event && event->GetClickCount() > 1) {
        // A local copy is handed to the question, so the item changes only when it answers true.
        // Only the quantity cell needs new text.
        short quantity = gPrintPackage.items[cell.row - 1].quantity;
        if (AskPrintQuantity(quantity)) {
            gPrintPackage.items[cell.row - 1].quantity = quantity;
            SetText(GridCell { cell.row, 3 }, GetItemText(GridCell { cell.row, 3 }));
            ForceRedraw();
        }
    }
}

// ---- The package editor --------------------------------------------------------------------

TPackageItemGridView* TPackageEditWindow::Grid() const
{
    return Find<TPackageItemGridView>(this, kItemGridID);
}

void TPackageEditWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    if (auto* price = Find<TFloatText>(this, MakeOSType("pric"))) {
        price->SetFormat(CStr255_AC("###0.00"), false);
        price->SetMin(-999.99, false);
        price->SetMax(999.99, false);
    }
    // Types run from 1 to 58 here, the same range AddItemToPackage accepts. Anything else is
    // replaced by 1 in the current printer setting itself, not just in the popup.
    if (getMyPrinterType() == 0 || getMyPrinterType() > 58)
        setMyPrinterType(1);
    if (auto* printers = Find<TPopup>(this, kPrinterPopup)) {
        const short item = PrinterMenuItem(getMyPrinterType());
        if (item > 0)
            printers->SetCurrentItem(item, false);
        // Filled from the popup's current entry, so the canvas list matches the printer shown even
        // when no entry fitted the setting.
        SetupCanvasMenu(printers->GetCurrentItem());
    }
    // Hidden at first; SetPackageNumber shows it for a package with the flash card option, and the
    // check box switches it later.
    if (TView* bounds = FindSubView(MakeOSType("cdvw")))
        bounds->Show(false, false);
    if (auto* flashCard = Find<TCheckBox>(this, MakeOSType("cdpc")))
        flashCard->SetText(CStr255_AC("Flash Card (All)"), false);
}

void TPackageEditWindow::SetPackageNumber(short number, bool newPackage)
{
    packageNumber = number;
    isNew = newPackage;
    auto* name = Find<TEditText>(this, MakeOSType("name"));
    if (isNew) {
        // Clears the working copy, so nothing of the package edited before gets into the new one.
        // The name is proposed from the number, as "Package 4" for number 4, and the other fields
        // stay as the window was built.
        gPrintPackage = tPrintPackage {};
        if (name)
            name->SetText(CStr255_AC(("Package " + std::to_string(number)).c_str()), false);
        return;
    }
    GetPackage(number, &gPrintPackage);
    if (name)
        name->SetText(CStr255_AC(gPrintPackage.packageName), false);
    if (auto* code = Find<TEditText>(this, MakeOSType("upcc")))
        code->SetText(Cut(CStr255_AC(gPrintPackage.pluCode), kMaxCodeLength), false);
    if (auto* price = Find<TFloatText>(this, MakeOSType("pric")))
        price->SetValue(gPrintPackage.price, false);
    if (TPackageItemGridView* grid = Grid())
        grid->SetItemRows(gPrintPackage.numOfItems);
    const bool flashCardAll = gPrintPackage.flashCardAll != 0;
    if (auto* flashCard = Find<TCheckBox>(this, MakeOSType("cdpc")))
        flashCard->SetState(flashCardAll, false);
    if (flashCardAll) {
        // These defaults are set before the two number fields are filled below, so the operator
        // sees 1 and 5 instead of zeros. They reach the store only if the editor is closed with
        // OK.
        if (gPrintPackage.minNumOfImages == 0)
            gPrintPackage.minNumOfImages = 1;
        if (gPrintPackage.maxNumOfImages == 0)
            gPrintPackage.maxNumOfImages = 5;
        if (TView* bounds = FindSubView(MakeOSType("cdvw")))
            bounds->Show(true, false);
    }
    if (auto* minimum = Find<TNumberText>(this, MakeOSType("min ")))
        minimum->SetValue(gPrintPackage.minNumOfImages, false);
    if (auto* maximum = Find<TNumberText>(this, MakeOSType("max ")))
        maximum->SetValue(gPrintPackage.maxNumOfImages, false);
}

void TPackageEditWindow::SetupCanvasMenu(short printerMenuItem)
{
    auto* canvases = Find<TPopup>(this, kCanvasPopup);
    if (!canvases || printerMenuItem < 1)
        return;
    short type = 0;
    try {
        // A menu position has to be turned into a printer type first. If the menu is missing, the
        // canvas popup keeps its entries.
        type = GetPrinterTypeFromMenu(kMasterPrinterMenu, printerMenuItem);
    } catch (const CMacException_AC& e) {
        NSLog("The package editor has no printer menu %d: %s", kMasterPrinterMenu, e.what());
        return;
    }
    FillCanvasPopup(canvases, type);
}

void TPackageEditWindow::AddItemToPackage()
{
    TPackageItemGridView* grid = Grid();
    if (!grid)
        return;
    const short rows = grid->GetNumberOfRows();
    // Tested before anything else, because the new item needs a free element in the fixed items
    // array.
    if (rows >= kMaxPackageItems) {
        DisplayNormalMessage(kMessageList, 1);
        return;
    }
    auto* printers = Find<TPopup>(this, kPrinterPopup);
    auto* canvases = Find<TPopup>(this, kCanvasPopup);
    if (!printers || !canvases)
        return;
    CStr255_AC printerName;
    printers->GetItemText(printers->GetCurrentItem(), printerName);
    // The type comes from the name shown in the popup, not from its position.
    const short type = GetPrinterTypeFromMenu(printerName);
    const short canvasNumber = canvases->GetCurrentItem();
    tNewCanvasSizesVersion14 canvas {};
    FSSpec templateFile {};
    if (getCanvasFromMasterList(type, canvasNumber, &canvas))
        templateFile = canvas.templateInfo.templateFile;
    // An item is taken only for a type from 1 to 58 whose canvas has an existing template file;
    // otherwise the package stays unchanged.
    if (type < 1 || type > 58 || !IsExistingTemplateFile(&templateFile)) {
        DisplayNormalMessage("This canvas does not have a valid template file associated with it\xC9");
        return;
    }
    // The row count is also the index of the first free item: with 3 rows the new one goes to
    // items[3] and shows as row 4. It is filled before SetItemRows, which reads its texts from
    // there.
    tPrintPackageItem& item = gPrintPackage.items[rows];
    item = tPrintPackageItem {};
    item.printerType = type;
    item.canvasNumber = canvasNumber;
    item.quantity = 1;
    gPrintPackage.numOfItems = short(rows + 1);
    grid->SetItemRows(short(rows + 1));
}

void TPackageEditWindow::RemoveItemFromPackage(short row)
{
    TPackageItemGridView* grid = Grid();
    const short rows = grid ? grid->GetNumberOfRows() : 0;
    if (row < 1 || row > rows)
        return;
    // Closes the gap: removing row 2 of 4 moves items[2] to items[1] and items[3] to items[2]. The
    // last item is then cleared, so no second copy stays behind the new count.
    for (short n = row; n < rows; ++n)
        gPrintPackage.items[n - 1] = gPrintPackage.items[n];
    gPrintPackage.items[rows - 1] = tPrintPackageItem {};
    gPrintPackage.numOfItems = short(rows - 1);
    grid->SetItemRows(short(rows - 1));
    // Dimmed until a click in the grid selects another item and enables it again.
    EnableControl(FindSubView(kDeleteItemButton), false);
}

void TPackageEditWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
    // No event number is tested, so the call the grid makes after setting the printer popup is
    // handled like a choice by the operator.
    if (id == kPrinterPopup) {
        if (auto* printers = dynamic_cast<TPopup*>(view)) {
            SetupCanvasMenu(printers->GetCurrentItem());
            // The old position belonged to the previous printer's list, so the choice goes back to
            // the first canvas, if there is one.
            if (auto* canvases = Find<TPopup>(this, kCanvasPopup); canvases && canvases->GetNumberOfItems() > 0)
                canvases->SetCurrentItem(1, true);
        }
    }
    if (id == MakeOSType("cdpc") && eventNumber == mCheckBoxHit) {
        auto* box = dynamic_cast<TCheckBox*>(view);
        TView* bounds = FindSubView(MakeOSType("cdvw"));
        if (box && bounds) {
            // Both number fields give up the keyboard before their view may be hidden; otherwise
            // typing could still go to a field nobody sees.
            for (IDType field : { MakeOSType("min "), MakeOSType("max ") })
                if (TView* f = FindSubView(field))
                    f->ResignTarget(false);
            bounds->Show(box->IsOn(), true);
        }
    } else if (id == MakeOSType("addi") && eventNumber == mButtonHit) {
        AddItemToPackage();
    } else if (id == kDeleteItemButton && eventNumber == mButtonHit) {
        if (TPackageItemGridView* grid = Grid())
            for (short row = grid->GetNumberOfRows(); row >= 1; --row)
                if (grid->IsCellSelected(GridCell { row, 1 }))
                    RemoveItemFromPackage(row);
    } else if (id == kScroller && eventNumber == mGridSelectionCleared) {
        EnableControl(FindSubView(kDeleteItemButton), false);
    } else if (eventNumber == mButtonHit && (id == kOKButton || id == kCancelButton)) {
        // Ends the dialog with the button's identifier, which RunEditor compares with the OK
        // button. Nothing is stored here; that happens in Close.
        Dismiss(id);
    }
    TWindow::DoEvent(eventNumber, source, event);
    if (eventNumber == mCheckBoxHit && view)
        view->ForceRedraw();
}

bool TPackageEditWindow::WritePackage()
{
    if (auto* name = Find<TEditText>(this, MakeOSType("name"))) {
        CStr255_AC text;
        name->GetText(text);
        // With its length byte a name of 31 characters fills the 32 bytes exactly. The field is
        // zeroed before the copy so that the tail of a longer old name does not remain.
        text = Cut(text, kMaxNameLength);
        std::memset(gPrintPackage.packageName, 0, sizeof gPrintPackage.packageName);
        std::memcpy(gPrintPackage.packageName, text.Data(), std::size_t(text.Length()) + 1);
    }
    if (auto* price = Find<TFloatText>(this, MakeOSType("pric"))) {
        // What the operator typed counts when it is a number within bounds
        // (with a decimal point or comma); the validation takes it in.
        price->GetValidationError();
        double value = 0;
        price->GetValue(value);
        gPrintPackage.price = float(value);
    }
    if (TPackageItemGridView* grid = Grid())
        gPrintPackage.numOfItems = grid->GetNumberOfRows();
    if (auto* minimum = Find<TNumberText>(this, MakeOSType("min ")))
        gPrintPackage.minNumOfImages = short(minimum->GetValue());
    if (auto* maximum = Find<TNumberText>(this, MakeOSType("max ")))
        gPrintPackage.maxNumOfImages = short(maximum->GetValue());
    if (auto* flashCard = Find<TCheckBox>(this, MakeOSType("cdpc")))
        gPrintPackage.flashCardAll = flashCard->IsOn() ? 1 : 0;
    if (auto* code = Find<TEditText>(this, MakeOSType("upcc"))) {
        CStr255_AC text;
        code->GetText(text);
        // At most 14 characters and the length byte are copied, 15 of the field's 16 bytes; the
        // rest stays zero.
        text = Cut(text, kMaxCodeLength);
        std::memset(gPrintPackage.pluCode, 0, sizeof gPrintPackage.pluCode);
        std::memcpy(gPrintPackage.pluCode, text.Data(), std::size_t(text.Length()) + 1);
    }
    // The count is set only for a package added at the end, where its number is the new total. For
    // an insert this would cut the list short: inserting at 2 among 5 would set the count to 2.
    return writePackage(&gPrintPackage, packageNumber, isNew && !isInsert);
}

void TPackageEditWindow::Close()
{
    // Set by RunEditor from the dialog's answer. After Cancel the store is left alone and the
    // caller's flag keeps its false.
    if (save) {
        bool stored = false;
        if (isInsert) {
            // Room is made before the package is written, as its entry would otherwise replace the
            // package that already has this number.
            InsertPackage(packageNumber);
            stored = WritePackage();
            // The packages moved up for it move back: no package is left twice.
            if (!stored)
                DeletePackage(packageNumber);
        } else {
            stored = WritePackage();
        }
        if (!stored)
            DisplayNormalMessage(kFileErrorList, kFileErrorMessage);
        // Points to a local variable of RunEditor, so the editor has to be closed before that
        // method returns.
        if (fStored)
            *fStored = stored;
    }
    TWindow::Close();
}

// ---- The package window --------------------------------------------------------------------

TPackageWindow::~TPackageWindow()
{
    tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    // Packages may have been deleted or loaded while the window was open. If package 6 was chosen
    // and 4 are left, the choice goes back to 1.
    if (prefs->currentPackage > GetNumberOfPackages())
        prefs->currentPackage = 1;
}

TPackageListView* TPackageWindow::List() const
{
    return Find<TPackageListView>(this, kListID);
}

void TPackageWindow::EnableRowButtons(bool enable)
{
    for (IDType id : { kEditButton, kDeleteButton, kInsertButton })
        EnableControl(FindSubView(id), enable);
}

bool TPackageWindow::RowButtonsEnabled() const
{
    // The edit button speaks for the row buttons as a group, and a missing one counts as not
    // enabled.
    return !IsDimmedControl(FindSubView(kEditButton));
}

bool TPackageWindow::RunEditor(short number, bool isNew, bool isInsert)
{
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kPackageEditView, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The package editor (view %d) cannot be built: %s", kPackageEditView, e.what());
    }
    auto* editor = dynamic_cast<TPackageEditWindow*>(window);
    // Also true when a window was built but is of another class; that window is closed here, so it
    // does not stay behind.
    if (!editor) {
        if (window)
            window->Close();
        return false;
    }
    // Number, insert mode and result flag are all in place before the dialog starts or Close runs,
    // since WritePackage and Close depend on them. The result comes back through the flag, so the
    // editor is not asked for anything after it has closed.
    editor->SetPackageNumber(number, isNew);
    editor->SetInsert(isInsert);
    bool stored = false;
    editor->SetStoredFlag(&stored);
    editor->SetSave(editor->PoseModally() == kOKButton);
    editor->Close();
    return stored;
}

void TPackageWindow::OpenNewPackageWindow()
{
    TPackageListView* list = List();
    if (!list)
        return;
    // The new package takes the number after the last row, which WritePackage then makes the
    // count.
    if (RunEditor(short(list->GetNumberOfRows() + 1), true, false))
        list->AppendPackageRow();
}

void TPackageWindow::InsertNewPackageWindow(short row)
{
    TPackageListView* list = List();
    if (!list)
        return;
    // Both flags are set: the fields start out empty as for a new package, but the count is not
    // taken from the number. Order files are renumbered only once the package is stored, so a
    // cancelled insert leaves them alone.
    if (RunEditor(row, true, true)) {
        list->AppendPackageRow();
        FollowPackageRenumbering(row, true);
    }
}

void TPackageWindow::OpenEditPackageWindow()
{
    TPackageListView* list = List();
    const short row = list ? list->GetSelectedRow() : 0;
    if (row < 1)
        return;
    // Editing keeps the number, so nothing that refers to the package has to follow.
    if (RunEditor(row, false, false))
        list->ShowPackages(); // the new name
}

void TPackageWindow::DeleteSelectedPackage()
{
    TPackageListView* list = List();
    const short row = list ? list->GetSelectedRow() : 0;
    if (row < 1)
        return;
    // Taken while the package still exists, to name it in the alert.
    const CStr255_AC name = GetMyPackageName(row);
    ParamText(name.Data(), nullptr, nullptr, nullptr);
    SysBeep(1);
    // Only answer 2 deletes; every other answer leaves the package and the orders as they are.
    if (MacAppAlert(kDeletePackageAlert, nullptr, 1) != 2)
        return;
    // The store comes first, because RemoveRow builds the list again from it and would otherwise
    // bring the deleted package back.
    DeletePackage(row);
    FollowPackageRenumbering(row, false);
    list->RemoveRow(row);
    EnableControl(FindSubView(kEditButton), false);
    EnableControl(FindSubView(kDeleteButton), false);
}

void TPackageWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
    TPackageListView* list = List();
    // Taken before any button is handled, so edit and insert do nothing without a selected row.
    const short selected = list ? list->GetSelectedRow() : 0;
    if (eventNumber == mButtonHit) {
        if (id == MakeOSType("cpwn")) {
            OpenNewPackageWindow();
        } else if (id == kEditButton) {
            if (selected > 0)
                OpenEditPackageWindow();
        } else if (id == kInsertButton) {
            if (selected > 0)
                InsertNewPackageWindow(selected);
        } else if (id == kDeleteButton) {
            DeleteSelectedPackage();
        } else if (id == MakeOSType("load")) {
            if (list) {
                // The list is emptied first, so no row shows an old package during loading.
                // ShowPackages then lists whatever the store holds, also when nothing was loaded,
                // and the row buttons go off because no row is selected any more.
                list->SelectCell(GridCell { 1, 1 }, false, false, false);
                list->SetDimensions(0, 1);
            }
            if (gApplication)
                gApplication->DoMenuCommand(kLoadPackagesFileCommand);
            if (list)
                list->ShowPackages();
            EnableRowButtons(false);
        } else if (id == MakeOSType("save")) {
            if (gApplication)
                gApplication->DoMenuCommand(kSavePackagesFileCommand);
        } else if (id == MakeOSType("cnvt")) {
            ConvertAllTemplatesAndTell();
        } else if (id == MakeOSType("sxml")) {
            WritePackagesAndTell();
        } else if (id == MakeOSType("pckI")) {
            WritePackageInfoAndTell();
        } else if (id == kOKButton || id == kCancelButton) {
            // OK and Cancel do the same here: each change was stored when it was made, and the
            // caller does not look at the answer.
            Dismiss(id);
        }
    } else if (eventNumber == mGridSelectionCleared && id == kScroller) {
        // Sent by the list when a click beside its rows took away the selection.
        if (RowButtonsEnabled())
            EnableRowButtons(false);
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void GoToSetupPackageWindow()
{
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kPackageWindowView, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("GoToSetupPackageWindow: the package window (view %d) cannot be built: %s", kPackageWindowView, e.what());
    }
    if (!window)
        return;
    // Returns only when the window is dismissed; Close follows for either button.
    window->PoseModally();
    window->Close();
}

void RegisterPackageWindowClasses()
{
    // The classes are registered under their own names, which has to happen before
    // NewTemplateWindow is asked for the package window or the editor.
    RegisterViewClass<TPackageWindow>("TPackageWindow");
    RegisterViewClass<TPackageEditWindow>("TPackageEditWindow");
    RegisterViewClass<TPackageListView>("TPackageListView");
    RegisterViewClass<TPackageItemGridView>("TPackageItemGridView");
}
