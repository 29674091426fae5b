// The production-station and group-code client against the local test
// server: the addresses it sends, what it refuses to send, how it reads the
// replies, time-outs and redirects, the e-mail check, the v3 question and the
// record-list reading.

#include "net/brennixXmlParser.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "prefs/Advanced2Prefs.h"

#include "support/LocalHttpServer.h"
#include "support/PlistDict.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "system/UserDefaults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace vorltest;

namespace {

using vorltest::Dict;

// Builds the ID list the group calls take. The expected addresses show a comma after every ID, the
// last one included, so Ids({ 101, 102 }) appears as "101,102,".
PlistValue Ids(std::initializer_list<int> ids)
{
    PlistValue a = PlistValue::Array();
    for (int id : ids)
        a.append(PlistValue::Integer(id));
    return a;
}

// Builds an answer labelled as XML. The body is copied up to its first NUL, so a caller may pass
// the c_str() of a temporary. A delayMs above the client's time-out turns the answer into a
// time-out.
HttpAnswer Reply(const char* body, int status = 200, int delayMs = 0)
{
    HttpAnswer answer;
    answer.status = status;
    answer.headers = { { "Content-Type", "text/xml" } };
    answer.body = QByteArray(body);
    answer.delayMs = delayMs;
    return answer;
}

// Text for failure messages. A null value gets a marker of its own, so that it can be told apart
// from an empty dictionary or string.
std::string Shown(const PlistValue& value)
{
    return value.isNull() ? std::string("(none)") : value.ToXml().toStdString();
}

// The time of a file's last change, or -1 when it does not exist.
long long ChangeTime(const char* path)
{
    // The error_code form reports a missing file without throwing. A file absent both before and
    // after a test therefore compares as -1 against -1 and counts as unchanged.
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    return error ? -1 : static_cast<long long>(time.time_since_epoch().count());
}

// The sending mode and both preference groups are process-wide and outlive a test. They are put
// back before and after every fixture test, so that a flag such as doV3 = 1 can't change the
// addresses a later test sends.
void ResetClientState()
{
    doV3 = 0;
    isOldMethod = 0;
    gDoAsyncConnection = 0;
    gDoVerbose = 0;
    *getMyBarcodeAppPrefs() = tBarcodeAppPrefs {};
    setMyAdvanced2PrefToFactoryDefaults(getMyAdvanced2Prefs());
}

// Gives every test its own server and a client pointed at it. A test replaces the general answer
// with answers for single paths and then reads back what arrived.
class GroupCodeClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals are reset first, so that whatever the test sends starts from the default
        // address form.
        ResetClientState();
        // The "*" answer serves the paths a test gives no answer for. It is well-formed XML, so
        // tests that look only at the addresses get an ordinary reply.
        server.Answer("*", Reply("<response><message>ok</message></response>"));
        // The client member was built before this point with the host found in the settings.
        // Setting it here makes the fixture independent of a host that another test stored there.
        client.setfHostAddress(Host());
    }
    void TearDown() override { ResetClientState(); }

    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(server.Port()); }

    // Path and query of the requests recorded since the server was made, not just those of the
    // last call. Tests therefore read back() or compare the count with an earlier one.
    std::vector<QString> Targets() const
    {
        std::vector<QString> targets;
        for (const HttpRecord& record : server.Requests())
            targets.push_back(record.target);
        return targets;
    }

    // Declared before the client, so it is destroyed after it and is still there while the client
    // is torn down.
    LocalHttpServer server;
    brennixXmlParser client;
};

} // namespace

TEST(GroupCodeClientDefaults, ANewClientStartsFromTheSettings)
{
    // Has to come before the default host is written below, because a client takes its host from
    // the settings when it is constructed.
    EXPECT_TRUE(brennixXmlParser().getfHostAddress().isEmpty()) << "no host is built in";
    WriteToMyUserDefaults(PlistValue("groups.studio.lan:8080"), kGroupCodeServiceDefaultHostKey, false);
    brennixXmlParser client;
    EXPECT_EQ(client.getfHostAddress(), "groups.studio.lan:8080");
    // This default is what goes out as "stationid=1" when no station has been set.
    EXPECT_EQ(client.getfComputerStationID(), 1);
    EXPECT_EQ(client.getfRequestTimeOut(), 5.0f);
    EXPECT_TRUE(client.getfNewStartKey().isNull());
}

