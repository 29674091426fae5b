#include "system/XmlParser.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <mutex>

namespace {

// Nothing the process reads as XML may pull in a file or an address it
// names: external entities, external DTD subsets and XIncludes all come
// through this loader.
xmlParserInputPtr refuseExternalEntity(const char* /*url*/, const char* /*id*/, xmlParserCtxtPtr /*context*/)
{
    return nullptr;
}

QString fromXmlChars(const xmlChar* text, int length)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(text), length);
}

QString fromXmlChars(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

// The element or attribute name as written ("prefix:name").
QString qualifiedName(const xmlChar* localName, const xmlChar* prefix)
{
    if (!prefix)
        return fromXmlChars(localName);
    return fromXmlChars(prefix) + QLatin1Char(':') + fromXmlChars(localName);
}

// Without entity substitution libxml2 hands attribute values over with every
// "&" written as "&#38;" and each reference to a declared entity kept as
// "&name;": the first becomes "&" again, the second gives no text.
QString DecodeSaxAttributeValue(const QString& raw)
{
    if (!raw.contains(QLatin1Char('&')))
        return raw;
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != QLatin1Char('&')) {
            out.append(c);
            continue;
        }
        if (raw.mid(i, 5) == QLatin1String("&#38;")) {
            out.append(QLatin1Char('&'));
            i += 4;
            continue;
        }
        const qsizetype end = raw.indexOf(QLatin1Char(';'), i);
        if (end < 0) {
            out.append(c);
            continue;
        }
        i = end; // an entity reference: no text
    }
    return out;
}

} // namespace

struct XmlParser::Callbacks {
    // The parser whose own context `ctx` is; null for the context libxml2
    // makes to check an entity's content once, whose events belong to no
    // document text.
    static XmlParser* owner(void* ctx)
    {
        auto* context = static_cast<xmlParserCtxtPtr>(ctx);
        if (!context || !context->_private)
            return nullptr;
        auto* parser = static_cast<XmlParser*>(context->_private);
        if (parser->fContext != context || parser->fAborted)
            return nullptr;
        return parser;
    }

    static void startDocument(void* ctx)
    {
        // The entity declarations of an internal subset are kept in a
        // document that only the parser itself sees.
        xmlSAX2StartDocument(ctx);
        if (XmlParser* parser = owner(ctx); parser && parser->fDelegate)
            parser->fDelegate->parserDidStartDocument(*parser);
    }

    static void endDocument(void* ctx)
    {
        XmlParser* parser = owner(ctx);
        auto* context = static_cast<xmlParserCtxtPtr>(ctx);
        // A document that is not well-formed ends through the error instead.
        if (parser && parser->fDelegate && context->wellFormed)
            parser->fDelegate->parserDidEndDocument(*parser);
    }

    static void startElement(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar* /*uri*/,
        int namespaceCount, const xmlChar** namespaces, int attributeCount, int /*defaulted*/,
        const xmlChar** attributes)
    {
        XmlParser* parser = owner(ctx);
        if (!parser || !parser->fDelegate)
            return;
        XmlAttributes list;
        list.reserve(std::size_t(namespaceCount + attributeCount));
        for (int i = 0; i < namespaceCount; ++i) {
            const xmlChar* nsPrefix = namespaces[2 * i];
            const QString name = nsPrefix ? QStringLiteral("xmlns:") + fromXmlChars(nsPrefix) : QStringLiteral("xmlns");
            list.emplace_back(name, fromXmlChars(namespaces[2 * i + 1]));
        }
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar** attribute = attributes + 5 * i;
            const QString raw = fromXmlChars(attribute[3], int(attribute[4] - attribute[3]));
            list.emplace_back(qualifiedName(attribute[0], attribute[1]), DecodeSaxAttributeValue(raw));
        }
        parser->fDelegate->didStartElement(*parser, qualifiedName(localName, prefix), list);
    }

    static void endElement(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar* /*uri*/)
    {
        XmlParser* parser = owner(ctx);
        if (parser && parser->fDelegate)
            parser->fDelegate->didEndElement(*parser, qualifiedName(localName, prefix));
    }

    static void characters(void* ctx, const xmlChar* text, int length)
    {
        XmlParser* parser = owner(ctx);
        if (parser && parser->fDelegate && length > 0)
            parser->fDelegate->foundCharacters(*parser, fromXmlChars(text, length));
    }

    static void comment(void* ctx, const xmlChar* text)
    {
        XmlParser* parser = owner(ctx);
        if (parser && parser->fDelegate)
            parser->fDelegate->foundComment(*parser, fromXmlChars(text));
    }

    // A reference to a declared entity: the entity is not substituted.
    static void reference(void*, const xmlChar*) { }

    // libxml2's messages go into the error object, not to the terminal.
    static void structuredError(void*, xmlErrorPtr) { }
};

