#pragma once
// The station's HTTP request engine. A caller describes a request in one
// dictionary, the request description, and the engine encodes it as a GET
// address with a query, a multipart/form-data POST of form fields with an
// optional image or movie file, or a multipart POST carrying one XML
// document. This part of the class is the encoding: each builder returns a
// new request or body, or nil (a null value) when it cannot build one.
//
// Request description keys (all optional unless a builder needs them):
//   baseUrl           text: the service address (GET: the query follows it)
//   keys              dictionary: field name -> text or array of texts
//   doPostFormMethod  boolean number: YES sends a multipart POST, else a GET
//   doXmlMethod       boolean number: with POST, `keys` go as one XML
//                     document (only a number object selects it)
//   doNotUploadImage  boolean: with a form POST, no file is attached
//   edFileName        text: the file sent as part "imgfile"
//   mainXmlKeyName    text: root element of the XML document
//   attributes        dictionary: attributes of that root element
//
// Field values: a text is used as it is, an array is joined with ",", any
// other kind is left out ("Skipping Key"); values are trimmed of white space
// and line ends. In a GET address each value is percent-encoded so that it
// cannot end its parameter (PercentEncodeQueryValue); field names are
// written as given. Base addresses come from settings, never from here.
//
// No copy of a body is written anywhere: bodies carry passwords, tokens and
// customer data.
//
// Sending (the engine object): `doRunCustomAppsWithInfoNew` sends a request
// asynchronously (the transfer runs on the HTTP client's worker thread, its
// steps are applied on the calling thread while that thread's event loop
// runs) or synchronously (blocking the calling thread up to the request's
// time-out). The reply dictionary is a copy of the request description with
// the reply keys below; when the request ends, the request's `sender` is
// called back with the engine and the reply. Failures post the local
// "UploadDoneNotification", which every engine evaluates into
// "UploadSuccessNotification" or "UploadFailNotification" (an HTTP status
// other than 200 is shown to the operator first). An asynchronous request
// that gets no reply is ended by the upload time-out guard
// (getUploadTimeOut + getURLRequestTimeout from its start): "UploadDone"
// with an engine error, and no call back. The worker thread never touches
// the engine or its reply. No reply is copied to any file.
//
// Reply keys: httpStatusCode (integer), httpAllHeaderFields (dictionary),
// httpReturnData (data), httpError (an error as a dictionary, see
// NSErrorToPlist), httpOurCustomStatus / httpOurCustomMessage (texts),
// httpResponse (the response as a dictionary, interpreting mode only);
// httpOurCustomError is read by the evaluation and set by nobody here.

#include "system/PlistValue.h"
#include "system/URLConnection.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThread;
class VorlUrlHandler;
class VorlUrlRequestSender; // who is called back when a request ends (below)

// A request as callers hand it to the engine: the description (a property
// list) and, beside it, the objects a property list cannot hold.
struct VorlUrlRequest {
    PlistValue description { PlistValue::Dictionary() };
    VorlUrlRequestSender* sender { nullptr };
    // The sender's handler of the reply, carried through for it.
    std::function<void(const PlistValue& reply)> processSelector;
    // An upload of the upload dispatcher: when it finishes, the reply (with
    // the site's <response> status and message, when it gives them) is
    // posted as "UploadDoneNotification" and so evaluated into success or
    // failure like every failure.
    bool postsUploadDone { false };
};

// The object named as a request's `sender`: called once when the request
// ends (finish or transport failure, not a time-out), on the thread that sent
// it, with the engine and the reply. The handler may add to the reply; the
// engine's reply dictionary is that same reply. A sender must outlive its
// requests (or the engine).
class VorlUrlRequestSender {
public:
    virtual ~VorlUrlRequestSender() = default;
    virtual void didEndNSURLConnection(VorlUrlHandler& engine, VorlUrlRequest& reply) = 0;
};

// The local notifications of uploads (the process's notification centre).
// The last three carry a reply dictionary and the engine's identifier as
// object.
extern const QString kUploadStartNotification;   // "UploadStartNotification"
extern const QString kUploadDoneNotification;    // "UploadDoneNotification"
extern const QString kUploadSuccessNotification; // "UploadSuccessNotification"
extern const QString kUploadFailNotification;    // "UploadFailNotification"

