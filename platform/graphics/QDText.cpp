// Text (drawn by Qt into a temporary image and blended into the port), and
// the bridge between ports and Qt images.

#include "graphics/QDInternal.h"
#include "graphics/QDQtBridge.h"
#include "graphics/Fonts.h"

#include "base/MacRoman.h"
#include "system/Log.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstring>

namespace {

using qd::Port;

bool TextAvailable()
{
    // The cast fails both without an application object and with a plain QCoreApplication, which
    // has no font support.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return true;
    // One log line per run is enough; measuring and drawing would otherwise repeat it at each
    // call.
    static bool logged = false;
    if (!logged) {
        logged = true;
        NSLog("QuickDraw text needs the Qt application object: nothing is measured or drawn");
    }
    return false;
}

// The length is given explicitly, so the text needs no terminating zero. A null pointer or a count
// of 0 or less gives an empty string, which the callers treat as nothing to do.
QString FromMac(const void* text, int count)
{
    if (!text || count <= 0)
        return QString();
    return QString::fromStdString(MacRomanToUtf8(std::string_view(static_cast<const char*>(text), std::size_t(count))));
}

QFont PortFont(const Port& p)
{
    return QDMakeFont(p.txFont, p.txSize, p.txFace);
}

int Advance(const Port& p, const QString& text)
{
    if (text.isEmpty() || !TextAvailable())
        return 0;
    // The width of the whole string is rounded once, so it can differ from the sum of the
    // CharWidth results of its characters.
    return int(std::lround(QFontMetricsF(PortFont(p)).horizontalAdvance(text)));
}

// Blends a premultiplied ARGB image (its top-left at local (left, top)) into
// the port's red, green and blue within `area`; alpha stays.
void Blend(Port& port, const QImage& image, int left, int top, const QRegion& area)
{
    // Cutting to the image's own rectangle keeps the row and column taken from it in range,
    // whatever area the caller passes.
    const QRegion r = area & qd::Drawable(port) & QRegion(left, top, image.width(), image.height());
    port.MarkChanged(r.boundingRect());
    for (const QRect& rc : r)
        for (int y = rc.top(); y <= rc.bottom(); ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y - top)) + (rc.left() - left);
            UInt8* px = port.PixelAt(rc.left(), y);
            for (int x = rc.left(); x <= rc.right(); ++x, ++in, px += 4) {
                const int a = qAlpha(*in);
                if (a == 0)
                    continue;
                // The image's colours are already multiplied by their alpha, so only the
                // destination is scaled. Red 128 at alpha 128 over 100 gives 128 + (100 * 127 +
                // 127) / 255 = 178. A premultiplied colour never exceeds its alpha, so the sum
                // stays within 255.
                const int keep = 255 - a;
                px[1] = UInt8(qRed(*in) + (px[1] * keep + 127) / 255);
                px[2] = UInt8(qGreen(*in) + (px[2] * keep + 127) / 255);
                px[3] = UInt8(qBlue(*in) + (px[3] * keep + 127) / 255);
            }
        }
}

// Inverts red, green and blue where the image's coverage is at least half.
void XorCoverage(Port& port, const QImage& image, int left, int top)
{
    const QRegion r = qd::Drawable(port) & QRegion(left, top, image.width(), image.height());
    port.MarkChanged(r.boundingRect());
    for (const QRect& rc : r)
        for (int y = rc.top(); y <= rc.bottom(); ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y - top)) + (rc.left() - left);
            UInt8* px = port.PixelAt(rc.left(), y);
            // Inversion cannot be done partly, so the soft edges of the glyphs are decided at half
            // coverage and the text has hard edges in this mode.
            for (int x = rc.left(); x <= rc.right(); ++x, ++in, px += 4)
                if (qAlpha(*in) >= 128) {
                    px[1] = UInt8(~px[1]);
                    px[2] = UInt8(~px[2]);
                    px[3] = UInt8(~px[3]);
                }
        }
}

QColor ToQColor(const RGBColor& c)
{
    return QColor(qd::Hi(c.red), qd::Hi(c.green), qd::Hi(c.blue));
}