TEST_F(GroupCodeClient, SendsEachCommandToItsAddress)
{
    // One row: the trace label, the call that sends a single request, and the exact target
    // expected. The lambdas capture the client by reference and run in the loop below, so a flag
    // set inside one takes effect only when its row is reached.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* target;
    };
    // The same command has three address forms: "/main/create?" by default, "/create?" when doV3
    // is exactly 1, and "/?f=main.create&" when isOldMethod is set. The rows also pin the
    // escaping: a space becomes "%20" and not "%2520", while "#" becomes "%23", so it can't cut
    // the address off as a fragment.
    const std::vector<Case> cases = {
        { "group number", [&] { client.getUniqueGroupNumberForIDs(Ids({ 101, 102 })); }, "/main/create?ids=101,102," },
        { "group number, v3", [&] { doV3 = 1; client.getUniqueGroupNumberForIDs(Ids({ 101, 102 })); },
            "/create?ids=101,102," },
        { "group number, doV3 2 is not v3", [&] { doV3 = 2; client.getUniqueGroupNumberForIDs(Ids({ 101, 102 })); },
            "/main/create?ids=101,102," },
        { "group number, old form over v3",
            [&] {
                // Both flags are set on purpose: the old form wins over v3.
                doV3 = 1;
                isOldMethod = 1;
                client.getUniqueGroupNumberForIDs(Ids({ 101, 102 }));
            },
            "/?f=main.create&ids=101,102," },
        { "group number, IDs as texts",
            [&] {
                // IDs held as texts are joined the same way as integers, with the same trailing
                // comma.
                PlistValue ids = PlistValue::Array();
                ids.append("A7");
                ids.append("B8");
                client.getUniqueGroupNumberForIDs(ids);
            },
            "/main/create?ids=A7,B8," },
        { "link to a group", [&] { client.linkIDsToGroupNumber(Ids({ 101, 102 }), "ABCD"); },
            "/main/add?ids=101,102,&code=ABCD" },
        { "link to a group, v3", [&] { doV3 = 1; client.linkIDsToGroupNumber(Ids({ 101 }), "ABCD"); },
            "/add?ids=101,&code=ABCD" },
        { "link to a random group, old form",
            [&] {
                // In the old form the code goes out twice, as "code" and as "groupcode". The
                // default form in the next row sends it once.
                isOldMethod = 1;
                client.linkIDsToMyRandomGroupNumber(Ids({ 7 }), "ABCD");
            },
            "/?f=main.create&ids=7,&code=ABCD&groupcode=ABCD" },
        { "link to a random group", [&] { client.linkIDsToMyRandomGroupNumber(Ids({ 7 }), "ABCD"); },
            "/main/create?ids=7,&code=ABCD" },
        { "only the first ID is looked up", [&] { client.doesIDsExist(Ids({ 5, 6, 7 })); }, "/main/search?ids=5" },
        { "code lookup", [&] { client.findCodeIfExists("G12"); }, "/main/search?code=G12" },
        { "code lookup, old form", [&] { isOldMethod = 1; client.findCodeIfExists("G12"); },
            "/?f=main.search&code=G12" },
        { "ticket lookup, v3", [&] { doV3 = 1; client.findIDsIfExist("5,6"); }, "/search?id=5,6" },
        { "ticket lookup", [&] { client.findIDsIfExist("5,6"); }, "/main/search?ids=5,6" },
        { "a ticket holding '#' stays one value", [&] { client.findCodeIfExists("7#"); }, "/main/search?code=7%23" },
        { "next customer",
            [&] {
                // The loop resets the flags and the host but not the station, so the client keeps
                // station 3 for the rows below. A new row that expects the default station must
                // set it itself.
                client.setfComputerStationID(3);
                client.getNextCustomerCommand();
            },
            "/?fuseaction=vorl.getsitting&stationid=3" },
        { "next production job", [&] { client.getNextJobToProcess(); }, "/?fuseaction=vorl.getproduction" },
        { "background escaped once",
            [&] { client.updateBgCommand(Dict({ { "sittingid", PlistValue::Integer(12) }, { "bgloc", "a b" } })); },
            "/?fuseaction=vorl.updatebg&sittingid=12&bg=a%20b" },
        { "finished job with a path",
            [&] {
                // The slashes of a path stay as they are in the query, unlike "&", which is
                // escaped to "%26" in other rows.
                client.saveFinishedJobCommand(
                    Dict({ { "sittingid", "12" }, { "imgloc", "/Volumes/Jobs/12_0001.jpg" } }));
            },
            "/?fuseaction=vorl.saveproduction&sittingid=12&imgloc=/Volumes/Jobs/12_0001.jpg" },
        { "e-mail check", [&] { client.checkForMatchingEmail("1&code=X"); }, "/api/getemail?code=1%26code%3DX" },
        { "child name after the host's own query",
            [&] {
                // This host already carries a query, so the code has to be joined with "&". A
                // second "?" would make it part of the value of x. The loop restores the plain
                // host before the next row.
                client.setfHostAddress(Host() + "/kids?x=1");
                client.getChildName("7");
            },
            "/kids?x=1&code=7" },
        { "version", [&] { client.checkIfv3Version(); }, "/about" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows change the flags and the host, so all three are put back before each call.
        // Otherwise the row that sets isOldMethod would turn the following ones into the old form.
        doV3 = 0;
        isOldMethod = 0;
        client.setfHostAddress(Host());
        // The server keeps the requests of earlier rows, so the count is taken just before the
        // call.
        const std::size_t before = server.Requests().size();
        c.call();
        const std::vector<QString> targets = Targets();
        // Exactly one more request must have arrived. If none did, back() would still show the
        // target of the previous row, so the test stops here.
        ASSERT_EQ(targets.size(), before + 1);
        EXPECT_EQ(targets.back().toStdString(), c.target);
    }
}

