/*
 * Shows the outcome of a CD burn with a picture of the disc, and starts another burn on request.
 * showCDImageThatWasBurned reuses or creates the window, sets its buttons, text and picture from
 * the result code, then opens it. The window's DoEvent later hides it, closes it and, for two of
 * its four commands, calls burnAgain.
 */
#include "print/BurnedCDWindow.h"

#include "print/CDOutput.h"
#include "print/handlers/TCDPrintHandler.h"

#include "foundation/CloseWindowCommand.h"
#include "imaging/Offscreen.h"
#include "imaging/OffscreenPicture.h"
#include "prefs/CurrentPrinter.h"
#include "printers/PrintStatistics.h"

#include "base/MacException_AC.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

namespace {

constexpr IDType kWindowIdentifier = MakeOSType("bcdw");
constexpr IDType kStatusText = MakeOSType("sta0");
constexpr IDType kPicture = MakeOSType("view");
constexpr IDType kFailButtons = MakeOSType("fail");
constexpr IDType kSuccessButtons = MakeOSType("succ");
constexpr IDType kAbort = MakeOSType("abrt");
constexpr IDType kBurn = MakeOSType("burn");
constexpr IDType kDone = MakeOSType("done");
constexpr IDType kTryAgain = MakeOSType("trya");
constexpr short kCDPrinterType = 22;
// Counts of the CD output: finished CDs.
constexpr short kFinishedCDKind = 2;

// Where the two button groups go: the shown place and the place below the
// window's content.
constexpr long kButtonsLeft = 204;
// Both places lie 200 apart, and a group is moved between them instead of being hidden or shown.
constexpr long kShownTop = 126;
constexpr long kHiddenTop = 326;

// Picks the button group. A burn in progress uses the fail group too, while ready, burner quit and
// any unknown code get the success group.
bool IsErrorLayout(long code)
{
    switch (code) {
    case kCDBurnFailed:
    case kCDNotBlank:
    case kCDBurnInProgress:
    case kCDInsertBlank:
    case kCDBurnDeclined:
    case kCDBurnerNotFound:
        return true;
    default:
        return false;
    }
}

// The text of a result, MacRoman; null for a code that leaves the text.
const char* ResultText(long code)
{
    switch (code) {
    case kCDBurnReady:
        return "Your CD For This Image is READY!";
    case kCDBurnFailed:
        // \xC9 is the MacRoman ellipsis and \r the classic Mac line break, so these strings must
        // not be converted from UTF-8.
        return "CD Burn FAILED!!\rPlease Discard this BAD CD\xC9\r\rTo Burn a CD of this image, click on 'Try "
               "Again'\rOtherwise, click on 'Abort'";
    case kCDNotBlank:
        return "This Disc Is NOT Blank!\r\rTo Burn a CD of this image, click on 'Try Again'\rOtherwise, click on "
               "'Abort'";
    case kCDBurnInProgress:
        return "CD Burn - In Progress\xC9";
    case kCDInsertBlank:
        return "Please Insert A NEW BLANK Disc!!!";
    case kCDBurnerQuit:
        return "The RaroRare.app Has Quit Normally...";
    case kCDBurnDeclined:
        return "Are Your Sure You Do NOT Want to make a CD???";
    case kCDBurnerNotFound:
        return "A CD-Burner Was NOT Found!!!\rPlease Check Your Device or Connections!!!";
    default:
        return nullptr;
    }
}

void Place(TWindow* window, IDType id, long top)
{
    if (TView* view = window->FindSubView(id))
        view->Locate(kButtonsLeft, top, true);
}

// At most one window is made, since an open one is found by its identifier and reused. A failure
// to build it is logged and returned as null.
TWindow* BurnedCDWindow()
{
    if (TWindow* window = FindWindowWithIdentifier(kWindowIdentifier))
        return window;
    try {
        return NewTemplateWindow(kBurnedCDWindowID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("the burned-CD window cannot be made (%s)", e.what());
        return nullptr;
    }
}

} // namespace

void showCDImageThatWasBurned(long resultCode)
{
    TWindow* window = BurnedCDWindow();
    // Without a window the call ends here, so a finished CD is not counted either.
    if (!window)
        return;
    const bool error = IsErrorLayout(resultCode);
    // Both groups are placed every time, because a reused window still has the layout of the
    // previous result.
    Place(window, kFailButtons, error ? kShownTop : kHiddenTop);
    Place(window, kSuccessButtons, error ? kHiddenTop : kShownTop);
    // A code without a text leaves the status line as it was.
    if (const char* text = ResultText(resultCode))
        if (auto* status = dynamic_cast<TStaticText*>(window->FindSubView(kStatusText)))
            status->SetText(CStr255_AC(text), true);
    // Counts one CD for each call with the ready code, so reporting the same disc twice would
    // count it twice.
    if (resultCode == kCDBurnReady)
        countPrints(1, kFinishedCDKind, kCDPrinterType, getCurrentCanvasNumber());
    if (auto* picture = dynamic_cast<TOffscreenPicture*>(window->FindSubView(kPicture))) {
        // The view disposes of its offscreen, so it is given a duplicate; handing over the CD
        // output's own would free it while still in use there. With no offscreen the picture is
        // set to null.
        picture->SetDoDisposeOffscreen(true);
        picture->SetOffscreen(getCDOffscreen() ? myDuplicateGWorld(getCDOffscreen()) : nullptr);
    }
    window->Open();
}

void TShowBurnedImageWindow::DoEvent(EventNumber number, TEventHandler* source, TEvent* event)
{
    // A command can arrive as the event number itself or as the identifier of a clicked button.
    IDType command = static_cast<IDType>(number);
    if (number == mButtonHit)
        if (const auto* button = dynamic_cast<const TView*>(source))
            command = button->GetIdentifier();
    if (command != kAbort && command != kBurn && command != kDone && command != kTryAgain) {
        TFloatWindow::DoEvent(number, source, event);
        return;
    }
    // Hidden at once, because the close is only posted: the window is still handling its own event
    // and should not be destroyed in the middle of it.
    Show(false, true);
    if (gApplication)
        gApplication->PostCommand(new TCloseWindowCommand(this));
    else
        Close();
    // Abort and done only close the window. No member is used from here on, as the window may
    // already be gone if Close ran directly. A failed start is logged, not shown.
    if (command == kBurn || command == kTryAgain)
        if (const OSErr launched = burnAgain(); launched != noErr)
            NSLog("the disc burner could not be started again (%d)", int(launched));
}

void RegisterBurnedCDWindowClasses()
{
    RegisterViewClass<TShowBurnedImageWindow>("TShowBurnedImageWindow");
}
