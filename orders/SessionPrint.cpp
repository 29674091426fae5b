/*
 * Holds the order lines of a checkout, shows them in a small and a big window, and prints them.
 * The lines live in the global table gSessionPrintRecords: grid row r shows record r - 1, and the
 * first fItemCount records are in use. AddItem checks a package, fills the next record and appends
 * a row; CreatePrintDataList merges the lines into entries, prints these in turn and takes away
 * finished lines. Table, fItemCount and grid rows have to change together. Both windows share the
 * table, and the big one hands its count back when it closes.
 */
#include "orders/SessionPrint.h"
#include "base/CLocaleText.h"
#include "orders/CheckoutDelivery.h"

#include "sittings/ImageIdentity.h"

#include "print/JobLists.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "foundation/CropGeometry.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Fields.h"
#include "foundation/FileIdentity.h"
#include "foundation/FreeScreenArea.h"
#include "foundation/WindowBases.h"
#include "foundation/Messages.h"
#include "imaging/Offscreen.h"
#include "prefs/CompanionPages.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/PackageEntries.h"
#include "prefs/PreferenceExport.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/Files.h"
#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "graphics/QuickDraw.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/PlistValue.h"
#include "system/SysBeep.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

// One table for both windows. Records past the count in use may still hold data of removed lines.
tSessionPrintStruct gSessionPrintRecords[kSessionPrintRecordCount];
bool gSessionPrinting = false;
// Set when a checkout window is made and cleared by its destructor; the big window and a
// confirmation layout do not set it.
TSessionPrintWindow* gSessionPrintWindow = nullptr;
bool hasBravoluxDiscount = false;
float bravoluxDisount = 0;

namespace {

constexpr short kFullListStrings = 4001;
constexpr short kFullListMessage = 11;
constexpr short kMarkedImagesAlert = 1002;
// The price-level question: ^0 the message, item 1 "Go Back", item 2 "Check Out".
constexpr short kPriceLevelAlert = 1404;
constexpr short kCDPrinterType = 22;
constexpr short kUSBPrinterType = 4;
const char* const kDefaultEmailPackage = "Addon - Photo Email";

// The array parameter accepts four characters plus the closing NUL, so a code of another length
// does not compile; shorter codes are padded, as in "up  ".
IDType Id(const char (&s)[5]) { return MakeOSType(s); }

QString Trimmed(const CStr255_AC& s) { return QString::fromStdString(s.ToUtf8()).trimmed(); }

bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool ReadPackage(long number, tPrintPackage& package)
{
    // The range test has to come before the cast: 65537 would turn into package 1 as a short.
    return number >= 1 && number <= 0x7FFF && GetPackage(short(number), &package);
}

short ImageCount()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetNumberOfFiles() : 0;
}

// The name of image `number` (it becomes the handler's current file).
CStr255_AC ImageFileName(long number)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler || number < 1 || number > handler->GetNumberOfFiles())
        return CStr255_AC();
    handler->SetCurrentFile(short(number));
    return handler->GetFileName();
}

bool IsVideoPackageName(const PlistValue& posDictionary, const CStr255_AC& name)
{
    if (posDictionary.isNull() || !posDictionary.isDictionary())
        return false;
    const PlistValue& videos = posDictionary.value("videoPackages");
    if (!videos.isArray())
        return false;
    const QString packageName = QString::fromStdString(name.ToUtf8());
    for (std::size_t i = 0; i < videos.count(); ++i)
        if (videos.at(i).isString() && SameText(videos.at(i).toString(), packageName))
            return true;
    return false;
}

// The movie still of the sitting: image 1's path without its last extension,
// then ".jpg" after an "mp4" extension, else ".mp4.jpg".
bool MovieStillExists()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler || handler->GetNumberOfFiles() < 1)
        return false;
    // The path of image 1 is read by making it current, so the operator's image is remembered and
    // put back, also ahead of the early return below.
    const short current = handler->GetCurrentFile();
    handler->SetCurrentFile(short(1));
    FSSpec fileSpec {};
    handler->GetCurrentFile(&fileSpec);
    handler->SetCurrentFile(current);
    std::string path;
    if (FSSpecToPath(fileSpec, path) != noErr)
        return false;
    const std::size_t slash = path.rfind('/');
    // A dot counts as an extension only after the last slash, so a dotted folder name is left
    // alone. "/a/M.mp4.png" loses ".png", still ends in "mp4" and becomes "/a/M.mp4.jpg";
    // "/a/M.png" becomes "/a/M.mp4.jpg" as well.
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    const std::size_t slash2 = path.rfind('/');
    const std::size_t dot2 = path.rfind('.');
    std::string ext;
    if (dot2 != std::string::npos && (slash2 == std::string::npos || dot2 > slash2))
        ext = path.substr(dot2 + 1);
    path += EqualsIgnoringAsciiCase(ext, "mp4") ? ".jpg" : ".mp4.jpg";
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

float Subtotal(short count)
{
    float total = 0;
    // Prices are looked up afresh from the package number, not taken from the texts stored in the
    // line: 2 at 12.50 and 1 at 5.00 give 30.00. A negative quantity, a return, lowers the sum.
    for (short i = 0; i < count && i < kSessionPrintRecordCount; ++i)
        total += GetPackagePrice(gSessionPrintRecords[i].packageNumber) * float(gSessionPrintRecords[i].quantity);
    return total;
}