TEST_F(GroupCodeClient, MissingRecordFieldsAreLoggedAndSentAnyway)
{
    // Capturing starts before the first call, because the log lines are written while the command
    // is being built.
    StderrCapture log;
    // The sittingid is left out and goes out as 0. The "&" in the file name is escaped, or the
    // server would read "y.jpg" as a second parameter.
    const BrennixCommand command = client.saveGreenScreenCustomer(Dict({ { "imgloc", "x&y.jpg" } }));
    ASSERT_EQ(Targets().size(), 1u);
    EXPECT_EQ(Targets().back(), "/?fuseaction=vorl.savesitting&sittingid=0&imgloc=x%26y.jpg");
    EXPECT_NE(log.Text().find("BADDDDDD... no [sittingid]"), std::string::npos);
    // The command points back to the client that sent it and does not hold a copy of it.
    EXPECT_EQ(command.parserObj, &client);
    EXPECT_EQ(command.objectForKey(ZORADIV_PHPCOMMAND_KEY).toString(),
        "http://" + Host() + "/?fuseaction=vorl.savesitting&sittingid=0&imgloc=x%26y.jpg");
    EXPECT_EQ(command.objectForKey(ZORADIV_IDENTIFIER_KEY).type(), PlistValue::Type::Date);

    // A missing bgloc is sent as the text "(null)", whereas a missing sittingid becomes 0.
    client.updateBgCommand(Dict({ { "sittingid", PlistValue::Integer(4) } }));
    EXPECT_EQ(Targets().back(), "/?fuseaction=vorl.updatebg&sittingid=4&bg=(null)");
    EXPECT_NE(log.Text().find("BADDDDDD... no [bgloc]"), std::string::npos);
}

