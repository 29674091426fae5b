#include "system/URLConnection.h"

#include "support/CompanionPeer.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace vorltest;

namespace {

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort()
{
    // This socket is bound but never put into listening, and it is closed before the number is
    // returned, so a connect to that port is refused at once instead of running into a time-out.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialising leaves sin_port at 0, which asks bind to pick a free port; getsockname
    // then reads back the one it picked.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // In and out: getsockname reads the buffer size from it and stores the real length there.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The kernel fills in the port in network byte order.
    return ntohs(address.sin_port);
}

// Ignoring the cache makes each call go to the server, which matters where tests count its
// requests. The time-out is in seconds, while QElapsedTimer in the tests counts milliseconds.
// Callers that don't need the response pass nullptr for it.
QByteArray Get(const QString& url, NSHTTPURLResponse* response, NSError* error, double timeout = 10.0)
{
    return NSURLConnection::sendSynchronousRequest(
        NSMutableURLRequest::requestWithURL(url, NSURLRequestReloadIgnoringLocalCacheData, timeout), response, error);
}

class URLConnectionTest : public ::testing::Test {
protected:
    // Runs also after a test that stopped at a failed ASSERT, so an authority trusted by one test
    // can't make the untrusted case of another one succeed.
    void TearDown() override { SetURLTestCertificateAuthority(QString()); }
};

// Records every step with the thread it ran on.
class RecordingDelegate : public NSURLConnectionDelegate {
public:
    // The thread pointer is only compared, never followed; a test that owns the thread must still
    // delete it after the comparison, or a new thread could get the same address.
    struct Step {
        std::string kind;
        QThread* thread;
    };
    std::vector<Step> steps;
    NSHTTPURLResponse response;
    QByteArray data;
    NSError error;
    // Set by both closing callbacks, so a loop waiting for it ends on a failure as well as on a
    // finish.
    bool ended { false };

    void connectionDidReceiveResponse(NSURLConnection&, const NSHTTPURLResponse& r) override
    {
        steps.push_back({ "response", QThread::currentThread() });
        response = r;
    }
    void connectionDidReceiveData(NSURLConnection&, const QByteArray& piece) override
    {
        // Pieces that follow each other count as one step, because how a body is cut up depends on
        // how it arrives. A body of 200000 bytes may come in many pieces and still gives response,
        // data, finish. The recorded thread is that of the first piece in the run.
        if (steps.empty() || steps.back().kind != "data")
            steps.push_back({ "data", QThread::currentThread() });
        data += piece;
    }
    void connectionDidFinishLoading(NSURLConnection&) override
    {
        steps.push_back({ "finish", QThread::currentThread() });
        ended = true;
    }
    void connectionDidFailWithError(NSURLConnection&, const NSError& e) override
    {
        steps.push_back({ "fail", QThread::currentThread() });
        error = e;
        ended = true;
    }
    // Drops the threads, so that the order of the callbacks can be compared with a plain list.
    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> kinds;
        for (const auto& step : steps)
            kinds.push_back(step.kind);
        return kinds;
    }
};

} // namespace

