/*
 * Shows the current input handler's images as a strip of numbered cells and turns clicks, popup
 * choices and list changes into actions on images. Cells are made for one page at most; paging
 * renumbers them, and a picture looks its image up by number whenever it draws or acts. Changes
 * are announced through the image list and come back to the strip in DoUpdate, which adds, drops
 * or redraws cells. The balloon behaviours are known to the strip, the pictures and gApplication
 * at once, so they must leave all three before they are deleted.
 */
#include "preview/TThumbNailWindow.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/PostedCommands.h"
#include "prefs/InputPrefs.h"
#include "foundation/Adorners.h"
#include "sittings/BalloonBehaviors.h"
#include "foundation/EventPolling.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/Offscreen.h"
#include "prefs/PreviewPrefs.h"
#include "prefs/PreviewWindowHeights.h"
#include "preview/ImagePopupMenu.h"
#include "preview/TPIPackage.h"
#include "preview/TPreviewImage.h"
#include "imaging/ThumbnailSize.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/Ticks.h"
#include "framework/Application.h"
#include "framework/Behavior.h"
#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "graphics/QuickDraw.h"
#include "system/SysBeep.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// Null until setThumbnailToDropPageHook is called; ClickAction tests it before use, so setting
// null again turns the hook off.
ThumbnailToDropPageHook sThumbnailToDropPage = nullptr;

// The cell's raised frame while the mouse is down on its picture.
constexpr UInt32 kPressFrameID = MakeOSType("frme");

// Broadcasts of the strip's own.
constexpr long kShowThisImage = 1324;

// Commands of the thumbnail's menu and popup.
enum : long {
    kSaveToStartSittingCommand = 1051,
    kSaveToSittingDirectoryCommand = 1053,
    kSaveAsCommand = 1056,
    kDeleteImageCommand = 1154,
    kMarkImageCommand = 1155,
    kColorBalanceCommand = 1157,
    kMoveToTopCommand = 1158,
    kMoveToBottomCommand = 1159,
    kFullScreenPreviewCommand = 1167,
    kRenameCommand = 1183,
    kFullScreenHighResCommand = 1185,
    kOneToOneCommand = 1200,
    kRemoveFromListCommand = 1333,
    kMoveToTrashCommand = 1355,
};

// Popup items that remove the image: posted after the popup has closed.
struct PostedItem {
    short item;
    long command;
};
// Item 31 is posted as command 1333, which DoMenuCommand finds in kListCommands and hands to
// DoImagePopupMenuChoice as kPopupRemoveImage. Each command here therefore needs its row in that
// table too.
constexpr std::array<PostedItem, 3> kPostedItems { { { 31, kRemoveFromListCommand },
                                                     { 33, kMoveToTrashCommand },
                                                     { 35, kDeleteImageCommand } } };

// The picture's commands that act on the image list as the popup's list
// items do: item, command.
constexpr std::array<PostedItem, 9> kListCommands { { { kPopupSaveToSittingFolder, kSaveToStartSittingCommand },
                                                      { kPopupSaveToSittingDirectory, kSaveToSittingDirectoryCommand },
                                                      { kPopupSaveAs, kSaveAsCommand },
                                                      { kPopupDeleteImage, kDeleteImageCommand },
                                                      { kPopupMoveToTop, kMoveToTopCommand },
                                                      { kPopupMoveToBottom, kMoveToBottomCommand },
                                                      { kPopupRename, kRenameCommand },
                                                      { kPopupRemoveImage, kRemoveFromListCommand },
                                                      { kPopupMoveToTrash, kMoveToTrashCommand } } };

// Popup items given at once to the picture as commands.
constexpr std::array<PostedItem, 7> kDirectItems { { { kPopupRotate90, kRotate90Command },
                                                     { kPopupRotate180, kRotate180Command },
                                                     { kPopupRotate270, kRotate270Command },
                                                     { kPopupRotateToInput, kRotateToInputOrientationCommand },
                                                     { kPopupZoom, kFullScreenPreviewCommand },
                                                     { kPopupZoomHighResolution, kFullScreenHighResCommand },
                                                     { kPopupOneToOne, kOneToOneCommand } } };

// The items of the cell popup (menu 2011) a thumbnail carries out: the list
// commands, the turns and the previews. The chroma-key zooms, the side by
// side and the cropping marks belong to the preview views only.
constexpr std::array<short, 21> kEnabledPopupItems {
    kPopupMarkImage,       kPopupColorBalance,        kPopupRotate90,
    kPopupRotate180,       kPopupRotate270,           kPopupRotateToInput,
    kPopupMoveToTop,       kPopupMoveToBottom,        kPopupRename,
    kPopupSaveToSittingFolder, kPopupSaveToSittingDirectory, kPopupSaveAs,
    kPopupZoom,            kPopupZoomHighResolution,  kPopupOneToOne,
    kPopupRemoveImage,  kPopupMoveToTrash,         kPopupDeleteImage,
    kPopupEditACopy,       kPopupGroupPhoto,          kPopupSpecialImage,
};

constexpr RGBColor kBlack { 0, 0, 0 };
// QuickDraw colour components run from 0 to 65535: green for static images, blue for special ones,
// and a lighter blue for the selected ones. Draw lays them down in this order.
constexpr RGBColor kStaticFrameColor { 0, 65535, 0 };
constexpr RGBColor kSpecialFrameColor { 0, 0, 65535 };
constexpr RGBColor kSelectedFrameColor { 21000, 32768, 65535 };

// The part code of a window's drag region.
constexpr short kInDrag = 4;

constexpr IDType kNumberTextID = MakeOSType("imag");
constexpr IDType kFileTextID = MakeOSType("file");
constexpr IDType kScrollerID = MakeOSType("scrl");
// These buttons page through a single row, so ResetThumbnailView hides them in the layout of
// several rows and shows the up and down buttons instead.
constexpr IDType kPagingButtons[] = { MakeOSType("frst"), MakeOSType("prev"), MakeOSType("next"),
                                      MakeOSType("last"), MakeOSType("adfl") };

// Looked up afresh on each call and not stored, as the current handler can change; null when there
// is no handler.
TImageFileList* CurrentList()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetFileList() : nullptr;
}

short NumberOfFiles()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetNumberOfFiles() : 0;
}

