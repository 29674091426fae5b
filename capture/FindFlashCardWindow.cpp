/*
 * Finds a memory card's volume, first among those already mounted and then by waiting in a modal
 * window until one appears. myCheckForFlashCard runs the whole search: it offers a card already
 * present, and otherwise poses the window, whose idle calls poll for a volume. A poll that
 * succeeds stores the name and reference number in the window and dismisses it with its own
 * identifier, while a button dismisses it with the button's. That identifier is the modal answer
 * from which the result code is chosen.
 */
#include "capture/FindFlashCardWindow.h"

#include "sittings/OutputMediaPrefs.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/Volumes.h"

#include "files/VolumeProviders.h"
#include "framework/Alerts.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "system/Bundle.h"
#include "system/Log.h"

#include <cstring>

namespace {

constexpr IDType kProgressBar = MakeOSType("prog");
constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr IDType kFound = MakeOSType("foun");
constexpr UInt32 kIdleTicks = 10;
constexpr UInt32 kNoMoreIdle = 0x7FFFFFFF;

} // namespace

const char* const ClassName_TCardWindow = "TCardWindow";
const char* const ClassName_TFindFlashCardWindow = "TFindFlashCardWindow";

TView* _DefaultConstructor_TCardWindow()
{
    return new TCardWindow;
}

TView* _DefaultConstructor_TFindFlashCardWindow()
{
    return new TFindFlashCardWindow;
}

// A view that cannot be made is logged and becomes null instead of an exception, so callers must
// test the result.
TWindow* makeWindowOfView(short viewID)
{
    try {
        return NewTemplateWindow(viewID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The window of view %d cannot be made: %s", int(viewID), e.what());
        return nullptr;
    }
}

// The window is returned still open, and closing it is left to the caller; null means it could not
// be made.
TWindow* OpenCameraSearchWindow()
{
    TWindow* window = makeWindowOfView(kCameraSearchWindowID);
    if (!window)
        return nullptr;
    Str255 text {};
    GetIndString(text, kCameraSearchStringList, kCameraSearchStringIndex);
    if (auto* shown = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("text"))))
        shown->SetText(CStr255_AC(text), false);
    window->Open();
    window->Select();
    myNewApplicationPollEvent();
    return window;
}

// ---- TCardWindow ----------------------------------------------------------------------

TCardWindow::TCardWindow()
    : TWindow(WindowKind::modal)
{
}

TCardWindow::~TCardWindow()
{
    SetIdleFreq(kNoMoreIdle);
}

void TCardWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit) {
        if (auto* button = dynamic_cast<TView*>(source)) {
            // The identifier of the button becomes the answer PoseModally returns, so it must
            // match the constants compared there.
            Dismiss(button->GetIdentifier());
            return;
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void TCardWindow::ShowOKButtonForModifiers()
{
    TView* ok = FindSubView(kOKButton);
    if (!ok)
        return;
    const UInt16 modifiers = GetCurrentKeyModifiers();
    // Command and Control must be down with Shift and Option up. The test is repeated at each
    // idle, so the button comes and goes with the keys.
    const bool show = (modifiers & cmdKey) && (modifiers & controlKey) && !(modifiers & shiftKey)
        && !(modifiers & optionKey);
    if (ok->IsShown() != show)
        ok->Show(show, true);
}

void TCardWindow::EndWithCardFound()
{
    Dismiss(kFound);
    ForceRedraw();
    SetIdleFreq(kMaxIdleTime);
}

// ---- TFindFlashCardWindow ---------------------------------------------------------------

void TFindFlashCardWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    if (auto* progress = dynamic_cast<TProgressIndicator*>(FindSubView(kProgressBar)))
        progress->SetIndeterminate(true, true);
    ShowOKButtonForModifiers();
    Open();
    SetIdleFreq(kIdleTicks);
    if (getMyFlashCardWritePrefs()->useDebugMethod) {
        // The count is taken after unmounting, so it is the baseline that a newly mounted card
        // must exceed: with 1 volume left, a count of 2 ends the wait.
        unmountAllVolumes();
        gNumberOfMountedVolumes = CountMountedVolumes(nullptr);
    }
}

bool TFindFlashCardWindow::DoIdle(IdlePhase phase)
{
    if (auto* progress = dynamic_cast<TProgressIndicator*>(FindSubView(kProgressBar)))
        progress->SetValue(progress->GetValue() + 1, true);
    if (phase != idleContinue)
        return false;
    bool found = false;
    if (getMyFlashCardWritePrefs()->useDebugMethod) {
        // -99 stands for no volume, here and in the results of returnFlashCardVolume.
        short last = -99;
        if (CountMountedVolumes(&last) > gNumberOfMountedVolumes) {
            Str255 name { 0 };
            GetVolumeNameFromVRefNum(name, last);
            fVolumeName = CStr255_AC(name);
            fVRefNum = last;
            found = true;
        }
    } else {
        Str255 name { 0 };
        const short volume = returnFlashCardVolume(fVolumeType, name);
        if (volume != -99) {
            fVolumeName = CStr255_AC(name);
            fVRefNum = volume;
            found = true;
        }
    }
    ShowOKButtonForModifiers();
    if (found)
        EndWithCardFound();
    return found;
}

// Returns 3 when a card was found and accepted, 1 when the wait ended with the OK button, and 2
// for another answer or when the window cannot be made. vRefNum may be null.
short myCheckForFlashCard(volumeType kind, unsigned char (&name)[256], short* vRefNum)
{
    short found = returnFlashCardVolume(kind, name);
    if (vRefNum)
        *vRefNum = found;
    if (found != -99) {
        ParamText(name, nullptr, nullptr, nullptr);
        if (MacAppAlert(kFlashCardFoundAlert, nullptr, 2) == 1)
            return 3;
        // A declined card is unmounted before the wait begins; left mounted, it could be found
        // again by the first poll.
        UnmountVol(name, found);
    }

    TWindow* window = makeWindowOfView(kFindFlashCardWindowID);
    if (!window)
        return 2;
    auto* waiting = dynamic_cast<TFindFlashCardWindow*>(window);
    if (!waiting) {
        NSLog("myCheckForFlashCard: view %d is not a flash-card waiting window", int(kFindFlashCardWindowID));
        window->Close();
        return 2;
    }
    waiting->SetSearchVolumeType(kind);
    const IDType answer = waiting->PoseModally();
    // The name is copied whole, length byte included, and before Close, because the window holds
    // it.
    std::memcpy(name, waiting->GetVolumeName().Data(), 256);
    if (vRefNum)
        *vRefNum = waiting->GetFoundVolume();
    waiting->Close();
    if (answer == kFound)
        return 3;
    if (answer == kOKButton)
        return 1;
    return 2;
}
