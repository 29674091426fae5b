/*
 * Shows the progress of long operations and carries the operator's wish to cancel or pause back to
 * the working loop. The shared TMyProgressIndicator owns one TProgressWindow built from a template
 * and passes texts, values and steps on to it. The window's buttons and the Escape key set flags
 * on that shared instance, and the loop learns of a cancel from the result of Continue. A run goes
 * from Start through repeated Continue calls to Stop, which hides the window but keeps it for the
 * next run. TProgressView2 is separate: it keeps its own bar, arrows and pause flag and doesn't
 * use the shared instance.
 */
#include "foundation/ProgressIndicator.h"

#include "base/MacException_AC.h"
#include "base/Ticks.h"
#include "foundation/EventPolling.h"
#include "framework/Alerts.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/EventPump.h"
#include "framework/ViewResources.h"
#include "graphics/QuickDraw.h"
#include "graphics/QDOffscreen.h"
#include "foundation/CropGeometry.h"
#include "foundation/OffscreenCopying.h"
#include "system/Bundle.h"
#include "system/Log.h"

#include <algorithm>
#include <cstdio>

TMyProgressIndicator* gProgressIndicator = nullptr;

void progressStatus(const char* macRomanText)
{
    if (gProgressIndicator)
        gProgressIndicator->SetStatus(CStr255_AC(macRomanText));
}

void progressImage(GWorldPtr page)
{
    if (gProgressIndicator)
        gProgressIndicator->SetImage(page);
}

void progressContinue()
{
    if (gProgressIndicator)
        gProgressIndicator->Continue(0);
}

void progressStop()
{
    if (gProgressIndicator)
        gProgressIndicator->Stop();
}

namespace {

constexpr short kStatusActionList = 4115;

// Templates whose every step redraws the whole window and the others.
bool RedrawsEverything(short windowID)
{
    switch (windowID) {
    case 9001: case 9007: case 9008: case 9010: case 9011: case 9012: case 9017: case 9019:
        return true;
    default:
        return false;
    }
}

// Sets the text of the static text or edit field `viewID` under `root`.
void SetTextOfSubview(const TView& root, unsigned long viewID, const CStr255_AC& text, bool redraw)
{
    // A missing view gives null, both casts then fail, and the text is dropped silently; templates
    // may therefore leave out text fields.
    TView* view = root.FindSubView(static_cast<IDType>(viewID));
    if (auto* label = dynamic_cast<TStaticText*>(view))
        label->SetText(text, redraw);
    else if (auto* edit = dynamic_cast<TEditText*>(view))
        edit->SetText(text, redraw);
}

} // namespace

// ---- TProgressWindow ----------------------------------------------------------

void TProgressWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    fProgressBar = dynamic_cast<TProgressIndicator*>(FindSubView(MakeOSType("pbar")));
    ThrowIfNULLResource_AC(fProgressBar);
    // The arrows are optional, unlike the bar, and their identifier here is 'carw', while
    // TProgressView2 looks for 'arrw'.
    if (auto* arrows = dynamic_cast<TChasingArrows*>(FindSubView(MakeOSType("carw")))) {
        NSLog("This TProgressWindow Has Chasing Arrows");
        arrows->StartAnimation();
    }
}

void TProgressWindow::Reset()
{
    if (fProgressBar)
        fProgressBar->SetMaximum(0, true);
}

// A maximum of -1 means work of unknown length and only switches the bar to its indeterminate
// state. Otherwise mode and maximum are set without redrawing, so that the bar is redrawn once,
// with the value 0 in place.
void TProgressWindow::Start(long maximum)
{
    if (!fProgressBar)
        return;
    if (maximum == -1) {
        fProgressBar->SetIndeterminate(true, true);
        return;
    }
    fProgressBar->SetIndeterminate(false, false);
    fProgressBar->SetMaximum(maximum, false);
    fProgressBar->SetValue(0, true);
    Continue(0);
}

// The step is relative: a bar at 40 given 5 goes to 45. An indeterminate bar has no value to
// advance, so the step is ignored and only an event poll is made.
void TProgressWindow::Continue(long step)
{
    if (!fProgressBar)
        return;
    if (fProgressBar->IsIndeterminate()) {
        myApplicationPollEvent();
        return;
    }
    // A negative step leaves the value alone and just updates the bar; SetProgress relies on this
    // after setting the value itself.
    if (step >= 0)
        fProgressBar->SetValue(fProgressBar->GetValue() + step, true);
    fProgressBar->Update();
}

