/*
 * Lets the operator pick images by folder name and image number and hands the ticked ones to the
 * main file list. gotoSelectImageWindow drives the dialogue: it asks for folder and number, then
 * SetImageToShowSpecs searches into a private file handler, builds the grid and fills its cells
 * with thumbnails. The cell number ties everything together: it is the position in the private
 * list, the offset in the control identifiers and the offset of the picture resource. On 'ok  '
 * PutSelectedImagesInMainFileList moves the files over, which has to happen before the window is
 * closed. The select view draws the red frames around cells, and a separate window shows the name,
 * size and rotation of a file.
 */
#include "preview/TSelectImageWindow.h"

#include "capture/TDummyCameraHandler.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/GeneralPrefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/CustomFolderNames.h"
#include "sittings/FindImages.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacMemory.h"
#include "files/Folders.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/IconRadio.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <algorithm>
#include <string>

// The last folder name AskFolderName accepted, offered again as the start text of the next prompt.
// A cancelled or empty entry leaves it unchanged.
TemplatePascalStr<32> gLastFolderName;

namespace {

constexpr IDType kDoneID = MakeOSType("done");
constexpr IDType kOKID = MakeOSType("ok  ");
constexpr IDType kFolderFieldID = MakeOSType("fldr");
constexpr IDType kImageFieldID = MakeOSType("imag");
constexpr IDType kTopStripID = MakeOSType("tvue");
constexpr IDType kBottomStripID = MakeOSType("bvue");
constexpr IDType kSelectViewID = MakeOSType("slvw");
constexpr IDType kGridID = MakeOSType("view");
// Base identifiers: cell n is base + n, so cell 3 is 'icn3' with its text 'txt3'. The largest
// layout has nine cells, which keeps the last character a digit.
constexpr IDType kFirstCellBox = MakeOSType("icn0");
constexpr IDType kFirstCellText = MakeOSType("txt0");
constexpr short kSearchingFilesWindow = 9015;
constexpr short kCustomFolderNaming = 7;
constexpr CPoint_AC kDefaultThumbnailSize { 200, 135 }; // width, height
// Taken off both the width and the height of a cell's box to get the size of its thumbnail.
constexpr short kCheckBoxMargin = 15;
constexpr long kImageShownChange = 1335;
constexpr long kThumbnailDroppedChange = 1343;
constexpr OSType kResourceFileType = MakeOSType("rsrc");
constexpr OSType kApplicationCreator = MakeOSType("ZARe");
constexpr const char* kIconFileName = "Icon Resource File";
constexpr ResType kThumbnailType = MakeOSType("PICT");

// How many neighbours to search on either side of the requested number, how many cells the grid
// offers, and the view resource of that grid.
struct tLayout {
    short span;
    short cells;
    short gridResource;
};

// In choices 1 to 5 the cells are 2 * span + 1, the image and its neighbours on both sides: span 3
// gives 7 cells. Any other choice uses the five-cell grid with span 0, so no neighbours are looked
// up by number.
tLayout LayoutFor(short choice)
{
    switch (choice) {
    case 1: return { 0, 1, 1619 };
    case 2: return { 1, 3, 1620 };
    case 3: return { 2, 5, 1610 };
    case 4: return { 3, 7, 1611 };
    case 5: return { 4, 9, 1612 };
    default: return { 0, 5, 1610 };
    }
}

// A window made from a view resource, or null (logged).
TWindow* MakeWindow(short resource)
{
    // A framework exception ends here, so callers need to test for null only. Other exception
    // types pass through.
    try {
        return NewTemplateWindow(resource, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("Select image: the window of view resource %d cannot be built: %s", resource, e.what());
    }
    return nullptr;
}

// The main images folder in folder-id form (the searches) and item form
// (the folder check).
FSSpec MainFolderById()
{
    const tSittingDirectoryStruct* folders = getMySittingDirectoryPrefs();
    return FSSpec { folders->mainVRefNum, folders->mainDirID, {} };
}

FSSpec MainFolderItem()
{
    const tmyFSSpec& main = getMySittingDirectoryPrefs()->mainImagesFolder;
    FSSpec item { main.vRefNum, main.parID, {} };
    // Copies the length byte and the characters: a name of 6 characters takes 7 bytes.
    std::copy(main.name.Data(), main.name.Data() + main.name.Length() + 1, item.name);
    return item;
}

IDType CellID(IDType base, short cell)
{
    return base + IDType(cell);
}

// The name the operator enters: the folder name window, repeated until it
// names a folder inside the main images folder or is left with 'done'.
// False when left (or with an empty name, after its message).
bool AskFolderName(TemplatePascalStr<32>& name)
{
    // The window is posed again after each rejected name, so the field keeps what was typed and
    // the operator can correct it. It is closed once, after the loop, and the field is not touched
    // afterwards; the decision rests on the copies in answer and entered.
    TWindow* window = MakeWindow(kFolderNameWindowResource);
    if (!window)
        return false;
    auto* field = dynamic_cast<TEditText*>(window->FindSubView(kFolderFieldID));
    CStr255_AC start(gLastFolderName);
    // With this naming order the prompt starts from the current custom folder name instead of the
    // last one entered.
    if (getMyStartSittingPrefs()->folderCreationStringOrder == kCustomFolderNaming)
        start = CStr255_AC(getMyNewCustomFolderName());
    if (field)
        field->SetText(start, false);
    IDType answer = kNoIdentifier;
    CStr255_AC entered;
    for (;;) {
        answer = window->PoseModally();
        if (field)
            field->GetText(entered);
        // An empty name ends the dialogue below, without the folder check.
        if (answer == kDoneID || answer == kNoIdentifier || entered.Length() == 0)
            break;
        // The check runs against the main images folder in item form. The searches later use the
        // folder-id form of the same folder.
        if (selectedAValidFolder(MainFolderItem(), entered, true))
            break;
    }
    window->Close();
    if (answer == kDoneID || answer == kNoIdentifier)
        return false;
    if (entered.Length() == 0) {
        DisplayNormalMessage("Folder name can not be an empty string!");
        return false;
    }
    gLastFolderName = TemplatePascalStr<32>(entered);
    name = gLastFolderName;
    return true;
}

} // namespace

// ---- The dialogue -------------------------------------------------------------------------

bool gotoSelectImageWindow()
{
    // The one case that returns false. Leaving a prompt, finding nothing or cancelling the
    // selection still returns true, so the result does not tell whether images were taken.
    if (IsSchoolPhotographyMode()) {
        DisplayNormalMessage(CStr255_AC::FromUtf8("Prompt for Images is not supported in Customer order Mode…"));
        return false;
    }
    const tSelectImagePrefStruct* prefs = getMySelectImagePrefs();
    bool taken = false;
    HideMenuBar();
    TWindow* backdrop = MakeWindow(kSelectImageBackdropResource);
    if (backdrop)
        backdrop->Open();

    TemplatePascalStr<32> folderName;
    // Searching all subfolders needs no folder name, so the prompt is skipped and folderName stays
    // empty.
    const bool named = prefs->searchInAllSubFolders || AskFolderName(folderName);
    if (named) {
        if (TWindow* numberWindow = MakeWindow(kImageNumberWindowResource)) {
            const IDType answer = numberWindow->PoseModally();
            auto* field = dynamic_cast<TNumberText*>(numberWindow->FindSubView(kImageFieldID));
            // Read while the number window still exists; it is closed only after the selection has
            // ended. A missing field gives 0.
            const long number = field ? field->GetValue() : 0;
            if (answer != kDoneID && answer != kNoIdentifier) {
                if (auto* window = dynamic_cast<TSelectImageWindow*>(MakeWindow(kSelectImageWindowResource))) {
                    // The window is posed only when the search and the layout succeeded. The files
                    // must be moved before Close, while the window and its private handler are
                    // still there.
                    if (window->SetImageToShowSpecs(MainFolderById(), number, folderName)
                        && window->PoseModally() == kOKID) {
                        window->PutSelectedImagesInMainFileList();
                        taken = true;
                    }
                    window->Close();
                }
            }
            numberWindow->Close();
        }
    }
    if (backdrop)
        backdrop->Close();
    ShowMenuBar();

    if (taken && prefs->autoPreview) {
        // The window that was active under the dialogue is the preview window.
        if (TWindow* preview = FindWindowWithIdentifier(MakeOSType("prev")))
            preview->UpdateWindow();
        TVORLFileHandler* handler = getCurrentInputHandler();
        TImageFileList* list = handler ? handler->GetFileList() : nullptr;
        if (list && list->GetSize() > 0) {
            // List positions start at 1, so GetSize() is the position of the last image. When
            // files were just added at the end, that is the last one taken. The change that asks
            // for zooming goes out before the one that shows the image.
            TImageFileObject* last = list->GetImage(list->GetSize());
            if (getMyPreviewPrefs()->zoomImageOnLoad)
                list->Changed(kThumbnailDroppedChange, last);
            list->Changed(kImageShownChange, last);
        }
    }
    return true;
}

// Returns the thumbnail file with its resource fork open, or null when the preferences folder or
// the file cannot be had. The caller owns the object; TSelectImageWindow closes and deletes it in
// its destructor.
TFile* OpenIconResourceFile()
{
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    if (FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &vRefNum, &dirID) != noErr)
        return nullptr;
    auto* file = new TFile(kResourceFileType, kApplicationCreator);
    const CStr255_AC name(kIconFileName);
    file->SpecifyWithTrio(vRefNum, dirID, name.Data());
    file->SetUsesDataFork(false);
    file->SetUsesRsrcFork(true);
    file->SetPermissions(fsRdWrPerm, fsRdWrPerm);
    // The thumbnails of the last dialogue go (a thumbnail is added under its
    // cell's id, which an old one would keep). The file itself is kept; one
    // that cannot be opened is made anew.
    if (file->FileExists()) {
        // UseResource has to come before the removal loop, because Get1Resource looks only in the
        // current resource file.
        if (file->OpenRsrcFork(fsRdWrPerm) == noErr && file->UseResource() == noErr) {
            short mostCells = 0;
            // The old pictures are cleared for the largest layout, nine cells, and not just for
            // the present one: after a nine-cell dialogue a three-cell one would otherwise leave
            // six pictures behind.
            for (short choice = 1; choice <= 5; ++choice)
                mostCells = std::max(mostCells, LayoutFor(choice).cells);
            for (short cell = 1; cell <= mostCells; ++cell)
                if (Handle old = Get1Resource(kThumbnailType, short(kCellPictureBase + cell))) {
                    // RemoveResource takes the picture out of the resource map but does not free
                    // its memory, so the handle is disposed of separately, and in this order.
                    RemoveResource(old);
                    DisposeHandle(old);
                }
            return file;
        }
        file->CloseRsrcFork();
        file->DeleteCFile();
    }
    OSErr err = file->CreateRsrcFork();
    if (err == noErr)
        err = file->OpenRsrcFork(fsRdWrPerm);
    if (err != noErr) {
        NSLog("OpenIconResourceFile: the thumbnail file cannot be opened (%d)", int(err));
        delete file;
        return nullptr;
    }
    return file;
}