void ReplaceAll(std::string& text, const std::string& token, const std::string& by)
{
    // The search goes on behind the inserted text, so a replacement that contains the token does
    // not loop.
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + by.size()))
        text.replace(at, token.size(), by);
}

} // namespace

// The file decides when the line has one, because pictures can change their number while the order
// is open. The stored number serves lines without a file. For a line with a file, 0 means that the
// picture is no longer in the sitting.
long LineImageNumber(const tSessionPrintStruct& line)
{
    if (NamesAnImage(line.imageFile))
        return ImageNumberOf(line.imageFile);
    return line.imageNumber;
}

bool LineImageHasLeft(const tSessionPrintStruct& line)
{
    return NamesAnImage(line.imageFile) && ImageNumberOf(line.imageFile) == 0;
}

// A picture that left has no number to look up, so its name comes from the stored file. Otherwise
// the call goes through ImageFileName and changes the handler's current file.
CStr255_AC LineImageName(const tSessionPrintStruct& line)
{
    if (LineImageHasLeft(line))
        return CStr255_AC(line.imageFile.name);
    return ImageFileName(LineImageNumber(line));
}

PrintedPicturesStayScope::PrintedPicturesStayScope(bool hold)
{
    // While this object lives, the automatic removal and deletion after printing are off. fHeld is
    // set only on the path that saves the old values, so the destructor does not write back values
    // that were not read.
    tPrintingPrefs* printing = getMyPrintingPrefs();
    if (!hold || !printing)
        return;
    fHeld = true;
    fRemove = printing->autoRemoveAfterPrinting;
    fDelete = printing->autoDeleteAfterPrinting;
    printing->autoRemoveAfterPrinting = 0;
    printing->autoDeleteAfterPrinting = 0;
}

PrintedPicturesStayScope::~PrintedPicturesStayScope()
{
    if (!fHeld)
        return;
    tPrintingPrefs* printing = getMyPrintingPrefs();
    printing->autoRemoveAfterPrinting = fRemove;
    printing->autoDeleteAfterPrinting = fDelete;
}

// The price texts keep the old discount until ComputeTotalPrice next runs.
void setBravoluxVariables(bool active, float amount)
{
    hasBravoluxDiscount = active;
    bravoluxDisount = amount;
}

// True tells the caller that the session took the package over, also when the line was refused or
// no window could be made; false means that session printing is off.
bool SessionPrintTakePackage(long imageNumber, long packageNumber)
{
    if (!gSessionPrinting)
        return false;
    // The checkout window may have been closed while the session went on:
    // it opens again rather than losing the package.
    if (TSessionPrintWindow* window = gSessionPrintWindow ? gSessionPrintWindow : OpenCheckoutWindow())
        window->AddItem(imageNumber, packageNumber);
    else
        NSLog("Session printing is on but the checkout window cannot be made: package %ld was not added",
              packageNumber);
    return true;
}

// Compares the names byte by byte, case included, and returns the first match. The search moves
// the handler's current file: to the match, or to the last image when there is none.
long getImageNumberFromFileName(const CStr255_AC& name)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return -1;
    const short count = handler->GetNumberOfFiles();
    for (short i = 1; i <= count; ++i) {
        handler->SetCurrentFile(i);
        if (handler->GetFileName().Bytes() == name.Bytes())
            return i;
    }
    return -1;
}

// ---- TPrintDataList --------------------------------------------------------------------

TPrintDataList::~TPrintDataList()
{
    // The list owns its entries: CreatePrintDataList makes them with new and leaves them to this
    // destructor.
    for (long i = 1; i <= GetSize(); ++i)
        delete Entry(i);
}

// Upper and lower case count as equal. Positions start at 1, so 0 can stand for "not found".
long TPrintDataList::GetEqualItemNo(const CStr255_AC& key) const
{
    const QString wanted = QString::fromStdString(key.ToUtf8()).toUpper();
    for (long i = 1; i <= GetSize(); ++i)
        if (QString::fromStdString(Entry(i)->key.ToUtf8()).toUpper() == wanted)
            return i;
    return 0;
}

// ---- The grids -------------------------------------------------------------------------

void TSessionPrintGridView::SetColumns(const short (&widths)[6], long lineHeight)
{
    TJobGridView::SetColumns(widths);
    // Lines not in use start at quantity 1; the lines of an open checkout
    // window keep theirs (the big window shows them whole).
    const short inUse = gSessionPrintWindow ? gSessionPrintWindow->fItemCount : 0;
    for (short i = inUse; i < kSessionPrintRecordCount; ++i)
        gSessionPrintRecords[i].quantity = 1;
    fLineHeight = lineHeight;
}

void TSessionPrintGridView::DoPostCreate(TDocument* itsDocument)
{
    // TTextGridView's version is called directly, then the widths are set once here;
    // TBigSessionGridView does the same, so this view's smaller widths are not applied to it.
    TTextGridView::DoPostCreate(itsDocument);
    static const short widths[6] { 40, 18, 91, 17, 81, 43 };
    SetColumns(widths, 32);
}

void TBigSessionGridView::DoPostCreate(TDocument* itsDocument)
{
    TTextGridView::DoPostCreate(itsDocument);
    static const short widths[6] { 64, 36, 195, 25, 170, 86 };
    SetColumns(widths, 40);
}

void TSessionPrintGridView::AppendRow()
{
    TJobGridView::AppendRow(GetPreferredRowHeigt());
}

