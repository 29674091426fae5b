// The image node's interaction: selection by clicks and the tools of the
// page, shift and zoom by mouse, keys and tool windows, quarter turns, the
// drag of a node's image to another node, the whole-node commands and the
// values the node pushes into the tool windows.

#include "dropview/TDropPreviewImage.h"

#include "dropview/TChromaKeyTools.h"
#include "dropview/TDragAndDropToolWindow.h"
#include "dropview/TDropView.h"
#include "dropview/TFrameDragger.h"
#include "dropview/TOverlayView.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/ChromaKeyView.h"
#include "chromakey/KeyReshaping.h"
#include "chromakey/ShellKeyMgr.h"
#include "foundation/CropGeometry.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Messages.h"
#include "foundation/PortHelpers.h"
#include "foundation/ZoomInset.h"
#include "imaging/ColorTreatments.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "preview/CIFilterColorAdjustViews.h"
#include "preview/TPIPackage.h"
#include "preview/TSchoolPhotographyWindow.h"
#include "print/PrintPreviewWindows.h"
#include "sittings/PopupControls.h"
#include "sittings/ImageProperties.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Menus.h"
#include "framework/Window.h"
#include "base/TextUtils.h"
#include "files/TFile.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr IDType kShiftZoomWindowID = MakeOSType("shzo");
constexpr IDType kChromaKeyToolWindowID = MakeOSType("ckto");
constexpr IDType kAllToolsWindowID = MakeOSType("natw");
constexpr IDType kColorTuningWindowID = MakeOSType("cotu");
constexpr IDType kSchoolWindowID = MakeOSType("spho");
constexpr IDType kSchoolOrderViewID = MakeOSType("scho");
constexpr IDType kToolTabsID = MakeOSType("stab");
constexpr IDType kResizePopupID = MakeOSType("resi");
constexpr IDType kZoomSliderID = MakeOSType("fstz");
constexpr IDType kColorPanelID = MakeOSType("civw");
// The same four characters name two different views: in the drag-and-drop tool window the lookup
// casts to TChromaKeyTools, in a keying window SampleKey casts to TChromaKeyView. Keep both
// constants, since the window searched decides which view is found.
constexpr IDType kKeyToolsID = MakeOSType("tool");
constexpr IDType kHorizontalShiftID = MakeOSType("hshi");
constexpr IDType kVerticalShiftID = MakeOSType("vshi");
constexpr IDType kZoomValueID = MakeOSType("zmvl");
constexpr IDType kHorizontalTextID = MakeOSType("shho");
constexpr IDType kVerticalTextID = MakeOSType("shve");
constexpr IDType kZoomTextID = MakeOSType("zoom");
constexpr IDType kImageMenuPopupID = MakeOSType("cpic");
constexpr IDType kKeyToolViewID = MakeOSType("tool");

constexpr short kEmptyNodeAlert = 1043;
constexpr short kDefaultsAlert = 1089;
constexpr short kDefaultsConfirmItem = 5;

// Delay counts in ticks of a sixtieth of a second, so 15 is a quarter of a second and 10 a sixth.
constexpr short kDragOutWait = 15;
constexpr short kShiftDragWait = 10;
// 62 is 2 + 4 + 8 + 16 + 32, the Event Manager masks for mouse down, mouse up, key down, key up
// and auto key.
constexpr UInt16 kClickAndKeyEventsMask = 62;

constexpr unsigned char kEnterChar = 3;
constexpr unsigned char kBackspaceChar = 8;
constexpr unsigned char kClearChar = 27;
constexpr UInt8 kClearKeyCode = 71;
constexpr UInt8 kDeleteKeyCode = 51;

// Cursors of the node.
constexpr short kCopyImageCursor = 513;
constexpr short kDragImageCursor = 512;
constexpr short kShiftCursor = 500;
constexpr short kZoomInCursor = 2002;
constexpr short kZoomOutCursor = 2001;

// Commands the node enables on the preview window's menu.
constexpr CommandNumber kFirstNodeCommand = 1150;
constexpr CommandNumber kLastNodeCommand = 1153;

bool IsKeyMode(short mode) { return mode == 5 || mode == 6; }

bool IsShiftOrZoomKey(unsigned char c)
{
    // The range test works because the arrow codes are consecutive: 28 left, 29 right, 30 up, 31
    // down.
    return (c >= kLeftArrowCharCode && c <= kDownArrowCharCode) || c == '+' || c == '-';
}

TWindow* OpenWindow(IDType id) { return FindWindowWithIdentifier(id); }

// Null means either that no such window exists or that it is hidden. Use OpenWindow where a hidden
// window should be reached too.
TWindow* VisibleWindow(IDType id)
{
    TWindow* window = FindWindowWithIdentifier(id);
    return window && window->IsShown() ? window : nullptr;
}

void HideWindow(IDType id, bool redraw = true)
{
    if (TWindow* window = FindWindowWithIdentifier(id))
        window->Show(false, redraw);
}

