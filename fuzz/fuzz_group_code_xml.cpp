// The group-code service's record-list reader: a reply read record by
// record through the parser's events into the list of key records.
#include "FuzzSupport.h"

#include "net/brennixXmlParser.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::Home();
    const QByteArray bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    brennixXmlParser parser;
    parser.parseXMLData(bytes);
    (void)parser.getCurrentArrayOfKeys().ToXml();
    // A second reading with the same client starts afresh.
    parser.parseXMLData(bytes);
    (void)parser.getCurrentArrayOfKeys().ToXml();
    return 0;
}
