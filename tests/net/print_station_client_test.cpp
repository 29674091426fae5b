// The print-station client against the local test server: what each
// operation sends, how its reply is read, what is kept (the secrets only in
// the encrypted store), the operator's alerts, and the transit server's
// version page.

#include "net/LoggedAddress.h"
#include "net/MulloxController.h"
#include "net/brennixXmlParser.h"

#include "foundation/Kwelta_MUID.h"
#include "foundation/Kwelta_SecureSettings.h"

#include "support/FrameworkResponders.h"
#include "support/LocalHttpServer.h"
#include "support/PlistDict.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "system/SysBeep.h"
#include "system/UserDefaults.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace vorltest;

namespace {

using vorltest::Dict;

// Runs a MulloxController against an HTTP server inside the test process. A test sets the answer
// for a path, calls one operation, then compares the recorded request, the return value, the user
// defaults, the encrypted store and the alerts. The fixture directs the service address to that
// server and empties the encrypted store around each test, so a test that needs a token stores it
// first. Requests and alerts add up during a test, which is why the loops compare counts with the
// number seen before the call. The last test checks the text helpers without server or client.
HttpAnswer Reply(const char* body, int status = 200, const char* type = "text/xml")
{
    HttpAnswer answer;
    answer.status = status;
    answer.headers = { { "Content-Type", type } };
    answer.body = QByteArray(body);
    return answer;
}

// Reads in binary, so the bytes come back unchanged for the searches. A file that cannot be opened
// gives an empty string.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Everything the process writes to standard error (the log) meanwhile.
class LogCapture {
public:
    // Redirects at descriptor level, so output that bypasses the C stream is caught too. The file
    // name is fixed, and opening it for writing empties it, so two captures must not overlap.
    LogCapture()
        : fPath(TestRoot() + "/captured.log")
    {
        // Text still buffered from before belongs to the old target and has to leave before
        // descriptor 2 is switched.
        std::fflush(stderr);
        fSaved = dup(STDERR_FILENO);
        std::FILE* file = std::fopen(fPath.c_str(), "w");
        dup2(fileno(file), STDERR_FILENO);
        // Closing the stream leaves the capture running, because dup2 gave descriptor 2 its own
        // reference to the open file.
        std::fclose(file);
    }
    // Gives standard error back even when a failed ASSERT leaves the test before it calls Stop.
    ~LogCapture() { Stop(); }
    // May be called repeatedly: the first call restores standard error, and later ones, the
    // destructor's included, just read the file again.
    std::string Stop()
    {
        if (fSaved >= 0) {
            // Must come before the dup2, or buffered log text would go to the restored target and
            // be absent from the capture.
            std::fflush(stderr);
            dup2(fSaved, STDERR_FILENO);
            close(fSaved);
            fSaved = -1;
        }
        return FileText(fPath);
    }

private:
    std::string fPath;
    // The duplicate of the original standard error, owned by this object until Stop closes it; -1
    // means it has already been restored.
    int fSaved { -1 };
};

// The error is dropped, so a failed read shows up only through the text that is returned.
QString Secret(const QString& key)
{
    SecureSettingsError error;
    return Kwelta_SecureSettings::objectForKey(key, &error).toString();
}

class PrintStationClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Kwelta_SecureSettings::resetForTesting();
        Defaults().setObject(PlistValue(server.BaseURL() + "/"), kPrefMulloxServiceURL);
        ResetSysBeepCount();
    }
    // GoogleTest runs this after a failed ASSERT as well, so the network root set by the station
    // test does not stay set for the next one.
    void TearDown() override
    {
        Kwelta_SecureSettings::resetForTesting();
        Kwelta_MUID::SetNetworkInfoRootForTesting(QString());
    }
    static UserDefaults& Defaults() { return UserDefaults::standardUserDefaults(); }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves this helper but not
    // the calling test, which goes on without the token.
    static void StoreToken(const char* token)
    {
        SecureSettingsError error;
        ASSERT_TRUE(Kwelta_SecureSettings::setObject(PlistValue(QString::fromUtf8(token)), kPrefThisToken, &error));
    }
    // Before the first request this gives a blank record, so the comparisons fail in the ordinary
    // way instead of reading the back of an empty vector.
    HttpRecord Last() const
    {
        const auto requests = server.Requests();
        return requests.empty() ? HttpRecord() : requests.back();
    }

    // Members are destroyed in reverse order, so the client goes first, while the server and the
    // alert responder still exist.
    LocalHttpServer server;
    AlertResponder alerts;
    MulloxController client;
};