// Draws text with its base line's left end at `pen` into one port.
void DrawTextOn(Port& port, const QString& text, Point pen)
{
    // Text adds nothing to an open region and draws nothing while one is open; DrawAndAdvance
    // still moves the pen.
    if (port.openRegion || text.isEmpty())
        return;
    const short mode = port.txMode;
    // Bic text is blended in the background colour, as bic patterns are in FillArea.
    const QColor colour = mode == srcBic ? ToQColor(port.back) : ToQColor(port.fore);
    const qd::TextImage glyphs = qd::RenderText(PortFont(port), port.txFace, text, colour);
    if (mode == srcCopy) {
        // The text's box takes the background colour first.
        const QRegion box(pen.h, pen.v - glyphs.ascent, glyphs.width, glyphs.ascent + glyphs.descent);
        // The fill is opaque, so blending it replaces the old colours. The box spans the advance
        // width and the ascent and descent, not the margin around the glyph image.
        QImage fill(box.boundingRect().size(), QImage::Format_ARGB32_Premultiplied);
        fill.fill(ToQColor(port.back));
        Blend(port, fill, pen.h, pen.v - glyphs.ascent, box);
    }
    // Places the image so that its origin, the left end of the base line, falls on the pen.
    const int left = pen.h - glyphs.origin.x();
    const int top = pen.v - glyphs.origin.y();
    // Apart from xor, the modes end in the same blend; copy and bic differ only in what was
    // prepared above.
    if (mode == srcXor)
        XorCoverage(port, glyphs.image, left, top);
    else
        Blend(port, glyphs.image, left, top, qd::Drawable(port));
}

void DrawAndAdvance(const QString& text)
{
    Port* port = qd::Current();
    if (text.isEmpty() || !TextAvailable())
        return;
    // The position is kept before drawing, so the port and the recording world draw at the same
    // place; the pen moves once, after both.
    const Point pen = port->pnLoc;
    qd::OnPortAndRecording(port, [&](Port& p) { DrawTextOn(p, text, pen); });
    port->pnLoc.h = SInt16(port->pnLoc.h + Advance(*port, text));
}

} // namespace

bool qd::TextAvailable()
{
    return ::TextAvailable();
}

qd::TextImage qd::RenderText(const QFont& font, SInt16 face, const QString& text, const QColor& colour)
{
    TextImage out;
    const QFontMetricsF fm(font);
    // Ascent and descent are rounded up so that no row is cut off, while the width is rounded to
    // the nearest as in Advance, so the box of srcCopy matches the pen's movement.
    out.ascent = int(std::ceil(fm.ascent()));
    out.descent = int(std::ceil(fm.descent()));
    out.width = int(std::lround(fm.horizontalAdvance(text)));
    // A font 16 high gets 2 + 4 = 6 pixels on every side. The margin is part of the image only;
    // width, ascent and descent leave it out.
    const int margin = 2 + int(std::ceil(fm.height() / 4)); // room for italic slant, outlines and shadows
    out.image = QImage(out.width + 2 * margin, out.ascent + out.descent + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before text is drawn over it.
    out.image.fill(Qt::transparent);
    out.origin = QPoint(margin, margin + out.ascent);
    {
        // The inner block ends the painter before the image is returned; an image must not be
        // handed on while a painter is active on it.
        QPainter painter(&out.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Outlined and shadowed text is stroked as a path without a brush, which leaves the
        // letters hollow.
        if (face & (outline | shadow)) {
            QPainterPath path;
            path.addText(QPointF(out.origin), font, text);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colour, 1));
            // The shadow is the same outline one pixel right and down, drawn first so that the
            // letters lie on top.
            if (face & shadow)
                painter.drawPath(path.translated(1, 1));
            painter.drawPath(path);
        } else {
            painter.setFont(font);
            painter.setPen(colour);
            painter.drawText(QPointF(out.origin), text);
        }
    }
    return out;
}

// ---- Text calls -----------------------------------------------------------------