// The domain and code of the engine's own errors.
extern const QString kVorlErrorDomain; // "VorlDomain"
inline constexpr long kVorlErrorCode = 1000;

// An error as a reply dictionary holds it: { domain, code, userInfo } (the
// message under NSLocalizedDescriptionKey in userInfo), and back.
PlistValue NSErrorToPlist(const NSError& error);
NSError NSErrorFromPlist(const PlistValue& value); // a null error for anything else
// A response as a reply dictionary holds it: { URL, statusCode, allHeaderFields }.
PlistValue NSHTTPURLResponseToPlist(const NSHTTPURLResponse& response);

class VorlUrlHandler : public NSURLConnectionDelegate {
public:
    // Registers the engine for the four upload notifications (any object);
    // asynchronous and verbose.
    VorlUrlHandler();
    // Unregisters (waiting for a notification being handled), stops the
    // guard and cancels a running request.
    ~VorlUrlHandler() override;
    VorlUrlHandler(const VorlUrlHandler&) = delete;
    VorlUrlHandler& operator=(const VorlUrlHandler&) = delete;

    // --- Class constants ---
    // The upload time-out (seconds) added to the request time-out for the
    // asynchronous guard.
    static double getUploadTimeOut();
    // The time-out interval of every request the engine builds (seconds).
    static double getURLRequestTimeout();
    // The base address of the photo-lookup service's API, from the setting
    // "VorlMxqServiceURL" of the user defaults (null when not set).
    static QString getPrefMxqURL();
    static QString getMxqFuseAction(); // "NoFuseActionAllowed"
    // Test seam: replaces the two time-outs (60 s and 60 s); a value that is
    // not positive restores its constant.
    static void setTimeOutsForTesting(double uploadTimeOut, double requestTimeout);

    // The engine's identity as the object of its notifications.
    const QString& engineIdentifier() const { return fIdentifier; }

    // --- Fields ---
    void* fProgressDelegate() const { return fProgress; }
    void setFProgressDelegate(void* delegate) { fProgress = delegate; }
    bool fStarted() const { return fStartedFlag; }
    void setFStarted(bool started) { fStartedFlag = started; }
    bool fDoAsync() const { return fAsync; }
    void setFDoAsync(bool doAsync) { fAsync = doAsync; }
    bool fDoVerbose() const { return fVerbose.load(); }
    void setFDoVerbose(bool verbose) { fVerbose = verbose; }
    // The reply dictionary of the current request (null before the first).
    const PlistValue& fResponseDictionary() const;
    void setFResponseDictionary(const PlistValue& reply);
    // The reply with its sender and handler (null before the first request).
    std::shared_ptr<VorlUrlRequest> fResponse() const { return fReply; }
    const QByteArray& fReceivedData() const { return fReceived; }
    NSURLConnection* fNSURLConn() const { return fConnection.get(); }
    // The thread whose event loop the asynchronous request's steps reach.
    QThread* fRunLoop() const { return fLoopThread; }
    // True while the upload time-out guard runs.
    bool fUploadTimeOutTimer() const;

    // --- Sending ---
    // Builds the request (POST when `doPostFormMethod`, else GET) with the
    // User-Agent, and sends it asynchronously when fDoAsync, else
    // synchronously inside the guard. Always true.
    bool doRunCustomAppsWithInfoNew(const VorlUrlRequest& request);
    // The same without a User-Agent; the synchronous form sends only and
    // puts its results into `request` (sendUrlRequestOnly). Always true.
    bool doRunFuseActionOnly(VorlUrlRequest& request);
    // True when a connection was made (false for no request).
    bool sendAndProcessUrlRequestAsync(const std::optional<NSMutableURLRequest>& request,
        const VorlUrlRequest& description);
    // The blocking send giving the same reply, call back and notifications
    // as the asynchronous one. Always true.
    bool sendAndProcessUrlRequestSync(const std::optional<NSMutableURLRequest>& request,
        const VorlUrlRequest& description);
    // Blocking; the results go into `description` itself: "NSError" (the
    // error), or `responseDictionary` (the parsed reply with "returnData"),
    // or "FAIL" with the parse error. Posts nothing, calls nobody. Always true.
    bool sendUrlRequestOnly(const std::optional<NSMutableURLRequest>& request, VorlUrlRequest& description);
    // Blocking; interprets a <response> with status and message, posts
    // "UploadDoneNotification" and empties `description`. Always true.
    bool sendAndProcessUrlRequest(const std::optional<NSMutableURLRequest>& request, VorlUrlRequest& description);

