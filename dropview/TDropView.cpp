/*
 * Turns a template file into a page on screen: the file's objects go into a list, and each one is
 * handed a DropPlacement that tells it where and at what scale to put itself. The object list is
 * the model and the sub-views are what shows it, so views are removed before the objects they
 * show. Draw4DragAndDrop runs the same placing for a node's file, but onto another page. Drawing
 * goes through one offscreen, which EnsureDrawOffscreen sizes, Compose fills and CompleteDrawing
 * copies to the screen; AsPict and the pixel readout take their pixels from it too. The rest
 * answers questions about the page, handles clicks and tools, and spreads the first dropped image
 * to the other nodes.
 */
#include "dropview/TDropView.h"

#include "dropview/ChromaKeyToolWindows.h"
#include "dropview/TDragAndDropToolWindow.h"
#include "dropview/TDropPreviewImage.h"
#include "dropview/TFrameDragger.h"
#include "dropview/TOverlayView.h"
#include "dropview/TPickOverlayWindow.h"

#include "chromakey/TRGBValuesView.h"
#include "foundation/CropGeometry.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/PortHelpers.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/Offscreen.h"
#include "layout/OverlayFiles.h"
#include "layout/TBaseTextObject.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TImageObject.h"
#include "layout/TNodeViewObject.h"
#include "print/view/NodePages.h"
#include "layout/TLayoutObject.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "print/PreviewWindowForPrinting.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "prefs/PreviewPrefs.h"
#include "preview/TRGBValuesWindow.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CList_AC.h"
#include "base/CStr255_AC.h"
#include "base/MacException_AC.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/AppleEvents.h"
#include "system/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const char* const ClassName_TDropView = "TDropView";
TView* _DefaultConstructor_TDropView() { return new TDropView; }

// True while GetCursorID is updating the RGB readout. A nested call made during that work sees the
// flag and falls back to the inherited cursor instead of starting a second readout.
bool gInGetCursorIDFunction = false;

namespace {

constexpr short kProgressWindowID = 9003;
constexpr short kTemplateMessageList = 4600;
constexpr short kTemplateNotFoundIndex = 3;
constexpr char kLoadingTitle[] = "Loading File\xC9"; // "Loading File…" in MacRoman
constexpr char kUnknownObjectMessage[] = "Unknown Object!";

constexpr IDType kShiftZoomWindowID = MakeOSType("shzo");
constexpr IDType kToolOptionsID = MakeOSType("opti");

// The index counts from 1, so the loops here run up to and including GetSize(). The cast is
// unchecked: the list must hold nothing but TLayoutObject instances.
TLayoutObject* ObjectAt(const CList_AC* list, long index)
{
    return static_cast<TLayoutObject*>(list->At(index));
}

// A whole number of points from inches.
short Points(float inches)
{
    // Rounding comes before the narrowing to short, so a product just below a whole point is not
    // cut down by one. For example, 8.5 inches gives 612 and 3.51 inches gives 252.72, which
    // rounds to 253.
    return TruncatedPageCoordinate(std::round(double(inches) * 72.0));
}

// The tags the page places; 'attr' places nothing and any other tag is
// unknown.
bool IsPlacedTag(OSType tag)
{
    // A new kind of object needs its tag here as well as a PlaceInDropView of its own. Without the
    // entry, PlaceObject reports it as unknown and Draw4DragAndDrop skips it silently.
    static constexpr OSType kPlaced[] = {
        kImageObjectTag, kNodeViewObjectTag,     kFileOverlayObjectTag, kGroupPhotoObjectTag, kTransparentOverlayObjectTag,
        kOverlayObjectTag, kBackColorObjectTag, kTextObjectTag,        kStampObjectTag,      kEditTextObjectTag,
        kDatabaseObjectTag,
    };
    return std::find(std::begin(kPlaced), std::end(kPlaced), tag) != std::end(kPlaced);
}

// Erases `area` of `world`; the current port is kept.
void EraseInOffscreen(GWorldPtr world, const CLongRect_AC& area)
{
    // Restores the caller's port when the function returns, so callers can erase in the middle of
    // other drawing. The world must not be null; both callers test it first.
    SavedPort saved;
    SetGWorld(world, nullptr);
    const Rect erase = area.ToRect();
    EraseRect(&erase);
}

// A refusal is only logged, and for overlay objects not even that. Since nothing is returned,
// PlaceObject reports true even for an object that stayed off the page.
void Place(TLayoutObject* object, const DropPlacement& placement)
{
    // An object whose class has no placement of its own yet stays off the
    // page; the others are placed all the same.
    if (!object->PlaceInDropView(placement) && object->fObjectType != kOverlayObjectTag)
        NSLog("The drop page places no '%s' object", OSTypeToText(object->fObjectType).c_str());
}

} // namespace