TEST_F(GroupCodeClient, RefusalsSendNothing)
{
    StderrCapture log;
    // A code of three characters is refused, while "ABCD" goes out in the address table. Refused
    // group calls return an empty optional, and refused lookups return a null value.
    EXPECT_FALSE(client.linkIDsToGroupNumber(Ids({ 101 }), "ABC").has_value());
    EXPECT_NE(log.Text().find("BAD groupCode"), std::string::npos);
    // An empty list and a null value count equally as no IDs.
    EXPECT_FALSE(client.linkIDsToGroupNumber(PlistValue::Array(), "ABCD").has_value());
    EXPECT_FALSE(client.linkIDsToMyRandomGroupNumber(PlistValue(), "ABCD").has_value());
    EXPECT_NE(log.Text().find("BAD info"), std::string::npos);
    EXPECT_FALSE(client.linkIDsToMyRandomGroupNumber(Ids({ 1 }), QString()).has_value());
    EXPECT_FALSE(client.getUniqueGroupNumberForIDs(PlistValue()).has_value());
    EXPECT_TRUE(client.findCodeIfExists(QString()).isNull());
    EXPECT_NE(log.Text().find("codeStr is NIL"), std::string::npos);
    EXPECT_TRUE(client.findIDsIfExist(QString()).isNull());
    EXPECT_NE(log.Text().find("idStr is NIL"), std::string::npos);
    EXPECT_FALSE(client.doesIDsExist(PlistValue::Array()));
    EXPECT_FALSE(client.sendURLCommandSync(nullptr));

    // Both service addresses empty: nobody is asked.
    EXPECT_FALSE(isV3Version());

    // A host text that makes no URL: nothing goes out, no reply entries.
    client.setfHostAddress("[::1");
    EXPECT_TRUE(client.findCodeIfExists("G12").isNull());
    const BrennixCommand command = client.getNextCustomerCommand();
    // A command that could not be sent carries neither an error nor reply data. The absence of an
    // error alone therefore doesn't mean that a reply came.
    EXPECT_FALSE(command.hasURLError());
    EXPECT_TRUE(command.objectForKey(ZORADIV_XMLRETURNDATA_KEY).isNull());

    // The sample session document is only logged.
    const QString session = client.saveSession("S1", "09:00", "09:30");
    EXPECT_TRUE(session.contains("<session id=\"S1\">"));
    EXPECT_TRUE(session.contains("<starttime>09:00</starttime>"));

    // Covers the whole test, so a call that does send something can't be added above without
    // breaking it.
    EXPECT_TRUE(server.Requests().empty());
}

// isV3Version() asks the barcode-app address. When that is empty it takes the advanced one and
// also writes it into the barcode-app preferences, so the call changes settings as well as
// answering.
TEST_F(GroupCodeClient, VersionQuestionTakesTheAdvancedAddressWhenTheBarcodeOneIsEmpty)
{
    server.Answer("/about", Reply("<response><appname>x</appname></response>"));
    getMyAdvanced2Prefs()->ipAddress = CStr255_AC::FromUtf8(Host().toStdString());
    EXPECT_TRUE(isV3Version());
    // The fallback address has been stored, so the next question finds the barcode-app address
    // filled in.
    EXPECT_EQ(getMyBarcodeAppPrefs()->ipAddress.ToUtf8(), Host().toStdString());
    ASSERT_EQ(Targets().size(), 1u);
    EXPECT_EQ(Targets().back(), "/about");

    // A v3 service names itself; an older one only tells its version.
    server.Answer("/about", Reply("<response><version>3.1.1</version></response>"));
    EXPECT_FALSE(isV3Version());

    // The copied address is cut to the barcode-app group's 63 characters.
    getMyBarcodeAppPrefs()->ipAddress = CStr63_AC();
    const std::string longAddress = Host().toStdString() + "/" + std::string(80, 'p');
    getMyAdvanced2Prefs()->ipAddress = CStr255_AC::FromUtf8(longAddress);
    // The result is ignored, because the cut path gets the fixture's general reply. Only the
    // address used matters here.
    isV3Version();
    EXPECT_EQ(getMyBarcodeAppPrefs()->ipAddress.ToUtf8(), longAddress.substr(0, 63));
    const std::size_t slash = longAddress.find('/');
    // The question goes to the cut copy and not to the full advanced address, so the target is the
    // shortened path followed by "/about".
    EXPECT_EQ(Targets().back().toStdString(), longAddress.substr(slash, 63 - slash) + "/about");
}