// A null window, a missing view and a view of another class all give null, so callers need a
// single test and may pass on the result of a failed window lookup.
template <class T> T* ControlOf(TWindow* window, IDType id)
{
    return window ? dynamic_cast<T*>(window->FindSubView(id)) : nullptr;
}

void SetRange(TWindow* window, IDType id, long value)
{
    if (auto* control = ControlOf<TRangeControl>(window, id))
        control->SetValue(value, true);
}

void SetNumberText(TWindow* window, IDType id, long value)
{
    if (auto* text = ControlOf<TStaticText>(window, id)) {
        Str255 number {};
        NumToString(value, number);
        text->SetText(CStr255_AC(number), true);
    }
}

// The window whose keying view edits the nodes of a page of `mode`.
IDType KeyWindowFor(short mode)
{
    // Modes 5 and 6 have keying windows of their own; the rest share the drag-and-drop tool
    // window.
    return mode == 5 ? kChromaKeyToolWindowID : mode == 6 ? kAllToolsWindowID : kDragAndDropToolWindowID;
}

TImageFileList* ImageList()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetFileList() : nullptr;
}

// The texts and zoom slider of a chroma-key or all-tools window.
void ShowShiftAndZoomAsNumbers(TWindow* window, CPoint_AC offset, short steps)
{
    SetNumberText(window, kHorizontalTextID, offset.h);
    SetNumberText(window, kVerticalTextID, offset.v);
    SetNumberText(window, kZoomTextID, steps);
    auto* slider = ControlOf<TRangeControl>(window, kZoomSliderID);
    if (!slider)
        return;
    CPoint_AC size;
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        handler->GetFileSize(size);
    // The slider's range follows the longer side of the current file. A side of 2100 gives limits
    // of -300 and 150, so zooming out has twice the travel of zooming in.
    long m = std::max<long>(size.h, size.v);
    // Without a handler or a known file size the range is built from 2000, giving -285 to 142
    // rather than a slider that cannot move.
    if (size.h == 0 && size.v == 0)
        m = 2000;
    // The limits are set before the value, so that the step count meets the range of the current
    // file and not that of the one before.
    slider->SetMinimum(-(m / 7), false);
    slider->SetMaximum(m / 14, false);
    slider->SetValue(steps, true);
}

} // namespace

// ---- Cursor ------------------------------------------------------------------------------------------

short TDropPreviewImage::GetCursorID() const
{
    // -1 stands for no cursor. Modifiers and tools count only on a selected node; held command
    // keys win over the tool.
    short id = -1;
    if (fSelected) {
        const UInt16 keys = GetCurrentKeyModifiers();
        const OSType tool = Page() ? Page()->GetCurrentTool() : kPointerTool;
        // Both keys are tested first, since the test for command alone would also match and show
        // the drag cursor for a copy.
        if ((keys & cmdKey) && (keys & optionKey))
            id = kCopyImageCursor;
        else if (keys & cmdKey)
            id = kDragImageCursor;
        else if (tool == kMoveTool || tool == kZoomShiftTool)
            id = kShiftCursor;
        else if (tool == kZoomTool)
            id = (keys & optionKey) ? kZoomOutCursor : kZoomInCursor;
    }
    // Without a cursor of its own the page's pixel readout may show.
    if (id == -1)
        if (const TDropView* page = Page(); page && page->GetCursorID() == kPixelReadoutCursorID)
            return kPixelReadoutCursorID;
    return id;
}

// ---- Mouse -------------------------------------------------------------------------------------------