// ---- The dialogs ------------------------------------------------------------------------

namespace {

// A button of a posed window ends it with the button's identifier.
bool DismissByButton(TWindow& window, EventNumber eventNumber, TEventHandler* source)
{
    // Returns false for other events, other sources and a window that is not posing; the callers
    // then pass the event on to their base class. The identifier given to Dismiss is what
    // PoseModally returns, such as 'ok  ' or 'done'.
    auto* button = dynamic_cast<TButton*>(source);
    if (eventNumber != mButtonHit || !button || !window.IsPosing())
        return false;
    window.Dismiss(button->GetIdentifier());
    return true;
}

} // namespace

void TSelectImageDialog::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (!DismissByButton(*this, eventNumber, source))
        TWindow::DoEvent(eventNumber, source, event);
}

// ---- TSelectImageWindow -----------------------------------------------------------------

void TSelectImageWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (!DismissByButton(*this, eventNumber, source))
        TResizeToScreenWindow::DoEvent(eventNumber, source, event);
}

// Copies the search values only. The handler and the icon file are left out because the destructor
// deletes both, and two windows holding the same pointers would delete them twice.
TSelectImageWindow::TSelectImageWindow(const TSelectImageWindow& other)
    : TResizeToScreenWindow(other)
    , fFolder(other.fFolder)
    , fImageId(other.fImageId)
    , fFolderName(other.fFolderName)
{
}