TEST_F(GroupCodeClient, RepliesAreReadThroughTheirRootElement)
{
    // Taken before the first reply is parsed, to be compared after the last one.
    const long long tidyFileBefore = ChangeTime("/tidyXML.txt");
    // Expected for both the compact and the indented form of the same reply: the white space
    // between elements must not show up as values.
    const PlistValue five = Dict({ { "email", "ann@example.com" }, { "firstname", "Ann" }, { "lastname", "Lee" },
        { "sittingid", "12" }, { "bgloc", "blue.jpg" } });
    struct Case {
        const char* body;
        PlistValue returnData; // null: none
    };
    // Several child elements give a dictionary, and a single one gives just its text. In the row
    // with three children only firstname has usable text, yet the result stays a dictionary: the
    // empty email and the nested group are left out. Text around an inner element is joined, as in
    // "Station 3 unknown". An unknown root gives no return data, but no error either.
    const std::vector<Case> cases = {
        { "<sitting><email>ann@example.com</email><firstname>Ann</firstname><lastname>Lee</lastname>"
          "<sittingid>12</sittingid><bgloc>blue.jpg</bgloc></sitting>",
            Dict({ { "sitting", five } }) },
        { "<?xml version=\"1.0\"?>\n<sitting>\n\t<email>ann@example.com</email>\n\t<firstname>Ann</firstname>\n"
          "\t<lastname>Lee</lastname>\n\t<sittingid>12</sittingid>\n\t<bgloc>blue.jpg</bgloc>\n</sitting>\n",
            Dict({ { "sitting", five } }) },
        { "<sitting><email>ann@example.com</email></sitting>", Dict({ { "sitting", "ann@example.com" } }) },
        { "<sitting>\n  <email>ann@example.com</email>\n</sitting>", Dict({ { "sitting", "ann@example.com" } }) },
        { "<sitting><email/><firstname>Ann</firstname><group><a>1</a><b>2</b></group></sitting>",
            Dict({ { "sitting", Dict({ { "firstname", "Ann" } }) } }) },
        { "<production><sittingid>4</sittingid><imgloc>/jobs/4.jpg</imgloc><bgloc>b.jpg</bgloc></production>",
            Dict({ { "production",
                Dict({ { "sittingid", "4" }, { "imgloc", "/jobs/4.jpg" }, { "bgloc", "b.jpg" } }) } }) },
        { "<warning>No customer waiting</warning>", Dict({ { "warning", "No customer waiting" } }) },
        { "<error>Station <b>3</b> unknown</error>", Dict({ { "error", "Station 3 unknown" } }) },
        { "<response><status>OK</status></response>", Dict({ { "response", "OK" } }) },
        // Repaired by tidying: the unclosed element is closed.
        { "<warning>Late", Dict({ { "warning", "Late" } }) },
        { "<other/>", PlistValue() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The customer command goes to "/?fuseaction=...", and answers are matched by path without
        // the query, so "/" is the one to replace.
        server.Answer("/", Reply(c.body));
        const BrennixCommand command = client.getNextCustomerCommand();
        EXPECT_FALSE(command.hasURLError()) << command.urlError.localizedDescription().toStdString();
        // The raw bytes are kept as received, even for the unclosed "<warning>Late", which is
        // repaired only for reading.
        EXPECT_EQ(command.xmlReturnData(), QByteArray(c.body));
        const PlistValue& returnData = command.objectForKey(ZORADIV_RETURNDATA_KEY);
        EXPECT_EQ(returnData, c.returnData) << Shown(returnData);
    }
    EXPECT_EQ(ChangeTime("/tidyXML.txt"), tidyFileBefore) << "no reply is written to the disk's root";
}

TEST_F(GroupCodeClient, ARepliedPageThatIsNoXmlIsADocumentError)
{
    const HttpAnswer answer = Reply("<!DOCTYPE html><html><head><title>Hello</title></head><body>Hi</body></html>", 200);
    // The list is evaluated before the loop variable comes into scope, so the "answer" inside the
    // braces is the HTML page declared above. The second entry is an empty body.
    for (const HttpAnswer& answer : { answer, Reply("", 200) }) {
        SCOPED_TRACE(answer.body.toStdString());
        server.Answer("/", answer);
        // The customer command and the ID lookup use different paths, so both need the bad reply.
        server.Answer("/main/search", answer);
        const BrennixCommand command = client.getNextCustomerCommand();
        ASSERT_TRUE(command.hasURLError());
        EXPECT_EQ(command.urlError.domain, "NSXMLParserErrorDomain");
        EXPECT_NE(command.urlError.code, 0);
        // For the empty body the entry is present but holds no bytes. That differs from a failed
        // request, where the entry is missing altogether.
        EXPECT_TRUE(command.objectForKey(ZORADIV_XMLRETURNDATA_KEY).isData());
        EXPECT_EQ(command.xmlReturnData(), answer.body);
        EXPECT_TRUE(command.objectForKey(ZORADIV_RETURNDATA_KEY).isNull());

        // The lookups still read the bytes, and find nothing in them.
        const PlistValue found = client.findIDsIfExist("5,6");
        // An empty dictionary means a reply came but held nothing of use. A null value is kept for
        // lookups that were refused or failed.
        EXPECT_EQ(found, PlistValue::Dictionary()) << Shown(found);
    }
}

// A status outside 200-299 is a failed request whatever its body holds, an
// XML reply included: the error names the status, and nothing of the body
// is read as the service's answer.
TEST_F(GroupCodeClient, AnHttpErrorIsAFailureEvenWithAnXmlBody)
{
    RecordingAlertPresenter alerts;
    // With this preference off, checkForMatchingEmail() stays silent and there would be no panel
    // to look at below.
    getMyBarcodeAppPrefs()->showErrorsForNewCheckForEmailMethod = 1;
    // The first two bodies would count as a group found and an e-mail found under status 200, so
    // they show that the status is checked before the content. The 302 has no Location, so there
    // is nothing to follow and it is a failure itself.
    const HttpAnswer answers[] = {
        Reply("<response><message>Group Code(s) Found</message><groupcodes><code>G1</code></groupcodes></response>",
            500),
        Reply("<data><email>a@b.com</email></data>", 404),
        Reply("<!DOCTYPE html><html><body><h1>Internal Server Error</h1></body></html>", 503),
        Reply("", 302),
    };
    for (const HttpAnswer& answer : answers) {
        SCOPED_TRACE(answer.status);
        server.Answer("*", answer);
        const BrennixCommand command = client.getNextCustomerCommand();
        ASSERT_TRUE(command.hasURLError());
        EXPECT_EQ(command.urlError.domain, NSURLErrorDomain);
        EXPECT_EQ(command.urlError.code, NSURLErrorBadServerResponse);
        EXPECT_NE(command.urlError.localizedDescription().toStdString().find(std::to_string(answer.status)),
            std::string::npos)
            << command.urlError.localizedDescription().toStdString();
        // Unlike a reply that is no XML, a failed status leaves not even the raw bytes in the
        // command.
        EXPECT_TRUE(command.objectForKey(ZORADIV_XMLRETURNDATA_KEY).isNull());
        EXPECT_TRUE(command.objectForKey(ZORADIV_RETURNDATA_KEY).isNull());
        EXPECT_TRUE(client.findIDsIfExist("5").isNull());
        EXPECT_FALSE(client.doesIDsExist(Ids({ 5 })));
        // Panels add up over the loop, so the number is taken before the check and must grow by
        // one.
        const std::size_t shown = alerts.Panels().size();
        EXPECT_TRUE(client.checkForMatchingEmail("C1").isNull());
        ASSERT_EQ(alerts.Panels().size(), shown + 1);
        EXPECT_NE(alerts.Panels().back().message.find(std::to_string(answer.status)), std::string::npos);
    }
}

TEST_F(GroupCodeClient, GroupLookupsReadTheParsedReply)
{
    server.Answer("/main/search",
        Reply("<response><message>Group Code(s) Found</message>"
              "<groupcodes><code>G12</code><code>G13</code></groupcodes></response>"));
    // Several code elements become an array under "groupcodes", in the order of the reply, while
    // the message stays a plain text.
    PlistValue codes = PlistValue::Array();
    codes.append("G12");
    codes.append("G13");
    EXPECT_EQ(client.findIDsIfExist("5"), Dict({ { "message", "Group Code(s) Found" }, { "groupcodes", codes } }));

    struct Case {
        const char* message;
        bool found;
    };
    // doesIDsExist() decides by the message text alone; these replies hold no codes. Case matters,
    // so "group code(s) found" is a no, but a trailing space is ignored.
    for (const Case& c : { Case { "Group Code(s) Found", true }, Case { "group code(s) found", false },
             Case { "Data found", false }, Case { "Group Code(s) Found ", true } }) {
        SCOPED_TRACE(c.message);
        server.Answer("/main/search",
            Reply(("<response><message>" + std::string(c.message) + "</message></response>").c_str()));
        EXPECT_EQ(client.doesIDsExist(Ids({ 5 })), c.found);
    }

    server.Answer("/main/create", Reply("<response><groupcodes><code> G 77 </code></groupcodes></response>"));
    const std::optional<BrennixCommand> made = client.getUniqueGroupNumberForIDs(Ids({ 1, 2 }));
    ASSERT_TRUE(made.has_value());
    // The command keeps the reply as it was sent: the spaces in " G 77 " are not trimmed here.
    EXPECT_EQ(made->xmlReturnData(), "<response><groupcodes><code> G 77 </code></groupcodes></response>");
}

TEST_F(GroupCodeClient, ATimeOutLeavesOnlyTheError)
{
    // The answer is held back for 3 seconds against a time-out of 1 second. An elapsed time under
    // 2 seconds then shows that the client gave up and did not wait for the late reply.
    server.Answer("/", Reply("<warning>late</warning>", 200, 3000));
    client.setfRequestTimeOut(1.0f);
    const auto start = std::chrono::steady_clock::now();
    const BrennixCommand command = client.getNextCustomerCommand();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(2));
    ASSERT_TRUE(command.hasURLError());
    EXPECT_EQ(command.urlError.domain, NSURLErrorDomain);
    EXPECT_EQ(command.urlError.code, NSURLErrorTimedOut);
    EXPECT_TRUE(command.objectForKey(ZORADIV_XMLRETURNDATA_KEY).isNull());
    EXPECT_TRUE(command.objectForKey(ZORADIV_RETURNDATA_KEY).isNull());
}

