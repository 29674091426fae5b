#pragma once
// TWindow: a view that owns one top-level Qt widget (its surface) and a
// backing port.
//
// The backing port is a 32-bit QuickDraw port of the window kind, the size of
// the window's content, with local coordinates (0, 0, width, height) (its
// WindowPtr is GetMacWindow()). Views draw into it at any time after Focus;
// Draw repaints invalid areas into it. The surface only shows the port's
// pixels: it is refreshed from the port (FlushAllWindows) when control
// returns to the event loop, on Update, and in every pump of a synchronous
// loop (EventPump.h), so feedback drawn outside Draw reaches the screen. A
// flush copies only the part of the port that drawing changed since the last
// one (QDTakePortChangedArea); the window keeps one image of what the surface
// shows besides the port.
// Native controls are Qt widgets on the surface, above the port's picture.
//
// A window's frame is its content rectangle in global (desktop) coordinates.
// A window whose frame is a whole display is shown full screen on it.
// Floating windows stay above the others; a posed window, and one at a higher
// level (an alert panel at the pop-up-menu level), stays above the floating.

#include "base/CStr255_AC.h"
#include "framework/View.h"
#include "graphics/QDTypes.h"

#include <functional>
#include <memory>
#include <vector>

class QImage;
class QScreen;
class QWidget;
class TToolboxEvent;

enum class WindowKind { document, modal, floating, plain };

// Window levels, as the Mac's window server numbers them: windows stack by
// level first, then in the order they were selected. CGWindowLevelForKey
// answers the level of a key: kCGNormalWindowLevelKey 0 (document, modal
// and plain windows), kCGFloatingWindowLevelKey 3 (floating windows),
// kCGPopUpMenuWindowLevelKey 101; any other key the normal level.
enum : int { kCGNormalWindowLevelKey = 4, kCGFloatingWindowLevelKey = 5, kCGPopUpMenuWindowLevelKey = 11 };
long CGWindowLevelForKey(int key);

// Window events of the window system, by the kinds the Mac gave them. A click
// on a window that is not the front one asks first whether it activates the
// window (kEventWindowGetClickActivation), then the click goes to the content
// (kEventWindowClickContentRgn); the window manager's close button asks the
// window to close (kEventWindowClose).
enum : UInt32 {
    kEventWindowGetClickActivation = 7,
    kEventWindowClickContentRgn = 37,
    kEventWindowClose = 72,
};
// The answer to the click-activation query that activates the window and
// handles the click (the default); any other answer ignores the click.
enum : UInt32 { kActivateAndHandleClick = 1 };
constexpr OSStatus eventNotHandledErr = -9874;

struct TWindowEvent {
    UInt32 kind { 0 };
    // The click (kinds 7 and 37): where, in window coordinates, and the event.
    CLongPoint_AC where;
    TToolboxEvent* event { nullptr };
    EMouseDownType clickType { kSingleClick };
    // The answer to kEventWindowGetClickActivation.
    UInt32 clickActivation { kActivateAndHandleClick };
};

class TWindow : public TView {
public:
    explicit TWindow(WindowKind kind = WindowKind::document);
    // The fields; the copy gets its own (hidden) surface and backing port.
    TWindow(const TWindow& other);
    ~TWindow() override;                   // hides the window and takes it out of the list

    TWindow* Clone() const override { return new TWindow(*this); }
    TWindow* GetWindow() const override;   // this window

    WindowKind GetKind() const { return fKind; }
    void SetKind(WindowKind kind);
    bool IsFloating() const { return fKind == WindowKind::floating; }

    // The stacking level: the kind's own (floating windows above the others)
    // until SetLevel gives it another; at least 8 (modal panel) while posed.
    long GetLevel() const;
    void SetLevel(long level);
    // Whether the window may take the keyboard focus (become the key
    // window). A window that answers false is shown and brought to the front
    // without being activated: the focus and the typing stay where they were.
    // Asked whenever the window is shown or selected.
    virtual bool CanBecomeKeyWindow() const { return true; }

    // The title (MacRoman); shown in the surface's title bar.
    void SetTitle(const CStr255_AC& title);
    CStr255_AC GetTitle() const;

    // ---- Ports and surface --------------------------------------------------
    // The backing port (made on first use; it lives as long as the window and
    // keeps its pointer when the window changes size).
    WindowPtr GetMacWindow();
    // The window whose backing port `port` is, or null.
    static TWindow* FromPort(GrafPtr port);
    // The top-level widget (made on first use; needs the Qt application).
    QWidget* GetSurface();
    // What the surface shows now (RGB32; the size of the content). Null before
    // the first flush.
    QImage GetSurfaceImage() const;
    // Copies the part of the backing port that changed since the last flush
    // to the surface image, and repaints that part of the surface at once.
    void Flush();
    // The rectangle (window coordinates) the last flush copied; empty when it
    // found nothing changed.
    CLongRect_AC GetLastFlushArea() const;