void TDropPreviewImage::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    // A call without an event counts as a single click with whatever modifier keys are down at the
    // moment.
    const UInt16 keys = event ? event->GetModifiers() : GetCurrentKeyModifiers();
    const short clicks = event ? event->GetClickCount() : 1;
    TDropView* page = Page();
    const OSType tool = page ? page->GetCurrentTool() : kPointerTool;

    // The modal preview window: the selected node's image follows the mouse.
    if (InModalPreview()) {
        // The first click only selects; a later one on the selected node starts the drag. Nothing
        // below this block runs in the modal preview.
        if (fSelected) {
            if (gApplication)
                gApplication->PostCommand(new TFrameDragger(where, this));
        } else {
            // The flag is set directly and not through SetSelected, so the tool windows are not
            // filled or brought forward here.
            fSelected = true;
            BecomeTarget();
            ForceRedraw();
        }
        return;
    }

    // Option: an overlay under the point takes the clicks.
    if ((keys & optionKey) && page) {
        // The point arrives in the node's coordinates and overlay frames are in the page's. A
        // click at (10, 5) in a node whose frame starts at (200, 100) is tested as (210, 105).
        const CLongRect_AC frame = GetFrame();
        const CLongPoint_AC onPage(where.h + frame.left, where.v + frame.top);
        for (TView* view : page->GetSubViews())
            if (view->GetIdentifier() == kOverlayViewID && view->GetFrame().Contains(onPage)) {
                view->BecomeTarget();
                return;
            }
    }

    const short mode = PreviewMode();
    const UInt16 modifierWord = event ? event->GetModifiers() : 0;
    // The whole modifier word is compared, so control counts alone or with caps lock, but control
    // with shift or command is no control click. Without an event the word is 0 and no menu is
    // posted.
    const bool controlClick = modifierWord == controlKey || modifierWord == (controlKey | alphaLock);

    // Mode 6: a click on a node showing an image binds the all-tools window.
    if (mode == 6 && fImage && fPreviewOffscreen) {
        if (!VisibleWindow(kAllToolsWindowID)) {
            // SetSelected returns at once when the state is unchanged. Clearing the flag first
            // makes it run in full even on a node that is already selected.
            fSelected = false;
            SetSelected(true);
            BecomeTarget();
            StartEdit();
            if (controlClick)
                PostImageMenu();
            return;
        }
        if (controlClick) {
            PostImageMenu();
            return;
        }
    }

    // The key tool samples the keyed node.
    if (fComposite && tool == kKeyingTool && fKeyMgr)
        if (TWindow* keyWindow = VisibleWindow(KeyWindowFor(mode)))
            SampleKey(keyWindow, where, clicks);

    // Command on a selected node: the image is dragged out once the button
    // stays down (the dragger runs after the rest of the click).
    bool draggingOut = false;
    if (fSelected && (keys & cmdKey) && clicks <= 1) {
        // The wait tells a press that is held from a plain click: if the button is up again
        // afterwards, no drag is posted and the click goes on below.
        Delay(kDragOutWait, nullptr);
        if (StillDown() && fImage && gApplication) {
            auto* package = new TPIPackage;
            package->IPIPackage(this, where, kNodeImageFlavour, GetExtent(), fImage);
            gApplication->PostCommand(NewDataDragger(package));
            draggingOut = true;
        }
    }

    // Shift with the pointer tool, or a double click with any tool, asks for the enlarged view.
    // The block returns on every path, so such clicks reach neither the selection nor the zoom and
    // shift code.
    if (fSelected && ((tool == kPointerTool && (keys & shiftKey)) || clicks == 2)) {
        if (VisibleWindow(kColorTuningWindowID))
            return;
        if (clicks == 2) {
            // A double click is swallowed while tab 1 of the chroma-key window is showing.
            if (TWindow* keyTools = VisibleWindow(kChromaKeyToolWindowID))
                if (auto* tabs = ControlOf<TTabbedView>(keyTools, kToolTabsID); tabs && tabs->GetCurrentTab() == 1)
                    return;
            // Keying modes show the rendered composite, of the kind chosen in the preferences; in
            // other modes the base class handles the click.
            if (IsKeyMode(mode)) {
                DoZoomImage2(getMyNewOneUpPrefs()->showWhatWhenZooming);
                return;
            }
        }
        TPreviewImage::DoMouseCommand(where, event, hysteresis);
        return;
    }
    // With the pointer tool a shift-click on a selected node has already returned above, so shift
    // deselects only while another tool is active.
    if ((keys & shiftKey) && fSelected) {
        fSelected = false;
        HideWindow(kDragAndDropToolWindowID);
        ForceRedraw();
        return;
    }

    SetFileSpecs();

    // Remembers that this very click made the selection. Such a click stops before the tools, so
    // the first click on a node selects it and only the next one zooms or shifts.
    bool onlySelected = false;
    // The colour adjust tool leaves the selection of all nodes as it is.
    if (tool != kColorAdjustTool) {
        if (page) {
            // The list is copied, so the loop walks a fixed set of views whatever the nodes do
            // while they are being deselected.
            const std::vector<TView*> views = page->GetSubViews();
            for (TView* view : views)
                if (view != this && !IsOverlayOrTextView(view))
                    if (auto* other = dynamic_cast<TDropPreviewImage*>(view))
                        other->SetSelected(false);
        }
        if (!fSelected) {
            SetSelected(true);
            onlySelected = true;
        }
    }

    TWindow* window = GetWindow();
    if (window && window->IsShown() && page && !DoNotUseDragAndDropToolWindow()) {
        page->ShowToolWindow();
        UpdateAllWindows();
        if (TWindow* tools = OpenWindow(kDragAndDropToolWindowID))
            if (auto* panels = ControlOf<TPopup>(tools, kToolPanelPopupID)) {
                // Item 2 is for a node with a preview, item 1 for an empty one. Setting the item
                // is followed by a popup event sent by hand, so that the window handles it as a
                // choice made by the user.
                panels->SetCurrentItem(fPreviewOffscreen ? 2 : 1, false);
                tools->DoEvent(mPopupHit, panels, nullptr);
                tools->ForceRedraw();
                tools->UpdateWindow();
            }
    }
    if (onlySelected)
        return;

    if (tool == kZoomTool && fSelected) {
        if (keys & optionKey)
            ZoomOut();
        else
            ZoomIn();
    }
    // The press of a drag out is the dragger's: shifting would take the
    // gesture and leave the drag nothing to follow.
    if ((tool == kMoveTool || tool == kZoomShiftTool) && fSelected && !draggingOut) {
        // A quick click is over before the wait ends and moves nothing; only a held button starts
        // the shift.
        Delay(kShiftDragWait, nullptr);
        if (StillDown()) {
            // The dragger lives on the stack and DoIt is called directly, so tracking ends before
            // this method returns. In the modal preview it is allocated and posted to the
            // application instead.
            TFrameDragger dragger(where, this);
            dragger.DoIt();
            // Clicks and keys that queued up during the tracking are dropped, or they would be
            // acted on after the shift.
            FlushEvents(kClickAndKeyEventsMask, 0);
        }
    }
}

