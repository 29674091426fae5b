// The request engine against the local test server: the reply dictionary,
// the call back to the sender, the local upload notifications and their
// evaluation, the upload time-out guard, and the only-send and interpreting
// modes.

#include "net/VorlUrlHandler.h"

#include "support/CompanionPeer.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "system/NotificationCenter.h"
#include "system/UserDefaults.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace vorltest;

namespace {

// Expected on requests sent through doRunCustomAppsWithInfoNew; the only-send mode must not carry
// it.
const char* const kUserAgent = "Nzwp-UweqIfihzgok/simbxdd3.7.6/MCCMFfepgvYQWOV";

// The unnamed namespace keeps this helper local, so another test source linked into the same
// program can define one of the same name.
PlistValue dict(std::initializer_list<std::pair<const char*, PlistValue>> entries)
{
    PlistValue d = PlistValue::Dictionary();
    for (const auto& [key, value] : entries)
        d.insert(QString::fromUtf8(key), value);
    return d;
}

// Hears the four upload notifications, in order, with their thread.
class RecordingObserver {
public:
    struct Heard {
        QString name, object;
        PlistValue userInfo;
        std::size_t panelsShown { 0 }; // alert panels shown before it
    };

    // The callbacks keep a pointer to this object and a reference to the alerts, so the alerts
    // must outlive the observer. The fixture ensures this by declaring them first.
    explicit RecordingObserver(const RecordingAlertPresenter& alerts)
    {
        for (const QString* name : { &kUploadStartNotification, &kUploadDoneNotification,
                 &kUploadSuccessNotification, &kUploadFailNotification })
            fTokens.push_back(NSNotificationCenter::defaultCenter().addObserver(*name,
                [this, &alerts](const QString& heard, const QString& object, const PlistValue& userInfo) {
                    // Posts can come from a worker or a plain thread while the test thread reads,
                    // hence the lock around the shared list.
                    std::lock_guard lock(fMutex);
                    fHeard.push_back({ heard, object, userInfo, alerts.Panels().size() });
                }));
    }
    // Without removal the center would go on calling into a destroyed observer, since every test
    // has its own.
    ~RecordingObserver()
    {
        for (int token : fTokens)
            NSNotificationCenter::defaultCenter().removeObserver(token);
    }

    // Answers a copy made under the lock, so a test can go through it at leisure while further
    // notifications arrive.
    std::vector<Heard> All() const
    {
        std::lock_guard lock(fMutex);
        return fHeard;
    }
    // The names heard whose object is `object` (all names with a null object).
    std::vector<QString> Names(const QString& object = QString()) const
    {
        std::vector<QString> names;
        for (const Heard& heard : All())
            if (object.isNull() || heard.object == object)
                names.push_back(heard.name);
        return names;
    }

private:
    mutable std::mutex fMutex;
    std::vector<Heard> fHeard;
    std::vector<int> fTokens;
};

// Plays the caller that waits for a reply. It has no lock, so its calls may be read only on the
// engine's thread or once that thread has ended.
class RecordingSender : public VorlUrlRequestSender {
public:
    struct Call {
        VorlUrlHandler* engine;
        PlistValue reply;
        QThread* thread;
    };
    std::vector<Call> calls;

    void didEndNSURLConnection(VorlUrlHandler& engine, VorlUrlRequest& reply) override
    {
        // The reply is copied before the next line changes it, so the recorded copy shows exactly
        // what the engine handed over, without the added key.
        calls.push_back({ &engine, reply.description, QThread::currentThread() });
        // The reply comes by reference. Changing it here lets a test see whether the engine keeps
        // the sender's changes in its own response dictionary.
        reply.description.insert("addedBySender", PlistValue("yes"));
    }
};

// Members are destroyed in reverse order, so the engine goes first, while the sender, observer,
// alerts and server it may still reach are alive.
class UrlRequestEngineTest : public ::testing::Test {
protected:
    UrlRequestEngineTest() { EnsureQtApplication(); }
    // The time-outs belong to the class and not to one engine, so shortened values would otherwise
    // carry over into the next test.
    ~UrlRequestEngineTest() override { VorlUrlHandler::setTimeOutsForTesting(0, 0); }

    LocalHttpServer server;
    RecordingAlertPresenter alerts;
    RecordingObserver observer { alerts };
    RecordingSender sender;
    VorlUrlHandler engine;