// A reply far beyond what the service ever sends (a document of 4 MB) is
// no reply: the transfer stops at the clients' cap and nothing is kept.
TEST_F(GroupCodeClient, AReplyBeyondTheCapIsNoReply)
{
    HttpAnswer huge = Reply("");
    // The text alone is 4 * 1024 * 1024 = 4194304 bytes. The document is well-formed, so size is
    // the only reason left to reject it.
    huge.body = "<response><message>" + QByteArray(4 * 1024 * 1024, 'x') + "</message></response>";
    server.Answer("*", huge);
    const BrennixCommand command = client.getNextCustomerCommand();
    ASSERT_TRUE(command.hasURLError());
    EXPECT_EQ(command.urlError.code, NSURLErrorDataLengthExceedsMaximum);
    EXPECT_TRUE(command.objectForKey(ZORADIV_XMLRETURNDATA_KEY).isNull());
    EXPECT_TRUE(command.objectForKey(ZORADIV_RETURNDATA_KEY).isNull());
}

TEST_F(GroupCodeClient, EmailCheckShowsItsErrorOnlyWhenAskedTo)
{
    RecordingAlertPresenter alerts;
    server.Answer("/api/getemail", Reply("<data><email>a@b.com</email></data>", 200, 3000));
    client.setfRequestTimeOut(1.0f);

    // The fixture has reset the preference, so the time-out gives a null result and no panel.
    EXPECT_TRUE(client.checkForMatchingEmail("C1").isNull());
    EXPECT_TRUE(alerts.Panels().empty());

    getMyBarcodeAppPrefs()->showErrorsForNewCheckForEmailMethod = 1;
    EXPECT_TRUE(client.checkForMatchingEmail("C1").isNull());
    ASSERT_EQ(alerts.Panels().size(), 1u);
    EXPECT_FALSE(alerts.Panels()[0].message.empty());
    EXPECT_EQ(alerts.Panels()[0].button, "OK");

    // Replaces the delayed answer, so the same call now succeeds within the 1 second still set.
    server.Answer("/api/getemail", Reply("<data><email>a@b.com</email></data>"));
    // The address is wrapped once more, as a dictionary with a "value" entry under "email".
    EXPECT_EQ(client.checkForMatchingEmail("C1"), Dict({ { "email", Dict({ { "value", "a@b.com" } }) } }));
    // The count is still the one from the time-out: a successful check adds no panel even with the
    // preference on.
    EXPECT_EQ(alerts.Panels().size(), 1u);
}

