#pragma once
// The bases of the program's placed windows:
// - TAlignWindow: a floating window placed by the alignment choice of its
//   view resource (its user area) and a per-class offset, reopening where it
//   was last hidden (the application's floating-window handler);
// - TTopBarWindow: a floating window along the top of its screen, beside the
//   preview window;
// - TResizeToScreenWindow: a modal window that fills its screen;
// - TNoTouchWindow: a full-screen window whose clicks reach none of its views
//   and whose activation goes to an owner window.

#include "foundation/CalcDialog.h"
#include "framework/Window.h"

// Alignment choices (the user area of a TAlignWindow's view resource): 1-3
// on the left edge at the top, middle or bottom, 4-6 the same on the right
// edge, 10 the whole screen. Any other value keeps the frame of the view
// resource.
class TAlignWindow : public TFloatWindow {
public:
    TAlignWindow() = default;
    TAlignWindow(const TAlignWindow&) = default;
    TAlignWindow* Clone() const override { return new TAlignWindow(*this); }

    // Added to the frame the choice gives (h to left and right, v to top and
    // bottom).
    virtual CPoint_AC GetOffset() { return CPoint_AC(0, 0); }

    // Places the window by its choice (or by `choice` when not 0) on the
    // screen it mostly lies on (with the offset), redrawn.
    void AlignForChoice(short choice = 0);
    // The frame AlignForChoice gives; false for a choice that keeps the
    // window's own frame.
    bool FrameForChoice(short choice, CLongRect_AC& frame);
    // Whether the floating-window handler keeps a place for the window.
    bool HasSavedPlace() const;
    // Whether that place was kept with a size other than the window's now
    // (the window laid out anew for another screen since).
    bool SavedPlaceOfAnotherSize() const;
    // The saved place of the window's identifier (its top-left corner, with
    // the window's own size), else its choice; choice 10 ignores the saved
    // place.
    void DoPostCreate(TDocument* itsDocument) override;
    // Hiding a shown window hands its frame to the floating-window handler;
    // showing one that lies past its screen's edge aligns it for its choice.
    void Show(bool state, bool redraw) override;

protected:
    // For the windows that take a saved frame whole (position and size).
    void RestoreSavedFrameWhole();
};

// An information window that its layout view owns and frees: the close box
// hides it, and the view shows it again.
class TOwnedInfoWindow : public TAlignWindow {
public:
    TOwnedInfoWindow* Clone() const override { return new TOwnedInfoWindow(*this); }
    OSStatus HandleWindowEvent(void* call, TWindowEvent& event) override;
};

class TCoordinatesWindow : public TOwnedInfoWindow {
public:
    TCoordinatesWindow* Clone() const override { return new TCoordinatesWindow(*this); }
};

class TLayoutSizeInfoWindow : public TOwnedInfoWindow {
public:
    TLayoutSizeInfoWindow* Clone() const override { return new TLayoutSizeInfoWindow(*this); }
    CPoint_AC GetOffset() override { return CPoint_AC(0, -99); }
};

// Below the thumbnail strip and the print toolbar.
class TColorAdjustWindow : public TAlignWindow {
public:
    TColorAdjustWindow* Clone() const override { return new TColorAdjustWindow(*this); }
    CPoint_AC GetOffset() override;
    // Without a saved place, below the strips where that leaves the other
    // floating windows and the work free, else the nearest place that does
    // (a toolbar too tall to stand above it, say).
    void DoPostCreate(TDocument* itsDocument) override;
};

// The design window shows the list again.
class TLayoutObjectListWindow : public TOwnedInfoWindow {
public:
    TLayoutObjectListWindow* Clone() const override { return new TLayoutObjectListWindow(*this); }
    CPoint_AC GetOffset() override { return CPoint_AC(0, -162); }
};

// The package information window: there is one (gPackageInfoWindow), and it
// reopens with its whole saved frame.
class TXMLInfoWindow : public TAlignWindow {
public:
    TXMLInfoWindow() = default;
    TXMLInfoWindow(const TXMLInfoWindow&) = default;
    // The global forgets the window once it is freed, however it was closed.
    ~TXMLInfoWindow() override;
    TXMLInfoWindow* Clone() const override { return new TXMLInfoWindow(*this); }
    void DoPostCreate(TDocument* itsDocument) override;
};