TEST_F(URLConnectionTest, SynchronousSendCarriesTheRequestAndGathersTheReply)
{
    LocalHttpServer server;
    // The repeated X-Dup must come back as one value, "a, b", joined in the order sent and found
    // under a lower-case name.
    server.Answer("/x", { 201, { { "X-Dup", "a" }, { "X-Dup", "b" }, { "Content-Type", "text/plain" } }, "hello", 0,
                            false });

    // The query is already encoded and has to arrive as written: neither %20 turned into %2520 nor
    // the comma escaped.
    NSMutableURLRequest request = NSMutableURLRequest::requestWithURL(server.BaseURL() + "/x?q=a%20b&ids=1,2");
    request.setHTTPMethod("POST");
    // The length is given because the body holds a zero byte, where a plain C string would end: 3
    // + 2 + 3 + 1 + 5 = 14 bytes.
    const QByteArray body("one\r\ntwo\0three", 14);
    request.setHTTPBody(body);
    request.setValueForHTTPHeaderField("multipart/form-data; boundary=B", "Content-Type");
    request.setValueForHTTPHeaderField("Station", "User-Agent");
    NSHTTPURLResponse response;
    NSError error;
    const QByteArray data = NSURLConnection::sendSynchronousRequest(request, &response, &error);

    EXPECT_TRUE(error.isNull());
    EXPECT_EQ(data, QByteArray("hello"));
    EXPECT_EQ(response.statusCode, 201);
    EXPECT_EQ(response.valueForHTTPHeaderField("x-dup"), "a, b");
    EXPECT_EQ(response.allHeaderFields.value("Content-Type").toString(), "text/plain");
    ASSERT_EQ(server.Requests().size(), 1u);
    const HttpRecord record = server.Requests().front();
    EXPECT_EQ(record.method, "POST");
    EXPECT_EQ(record.target, "/x?q=a%20b&ids=1,2");
    EXPECT_EQ(record.body, body);
    EXPECT_EQ(record.Header("Content-Type"), "multipart/form-data; boundary=B");
    EXPECT_EQ(record.Header("User-Agent"), "Station");
    // With an Expect: 100-continue header a client may hold its body back until the server sends
    // an interim answer, so none must be added to the POST.
    EXPECT_TRUE(record.Header("Expect").isNull());
    EXPECT_TRUE(record.Header("Cookie").isNull());
}

TEST_F(URLConnectionTest, OnlyHttpAndHttpsAreSent)
{
    LocalHttpServer server;
    server.Answer("/file", { 302, { { "Location", "file:///etc/hosts" } }, "", 0, false });
    server.Answer("/ftp", { 302, { { "Location", "ftp://127.0.0.1/x" } }, "", 0, false });
    server.Answer("/final", { 200, {}, "final", 0, false });
    server.Answer("/moved", { 301, { { "Location", "/final" } }, "moved body", 0, false });

    struct Case {
        QString url;
        long code;
    };
    // A refused scheme gives the same code whether the caller asked for it or a redirect led to
    // it. An address that is empty or has no host is a bad URL instead, and only the last case
    // gets as far as a refused connection.
    const std::vector<Case> cases = {
        { "file:///etc/hosts", NSURLErrorUnsupportedURL },
        { "ftp://127.0.0.1:" + QString::number(server.Port()) + "/x", NSURLErrorUnsupportedURL },
        { server.BaseURL() + "/file", NSURLErrorUnsupportedURL },
        { server.BaseURL() + "/ftp", NSURLErrorUnsupportedURL },
        { "", NSURLErrorBadURL },
        { "http://", NSURLErrorBadURL },
        { "http://127.0.0.1:" + QString::number(ClosedPort()) + "/", NSURLErrorCannotConnectToHost },
    };
    for (const Case& c : cases) {
        // Fresh objects for each case, so a code left over from the case before can't satisfy the
        // checks.
        NSHTTPURLResponse response;
        NSError error;
        const QByteArray data = Get(c.url, &response, &error);
        // isNull is stricter than isEmpty: an empty but non-null array would not pass as a
        // failure.
        EXPECT_TRUE(data.isNull()) << c.url.toStdString();
        EXPECT_EQ(error.domain, NSURLErrorDomain) << c.url.toStdString();
        EXPECT_EQ(error.code, c.code) << c.url.toStdString();
    }
    // Only the two redirects reached the server; neither target was read.
    EXPECT_EQ(server.Requests().size(), 2u);

    // A redirect to http is followed; the redirect's own body is not part of the reply.
    NSHTTPURLResponse response;
    NSError error;
    EXPECT_EQ(Get(server.BaseURL() + "/moved", &response, &error), QByteArray("final"));
    EXPECT_EQ(response.statusCode, 200);
    // The response names the address that answered last, not the one that was asked for.
    EXPECT_EQ(response.URL, server.BaseURL() + "/final");
}

TEST_F(URLConnectionTest, RequestTimeOutEndsAWaitingSend)
{
    LocalHttpServer server;
    // The answer is held back for 3000 ms, well past the one-second interval used below.
    server.Answer("/slow", { 200, {}, "late", 3000, false });
    QElapsedTimer timer;
    timer.start();
    NSError error;
    EXPECT_TRUE(Get(server.BaseURL() + "/slow", nullptr, &error, 1.0).isNull());
    EXPECT_EQ(error.code, NSURLErrorTimedOut);
    // The bound lies between the 1 s interval and the 3 s answer, so passing it shows that the
    // interval ended the wait.
    EXPECT_LT(timer.elapsed(), 2000);
}