TEST_F(PrintStationClientTest, LoginSendsTrimmedCredentialsAndKeepsTheTokenOnlyInTheEncryptedStore)
{
    server.Answer("/auth/gettoken/", Reply("<r><token>tok-Q7xZ</token></r>"));
    LogCapture log;
    EXPECT_TRUE(client.doGetAuthToken(Dict({ { "username", PlistValue("  ann \n") }, { "password", PlistValue("pw") } })));
    // Ends the capture before the checks, so that nothing they cause to be logged is searched.
    const std::string logged = log.Stop();

    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(Last().method, "GET");
    EXPECT_EQ(Last().path, "/auth/gettoken/");
    EXPECT_EQ(Last().query, "username=ann&password=pw");
    EXPECT_EQ(Secret(kPrefThisToken), "tok-Q7xZ");
    // Writes pending defaults to disk first; otherwise the search of the file could miss a value
    // held only in memory.
    Defaults().synchronize();
    const std::string defaultsFile = FileText(Defaults().path());
    EXPECT_EQ(defaultsFile.find("tok-Q7xZ"), std::string::npos);
    EXPECT_EQ(defaultsFile.find("pw"), std::string::npos);
    EXPECT_EQ(logged.find("tok-Q7xZ"), std::string::npos) << logged;
    // Searches for the password as it would stand in a logged query, password=pw.
    EXPECT_EQ(logged.find("=pw"), std::string::npos) << logged;
    EXPECT_TRUE(Defaults().objectForKey(kPrefThisToken).isNull());
    // The reply with the handler's result is kept; the engine's own is empty.
    EXPECT_EQ(client.mUrlParams().value("httpStatusCode").toInteger(), 200);
    EXPECT_EQ(client.fResponseDictionary().count(), 0u);
}

