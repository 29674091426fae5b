/*
 * Finds image files in the current input folder whose names contain a barcode number, shows them
 * as three rows of thumbnails, and replaces the input file list with the marked ones.
 * gotoNewThumbnailWindowMode settles the number and runs the window; DoSearch lets TMyBarcodeClass
 * build up to three file lists, and each row takes over its list and makes a cell per file. A
 * cell's identifier holds its 1-based place in that list, which drawing and selection both rely
 * on. Files stay owned by the rows, so the input handler receives clones before the window closes.
 */
#include "Shared Stuff/School Photography/BarcodeImageSearch.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/CustomerIds.h"
#include "foundation/CropGeometry.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Messages.h"
#include "foundation/PostedCommands.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/StringUtilities.h"
#include "imaging/Offscreen.h"
#include "prefs/InputPrefs.h"
#include "sittings/BalloonBehaviors.h"
#include "sittings/FolderItems.h"
#include "sittings/ImageProperties.h"
#include "sittings/TGenericFileHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"
#include "sittings/ThumbnailResources.h"

#include "base/CList_AC.h"
#include "files/TFile.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// Shared by all searches: it is the number the dialog proposes, and DoSearch updates it, so
// stepping through numbers is remembered after the window has closed.
UInt32 gLastBarcodeNumber = 0;

namespace {

constexpr short kSearchWindowResource = 8000;
constexpr short kNumberDialogResource = 8003;
constexpr short kCellTemplateResource = 1317;
constexpr short kSearchProgressWindow = 9003;
constexpr long kQuitCommand = 36;
constexpr long kPreviewNewSittingCommand = 1197;

// A base for arithmetic, not a text pattern: cell i has this value plus i. Cell 12 is therefore
// 'tn00' + 12, which is not the code 'tn12'.
constexpr IDType kFirstCell = MakeOSType("tn00");
constexpr IDType kCellPicture = MakeOSType("pict");
constexpr IDType kCellIndex = MakeOSType("imag");
constexpr IDType kCellMark = MakeOSType("mark");
constexpr IDType kNumberField = MakeOSType("nmbr");
constexpr IDType kStatusText = MakeOSType("sta0");
constexpr IDType kModeText = MakeOSType("text");
// The same code as kCellIndex, but looked up in the number dialog instead of in a cell.
constexpr IDType kDialogNumber = MakeOSType("imag");
constexpr IDType kDoneButton = MakeOSType("done");
constexpr IDType kMainButton = MakeOSType("main");
constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr IDType kCancelButton = MakeOSType("canc");
constexpr IDType kFindButton = MakeOSType("find");
constexpr IDType kNextButton = MakeOSType("next");
constexpr IDType kPrevButton = MakeOSType("prev");
constexpr IDType kPreviewWindow = MakeOSType("prev");

const IDType kRows[3] = { MakeOSType("lst1"), MakeOSType("lst2"), MakeOSType("lst3") };
const IDType kSelect[3] = { MakeOSType("slc1"), MakeOSType("slc2"), MakeOSType("slc3") };
const IDType kDeselect[3] = { MakeOSType("dsl1"), MakeOSType("dsl2"), MakeOSType("dsl3") };

// Deletes the files as well as the list, so a file that must outlive its list has to be cloned
// first. CList_AC counts from 1.
void FreeFileList(CList_AC* list)
{
    if (!list)
        return;
    for (long index = 1; index <= list->GetSize(); ++index)
        delete static_cast<TFile*>(list->At(index));
    delete list;
}

void SetViewText(TView* view, const CStr255_AC& text)
{
    // A null view, or one of another type, fails both casts and is left alone; callers can pass
    // the result of FindSubView directly.
    if (auto* titled = dynamic_cast<TTitledControl*>(view))
        titled->SetText(text, true);
    else if (auto* field = dynamic_cast<TEditText*>(view))
        field->SetText(text, true);
}

void SetViewNumber(TView* view, long value)
{
    if (auto* number = dynamic_cast<TNumberText*>(view))
        number->SetValue(value, true);
    else
        SetViewText(view, CStr255_AC::FromUtf8(std::to_string(value)));
}

CStr255_AC DecimalText(UInt32 number)
{
    return CStr255_AC::FromUtf8(std::to_string(number));
}

// A whole decimal number of at most 32 bits (blanks around it allowed);
// false for an empty text or anything else.
bool ReadDecimal(const CStr255_AC& text, UInt32& number)
{
    std::string bytes(text.Bytes());
    const std::size_t first = bytes.find_first_not_of(' ');
    if (first == std::string::npos)
        return false;
    // Cuts blanks at the ends only: for " 42 " first is 1 and the last non-blank is 2, giving
    // "42". A blank inside, as in "4 2", is refused in the loop.
    bytes = bytes.substr(first, bytes.find_last_not_of(' ') - first + 1);
    unsigned long long value = 0;
    for (char c : bytes) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // 4294967295 passes and 4294967296 fails; on failure the caller's number is untouched.
        if (value > 0xFFFFFFFFull)
            return false;
    }
    number = static_cast<UInt32>(value);
    return true;
}