// A connect time-out of its own bounds only the making of the connection: a
// made connection waits out the request's interval.
TEST_F(URLConnectionTest, ConnectTimeOutLeavesAMadeConnectionItsInterval)
{
    LocalHttpServer server;
    // 1200 ms is six times the 0.2 s connect time-out but well inside the 5 s interval, so the
    // first download succeeds only if the connect limit stops counting once the connection is
    // made.
    server.Answer("/slow", { 200, {}, "late", 1200, false });
    server.Answer("/never", { 200, {}, "", 0, true });
    NSError error;
    EXPECT_EQ(NSDataWithContentsOfURL(server.BaseURL() + "/slow", 100, &error, 5.0, 0.2), QByteArray("late"));
    EXPECT_TRUE(error.isNull());

    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(NSDataWithContentsOfURL(server.BaseURL() + "/never", 100, &error, 1.0, 0.2).isNull());
    EXPECT_EQ(error.code, NSURLErrorTimedOut);
    // Had the connect time-out covered the whole request, it would have ended near 200 ms with the
    // same error code; only the elapsed time tells the two apart. 900 leaves some slack below the
    // full second.
    EXPECT_GE(timer.elapsed(), 900);
}

TEST_F(URLConnectionTest, HttpsVerifiesTheServerCertificate)
{
    const TestCertificates certificates = MakeTestCertificates(TestRoot() + "/tls");
    const TestCertificates otherHost = MakeTestCertificates(TestRoot() + "/tls-other", "DNS:elsewhere.invalid");
    LocalHttpServer server(&certificates);
    LocalHttpServer wrongName(&otherHost);
    // Replies with plain HTTP text where a TLS client expects a handshake. The https address for
    // it is put together by hand below.
    LocalHttpServer notTls(nullptr, "HTTP/1.0 400 Bad Request\r\n\r\n");
    server.Answer("*", { 200, {}, "secure", 0, false });
    wrongName.Answer("*", { 200, {}, "secure", 0, false });

    NSError error;
    // No authority has been set at this point, so the server's certificate leads to nothing that
    // is trusted.
    EXPECT_TRUE(Get(server.BaseURL() + "/a", nullptr, &error).isNull());
    EXPECT_EQ(error.code, NSURLErrorServerCertificateUntrusted);

    // No TLS at the other end: the handshake fails.
    EXPECT_TRUE(Get("https://127.0.0.1:" + QString::number(notTls.Port()) + "/a", nullptr, &error).isNull());
    EXPECT_EQ(error.code, NSURLErrorSecureConnectionFailed);

    SetURLTestCertificateAuthority(QString::fromStdString(certificates.authority));
    NSHTTPURLResponse response;
    // The same server now answers, so trust was all that was lacking before. The error object
    // still holds the last failure when it is passed in, and must come back null.
    EXPECT_EQ(Get(server.BaseURL() + "/b", &response, &error), QByteArray("secure"));
    EXPECT_TRUE(error.isNull());
    EXPECT_EQ(response.statusCode, 200);

    // A trusted authority does not make a certificate for another host good.
    SetURLTestCertificateAuthority(QString::fromStdString(otherHost.authority));
    // A wrong host name is reported with the same code as an unknown authority.
    EXPECT_TRUE(Get(wrongName.BaseURL() + "/c", nullptr, &error).isNull());
    EXPECT_EQ(error.code, NSURLErrorServerCertificateUntrusted);

    // The request for /a never got past the handshake, so the server has heard of /b alone.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests().front().path, "/b");
    EXPECT_TRUE(wrongName.Requests().empty());
}

