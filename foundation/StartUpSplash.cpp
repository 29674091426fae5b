/*
 * Puts a status window on screen while start-up runs and rewrites its text step by step. Creation
 * builds the window, fits it to its contents, draws it and polls events once; each update finds
 * the text view again by its identifier, so no state is kept here between calls. The caller holds
 * the window pointer and passes it to the update and destroy calls.
 */
#include "foundation/StartUpSplash.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/Messages.h"

#include "base/MacException_AC.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"
#include "system/SysBeep.h"

namespace {

constexpr short kSplashWindowID = 1700;
constexpr short kSplashContentsID = 1018;
constexpr IDType kStatusView = MakeOSType("stat");
constexpr IDType kWindowBackView = MakeOSType("Ceuv");
constexpr IDType kContentsBackView = MakeOSType("Beuv");
// The ticks each status line stays before the next step may replace it.
constexpr long kStatusTicks = 10;

TStaticText* statusView(TView* window)
{
    // The cast also gives null when the view found is not a static text.
    return window ? dynamic_cast<TStaticText*>(window->FindSubView(kStatusView)) : nullptr;
}

} // namespace

TView* PlaceWindowContents(TWindow* window, short contentsID, bool showCeuv)
{
    // The contents stand at the window's origin.
    TView* contents = DoCreateViews(nullptr, window, contentsID);
    const CLongRect_AC inner = contents->GetFrame();
    const CLongRect_AC frame = window->GetFrame();
    // The top left corner stays and only the size follows the contents: a window at (100, 50) with
    // contents 400 wide and 200 high ends at (500, 250).
    window->SetFrame(CLongRect_AC(frame.left, frame.top, frame.left + inner.Width(), frame.top + inner.Height()), true);
    TView* back = window->FindSubView(kWindowBackView);
    TView* contentsBack = contents->FindSubView(kContentsBackView);
    // Without both views the background keeps its frame and `showCeuv` has no effect.
    if (back && contentsBack) {
        back->SetFrame(contentsBack->GetFrame(), true);
        back->Show(showCeuv, true);
    }
    return contents;
}

TWindow* MyStartupSplashWindowCreate(TemplatePascalStr<64> /*unused*/)
{
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kSplashWindowID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The start-up splash window could not be built (error %d)", int(e.GetError()));
        SysBeep(1);
        return nullptr;
    }
    try {
        // A failure from here on is only logged: the window exists already, so it is still opened
        // and returned, perhaps without its contents.
        PlaceWindowContents(window, kSplashContentsID, false);
        if (TStaticText* status = statusView(window))
            status->SetText(CStr255_AC::FromUtf8("Starting Up Application…"), true);
    } catch (const CMacException_AC& e) {
        NSLog("The start-up splash contents could not be built (error %d)", int(e.GetError()));
    }
    // On screen before the next start-up step, which does not return to the
    // event loop.
    window->Open();
    window->UpdateWindow();
    myNewApplicationPollEvent();
    return window;
}

void MyStartUpSplashWindowUpdateStatus(TView* window, CStr255_AC text)
{
    if (text.IsEmpty())
        return;
    // The log shows how far start-up got, also when there is no window.
    NSLog("Start-up status: %s", text.ToUtf8().c_str());
    if (!window)
        return;
    TStaticText* status = statusView(window);
    if (status)
        status->SetText(text, true);
    waitfor(kStatusTicks);
    // `window` may be a view inside the window, so the redraw goes to the window that holds it.
    if (TWindow* w = window->GetWindow())
        w->UpdateWindow();
    myNewApplicationPollEvent();
}

short MyStartupSplashWindowDestroy(TWindow* window)
{
    if (window)
        window->Close();
    return 0;
}
