/*
 * Runs the slide show from a timed behaviour and from the control windows that steer it.
 * startSlideShow copies the preferences into the behaviour, StartSlideShow builds the chain of
 * windows and switches the timer on, and DoIdle makes one step whenever the delay is over. In
 * expert mode a step moves the older pages one window on and fills a new page in the chain's first
 * window; otherwise the preview window takes the step. Filling a page handles events, so a stop or
 * a closed window can arrive in mid-step, and the code looks at its state again afterwards.
 */
#include "dropview/SlideShow.h"

#include "dropview/ExternalVideoMonitors.h"
#include "dropview/ExternalVideoPrefs.h"
#include "dropview/SlideShowPage.h"
#include "dropview/SlideShowPrefs.h"
#include "foundation/CloseWindowCommand.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FreeScreenArea.h"
#include "foundation/PostedCommands.h"
#include "preview/SlideShowSwitch.h"
#include "preview/TPreviewImageWindow.h"
#include "prefs/PreferencePanel.h"
#include "sittings/TVORLFileHandler.h"

#include "base/Ticks.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "framework/WindowDevice.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <algorithm>

bool gCreatingPage = false;
bool gMouseClicked = false;
TSlideShowView* gSlideShowView = nullptr;

namespace {

constexpr UInt32 kSlideShowIdleFrequency = 30;
constexpr char kEnterKey = 3;
constexpr long kSettingsWindowCommand = 1014;
const IDType kMonitorWindowID = MakeOSType("vdeo");
const IDType kStartButtonID = MakeOSType("star");
const IDType kStatusTextID = MakeOSType("stat");

// Compares the pointer with the window list without following it, so it can also be asked about a
// window that has been deleted since.
bool IsOpenWindow(const TWindow* window)
{
    if (!window)
        return false;
    const std::vector<TWindow*> list = GetWindowList();
    return std::find(list.begin(), list.end(), window) != list.end();
}

void SetButtonTitle(TView* window, IDType id, const char* title)
{
    if (auto* button = dynamic_cast<TTitledControl*>(window ? window->FindSubView(id) : nullptr))
        button->SetText(CStr255_AC(title), true);
}

TSlideShowMainView* PageIn(TWindow* window)
{
    return window ? dynamic_cast<TSlideShowMainView*>(window->FindSubView(kSlideShowMainViewID)) : nullptr;
}

TPreviewImageWindow* PreviewWindow()
{
    return dynamic_cast<TPreviewImageWindow*>(FindWindowWithIdentifier(kPreviewWindowIdentifier));
}

// A page's offscreen becomes the monitor window's picture: the page stops
// owning it and the window draws no picture of its own under the page.
void HandPageToMonitor(TSlideShowMainView* page, TWindow* window)
{
    auto* monitor = dynamic_cast<TExternalVideoWindow*>(window);
    if (!page || !monitor || monitor->GetIdentifier() != kMonitorWindowID)
        return;
    // From here the page's destructor leaves the offscreen alone, so deleting the page later does
    // not free a world the monitor window was given.
    page->SetDisposeOffscreen(false);
    monitor->SetDrawOffscreenNew(page->GetOffscreen());
    monitor->SetShowServerImage(false);
}

} // namespace

// ---- The free functions ----------------------------------------------------------------------

TSlideShowBehavior* GetSlideShowBehavior()
{
    return gApplication ? dynamic_cast<TSlideShowBehavior*>(gApplication->GetBehaviorWithIdentifier(kSlideShowBehaviorID))
                        : nullptr;
}

void startSlideShow(bool on)
{
    TSlideShowBehavior* behavior = GetSlideShowBehavior();
    if (!behavior)
        return;
    if (on) {
        // The behaviour is set up before StartSlideShow below, which reads the monitor and expert
        // settings. A stop skips this and leaves the settings of the last start.
        const tSlideShowPrefStruct* prefs = getMySlideShowPrefs();
        behavior->UseExternalVideoMonitors(prefs->slideShowOnExternalMonitor != 0 && useExternalVideoMonitors());
        behavior->SetDoIdle(true);
        behavior->SetDelay(std::max<SInt16>(prefs->delay, 1));
        behavior->SetExpertMode(prefs->enableExpertMode != 0);
        // The grid the screen in use holds at a useful cell size.
        short rows = 1, cols = 1;
        SlideShowGridLimits(&rows, &cols);
        // With a limit of 4 rows, a stored 6 becomes 4 and a stored 0 becomes 1. std::clamp needs
        // a lower bound that is not above the upper one, so the limits must come back as 1 or
        // more.
        behavior->SetRowsAndColumns(std::clamp<short>(prefs->rows, 1, rows), std::clamp<short>(prefs->cols, 1, cols));
    }
    behavior->StartSlideShow(on);
}