// Nodes are recognised by exclusion: a sub-view with neither of these identifiers is taken for a
// node. Callers that need the node's own methods still cast to TDropPreviewImage, while
// GetNumberNodes counts without that check.
bool IsOverlayOrTextView(const TView* view)
{
    const IDType id = view->GetIdentifier();
    return id == kOverlayViewID || id == kTextViewID;
}

// The result tells whether a suitable page was found, not whether an image was loaded: with the
// preview window in mode 3 and no node selected it still returns true. False lets the caller know
// that there is no preview window, no page in it, or another mode.
bool LoadIntoSelectedNodesOfPreviewPage(TImageFileObject* image)
{
    TWindow* window = FindWindowWithIdentifier(MakeOSType("prev"));
    auto* preview = dynamic_cast<PreviewWindowForPrinting*>(window);
    auto* page = window ? dynamic_cast<TDropView*>(window->FindSubView(kDropViewID)) : nullptr;
    if (!preview || preview->GetMode() != 3 || !page)
        return false;
    // A copy of the list, so the walk stays valid if loading an image adds or removes sub-views.
    const std::vector<TView*> views = page->GetSubViews();
    for (TView* view : views)
        if (!IsOverlayOrTextView(view))
            if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && node->IsSelected())
                node->LoadImage(image, false);
    return true;
}

// ---- Life ---------------------------------------------------------------------------------------

TDropView::TDropView()
{
    // The page starts without an object list, so code that walks or counts the objects has to
    // allow for a null list.
    fObjectList.reset();
}

// The initialiser list leaves out fToolWindow and fDrawOffscreen, which the destructor closes and
// disposes of; two pages sharing either one would release it twice. A new member that owns
// something needs the same thought.
TDropView::TDropView(const TDropView& other)
    : TPrintView(other)
    , DropPageForLayout(other)
    , fFirstDragDone(other.fFirstDragDone)
    , fCurrentPage(other.fCurrentPage)
    , fNextMarkedFile(other.fNextMarkedFile)
    , fFactor(other.fFactor)
    , fLastChange(other.fLastChange)
    , fPrintTemplateInfo(other.fPrintTemplateInfo)
    , fPlacedObjects(other.fPlacedObjects)
{
}

TDropView::~TDropView()
{
    // The field is cleared before Close, so any code that closing the window runs finds no tool
    // window here.
    if (fToolWindow) {
        TWindow* window = fToolWindow;
        fToolWindow = nullptr;
        window->Close();
    }
    fDrawOffscreen = myDisposeGWorld(fDrawOffscreen, true);
}

void TDropView::DoPostCreate(TDocument* itsDocument)
{
    TPrintView::DoPostCreate(itsDocument);
    // A nested node's own page shows no captured images.
    if (GetIdentifier() == kDropNodePageID)
        return;
    // The preference is looked at once, when the view is created. With it on and a file list
    // present, the page becomes a dependent of that list.
    if (getMyPreviewPrefs()->enablePointAndShoot)
        if (TVORLFileHandler* handler = getCurrentInputHandler(); handler && handler->GetFileList())
            handler->GetFileList()->AddDependent(this);
}

// ---- Building -----------------------------------------------------------------------------------

void TDropView::DrawViews(CRect_AC maxRect, FSSpec templateFile, bool chromaKeyTemplate)
{
    BuildPage(maxRect, templateFile, chromaKeyTemplate, true);
}