void DrawString(ConstStr255Param s)
{
    // A Pascal string: byte 0 holds the length and the characters start at byte 1.
    if (s)
        DrawAndAdvance(FromMac(s + 1, s[0]));
}

void DrawText(const void* textBuf, short firstByte, short byteCount)
{
    // firstByte is an offset into the buffer, so negative values are refused before the pointer is
    // moved.
    if (textBuf && firstByte >= 0)
        DrawAndAdvance(FromMac(static_cast<const char*>(textBuf) + firstByte, byteCount));
}

void DrawChar(CharParameter ch)
{
    // Only the low byte holds the character.
    const char c = char(ch & 0xFF);
    DrawAndAdvance(FromMac(&c, 1));
}

short StringWidth(ConstStr255Param s)
{
    return s ? short(Advance(*qd::Current(), FromMac(s + 1, s[0]))) : 0;
}

short TextWidth(const void* textBuf, short firstByte, short byteCount)
{
    if (!textBuf || firstByte < 0)
        return 0;
    // The same conversion and font as in DrawText, so the answer equals the distance the pen would
    // move.
    return short(Advance(*qd::Current(), FromMac(static_cast<const char*>(textBuf) + firstByte, byteCount)));
}

short CharWidth(CharParameter ch)
{
    const char c = char(ch & 0xFF);
    return short(Advance(*qd::Current(), FromMac(&c, 1)));
}

void GetFontInfo(FontInfo* info)
{
    if (!info)
        return;
    *info = FontInfo { 0, 0, 0, 0 };
    // The zeros stored above are the answer when fonts cannot be used.
    if (!TextAvailable())
        return;
    const QFontMetricsF fm(PortFont(*qd::Current()));
    info->ascent = SInt16(std::ceil(fm.ascent()));
    info->descent = SInt16(std::ceil(fm.descent()));
    info->widMax = SInt16(std::ceil(fm.maxWidth()));
    // Some fonts report a negative leading; it is raised to 0 so that the line height never falls
    // below ascent plus descent.
    info->leading = SInt16(std::max(0.0, std::round(fm.leading())));
}