    // A given baseUrl replaces the server's address and makes the path irrelevant. The id key
    // becomes the query id=7, and the request only points at the fixture's sender.
    VorlUrlRequest Request(const QString& path, const char* baseUrl = nullptr)
    {
        VorlUrlRequest request;
        request.description = dict({ { "baseUrl", PlistValue(baseUrl ? QString::fromUtf8(baseUrl) : server.BaseURL() + path) },
            { "keys", dict({ { "id", PlistValue("7") } }) } });
        request.sender = &sender;
        return request;
    }

    // Sends in the engine's mode and, for an asynchronous send, runs the
    // event loop until the sender has been called.
    void Send(const VorlUrlRequest& request)
    {
        // The call list may already hold earlier replies, so the wait below looks for growth and
        // not for a fixed number.
        const std::size_t before = sender.calls.size();
        engine.doRunCustomAppsWithInfoNew(request);
        if (engine.fDoAsync()) {
            // The limit of ten seconds turns a missing call back into a failure instead of a hang.
            // ASSERT leaves only this helper, so callers check the number of calls again.
            ASSERT_TRUE(PumpUntil([&] { return sender.calls.size() > before; }, 10000));
        }
    }

    static int ClosedPort()
    {
        // The server picks a port and gives it up when it is destroyed on return, which leaves a
        // port number on which a connection is refused.
        LocalHttpServer gone;
        return gone.Port();
    }
};

// The same table runs through both send modes, which must hand the sender equal replies.
TEST_F(UrlRequestEngineTest, FinishMarksTextRepliesThatAreNoAnswer)
{
    struct Row {
        const char* contentType;
        QByteArray body;
        bool marked;
    };
    // Only text/html is judged by its body: without "<response" somewhere in it, in upper or lower
    // case, the reply is marked. XML and plain text pass with any content. The last body is not
    // valid UTF-8 and must still come back byte for byte.
    const Row rows[] = {
        { "text/html", "", true },
        { "text/html", "<html>oops</html>", true },
        { "text/html", "<RESPONSE><status>OK</status></RESPONSE>", false },
        { "text/html", "x <response>", false },
        { "text/xml; charset=utf-8", "<html>any</html>", false },
        { "text/plain", QByteArray("\xFF\xFE\x41", 3), false },
    };
    for (const bool async : { true, false }) {
        engine.setFDoAsync(async);
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            const Row& row = rows[i];
            SCOPED_TRACE(std::string(async ? "async " : "sync ") + row.contentType + " " + row.body.toStdString());
            const std::string path = "/r" + std::to_string(i);
            server.Answer(path, { 200, { { "Content-Type", row.contentType } }, row.body, 0, false });
            sender.calls.clear();

            Send(Request(QString::fromStdString(path)));

            ASSERT_EQ(sender.calls.size(), 1u);
            EXPECT_EQ(sender.calls[0].engine, &engine);
            // An asynchronous reply is also delivered here, because this thread runs the event
            // loop that Send() pumps.
            EXPECT_EQ(sender.calls[0].thread, QThread::currentThread());
            const PlistValue& reply = sender.calls[0].reply;
            EXPECT_EQ(reply.value("httpStatusCode").toInteger(), 200);
            EXPECT_EQ(reply.value("httpAllHeaderFields").value("Content-Type").toString(), row.contentType);
            EXPECT_EQ(reply.value("httpReturnData").toData(), row.body);
            EXPECT_EQ(reply.value("baseUrl").toString(), server.BaseURL() + QString::fromStdString(path));
            if (row.marked) {
                EXPECT_EQ(reply.value("httpOurCustomStatus").toString(), "FAIL");
                // For the empty body the expected message is an empty string, so this check shows
                // that the entry is really there.
                EXPECT_TRUE(reply.value("httpOurCustomMessage").isString());
                EXPECT_EQ(reply.value("httpOurCustomMessage").toString(), QString::fromUtf8(row.body));
            } else {
                EXPECT_FALSE(reply.contains("httpOurCustomStatus"));
                EXPECT_FALSE(reply.contains("httpOurCustomMessage"));
            }
            // The engine's reply is the one the sender was handed, with its addition.
            EXPECT_EQ(engine.fResponseDictionary().value("addedBySender").toString(), "yes");
        }
    }
    // A request that got a reply posts no notification by itself, not even when it is marked FAIL.
    // Evaluating it is left to the sender.
    EXPECT_TRUE(observer.All().empty());
    EXPECT_TRUE(alerts.Panels().empty());
    const std::vector<HttpRecord> sent = server.Requests();
    // Six rows in two modes make twelve requests. More would mean that something was sent twice.
    ASSERT_EQ(sent.size(), 2 * std::size(rows));
    for (const HttpRecord& record : sent) {
        EXPECT_EQ(record.Header("User-Agent"), kUserAgent);
        EXPECT_EQ(record.query, "id=7");
    }
}

