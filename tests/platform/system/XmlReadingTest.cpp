// XML reading over libxml2: the event parser and the document reader, and
// what neither of them may do with a reply from the network.
#include "system/XmlDocument.h"
#include "system/XmlParser.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Records the events as lines: "start name a=1 b=2", "text ...", "end name",
// "comment", "enddoc", "error <code>".
class Recorder : public XmlParserDelegate {
public:
    // One line per event in the order received, so a whole parse can be compared with a list of
    // strings.
    std::vector<std::string> events;
    // The element name at which the recorder stops the parse. Left unset it is a null string,
    // which equals no element's name, so the parse runs through.
    QString abortAt;

    void parserDidStartDocument(XmlParser&) override { events.push_back("startdoc"); }
    void didStartElement(XmlParser& parser, const QString& name, const XmlAttributes& attributes) override
    {
        // Attributes are appended in the order the parser hands them over, so a comparison of the
        // line also checks their order.
        std::string line = "start " + name.toStdString();
        for (const auto& [key, value] : attributes)
            line += " " + key.toStdString() + "=" + value.toStdString();
        events.push_back(line);
        // The start event is already recorded at this point, so the element that triggers the
        // abort still appears in the list.
        if (name == abortAt)
            parser.abortParsing();
    }
    void foundCharacters(XmlParser&, const QString& piece) override
    {
        // Pieces of one run are joined here so that the test does not
        // depend on where the reader splits a text.
        if (!events.empty() && events.back().rfind("text ", 0) == 0)
            events.back() += piece.toStdString();
        else
            events.push_back("text " + piece.toStdString());
    }
    void didEndElement(XmlParser&, const QString& name) override { events.push_back("end " + name.toStdString()); }
    void foundComment(XmlParser&, const QString&) override { events.push_back("comment"); }
    void parserDidEndDocument(XmlParser&) override { events.push_back("enddoc"); }
    void parseErrorOccurred(XmlParser&, const XmlError& error) override
    {
        // Only the number is kept, so the expectations do not depend on the wording of a message.
        events.push_back("error " + std::to_string(error.code));
    }
};

// Parses the bytes with a fresh parser and recorder and returns the events. The result of parse()
// and the parser's error are copied out only when the caller passes a pointer for them.
std::vector<std::string> run(const QByteArray& xml, bool* ok = nullptr, XmlError* error = nullptr)
{
    XmlParser parser(xml);
    Recorder recorder;
    // The delegate is handed over as a pointer to a local, which stays alive until after parse()
    // has returned.
    parser.setDelegate(&recorder);
    const bool good = parser.parse();
    if (ok)
        *ok = good;
    if (error)
        *error = parser.parserError();
    return recorder.events;
}

// A file beside the test's home that a hostile reply names.
std::string writeSecret()
{
    const std::string path = vorltest::TestRoot() + "/secret.txt";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // its path is used.
    std::ofstream(path) << "TOP-SECRET-CONTENT";
    return path;
}

// The reference &x; stands alone in <v> and directly before "tail" in <w>. With nothing read from
// the file, <v> is empty and the text of <w> is exactly "tail".
QByteArray externalEntityReply(const std::string& secretPath)
{
    return QByteArray::fromStdString("<!DOCTYPE response [<!ENTITY x SYSTEM \"file://" + secretPath
        + "\">]><response><v>&x;</v><w a=\"1\">&x;tail</w></response>");
}

TEST(XmlParser, ReportsElementsAttributesTextAndEndInDocumentOrder)
{
    bool ok = false;
    // The attribute mixes a named and a numeric reference: &amp;2&#38; must arrive as &2&. The
    // namespace declaration is expected as an ordinary attribute, the CDATA section as plain text,
    // and the empty element <e/> as a start and an end.
    const auto events = run("<?xml version=\"1.0\"?>\n<r xmlns:p=\"urn:x\" z=\"1\" a=\"&amp;2&#38;\"><p:c>Smith &amp; Sons</p:c>"
                            "<!-- note --><d><![CDATA[<raw>]]></d><e/></r>",
        &ok);
    EXPECT_TRUE(ok);
    const std::vector<std::string> expected = {
        "startdoc",
        "start r xmlns:p=urn:x z=1 a=&2&",
        "start p:c",
        "text Smith & Sons",
        "end p:c",
        "comment",
        "start d",
        "text <raw>",
        "end d",
        "start e",
        "end e",
        "end r",
        "enddoc",
    };
    EXPECT_EQ(events, expected);
}

