/*
 * Runs HTTP and HTTPS requests through libcurl and reports failures as NSError values. Both kinds
 * of transfer share State: Prepare() checks the address and sets up the easy handle, then
 * HeaderCallback and WriteCallback collect the reply. The synchronous calls drive the handle on
 * the calling thread, into `body` or `sink`. A connection drives it on a worker thread and posts
 * its delegate calls to the thread that called start(), which therefore needs a running event
 * loop. Cancelling sets an atomic flag that WriteCallback, ProgressCallback, the worker loop and
 * the posted steps test.
 */
#include "system/URLConnection.h"

#include "system/Log.h"

#include "base/AtomicFile.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString NSURLErrorDomain = QStringLiteral("NSURLErrorDomain");
const QString NSLocalizedDescriptionKey = QStringLiteral("NSLocalizedDescription");
const QString NSURLErrorFailingURLStringErrorKey = QStringLiteral("NSErrorFailingURLStringKey");

// Whatever comes in, the result has a non-null domain and a dictionary as `userInfo`, so that
// lookups such as the one in localizedDescription() need no check.
NSError NSError::errorWithDomain(const QString& domain, long code, const PlistValue& userInfo)
{
    NSError error;
    error.domain = domain.isNull() ? QStringLiteral("") : domain;
    error.code = code;
    error.userInfo = userInfo.isDictionary() ? userInfo : PlistValue::Dictionary();
    return error;
}

QString NSError::localizedDescription() const
{
    const QString text = userInfo.value(NSLocalizedDescriptionKey).toString();
    if (!text.isEmpty())
        return text;
    return QStringLiteral("The operation couldn't be completed. (%1 error %2.)").arg(domain).arg(code);
}

NSMutableURLRequest NSMutableURLRequest::requestWithURL(const QString& url, NSURLRequestCachePolicy cachePolicy,
    double timeoutInterval)
{
    NSMutableURLRequest request;
    request.fURL = url;
    request.fCachePolicy = cachePolicy;
    request.fTimeoutInterval = timeoutInterval;
    return request;
}

// Sets, replaces or, with a null value, removes a field. Names match without regard to case, so a
// second spelling overwrites the value but keeps the first name and place: \"accept\" after
// \"Accept\" leaves one field. An empty value is kept, and is sent as a field without content.
void NSMutableURLRequest::setValueForHTTPHeaderField(const QString& value, const QString& field)
{
    for (auto it = fHeaders.begin(); it != fHeaders.end(); ++it) {
        if (it->first.compare(field, Qt::CaseInsensitive) == 0) {
            if (value.isNull())
                fHeaders.erase(it);
            else
                it->second = value;
            return;
        }
    }
    if (!value.isNull())
        fHeaders.emplace_back(field, value);
}

QString NSMutableURLRequest::valueForHTTPHeaderField(const QString& field) const
{
    for (const auto& [name, value] : fHeaders)
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return value;
    return QString();
}

QString NSHTTPURLResponse::valueForHTTPHeaderField(const QString& field) const
{
    for (std::size_t i = 0; i < allHeaderFields.count(); ++i)
        if (allHeaderFields.keyAt(i).compare(field, Qt::CaseInsensitive) == 0)
            return allHeaderFields.valueAt(i).toString();
    return QString();
}

// The base interval plus the time `bodyBytes` need at the slowest accepted rate: a body of
// kSlowestLineBytesPerSecond bytes turns 30 seconds into 31, an empty one leaves 30. The division
// is done in double, so part seconds count.
double TransferTimeLimit(double seconds, std::size_t bodyBytes)
{
    return seconds + static_cast<double>(bodyBytes) / static_cast<double>(kSlowestLineBytesPerSecond);
}

// Other reserved characters are escaped: "a&b c/d" becomes "a%26b%20c/d", so a value cannot end
// its own parameter.
QString PercentEncodeQueryValue(const QString& value)
{
    // Unreserved characters stay by default; these four are harmless inside
    // a query value and keep lists, paths and addresses readable.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral(",/:@")));
}

