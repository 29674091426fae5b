/*
 * Translates button clicks into typed keys for a modal window and into operators or entry
 * characters for a calculator. The calculator works strictly left to right: each operator waits in
 * fPendingOperator until the next one arrives. Subclasses supply the entry and display through the
 * virtual methods that TotalSum and DoEvent call.
 */
#include "foundation/CalcDialog.h"

#include "framework/EventPump.h"
#include "framework/ViewResources.h"

TMyModalWindow::TMyModalWindow()
    : TWindow(WindowKind::modal)
{
}

void TMyModalWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TWindow::DoEvent(eventNumber, source, event);
    if (eventNumber != mClick)
        return;
    auto* view = dynamic_cast<TView*>(source);
    if (!view)
        return;
    // The message carries the character code in its low byte and the virtual key code in the byte
    // above, hence the shift by 8.
    if (view->GetIdentifier() == MakeOSType("aaaa"))
        PostEvent(keyDown, kEscapeCharCode | (UInt32(kVK_Escape) << 8));
    else if (view->GetIdentifier() == MakeOSType("bbbb"))
        PostEvent(keyDown, kReturnCharCode | (UInt32(kVK_Return) << 8));
}

void TCalcDialog::TotalSum(CalcOperator newOperator)
{
    // For 2 + 3 * 4 =, the '+' stores 2, the '*' makes 5 and the '=' makes 20.
    fEntry = GetEntry();
    switch (fPendingOperator) {
    case kCalcEquals: fTotal = fEntry; break;
    case kCalcDivide: fTotal = fTotal / fEntry; break;
    case kCalcMultiply: fTotal = fEntry * fTotal; break;
    case kCalcSubtract: fTotal = fTotal - fEntry; break;
    case kCalcAdd: fTotal = fEntry + fTotal; break;
    default: break;
    }
    ShowTotal();
    fNewEntry = true;
    // With the base GetEntry, an operator pressed without new digits reuses the total: 5, '+', '='
    // gives 10.
    fEntry = fTotal;
    fPendingOperator = newOperator;
}

void TCalcDialog::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    if (eventNumber != 1 || !view) {
        TView::DoEvent(eventNumber, source, event);
        return;
    }
    const char key = char(view->GetIdentifier() & 0xFF);
    switch (key) {
    case '*': TotalSum(kCalcMultiply); break;
    case '+': TotalSum(kCalcAdd); break;
    case '-': TotalSum(kCalcSubtract); break;
    case '/': TotalSum(kCalcDivide); break;
    case '=':
    case 'E': TotalSum(kCalcEquals); break;
    case 'C': ClearAll(); break;
    default: EnterKey(key); break;
    }
}

void RegisterCalcDialogClasses()
{
    RegisterViewClass<TMyModalWindow>("TMyModalWindow");
}
