/*
 * A single alert panel is built on demand, filled with text, shown, and torn down by its own close
 * button. myShowFloatingAlertWithString creates a controller in testController when there is none
 * and otherwise reuses it, so at most one is reachable at a time. The panel passes hits on the
 * close button to handleCloseButton, which hides the panel, clears testController and then
 * arranges the deletion.
 */
#include "foundation/FloatingAlert.h"

#include "foundation/CurrentInputHandler.h"

#include "framework/Controls.h"
#include "system/Log.h"

#include <QCoreApplication>

VorlNSWindowController* testController = nullptr;

namespace {

// The panel's size and its parts (window coordinates).
constexpr long kPanelWidth = 380;
constexpr long kPanelHeight = 100;

} // namespace

// ---- VorlNSPanel -------------------------------------------------------------------

VorlNSPanel::VorlNSPanel(VorlNSWindowController* controller)
    : TWindow(WindowKind::floating)
    , fController(controller)
{
}

bool VorlNSPanel::CanBecomeKeyWindow() const
{
    NSLog("%s-%s - will return NO...", "VorlNSPanel", "canBecomeKeyWindow");
    return false;
}

void VorlNSPanel::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // Hits on the controller's own close button stop here; every other event, and any hit while
    // fController is null, goes on to TWindow.
    if (eventNumber == mButtonHit && fController && source == fController->fCloseButton) {
        fController->handleCloseButton(source);
        return;
    }
    TWindow::DoEvent(eventNumber, source, event);
}

// ---- VorlNSWindowController ------------------------------------------------------------

VorlNSWindowController::VorlNSWindowController()
{
    fWindow = new VorlNSPanel(this);
    fWindow->SetIdentifier(MakeOSType("flal"));
    const CLongRect_AC screen = fWindow->GetScreenRect();
    const long left = screen.left + (screen.Width() - kPanelWidth) / 2;
    // A third of the free height stays above the panel: on a screen 1000 high, (1000 - 100) / 3
    // leaves 300 above and 600 below.
    const long top = screen.top + (screen.Height() - kPanelHeight) / 3;
    fWindow->SetFrame(CLongRect_AC(left, top, left + kPanelWidth, top + kPanelHeight), false);

    myLabel = new TStaticText;
    myLabel->SetIdentifier(MakeOSType("labl"));
    myLabel->SetFrame(CLongRect_AC(20, 14, kPanelWidth - 20, 54), false);
    fWindow->AddSubView(myLabel);

    fCloseButton = new TButton;
    fCloseButton->SetIdentifier(MakeOSType("clos"));
    fCloseButton->SetText(CStr255_AC("Close"), false);
    // This gives x from 280 to 360, so the button's right edge lines up with the label's.
    fCloseButton->SetFrame(CLongRect_AC(kPanelWidth - 100, 62, kPanelWidth - 20, 88), false);
    fWindow->AddSubView(fCloseButton);
}

VorlNSWindowController::~VorlNSWindowController()
{
    if (fWindow)
        fWindow->Close();
}

void VorlNSWindowController::setErrorString(const QString& text)
{
    if (myLabel)
        myLabel->SetText(CStr255_AC::FromUtf8(text.toStdString()), true);
}

void VorlNSWindowController::ibCloseWindow(TEventHandler*)
{
    if (fWindow)
        fWindow->Show(false, false);
}

void VorlNSWindowController::handleCloseButton(TEventHandler* sender)
{
    NSLog("%s => %s...", "VorlNSWindowController", "handleCloseButton:");
    // The cast also fails for a null sender, so the panel then stays up and the controller lives
    // on.
    if (!dynamic_cast<TButton*>(sender))
        return;
    if (fWindow)
        fWindow->Show(false, false);
    // Cleared before the deletion is queued: an alert raised in between builds a new controller
    // instead of filling one that is about to go.
    if (testController == this)
        testController = nullptr;
    setCheckForNewFiles(true);
    // The button's click is still on the stack: the controller and its panel
    // go once it is over.
    VorlNSWindowController* released = this;
    // The queued call needs an application object to deliver it; without one the deletion happens
    // at once.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [released] { delete released; }, Qt::QueuedConnection);
    else
        delete released;
}

// ---- The floating alert ----------------------------------------------------------------

void myShowFloatingAlertWithString(const QString& text)
{
    if (!testController)
        testController = new VorlNSWindowController;
    testController->setErrorString(text);
    TWindow* window = testController->window();
    window->SetLevel(CGWindowLevelForKey(kCGPopUpMenuWindowLevelKey));
    window->Show(true, true);
    window->Select();
}