bool threeIDMode()
{
    const tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs();
    return prefs && prefs->threeIDs != 0;
}

// The files of a folder that a search may take: visible, no folder, no
// order file; in catalog order.
using FolderEntry = std::array<unsigned char, 64>;

std::vector<FolderEntry> ReadFolderEntries(const FSSpec& folder)
{
    std::vector<FolderEntry> entries;
    long count = 0;
    // An unreadable folder gives no entries, the same result as an empty one; callers see simply
    // no match.
    if (getFolderItemCount(folder.vRefNum, folder.parID, count) != noErr)
        return entries;
    // A negative count would turn into a huge size in the cast, hence the floor of 0.
    entries.reserve(static_cast<std::size_t>(std::max<long>(count, 0)));
    for (long index = 1; index <= count; ++index) {
        FolderItem item;
        if (getFolderItem(folder.vRefNum, folder.parID, index, item, true) != noErr)
            continue;
        if (item.isFolder || item.isInvisible || isStudentOrderFileName(CStr255_AC(item.name)))
            continue;
        FolderEntry entry {};
        // Copies the length byte and the characters, keeping the Pascal form that NameOf and
        // makeFileInFolder take. The 64-byte entry has room for 63 characters.
        std::memcpy(entry.data(), item.name, item.name[0] + 1u);
        entries.push_back(entry);
    }
    return entries;
}

// Mode 0: the text anywhere; 1-3: its first occurrence at 1, L + 2, 2L + 3
// (1-based, case-sensitive).
bool Takes(std::string_view text, std::string_view name, short mode)
{
    // Searching for an empty text succeeds at position 0, so without this test modes 0 and 1 would
    // take every file.
    if (text.empty())
        return false;
    // Only the first occurrence counts. For "1234" in "1234_1234_5678" that is position 1, so mode
    // 2 does not take the file although the second part matches.
    const std::size_t found = name.find(text);
    if (found == std::string_view::npos)
        return false;
    const std::size_t position = found + 1;
    const std::size_t length = text.size();
    // The positions fit names made of parts as long as the text with one character between them.
    // For "5678", length 4, mode 2 wants position 6, as in "1234_5678", and mode 3 position 11, as
    // in "1234_9012_5678". What follows the text is not checked: "12" also takes "123.jpg" in mode
    // 1.
    switch (mode) {
    case 0:
        return true;
    case 1:
        return position == 1;
    case 2:
        return position == length + 2;
    case 3:
        return position == 2 * length + 3;
    default:
        return false;
    }
}

std::string_view NameOf(const FolderEntry& entry)
{
    // The view points into the entry, which must outlive it.
    return std::string_view(reinterpret_cast<const char*>(entry.data()) + 1, entry[0]);
}

