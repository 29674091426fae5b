/*
 * Draws a slide page: a grid of cells that paint pictures and text stamps into one offscreen held
 * by the page, which Draw copies to the window. Setup makes the offscreen and the cells,
 * SetCurrentImage sets the starting position, and NextPage walks the cells, each loading its image
 * through the current input handler. The same views serve the print preview, where
 * MakePrintPreviewPage supplies two finished pictures instead. Events are handled between cells,
 * so gCreatingPage bars a second fill, and gMouseClicked with gSlideShowView carries a click from
 * a cell to the page.
 */
#include "dropview/SlideShowPage.h"

#include "dropview/ExternalVideoMonitors.h"
#include "dropview/SlideShow.h"
#include "dropview/SlideShowPrefs.h"
#include "dropview/TDropView.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/CloseWindowCommand.h"
#include "foundation/CropGeometry.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/EventPolling.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/OffscreenCopying.h"
#include "foundation/PortHelpers.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/StringUtilities.h"
#include "imaging/Offscreen.h"
#include "prefs/AppMode.h"
#include "sittings/ImageIdentity.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacException_AC.h"
#include "base/Ticks.h"
#include "framework/Application.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

// Holds black until other code assigns it; Setup and DrawImage read it as the background of print
// preview pages.
CRGBColor_AC grayColor(0, 0, 0);

namespace {

const IDType kFirstCellID = MakeOSType("ima0");
const IDType kFileViewID = MakeOSType("file");
const IDType kDropPageID = MakeOSType("view");
constexpr short kCKPreviewHolderResource = 1308;
constexpr short kBuildingPreviewProgressWindow = 9019;
// The image list's change: show this image in the preview window.
constexpr long kShowImageChange = 1335;
// The preview window's print preview keeps room for its buttons.
constexpr long kPreviewButtonRoom = 30;

Rect BoundsOf(GWorldPtr world)
{
    Rect r { 0, 0, 0, 0 };
    if (world)
        GetPortBounds(world, &r);
    return r;
}

CRect_AC Moved(CRect_AC r, short h, short v)
{
    r.Offset(h, v);
    return r;
}

TSlideShowMainView* PageOf(const TView* cell)
{
    return cell ? dynamic_cast<TSlideShowMainView*>(cell->GetSuperView()) : nullptr;
}

} // namespace

// ---- Texts and frames --------------------------------------------------------------------

TSlideShowViewInfo* NewSlideShowViewInfoPtr()
{
    return new (std::nothrow) TSlideShowViewInfo();
}

// The caller owns the result. Null means that there was no image or no memory, and the cell then
// keeps the texts it had.
TSlideShowViewInfo* CreateSlideViewInfo(TImageFileObject* image)
{
    if (!image)
        return nullptr;
    TSlideShowViewInfo* info = NewSlideShowViewInfoPtr();
    if (!info)
        return nullptr;
    FillStampTexts(info->text, image);
    return info;
}

void PaintFrame(GWorldPtr world, CRect_AC rect, CRGBColor_AC colour)
{
    if (!world)
        return;
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    SetGWorld(world, nullptr);
    const RGBColor c = colour;
    RGBForeColor(&c);
    Rect r = rect;
    PaintRect(&r);
    const RGBColor black { 0, 0, 0 };
    // The foreground goes back to black because QuickDraw tints copied pixels with any other
    // foreground colour, and DrawImage copies the picture into this world right afterwards.
    RGBForeColor(&black);
    SetGWorld(port, device);
}

// ---- The page ------------------------------------------------------------------------------

TSlideShowMainView::TSlideShowMainView(const TSlideShowMainView& other)
    : TView(other)
    , fCurrentImage(other.fCurrentImage)
    , fMarkedOnly(other.fMarkedOnly)
    , fRows(other.fRows)
    , fCols(other.fCols)
    , fLastPageTime(other.fLastPageTime)
    , fPreview(other.fPreview)
{
}

// Frees the offscreen unless SetDisposeOffscreen(false) has given it away. The copy constructor
// does not take the offscreen over, so two pages do not free the same world.
TSlideShowMainView::~TSlideShowMainView()
{
    if (fDisposeOffscreen)
        fOffscreen = myDisposeGWorld(fOffscreen, false);
}