void TDropPreviewImage::PostImageMenu()
{
    EnableChromaKeyZoomItems();
    if (gApplication)
        gApplication->PostCommand(new TPopupCommand(this, kImageMenuPopupID));
}

// Refreshes the key's background under the node, then starts the action that suits the key
// manager's operation mode. The caller makes sure that fKeyMgr is set and that the keying window
// is visible. The point is in node coordinates and is used as pixel position in the node's
// offscreens.
void TDropPreviewImage::SampleKey(TWindow* keyWindow, const CLongPoint_AC& where, short clicks)
{
    // Operation and display mode are read before Initialize and put back after it, so the choices
    // made in the keying window survive the new start.
    const short operationMode = fKeyMgr->GetOperationMode();
    if (operationMode == 0 && fViewOffscreen) {
        // In mode 0 the clicked pixel becomes the backing colour. GetCPixel reads from the current
        // port, which is why the view offscreen is made current inside this block only.
        fBackingColorPicked = true;
        SavedPort saved;
        SetGWorld(fViewOffscreen, nullptr);
        GetCPixel(short(where.h), short(where.v), &fBackingColor);
    }
    // The mask is rebuilt only when the intersection test holds; the new overlay offscreen has to
    // be in place as background before the mask is computed.
    if (CheckForIntersection()) {
        NewPrepareOverlayOffscreen();
        fKeyMgr->SetBGGWorldPtr(fOverlayOffscreen);
        const short displayMode = fKeyMgr->GetDisplayMode();
        fKeyMgr->Initialize();
        fKeyMgr->SetOperationMode(operationMode);
        fKeyMgr->SetDisplayMode(displayMode);
        // A node without an image or file passes an empty file spec.
        const FSSpec file = fImage && fImage->GetFile() ? FSSpec(fImage->GetFile()->GetFileSpec()) : FSSpec {};
        fKeyMgr->SetDoExclusionMask(file, fPreviewOffscreen, fCKSrcRect, fCKDstRect, fAngle, true, 1.0f);
    }
    // The second press of a double click still refreshes colour and mask, but starts no further
    // command.
    if (clicks > 1 || !gApplication)
        return;
    TView* tools = keyWindow->FindSubView(kKeyToolViewID);
    switch (operationMode) {
    case 0:
        gApplication->PostCommand(new TReshapeCommand(cReshapeCommand, fKeyMgr, tools, where, this));
        break;
    case 1:
    case 2:
        gApplication->PostCommand(new TReshapeTracker(cReshapeRectCommand, fKeyMgr, tools, where, this, 1.0f));
        break;
    case 3:
        if (auto* keyView = dynamic_cast<TChromaKeyView*>(tools)) {
            pixeli pixel {};
            // The pixel comes from the composite, the picture with the key already applied, and is
            // handed on only when the call returns 0.
            if (fKeyMgr->GetPixelValueFromGWorld(fCompositeOffscreen, short(where.h), short(where.v), &pixel) == 0)
                keyView->GotoFineTuneMode(&pixel, where);
        }
        break;
    default:
        break;
    }
}

// Called with the node dropped on as target. Without option the image moves and the source is
// emptied; with option it is copied and the source keeps it. The key is read at the drop, so it
// may be pressed or let go during the drag. A drop on the source itself changes nothing.
void TDropPreviewImage::HandleDragImage(TView* target, const CLongPoint_AC&, TDataPackage* package)
{
    auto* node = dynamic_cast<TDropPreviewImage*>(target);
    auto* images = dynamic_cast<TPIPackage*>(package);
    if (!node || !images)
        return;
    auto* source = dynamic_cast<TDropPreviewImage*>(images->fSourceView);
    if (source == node)
        return;
    // A package whose source is not a node has nothing to empty or deselect; the target still
    // takes its image.
    if (source) {
        if (!(GetCurrentKeyModifiers() & optionKey)) {
            source->ResetView();
        } else {
            source->SetSelected(false);
            HideWindow(kDragAndDropToolWindowID);
            source->ForceRedraw();
            source->Update();
        }
    }
    if (TImageFileList* list = ImageList())
        list->Changed(kThumbnailDropped, nullptr);
    // The image is taken from the package and not from the source node, which may have been
    // emptied just above.
    if (images->fImage)
        node->PreviewImage(images->fImage, true);
}

// ---- Keys and menus -------------------------------------------------------------------------------------