// Each reply in the table has status 200, so the body alone decides: a login needs exactly one
// token with visible text. Two tokens are refused just like none, and the token already held
// survives every refusal.
TEST_F(PrintStationClientTest, LoginRepliesAndMissingCredentials)
{
    struct Case {
        const char* name;
        const char* body;
        bool answer;
        bool alert;
    } cases[] = {
        { "two tokens", "<r><token>T1</token><token>T2</token></r>", false, false },
        { "no token", "<r><other>x</other></r>", false, false },
        { "empty token", "<r><token></token></r>", false, false },
        { "blank token", "<r><token> \n </token></r>", false, false },
        { "invalid credentials", "Invalid Credentials", false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored anew for each case, so a case that overwrote the token cannot affect the next
        // one.
        StoreToken("GOOD");
        server.Answer("/auth/gettoken/", Reply(c.body, 200, "text/plain"));
        const std::size_t shown = alerts.Alerts().size();
        EXPECT_EQ(client.doGetAuthToken(Dict({ { "username", PlistValue("ann") }, { "password", PlistValue("pw") } })),
            c.answer);
        EXPECT_EQ(Secret(kPrefThisToken), "GOOD") << "the token held so far stays";
        ASSERT_EQ(alerts.Alerts().size(), shown + (c.alert ? 1 : 0));
        if (c.alert) {
            EXPECT_EQ(alerts.Alerts().back().text, "Please Enter Valid Login Credentials... ");
            EXPECT_EQ(alerts.Alerts().back().informativeText,
                " Either Username and/or Password are/is entered INCorrectly...");
            EXPECT_EQ(alerts.Alerts().back().buttons, QStringList { "OK" });
        }
    }

    // White space only is sent empty.
    server.Answer("/auth/gettoken/", Reply("<r/>"));
    // The password goes along although the name is trimmed to nothing: an empty name that was
    // passed in still leads to a request, unlike the case below where neither value is given.
    client.doGetAuthToken(Dict({ { "username", PlistValue(" \t ") }, { "password", PlistValue("pw") } }));
    EXPECT_EQ(Last().query, "username=&password=pw");

    // Neither parameters nor stored values: a beep and no request.
    const std::size_t sent = server.Requests().size();
    EXPECT_FALSE(client.doGetAuthToken(PlistValue::Dictionary()));
    // The count was last reset in SetUp, so 1 also shows that none of the logins above beeped.
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_EQ(server.Requests().size(), sent);

    // A password an older installation left in the user defaults moves into
    // the encrypted store and is sent.
    Defaults().setObject(PlistValue("bob"), kPrefUsername);
    Defaults().setObject(PlistValue("old-secret"), kPrefPassword);
    // Puts the old password into the file on disk, so that the last check proves it was removed
    // from there. The test does not synchronize again, so the file must already be rewritten when
    // the call returns.
    Defaults().synchronize();
    client.doGetAuthToken(PlistValue());
    EXPECT_EQ(Last().query, "username=bob&password=old-secret");
    EXPECT_EQ(Secret(kPrefPassword), "old-secret");
    EXPECT_TRUE(Defaults().objectForKey(kPrefPassword).isNull());
    EXPECT_EQ(FileText(Defaults().path()).find("old-secret"), std::string::npos);
}

TEST_F(PrintStationClientTest, PrintLocationsAreKeptOnlyAsAList)
{
    StoreToken("T1");
    server.Answer("/prints/listprintlocations/",
        Reply("<result><printlocation><id>1</id><name>A</name></printlocation>"
              "<printlocation><id>2</id><name>B</name></printlocation></result>"));
    // The result is false although the list arrives and is kept; success has to be read from the
    // stored values.
    EXPECT_FALSE(client.doListPrintLocations());
    EXPECT_EQ(Last().query, "t=T1");
    const PlistValue stored = Defaults().objectForKey(kListPrintLocations);
    ASSERT_TRUE(stored.isArray());
    EXPECT_EQ(stored.count(), 2u);
    EXPECT_EQ(stored.at(1).value("name").toString(), "B");
    EXPECT_EQ(client.mUrlParams().value(kListPrintLocations).count(), 2u);

    // Removes the list of the first reply, so that anything found afterwards must come from the
    // second.
    Defaults().removeObjectForKey(kListPrintLocations);
    server.Answer("/prints/listprintlocations/",
        Reply("<result><printlocation><id>1</id><name>A</name></printlocation></result>"));
    EXPECT_FALSE(client.doListPrintLocations());
    EXPECT_TRUE(Defaults().objectForKey(kListPrintLocations).isNull());
    // The first reply left two entries under this key, so null here shows that they do not outlive
    // the next reply. A lone printlocation does not count as a list and is not kept.
    EXPECT_TRUE(client.mUrlParams().value(kListPrintLocations).isNull());
}

TEST_F(PrintStationClientTest, PrintCodesChooseTheLocationAndGatherEveryCode)
{
    StoreToken("T1");
    server.Answer("/prints/listprintcodes/",
        Reply("<result><printcode code=\"A1\"><name>4x6</name><price>2</price></printcode>"
              "<group><printcode code=\"B2\"><name>5x7</name></printcode></group>"
              "<printcode code=\"C3\" name=\"attr\"><name>child</name></printcode></result>"));
    struct Case {
        const char* name;
        PlistValue parameters;
        const char* stored;
        const char* query;
    } cases[] = {
        { "parameter", Dict({ { "printlocationid", PlistValue::Integer(12) } }), "30", "t=T1&printlocationid=12" },
        { "stored", PlistValue::Dictionary(), "30", "t=T1&printlocationid=30" },
        { "neither", PlistValue::Dictionary(), nullptr, "t=T1" },
    };
    // The first two cases both store 30: the passed 12 wins in the first, and 30 is sent in the
    // second. With neither, the query has no printlocationid at all instead of an empty one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            Defaults().setObject(PlistValue(c.stored), kPrefThisPrintLocationId);
        else
            Defaults().removeObjectForKey(kPrefThisPrintLocationId);
        EXPECT_FALSE(client.doListPrintCodes(c.parameters));
        EXPECT_EQ(Last().query, c.query);
    }
    const PlistValue codes = client.mUrlParams().value("listprintcodes");
    // These are the codes of the last request in the loop. B2 sits inside a group element and is
    // still found, and the three keep their order in the document.
    ASSERT_EQ(codes.count(), 3u);
    EXPECT_EQ(codes.at(0).value("code").toString(), "A1");
    EXPECT_EQ(codes.at(0).value("price").toString(), "2");
    EXPECT_EQ(codes.at(1).value("name").toString(), "5x7");
    // Child elements come after the attributes and replace a same name.
    EXPECT_EQ(codes.at(2).value("name").toString(), "child");
}