namespace {

std::mutex gTestAuthorityMutex;
std::string gTestAuthority;

// curl's global set-up must be done once before a handle is made; call_once makes threads that
// arrive together wait for the first.
void EnsureCurlInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

NSError MakeURLError(long code, const QString& description, const QString& url)
{
    PlistValue info = PlistValue::Dictionary();
    info.insert(NSLocalizedDescriptionKey, description);
    if (!url.isNull())
        info.insert(NSURLErrorFailingURLStringErrorKey, url);
    return NSError::errorWithDomain(NSURLErrorDomain, code, info);
}

// The code of a curl result; `overLimit` tells a refused write from others.
long URLErrorCodeForCurlResult(CURLcode result, bool overLimit, bool cancelled)
{
    // Tested first because a cancelled transfer can reach curl as a refused write, which would
    // otherwise come out as NSURLErrorUnknown.
    if (cancelled)
        return NSURLErrorCancelled;
    switch (result) {
    // Also the result when the low-speed check set in Prepare() ends a stalled transfer.
    case CURLE_OPERATION_TIMEDOUT:
        return NSURLErrorTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return NSURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return NSURLErrorCannotConnectToHost;
    case CURLE_URL_MALFORMAT:
        return NSURLErrorBadURL;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return NSURLErrorUnsupportedURL;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return NSURLErrorSecureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return NSURLErrorServerCertificateUntrusted;
    case CURLE_ABORTED_BY_CALLBACK:
        return NSURLErrorCancelled;
    case CURLE_FILESIZE_EXCEEDED:
        return NSURLErrorDataLengthExceedsMaximum;
    // WriteCallback refuses for three reasons: cancellation, dealt with above; too many bytes,
    // which sets `overLimit`; and a sink that failed, for which DownloadToFile puts its own error
    // in place.
    case CURLE_WRITE_ERROR:
        return overLimit ? NSURLErrorDataLengthExceedsMaximum : NSURLErrorUnknown;
    case CURLE_TOO_MANY_REDIRECTS:
        return NSURLErrorHTTPTooManyRedirects;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return NSURLErrorNetworkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
        return NSURLErrorBadServerResponse;
    case CURLE_BAD_CONTENT_ENCODING:
        return NSURLErrorCannotDecodeContentData;
    default:
        return NSURLErrorUnknown;
    }
}

// An address this client may send to: http or https with a host. Answers
// 0, or the error code that refuses it before any connection is made.
long CheckRequestURL(const QString& url)
{
    if (url.trimmed().isEmpty())
        return NSURLErrorBadURL;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return NSURLErrorBadURL;
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return NSURLErrorUnsupportedURL;
    if (parsed.host().isEmpty())
        return NSURLErrorBadURL;
    return 0;
}

bool IsFollowedRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

// One transfer: the easy handle, what its callbacks collect on the transfer
// thread, and, for a connection, what the starting thread shares with it.
struct NSURLConnection::State {
    NSMutableURLRequest request;
    std::size_t maximumReplyBytes { kDefaultMaximumReplyBytes };

    // Connection only (the starting thread's side).
    NSURLConnection* owner { nullptr };
    // Not owned; it has to stay valid until the connection is cancelled or destroyed, since queued
    // steps call it.
    NSURLConnectionDelegate* delegate { nullptr };
    QPointer<QObject> receiver; // lives on the starting thread
    std::thread worker;
    CURLM* multi { nullptr };
    std::atomic<bool> cancelled { false };
    bool started { false };
    // Above 0 while a delegate call is on the stack; the destructor then must not delete
    // `receiver` directly.
    int delivering { 0 }; // delegate calls in progress (starting thread)

    // Transfer thread only.
    bool async { false };
    CURL* easy { nullptr };
    curl_slist* headerList { nullptr };
    char errorText[CURL_ERROR_SIZE] {};
    long status { 0 };
    std::vector<std::pair<QString, QString>> headers;
    bool headersComplete { false };
    bool responseDelivered { false };
    std::size_t receivedBytes { 0 };
    bool overLimit { false };
    QByteArray body; // the synchronous send's collected reply
    // When set, the synchronous send's reply goes here instead of `body`; a
    // false answer ends the transfer.
    std::function<bool(const char*, std::size_t)> sink;

    // The easy handle goes first because it still refers to the header list, which curl does not
    // copy.
    ~State()
    {
        if (easy)
            curl_easy_cleanup(easy);
        if (headerList)
            curl_slist_free_all(headerList);
    }