// Passes true for chromaKeyTemplate, so the file is checked with IsExistingTemplateFile2, and
// false for withProgress, which also leaves out the log line with the scaling factor.
void TDropView::DrawViewsNoProgress(CRect_AC maxRect, FSSpec templateFile)
{
    BuildPage(maxRect, templateFile, true, false);
}

// The order matters: check the file, read it, drop the old views and objects, compute fFactor,
// place the new objects, then set the fitted frame. Both early returns come before the old views
// are removed.
void TDropView::BuildPage(CRect_AC maxRect, FSSpec templateFile, bool chromaKeyTemplate, bool withProgress)
{
    const bool exists = chromaKeyTemplate ? IsExistingTemplateFile2(&templateFile) : IsExistingTemplateFile(&templateFile);
    if (!exists) {
        DisplayNormalMessage(kTemplateMessageList, kTemplateNotFoundIndex);
        return;
    }
    if (ReadObjects(templateFile, true) != kPrintViewTemplateRead)
        return;
    // The new template replaces the page's old objects and views.
    RemoveSubViews();
    // The objects of the earlier template stand at the front of the list and those just read
    // follow them, so only the first fPlacedObjects entries are freed. With 4 objects placed
    // before and 6 just read, the first 4 go and the 6 new ones remain.
    FreeFirstObjects(fPlacedObjects);
    fAutoFillNode = nullptr;

    TMyProgressIndicator* progress = gProgressIndicator;
    if (withProgress && progress) {
        progress->Start(-1, kProgressWindowID, CStr255_AC(kLoadingTitle), 0);
        progress->SetText1(CStr255_AC(templateFile.name));
    }

    const CRect_AC page(0, 0, Points(fWidthInches), Points(fHeightInches));
    SetFrame(CLongRect_AC(page), false);
    const CRect_AC fitted = CalculateMaximumRect(maxRect, page, true);
    // PlaceObject hands this factor to each object, so it must be set before the loop below. A
    // page 576 points wide fitted into 288 gives 0.5; a page without width gets 1.0, which avoids
    // a division by zero.
    fFactor = page.Width() > 0 ? float(fitted.Width()) / float(page.Width()) : 1.0f;
    if (withProgress)
        NSLog("Drop view scaling factor = %f", double(fFactor));

    CList_AC* objects = GetObjectList();
    for (long i = 1; objects && i <= objects->GetSize(); ++i) {
        if (progress)
            progress->Continue(1);
        PlaceObject(ObjectAt(objects, i));
    }

    // Remembered for the next build, which frees this many objects from the front of the list.
    fPlacedObjects = objects ? objects->GetSize() : 0;
    if (withProgress && progress)
        progress->Stop();
    // The objects were placed while the frame still had the full page size in points; only now
    // does the view take its fitted size.
    SetFrame(CLongRect_AC(fitted), true);
    // The drawing offscreen follows the page's new size.
    fDrawOffscreen = myDisposeGWorld(fDrawOffscreen, true);
}

// False means only that the tag is unknown, which the user is told. An attribute object counts as
// handled although it puts nothing on the page.
bool TDropView::PlaceObject(TLayoutObject* object)
{
    const OSType tag = object->fObjectType;
    if (tag == kAttributeObjectTag)
        return true;
    if (!IsPlacedTag(tag)) {
        DisplayNormalMessage(kUnknownObjectMessage);
        return false;
    }
    DropPlacement placement;
    placement.page = this;
    placement.scale = fFactor;
    Place(object, placement);
    return true;
}