TEST_F(PrintStationClientTest, StationSetUpPostsItsIdentityAndKeepsTheStationId)
{
    StoreToken("T1");
    const std::string root = TestRoot() + "/net";
    std::filesystem::create_directories(root + "/sys/class/net/eth7");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // client looks. The address ends in a newline, which the expected values below do not have.
    std::ofstream(root + "/sys/class/net/eth7/address") << "aa:bb:cc:dd:ee:0f\n";
    std::ofstream(root + "/sys/class/net/eth7/type") << "1\n";
    Kwelta_MUID::SetNetworkInfoRootForTesting(QString::fromStdString(root));
    Defaults().setObject(PlistValue("Front Desk"), kPrefThisPrintServerName);
    server.Answer("/prints/setupstation", Reply("<result><printstationid>77</printstationid></result>"));

    EXPECT_TRUE(client.doSetupPrintStation(PlistValue::Dictionary()));
    const HttpRecord request = Last();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.query, "t=T1");
    const QString body = QString::fromUtf8(request.body);
    EXPECT_TRUE(body.contains("<name>Front Desk</name>")) << body.toStdString();
    EXPECT_TRUE(body.contains("<mac>aa:bb:cc:dd:ee:0f</mac>")) << body.toStdString();
    // The test neither passes nor stores a location before this call, so 5 is the client's own
    // fallback.
    EXPECT_TRUE(body.contains("<printlocationid>5</printlocationid>")) << body.toStdString();
    // The address is not just sent but also kept in the user defaults, as is the station id from
    // the reply.
    EXPECT_EQ(Defaults().objectForKey(kPrefThisMACAddress).toString(), "aa:bb:cc:dd:ee:0f");
    EXPECT_EQ(Defaults().objectForKey(kPrefThisPrintStationId).toString(), "77");
    EXPECT_EQ(client.mUrlParams().value("printstationid").toString(), "77");

    // The parameter wins over the stored location.
    Defaults().setObject(PlistValue("8"), kPrefThisPrintLocationId);
    client.doSetupPrintStation(Dict({ { "printlocationid", PlistValue::Integer(9) } }));
    EXPECT_TRUE(QString::fromUtf8(Last().body).contains("<printlocationid>9</printlocationid>"));
}

