/*
 * Turns button events of a floating panel into changes of one preview view. OpenShiftAndZoomWindow
 * stores the view in fPreviewView and puts it into editing; DoEvent then shifts, zooms, resets or
 * saves it, and asks it to update the panel after a change. The pointer is borrowed, so it is
 * cleared on hiding and by ForgetView, and the handlers check it before using the view. Hiding
 * through Show undoes what opening did to the view and to the mode popup.
 */
#include "dropview/TShiftAndZoomWindow.h"

#include "dropview/TDropPreviewImage.h"

#include "foundation/CloseWindowCommand.h"
#include "foundation/HoldButtons.h"
#include "prefs/AppMode.h"
#include "prefs/PreviewPrefs.h"
#include "preview/TPreviewImage.h"

#include "base/MacException_AC.h"
#include "framework/Application.h"
#include "framework/TitleStrip.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

namespace {

constexpr IDType kPanelID = MakeOSType("zmsh");
constexpr IDType kThumbnailWindowID = MakeOSType("tnwd");
constexpr IDType kDragAndDropToolWindowID = MakeOSType("ddtw");
constexpr IDType kModePopupID = MakeOSType("pmod");
// A hold button's repeat (also its first, when held) and its click.
constexpr EventNumber kButtonRepeat = mHoldRepeat;
constexpr EventNumber kButtonClick = mHoldClick;
// A slider of the panel moved.
constexpr EventNumber kSliderMoved = 26;
// A press moves the picture by this many screen pixels.
constexpr short kStep = 3;

// The drag-and-drop tool window exists and is hidden.
bool ToolWindowHidden()
{
    // A tool window that does not exist gives false, just like one that is shown.
    TWindow* tools = FindWindowWithIdentifier(kDragAndDropToolWindowID);
    return tools && !tools->IsShown();
}

// Only drop nodes are deselected here; for any other preview view, or null, the cast fails and
// nothing happens.
void Deselect(TPreviewImage* view)
{
    if (auto* node = dynamic_cast<TDropPreviewImage*>(view))
        node->SetSelected(false);
}

} // namespace

void TShiftAndZoomWindow::DoPostCreate(TDocument* itsDocument)
{
    TFloatWindow::DoPostCreate(itsDocument);
    fPreviewView = nullptr;
    TWindow* strip = FindWindowWithIdentifier(kThumbnailWindowID);
    // Without the strip the window and its panel keep the places they were created with.
    if (!strip)
        return;
    SetFrame(strip->GetFrame(), false);
    if (TView* panel = FindSubView(kPanelID)) {
        const CLongRect_AC window = GetExtent();
        const CLongRect_AC frame = panel->GetFrame();
        // Half of the spare room is added on each axis: a panel 300 wide in a window 400 wide
        // moves 50 to the right. The window's frame must be set before this, since its extent is
        // measured here.
        panel->Locate(frame.left + (window.Width() - frame.Width()) / 2,
                      frame.top + (window.Height() - frame.Height()) / 2, true);
    }
}

