/*
 * Converts rectangles, strings and file references between the framework's value types and the
 * platform's. Coordinates out of range are clamped rather than reported. The two path conversions
 * log a failure and return a null string or an all-zero FSSpec, which the caller has to test for.
 */
#include "foundation/CocoaContext.h"

#include "base/MacRoman.h"
#include "files/FSRef.h"
#include "files/Files.h"
#include "system/Log.h"

#include <QDir>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

CStr255_AC customerEmail;
CStr255_AC groupCode;
CStr255_AC ticketNumber;

namespace {

// True until the first scope of the process has been opened.
std::atomic<bool> gFirstContext { true };

// Truncated toward zero and held to the 16-bit range (NaN gives 0).
short ToCoordinate(float value)
{
    // NaN would fail both range comparisons below and reach the cast, whose result is then
    // undefined.
    if (std::isnan(value))
        return 0;
    // The limits are applied while the value is still a float, because casting one outside the
    // range of short is undefined. So -1.9 gives -1 and 40000.5 gives 32767.
    const float truncated = std::trunc(value);
    if (truncated <= -32768.0f)
        return -32768;
    if (truncated >= 32767.0f)
        return 32767;
    return static_cast<short>(truncated);
}

} // namespace

CocoaContext::CocoaContext()
{
    // The exchange reads and clears the flag in one step, so of several threads opening scopes at
    // once only one logs.
    if (gFirstContext.exchange(false))
        NSLog("CocoaContext: first scope of the process created");
}

void ForgetFirstCocoaContextForTesting()
{
    gFirstContext.store(true);
}

CRect_AC NSRectToCRect(NSRect rect, NSPoint /*point*/)
{
    CRect_AC r;
    r.top = ToCoordinate(rect.origin.y);
    r.left = ToCoordinate(rect.origin.x);
    // Adding before truncating matters: y 0.6 with height 0.6 gives 1, while truncating each part
    // first would give 0.
    r.bottom = ToCoordinate(rect.origin.y + rect.size.height);
    r.right = ToCoordinate(rect.origin.x + rect.size.width);
    return r;
}

CGRect CRectToCGRect(CRect_AC frame, CRect_AC rect)
{
    const int frameHeight = frame.bottom - frame.top;
    CGRect out;
    out.origin.x = rect.left;
    // The distance from the area's bottom edge to the rectangle's: in a frame 100 high, top 10 and
    // bottom 30 give y 70 and height 20.
    out.origin.y = static_cast<float>(frameHeight - rect.bottom);
    out.size.width = static_cast<float>(rect.right - rect.left);
    out.size.height = static_cast<float>(rect.bottom - rect.top);
    return out;
}

CStr255_AC NSStringToCStr255(const QString& string)
{
    if (string.isEmpty())
        return CStr255_AC();
    const QByteArray utf8 = string.toUtf8();
    return CStr255_AC::FromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString CStr255ToNSString(const CStr255_AC& str)
{
    const std::string_view bytes = str.Bytes();
    // Without a zero byte, find returns npos and substr takes the whole string.
    const std::size_t end = bytes.find('\0');
    const std::string utf8 = MacRomanToUtf8(bytes.substr(0, end));
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    return text.isNull() ? QString(QLatin1String("")) : text;
}

QString FSSpecToNSStringPath(const FSSpec& fileSpec)
{
    // One resolution of the item, which must exist (as for an FSRef), and its
    // path within the 4,096 bytes a path buffer holds.
    std::string path;
    // The added 1 counts the terminating zero: a path of 4095 bytes passes and one of 4096 is
    // refused.
    if (FSSpecToPath(fileSpec, path) != noErr || path.size() + 1 > 4096) {
        NSLog("FSpMakeFSRef fails in FSSpecToNSStringPath");
        return QString();
    }
    return QString::fromUtf8(path.c_str());
}

FSSpec NSStringFilePathToFSSpec(const QString& path)
{
    FSSpec fileSpec;
    std::memset(&fileSpec, 0, sizeof fileSpec);
    FSRef ref;
    const QByteArray absolute = QDir::current().absoluteFilePath(path).toUtf8();
    // The empty path needs its own test, since making it absolute yields the current folder, which
    // would otherwise be accepted as the item.
    if (path.isEmpty() || FSPathMakeRef(reinterpret_cast<const UInt8*>(absolute.constData()), &ref, nullptr) != noErr
        || FSRefMakeFSSpec(&ref, &fileSpec) != noErr) {
        NSLog("CFURLGetFSRef fails in NSStringFilePathToFSSpec");
        // Clears whatever a failed conversion may have written, so the result is all zeros on each
        // failure.
        std::memset(&fileSpec, 0, sizeof fileSpec);
    }
    return fileSpec;
}