void TSessionPrintGridView::DeleteAllRows()
{
    // Only rows go; the order table is untouched. TBigSessionWindow::Close needs that, since
    // RemoveItemFromQueue would shift the shared records as well.
    while (GetNumberOfRows() > 0)
        DeleteRow(1);
}

CStr255_AC TSessionPrintGridView::GetCellText(GridCell cell) const
{
    if (cell.row < 1 || cell.row > kSessionPrintRecordCount)
        return CStr255_AC();
    const tSessionPrintStruct& line = gSessionPrintRecords[cell.row - 1];
    auto* window = dynamic_cast<TSessionPrintWindow*>(GetWindow());
    // The confirmation layout shows the name and price texts stored in the line; the other layouts
    // look both up by package number when the text is asked for.
    const bool confirmation = window && window->IsConfirmationLayout();
    char buffer[32];
    switch (cell.column) {
    case 2:
        std::snprintf(buffer, sizeof buffer, "%d", int(cell.row));
        return CStr255_AC(buffer);
    case 3: {
        // A picture that left the sitting is still the line's: its name stays.
        if (LineImageHasLeft(line))
            return CStr255_AC(line.imageFile.name);
        const long number = LineImageNumber(line);
        // A number outside the sitting marks a line that belongs to no picture.
        if (number >= 1 && number <= ImageCount())
            return ImageFileName(number);
        return CStr255_AC("Other Product");
    }
    case 4:
        std::snprintf(buffer, sizeof buffer, "%d", int(line.quantity));
        return CStr255_AC(buffer);
    case 5:
        return confirmation ? line.displayName : GetMyPackageName(line.packageNumber);
    case 6:
        return confirmation ? line.extPriceText : floatToString(GetPackagePrice(line.packageNumber));
    default:
        return CStr255_AC();
    }
}

void TSessionPrintGridView::DrawCell(GridCell cell, const CLongRect_AC& cellRect)
{
    if (GetColumnWidth(cell.column) <= 0 || cell.row < 1 || cell.row > kSessionPrintRecordCount)
        return;
    if (cell.column == 1) {
        const tSessionPrintStruct& line = gSessionPrintRecords[cell.row - 1];
        TVORLFileHandler* handler = getCurrentInputHandler();
        const long number = LineImageNumber(line);
        // The cell stays blank for a line without a picture in the sitting.
        if (!handler || number < 1 || number > handler->GetNumberOfFiles() || !handler->GetFileList())
            return;
        TImageFileObject* image = handler->GetFileList()->GetImage(number);
        DrawThumbnail(image ? image->GetOffscreen() : nullptr, cellRect);
        return;
    }
    DrawText(GetCellText(cell), cellRect, fLineHeight, cell.column == 3 || cell.column == 5,
             cell.column == 6 ? short(teJustRight) : short(teJustLeft));
}

bool TSessionPrintGridView::AskQuantity(short row)
{
    // The dialog changes the record itself, so the total has to be worked out again afterwards;
    // QuantityAsked does that.
    if (row < 1 || row > kSessionPrintRecordCount)
        return false;
    return AskPrintQuantity(gSessionPrintRecords[row - 1].quantity);
}

void TSessionPrintGridView::QuantityAsked(short row, bool changed)
{
    if (auto* window = dynamic_cast<TSessionPrintWindow*>(GetWindow()))
        window->ComputeTotalPrice();
    TJobGridView::QuantityAsked(row, changed);
}

// ---- The checkout window ------------------------------------------------------------

TSessionPrintWindow::TSessionPrintWindow(const TSessionPrintWindow& other)
    : TJobListWindow(other)
    , fItemCount(other.fItemCount)
    , fHasCDItem(other.fHasCDItem)
{
}

TSessionPrintWindow::~TSessionPrintWindow()
{
    // The test matters when the big window goes: it is of a derived class, and clearing without
    // the test would drop the checkout window's registration.
    if (gSessionPrintWindow == this)
        gSessionPrintWindow = nullptr;
}

TSessionPrintGridView* TSessionPrintWindow::GetGrid() const
{
    return dynamic_cast<TSessionPrintGridView*>(FindSubView(Id("queu")));
}

void TSessionPrintWindow::SetUpWindow(TDocument* itsDocument)
{
    if (IsConfirmationLayout()) {
        TWindow::DoPostCreate(itsDocument);
    } else {
        TAlignWindow::DoPostCreate(itsDocument);
        // Without a place of the operator's the window opens below the menu
        // bar and clear of the thumbnail strip, the print toolbar and the
        // other floating windows: a click on a thumbnail brings the strip
        // above it, and its order lines and Check Out would lie beneath.
        CLongRect_AC saved;
        if (!GetRememberedFloatWindowFrame(GetIdentifier(), saved) || saved.IsEmpty())
            SetFrame(FrameClearOfFloatingWindows(*this), true);
    }
    // Hidden when the companion application is not in the application folder or the preference
    // says so; PlaceCheckoutEmailButton uses the same two conditions.
    if (TView* email = FindSubView(Id("emai"))) {
        std::error_code ec;
        const std::filesystem::path companion
            = std::filesystem::path(GetApplicationFolderPath()) / "Vorl-EmailEntry.app";
        const tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs();
        if (!std::filesystem::exists(companion, ec) || (prefs && prefs->hideEmailButton))
            email->Show(false, true);
    }
    KeepOnSmallScreen();
    // A new window starts empty even if the table still holds lines; AddItem, SetNewPrintRecords
    // and OpenBigWindow raise the count and enable the buttons.
    fItemCount = 0;
    EnableControl(Id("strt"), false);
    EnableControl(Id("rmve"), false);
    EnableControl(Id("aj2s"), false);
}