bool TDropPreviewImage::AskAndEmpty()
{
    // True is returned only when the node has really been emptied. It is false without a question
    // when the node is unselected or empty or the chroma-key window is showing, and false when the
    // user declines.
    if (VisibleWindow(kChromaKeyToolWindowID) || !fSelected || !fImage || !fPreviewOffscreen)
        return false;
    if (myMacAppAlert(kEmptyNodeAlert, nullptr, 2) != 1)
        return false;
    ResetView();
    return true;
}

void TDropPreviewImage::DoKeyEvent(TToolboxEvent* event)
{
    // Command keys go their own way (DoCommandKeyEvent).
    if (!event || event->IsCommandKeyPressed()) {
        TPreviewImage::DoKeyEvent(event);
        return;
    }
    const unsigned char c = event->GetCharacter();
    if (c == kBackspaceChar) {
        // Backspace also puts the all-tools window away once the node is empty; the Clear key
        // below leaves it open.
        if (AskAndEmpty())
            HideWindow(kAllToolsWindowID);
        return;
    }
    // Escape and Clear both send character 27, so the key code is needed to keep Escape from
    // emptying the node.
    if (c == kClearChar && event->GetKeyCode() == kClearKeyCode) {
        AskAndEmpty();
        return;
    }
    if (IsShiftOrZoomKey(c) && fSelected) {
        // DoShiftZoom expects a Pascal string: a length byte of 1, then the character.
        const unsigned char key[2] = { 1, c };
        DoShiftZoom(key);
        return;
    }
    if (c == kEnterChar) {
        GoToZoomChromaKeyMode();
        return;
    }
    TPreviewImage::DoKeyEvent(event);
}

void TDropPreviewImage::DoKeyUp(TToolboxEvent* event)
{
    // Releasing an arrow, plus or minus key ends the gesture: SetDragging(false) stores the key
    // settings and redraws the page once, rather than at each repeat of the key.
    if (event && IsShiftOrZoomKey(event->GetCharacter()))
        SetDragging(false);
    TPreviewImage::DoKeyUp(event);
}

void TDropPreviewImage::DoCommandKeyEvent(TToolboxEvent* event)
{
    // Character and key code must both match before the image goes to the trash; other command
    // keys pass to the base class.
    if (!event || event->GetCharacter() != kBackspaceChar || event->GetKeyCode() != kDeleteKeyCode) {
        TPreviewImage::DoCommandKeyEvent(event);
        return;
    }
    if (!fImage)
        return;
    if (TVORLFileHandler* handler = getCurrentInputHandler()) {
        const short position = short(handler->GetFileList()->IndexOfImage(fImage));
        // Positions in the list count from 1, so 0 means that the image is not in it and nothing
        // is moved.
        if (position > 0)
            handler->MoveImageToTrash(position, false);
    }
    SetSelected(true);
}

void TDropPreviewImage::DoSetupMenus()
{
    TPreviewImage::DoSetupMenus();
    for (CommandNumber command = kFirstNodeCommand; command <= kLastNodeCommand; ++command)
        EnableCommand(command, fSelected);
}

void TDropPreviewImage::DoMenuCommand(CommandNumber command)
{
    switch (command) {
    case kRotate90Command:
    case kRotate180Command:
    case kRotate270Command: Rotate(command); break;
    default: TPreviewImage::DoMenuCommand(command); break;
    }
}

long TDropPreviewImage::WillingToResignTarget()
{
    // The modal preview leaves at once: selection and tool windows stay as they are and the base
    // class is not asked.
    if (InModalPreview())
        return 99;
    SetSelected(false);
    for (IDType id : { kDragAndDropToolWindowID, kChromaKeyToolWindowID, kAllToolsWindowID })
        HideWindow(id);
    return TPreviewImage::WillingToResignTarget();
}

// ---- Selection and gestures ----------------------------------------------------------------------------