CList_AC* MatchEntries(const FSSpec& folder, const std::vector<FolderEntry>& entries, const CStr255_AC& text,
                       short mode)
{
    // The result is a list even when nothing matches, so callers may ask its size at once. They
    // own it and its files and release both with FreeFileList.
    auto* list = new CList_AC();
    for (const FolderEntry& entry : entries)
        if (Takes(text.Bytes(), NameOf(entry), mode))
            if (TFile* file = makeFileInFolder(folder.vRefNum, folder.parID, entry.data()))
                list->InsertLast(file);
    return list;
}

CList_AC* ScanFolder(const FSSpec& folder, const CStr255_AC& text, short mode)
{
    return MatchEntries(folder, ReadFolderEntries(folder), text, mode);
}

// The number dialog: 'done', 'main' or the dismissal that searches `number`.
IDType AskForNumber(UInt32& number)
{
    TWindow* dialog = nullptr;
    try {
        dialog = NewTemplateWindow(kNumberDialogResource, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("gotoNewThumbnailWindowMode: dialog %d could not be made (%d)", kNumberDialogResource,
              static_cast<int>(e.GetError()));
        // Callers treat this answer as leaving without a search, which is also right when there is
        // no dialog to ask with.
        return kDoneButton;
    }
    SetViewNumber(dialog->FindSubView(kDialogNumber), static_cast<long>(gLastBarcodeNumber));
    SetViewText(dialog->FindSubView(kModeText), barcodeModeMessage());
    const IDType answer = dialog->PoseModally();
    // Read before Close, while the dialog's views still exist. The number is stored for every
    // answer, so callers must look at the answer before using it; if the field is not found, the
    // value they passed in stays.
    if (auto* field = dynamic_cast<TNumberText*>(dialog->FindSubView(kDialogNumber)))
        number = static_cast<UInt32>(field->GetValue());
    dialog->Close();
    return answer;
}

void PostQuit()
{
    // The command is posted, not carried out here, so the calling code can still return normally.
    if (gApplication)
        gApplication->PostCommand(new TPostMenuCommand(kQuitCommand, 60));
}

TThumbnailListView* RowOfCell(const TView* cell)
{
    return cell ? dynamic_cast<TThumbnailListView*>(cell->GetSuperView()) : nullptr;
}

bool IsCell(const TView* view)
{
    const IDType id = view->GetIdentifier();
    // The base itself is no cell, as numbering starts at 1. The upper end matches the cap of
    // 0x7FFF cells in DoSearch.
    return id > kFirstCell && id <= kFirstCell + 0x7FFF;
}

} // namespace

CStr255_AC barcodeModeMessage()
{
    return CStr255_AC::FromUtf8(threeIDMode() ? "You are currently in the Three Barcode ID mode"
                                              : "You are currently in the Single Barcode ID mode");
}

CList_AC* getAllFilesInFolderWithBaseName2(const FSSpec& folder, const CStr255_AC& text)
{
    return ScanFolder(folder, text, 0);
}

CList_AC* getAllFilesInFolderWithBaseName3(const FSSpec& folder, const CStr255_AC& text, short mode)
{
    // Any mode outside 1 to 3 becomes -1, which matches nothing. Passing 0 through would instead
    // match the text anywhere in the name.
    return ScanFolder(folder, text, mode < 1 || mode > 3 ? -1 : mode);
}

// ---- TMyBarcodeClass -----------------------------------------------------------------------------

TMyBarcodeClass::TMyBarcodeClass(UInt32 number)
    : fNumber(number)
{
}

TMyBarcodeClass::~TMyBarcodeClass()
{
    // Frees the lists that nobody took; TakeImageList leaves null in the slots whose lists have
    // moved to a row.
    for (CList_AC*& list : fLists) {
        FreeFileList(list);
        list = nullptr;
    }
}

// The list is only lent and still belongs to the search; use TakeImageList to keep it.
CList_AC* TMyBarcodeClass::GetImageList(short n) const
{
    return n >= 1 && n <= 3 ? fLists[n - 1] : nullptr;
}

