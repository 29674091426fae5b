// Web-service replies read into dictionaries: the default rules, the e-mail
// check's rules, a caller's own rules, files, and hostile replies.

#include "net/VorlNSXmlParser.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Builds an expected dictionary from key and value pairs. The keys are converted from UTF-8, and a
// value may itself come from dict() or array(), so a whole reply tree can be written as one nested
// expression.
PlistValue dict(std::initializer_list<std::pair<const char*, PlistValue>> entries)
{
    PlistValue d = PlistValue::Dictionary();
    for (const auto& [key, value] : entries)
        d.insert(QString::fromUtf8(key), value);
    return d;
}

// Items keep the order they are written in. That order counts, because sameTree compares arrays
// position by position while it ignores the order of dictionary keys.
PlistValue array(std::initializer_list<PlistValue> items)
{
    PlistValue a = PlistValue::Array();
    for (const PlistValue& item : items)
        a.append(item);
    return a;
}

// Text for failure messages. A null value is caught before ToXml() is called and printed as "nil",
// so a missing result can be told from an empty dictionary.
std::string show(const PlistValue& value)
{
    if (value.isNull())
        return "nil";
    return value.ToXml().toStdString();
}

// Dictionaries compared without regard to key order (the order is not a
// property of the reply).
bool sameTree(const PlistValue& a, const PlistValue& b)
{
    // The type is compared first because the branches below look only at the type of a and then
    // use b in the same way. A plain text "k" and a dictionary holding it under "value" therefore
    // differ here.
    if (a.type() != b.type())
        return false;
    if (a.isDictionary()) {
        // Equal counts plus every key of a found in b mean that the key sets are the same. Without
        // the count, { t: y } would match { t: y, u: z }, since the loop walks only the keys of a.
        if (a.count() != b.count())
            return false;
        for (const QString& key : a.keys())
            if (!b.contains(key) || !sameTree(a.value(key), b.value(key)))
                return false;
        return true;
    }
    if (a.isArray()) {
        if (a.count() != b.count())
            return false;
        // Position by position, so [A1, B2] and [B2, A1] differ at index 0.
        for (std::size_t i = 0; i < a.count(); ++i)
            if (!sameTree(a.at(i), b.at(i)))
                return false;
        return true;
    }
    return a == b;
}

struct Row {
    const char* document;
    PlistValue expected;
};

TEST(VorlNSXmlParser, DefaultSettingsTable)
{
    // Each row pairs a reply with its whole expected tree, so a stray key fails as well as a
    // missing one. Under these defaults a repeated "n" keeps the last text, "2", while a repeated
    // "image" collects into an array. A child's text "y" replaces the root attribute "x" of the
    // same name, and "Response" with a capital is kept as an entry of its own. The reply cut off
    // before its closing tag gives an empty dictionary, not the status read so far.
    const Row rows[] = {
        { "<response><status>OK</status><groupcodes><code>A1</code><code>B2</code></groupcodes></response>",
            dict({ { "status", "OK" }, { "groupcodes", array({ "A1", "B2" }) } }) },
        { "<response t=\"x\"><t>y</t></response>", dict({ { "t", "y" } }) },
        { "<response><image a=\"1\"/><image a=\"2\"/></response>",
            dict({ { "image", array({ dict({ { "a", "1" } }), dict({ { "a", "2" } }) }) } }) },
        { "<response><n>1</n><n>2</n></response>", dict({ { "n", "2" } }) },
        { "<Response><status>OK</status></Response>", dict({ { "Response", dict({ { "status", "OK" } }) } }) },
        { "<status>OK</status>", PlistValue::Dictionary() },
        { "<html><body>error</body></html>", PlistValue::Dictionary() },
        { "<response><status>OK</status>", PlistValue::Dictionary() },
        { "<response>  <status>  OK  </status> </response>", dict({ { "status", "OK" } }) },
        { "<response><ids><id>1</id>tail</ids></response>", dict({ { "ids", array({ "1", "tail" }) } }) },
        // A value split around an escaped character is read whole.
        { "<response><name>Smith &amp; Sons</name></response>", dict({ { "name", "Smith & Sons" } }) },
        { "<response><result code=\"3\"><key>k</key></result></response>",
            dict({ { "result", dict({ { "code", "3" }, { "key", dict({ { "value", "k" } }) } }) } }) },
        // An element present without text reads as an empty text, never in
        // place of a value or an attribute of its name, nor in an array; an
        // element that held elements is no empty one.
        { "<response><result><status>OK</status><childname/></result></response>",
            dict({ { "result", dict({ { "status", "OK" }, { "childname", "" } }) } }) },
        { "<response><childname>  </childname><msg></msg></response>", dict({ { "childname", "" }, { "msg", "" } }) },
        { "<response t=\"x\"><t/></response>", dict({ { "t", "x" } }) },
        { "<response><n>1</n><n/></response>", dict({ { "n", "1" } }) },
        { "<response><groupcodes><code/><code>A1</code></groupcodes></response>",
            dict({ { "groupcodes", array({ "A1" }) } }) },
        { "<response><name><first>A</first></name><addr><result/></addr></response>",
            dict({ { "first", "A" }, { "result", PlistValue::Dictionary() } }) },
    };
    for (const Row& row : rows) {
        const PlistValue got = testParser3(QByteArray(row.document));
        // EXPECT rather than ASSERT, so one failing row does not hide the rows after it. The
        // message carries the document, because the loop gives no other sign of which row it was.
        EXPECT_TRUE(sameTree(got, row.expected)) << row.document << "\n" << show(got);
    }
}