    // ---- On the screen ----------------------------------------------------------
    // Shows or hides the surface (a window starts hidden). Showing draws what
    // is invalid first.
    void Show(bool state, bool redraw) override;
    // Shown on the screen.
    bool IsVisible() const override { return IsShown(); }
    // Shows the window and brings it to the front.
    virtual void Open();
    // Brings the window to the front (floating windows stay above) and
    // activates it.
    virtual void Select();
    // Puts the window behind every other window of its level (the Window
    // Manager's SendBehind with no window given). Activation does not move:
    // a window sent back while it is the active one stays active.
    void SendToBack();
    // The window system activated the window (it became the key window) or
    // took the activation away. Nothing here; windows that redraw or reset
    // something on activation override it.
    virtual void Activate(bool entering);
    // A document or plain window in front takes the keyboard target, as the
    // Mac's front window does: the handler inside it that was the target
    // last, else the window itself (Select and the window system's
    // activation call it; floating windows leave the target alone).
    void TakeTarget();
    // Closes and frees the window (MacApp's Close): hidden, out of the window
    // list, deleted. Inside PoseModally the modal loop ends (answering 0) and
    // the window is freed when it returns.
    virtual void Close();
    // Draws every invalid area of the window into the backing port now (the
    // window's own Draw erases to white, then the views draw), then flushes.
    void UpdateWindow();
    // Erases `area` to white (the window's background).
    void Draw(const CLongRect_AC& area) override;
    // Moves or resizes the window on the screen; the backing port follows
    // (its pointer stays) and a size change invalidates the whole content.
    void SetFrame(const CLongRect_AC& frame, bool redraw) override;

    // ---- Window events ----------------------------------------------------------
    // What the window does with a window event: noErr when handled,
    // eventNotHandledErr to leave it to the window system's default. Here:
    // the click activation is not handled (the window is selected, the click
    // handled); a content click goes to HandleMouseDown; a close closes the
    // window, and a posed window's close (its close box, the window
    // manager's) does what Escape does there.
    virtual OSStatus HandleWindowEvent(void* call, TWindowEvent& event);

    // ---- Modal use --------------------------------------------------------------
    // Shows and selects the window, blocks the other windows and runs a nested
    // event loop until Dismiss; answers the identifier given to Dismiss. The
    // window stays open (the caller closes it).
    virtual IDType PoseModally();
    // Ends PoseModally with `identifier` (the control that dismissed the
    // window). Does nothing when the window is not posed.
    void Dismiss(IDType identifier);
    bool IsPosing() const { return fPosing; }
    // A window posed to wait for a companion's command (which ends it) lets
    // the companions' commands through while it is up; every other posed
    // window holds them until it has ended.
    void SetWaitsForCompanions(bool waits) { fWaitsForCompanions = waits; }
    // A posed window of no class of its own (a dialog made from a view
    // resource of class TWindow) ends its pose with any of its push
    // buttons; a window of a class of its own ends it with its 'ok  ',
    // 'canc' or 'cncl' or its default button when its own DoEvent passes
    // that button on here. Then the event goes on as in every handler.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Return and Enter press the window's default button, Escape its cancel
    // button ('canc', else 'cncl'; in a posed window without one, its
    // default button), as the operator's click would, when that button is
    // shown, enabled and not dimmed; other keys, and those keys when there
    // is no such button, go on along the chain.
    void DoKeyEvent(TToolboxEvent* event) override;

    // ---- Transparency -----------------------------------------------------------
    // 1 opaque .. 0 invisible.
    double GetAlpha() const { return fAlpha; }
    void SetAlpha(double alpha);

    // ---- Screens ------------------------------------------------------------------
    // The global rectangle of the display the window mostly lies on (the
    // largest overlap with its frame; the main display when it overlaps none).
    CLongRect_AC GetScreenRect() const;
    // The frame with the window manager's border and title bar around it
    // (the margins as the window system last showed them); the frame itself
    // before the window was shown or where the window system draws none.
    CLongRect_AC GetOuterFrame() const;
    // How far the window manager's border and title bar reach out of the
    // frame on each side (left, top, right, bottom as a rectangle's fields):
    // the window's own as shown, before that the last ones the window system
    // gave any window it frames; none for a window it does not frame.
    CLongRect_AC GetFrameMargins() const;
    // The display (an index of GetDisplayRects) the window fills when its
    // frame is that display's rectangle; -1 (the default): the first display
    // of that rectangle. A display that is a screen of its own (a second X
    // screen) starts where the main one does and may be as large: only the
    // index tells them apart.
    void SetDisplayIndex(short index) { fDisplayIndex = index; }