// What went out over TLS is never sent again in clear: an https POST whose
// answer redirects to http (307 keeps the method and body) fails and the http
// server hears nothing; a redirect to https is still followed.
TEST_F(URLConnectionTest, HttpsFollowsOnlyHttpsRedirects)
{
    const TestCertificates certificates = MakeTestCertificates(TestRoot() + "/tls-redirect");
    SetURLTestCertificateAuthority(QString::fromStdString(certificates.authority));
    LocalHttpServer secure(&certificates);
    LocalHttpServer plain;
    // Answers any path with 200, so a request that did follow the redirect would succeed and be
    // recorded, not fail for some other reason.
    plain.Answer("*", { 200, {}, "<ok/>", 0, false });
    secure.Answer("/final", { 200, {}, "secure", 0, false });
    // 307 and 308 keep the POST and its body, while clients commonly turn a POST into a GET on
    // 302. The step down to http has to fail in each case, even where no body would be repeated.
    for (const int status : { 307, 308, 302 }) {
        SCOPED_TRACE(status);
        secure.Answer("/login", { status, { { "Location", (plain.BaseURL() + "/steal").toStdString() } }, "", 0, false });
        NSMutableURLRequest request = NSMutableURLRequest::requestWithURL(secure.BaseURL() + "/login");
        request.setHTTPMethod("POST");
        request.setHTTPBody("username=ann&password=secret");
        NSError error;
        EXPECT_TRUE(NSURLConnection::sendSynchronousRequest(request, nullptr, &error).isNull());
        EXPECT_FALSE(error.isNull());
    }
    EXPECT_TRUE(plain.Requests().empty());

    // The same 307, now pointing to https: its success shows that the change of scheme, not the
    // redirect of a POST, stopped the rounds above.
    secure.Answer("/login", { 307, { { "Location", (secure.BaseURL() + "/final").toStdString() } }, "", 0, false });
    NSMutableURLRequest request = NSMutableURLRequest::requestWithURL(secure.BaseURL() + "/login");
    request.setHTTPMethod("POST");
    request.setHTTPBody("username=ann&password=secret");
    NSError error;
    EXPECT_EQ(NSURLConnection::sendSynchronousRequest(request, nullptr, &error), QByteArray("secure"));
    EXPECT_TRUE(error.isNull());
}

// An upload on a slow line takes longer than its time-out interval while its
// bytes still flow: it succeeds. A server that takes the body and then stands
// still ends it after the interval.
TEST_F(URLConnectionTest, SlowUploadRunsWhileBytesFlow)
{
    LocalHttpServer server;
    HttpAnswer slow { 200, {}, "stored", 0, false };
    // At 1 MiB per second the 3 MiB body takes about 3 s to be read, three times the request's
    // one-second interval.
    slow.readBytesPerSecond = 1024 * 1024;
    server.Answer("/upload", slow);
    server.Answer("/stuck", { 200, {}, "", 0, true });
    NSMutableURLRequest request = NSMutableURLRequest::requestWithURL(server.BaseURL() + "/upload",
        NSURLRequestReloadIgnoringLocalCacheData, 1.0);
    request.setHTTPMethod("POST");
    request.setHTTPBody(QByteArray(3 * 1024 * 1024, 'x'));
    QElapsedTimer timer;
    timer.start();
    NSError error;
    EXPECT_EQ(NSURLConnection::sendSynchronousRequest(request, nullptr, &error), QByteArray("stored"));
    EXPECT_TRUE(error.isNull()) << error.code;
    // More than the 1 s interval has to pass, or the upload would prove nothing about outlasting
    // it.
    EXPECT_GT(timer.elapsed(), 1500);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests().front().body.size(), 3 * 1024 * 1024);

    // The request is used again with only its address and body changed; the POST method and the
    // one-second interval stay in force.
    request.setURL(server.BaseURL() + "/stuck");
    request.setHTTPBody(QByteArray(64 * 1024, 'y'));
    timer.restart();
    EXPECT_TRUE(NSURLConnection::sendSynchronousRequest(request, nullptr, &error).isNull());
    EXPECT_EQ(error.code, NSURLErrorTimedOut);
    // A loose upper bound: the interval begins to count only when bytes stop moving, and the test
    // only has to show that the wait ends.
    EXPECT_LT(timer.elapsed(), 7000);
}

