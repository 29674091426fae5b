/*
 * Turns the button and picture events of the order-entry window into quantity changes, order
 * actions and window commands. DoEvent picks one branch by the sender's four-character identifier,
 * and an identifier it does not know goes on to TFloatWindow. An event from a small picture leads
 * to ShowPicture, which fills the large view and sets the quantities back to 0. The quantities
 * live in the text of the window's fields, so nothing has to be kept in step with them here.
 */
#include "orders/T_NUP_POSViewWindow.h"

#include "foundation/Messages.h"
#include "imaging/OffscreenPicture.h"
#include "imaging/Offscreen.h"
#include "orders/PrintCountFiles.h"
#include "printers/SpoolerFolders.h"
#include "foundation/CompanionApps.h"

#include "foundation/CloseWindowCommand.h"
#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <cstdio>
#include <string>

namespace {

constexpr long kPictureClicked = 26;
constexpr long kReturnToMainWindow = 1000;
constexpr short kCountOrderBatch = 10;

NewCustomerSittingStarter gNewCustomerSittingStarter = nullptr;

} // namespace

// One starter serves the whole program: a later call replaces the earlier one, and null brings
// back the log line in DoEvent.
void setNewCustomerSittingStarter(NewCustomerSittingStarter starter)
{
    gNewCustomerSittingStarter = starter;
}

T_NUP_POSViewWindow::~T_NUP_POSViewWindow() = default;

// The large view gets a duplicate of the small picture's offscreen, or null if that has none. If
// either view is not a TOffscreenPicture the large one stays as it is, but the quantities still go
// to 0.
void T_NUP_POSViewWindow::ShowPicture(TView* picture)
{
    auto* source = dynamic_cast<TOffscreenPicture*>(picture);
    auto* large = dynamic_cast<TOffscreenPicture*>(FindSubView(MakeOSType("phto")));
    if (source && large)
        large->SetOffscreen(source->GetOffscreen() ? myDuplicateGWorld(source->GetOffscreen()) : nullptr);
    // A new picture starts with empty quantities.
    for (int i = 0; i <= 4; ++i)
        if (TView* field = FindSubView(QuantityFieldID(i)))
            SetQuantityText(field, "0");
}

void T_NUP_POSViewWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    flushStickyFingers();
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : 0;
    const auto is = [id](const char (&name)[5]) { return id == MakeOSType(name); };

    // The steppers are push buttons (a click) or picture buttons (a
    // tracking step); their other events only total.
    const bool stepClick = eventNumber == mButtonHit || eventNumber == mPictureHit;
    // 'qup0' yields index 0, which is a match, hence the tests for >= 0.
    if (const int up = DigitIndexOf(id, "qup", '0', '4'); up >= 0) {
        if (stepClick)
            StepQuantityBeside(view, up, +1);
        CalculateTotal();
    } else if (const int down = DigitIndexOf(id, "qdn", '0', '4'); down >= 0) {
        if (stepClick)
            StepQuantityBeside(view, down, -1);
        CalculateTotal();
    } else if (DigitIndexOf(id, "pct", '1', '6') >= 0) {
        if (eventNumber == kPictureClicked) {
            char message[64];
            std::snprintf(message, sizeof message, "event number = %d", int(eventNumber));
            DisplayNormalMessage(message);
        }
        ShowPicture(view);
    } else if (is("pral")) {
        if (!WereAnyPackagesSelected()) {
            DisplayNormalMessage("You have not selected any packages!");
        } else if (ConfirmOrderAction("print all orders")) {
            PrintAllOrders();
            // Counts one batch for each confirmed press, however many orders it held.
            addToPrintCount(1, kCountOrderBatch, 0, 0);
        }
    } else if (is("clal")) {
        if (ConfirmOrderAction("clear all orders"))
            ClearAllOrders();
    } else if (is("mkcd")) {
        if (!WereAnyPackagesSelected())
            DisplayNormalMessage("You have not selected any packages!");
        else
            MakeCD(false);
    } else if (is("hrcd") || is("cntl")) {
        MakeCD(true);
    } else if (is("newc")) {
        // Does nothing unless the preview window exists; the sitting starts with an empty customer
        // ID.
        if (FindWindowWithIdentifier(MakeOSType("prev"))) {
            if (gNewCustomerSittingStarter)
                gNewCustomerSittingStarter(CStr255_AC());
            else
                NSLog("Order entry: a new customer sitting cannot be started from here");
        }
    } else if (is("proc")) {
        BringUpSpooler();
    } else if (is("clse")) {
        // The close is posted as a command, so the window is not closed while its own DoEvent is
        // still running.
        if (gApplication)
            gApplication->PostCommand(new TCloseWindowCommand(this));
        ShowMenuBar();
    } else if (is("canc")) {
        if (gApplication)
            gApplication->DoMenuCommand(kReturnToMainWindow);
    } else {
        TFloatWindow::DoEvent(eventNumber, source, event);
    }
}

void RegisterOrderEntryWindowClasses()
{
    RegisterViewClass<T_NUP_POSViewWindow>("T_NUP_POSViewWindow");
}