// Image numbers count from 1. A number outside the list, or no list at all, gives null, which the
// callers use as their test that the cell still has an image.
TImageFileObject* ImageAt(long number)
{
    TImageFileList* list = CurrentList();
    if (!list || number < 1 || number > list->GetSize())
        return nullptr;
    return list->GetImage(number);
}

// The strip is itself a dependent of the list, so what is sent here also reaches
// TN_UPThumbNailView::DoUpdate. `image` may be null for changes that concern no single image, such
// as kThumbnailDropped.
void Broadcast(long change, TImageFileObject* image)
{
    if (TImageFileList* list = CurrentList())
        list->Changed(change, image);
}

bool ProgressShowing()
{
    return gProgressIndicator && gProgressIndicator->IsVisible();
}

// The cell's picture (nested inside the cell's popup view).
TThumbNailView* PictureOf(const TView* cell)
{
    return cell ? dynamic_cast<TThumbNailView*>(cell->FindSubView(kThumbNailPictureID)) : nullptr;
}

// The cell a picture lies in: its popup view's superview.
TView* CellOf(const TView* picture)
{
    TView* hide = picture ? picture->GetSuperView() : nullptr;
    return hide ? hide->GetSuperView() : nullptr;
}

// ForceRedraw only marks the area as needing an update; UpdateWindow paints it now instead of at
// the next update event. That makes a press frame, or a page filling cell by cell, visible while
// the code is still running.
void DrawAtOnce(TView* view)
{
    if (!view)
        return;
    view->ForceRedraw();
    if (TWindow* window = view->GetWindow())
        window->UpdateWindow();
}

// The file name of image `number` as the cell shows it: without what follows
// the last "." when extensions are hidden (a name without a dot stays whole),
// shortened in the middle to less than `width` pixels in font 3 at size 9.
std::string CellFileName(std::string name, long width)
{
    if (getMyPreviewPrefs()->hideExtension) {
        const std::size_t dot = name.rfind('.');
        // Cuts at the last dot only: "a.b.jpg" becomes "a.b".
        if (dot != std::string::npos)
            name.erase(dot);
    }
    // StringWidth measures in the font of the current port, so the font must be set before the
    // first measurement, and the caller must have focused the text view.
    TextFont(3);
    TextSize(9);
    TextFace(0);
    const auto widthOf = [](const std::string& text) {
        return StringWidth(CStr255_AC::FromBytes(text));
    };
    if (widthOf(name) <= width)
        return name;
    const std::string ellipsis(1, '\xC9'); // "…" in MacRoman
    // Keeps equal numbers of bytes from both ends and drops one from each until the result fits.
    // "IMG_0001" has a half of 4, so it is tried as "IMG_…0001", then "IMG…001", then "IM…01".
    // With an odd length the middle byte goes in the first step.
    const long half = long(name.size()) / 2;
    for (long keep = half; keep > 0; --keep) {
        const std::string shortened = name.substr(0, std::size_t(keep)) + ellipsis
            + name.substr(name.size() - std::size_t(keep));
        if (widthOf(shortened) < width)
            return shortened;
    }
    // Reached when not even one byte from each end fits, and for an empty name in a field of
    // negative width.
    return ellipsis;
}

} // namespace

// Sizes 2 and 3 have their own cells and any other value gets the default one. Size 3 with file
// names, for example, gives 1314, and size 1 without them gives 1300.
short ThumbNailCellResource(short thumbnailSize, bool withFileName)
{
    switch (thumbnailSize) {
    case 2:
        return withFileName ? 1313 : 1311;
    case 3:
        return withFileName ? 1314 : 1310;
    default:
        return withFileName ? 1315 : 1300;
    }
}

// ---- TThumbNailWindow --------------------------------------------------------------

TN_UPThumbNailView* TThumbNailWindow::GetStrip() const
{
    return dynamic_cast<TN_UPThumbNailView*>(FindSubView(kThumbNailStripID));
}

// Lays out the window around a whole number of cells, in the middle of the space. The scroller and
// the container are required; without either, the rest keeps the places from the view resource.
void TThumbNailWindow::DoPostCreate(TDocument* itsDocument)
{
    TTopBarWindow::DoPostCreate(itsDocument);
    // The window as high as the strip's cells need, so that the views below
    // are laid out for the height the strip gives it.
    CLongRect_AC frame = GetFrame();
    frame.bottom = frame.top + getThumbNailWindowHeight() - 22;
    SetFrame(frame, false);
    const long width = frame.Width();
    const long height = frame.Height();

    if (TView* title = FindSubView(MakeOSType("tntl")))
        title->SetFrame(CLongRect_AC(0, 0, SInt32(width), SInt32(height)), false);

    TView* scroller = FindSubView(kScrollerID);
    TView* container = FindSubView(MakeOSType("cont"));
    if (!scroller || !container)
        return;
    const long cell = gThumbNailWidth + 2;
    // As many whole cells as fit beside the buttons, at least one.
    const long fit = std::max(1L, (width - 100) / cell);
    // With a window 1050 wide and cells 100 apart, fit is 950 / 100 = 9 and rest is 150. A
    // scroller starting at 0 then gives a container from 69 to 981 and an inner area from 75 to
    // 975, exactly nine cells with 6 pixels on either side.
    const long rest = width - fit * cell;
    CLongRect_AC area = scroller->GetFrame();
    area.left += SInt32(rest / 2 - 6);
    area.right = SInt32(fit * cell + rest / 2 + 6);
    area.bottom = SInt32(height);
    container->SetFrame(area, false);
    // The scroller and the strip hold exactly the cells that fit.
    const CLongRect_AC inner(area.left + 6, area.top, area.left + 6 + SInt32(fit * cell), SInt32(height));
    scroller->SetFrame(inner, false);
    if (TN_UPThumbNailView* strip = GetStrip())
        strip->SetFrame(CLongRect_AC(0, 0, SInt32(fit * cell), SInt32(height - area.top)), false);
    if (TView* sep = FindSubView(MakeOSType("sep1")))
        sep->Locate(area.left - 2, area.top, false);
    if (TView* sep = FindSubView(MakeOSType("sep2")))
        sep->Locate(area.right - 5, area.top, false);
    // The tool view lays its buttons out beside the separators' new places.
    if (TView* tools = FindSubView(MakeOSType("tntl")))
        tools->SetFrame(tools->GetFrame(), false);
}