void TSlideShowMainView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    gCreatingPage = false;
    // Clears a click left from an earlier page, which would otherwise end the first fill of this
    // one after a single cell.
    gMouseClicked = false;
    gSlideShowView = nullptr;
    fPreview = false;
    fOffscreen = nullptr;
    fDisposeOffscreen = true;
    if (TWindow* window = GetWindow()) {
        const CLongRect_AC frame = window->GetFrame();
        SetFrame(CLongRect_AC(0, 0, frame.Width(), frame.Height()), false);
    }
}

// Call it once per page and after SetPreview: the preview flag decides the height and the
// background, and each call adds a further set of cells without removing the old ones.
void TSlideShowMainView::Setup(short rows, short cols)
{
    CRGBColor_AC background = kRGBBlackColor;
    if (fPreview) {
        CLongRect_AC frame = GetFrame();
        frame.bottom -= kPreviewButtonRoom;
        SetFrame(frame, false);
        background = grayColor;
    }
    const CLongRect_AC extent = GetExtent();
    if (!fOffscreen) {
        Rect bounds { 0, 0, short(extent.Height()), short(extent.Width()) };
        fOffscreen = myNewColoredGWorld(&bounds, background);
        if (fOffscreen)
            protectTheGworld(fOffscreen);
    }
    rows = std::max<short>(rows, 1);
    cols = std::max<short>(cols, 1);
    const long m = kSlideShowCellMargin;
    // One margin more than there are columns is taken off before dividing. With a margin of 10, a
    // width of 1000 and 3 columns, each cell is (1000 - 40) / 3 = 320 wide and they start at 10,
    // 340 and 670. The division rounds down, and what remains is left at the right and the bottom.
    const long width = (extent.Width() - (cols + 1) * m) / cols;
    const long height = (extent.Height() - (rows + 1) * m) / rows;
    fRows = rows;
    fCols = cols;
    IDType id = kFirstCellID;
    for (short i = 1; i <= rows; ++i)
        for (short j = 1; j <= cols; ++j) {
            TView* cell = DoCreateViews(nullptr, this, kSlideShowCellResource);
            if (!cell)
                continue;
            const long left = m + (j - 1) * (width + m);
            const long top = m + (i - 1) * (height + m);
            cell->SetFrame(CLongRect_AC(left, top, left + width, top + height), false);
            // Identifiers count up from 'ima0' row by row, and SetCurrentOffscreen finds the first
            // two cells by them.
            cell->SetIdentifier(id++);
        }
    Locate(0, 0, false);
}

// The position given is the last one already shown, so 0 makes NextPage begin at position 1. When
// no image is marked, the preference for marked images is passed over and all of them take part.
void TSlideShowMainView::SetCurrentImage(short image)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    fMarkedOnly = getMySlideShowPrefs()->slideShowOfMarkedImages != 0 && handler && handler->GetNumberOfMarkedImages() > 0;
    fCurrentImage = image;
}

short TSlideShowMainView::NextPage()
{
    // The event polling below can lead back here. A second fill would move fCurrentImage on and
    // draw into the same cells while the first is still at work.
    if (gCreatingPage) {
        NSLog("make sure 'NextPage'-function is not re-entered before fully executed!!!");
        return 0;
    }
    TVORLFileHandler* handler = getCurrentInputHandler();
    // A page has been shown and it had room for all the marked images: with 2 x 3 cells and 4
    // marked images there is nothing further to turn to.
    if (fMarkedOnly && fCurrentImage != 0 && handler && fRows * fCols >= handler->GetNumberOfMarkedImages())
        return 0;
    gCreatingPage = true;
    // A cell may be deleted by nothing here, but the list is copied so that
    // a view added while a cell loads does not disturb the walk.
    const std::vector<TView*> cells = GetSubViews();
    for (TView* view : cells) {
        if (view->GetIdentifier() == kFileViewID)
            continue;
        auto* cell = dynamic_cast<TSlideShowView*>(view);
        if (!cell)
            continue;
        // fCurrentImage counts positions, while the cell gets the file number that
        // getNextImageFile returns. The position is read back after the call.
        short position = short(fCurrentImage + 1);
        const short number = getNextImageFile(position, fMarkedOnly);
        fCurrentImage = position;
        const CRect_AC drawn = cell->DisplayImage(number, fOffscreen);
        if (!drawn.IsEmpty() && GetWindow()) {
            InvalidRect(CLongRect_AC(drawn.left, drawn.top, drawn.right, drawn.bottom));
            Update();
        }
        // Gives events a chance between two cells. A click on a cell during the fill only sets the
        // flag tested next, and acting on it waits until the loop has ended.
        myApplicationPollEvent();
        if (gMouseClicked)
            break;
    }
    // Cleared before the calls below, because SetStatus keeps showing the cancelling notice for a
    // stopped show as long as this is set.
    gCreatingPage = false;
    if (gMouseClicked && gSlideShowView)
        gSlideShowView->CloseAndJumpToImageNumber();
    if (TSlideShowBehavior* behavior = GetSlideShowBehavior())
        behavior->SetStatus(CStr255_AC());
    flushStickyFingers();
    return fCurrentImage;
}