    // Builds the response from the current status and headers. The address is the one reached
    // after redirects, or the requested one if curl has none to give. Fields that occur more than
    // once are joined under the first spelling: "Vary: a" and "vary: b" give "Vary" with "a, b".
    NSHTTPURLResponse Response() const
    {
        NSHTTPURLResponse response;
        response.statusCode = status;
        char* effective = nullptr;
        if (easy && curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            response.URL = QString::fromUtf8(effective);
        else
            response.URL = request.URL();
        for (const auto& [name, value] : headers) {
            QString existing;
            QString key = name;
            for (std::size_t i = 0; i < response.allHeaderFields.count(); ++i) {
                if (response.allHeaderFields.keyAt(i).compare(name, Qt::CaseInsensitive) == 0) {
                    key = response.allHeaderFields.keyAt(i);
                    existing = response.allHeaderFields.valueAt(i).toString();
                    break;
                }
            }
            response.allHeaderFields.insert(key, existing.isNull() ? value : existing + QStringLiteral(", ") + value);
        }
        return response;
    }

    // The current response is the final one (not a 1xx, not a redirect that
    // curl goes on to follow).
    bool IsFinalResponse() const
    {
        if (status < 200)
            return false;
        if (!IsFollowedRedirect(status))
            return true;
        // curl can only follow a redirect that names a target, so a 302 without Location is the
        // final reply.
        for (const auto& header : headers)
            if (header.first.compare(QLatin1String("Location"), Qt::CaseInsensitive) == 0)
                return false;
        return true;
    }

    // Posts a step to the starting thread; it runs only while not cancelled.
    template <typename Step>
    void Post(std::shared_ptr<State> self, Step step)
    {
        // The queued step holds `self`, which keeps this state, and the counter it changes, alive
        // even if the delegate destroys the connection during the call.
        QObject* target = receiver.data();
        if (!target)
            return;
        QMetaObject::invokeMethod(target, [self = std::move(self), step = std::move(step)]() {
            // Tested when the step runs and not when it is posted, so that a cancel() on the
            // starting thread also silences steps already in the queue.
            if (self->cancelled.load() || !self->owner || !self->delegate)
                return;
            ++self->delivering;
            step(*self->owner, *self->delegate);
            --self->delivering;
        }, Qt::QueuedConnection);
    }

    // Weak, because a shared pointer to itself would keep the state alive for ever. The worker
    // holds a strong one during the transfer, so lock() succeeds in the callbacks.
    std::weak_ptr<State> selfForCallbacks;

    // Posts the response once per final reply. It is called after the header block, before each
    // piece of data and at the end; `responseDelivered` lets only the first of these through, so
    // the delegate sees the response before the data.
    void DeliverResponseIfDue()
    {
        if (!async || responseDelivered || !headersComplete || !IsFinalResponse())
            return;
        responseDelivered = true;
        if (auto self = selfForCallbacks.lock()) {
            NSHTTPURLResponse response = Response();
            Post(self, [response](NSURLConnection& connection, NSURLConnectionDelegate& delegate) {
                delegate.connectionDidReceiveResponse(connection, response);
            });
        }
    }

    // curl calls this once per complete header line. "HTTP/1.1 200 OK" sets the status to 200 and
    // drops what an earlier response left; a blank line closes the block; an indented line
    // continues the previous value; a line without a name before its colon is ignored. Returning
    // the full length tells curl to go on.
    static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* context)
    {
        auto* state = static_cast<State*>(context);
        const std::size_t length = size * count;
        QByteArray line(data, static_cast<qsizetype>(length));
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("HTTP/")) {
            // A new response (after a 1xx or a redirect) starts afresh.
            const QList<QByteArray> parts = line.split(' ');
            state->status = parts.size() > 1 ? parts.at(1).toLong() : 0;
            state->headers.clear();
            state->headersComplete = false;
            state->responseDelivered = false;
            state->body.clear();
            state->receivedBytes = 0;
        } else if (line.isEmpty()) {
            state->headersComplete = true;
            state->DeliverResponseIfDue();
        } else if ((line.startsWith(' ') || line.startsWith('\t')) && !state->headers.empty()) {
            state->headers.back().second += QLatin1Char(' ') + QString::fromLatin1(line.trimmed());
        } else {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                state->headers.emplace_back(QString::fromLatin1(line.left(colon).trimmed()),
                    QString::fromLatin1(line.mid(colon + 1).trimmed()));
        }
        return length;
    }