bool TThumbNailWindow::HandleMouseDown(CLongPoint_AC point, TToolboxEvent* event, CPoint_AC hysteresis,
                                       EMouseDownType type)
{
    // The bar stays where it was placed: a press in a drag region, where the
    // window system reports one, never reaches the framework's dragging.
    if (event) {
        WindowPtr window = nullptr;
        if (FindWindow(event->fEventRecord.where, &window) == kInDrag)
            return true;
    }
    return TTopBarWindow::HandleMouseDown(point, event, hysteresis, type);
}

void TThumbNailWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // The check box has to lie directly in the cell, because its superview is taken as the cell
    // whose picture gives the image number. The mark follows the box's state, is then broadcast so
    // that other views of the image hear of it, and the event still goes on to the base class.
    if (eventNumber == mCheckBoxHit) {
        auto* box = dynamic_cast<TCheckBox*>(source);
        TView* cell = box ? box->GetSuperView() : nullptr;
        if (TThumbNailView* picture = PictureOf(cell)) {
            if (TImageFileObject* image = ImageAt(picture->GetThumbNailNumber())) {
                image->MarkImage(box->IsOn());
                Broadcast(kImageMarkOrTagChanged, image);
                cell->ForceRedraw();
            }
        }
    }
    TTopBarWindow::DoEvent(eventNumber, source, event);
}

// ---- TN_UPThumbNailView ------------------------------------------------------------

TN_UPThumbNailView::TN_UPThumbNailView(const TN_UPThumbNailView& other)
    : TView(other)
    , fNumberOfImages(other.fNumberOfImages)
    , fPerPage(other.fPerPage)
    , fPages(other.fPages)
    , fCurrentPage(other.fCurrentPage)
    , fFirstShown(other.fFirstShown)
    , fCounter(other.fCounter)
    , fMultiRow(other.fMultiRow)
    , fAddingFromFolder(other.fAddingFromFolder)
    , fReloadAfterRemoval(other.fReloadAfterRemoval)
    , fScrolling(other.fScrolling)
{
    // The behaviours belong to the original's cells: the copy has no cells.
}

// The behaviours are removed here, while the cells still exist. Otherwise the pictures would keep
// pointers to behaviours already deleted and delete them again in their own destructors. StopIdle
// is the counterpart of StartIdle in DoPostCreate.
TN_UPThumbNailView::~TN_UPThumbNailView()
{
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        handler->StopIdle();
    RemoveAllBehaviors();
}

// Registers the strip with the image list, without which DoUpdate would not hear of changes, and
// passes the preferred rotation to the handler before its idling starts. No cells are made here;
// they come with CreateThumbNailViews.
void TN_UPThumbNailView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    if (TVORLFileHandler* handler = getCurrentInputHandler()) {
        // The registration goes when either side is destroyed.
        if (TImageFileList* list = handler->GetFileList())
            list->AddDependent(this);
        handler->SetRotation(getMyInputPrefs()->rotation);
        handler->StartIdle();
    }
    RemoveAllBehaviors();
    fCurrentPage = 1;
    fMultiRow = false;
    fAddingFromFolder = false;
    fReloadAfterRemoval = true;
    fScrolling = false;
}

void TN_UPThumbNailView::Activate(bool on)
{
    if (on)
        ResetCounter();
}

TScroller* TN_UPThumbNailView::GetScroller() const
{
    return dynamic_cast<TScroller*>(GetSuperView());
}

// Cells carry the number of the image they show at the moment, so the result is null for an image
// that is in the list but not on the loaded page.
TView* TN_UPThumbNailView::GetCell(long number) const
{
    if (number < 1)
        return nullptr;
    for (TView* cell : GetSubViews())
        if (cell->GetIdentifier() == kThumbNailCellBaseID + IDType(number))
            return cell;
    return nullptr;
}

// A strip 1010 wide with cells 100 apart holds 10; 25 images then make (25 + 9) / 10 = 3 pages.
// With 4 images fPerPage is 4 and there is one page. An empty list gives fPerPage 0 but still one
// page, so code that divides by fPerPage must guard against 0.
void TN_UPThumbNailView::CalculateConstants()
{
    fNumberOfImages = NumberOfFiles();
    const long perPage = GetFrame().Width() / (gThumbNailWidth + 2);
    // A strip narrower than one cell still shows one: the pages are counted
    // by it.
    fPerPage = short(std::min<long>(std::max(perPage, 1L), fNumberOfImages));
    fPages = fPerPage > 0 ? short((fNumberOfImages + fPerPage - 1) / fPerPage) : 1;
    if (fPages < 1)
        fPages = 1;
}

// The last page is filled from the end of the list, so its first number is not a multiple of the
// page size plus 1: with 25 images at 10 a page, page 3 starts at 16, not 21.
void TN_UPThumbNailView::ResetCounter()
{
    fCounter = short((fCurrentPage - 1) * fPerPage + 1);
    if (fCurrentPage == fPages)
        fCounter = short(fNumberOfImages - fPerPage + 1);
}

// Adds one behaviour to the application, to fBehaviors and to the picture. The strip's list is the
// one RemoveAllBehaviors deletes from, so a behaviour missing there would outlive a page change.
void TN_UPThumbNailView::InstallBehavior(TView* picture, short imageNumber)
{
    auto* thumb = dynamic_cast<TThumbNailView*>(picture);
    if (!thumb)
        return;
    auto* behavior = new TShowThumbnailBalloonBehavior(thumb, 0, imageNumber, 9);
    if (gApplication)
        gApplication->AddBehavior(behavior);
    fBehaviors.push_back(behavior);
    thumb->SetBehavior(behavior);
}

void TN_UPThumbNailView::ForgetBehavior(TBehavior* behavior)
{
    fBehaviors.erase(std::remove(fBehaviors.begin(), fBehaviors.end(), behavior), fBehaviors.end());
}

// The pictures let go first, then the application, and only then is the object deleted, so that
// none of them is left with a pointer to a dead behaviour.
void TN_UPThumbNailView::RemoveAllBehaviors()
{
    for (TView* cell : GetSubViews())
        if (TThumbNailView* picture = PictureOf(cell))
            picture->SetBehavior(nullptr);
    for (TBehavior* behavior : fBehaviors) {
        if (gApplication)
            gApplication->RemoveBehavior(behavior);
        delete behavior;
    }
    fBehaviors.clear();
}