TEST_F(GroupCodeClient, RedirectsAreFollowedAndNothingIsCached)
{
    // Put together by hand, because Reply() sets a content type and no Location.
    HttpAnswer moved;
    moved.status = 302;
    moved.headers = { { "Location", "/v3/about" } };
    server.Answer("/about", moved);
    server.Answer("/v3/about", Reply("<response><appname>groups</appname></response>"));
    EXPECT_TRUE(client.checkIfv3Version());
    EXPECT_TRUE(client.checkIfv3Version());
    // Two calls make four requests. The second asks "/about" again, so neither the redirect nor
    // the final reply was remembered.
    EXPECT_EQ(Targets(), (std::vector<QString> { "/about", "/v3/about", "/about", "/v3/about" }));
}

TEST_F(GroupCodeClient, AsynchronousSendingStartsTheRequestAndCollectsNothing)
{
    EnsureQtApplication();
    // The command now returns without waiting, so it has no reply entries and no error. The
    // fixture's reset turns the mode off again afterwards.
    gDoAsyncConnection = 1;
    const BrennixCommand command = client.getNextCustomerCommand();
    EXPECT_FALSE(command.hasURLError());
    EXPECT_TRUE(command.objectForKey(ZORADIV_XMLRETURNDATA_KEY).isNull());
    EXPECT_TRUE(command.objectForKey(ZORADIV_RETURNDATA_KEY).isNull());
    // The request may still be on its way when the call returns. Without this wait, back() could
    // be called on an empty list.
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_EQ(Targets().back(), "/?fuseaction=vorl.getsitting&stationid=1");
}

