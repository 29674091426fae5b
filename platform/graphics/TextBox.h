#pragma once
// The framework's text box: MacRoman text drawn in the current port's font,
// face, size, mode and foreground colour inside a rectangle, clipped to it.
//
// With wrapping on, lines break after the last space that fits (a word
// wider than the rectangle breaks between characters) and at every carriage
// return; with it off, only carriage returns break lines. Each line is
// placed by `justification`: 0 (and any value but 1 and -1) on the left
// edge, 1 centred, -1 on the right edge; spaces at a line's end do not count
// towards its width. The first base line lies one ascent below the top;
// lines follow one line height (ascent, descent and leading) apart until
// one would start below the bottom. The port's clip and pen are restored.

#include "graphics/QDTypes.h"

void OldTextBox_AC(const void* text, long length, const Rect* box, short justification, bool wrap);
