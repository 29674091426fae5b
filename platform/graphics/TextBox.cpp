/*
 * Draws text inside a rectangle of the current port, one line per paragraph or, with wrap on,
 * broken to the box's width. The text is first split into ranges that index the caller's buffer,
 * measured with the port's current font, then drawn downwards until a line would start at or below
 * the box's bottom. The port's clip and pen position are saved before drawing and put back
 * afterwards.
 */
#include "graphics/TextBox.h"

#include "graphics/QuickDraw.h"

#include <algorithm>
#include <vector>

namespace {

constexpr unsigned char kReturn = 0x0D;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kSpace = ' ';

struct TextLine {
    long start { 0 };
    long count { 0 };
};

short widthOf(const unsigned char* text, long start, long count)
{
    return count <= 0 ? 0 : TextWidth(text, short(start), short(count));
}

// The longest run from `start` that fits `room`: up to the last space when
// there is one, else as many characters as fit (at least one).
long fittingRun(const unsigned char* text, long start, long end, short room)
{
    long lastSpace = -1;
    long i = start;
    for (; i < end; ++i) {
        if (text[i] == kSpace)
            lastSpace = i;
        if (widthOf(text, start, i - start + 1) > room) {
            if (text[i] == kSpace)
                return i - start; // the space itself is dropped at the break
            break;
        }
    }
    if (i == end)
        return end - start;
    // With "ab cd" and room for "ab c", i stops at 4 and lastSpace is 2: the run is 3 characters,
    // its space included, and "cd" is left for the next line.
    if (lastSpace >= start)
        return lastSpace - start + 1;
    return std::max<long>(1, i - start);
}

std::vector<TextLine> breakLines(const unsigned char* text, long length, short room, bool wrap)
{
    std::vector<TextLine> lines;
    long paragraph = 0;
    while (paragraph <= length) {
        long end = paragraph;
        while (end < length && text[end] != kReturn && text[end] != kLineFeed)
            ++end;
        long start = paragraph;
        if (!wrap || start == end) {
            lines.push_back({ start, end - start });
        } else {
            // A count of 0 occurs only when the run starts with a space too wide for the room; the
            // skip below then moves past it, so the loop still ends.
            while (start < end) {
                const long count = fittingRun(text, start, end, room);
                lines.push_back({ start, count });
                start += count;
                // Spaces after a break begin no line of their own.
                while (start < end && text[start] == kSpace)
                    ++start;
            }
        }
        if (end >= length)
            break;
        paragraph = end + 1;
    }
    return lines;
}

} // namespace

void OldTextBox_AC(const void* text, long length, const Rect* box, short justification, bool wrap)
{
    if (!text || length <= 0 || !box || box->right <= box->left || box->bottom <= box->top)
        return;
    // TextWidth and DrawText take short offsets and counts, so text beyond 32767 bytes is not
    // drawn.
    length = std::min<long>(length, 0x7FFF);
    const auto* bytes = static_cast<const unsigned char*>(text);

    FontInfo info { 0, 0, 0, 0 };
    GetFontInfo(&info);
    const short lineHeight = std::max<short>(1, short(info.ascent + info.descent + info.leading));
    const short room = short(box->right - box->left);

    RgnHandle savedClip = NewRgn();
    RgnHandle clip = NewRgn();
    GetClip(savedClip);
    RectRgn(clip, box);
    // Intersecting with the old clip keeps the text out of areas the caller had already excluded.
    SectRgn(clip, savedClip, clip);
    SetClip(clip);

    Point savedPen {};
    GetPen(&savedPen);
    long top = box->top;
    for (const TextLine& line : breakLines(bytes, length, room, wrap)) {
        if (top >= box->bottom)
            break;
        long count = line.count;
        // Trailing spaces must go before measuring, or they would push centred and right-aligned
        // lines to the left.
        while (count > 0 && bytes[line.start + count - 1] == kSpace)
            --count;
        const short width = widthOf(bytes, line.start, count);
        short h = box->left;
        if (justification == 1)
            h = short(box->left + (room - width) / 2);
        else if (justification == -1)
            h = short(box->right - width);
        MoveTo(h, short(top + info.ascent));
        if (count > 0)
            DrawText(bytes, short(line.start), short(count));
        top += lineHeight;
    }
    MoveTo(savedPen.h, savedPen.v);

    SetClip(savedClip);
    DisposeRgn(clip);
    DisposeRgn(savedClip);
}
