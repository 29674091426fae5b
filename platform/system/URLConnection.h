#pragma once
// The station's HTTP client, over libcurl: requests and replies in the shape
// the web-service code is written against (a mutable URL request, an HTTP
// response, an error with a domain and a code), a synchronous send that
// blocks the calling thread up to the request's time-out, an asynchronous
// connection whose steps reach the thread that started it through that
// thread's event loop, and the download of a whole address into memory.
//
// Every transfer: only http and https (for redirects too), at most 10
// redirects followed, TLS peer and host verified against the system's
// certificate store, no cookies kept, a proxy only when the environment
// names one, connect and total time-outs from the request, and a hard limit
// on the reply body. Failures are errors of "NSURLErrorDomain" with the codes
// below (the table of curl results is in the README).

#include "system/PlistValue.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

extern const QString NSURLErrorDomain;          // "NSURLErrorDomain"
extern const QString NSLocalizedDescriptionKey; // "NSLocalizedDescription"
extern const QString NSURLErrorFailingURLStringErrorKey; // "NSErrorFailingURLStringKey"

enum : long {
    NSURLErrorUnknown = -1,
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorTimedOut = -1001,
    NSURLErrorUnsupportedURL = -1002,
    NSURLErrorCannotFindHost = -1003,
    NSURLErrorCannotConnectToHost = -1004,
    NSURLErrorNetworkConnectionLost = -1005,
    NSURLErrorHTTPTooManyRedirects = -1007,
    NSURLErrorBadServerResponse = -1011,
    NSURLErrorZeroByteResource = -1014,
    NSURLErrorCannotDecodeContentData = -1016,
    NSURLErrorDataLengthExceedsMaximum = -1103,
    NSURLErrorSecureConnectionFailed = -1200,
    NSURLErrorCannotWriteToFile = -3002,
    NSURLErrorServerCertificateUntrusted = -1202,
};

// An error: a domain, a code and a dictionary of details (the message under
// NSLocalizedDescriptionKey). A default-constructed error is "no error".
struct NSError {
    QString domain;
    long code { 0 };
    PlistValue userInfo;

    static NSError errorWithDomain(const QString& domain, long code, const PlistValue& userInfo = PlistValue());
    bool isNull() const { return domain.isNull(); }
    QString localizedDescription() const;
};

enum NSURLRequestCachePolicy {
    NSURLRequestUseProtocolCachePolicy = 0,
    NSURLRequestReloadIgnoringLocalCacheData = 1,
};

// One request: address, method, header fields (names compared without
// regard to case, first spelling kept), body, time-out and cache policy.
// Nothing is cached by this client, so the cache policy is only carried.
class NSMutableURLRequest {
public:
    static constexpr double kDefaultTimeoutInterval = 60.0;

    NSMutableURLRequest() = default;
    static NSMutableURLRequest requestWithURL(const QString& url,
        NSURLRequestCachePolicy cachePolicy = NSURLRequestUseProtocolCachePolicy,
        double timeoutInterval = kDefaultTimeoutInterval);

    const QString& URL() const { return fURL; }
    void setURL(const QString& url) { fURL = url; }
    const QString& HTTPMethod() const { return fMethod; }
    void setHTTPMethod(const QString& method) { fMethod = method; }
    const QByteArray& HTTPBody() const { return fBody; }
    void setHTTPBody(const QByteArray& body) { fBody = body; }
    double timeoutInterval() const { return fTimeoutInterval; }
    void setTimeoutInterval(double seconds) { fTimeoutInterval = seconds; }
    // How long the connection may take to be made; 0 (the default): the
    // time-out interval.
    double connectTimeoutInterval() const { return fConnectTimeoutInterval; }
    void setConnectTimeoutInterval(double seconds) { fConnectTimeoutInterval = seconds; }
    NSURLRequestCachePolicy cachePolicy() const { return fCachePolicy; }
    void setCachePolicy(NSURLRequestCachePolicy policy) { fCachePolicy = policy; }

    // A null value removes the field.
    void setValueForHTTPHeaderField(const QString& value, const QString& field);
    QString valueForHTTPHeaderField(const QString& field) const; // null when absent
    const std::vector<std::pair<QString, QString>>& allHTTPHeaderFields() const { return fHeaders; }

private:
    QString fURL;
    QString fMethod { QStringLiteral("GET") };
    std::vector<std::pair<QString, QString>> fHeaders;
    QByteArray fBody;
    double fTimeoutInterval { kDefaultTimeoutInterval };
    double fConnectTimeoutInterval { 0 };
    NSURLRequestCachePolicy fCachePolicy { NSURLRequestUseProtocolCachePolicy };
};

// The reply's status line and header fields: those of the last response (a
// redirect that was followed leaves none of its own). A field sent several
// times holds its values joined with ", ".
struct NSHTTPURLResponse {
    QString URL; // the address finally answered
    long statusCode { 0 };
    PlistValue allHeaderFields { PlistValue::Dictionary() };

