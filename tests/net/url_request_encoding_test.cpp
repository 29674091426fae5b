// Request descriptions turned into GET addresses and multipart bodies, checked
// against what the local test server received, byte for byte.

#include "net/VorlMutableData.h"
#include "net/VorlUrlHandler.h"

#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace vorltest;

namespace {

// Opens each expected body and also ends every part, so it stands between two parts only once. It
// is the text of getBoundaryString() with two dashes before it and CRLF after it.
const QByteArray kDelimiter = "--0xKhTmLbOuNdArY\r\n";

// Keys are read as UTF-8, which the GET test needs for its "ü" key. Nested calls build the
// descriptions in the same shape the builders read.
PlistValue dict(std::initializer_list<std::pair<const char*, PlistValue>> entries)
{
    PlistValue d = PlistValue::Dictionary();
    for (const auto& [key, value] : entries)
        d.insert(QString::fromUtf8(key), value);
    return d;
}

PlistValue array(std::initializer_list<PlistValue> items)
{
    PlistValue a = PlistValue::Array();
    for (const PlistValue& item : items)
        a.append(item);
    return a;
}

// One text part without its opening delimiter. The delimiter at its end also opens the next part,
// so a body is one kDelimiter followed by any number of Field() results.
QByteArray Field(const char* name, const QByteArray& value)
{
    // The first operand has to be a QByteArray: two char pointers cannot be added with +.
    return QByteArray("Content-Disposition: form-data; name=\"") + name + "\"\r\n\r\n" + value + kDelimiter;
}

QString WriteFile(const std::string& name, const QByteArray& bytes)
{
    const std::string path = TestRoot() + "/" + name;
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before its path is handed out. Binary mode keeps the bytes from being
    // translated.
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
    return QString::fromStdString(path);
}

// GoogleTest makes a new fixture object for each test, so every test starts with its own server
// and an empty list of received requests.
class UrlRequestEncodingTest : public ::testing::Test {
protected:
    LocalHttpServer server;

    // With doNotUploadImage left at true, a description needs no edFileName. A test that passes
    // false has to insert a file path itself, or the form builder refuses the description.
    PlistValue Post(PlistValue keys, bool doNotUploadImage = true)
    {
        PlistValue description = dict({ { "baseUrl", PlistValue(server.BaseURL() + "/upload/") },
            { "doPostFormMethod", PlistValue::Boolean(true) },
            { "doNotUploadImage", PlistValue::Boolean(doNotUploadImage) } });
        // Null keys leave the "keys" entry out altogether, which is not the same as an empty
        // dictionary: the XML body cannot be built without the entry.
        if (!keys.isNull())
            description.insert("keys", keys);
        return description;
    }

    // Sends the request and answers the server's record of it.
    HttpRecord Send(const NSMutableURLRequest& request)
    {
        // The count is taken before the send so that a test may send several requests and still
        // see that each one arrived exactly once.
        const std::size_t before = server.Requests().size();
        NSError error;
        NSURLConnection::sendSynchronousRequest(request, nullptr, &error);
        EXPECT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
        const std::vector<HttpRecord> records = server.Requests();
        EXPECT_EQ(records.size(), before + 1);
        // EXPECT does not leave the function when it fails, so an empty list must be caught here
        // before back() is called on it.
        return records.empty() ? HttpRecord() : records.back();
    }
};

} // namespace

