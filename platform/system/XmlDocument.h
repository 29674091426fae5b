#pragma once
// A document read whole, in the shape of the platform's NSXMLDocument as its
// callers use it: the root element, XPath queries from any node, a node's
// name, kind, string value, children and attributes.
//
// Over libxml2: the tidy-XML option reads with libxml2's recovering parser
// (malformed markup is repaired as far as it can be), tidy-HTML with its HTML
// parser (which wins when both are given), and without either a document must
// be well-formed. The validate option is logged and ignored. As for the event
// parser (XmlParser.h): no entity substitution (a reference to a declared
// entity gives no text), no DTD or external entity is ever loaded, no network,
// and a document above XmlParser::kMaxDocumentBytes is refused.
//
// A document and its nodes are used by one thread at a time. Nodes keep their
// document alive.

#include "system/XmlParser.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// Option bits as the callers pass them.
enum : unsigned {
    NSXMLDocumentTidyHTML = 1u << 9,
    NSXMLDocumentTidyXML = 1u << 10,
    NSXMLDocumentValidate = 1u << 13,
};

class XmlDocument;

class XmlNode {
public:
    enum class Kind { Invalid, Document, Element, Text, Other };

    XmlNode() = default;

    bool isNull() const { return !fNode; }
    Kind kind() const;
    // The element's name as written; null for a document or a text node.
    QString name() const;
    // The text of the node and all its descendants, joined in document order
    // (text and CDATA sections; entity references give nothing).
    QString stringValue() const;
    std::vector<XmlNode> children() const; // element, text and other nodes
    std::size_t childCount() const;
    // An element's attributes in document order.
    XmlAttributes attributes() const;

    // The nodes the XPath expression selects, evaluated with this node as
    // the context node. An expression that cannot be evaluated gives none
    // and an error.
    std::vector<XmlNode> nodesForXPath(const QString& xpath, XmlError* error = nullptr) const;

private:
    friend class XmlDocument;
    XmlNode(std::shared_ptr<void> document, void* node)
        : fDocument(std::move(document))
        , fNode(node)
    {
    }

    std::shared_ptr<void> fDocument; // the libxml2 document, freed with its last holder
    void* fNode { nullptr };
};

class XmlDocument {
public:
    // Reads `data` with the option bits above. Null when no document could be
    // made, with `error` filled in; a repaired document is not an error.
    static std::unique_ptr<XmlDocument> FromData(const QByteArray& data, unsigned options, XmlError* error = nullptr);

    // The document node (XPath from here: "sitting" is the root element
    // named sitting).
    XmlNode node() const;
    // Null when the document has none.
    XmlNode rootElement() const;
    std::vector<XmlNode> nodesForXPath(const QString& xpath, XmlError* error = nullptr) const
    {
        return node().nodesForXPath(xpath, error);
    }

private:
    explicit XmlDocument(std::shared_ptr<void> document)
        : fDocument(std::move(document))
    {
    }

    std::shared_ptr<void> fDocument;
};