TEST_F(PrintStationClientTest, PrintJobReplies)
{
    StoreToken("T1");
    struct Case {
        const char* name;
        HttpAnswer answer;
        const char* alert;
        const char* informative;
    } cases[] = {
        { "no new job", Reply("", 404), nullptr, nullptr },
        { "invalid parameter", Reply("bad", 400), "Invalid Parameter Sent...",
            " Please Check Settings...\n\n PrintStationId = [-11111]" },
        { "queue empty", Reply("no print jobs found", 200, "text/plain"), "No Print Jobs Found",
            " Need to sit and wait for new jobs...\n\n PrintStationId = [-11111]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer("/prints/getjob", c.answer);
        const std::size_t shown = alerts.Alerts().size();
        EXPECT_FALSE(client.doGetPrintJob());
        const HttpRecord request = Last();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.query, "t=T1");
        // In a multipart body the blank line ends the headers of a part, so this text ties the
        // value to its field. The test has stored no station id yet, and -11111 is sent in its
        // place.
        EXPECT_TRUE(request.body.contains("name=\"printstationid\"\r\n\r\n-11111")) << request.body.toStdString();
        // A 404 means there is no new job and stays silent, while the 400 and the plain text reply
        // with status 200 raise one alert each.
        ASSERT_EQ(alerts.Alerts().size(), shown + (c.alert ? 1 : 0));
        if (c.alert) {
            EXPECT_EQ(alerts.Alerts().back().text, c.alert);
            EXPECT_EQ(alerts.Alerts().back().informativeText, c.informative);
        }
    }

    // Leftovers under both keys show that the call clears them from the user defaults; the new job
    // is held in mUrlParams instead.
    Defaults().setObject(PlistValue("old"), "printjobxmldata");
    Defaults().setObject(PlistValue("old"), "currentPrintJob");
    Defaults().setObject(PlistValue("77"), kPrefThisPrintStationId);
    server.Answer("/prints/getjob",
        Reply("<result><printjob><id>9</id></printjob><printjob><id>10</id></printjob></result>"));
    client.doGetPrintJob();
    EXPECT_TRUE(Last().body.contains("name=\"printstationid\"\r\n\r\n77"));
    // The reply holds jobs 9 and 10, and the first becomes the current one.
    EXPECT_EQ(client.mUrlParams().value("currentPrintJob").value("id").toString(), "9");
    EXPECT_TRUE(Defaults().objectForKey("printjobxmldata").isNull());
    EXPECT_TRUE(Defaults().objectForKey("currentPrintJob").isNull());
}

