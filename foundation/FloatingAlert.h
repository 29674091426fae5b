#pragma once
// The floating alert: a message panel above every window of the application,
// floating ones included, that never takes the keyboard focus. Barcode mode
// and the companion handlers tell the operator "Please scan a valid barcode
// first…" in it; its close button lets the idle work look for new images
// again. Also the window class that may become key without a title bar.

#include "framework/Window.h"

#include <QString>

class TButton;
class TStaticText;
class VorlNSWindowController;

// The panel of the floating alert: a floating window that never becomes the
// key window. Its close button goes to the controller.
class VorlNSPanel : public TWindow {
public:
    explicit VorlNSPanel(VorlNSWindowController* controller);
    ~VorlNSPanel() override = default;

    // False (logged): the focus stays with the window that had it.
    bool CanBecomeKeyWindow() const override;
    bool acceptsFirstResponder() const { return false; }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

private:
    VorlNSWindowController* fController;
};

// Owns the panel (built in code: the label `myLabel` and a close button).
class VorlNSWindowController {
public:
    VorlNSWindowController();
    ~VorlNSWindowController(); // frees the panel
    VorlNSWindowController(const VorlNSWindowController&) = delete;
    VorlNSWindowController& operator=(const VorlNSWindowController&) = delete;

    TWindow* window() const { return fWindow; }
    // Sets the label's text.
    void setErrorString(const QString& text);
    // Hides the panel; the controller stays.
    void ibCloseWindow(TEventHandler* sender);
    // The close button's action: for a button, hides the panel, releases the
    // controller (testController becomes null, so the next alert builds a
    // new panel) and lets the idle work check for new images again.
    void handleCloseButton(TEventHandler* sender);

    TStaticText* myLabel { nullptr };
    TButton* fCloseButton { nullptr };

private:
    VorlNSPanel* fWindow { nullptr };
};

// The one controller, or null.
extern VorlNSWindowController* testController;

// Shows `text` in the floating panel, above the floating windows, without
// taking the keyboard focus. A second call while the panel is up replaces
// the text.
void myShowFloatingAlertWithString(const QString& text);

// A window that may become the key window even without a title bar.
class Kwelta_Window : public TWindow {
public:
    explicit Kwelta_Window(WindowKind kind = WindowKind::plain)
        : TWindow(kind)
    {
    }
    Kwelta_Window(const Kwelta_Window&) = default;
    Kwelta_Window* Clone() const override { return new Kwelta_Window(*this); }
    bool CanBecomeKeyWindow() const override { return true; }
};