// A service answers with short documents: a reply above a megabyte fails
// the request and nothing of it is kept, and of a long web page only its
// start becomes the message shown.
TEST_F(UrlRequestEngineTest, LargeRepliesAreCapped)
{
    // Three megabytes are well over the limit, and the XML type keeps the web page marking out of
    // this case.
    server.Answer("/huge", { 200, { { "Content-Type", "text/xml" } }, QByteArray(3 * 1024 * 1024, 'x'), 0, false });
    server.Answer("/page", { 200, { { "Content-Type", "text/html" } }, QByteArray(100 * 1000, 'p'), 0, false });
    for (const bool async : { true, false }) {
        SCOPED_TRACE(async ? "async" : "sync");
        engine.setFDoAsync(async);
        sender.calls.clear();
        Send(Request("/huge"));
        ASSERT_EQ(sender.calls.size(), 1u);
        // A copy and not a reference, because the recorded calls are cleared before the second
        // request.
        PlistValue reply = sender.calls[0].reply;
        EXPECT_EQ(NSErrorFromPlist(reply.value("httpError")).code, NSURLErrorDataLengthExceedsMaximum);
        EXPECT_LE(reply.value("httpReturnData").toData().size(), 1024 * 1024);

        sender.calls.clear();
        Send(Request("/page"));
        ASSERT_EQ(sender.calls.size(), 1u);
        reply = sender.calls[0].reply;
        EXPECT_EQ(reply.value("httpOurCustomStatus").toString(), "FAIL");
        const QString message = reply.value("httpOurCustomMessage").toString();
        EXPECT_TRUE(message.startsWith(QString(100, QLatin1Char('p'))));
        // Of 100,000 characters at most 2001 may reach the message, so an alert or log never has
        // to hold the whole page.
        EXPECT_LE(message.size(), 2001);
    }
}

// When no connection is made, the engine itself posts that the upload is done, evaluates its own
// post, shows an alert and then posts the failure.
TEST_F(UrlRequestEngineTest, RefusedConnectionIsReportedAndEvaluated)
{
    const QString base = "http://127.0.0.1:" + QString::number(ClosedPort()) + "/up";
    for (const bool async : { true, false }) {
        SCOPED_TRACE(async ? "async" : "sync");
        engine.setFDoAsync(async);
        sender.calls.clear();
        // Notifications and panels pile up over both passes of the loop, so each pass compares
        // against the counts at its start.
        const std::size_t heardBefore = observer.All().size();
        const std::size_t panelsBefore = alerts.Panels().size();

        Send(Request(QString(), qPrintable(base)));

        ASSERT_EQ(sender.calls.size(), 1u);
        const PlistValue& reply = sender.calls[0].reply;
        const NSError error = NSErrorFromPlist(reply.value("httpError"));
        EXPECT_EQ(error.domain, NSURLErrorDomain);
        EXPECT_EQ(error.code, NSURLErrorCannotConnectToHost);
        // There is no HTTP status without a reply, so the connection error's code takes its place.
        EXPECT_EQ(reply.value("httpStatusCode").toInteger(), -1004);
        // Nothing was received: the asynchronous send holds its empty data,
        // the synchronous one none.
        EXPECT_EQ(reply.contains("httpReturnData"), async);
        EXPECT_TRUE(reply.value("httpReturnData").toData().isEmpty());

        const std::vector<RecordingObserver::Heard> heard = observer.All();
        ASSERT_EQ(heard.size(), heardBefore + 2);
        EXPECT_EQ(heard[heardBefore].name, kUploadDoneNotification);
        EXPECT_EQ(heard[heardBefore].object, engine.engineIdentifier());
        EXPECT_EQ(heard[heardBefore + 1].name, kUploadFailNotification);
        EXPECT_EQ(heard[heardBefore + 1].object, engine.engineIdentifier());
        // The observer noted the number of panels at the moment it heard the failure. One more
        // than before proves that the alert had already been shown.
        EXPECT_EQ(heard[heardBefore + 1].panelsShown, panelsBefore + 1) << "the alert comes first";

        const std::vector<RecordingAlertPresenter::PanelCall> panels = alerts.Panels();
        ASSERT_EQ(panels.size(), panelsBefore + 1);
        EXPECT_EQ(panels.back().message, (base + " Failed: the server refused the connection [-1004]").toStdString());
        EXPECT_EQ(panels.back().button, "OK");
        // The panel is raised on the thread that ran the request, which here is the test's own.
        EXPECT_EQ(panels.back().thread, std::this_thread::get_id());
    }
}