// The list is emptied before its handler is deleted. Both parts may be absent, when the set-up did
// not run or no thumbnail file was opened.
TSelectImageWindow::~TSelectImageWindow()
{
    if (fIconFile) {
        fIconFile->CloseFile();
        fIconFile->CloseRsrcFork();
        delete fIconFile;
        fIconFile = nullptr;
    }
    if (fHandler) {
        fHandler->ClearFileList();
        delete fHandler;
        fHandler = nullptr;
    }
}

void TSelectImageWindow::DoPostCreate(TDocument* itsDocument)
{
    TResizeToScreenWindow::DoPostCreate(itsDocument);
    // The private handler keeps the search results apart from the main file list until the
    // operator confirms. SetImageToShowSpecs fails without it, so this set-up has to come first.
    fHandler = new TDummyCameraHandler;
    fHandler->IDummyCameraHandler();
}

// Searches, lays out the strips and the grid, then fills the cells. Returns false when there is no
// handler, no image was found or the select view is missing; the caller must not pose the window
// then.
bool TSelectImageWindow::SetImageToShowSpecs(FSSpec folder, long imageId, TemplatePascalStr<32> folderName)
{
    fFolder = folder;
    fImageId = imageId;
    fFolderName = folderName;
    if (!fHandler)
        return false;
    const tSelectImagePrefStruct* prefs = getMySelectImagePrefs();
    const tLayout layout = LayoutFor(prefs->layoutChoice);
    const short span = layout.span;
    const short cells = layout.cells;

    if (prefs->searchInAllSubFolders) {
        TMyProgressIndicator* progress = getTMyProgressIndicator();
        progress->Start(-1, kSearchingFilesWindow, CStr255_AC::FromUtf8("Searching Files…"), 0);
        // The image, then its neighbours below and above it while the grid has
        // room, in one walk of the folders.
        findFileAndNeighboursInAllFolders(folder, imageId, span, fHandler, cells);
        progress->Stop();
    } else {
        const CStr255_AC sitting(folderName);
        // The requested image is searched first so that, when found, it takes cell 1 ahead of its
        // neighbours. With image 100 and span 2 the order is 100, 98, 99, 101, 102. With image 1
        // the numbers -1 and 0 are skipped, leaving 1, 2, 3.
        findImage(folder, sitting, imageId, fHandler);
        if (span > 0)
            for (long m = imageId - span; m <= imageId + span; ++m)
                if (m != imageId && m > 0)
                    findImage(folder, sitting, m, fHandler);
    }

    const short found = fHandler->GetNumberOfFiles();
    if (found == 0) {
        const std::string text = "Cannot Find Your Image:\rFolder ID: " + std::string(folderName.Bytes())
            + "\rImage ID: " + std::to_string(imageId);
        DisplayNormalMessage(CStr255_AC::FromBytes(text));
        return false;
    }

    // The strips along the top and the bottom, the grid's view between them.
    const CLongRect_AC window = GetExtent();
    TView* top = FindSubView(kTopStripID);
    TView* bottom = FindSubView(kBottomStripID);
    auto* select = dynamic_cast<TSelectImageView*>(FindSubView(kSelectViewID));
    if (top) {
        CLongRect_AC frame = top->GetFrame();
        const SInt32 width = frame.Width();
        // Centres the strip and keeps its width: a strip of 600 in a window of 1000 runs from 200
        // to 800.
        frame.left = SInt32((window.Width() - width) / 2);
        frame.right = frame.left + width;
        top->SetFrame(frame, true);
    }
    if (bottom) {
        // Along the bottom of the window, which now fills the screen.
        CLongRect_AC frame = bottom->GetFrame();
        const SInt32 height = frame.Height();
        frame = CLongRect_AC(0, window.Height() - height, window.Width(), window.Height());
        bottom->SetFrame(frame, true);
    }
    // Uses the frames just set above, so the strips have to be placed before the select view.
    if (select && top && bottom)
        select->SetFrame(CLongRect_AC(0, top->GetFrame().bottom, window.Width(), bottom->GetFrame().top), true);
    if (!select)
        return false;

    // The cells come with the grid's resource, so the grid must exist before the cell lookups
    // below. It is centred in the select view: a grid of 640 by 430 in an area of 800 by 600
    // starts at 80, 85.
    TView* grid = DoCreateViews(nullptr, select, layout.gridResource);
    if (grid) {
        const CLongRect_AC area = select->GetExtent();
        CLongRect_AC frame = grid->GetFrame();
        const SInt32 width = frame.Width();
        const SInt32 height = frame.Height();
        frame.left = (area.Width() - width) / 2;
        frame.top = (area.Height() - height) / 2;
        frame.right = frame.left + width;
        frame.bottom = frame.top + height;
        grid->SetFrame(frame, true);
    }

    CPoint_AC size = kDefaultThumbnailSize;
    if (TView* first = FindSubView(CellID(kFirstCellBox, 1))) {
        const CLongRect_AC frame = first->GetFrame();
        // A box of 215 by 150 gives thumbnails of 200 by 135, the same as the default used when
        // there is no first cell.
        size = CPoint_AC(short(frame.Width() - kCheckBoxMargin), short(frame.Height() - kCheckBoxMargin));
    }
    // The file is opened once per window and kept, since Draw needs it for as long as the window
    // is on screen.
    if (!fIconFile)
        fIconFile = OpenIconResourceFile();
    // Later the upper limit for the cell numbers PutSelectedImagesInMainFileList accepts. The
    // thumbnails stop at the number of cells even when more images were found.
    fFound = found;
    if (fIconFile)
        fHandler->LoadImagesIntoResourceFile(fIconFile, size, std::min<short>(found, cells));

    // The cells are filled without drawing; the grid is redrawn once when
    // they are all set (each cell drawing itself at once would redraw and
    // flush the window once per cell).
    select->SetNumberOfImages(found);
    for (short i = 1; i <= cells; ++i) {
        if (auto* text = dynamic_cast<TTitledControl*>(FindSubView(CellID(kFirstCellText, i))))
            text->SetText(CStr255_AC(), false);
        // Cell i shows picture kCellPictureBase + i, the range OpenIconResourceFile clears.
        if (auto* box = dynamic_cast<TIconCheckBox*>(FindSubView(CellID(kFirstCellBox, i))))
            box->SetContent(TIconCheckBox::kPictureContent, short(kCellPictureBase + i), false);
    }
    for (short i = 1; i <= found && i <= cells; ++i) {
        // GetFileName answers for the current file, so the position has to be set first.
        fHandler->SetCurrentFile(i);
        if (auto* text = dynamic_cast<TTitledControl*>(FindSubView(CellID(kFirstCellText, i))))
            text->SetText(fHandler->GetFileName(), false);
    }
    // Cells without an image are disabled and dimmed: 3 found in a grid of 5 leaves cells 4 and 5
    // out. With as many images as cells, or more, the loop does nothing.
    for (short i = short(found + 1); i <= cells; ++i) {
        if (auto* box = dynamic_cast<TIconCheckBox*>(FindSubView(CellID(kFirstCellBox, i)))) {
            box->ViewEnable(false, false);
            box->DimState(true, false);
        }
    }
    if (auto* first = dynamic_cast<TIconCheckBox*>(FindSubView(CellID(kFirstCellBox, 1)))) {
        // The first cell starts ticked as well as framed, so confirming at once takes image 1.
        first->SetState(true, false);
        select->SetSelectedItem(first);
    }
    select->ForceRedraw();
    // A window on screen shows the filled grid at once; a hidden one is drawn
    // whole when it is shown.
    if (IsShown())
        UpdateWindow();
    return true;
}