TEST(XmlParser, MalformedTruncatedEmptyAndAbortedDocumentsFailWithoutAnEnd)
{
    struct Case {
        const char* xml;
        long code; // 0: any libxml2 code
    };
    // In order: elements left open, an end tag that does not match, text without a root element,
    // no bytes at all, and a control character that XML 1.0 does not allow. Only the empty
    // document has a fixed code to compare.
    const Case cases[] = {
        { "<response><status>OK</status>", 0 },
        { "<a><b></a>", 0 },
        { "no markup at all", 0 },
        { "", kXmlEmptyDocumentError },
        { "<r>\x01</r>", 0 },
    };
    for (const Case& c : cases) {
        // Starts as true, so the expectation below holds only if the parse really reported
        // failure.
        bool ok = true;
        XmlError error;
        const auto events = run(QByteArray(c.xml), &ok, &error);
        EXPECT_FALSE(ok) << c.xml;
        EXPECT_EQ(error.domain.toStdString(), kXmlParserErrorDomain) << c.xml;
        if (c.code)
            EXPECT_EQ(error.code, c.code) << c.xml;
        else
            EXPECT_NE(error.code, 0) << c.xml;
        // Must stop the test here, since back() on an empty vector is undefined.
        ASSERT_FALSE(events.empty());
        // rfind with position 0 tests for a prefix. The error has to be the last event, so nothing
        // may be reported after it.
        EXPECT_EQ(events.back().rfind("error ", 0), 0u) << c.xml;
        EXPECT_EQ(std::count(events.begin(), events.end(), std::string("enddoc")), 0) << c.xml;
    }

    // The input is well formed, so the failure can only come from the delegate's abort at <stop/>.
    // The element after it must not be reported any more.
    XmlParser parser("<a><stop/><after/></a>");
    Recorder recorder;
    recorder.abortAt = "stop";
    parser.setDelegate(&recorder);
    EXPECT_FALSE(parser.parse());
    EXPECT_EQ(parser.parserError().code, kXmlDelegateAbortedParseError);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), std::string("start after")), 0);
}

TEST(XmlParser, NeverReadsExternalEntitiesOrDtdsAndSubstitutesNoEntity)
{
    const std::string secret = writeSecret();
    bool ok = false;
    auto events = run(externalEntityReply(secret), &ok);
    for (const std::string& line : events)
        EXPECT_EQ(line.find("TOP-SECRET"), std::string::npos) << line;
    EXPECT_TRUE(ok);
    // The match is on the whole line. The recorder joins neighbouring pieces of text, so anything
    // put in place of &x; would stand in the same line before "tail" and the search would fail.
    EXPECT_NE(std::find(events.begin(), events.end(), "text tail"), events.end());

    // An external DTD and an external parameter entity are not loaded
    // either; an internal entity is not substituted.
    const QByteArray others = QByteArray::fromStdString("<!DOCTYPE r SYSTEM \"file://" + secret + "\" [<!ENTITY % p SYSTEM \"file://"
        + secret + "\"> %p; <!ENTITY i \"inner\">]><r a=\"x&i;y\">&i;</r>");
    events = run(others, &ok);
    for (const std::string& line : events) {
        EXPECT_EQ(line.find("TOP-SECRET"), std::string::npos) << line;
        EXPECT_EQ(line.find("inner"), std::string::npos) << line;
    }
    // In the attribute x&i;y the reference drops out and the text on both sides closes up to xy.
    EXPECT_NE(std::find(events.begin(), events.end(), "start r a=xy"), events.end());

    // Exponential entity nesting stays harmless.
    QByteArray laughs = "<!DOCTYPE r [<!ENTITY a0 \"lol\">";
    // The loop declares a1 to a11, each as three references to the one before, for example a1 as
    // &a0;&a0;&a0;. Expanded in full, &a11; would give 3 to the power of 11, that is 177147 copies
    // of "lol".
    for (int i = 1; i < 12; ++i)
        laughs += QByteArray("<!ENTITY a") + QByteArray::number(i) + " \"&a" + QByteArray::number(i - 1) + ";&a"
            + QByteArray::number(i - 1) + ";&a" + QByteArray::number(i - 1) + ";\">";
    laughs += "]><r>&a11;</r>";
    events = run(laughs, &ok);
    for (const std::string& line : events)
        EXPECT_EQ(line.find("lol"), std::string::npos);
}

