// Replies of the web services: the reply parser under both of its settings,
// and the document reader's repairing XML and HTML reads with the XPath
// queries the clients make.
#include "FuzzSupport.h"

#include "net/VorlNSXmlParser.h"
#include "system/XmlDocument.h"

#include <QByteArray>

namespace {

void walk(const XmlNode& node, int depth)
{
    if (depth > 64)
        return;
    (void)node.name();
    (void)node.attributes();
    for (const XmlNode& child : node.children())
        walk(child, depth + 1);
}

void readDocument(const QByteArray& data, unsigned options)
{
    XmlError error;
    std::unique_ptr<XmlDocument> document = XmlDocument::FromData(data, options, &error);
    if (!document)
        return;
    const XmlNode root = document->rootElement();
    for (const char* query : { "sitting", "response", "//div[@id='footer']" })
        for (const XmlNode& node : document->nodesForXPath(QString::fromLatin1(query)))
            (void)node.stringValue();
    if (!root.isNull()) {
        for (const XmlNode& node : root.nodesForXPath(QStringLiteral(".//printcode")))
            (void)node.stringValue();
        walk(root, 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::Home();
    // Empty input is an empty reply, never "no data".
    const QByteArray bytes = size ? QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)) : QByteArray("");
    const PlistValue defaults = testParser3(bytes);
    const PlistValue email = testParser4(bytes);
    // A reply always gives a dictionary (empty when the document failed).
    if (!defaults.isDictionary() || !email.isDictionary())
        __builtin_trap();
    readDocument(bytes, NSXMLDocumentTidyXML);
    readDocument(bytes, NSXMLDocumentTidyHTML | NSXMLDocumentTidyXML | NSXMLDocumentValidate);
    return 0;
}