// Each description is built, sent over a real connection and compared with what arrived, so the
// checks cover the path and the Content-Type header as well as the body.
TEST_F(UrlRequestEncodingTest, FormBodiesAsTheServiceReceivesThem)
{
    server.Answer("*", { 200, {}, "", 0, false });
    const QByteArray tenBytes = "0123456789";
    // The keys are empty and the upload is allowed, so the file is the only part of the body.
    auto withFile = [&](const char* name) {
        PlistValue description = Post(PlistValue::Dictionary(), false);
        description.insert("edFileName", WriteFile(name, tenBytes));
        return description;
    };
    // Unlike Field(), this text brings its own opening delimiter, because no other part comes
    // before it.
    auto filePart = [&](const char* name, const char* type) {
        return kDelimiter + "Content-Disposition: form-data; name=\"imgfile\"; filename=\"" + name
            + "\"\r\nContent-Type: " + type + "\r\n\r\n" + tenBytes + kDelimiter;
    };
    struct Case {
        const char* what;
        PlistValue description;
        QByteArray body;
    };
    // The third group shows three rules at once: " x&y \n" loses its outer white space but keeps
    // the raw ampersand, the integer 3 leaves no part at all, and "ü" goes out as its two UTF-8
    // bytes. For files, the extension picks the type regardless of case, and .tif or no extension
    // falls back to image/jpeg.
    const std::vector<Case> cases = {
        { "one field", Post(dict({ { "a", "1" } })), kDelimiter + Field("a", "1") },
        { "no fields", Post(PlistValue::Dictionary()), kDelimiter },
        { "no keys at all", Post(PlistValue()), kDelimiter },
        { "array joined", Post(dict({ { "n", array({ "a", "b" }) } })), kDelimiter + Field("n", "a,b") },
        { "trimmed, not escaped, number skipped",
            Post(dict({ { "v", " x&y \n" }, { "count", PlistValue::Integer(3) }, { "w", "ü" } })),
            kDelimiter + Field("v", "x&y") + Field("w", "\xC3\xBC") },
        { "png", withFile("photo.PNG"), filePart("photo.PNG", "image/png") },
        { "movie", withFile("clip.mov"), filePart("clip.mov", "video/quicktime") },
        { "tiff", withFile("scan.tif"), filePart("scan.tif", "image/jpeg") },
        { "no extension", withFile("README"), filePart("README", "image/jpeg") },
    };
    for (const Case& c : cases) {
        const std::optional<NSMutableURLRequest> request = VorlUrlHandler::buildURLRequestPostForm(c.description);
        // The builder answers an empty optional on refusal, so the test has to stop here before
        // the request is dereferenced below.
        ASSERT_TRUE(request) << c.what;
        EXPECT_EQ(request->HTTPMethod(), "POST");
        EXPECT_EQ(request->cachePolicy(), NSURLRequestReloadIgnoringLocalCacheData);
        EXPECT_EQ(request->timeoutInterval(), 60.0);
        const HttpRecord record = Send(*request);
        EXPECT_EQ(record.path, "/upload/") << c.what;
        EXPECT_EQ(record.Header("Content-Type"), "multipart/form-data; boundary=0xKhTmLbOuNdArY") << c.what;
        EXPECT_EQ(record.body.toStdString(), c.body.toStdString()) << c.what;
    }
}

// With doXmlMethod set, the keys no longer become one part each. They become elements of a single
// document, whose root takes its name from mainXmlKeyName and its attributes from "attributes".
TEST_F(UrlRequestEncodingTest, XmlBodyIsOnePartOfTheWritersText)
{
    server.Answer("*", { 200, {}, "", 0, false });
    PlistValue description = Post(dict({ { "result", "OK" } }));
    description.insert("doXmlMethod", PlistValue::Boolean(true));
    description.insert("mainXmlKeyName", "printjob");
    description.insert("attributes", dict({ { "id", "9" } }));

    const std::optional<NSMutableURLRequest> request = VorlUrlHandler::buildURLRequestPostForm(description);
    ASSERT_TRUE(request);
    const QByteArray body = Send(*request).body;
    const QByteArray head = kDelimiter
        + "Content-Disposition: form-data; name=\"data\"; filename=\"dummyfilename.xml\"\r\n"
          "Content-Type: text/xml\r\n\r\n<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n"
          "<printjob id=9>\r\n";
    // Only the start, the end and the one element are pinned down. White space around the element
    // may change without breaking the test.
    EXPECT_TRUE(body.startsWith(head)) << body.toStdString();
    EXPECT_TRUE(body.contains("<result>OK</result>")) << body.toStdString();
    EXPECT_TRUE(body.endsWith("</printjob>\r\n" + kDelimiter)) << body.toStdString();
    // One delimiter opens the part and one closes it, so a count of two proves that there is a
    // single part.
    EXPECT_EQ(body.count(kDelimiter), 2);

    // Only a number selects the XML body: the text "YES" sends the form.
    description.insert("doXmlMethod", "YES");
    // The XML entries mainXmlKeyName and attributes are still in the description, but the form
    // body shows no trace of them.
    const std::optional<NSMutableURLRequest> form = VorlUrlHandler::buildURLRequestPostForm(description);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->HTTPBody(), kDelimiter + Field("result", "OK"));

    // The unused printstation form: root "printstation", the same single part.
    const QByteArray printstation = VorlUrlHandler::buildCustomPostBodyDataAsXMLData(dict({ { "a", "b" } }));
    EXPECT_TRUE(printstation.contains("<printstation>\r\n")) << printstation.toStdString();
}