// Also false while the show is paused, because Pause switches the same flag through Activate.
bool isSlideShowActive()
{
    const TSlideShowBehavior* behavior = GetSlideShowBehavior();
    return behavior && behavior->IsActive();
}

// ---- The behaviour ----------------------------------------------------------------------------

TSlideShowBehavior::TSlideShowBehavior(unsigned long identifier)
    : TBehavior(IDType(identifier))
{
    SetIdleFreq(kMaxIdleTime);
    SetEnable(false);
    try {
        // If the window cannot be made the pointer stays null, and the places that use it test for
        // that.
        fExpertControlWindow = NewTemplateWindow(kSlideExpertControlWindowResource, nullptr);
    } catch (const std::exception& error) {
        NSLog("TSlideShowBehavior: window %d cannot be made (%s)", int(kSlideExpertControlWindowResource),
              error.what());
    }
}

TSlideShowBehavior::~TSlideShowBehavior()
{
    if (IsOpenWindow(fExpertControlWindow))
        fExpertControlWindow->Close();
}

void TSlideShowBehavior::SetRowsAndColumns(short rows, short cols)
{
    fRows = rows;
    fCols = cols;
}

// Switches only the timer and the event handling. The window chain and the image index stay, which
// lets Pause and Resume carry on at the same place.
void TSlideShowBehavior::Activate(bool on)
{
    SetIdleFreq(on ? kSlideShowIdleFrequency : kMaxIdleTime);
    fActive = on;
    SetEnable(on);
}

// SetStatus comes last because its text depends on the fActive that Activate has just set.
// Stopping forgets the chain's windows but does not close them.
void TSlideShowBehavior::StartSlideShow(bool on)
{
    TWindow* control = FindWindowWithIdentifier(kSlideControlWindowID);
    if (!control)
        return;
    if (on) {
        if (fExpertMode && !fUseExternalMonitors)
            HideMenuBar();
        SetWindowList();
        SetButtonTitle(control, kStartButtonID, "Stop");
        control->Open();
    } else {
        fWindowList.clear();
        fLastWindowIndex = 0;
        ShowMenuBar();
        if (IsOpenWindow(fExpertControlWindow))
            fExpertControlWindow->Show(false, true);
        SetButtonTitle(control, kStartButtonID, "Start");
    }
    Activate(on);
    SetStatus(CStr255_AC());
}

// A new page enters at the front of the list and travels towards its end. With three monitors,
// direction 2 gives 1, 2, 3 and any other value gives 3, 2, 1, so that pages start on monitor 3. A
// number without a window is left out.
void TSlideShowBehavior::SetWindowList()
{
    if (fUseExternalMonitors) {
        if (const TExternalVideoWindowServer* server = getTExternalVideoWindowServer()) {
            const short n = server->GetNumberOfExternalDevices();
            const bool forward = getMyExternalVideoPref()->doShiftImageDirection == 2;
            for (short k = 1; k <= n; ++k)
                if (TExternalVideoWindow* window = server->GetWindow(forward ? k : short(n + 1 - k)))
                    fWindowList.push_back(window);
        }
    } else {
        try {
            if (TWindow* window = NewTemplateWindow(kSlideShowWindowResource, nullptr))
                fWindowList.push_back(window);
        } catch (const std::exception& error) {
            NSLog("TSlideShowBehavior: window %d cannot be made (%s)", int(kSlideShowWindowResource), error.what());
        }
    }
    fLastWindowIndex = short(fWindowList.size());
}

void TSlideShowBehavior::SetStatus(CStr255_AC text)
{
    // The show was switched off while a page is still filling. This replaces the text passed in,
    // so the "Loading Image" lines of the remaining cells do not hide the notice.
    if (!fActive && gCreatingPage)
        text = CStr255_AC::FromUtf8("Please Wait - Cancelling Slide Show…");
    if (text.Length() == 0 && !gCreatingPage)
        text = CStr255_AC::FromUtf8(fActive ? "Press the [Stop] Button to Stop the Slide Show…"
                                            : "Press the [Start] Button to Start the Slide Show…");
    TWindow* control = FindWindowWithIdentifier(kSlideControlWindowID);
    if (!control || !control->IsVisible())
        return;
    if (auto* status = dynamic_cast<TTitledControl*>(control->FindSubView(kStatusTextID)))
        status->SetText(text, true);
}