void TSessionPrintWindow::DoPostCreate(TDocument* itsDocument)
{
    SetUpWindow(itsDocument);
    if (!IsConfirmationLayout()) {
        gSessionPrintWindow = this;
        fRegistered = true;
    }
}

bool TSessionPrintWindow::AddItem(long imageNumber, long packageNumber)
{
    if (fItemCount >= kSessionPrintRecordCount) {
        DisplayNormalMessage(kFullListStrings, kFullListMessage);
        return false;
    }
    // ValidatePackage already writes the marked images into the record at fItemCount, the same one
    // filled below, so the count must not change between the two. On a refusal that record stays
    // outside the lines in use.
    if (!ValidatePackage(imageNumber, packageNumber))
        return false;
    tSessionPrintStruct& line = gSessionPrintRecords[fItemCount];
    const short package = short(packageNumber);
    line.quantity = 1;
    line.packageNumber = package;
    line.imageNumber = SInt32(imageNumber);
    line.imageFile = ImageFileOf(imageNumber);
    line.upcName = GetMyPackageUPC(package);
    line.displayName = GetMyPackageName(package);
    line.unitPriceText = floatToString(GetPackagePrice(package));
    line.templateName = CStr255_AC();
    // Without an open preview window the line keeps the empty template name set above.
    if (FindWindowWithIdentifier(MakeOSType("prev")))
        if (const PreviewWindowForPrinting* preview = getPreviewWindowForPrinting())
            line.templateName = CStr255_AC(preview->GetTemplateSpec().name);
    // The count goes up once the record is complete; ComputeTotalPrice below reads it to include
    // the new line.
    ++fItemCount;
    if (TSessionPrintGridView* grid = GetGrid())
        grid->AppendRow();
    ScrollToEnd();
    if (!IsShown())
        Open();
    EnableControl(Id("strt"), true);
    EnableControl(Id("aj2s"), true);
    ComputeTotalPrice();
    return true;
}

bool TSessionPrintWindow::ValidatePackage(long imageNumber, long packageNumber)
{
    (void)imageNumber;
    tPrintPackage package {};
    if (!ReadPackage(packageNumber, package))
        return true; // nothing to check: the line is an "other product"
    const PlistValue pos = readPOSDictionaryFile();
    if (IsVideoPackageName(pos, GetMyPackageName(short(packageNumber))) && !MovieStillExists()) {
        DisplayNormalMessage("No Movie file has been saved\xC9");
        return false;
    }
    tSessionPrintStruct* line = fItemCount < kSessionPrintRecordCount ? &gSessionPrintRecords[fItemCount] : nullptr;
    if (line) {
        // The record may still hold the marks of an earlier line, and the canvases below need not
        // set new ones.
        std::fill(std::begin(line->markedImages), std::end(line->markedImages), SInt16(0));
        line->markedFiles.clear();
    }
    // At most ten items are read, whatever number the package gives; the other item loops keep the
    // same limit.
    const short items = std::min<short>(package.numOfItems, 10);
    for (short i = 0; i < items; ++i) {
        const tPrintPackageItem item = package.items[i];
        tNewCanvasSizesVersion14 canvas {};
        if (!getCanvasFromMasterList(item.printerType, item.canvasNumber, &canvas))
            continue;
        // The first canvas whose templateMode1 is 2 settles the matter: it is checked, the marks
        // are stored, and the loop ends at the break. Later items are not looked at.
        if (canvas.templateInfo.templateMode1 != 2)
            continue;
        TVORLFileHandler* handler = getCurrentInputHandler();
        const short marked = handler ? handler->GetNumberOfMarkedImages() : 0;
        const short required = canvas.templateInfo.minNumOfMarkedRequired;
        if (required > marked) {
            SysBeep(2);
            char text[16];
            std::snprintf(text, sizeof text, "%d", int(required));
            const CStr255_AC param(text);
            ParamText(param, nullptr, nullptr, nullptr);
            MacAppAlert(kMarkedImagesAlert, nullptr);
            return false;
        }
        if (marked > kMaxMarkedImagesInLine) {
            // A line holds 49 image numbers; more would be lost or overrun it.
            DisplayNormalMessage("At most 49 marked images can be ordered in one line.");
            return false;
        }
        if (line) {
            // Element 0 holds how many, the image numbers follow: marks on images 3 and 7 give 2,
            // 3, 7. Each search starts behind the last find. markedFiles keeps the same pictures
            // as files, which still fit when the numbers change.
            line->markedImages[0] = marked;
            short from = 1;
            for (short n = 1; n <= marked && handler; ++n) {
                const short found = handler->FindNextMarkedFile(from);
                if (found < 1)
                    break;
                line->markedImages[n] = found;
                line->markedFiles.push_back(ImageFileOf(found));
                from = short(found + 1);
            }
        }
        break;
    }
    return true;
}