// Handles an event in three steps: the start or end of a held gesture, the button's own action,
// then the update of the panel. Identifiers with a case of their own do not reach the base class;
// all others do.
void TShiftAndZoomWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TPreviewImage* view = fPreviewView;
    // The gesture follows the hold events alone, whichever control sent them, so it brackets all
    // the repeats of a held button.
    if (view && eventNumber == mHoldBegins)
        view->SetDragging(true);
    if (view && eventNumber == mHoldReleased)
        view->SetDragging(false);

    auto* control = dynamic_cast<TView*>(source);
    const IDType id = control ? control->GetIdentifier() : kNoIdentifier;
    // The arrows and zoom buttons act on a click and on each repeat of a
    // held button, never on its press or release (those end the gesture).
    const bool step = eventNumber == kButtonRepeat || eventNumber == kButtonClick;
    switch (id) {
    case MakeOSType("apsz"):
    case MakeOSType("apac"):
    case MakeOSType("apmc"):
        if (eventNumber == mButtonHit)
            ApplyEditedSettingsToImages(view, id);
        break;
    case MakeOSType("defa"):
        if (view && eventNumber == mButtonHit)
            view->SetSettingsAsDefault();
        break;
    case MakeOSType("rshz"):
        if (view && eventNumber == mButtonHit)
            view->Reset();
        break;
    case MakeOSType("done"):
        if (eventNumber != mButtonHit)
            break;
        if (view) {
            // The settings are saved before the close is posted, because hiding the window lets go
            // of the view.
            view->SaveAllSettingsToImage();
            if (getAppMode() == 5 && ToolWindowHidden())
                Deselect(view);
        }
        // Closing is posted as a command instead of being done here, while this window is still
        // handling its event. It is posted even when there is no view.
        if (gApplication)
            gApplication->PostCommand(new TCloseWindowCommand(this));
        break;
    case MakeOSType("left"):
        // Each step shifts by 3 pixels, negative for left and up, so a click followed by four
        // repeats moves the picture 15 pixels.
        if (view && step)
            view->OffsetRect(CPoint_AC(short(-kStep), 0));
        break;
    case MakeOSType("righ"):
        if (view && step)
            view->OffsetRect(CPoint_AC(kStep, 0));
        break;
    case MakeOSType("up  "):
        if (view && step)
            view->OffsetRect(CPoint_AC(0, short(-kStep)));
        break;
    case MakeOSType("down"):
        if (view && step)
            view->OffsetRect(CPoint_AC(0, kStep));
        break;
    // The flag gives the direction: true for this button, false for the next one.
    case MakeOSType("zmin"):
        if (view && step)
            view->Zoom(true);
        break;
    case MakeOSType("zmot"):
        if (view && step)
            view->Zoom(false);
        break;
    // The base class sees the slider events too, so its work is done before the update below.
    default: TFloatWindow::DoEvent(eventNumber, source, event); break;
    }
    // The view may have been let go of by the window's own work.
    if (fPreviewView && (step || id == MakeOSType("rshz") || eventNumber == kSliderMoved))
        fPreviewView->UpdateToolWindowSettings();
}

OSStatus TShiftAndZoomWindow::HandleWindowEvent(void* call, TWindowEvent& event)
{
    // To the Carbon Event Manager noErr means that the event has been handled, so the standard
    // dragging of the window does not follow.
    if (event.kind == kEventWindowClickDragRgn)
        return noErr;
    return TFloatWindow::HandleWindowEvent(call, event);
}

void TShiftAndZoomWindow::Show(bool show, bool redraw)
{
    // Without a view there is nothing to undo, so hiding an already released window goes straight
    // to the base class.
    if (!show && fPreviewView) {
        TPreviewImage* view = fPreviewView;
        // The field is cleared first and the work goes on through the local pointer, so anything
        // that SetEditing sets off finds the window already without a view.
        fPreviewView = nullptr;
        view->SetEditing(false);
        if (TWindow* window = view->GetWindow())
            if (TView* modes = window->FindSubView(kModePopupID))
                modes->Show(true, true);
        if (getMyPreviewPrefs()->startupMode == 5 && ToolWindowHidden())
            Deselect(view);
    }
    TFloatWindow::Show(show, redraw);
}

// Clears the pointer only when it is this view that goes; the loss of another view leaves the
// edited one in place. Nothing is called on the view itself.
void TShiftAndZoomWindow::ForgetView(TPreviewImage* view)
{
    if (fPreviewView == view)
        fPreviewView = nullptr;
}

// Reuses the window when one exists, so at most a new view is set on it. The view enters editing
// and the mode popup is hidden only once a window is at hand; if building fails, both stay as they
// were.
void OpenShiftAndZoomWindow(TPreviewImage* view)
{
    if (!view)
        return;
    auto* window = dynamic_cast<TShiftAndZoomWindow*>(FindWindowWithIdentifier(kShiftAndZoomWindowID));
    if (!window) {
        try {
            window = dynamic_cast<TShiftAndZoomWindow*>(NewTemplateWindow(kShiftAndZoomWindowResource, nullptr));
        } catch (const CMacException_AC& e) {
            NSLog("The shift-and-zoom window (view %d) cannot be built: %s", kShiftAndZoomWindowResource, e.what());
            return;
        }
        if (!window)
            return;
    }
    // The owner is set before the settings update and before Open, so the window already has its
    // view when either runs.
    window->SetOwnerView(view);
    view->SetEditing(true);
    if (TWindow* preview = view->GetWindow())
        if (TView* modes = preview->FindSubView(kModePopupID))
            modes->Show(false, true);
    view->UpdateToolWindowSettings();
    window->Open();
}

void RegisterShiftAndZoomWindowClasses() { RegisterViewClass<TShiftAndZoomWindow>("TShiftAndZoomWindow"); }