void TSlideShowBehavior::ShowNextPage()
{
    if (fExpertMode) {
        NextPage();
        return;
    }
    if (TPreviewImageWindow* preview = PreviewWindow())
        preview->ShowNextImage();
}

// Deletes the last window's page, shifts the others one window on and builds a new one in front.
// With windows A, B, C holding pages 3, 2, 1, page 1 is deleted, 2 goes to C, 3 goes to B and page
// 4 is made in A.
void TSlideShowBehavior::NextPage()
{
    if (fLastWindowIndex > short(fWindowList.size()) || fWindowList.empty())
        return;
    // A window the chain holds that went away (closed by its owner) ends the
    // chain there.
    for (TWindow* window : fWindowList)
        if (!IsOpenWindow(window)) {
            NSLog("TSlideShowBehavior: a window of the slide show is gone; the show stops");
            StartSlideShow(false);
            return;
        }
    const short last = fLastWindowIndex;
    if (TSlideShowMainView* oldest = PageIn(fWindowList[last - 1])) {
        oldest->GetSuperView()->RemoveSubView(oldest);
        delete oldest;
        fWindowList[last - 1]->ForceRedraw();
    }
    // Runs from the back so that each window is emptied before a page enters it. From the front,
    // the newest page would be carried through the whole chain.
    for (short c = last; c >= 2; --c) {
        TWindow* to = fWindowList[c - 1];
        TWindow* from = fWindowList[c - 2];
        TSlideShowMainView* page = PageIn(from);
        if (!page || !to)
            continue;
        from->RemoveSubView(page);
        to->AddSubView(page);
        const CLongRect_AC frame = to->GetFrame();
        // The windows may differ in size. The page takes the new window's size and Draw copies its
        // finished offscreen there, so the cells are not laid out again.
        page->SetFrame(CLongRect_AC(0, 0, frame.Width(), frame.Height()), false);
        if (to->GetIdentifier() == kMonitorWindowID)
            HandPageToMonitor(page, to);
        if (from->GetIdentifier() == kMonitorWindowID)
            if (auto* monitor = dynamic_cast<TExternalVideoWindow*>(from))
                monitor->ReleaseDrawOffscreen();
        from->ForceRedraw();
        page->ForceRedraw();
        to->UpdateWindow();
    }
    TWindow* first = fWindowList.front();
    TSlideShowMainView* page = nullptr;
    try {
        page = dynamic_cast<TSlideShowMainView*>(DoCreateViews(nullptr, first, kSlideShowMainViewResource));
    } catch (const std::exception& error) {
        NSLog("TSlideShowBehavior: view %d cannot be made (%s)", int(kSlideShowMainViewResource), error.what());
    }
    if (!page)
        return;
    page->Locate(0, 0, false);
    page->Setup(fRows, fCols);
    // Opened before the fill, so that the cells can appear one by one as they load.
    first->Open();
    page->SetCurrentImage(fImageIndex);
    // The page starts after fImageIndex and returns the last position it reached, from which the
    // next page goes on.
    fImageIndex = page->NextPage();
    // The fill handled events and the window may have been closed meanwhile, so it is looked up
    // before the window or the page is used again.
    if (IsOpenWindow(first) && first->GetIdentifier() == kMonitorWindowID)
        HandPageToMonitor(page, first);
}

// fImageIndex stands at the end of the page on show, so two pages back is the start of the one
// before. With 2 x 3 cells and the index at 18, it becomes 6 and NextPage begins with position 7.
void TSlideShowBehavior::PreviousPage()
{
    fImageIndex = short(fImageIndex - 2 * std::max<short>(fRows, 1) * std::max<short>(fCols, 1));
    NextPage();
}

bool TSlideShowBehavior::DoIdle(IdlePhase phase)
{
    if (phase != idleContinue)
        return false;
    if (UInt32(TickCount() - fLastPageTime) > UInt32(fDelay)) {
        // ShowNextPage can handle events while a page fills; the long idle time keeps the timer
        // from starting another step inside it.
        SetIdleFreq(kMaxIdleTime);
        ShowNextPage();
        // Taken after the step, so the delay counts from the finished page and not from when
        // loading began.
        fLastPageTime = TickCount();
        // A stop during the step has already set the long idle time, which must not be undone.
        if (fActive)
            SetIdleFreq(kSlideShowIdleFrequency);
    }
    return false;
}