// Here this view is only the source of the objects and of the node's size; the views go to
// targetPage. The scale is therefore the target's factor, or 1.0 if the target is no drop page,
// and not this view's own fFactor. The result is 0 in all cases.
short TDropView::Draw4DragAndDrop(TView* targetPage, CPoint_AC offset, short rotation, bool isColor, bool isMirror,
                                  const unsigned char* nodeName, short markedImageNumber, short conversionType)
{
    DropPlacement placement;
    placement.page = targetPage;
    DropPageForLayout* target = AsDropPage(targetPage);
    placement.scale = target ? target->GetFactor() : 1.0f;
    placement.offset = offset;
    placement.rotation = rotation;
    placement.nodeSize = CPoint_AC(Points(fWidthInches), Points(fHeightInches));
    placement.isColor = isColor;
    placement.isMirror = isMirror;
    // CStr31_AC gives the name a buffer of fixed size, and the whole field is copied from it,
    // length byte included. The temporary lives until the end of this statement, so its data must
    // not be kept by pointer.
    std::memcpy(placement.nodeName, CStr31_AC(nodeName).Data(), sizeof(placement.nodeName));
    placement.markedImageNumber = markedImageNumber;
    placement.conversionType = conversionType;

    CList_AC* objects = GetObjectList();
    for (long i = 1; objects && i <= objects->GetSize(); ++i) {
        TLayoutObject* object = ObjectAt(objects, i);
        // Inside a node only images, graphics, backgrounds and texts have a
        // place; attribute objects, nested nodes and unknown tags have none.
        if (object->fObjectType == kAttributeObjectTag || object->fObjectType == kNodeViewObjectTag
            || !IsPlacedTag(object->fObjectType))
            continue;
        Place(object, placement);
    }
    return 0;
}

// Only fills the object list: no views are made and fPlacedObjects stays as it was.
// Draw4DragAndDrop can then place the objects on another page.
bool TDropView::ReadNodeFile(FSSpec nodeFile)
{
    return ReadObjects(nodeFile, true) == kPrintViewTemplateRead;
}

void TDropView::RemoveSubViews()
{
    // Taking a view out changes the page's own list, so the loop walks a copy. Each view is
    // detached before it is freed, which keeps the page from holding a pointer to a dead view.
    const std::vector<TView*> views = GetSubViews();
    for (TView* view : views) {
        RemoveSubView(view);
        view->Free();
    }
}

void TDropView::CleanUp()
{
    // The views show the objects: they go with them.
    RemoveSubViews();
    fAutoFillNode = nullptr;
    // Counts by the list's size and not by fPlacedObjects, so objects that ReadNodeFile read but
    // this page did not place are freed as well.
    FreeFirstObjects(fObjectList ? fObjectList->GetSize() : 0);
    fPlacedObjects = 0;
    fDrawOffscreen = myDisposeGWorld(fDrawOffscreen, true);
}

// ---- Queries ------------------------------------------------------------------------------------

short TDropView::GetNumberNodes() const
{
    short count = 0;
    for (const TView* view : GetSubViews())
        if (!IsOverlayOrTextView(view))
            ++count;
    return count;
}

bool TDropView::HasCertainObject(OSType tag) const
{
    return GetNumberOfCertainObject(tag) > 0;
}

// A page with two image objects and one node whose file holds one more gives 3 for the image tag.
// The search goes one level deep: a node inside a node's file is counted if its tag matches, but
// its own file is not opened. Node files are read again on each call, so this is no cheap query.
short TDropView::GetNumberOfCertainObject(OSType tag) const
{
    short count = 0;
    const CList_AC* objects = GetObjectList();
    const NodePageServices nodePages = PrintNodePageServices();
    for (long i = 1; objects && i <= objects->GetSize(); ++i) {
        TLayoutObject* object = ObjectAt(objects, i);
        if (object->fObjectType == tag)
            ++count;
        if (object->fObjectType != kNodeViewObjectTag)
            continue;
        // A nested node's objects count as the page's own.
        FSSpec nodeFile = static_cast<TNodeViewObject*>(object)->fNodeFile;
        if (!getValidNodeFileSpec(&nodeFile))
            continue;
        nodePages.readObjects(nodeFile, [&](CList_AC* nodeObjects) {
            for (long k = 1; nodeObjects && k <= nodeObjects->GetSize(); ++k)
                if (ObjectAt(nodeObjects, k)->fObjectType == tag)
                    ++count;
        });
    }
    return count;
}

TView* TDropView::GetFirstViewOfType(IDType identifier) const
{
    for (TView* view : GetSubViews())
        if (view->GetIdentifier() == identifier)
            return view;
    return nullptr;
}

