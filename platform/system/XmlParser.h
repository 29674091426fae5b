#pragma once
// Event-driven XML reading in the shape of the platform's NSXMLParser, over
// libxml2's SAX2 interface: the delegate hears the start of the document,
// each start tag with its attributes in document order, character data, each
// end tag, comments, the end of the document and a parse error.
//
// Replies come from the network, so the reader is closed to the outside: no
// namespace processing (names are reported as written, "a:b"), no entity
// substitution (a reference to a declared entity gives no text; an external
// entity or DTD is never loaded, from a file or from the network), and a
// document above kMaxDocumentBytes is refused with a parse error before
// anything is parsed. The predefined entities ("&amp;" ...) and character
// references give their characters. The text is decoded from the document's
// declared encoding, UTF-8 when it declares none.
//
// One parser reads one document on one thread; parsers on different threads
// do not share state.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <utility>
#include <vector>

// An error as the callers keep it: domain, code and description.
struct XmlError {
    QString domain;
    long code { 0 };
    QString localizedDescription;

    bool isNull() const { return domain.isEmpty(); }
};

inline constexpr const char* kXmlParserErrorDomain = "NSXMLParserErrorDomain";
// Codes of our own in that domain, beside libxml2's own error numbers.
inline constexpr long kXmlDocumentTooLargeError = 9001;
inline constexpr long kXmlDelegateAbortedParseError = 512;
inline constexpr long kXmlEmptyDocumentError = 4;

// Attribute name and value pairs in document order.
using XmlAttributes = std::vector<std::pair<QString, QString>>;

class XmlParser;

class XmlParserDelegate {
public:
    virtual ~XmlParserDelegate() = default;
    virtual void parserDidStartDocument(XmlParser&) { }
    virtual void didStartElement(XmlParser&, const QString& /*elementName*/, const XmlAttributes&) { }
    virtual void foundCharacters(XmlParser&, const QString& /*piece*/) { }
    virtual void didEndElement(XmlParser&, const QString& /*elementName*/) { }
    virtual void foundComment(XmlParser&, const QString& /*comment*/) { }
    virtual void parserDidEndDocument(XmlParser&) { }
    virtual void parseErrorOccurred(XmlParser&, const XmlError&) { }
};

class XmlParser {
public:
    // Larger documents are refused (a reply of a web service is a few
    // kilobytes; job and template files stay far below this).
    static constexpr std::size_t kMaxDocumentBytes = 8 * 1024 * 1024;

    explicit XmlParser(QByteArray data);
    ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    void setDelegate(XmlParserDelegate* delegate) { fDelegate = delegate; }
    XmlParserDelegate* delegate() const { return fDelegate; }

    // Runs the document once: true when it ended well-formed. After a parse
    // error or abortParsing the end of the document is not reported.
    bool parse();
    // Stops the running parse (from a delegate call); parse answers false
    // with kXmlDelegateAbortedParseError.
    void abortParsing();
    // The error that stopped the parse; null after a good one.
    const XmlError& parserError() const { return fError; }

    // libxml2's parser state is set up once per process; every XML reader
    // calls this before its first parse (it also closes the process's entity
    // loader to the outside).
    static void InitializeLibrary();

    struct Callbacks;

private:
    void fail(long code, const QString& description);

    QByteArray fData;
    XmlParserDelegate* fDelegate { nullptr };
    XmlError fError;
    void* fContext { nullptr }; // the running libxml2 parser context
    bool fAborted { false };
    bool fParsed { false };
};
