// The image object's dictionary for the job export.

#include "layout/TBaseTextObject.h"
#include "layout/TImageObject.h"

#include "foundation/CocoaContext.h"

#include "system/Log.h"
#include "system/PlistValue.h"

#include <QString>

#include <numbers>

// Builds the export dictionary of one image box. The box is scaled to pixels and truncated, a
// quarter-turned frame is converted, and the results are stored as formatted strings beside the
// image file's path. The turn is written twice, in degrees and in radians, from the same value.
PlistValue TImageObject::CreateObjectDictionary(CRect_AC pageRect)
{
    const float r = CurrentExportResolution();
    int x = int(r * fX);
    int y = int(r * fY);
    const int w = int(r * fWidth);
    const int h = int(r * fHeight);
    const CGRect box = CRectToCGRect(pageRect, CRect_AC(short(x), short(y), short(x + w), short(y + h)));
    CGRect frame = CGRectMake(float(x), float(y), box.size.width, box.size.height);
    const int rotation = int(fImageRotation);
    // Only the two sideways turns need the frame converted; x and y are read back from it so that
    // the log and the dictionary agree.
    if (rotation == 90 || rotation == 270) {
        frame = unrotatedTextFrame(frame, rotation);
        x = int(frame.origin.x);
        y = int(frame.origin.y);
    }
    // A free angle replaces the box's rotation here: fAngle 30 with direction 1 gives 330 degrees,
    // written as about 5.759587 radians.
    const double degrees = fUseAnyAngle ? double(GetEffectiveAngle()) : double(fImageRotation);
    NSLog("image box for export: x %d, y %d, width %f, height %f", x, y, double(frame.size.width),
          double(frame.size.height));

    PlistValue dictionary = PlistValue::Dictionary();
    dictionary.insert(QStringLiteral("startx"), QString::asprintf("%d", x));
    dictionary.insert(QStringLiteral("starty"), QString::asprintf("%d", y));
    dictionary.insert(QStringLiteral("width"), QString::asprintf("%f", double(frame.size.width)));
    dictionary.insert(QStringLiteral("height"), QString::asprintf("%f", double(frame.size.height)));
    dictionary.insert(QStringLiteral("filepath"), FSSpecToNSStringPath(fImageFile));
    dictionary.insert(QStringLiteral("degrees"), QString::asprintf("%f", degrees));
    dictionary.insert(QStringLiteral("rotation"), QString::asprintf("%f", degrees * std::numbers::pi / 180.0));
    return dictionary;
}