    // Internal: the framework's invalid area bookkeeping (window coordinates).
    void InvalidateWindowRect(const CLongRect_AC& area);
    bool HasInvalidArea() const;

private:
    struct Surface;
    friend struct Surface;
    void EnsurePort();
    void ResizePort();
    void SurfaceGeometryChanged(long left, long top, long width, long height);
    void ApplyGeometryToSurface();
    // `frame` moved so that the window, title bar and border included, lies
    // on its screen below the application's menu bar (not along a side it
    // is larger than the screen on); `frame` itself for a hidden window or
    // one shown full screen.
    CLongRect_AC FrameOnScreen(CLongRect_AC frame) const;
    void KeepOnScreen();
    // The screen the window fills, full screen, when its frame is a whole
    // display's rectangle; null otherwise.
    QScreen* FullScreenTarget() const;
    void ShowFullScreenOn(QScreen* screen);
    void ApplyFlags();
    void ScheduleUpdate();

    struct InvalidArea;
    struct FlushState;

    WindowKind fKind { WindowKind::document };
    GrafPtr fPort { nullptr };
    std::unique_ptr<Surface> fSurface;
    std::unique_ptr<InvalidArea> fInvalid;
    std::unique_ptr<FlushState> fFlush;
    CStr255_AC fTitle;
    double fAlpha { 1.0 };
    long fLevel { -1 }; // -1: the kind's level
    bool fUpdateScheduled { false };
    bool fPosing { false };
    bool fWaitsForCompanions { false };
    bool fFreeAfterPose { false };
    bool fDismissed { false };
    IDType fDismissedBy { kNoIdentifier };
    void* fModalLoop { nullptr };
    bool fSettingGeometry { false };
    short fDisplayIndex { -1 };
};

// The border and title bar the window manager puts around the windows it
// frames (left, top, right, bottom as a rectangle's fields), as it last
// framed one; before it framed any, a title bar's height above; none where
// no window manager frames the windows.
CLongRect_AC DecoratedWindowMargins();

// The framework's floating (palette) window.
class TFloatWindow : public TWindow {
public:
    TFloatWindow()
        : TWindow(WindowKind::floating)
    {
    }
    TFloatWindow(const TFloatWindow&) = default;
    TFloatWindow* Clone() const override { return new TFloatWindow(*this); }
};

// ---- The window list ------------------------------------------------------------
// Every existing window, front to back: the shown windows by level (floating
// windows before the others), then the hidden ones.
std::vector<TWindow*> GetWindowList();
// The first window of the list with this identifier, or null.
TWindow* FindWindowWithIdentifier(unsigned long identifier);
// The window part at a global point, as the Mac's FindWindow answers it:
// inContent (3) and the window's backing port in `window` when the point lies
// in a shown framework window (the front one), inDesk (0) and null otherwise.
// The overlay (OverlayWindow.h) takes no clicks and is never found.
enum : short { inDesk = 0, inContent = 3 };
short FindWindow(Point where, WindowPtr* window);
// Flushes every window's backing port to its surface (FlushAllWindows is
// bound as the event pump's flush hook, and runs whenever the event loop is
// about to wait).
void FlushAllWindows();
// Redraws the invalid areas of every shown window now (the update events a
// synchronous loop would otherwise leave waiting).
void UpdateAllWindows();

// ---- Displays -------------------------------------------------------------------
// The displays' global rectangles, the main one first. The default provider
// reads the Qt application's screens; tests inject their own.
using DisplayProvider = std::function<std::vector<CLongRect_AC>()>;
void SetDisplayProvider(DisplayProvider provider); // null: the Qt screens
std::vector<CLongRect_AC> GetDisplayRects();
// Re-reads the displays and hands them to QuickDraw's device list (done when
// the provider is set and when screens come and go).
void RefreshDisplays();

// ---- Test seam ------------------------------------------------------------------
// When set, PoseModally shows the window and asks the responder instead of
// running the loop; the responder's answer is PoseModally's.
using ModalResponder = std::function<IDType(TWindow*)>;
void SetModalResponder(ModalResponder responder); // null: the real loop