void TProgressWindow::Stop()
{
    if (fProgressBar)
        fProgressBar->SetValue(fProgressBar->GetMaximum(), true);
}

void TProgressWindow::SetText(unsigned long viewID, CStr255_AC text, bool redraw)
{
    SetTextOfSubview(*this, viewID, text, redraw);
}

void TProgressWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
    // The window has no link to its owner: its buttons act on the shared one.
    if (id == MakeOSType("stop") && gProgressIndicator) {
        // Besides setting the flag, the button queues an Escape key press, so code that watches
        // the event queue for Escape notices the stop too. The message holds the character in its
        // low byte and the key code in the next: 0x1B and 0x35 give 0x351B.
        EventRecord escape;
        escape.what = keyDown;
        escape.message = kEscapeCharCode | (UInt32(kVK_Escape) << 8);
        escape.when = TickCount();
        PostEventRecord(escape);
        gProgressIndicator->fCancelled = true;
    } else if (id == MakeOSType("paus") && gProgressIndicator) {
        // Only a flag and a notice in 'txt6'; the work goes on until the caller asks WasPaused.
        // ResetPause undoes both.
        gProgressIndicator->fPaused = true;
        gProgressIndicator->SetText6(CStr255_AC::FromUtf8("One moment please\u2026"));
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void TProgressWindow::DoKeyEvent(TToolboxEvent* event)
{
    // Sets the same flag as the stop button; the event still goes on to the base class.
    if (event && event->GetCharacter() == kEscapeCharCode && gProgressIndicator)
        gProgressIndicator->fCancelled = true;
    TWindow::DoKeyEvent(event);
}

// ---- TProgressView2 ---------------------------------------------------------------

TProgressIndicator* TProgressView2::GetProgressBar()
{
    // Looked up on first use and then kept; while the view has no bar, each call searches again
    // and answers null.
    if (!fProgressBar)
        fProgressBar = dynamic_cast<TProgressIndicator*>(FindSubView(MakeOSType("pbar")));
    return fProgressBar;
}

TChasingArrows* TProgressView2::GetChasingArrows()
{
    if (!fChasingArrows)
        fChasingArrows = dynamic_cast<TChasingArrows*>(FindSubView(MakeOSType("arrw")));
    return fChasingArrows;
}

void TProgressView2::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    GetProgressBar();
    GetChasingArrows();
    SetChasingArrows(false);
}

// Showing and hiding happen only on a change, since both Continue methods call this at every step.
void TProgressView2::SetChasingArrows(bool on)
{
    TChasingArrows* arrows = GetChasingArrows();
    if (!arrows)
        return;
    if (on) {
        arrows->StartAnimation();
        if (!arrows->IsShown())
            arrows->Show(true, true);
    } else {
        arrows->StopAnimation();
        if (arrows->IsShown())
            arrows->Show(false, true);
    }
}

void TProgressView2::Reset()
{
    SetChasingArrows(false);
    if (TProgressIndicator* bar = GetProgressBar())
        bar->SetMaximum(0, true);
}

// fDeterminate records the kind of work apart from the bar's own state, so that Pause can halt an
// indeterminate bar and Continue() can later set it going again.
void TProgressView2::Start(long maximum)
{
    SetChasingArrows(true);
    TProgressIndicator* bar = GetProgressBar();
    if (!bar)
        return;
    if (maximum == -1) {
        fDeterminate = false;
        bar->SetIndeterminate(true, true);
        return;
    }
    fDeterminate = true;
    bar->SetMaximum(maximum, false);
    bar->SetValue(0, true);
    bar->SetIndeterminate(false, true);
}

// Sets an absolute value, unlike TProgressWindow::Continue, which adds a step. For work of unknown
// length the value is ignored and only the arrows are kept turning.
void TProgressView2::Continue(long value)
{
    SetChasingArrows(true);
    TProgressIndicator* bar = GetProgressBar();
    if (bar && fDeterminate)
        bar->SetValue(value, true);
}

