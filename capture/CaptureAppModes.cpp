/*
 * Decides, from the selected input type and the keys of a helper dictionary, whether a camera is
 * driven through its capture application. The input preference is tested first, so the dictionary
 * is read only for a matching input type, and it is read anew on each query. The version text
 * comparison stands apart: neither decision calls it.
 */
#include "capture/CaptureAppModes.h"

#include "prefs/InputPrefs.h"
#include "prefs/PreferenceExport.h"

#include "system/Log.h"
#include "system/PlistValue.h"

#include <QStringList>

namespace {

constexpr short kNikonCaptureAppInput = 17;
constexpr short kCanonCaptureAppInput = 18;

bool helperDictionaryHas(const char* key)
{
    // A result that is not a dictionary counts as the key being absent, so the answer is then
    // false.
    const PlistValue helper = readVORLDictionaryFile();
    return helper.isDictionary() && helper.contains(QString::fromLatin1(key));
}

} // namespace

bool systemVersionIsGreaterOrEqualTo11()
{
    // The modules load on this system; operatingSystemVersionString() answers
    // a fixed Mac version that would say otherwise.
    return false;
}

bool systemVersionTextIsGreaterOrEqualTo11(const QString& version)
{
    // Thirteen characters is the length of "Version 10.11", so "Version 10.14.6" is cut to
    // "Version 10.14" and matches, while "Version 10.9.5" becomes "Version 10.9." and does not.
    const QString start = version.left(13);
    NSLog("%s", qUtf8Printable(start));
    static const QStringList versions = { "Version 10.11", "Version 10.12", "Version 10.13", "Version 10.14", "Version 10.15" };
    for (const QString& candidate : versions) {
        if (start.compare(candidate, Qt::CaseInsensitive) == 0) {
            NSLog("%s", qUtf8Printable(version));
            return true;
        }
    }
    return false;
}

bool hasNikonCameraHotFolderAttribute()
{
    return helperDictionaryHas("newNikonCameraHotFolderMode");
}

bool hasCanonCameraHotFolderAttribute()
{
    return helperDictionaryHas("newCanonCameraHotFolderMode");
}

bool isNewNikonAppEnabled()
{
    return getMyInputPrefs()->input == kNikonCaptureAppInput
        && (systemVersionIsGreaterOrEqualTo11() || hasNikonCameraHotFolderAttribute());
}

bool isNewCanonAppEnabled()
{
    return getMyInputPrefs()->input == kCanonCaptureAppInput && hasCanonCameraHotFolderAttribute();
}