    // Takes the decoded body piece by piece. Answering less than `length` makes curl end the
    // transfer with CURLE_WRITE_ERROR; ErrorFor() then looks for the reason in `cancelled` and
    // `overLimit`.
    static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* context)
    {
        auto* state = static_cast<State*>(context);
        const std::size_t length = size * count;
        if (state->cancelled.load())
            return 0;
        if (!state->IsFinalResponse())
            return length; // the body of a redirect being followed
        // The subtraction cannot wrap, as `receivedBytes` never exceeds the maximum, whereas a sum
        // could overflow. With a maximum of 100 and 90 received, a piece of 10 passes and one of
        // 11 is refused.
        if (length > state->maximumReplyBytes - state->receivedBytes) {
            state->overLimit = true;
            state->body.clear();
            return 0;
        }
        state->receivedBytes += length;
        if (!state->async && state->sink)
            return state->sink(data, length) ? length : 0;
        if (!state->async) {
            // A body of announced length is gathered in one block.
            if (state->body.isNull()) {
                // Stays -1 when the server announces no length. It is only a hint for the size of
                // the block: a compressed reply can unpack to more, and append() then grows it.
                curl_off_t announced = -1;
                if (curl_easy_getinfo(state->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK
                    && announced > 0 && static_cast<std::size_t>(announced) <= state->maximumReplyBytes)
                    state->body.reserve(static_cast<qsizetype>(announced));
            }
            state->body.append(data, static_cast<qsizetype>(length));
            return length;
        }
        // A copy of its own: curl's buffer is only valid during this call, and the step runs later
        // on another thread.
        QByteArray piece(data, static_cast<qsizetype>(length));
        state->headersComplete = true;
        state->DeliverResponseIfDue();
        if (auto self = state->selfForCallbacks.lock())
            state->Post(self, [piece](NSURLConnection& connection, NSURLConnectionDelegate& delegate) {
                delegate.connectionDidReceiveData(connection, piece);
            });
        return length;
    }

    // curl calls this regularly during a transfer, also when no data moves; a non-zero answer
    // aborts it with CURLE_ABORTED_BY_CALLBACK.
    static int ProgressCallback(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<State*>(context)->cancelled.load() ? 1 : 0;
    }

    // Prepares the easy handle; 0 or the error code that refuses the request.
    long Prepare()
    {
        EnsureCurlInitialised();
        if (long refused = CheckRequestURL(request.URL()))
            return refused;
        easy = curl_easy_init();
        if (!easy)
            return NSURLErrorUnknown;
        const QByteArray url = request.URL().toUtf8();
        curl_easy_setopt(easy, CURLOPT_URL, url.constData()); // copied by curl
        // Without this curl may use SIGALRM to time out name lookups, which is unfit for a program
        // with several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // What went out over TLS (a password, a form) never follows a redirect
        // to plain http.
        const bool secure = QUrl(request.URL()).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        {
            std::lock_guard lock(gTestAuthorityMutex);
            if (!gTestAuthority.empty())
                curl_easy_setopt(easy, CURLOPT_CAINFO, gTestAuthority.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        // An interval of 0 or less falls back to the default, and the connect interval in turn to
        // this value. curl takes whole milliseconds: 2.5 seconds become 2500.
        const double seconds = request.timeoutInterval() > 0 ? request.timeoutInterval()
                                                             : NSMutableURLRequest::kDefaultTimeoutInterval;
        const double connectSeconds = request.connectTimeoutInterval() > 0 ? request.connectTimeoutInterval() : seconds;
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectSeconds * 1000.0));
        // A slow line that still moves bytes is no failure: the whole transfer
        // may take as long as its body needs, and only a transfer that stands
        // still for the interval is ended.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
            static_cast<long>(TransferTimeLimit(seconds, static_cast<std::size_t>(request.HTTPBody().size())) * 1000.0));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // At least 1, since curl takes 0 as no check: 0.4 seconds round to 0 and are raised to 1.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, std::lround(seconds)));
        // An announced length above the maximum fails before the body is read; WriteCallback's own
        // count covers replies that announce none or unpack to more.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maximumReplyBytes));
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &State::HeaderCallback);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &State::WriteCallback);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &State::ProgressCallback);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);

        const QString method = request.HTTPMethod().isEmpty() ? QStringLiteral("GET") : request.HTTPMethod();
        const QByteArray& body = request.HTTPBody();
        // A GET with a body goes to the last branch: curl is set up as for a POST, and
        // CUSTOMREQUEST puts the word GET in the request line.
        if (method == QLatin1String("GET") && body.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (method == QLatin1String("HEAD")) {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            if (method != QLatin1String("POST"))
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.toUtf8().constData());
            // The body stays in this state's own request for the whole transfer.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.constData());
        }
        // The body goes at once, as the request's own fields say, without a
        // "100 Continue" round trip.
        headerList = curl_slist_append(headerList, "Expect:");
        for (const auto& [name, value] : request.allHTTPHeaderFields()) {
            // curl reads "Name:" with nothing after it as an order to drop its own field, so an
            // empty value is written "Name;", which sends the field without content.
            const QByteArray line = value.isEmpty() ? name.toUtf8() + ';' : name.toUtf8() + ": " + value.toUtf8();
            if (line.contains('\r') || line.contains('\n'))
                continue; // a field never carries a line end into the next one
            headerList = curl_slist_append(headerList, line.constData());
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
        return 0;
    }

    // Prefers curl's detailed message for this transfer to the general text of the result code.
    // The size error gets its own text, as curl may only know of a failed write.
    NSError ErrorFor(CURLcode result) const
    {
        const long code = URLErrorCodeForCurlResult(result, overLimit, cancelled.load());
        QString text = QString::fromUtf8(errorText);
        if (text.isEmpty())
            text = QString::fromUtf8(curl_easy_strerror(result));
        if (code == NSURLErrorDataLengthExceedsMaximum)
            text = QStringLiteral("The reply is larger than %1 bytes.").arg(maximumReplyBytes);
        return MakeURLError(code, text, request.URL());
    }
};