// With several nodes selected, the first in sub-view order is returned.
TView* TDropView::GetSelectedView() const
{
    for (TView* view : GetSubViews())
        if (view->GetIdentifier() == kDropNodeViewID)
            if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && node->IsSelected())
                return view;
    return nullptr;
}

// Nodes without an image, and those whose number is not above 0, are passed over. A result of 0
// therefore means that no node on the page has a usable number.
short TDropView::GetFirstImageFile()
{
    for (TView* view : GetSubViews()) {
        if (IsOverlayOrTextView(view))
            continue;
        if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && node->GetImage()) {
            const short number = node->GetImageToPrint();
            if (number > 0)
                return number;
        }
    }
    return 0;
}

// Three cases are tried in order: a double click that zooms, an Option-drag of a graphic, and an
// ordinary click left to the base class. A null event cannot count as a double click, and its
// modifier keys are then read from the keyboard.
bool TDropView::HandleMouseDown(CLongPoint_AC point, TToolboxEvent* event, CPoint_AC hysteresis, EMouseDownType type)
{
    const short zooming = getMyNewOneUpPrefs()->showWhatWhenZooming;
    auto* preview = dynamic_cast<PreviewWindowForPrinting*>(FindWindowWithIdentifier(MakeOSType("prev")));
    const short mode = preview ? preview->GetMode() : 0;
    if (event && event->GetClickCount() == 2 && (zooming == 1 || zooming == 2) && (mode == 5 || mode == 6)) {
        TWindow* keyTools = FindWindowWithIdentifier(kEditToolWindowID);
        auto* tabs = keyTools && keyTools->IsShown() ? dynamic_cast<TTabbedView*>(keyTools->FindSubView(kToolTabsViewID))
                                                     : nullptr;
        // With tab 1 of the visible key tools in front the zoom is left out, but the double click
        // still counts as handled and does not reach the code below.
        if (!(tabs && tabs->GetCurrentTab() == 1))
            if (auto* node = dynamic_cast<TDropPreviewImage*>(GetFirstViewOfType(kDropNodeViewID)))
                node->DoZoomImage2(zooming);
        return true;
    }

    // Option on a graphic: its frame follows the mouse.
    const UInt16 keys = event ? event->GetModifiers() : GetCurrentKeyModifiers();
    if (keys & optionKey) {
        const std::vector<TView*>& views = GetSubViews();
        // Later sub-views are drawn over earlier ones, so walking backwards finds the topmost
        // graphic under the mouse first. The iterators are not used again after the drag, because
        // both paths then leave the loop.
        for (auto it = views.rbegin(); it != views.rend(); ++it) {
            TView* view = *it;
            if (!view->IsShown() || view->GetIdentifier() != kOverlayViewID || !view->GetFrame().Contains(point))
                continue;
            auto* overlay = dynamic_cast<TOverlayView*>(view);
            if (!overlay)
                break;
            TOverlayFrameDragger dragger(point, this, overlay->GetFrame(), overlay);
            dragger.DoIt();
            auto* file = dynamic_cast<TFileOverlayObject*>(overlay->GetOverlayObject());
            // Only a file overlay of kind 1 becomes the target and ends the click here. Other
            // graphics can be dragged too, but the click then goes on to the code after the loop.
            if (file && file->GetObjectType() == kFileOverlayObjectTag && file->fOverlayKind == 1) {
                overlay->BecomeTarget();
                return true;
            }
            break;
        }
    }

    // A click elsewhere: the graphic of the page that was the target gives
    // it up (its graphics window closes).
    if (gApplication)
        if (auto* targeted = dynamic_cast<TOverlayView*>(gApplication->GetTarget());
            targeted && targeted->GetSuperView() == this)
            targeted->ResignTarget(true);
    return TPrintView::HandleMouseDown(point, event, hysteresis, type);
}

void TDropView::UpdateRelativeGraphics()
{
    const std::vector<TView*> views = GetSubViews();
    for (TView* view : views)
        if (view->GetIdentifier() == kOverlayViewID)
            if (auto* overlay = dynamic_cast<TOverlayView*>(view))
                overlay->UpdateRelativeGraphics();
}

