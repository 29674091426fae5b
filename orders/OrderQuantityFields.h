#pragma once
// The quantity fields and buttons of the order windows (the point-of-sale
// order entry and the chroma-key orders): fields 'qty0'-'qty4' holding a
// decimal number, steppers 'qup0'-'qup4' and 'qdn0'-'qdn4', and the
// confirmation of an action on all orders (alert 2200).

#include "framework/View.h"

#include <string>

inline constexpr short kOrderConfirmAlert = 2200;

// The digit of a control named by `prefix` (three characters) and one digit
// between `first` and `last`; -1 for any other identifier.
int DigitIndexOf(IDType id, const char* prefix, char first, char last);
// The quantity field of package slot `slot` (0-4).
inline IDType QuantityFieldID(int slot) { return MakeOSType("qty0") + IDType(slot); }
// The field's text as a whole decimal number; 0 for other text or no field.
long QuantityIn(const TView* field);
void SetQuantityText(TView* field, const std::string& text);
// Raised by one (step > 0), or lowered by one while above 0.
long SteppedQuantity(long value, int step);
// The field of the stepper's slot beside the stepper (in its superview)
// stepped as SteppedQuantity does; nothing without one.
void StepQuantityBeside(TView* stepper, int slot, int step);
// Alert 2200 asking "Are you sure you want to <what>?"; true on item 1.
bool ConfirmOrderAction(const char* what);