XmlParser::XmlParser(QByteArray data)
    : fData(std::move(data))
{
}

XmlParser::~XmlParser() = default;

void XmlParser::InitializeLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
    });
}

void XmlParser::fail(long code, const QString& description)
{
    fError.domain = QString::fromLatin1(kXmlParserErrorDomain);
    fError.code = code;
    fError.localizedDescription = description;
    if (fDelegate)
        fDelegate->parseErrorOccurred(*this, fError);
}

void XmlParser::abortParsing()
{
    if (!fContext || fAborted)
        return;
    fAborted = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(fContext));
}

bool XmlParser::parse()
{
    if (fParsed || fContext)
        return false;
    fParsed = true;
    fError = XmlError();
    InitializeLibrary();
    if (std::size_t(fData.size()) > kMaxDocumentBytes) {
        fail(kXmlDocumentTooLargeError, QStringLiteral("The document is larger than %1 bytes").arg(kMaxDocumentBytes));
        return false;
    }
    if (fData.isEmpty()) {
        fail(kXmlEmptyDocumentError, QStringLiteral("Document is empty"));
        return false;
    }

    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startDocument = Callbacks::startDocument;
    sax.endDocument = Callbacks::endDocument;
    sax.startElementNs = Callbacks::startElement;
    sax.endElementNs = Callbacks::endElement;
    sax.characters = Callbacks::characters;
    sax.ignorableWhitespace = Callbacks::characters;
    sax.comment = Callbacks::comment;
    sax.reference = Callbacks::reference;
    sax.serror = Callbacks::structuredError;
    // Declarations of the internal subset are kept so that a reference to
    // a declared entity is well-formed; nothing is ever loaded for them
    // (no external subset handler, the refusing loader).
    sax.internalSubset = xmlSAX2InternalSubset;
    sax.entityDecl = xmlSAX2EntityDecl;
    sax.getEntity = xmlSAX2GetEntity;
    sax.getParameterEntity = xmlSAX2GetParameterEntity;

    xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(fData.constData(), int(fData.size()));
    if (!context) {
        fail(XML_ERR_NO_MEMORY, QStringLiteral("The parser could not be made"));
        return false;
    }
    xmlSAXHandlerPtr ownHandler = context->sax;
    context->sax = &sax;
    context->userData = context;
    context->_private = this;
    xmlCtxtUseOptions(context, XML_PARSE_NONET);
    fContext = context;
    xmlParseDocument(context);
    fContext = nullptr;

    bool ok = context->wellFormed && !fAborted;
    if (fAborted) {
        fail(kXmlDelegateAbortedParseError, QStringLiteral("The parse was aborted"));
    } else if (!ok) {
        const xmlError* last = xmlCtxtGetLastError(context);
        const long code = last && last->code ? long(last->code) : long(XML_ERR_INTERNAL_ERROR);
        QString text = last && last->message ? QString::fromUtf8(last->message).trimmed() : QString();
        if (last && last->line > 0)
            text += QStringLiteral(" (line %1)").arg(last->line);
        fail(code, text.isEmpty() ? QStringLiteral("The document is not well-formed") : text);
    }

    context->sax = ownHandler;
    context->_private = nullptr;
    if (context->myDoc) {
        xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
    }
    xmlFreeParserCtxt(context);
    return ok;
}