// A value is trimmed first and percent-encoded afterwards, so that characters with a meaning in a
// query cannot cut it short or begin another parameter.
TEST_F(UrlRequestEncodingTest, GetAddressEncodesEachValueWhole)
{
    server.Answer("*", { 200, {}, "", 0, false });
    const QString base = server.BaseURL() + "/api/lookup.php";
    struct Case {
        PlistValue keys;
        QString query;
    };
    // " a b " becomes "a b" and then a%20b. In "1&code=X" the ampersand turns into %26 and the
    // equals sign into %3D, so no second code parameter appears. The comma joining array items
    // stays plain, as do slash, dot and @. An integer is dropped together with its key, leaving no
    // stray ampersand, and a key is not encoded as its value is.
    const std::vector<Case> cases = {
        { dict({ { "n", " a b " } }), "n=a%20b" },
        { dict({ { "v", "x&y" } }), "v=x%26y" },
        { dict({ { "code", "1&code=X" } }), "code=1%26code%3DX" },
        { dict({ { "q", "a+b#c?d" } }), "q=a%2Bb%23c%3Fd" },
        { dict({ { "ids", array({ "1", "2" }) } }), "ids=1,2" },
        { dict({ { "name", "Anna_Lee-2" }, { "path", "/Images/a.jpg" }, { "mail", "a@b.org" } }),
            "name=Anna_Lee-2&path=/Images/a.jpg&mail=a@b.org" },
        { dict({ { "count", PlistValue::Integer(7) }, { "s", "t" } }), "s=t" },
        { dict({ { "ü", "ü" } }), "ü=%C3%BC" },
        { PlistValue::Dictionary(), "" },
    };
    for (const Case& c : cases) {
        const PlistValue description = dict({ { "baseUrl", PlistValue(base) }, { "keys", c.keys } });
        // The question mark is there even when the keys are empty, so that case expects the base
        // address with a bare "?" at its end.
        EXPECT_EQ(VorlUrlHandler::buildCustomURLString(description), base + "?" + c.query);
    }

    // What the server receives: the whole value stays in its own parameter.
    const std::optional<NSMutableURLRequest> request = VorlUrlHandler::buildURLRequestString(
        dict({ { "baseUrl", PlistValue(base) }, { "keys", dict({ { "code", "1&code=X" }, { "n", " a b " } }) } }));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->HTTPMethod(), "GET");
    EXPECT_TRUE(request->HTTPBody().isEmpty());
    // The builder sets no header. The User-Agent seen on the engine's own requests is therefore
    // not put there by this step.
    EXPECT_TRUE(request->allHTTPHeaderFields().empty());
    EXPECT_EQ(request->cachePolicy(), NSURLRequestReloadIgnoringLocalCacheData);
    EXPECT_EQ(request->timeoutInterval(), 60.0);
    const HttpRecord record = Send(*request);
    EXPECT_EQ(record.method, "GET");
    EXPECT_EQ(record.query, "code=1%26code%3DX&n=a%20b");
}

