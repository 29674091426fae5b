#pragma once
// The seam between the framework's value types and the platform's objects.
//
// CocoaContext is the scope object that every function handing out
// autoreleased results opens first: it holds an autorelease pool for the
// scope. The first scope of the process notes in the log that the platform
// environment is in use. The Qt application object itself is created by the
// program's entry point (and by the test main), never by a scope.
//
// The conversions turn 16-bit rectangles into floating-point ones and
// length-prefixed MacRoman strings into Qt strings and back.

#include "base/CGGeometry.h"
#include "base/CStr255_AC.h"
#include "base/Geometry.h"
#include "system/AutoreleasePool.h"

#include <QString>

struct FSSpec;

class CocoaContext {
public:
    CocoaContext();
    ~CocoaContext() = default; // the pool drains

    CocoaContext(const CocoaContext&) = delete;
    CocoaContext& operator=(const CocoaContext&) = delete;

private:
    AutoreleasePool fPool;
};

// Test seam: the next scope is taken as the first of the process again.
void ForgetFirstCocoaContextForTesting();

// top = y, left = x, bottom = y + height, right = x + width, each sum formed
// in float and truncated toward zero (held to the 16-bit range). The y axis
// is not flipped; `point` takes no part in the result.
CRect_AC NSRectToCRect(NSRect rect, NSPoint point);

// `rect` in top-down coordinates inside an area as high as `frame` becomes a
// bottom-up Quartz rectangle. Only the height of `frame` is used.
CGRect CRectToCGRect(CRect_AC frame, CRect_AC rect);

// MacRoman in both directions, so the two are inverse for every character
// MacRoman has. Characters MacRoman lacks become '^'; the text is cut at 255
// characters (never inside a character). A null string gives "".
CStr255_AC NSStringToCStr255(const QString& string);

// The bytes up to the first zero byte, read as MacRoman. Never null.
QString CStr255ToNSString(const CStr255_AC& str);

// The POSIX path of the item an FSSpec names (either folder form), or a null
// string, logged, when the item does not exist.
QString FSSpecToNSStringPath(const FSSpec& fileSpec);

// The FSSpec of the existing item at a path (a relative path is taken from the
// current folder). All zeros (no volume, no folder, empty name), logged,
// when there is no such item: the calls it is then handed to fail on it.
FSSpec NSStringFilePathToFSSpec(const QString& path);

// Customer data of the current session, empty at start.
extern CStr255_AC customerEmail;
extern CStr255_AC groupCode;
extern CStr255_AC ticketNumber;