NSURLConnection::NSURLConnection(const NSMutableURLRequest& request, NSURLConnectionDelegate* delegate,
    std::size_t maximumReplyBytes)
    : fState(std::make_shared<State>())
{
    fState->request = request;
    fState->delegate = delegate;
    fState->owner = this;
    fState->maximumReplyBytes = maximumReplyBytes;
    fState->async = true;
}

// The order counts: stop the worker, join it, and only then clean up the multi handle it was
// using. Clearing `owner` makes a step that outlives the connection return without a call.
NSURLConnection::~NSURLConnection()
{
    cancel();
    if (fState->worker.joinable())
        fState->worker.join();
    if (fState->multi)
        curl_multi_cleanup(fState->multi);
    fState->multi = nullptr;
    fState->owner = nullptr;
    if (QObject* receiver = fState->receiver.data()) {
        // Steps still queued are dropped with their receiver; one being
        // delivered right now finishes before the receiver goes.
        if (QThread::currentThread() == receiver->thread() && fState->delivering == 0)
            delete receiver;
        else
            receiver->deleteLater();
    }
}

bool NSURLConnection::isStarted() const
{
    return fState->started;
}

const NSMutableURLRequest& NSURLConnection::originalRequest() const
{
    return fState->request;
}

// Sends no delegate call. The flag is set before the wake-up so that the worker, on leaving
// curl_multi_poll, finds it at once instead of after up to a second; curl_multi_wakeup is made to
// be called from another thread.
void NSURLConnection::cancel()
{
    fState->cancelled.store(true);
    if (fState->multi)
        curl_multi_wakeup(fState->multi);
}

