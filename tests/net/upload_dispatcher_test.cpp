// The upload dispatcher of the HTTP engine against the local test server,
// which stands in for every upload site: the site picked from the upload
// description, the form or query sent, the dispatch errors, the outcome
// notifications, the XML form of the KV5 upload and the handling of secrets.

#include "net/VorlUrlHandler.h"

#include "net/LoggedAddress.h"

#include "foundation/Kwelta_SecureSettings.h"

#include "support/CompanionPeer.h"
#include "support/ImageFixtures.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "system/NotificationCenter.h"
#include "system/UserDefaults.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace vorltest;

namespace {

// Builds a dictionary value from key and value pairs. A value may itself come from dict or array,
// so a nested upload description can be written as a single expression.
PlistValue dict(std::initializer_list<std::pair<const char*, PlistValue>> entries)
{
    PlistValue d = PlistValue::Dictionary();
    for (const auto& [key, value] : entries)
        d.insert(QString::fromUtf8(key), value);
    return d;
}

// Builds an array value of strings, one element per item and in the given order. The order matters
// to the KV5 test, which expects the addresses joined in it.
PlistValue array(std::initializer_list<const char*> items)
{
    PlistValue a = PlistValue::Array();
    for (const char* item : items)
        a.append(PlistValue(item));
    return a;
}

// The parts of a multipart/form-data body: name -> content.
std::map<QString, QByteArray> FormParts(const QByteArray& body)
{
    // Walks from one delimiter to the next and cuts the body between them. A name that occurs
    // twice keeps its last content, because the map entry is overwritten.
    std::map<QString, QByteArray> parts;
    // The delimiter includes its line break, so a match ends exactly where the headers of the part
    // begin. It has to equal the boundary that the engine writes, or no part is found and the map
    // stays empty.
    const QByteArray delimiter = "--0xKhTmLbOuNdArY\r\n";
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        const qsizetype start = at + delimiter.size();
        const qsizetype next = body.indexOf(delimiter, start);
        // A length of -1 makes mid take everything up to the end of the body, which is what the
        // last part needs as no delimiter follows it.
        const QByteArray part = body.mid(start, next < 0 ? -1 : next - start);
        const qsizetype headerEnd = part.indexOf("\r\n\r\n");
        // A piece without a blank line after its headers is skipped, for instance the empty piece
        // that remains when nothing follows a delimiter.
        if (headerEnd >= 0) {
            const QByteArray headers = part.left(headerEnd);
            // This takes the first match, and filename=" contains the same text. The name
            // therefore has to stand before any file name in the headers.
            const qsizetype nameAt = headers.indexOf("name=\"");
            if (nameAt >= 0) {
                const qsizetype nameEnd = headers.indexOf('"', nameAt + 6);
                QByteArray content = part.mid(headerEnd + 4);
                // The line break before the next delimiter belongs to the framing and not to the
                // content. Just one is removed, so content that itself ends in a line break keeps
                // its own, and image bytes compare equal.
                if (content.endsWith("\r\n"))
                    content.chop(2);
                // The 6 is the length of name=" with its quote. For name="ids" found at position
                // 0, nameEnd is 9 and the length is 9 - 0 - 6 = 3, which gives ids.
                parts[QString::fromUtf8(headers.mid(nameAt + 6, nameEnd - nameAt - 6))] = content;
            }
        }
        at = next;
    }
    return parts;
}