// Gathers the file overlays of kind 1 outside the cut-out category, topmost first. A single
// candidate becomes the target at once, several are offered through ChooseOverlayToChange, and
// with none, or no choice made, the target stays as it is.
void TDropView::GetGraphicToChange()
{
    std::vector<TOverlayView*> changeable;
    const std::vector<TView*>& views = GetSubViews();
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        auto* overlay = (*it)->GetIdentifier() == kOverlayViewID ? dynamic_cast<TOverlayView*>(*it) : nullptr;
        auto* file = overlay ? dynamic_cast<TFileOverlayObject*>(overlay->GetOverlayObject()) : nullptr;
        if (file && file->GetObjectType() == kFileOverlayObjectTag && file->fOverlayKind == 1
            && !(file->fCategory == kCutOutFilesCategory))
            changeable.push_back(overlay);
    }
    if (changeable.size() == 1) {
        changeable.front()->BecomeTarget();
        return;
    }
    if (changeable.empty())
        return;
    TOverlayView* chosen = ChooseOverlayToChange(changeable);
    if (chosen)
        chosen->BecomeTarget();
}

// The first window that qualifies decides, so the order of these tests is the order of precedence.
// The all-tools window needs only to exist, while the others must also be shown.
OSType TDropView::GetCurrentTool() const
{
    // The chroma-key tool windows' tools come first.
    if (auto* keyTools = dynamic_cast<TNewCKToolWindow*>(FindWindowWithIdentifier(kEditToolWindowID));
        keyTools && keyTools->IsShown())
        return keyTools->GetCurrentTool();
    if (auto* allTools = dynamic_cast<TNewAllToolsWindow*>(FindWindowWithIdentifier(kAllToolsWindowID)))
        return allTools->GetCurrentTool();
    if (TWindow* shiftZoom = FindWindowWithIdentifier(kShiftZoomWindowID); shiftZoom && shiftZoom->IsShown())
        return kZoomShiftTool;
    if (fToolWindow && fToolWindow->IsShown()) {
        auto* options = dynamic_cast<TPopup*>(fToolWindow->FindSubView(kToolOptionsID));
        // A missing popup counts as item 0 and so gives the pointer, as do items 1 and 6.
        switch (options ? options->GetCurrentItem() : 0) {
        case 2: return kZoomShiftTool;
        case 3: return kMoveTool;
        case 4: return kZoomTool;
        case 5: return kColorAdjustTool;
        case 7: return kKeyingTool;
        default: return kPointerTool;
        }
    }
    return kPointerTool;
}

// The window is made on the first call and reused afterwards. The second test is needed because
// creating it may have failed.
void TDropView::ShowToolWindow()
{
    if (!fToolWindow) {
        fToolWindow = NewTemplateWindow(kDragAndDropToolWindowResource, nullptr);
        if (auto* tools = dynamic_cast<TDragAndDropToolWindow*>(fToolWindow))
            tools->SetDropView(this);
    }
    if (fToolWindow)
        fToolWindow->Open();
}

// ---- Drawing ------------------------------------------------------------------------------------

void TDropView::EnsureDrawOffscreen()
{
    const CLongRect_AC extent = GetExtent();
    if (fDrawOffscreen) {
        const CRect_AC bounds = myGetPortRect(fDrawOffscreen);
        if (bounds.Width() == extent.Width() && bounds.Height() == extent.Height())
            return;
        fDrawOffscreen = myDisposeGWorld(fDrawOffscreen, true);
    }
    if (extent.IsEmpty())
        return;
    SavedPort saved;
    // The world starts at 0,0, so a point of the page has the same coordinates in the offscreen.
    // Compose, CompleteDrawing and GetCursorID use page coordinates in it without converting them.
    Rect bounds { 0, 0, short(extent.Height()), short(extent.Width()) };
    fDrawOffscreen = myNewGWorld(&bounds);
    if (fDrawOffscreen)
        protectTheGworld(fDrawOffscreen);
}

