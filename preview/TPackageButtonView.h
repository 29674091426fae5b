#pragma once
// The package-button window 'pabu' (view resources 1243 and 1261): one
// button per package ('pck0' + n) that prints the package for the current
// images with one click, and 'rtrn', which leaves the sitting (back to the
// main window, or on to the next customer in the organisation's customer
// mode). A package named "LOCK" marks the page's single image processed
// instead of printing; the codes "VORL-HX" and "VORL-HX2" start the
// high-resolution upload workflows. Main thread only.

#include "framework/View.h"

class TPackageButtonView : public TView {
public:
    TPackageButtonView() = default;
    TPackageButtonView(const TPackageButtonView&) = default;
    ~TPackageButtonView() override = default;
    TPackageButtonView* Clone() const override { return new TPackageButtonView(*this); }

    // The buttons' titles: the packages' names, "Unavailable" (dimmed) for a
    // button without a package; the return button's title.
    void DoPostCreate(TDocument* itsDocument) override;
    // The buttons' titles and states for the packages stored now.
    void ShowPackages(bool redraw);
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // The identifier of the button of package n.
    static IDType ButtonID(short n);

private:
    // Answers true when the event ends here.
    bool PressPackage(TView* button, short n);
    void Return();
};

void RegisterPackageButtonClasses();

class TWindow;

// The package-button window from view resource 1243 (1261 when
// halfSizeThumbnailWindow is off), made but not opened; none when it cannot
// be built (logged).
TWindow* MakePackageButtonWindow();
// The open window's buttons for the packages stored now (after a change of
// the packages).
void ShowCurrentPackages();
// Command 1213: the open window to the front and shown with the current packages, else a new one opened.
void ShowPackageButtonWindow();
// The window (when there is one) at a change of the preview window's mode:
// in front and shown in modes 1, 4, 5 and 6, hidden in 2 and 3, shown in
// mode 2 on a wide screen.
void ShowPackageButtonWindowForMode(short mode, bool wideScreen);
// Closes and frees the window when there is one.
void ClosePackageButtonWindow();