// Hears the four upload notifications, in order.
class RecordingObserver {
public:
    // One notification as it arrived: its name and the user info posted with it, from which the
    // tests read the error and the site's message.
    struct Heard {
        QString name;
        PlistValue userInfo;
    };
    // Registers one callback per notification name and keeps the tokens for the destructor. The
    // callbacks hold this, so the observer has to stay at its address for as long as they are
    // registered.
    RecordingObserver()
    {
        for (const QString* name : { &kUploadStartNotification, &kUploadDoneNotification,
                 &kUploadSuccessNotification, &kUploadFailNotification })
            fTokens.push_back(NSNotificationCenter::defaultCenter().addObserver(*name,
                [this](const QString& heard, const QString&, const PlistValue& userInfo) {
                    // The same lock guards the reads in All and the reset in Clear, so a
                    // notification may arrive on another thread than the one that checks the list.
                    std::lock_guard lock(fMutex);
                    fHeard.push_back({ heard, userInfo });
                }));
    }
    // Unregisters before the list and the mutex are destroyed, since a callback that ran later
    // would write into a dead object.
    ~RecordingObserver()
    {
        for (int token : fTokens)
            NSNotificationCenter::defaultCenter().removeObserver(token);
    }
    // Returns a copy taken under the lock, so callers can walk through it while further
    // notifications arrive. Names and Ended go through here and must not hold the lock themselves,
    // because the mutex is not recursive.
    std::vector<Heard> All() const
    {
        std::lock_guard lock(fMutex);
        return fHeard;
    }
    std::vector<QString> Names() const
    {
        std::vector<QString> names;
        for (const Heard& heard : All())
            names.push_back(heard.name);
        return names;
    }
    // True once a success or fail notification was heard. The done notification does not count, as
    // it comes before the outcome and a wait ending there would miss the last one.
    bool Ended() const
    {
        for (const Heard& heard : All())
            if (heard.name == kUploadSuccessNotification || heard.name == kUploadFailNotification)
                return true;
        return false;
    }
    // Needed before each further upload in a test that waits for its end: an outcome left from the
    // previous one would make Ended true at once.
    void Clear()
    {
        std::lock_guard lock(fMutex);
        fHeard.clear();
    }

private:
    mutable std::mutex fMutex;
    std::vector<Heard> fHeard;
    std::vector<int> fTokens;
};

// The answer of a site that accepted the upload. Its message text is what the outcome notification
// is expected to carry as httpOurCustomMessage.
const QByteArray kOkAnswer = "<response><status>OK</status><message>done</message></response>";

class UploadDispatcherTest : public ::testing::Test {
protected:
    // Points the service addresses at the local server and writes the image to upload. The members
    // are already constructed when this body runs, so the server has its address, while the engine
    // has to look up the service addresses later, when it dispatches.
    UploadDispatcherTest()
    {
        EnsureQtApplication();
        Kwelta_SecureSettings::resetForTesting();
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setObject(PlistValue(server.BaseURL()), "VorlUploadServiceURL");
        defaults.setObject(PlistValue(server.BaseURL() + "/"), "VorlKV5ServiceURL");
        defaults.setObject(PlistValue(server.BaseURL() + "/lookup"), "VorlMxqServiceURL");
        // The default answer for paths without one of their own. Tests that need a failure set an
        // answer for /index.php or /lookup on top of it.
        server.Answer("*", { 200, { { "Content-Type", "text/xml" } }, kOkAnswer, 0, false });
        const auto jpeg = imagefixtures::MakeJPEG(8, 8);
        jpegPath = TestRoot() + "/customer.jpg";
        WriteFileBytes(jpegPath, jpeg);
        jpegBytes = QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size()));
    }
    // Clears the access key and test account that a test may have stored, so that the next one
    // starts without them.
    ~UploadDispatcherTest() override { Kwelta_SecureSettings::resetForTesting(); }

    PlistValue Kv5Description() const
    {
        return dict({ { "edKelvoraInfo",
                          dict({ { "prefCustomFuseAction", PlistValue("UPLOAD.KV5") },
                              { "prefCustomerIdKey", PlistValue("1234") },
                              { "emails", array({ "a@x.com", "b@x.com" }) }, { "email", PlistValue("c@x.com") } }) },
            { "edUser", PlistValue("studio") }, { "edPasswd", PlistValue("pw") }, { "edEventName", PlistValue("Prom") },
            { "edFileName", PlistValue(QString::fromStdString(jpegPath)) } });
    }
    // A description whose site is given by uploadInfo alone. Account, password and image are
    // filled in, so a test varies just the site data.
    PlistValue TransitDescription(PlistValue uploadInfo) const
    {
        return dict({ { "uploadInfo", uploadInfo }, { "edUser", PlistValue("studio") },
            { "edPasswd", PlistValue("pw") }, { "edFileName", PlistValue(QString::fromStdString(jpegPath)) } });
    }

    // Posts "UploadStartNotification" as a caller would and runs the event
    // loop until the upload ended (or, when nothing is sent, a while).
    void Start(const PlistValue& info, bool expectSent = true)
    {
        // The observer hears this notification too, so after Start the recorded names begin with
        // the start notification. After Run, which calls the engine directly, they do not.
        NSNotificationCenter::defaultCenter().postNotification(kUploadStartNotification, "caller", info);
        if (expectSent) {
            // A failed assertion leaves Start but not the test that called it, so the checks after
            // the call still run.
            ASSERT_TRUE(PumpUntil([&] { return observer.Ended(); }, 10000));
        } else {
            // The condition is never true, so the event loop runs for the whole 200 ms and a
            // request sent by mistake has time to reach the server.
            PumpUntil([] { return false; }, 200);
        }
    }
    // Runs the dispatcher directly; when a request went out, until it ended.
    bool Run(PlistValue& info)
    {
        // The dispatcher gets the caller's description by reference and may change it, as it does
        // for a site without a code.
        const bool sent = engine.doRunHttpUploaderWithInfo(info);
        if (sent) {
            // ASSERT_TRUE cannot be used here because it returns without a value and Run returns a
            // bool. The wait is only meaningful if the observer was cleared after the previous
            // upload.
            EXPECT_TRUE(PumpUntil([&] { return observer.Ended(); }, 10000));
        }
        return sent;
    }

    // Members are destroyed in reverse order, so the engine goes first, while the observer, the
    // alert presenter and the server it works with still exist.
    LocalHttpServer server;
    RecordingAlertPresenter alerts;
    RecordingObserver observer;
    VorlUrlHandler engine;
    std::string jpegPath;
    QByteArray jpegBytes;
};

