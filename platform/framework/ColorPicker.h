#pragma once
// The colour picker: GetColor shows Qt's own colour dialog with a prompt and
// a starting colour (16 bits a channel), above every window (the floating
// and posed ones too). Tests answer it with a responder
// (tests/support/ColorPickerResponder.h).

#include "base/MacTypes.h"

#include <functional>
#include <string>

// True and the chosen colour in `outColor` when the operator picked one;
// false (and `outColor` untouched) on a cancel. `where` is the dialog's
// top-left corner in global coordinates, (-1, -1) or (0, 0) for the
// dialog's own place. The prompt is MacRoman.
bool GetColor(Point where, ConstStr255Param prompt, const RGBColor* inColor, RGBColor* outColor);

// Test seam: when set, GetColor asks the responder (prompt as UTF-8, the
// place asked for, the starting colour) instead of showing the dialog; true
// with the colour in `out` stands for a pick, false for a cancel.
using ColorPickerResponder
    = std::function<bool(const std::string& prompt, Point where, const RGBColor& in, RGBColor& out)>;
void SetColorPickerResponder(ColorPickerResponder responder);