    // --- The steps of a request ---
    void connectionDidReceiveResponse(NSURLConnection& connection, const NSHTTPURLResponse& response) override;
    void connectionDidReceiveData(NSURLConnection& connection, const QByteArray& data) override;
    void connectionDidFinishLoading(NSURLConnection& connection) override;
    void connectionDidFailWithError(NSURLConnection& connection, const NSError& error) override;
    // Ends the request: unschedules the connection and calls the sender back.
    void finishNSUrlConnection(NSURLConnection* connection);

    // --- The upload time-out guard ---
    void setupUploadTimeOutTimer(const PlistValue& userInfo);
    void destroyUploadTimeOutTimer();
    void uploadTimerFired();

    // --- Notification handlers ---
    void handleNotification_UploadDone(const QString& object, const PlistValue& reply);
    void handleNotification_UploadSuccess(const QString& object, const PlistValue& reply);
    void handleNotification_UploadFail(const QString& object, const PlistValue& reply);
    void handleNotification_ScanFolder(const QString& object, const PlistValue& info);
    void applicationWillTerminate();

    // --- GET ---
    // "<baseUrl>?<name>=<value>&..." in the dictionary's order; null without
    // a text `baseUrl`.
    static QString buildCustomURLString(const PlistValue& requestDescription);
    // A GET for that address, reloading and not cached, with the engine's
    // time-out; nil when the address is not a valid URL.
    static std::optional<NSMutableURLRequest> buildURLRequestString(const PlistValue& requestDescription);

    // --- POST ---
    // The multipart POST of the form fields (with the file `edFileName` as
    // "imgfile" unless `doNotUploadImage`), or of the XML document when
    // `doXmlMethod` is a number holding YES. Nil without `baseUrl`, with
    // neither `edFileName` nor `doNotUploadImage`, or without a body.
    static std::optional<NSMutableURLRequest> buildURLRequestPostForm(const PlistValue& requestDescription);
    // The form POST only; needs `baseUrl`, `edFileName` and `keys`.
    static std::optional<NSMutableURLRequest> buildURLRequestPostFormNew(const PlistValue& requestDescription);

    // --- Bodies ---
    // A delimiter line and one field part per usable entry of `keys`.
    static QByteArray buildCustomPostBodyData(const PlistValue& keys);
    // The same with the file part at the end when the path and the part name
    // are given; a missing file is left out ("Problem with Adding Image
    // Data").
    static QByteArray buildCustomPostBodyData(const PlistValue& keys, const QString& imagePath, const QString& key);
    // The XML document of `keys` (root `mainXmlKeyName` with `attributes`)
    // as the single part "data"; nil without `keys`, an empty body when the
    // writer yields no text.
    static QByteArray buildCustomPostBodyDataAsXMLData3(const PlistValue& requestDescription);
    // The XML document of `dictionary` under the root "printstation".
    static QByteArray buildCustomPostBodyDataAsXMLData(const PlistValue& dictionary);
    static QByteArray buildCustomPostBodyDataAsXMLData(const PlistValue& dictionary, const QString& imagePath,
        const QString& key);

    // --- The upload dispatcher ---
    // An upload description (dictionary) names the image `edFileName`, the
    // account `edUser` / `edPasswd`, `edEventName`, `edClientName`, and the
    // site: `edKelvoraInfo` (the KV5 upload when its `prefCustomFuseAction`
    // is "upload.kv5", else the Plaxt e-mail upload) or `uploadInfo` with
    // the site code `f` ("pelmo": the transit upload). The outcome comes as
    // "UploadDoneNotification" and then "UploadSuccessNotification" or
    // "UploadFailNotification". Interface thread only.
    //
    // Service addresses are settings of the user defaults, empty unless set:
    // a site whose address is not set builds no request. Account names,
    // passwords and access keys of the sites are kept in the encrypted
    // settings store and never logged.