// Takes the row out of the grid and moves the later records up by one, but leaves fItemCount to
// the caller. Removing row 2 of A, B, C leaves A and C in two rows, while fItemCount still says 3.
void TSessionPrintWindow::RemoveItemFromQueue(short row)
{
    TSessionPrintGridView* grid = GetGrid();
    if (!grid)
        return;
    if (grid->AnyCellSelected())
        grid->SelectCell(grid->FirstSelectedCell(), false, true, false);
    grid->DeleteRow(row);
    for (short i = std::max<short>(row, 1); i < kSessionPrintRecordCount; ++i)
        gSessionPrintRecords[i - 1] = gSessionPrintRecords[i];
    EnableControl(Id("rmve"), false);
    if (grid->GetNumberOfRows() == 0) {
        EnableControl(Id("strt"), false);
        EnableControl(Id("aj2s"), false);
    }
}

void TSessionPrintWindow::RemoveAllItemFromQueue()
{
    // Row 1 is removed until none is left, as the rest move up; the count is then set once.
    if (TSessionPrintGridView* grid = GetGrid())
        while (grid->GetNumberOfRows() > 0)
            RemoveItemFromQueue(1);
    fItemCount = 0;
    ComputeTotalPrice();
}

void TSessionPrintWindow::RemoveSelectedLines()
{
    TSessionPrintGridView* grid = GetGrid();
    if (!grid || grid->GetNumberOfRows() == 0 || !grid->AnyCellSelected())
        return;
    // The selected rows are gathered first, since RemoveItemFromQueue changes the selection, and
    // from the bottom up: with rows 2 and 4, taking 4 first leaves row 2 where it was.
    std::vector<short> rows;
    for (short r = grid->GetNumberOfRows(); r >= 1; --r)
        if (grid->IsCellSelected(GridCell { r, 1 }))
            rows.push_back(r);
    for (short r : rows) {
        RemoveItemFromQueue(r);
        if (fItemCount > 0)
            --fItemCount;
        ComputeTotalPrice();
    }
}

void TSessionPrintWindow::SetNewPrintRecords(const tSessionPrintStruct* lines, short count)
{
    count = std::clamp<short>(count, 0, kSessionPrintRecordCount);
    // The lines may be the table itself (the big window hands its lines back).
    std::vector<tSessionPrintStruct> copy(lines, lines + count);
    if (TSessionPrintGridView* grid = GetGrid())
        while (grid->GetNumberOfRows() > 0)
            RemoveItemFromQueue(1);
    fItemCount = 0;
    // The lines are written after the old rows have been removed, because those removals shift the
    // table.
    for (short i = 0; i < count; ++i)
        gSessionPrintRecords[i] = copy[std::size_t(i)];
    fItemCount = count;
    if (TSessionPrintGridView* grid = GetGrid())
        for (short i = 0; i < count; ++i)
            grid->AppendRow();
    ScrollToEnd();
    EnableControl(Id("strt"), count > 0);
    EnableControl(Id("aj2s"), count > 0);
}

void TSessionPrintWindow::ComputeTotalPrice()
{
    const float subtotal = Subtotal(fItemCount);
    // A subtotal of 0 or less leaves the price blank, while discount and total are still shown:
    // 30.00 with a discount of 5.00 gives 25.00.
    SetStaticText(Id("pric"), subtotal > 0 ? floatToString(subtotal) : CStr255_AC());
    SetStaticText(Id("dsct"), floatToString(bravoluxDisount));
    SetStaticText(Id("totl"), floatToString(subtotal - bravoluxDisount));
}

bool TSessionPrintWindow::CheckForPriceLevel()
{
    const PlistValue pos = readPOSDictionaryFile();
    if (pos.isNull() || !pos.isDictionary())
        return false;
    const float subtotal = Subtotal(fItemCount);
    int level = 0;
    // Levels are tried from 1 to 5 and the first one the subtotal exceeds wins. With 100 for level
    // 1 and 50 for level 2, a subtotal of 60 gives level 2, 120 gives level 1 and exactly 50 gives
    // none.
    for (int n = 1; n <= 5 && !level; ++n) {
        const QString key = QStringLiteral("priceLevel%1").arg(n);
        if (!pos.contains(key))
            continue;
        const PlistValue& value = pos.value(key);
        const float threshold = value.isString() ? value.toString().toFloat() : float(value.toReal());
        if (subtotal > threshold)
            level = n;
    }
    if (!level)
        return false;
    std::string message = pos.value(QStringLiteral("string%1ToDisplay").arg(level)).toString().toStdString();
    TVORLFileHandler* handler = getCurrentInputHandler();
    const short marked = handler ? handler->GetNumberOfMarkedImages() : 0;
    ReplaceAll(message, "[markeditemscount]", std::to_string(marked));
    const CStr255_AC text = CStr255_AC::FromUtf8(message);
    ParamText(text, nullptr, nullptr, nullptr);
    // True means the operator chose "Go Back"; the cases without a question return false.
    return MacAppAlert(kPriceLevelAlert, nullptr, 1) == 1;
}

