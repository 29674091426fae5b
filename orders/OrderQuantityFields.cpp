/*
 * Reads, steps and writes whole numbers kept as text in a view, alike for an editable field and a
 * static label, and asks the operator to confirm an action.
 */
#include "orders/OrderQuantityFields.h"

#include "base/CStr255_AC.h"
#include "framework/Alerts.h"
#include "framework/Controls.h"

int DigitIndexOf(IDType id, const char* prefix, char first, char last)
{
    const char c0 = char((id >> 24) & 0xFF), c1 = char((id >> 16) & 0xFF), c2 = char((id >> 8) & 0xFF);
    const char digit = char(id & 0xFF);
    // With the prefix "qup" and the range '0' to '4', 'qup3' gives 3 and 'qup7' gives -1. The
    // result counts from '0', not from the first digit allowed.
    if (c0 != prefix[0] || c1 != prefix[1] || c2 != prefix[2] || digit < first || digit > last)
        return -1;
    return digit - '0';
}

long QuantityIn(const TView* field)
{
    std::string text;
    if (auto* edit = dynamic_cast<const TEditText*>(field)) {
        text = edit->GetTextUtf8();
    } else if (auto* label = dynamic_cast<const TStaticText*>(field)) {
        CStr255_AC value;
        label->GetText(value);
        text = value.ToUtf8();
    }
    // Text that is not a whole number counts as 0.
    try {
        std::size_t used = 0;
        const long value = std::stol(text, &used);
        // "12" gives 12, but "12a" stops after two characters and gives 0. Empty text and numbers
        // too large for a long make stol throw and end in the handler below.
        return used == text.size() ? value : 0;
    } catch (...) {
        return 0;
    }
}

void SetQuantityText(TView* field, const std::string& text)
{
    if (auto* edit = dynamic_cast<TEditText*>(field)) {
        edit->SetTextUtf8(text);
        edit->ForceRedraw();
    } else if (auto* label = dynamic_cast<TStaticText*>(field)) {
        label->SetText(CStr255_AC(text.c_str()), true);
    }
}

long SteppedQuantity(long value, int step)
{
    if (step > 0)
        return value + 1;
    // Lowering stops at 0, and a value already below 0 stays as it is.
    return value > 0 ? value - 1 : value;
}

void StepQuantityBeside(TView* stepper, int slot, int step)
{
    TView* super = stepper ? stepper->GetSuperView() : nullptr;
    TView* field = super ? super->FindSubView(QuantityFieldID(slot)) : nullptr;
    if (field)
        SetQuantityText(field, std::to_string(SteppedQuantity(QuantityIn(field), step)));
}

bool ConfirmOrderAction(const char* what)
{
    const CStr255_AC text(what);
    ParamText(text.Data(), CStr255_AC().Data(), CStr255_AC().Data(), CStr255_AC().Data());
    return MacAppAlert(kOrderConfirmAlert, nullptr, 2) == 1;
}
