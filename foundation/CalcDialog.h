#pragma once
// TMyModalWindow: a window whose buttons 'aaaa' and 'bbbb' stand for the
// Escape and Return keys (event 20 from them posts the key, which the window
// then handles as if it had been typed).
// TCalcDialog: the keys and running total of a four-function calculator;
// the buttons are told apart by the last character of their identifier.
// The display and the entry belong to a concrete subclass.

#include "framework/View.h"
#include "framework/Window.h"

class TMyModalWindow : public TWindow {
public:
    TMyModalWindow();
    TMyModalWindow(const TMyModalWindow&) = default;
    ~TMyModalWindow() override = default;
    TMyModalWindow* Clone() const override { return new TMyModalWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

using CalcOperator = SInt32;
enum : CalcOperator { kCalcEquals = 0, kCalcDivide = 1, kCalcMultiply = 2, kCalcSubtract = 3, kCalcAdd = 4 };

class TCalcDialog : public TView {
public:
    TCalcDialog() = default;
    TCalcDialog(const TCalcDialog&) = default;
    ~TCalcDialog() override = default;
    TCalcDialog* Clone() const override { return new TCalcDialog(*this); }

    // The "C" key: clears the calculator.
    virtual void ClearAll() { }
    // The number shown or typed.
    virtual double GetEntry() { return fEntry; }
    // Shows the total.
    virtual void ShowTotal() { }
    // Applies the pending operator to the total with the entry, shows the
    // total and remembers `newOperator` as the pending one.
    virtual void TotalSum(CalcOperator newOperator);
    // Any other key: adds the character to the entry.
    virtual void EnterKey(char) { }

    // Event 1 from a view: its key (the identifier's low byte).
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

protected:
    double fTotal { 0 };
    double fEntry { 0 };
    CalcOperator fPendingOperator { kCalcEquals };
    bool fNewEntry { false };
};

void RegisterCalcDialogClasses();