short TSessionPrintWindow::CheckForEmailPackage()
{
    QString emailName;
    QStringList others;
    const PlistValue pos = readPOSDictionaryFile();
    if (!pos.isNull() && pos.isDictionary()) {
        // With a dictionary but no browser to use the answer is -1 at once. Without a dictionary
        // the browser is not asked about and the default package name is searched for.
        if (whatBrowserToUse() <= 0)
            return -1;
        if (pos.value("emailPackage").isString())
            emailName = pos.value("emailPackage").toString();
        const PlistValue& list = pos.value("emailPackages");
        if (list.isArray())
            for (std::size_t i = 0; i < list.count(); ++i)
                others << list.at(i).toString();
    }
    if (emailName.isEmpty())
        emailName = kDefaultEmailPackage;
    emailName = emailName.trimmed();
    for (short i = 0; i < fItemCount && i < kSessionPrintRecordCount; ++i) {
        const short package = gSessionPrintRecords[i].packageNumber;
        const QString name = Trimmed(GetMyPackageName(package));
        const QString plu = Trimmed(GetMyPackageUPC(package));
        // The result is the record index counted from 0. The main name is compared with package
        // names alone; entries of "emailPackages" may match the name or the UPC.
        if (SameText(name, emailName))
            return i;
        for (const QString& entry : others)
            if (SameText(name, entry) || SameText(plu, entry))
                return i;
    }
    return -1;
}

bool TSessionPrintWindow::DoesPackageHaveCD(long package)
{
    tPrintPackage p {};
    if (!ReadPackage(package, p))
        return false;
    for (short i = 0; i < std::min<short>(p.numOfItems, 10); ++i)
        if (p.items[i].printerType == kCDPrinterType)
            return true;
    return false;
}

bool TSessionPrintWindow::DoesPackageHaveUSB(long package)
{
    tPrintPackage p {};
    if (!ReadPackage(package, p))
        return false;
    for (short i = 0; i < std::min<short>(p.numOfItems, 10); ++i)
        if (p.items[i].printerType == kUSBPrinterType)
            return true;
    return false;
}

bool TSessionPrintWindow::DoesPackageHaveVideo(long package)
{
    if (package < 1)
        return false;
    return IsVideoPackageName(readPOSDictionaryFile(), GetMyPackageName(short(package)));
}

// Here any templateMode1 other than 1 counts, which is wider than the test for 2 in
// ValidatePackage. Canvases that cannot be read are passed over.
bool TSessionPrintWindow::DoesPackageHaveMarkedOrAllImageItems(long package)
{
    tPrintPackage p {};
    if (!ReadPackage(package, p))
        return false;
    for (short i = 0; i < std::min<short>(p.numOfItems, 10); ++i) {
        tNewCanvasSizesVersion14 canvas {};
        if (getCanvasFromMasterList(p.items[i].printerType, p.items[i].canvasNumber, &canvas)
            && canvas.templateInfo.templateMode1 != 1)
            return true;
    }
    return false;
}