// Nobody supplies credentials, so the engine must not wait for any: the 401 has to arrive long
// before the normal time-out of 60 seconds.
TEST_F(UrlRequestEngineTest, AuthenticationRequestEndsAtOnceWithItsStatus)
{
    server.Answer("/auth", { 401, { { "WWW-Authenticate", "Basic realm=\"x\"" }, { "Content-Type", "text/xml" } },
                               "<response/>", 0, false });
    QElapsedTimer clock;
    clock.start();
    Send(Request("/auth"));
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_EQ(sender.calls.size(), 1u);
    EXPECT_EQ(sender.calls[0].reply.value("httpStatusCode").toInteger(), 401);
    // A 401 is a complete reply and not a failed connection, so it carries a status but no error.
    EXPECT_FALSE(sender.calls[0].reply.contains("httpError"));

    // Evaluated like any status other than 200.
    NSNotificationCenter::defaultCenter().postNotification(kUploadDoneNotification, engine.engineIdentifier(),
        sender.calls[0].reply);
    // The post above was made by the test, in the sender's place. A single panel shows that the
    // engine raised none when the reply arrived.
    ASSERT_EQ(alerts.Panels().size(), 1u);
    EXPECT_EQ(alerts.Panels()[0].message, (server.BaseURL() + "/auth Failed with statusCode [401]").toStdString());
    EXPECT_EQ(observer.Names(), (std::vector<QString> { kUploadDoneNotification, kUploadFailNotification }));
}

TEST_F(UrlRequestEngineTest, SilentServerIsEndedByTheUploadTimeOut)
{
    // The request's time-out and the upload time-out are one second each, so the guard is due
    // after two.
    VorlUrlHandler::setTimeOutsForTesting(1.0, 1.0);
    server.Answer("/silent", { 200, {}, "", 0, true });

    // Asynchronous: the guard ends the request after the two time-outs, with
    // the engine's own error and no call back.
    QElapsedTimer clock;
    clock.start();
    // Called directly, since Send() would wait for a call back that the guard never makes.
    engine.doRunCustomAppsWithInfoNew(Request("/silent"));
    EXPECT_TRUE(engine.fUploadTimeOutTimer());
    ASSERT_TRUE(PumpUntil([&] { return !observer.All().empty(); }, 8000));
    const qint64 elapsed = clock.elapsed();
    // The lower bound lies just under the two seconds to allow for timer tolerance, and well above
    // the one second after which the request's own time-out could end it.
    EXPECT_GE(elapsed, 1900);
    EXPECT_LT(elapsed, 4500);

    const std::vector<RecordingObserver::Heard> heard = observer.All();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].name, kUploadDoneNotification);
    EXPECT_EQ(heard[1].name, kUploadFailNotification);
    const NSError error = NSErrorFromPlist(heard[0].userInfo.value("httpError"));
    EXPECT_EQ(error.domain, "VorlDomain");
    EXPECT_EQ(error.code, 1000);
    EXPECT_EQ(error.localizedDescription(), "Connection Timed Out at: " + server.BaseURL() + "/silent");
    EXPECT_FALSE(engine.fUploadTimeOutTimer());
    // The condition is never true, so this runs the event loop for the full 1.5 seconds and gives
    // a late call back or a second evaluation time to show up.
    PumpUntil([] { return false; }, 1500);
    EXPECT_TRUE(sender.calls.empty());
    EXPECT_EQ(observer.All().size(), 2u);
    // The operator is told in words.
    ASSERT_EQ(alerts.Panels().size(), 1u);
    // The error itself has code 1000, but the alert names -1001, the usual URL loading code for a
    // time-out.
    EXPECT_EQ(alerts.Panels()[0].message, (server.BaseURL() + "/silent Failed: the connection timed out [-1001]").toStdString());

    // A reply that lost its address is named as such.
    engine.doRunCustomAppsWithInfoNew(Request("/silent"));
    // The guard reads the response dictionary when it fires, not when it is started, so removing
    // the address while the request is running changes the error text.
    PlistValue withoutAddress = engine.fResponseDictionary();
    withoutAddress.remove("baseUrl");
    engine.setFResponseDictionary(withoutAddress);
    // The first request left two notifications, so the second one's pair makes four, and index 2
    // is its done post.
    ASSERT_TRUE(PumpUntil([&] { return observer.All().size() >= 4; }, 8000));
    EXPECT_EQ(NSErrorFromPlist(observer.All()[2].userInfo.value("httpError")).localizedDescription(),
        "no valid baseUrl for some reason");
    EXPECT_TRUE(sender.calls.empty());

    // Synchronous: the request's own time-out ends the send, and the guard,
    // stopped after it, never fires.
    engine.setFDoAsync(false);
    clock.restart();
    engine.doRunCustomAppsWithInfoNew(Request("/silent"));
    // Below 1.9 seconds the send can only have been ended by the request's own one-second
    // time-out, not by the guard.
    EXPECT_LT(clock.elapsed(), 1900);
    EXPECT_FALSE(engine.fUploadTimeOutTimer());
    // Unlike the guard, a synchronous time-out is an ordinary end of the request and does reach
    // the sender.
    ASSERT_EQ(sender.calls.size(), 1u);
    EXPECT_EQ(NSErrorFromPlist(sender.calls[0].reply.value("httpError")).code, NSURLErrorTimedOut);
    // Waits longer than the two seconds of the guard, so one that was left running would fire
    // within this time.
    PumpUntil([] { return false; }, 2500);
    const std::vector<RecordingObserver::Heard> after = observer.All();
    ASSERT_EQ(after.size(), 6u);
    // Index 4 is the done post of the third request. Its domain shows that the error came from the
    // connection and not from the guard.
    EXPECT_EQ(NSErrorFromPlist(after[4].userInfo.value("httpError")).domain, NSURLErrorDomain);
}