// Moves the file of each ticked cell to the current input handler and then empties the private
// list. Without a current handler or a grid nothing is moved, but the list is still emptied.
void TSelectImageWindow::PutSelectedImagesInMainFileList()
{
    if (!fHandler)
        return;
    TImageFileList* own = fHandler->GetFileList();
    TVORLFileHandler* current = getCurrentInputHandler();
    TView* grid = FindSubView(kGridID);
    if (own && current && grid) {
        for (TView* cell : grid->GetSubViews()) {
            auto* box = dynamic_cast<TIconCheckBox*>(cell);
            if (!box || !box->IsOn())
                continue;
            // Turns the identifier back into the list position: 'icn3' less 'icn0' is 3. Numbers
            // outside the found images or the list are skipped.
            const long number = long(box->GetIdentifier()) - long(kFirstCellBox);
            if (number < 1 || number > fFound || number > own->GetSize())
                continue;
            TImageFileObject* image = own->GetImage(number);
            TFile* file = image ? image->GetFile() : nullptr;
            if (!file)
                continue;
            // The image gives up its file before the main list receives it, so the ClearFileList
            // below no longer meets that file in the private list.
            image->SetFile(nullptr);
            current->AddFileToList(file);
        }
    }
    fHandler->ClearFileList();
}

// ---- TSelectImageView ---------------------------------------------------------------------

