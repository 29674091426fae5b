#pragma once
// The self-service (kiosk) windows and two small shared classes:
// - TEmailStartupWindow: the full-screen start window of the kiosk mode. It
//   swallows every menu command; only quit with the settings password
//   leaves it (the menu bar comes back and the window closes), and the
//   window manager cannot close it.
// - TBaseWindow: a full-screen entry window with a centred panel ('xxxx'), a
//   banner ('text') across the screen and clear buttons ('but1' clears the
//   image number 'imag', 'but4' the folder name 'fldr').
// - TIdleWindow: a TBaseWindow whose 'but4' becomes "Select…" while Option is
//   held, and then chooses the folder with the folder dialog.
// - TExternalFilePicture: the picture file named by item 1 of string list
//   4700 in the logos folder beside the application.
// - TStringArray: 255-character strings in insertion order.

#include "base/CDynamicArray_AC.h"
#include "base/CStr255_AC.h"
#include "foundation/WindowBases.h"
#include "framework/DrawnViews.h"

class TEmailStartupWindow : public TNoTouchWindow {
public:
    TEmailStartupWindow() = default;
    TEmailStartupWindow(const TEmailStartupWindow&) = default;
    TEmailStartupWindow* Clone() const override { return new TEmailStartupWindow(*this); }

    // Full screen; 'pic1' covers the window.
    void DoPostCreate(TDocument* itsDocument) override;
    // Consumes the click and starts the kiosk sequence the application
    // registered (setKioskClickAction): finding the customer's image and
    // asking for the e-mail address.
    bool HandleMouseDown(CLongPoint_AC point, TToolboxEvent* event, CPoint_AC hysteresis,
                         EMouseDownType type) override;
    // Only quit is handled: with the settings password the menu bar returns
    // and a close of this window is posted. Everything else is swallowed.
    void DoMenuCommand(CommandNumber command) override;
    // The window manager's close is refused: only quit with the password
    // closes the window.
    OSStatus HandleWindowEvent(void* call, TWindowEvent& event) override;
};

class TBaseWindow : public TWindow {
public:
    TBaseWindow() = default;
    TBaseWindow(const TBaseWindow&) = default;
    TBaseWindow* Clone() const override { return new TBaseWindow(*this); }

    // 'but1': clears 'imag'; 'but4': clears 'fldr' and makes it the target.
    // 0 when handled, -1 otherwise.
    virtual short HandleBaseButtons(unsigned long buttonID);

    // The buttons 'but1'-'but4' go to HandleBaseButtons; every other event
    // stops here.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Fills the screen, centres 'xxxx' on it, stretches 'text' to the right.
    void DoPostCreate(TDocument* itsDocument) override;
};

class TIdleWindow : public TBaseWindow {
public:
    TIdleWindow() = default;
    TIdleWindow(const TIdleWindow&) = default;
    TIdleWindow* Clone() const override { return new TIdleWindow(*this); }

    // With Option down, 'but4' chooses a folder for 'fldr' and posts Return.
    short HandleBaseButtons(unsigned long buttonID) override;
    // Idles at every cycle.
    void DoPostCreate(TDocument* itsDocument) override;
    // Keeps the title of 'but4' in step with the Option key.
    bool DoIdle(IdlePhase phase) override;

    bool fOptionDown { false };
};

class TExternalFilePicture : public TPicture {
public:
    TExternalFilePicture() = default;
    TExternalFilePicture(const TExternalFilePicture&) = default;
    TExternalFilePicture* Clone() const override { return new TExternalFilePicture(*this); }

    // Reads the logo; a missing or unreadable file leaves the view empty.
    void DoPostCreate(TDocument* itsDocument) override;
};

class TStringArray : public CDynamicArray_AC {
public:
    TStringArray();
    // Appends a copy of `s`.
    void Insert(const CStr255_AC& s);
    // The element at `index` (1-based).
    CStr255_AC At(long index) const;
};

// What a click into the kiosk start window runs; the application shell
// registers it (null: nothing).
using KioskClickAction = void (*)();
void setKioskClickAction(KioskClickAction action);

void RegisterKioskWindowClasses();
