/*
 * Runs the window in which a chroma key is edited, from scaling the pictures to handing the key
 * back. TestChromaKey2 copies the node's key, scales foreground and background to one common size,
 * gives them to the 'tool' view, and then ties the window to its node with SetVariables. The OK
 * and Cancel buttons differ only in the flag fAccepted; the window's destructor reads that flag
 * and writes the key to the node. The remaining functions open the test window, load an image by
 * dialog and hide floating windows for other editors.
 */
#include "chromakey/ChromaKeyWindows.h"

#include "chromakey/ChromaKeySettings.h"
#include "chromakey/ChromaKeyView.h"
#include "chromakey/ShellKeyMgr.h"

#include "foundation/CloseWindowCommand.h"
#include "foundation/CropGeometry.h"
#include "foundation/FileDialogs.h"
#include "foundation/HiddenFloatingWindows.h"
#include "foundation/OffscreenCopying.h"
#include "imaging/Offscreen.h"
#include "imaging/QuickTimeReading.h"

#include "base/MacException_AC.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

namespace {

constexpr IDType kToolView = MakeOSType("tool");

// Windows that stay on the screen while a modal editor is up: the external
// video monitors and the slide shows.
bool StaysShown(TWindow* window)
{
    const IDType id = window->GetIdentifier();
    return id == MakeOSType("vdeo") || id == MakeOSType("slwd") || id == MakeOSType("show");
}

void CloseWindowWithIdentifier(IDType id)
{
    // Finding no such window is normal here and does nothing.
    if (TWindow* window = FindWindowWithIdentifier(id))
        window->Close();
}

CRect_AC PortRect(GWorldPtr world)
{
    // A QuickDraw Rect is declared top, left, bottom, right, while CRect_AC is built here from
    // left, top, right, bottom, so the fields are passed by name and not in their stored order.
    Rect bounds {};
    GetPortBounds(world, &bounds);
    return CRect_AC(bounds.left, bounds.top, bounds.right, bounds.bottom);
}

} // namespace

// ---- The window ---------------------------------------------------------------------

TChromaKeyWindow::TChromaKeyWindow()
    : fHiddenFloaters(std::make_unique<THiddenFloatingWindows>())
{
    fHiddenFloaters->HideFloatingWindows(this);
}

// The node pointers are copied as plain pointers, so a copy edits for the same node and owns
// neither its manager nor its view.
TChromaKeyWindow::TChromaKeyWindow(const TChromaKeyWindow& other)
    : TWindow(other)
    , fAccepted(other.fAccepted)
    , fNodeManager(other.fNodeManager)
    , fNodeView(other.fNodeView)
    , fHiddenFloaters(std::make_unique<THiddenFloatingWindows>())
{
}

// The key is handed back here and not in DoEvent, so a close that never set fAccepted leaves the
// node's key alone. TWindow's own destructor runs after this body, which is why the 'tool' view
// can still be looked up.
TChromaKeyWindow::~TChromaKeyWindow()
{
    fHiddenFloaters->ShowAgain();
    fHiddenFloaters.reset();

    auto* tool = dynamic_cast<TChromaKeyView*>(FindSubView(kToolView));
    if (fAccepted && fNodeManager && tool && tool->GetKeyManager()) {
        // A copy: the tool view's manager goes with this window.
        const fixcoef edited = *tool->GetKeyManager()->GetParameters();
        fNodeManager->SetParameters(edited);
        // The new parameters come first, then the reshaped flag, then the drawing; the colour
        // tuning window keeps the same order when it changes a key.
        fNodeManager->SetReshaped(1);
        fNodeManager->DisplayImage();
        if (fNodeView) {
            fNodeView->ForceRedraw();
            fNodeView->Update();
        }
        setDefaultChromaKeySettings(&edited, false);
    }

    // A colour tuning window writes to the manager it tunes and refreshes its key view while it is
    // being destroyed, so it has to close before this window's views go.
    CloseWindowWithIdentifier(MakeOSType("cotu"));
    CloseWindowWithIdentifier(MakeOSType("ckto"));
}

void TChromaKeyWindow::SetVariables(TShellKeyMgr2* nodeManager, TView* nodeView)
{
    fNodeManager = nodeManager;
    fNodeView = nodeView;
}

// An event whose source is not a view gets kNoIdentifier and so matches neither button. TWindow
// sees the event in every case, also after a close has been posted.
void TChromaKeyWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const auto* view = dynamic_cast<const TView*>(source);
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
    if (id == MakeOSType("oka1") || id == MakeOSType("canc")) {
        if (id == MakeOSType("oka1"))
            fAccepted = true;
        // The close is posted as a command and not done on the spot, because this window is still
        // in the middle of handling the event.
        if (gApplication)
            gApplication->PostCommand(new TCloseWindowCommand(this, kCloseChromaKeyWindowCommand));
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void TDefocusSettingsDialog::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // A button hit ends here and is not passed on to TWindow; a hit whose source is not a TButton
    // still is.
    if (eventNumber == mButtonHit)
        if (auto* button = dynamic_cast<TButton*>(source)) {
            Dismiss(button->GetIdentifier());
            return;
        }
    TWindow::DoEvent(eventNumber, source, event);
}

// ---- Entry points ---------------------------------------------------------------------

void TestChromaKey()
{
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kChromaKeyTestWindowView, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The chroma-key test window cannot be made (%d)", int(e.GetError()));
        return;
    }
    // SetVariables is not called for this window, so a TChromaKeyWindow made here keeps a null
    // node manager and its destructor hands no key to a node.
    window->Open();
}

