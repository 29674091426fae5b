// The application's idle work and the event hooks at the end of the target
// chain.

#include "foundation/CurrentInputHandler.h"
#include "app/Vorl2000Application.h"
#include "app/AppleEventDispatch.h"

#include "dropview/SlideShow.h"
#include "dropview/SlideShowPrefs.h"
#include "foundation/RemovableVolumes.h"
#include "foundation/WalkPattern.h"
#include "preview/TPreviewImageWindow.h"
#include "print/FlashOutput.h"
#include "print/TGeneralPrintHandler.h"
#include "print/queue/PrintQueue.h"
#include "sittings/EndOfSitting.h"
#include "sittings/TVORLFileHandler.h"

#include "base/Ticks.h"
#include "framework/EventPump.h"
#include "framework/Window.h"
#include "system/Log.h"

namespace {

// A window posed modally (the new sitting's name, a number to enter) takes
// every key typed meanwhile, the space in a name too: the input handler's
// keys (a camera's space bar grab) wait until it is answered.
bool aWindowIsPosed()
{
    for (TWindow* window : GetWindowList())
        if (window->IsPosing())
            return true;
    return false;
}

// The answer of returnFlashCardVolume when no card is there.
constexpr short kNoFlashCardVolume = -99;

} // namespace

bool TVorl2000Application::DoIdle(IdlePhase phase)
{
    if (phase != idleContinue || fInIdle)
        return false;
    fInIdle = true;
    if (fFlashWritePending) {
        // A card asked for by the flash output: written once it is there.
        unsigned char name[256] = { 0 };
        gPCCardVRefNum = returnFlashCardVolume(kRemovableMassStorageType, name);
        if (gPCCardVRefNum != kNoFlashCardVolume) {
            fFlashWritePending = false;
            if (gCurrentPrintHandler)
                gCurrentPrintHandler->FinishWriteFlashCard2(gPCCardVRefNum);
            else
                writeFlashFolderToCard(gPCCardVRefNum);
        }
    }
    if (!fMainWindow || !fMainWindow->IsShown()) {
        if (TWindow* junk = FindWindowWithIdentifier(MakeOSType("junk"))) {
            RotateAnts();
            junk->ForceRedraw();
        }
        IdlePrintQueue();
        TVORLFileHandler* handler = getCurrentInputHandler();
        if (handler && getCheckForNewFiles() && handler->IsStartSitting()) {
            handler->Check4NewFiles();
            CheckIfNeedToPrint(*handler, GetFrontAppWindow());
        }
        if (getMySlideShowPrefs()->autoStartSlideShow != 0)
            IdleAutoStartSlideShow();
    }
    fInIdle = false;
    return false;
}

// The slide show starts by itself once the mouse has been still for the
// preferences' seconds over the active preview window; every move starts
// the count again.
void TVorl2000Application::IdleAutoStartSlideShow()
{
    auto* preview = dynamic_cast<TPreviewImageWindow*>(FindWindowWithIdentifier(kPreviewWindowIdentifier));
    if (!preview || !preview->IsActiveWindow() || isSlideShowActive())
        return;
    Point where { 0, 0 };
    GetMouse(&where);
    const UInt32 now = TickCount();
    if (where.h != fLastMousePoint.h || where.v != fLastMousePoint.v) {
        fLastMousePoint = where;
        fLastMouseMoveTicks = now;
    }
    if (UInt32(now - fLastMouseMoveTicks) > UInt32(getMySlideShowPrefs()->autoStartSeconds) * 60)
        startSlideShow(true);
}

void TVorl2000Application::RegainControl(bool isFront)
{
    TApplication::RegainControl(isFront);
    if (TWindow* editor = FindWindowWithIdentifier(MakeOSType("tmpd"))) {
        if (TWindow* preview = FindWindowWithIdentifier(MakeOSType("prev")))
            preview->Show(false, true);
        editor->Show(true, true);
        editor->Select();
    }
}

void TVorl2000Application::HandleActivateEvent(TToolboxEvent* event)
{
    TApplication::HandleActivateEvent(event);
    if (TWindow* note = FindWindowWithIdentifier(MakeOSType("noto")); note && note->IsVisible())
        note->SendToBack();
    if (TWindow* media = FindWindowWithIdentifier(MakeOSType("meda")))
        media->Select();
}

void TVorl2000Application::DoKeyEvent(TToolboxEvent* event)
{
    if (TVORLFileHandler* handler = getCurrentInputHandler();
        handler && !aWindowIsPosed() && handler->DoHandleMyKeys(event))
        return;
    TApplication::DoKeyEvent(event);
}

void TVorl2000Application::DoCommandKeyEvent(TToolboxEvent* event)
{
    NSLog("TVorl2000Application::DoCommandKeyEvent");
    TApplication::DoCommandKeyEvent(event);
}
