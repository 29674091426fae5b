/*
 * Parses a byte buffer into a libxml2 tree and answers questions about it through small node
 * handles. FromData checks the size, picks the HTML or the XML parser from the option bits, and
 * puts the finished tree into a shared pointer that frees it. Each handle pairs that pointer with
 * a raw node address, so nodes reached through children or XPath stay valid after the XmlDocument
 * itself is gone. The accessors read the tree in place and copy text out as QString, and a null
 * handle gives empty results.
 */
#include "system/XmlDocument.h"

#include "system/Log.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

namespace {

// Also used on the document pointer itself: xmlDoc and xmlAttr share only their leading fields
// (type, children, parent, next) with xmlNode, so the type must be checked before any other field
// is read.
xmlNodePtr nodeOf(void* node) { return static_cast<xmlNodePtr>(node); }

QString fromXmlChars(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

// Keeps libxml2 from printing its messages; a parser context still records its last error, which
// FromData reads.
void silentError(void*, xmlErrorPtr) { }

// The text under `node`, without entering entity references. Walked without
// recursion: a repaired page can nest as deep as its size allows.
void appendText(xmlNodePtr node, QByteArray& out)
{
    // For <a>x<b>y</b>z</a> the walk takes x, enters b, takes y, climbs back to b, moves on to z,
    // climbs to a and stops, giving "xyz".
    xmlNodePtr child = node->children;
    while (child && child != node) {
        bool descend = false;
        switch (child->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (child->content)
                out.append(reinterpret_cast<const char*>(child->content));
            break;
        case XML_ELEMENT_NODE:
        case XML_DOCUMENT_FRAG_NODE:
            descend = child->children != nullptr;
            break;
        // An entity reference's children point at the entity's declaration, whose parent is not
        // the reference, so entering it would make the climb below leave this subtree.
        default:
            break;
        }
        if (descend) {
            child = child->children;
            continue;
        }
        // Climbs until a node has a following sibling; reaching the starting node means the
        // subtree is finished, and its own siblings are never visited.
        while (child && child != node && !child->next)
            child = child->parent;
        if (!child || child == node)
            break;
        child = child->next;
    }
}

XmlError documentError(long code, const QString& description)
{
    XmlError error;
    error.domain = QString::fromLatin1(kXmlParserErrorDomain);
    error.code = code;
    error.localizedDescription = description;
    return error;
}

// Whether an HTML page names its own encoding (a byte-order mark, a meta
// charset or an XML declaration near its start). Pages that do not are read
// as UTF-8, where libxml2 would otherwise guess Latin-1.
bool htmlNamesItsEncoding(const QByteArray& data)
{
    if (data.startsWith("\xEF\xBB\xBF") || data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF"))
        return true;
    // A plain search of the lower-cased first 4096 bytes: the word "charset" anywhere in them
    // counts, not just inside a meta tag.
    const QByteArray head = data.left(4096).toLower();
    return head.contains("charset") || head.contains("encoding=");
}

} // namespace

XmlNode::Kind XmlNode::kind() const
{
    if (!fNode)
        return Kind::Invalid;
    switch (nodeOf(fNode)->type) {
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return Kind::Document;
    case XML_ELEMENT_NODE:
        return Kind::Element;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
        return Kind::Text;
    default:
        return Kind::Other;
    }
}

QString XmlNode::name() const
{
    // Besides giving other nodes no name, this guards the read of ns, a field that documents and
    // attributes do not have at the same place.
    if (kind() != Kind::Element)
        return QString();
    xmlNodePtr node = nodeOf(fNode);
    if (node->ns && node->ns->prefix)
        return fromXmlChars(node->ns->prefix) + QLatin1Char(':') + fromXmlChars(node->name);
    return fromXmlChars(node->name);
}

QString XmlNode::stringValue() const
{
    if (!fNode)
        return QString();
    xmlNodePtr node = nodeOf(fNode);
    QByteArray text;
    switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        if (node->content)
            text = reinterpret_cast<const char*>(node->content);
        break;
    // An attribute keeps its value as child text nodes, so it is gathered by the same walk as an
    // element's text.
    case XML_ATTRIBUTE_NODE:
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        appendText(node, text);
        break;
    default:
        break;
    }
    return QString::fromUtf8(text);
}

std::vector<XmlNode> XmlNode::children() const
{
    std::vector<XmlNode> list;
    if (!fNode || kind() == Kind::Text)
        return list;
    for (xmlNodePtr child = nodeOf(fNode)->children; child; child = child->next)
        list.push_back(XmlNode(fDocument, child));
    return list;
}

std::size_t XmlNode::childCount() const
{
    std::size_t count = 0;
    if (!fNode || kind() == Kind::Text)
        return 0;
    for (xmlNodePtr child = nodeOf(fNode)->children; child; child = child->next)
        ++count;
    return count;
}

XmlAttributes XmlNode::attributes() const
{
    XmlAttributes list;
    if (kind() != Kind::Element)
        return list;
    // When read as XML, namespace declarations are not among the properties, so xmlns entries are
    // missing here, whereas XmlParser lists them with the attributes.
    for (xmlAttrPtr attribute = nodeOf(fNode)->properties; attribute; attribute = attribute->next) {
        QString name = fromXmlChars(attribute->name);
        if (attribute->ns && attribute->ns->prefix)
            name = fromXmlChars(attribute->ns->prefix) + QLatin1Char(':') + name;
        QByteArray value;
        appendText(reinterpret_cast<xmlNodePtr>(attribute), value);
        list.emplace_back(name, QString::fromUtf8(value));
    }
    return list;
}

std::vector<XmlNode> XmlNode::nodesForXPath(const QString& xpath, XmlError* error) const
{
    std::vector<XmlNode> found;
    if (error)
        *error = XmlError();
    if (!fNode)
        return found;
    auto* document = static_cast<xmlDocPtr>(fDocument.get());
    xmlXPathContextPtr context = xmlXPathNewContext(document);
    if (!context) {
        if (error)
            *error = documentError(XML_ERR_NO_MEMORY, QStringLiteral("No XPath context"));
        return found;
    }
    // This handler is libxml2 state outside the XPath context, so it is installed just for the
    // evaluation and cleared straight after.
    xmlSetStructuredErrorFunc(nullptr, silentError);
    // Relative paths start at this node, but "//a" still searches the whole document; ".//a" stays
    // below the node. No namespace prefixes are registered, so evaluating a step such as "p:a"
    // ends in the error below.
    context->node = nodeOf(fNode);
    const QByteArray expression = xpath.toUtf8();
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.constData()), context);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (!result) {
        if (error)
            *error = documentError(XML_XPATH_EXPR_ERROR, QStringLiteral("Invalid XPath expression: %1").arg(xpath));
    } else {
        // An expression that yields a number, string or boolean, such as "count(a)", gives an
        // empty list and no error.
        if (result->type == XPATH_NODESET && result->nodesetval) {
            for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
                xmlNodePtr node = result->nodesetval->nodeTab[i];
                // Namespace results are xmlNs structures owned by the result set, not tree nodes;
                // a handle to one would dangle once the result is freed.
                if (node && node->type != XML_NAMESPACE_DECL)
                    found.push_back(XmlNode(fDocument, node));
            }
        }
        xmlXPathFreeObject(result);
    }
    xmlXPathFreeContext(context);
    return found;
}