void TDropView::Compose(const CLongRect_AC& area)
{
    if (!fDrawOffscreen)
        return;
    // Only the given area is erased, but the shown views below each draw their full extent.
    EraseInOffscreen(fDrawOffscreen, area);
    // The sub-views draw into the drawing offscreen, the first beneath the rest.
    const std::vector<TView*> views = GetSubViews();
    for (TView* view : views)
        if (view->IsShown())
            view->Draw(view->GetExtent());
}

void TDropView::Draw(const CLongRect_AC& area)
{
    EnsureDrawOffscreen();
    Compose(area);
    CompleteDrawing(area);
}

void TDropView::CompleteDrawing(const CLongRect_AC& area)
{
    if (!fDrawOffscreen || !Focus())
        return;
    // Cutting the area down to the page's extent keeps the copy from reading outside the
    // offscreen. Source and destination are the same rectangle, so nothing is scaled.
    const CRect_AC r = area.Intersect(GetExtent()).ToRect();
    simpleDraw(fDrawOffscreen, r, r);
}

// Erasing the offscreen removes the old pixels at once; the screen follows when the invalidated
// area is next drawn.
void TDropView::MyInvalidate(const CLongRect_AC& area)
{
    if (fDrawOffscreen)
        EraseInOffscreen(fDrawOffscreen, area);
    InvalidRect(area);
}

// Besides choosing a cursor, this sends the colour under the mouse to the RGB readout while that
// window is open. The readout cursor is returned even if the mouse is outside the offscreen and no
// pixel was read.
short TDropView::GetCursorID() const
{
    TRGBValuesWindow* window = FindOpenRGBValuesWindow();
    if (!window || gInGetCursorIDFunction)
        return TPrintView::GetCursorID();
    gInGetCursorIDFunction = true;
    auto* readout = dynamic_cast<TRGBValuesView*>(window->FindSubView(kRGBValuesViewID));
    const CLongPoint_AC mouse = GetMouseLocal();
    if (readout && fDrawOffscreen) {
        const CRect_AC bounds = myGetPortRect(fDrawOffscreen);
        if (mouse.h >= bounds.left && mouse.v >= bounds.top && mouse.h < bounds.right && mouse.v < bounds.bottom) {
            SavedPort saved;
            SetGWorld(fDrawOffscreen, nullptr);
            RGBColor colour {};
            GetCPixel(short(mouse.h), short(mouse.v), &colour);
            // QuickDraw colour components have 16 bits and the shift keeps the upper 8: 0xFFFF
            // becomes 255 and 0x8000 becomes 128.
            readout->SetRGBValues(CPoint_AC(short(mouse.h), short(mouse.v)), colour.red >> 8, colour.green >> 8,
                                  colour.blue >> 8);
        }
    }
    gInGetCursorIDFunction = false;
    return kPixelReadoutCursorID;
}

// The caller owns the returned picture and must release it. Failure is reported by an exception
// and not by a null handle; a picture already opened is killed first.
PicHandle TDropView::AsPict()
{
    const CRect_AC extent = GetExtent().ToRect();
    if (extent.IsEmpty())
        Throw_AC(-108, "The drop page is empty");
    EnsureDrawOffscreen();
    if (!fDrawOffscreen)
        Throw_AC(-108, "The drop page cannot be drawn");
    Compose(GetExtent());

    Rect bounds = extent;
    GWorldPtr work = myNewGWorld(&bounds);
    if (!work)
        Throw_AC(-108, "No room for the drop page's picture");
    PicHandle picture = nullptr;
    OSErr err = noErr;
    {
        // The work port records the page; the caller's port comes back.
        SavedPort saved;
        SetGWorld(work, nullptr);
        // The two resolutions are 16.16 fixed-point numbers: 0x0048 is 72, so the picture is
        // recorded at 72 dots per inch, one pixel to a point.
        OpenCPicParams header { extent, 0x00480000, 0x00480000, -2, 0, 0 };
        picture = OpenCPicture(&header);
        err = PictureError();
        if (picture) {
            // The clip is set while the picture is open, so it is recorded too and bounds the
            // playback to the page.
            ClipRect(&extent);
            myCopyBits(fDrawOffscreen, work, &extent, &extent, srcCopy, nullptr);
            ClosePicture();
            // The error is asked for again after closing, since recording can fail after a good
            // start. Empty bounds are treated as a failure too, even when no error is reported.
            err = PictureError();
            Rect frame {};
            QDGetPictureBounds(picture, &frame);
            if (err == noErr && CRect_AC(frame).IsEmpty())
                err = -108;
        } else if (err == noErr) {
            err = -108;
        }
    }
    // The block has ended by now and the caller's port is back, so the world being freed is no
    // longer the current port. Freeing it before the error test means that the throw below does
    // not leak it.
    myDisposeGWorld(work, true);
    if (err != noErr) {
        if (picture)
            KillPicture(picture);
        Throw_AC(err, "The drop page cannot be copied as a picture");
    }
    return picture;
}

