#pragma once
// Barcode scanner input. A scanner is a keyboard that types the code quickly
// and ends it with Return: the behaviour collects those keys on the window it
// is attached to (no text field needs the focus), checks the id and starts
// the customer's sitting through its owner window. A pause of the time-out
// before a key drops a half-typed id. Rejected ids post command 1197 (ask for
// the id again) to the owner view. Also the check of an id for characters
// that cannot be part of a file name, which the id dialogs use as well, and
// an edit field that clears itself when a new scan begins.

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "framework/Behavior.h"
#include "framework/Controls.h"

class QWidget;
class TView;

// What a window that starts school sittings from scanned ids offers the key
// behaviour attached to it.
class TSchoolSittingStarter {
public:
    virtual ~TSchoolSittingStarter() = default;
    // True when the window is ready for the next customer.
    virtual bool NewSchoolPhotographySitting(const CStr255_AC& customerID) = 0;
};

inline constexpr IDType kKeyEventBehaviorID = MakeOSType("keye");
inline constexpr long cAskForCustomerID = 1197;

class TKeyEventBehavior : public TBehavior {
public:
    explicit TKeyEventBehavior(IDType identifier = kKeyEventBehaviorID);
    TKeyEventBehavior(const TKeyEventBehavior& other) = default;
    ~TKeyEventBehavior() override = default;
    TBehavior* Clone() const override { return new TKeyEventBehavior(*this); }

    void DoKeyEvent(TToolboxEvent* event) override;
    void DoKeyUp(TToolboxEvent* event) override;

    // A key this long (ticks) or longer after the previous one starts a new
    // id; the interval set.
    virtual long SetTimeOutInterval(long ticks);
    void SetOwnersView(TView* view) { fOwnersView = view; }

private:
    // Keys the behaviour leaves to the window: with Option or Control, control
    // characters but Return, and Delete.
    static bool PassesOn(const TToolboxEvent& event, bool returnToo);
    void AskAgain();

    CStr255_AC fIDBuffer;
    UInt32 fTimeOutInterval { 120 };
    UInt32 fLastKeyTime { 0 };
    short fMaxLength { 22 };
    TView* fOwnersView { nullptr };
};

// True when the last path component of `name`, without white space at its
// ends, holds only letters and digits (of any script) and "-_ @./[]";
// otherwise shows "The filename [..] contains BAD Char = [..] ??????????"
// in an alert with one "OK" and answers false.
bool isValidFileName(const CStr255_AC& name);

// An edit field for scanned codes: a keystroke two seconds (120 ticks) or
// more after the previous one empties the field before the new text goes in.
class TSpecialEditText : public TEditText {
public:
    TSpecialEditText() = default;
    TSpecialEditText(const TSpecialEditText&) = default;
    TSpecialEditText* Clone() const override { return new TSpecialEditText(*this); }
    void DoPostCreate(TDocument* itsDocument) override;
    long GetValidationError() override;

protected:
    QWidget* MakeWidget(QWidget* surface) override;

private:
    UInt32 fLastKeyTick { 0 };
    UInt32 fClearInterval { 120 };
};