void TSelectImageView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    SetNumberOfColumns(3);
    SetNumberOfRows(2);
    fSelectedItem = nullptr;
}

void TSelectImageView::Draw(const CLongRect_AC& area)
{
    // Makes the thumbnail file the current resource file before the cells are drawn, because their
    // pictures are looked up by number.
    if (auto* window = dynamic_cast<TSelectImageWindow*>(GetWindow()); window && window->GetIconFile())
        window->GetIconFile()->UseResource();
    TView::Draw(area);
    const RGBColor red { 0xFFFF, 0, 0 };
    const RGBColor black { 0, 0, 0 };
    // Converts the item's rectangle to this view's coordinates by way of the window's and widens
    // it by 4: an item at window left 120 in a view at window left 100, with extent left 0, is
    // framed from 16. QuickDraw draws the 2-pixel frame inside that rectangle, which leaves 2
    // pixels between frame and item. Pen and colour are put back for later drawing.
    const auto frameAround = [&](TView* item) {
        CLongRect_AC frame = item->GetExtent();
        item->LocalToWindow(frame);
        CLongRect_AC mine = GetExtent();
        LocalToWindow(mine);
        const Rect r { short(frame.top - mine.top + GetExtent().top - 4), short(frame.left - mine.left + GetExtent().left - 4),
                       short(frame.bottom - mine.top + GetExtent().top + 4),
                       short(frame.right - mine.left + GetExtent().left + 4) };
        RGBForeColor(&red);
        PenSize(2, 2);
        FrameRect(&r);
        PenSize(1, 1);
        RGBForeColor(&black);
    };
    if (fSelectedItem)
        frameAround(fSelectedItem);
    // Radio cells that are on get a frame too. A ticked check box does not: its frame marks the
    // last cell clicked, while the tick decides what is taken.
    if (TView* grid = FindSubView(kGridID))
        for (TView* cell : grid->GetSubViews())
            if (auto* radio = dynamic_cast<TIconRadio*>(cell); radio && radio->IsOn() && cell != fSelectedItem)
                frameAround(cell);
}

