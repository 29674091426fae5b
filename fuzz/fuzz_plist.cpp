// XML property lists: reading, and a value that was read written and read
// back equal (or refused by the writer).
#include "FuzzSupport.h"

#include "system/PlistValue.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::Home();
    QString error;
    const PlistValue value = PlistValue::FromXml(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &error);
    if (value.isNull())
        return 0;
    QString writeError;
    const QByteArray xml = value.ToXml(&writeError);
    if (xml.isEmpty())
        return 0;
    const PlistValue again = PlistValue::FromXml(xml, &error);
    if (!(again == value))
        __builtin_trap();
    return 0;
}