CList_AC* TMyBarcodeClass::TakeImageList(short n)
{
    if (n < 1 || n > 3)
        return nullptr;
    CList_AC* list = fLists[n - 1];
    // Clearing the slot completes the change of owner. Otherwise the destructor would delete the
    // files a row is showing.
    fLists[n - 1] = nullptr;
    return list;
}

FSSpec TMyBarcodeClass::Folder() const
{
    FSSpec current {};
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        handler->GetCurrentFolderFSSpec(current);
    // Volume and directory are enough to read the catalog, so the name is left empty. Without an
    // input handler both are zero.
    return FSSpec { current.vRefNum, current.parID, {} };
}

// Counts passes, not catalog readings. The match is by mode 0, so number 12 also takes a file
// named "3124". The caller owns the returned list.
CList_AC* TMyBarcodeClass::Scan(UInt32 number)
{
    // One search reads the folder's catalog once; its passes look through
    // that reading, so the numbers around the card cost little more than
    // the card's own.
    ++fScanCount;
    const FSSpec folder = Folder();
    // A flag, not a test for empty entries, so that a folder with no usable files is not read
    // again at every pass.
    if (!fEntriesRead) {
        fEntries = ReadFolderEntries(folder);
        fEntriesRead = true;
    }
    return MatchEntries(folder, fEntries, DecimalText(number), 0);
}

// For three-ID names: one catalog reading and three passes, where list n gets the files with the
// number in part n. "1234_5678_9012" lands in list 1 for 1234 and in list 2 for 5678. Neighbouring
// numbers are not tried.
void TMyBarcodeClass::FindImageMethod1()
{
    fScanCount = 0;
    const FSSpec folder = Folder();
    const CStr255_AC text = DecimalText(fNumber);
    const std::vector<FolderEntry> entries = ReadFolderEntries(folder);
    for (short mode = 1; mode <= 3; ++mode) {
        FreeFileList(fLists[mode - 1]);
        fLists[mode - 1] = MatchEntries(folder, entries, text, mode);
        ++fScanCount;
    }
}

// For single-ID names: list 1 holds the number itself or the nearest one above with files, list 2
// the nearest below, list 3 the next one above list 1.
void TMyBarcodeClass::FindImageMethod2()
{
    fScanCount = 0;
    // Forces a fresh catalog reading for this search, so files added to the folder since an
    // earlier one are seen.
    fEntriesRead = false;
    for (CList_AC*& list : fLists) {
        FreeFileList(list);
        list = nullptr;
    }
    // Up to the limit + 2 numbers each way: the step is compared with the
    // limit before it is raised.
    auto search = [this](UInt32 start, int direction, UInt32* found) {
        CList_AC* list = Scan(start);
        short step = 0;
        UInt32 last = start;
        // With a limit of 3, for example, the steps 0 to 4 are tried, which is five numbers. The
        // last list is returned even if empty, so the result is never null.
        while (list->GetSize() == 0 && step <= fLimit) {
            ++step;
            FreeFileList(list);
            // Computed in 64 bits, then cut to 32, so the numbers wrap: one step below 0 is
            // 4294967295.
            last = static_cast<UInt32>(static_cast<long long>(start) + direction * step);
            list = Scan(last);
        }
        // The 0 for no hit could also be a real number; the caller therefore decides by the list's
        // size.
        if (found)
            *found = list->GetSize() > 0 ? last : 0;
        return list;
    };
    // Drops the catalog reading on every way out, including an exception thrown during a pass.
    struct Release {
        TMyBarcodeClass* search;
        ~Release()
        {
            search->fEntries.clear();
            search->fEntriesRead = false;
        }
    } release { this };
    UInt32 hit = 0;
    fLists[0] = search(fNumber, 1, &hit);
    // List 3 must start past the number shown in list 1, or it would show the same files again.
    // For 100 with the first hit at 102 it starts at 103; with no hit it starts at 113.
    const UInt32 above = fLists[0]->GetSize() > 0 ? hit + 1 : fNumber + 13;
    fLists[1] = search(fNumber - 1, -1, nullptr);
    fLists[2] = search(above, 1, nullptr);
}