TEST_F(PrintStationClientTest, ConfirmationPostsTheJobAndReadsTheAnswer)
{
    struct Case {
        const char* body;
        bool answer;
    } cases[] = { { "ok", true }, { "NO", false }, { "", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        server.Answer("/prints/confirmjob", Reply(c.body, 200, "text/plain"));
        // No token is stored in this test, so T9 in the query can come only from the parameters.
        // Status 200 is not enough for true: the body "NO" and an empty body both give false.
        EXPECT_EQ(client.doConfirmPrintJob(Dict({ { "token", PlistValue("T9") },
                      { "printstationid", PlistValue("77") }, { "printjobid", PlistValue("9") },
                      { "result", PlistValue("OK") } })),
            c.answer);
        const HttpRecord request = Last();
        EXPECT_EQ(request.query, "t=T9");
        EXPECT_TRUE(request.body.contains("<printjob id=9>")) << request.body.toStdString();
        EXPECT_TRUE(request.body.contains("<result>OK</result>"));
        EXPECT_TRUE(request.body.contains("<printstationid>77</printstationid>"));
        // No message was passed, so its element is left out altogether rather than sent empty.
        EXPECT_FALSE(request.body.contains("<message>"));
    }
}

TEST_F(PrintStationClientTest, TransitServerVersion)
{
    // Static, so that the lambda can return its address without a capture and the pointer stays
    // valid for the whole test.
    static CStr63_AC address;
    GroupCodeServiceHooks& hooks = groupCodeServiceHooks();
    // The hooks are shared by the whole process, so the old one is put back at the end. The checks
    // here are all EXPECT, which do not return early, so the restore is reached.
    const auto saved = hooks.barcodeAppIpAddress;
    hooks.barcodeAppIpAddress = [] { return &address; };

    address = CStr63_AC();
    // A missing address gives a fixed text and no request, whereas a failed request further down
    // gives a null string, so a caller can tell the two apart.
    EXPECT_EQ(client.testForGrundGetServerVersion(PlistValue()), "NO IP_ADDRESS");
    EXPECT_TRUE(server.Requests().empty());

    // The hook's address may carry a port, which is how the request gets to the test server.
    address = CStr63_AC::FromUtf8(("127.0.0.1:" + std::to_string(server.Port())).c_str());
    server.Answer("/", Reply("<html><body><p>x</p><div id=\"footer\">Vorl Transit Station Version: 2.4.1 | Help</div>"
                             "</body></html>",
                           200, "text/html"));
    EXPECT_EQ(client.testForGrundGetServerVersion(PlistValue()), "2.4.1");
    EXPECT_EQ(Last().method, "POST");
    EXPECT_EQ(Last().path, "/");

    // The footer again holds a version, so the null result comes from status 500 and not from a
    // text that could not be read.
    server.Answer("/", Reply("<html><div id=\"footer\">Version: 2.4.1 | Help</div></html>", 500, "text/html"));
    EXPECT_TRUE(client.testForGrundGetServerVersion(PlistValue()).isNull());
    hooks.barcodeAppIpAddress = saved;
}

TEST_F(PrintStationClientTest, NothingIsSentWithoutTheServiceAddress)
{
    Defaults().removeObjectForKey(kPrefMulloxServiceURL);
    // With a token in place, the missing address is the one thing left that can stop the requests.
    StoreToken("T1");
    EXPECT_FALSE(client.doListPrintLocations());
    EXPECT_FALSE(client.doGetPrintJob());
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(PrintStationClientTest, AFailedRequestNeverShowsOrLogsTheToken)
{
    StoreToken("T1");
    Defaults().setObject(PlistValue("http://127.0.0.1:1/"), kPrefMulloxServiceURL); // refused
    RecordingAlertPresenter presenter;
    LogCapture log;
    EXPECT_FALSE(client.doGetPrintJob());
    const std::string logged = log.Stop();
    ASSERT_EQ(presenter.Panels().size(), 1u);
    EXPECT_EQ(presenter.Panels()[0].message.find("T1"), std::string::npos) << presenter.Panels()[0].message;
    // The alert still names the path and the reason. What is left out is the query, which would
    // have carried t=T1.
    EXPECT_NE(presenter.Panels()[0].message.find("/prints/getjob Failed: the server refused the connection [-1004]"),
        std::string::npos)
        << presenter.Panels()[0].message;
    EXPECT_EQ(logged.find("T1"), std::string::npos) << logged;
}

TEST(PrintStationClientText, StringBetweenAndMaskedAddresses)
{
    // The text ends at the first closing mark after the opening one, hence "b" and not "b]c". In
    // the next line the closing mark stands only before the opening one, so there is no match and
    // the result is null.
    EXPECT_EQ(stringBetweenString("a[b]c]", "[", "]"), "b");
    EXPECT_EQ(stringBetweenString("a]b[c", "[", "]").isNull(), true);
    EXPECT_TRUE(stringBetweenString("abc", "x", "c").isNull());
    EXPECT_EQ(stringBetweenString("[]", "[", "]"), "");

    struct Case {
        const char* address;
        const char* logged;
    } cases[] = {
        { "http://h/prints/getjob?t=T1", "http://h/prints/getjob" },
        { "http://h/auth/gettoken/?username=ann&password=pw&x=1", "http://h/auth/gettoken/" },
        { "http://h/a#t=1", "http://h/a" },
        // A service address with its own query, the token in the second one.
        { "https://h:8443/svc?key=K1/prints/setupstation?t=T1", "https://h:8443/svc" },
        { "http://ann:pw@h/x", "http://h/x" },
        { "Connection Timed Out at: http://h/getjob?t=T1", "Connection Timed Out at: http://h/getjob" },
        { "http://h/plain", "http://h/plain" },
    };
    // The address is cut at the first ? or #, so svc?key=K1/prints/setupstation?t=T1 shrinks to
    // svc: the path behind the first query is lost, but neither key nor token gets into the log. A
    // name and password before the @ go too, and an address inside a sentence is handled in the
    // same way.
    for (const Case& c : cases)
        EXPECT_EQ(AddressForLog(c.address), c.logged);
}

} // namespace