// Takes over both worlds: a drawn one is freed by DrawImage and one without a cell here, so the
// caller must not use either afterwards.
void TSlideShowMainView::SetCurrentOffscreen(GWorldPtr first, GWorldPtr second, TImageFileObject* firstFile,
                                             TImageFileObject* secondFile)
{
    struct Picture {
        IDType cell;
        GWorldPtr world;
        TImageFileObject* file;
    };
    const Picture pictures[2] = { { kFirstCellID, first, firstFile }, { kFirstCellID + 1, second, secondFile } };
    for (const Picture& picture : pictures) {
        auto* cell = dynamic_cast<TSlideShowView*>(FindSubView(picture.cell));
        if (!cell || !picture.world) {
            // A picture without its cell is still the page's to free.
            myDisposeGWorld(picture.world, false);
            continue;
        }
        // The texts have to be in the cell before DrawImage, which draws the stamps along with the
        // picture.
        if (const std::unique_ptr<TSlideShowViewInfo> info(CreateSlideViewInfo(picture.file)); info)
            cell->SetDrawInfo(info.get());
        cell->DrawImage(picture.world, fOffscreen);
    }
    ForceRedraw();
}

bool TSlideShowMainView::DoIdle(IdlePhase phase)
{
    if (phase != idleContinue)
        return false;
    if (UInt32(TickCount() - fLastPageTime) <= UInt32(getMySlideShowPrefs()->delay))
        return false;
    SetIdleFreq(kMaxIdleTime);
    NextPage();
    fLastPageTime = TickCount();
    if (gMouseClicked && gSlideShowView)
        gSlideShowView->CloseAndJumpToImageNumber();
    else
        SetIdleFreq(60);
    return false;
}

// The cells have already painted into the offscreen, so a redraw is one copy and loads no images.
void TSlideShowMainView::Draw(const CLongRect_AC& area)
{
    TView::Draw(area);
    if (!fOffscreen)
        return;
    TWindow* window = GetWindow();
    if (!window)
        return;
    const CLongRect_AC extent = GetExtent();
    Rect place { 0, 0, short(extent.Height()), short(extent.Width()) };
    CopyWorldBits(fOffscreen, window->GetMacWindow(), &place);
}

// Takes over both worlds even when no page can be made: it then frees them and returns null, so
// the caller must not free them a second time.
TView* MakePrintPreviewPage(TWindow* window, short rows, short cols, GWorldPtr first, GWorldPtr second,
                            TImageFileObject* firstImage, TImageFileObject* secondImage)
{
    TView* made = nullptr;
    if (window) {
        try {
            made = DoCreateViews(nullptr, window, kSlideShowMainViewResource);
        } catch (const CMacException_AC& error) {
            NSLog("print preview page: %s", error.what());
        }
    }
    auto* page = dynamic_cast<TSlideShowMainView*>(made);
    if (!page) {
        if (made) {
            window->RemoveSubView(made);
            delete made;
        }
        myDisposeGWorld(first, false);
        myDisposeGWorld(second, false);
        return nullptr;
    }
    // Set after the views are made, since DoPostCreate resets the flag, and before Setup, which
    // reads it.
    page->SetPreview(true);
    page->Setup(rows, cols);
    page->SetCurrentOffscreen(first, second, firstImage, secondImage);
    return page;
}