TEST_F(UploadDispatcherTest, KV5UploadPostsTheFormWithTheImage)
{
    Start(Kv5Description());

    std::vector<HttpRecord> sent = server.Requests();
    // Stops the test if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, "/index.php");
    std::map<QString, QByteArray> form = FormParts(sent[0].body);
    EXPECT_EQ(form["fuseaction"], "UPLOAD.KV5");
    EXPECT_EQ(form["account"], "studio");
    EXPECT_EQ(form["code"], "pw");
    EXPECT_EQ(form["event"], "Prom");
    EXPECT_EQ(form["ids"], "1234");
    EXPECT_EQ(form["emails"], "a@x.com,b@x.com,c@x.com");
    EXPECT_EQ(form["imgfile"], jpegBytes);
    EXPECT_EQ(observer.Names(), (std::vector<QString> { kUploadStartNotification, kUploadDoneNotification,
                                    kUploadSuccessNotification }));

    // The account and location code of the customer data replace the studio's.
    PlistValue replaced = Kv5Description();
    // The changed inner dictionary is put back under its key below, since the dispatcher reads it
    // from the outer description.
    PlistValue kelvora = replaced.value("edKelvoraInfo");
    kelvora.insert("account", PlistValue("acme"));
    kelvora.insert("code", PlistValue("L9"));
    replaced.insert("edKelvoraInfo", kelvora);
    observer.Clear();
    EXPECT_TRUE(Run(replaced));
    sent = server.Requests();
    ASSERT_EQ(sent.size(), 2u);
    form = FormParts(sent[1].body);
    EXPECT_EQ(form["account"], "acme");
    EXPECT_EQ(form["code"], "L9");

    // Without a customer ID (nor a client name) nothing is sent.
    PlistValue noCustomer = Kv5Description();
    kelvora = noCustomer.value("edKelvoraInfo");
    kelvora.remove("prefCustomerIdKey");
    noCustomer.insert("edKelvoraInfo", kelvora);
    observer.Clear();
    // Called directly rather than through Run, as no request goes out and there is no outcome to
    // wait for.
    EXPECT_FALSE(engine.doRunHttpUploaderWithInfo(noCustomer));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(server.Requests().size(), 2u);
    std::vector<RecordingObserver::Heard> heard = observer.All();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0].name, kUploadDoneNotification);
    // Further notifications may follow the first one, but the done notification must come exactly
    // once, or a caller would handle the same error twice.
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(), [](const auto& h) { return h.name == kUploadDoneNotification; }), 1);
    // The error travels inside the user info as a plist value and has to be turned back before its
    // domain, code and text can be compared.
    const NSError error = NSErrorFromPlist(heard[0].userInfo.value("httpError"));
    EXPECT_EQ(error.domain, "VorlDomain");
    EXPECT_EQ(error.code, 1000);
    EXPECT_EQ(error.localizedDescription(), "Image Contains edKelvoraInfo, addKeysForKV5Site failed...");

    // The client name stands in for a missing customer ID.
    noCustomer.insert("edClientName", PlistValue("5678"));
    observer.Clear();
    EXPECT_TRUE(Run(noCustomer));
    sent = server.Requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(FormParts(sent[2].body)["ids"], "5678");
}

