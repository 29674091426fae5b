#pragma once
// Print handlers of windows whose printing is done elsewhere.
//
// TRedirectedPrintHandler is attached to a window and hands the print
// commands that reach the window to the print handler of another view (the
// preview window's system-printer view, the order summary's order view).
// TMyStdPrintHandler prints the order summary's order view and then closes
// the printing window 'pwdw'. Main thread only.

#include "framework/StdPrintHandler.h"

class TWindow;

// The window of the order summary that shows while its order prints.
inline constexpr IDType kPrintingWindowIdentifier = MakeOSType("pwdw");

class TRedirectedPrintHandler : public TStdPrintHandler {
public:
    // A print handler of `window`, without document and without a view to
    // print.
    explicit TRedirectedPrintHandler(TWindow* window);
    ~TRedirectedPrintHandler() override;

    // Remembers the view whose print handler prints.
    void SetViewToPrint(TView* view);
    TView* GetViewToPrint() const { return viewToPrint; }

    // The print commands: the current canvas becomes the chooser canvas; the
    // first print of a run always shows the job dialog (177 becomes 178);
    // 178 in the preview window on a printer other than the system printer
    // is the window's own print; otherwise the view to print's handler
    // prints, and what it does not handle passes on.
    void DoMenuCommand(CommandNumber command) override;
    // The view to print's print menus, then the framework's; with a view to
    // print, page setup (176) and print (178) are enabled.
    void DoSetupMenus() override;

private:
    TStdPrintHandler* ViewHandler() const;

    TView* viewToPrint { nullptr };
};

class TMyStdPrintHandler : public TStdPrintHandler {
public:
    // A print handler of `view`, without document.
    explicit TMyStdPrintHandler(TView* view);
    ~TMyStdPrintHandler() override;

    // The framework's print, then the window 'pwdw' closes when it is open.
    bool Print(CommandNumber command) override;
};