// Picture number, cell identifier, number text and file name must change together: GetCell finds
// cells by the identifier, while clicks and drawing go by the picture's number.
void TN_UPThumbNailView::RenumberCell(TView* cell, short imageNumber)
{
    if (TThumbNailView* picture = PictureOf(cell))
        picture->SetThumbNailNumber(imageNumber);
    cell->SetIdentifier(kThumbNailCellBaseID + IDType(imageNumber));
    if (auto* number = dynamic_cast<TStaticText*>(cell->FindSubView(kNumberTextID)))
        number->SetText(CStr255_AC::FromBytes(std::to_string(imageNumber)), true);
    DrawFileName(cell, imageNumber);
}

// Appends cells from `first` up to the end of one page; images past that get no cell and are
// reached by renumbering. The second argument is not used. Afterwards the window is set to the
// height the strip needs.
void TN_UPThumbNailView::CreateThumbNailViews(short first, short, bool show)
{
    CalculateConstants();
    fFirstShown = first;
    const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    const short resource = ThumbNailCellResource(prefs->thumbnailSize, prefs->showFileNameUnderThumbnail != 0);
    long left = long(first - 1) * (gThumbNailWidth + 2);
    // With 4 images shown, 2 added and room for 10, fPerPage is now 6 and cells 5 and 6 are made.
    // With 12 images and one added, `first` is 13, above the page size of 10, and the loop makes
    // nothing.
    for (short i = first; i <= fPerPage; ++i) {
        TView* cell = DoCreateViews(nullptr, this, resource);
        if (!cell)
            break;
        cell->Locate(left, 2, false);
        left = cell->GetFrame().right + 2;
        TThumbNailView* picture = PictureOf(cell);
        if (picture) {
            const CLongPoint_AC size = picture->GetSize();
            // The size is taken from the picture in the created cell, so the thumbnails match
            // whichever cell resource was chosen.
            setThumbnailSize(CPoint_AC(short(size.h), short(size.v)));
            picture->Show(show, false);
        }
        if (auto* popup = dynamic_cast<TPopup*>(cell->FindSubView(kThumbNailPopupID))) {
            // The cell offers its own few items; the preview view's popup
            // shows the same menu with the items its mode enables.
            popup->KeepOwnItemStates();
            for (short item = 1; item <= popup->GetNumberOfItems(); ++item)
                popup->SetItemEnabled(item, std::find(kEnabledPopupItems.begin(), kEnabledPopupItems.end(), item)
                                          != kEnabledPopupItems.end());
        }
        RenumberCell(cell, i);
        InstallBehavior(picture, i);
        cell->ForceRedraw();
    }
    if (TWindow* window = GetWindow()) {
        CLongRect_AC frame = window->GetFrame();
        frame.bottom = frame.top + getThumbNailWindowHeight() - 22;
        window->SetFrame(frame, true);
    }
    myApplicationPollEvent();
    myApplicationPollEvent();
}

// Fills the existing cells with consecutive images. 0 means the page in fCurrentPage; any other
// number is the image wanted at the left end, and fCurrentPage is derived from it.
// gThumbnailIsBusy stays 1 meanwhile, so an early return added here would have to clear it.
void TN_UPThumbNailView::LoadPage(short imageNumber)
{
    gThumbnailIsBusy = 1;
    const short files = NumberOfFiles();
    const short perPage = std::max<short>(fPerPage, 1);
    if (fCurrentPage < 1)
        fCurrentPage = 1;
    // With 25 images at 10 a page, page 3 would start at 21 but is moved back to 16, so that 16 to
    // 25 fill the strip. Image 14 stays at the left end, because 14 to 23 exist; image 17 would
    // leave two cells without an image and is moved to 16 as well.
    long first = long(fCurrentPage - 1) * fPerPage + 1;
    if (imageNumber != 0) {
        first = imageNumber;
        fCurrentPage = short((imageNumber - 1) / perPage + 1);
    }
    // The last page ends with the last image and is full.
    if (fCurrentPage == fPages || files - first < fPerPage)
        first = files - fPerPage + 1;
    if (first < 1)
        first = 1;
    // A behaviour is made for a fixed image number, so after renumbering the old ones would belong
    // to the wrong images. The loop below gives each cell a new one.
    RemoveAllBehaviors();
    short number = short(first);
    // Relies on the subviews being in the order they were created, which is also their order from
    // left to right.
    for (TView* cell : GetSubViews()) {
        RenumberCell(cell, number);
        TThumbNailView* picture = PictureOf(cell);
        DrawAtOnce(picture);
        myApplicationPollEvent();
        InstallBehavior(picture, number);
        ++number;
    }
    ForceRedraw();
    fCounter = short(first);
    fFirstShown = short(first);
    gThumbnailIsBusy = 0;
}

// Numbers outside the list only beep. A valid image near the end of the list may not land at the
// left end, since LoadPage keeps the strip full.
void TN_UPThumbNailView::JumpTo(long imageNumber)
{
    if (imageNumber < 1 || imageNumber > fNumberOfImages) {
        SysBeep(1);
        return;
    }
    LoadPage(short(imageNumber));
}

void TN_UPThumbNailView::ScrollTo(OSType direction, bool all)
{
    // LoadPage polls for events between cells, so another scroll could arrive while this one is
    // running. It is dropped, and the guard object clears the flag on every way out, including the
    // early returns below.
    if (fScrolling)
        return;
    struct Scrolling {
        bool& flag;
        explicit Scrolling(bool& f) : flag(f) { flag = true; }
        ~Scrolling() { flag = false; }
    } scrolling(fScrolling);

    TScroller* scroller = GetScroller();
    long cellHeight = 0;
    // Cell 1 exists only while image 1 is on the loaded page; otherwise the scroller's height is
    // the step for up and down.
    if (TView* first = GetCell(1))
        cellHeight = first->GetFrame().Height();
    else if (scroller)
        cellHeight = scroller->GetFrame().Height();

    switch (direction) {
    case kScrollLast:
        if (all)
            fCurrentPage = fPages;
        else if (fCurrentPage < fPages)
            ++fCurrentPage;
        else
            SysBeep(1);
        break;
    case kScrollFirst:
        if (all)
            fCurrentPage = 1;
        else if (fCurrentPage > 1)
            --fCurrentPage;
        break;
    case kScrollNext:
        // Next and previous move by one image, not by a page, and return at once: LoadPage has
        // already set the page and the counter from the image number, and the LoadPage(0) at the
        // end would jump back to a page start.
        if (fFirstShown < NumberOfFiles())
            LoadPage(short(fFirstShown + 1));
        else
            SysBeep(1);
        return;
    case kScrollPrevious:
        if (fFirstShown >= 2)
            LoadPage(short(fFirstShown - 1));
        else
            SysBeep(1);
        return;
    case kScrollUp:
    case kScrollDown:
        if (scroller) {
            const CLongPoint_AC at = scroller->GetScrollTranslation();
            scroller->ScrollTo(at.h, at.v + (direction == kScrollUp ? -cellHeight : cellHeight), true);
        }
        break;
    default:
        break;
    }
    LoadPage(0);
    ResetCounter();
}