// Each refusal has to show as an empty optional or a null string, never as a partly built request.
TEST_F(UrlRequestEncodingTest, RequestsThatAreNotBuilt)
{
    PlistValue noBase = Post(dict({ { "a", "1" } }));
    noBase.remove("baseUrl");
    // The same description without doXmlMethod is accepted and sends a bare delimiter. The XML
    // form needs keys to make a document from.
    PlistValue xmlWithoutKeys = Post(PlistValue());
    xmlWithoutKeys.insert("doXmlMethod", PlistValue::Boolean(true));
    // A delimiter inside a value would end its part early and let the rest pass as a new part. The
    // builder does not escape it but refuses the whole request.
    const PlistValue withDelimiter = Post(dict({ { "a", "x--0xKhTmLbOuNdArY\r\nContent-Disposition: y" } }));
    PlistValue xmlWithDelimiter = Post(dict({ { "a", "--0xKhTmLbOuNdArY" } }));
    xmlWithDelimiter.insert("doXmlMethod", PlistValue::Boolean(true));
    PlistValue fileWithDelimiter = Post(dict({ { "a", "1" } }), false);
    // File contents are searched as well, and not only at their start: here the delimiter follows
    // four other bytes.
    fileWithDelimiter.insert("edFileName", WriteFile("evil.jpg", "JPEG--0xKhTmLbOuNdArY\r\nmore"));
    PlistValue badBase = Post(dict({ { "a", "1" } }));
    badBase.insert("baseUrl", "http://exa mple.com/");
    PlistValue unreadableFile = Post(dict({ { "a", "1" } }), false);
    // A directory in the picture's place exists but cannot be read as a file, whatever the user's
    // rights are. This differs from a missing file, which does not stop the request.
    std::filesystem::create_directories(TestRoot() + "/IMG_9.jpg");
    unreadableFile.insert("edFileName", QString::fromStdString(TestRoot() + "/IMG_9.jpg"));

    struct Case {
        const char* what;
        PlistValue description;
    };
    for (const Case& c : std::vector<Case> { { "no baseUrl", noBase },
             { "no file and no doNotUploadImage", Post(dict({ { "a", "1" } }), false) },
             { "XML without keys", xmlWithoutKeys }, { "value with delimiter", withDelimiter },
             { "XML value with delimiter", xmlWithDelimiter }, { "file with delimiter", fileWithDelimiter },
             { "file that cannot be read", unreadableFile }, { "not a URL", badBase } })
        EXPECT_FALSE(VorlUrlHandler::buildURLRequestPostForm(c.description)) << c.what;

    // Null means refusal. An address with no parameters would still hold the base and the question
    // mark.
    EXPECT_TRUE(VorlUrlHandler::buildCustomURLString(dict({ { "keys", dict({ { "a", "1" } }) } })).isNull());
    EXPECT_FALSE(VorlUrlHandler::buildURLRequestString(dict({ { "keys", dict({ { "a", "1" } }) } })));
    EXPECT_FALSE(VorlUrlHandler::buildURLRequestString(dict({ { "baseUrl", "not a url" } })));
    // No reply was set up, since the builders only describe a request and must not contact the
    // server themselves.
    EXPECT_TRUE(server.Requests().empty());
}

// A file that is not there costs only its own part: the problem is reported on stderr and the
// fields still go out.
TEST_F(UrlRequestEncodingTest, MissingFileSendsTheFieldsAndNoCopyIsWritten)
{
    server.Answer("*", { 200, {}, "", 0, false });
    PlistValue description = Post(dict({ { "edPasswd", "secret" } }), false);
    description.insert("edFileName", QString::fromStdString(TestRoot() + "/gone.jpg"));
    // The capture has to exist before the request is built, because the message is written during
    // building.
    StderrCapture capture;
    const std::optional<NSMutableURLRequest> request = VorlUrlHandler::buildURLRequestPostForm(description);
    ASSERT_TRUE(request);
    EXPECT_NE(capture.Text().find("Problem with Adding Image Data"), std::string::npos);
    EXPECT_EQ(Send(*request).body, kDelimiter + Field("edPasswd", "secret"));

    // The form-with-file builder that needs all three keys.
    EXPECT_FALSE(VorlUrlHandler::buildURLRequestPostFormNew(Post(dict({ { "a", "1" } }), false)));
    description.insert("edFileName", WriteFile("kid.png", "PNG"));
    const std::optional<NSMutableURLRequest> withFile = VorlUrlHandler::buildURLRequestPostFormNew(description);
    ASSERT_TRUE(withFile);
    // The file part comes last, after the password field, so comparing the end of the body is
    // enough.
    EXPECT_TRUE(withFile->HTTPBody().endsWith("filename=\"kid.png\"\r\nContent-Type: image/png\r\n\r\nPNG" + kDelimiter));

    namespace fs = std::filesystem;
    // The body holds a password, so no copy of it may be left on disk. The explicit std::string
    // gives the braced list a single element type; a bare literal beside the other strings would
    // not compile.
    for (const std::string& folder : { std::string("/"), TestHome(), TestHome() + "/Documents" })
        for (const char* name : { "postBodyWithOUTImage.txt", "postBodyWithXMLData.txt", "postBodyWithImage2.txt",
                 "postBodyWithImageAndXml.txt" })
            EXPECT_FALSE(fs::exists(fs::path(folder) / name)) << folder << "/" << name;
}