// Works in three passes: merge the lines into entries, print the entries in order, then remove
// finished lines. Keeping entries apart from lines means one canvas of one picture prints in a
// single request, with the summed quantity, even if several packages contain it.
void TSessionPrintWindow::CreatePrintDataList()
{
    TPrintDataList list;
    TSessionPrintGridView* grid = GetGrid();
    const short rows = grid ? std::min<short>(short(grid->GetNumberOfRows()), kSessionPrintRecordCount) : 0;
    // The entries each line adds to: a line leaves the window only when all
    // of them were printed.
    std::vector<std::vector<long>> entriesOfLine(static_cast<std::size_t>(rows));
    for (short i = 0; i < rows; ++i) {
        tSessionPrintStruct& line = gSessionPrintRecords[i];
        if (line.packageNumber <= 0)
            continue;
        // Printing the entries takes pictures out of the sitting (remove
        // after printing) and moves the others: each entry keeps its file.
        if (!NamesAnImage(line.imageFile))
            line.imageFile = ImageFileOf(line.imageNumber);
        const CStr255_AC fileName = LineImageName(line);
        tPrintPackage package {};
        if (!ReadPackage(line.packageNumber, package))
            continue;
        for (short k = 0; k < std::min<short>(package.numOfItems, 10); ++k) {
            const tPrintPackageItem item = package.items[k];
            char key[300];
            // The key joins picture name, printer type and canvas: "A.jpg", type 22 and canvas 3
            // give "A.jpg022003". Lines that share it share one entry.
            std::snprintf(key, sizeof key, "%s%03i%03i", std::string(fileName.Bytes()).c_str(),
                          int(item.printerType), int(item.canvasNumber));
            // Line quantity times item quantity: 2 packages with 3 prints give 6. A return line of
            // -1 for the same package lowers that entry by 3, to 3. Sums are held within the 16
            // bits of the entry's quantity.
            const long q = long(line.quantity) * long(item.quantity);
            const CStr255_AC keyText = CStr255_AC::FromBytes(key);
            long found = list.GetEqualItemNo(keyText);
            if (found) {
                TPrintDataObject* entry = list.Entry(found);
                entry->quantity = SInt16(std::clamp<long>(entry->quantity + q, -32768, 32767));
            } else {
                auto* entry = new TPrintDataObject;
                entry->key = keyText;
                entry->imageNumber = SInt16(line.imageNumber);
                entry->imageFile = line.imageFile;
                entry->printerType = item.printerType;
                entry->canvasNumber = item.canvasNumber;
                entry->quantity = SInt16(std::clamp<long>(q, -32768, 32767));
                list.Add(entry);
                found = list.GetSize();
            }
            // Positions start at 1 and stay valid, because entries are added at the end and none
            // is removed.
            entriesOfLine[std::size_t(i)].push_back(found);
        }
    }

    // An entry is done when it printed; one that nets to nothing (a return)
    // is done only when the whole order was delivered. The first entry that
    // cannot print ends the run (the print request, or the message below,
    // has told the operator why), and the lines it leaves stay whole for the
    // till, their returns with them.
    std::vector<bool> done(std::size_t(list.GetSize()) + 1, false);
    bool delivered = true;
    // The disc entries gather in the CD folder, emptied once here, and make
    // one disc, burnt once after the last entry that printed.
    EmptyCheckoutCDFolder();
    std::unique_ptr<TGeneralPrintHandler> discRequest;
    for (long i = 1; i <= list.GetSize(); ++i) {
        const TPrintDataObject* entry = list.Entry(i);
        if (entry->quantity <= 0)
            continue;
        long imageNumber = entry->imageNumber;
        if (NamesAnImage(entry->imageFile)) {
            // The number is asked for again now, because printing an earlier entry may have
            // removed pictures and renumbered the rest.
            imageNumber = ImageNumberOf(entry->imageFile);
            if (imageNumber == 0) {
                const std::string name(CStr255_AC(entry->imageFile.name).Bytes());
                NSLog("Checkout: the picture %s is no longer in the sitting; its prints are not made", name.c_str());
                const std::string message
                    = "The picture " + name + " is no longer in the sitting. Its order lines were not printed.";
                DisplayNormalMessage(message.c_str());
                delivered = false;
                break;
            }
        }
        setMyPrinterType(entry->printerType);
        tNewCanvasSizesVersion14* table = getThePrinterCanvas(entry->printerType);
        // Canvas numbers count from 1, the table from 0, so canvas 40 is the element at offset 39.
        if (table && entry->canvasNumber >= 1 && entry->canvasNumber <= 40)
            SetCurrentCanvas(table + (entry->canvasNumber - 1));
        tNewCanvasSizesVersion14 canvas {};
        if (!getCanvasFromMasterList(entry->printerType, entry->canvasNumber, &canvas)) {
            NSLog("Checkout: canvas %d of printer type %d cannot be read; its prints are not made",
                  int(entry->canvasNumber), int(entry->printerType));
            DisplayNormalMessage("A canvas of the order could not be read. Its order lines were not printed.");
            delivered = false;
            break;
        }
        // A picture printed again further on stays in the sitting for it.
        bool again = false;
        // With picture A on entries 1 and 3, entry 1 prints with removal held back and entry 3
        // with the operator's own setting. Entries with nothing to print do not count.
        for (long j = i + 1; j <= list.GetSize() && !again; ++j)
            again = list.Entry(j)->quantity > 0 && NamesAnImage(entry->imageFile)
                && compareFSSpec(list.Entry(j)->imageFile, entry->imageFile);
        short result = -1;
        {
            // The block ends the hold right after the print. request is made after stay, so unless
            // it moves into discRequest it is destroyed before the settings come back.
            PrintedPicturesStayScope stay(again);
            auto request = std::make_unique<TGeneralPrintHandler>();
            request->PrintWhat(cPrint_CanvasDirect, true, false);
            request->SetCheckoutCD(true);
            request->SetCanvasToPrint(&canvas, entry->printerType);
            request->SetCanvasQuantity(entry->quantity);
            request->SetImageNumberToPrint(short(imageNumber));
            result = request->Print();
            if (result == 0 && entry->printerType == kCDPrinterType)
                discRequest = std::move(request);
        }
        if (result != 0) {
            delivered = false;
            break;
        }
        done[std::size_t(i)] = true;
    }
    // What went on the disc is burnt, also when a later entry failed.
    if (discRequest)
        discRequest->FinishWriteCD();
    if (delivered)
        for (long i = 1; i <= list.GetSize(); ++i)
            if (list.Entry(i)->quantity <= 0)
                done[std::size_t(i)] = true;

    // From the last row up, so that removing a row does not shift those still to be checked
    // against entriesOfLine. RemoveItemFromQueue leaves the count alone, hence the decrement here.
    for (short row = rows; row >= 1; --row) {
        const std::vector<long>& entries = entriesOfLine[std::size_t(row - 1)];
        if (std::all_of(entries.begin(), entries.end(), [&done](long e) { return bool(done[std::size_t(e)]); })) {
            RemoveItemFromQueue(row);
            if (fItemCount > 0)
                --fItemCount;
        }
    }
    ComputeTotalPrice();
}

void TSessionPrintWindow::ScrollByRow(bool up)
{
    TSessionPrintGridView* grid = GetGrid();
    auto* scroller = dynamic_cast<TScroller*>(FindSubView(Id("scrl")));
    // Fewer than five rows do not scroll; otherwise the view moves by the height of row 1.
    if (!grid || !scroller || grid->GetNumberOfRows() < 5)
        return;
    const long step = grid->GetRowHeight(1);
    const CLongPoint_AC at = scroller->GetScrollTranslation();
    scroller->ScrollTo(at.h, up ? at.v - step : at.v + step, true);
}

void TSessionPrintWindow::OpenBigWindow()
{
    auto* big = dynamic_cast<TBigSessionWindow*>(NewTemplateWindow(kBigCheckoutWindowViewID, nullptr));
    if (!big) {
        NSLog("The big checkout window (view resource %d) could not be made", kBigCheckoutWindowViewID);
        return;
    }
    // The lines go over whole, with their quantities, texts and marks.
    big->fItemCount = fItemCount;
    if (TSessionPrintGridView* grid = big->GetGrid())
        for (short i = 0; i < fItemCount; ++i)
            grid->AppendRow();
    big->EnableControl(Id("strt"), fItemCount > 0);
    big->EnableControl(Id("aj2s"), fItemCount > 0);
    big->ComputeTotalPrice();
    big->Open();
}

void TSessionPrintWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    // Commands are told apart by the identifier of the view that sent them. A source that is not a
    // view gets 0 and falls through to TAlignWindow. Events from "scrl" end here whatever their
    // number.
    const IDType id = view ? view->GetIdentifier() : 0;
    if (id == Id("rmal")) {
        RemoveAllItemFromQueue();
    } else if (id == Id("rmve")) {
        RemoveSelectedLines();
    } else if (id == Id("scrl")) {
        if (eventNumber == 102)
            EnableControl(Id("rmve"), false);
    } else if (id == Id("up  ")) {
        ScrollByRow(true);
    } else if (id == Id("down")) {
        ScrollByRow(false);
    } else if (id == Id("zoom")) {
        OpenBigWindow();
    } else if (id == Id("nwod")) {
        gSessionPrinting = !gSessionPrinting;
        // The button names what the next click will do, not the present state.
        if (auto* button = dynamic_cast<TTitledControl*>(view))
            button->SetText(CStr255_AC(gSessionPrinting ? "Disable Session" : "Enable Session"), true);
    } else if (id == Id("emai")) {
        jumpToEmailApp(false);
    } else if (id == Id("prnt")) {
        CheckOut();
    } else {
        TAlignWindow::DoEvent(eventNumber, source, event);
    }
}

// ---- The big window -----------------------------------------------------------------

void TBigSessionWindow::DoPostCreate(TDocument* itsDocument)
{
    SetUpWindow(itsDocument); // the checkout window stays the one registered
    CLongRect_AC frame = GetFrame();
    // Moving just the top edge makes the window 12 shorter; its bottom stays.
    frame.top += 12;
    SetFrame(frame, true);
}

void TBigSessionWindow::Close()
{
    // This has to happen before the base Close, after which the window and its fItemCount may be
    // gone.
    if (gSessionPrintWindow && gSessionPrintWindow != this) {
        // The lines come back whole: the table is shared, only the rows and
        // the count are the checkout window's.
        TSessionPrintWindow* checkout = gSessionPrintWindow;
        if (TSessionPrintGridView* grid = checkout->GetGrid()) {
            grid->DeleteAllRows();
            for (short i = 0; i < fItemCount; ++i)
                grid->AppendRow();
        }
        checkout->fItemCount = fItemCount;
        checkout->EnableControl(Id("strt"), fItemCount > 0);
        checkout->EnableControl(Id("aj2s"), fItemCount > 0);
        checkout->ComputeTotalPrice();
    }
    TSessionPrintWindow::Close();
}

// ---- Opening -------------------------------------------------------------------------

TSessionPrintWindow* OpenCheckoutWindow()
{
    // Making the window also registers it: its DoPostCreate sets gSessionPrintWindow, which the
    // rest of this function relies on.
    if (!gSessionPrintWindow) {
        TWindow* window = NewTemplateWindow(kCheckoutWindowViewID, nullptr);
        if (!window) {
            NSLog("The checkout window (view resource %d) could not be made", kCheckoutWindowViewID);
            return nullptr;
        }
        if (!dynamic_cast<TSessionPrintWindow*>(window)) {
            window->Close();
            return nullptr;
        }
    }
    gSessionPrintWindow->ComputeTotalPrice();
    // Both answers are taken before Open, which changes whether the window is shown.
    const bool shown = gSessionPrintWindow->IsShown();
    CLongRect_AC saved;
    const bool operators = GetRememberedFloatWindowFrame(gSessionPrintWindow->GetIdentifier(), saved) && !saved.IsEmpty();
    gSessionPrintWindow->Open();
    // Opened where the work left no room for it, the other floating windows
    // make room where they can; a place of the operator's stays.
    if (!shown && !gSessionPrintWindow->IsConfirmationLayout()) {
        std::vector<const TWindow*> placed;
        if (operators)
            placed.push_back(gSessionPrintWindow);
        MoveFloatingWindowsOffTheWork(placed);
    }
    return gSessionPrintWindow;
}

void PlaceCheckoutEmailButton()
{
    TWindow* window = FindWindowWithIdentifier(MakeOSType("sssn"));
    if (!window)
        return;
    TView* email = window->FindSubView(Id("emai"));
    if (!email)
        return;
    // In the column of buttons beside the order list, as the window lays it
    // out: a place left of it (284) lies over the list. Shown only where it
    // leads somewhere, as the window opens it.
    email->Locate(300, 184, true);
    std::error_code ec;
    const std::filesystem::path companion = std::filesystem::path(GetApplicationFolderPath()) / "Vorl-EmailEntry.app";
    const tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs();
    // The same conditions as in SetUpWindow; change both together.
    email->Show(std::filesystem::exists(companion, ec) && !(prefs && prefs->hideEmailButton), true);
}

void RegisterCheckoutClasses()
{
    // The names are those by which view templates ask for their classes, so they must match the
    // templates, and registration must come before NewTemplateWindow makes a checkout window.
    RegisterViewClass<TSessionPrintWindow>("TSessionPrintWindow");
    RegisterViewClass<TSessionPrintGridView>("TSessionPrintGridView");
    RegisterViewClass<TBigSessionWindow>("TBigSessionWindow");
    RegisterViewClass<TBigSessionGridView>("TBigSessionGridView");
}