// The limit is inclusive: 5000 bytes pass at 5000 and fail at 4999. For /packed, qCompress puts a
// four-byte length before the zlib stream, and mid(4) cuts it off, because Content-Encoding:
// deflate means the bare zlib stream. Its 50000 equal bytes shrink to far less than 4999, so only
// a count of decoded bytes can refuse it.
TEST_F(URLConnectionTest, DownloadKeepsNothingAboveItsLimit)
{
    LocalHttpServer server;
    const QByteArray image(5000, 'i');
    server.Answer("/image.jpg", { 200, { { "Content-Type", "image/jpeg" } }, image, 0, false });
    // Small on the wire, large once decoded: the limit holds for the decoded bytes.
    server.Answer("/packed", { 200, { { "Content-Encoding", "deflate" } }, qCompress(QByteArray(50000, 'z')).mid(4), 0,
                                 false });
    server.Answer("/missing", { 404, {}, "not here", 0, false });

    NSError error;
    EXPECT_EQ(NSDataWithContentsOfURL(server.BaseURL() + "/image.jpg", 5000, &error), image);
    EXPECT_TRUE(error.isNull());

    struct Case {
        QString path;
        long code;
    };
    // The 404 body has 8 bytes, far below the limit, so its error comes from the status and not
    // from the length.
    for (const Case& c : std::vector<Case> { { "/image.jpg", NSURLErrorDataLengthExceedsMaximum },
             { "/packed", NSURLErrorDataLengthExceedsMaximum }, { "/missing", NSURLErrorBadServerResponse } }) {
        const QByteArray data = NSDataWithContentsOfURL(server.BaseURL() + c.path, 4999, &error);
        EXPECT_TRUE(data.isNull()) << c.path.toStdString();
        EXPECT_EQ(error.code, c.code) << c.path.toStdString();
    }
}

// The download into a file: the whole resource or nothing, and an old file
// of that name replaced only by a whole new one.
TEST_F(URLConnectionTest, DownloadIntoAFileLeavesAWholeFileOrNothing)
{
    LocalHttpServer server;
    const QByteArray image(5000, 'i');
    server.Answer("/image.jpg", { 200, {}, image, 0, false });
    server.Answer("/missing", { 404, {}, "not here", 0, false });
    const std::string folder = TestRoot() + "/downloads";
    std::filesystem::create_directories(folder);
    const std::string target = folder + "/image.jpg";

    NSError error;
    ASSERT_TRUE(NSDownloadURLToFile(server.BaseURL() + "/image.jpg", target, 5000, &error));
    EXPECT_TRUE(error.isNull());
    // Kept as the reference for the failing downloads below, which all aim at this same target.
    const std::vector<unsigned char> bytes = ReadFileBytes(target);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), image);

    struct Case {
        QString path;
        long code;
    };
    for (const Case& c : std::vector<Case> { { "/image.jpg", NSURLErrorDataLengthExceedsMaximum },
             { "/missing", NSURLErrorBadServerResponse } }) {
        EXPECT_FALSE(NSDownloadURLToFile(server.BaseURL() + c.path, target, 4999, &error)) << c.path.toStdString();
        EXPECT_EQ(error.code, c.code) << c.path.toStdString();
        EXPECT_EQ(ReadFileBytes(target), bytes) << "the old file stays";
    }
    // The missing folder is not created for the caller; the download fails with a write error.
    EXPECT_FALSE(NSDownloadURLToFile(server.BaseURL() + "/image.jpg", folder + "/no such folder/x.jpg", 5000, &error));
    EXPECT_EQ(error.code, NSURLErrorCannotWriteToFile);
    std::vector<std::string> names;
    // Lists everything in the folder, so a leftover under any name shows up, and so would the
    // missing folder had it been made.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> { "image.jpg" }) << "no temporary left behind";
}

