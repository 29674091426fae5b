/*
 * Writes rectangles as text and reads them back. Writing puts four FloatText results into a fixed
 * pattern. Reading moves one pointer through the text with Expect and ReadNumber, and the first
 * mismatch ends it with a zero rectangle.
 */
#include "system/GeometryStrings.h"

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

QString FloatText(float value)
{
    // to_chars ignores the locale, so the decimal separator is a point everywhere; its shortest
    // form of a float is far below 64 characters.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, qsizetype(result.ptr - buffer));
}

// A number at `p`, after blanks; a leading '+' is allowed. The value is read
// as a double and narrowed to a float without undefined behaviour: beyond
// the float range it becomes an infinity.
bool ReadNumber(const char*& p, const char* end, float& out)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    // from_chars accepts a leading '-' but no '+', so the plus is skipped by hand.
    if (p < end && *p == '+')
        ++p;
    double value = 0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the sign decides.
        const bool negative = p < end && *p == '-';
        // from_chars leaves `value` unchanged when out of range, so the exponent's sign tells the
        // cases apart: 1e400 gives infinity, -1e400 minus infinity, 1e-400 zero.
        bool tiny = false;
        for (const char* q = p; q < result.ptr; ++q)
            if (*q == 'e' || *q == 'E') {
                tiny = q + 1 < result.ptr && q[1] == '-';
                break;
            }
        value = tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
    } else if (result.ec != std::errc()) {
        return false;
    }
    p = result.ptr;
    constexpr double kMax = double(std::numeric_limits<float>::max());
    if (std::isnan(value))
        out = std::numeric_limits<float>::quiet_NaN();
    else if (value > kMax)
        out = std::numeric_limits<float>::infinity();
    else if (value < -kMax)
        out = -std::numeric_limits<float>::infinity();
    else
        out = float(value);
    return true;
}

// Skips blanks, then consumes `c` if it is next. Blanks may thus stand before every brace and
// comma.
bool Expect(const char*& p, const char* end, char c)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    if (p < end && *p == c) {
        ++p;
        return true;
    }
    return false;
}

} // namespace

QString NSStringFromRect(const NSRect& rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(FloatText(rect.origin.x), FloatText(rect.origin.y), FloatText(rect.size.width), FloatText(rect.size.height));
}

NSRect NSRectFromString(const QString& text)
{
    // Characters outside Latin-1 cannot match any token, so they end the parse. `latin` must
    // outlive the two pointers into it.
    const QByteArray latin = text.toLatin1();
    const char* p = latin.constData();
    const char* end = p + latin.size();
    NSRect r;
    // The && chain is the grammar, read left to right. Text after the last brace is not looked at.
    const bool ok = Expect(p, end, '{') && Expect(p, end, '{') && ReadNumber(p, end, r.origin.x) && Expect(p, end, ',')
        && ReadNumber(p, end, r.origin.y) && Expect(p, end, '}') && Expect(p, end, ',') && Expect(p, end, '{')
        && ReadNumber(p, end, r.size.width) && Expect(p, end, ',') && ReadNumber(p, end, r.size.height)
        && Expect(p, end, '}') && Expect(p, end, '}');
    return ok ? r : NSRect {};
}
