#pragma once
// The slide show: while customers wait, the sitting's pictures full screen.
//
// - Normal mode: the preview window steps through its own images, one step
//   per delay (TPreviewImageWindow::ShowNextImage).
// - Expert mode: pages of rows x cols cells with text stamps
//   (TSlideShowMainView, SlideShowPage.h) in a full-screen slide window
//   ('slwd', view 1252) with the menu bar hidden, or passed along the
//   customers' monitors: each new page enters the chain's first window and
//   the older ones move on.
//
// TSlideShowBehavior ('ssbh') belongs to the application (start-up command
// 1311) and owns the timer, the chain of windows, the status line and the
// keys. The control windows: 'slid' (view 1249: Start/Stop, previous, next,
// settings, close, the status line 'stat') and 'slex' (view 1253: pause,
// previous and next page), both TSlideControlWindow. The show runs only while
// 'slid' is open.
//
// Main thread only: everything runs from the application's idle time and
// event handling.

#include "foundation/WindowBases.h"
#include "preview/SlideShowSwitch.h" // getNextImageFile, the slide window's identifier

#include "base/CStr255_AC.h"
#include "framework/Behavior.h"

#include <vector>

class TSlideShowView;

inline constexpr IDType kSlideShowBehaviorID = MakeOSType("ssbh");
inline constexpr IDType kSlideExpertControlWindowID = MakeOSType("slex");
inline constexpr IDType kSlideShowWindowID = kSlideWindowIdentifier;
inline constexpr short kSlideShowWindowResource = 1252;
inline constexpr short kSlideExpertControlWindowResource = 1253;

// A page is being filled; a cell was clicked during the show (and which).
extern bool gCreatingPage;
extern bool gMouseClicked;
extern TSlideShowView* gSlideShowView;

class TSlideShowBehavior : public TBehavior {
public:
    // Makes the expert control window (hidden).
    explicit TSlideShowBehavior(unsigned long identifier = kSlideShowBehaviorID);
    ~TSlideShowBehavior() override;
    TSlideShowBehavior(const TSlideShowBehavior&) = delete;
    TSlideShowBehavior& operator=(const TSlideShowBehavior&) = delete;

    void UseExternalVideoMonitors(bool use) { fUseExternalMonitors = use; }
    void SetDoIdle(bool doIdle) { fDoIdle = doIdle; }
    void SetDelay(short ticks) { fDelay = ticks; }
    void SetExpertMode(bool expert) { fExpertMode = expert; }
    void SetRowsAndColumns(short rows, short cols);
    void SetIndex(short index) { fImageIndex = index; }
    short GetIndex() const { return fImageIndex; }
    bool IsActive() const { return fActive; }

    // Idle every 30 ticks while on, never while off; enabled exactly while on.
    void Activate(bool on);
    // Starts or stops the show; nothing at all without the window 'slid'.
    void StartSlideShow(bool on);
    // Appends the windows that show expert pages: the monitors in the order
    // of the external video preferences, else a new slide window.
    void SetWindowList();
    const std::vector<TWindow*>& GetWindowChain() const { return fWindowList; }
    // The status line of 'slid'; an empty text says what the Start/Stop
    // button does now.
    void SetStatus(CStr255_AC text);
    // One step: an expert page, or the preview window's next image.
    void ShowNextPage();
    // A new page in the chain's first window; the older ones move on.
    void NextPage();
    // Two pages back, then one forward.
    void PreviousPage();
    TWindow* GetExpertControlWindow() const { return fExpertControlWindow; }

    bool DoIdle(IdlePhase phase) override;
    // Every key is swallowed while the show runs; Enter shows or hides the
    // expert control window when monitors were asked for but are not used.
    void DoKeyEvent(TToolboxEvent* event) override;

private:
    bool fActive { false };
    short fLastWindowIndex { 0 };
    std::vector<TWindow*> fWindowList;
    UInt32 fLastPageTime { 0 };
    short fImageIndex { 0 };
    TWindow* fExpertControlWindow { nullptr };
    bool fDoIdle { false };
    bool fUseExternalMonitors { false };
    bool fExpertMode { false };
    short fRows { 1 };
    short fCols { 1 };
    short fDelay { 0 };
};

// The application's 'ssbh' behaviour, or null.
TSlideShowBehavior* GetSlideShowBehavior();
// Configures the behaviour from the slide-show preferences (when starting)
// and starts or stops the show; nothing without the behaviour.
void startSlideShow(bool on);
// The behaviour exists and is active.
bool isSlideShowActive();


// The full-screen slide window. It takes the keyboard target in front of
// everything; its keys go on to the application, where the show's
// behaviour sees them first, as at the end of every chain.
class TSlideShowWindow : public TAlignWindow {
public:
    TSlideShowWindow* Clone() const override { return new TSlideShowWindow(*this); }
    void DoKeyEvent(TToolboxEvent* event) override;
};

// The full-screen print preview over the page view: the screen it overlaps
// most, with its buttons 'buts' centred at the bottom.
class TShowPreviewWindow : public TSlideShowWindow {
public:
    TShowPreviewWindow* Clone() const override { return new TShowPreviewWindow(*this); }
    void DoPostCreate(TDocument* itsDocument) override;
};

// Both control windows ('slid' and 'slex').
class TSlideControlWindow : public TAlignWindow {
public:
    TSlideControlWindow* Clone() const override { return new TSlideControlWindow(*this); }
    // Opened anew without a place of the operator's, clear of the thumbnail
    // strip, the print toolbar, the preview window's controls and the other
    // floating windows.
    void Open() override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

void RegisterSlideShowClasses();