    // The field's value, its name compared without regard to case; null when absent.
    QString valueForHTTPHeaderField(const QString& field) const;
};

// What may come back at most: a reply body beyond it fails the transfer
// (NSURLErrorDataLengthExceedsMaximum) and its bytes are dropped.
inline constexpr std::size_t kDefaultMaximumReplyBytes = 256u * 1024 * 1024;

// The slowest line an upload is expected on (about 128 kbit/s), and the time
// a transfer of `seconds` (its time-out interval) with a body of `bodyBytes`
// may take in all: the interval plus the body's time on that line. A transfer
// that moves no byte for the interval fails sooner (NSURLErrorTimedOut).
inline constexpr std::size_t kSlowestLineBytesPerSecond = 16 * 1024;
double TransferTimeLimit(double seconds, std::size_t bodyBytes);

class NSURLConnection;

// The steps of an asynchronous connection, called on the thread that started
// it while that thread's event loop runs: a response (again after a 1xx or
// never, when the transfer fails before one), body pieces, then either the
// finish or the failure. No step comes after `cancel`.
class NSURLConnectionDelegate {
public:
    virtual ~NSURLConnectionDelegate() = default;
    virtual void connectionDidReceiveResponse(NSURLConnection&, const NSHTTPURLResponse&) { }
    virtual void connectionDidReceiveData(NSURLConnection&, const QByteArray&) { }
    virtual void connectionDidFinishLoading(NSURLConnection&) { }
    virtual void connectionDidFailWithError(NSURLConnection&, const NSError&) { }
};

class NSURLConnection {
public:
    // A connection for `request`, not yet started; the delegate must outlive
    // it or the connection must be cancelled first.
    NSURLConnection(const NSMutableURLRequest& request, NSURLConnectionDelegate* delegate,
        std::size_t maximumReplyBytes = kDefaultMaximumReplyBytes);
    // Cancels a running transfer and waits for its worker to end.
    ~NSURLConnection();
    NSURLConnection(const NSURLConnection&) = delete;
    NSURLConnection& operator=(const NSURLConnection&) = delete;

    // Runs the transfer on a worker thread; its steps are delivered to the
    // calling thread. A connection starts once.
    void start();
    // Stops the transfer: no step is delivered after this returns on the
    // starting thread (from another thread, none after the one in progress).
    void cancel();
    bool isStarted() const;
    const NSMutableURLRequest& originalRequest() const;

    // The blocking send on the calling thread: the reply body (empty, not
    // null, when it had none), `response` when an HTTP response arrived, or a
    // null array with `error` set. Either pointer may be null.
    static QByteArray sendSynchronousRequest(const NSMutableURLRequest& request, NSHTTPURLResponse* response,
        NSError* error, std::size_t maximumReplyBytes = kDefaultMaximumReplyBytes);

    // NSDownloadURLToFile's transfer.
    static bool DownloadToFile(const QString& url, const std::string& path, std::size_t maximumBytes, NSError* error,
        double timeoutInterval, double connectTimeoutInterval);

    struct State;

private:
    static bool PerformSynchronously(State& state, NSHTTPURLResponse* response, NSError* error);
    std::shared_ptr<State> fState;
};

// Downloads the whole resource at `url` (GET, `timeoutInterval` seconds) into
// memory: its bytes, or a null array with `error` set for a failed transfer,
// a status outside 200-299 (NSURLErrorBadServerResponse) or a body above
// `maximumBytes` (NSURLErrorDataLengthExceedsMaximum, nothing kept). The
// connection must be made within `connectTimeoutInterval` seconds (0: the
// time-out interval).
QByteArray NSDataWithContentsOfURL(const QString& url, std::size_t maximumBytes, NSError* error = nullptr,
    double timeoutInterval = NSMutableURLRequest::kDefaultTimeoutInterval, double connectTimeoutInterval = 0);

// The same download with the bytes going to the file `path` as they come:
// into a temporary file in its folder (mode 0644), renamed to `path` once the
// whole resource is there, so a failed download leaves nothing behind and an
// existing file of that name is replaced only by a whole one. The file is not
// flushed to the disk. False with `error` set as NSDataWithContentsOfURL
// sets it, or NSURLErrorCannotWriteToFile when the file could not be written.
bool NSDownloadURLToFile(const QString& url, const std::string& path, std::size_t maximumBytes,
    NSError* error = nullptr, double timeoutInterval = NSMutableURLRequest::kDefaultTimeoutInterval,
    double connectTimeoutInterval = 0);

// A query value percent-encoded so that it cannot end its parameter: letters,
// digits and "-._~,/:@" stay, every other character becomes "%" and two
// hexadecimal digits of its UTF-8 bytes.
QString PercentEncodeQueryValue(const QString& value);

// Test seam: a certificate authority file trusted in place of the system's
// store, for a local test server (empty: the system's store again).
void SetURLTestCertificateAuthority(const QString& pemPath);