short TruncString(short width, Str255 theString, TruncCode truncWhere)
{
    if (!theString)
        return smTruncErr;
    const Port& port = *qd::Current();
    const int count = theString[0];
    auto widthOf = [&](const std::string& mac) { return Advance(port, FromMac(mac.data(), int(mac.size()))); };
    const std::string text(reinterpret_cast<const char*>(theString + 1), std::size_t(count));
    // A string that fits is left untouched, without an ellipsis.
    if (widthOf(text) <= width)
        return smNotTruncated;
    const char ellipsis = char(0xC9); // "…" in MacRoman
    // Writes the result over the caller's string. It never needs more room than the original,
    // since at most count - 1 characters are kept and the ellipsis takes one byte.
    auto store = [&](const std::string& s) {
        theString[0] = UInt8(s.size());
        std::memcpy(theString + 1, s.data(), s.size());
    };
    // When not even the ellipsis fits, the string becomes empty and an error is answered. Past
    // this test, keeping 0 characters is known to fit, which is where the search starts.
    if (widthOf(std::string(1, ellipsis)) > width) {
        store(std::string());
        return smTruncErr;
    }
    // The most characters kept that still fit, found by bisection.
    auto candidate = [&](int keep) {
        if (truncWhere == truncMiddle) {
            // The head takes the odd character: keep = 5 gives 3 from the start and 2 from the
            // end.
            const int head = (keep + 1) / 2;
            const int tail = keep - head;
            return text.substr(0, std::size_t(head)) + ellipsis + text.substr(std::size_t(count - tail));
        }
        return text.substr(0, std::size_t(keep)) + ellipsis;
    };
    int lo = 0, hi = count - 1;
    while (lo < hi) {
        // Rounded up so that `lo = mid` always moves forward; rounded down, lo = 3 and hi = 4
        // would repeat for ever. Throughout, candidate(lo) fits.
        const int mid = (lo + hi + 1) / 2;
        if (widthOf(candidate(mid)) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    store(candidate(lo));
    return smTruncated;
}

// ---- Qt bridge ------------------------------------------------------------------

QFont QDMakeFont(short fontNum, short size, short face)
{
    QFont font(QString::fromStdString(QDFontFamilyForNumber(fontNum)));
    // The size is in pixels, not points, so the text does not change with the screen's resolution
    // setting.
    font.setPixelSize(size > 0 ? size : 12);
    font.setBold(face & bold);
    font.setItalic(face & italic);
    font.setUnderline(face & underline);
    // Condense and extend are one pixel less or more between characters; given together they
    // cancel out.
    if (face & condense)
        font.setLetterSpacing(QFont::AbsoluteSpacing, (face & extend) ? 0 : -1);
    else if (face & extend)
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    // Without kerning, a character's advance is not adjusted for its neighbour, which keeps
    // measured and drawn positions simple to relate.
    font.setKerning(false);
    return font;
}

QImage QDPortToQImage(GrafPtr port)
{
    Port* p = qd::Checked(port);
    return p ? QDPortToQImage(port, p->portRect) : QImage();
}

QImage QDPortToQImage(GrafPtr port, const Rect& area)
{
    Port* p = qd::Checked(port);
    if (!p)
        return QImage();
    // Only the part that has pixels is copied, so the image can be smaller than the area asked
    // for, with its (0, 0) at the corner of the cut rectangle. No overlap gives a null image.
    const QRect r = qd::ToQRect(area) & p->PixelRect();
    if (r.isEmpty())
        return QImage();
    QImage image(r.size(), QImage::Format_RGB32);
    for (int y = 0; y < r.height(); ++y) {
        const UInt8* px = p->PixelAt(r.left(), r.top() + y);
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < r.width(); ++x, px += 4)
            out[x] = qRgb(px[1], px[2], px[3]);
    }
    return image;
}

bool QDCopyPortPixelsToQImage(GrafPtr port, const Rect& area, QImage& image)
{
    Port* p = qd::Checked(port);
    if (!p || image.format() != QImage::Format_RGB32 || image.width() != p->Width() || image.height() != p->Height())
        return false;
    // Buffer coordinates start at 0, 0 whatever the port's bounds are, so the pixels are addressed
    // from baseAddr directly and not through PixelAt. An area outside the buffer copies nothing
    // and still answers true.
    const QRect r = qd::ToQRect(area) & QRect(0, 0, p->Width(), p->Height());
    const auto* base = reinterpret_cast<const UInt8*>(p->pixMap.baseAddr);
    const std::size_t rowBytes = std::size_t(p->pixMap.rowBytes);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const UInt8* px = base + std::size_t(y) * rowBytes + std::size_t(r.left()) * 4;
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y)) + r.left();
        // A, R, G, B in memory, read as one word and byte-swapped, is 0xAARRGGBB.
        for (int x = 0; x < r.width(); ++x, px += 4) {
            UInt32 word;
            std::memcpy(&word, px, 4);
            // The bytes 00 11 22 33 read as 0x33221100 on a little-endian machine; swapped they
            // are 0x00112233, and the OR below makes them opaque, 0xFF112233.
            if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
                word = __builtin_bswap32(word);
            out[x] = word | 0xFF000000u;
        }
    }
    return true;
}

void QDDrawImageInPort(GrafPtr port, const QImage& image, const Rect& dstRect, QDImageScaling scaling)
{
    Port* p = qd::Checked(port);
    const QRect dst = qd::ToQRect(dstRect);
    if (!p || image.isNull() || dst.isEmpty())
        return;
    // Blend needs premultiplied colours, and an image without alpha becomes fully opaque here, so
    // it replaces the destination.
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.size() != dst.size())
        source = source.scaled(dst.size(), Qt::IgnoreAspectRatio,
                               scaling == QDImageScaling::smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    // The image is converted and scaled once, then blended into each target under that target's
    // own clip.
    qd::OnPortAndRecording(p, [&](Port& target) { Blend(target, source, dst.left(), dst.top(), qd::Drawable(target)); });
}