void TDropPreviewImage::SetSelected(bool select)
{
    // Repeated calls cost nothing, which lets the click code deselect every other node freely.
    // Code that needs the full run on a selected node clears fSelected beforehand.
    if (select == fSelected)
        return;
    // The last command is committed while the node still has its old state, before fSelected
    // changes.
    if (gApplication)
        gApplication->CommitLastCommand();
    fSelected = select;
    if (TDropView* page = Page()) {
        page->MyInvalidate(GetFrame());
        page->Update();
    }

    // These sliders are filled before the test below, so an open shift and zoom window follows the
    // selection even when the drag-and-drop tool window is not in use.
    if (select)
        if (TWindow* shiftZoom = OpenWindow(kShiftZoomWindowID)) {
            SetRange(shiftZoom, kHorizontalShiftID, fOffset.h);
            SetRange(shiftZoom, kVerticalShiftID, fOffset.v);
            SetRange(shiftZoom, kZoomValueID, fZoomSteps);
        }
    if (DoNotUseDragAndDropToolWindow())
        return;

    if (TWindow* window = OpenWindow(kDragAndDropToolWindowID)) {
        auto* tools = dynamic_cast<TDragAndDropToolWindow*>(window);
        if (select) {
            window->Select();
            if (tools)
                tools->UpdateInfo();
            if (auto* resize = ControlOf<TPopup>(window, kResizePopupID))
                resize->SetCurrentItem(fResizeMode, true);
            if (auto* panels = ControlOf<TPopup>(window, kToolPanelPopupID)) {
                // A node with a preview moves the window off panel 1 to panel 2, and an empty node
                // forces panel 1. In other cases the panel last chosen stays.
                if (tools && tools->GetLastPanel() == 1 && fPreviewOffscreen) {
                    panels->SetEnable(true);
                    panels->SetCurrentItem(2, true);
                    window->DoEvent(mPopupHit, panels, nullptr);
                } else if (!fPreviewOffscreen) {
                    panels->SetCurrentItem(1, true);
                    window->DoEvent(mPopupHit, panels, nullptr);
                }
            }
            SetRange(window, kZoomSliderID, fZoomSteps);
            // The colour panel shown follows the node; the keying tools are
            // for keyed nodes only.
            if (TPopup* panels = ControlOf<TPopup>(window, kToolPanelPopupID)) {
                if (panels->GetCurrentItem() == 5)
                    if (auto* colors = dynamic_cast<TCIFilterColorAdjustView*>(window->FindSubView(kColorPanelID)))
                        colors->SetOwnerView(this);
                panels->SetItemEnabled(7, fComposite);
                if (fComposite)
                    if (auto* keyTools = dynamic_cast<TChromaKeyTools*>(window->FindSubView(kKeyToolsID)))
                        keyTools->SetWorkingEnvironMent(fKeyMgr, fViewOffscreen, fOverlayOffscreen,
                                                        fCompositeOffscreen, this);
            }
        } else if (fKeyMgr && fKeyMgr->GetDisplayMode() == 1) {
            // A node that loses the selection while its key manager is in display mode 1 goes back
            // to mode 0 and is drawn again at once.
            fKeyMgr->SetDisplayMode(0);
            fKeyMgr->DisplayImage();
            ForceRedraw();
            Update();
        }
    }

    if (IsSchoolPhotographyMode() && fImage && fPreviewOffscreen)
        if (TWindow* school = OpenWindow(kSchoolWindowID))
            if (auto* order = dynamic_cast<TSchoolPhotographyView*>(school->FindSubView(kSchoolOrderViewID))) {
                if (select)
                    order->BeginPreview(fImage);
                else
                    order->EndPreview(fImage);
                // The preference governs only whether the window is shown or hidden; the order
                // view has been told about the preview in either case.
                if (!getMyInputPrefs()->doNotOpenUpCustomerOrderWindow)
                    school->Show(select, true);
            }
}

// Keying modes have windows of their own. In mode 3 only a visible shift and zoom window rules the
// tool window out. Elsewhere that window does so too, as does kiosk mode on a page with exactly
// one image; with two images kiosk mode makes no difference.
bool TDropPreviewImage::DoNotUseDragAndDropToolWindow() const
{
    const short mode = PreviewMode();
    if (IsKeyMode(mode))
        return true;
    const bool shiftZoomShown = VisibleWindow(kShiftZoomWindowID) != nullptr;
    if (mode == 3)
        return shiftZoomShown;
    const TDropView* page = Page();
    const bool oneImage = page && page->GetNumberOfCertainObject(MakeOSType("imag")) == 1;
    return (oneImage && getMyPreviewPrefs()->enableKioskMode) || shiftZoomShown;
}

// Starting builds the overlay offscreen only if there is none yet. Ending stores the key settings
// and redraws the whole page, not just this node. The key-up handler calls the ending half without
// a start before it.
void TDropPreviewImage::SetDragging(bool dragging)
{
    fDragging = dragging;
    if (dragging) {
        if (!fOverlayOffscreen)
            PrepareOverlayOffscreen(true);
        return;
    }
    StoreKeyRecordAndBroadcast();
    Focus();
    Prepare4Drawing(true);
    if (TDropView* page = Page()) {
        page->ForceRedraw();
        page->Update();
    }
    Update();
}

void TDropPreviewImage::StoreKeyRecordAndBroadcast()
{
    if (!IsKeyMode(PreviewMode()))
        return;
    // Saving comes before the broadcast, so listeners that read the image's settings find the new
    // ones.
    SaveCKPropertiesToFile();
    // The node goes out as a TPreviewImage pointer, and that is the type a listener has to read
    // back.
    if (TImageFileList* list = ImageList())
        list->Changed(kNodeKeyRecordStored, static_cast<TPreviewImage*>(this));
}

// ---- Zoom --------------------------------------------------------------------------------------------------