// Reopens with its whole saved frame.
class TCustomAPIWindow : public TAlignWindow {
public:
    TCustomAPIWindow* Clone() const override { return new TCustomAPIWindow(*this); }
    void DoPostCreate(TDocument* itsDocument) override;
};

// The one package information window, null until one is made (the preview
// window frees it and sets it back to null).
extern TXMLInfoWindow* gPackageInfoWindow;

// Places every floating TAlignWindow whose choice is not 0 by its choice
// (the last step of resetting the floating windows' places).
void AlignFloatWindowsForChoice();

class TTopBarWindow : public TFloatWindow {
public:
    TTopBarWindow() = default;
    TTopBarWindow(const TTopBarWindow&) = default;
    TTopBarWindow* Clone() const override { return new TTopBarWindow(*this); }
    // Along the top of its screen, 2 points down (below the application's
    // menu bar where that runs along the screen's top); beside the preview
    // window when that has a half-size thumbnail strip.
    void DoPostCreate(TDocument* itsDocument) override;
};

class TResizeToScreenWindow : public TMyModalWindow {
public:
    TResizeToScreenWindow() = default;
    TResizeToScreenWindow(const TResizeToScreenWindow&) = default;
    TResizeToScreenWindow* Clone() const override { return new TResizeToScreenWindow(*this); }
    // Fills the screen it mostly lies on.
    void DoPostCreate(TDocument* itsDocument) override;
};

class TNoTouchWindow : public TWindow {
public:
    TNoTouchWindow() = default;
    TNoTouchWindow(const TNoTouchWindow&) = default;
    TNoTouchWindow* Clone() const override { return new TNoTouchWindow(*this); }

    // The window a click on this one activates (not owned).
    void SetOwner(TWindow* owner);
    TWindow* GetOwner() const { return fOwner; }

    // Fills its screen; a subview 'ntap' covers the window.
    void DoPostCreate(TDocument* itsDocument) override;
    // Consumes every click: no view of the window gets one.
    bool HandleMouseDown(CLongPoint_AC point, TToolboxEvent* event, CPoint_AC hysteresis,
                         EMouseDownType type) override;
    // The window never brings itself to the front.
    void Select() override;
    // A click's activation query selects the owner; the rest as any window.
    OSStatus HandleWindowEvent(void* call, TWindowEvent& event) override;

private:
    TWindow* fOwner { nullptr };
};

// Registers the classes above for view resources.
void RegisterWindowBaseClasses();

// ---- What the windows ask of the layers above ------------------------------------
// The remembered frames of the floating windows, kept by the application's
// floating-window handler; the application gives both at start-up. The
// getter answers the frame remembered for a window's identifier (true and
// `frame` set; false, `frame` untouched, when there is none or no handler),
// the setter remembers a window's frame.
using FloatWindowFrameGetter = bool (*)(unsigned long id, CLongRect_AC& frame);
using FloatWindowFrameSetter = void (*)(unsigned long id, CLongRect_AC frame);
void setFloatWindowFrameStore(FloatWindowFrameGetter get, FloatWindowFrameSetter set);
// The frame remembered for a window's identifier (false without one or
// without a handler), and remembering one.
bool GetRememberedFloatWindowFrame(unsigned long id, CLongRect_AC& frame);
void RememberFloatWindowFrame(unsigned long id, CLongRect_AC frame);

// The preview's strip windows, from the preview preferences (the application
// gives both at start-up): how far below the screen's top the thumbnail strip
// and the print toolbar below it reach (the colour adjustment window sits
// below both),
// and whether the thumbnail strip is the half-size one (the top bar then ends
// at the preview window).
using PreviewStripsHeightSource = short (*)();
using HalfSizeThumbnailStripSource = bool (*)();
void setPreviewStripSources(PreviewStripsHeightSource height, HalfSizeThumbnailStripSource halfSize);