GWorldPtr PrintPreviewPageOffscreen(TView* page)
{
    auto* main = dynamic_cast<TSlideShowMainView*>(page);
    return main ? main->GetOffscreen() : nullptr;
}

// ---- A cell ----------------------------------------------------------------------------------

TSlideShowView::TSlideShowView(const TSlideShowView& other)
    : TView(other)
    , fImageNumber(other.fImageNumber)
    , fImageFile(other.fImageFile)
    , fDrawInfo(other.fDrawInfo)
{
}

// The page calls through gSlideShowView after a click, so a deleted cell must not stay in it.
TSlideShowView::~TSlideShowView()
{
    if (gSlideShowView == this)
        gSlideShowView = nullptr;
}

void TSlideShowView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
}

void TSlideShowView::SetDrawInfo(const TSlideShowViewInfo* info)
{
    if (info)
        fDrawInfo = *info;
}

bool TSlideShowView::InPreviewPage() const
{
    const TSlideShowMainView* page = PageOf(this);
    return page && page->IsPreview();
}

// While a page fills, the click is only recorded and the page's NextPage closes the show after its
// loop. At other times the cell closes the show at once.
void TSlideShowView::DoMouseCommand(CLongPoint_AC&, TToolboxEvent*, CPoint_AC)
{
    if (!gCreatingPage)
        CloseAndJumpToImageNumber();
    gMouseClicked = true;
    gSlideShowView = this;
}

void TSlideShowView::CloseAndJumpToImageNumber()
{
    if ((getMySlideShowPrefs()->slideShowOnExternalMonitor != 0 && useExternalVideoMonitors()) || InPreviewPage())
        return;
    if (TSlideShowBehavior* behavior = GetSlideShowBehavior())
        behavior->StartSlideShow(false);
    // Posted and not closed here, because the window holds this cell, whose fImageFile is still
    // read below.
    if (TWindow* window = GetWindow(); window && gApplication)
        gApplication->PostCommand(new TCloseWindowCommand(window, 60));
    if (getMySlideShowPrefs()->jumpToLastSlide == 0)
        return;
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (!list || !NamesAnImage(fImageFile))
        return;
    // The cell's picture wherever it stands now: a delete or an added
    // picture since it was shown moves it, and its old place shows another.
    const long now = list->IndexOfFile(fImageFile);
    if (now < 1) {
        NSLog("TSlideShowView: %s is no longer in the sitting", CStr255_AC(fImageFile.name).ToUtf8().c_str());
        DisplayNormalMessage(static_cast<const unsigned char*>(
            CStr255_AC(fImageFile.name) + CStr255_AC(" is no longer in the sitting.")));
        return;
    }
    list->Changed(kShowImageChange, list->GetImage(now));
}

// Returns the part of the page to redraw, or an empty rectangle when the number is below 1 or
// beyond the handler's or the list's count.
CRect_AC TSlideShowView::DisplayImage(short imageNumber, GWorldPtr page)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (!handler || !list || imageNumber < 1 || imageNumber > handler->GetNumberOfFiles()
        || imageNumber > list->GetSize())
        return CRect_AC(0, 0, 0, 0);
    fImageNumber = imageNumber;
    fImageFile = list->FileOfImage(imageNumber);
    TImageFileObject* image = list->GetImage(imageNumber);
    // The handler's image getters below take no number, so the current file and its rotation have
    // to be set first.
    handler->SetCurrentFile(imageNumber);
    if (image)
        handler->SetRotationFloat(image->GetRotation());
    if (TSlideShowBehavior* behavior = GetSlideShowBehavior())
        behavior->SetStatus(CStr255_AC("Loading Image: ") + handler->GetFileName());

    GWorldPtr picture = nullptr;
    const tSlideShowPrefStruct* prefs = getMySlideShowPrefs();
    const short mode = getAppMode();
    if (prefs->showCKImagePreview != 0 && (mode == 5 || mode == 6)) {
        picture = ChromaKeyPreview(imageNumber, image);
    } else {
        // Any other value leaves the picture null, and DrawImage then paints nothing.
        switch (prefs->imageSize) {
        case 0: picture = handler->GetFullSizeImage(); break;
        case 1: picture = handler->GetPreviewImage(); break;
        case 2: picture = handler->GetThumbnailImage(); break;
        default: break;
        }
    }
    if (const std::unique_ptr<TSlideShowViewInfo> info(CreateSlideViewInfo(image)); info)
        SetDrawInfo(info.get());
    else
        NSLog("TSlideShowView: no memory for the texts of image %d", int(imageNumber));
    return DrawImage(picture, page);
}