short TDropPreviewImage::MaxZoomSteps() const
{
    // SHRT_MAX means no limit.
    if (!fPreviewOffscreen)
        return SHRT_MAX;
    const CRect_AC source = myGetPortRect(fPreviewOffscreen);
    // In resize mode 1 only part of the preview is shown, so the limit is measured on that part
    // and not on the whole picture.
    const CRect_AC area = fResizeMode == 1 ? fResizeSrcRect : source;
    // Before the placement is known there is nothing to hold the steps to.
    if (area.IsEmpty())
        return SHRT_MAX;
    if (area.Width() <= 1 || area.Height() <= 1)
        return 0;
    // The inset grows with the steps: the largest count whose inset still
    // leaves a pixel each way.
    short steps = short(std::min(SHRT_MAX / 3, std::max(area.Width(), area.Height()) / 6 + 1));
    // A step counts as 3 pixels of inset on each side, 6 across, so the search starts just above
    // longer side / 6 and walks down. An area 600 wide starts at 101 steps. The cap of SHRT_MAX /
    // 3, 10922, keeps steps * 3 at 32766 or less, within a short.
    for (; steps > 0; --steps) {
        const CPoint_AC inset = InsetSrcBound_Compute(area, source, short(steps * 3));
        if (area.Width() - 2 * inset.h >= 1 && area.Height() - 2 * inset.v >= 1)
            break;
    }
    return steps;
}

void TDropPreviewImage::SetZoomSteps(long steps)
{
    // Only the upper end is held. With a limit of 99 a request for 120 gives 99, while -5 stays
    // -5, since negative counts zoom out.
    fZoomSteps = short(std::min<long>(short(steps), MaxZoomSteps()));
    Prepare4Drawing(true);
}

void TDropPreviewImage::ZoomIn() { SetZoomSteps(long(fZoomSteps) + 1); }
void TDropPreviewImage::ZoomOut() { SetZoomSteps(long(fZoomSteps) - 1); }

void TDropPreviewImage::Zoom(bool in)
{
    if (in)
        ZoomIn();
    else
        ZoomOut();
}

void TDropPreviewImage::ZoomFaster(bool in, short steps)
{
    SetZoomSteps(in ? long(fZoomSteps) + steps : long(fZoomSteps) - steps);
}

void TDropPreviewImage::ZoomWithValue(long steps) { SetZoomSteps(steps); }

void TDropPreviewImage::SetZoomValue(short pixels)
{
    // Turns pixels into steps of three. The division drops the remainder toward zero: 10 gives 3
    // steps and -10 gives -3.
    SetZoomSteps(pixels / 3);
    ForceRedraw();
}

void TDropPreviewImage::ResetZoom()
{
    SetZoomSteps(0);
    ForceRedraw();
}

void TDropPreviewImage::DoZoomImage(bool highResolution)
{
    // Only image size 2 opens the full-screen preview; other sizes use the base class.
    if (fImageSize != 2) {
        TPreviewImage::DoZoomImage(highResolution);
        return;
    }
    if (fImage)
        fImage->ShowFullScreenPreview(short(ImageList() ? ImageList()->IndexOfImage(fImage) : 0), highResolution);
}

void TDropPreviewImage::DoZoomImage2(short kind)
{
    // Kind 0 is the plain zoom of this image; other kinds render the keyed page and show it in the
    // print preview.
    if (kind != 0) {
        // Every node's key settings go to its image first: the page is
        // rendered from them.
        if (TDropView* page = Page()) {
            const std::vector<TView*> views = page->GetSubViews();
            for (TView* view : views)
                if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && view->GetIdentifier() == kDropNodeViewID)
                    node->SaveCKPropertiesToFile();
        }
        if (GWorldPtr keyed = CreateCKOffscreen(kind))
            DoPrintPreviewWithSlideWindow(keyed, nullptr, 1, 1, fImage, nullptr);
    } else {
        TPreviewImage::DoZoomImage(getMyPreviewPrefs()->higResolutionZoom != 0);
    }
    // In mode 6 the node is selected afresh and made the target when the preview call returns. The
    // flag is cleared first because SetSelected ignores an unchanged state.
    if (PreviewMode() == 6) {
        fSelected = false;
        SetSelected(true);
        BecomeTarget();
        StartEdit();
    }
}

// ---- Shift ----------------------------------------------------------------------------------------------------

void TDropPreviewImage::OffsetRect(CPoint_AC delta)
{
    const CRect_AC extent = GetExtent().ToRect();
    // Scales a mouse movement from node pixels to source pixels. The ratio is clamped to 0.5 to 2
    // and then rounded, with halves going up, so the factor is always 1 or 2: 900 over 300 gives
    // 2, 200 over 400 gives 1. A node side of 0 counts as 1.
    auto ratio = [](int source, int node) {
        const float r = node != 0 ? float(source) / float(node) : 1.0f;
        return std::lround(std::clamp(r, 0.5f, 2.0f));
    };
    // With a factor of 2 a movement of 7 pixels shifts the image by 14. Each axis has its own
    // factor.
    delta.h = short(delta.h * ratio(fResizeSrcRect.Width(), extent.Width()));
    delta.v = short(delta.v * ratio(fResizeSrcRect.Height(), extent.Height()));
    fOffset.h = short(fOffset.h + delta.h);
    fOffset.v = short(fOffset.v + delta.v);
    Prepare4Drawing(true);
    UpdateToolWindowSettings();
}

void TDropPreviewImage::Offset(CPoint_AC delta)
{
    // The movement is added as it stands, without the scaling of OffsetRect, and the tool windows
    // are not updated.
    fOffset.h = short(fOffset.h + delta.h);
    fOffset.v = short(fOffset.v + delta.v);
    Prepare4Drawing(true);
}

