#pragma once
// The progress indicator of long operations: one shared instance
// (gProgressIndicator) that shows a progress window built from a view
// resource (9001 the default, 9003 the usual one) with a title, text lines
// and a bar, lets the operator cancel (Escape or the 'stop' button) and pause
// (the 'paus' button), and keeps the screen redrawn while the caller's loop
// runs (Continue).

#include "base/CStr255_AC.h"
#include "framework/Window.h"
#include "graphics/QDTypes.h"

class TChasingArrows;
class TProgressIndicator;

// The progress window: its bar is the subview 'pbar' (required).
class TProgressWindow : public TWindow {
public:
    TProgressWindow() = default;
    TProgressWindow(const TProgressWindow&) = default;
    TProgressWindow* Clone() const override { return new TProgressWindow(*this); }

    virtual void Reset();
    virtual void Start(long maximum);
    virtual void Continue(long step);
    virtual void Stop();
    virtual void SetText(unsigned long viewID, CStr255_AC text, bool redraw);

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoKeyEvent(TToolboxEvent* event) override;
    // Finds 'pbar' (throws the resource error without one).
    void DoPostCreate(TDocument* itsDocument) override;

    TProgressIndicator* GetProgressBar() const { return fProgressBar; }

private:
    TProgressIndicator* fProgressBar { nullptr };
};

// The progress view of the step-wise tasks, embedded in their windows: a bar
// ('pbar'), chasing arrows ('arrw') and a pause button ('paus'); every part
// is optional. Continue(value) sets the bar to `value` (absolute).
class TProgressView2 : public TView {
public:
    TProgressView2() = default;
    TProgressView2(const TProgressView2&) = default;
    TProgressView2* Clone() const override { return new TProgressView2(*this); }

    virtual void Reset();
    // -1: work of unknown length (indeterminate bar).
    virtual void Start(long maximum);
    virtual void Continue(long value);
    virtual void Continue();
    virtual void Pause();
    virtual void Stop();
    virtual void SetText(unsigned long viewID, CStr255_AC text, bool redraw);

    // The arrows shown and turning, or stopped and hidden.
    void SetChasingArrows(bool on);
    // A hit of 'paus' sets fPauseRequested.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoKeyEvent(TToolboxEvent* event) override;
    // Finds the bar and the arrows and switches the arrows off.
    void DoPostCreate(TDocument* itsDocument) override;

    TProgressIndicator* GetProgressBar();
    TChasingArrows* GetChasingArrows();

    TProgressIndicator* fProgressBar { nullptr };
    bool fDeterminate { false };
    TChasingArrows* fChasingArrows { nullptr };
    // Set by the pause button; read and cleared by the task.
    bool fPauseRequested { false };
};

class TMyProgressIndicator final {
public:
    TMyProgressIndicator();
    ~TMyProgressIndicator(); // frees the window
    TMyProgressIndicator(const TMyProgressIndicator&) = delete;
    TMyProgressIndicator& operator=(const TMyProgressIndicator&) = delete;

    // Makes the window from view resource `windowID` (not shown yet).
    TProgressWindow* IProgressIndicator(short windowID);
    // Replaces the window when `windowID` is another resource.
    void SetProgressWindowResourceID(short windowID);

    virtual void Reset();
    virtual void Start(long maximum, long delay);
    virtual void Start(long maximum, short windowID, CStr255_AC title, long delay);
    // Adds `step` to the bar (0: refresh only); answers the cancel flag.
    virtual bool Continue(long step);
    virtual void Stop();
    virtual void SetTitle(const CStr255_AC& title);

    void SetText1(CStr255_AC text);
    void SetText2(CStr255_AC text);
    void SetText3(CStr255_AC text);
    void SetText4(CStr255_AC text);
    void SetText5(CStr255_AC text);
    void SetText6(CStr255_AC text);
    void SetTemplateName(CStr255_AC text) { SetText1(text); }
    void SetPrinterName(CStr255_AC text) { SetText2(text); }
    void SetFileName(CStr255_AC text) { SetText3(text); }
    void SetStatus(CStr255_AC text) { SetText4(text); }
    void SetLabel4(CStr255_AC text);
    void SetValue1(long value);
    void SetValue2(long value);
    // Draws `image` scaled to fit (proportions kept, centred) into 'pict'.
    void SetImage(GWorldPtr image);

    void SetProgress(long value, long maximum, bool redraw);
    void SetDeterminate(bool determinate);
    void StartIdling() { SetDeterminate(false); }
    void StopIdling() { SetDeterminate(true); }
    void IdleProgress();
    void SetEnableContinue(bool state) { fEnableContinue = state; }
    bool IsVisible() const;

    void SetStatusAction(short action) { fStatusAction = action; }
    // Item fStatusAction of string list 4115 ("" when missing).
    CStr255_AC GetStatusActionString() const;

    bool WasPaused() const { return fPaused; }
    void ResetPause();

    TProgressWindow* GetProgressWindow() const { return fProgressWindow; }
    short GetWindowID() const { return fWindowID; }

    // Read and cleared by callers after a cancel.
    TProgressWindow* fProgressWindow { nullptr };
    UInt32 fShowTick { 0 };
    bool fEnableContinue { false };
    bool fCancelled { false };
    short fWindowID { 0 };
    short fStatusAction { 1 };
    bool fPaused { false };

private:
    void SetSubviewText(const char (&id)[5], const CStr255_AC& text);
    void FreeWindow();
};

// The shared instance (null until getTMyProgressIndicator).
extern TMyProgressIndicator* gProgressIndicator;

// The shared instance's status text (Mac Roman), image, idling and stop;
// nothing while there is no shared instance.
void progressStatus(const char* macRomanText);
void progressImage(GWorldPtr page);
void progressContinue();
void progressStop();

// Creates the shared instance on the first call, (re)initialises it with
// window 9001 on every call and answers it.
TMyProgressIndicator* getTMyProgressIndicator();

// Long work the operator interrupted (Escape or Command-period): stops the
// indicator's idling and asks in alert 1035, with the indicator's status
// action as its parameter, whether to stop (item 1: true) or go on (the
// idling resumes: false).
bool askToStopInterruptedWork();