TEST(XmlParser, RefusesADocumentAboveTheLimitBeforeParsing)
{
    QByteArray big = "<r>";
    // The content alone fills the limit, and the two tags add 7 bytes, so the document is just
    // over it.
    big += QByteArray(int(XmlParser::kMaxDocumentBytes), 'x');
    big += "</r>";
    bool ok = true;
    XmlError error;
    const auto events = run(big, &ok, &error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.code, kXmlDocumentTooLargeError);
    // The error is the only event. Not even "startdoc" comes before it, which shows that the size
    // is checked before the parse begins.
    EXPECT_EQ(events, std::vector<std::string> { "error " + std::to_string(kXmlDocumentTooLargeError) });
}

TEST(XmlParser, DecodesTheDeclaredEncodingElseUtf8)
{
    // FC and E9 are single bytes in ISO-8859-1 and become the pairs C3 BC and C3 A9 in UTF-8.
    // Event 0 is "startdoc", so the element is at index 1 and its text at index 2.
    auto events = run("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r n=\"M\xfcller\">Caf\xe9</r>");
    EXPECT_EQ(events[1], "start r n=M\xc3\xbcller");
    EXPECT_EQ(events[2], "text Caf\xc3\xa9");
    events = run("<r>Caf\xc3\xa9</r>");
    EXPECT_EQ(events[2], "text Caf\xc3\xa9");
}

TEST(XmlDocument, TidyXmlRepairsAnUnclosedElementAndXPathFindsItsRoot)
{
    XmlError error;
    auto document = XmlDocument::FromData("<sitting><email>a@b.com<firstname>Ann</firstname></sitting>",
        NSXMLDocumentTidyXML, &error);
    ASSERT_TRUE(document) << error.localizedDescription.toStdString();
    EXPECT_TRUE(error.isNull());
    EXPECT_EQ(document->rootElement().name(), "sitting");
    // A relative path on the document starts above the root element, so the root's own name finds
    // it.
    const auto found = document->nodesForXPath("sitting");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name(), "sitting");
    EXPECT_EQ(found[0].stringValue(), "a@b.comAnn");

    // Without the option the same bytes are no document.
    EXPECT_FALSE(XmlDocument::FromData("<sitting><email>a@b.com<firstname>Ann</firstname></sitting>", 0, &error));
    EXPECT_EQ(error.domain.toStdString(), kXmlParserErrorDomain);
    EXPECT_NE(error.code, 0);
}

