/*
 * Writes a file's creation or modification date from a date value. The key and the value's type
 * are checked before the file is touched; then the seconds go from the 2001 base to the 1970 base
 * and on to Mac seconds, and one of two setters writes them.
 */
#include "foundation/FileAttributes.h"

#include "base/MacDates.h"
#include "base/MacErrors.h"
#include "files/FinderInfo.h"
#include "system/Log.h"

#include <cmath>

const QString NSFileCreationDate = QStringLiteral("NSFileCreationDate");
const QString NSFileModificationDate = QStringLiteral("NSFileModificationDate");

namespace {

// Seconds from 1970 to 2001, as the stored dates count from 2001.
constexpr double kUnixTo2001 = 978307200.0;

} // namespace

bool changeFileAttributes(const QString& path, const QString& key, const PlistValue& value)
{
    if (path.isEmpty() || key.isEmpty())
        return false;
    const bool creation = key == NSFileCreationDate;
    if (!creation && key != NSFileModificationDate) {
        NSLog("changeFileAttributes: attribute %s is not set by this system", qUtf8Printable(key));
        return false;
    }
    if (value.type() != PlistValue::Type::Date) {
        NSLog("changeFileAttributes: the value for %s is not a date", qUtf8Printable(key));
        return false;
    }
    // Rounds down on both sides of 1970: a stored 0.75 gives 978307200, and a sum of -0.5 gives
    // -1, where a plain cast would give 0.
    const std::time_t unixTime = static_cast<std::time_t>(std::floor(value.toDate() + kUnixTo2001));
    const unsigned long macSeconds = UnixTimeToMacSeconds(unixTime);
    const std::string file = path.toStdString();
    const OSErr err = creation ? SetItemCreationDate(file, macSeconds) : SetItemModificationDate(file, macSeconds);
    if (err != noErr) {
        NSLog("changeFileAttributes: %s of %s not written (error %d)", qUtf8Printable(key), qUtf8Printable(path), err);
        return false;
    }
    return true;
}