    // "UploadStartNotification": queues doRunHttpUploaderInThread with the
    // upload description on the interface thread's event loop, and returns.
    void handleNotification_UploadStart(const QString& object, const PlistValue& uploadInfo);
    // Runs the upload of a description (a notification's userInfo or a
    // dictionary); logs "Passed NO Info" for none and "Unknown Class Type
    // Found" for a value that is no dictionary.
    void doRunHttpUploaderInThread(const PlistValue& info);
    // The same; nothing of the description is written anywhere.
    void doRunHttpUploaderInThreadForReal(const PlistValue& info);
    // Picks the site and hands its request to the engine: true when a
    // request was handed over. An upload description with `uploadInfo` but
    // no site code is emptied (after "UploadDoneNotification" with the error).
    bool doRunHttpUploaderWithInfo(PlistValue& uploadInfo);
    // The Plaxt e-mail upload: false when no request can be built.
    bool doRunCustomAppsWithInfo(const PlistValue& uploadInfo);

    // Request builders: a copy of the upload description with `keys` and
    // `baseUrl`, or null when the site's data, account or address is missing.
    static PlistValue addKeysForKV5Site(const PlistValue& uploadInfo);
    static PlistValue addKeysForPlaxtEmailUpload(const PlistValue& uploadInfo);
    static PlistValue addKeysForTransitSite(const PlistValue& uploadInfo);
    static PlistValue addKeysForNormalKV5Site(const PlistValue& uploadInfo);  // always null
    static PlistValue addKeysForNormalMXQ4Site(const PlistValue& uploadInfo); // always null
    // Test requests of the maker's services, with the test account of the
    // encrypted settings store.
    static PlistValue addKeysForMxq4SiteTest(const PlistValue& uploadInfo);
    static PlistValue addKeysForTransitUploadTest(const PlistValue& uploadInfo);
    // Rewrites a KV5 request in place into its XML form for the KV5 firm's
    // "/upload/" service. Without the site's access key (encrypted settings
    // store) or the service address the request is emptied, so that nothing
    // is sent, and the answer is false.
    static bool translateKeysForXML(PlistValue& request);

    // Service addresses (user defaults; null when not set).
    static QString getPrefUploadServiceURL();     // "VorlUploadServiceURL"
    static QString getPrefKV5ServiceURL();        // "VorlKV5ServiceURL"
    static QString getPrefUploadTestServiceURL(); // "VorlUploadTestServiceURL"
    // Keys of the encrypted settings store.
    static const QString kKV5AccessKeySetting;    // "VorlKV5AccessKey"
    static const QString kUploadTestUserSetting;  // "VorlUploadTestUser"
    static const QString kUploadTestPasswordSetting; // "VorlUploadTestPassword"

private:
    struct Guard;
    void ApplyResponse(const NSHTTPURLResponse& response, bool fromConnection);
    void ApplyFinish();
    void ApplyFailure(const NSError& error);
    // Posts a copy: an observer may replace the engine's reply meanwhile.
    void PostNotification(const QString& name, PlistValue reply);
    void ForgetConnection();
    // Posts the finished upload of the dispatcher (postsUploadDone).
    void ReportUploadOutcome(const std::shared_ptr<VorlUrlRequest>& finished);

    QString fIdentifier;
    void* fProgress { nullptr };
    bool fStartedFlag { false };
    bool fAsync { true };
    std::atomic<bool> fVerbose { true }; // read by handlers on any thread
    std::shared_ptr<VorlUrlRequest> fReply;
    QByteArray fReceived; // null: nothing held
    std::unique_ptr<NSURLConnection> fConnection;
    bool fConnectionRunning { false };
    QThread* fLoopThread { nullptr };
    // The thread of the connection held; only that thread forgets it.
    std::atomic<QThread*> fConnectionThread { nullptr };
    std::unique_ptr<Guard> fGuard;
    std::size_t fGuardBodyBytes { 0 }; // the body of the request the guard watches
    std::vector<int> fObservers;
    // Lives as long as the engine: a queued upload start checks it.
    std::shared_ptr<int> fAlive { std::make_shared<int>(0) };
};