// Switches between one row with paging buttons and a screen-high window of several rows. The steps
// go from the cells to the window and then to the views that hold the strip, whose heights depend
// on both.
void TN_UPThumbNailView::ResetThumbnailView(bool multiRow)
{
    fMultiRow = multiRow;
    TScroller* scroller = GetScroller();
    TWindow* window = GetWindow();
    const long cell = gThumbNailWidth + 2;
    const long perRow = std::max(1L, (scroller ? scroller->GetFrame().Width() : GetFrame().Width()) / cell);
    long h = 0;
    long v = 2;
    long inRow = 0;
    long cellHeight = 0;
    const short files = NumberOfFiles();
    // Numbers without a cell are skipped, so just the loaded page is laid out. Six cells 120 high,
    // four to a row, put 1 to 4 at v = 2 and 5 and 6 at v = 122; the strip then becomes 122 + 120
    // + 3 = 245 high.
    for (short i = 1; i <= files; ++i) {
        TView* view = GetCell(i);
        if (!view)
            continue;
        cellHeight = view->GetFrame().Height();
        if (multiRow && inRow == perRow) {
            h = 0;
            v += cellHeight;
            inRow = 0;
        }
        view->Locate(h, v, true);
        h = view->GetFrame().right + 2;
        ++inRow;
    }

    // A working copy: the changes to top and bottom take effect with the SetFrame further down,
    // after the window and the holders have their new sizes.
    CLongRect_AC strip = GetFrame();
    if (multiRow) {
        if (window) {
            const CLongRect_AC screen = window->GetScreenRect();
            window->SetFrame(CLongRect_AC(screen.left + 1, screen.top + 13, screen.right - 2, screen.bottom), true);
        }
        if (scroller) {
            const CLongPoint_AC at = scroller->GetScrollTranslation();
            scroller->ScrollTo(at.h - strip.Width(), at.v, true);
        }
        strip.bottom = strip.top + SInt32(v + cellHeight + 3);
        ResetCounter();
    } else {
        if (scroller) {
            const CLongPoint_AC at = scroller->GetScrollTranslation();
            // The vertical offset comes to 0, so a strip that was scrolled down among several rows
            // shows its single row again.
            scroller->ScrollTo(at.h, at.v - at.v, true);
        }
        if (window) {
            CLongRect_AC frame = window->GetFrame();
            frame.bottom = frame.top + getThumbNailWindowHeight() - 20;
            window->SetFrame(frame, true);
        }
        strip.top = 0;
        strip.bottom = window ? window->GetFrame().Height() : strip.bottom;
    }
    // The views that hold the strip follow the window's height.
    if (window) {
        const long height = window->GetFrame().Height();
        // Every view between the strip and the window becomes at least as high as the window, and
        // higher when the strip needs it, or the lower rows would be cut off.
        for (TView* holder = GetSuperView(); holder && holder != window; holder = holder->GetSuperView()) {
            CLongRect_AC frame = holder->GetFrame();
            frame.bottom = std::max<SInt32>(frame.top + SInt32(height), frame.top + strip.bottom);
            holder->SetFrame(frame, false);
        }
        if (TView* container = window->FindSubView(MakeOSType("cont"))) {
            CLongRect_AC frame = container->GetFrame();
            frame.bottom = frame.top + SInt32(height);
            container->SetFrame(frame, false);
        }
    }
    SetFrame(strip, true);
    Update();
    for (IDType id : kPagingButtons)
        if (TView* button = window ? window->FindSubView(id) : nullptr)
            button->Show(!multiRow, true);
    // Several rows scroll up and down instead.
    for (IDType id : { kScrollUp, kScrollDown })
        if (TView* button = window ? window->FindSubView(id) : nullptr)
            button->Show(multiRow, true);
}

// Shows and paints the pictures one after another, so the operator can stop a long list with
// command-dot. If the alert is answered with 1, the pictures not yet reached are hidden and the
// ones already drawn stay.
void TN_UPThumbNailView::DrawThumbNails()
{
    const std::vector<TView*> cells = GetSubViews();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (TThumbNailView* picture = PictureOf(cells[i])) {
            picture->Show(true, false);
            DrawAtOnce(picture);
        }
        if (checkForCmdDot(0) && myMacAppAlert(1036, nullptr) == 1) {
            for (std::size_t rest = i + 1; rest < cells.size(); ++rest)
                if (TThumbNailView* picture = PictureOf(cells[rest]))
                    picture->Show(false, false);
            return;
        }
    }
}

void TN_UPThumbNailView::DrawFileName(TView* cell, short imageNumber)
{
    if (!cell || !getMyPreviewPrefs()->showFileNameUnderThumbnail)
        return;
    auto* text = dynamic_cast<TStaticText*>(cell->FindSubView(kFileTextID));
    TImageFileObject* image = ImageAt(imageNumber);
    if (!text || !image)
        return;
    // CellFileName sets the font and measures in the current port, so the text view must have the
    // focus first; if it cannot get it, the old name stays.
    if (!text->Focus())
        return;
    const std::string shown = CellFileName(std::string(image->GetFileName().Bytes()), text->GetFrame().Width());
    text->SetText(CStr255_AC::FromBytes(shown), true);
}