// The image keyed into the chroma-key preview template of its orientation:
// the preferences' template name up to its first "_", then "_Landscape" or
// "_Portrait", in the chroma-key folder the preferences name. The variants
// are written "_LANDSCAPE" and "_PORTRAIT" by the chroma-key code, so the
// file is looked up ignoring case.
GWorldPtr TSlideShowView::ChromaKeyPreview(short imageNumber, TImageFileObject* image)
{
    const tNewOneUpPrefStruct* ck = getMyNewOneUpPrefs();
    CStr255_AC name(static_cast<const unsigned char*>(ck->templateFile));
    const std::string bytes(name.Bytes());
    // For a template "Beach_PORTRAIT" and an image of orientation 1 the name becomes
    // "Beach_Landscape". Any other orientation, or no image at all, gives "Beach_Portrait".
    const std::size_t cut = bytes.find('_');
    if (cut != std::string::npos)
        name = CStr255_AC::FromBytes(bytes.substr(0, cut));
    name += CStr255_AC(image && image->GetOrientation() == 1 ? "_Landscape" : "_Portrait");
    const long folder = findFolder(gTemplateFSSpec2, CStr255_AC(static_cast<const unsigned char*>(ck->defaultFolder)));
    FSSpec templateFile { gTemplateFSSpec2.vRefNum, SInt32(folder), {} };
    // The name in an FSSpec is a length byte followed by at most 63 characters, so a longer one is
    // cut.
    const std::size_t length = std::min<std::size_t>(name.Length(), 63);
    templateFile.name[0] = UInt8(length);
    std::memcpy(templateFile.name + 1, name.Bytes().data(), length);
    if (folder == -1 || !IsExistingFileIgnoringCase(&templateFile)) {
        NSLog("TSlideShowView: the chroma-key preview template \"%s\" is missing", name.ToUtf8().c_str());
        return nullptr;
    }
    if (!fCKPreviewHolder) {
        try {
            fCKPreviewHolder = DoCreateViews(nullptr, this, kCKPreviewHolderResource);
        } catch (const std::exception& error) {
            NSLog("TSlideShowView: view %d cannot be made (%s)", int(kCKPreviewHolderResource), error.what());
            return nullptr;
        }
        if (fCKPreviewHolder) {
            fCKPreviewHolder->Locate(0, 0, false);
            // The holder only renders: it never shows over the cell.
            fCKPreviewHolder->Show(false, false);
        }
    }
    auto* drop = fCKPreviewHolder ? dynamic_cast<TDropView*>(fCKPreviewHolder->FindSubView(kDropPageID)) : nullptr;
    if (!drop)
        return nullptr;
    const CStr255_AC title = CStr255_AC::FromUtf8("Building Preview…");
    TMyProgressIndicator* progress = gProgressIndicator;
    if (progress) {
        progress->Start(-1, kBuildingPreviewProgressWindow, title, 0);
        progress->SetTitle(title);
    }
    GWorldPtr picture = drop->DrawPreviewForCKWithImage(templateFile, imageNumber, CStr255_AC(), true,
                                                        getMySlideShowPrefs()->imageSize == 0);
    if (progress)
        progress->Stop();
    drop->CleanUp();
    return picture;
}