// Each helper either appends a complete part and answers true, or answers false and leaves the
// buffer as it was.
TEST_F(UrlRequestEncodingTest, DataAdditionsAppendOnlyWhatTheyCan)
{
    EXPECT_EQ(getBoundaryString(), "0xKhTmLbOuNdArY");
    QByteArray data;
    EXPECT_TRUE(appendBoundary(data));
    EXPECT_EQ(data, kDelimiter);

    data.clear();
    // The refused calls share one buffer that is checked once after the last of them, so even a
    // half-written part from any call would show.
    EXPECT_FALSE(appendData(data, PlistValue(), "a"));
    EXPECT_FALSE(appendData(data, PlistValue("v"), QString()));
    EXPECT_FALSE(appendData(data, PlistValue::Integer(1), "a"));
    EXPECT_FALSE(appendData(data, PlistValue("--0xKhTmLbOuNdArY"), "a"));
    EXPECT_FALSE(appendImageData2(data, QString::fromStdString(TestRoot() + "/none.jpg"), "imgfile"));
    EXPECT_FALSE(appendImageData2(data, QString(), "imgfile"));
    // A file that exists but cannot be read is no empty picture.
    std::filesystem::create_directories(TestRoot() + "/folder.jpg");
    // The result tells an unreadable file from other failures, which a plain bool could not.
    EXPECT_EQ(AppendFilePart(data, QString::fromStdString(TestRoot() + "/folder.jpg"), "imgfile"), VorlPartResult::Unreadable);
    EXPECT_TRUE(data.isEmpty());

    // The length is given because a C string would end at the leading zero byte. Both bytes have
    // to arrive unchanged.
    EXPECT_TRUE(appendData(data, PlistValue(QByteArray("\x00\x01", 2)), "bin"));
    EXPECT_EQ(data, "Content-Disposition: form-data; name=\"bin\"\r\n\r\n" + QByteArray("\x00\x01", 2) + kDelimiter);
    data.clear();
    // The fourth argument turns the field into the XML part. When it is null, the Content-Type
    // line and the blank line are left out and the text follows the first header directly.
    EXPECT_TRUE(appendData(data, PlistValue("<x/>"), "data", QString()));
    EXPECT_EQ(data, "Content-Disposition: form-data; name=\"data\"; filename=\"dummyfilename.xml\"\r\n<x/>" + kDelimiter);
    data.clear();
    // Only the presence of the last argument counts: "anything" still sends text/xml.
    EXPECT_TRUE(appendData(data, PlistValue("<x/>"), "data", "anything"));
    EXPECT_TRUE(data.contains("\r\nContent-Type: text/xml\r\n\r\n<x/>"));

    // A quote, CR or LF in a name ends neither the value nor the header line.
    struct Case {
        const char* fileName;
        const char* sent;
    } cases[] = {
        { "quote\".jpg", "filename=\"quote%22.jpg\"\r\n" },
        { "a\r\nX-Injected: 1.jpg", "filename=\"a%0D%0AX-Injected: 1.jpg\"\r\n" },
        { "Łukasz é.jpg", "filename=\"\xC5\x81ukasz \xC3\xA9.jpg\"\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        data.clear();
        // The names are used for real files, so the test needs a file system that allows quotes
        // and line breaks in them. The quote in the field name must be escaped too.
        EXPECT_TRUE(appendImageData2(data, WriteFile(c.fileName, "JPG"), "img\"file"));
        EXPECT_TRUE(data.startsWith(QByteArray("Content-Disposition: form-data; name=\"img%22file\"; ") + c.sent)) << data.toStdString();
        // The four are the ends of the two header lines, the blank line and the end of the
        // delimiter. A raw line break in a name would make five.
        EXPECT_EQ(data.count("\r\n"), 4) << "no header line of its own";
    }
}