// Keeps the cells in step with the image list. changeData is cast without a check, so for the
// codes that use `image` the sender must pass a TImageFileObject or null.
void TN_UPThumbNailView::DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                                  CDependencySpace_AC* dependencySpace)
{
    TView::DoUpdate(changeCode, changedObject, changeData, dependencySpace);
    TImageFileList* list = CurrentList();
    auto* image = static_cast<TImageFileObject*>(changeData);
    const auto cellOfImage = [&]() -> TView* {
        return list && image ? GetCell(list->IndexOfImage(image)) : nullptr;
    };
    switch (changeCode) {
    case kImageInserted:
    case kAddingFromFolderAdded: {
        if (changeCode == kAddingFromFolderAdded)
            fAddingFromFolder = false;
        // While a folder is being added, single insertions are skipped. The closing
        // kAddingFromFolderAdded clears the flag and then does the work once for the whole batch.
        if (fAddingFromFolder)
            return;
        // fNumberOfImages still holds the old count here, so the first new number is that plus 1;
        // the argument is read before CalculateConstants inside the call updates the count.
        CreateThumbNailViews(short(fNumberOfImages + 1), NumberOfFiles(), true);
        fNumberOfImages = NumberOfFiles();
        if (!getMyPreviewPrefs()->doNotScrollToEnd)
            fCurrentPage = fPages;
        LoadPage(0);
        // Null when the last image is not on the loaded page, which can happen when the
        // preferences keep the strip from scrolling to the end.
        if (TView* last = GetCell(fNumberOfImages)) {
            if (TView* popup = last->FindSubView(kThumbNailPopupID)) {
                const CLongPoint_AC size = popup->GetSize();
                popup->Resize(18, size.v, true);
            }
            DrawAtOnce(PictureOf(last));
        }
        if (TWindow* window = GetWindow()) {
            window->ForceRedraw();
            window->UpdateWindow();
        }
        myApplicationPollEvent();
        myApplicationPollEvent();
        break;
    }
    case kAddingFromFolderBegins:
        fAddingFromFolder = true;
        break;
    case kAddingFromFolderNothingNew:
        fAddingFromFolder = false;
        break;
    case kImageRemovedAndFreed:
    case kImageRemovedByRemoveAll: {
        fNumberOfImages = NumberOfFiles();
        const std::vector<TView*> cells = GetSubViews();
        // The cell goes only when there are more cells than images, and at most one per change.
        // With 5 cells and 4 images left, index 4 is the fifth cell; with 12 images and 10 cells
        // nothing is removed and the cells are just renumbered.
        if (long(cells.size()) > fNumberOfImages) {
            TView* beyond = cells[std::size_t(fNumberOfImages)];
            if (TThumbNailView* picture = PictureOf(beyond)) {
                // Undone while the cell is still in the strip: the picture's destructor reaches
                // ForgetBehavior by way of its superviews, and once the cell is taken out the
                // strip could keep a pointer to a deleted behaviour.
                if (TBehavior* behavior = picture->GetBehavior()) {
                    if (gApplication)
                        gApplication->RemoveBehavior(behavior);
                    ForgetBehavior(behavior);
                    picture->SetBehavior(nullptr);
                    delete behavior;
                }
            }
            beyond->ForceRedraw();
            RemoveSubView(beyond);
            delete beyond;
        }
        // Steps back when the current page has lost its last image. With 10 a page and 11 images
        // going to 10, page 2 would start at 11, past the end. This uses the page size from before
        // CalculateConstants.
        if (fCurrentPage > 1 && long(fCurrentPage - 1) * fPerPage + 1 > fNumberOfImages)
            --fCurrentPage;
        CalculateConstants();
        if (changeCode == kImageRemovedAndFreed) {
            if (fReloadAfterRemoval)
                LoadPage(0);
            DisposeCurrentImageGWorldPtr();
            ForceRedraw();
        } else {
            DisposeCurrentImageGWorldPtr();
        }
        break;
    }
    // Between these two changes a removal does not reload the page, so a group of images can leave
    // without the cells being renumbered and drawn for each one.
    case kPrintedImagesLeaving:
        fReloadAfterRemoval = false;
        break;
    case kPrintedImagesLeft:
        fReloadAfterRemoval = true;
        break;
    case kImageRotated:
    case kImageSettingsReplaced:
        // The offscreen was made for the former orientation or settings; dropping it before the
        // redraw keeps the old picture from being drawn again.
        if (image)
            image->DeleteOffscreen();
        if (TView* cell = cellOfImage()) {
            cell->ForceRedraw();
            cell->Update();
        }
        ForceRedraw();
        break;
    case kImageMarkOrTagChanged:
        // The cell is null for an image on another page, and then there is nothing of it to
        // redraw.
        if (TView* cell = cellOfImage(); cell && cell->IsShownInWindow())
            cell->ForceRedraw();
        ForceRedraw();
        break;
    case kImageRenamedWithAffix:
        if (TView* cell = cellOfImage(); cell && cell->IsShownInWindow())
            DrawFileName(cell, short(list->IndexOfImage(image)));
        ForceRedraw();
        Update();
        break;
    case kImageListResorted:
    case kImageMovedToTop:
    case kImageMovedToBottom:
    case kMarksChanged:
        ForceRedraw();
        break;
    default:
        break;
    }
}

// ---- TThumbNailView ----------------------------------------------------------------

TThumbNailView::TThumbNailView()
{
    SetFrame(CLongRect_AC(0, 0, 0, 0), false);
}

TThumbNailView::TThumbNailView(const TThumbNailView& other)
    : TPicture(other)
    , fThumbNailNumber(other.fThumbNailNumber)
    , fLastClickTime(other.fLastClickTime)
{
}

// Needed for a cell destroyed on its own: the behaviour leaves the application and the strip's
// list before it is deleted. When RemoveAllBehaviors has run first, fBehavior is null and nothing
// remains to be done.
TThumbNailView::~TThumbNailView()
{
    if (!fBehavior)
        return;
    if (gApplication)
        gApplication->RemoveBehavior(fBehavior);
    if (TN_UPThumbNailView* strip = GetStrip())
        strip->ForgetBehavior(fBehavior);
    delete fBehavior;
}

// Climbs from the picture to its popup view, the cell and then the strip. A change to the nesting
// in the cell resources would make this null, and the file name and the behaviour upkeep would be
// skipped.
TN_UPThumbNailView* TThumbNailView::GetStrip() const
{
    TView* cell = CellOf(this);
    return cell ? dynamic_cast<TN_UPThumbNailView*>(cell->GetSuperView()) : nullptr;
}

void TThumbNailView::DoPostCreate(TDocument* itsDocument)
{
    TPicture::DoPostCreate(itsDocument);
}