// Fits the picture into the cell, draws the stamps over it and frees the picture, so the caller
// must not touch it again. A null picture leaves the page as it was, but the cell's frame is still
// returned.
CRect_AC TSlideShowView::DrawImage(GWorldPtr image, GWorldPtr page)
{
    const CLongRect_AC frameLong = GetFrame();
    const CRect_AC frame(short(frameLong.left), short(frameLong.top), short(frameLong.right), short(frameLong.bottom));
    // The colours go back on the port that was current before the page.
    const SavedColors savedColors;
    // Declared after savedColors so that it is destroyed first: the old port is current again
    // before the colours are put back on it.
    const SavedPort savedPort;
    const RGBColor black { 0, 0, 0 };
    const RGBColor white { 65535, 65535, 65535 };
    RGBForeColor(&black);
    RGBBackColor(&white);
    if (!image)
        return frame;
    const CRect_AC R(0, 0, frame.Width(), frame.Height());
    const Rect bounds = BoundsOf(image);
    const CRect_AC S(0, 0, short(bounds.right - bounds.left), short(bounds.bottom - bounds.top));
    // Small means smaller in both directions: a picture of 400 x 100 in a cell of 300 x 200 is
    // not, and so follows resizeMode.
    const bool small = S.Width() < R.Width() && S.Height() < R.Height();
    const tSlideShowPrefStruct* prefs = getMySlideShowPrefs();
    const short mode = small ? prefs->resizeModeForUpsizing : prefs->resizeMode;
    CRect_AC s(0, 0, 0, 0);
    CRect_AC d = R;
    // Mode 1 takes a part of the picture for the whole cell, mode 2 the whole picture for a part
    // of the cell. Mode 3 keeps a small picture's size and centres it: 100 x 50 in a cell of 300 x
    // 200 goes to 100, 75. If no branch applies, s stays empty and no picture is copied over the
    // background.
    if (mode == 1) {
        s = CropAndResize(S, R, 1);
    } else if (mode == 2) {
        s = S;
        d = CalculateMaximumRect(R, S, true);
    } else if (mode == 3 && small) {
        s = S;
        const short left = short((R.Width() - S.Width()) / 2);
        const short top = short((R.Height() - S.Height()) / 2);
        d = CRect_AC(left, top, short(left + S.Width()), short(top + S.Height()));
    }
    // Covers a rim of 2 pixels around the cell as well. The margin between cells has to be at
    // least that wide, or the rim would paint over a neighbour.
    CRect_AC grown = frame;
    grown.Inset(-2, -2);
    PaintFrame(page, grown, InPreviewPage() ? grayColor : kRGBBlackColor);
    if (!s.IsEmpty() && page) {
        Rect from = s;
        Rect to = Moved(d, frame.left, frame.top);
        copyGWorldToGWorld(image, page, &from, &to);
    }
    if (page) {
        SetGWorld(page, nullptr);
        for (int k = 1; k <= 5; ++k) {
            const tMonitorStamp& stamp = prefs->stamps[k];
            if (stamp.use == 0)
                continue;
            // Keeps the index inside the texts: a type outside 0 to 5 takes slot 0, and DrawStamp
            // skips a text that is empty.
            const int type = stamp.type >= 0 && stamp.type <= 5 ? stamp.type : 0;
            DrawStamp(&stamp, d, CStr255_AC(static_cast<const unsigned char*>(fDrawInfo.text[type])));
        }
    }
    myDisposeGWorld(image, false);
    return frame;
}

void TSlideShowView::DrawStamp(const tMonitorStamp* stamp, const CRect_AC& imageRect, CStr255_AC text)
{
    if (!stamp || text.Length() == 0)
        return;
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    const CLongRect_AC frameLong = GetFrame();
    const CRect_AC cell(0, 0, short(frameLong.Width()), short(frameLong.Height()));
    // Both bases count from the cell's corner, and Offset then moves them to the cell's place on
    // the page. The stamp goes into the port that is current on entry, so DrawImage makes the
    // page's world current first.
    CRect_AC base = stamp->relativeToMonitor != 0 ? cell : CalculateMaximumRect(cell, imageRect, true);
    base.Offset(short(frameLong.left), short(frameLong.top));
    drawStampInBase(port, base, stamp, text);
    SetGWorld(port, device);
}

void RegisterSlideShowPageClasses()
{
    RegisterViewClass<TSlideShowMainView>("TSlideShowMainView");
    RegisterViewClass<TSlideShowView>("TSlideShowView");
}