// Resumes after Pause without new progress: a determinate bar is redrawn at its present value, any
// other becomes indeterminate again.
void TProgressView2::Continue()
{
    SetChasingArrows(true);
    TProgressIndicator* bar = GetProgressBar();
    if (!bar)
        return;
    if (fDeterminate) {
        bar->SetIndeterminate(false, false);
        bar->SetValue(bar->GetValue(), true);
    } else {
        bar->SetIndeterminate(true, true);
    }
}

// Leaves fDeterminate as it is, because Continue() needs it to restore the right mode.
void TProgressView2::Pause()
{
    SetChasingArrows(false);
    TProgressIndicator* bar = GetProgressBar();
    if (bar && bar->IsIndeterminate())
        bar->SetIndeterminate(false, true);
}

// A determinate bar is filled to its maximum; an indeterminate one has no end to reach and is only
// halted.
void TProgressView2::Stop()
{
    SetChasingArrows(false);
    TProgressIndicator* bar = GetProgressBar();
    if (!bar)
        return;
    if (fDeterminate)
        bar->SetValue(bar->GetMaximum(), true);
    else
        bar->SetIndeterminate(false, true);
}

void TProgressView2::SetText(unsigned long viewID, CStr255_AC text, bool redraw)
{
    SetTextOfSubview(*this, viewID, text, redraw);
}

void TProgressView2::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    if (view && view->GetIdentifier() == MakeOSType("paus") && eventNumber == mButtonHit)
        fPauseRequested = true;
    TView::DoEvent(eventNumber, source, event);
}

void TProgressView2::DoKeyEvent(TToolboxEvent* event)
{
    TView::DoKeyEvent(event);
}

// ---- TMyProgressIndicator --------------------------------------------------------

TMyProgressIndicator::TMyProgressIndicator()
{
    NSLog("TMyProgressIndicator::TMyProgressIndicator");
}

TMyProgressIndicator::~TMyProgressIndicator() { FreeWindow(); }

// Clearing the pointer matters: the other methods take null to mean that there is no window and
// skip their work.
void TMyProgressIndicator::FreeWindow()
{
    if (!fProgressWindow)
        return;
    fProgressWindow->Show(false, false);
    delete fProgressWindow;
    fProgressWindow = nullptr;
}

// The new window is made before the old one is freed, so a template that is missing or of the
// wrong type throws while the old window is still in place. On success the old window is deleted,
// and pointers to it or its subviews must not be used again.
TProgressWindow* TMyProgressIndicator::IProgressIndicator(short windowID)
{
    fEnableContinue = true;
    TWindow* window = NewTemplateWindow(windowID, nullptr);
    auto* progress = dynamic_cast<TProgressWindow*>(window);
    if (!progress) {
        delete window;
        ThrowIfNULLResource_AC(nullptr);
    }
    FreeWindow();
    fProgressWindow = progress;
    fWindowID = windowID;
    return progress;
}

void TMyProgressIndicator::SetProgressWindowResourceID(short windowID)
{
    if (windowID == fWindowID && fProgressWindow)
        return;
    // IProgressIndicator switches fEnableContinue on, so a caller's earlier choice is saved here
    // and put back afterwards. A first window always starts enabled.
    const bool enable = fEnableContinue || !fProgressWindow;
    IProgressIndicator(windowID);
    fEnableContinue = enable;
}

void TMyProgressIndicator::Reset()
{
    if (fProgressWindow)
        fProgressWindow->Reset();
}

void TMyProgressIndicator::Start(long maximum, long delay)
{
    fCancelled = false;
    fPaused = false;
    // Zero means that no run is under way. A nested Start before Stop therefore keeps the first
    // deadline. Ticks are sixtieths of a second, so a delay of 120 holds the window back for two
    // seconds; a negative delay counts as 0.
    if (fShowTick == 0)
        fShowTick = TickCount() + static_cast<UInt32>(std::max(0L, delay));
    if (fProgressWindow)
        fProgressWindow->Start(maximum);
    Continue(0);
}