TEST_F(UploadDispatcherTest, PlaxtUploadSendsTheAddressesInAQuery)
{
    // There is no prefCustomFuseAction in edKelvoraInfo, which is what sets this description apart
    // from the KV5 one. The client name is sent as client.
    PlistValue info = dict({ { "edKelvoraInfo", dict({ { "email", PlistValue("c@x.com") } }) },
        { "edClientName", PlistValue("1234") }, { "edUser", PlistValue("studio") }, { "edPasswd", PlistValue("pw") },
        { "edEventName", PlistValue("Prom") } });
    Start(info);

    const std::vector<HttpRecord> sent = server.Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].path, "/lookup");
    const QUrlQuery query(sent[0].query);
    EXPECT_EQ(query.queryItemValue("fuseaction"), "customapps.plaxt");
    EXPECT_EQ(query.queryItemValue("photographer"), "studio");
    EXPECT_EQ(query.queryItemValue("password"), "pw");
    EXPECT_EQ(query.queryItemValue("event"), "Prom");
    EXPECT_EQ(query.queryItemValue("client"), "1234");
    // Full decoding undoes any percent-encoding of the address, so the check does not depend on
    // how the @ was written in the query.
    EXPECT_EQ(query.queryItemValue("emails", QUrl::FullyDecoded), "c@x.com");
    EXPECT_EQ(observer.Names().back(), kUploadSuccessNotification);

    // Neither `emails` nor `email`: nothing sent, no notification.
    PlistValue noAddresses = info;
    // The key edKelvoraInfo stays, with an empty dictionary, so the description still names the
    // site and just the addresses are missing.
    noAddresses.insert("edKelvoraInfo", PlistValue::Dictionary());
    observer.Clear();
    // This refusal posts no notification, so the log is the one place where its reason can be
    // checked.
    StderrCapture log;
    EXPECT_FALSE(engine.doRunHttpUploaderWithInfo(noAddresses));
    PumpUntil([] { return false; }, 200);
    EXPECT_NE(log.Text().find("Emails and CustomerID REQUIRED..."), std::string::npos);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(observer.All().empty());

    // The account of the studio is required.
    PlistValue noEvent = info;
    // User and password remain, so the missing event name alone must be enough to refuse the
    // upload.
    noEvent.remove("edEventName");
    EXPECT_FALSE(engine.doRunHttpUploaderWithInfo(noEvent));
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(UploadDispatcherTest, TransitUploadAndDescriptionsThatSendNothing)
{
    Start(TransitDescription(dict({ { "f", PlistValue("Pelmo") }, { "groupCode", PlistValue("isb601") },
        { "ticketNumber", PlistValue("111111") } })));
    const std::vector<HttpRecord> sent = server.Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/index.php");
    std::map<QString, QByteArray> form = FormParts(sent[0].body);
    EXPECT_EQ(form["fuseaction"], "transit.upload");
    EXPECT_EQ(form["username"], "studio");
    EXPECT_EQ(form["password"], "pw");
    EXPECT_EQ(form["groupcode"], "isb601");
    EXPECT_EQ(form["ticketnumber"], "111111");
    EXPECT_EQ(form["imgfile"], jpegBytes);

    struct Case {
        const char* what;
        PlistValue info;
    };
    // Each description lacks or alters one thing. The three with a wrong code carry both group
    // code and ticket number, so nothing but the code can be the reason, and the one without a
    // password is otherwise complete.
    const Case cases[] = {
        { "no ticket number", TransitDescription(dict({ { "f", PlistValue("Pelmo") }, { "groupCode", PlistValue("isb601") } })) },
        { "no group code", TransitDescription(dict({ { "f", PlistValue("pelmo") }, { "ticketNumber", PlistValue("1") } })) },
        { "kv5 code", TransitDescription(dict({ { "f", PlistValue("kv5") }, { "groupCode", PlistValue("g") }, { "ticketNumber", PlistValue("1") } })) },
        { "mxq code", TransitDescription(dict({ { "f", PlistValue("mxq") }, { "groupCode", PlistValue("g") }, { "ticketNumber", PlistValue("1") } })) },
        { "unknown code", TransitDescription(dict({ { "f", PlistValue("zzz") }, { "groupCode", PlistValue("g") }, { "ticketNumber", PlistValue("1") } })) },
        { "no site at all", dict({ { "edUser", PlistValue("studio") }, { "edPasswd", PlistValue("pw") } }) },
        { "no password", dict({ { "uploadInfo", dict({ { "f", PlistValue("Pelmo") }, { "groupCode", PlistValue("g") }, { "ticketNumber", PlistValue("1") } }) },
                             { "edUser", PlistValue("studio") } }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        observer.Clear();
        // Works on a copy, so that the comparison at the end of the loop can show that a refused
        // description comes back unchanged.
        PlistValue info = c.info;
        EXPECT_FALSE(engine.doRunHttpUploaderWithInfo(info));
        PumpUntil([] { return false; }, 100);
        // The one request is the successful upload from the start of the test, so a count of 1
        // means that no case added another.
        EXPECT_EQ(server.Requests().size(), 1u);
        EXPECT_TRUE(observer.All().empty());
        EXPECT_EQ(info, c.info);
    }

    // A site given without its code: the error, and the caller's description emptied.
    observer.Clear();
    // There is a group code but no f, so the description asks for a site without saying which.
    // Unlike the cases above, this is reported as an error.
    PlistValue noCode = TransitDescription(dict({ { "groupCode", PlistValue("g") } }));
    EXPECT_FALSE(engine.doRunHttpUploaderWithInfo(noCode));
    EXPECT_EQ(noCode, PlistValue::Dictionary());
    // Read without running the event loop first, so the notification has to be delivered before
    // the dispatcher returns.
    const std::vector<RecordingObserver::Heard> heard = observer.All();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0].name, kUploadDoneNotification);
    // The user info still holds the description as it was before the caller's copy was emptied, so
    // a listener can tell which upload failed.
    EXPECT_EQ(heard[0].userInfo.value("uploadInfo").value("groupCode").toString(), "g");
    EXPECT_EQ(NSErrorFromPlist(heard[0].userInfo.value("httpError")).localizedDescription(),
        "Image Contains Upload.Deriviz Info, but NO fuseAction defined...");
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(UploadDispatcherTest, SiteAnswerDecidesSuccessOrFailure)
{
    struct Case {
        const char* what;
        int status;
        const char* contentType;
        QByteArray body;
        bool success;
        const char* customMessage; // null: not checked
    };
    // Status 200 alone does not make a success: the web page and the FAIL answer both arrive with
    // 200 and must end in the fail notification. For the web page the message is the body itself.
    const Case cases[] = {
        { "ok", 200, "text/xml", kOkAnswer, true, "done" },
        { "server error", 500, "text/xml", "", false, nullptr },
        { "web page", 200, "text/html", "<html>Maintenance</html>", false, "<html>Maintenance</html>" },
        { "site says FAIL", 200, "text/xml", "<response><status>FAIL</status><message>bad code</message></response>",
            false, "bad code" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        observer.Clear();
        // Replaces the answer of the previous case for this path, and has to be set before Run
        // sends the request.
        server.Answer("/index.php", { c.status, { { "Content-Type", c.contentType } }, c.body, 0, false });
        // The presenter keeps its panels across the cases, so each case compares with the count
        // from before its own upload.
        const std::size_t panels = alerts.Panels().size();
        PlistValue info = TransitDescription(dict({ { "f", PlistValue("Pelmo") }, { "groupCode", PlistValue("g") },
            { "ticketNumber", PlistValue("7") } }));
        ASSERT_TRUE(Run(info));
        const std::vector<RecordingObserver::Heard> heard = observer.All();
        // Two, not three: Run posts no start notification, which leaves done and then the outcome.
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[0].name, kUploadDoneNotification);
        EXPECT_EQ(heard[1].name, c.success ? kUploadSuccessNotification : kUploadFailNotification);
        if (c.customMessage) {
            EXPECT_EQ(heard[1].userInfo.value("httpOurCustomMessage").toString(), c.customMessage);
        }
        if (c.status != 200) {
            ASSERT_EQ(alerts.Panels().size(), panels + 1);
            // The text contains 500 literally because that is the only status other than 200 in
            // the table. A case with another status would need its own text here.
            EXPECT_EQ(alerts.Panels().back().message,
                (server.BaseURL() + "/index.php Failed with statusCode [500]").toStdString());
        } else {
            EXPECT_EQ(alerts.Panels().size(), panels);
        }
    }
}

TEST_F(UploadDispatcherTest, XmlFormOfTheKV5UploadNeedsTheAccessKey)
{
    PlistValue info = Kv5Description();
    // The KV5 description gains a group code and ticket number, which must turn up in the XML as
    // G1 and 7.
    info.insert("uploadInfo", dict({ { "groupCode", PlistValue("G1") }, { "ticketNumber", PlistValue("7") } }));
    const PlistValue kv5 = VorlUrlHandler::addKeysForKV5Site(info);
    ASSERT_TRUE(kv5.isDictionary());

    // No access key in the settings store: nothing is sent.
    PlistValue request = kv5;
    EXPECT_FALSE(VorlUrlHandler::translateKeysForXML(request));
    VorlUrlRequest refused;
    refused.description = request;
    // The request is passed on although its translation failed, to show that the engine itself
    // refuses it and does not depend on the caller checking the result.
    engine.doRunCustomAppsWithInfoNew(refused);
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(server.Requests().empty());

    // The key has to be stored before the second translation, which writes it into the document as
    // keypw.
    ASSERT_TRUE(Kwelta_SecureSettings::setObject(PlistValue("0a1b2c3d"), VorlUrlHandler::kKV5AccessKeySetting, nullptr));
    request = kv5;
    request.insert("doPostFormMethod", PlistValue::Boolean(true));
    ASSERT_TRUE(VorlUrlHandler::translateKeysForXML(request));
    VorlUrlRequest xml;
    xml.description = request;
    xml.postsUploadDone = true;
    // Capturing starts before the request is sent, so the check at the end covers whatever the
    // engine logs about it.
    StderrCapture log;
    engine.doRunCustomAppsWithInfoNew(xml);
    ASSERT_TRUE(PumpUntil([&] { return observer.Ended(); }, 10000));

    const std::vector<HttpRecord> sent = server.Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/upload/");
    const std::map<QString, QByteArray> form = FormParts(sent[0].body);
    // The whole document travels as a single form part named data, so none of the separate fields
    // of the plain KV5 form may appear beside it.
    ASSERT_EQ(form.size(), 1u);
    ASSERT_EQ(form.begin()->first, "data");
    const QString document = QString::fromUtf8(form.begin()->second);
    SCOPED_TRACE(document.toStdString());
    // The group code is expected under two tags, groupcode and code. In the plain form, code held
    // the studio's password instead.
    for (const char* present : { "<keypw>0a1b2c3d</keypw>", "<metadata>Vorl-HttpUploader xml</metadata>",
             "<groupcode>G1</groupcode>", "<code>G1</code>", "<ticketnumber>7</ticketnumber>", "<account>studio</account>",
             "<userdata>", "<user>" })
        EXPECT_TRUE(document.contains(QLatin1String(present))) << present;
    EXPECT_TRUE(document.contains(QLatin1String("<email>")));
    EXPECT_TRUE(document.contains(QLatin1String("c@x.com")));
    // These tags belong to fields of the form and query uploads and must not slip into the
    // document, the password above all.
    for (const char* absent : { "<event>", "<fuseaction>", "<ids>", "<password>", "<username>", "<client>" })
        EXPECT_FALSE(document.contains(QLatin1String(absent))) << absent;
    EXPECT_EQ(observer.Names().back(), kUploadSuccessNotification);

    const std::string text = log.Text();
    // The key is required in the document sent but must not appear in the log.
    EXPECT_EQ(text.find("0a1b2c3d"), std::string::npos) << text;
}

TEST_F(UploadDispatcherTest, SecretsStayOutOfLogsAndFiles)
{
    StderrCapture log;
    Start(Kv5Description());
    PlistValue plaxt = dict({ { "edKelvoraInfo", dict({ { "email", PlistValue("c@x.com") } }) },
        { "edClientName", PlistValue("1234") }, { "edUser", PlistValue("studio") }, { "edPasswd", PlistValue("pw") },
        { "edEventName", PlistValue("Prom") } });
    observer.Clear();
    // The lookup upload carries its password in the address. Making it fail also exercises what is
    // logged about a failed request.
    server.Answer("/lookup", { 500, {}, "", 0, false });
    EXPECT_TRUE(Run(plaxt));
    engine.doRunHttpUploaderInThreadForReal(Kv5Description());
    // Waits for the number of requests and not for Ended, which is already true from the lookup
    // upload. The three are the KV5 upload, the lookup and this direct call.
    PumpUntil([&] { return server.Requests().size() >= 3; }, 10000);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(server.Requests().size(), 3u);

    const std::string text = log.Text();
    // Searches for the bare password text, so a logged key name such as keypw would fail the check
    // as well.
    EXPECT_EQ(text.find("pw"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists("/testFileInfo.plist"));
    // The whole query is cut off, not just the password, so account and addresses stay out of the
    // log too.
    EXPECT_EQ(AddressForLog("http://h/l?photographer=s&password=pw&keypw=k&code=c&emails=e"),
        "http://h/l");

    // The test requests take their account from the settings store only.
    EXPECT_TRUE(VorlUrlHandler::addKeysForTransitUploadTest(PlistValue::Dictionary()).isNull());
    EXPECT_TRUE(VorlUrlHandler::addKeysForMxq4SiteTest(PlistValue::Dictionary()).isNull());
    ASSERT_TRUE(Kwelta_SecureSettings::setObject(PlistValue("tester"), VorlUrlHandler::kUploadTestUserSetting, nullptr));
    ASSERT_TRUE(Kwelta_SecureSettings::setObject(PlistValue("secret"), VorlUrlHandler::kUploadTestPasswordSetting, nullptr));
    // The description passed in is empty, so the account can only come from the settings store.
    // Group code and ticket number are fixed values of the test request.
    const PlistValue transit = VorlUrlHandler::addKeysForTransitUploadTest(PlistValue::Dictionary());
    EXPECT_EQ(transit.value("baseUrl").toString(), server.BaseURL() + "/index.php");
    EXPECT_EQ(transit.value("keys").value("username").toString(), "tester");
    EXPECT_EQ(transit.value("keys").value("password").toString(), "secret");
    EXPECT_EQ(transit.value("keys").value("groupcode").toString(), "isb601");
    EXPECT_EQ(transit.value("keys").value("ticketnumber").toString(), "111111");
    // The second service's address is not set: no request.
    EXPECT_TRUE(VorlUrlHandler::addKeysForMxq4SiteTest(PlistValue::Dictionary()).isNull());
    UserDefaults::standardUserDefaults().setObject(PlistValue(server.BaseURL()), "VorlUploadTestServiceURL");
    const PlistValue mxq = VorlUrlHandler::addKeysForMxq4SiteTest(PlistValue::Dictionary());
    EXPECT_EQ(mxq.value("keys").value("fuseaction").toString(), "upload.upload");
    EXPECT_EQ(mxq.value("keys").value("username").toString(), "tester");
}

TEST_F(UploadDispatcherTest, SiteWithoutAddressSendsNothing)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Removed after the engine was constructed, so this works only because the addresses are
    // looked up at dispatch. The descriptions below are complete and of the kinds that send a
    // request in the other tests, which leaves the address as the reason for refusal.
    defaults.removeObjectForKey("VorlKV5ServiceURL");
    defaults.removeObjectForKey("VorlUploadServiceURL");
    defaults.removeObjectForKey("VorlMxqServiceURL");
    PlistValue kv5 = Kv5Description();
    EXPECT_FALSE(engine.doRunHttpUploaderWithInfo(kv5));
    PlistValue transit = TransitDescription(dict({ { "f", PlistValue("Pelmo") }, { "groupCode", PlistValue("g") },
        { "ticketNumber", PlistValue("7") } }));
    EXPECT_FALSE(engine.doRunHttpUploaderWithInfo(transit));
    PlistValue plaxt = dict({ { "edKelvoraInfo", dict({ { "email", PlistValue("c@x.com") } }) },
        { "edClientName", PlistValue("1234") }, { "edUser", PlistValue("studio") }, { "edPasswd", PlistValue("pw") },
        { "edEventName", PlistValue("Prom") } });
    EXPECT_FALSE(engine.doRunHttpUploaderWithInfo(plaxt));
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(server.Requests().empty());

    // Values that are no upload description.
    StderrCapture log;
    // A null value and a value of the wrong type take separate paths, each with its own log
    // message. The log is read right after the calls, so both messages have to be written before
    // they return.
    engine.doRunHttpUploaderInThread(PlistValue());
    engine.doRunHttpUploaderInThread(PlistValue("text"));
    const std::string text = log.Text();
    EXPECT_NE(text.find("Passed NO Info"), std::string::npos);
    EXPECT_NE(text.find("Unknown Class Type Found"), std::string::npos);
}

} // namespace
