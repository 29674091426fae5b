#pragma once
// The local web server of the HTTP tests (http_test_server.py beside this
// file), started by the test on a free port of 127.0.0.1 and stopped with it:
// it records every request (method, target, path, raw query, header fields,
// raw body) and answers each path with a canned status, header fields and
// body, after a delay, or not at all. With certificates it speaks TLS. No test
// reaches any other server.

#include <QByteArray>
#include <QString>

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace vorltest {

struct HttpAnswer {
    int status { 200 };
    std::vector<std::pair<std::string, std::string>> headers;
    QByteArray body;
    int delayMs { 0 };
    bool noAnswer { false }; // the request is read and never answered
    int readBytesPerSecond { 0 }; // the body is read at that rate (0: at once)
};

struct HttpRecord {
    QString method, target, path, query;
    std::vector<std::pair<QString, QString>> headers;
    QByteArray body;

    // The first field of that name (compared without regard to case); null when absent.
    QString Header(const QString& name) const;
};

// A test certificate authority and a server certificate signed by it, made
// with openssl in `folder` for `subjectAltName` ("IP:127.0.0.1,DNS:localhost").
struct TestCertificates {
    std::string authority, certificate, key;
};
TestCertificates MakeTestCertificates(const std::string& folder,
    const std::string& subjectAltName = "IP:127.0.0.1,DNS:localhost");

class LocalHttpServer {
public:
    // A plain HTTP server, or HTTPS with `tls`. With `greeting` no web server
    // at all: each connection gets that text at once and is closed, unread
    // (a peer that speaks no TLS). Fails the test when it cannot be started.
    explicit LocalHttpServer(const TestCertificates* tls = nullptr, const char* greeting = nullptr);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return fPort; }
    // "http://127.0.0.1:<port>" (or https), without a closing "/".
    QString BaseURL() const;

    // Sets the answer for `path` ("*": every path without its own answer).
    // A path with a query ("/?a=1") answers only that exact target, before
    // the answer of its path.
    void Answer(const std::string& path, const HttpAnswer& answer);

    // The requests received so far, in order.
    std::vector<HttpRecord> Requests() const;
    // Waits until at least `count` requests were received.
    bool WaitForRequests(std::size_t count, int ms = 20000) const;
    // Leaves the requests received so far out of Requests() and
    // WaitForRequests() (those a window makes as it opens, say).
    void ForgetRequests();

private:
    std::string fFolder;
    bool fTls { false };
    int fPort { 0 };
    pid_t fPid { -1 };
    int fInput { -1 };
    std::vector<std::pair<std::string, HttpAnswer>> fAnswers;
    std::size_t fForgotten { 0 };
};

} // namespace vorltest