void TMyProgressIndicator::Start(long maximum, short windowID, CStr255_AC title, long delay)
{
    fCancelled = false;
    fPaused = false;
    if (fShowTick == 0)
        fShowTick = TickCount() + static_cast<UInt32>(std::max(0L, delay));
    // Must come before the texts, which go to whichever window is current. It either leaves a
    // window in place or throws, so fProgressWindow needs no null check below.
    SetProgressWindowResourceID(windowID);
    SetText1(CStr255_AC());
    SetText2(CStr255_AC());
    SetText3(CStr255_AC());
    SetText4(CStr255_AC());
    SetSubviewText("titl", title);
    // To the front of the window list, also while it waits to be shown.
    fProgressWindow->Select();
    fProgressWindow->Start(maximum);
    Continue(0);
}

// Without a window, or while disabled, nothing is drawn but the cancel flag is still answered, so
// a loop can test the result in every case.
bool TMyProgressIndicator::Continue(long step)
{
    if (!fEnableContinue || !fProgressWindow)
        return fCancelled;
    // With fShowTick at 1000, a call at tick 990 leaves the window hidden and one at 1000 opens
    // it. Work that ends sooner never shows a window.
    if (!fProgressWindow->IsShown() && TickCount() >= fShowTick)
        fProgressWindow->Open();
    if (RedrawsEverything(fWindowID)) {
        fProgressWindow->ForceRedraw();
        fProgressWindow->UpdateWindow();
        UpdateAllWindows();
    }
    fProgressWindow->Continue(step);
    return fCancelled;
}

// The bar is made determinate first, so that the window's Stop can show it full. The cancel and
// pause flags stay set for the caller to read, and the next Start clears them. Setting fShowTick
// to 0 lets that Start set a new deadline.
void TMyProgressIndicator::Stop()
{
    SetDeterminate(true);
    if (fProgressWindow) {
        fProgressWindow->Stop();
        fProgressWindow->Show(false, false);
    }
    fShowTick = 0;
    fStatusAction = 1;
}

void TMyProgressIndicator::SetTitle(const CStr255_AC& title)
{
    if (!fProgressWindow)
        return;
    SetSubviewText("titl", title);
    fProgressWindow->UpdateWindow();
    fProgressWindow->Select();
}

// The array type admits only literals of four characters plus the terminating zero; an identifier
// of another length doesn't compile.
void TMyProgressIndicator::SetSubviewText(const char (&id)[5], const CStr255_AC& text)
{
    if (fProgressWindow)
        fProgressWindow->SetText(MakeOSType(id), text, true);
}

void TMyProgressIndicator::SetText1(CStr255_AC text) { SetSubviewText("txt1", text); }
void TMyProgressIndicator::SetText2(CStr255_AC text) { SetSubviewText("txt2", text); }
void TMyProgressIndicator::SetText3(CStr255_AC text) { SetSubviewText("txt3", text); }
void TMyProgressIndicator::SetText4(CStr255_AC text) { SetSubviewText("txt4", text); }
void TMyProgressIndicator::SetText5(CStr255_AC text) { SetSubviewText("txt5", text); }
void TMyProgressIndicator::SetText6(CStr255_AC text) { SetSubviewText("txt6", text); }
void TMyProgressIndicator::SetLabel4(CStr255_AC text) { SetSubviewText("lab4", text); }

// The template decides the kind of view: a number field receives the number itself, a static text
// its decimal digits. A view of another kind, or none, is left alone.
void TMyProgressIndicator::SetValue1(long value)
{
    if (!fProgressWindow)
        return;
    TView* view = fProgressWindow->FindSubView(MakeOSType("val1"));
    if (auto* number = dynamic_cast<TNumberText*>(view))
        number->SetValue(value, true);
    else if (auto* text = dynamic_cast<TStaticText*>(view))
        text->SetText(CStr255_AC::FromBytes(std::to_string(value)), true);
}

void TMyProgressIndicator::SetValue2(long value)
{
    if (!fProgressWindow)
        return;
    TView* view = fProgressWindow->FindSubView(MakeOSType("val2"));
    if (auto* number = dynamic_cast<TNumberText*>(view))
        number->SetValue(value, true);
    else if (auto* text = dynamic_cast<TStaticText*>(view))
        text->SetText(CStr255_AC::FromBytes(std::to_string(value)), true);
}