// Works once per object; later calls do nothing, even after a failure. Errors found here are
// posted as well, so the delegate is never called from inside start() itself.
void NSURLConnection::start()
{
    if (fState->started)
        return;
    fState->started = true;
    fState->receiver = new QObject;
    fState->selfForCallbacks = fState;
    const long refused = fState->Prepare();
    if (refused) {
        const NSError error = MakeURLError(refused,
            refused == NSURLErrorUnsupportedURL ? QStringLiteral("unsupported URL") : QStringLiteral("bad URL"),
            fState->request.URL());
        fState->Post(fState, [error](NSURLConnection& connection, NSURLConnectionDelegate& delegate) {
            delegate.connectionDidFailWithError(connection, error);
        });
        return;
    }
    fState->multi = curl_multi_init();
    if (!fState->multi || curl_multi_add_handle(fState->multi, fState->easy) != CURLM_OK) {
        const NSError error = MakeURLError(NSURLErrorUnknown, QStringLiteral("no transfer"), fState->request.URL());
        fState->Post(fState, [error](NSURLConnection& connection, NSURLConnectionDelegate& delegate) {
            delegate.connectionDidFailWithError(connection, error);
        });
        return;
    }
    std::shared_ptr<State> state = fState;
    fState->worker = std::thread([state] {
        int running = 1;
        while (running && !state->cancelled.load()) {
            if (curl_multi_perform(state->multi, &running) != CURLM_OK)
                break;
            if (running)
                curl_multi_poll(state->multi, nullptr, 0, 1000, nullptr);
        }
        if (state->cancelled.load()) {
            curl_multi_remove_handle(state->multi, state->easy);
            return;
        }
        // Stands if curl_multi_perform failed and left no finished message, so that such an end is
        // reported as an error.
        CURLcode result = CURLE_FAILED_INIT;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(state->multi, &queued))
            if (message->msg == CURLMSG_DONE && message->easy_handle == state->easy)
                result = message->data.result;
        curl_multi_remove_handle(state->multi, state->easy);
        if (result == CURLE_OK) {
            // Covers a reply whose response has not been posted yet, so that it still precedes
            // connectionDidFinishLoading.
            state->headersComplete = true;
            state->DeliverResponseIfDue();
            state->Post(state, [](NSURLConnection& connection, NSURLConnectionDelegate& delegate) {
                delegate.connectionDidFinishLoading(connection);
            });
        } else {
            const NSError error = state->ErrorFor(result);
            state->Post(state, [error](NSURLConnection& connection, NSURLConnectionDelegate& delegate) {
                delegate.connectionDidFailWithError(connection, error);
            });
        }
    });
}

namespace {

// A download's answer outside 200-299 fails it; a null error otherwise.
NSError DownloadStatusError(const QString& url, const NSHTTPURLResponse& response)
{
    if (response.statusCode >= 200 && response.statusCode <= 299)
        return NSError();
    NSLog("Download of %s answered status %ld", qUtf8Printable(url), response.statusCode);
    return MakeURLError(NSURLErrorBadServerResponse,
        QStringLiteral("The server answered with status %1.").arg(response.statusCode), url);
}

} // namespace

// Runs `state`'s request on the calling thread; false with `error` set when
// it failed.
bool NSURLConnection::PerformSynchronously(State& state, NSHTTPURLResponse* response, NSError* error)
{
    if (response)
        *response = NSHTTPURLResponse();
    if (error)
        *error = NSError();
    if (const long refused = state.Prepare()) {
        if (error)
            *error = MakeURLError(refused,
                refused == NSURLErrorUnsupportedURL ? QStringLiteral("unsupported URL") : QStringLiteral("bad URL"),
                state.request.URL());
        return false;
    }
    const CURLcode result = curl_easy_perform(state.easy);
    // Filled in even when the transfer failed later, as long as a status line arrived. The status
    // itself is not judged here: a complete 404 reply counts as success.
    if (response && state.status > 0)
        *response = state.Response();
    if (result != CURLE_OK) {
        if (error)
            *error = state.ErrorFor(result);
        return false;
    }
    return true;
}

QByteArray NSURLConnection::sendSynchronousRequest(const NSMutableURLRequest& request, NSHTTPURLResponse* response,
    NSError* error, std::size_t maximumReplyBytes)
{
    State state;
    state.request = request;
    state.maximumReplyBytes = maximumReplyBytes;
    if (!PerformSynchronously(state, response, error))
        return QByteArray();
    // A null array means failure to the callers, so an empty reply is turned into an empty,
    // non-null one.
    if (state.body.isNull())
        return QByteArray("");
    return state.body;
}