void TSlideShowBehavior::DoKeyEvent(TToolboxEvent* event)
{
    if (!event || event->GetCharacter() != kEnterKey)
        return;
    if (!fExpertControlWindow || !fDoIdle || fUseExternalMonitors
        || getMySlideShowPrefs()->slideShowOnExternalMonitor == 0)
        return;
    const std::vector<TWindow*> windows = GetWindowList();
    if (fExpertControlWindow->IsVisible() && !windows.empty() && windows.front() == fExpertControlWindow) {
        fExpertControlWindow->Show(false, true);
    } else {
        fExpertControlWindow->Open();
    }
}

// ---- The windows -------------------------------------------------------------------------------

void TSlideShowWindow::DoKeyEvent(TToolboxEvent* event)
{
    if (GetNextHandler())
        TAlignWindow::DoKeyEvent(event);
    else if (gApplication)
        gApplication->HandleKeyEvent(event);
}

void TShowPreviewWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    CLongRect_AC screen = GetScreenRect();
    if (GDHandle device = GetMaxIntersectedDevice(*this)) {
        const Rect& r = (*device)->gdRect;
        screen = CLongRect_AC(r.left, r.top, r.right, r.bottom);
    }
    SetFrame(screen, false);
    if (TView* buttons = FindSubView(MakeOSType("buts"))) {
        const CLongPoint_AC size = buttons->GetSize();
        // On a 1920 x 1080 screen, buttons of 300 x 40 land at 810, 1040.
        buttons->Locate((screen.Width() - size.h) / 2, screen.Height() - size.v, false);
    }
}

void TSlideControlWindow::Open()
{
    // Its own place (at the top left of the screen) lies over the first
    // thumbnails of the strip.
    if (!IsShown() && !HasSavedPlace())
        SetFrame(FrameClearOfFloatingWindows(*this), false);
    TAlignWindow::Open();
}

// The base class handles the event first; after that only button hits from this window's own
// controls count. The first four ids work alike in both control windows, while 'prev' and 'next'
// are handled separately for each.
void TSlideControlWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TAlignWindow::DoEvent(eventNumber, source, event);
    if (eventNumber != mButtonHit)
        return;
    auto* control = dynamic_cast<TView*>(source);
    if (!control || control->GetWindow() != this)
        return;
    TSlideShowBehavior* behavior = GetSlideShowBehavior();
    TPreviewImageWindow* preview = PreviewWindow();
    const IDType id = control->GetIdentifier();
    switch (id) {
    case MakeOSType("star"):
        if (preview)
            preview->GotoSlideShow();
        return;
    case MakeOSType("stop"):
        if (behavior)
            behavior->StartSlideShow(false);
        return;
    case MakeOSType("clos"):
        // Posted and not closed on the spot, because the window is still in the middle of its own
        // event.
        if (gApplication)
            gApplication->PostCommand(new TCloseWindowCommand(this, 60));
        return;
    case MakeOSType("sett"):
        if (preview && isSlideShowActive())
            preview->GotoSlideShow();
        gLastSelectedPreference = getItemNumberFromConstant(kPrefConstantSlideShow);
        if (gApplication)
            gApplication->PostCommand(new TPostMenuCommand(kSettingsWindowCommand, 0));
        return;
    default: break;
    }
    if (GetIdentifier() == kSlideExpertControlWindowID) {
        if (!behavior)
            return;
        if (id == MakeOSType("paus")) {
            // The title names what the next click will do, so it is chosen from the state before
            // the switch.
            const bool pause = behavior->IsActive();
            behavior->Activate(!pause);
            SetButtonTitle(this, id, pause ? "Resume" : "Pause");
        } else if (id == MakeOSType("prev")) {
            behavior->PreviousPage();
        } else if (id == MakeOSType("next")) {
            behavior->NextPage();
        }
        return;
    }
    if (!preview || !behavior)
        return;
    if (id == MakeOSType("prev")) {
        preview->SetSlideIndex(short(preview->GetSlideIndex() - 2));
        behavior->ShowNextPage();
    } else if (id == MakeOSType("next")) {
        behavior->ShowNextPage();
    }
}

void RegisterSlideShowClasses()
{
    RegisterViewClass<TSlideShowWindow>("TSlideShowWindow");
    RegisterViewClass<TShowPreviewWindow>("TShowPreviewWindow");
    RegisterViewClass<TSlideControlWindow>("TSlideControlWindow");
    RegisterSlideShowPageClasses();
}