TEST(XmlDocument, ChildrenKindsAttributesAndRelativeXPath)
{
    auto document = XmlDocument::FromData("<list><printcode id=\"1\" kind=\"a&amp;b\">A</printcode><group><printcode>B</printcode>"
                                          "<x><printcode>C<!--c--></printcode></x></group> tail</list>",
        NSXMLDocumentTidyXML);
    ASSERT_TRUE(document);
    const XmlNode root = document->rootElement();
    // The leading dot keeps the search below this node. It finds elements at any depth, in
    // document order: A, B, C.
    const auto found = root.nodesForXPath(".//printcode");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].stringValue(), "A");
    EXPECT_EQ(found[2].stringValue(), "C");
    const XmlAttributes attributes = found[0].attributes();
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0], std::make_pair(QString("id"), QString("1")));
    EXPECT_EQ(attributes[1], std::make_pair(QString("kind"), QString("a&b")));

    const auto children = root.children();
    // The three children are the first printcode, the group and the text after it.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].kind(), XmlNode::Kind::Element);
    EXPECT_EQ(children[2].kind(), XmlNode::Kind::Text);
    EXPECT_TRUE(children[2].name().isNull());
    EXPECT_EQ(children[2].stringValue(), " tail");
    // The comment counts as a child beside the text "C" but adds nothing to the string value
    // checked above.
    EXPECT_EQ(found[2].childCount(), 2u);
    EXPECT_EQ(found[2].children()[1].kind(), XmlNode::Kind::Other);

    XmlError error;
    // The expression is incomplete. It gives an empty result like a search without matches, so
    // only the error tells the two apart.
    EXPECT_TRUE(root.nodesForXPath("//[", &error).empty());
    EXPECT_FALSE(error.isNull());
}

TEST(XmlDocument, TidyHtmlReadsAPageAndFindsItsFooter)
{
    // The <p> is never closed and <br> has no end tag, so these bytes are not well-formed XML.
    const QByteArray page = "<html><head><title>Transit</title></head><body><p>Status<br>up<div id=\"main\">x</div>"
                            "<div id=\"footer\">Version: 2.1 |</div></body></html>";
    auto document = XmlDocument::FromData(page, NSXMLDocumentTidyHTML | NSXMLDocumentTidyXML | NSXMLDocumentValidate);
    ASSERT_TRUE(document);
    const auto found = document->nodesForXPath("//div[@id='footer']");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].stringValue(), "Version: 2.1 |");

    // A page read as the encoding it names, else as UTF-8.
    auto latin = XmlDocument::FromData("<html><head><meta charset=\"iso-8859-1\"></head><body><p>caf\xe9</p></body></html>",
        NSXMLDocumentTidyHTML);
    ASSERT_TRUE(latin);
    // Both pages must give the same text, here from the single byte E9 and below from the pair C3
    // A9 without any declaration.
    EXPECT_EQ(latin->nodesForXPath("//p")[0].stringValue(), QString::fromUtf8("caf\xc3\xa9"));
    auto plain = XmlDocument::FromData("<html><body><p>caf\xc3\xa9</p></body></html>", NSXMLDocumentTidyHTML);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->nodesForXPath("//p")[0].stringValue(), QString::fromUtf8("caf\xc3\xa9"));
}

TEST(XmlDocument, ReadsNoExternalEntityAndRefusesALargeDocument)
{
    const std::string secret = writeSecret();
    // Runs once strictly and once with repair, since the option must not change how entities are
    // treated.
    for (unsigned options : { 0u, unsigned(NSXMLDocumentTidyXML) }) {
        auto document = XmlDocument::FromData(externalEntityReply(secret), options);
        ASSERT_TRUE(document);
        // <v> contributes nothing and <w> only its literal text, so the root's value is "tail".
        EXPECT_EQ(document->rootElement().stringValue(), "tail");
    }
    auto internal = XmlDocument::FromData("<!DOCTYPE r [<!ENTITY i \"inner\">]><r a=\"x&i;\">&i;y</r>", 0);
    ASSERT_TRUE(internal);
    EXPECT_EQ(internal->rootElement().stringValue(), "y");
    EXPECT_EQ(internal->rootElement().attributes()[0].second, "x");

    QByteArray big = "<r>";
    big += QByteArray(int(XmlParser::kMaxDocumentBytes), 'x');
    big += "</r>";
    XmlError error;
    EXPECT_FALSE(XmlDocument::FromData(big, NSXMLDocumentTidyXML, &error));
    EXPECT_EQ(error.code, kXmlDocumentTooLargeError);
    // The size limit holds for the HTML route as well as for the XML one.
    EXPECT_FALSE(XmlDocument::FromData(big, NSXMLDocumentTidyHTML, &error));
}

} // namespace
