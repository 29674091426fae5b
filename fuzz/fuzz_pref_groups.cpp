// Stored preference blocks: the input is a user-defaults key, a NUL and the
// block stored under it. All preferences are read (each group's reader,
// short-block rule, validation and fix-ups) and the readable dump is made.
#include "FuzzSupport.h"

#include "app/LayerConnections.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceStore.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <QByteArray>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::EnsureQtApplication();
    static const bool registered = [] {
        ConnectLayers();
        RegisterAllPreferenceGroups();
        return true;
    }();
    (void)registered;
    const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    if (!end || end == data)
        return 0;
    const QString key = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(end - data));
    const QByteArray block(reinterpret_cast<const char*>(end + 1), qsizetype(size - std::size_t(end + 1 - data)));

    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(PlistValue(block), key);
    ReadPreferences();
    CopyPreferenceDumpDictionary().ToXml();
    defaults.removeObjectForKey(key);
    return 0;
}