// Moves the red frame to the cell just clicked. Both the old and the new surroundings are
// invalidated, so the old frame is erased and the new one drawn; a click on the cell already
// framed needs neither. The event goes on to the base class in every case.
void TSelectImageView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const bool cell = view && (dynamic_cast<TIconRadio*>(view) || dynamic_cast<TIconCheckBox*>(view))
        && (eventNumber == mRadioHit || eventNumber == mCheckBoxHit);
    if (cell && view != fSelectedItem) {
        const auto invalidate = [&](TView* item) {
            CLongRect_AC frame = item->GetExtent();
            item->LocalToWindow(frame);
            CLongRect_AC mine = GetExtent();
            LocalToWindow(mine);
            // The same margin of 4 as in Draw, so the whole frame lies inside the invalidated
            // area. This rectangle takes left, top, right, bottom, whereas the Rect in Draw starts
            // with top.
            const CLongRect_AC area(frame.left - mine.left + GetExtent().left - 4,
                                    frame.top - mine.top + GetExtent().top - 4,
                                    frame.right - mine.left + GetExtent().left + 4,
                                    frame.bottom - mine.top + GetExtent().top + 4);
            InvalidRect(area);
        };
        if (fSelectedItem)
            invalidate(fSelectedItem);
        invalidate(view);
        fSelectedItem = view;
    }
    TView::DoEvent(eventNumber, source, event);
}

