#pragma once
// The platform's rectangle strings: "{{x, y}, {w, h}}", four numbers read
// as 32-bit floats. Written with the shortest digits that read back as the
// same float ("{{10.5, 20}, {30, 40}}"); a string that does not parse as a
// rectangle reads as the zero rectangle, as the platform's reader gives it.
// Numbers beyond the float range read as infinities; "nan" and "inf" read
// as themselves, so callers check what they draw.

#include "base/CGGeometry.h"

#include <QString>

QString NSStringFromRect(const NSRect& rect);
NSRect NSRectFromString(const QString& text);