GWorldPtr NewScaledGWorld(GWorldPtr source, const Rect& part, short width, short height)
{
    if (source == nullptr || width <= 0 || height <= 0)
        return nullptr;
    // Rect takes top, left, bottom, right, so height stands before width: 800 wide and 450 high
    // gives { 0, 0, 450, 800 }.
    Rect bounds { 0, 0, height, width };
    GWorldPtr made = myNewGWorld(&bounds, 32);
    if (made == nullptr)
        return nullptr;
    // A failed copy frees the new world, so the caller never receives one with undefined pixels.
    if (!myCopyBits(source, made, &part, &bounds, srcCopy, nullptr))
        return myDisposeGWorld(made, false);
    return made;
}

// Each way out disposes of fullForeground exactly once, either in the early exit or right after
// scaling, so the caller must not touch it again. The background is only read.
void TestChromaKey2(GWorldPtr fullForeground, GWorldPtr background, TShellKeyMgr2* nodeManager, TView* node,
                    short operationMode)
{
    // Copied by value before the window exists, so nothing done in the window reaches the node's
    // key until the destructor writes it back.
    fixcoef nodeKey {};
    if (nodeManager)
        nodeKey = *nodeManager->GetParameters();

    TChromaKeyWindow* window = nullptr;
    try {
        window = dynamic_cast<TChromaKeyWindow*>(NewTemplateWindow(kChromaKeyZoomWindowView, nullptr));
    } catch (const CMacException_AC& e) {
        NSLog("The chroma-key editing window cannot be made (%d)", int(e.GetError()));
    }
    // A template that yields some other window class makes the cast give null, and the function
    // then ends as it does when no window could be made.
    auto* tool = window ? dynamic_cast<TChromaKeyView*>(window->FindSubView(kToolView)) : nullptr;
    if (tool == nullptr || fullForeground == nullptr || background == nullptr) {
        if (window)
            window->Close();
        myDisposeGWorld(fullForeground, false);
        return;
    }

    // The frame is set before 'comp' is measured, because the size of the work images is taken
    // from that view's extent.
    window->SetFrame(window->GetScreenRect(), true);

    // The work images: the background's proportions, as large as fits
    // into 'comp'.
    TView* comp = tool->FindSubView(MakeOSType("comp"));
    const CLongRect_AC extent = comp ? comp->GetExtent() : tool->GetExtent();
    // Only the size of the extent matters, so the container is moved to the origin; CRect_AC takes
    // short coordinates, hence the casts.
    const CRect_AC container(0, 0, short(extent.right - extent.left), short(extent.bottom - extent.top));
    const CRect_AC backgroundRect = PortRect(background);
    const CRect_AC work = CalculateMaximumRect(container, backgroundRect, true);
    const short width = short(work.right - work.left);
    const short height = short(work.bottom - work.top);
    // The scroller keeps its top left corner and shrinks or grows to the work images' size.
    if (TView* scroller = tool->FindSubView(MakeOSType("scrl"))) {
        const CLongRect_AC frame = scroller->GetFrame();
        scroller->SetFrame(CLongRect_AC(frame.left, frame.top, frame.left + width, frame.top + height), true);
    }

    // The foreground's centre with the work images' proportions.
    const CRect_AC fullRect = PortRect(fullForeground);
    const CRect_AC crop = CropAndResize(fullRect, CRect_AC(0, 0, width, height), 1);
    GWorldPtr workForeground = NewScaledGWorld(fullForeground, crop, width, height);
    // Both work images get the same width and height, so one point names the matching pixel in
    // each; the colour tuning preview samples both at a single point.
    GWorldPtr workBackground = NewScaledGWorld(background, backgroundRect, width, height);
    myDisposeGWorld(fullForeground, false);
    // One of the two may have been made although the other failed, so both are disposed of.
    if (workForeground == nullptr || workBackground == nullptr) {
        myDisposeGWorld(workForeground, false);
        myDisposeGWorld(workBackground, false);
        window->Close();
        return;
    }

    if (TShellKeyMgr2* manager = tool->GetKeyManager())
        manager->SetParameters(nodeKey);
    tool->SetFGImagePtr(workForeground, false);
    tool->SetBGImagePtr(workBackground, false);
    tool->SetModes(operationMode);
    tool->Refresh(false);
    tool->ShowOwnImages();

    // The node is attached only after the last early exit, so a window closed on failure has no
    // node to write to.
    window->SetVariables(nodeManager, node);
    window->Open();
}

short PromptAndLoadImage(GWorldPtr& image, FSSpec& imageFile)
{
    FSSpec chosen {};
    NavReplyRecord reply;
    const OSErr status = MyChooseImageFileDrubb(&chosen, &reply);
    if (status != noErr)
        return status;
    // A dialog that ended well but chose nothing also answers 0, so 0 alone does not tell the
    // caller that the image was replaced.
    if (!reply.validRecord || reply.selection.empty())
        return 0;
    // Only the first file of a multiple selection is used.
    chosen = reply.selection.front();
    // Read first: an unreadable file leaves the caller's image in place.
    GWorldPtr read = ReadFileNew(&chosen);
    if (read == nullptr)
        return 0;
    myDisposeGWorld(image, false);
    image = read;
    imageFile = chosen;
    return 0;
}

std::unique_ptr<THiddenFloatingWindows> getAndHideAllFloatWindows()
{
    auto hidden = std::make_unique<THiddenFloatingWindows>();
    // StaysShown exempts some windows here; the chroma-key window's constructor hides floating
    // windows without such a filter.
    hidden->HideFloatingWindows(nullptr, StaysShown);
    return hidden;
}

void RegisterChromaKeyWindowClasses()
{
    // The registered names are plain strings, so renaming a class in C++ does not change the name
    // it is registered under.
    RegisterViewClass<TChromaKeyWindow>("TChromaKeyWindow");
    RegisterViewClass<TDefocusSettingsDialog>("TDefocusSettingsDialog");
}