TEST(VorlNSXmlParser, APlainElementAloneGivesNoResult)
{
    auto parser = VorlNSXmlParser::initWithData("<status>OK</status>");
    ASSERT_TRUE(parser);
    // The parse itself succeeds and yet leaves a null result. For the same document the table
    // above expects an empty dictionary from testParser3, so the two entry points report "nothing
    // found" differently.
    EXPECT_TRUE(parser->parse());
    EXPECT_TRUE(parser->getMDictionary().isNull());

    auto page = VorlNSXmlParser::initWithData("<HTML><body>error</body></HTML>");
    // Unlike the plain element above, an HTML page makes parse() itself return false. The result
    // is null in both cases, so only the return value tells them apart.
    EXPECT_FALSE(page->parse());
    EXPECT_TRUE(page->getMDictionary().isNull());
}

TEST(VorlNSXmlParser, EmailCheckSettings)
{
    // With these settings an element becomes a dictionary even when it has no attributes: "7" is
    // found under code, then "value", where the default rules would give the plain text. For email
    // the attribute and the text stand side by side, as "verified" and "value".
    const PlistValue got = testParser4("<data><email verified=\"1\">a@b.com</email><code>7</code></data>");
    const PlistValue expected = dict({ { "email", dict({ { "verified", "1" }, { "value", "a@b.com" } }) },
        { "code", dict({ { "value", "7" } }) } });
    EXPECT_TRUE(sameTree(got, expected)) << show(got);
}

TEST(VorlNSXmlParser, ACallersOwnSettingsAppendNestedContainersInOrder)
{
    auto parser = VorlNSXmlParser::initWithData("<result><printlocations><printlocation id=\"5\"/>"
                                                "<printlocation id=\"6\">x</printlocation></printlocations></result>");
    // The settings are put in place between creating the parser and parse(), the call that reads
    // the document. Here "printlocations" becomes an array, and each "printlocation" a dictionary
    // in document order: id 5 without a "value", then id 6 with the text "x" under "value".
    parser->setRootKey("result");
    parser->setItemNeedsArray({ "printlocations" });
    parser->setItemNeedsDictionary({ "printlocation", "result" });
    parser->setItemNeedsSpecialCare({});
    ASSERT_TRUE(parser->parse());
    const PlistValue expected = dict({ { "printlocations",
        array({ dict({ { "id", "5" } }), dict({ { "id", "6" }, { "value", "x" } }) }) } });
    EXPECT_TRUE(sameTree(parser->getMDictionary(), expected)) << show(parser->getMDictionary());

    // A repeated special-care name whose place an attribute holds is dropped.
    auto clash = VorlNSXmlParser::initWithData("<response image=\"a\"><image n=\"1\"/></response>");
    ASSERT_TRUE(clash->parse());
    EXPECT_TRUE(sameTree(clash->getMDictionary(), dict({ { "image", "a" } })));
}

TEST(VorlNSXmlParser, StackOperations)
{
    // The literal "" is empty but not null, so a parser is created. A default QByteArray() is null
    // and gives no parser at all, as the test of nil data below checks.
    auto parser = VorlNSXmlParser::initWithData("");
    EXPECT_EQ(parser->getMStack().count(), 1u); // the document container
    // The stack works last in, first out: the pushed array comes off first, then the document's
    // dictionary. A further pop on the empty stack returns null instead of failing.
    parser->pushOnStack(PlistValue::Array());
    EXPECT_TRUE(parser->popFromStack().isArray());
    EXPECT_TRUE(parser->popFromStack().isDictionary());
    EXPECT_TRUE(parser->popFromStack().isNull());
}

