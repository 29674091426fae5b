/*
 * Small helpers that act on the current QuickDraw port or read a port's bounds. The text fitting
 * measures with the port's present font settings, so the caller sets font, size and face before
 * it.
 */
#include "foundation/PortHelpers.h"

#include "graphics/QuickDraw.h"

namespace {

constexpr short kSmallestTextSize = 5;
constexpr short kDefaultTextSize = 15;

short widthOf(const CStr255_AC& text)
{
    return TextWidth(text.Bytes().data(), 0, text.Length());
}

} // namespace

CRect_AC myGetPortRect(GrafPtr port)
{
    Rect bounds = { 0, 0, 0, 0 };
    GetPortBounds(port, &bounds);
    return CRect_AC(bounds);
}

void myBlackPattern()
{
    Pattern black;
    PenPat(GetQDGlobalsBlack(&black));
}

void myGrayPattern()
{
    Pattern gray;
    PenPat(GetQDGlobalsGray(&gray));
}

void mySetWindowPort(WindowPtr window)
{
    if (window)
        SetPort(window);
}

void waitForQDDone()
{
    while (!QDDone(nullptr)) {
    }
}

void myMakeTextFit(CRect_AC box, CStr255_AC text, short size, tTextInfo style)
{
    if (size == 0)
        size = kDefaultTextSize;

    FontInfo info = { 0, 0, 0, 0 };
    GetFontInfo(&info);
    const int lineHeight = info.ascent + info.descent + info.leading;
    // With ascent 12, descent 3 and leading 1 a line is 16 high, so a box of 32 or more returns
    // here with the port unchanged.
    if (box.Height() >= 2 * lineHeight)
        return; // room for more than one line: nothing to fit

    const int room = box.Width();
    if (widthOf(text) <= room)
        return;

    TextFace(static_cast<StyleParameter>(style.face | condense));
    if (widthOf(text) <= room)
        return;

    // From size 7 it tries 6 and 5, then stops at 5 even if the text is still too wide.
    for (;;) {
        --size;
        if (size < kSmallestTextSize) {
            TextSize(kSmallestTextSize);
            return;
        }
        TextSize(size);
        if (widthOf(text) <= room)
            return;
    }
}