void TMyProgressIndicator::SetImage(GWorldPtr image)
{
    if (!fProgressWindow)
        return;
    TView* pict = fProgressWindow->FindSubView(MakeOSType("pict"));
    if (!pict)
        return;
    pict->Focus();
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);

    // The largest rectangle of the image's proportions that fits the view,
    // scaled up or down, centred; the whole image is the source.
    Rect source = { 0, 0, 0, 0 };
    Rect dest = { 0, 0, 0, 0 };
    if (image) {
        GetPortBounds(image, &source);
        const CLongRect_AC extent = pict->GetExtent();
        // Measured from the view's own top left corner, which is why the view has to be focused
        // when the image is copied.
        const CRect_AC container(0, 0, short(extent.right - extent.left), short(extent.bottom - extent.top));
        const CRect_AC bounds(source.left, source.top, source.right, source.bottom);
        // An empty view or image has no proportions to fit, so dest then stays empty.
        if (container.Width() > 0 && container.Height() > 0 && bounds.Width() > 0 && bounds.Height() > 0) {
            const CRect_AC fitted = CalculateMaximumRect(container, bounds, true);
            // Rect lists top, left, bottom, right, whereas CRect_AC is constructed from left, top,
            // right, bottom.
            dest = { fitted.top, fitted.left, fitted.bottom, fitted.right };
        }
    }

    // The view redraws itself first, so that what an earlier image left outside the new rectangle
    // is covered; drawing it after the copy would paint over the image.
    pict->ForceRedraw();
    pict->Update();
    pict->Focus();
    // Without an image the copy reports its missing source.
    copyGWorldToGWorld(image, fProgressWindow->GetMacWindow(), &source, &dest);
    SetGWorld(savedPort, savedDevice);
    fProgressWindow->Flush();
}

// Takes absolute values, and sets the maximum first so that the value falls into the new range.
// The final call goes straight to the window with -1, so the value isn't advanced, and a window
// still waiting to be shown isn't opened.
void TMyProgressIndicator::SetProgress(long value, long maximum, bool redraw)
{
    if (!fProgressWindow || !fProgressWindow->GetProgressBar())
        return;
    fProgressWindow->GetProgressBar()->SetMaximum(maximum, false);
    fProgressWindow->GetProgressBar()->SetValue(value, redraw);
    fProgressWindow->Continue(-1);
}

void TMyProgressIndicator::SetDeterminate(bool determinate)
{
    if (fProgressWindow && fProgressWindow->GetProgressBar())
        fProgressWindow->GetProgressBar()->SetIndeterminate(!determinate, true);
}

void TMyProgressIndicator::IdleProgress()
{
    if (fProgressWindow && fProgressWindow->GetProgressBar())
        fProgressWindow->GetProgressBar()->Animate();
}

bool TMyProgressIndicator::IsVisible() const { return fProgressWindow && fProgressWindow->IsShown(); }

CStr255_AC TMyProgressIndicator::GetStatusActionString() const
{
    // A Pascal string of length 0, so the result is empty if the list has no such item. Items
    // count from 1, the value that Stop returns fStatusAction to.
    Str255 text = { 0 };
    GetIndString(text, kStatusActionList, fStatusAction);
    return CStr255_AC(text);
}

void TMyProgressIndicator::ResetPause()
{
    fPaused = false;
    SetText6(CStr255_AC());
}

// Every call builds a fresh window and frees the former one, so window pointers from before the
// call are no longer valid. The cancel and pause flags are not cleared here but by Start.
TMyProgressIndicator* getTMyProgressIndicator()
{
    if (!gProgressIndicator)
        gProgressIndicator = new TMyProgressIndicator;
    gProgressIndicator->IProgressIndicator(9001);
    return gProgressIndicator;
}

bool askToStopInterruptedWork()
{
    constexpr short kInterruptedAlert = 1035;
    CStr255_AC status;
    if (gProgressIndicator) {
        // The bar rests while the alert waits for an answer. Without a shared instance the alert
        // is still shown, with an empty status.
        gProgressIndicator->StopIdling();
        status = gProgressIndicator->GetStatusActionString();
    }
    ParamText(status, nullptr, nullptr, nullptr);
    if (MacAppAlert(kInterruptedAlert, nullptr) == 1)
        return true;
    if (gProgressIndicator)
        gProgressIndicator->StartIdling();
    return false;
}
