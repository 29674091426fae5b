#include "print/system/TRedirectedPrintHandler.h"

#include "foundation/Messages.h"
#include "prefs/CurrentPrinter.h"
#include "printers/SystemPrintState.h"
#include "printers/canvases/PrinterTypes.h"

#include "framework/Menus.h"
#include "framework/View.h"
#include "framework/Window.h"
#include "system/Log.h"

namespace {
// The sitting's preview window, whose own print is the photo printer's.
constexpr IDType kPreviewIdentifier = MakeOSType("prev");
} // namespace

TRedirectedPrintHandler::TRedirectedPrintHandler(TWindow* window)
    : TStdPrintHandler(nullptr, window)
{
}

TRedirectedPrintHandler::~TRedirectedPrintHandler() = default;

TStdPrintHandler* TRedirectedPrintHandler::ViewHandler() const
{
    return viewToPrint ? TStdPrintHandler::GetPrintHandler(viewToPrint) : nullptr;
}

void TRedirectedPrintHandler::SetViewToPrint(TView* view)
{
    // The view's handler keeps its print info current itself (it restores
    // it when it is given its window), so there is nothing to refresh here.
    viewToPrint = view;
}

void TRedirectedPrintHandler::DoMenuCommand(CommandNumber command)
{
    tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    if (!canvas)
        DisplayNormalMessage("TRedirectedPrintHandler::DoMenuCommand: Nil getCurrentCanvas Ptr!");
    setChooserCanvas(canvas);

    if (command == cPrintOne && !gDidSelectedChooser)
        command = cPrint; // the first system print of a run shows the job dialog

    const bool printCommand = command == cPrintOne || command == cPrint;
    if (printCommand && !canvas)
        return; // nothing to print without a canvas

    auto* window = dynamic_cast<TWindow*>(GetView());
    if (command == cPrint && getMyPrinterType() != kChooserPrinterType && window
        && window->GetIdentifier() == kPreviewIdentifier) {
        window->DoMenuCommand(command); // the photo printer's print of the window
        return;
    }

    if (TStdPrintHandler* handler = ViewHandler()) {
        TEventHandler* const savedNext = viewToPrint->GetNextHandler();
        if (GetNextHandler())
            viewToPrint->SetNextHandler(GetNextHandler());
        const bool handled = handler->DoPrintCommand(command);
        viewToPrint->SetNextHandler(savedNext);
        if (handled)
            return;
    }
    TBehavior::DoMenuCommand(command);
}

void TRedirectedPrintHandler::DoSetupMenus()
{
    if (TStdPrintHandler* handler = ViewHandler())
        handler->DoSetupPrintMenus();
    TBehavior::DoSetupMenus();
    if (viewToPrint) {
        EnableCommand(cPrint, true);
        EnableCommand(cPageSetup, true);
    }
}

TMyStdPrintHandler::TMyStdPrintHandler(TView* view)
    : TStdPrintHandler(nullptr, view)
{
}

TMyStdPrintHandler::~TMyStdPrintHandler() = default;

bool TMyStdPrintHandler::Print(CommandNumber command)
{
    const bool printed = TStdPrintHandler::Print(command);
    if (TWindow* printing = FindWindowWithIdentifier(kPrintingWindowIdentifier))
        printing->Close();
    return printed;
}