void TThumbNailView::DoSetupMenus()
{
    TPicture::DoSetupMenus();
    // Enables every number from kRotate90Command to 1155, so a new command numbered within that
    // span is enabled as well.
    for (long command = kRotate90Command; command <= kMarkImageCommand; ++command)
        EnableCommand(command, true);
    EnableCommand(kMoveToTopCommand, fThumbNailNumber != 1);
    EnableCommand(kMoveToBottomCommand, fThumbNailNumber != NumberOfFiles());
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (handler && handler->HasColorBalanceSettings())
        EnableCommand(kColorBalanceCommand, true);
    EnableCommand(kSaveToSittingDirectoryCommand, true);
    EnableCommand(kSaveAsCommand, true);
    if (handler && handler->IsStartSitting())
        EnableCommand(kSaveToStartSittingCommand, true);
}

// The image turns first and is then announced, because the strip answers kImageRotated by deleting
// the image's offscreen. Painting before that would show the old orientation.
void TThumbNailView::RotateImage(long command)
{
    TImageFileObject* image = ImageAt(fThumbNailNumber);
    if (!image)
        return;
    image->Rotate(command);
    // The list tells everything that shows the image (the preview view, the
    // strip) that it turned.
    Broadcast(kImageRotated, image);
    if (TWindow* window = GetWindow())
        window->ForceRedraw();
    DrawAtOnce(this);
    myApplicationPollEvent();
    myApplicationPollEvent();
}

void TThumbNailView::DoMenuCommand(CommandNumber command)
{
    const short n = fThumbNailNumber;
    TImageFileObject* image = ImageAt(n);
    // The commands that the image popup's list items carry out as well.
    for (const PostedItem& listCommand : kListCommands)
        if (listCommand.command == command) {
            // Removing an image can delete a cell, and this view may be in it, so no member is
            // touched after the call.
            DoImagePopupMenuChoice(listCommand.item, n);
            return;
        }
    switch (command) {
    case kRotate90Command:
    case kRotate180Command:
    case kRotate270Command:
    case kRotateToInputOrientationCommand: RotateImage(command); return;
    case kMarkImageCommand:
        if (image) {
            image->MarkImage();
            Broadcast(kImageMarkOrTagChanged, image);
            ForceRedraw();
        }
        return;
    case kColorBalanceCommand:
        if (TVORLFileHandler* handler = getCurrentInputHandler(); handler && image) {
            // Colour balance works on the handler's current file, which must therefore be this
            // image before it starts. The change is announced only if the dialogue ended with
            // 'done'.
            handler->SetCurrentFile(n);
            if (handler->DoColorBalance() == long(MakeOSType("done")))
                Broadcast(kZoomShiftColorReplaced, image);
        }
        return;
    case kFullScreenPreviewCommand:
        if (image)
            image->ShowFullScreenPreview(n, false);
        return;
    case kFullScreenHighResCommand:
        if (image)
            image->ShowFullScreenPreview(n, true);
        return;
    case kOneToOneCommand:
        if (image)
            image->ShowOne2OnePreview();
        return;
    default:
        TPicture::DoMenuCommand(command);
        return;
    }
}

// The image comes first and the frames on top of it, since the frames lie inside the view's edges.
// Where several apply, the later one covers the earlier: the 2-pixel selection frame hides a green
// or blue one.
void TThumbNailView::Draw(const CLongRect_AC&)
{
    const short n = fThumbNailNumber;
    if (n > NumberOfFiles())
        return;
    TImageFileObject* image = ImageAt(n);
    if (!image)
        return;
    image->DrawContents(this, n);
    // Taken again after the image has drawn itself, because the frame below is given in this
    // view's own coordinates.
    Focus();
    const CLongRect_AC extent = GetExtent();
    Rect box { SInt16(extent.top), SInt16(extent.left), SInt16(extent.bottom), SInt16(extent.right) };
    const auto frame = [&box](const RGBColor& color, short pen) {
        RGBForeColor(&color);
        PenSize(pen, pen);
        FrameRect(&box);
        PenNormal();
        // Black is restored because QuickDraw tints copied pictures with the current foreground
        // colour.
        RGBForeColor(&kBlack);
    };
    if (image->IsStaticImage())
        frame(kStaticFrameColor, 1);
    if (image->IsSpecialImage())
        frame(kSpecialFrameColor, 1);
    if (image->IsSelectedImage())
        frame(kSelectedFrameColor, 2);
    if (TN_UPThumbNailView* strip = GetStrip())
        strip->DrawFileName(CellOf(this), n);
}

// Waits `wait` ticks (sixtieths of a second) and then looks at the button: still down starts a
// drag, released shows the image. `setClickTime` is true for a first click, whose time
// DoMouseCommand needs to judge the second.
bool TThumbNailView::ClickAction(const CLongPoint_AC& where, UInt32 wait, bool setClickTime)
{
    TImageFileObject* image = ImageAt(fThumbNailNumber);
    Delay(wait, nullptr);
    if (StillDown()) {
        if (image && gApplication) {
            auto* package = new TPIPackage;
            package->IPIPackage(this, where, kThumbnailImageFlavour, GetExtent(), image);
            TDataDragger* dragger = NewDataDragger(package);
            // A press held a moment and let go on its own thumbnail is still
            // a click: the image is shown then. It is known by its file, the
            // thumbnail by where it was on the screen.
            const CLongRect_AC extent = GetExtent();
            CLongPoint_AC topLeft(extent.left, extent.top);
            CLongPoint_AC bottomRight(extent.right, extent.bottom);
            ViewToGlobalPt(this, topLeft);
            ViewToGlobalPt(this, bottomRight);
            const CLongRect_AC place(topLeft.h, topLeft.v, bottomRight.h, bottomRight.v);
            TImageFileList* list = CurrentList();
            const FSSpec file = list ? list->FileOfImage(list->IndexOfImage(image)) : FSSpec {};
            // Runs after the drag has ended, when this view and the image may be gone, so it
            // captures copies of the place and the file and no pointers. An empty file name means
            // the image was not found in the list, and nothing is shown.
            dragger->SetNotDropped([place, file](const CLongPoint_AC& released) {
                if (!place.Contains(released) || file.name[0] == 0)
                    return;
                TImageFileList* now = CurrentList();
                TImageFileObject* shown = now ? ImageAt(now->IndexOfFile(file)) : nullptr;
                if (!shown)
                    return;
                Broadcast(kThumbnailDropped, nullptr);
                Broadcast(kShowThisImage, shown);
            });
            gApplication->PostCommand(dragger);
        }
        if (setClickTime)
            fLastClickTime = TickCount();
        return true;
    }
    // A hook that accepts the image ends the click here: no broadcast goes out and the click time
    // stays as it was.
    if (getMyPreviewPrefs()->specialFastDrawOption && sThumbnailToDropPage && image && sThumbnailToDropPage(image))
        return true;
    // Each show is heard by every view of the image (and prints its package
    // where that is asked): the release of a single click shows nothing
    // more, so its 1343 comes here, before the show.
    if (setClickTime)
        Broadcast(kThumbnailDropped, nullptr);
    Broadcast(kShowThisImage, image);
    if (setClickTime)
        fLastClickTime = TickCount();
    return true;
}

