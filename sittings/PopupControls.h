#pragma once
// Press-and-hold popup controls: a control held down for about half a
// second (33 ticks) without moving opens a popup menu at the mouse instead
// of acting as a click. The menu is a popup view of the same window (usually
// hidden), chosen by the pressed control's identifier ('pop1' .. 'pop9');
// while it is tracked it bears the command identifier, by which the window
// tells the menus apart when the popup's event 11 arrives. A Control-click
// on a TPopupButton opens the menu at once.
//
// The waits pump the event manager (Delay), so the pointer and button state
// stay current; the tick counts and the distance test decide as stated.

#include "foundation/TargetControls.h"
#include "framework/Command.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"

class TFile;
class TWindow;

// The press-and-hold test: true (and a TPopupCommand posted) when the button
// is still down after 33 ticks and the mouse lies within 3 pixels of
// `mouseDown` (window coordinates: left and top of the test rectangle in,
// right and bottom out).
bool ShowPopupIfAvailable(TWindow* window, IDType identifier, const CLongPoint_AC& mouseDown);

// Shows the popup that the pressed control's identifier selects at the
// mouse and tracks it (menus 2001 and 2003 are set up when it is made).
class TPopupCommand : public TCommand {
public:
    TPopupCommand(TView* container, IDType identifier);
    void DoIt() override;
    IDType GetPopupIdentifier() const { return fPopupIdentifier; }
    IDType GetCommandIdentifier() const { return fCommandIdentifier; }

private:
    TView* fContainer;
    IDType fPopupIdentifier;
    IDType fCommandIdentifier;
};

class TStaticTextPopupCommand : public TCommand {
public:
    TStaticTextPopupCommand(TWindow* window, IDType identifier, bool selectFirst);
    void DoIt() override;

private:
    TWindow* fWindow;
    IDType fIdentifier;
    bool fSelectFirst;
};

class TPathPopupCommand : public TCommand {
public:
    explicit TPathPopupCommand(TWindow* window);
    void DoIt() override;

private:
    TWindow* fWindow;
};

class TPopupTargetControl : public TTargetControl {
public:
    TPopupTargetControl() = default;
    TPopupTargetControl(const TPopupTargetControl&) = default;
    ~TPopupTargetControl() override = default;
    TPopupTargetControl* Clone() const override { return new TPopupTargetControl(*this); }
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
};

class TPopupStaysTargetControl : public TStaysTargetControl {
public:
    TPopupStaysTargetControl() = default;
    TPopupStaysTargetControl(const TPopupStaysTargetControl&) = default;
    ~TPopupStaysTargetControl() override = default;
    TPopupStaysTargetControl* Clone() const override { return new TPopupStaysTargetControl(*this); }
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
};

class TPopupControl : public TControl {
public:
    TPopupControl() = default;
    TPopupControl(const TPopupControl&) = default;
    ~TPopupControl() override = default;
    TPopupControl* Clone() const override { return new TPopupControl(*this); }
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
};

class TFloatingPopup : public TPopup {
public:
    TFloatingPopup() = default;
    TFloatingPopup(const TFloatingPopup&) = default;
    ~TFloatingPopup() override = default;
    TFloatingPopup* Clone() const override { return new TFloatingPopup(*this); }
    bool TakesMouseDowns() const override { return true; }
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
};

class TIconPopupButton : public TIconButton {
public:
    TIconPopupButton() = default;
    TIconPopupButton(const TIconPopupButton&) = default;
    ~TIconPopupButton() override = default;
    TIconPopupButton* Clone() const override { return new TIconPopupButton(*this); }
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
};

class TPopupButton : public TButton {
public:
    TPopupButton() = default;
    TPopupButton(const TPopupButton&) = default;
    ~TPopupButton() override = default;
    TPopupButton* Clone() const override { return new TPopupButton(*this); }
    bool TakesMouseDowns() const override { return true; }
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
};

class TClickStaticText : public TStaticText {
public:
    TClickStaticText() = default;
    TClickStaticText(const TClickStaticText&) = default;
    ~TClickStaticText() override = default;
    TClickStaticText* Clone() const override { return new TClickStaticText(*this); }
    bool TakesMouseDowns() const override { return true; }
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
};

class TPathClickStaticText : public TStaticText {
public:
    TPathClickStaticText() = default;
    TPathClickStaticText(const TPathClickStaticText&) = default;
    ~TPathClickStaticText() override = default;
    TPathClickStaticText* Clone() const override { return new TPathClickStaticText(*this); }
    bool TakesMouseDowns() const override { return true; }
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    // The file whose folder path the text offers as a menu (not owned).
    void SetFile(TFile* file) { fFile = file; }

private:
    TFile* fFile { nullptr };
};

void RegisterPopupControlClasses();