TEST_F(URLConnectionTest, AsynchronousStepsReachTheStartingThread)
{
    EnsureQtApplication();
    LocalHttpServer server;
    server.Answer("/a", { 200, { { "Content-Type", "text/xml" } }, QByteArray(200000, 'x'), 0, false });

    // Declared before the connection that is given its address, so it is destroyed after it and
    // stays valid for as long as the connection exists.
    RecordingDelegate delegate;
    NSURLConnection connection(NSMutableURLRequest::requestWithURL(server.BaseURL() + "/a"), &delegate);
    connection.start();
    EXPECT_TRUE(delegate.steps.empty()); // nothing before the event loop runs
    // An ASSERT, because the checks below read what the callbacks stored and mean nothing before
    // the connection has ended.
    ASSERT_TRUE(PumpUntil([&] { return delegate.ended; }, 10000));

    EXPECT_EQ(delegate.Kinds(), (std::vector<std::string> { "response", "data", "finish" }));
    for (const auto& step : delegate.steps)
        EXPECT_EQ(step.thread, QThread::currentThread()) << step.kind;
    EXPECT_EQ(delegate.response.statusCode, 200);
    EXPECT_EQ(delegate.response.valueForHTTPHeaderField("Content-Type"), "text/xml");
    EXPECT_EQ(delegate.data, QByteArray(200000, 'x'));

    // A refused address fails through the same road.
    RecordingDelegate refused;
    NSURLConnection fileConnection(NSMutableURLRequest::requestWithURL("file:///etc/hosts"), &refused);
    // Even an address that needs no network is not refused inside start's return path alone: the
    // failure reaches the delegate as its single step, without a response before it.
    fileConnection.start();
    ASSERT_TRUE(PumpUntil([&] { return refused.ended; }));
    EXPECT_EQ(refused.Kinds(), (std::vector<std::string> { "fail" }));
    EXPECT_EQ(refused.error.code, NSURLErrorUnsupportedURL);
}

TEST_F(URLConnectionTest, AsynchronousSendFromAWorkerThread)
{
    EnsureQtApplication();
    LocalHttpServer server;
    server.Answer("/w", { 500, {}, "broken", 0, false });

    RecordingDelegate delegate;
    // The connection is built, started and destroyed on the worker, whose own event loop has to
    // run for the callbacks to arrive there.
    QThread* worker = QThread::create([&] {
        NSURLConnection connection(NSMutableURLRequest::requestWithURL(server.BaseURL() + "/w"), &delegate);
        connection.start();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (delegate.ended)
                loop.quit();
        });
        poll.start(5);
        // Gives up after 10 s if no closing callback comes. The main thread waits 15 s, so the
        // worker can leave its loop by itself first.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    });
    worker->start();
    // The main thread blocks here without running an event loop, so callbacks queued to it by
    // mistake would not be delivered.
    ASSERT_TRUE(worker->wait(15000));

    // A status of 500 is still a complete reply: it finishes with its body and does not go through
    // the failure callback.
    EXPECT_EQ(delegate.Kinds(), (std::vector<std::string> { "response", "data", "finish" }));
    for (const auto& step : delegate.steps)
        EXPECT_EQ(step.thread, worker) << step.kind;
    EXPECT_EQ(delegate.response.statusCode, 500);
    EXPECT_EQ(delegate.data, QByteArray("broken"));
    // Only after wait has seen the thread end, since destroying a running QThread aborts the
    // program, and after the comparisons with its address.
    delete worker;
}

TEST_F(URLConnectionTest, CancelledConnectionDeliversNothing)
{
    EnsureQtApplication();
    LocalHttpServer server;
    server.Answer("/never", { 200, {}, "", 0, true });

    RecordingDelegate delegate;
    QElapsedTimer timer;
    timer.start();
    {
        // The inner block destroys the connection before the timer is read, so the measured time
        // includes whatever its destructor waits for.
        NSURLConnection connection(NSMutableURLRequest::requestWithURL(server.BaseURL() + "/never"), &delegate);
        connection.start();
        // Cancelling only once the server holds the request makes sure a transfer under way is
        // stopped, not one that has yet to begin.
        ASSERT_TRUE(server.WaitForRequests(1));
        connection.cancel();
        // The condition is never true, so the loop runs its full 200 ms and a callback that was
        // already queued would get its chance to show up.
        PumpUntil([] { return false; }, 200);
    }
    EXPECT_LT(timer.elapsed(), 3000); // the worker ends at once, not at a time-out
    EXPECT_TRUE(delegate.steps.empty());
}