// ---- TFileInfoWindow ----------------------------------------------------------------------

void TFileInfoWindow::SetFileInfo(const CStr255_AC& name, CPoint_AC size, float rotation)
{
    if (auto* text = dynamic_cast<TTitledControl*>(FindSubView(MakeOSType("flnm"))))
        text->SetText(name, true);
    if (auto* width = dynamic_cast<TNumberText*>(FindSubView(MakeOSType("wdth"))))
        width->SetValue(size.h, true);
    if (auto* height = dynamic_cast<TNumberText*>(FindSubView(MakeOSType("hght"))))
        height->SetValue(size.v, true);
    const char* turn = nullptr;
    // The fraction is cut off, so 90.4 counts as 90. An angle outside these four leaves the
    // rotation text as it stands.
    switch (long(rotation)) {
    case 0: turn = "No Rotation"; break;
    case 90: turn = "90° CW"; break;
    case 180: turn = "180°"; break;
    case 270: turn = "90° CCW"; break;
    default: break;
    }
    if (turn)
        if (auto* text = dynamic_cast<TTitledControl*>(FindSubView(MakeOSType("rost"))))
            text->SetText(CStr255_AC::FromUtf8(turn), true);
}

// Looks without creating: null when no such window is open.
TFileInfoWindow* FindOpenFileInfoWindow()
{
    return dynamic_cast<TFileInfoWindow*>(FindWindowWithIdentifier(kFileInfoWindowID));
}

// Returns the existing window or makes one from its resource; null when that fails. It does not
// open a new window itself.
TFileInfoWindow* GetFileInfoWindow()
{
    if (auto* window = dynamic_cast<TFileInfoWindow*>(FindWindowWithIdentifier(kFileInfoWindowID)))
        return window;
    TWindow* made = MakeWindow(kFileInfoWindowResource);
    auto* window = dynamic_cast<TFileInfoWindow*>(made);
    // A window of another class cannot be returned, so it is closed here rather than left behind.
    if (!window && made)
        made->Close();
    return window;
}

// Has to run before the first window is made from these resources, since the callers cast the
// results to the classes registered here.
void RegisterSelectImageClasses()
{
    RegisterViewClass<TSelectImageDialog>("TSelectImageDialog");
    RegisterViewClass<TSelectImageWindow>("TSelectImageWindow");
    RegisterViewClass<TSelectImageView>("TSelectImageView");
    RegisterViewClass<TFileInfoWindow>("TFileInfoWindow");
}