// Writes the reply to a temporary file and renames it to `path` only after the transfer, the
// status and the close have all succeeded. On failure the temporary file is removed and whatever
// stood at `path` is left as it was.
bool NSURLConnection::DownloadToFile(const QString& url, const std::string& path, std::size_t maximumBytes,
    NSError* error, double timeoutInterval, double connectTimeoutInterval)
{
    if (error)
        *error = NSError();
    // "a/b.txt" gives folder "a" and name "b.txt"; "b.txt" alone gives ".". For "/b.txt" the
    // folder is empty and the slash added below restores the root. Sharing the folder keeps the
    // rename within one file system.
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + "/" + AtomicTemporaryPrefix(name) + "XXXXXX";
    // Replaces the six X in place, so `temporary` then holds the real name. The file starts with
    // mode 0600, hence the fchmod.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        if (error)
            *error = MakeURLError(NSURLErrorCannotWriteToFile, QString::fromLocal8Bit(std::strerror(errno)), url);
        return false;
    }
    ::fchmod(fd, 0644);

    State state;
    state.request = NSMutableURLRequest::requestWithURL(url, NSURLRequestReloadIgnoringLocalCacheData, timeoutInterval);
    state.request.setConnectTimeoutInterval(connectTimeoutInterval);
    state.maximumReplyBytes = maximumBytes;
    int writeError = 0;
    // Called during PerformSynchronously, while `fd` and `writeError` are still in scope. A short
    // write advances and goes on: of 100 bytes, 60 written leave 40 for the next turn.
    state.sink = [fd, &writeError](const char* data, std::size_t length) {
        while (length > 0) {
            const ssize_t written = ::write(fd, data, length);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                // A write of 0 sets no errno, so a non-zero code is chosen; `writeError` must
                // differ from 0 to be noticed below.
                writeError = written < 0 ? errno : ENOSPC;
                return false;
            }
            data += written;
            length -= static_cast<std::size_t>(written);
        }
        return true;
    };
    NSHTTPURLResponse response;
    NSError failure;
    bool done = PerformSynchronously(state, &response, &failure);
    if (writeError) {
        failure = MakeURLError(NSURLErrorCannotWriteToFile, QString::fromLocal8Bit(std::strerror(writeError)), url);
        done = false;
    } else if (done) {
        failure = DownloadStatusError(url, response);
        done = failure.isNull();
    }
    // Closed in every case; close() can still report a delayed write error, which counts only if
    // all went well so far.
    if (::close(fd) != 0 && done) {
        failure = MakeURLError(NSURLErrorCannotWriteToFile, QString::fromLocal8Bit(std::strerror(errno)), url);
        done = false;
    }
    if (done && ::rename(temporary.c_str(), path.c_str()) != 0) {
        failure = MakeURLError(NSURLErrorCannotWriteToFile, QString::fromLocal8Bit(std::strerror(errno)), url);
        done = false;
    }
    if (!done) {
        ::unlink(temporary.c_str());
        if (error)
            *error = failure;
    }
    return done;
}

bool NSDownloadURLToFile(const QString& url, const std::string& path, std::size_t maximumBytes, NSError* error,
    double timeoutInterval, double connectTimeoutInterval)
{
    return NSURLConnection::DownloadToFile(url, path, maximumBytes, error, timeoutInterval, connectTimeoutInterval);
}

// Collects the whole reply in memory, with the same status rule as a download to a file: null for
// a failed transfer or a status outside 200-299, an empty non-null array for an empty 2xx reply.
QByteArray NSDataWithContentsOfURL(const QString& url, std::size_t maximumBytes, NSError* error,
    double timeoutInterval, double connectTimeoutInterval)
{
    NSMutableURLRequest request
        = NSMutableURLRequest::requestWithURL(url, NSURLRequestReloadIgnoringLocalCacheData, timeoutInterval);
    request.setConnectTimeoutInterval(connectTimeoutInterval);
    NSHTTPURLResponse response;
    NSError failure;
    QByteArray data = NSURLConnection::sendSynchronousRequest(request, &response, &failure, maximumBytes);
    if (data.isNull()) {
        if (error)
            *error = failure;
        return QByteArray();
    }
    if (const NSError refused = DownloadStatusError(url, response); !refused.isNull()) {
        if (error)
            *error = refused;
        return QByteArray();
    }
    if (error)
        *error = NSError();
    return data;
}

// Takes effect for requests prepared afterwards; handles already set up keep their authorities.
void SetURLTestCertificateAuthority(const QString& pemPath)
{
    std::lock_guard lock(gTestAuthorityMutex);
    gTestAuthority = pemPath.toStdString();
}