TEST(VorlNSXmlParser, FilesAndNilData)
{
    // Null data gives a null result, which a caller can tell from the empty dictionary returned
    // for a reply that was there but could not be used. A file that does not exist counts as null
    // data too.
    EXPECT_TRUE(testParser3(QByteArray()).isNull());
    EXPECT_TRUE(testParser4(QByteArray()).isNull());
    EXPECT_TRUE(VorlNSXmlParser::initWithData(QByteArray()) == nullptr);
    EXPECT_TRUE(testParser(QString::fromStdString(vorltest::TestRoot() + "/missing.xml")).isNull());

    const char* document = "<response><status>OK</status><groupcodes><code>A1</code><code>B2</code></groupcodes></response>";
    const std::string path = vorltest::TestRoot() + "/reply.xml";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before testParser opens it.
    std::ofstream(path) << document;
    const PlistValue fromFile = testParser(QString::fromStdString(path));
    EXPECT_TRUE(sameTree(fromFile, testParser3(document))) << show(fromFile);

    const std::string empty = vorltest::TestRoot() + "/empty.xml";
    // Creates a file of no length. Because the file exists, the result is an empty dictionary and
    // not the null of the missing file above.
    std::ofstream(empty).flush();
    EXPECT_TRUE(sameTree(testParser(QString::fromStdString(empty)), PlistValue::Dictionary()));
}

TEST(VorlNSXmlParser, HostileRepliesCarryNothingFromOutside)
{
    const std::string secret = vorltest::TestRoot() + "/secret.txt";
    std::ofstream(secret) << "TOP-SECRET-CONTENT";
    // The document type declares an entity that points at the file just written, and two elements
    // refer to it. If the parser loaded external entities, the file's text would turn up in the
    // result.
    const QByteArray reply = QByteArray::fromStdString(
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><response><v>&x;</v><w>&x;</w></response>");
    const PlistValue got = testParser3(reply);
    // The whole tree is searched as XML, so the file's text would be found under whatever key it
    // had landed.
    EXPECT_FALSE(got.ToXml().contains("TOP-SECRET")) << show(got);
    // The element stands with no text of its own.
    EXPECT_EQ(got.value("v").toString(), QString()) << show(got);

    // The text alone is as long as the limit and the tags around it add 28 bytes, so the document
    // as a whole is just over it. Both entry points then give an empty dictionary, not a shortened
    // text.
    QByteArray big = "<response><v>";
    big += QByteArray(int(XmlParser::kMaxDocumentBytes), 'x');
    big += "</v></response>";
    EXPECT_TRUE(sameTree(testParser3(big), PlistValue::Dictionary()));
    EXPECT_TRUE(sameTree(testParser4(big), PlistValue::Dictionary()));

    // A long text in many pieces is joined in one pass (not piece by piece
    // over the whole text again).
    QByteArray pieces = "<response><name>";
    // Each round adds seven bytes that read as the three characters "ab&", so the joined name has
    // 3 * 400000 = 1200000 characters. The escaped character breaks the text in every round, which
    // is what produces the many pieces.
    for (int i = 0; i < 400000; ++i)
        pieces += "ab&amp;";
    pieces += "</name></response>";
    const PlistValue joined = testParser3(pieces);
    EXPECT_EQ(joined.value("name").toString().size(), 3 * 400000);
}

TEST(VorlNSXmlParser, TheVerboseLogNamesElementsAndDepthsNeverValues)
{
    auto parser = VorlNSXmlParser::initWithData(
        "<data><email verified=\"secretflag\">ann.customer@example.com</email><!-- the.other@example.com --></data>");
    parser->specialSetup();
    parser->setDoVerbose(true);
    std::string log;
    {
        // Standard error is captured only while parsing, and the text has to be copied out before
        // the capture goes out of scope.
        vorltest::StderrCapture capture;
        ASSERT_TRUE(parser->parse());
        log = capture.Text();
    }
    EXPECT_NE(log.find("email"), std::string::npos) << log;
    EXPECT_NE(log.find("depth 2"), std::string::npos) << log;
    // Both the element's text and the XML comment contain "example.com", so this one search covers
    // the two of them.
    EXPECT_EQ(log.find("example.com"), std::string::npos) << log;
    EXPECT_EQ(log.find("secretflag"), std::string::npos) << log;
    // The value did reach the result, so its absence from the log comes from the logging and not
    // from a parser that lost it.
    EXPECT_EQ(parser->getMDictionary().value("email").value("value").toString(), "ann.customer@example.com");
}

} // namespace
