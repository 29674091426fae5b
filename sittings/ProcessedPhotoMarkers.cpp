#include "sittings/ProcessedPhotoMarkers.h"

#include "foundation/CocoaContext.h"

#include "system/Log.h"
#include "system/PlistValue.h"

#include <QFileInfo>
#include <QString>

namespace {

QString markerPathFor(const QString& imagePath)
{
    const QFileInfo image(imagePath);
    QString base = image.fileName();
    const int dot = base.lastIndexOf('.');
    if (dot > 0)
        base.truncate(dot);
    return image.path() + "/ProcessedInfoFolder/" + base + ".plist";
}

}

bool processedPhotoFileOnly(short package, const QString& path)
{
    CocoaContext context;
    const QString marker = markerPathFor(path);
    if (!QFileInfo(marker).isFile())
        return false;
    const PlistValue dictionary = PlistValue::ReadFile(marker.toStdString());
    const QString key = QString::asprintf("wrotePkg%02i", package);
    const bool processed = dictionary.isDictionary() && dictionary.contains(key);
    NSLog("processedPhotoFileOnly %s: %s", qUtf8Printable(marker), processed ? "processed" : "not processed");
    return processed;
}