// ---- TThumbnailListView --------------------------------------------------------------------------

TThumbnailListView::TThumbnailListView(const TThumbnailListView& other)
    : TView(other)
{
}

TThumbnailListView::~TThumbnailListView()
{
    // The balloons are registered with the application and were made for the cells' pictures, so
    // they go before the views do.
    RemoveBehaviors();
    FreeFileList(fImageList);
    fImageList = nullptr;
}

void TThumbnailListView::SetImageList(CList_AC* list)
{
    // Without this test, setting the same list again would free it and then keep the dead pointer.
    // The row owns whatever list it is given.
    if (list == fImageList)
        return;
    FreeFileList(fImageList);
    fImageList = list;
}

// The image list must be set before this call, because the balloons take their file names from it.
void TThumbnailListView::CreateThumbNailViews(short count)
{
    long h = 0;
    for (short i = 1; i <= count; ++i) {
        TView* cell = DoCreateViews(nullptr, this, kCellTemplateResource);
        if (!cell)
            break;
        cell->Locate(h, 1, false);
        TView* picture = cell->FindSubView(kCellPicture);
        if (picture) {
            picture->Show(true, false);
            picture->ViewEnable(false, false);
        }
        // This number is the sole link between cell and file: Draw and AddMarkedFiles subtract the
        // base to get the list index.
        cell->SetIdentifier(kFirstCell + static_cast<IDType>(i));
        SetViewNumber(cell->FindSubView(kCellIndex), i);
        // Leaves one pixel between cells: with a width of 100 they start at 0, 101 and 202.
        h += cell->GetFrame().right - cell->GetFrame().left + 1;
        cell->ForceRedraw();
        if (picture && gApplication && fImageList && i <= fImageList->GetSize()) {
            auto* file = static_cast<TFile*>(fImageList->At(i));
            CStr255_AC name;
            file->GetName(name);
            auto* balloon = new TShowBCImageBalloonBehavior(picture, 9, name);
            gApplication->AddBehavior(balloon);
            fBehaviors.push_back(balloon);
        }
    }
    // The row becomes as wide as its cells, 303 for the three above. No cells give a width of 0.
    CLongRect_AC frame = GetFrame();
    frame.right = frame.left + h;
    SetFrame(frame, true);
    myNewApplicationPollEvent();
    myNewApplicationPollEvent();
}

std::vector<TView*> TThumbnailListView::Cells() const
{
    std::vector<TView*> cells;
    for (TView* view : GetSubViews())
        if (IsCell(view))
            cells.push_back(view);
    std::sort(cells.begin(), cells.end(),
              [](const TView* a, const TView* b) { return a->GetIdentifier() < b->GetIdentifier(); });
    // Ascending identifiers mean list order, so marked files are added in the order shown. The
    // vector is a snapshot, which lets RemoveViews delete cells while looping over it.
    return cells;
}

bool TThumbnailListView::IsAnyFileMarked() const
{
    for (TView* cell : Cells())
        if (auto* mark = dynamic_cast<TCheckBox*>(cell->FindSubView(kCellMark)); mark && mark->IsOn())
            return true;
    return false;
}

void TThumbnailListView::MarkAll(bool on)
{
    for (TView* cell : Cells())
        if (auto* mark = dynamic_cast<TCheckBox*>(cell->FindSubView(kCellMark)))
            mark->SetState(on, true);
}

void TThumbnailListView::AddMarkedFiles()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler || !fImageList)
        return;
    for (TView* cell : Cells()) {
        auto* mark = dynamic_cast<TCheckBox*>(cell->FindSubView(kCellMark));
        const long index = static_cast<long>(cell->GetIdentifier() - kFirstCell);
        if (!mark || !mark->IsOn() || index > fImageList->GetSize())
            continue;
        auto* file = static_cast<TFile*>(fImageList->At(index));
        // The handler gets a clone because the row deletes its own files along with its list.
        if (TFile* copy = file->Clone())
            handler->AddFileToList(copy);
    }
}