// ---- Images on the page -----------------------------------------------------------------------

short TDropView::GetWindowMode() const
{
    if (auto* own = dynamic_cast<PreviewWindowForPrinting*>(GetWindow()))
        return own->GetMode();
    auto* preview = dynamic_cast<PreviewWindowForPrinting*>(FindWindowWithIdentifier(MakeOSType("prev")));
    return preview ? preview->GetMode() : 0;
}

// Spreads the first dropped image to the page's other nodes, once. If the canvas or the mode does
// not fit, the flag stays 0 and a later drop can still do it.
void TDropView::CheckFirstDrag(TDropPreviewImage* node)
{
    if (fFirstDragDone != 0 || !node)
        return;
    const tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    if (!canvas || canvas->templateInfo.templateMode1 != 1)
        return;
    const short mode = GetWindowMode();
    if (!(mode == 3 || ((mode == 5 || mode == 6) && getMyNewOneUpPrefs()->autoLoadImages)))
        return;
    // Set before the loads, so a call that comes back here while they run returns at once.
    fFirstDragDone = 1;
    // A copy: the nodes' loads below may not change the walk.
    const std::vector<TView*> views = GetSubViews();
    for (TView* view : views) {
        auto* other = dynamic_cast<TDropPreviewImage*>(view);
        if (!other || other == node)
            continue;
        // A node with the same rotation, colour, mirror and conversion settings can take over the
        // first node's result; one that differs in any of them has to prepare the image for itself
        // below.
        if (other->fRotationStartValue == node->fRotationStartValue && other->fColor == node->fColor
            && other->fMirror == node->fMirror && other->fConversionType == node->fConversionType) {
            other->TakeFirstDrop(*node);
            continue;
        }
        other->PreviewImage(node->GetImage(), true);
        // A node left without a preview offscreen after loading ends the walk, so the nodes after
        // it stay as they are.
        if (!other->GetPreviewOffscreen())
            break;
    }
}

void TDropView::ResetEditText(CPoint_AC point)
{
    const bool modeThree = GetWindowMode() == 3;
    const CList_AC* objects = GetObjectList();
    TVORLFileHandler* handler = getCurrentInputHandler();
    for (long i = 1; objects && i <= objects->GetSize(); ++i) {
        TLayoutObject* object = ObjectAt(objects, i);
        const OSType tag = object->fObjectType;
        if (tag == kDatabaseObjectTag || tag == kEditTextObjectTag || tag == kStampObjectTag) {
            // The tag alone justifies this unchecked cast, so a tag added to the condition must
            // belong to a class derived from TBaseTextObject.
            static_cast<TBaseTextObject*>(object)->ResetText(point);
        } else if (tag == kNodeViewObjectTag) {
            static_cast<TNodeViewObject*>(object)->ResetEditText();
        } else if (tag == kImageObjectTag && modeThree && handler && handler->GetFileList()) {
            auto* image = static_cast<TImageObject*>(object);
            auto* node = image->fNode ? dynamic_cast<TDropPreviewImage*>(image->fNode->GetNodeView()) : nullptr;
            // In mode 3 the file handler is moved to the image shown in this node. This happens
            // for each loaded image object in turn, so the last one in the list makes the final
            // call.
            if (node && node->GetImage())
                handler->SetCurrentFile(short(handler->GetFileList()->IndexOfImage(node->GetImage())));
        }
    }
}