std::unique_ptr<XmlDocument> XmlDocument::FromData(const QByteArray& data, unsigned options, XmlError* error)
{
    if (error)
        *error = XmlError();
    // Must come before any read, since it installs the loader that refuses external entities.
    XmlParser::InitializeLibrary();
    if (options & NSXMLDocumentValidate)
        NSLog("XmlDocument: validation is not offered; the document is read without it");
    // Checked ahead of the reads below, which take the length as an int.
    if (std::size_t(data.size()) > XmlParser::kMaxDocumentBytes) {
        if (error)
            *error = documentError(kXmlDocumentTooLargeError,
                QStringLiteral("The document is larger than %1 bytes").arg(XmlParser::kMaxDocumentBytes));
        return nullptr;
    }
    if (data.isEmpty()) {
        if (error)
            *error = documentError(kXmlEmptyDocumentError, QStringLiteral("Document is empty"));
        return nullptr;
    }

    xmlDocPtr document = nullptr;
    const xmlError* last = nullptr;
    if (options & NSXMLDocumentTidyHTML) {
        htmlParserCtxtPtr context = htmlNewParserCtxt();
        if (context) {
            context->sax->serror = silentError;
            // A null encoding leaves detection to libxml2; naming one here would override what the
            // page declares.
            document = htmlCtxtReadMemory(context, data.constData(), int(data.size()), nullptr,
                htmlNamesItsEncoding(data) ? nullptr : "UTF-8",
                HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
            if (!document && error) {
                // The error record belongs to the context, so its code and message are copied
                // before the context is freed.
                last = xmlCtxtGetLastError(context);
                *error = documentError(last && last->code ? last->code : XML_ERR_DOCUMENT_EMPTY,
                    last && last->message ? QString::fromUtf8(last->message).trimmed() : QStringLiteral("No document"));
            }
            htmlFreeParserCtxt(context);
        }
    } else {
        xmlParserCtxtPtr context = xmlNewParserCtxt();
        if (context) {
            context->sax->serror = silentError;
            int flags = XML_PARSE_NONET;
            if (options & NSXMLDocumentTidyXML)
                flags |= XML_PARSE_RECOVER;
            document = xmlCtxtReadMemory(context, data.constData(), int(data.size()), nullptr, nullptr, flags);
            // Without the tidy option a tree from malformed input is dropped, leaving the caller
            // an error instead of a partial document.
            if (document && !(options & NSXMLDocumentTidyXML) && !context->wellFormed) {
                xmlFreeDoc(document);
                document = nullptr;
            }
            if (!document && error) {
                last = xmlCtxtGetLastError(context);
                *error = documentError(last && last->code ? last->code : XML_ERR_DOCUMENT_EMPTY,
                    last && last->message ? QString::fromUtf8(last->message).trimmed() : QStringLiteral("No document"));
            }
            xmlFreeParserCtxt(context);
        }
    }
    if (!document) {
        // Both branches fill the error once they have a context, so one still null here means the
        // context could not be created.
        if (error && error->isNull())
            *error = documentError(XML_ERR_NO_MEMORY, QStringLiteral("The parser could not be made"));
        return nullptr;
    }
    // The pointer is held as void, so the deleter casts it back; from here on the last handle or
    // document to go frees the tree.
    std::shared_ptr<void> owned(document, [](void* doc) { xmlFreeDoc(static_cast<xmlDocPtr>(doc)); });
    return std::unique_ptr<XmlDocument>(new XmlDocument(std::move(owned)));
}

XmlNode XmlDocument::node() const
{
    return XmlNode(fDocument, fDocument.get());
}

XmlNode XmlDocument::rootElement() const
{
    xmlNodePtr root = xmlDocGetRootElement(static_cast<xmlDocPtr>(fDocument.get()));
    return root ? XmlNode(fDocument, root) : XmlNode();
}