// Handles the whole click, from the press frame to the release. Presses are ignored while a
// progress indicator is visible. The press frame added here has to be removed further down, so no
// return may come in between.
void TThumbNailView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    if (ProgressShowing())
        return;
    TView* cell = CellOf(this);
    if (cell) {
        cell->AddAdorner(new T3DButtonAdorner(kPressFrameID), 128, true);
        DrawAtOnce(cell);
    }
    // Remembered so that DoMouseUp can tell that the release belongs to the thumbnail that was
    // pressed.
    if (auto* window = dynamic_cast<TThumbNailWindow*>(GetWindow()))
        window->SetMouseDownIdentifier(fThumbNailNumber);

    const short clicks = event ? event->GetClickCount() : 1;
    fShownByPress = false;
    if (clicks <= 1) {
        // A further click counts only if more than 29 ticks, about half a second, have passed
        // since the last one, or if the button is held for a drag. After a click at tick 1000, one
        // at 1020 that is let go does nothing, while one at 1030 shows the image again.
        if (GetExtent().Contains(where))
            fShownByPress = ClickAction(where, 10, true);
    } else if (TickCount() - fLastClickTime > 29 || StillDown()) {
        if (GetExtent().Contains(where))
            ClickAction(where, 15, false);
    }

    if (cell) {
        cell->DeleteAdorner(kPressFrameID, true);
        DrawAtOnce(cell);
    }
    TPicture::DoMouseCommand(where, event, hysteresis);
    // The framework sends no mouse-ups to views: the release of this click
    // is this view's.
    if (!Button())
        DoMouseUp(event);
}

// Shows the image only if the press did not already do so, then folds a strip of several rows back
// to one. The number is copied first, because loading the page renumbers this very picture.
void TThumbNailView::DoMouseUp(TToolboxEvent* event)
{
    const short clicks = event ? event->GetClickCount() : 1;
    auto* window = dynamic_cast<TThumbNailWindow*>(GetWindow());
    if (clicks <= 1 && window && window->GetMouseDownIdentifier() == fThumbNailNumber) {
        const short n = fThumbNailNumber;
        if (!fShownByPress) {
            Broadcast(kThumbnailDropped, nullptr);
            Broadcast(kShowThisImage, ImageAt(n));
        }
        if (TN_UPThumbNailView* strip = GetStrip(); strip && strip->IsMultiRow()) {
            strip->ResetThumbnailView(false);
            strip->JumpTo(n - 1);
        }
    }
    fShownByPress = false;
    // The release has been dealt with here, so mouse-ups still waiting in the queue are thrown
    // away.
    FlushEvents(mUpMask, 0);
}

// ---- THideNameView -------------------------------------------------------------

void THideNameView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (ProgressShowing())
        return;
    auto* popup = dynamic_cast<TPopup*>(source);
    if (eventNumber != mPopupHit || !popup || popup->GetIdentifier() != kThumbNailPopupID) {
        TView::DoEvent(eventNumber, source, event);
        return;
    }
    const short item = popup->GetCurrentItem();
    // Set back before anything is carried out, since the choice may remove the cell and the popup
    // with it.
    popup->SetCurrentItem(1, false);
    auto* picture = dynamic_cast<TThumbNailView*>(FindSubView(kThumbNailPictureID));
    for (const PostedItem& posted : kPostedItems) {
        if (posted.item == item) {
            // After the popup has closed: the cell may go away.
            if (picture && gApplication)
                gApplication->PostCommand(new TPostViewMenuCommand(picture, posted.command, 20));
            return;
        }
    }
    // The list commands are the image popup's; the turns and previews the picture's.
    if (picture && DoImagePopupMenuChoice(item, picture->GetThumbNailNumber()))
        return;
    for (const PostedItem& direct : kDirectItems) {
        if (direct.item == item) {
            if (picture)
                picture->DoMenuCommand(direct.command);
            return;
        }
    }
    TView::DoEvent(eventNumber, source, event);
}

void setThumbnailToDropPageHook(ThumbnailToDropPageHook hook)
{
    sThumbnailToDropPage = hook;
}

// ---- TImageDragger -----------------------------------------------------------------

TImageDragger::TImageDragger(TPreviewImage* view, const CLongPoint_AC& mouse)
    : TTracker(kCommandNumber, view, false, false, nullptr, view, nullptr, mouse)
    , fPreview(view)
{
}

// Moves the preview by the distance between two successive mouse points, so the steps add up to
// the whole drag. A release that still brings movement is applied before dragging is switched off.
// Returning null ends the tracking when there is no preview.
TTracker* TImageDragger::TrackMouse(TrackPhase phase, CLongPoint_AC&, CLongPoint_AC& previousPoint,
                                    CLongPoint_AC& nextPoint, bool mouseDidMove)
{
    if (!fPreview)
        return nullptr;
    if (phase == trackPress)
        fPreview->SetDragging(true);
    else if (mouseDidMove)
        fPreview->OffsetRect(CPoint_AC(short(nextPoint.h - previousPoint.h), short(nextPoint.v - previousPoint.v)));
    if (phase == trackRelease)
        fPreview->SetDragging(false);
    return this;
}

// Left empty because TrackMouse moves the preview itself, so no outline has to be drawn.
void TImageDragger::TrackFeedback(TrackPhase, const CLongPoint_AC&, const CLongPoint_AC&, const CLongPoint_AC&, bool,
                                  bool)
{
}

// ---- Registration --------------------------------------------------------------

void RegisterThumbNailClasses()
{
    RegisterViewClass<TThumbNailWindow>("TThumbNailWindow");
    RegisterViewClass<TN_UPThumbNailView>("TN_UPThumbNailView");
    RegisterViewClass<TThumbNailView>("TThumbNailView");
    RegisterViewClass<THideNameView>("THideNameView");
}
