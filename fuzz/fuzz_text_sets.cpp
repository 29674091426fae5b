// The predefined texts (the twenty editable texts of the layouts, each a
// label, a text and a style): the input's first byte chooses the text, the
// rest is stored under its key; the text is read back as a layout reads it,
// through the handler the text windows use, and into the readable dump.
#include "FuzzSupport.h"

#include "layout/PredefinedStrings.h"
#include "prefs/PreferenceKeys.h"

#include "base/CStr255_AC.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <QByteArray>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::EnsureQtApplication();
    if (size < 1)
        return 0;
    const short n = short(data[0] % 22); // 0 and 21: out of range
    const QString key = GetEditableTextKey(n);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(PlistValue(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1))), key);

    auto record = std::make_unique<tPredefinedStrings>();
    readPredefinedStringsSettings(record.get(), n);
    CStr255_AC text;
    (void)getPredefinedString(n);
    getPredefinedLabel(n, text);
    {
        TPredefinedStringHandler handler;
        handler.SetSaveOnDelete(false);
        handler.GetString(n, text);
        handler.GetLabel(n, text);
        tTextInfo style {};
        handler.GetTextStyle(n, style);
        (void)myConvertTextStyle(&style).ToXml();
    }
    (void)myConvertPredefinedStrings().ToXml();
    defaults.removeObjectForKey(key);
    return 0;
}