void TThumbnailListView::RemoveBehaviors()
{
    for (TBehavior* balloon : fBehaviors) {
        // Taken out of the application first, so it does not keep a pointer to a deleted behavior.
        if (gApplication)
            gApplication->RemoveBehavior(balloon);
        delete balloon;
    }
    fBehaviors.clear();
}

void TThumbnailListView::RemoveViews()
{
    RemoveBehaviors();
    // Every cell goes, however long the row was: a cell left behind would
    // carry an identifier of the next search's cells.
    for (TView* cell : Cells()) {
        delete cell;
        ForceRedraw();
        myNewApplicationPollEvent();
        myNewApplicationPollEvent();
    }
    // Freed after the cells are gone, since a redraw during the event polls could still ask for a
    // file of this list.
    FreeFileList(fImageList);
    fImageList = nullptr;
}

// ---- TMyThumbNailView ----------------------------------------------------------------------------

namespace {

// The file's thumbnail turned by the image's stored rotation (else the
// input preferences' default rotation), as a new offscreen; null without
// any thumbnail.
GWorldPtr getThumbnailOffscreenOf(TFile* file)
{
    FSSpec fileSpec {};
    if (!file)
        return nullptr;
    file->GetFileSpec(fileSpec);
    PicHandle picture = GetThumbnailFromFile(fileSpec);
    // The second source is tried only if the first gives no picture.
    if (!picture)
        picture = GetThumbnailResourceFromFile(fileSpec, true);
    if (!picture)
        return nullptr;
    GWorldPtr world = PicHandleToOffscreen(picture);
    // Released before the test of world, so the picture does not leak when no offscreen could be
    // made.
    KillPicture(picture);
    if (!world)
        return nullptr;
    TGenericFileHandler rotator;
    tImageProperties props {};
    if (loadPropertiesFromFile(fileSpec, &props))
        rotator.SetRotationFloat(props.rotation);
    else if (const tInputPrefs* input = getMyInputPrefs())
        rotator.SetRotation(input->rotation);
    // The caller has to dispose of the result; TMyThumbNailView does so in its destructor.
    return rotator.RotateImage(world);
}

} // namespace

GWorldPtr getThumbnailOffscreen(TFile* file)
{
    return getThumbnailOffscreenOf(file);
}

TMyThumbNailView::TMyThumbNailView(const TMyThumbNailView& other)
    : TPicture(other)
{
}

TMyThumbNailView::~TMyThumbNailView()
{
    if (fThumbnail)
        DisposeGWorld(fThumbnail);
}

void TMyThumbNailView::Draw(const CLongRect_AC& area)
{
    TView* cell = GetSuperView();
    TThumbnailListView* row = RowOfCell(cell);
    // The thumbnail is made at the first draw, not with the cell, so a long row costs time only
    // for pictures actually drawn. fMakes stops a file without a thumbnail from being tried again
    // at each redraw.
    if (row && row->GetImageList() && !fThumbnail && fMakes == 0) {
        const long index = static_cast<long>(cell->GetIdentifier() - kFirstCell);
        if (index >= 1 && index <= row->GetImageList()->GetSize()) {
            ++fMakes;
            fThumbnail = getThumbnailOffscreen(static_cast<TFile*>(row->GetImageList()->At(index)));
        }
    }
    // The base class draws first, so the thumbnail lies on top of the template's picture.
    TPicture::Draw(area);
    if (!fThumbnail)
        return;
    const CRect_AC extent(GetExtent().ToRect());
    Rect source {};
    GetPortBounds(fThumbnail, &source);
    const CRect_AC fitted = CalculateMaximumRect(extent, CRect_AC(source), true);
    Rect target = fitted;
    // Moves the fitted rectangle to the top left of the view and keeps its size. Fitted from 20 to
    // 80 in a view starting at 0, it becomes 0 to 60.
    target.left = static_cast<short>(target.left - fitted.left + extent.left);
    target.right = static_cast<short>(target.right - fitted.left + extent.left);
    target.top = static_cast<short>(target.top - fitted.top + extent.top);
    target.bottom = static_cast<short>(target.bottom - fitted.top + extent.top);
    GrafPtr port = nullptr;
    GetPort(&port);
    CopyBits(GetPortBitMapForCopyBits(fThumbnail), GetPortBitMapForCopyBits(port), &source, &target, srcCopy,
             nullptr);
}