TEST(GroupCodeRecordList, RecordsCloseAtWarningsAndAtTheStartKey)
{
    brennixXmlParser client;
    // The record is listed once when the warning closes and once more when the root element
    // closes, which gives the key count of 2. The name of the root element is stored as
    // "responseHeader".
    ASSERT_TRUE(client.parseXMLData("<response><warning>w</warning></response>"));
    const PlistValue record = Dict({ { "responseHeader", "response" }, { "warning", "w" } });
    EXPECT_EQ(client.getfKeyCount(), 2);
    EXPECT_EQ(client.getCurrentKeyInfoDictionary(), record);
    PlistValue twice = PlistValue::Array();
    twice.append(record);
    twice.append(record);
    EXPECT_EQ(client.getCurrentArrayOfKeys(), twice) << Shown(client.getCurrentArrayOfKeys());
}

TEST(GroupCodeRecordList, FieldsLineBreaksAndNestingAreReadSafely)
{
    const std::string secretPath = TestRoot() + "/secret.txt";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the parser could reach for it. If the entity were read, "TOPSECRET" would appear in the name
    // field.
    std::ofstream(secretPath) << "TOPSECRET";
    struct Case {
        std::string xml;
        PlistValue record;
        int count;
    };
    // The count follows the closings: an error and the root give 2, the root alone gives 1. In the
    // entity row the field is still recorded, but with an empty text.
    const std::vector<Case> cases = {
        // A field after the record was listed shows in the listed record too.
        { "<reply>\n\t<error>e</error>\n\t<name>Ann</name>\n</reply>",
            Dict({ { "responseHeader", "reply" }, { "error", "e" }, { "name", "Ann" } }), 2 },
        // An element around others has no text of its own.
        { "<response><a><b>1</b></a></response>", Dict({ { "responseHeader", "response" }, { "b", "1" } }), 1 },
        // External entities are never read.
        { "<!DOCTYPE response [<!ENTITY s SYSTEM \"file://" + secretPath + "\">]><response><name>&s;</name></response>",
            Dict({ { "responseHeader", "response" }, { "name", "" } }), 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // A new client for every row, so that no record or count can carry over from the row
        // before.
        brennixXmlParser client;
        client.parseXMLData(QByteArray::fromStdString(c.xml));
        EXPECT_EQ(client.getCurrentKeyInfoDictionary(), c.record) << Shown(client.getCurrentKeyInfoDictionary());
        EXPECT_EQ(client.getfKeyCount(), c.count);
        // Every listed record must equal the final one. In the first row the record is listed when
        // the error closes, before the name is read, and must still show "Ann".
        for (std::size_t i = 0; i < client.getCurrentArrayOfKeys().count(); ++i)
            EXPECT_EQ(client.getCurrentArrayOfKeys().at(i), c.record);
    }
}