// The done notifications are posted by hand, so the evaluation is tested without any request. It
// has to turn each one into a single success or failure.
TEST_F(UrlRequestEngineTest, UploadDoneEvaluation)
{
    VorlUrlHandler other;
    const QString failing = server.BaseURL() + "/x";
    struct Row {
        const char* what;
        PlistValue reply;
        int object; // 0 this engine, 1 none, 2 the other engine
        const char* outcome; // heard with this engine as object; nullptr: nothing
        std::string panel; // the alert panel's message, or empty
    };
    // A custom status decides by itself and shows no panel: a warning succeeds only when its
    // message says that no e-mail addresses were sent, while error and FAIL fail. Without one, a
    // status other than 200 fails with a panel. Codes -1202 and -1200 are explained in words, 404
    // is given as a number, and without a baseUrl the text starts at the space.
    const Row rows[] = {
        { "warning without e-mail", dict({ { "httpOurCustomStatus", PlistValue("Warning") },
                                             { "httpOurCustomMessage", PlistValue("no email addresses sent") } }),
            0, "UploadSuccessNotification", "" },
        { "other warning", dict({ { "httpOurCustomStatus", PlistValue("warning") },
                                    { "httpOurCustomMessage", PlistValue("2 addresses sent") } }),
            0, "UploadFailNotification", "" },
        { "error", dict({ { "httpOurCustomStatus", PlistValue("error") } }), 0, "UploadFailNotification", "" },
        { "FAIL", dict({ { "httpOurCustomStatus", PlistValue("FAIL") } }), 0, "UploadFailNotification", "" },
        { "OK", dict({ { "httpOurCustomStatus", PlistValue("OK") }, { "httpStatusCode", PlistValue::Integer(200) } }),
            0, "UploadSuccessNotification", "" },
        { "404", dict({ { "baseUrl", PlistValue(failing) }, { "httpStatusCode", PlistValue::Integer(404) } }), 0,
            "UploadFailNotification", (failing + " Failed with statusCode [404]").toStdString() },
        { "404 without address", dict({ { "httpStatusCode", PlistValue::Integer(404) } }), 0,
            "UploadFailNotification", " Failed with statusCode [404]" },
        { "untrusted certificate", dict({ { "baseUrl", PlistValue(failing) }, { "httpStatusCode", PlistValue::Integer(-1202) } }),
            0, "UploadFailNotification", (failing + " Failed: the server's certificate is not trusted [-1202]").toStdString() },
        { "no secure connection", dict({ { "httpStatusCode", PlistValue::Integer(-1200) } }), 0, "UploadFailNotification",
            " Failed: no secure connection could be made [-1200]" },
        { "custom error", dict({ { "httpOurCustomError", PlistValue("x") } }), 0, "UploadFailNotification", "" },
        { "no object", dict({ { "httpOurCustomStatus", PlistValue("FAIL") } }), 1, "UploadFailNotification", "" },
        { "another engine's", dict({ { "httpOurCustomStatus", PlistValue("FAIL") } }), 2, nullptr, "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::size_t heardBefore = observer.All().size();
        const std::size_t panelsBefore = alerts.Panels().size();
        const QString object = row.object == 0 ? engine.engineIdentifier()
            : row.object == 2                  ? other.engineIdentifier()
                                               : QString("");
        // Delivery happens inside this call, so the outcome can be read straight after it without
        // running the event loop.
        NSNotificationCenter::defaultCenter().postNotification(kUploadDoneNotification, object, row.reply);

        std::vector<RecordingObserver::Heard> mine;
        const std::vector<RecordingObserver::Heard> heard = observer.All();
        // Leaves out the done post itself and whatever the second engine answers in its own name,
        // which happens when the post is addressed to it or to nobody in particular.
        for (std::size_t i = heardBefore; i < heard.size(); ++i)
            if (heard[i].object == engine.engineIdentifier() && heard[i].name != kUploadDoneNotification)
                mine.push_back(heard[i]);
        if (row.outcome) {
            ASSERT_EQ(mine.size(), 1u);
            EXPECT_EQ(mine[0].name, row.outcome);
            // The outcome passes on the whole reply, so listeners need not keep the done
            // notification.
            EXPECT_EQ(mine[0].userInfo, row.reply);
        } else {
            EXPECT_TRUE(mine.empty());
        }
        const std::vector<RecordingAlertPresenter::PanelCall> panels = alerts.Panels();
        if (row.panel.empty()) {
            EXPECT_EQ(panels.size(), panelsBefore);
        } else {
            ASSERT_EQ(panels.size(), panelsBefore + 1);
            EXPECT_EQ(panels.back().message, row.panel);
            EXPECT_EQ(panels.back().button, "OK");
        }
    }

    // A released engine hears nothing any more: a post without an object is
    // evaluated by the two engines that live.
    auto gone = std::make_unique<VorlUrlHandler>();
    gone.reset();
    const std::size_t before = observer.All().size();
    NSNotificationCenter::defaultCenter().postNotification(kUploadDoneNotification, "", PlistValue::Dictionary());
    // The three are the done post itself and one outcome from each living engine. A fourth would
    // come from the released one.
    EXPECT_EQ(observer.All().size(), before + 3);
}

// The evaluation runs within the post, on the posting thread. The address in the reply is only
// text for the alert, and nothing connects to it.
TEST_F(UrlRequestEngineTest, UploadDoneFromAnotherThreadIsEvaluatedThere)
{
    const PlistValue reply = dict({ { "baseUrl", PlistValue("http://127.0.0.1:1/x") },
        { "httpStatusCode", PlistValue::Integer(500) } });
    std::thread poster([&] {
        NSNotificationCenter::defaultCenter().postNotification(kUploadDoneNotification, engine.engineIdentifier(), reply);
    });
    // After the join every step has finished, so the results can be checked without pumping an
    // event loop.
    poster.join();
    ASSERT_EQ(alerts.Panels().size(), 1u);
    EXPECT_EQ(alerts.Panels()[0].message, "http://127.0.0.1:1/x Failed with statusCode [500]");
    EXPECT_EQ(observer.Names(engine.engineIdentifier()),
        (std::vector<QString> { kUploadDoneNotification, kUploadFailNotification }));
}

TEST_F(UrlRequestEngineTest, EngineOnAWorkerThreadKeepsItsStepsThere)
{
    VorlUrlHandler::setTimeOutsForTesting(1.0, 1.0);
    server.Answer("/w", { 200, { { "Content-Type", "text/xml" } }, "<response/>", 0, false });
    server.Answer("/silent", { 200, {}, "", 0, true });

    // The engine lives on a worker thread with its own event loop: its
    // steps, its guard and its call back all stay there.
    RecordingSender workerSender;
    // The worker fills these variables and the test reads them only after the worker has finished,
    // so they need no lock.
    std::vector<QString> doneObjects;
    QThread* sendingThread = nullptr;
    QThread* worker = QThread::create([&] {
        sendingThread = QThread::currentThread();
        // Created inside the lambda, so that the engine belongs to the worker thread and its timer
        // and connection use that thread's event loop.
        VorlUrlHandler onWorker;
        VorlUrlRequest finished = Request("/w");
        finished.sender = &workerSender;
        onWorker.doRunCustomAppsWithInfoNew(finished);
        // Runs the worker's own event loop. Without it neither the reply nor the guard's timer
        // would be handled on this thread.
        PumpUntil([&] { return !workerSender.calls.empty(); }, 10000);
        VorlUrlRequest silent = Request("/silent");
        silent.sender = &workerSender;
        onWorker.doRunCustomAppsWithInfoNew(silent);
        EXPECT_TRUE(onWorker.fUploadTimeOutTimer());
        PumpUntil([&] { return observer.Names(onWorker.engineIdentifier()).size() >= 2; }, 10000);
        // Taken while the engine still exists, because its identifier is needed to pick out its
        // notifications.
        doneObjects = observer.Names(onWorker.engineIdentifier());
    });
    worker->start();
    // Keeps this thread's event loop running during the wait. Twenty seconds cover the worker's
    // two waits of at most ten seconds each.
    ASSERT_TRUE(PumpUntil([&] { return worker->isFinished(); }, 20000));
    delete worker;

    ASSERT_EQ(workerSender.calls.size(), 1u) << "the time-out calls nobody back";
    EXPECT_EQ(workerSender.calls[0].thread, sendingThread);
    EXPECT_EQ(workerSender.calls[0].reply.value("httpStatusCode").toInteger(), 200);
    EXPECT_EQ(doneObjects, (std::vector<QString> { kUploadDoneNotification, kUploadFailNotification }));
    const std::vector<RecordingObserver::Heard> heard = observer.All();
    ASSERT_FALSE(heard.empty());
    // The finished request posted nothing, so the first notification heard belongs to the silent
    // one and carries the guard's error.
    EXPECT_EQ(NSErrorFromPlist(heard[0].userInfo.value("httpError")).domain, "VorlDomain");
}

// This mode answers through the request it was given: the caller reads the result from the
// description afterwards, and nobody is notified.
TEST_F(UrlRequestEngineTest, OnlySendPutsTheResultIntoTheRequest)
{
    const QByteArray ok = "<response><status>OK</status></response>";
    server.Answer("/ok", { 200, { { "Content-Type", "text/xml" } }, ok, 0, false });
    server.Answer("/page", { 200, { { "Content-Type", "text/html" } }, "<html><body>no</body></html>", 0, false });
    engine.setFDoAsync(false);

    VorlUrlRequest request = Request("/ok");
    engine.doRunFuseActionOnly(request);
    // The elements inside the response become entries, and the raw bytes are kept beside them as
    // returnData. The comparison is exact, so any further entry would fail it.
    EXPECT_EQ(request.description.value("responseDictionary"),
        dict({ { "status", PlistValue("OK") }, { "returnData", PlistValue(ok) } }));
    EXPECT_FALSE(request.description.contains("httpOurCustomStatus"));

    VorlUrlRequest page = Request("/page");
    engine.doRunFuseActionOnly(page);
    // A web page is marked as in the normal mode, but the marks go into the request's description
    // and no responseDictionary is added.
    EXPECT_EQ(page.description.value("httpOurCustomStatus").toString(), "FAIL");
    EXPECT_FALSE(page.description.value("httpOurCustomMessage").toString().isEmpty());
    EXPECT_FALSE(page.description.contains("responseDictionary"));

    VorlUrlRequest refused = Request(QString(), qPrintable("http://127.0.0.1:" + QString::number(ClosedPort()) + "/"));
    engine.doRunFuseActionOnly(refused);
    // The connection error is stored under "NSError" here, not under "httpError" as in the normal
    // mode's reply.
    EXPECT_EQ(NSErrorFromPlist(refused.description.value("NSError")).code, NSURLErrorCannotConnectToHost);

    EXPECT_TRUE(observer.All().empty());
    EXPECT_TRUE(sender.calls.empty());
    EXPECT_TRUE(alerts.Panels().empty());
    const std::vector<HttpRecord> sent = server.Requests();
    // Three sends but two records, since the refused one never reached this server.
    ASSERT_EQ(sent.size(), 2u);
    for (const HttpRecord& record : sent)
        EXPECT_NE(record.Header("User-Agent"), kUserAgent);
}

// This mode reads status and message out of the reply, posts the done notification itself and lets
// the usual evaluation follow.
TEST_F(UrlRequestEngineTest, InterpretingSendReadsStatusAndMessage)
{
    server.Answer("/pair", { 200, { { "Content-Type", "text/xml" } },
                               "<response><status>Warning</status><message>x</message></response>", 0, false });
    server.Answer("/half", { 200, { { "Content-Type", "text/xml" } }, "<response><status>OK</status></response>", 0,
                               false });
    struct Row {
        const char* path;
        const char* status;
        const char* message;
    };
    // Both values are needed. The second reply says OK but has no message, so its status is
    // replaced by FAIL and a fixed text takes the message's place.
    const Row rows[] = {
        { "/pair", "Warning", "x" },
        { "/half", "FAIL", "Not enough data returned for message/status response pair...A" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const std::size_t before = observer.All().size();
        VorlUrlRequest request = Request(row.path);
        // The URL request is complete before the call begins, so it does not matter that the call
        // then empties the description it was built from.
        engine.sendAndProcessUrlRequest(VorlUrlHandler::buildURLRequestString(request.description), request);

        EXPECT_EQ(request.description, PlistValue::Dictionary()) << "the request description is emptied";
        const std::vector<RecordingObserver::Heard> heard = observer.All();
        ASSERT_EQ(heard.size(), before + 2);
        EXPECT_EQ(heard[before].name, kUploadDoneNotification);
        const PlistValue& reply = heard[before].userInfo;
        EXPECT_EQ(reply.value("httpOurCustomStatus").toString(), row.status);
        EXPECT_EQ(reply.value("httpOurCustomMessage").toString(), row.message);
        EXPECT_EQ(reply.value("httpStatusCode").toInteger(), 200);
        EXPECT_EQ(reply.value("httpResponse").value("statusCode").toInteger(), 200);
        EXPECT_TRUE(reply.value("httpReturnData").isData());
        EXPECT_EQ(heard[before + 1].name, kUploadFailNotification) << "a warning or FAIL is a failure";
    }
    // The request names a sender, yet in this mode the result travels by notification only.
    EXPECT_TRUE(sender.calls.empty());
}

TEST_F(UrlRequestEngineTest, RequestsThatAreNotBuiltSendNothing)
{
    VorlUrlRequest noAddress;
    noAddress.description = dict({ { "keys", PlistValue::Dictionary() } });
    noAddress.sender = &sender;
    // A POST without doNotUploadImage needs a file path, and this one has none, so the builder
    // refuses it.
    VorlUrlRequest postWithoutFile = Request("/p");
    postWithoutFile.description.insert("doPostFormMethod", PlistValue::Boolean(true));
    for (const bool async : { true, false }) {
        engine.setFDoAsync(async);
        for (VorlUrlRequest* request : { &noAddress, &postWithoutFile }) {
            engine.doRunCustomAppsWithInfoNew(*request);
            // A refused request must leave neither a connection nor a running guard. Otherwise a
            // time-out would be reported later for something that was never sent.
            EXPECT_EQ(engine.fNSURLConn(), nullptr);
            EXPECT_FALSE(engine.fUploadTimeOutTimer());
            engine.doRunFuseActionOnly(*request);
        }
        // The caller learns from the return value that nothing was started, so it need not wait
        // for a reply.
        EXPECT_FALSE(engine.sendAndProcessUrlRequestAsync(std::nullopt, noAddress));
    }
    // Gives anything queued by mistake 300 milliseconds to run before the checks that nothing
    // happened.
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(observer.All().empty());
    EXPECT_TRUE(sender.calls.empty());
    EXPECT_FALSE(std::filesystem::exists("/response.xml"));
}

TEST_F(UrlRequestEngineTest, ClassConstantsAndFields)
{
    EXPECT_EQ(VorlUrlHandler::getUploadTimeOut(), 60.0);
    EXPECT_EQ(VorlUrlHandler::getURLRequestTimeout(), 60.0);
    EXPECT_EQ(VorlUrlHandler::getMxqFuseAction(), "NoFuseActionAllowed");
    // This has to come before the address is stored below, since it shows the answer for a setting
    // that is absent.
    EXPECT_TRUE(VorlUrlHandler::getPrefMxqURL().isNull()) << "no address in code";
    UserDefaults::standardUserDefaults().setObject(PlistValue("https://lookup.example"), "VorlMxqServiceURL");
    EXPECT_EQ(VorlUrlHandler::getPrefMxqURL(), "https://lookup.example");
    EXPECT_TRUE(engine.fDoAsync());
    EXPECT_TRUE(engine.fDoVerbose());
    EXPECT_FALSE(engine.fStarted());
    EXPECT_EQ(engine.fNSURLConn(), nullptr);
    EXPECT_TRUE(engine.fResponseDictionary().isNull());
    // Notifications are told apart by this identifier, so two engines sharing one would evaluate
    // each other's uploads.
    EXPECT_NE(VorlUrlHandler().engineIdentifier(), engine.engineIdentifier());

    const NSError error = NSError::errorWithDomain("D", 7, dict({ { "NSLocalizedDescription", PlistValue("m") } }));
    // Errors travel inside reply dictionaries, so domain, code and text must survive the way into
    // a plist and back.
    const NSError back = NSErrorFromPlist(NSErrorToPlist(error));
    EXPECT_EQ(back.domain, "D");
    EXPECT_EQ(back.code, 7);
    EXPECT_EQ(back.localizedDescription(), "m");
    // A value of another kind gives a null error instead of one with made-up contents.
    EXPECT_TRUE(NSErrorFromPlist(PlistValue("text")).isNull());
}

} // namespace