// ---- TMyThumbnailListWindow ----------------------------------------------------------------------

void TMyThumbnailListWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    CLongRect_AC frame = GetScreenRect();
    // Only the top and left edges move, so the window grows by 7 and 3 beyond the screen rectangle
    // while its right and bottom edges stay.
    frame.top -= 7;
    frame.left -= 3;
    SetFrame(frame, false);
}

TThumbnailListView* TMyThumbnailListWindow::GetRow(short n) const
{
    if (n < 1 || n > 3)
        return nullptr;
    // Null if the template has no such row, which is why callers test the result.
    return dynamic_cast<TThumbnailListView*>(FindSubView(kRows[n - 1]));
}

void TMyThumbnailListWindow::RemoveAllViews()
{
    for (short n = 1; n <= 3; ++n)
        if (TThumbnailListView* row = GetRow(n))
            row->RemoveViews();
}

void TMyThumbnailListWindow::DoSearch(UInt32 number)
{
    TMyProgressIndicator* progress = getTMyProgressIndicator();
    progress->Start(-1, kSearchProgressWindow, CStr255_AC::FromUtf8("Searching Files…"), 0);
    progress->Continue(0);
    // Old cells go before new ones are made, since both use identifiers starting at the same base.
    RemoveAllViews();

    // Lives until the end of this method; lists not taken by a row, such as empty ones, are freed
    // with it.
    TMyBarcodeClass search(number);
    if (threeIDMode())
        search.FindImageMethod1();
    else
        search.FindImageMethod2();
    fLastScanCount = search.GetScanCount();
    progress->Continue(0);

    fLastNumber = number;
    gLastBarcodeNumber = number;
    SetViewNumber(FindSubView(kNumberField), static_cast<long>(number));
    // Stays visible when list 1 is empty, because the text is replaced only by the name of that
    // list's first file.
    SetViewText(FindSubView(kStatusText), CStr255_AC::FromUtf8("Searching..."));
    for (short n = 1; n <= 3; ++n) {
        CList_AC* list = search.GetImageList(n);
        if (!list || list->GetSize() == 0)
            continue;
        if (n == 1) {
            CStr255_AC name;
            static_cast<TFile*>(list->At(1))->GetName(name);
            SetViewText(FindSubView(kStatusText), getBaseNameBeforeUnderscore(name));
        }
        TThumbnailListView* row = GetRow(n);
        if (!row)
            continue;
        // Hands over ownership before the cells are made, as their balloons and later their
        // drawing read the row's list. After this line the search no longer has the list.
        row->SetImageList(search.TakeImageList(n));
        row->CreateThumbNailViews(static_cast<short>(std::min<long>(row->GetImageList()->GetSize(), 0x7FFF)));
        progress->Continue(0);
    }
    progress->Stop();
}

void TMyThumbnailListWindow::FindImage()
{
    UInt32 number = gLastBarcodeNumber;
    const IDType answer = AskForNumber(number);
    if (answer == kDoneButton)
        return;
    if (answer == kMainButton) {
        // Ends the modal loop with an answer that is not OK, so marked files are not put into the
        // input list on the way out.
        if (IsPosing())
            Dismiss(kNoIdentifier);
        PostQuit();
        return;
    }
    fLastNumber = number;
    gLastBarcodeNumber = number;
    DoSearch(number);
}

void TMyThumbnailListWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent*)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
    for (short n = 1; n <= 3; ++n) {
        // Handled before the buttons below, for any event from these controls: the select code
        // marks the whole row, the deselect code clears it.
        if (id == kSelect[n - 1] || id == kDeselect[n - 1]) {
            if (TThumbnailListView* row = GetRow(n))
                row->MarkAll(id == kSelect[n - 1]);
            return;
        }
    }
    if (id == kFindButton)
        FindImage();
    else if (id == kNextButton)
        DoSearch(fLastNumber + 1);
    else if (id == kPrevButton)
        DoSearch(fLastNumber - 1);
    else if ((id == kOKButton || id == kCancelButton) && eventNumber == mButtonHit && IsPosing())
        Dismiss(id);
}