void TDropPreviewImage::SetOffset(CPoint_AC offset)
{
    fOffset = offset;
    Prepare4Drawing(true);
    // While the mouse button is held the drawing is prepared but no redraw is forced.
    if (!Button())
        ForceRedraw();
}

void TDropPreviewImage::GetOffset(CPoint_AC& out) const
{
    out = fOffset;
    // A mirrored image reports its horizontal shift with the sign turned: a stored 12 comes out as
    // -12. The stored value is unchanged, so feeding the result back to SetOffset would flip the
    // shift.
    if (fMirror)
        out.h = short(-out.h);
}

void TDropPreviewImage::ResetShift()
{
    fOffset = CPoint_AC(0, 0);
    Prepare4Drawing(true);
    ForceRedraw();
}

void TDropPreviewImage::DoShiftZoom(const unsigned char* key)
{
    // A null or empty string gives 0, which matches no case; the settings are saved all the same.
    // An arrow moves the image by 3 pixels, plus and minus zoom by one step.
    switch (key && key[0] > 0 ? key[1] : 0) {
    case kLeftArrowCharCode: Offset(CPoint_AC(-3, 0)); break;
    case kRightArrowCharCode: Offset(CPoint_AC(3, 0)); break;
    case kUpArrowCharCode: Offset(CPoint_AC(0, -3)); break;
    case kDownArrowCharCode: Offset(CPoint_AC(0, 3)); break;
    case '+': ZoomIn(); break;
    case '-': ZoomOut(); break;
    default: break;
    }
    SaveCKPropertiesToFile();
}

// ---- Rotation and whole-node commands ---------------------------------------------------------------------

void TDropPreviewImage::Rotate(long command)
{
    // The base class turns the image first. Image settings and colours are then applied to the
    // preview, and the resize rectangles are computed before Prepare4Drawing needs them.
    TPreviewImage::Rotate(command);
    if (!fPreviewOffscreen)
        return;
    ApplyImageSettings(fPreviewOffscreen);
    // Settings equal to a default-constructed record change no colour, so the pass is skipped. It
    // works in place, with the same offscreen as source and destination.
    if (fColorSettings != myImageColorAdjustInfo {})
        ApplyColorSettingsToOffscreen(fPreviewOffscreen, fColorSettings, fPreviewOffscreen);
    CalculateResizeRects();
    Prepare4Drawing(true);
    ForceRedraw();
}

void TDropPreviewImage::Reset()
{
    // Both fields are set directly rather than through ResetZoom and ResetShift, so the drawing is
    // prepared once and the stored record has both values at zero.
    fZoomSteps = 0;
    fOffset = CPoint_AC(0, 0);
    StoreKeyRecordAndBroadcast();
    Prepare4Drawing(true);
    InvalidateOnPage();
}

void TDropPreviewImage::SetSettingsAsDefault()
{
    // Any answer other than the confirming item leaves the preferences untouched.
    if (myMacAppAlert(kDefaultsAlert, nullptr, 1) != kDefaultsConfirmItem)
        return;
    tNewOneUpPrefStruct* prefs = getMyNewOneUpPrefs();
    // The shared preferences record is changed in place; the write below then takes the new values
    // along.
    prefs->defaultOffset = fOffset;
    prefs->defaultZoom = fZoomSteps;
    prefs->defaultColorSettings = fColorSettings;
    myWriteChromaKeyPrefs(true);
    if (PreviewMode() == 6)
        SetNewColorDefaults(false);
}

// Hidden windows are filled too, because OpenWindow does not ask whether a window is shown; they
// are up to date when they next appear. Windows that do not exist are skipped.
void TDropPreviewImage::UpdateToolWindowSettings()
{
    if (TWindow* shiftZoom = OpenWindow(kShiftZoomWindowID)) {
        SetRange(shiftZoom, kHorizontalShiftID, fOffset.h);
        SetRange(shiftZoom, kVerticalShiftID, fOffset.v);
    }
    if (TWindow* keyTools = OpenWindow(kChromaKeyToolWindowID)) {
        SetRange(keyTools, kHorizontalShiftID, fOffset.h);
        SetRange(keyTools, kVerticalShiftID, fOffset.v);
        SetRange(keyTools, kZoomValueID, fZoomSteps);
        ShowShiftAndZoomAsNumbers(keyTools, fOffset, fZoomSteps);
    }
    if (TWindow* allTools = OpenWindow(kAllToolsWindowID))
        ShowShiftAndZoomAsNumbers(allTools, fOffset, fZoomSteps);
}

void TDropPreviewImage::GetNodeAndImageInfo(CStr255_AC& nodeName, CStr255_AC& fileName, CPoint_AC& size,
                                            CStr255_AC& folderName)
{
    // The base class fills all four values; only the node name is then replaced by this node's own
    // file name.
    TPreviewImage::GetNodeAndImageInfo(nodeName, fileName, size, folderName);
    nodeName = CStr255_AC(fNodeFileName);
}