void TMyThumbnailListWindow::DoKeyEvent(TToolboxEvent* event)
{
    const char key = event ? static_cast<char>(event->GetCharacter()) : 0;
    if (key == '+' || key == '-') {
        RemoveAllViews();
        DoSearch(key == '+' ? fLastNumber + 1 : fLastNumber - 1);
    }
    // The event goes on to the base class in every case, also after a search started by '+' or
    // '-'.
    TWindow::DoKeyEvent(event);
}

// ---- Entry point ---------------------------------------------------------------------------------

void gotoNewThumbnailWindowMode(const CStr255_AC& id)
{
    UInt32 number = 0;
    if (!ReadDecimal(id, number)) {
        // An empty ID, or one that is no number, asks for the number.
        number = gLastBarcodeNumber;
        // The number was preset above, so the last one is searched if the dialog's field cannot be
        // read. Any answer other than done or main counts as a search.
        const IDType answer = AskForNumber(number);
        if (answer == kDoneButton)
            return;
        if (answer == kMainButton) {
            PostQuit();
            return;
        }
    }
    // Stored before the window is made, so the next dialog proposes this number even if the window
    // fails.
    gLastBarcodeNumber = number;

    TMyThumbnailListWindow* window = nullptr;
    try {
        window = dynamic_cast<TMyThumbnailListWindow*>(NewTemplateWindow(kSearchWindowResource, nullptr));
    } catch (const CMacException_AC& e) {
        NSLog("gotoNewThumbnailWindowMode: window %d could not be made (%d)", kSearchWindowResource,
              static_cast<int>(e.GetError()));
        return;
    }
    if (!window)
        return;
    SetViewText(window->FindSubView(kModeText), barcodeModeMessage());
    window->DoSearch(number);
    // Marks the first row alone, and only after this opening search; searches started inside the
    // window come up as the cell template sets their boxes.
    if (const tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs(); prefs && prefs->autoSelect)
        if (TThumbnailListView* row = window->GetRow(1))
            row->MarkAll(true);

    const IDType answer = window->PoseModally();
    if (answer == kOKButton) {
        // All rows are checked before the input list is touched, so pressing OK with nothing
        // marked leaves the current files in place.
        bool any = false;
        for (short n = 1; n <= 3; ++n)
            if (TThumbnailListView* row = window->GetRow(n); row && row->IsAnyFileMarked())
                any = true;
        if (!any) {
            DisplayNormalMessage("No Images were selected!");
            if (TWindow* preview = FindWindowWithIdentifier(kPreviewWindow); preview && gApplication)
                gApplication->PostCommand(new TPostWindowMenuCommand(preview, kPreviewNewSittingCommand, 60));
        } else if (TVORLFileHandler* handler = getCurrentInputHandler()) {
            // Runs backwards because removal moves later files down: with three files it removes
            // 3, 2, 1 and no index is skipped.
            for (short index = handler->GetNumberOfFiles(); index >= 1; --index)
                handler->RemoveImageFromList(index);
            for (short n = 1; n <= 3; ++n)
                if (TThumbnailListView* row = window->GetRow(n))
                    row->AddMarkedFiles();
        }
    }
    // Last, because the rows own the files that AddMarkedFiles clones.
    window->Close();
}

// Ties the class names to their types so that views can be created by name; the strings must agree
// with those used in the view templates.
void RegisterBarcodeImageSearchClasses()
{
    RegisterViewClass<TMyThumbnailListWindow>("TMyThumbnailListWindow");
    RegisterViewClass<TThumbnailListView>("TThumbnailListView");
    RegisterViewClass<TMyThumbNailView>("TMyThumbNailView");
}
