/*
 * Turns a request description, a plist dictionary, into a GET address or a multipart POST, sends
 * it blocking or through a connection that calls back, and writes status, headers, body and errors
 * into a copy of that dictionary as the reply. The callbacks, the time-out guard and the blocking
 * send share fConnection, fReceived and fReply, so the reply must be in place before a transfer
 * starts. A finished reply goes to the request's sender and, as a notification, to the handler
 * further down, which judges it and posts success or failure.
 */
#include "net/VorlUrlHandler.h"

#include "net/LoggedAddress.h"

#include "framework/Alerts.h"
#include "framework/Timer.h"
#include "base/MacDates.h"
#include "jobexport/VorlXmlWriter.h"
#include "net/VorlMutableData.h"
#include "net/VorlNSXmlParser.h"
#include "system/Log.h"
#include "system/NotificationCenter.h"
#include "system/UserDefaults.h"

#include <QAbstractEventDispatcher>
#include <QLocale>
#include <QStringDecoder>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace {

// Keys of the request description. The reply starts as a copy of that dictionary, so baseUrl is
// still at hand when a failure message has to name the address.
const QString kBaseUrl = QStringLiteral("baseUrl");
const QString kKeys = QStringLiteral("keys");
const QString kDoXmlMethod = QStringLiteral("doXmlMethod");
const QString kDoNotUploadImage = QStringLiteral("doNotUploadImage");
const QString kEdFileName = QStringLiteral("edFileName");
const QString kMainXmlKeyName = QStringLiteral("mainXmlKeyName");
const QString kAttributes = QStringLiteral("attributes");

// A number's text as a number object describes itself.
QString NumberText(const PlistValue& value)
{
    // A boolean becomes 1 or 0, not a word, and a real takes the fewest digits that read back as
    // the same value. The null result for other kinds is what FieldText tests for.
    switch (value.type()) {
    case PlistValue::Type::Integer:
        return QString::number(value.toInteger());
    case PlistValue::Type::Boolean:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case PlistValue::Type::Real:
        return QString::number(value.toReal(), 'g', QLocale::FloatingPointShortest);
    default:
        return QString();
    }
}

// The text of one field: a text as it is, an array joined with ","; trimmed
// of white space and line ends. Null for any other kind of value.
QString FieldText(const PlistValue& value)
{
    if (value.isString())
        return value.toString().trimmed();
    // Only the joined text is trimmed, not each item: the items " a" and " b " join to " a, b "
    // and come out as "a, b".
    if (value.isArray()) {
        QStringList items;
        for (std::size_t i = 0; i < value.count(); ++i) {
            const PlistValue& item = value.at(i);
            const QString text = item.isString() ? item.toString() : NumberText(item);
            // One item that is neither a text nor a number makes the whole field null, so the
            // callers skip it instead of sending a list with a gap.
            if (text.isNull())
                return QString();
            items.append(text);
        }
        return items.join(QLatin1Char(',')).trimmed();
    }
    // A number standing alone ends here too; numbers turn into text only as items of an array.
    return QString();
}

// A flag read as a boolean: a number by its value, a text as a text's
// boolean value reads (after blanks, a sign and zeros: Y, y, T, t or 1-9).
bool FlagValue(const PlistValue& value)
{
    if (value.isNumber())
        return value.toBool();
    if (!value.isString())
        return false;
    const QString text = value.toString();
    // The index walks over blanks, one sign and leading zeros, and the first character left
    // decides. " +007" stops at the 7 and is true, "00" runs out of characters and is false, "no"
    // stops at the n and is false.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text.at(i);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')
        || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

// Strict mode refuses an address with characters that do not belong in it, where QUrl's tolerant
// default would mend it. Only the syntax is judged, not the scheme or whether a host is named.
bool IsValidRequestURL(const QString& text)
{
    return !text.isEmpty() && QUrl(text, QUrl::StrictMode).isValid();
}

NSMutableURLRequest MultipartPostRequest(const QString& baseUrl)
{
    NSMutableURLRequest request = NSMutableURLRequest::requestWithURL(baseUrl,
        NSURLRequestReloadIgnoringLocalCacheData, VorlUrlHandler::getURLRequestTimeout());
    request.setHTTPMethod(QStringLiteral("POST"));
    // A receiver splits the body at the boundary named in this header, so the parts must be set
    // off with the same string. The body is added by the caller once it has been built.
    request.setValueForHTTPHeaderField(QStringLiteral("multipart/form-data; boundary=%1").arg(getBoundaryString()),
        QStringLiteral("Content-Type"));
    return request;
}

// The XML document as the single part "data" (null when a value holds the
// delimiter).
QByteArray XmlBody(const PlistValue& conversion, const PlistValue& lookup)
{
    VorlXmlWriter writer;
    writer.setMLookupArrayName(lookup);
    // A failed conversion gives a null array, which the request builders take as a refusal. An
    // empty array that is not null passes their isNull test, and the request is sent.
    if (!writer.doStartConversion3(conversion))
        return QByteArray();
    const QString text = writer.getMString();
    if (text.isEmpty())
        return QByteArray(""); // no document: the request goes with an empty body
    QByteArray body;
    appendBoundary(body);
    // Any result other than Appended gives up the whole body, since the document is its only part
    // and nothing would be left worth sending.
    if (AppendXmlFilePart(body, PlistValue(text), QStringLiteral("data"), QStringLiteral("xml"))
        != VorlPartResult::Appended)
        return QByteArray();
    return body;
}

// The body with the file part at its end; a missing file is left out and the
// body goes without it; a file that cannot be read or holds the delimiter
// refuses the body.
QByteArray WithFilePart(QByteArray body, const QString& imagePath, const QString& key)
{
    // A null body stays null, so adding a file cannot undo a refusal made while the fields were
    // written. Without a path or a key there is no file part to add.
    if (body.isNull() || imagePath.isNull() || key.isNull())
        return body;
    switch (AppendFilePart(body, imagePath, key)) {
    case VorlPartResult::Appended:
        return body;
    case VorlPartResult::HoldsDelimiter:
    case VorlPartResult::Unreadable:
        return QByteArray();
    default:
        NSLog("Problem with Adding Image Data: %s", qUtf8Printable(imagePath));
        return body;
    }
}

// Goes to the XML writer through setMLookupArrayName. The body built from a full request
// description takes all three pairs, the one built from a bare dictionary takes userdata alone.
PlistValue LookupArrayNames(bool allThree)
{
    PlistValue lookup = PlistValue::Dictionary();
    lookup.insert(QStringLiteral("userdata"), PlistValue("user"));
    if (allThree) {
        lookup.insert(QStringLiteral("tickets"), PlistValue("ticket"));
        lookup.insert(QStringLiteral("images"), PlistValue("img"));
    }
    return lookup;
}

} // namespace


QString VorlUrlHandler::buildCustomURLString(const PlistValue& requestDescription)
{
    const PlistValue& base = requestDescription.value(kBaseUrl);
    if (!base.isString()) {
        NSLog("buildCustomURLString: no baseUrl");
        return QString();
    }
    const PlistValue& keys = requestDescription.value(kKeys);
    QStringList entries;
    // When keys is absent or not a dictionary the loop ends at once, and the address becomes the
    // base with a bare question mark behind it.
    for (std::size_t i = 0; i < keys.count() && keys.isDictionary(); ++i) {
        const QString text = FieldText(keys.valueAt(i));
        if (text.isNull()) {
            NSLog("Skipping Key %s", qUtf8Printable(keys.keyAt(i)));
            continue;
        }
        // Both texts go into one arg call, which fills the two places in a single pass, so a
        // percent sign inside a key or value is not taken for a place marker. Only the value is
        // encoded here; a key has to be fit for a query already.
        entries.append(QStringLiteral("%1=%2").arg(keys.keyAt(i), PercentEncodeQueryValue(text)));
    }
    // For a base B and the keys a = " x " and b = "y" the result is B?a=x&b=y, in the order in
    // which the dictionary lists its keys.
    return QStringLiteral("%1?%2").arg(base.toString(), entries.join(QLatin1Char('&')));
}

std::optional<NSMutableURLRequest> VorlUrlHandler::buildURLRequestString(const PlistValue& requestDescription)
{
    const QString address = buildCustomURLString(requestDescription);
    // A description without baseUrl gives a null address, which fails this test as well, so one
    // exit serves both cases.
    if (!IsValidRequestURL(address)) {
        NSLog("buildURLRequestString: not a valid URL: %s", qUtf8Printable(AddressForLog(address)));
        return std::nullopt;
    }
    // The local cache is passed over, so the answer comes from the service itself and not from an
    // earlier reply to the same address.
    return NSMutableURLRequest::requestWithURL(address, NSURLRequestReloadIgnoringLocalCacheData,
        getURLRequestTimeout());
}

std::optional<NSMutableURLRequest> VorlUrlHandler::buildURLRequestPostForm(const PlistValue& requestDescription)
{
    const bool doNotUploadImage = FlagValue(requestDescription.value(kDoNotUploadImage));
    const PlistValue& base = requestDescription.value(kBaseUrl);
    const PlistValue& fileName = requestDescription.value(kEdFileName);
    const PlistValue& keys = requestDescription.value(kKeys);
    const PlistValue& xmlFlag = requestDescription.value(kDoXmlMethod);
    // Unlike doNotUploadImage, this flag counts only when it is a number: the text "1" leaves the
    // XML form off.
    const bool doXmlMethod = xmlFlag.isNumber() && xmlFlag.toBool();

    // Checked before the kind of body is chosen, so the XML form, which adds no file part, also
    // needs either edFileName or doNotUploadImage.
    if (!base.isString() || (fileName.isNull() && !doNotUploadImage)) {
        NSLog("buildURLRequestPostForm: no baseUrl, or no edFileName without doNotUploadImage");
        return std::nullopt;
    }
    if (!IsValidRequestURL(base.toString())) {
        NSLog("buildURLRequestPostForm: not a valid URL: %s", qUtf8Printable(AddressForLog(base.toString())));
        return std::nullopt;
    }
    NSMutableURLRequest request = MultipartPostRequest(base.toString());
    QByteArray body;
    // The XML form wins over the image flag. Only the last branch adds the file, as a part named
    // imgfile behind the fields.
    if (doXmlMethod)
        body = buildCustomPostBodyDataAsXMLData3(requestDescription);
    else if (doNotUploadImage)
        body = buildCustomPostBodyData(keys);
    else
        body = buildCustomPostBodyData(keys, fileName.toString(), QStringLiteral("imgfile"));
    // Null means refused, for instance because a value held the delimiter. An empty body from the
    // XML writer is not null and is sent.
    if (body.isNull()) {
        NSLog("postBody returned NIL");
        return std::nullopt;
    }
    request.setHTTPBody(body);
    return request;
}

std::optional<NSMutableURLRequest> VorlUrlHandler::buildURLRequestPostFormNew(const PlistValue& requestDescription)
{
    const PlistValue& base = requestDescription.value(kBaseUrl);
    const PlistValue& fileName = requestDescription.value(kEdFileName);
    const PlistValue& keys = requestDescription.value(kKeys);
    // Stricter than buildURLRequestPostForm: edFileName must be present even when doNotUploadImage
    // keeps the file out, and missing keys refuse the request. The doXmlMethod flag is not looked
    // at.
    if (!base.isString() || fileName.isNull() || keys.isNull()) {
        NSLog("buildURLRequestPostFormNew: needs baseUrl, edFileName and keys");
        return std::nullopt;
    }
    if (!IsValidRequestURL(base.toString())) {
        NSLog("buildURLRequestPostFormNew: not a valid URL: %s", qUtf8Printable(AddressForLog(base.toString())));
        return std::nullopt;
    }
    NSMutableURLRequest request = MultipartPostRequest(base.toString());
    const QByteArray body = FlagValue(requestDescription.value(kDoNotUploadImage))
        ? buildCustomPostBodyData(keys)
        : buildCustomPostBodyData(keys, fileName.toString(), QStringLiteral("imgfile"));
    if (body.isNull()) {
        NSLog("postBody returned NIL");
        return std::nullopt;
    }
    request.setHTTPBody(body);
    return request;
}

QByteArray VorlUrlHandler::buildCustomPostBodyData(const PlistValue& keys)
{
    QByteArray body;
    appendBoundary(body);
    // Keys that are not a dictionary add no fields, and the body then holds just what
    // appendBoundary wrote.
    for (std::size_t i = 0; i < keys.count() && keys.isDictionary(); ++i) {
        const QString text = FieldText(keys.valueAt(i));
        if (text.isNull()) {
            NSLog("Skipping Key %s", qUtf8Printable(keys.keyAt(i)));
            continue;
        }
        // A text that holds the delimiter would be cut in two by the receiver and shift the parts
        // behind it, so the whole body is given up rather than this one field.
        if (AppendFieldPart(body, PlistValue(text), keys.keyAt(i)) == VorlPartResult::HoldsDelimiter)
            return QByteArray();
    }
    return body;
}

QByteArray VorlUrlHandler::buildCustomPostBodyData(const PlistValue& keys, const QString& imagePath,
    const QString& key)
{
    return WithFilePart(buildCustomPostBodyData(keys), imagePath, key);
}

QByteArray VorlUrlHandler::buildCustomPostBodyDataAsXMLData3(const PlistValue& requestDescription)
{
    const PlistValue& keys = requestDescription.value(kKeys);
    // Only missing keys are refused here; an empty dictionary goes on to the writer.
    if (keys.isNull()) {
        NSLog("buildCustomPostBodyDataAsXMLData3: no keys");
        return QByteArray();
    }
    // The writer gets a dictionary of its own with just these three entries, so the rest of the
    // description, such as baseUrl or the flags, does not reach the document.
    PlistValue conversion = PlistValue::Dictionary();
    conversion.insert(QStringLiteral("dictionary"), keys);
    conversion.insert(kMainXmlKeyName, requestDescription.value(kMainXmlKeyName));
    conversion.insert(kAttributes, requestDescription.value(kAttributes));
    return XmlBody(conversion, LookupArrayNames(true));
}

QByteArray VorlUrlHandler::buildCustomPostBodyDataAsXMLData(const PlistValue& dictionary)
{
    if (dictionary.isNull())
        return QByteArray();
    PlistValue conversion = PlistValue::Dictionary();
    conversion.insert(QStringLiteral("dictionary"), dictionary);
    // A fixed name stands where the request description would supply mainXmlKeyName, and no
    // attributes are passed.
    conversion.insert(kMainXmlKeyName, PlistValue("printstation"));
    return XmlBody(conversion, LookupArrayNames(false));
}

QByteArray VorlUrlHandler::buildCustomPostBodyDataAsXMLData(const PlistValue& dictionary, const QString& imagePath,
    const QString& key)
{
    return WithFilePart(buildCustomPostBodyDataAsXMLData(dictionary), imagePath, key);
}

// ---------------------------------------------------------------------------
// Sending

const QString kUploadStartNotification = QStringLiteral("UploadStartNotification");
// Posted with the reply as user info when a transfer has ended. handleNotification_UploadDone
// answers it with one of the next two, unless the notice came from another engine.
const QString kUploadDoneNotification = QStringLiteral("UploadDoneNotification");
const QString kUploadSuccessNotification = QStringLiteral("UploadSuccessNotification");
const QString kUploadFailNotification = QStringLiteral("UploadFailNotification");
const QString kVorlErrorDomain = QStringLiteral("VorlDomain");

namespace {

const QString kSender = QStringLiteral("sender");
const QString kDoPostFormMethod = QStringLiteral("doPostFormMethod");
// Keys under which the sending steps write what they found, beside the description's own entries.
// httpError and httpOurCustomError mark a failure by being present, whatever they hold.
const QString kHttpStatusCode = QStringLiteral("httpStatusCode");
const QString kHttpAllHeaderFields = QStringLiteral("httpAllHeaderFields");
const QString kHttpReturnData = QStringLiteral("httpReturnData");
const QString kHttpError = QStringLiteral("httpError");
const QString kHttpOurCustomStatus = QStringLiteral("httpOurCustomStatus");
const QString kHttpOurCustomMessage = QStringLiteral("httpOurCustomMessage");
const QString kHttpOurCustomError = QStringLiteral("httpOurCustomError");
const QString kHttpResponse = QStringLiteral("httpResponse");
const QString kFail = QStringLiteral("FAIL");

const QString kUserAgent = QStringLiteral("Nzwp-UweqIfihzgok/simbxdd3.7.6/MCCMFfepgvYQWOV");
// Each engine's identifier begins with this text. handleNotification_UploadDone relies on it to
// tell another engine's notice from one posted by some other object.
const QString kEnginePrefix = QStringLiteral("VorlUrlHandler#");
const QString kMxqURLSetting = QStringLiteral("VorlMxqServiceURL");

// In seconds. The guard adds the two, so its limit starts from 60 + 60 = 120 before the size of
// the body is taken into account.
constexpr double kUploadTimeOut = 60.0;
constexpr double kURLRequestTimeout = 60.0;
// Zero or less means not set, and the getters then return the constants above. Atomic, since
// engines on several threads may read these while a test sets them.
std::atomic<double> gUploadTimeOutForTesting { 0 };
std::atomic<double> gRequestTimeoutForTesting { 0 };
std::atomic<long> gEngineNumber { 0 };

// The services answer with short XML documents or pages: more is no answer
// of theirs, and only the start of a text is shown to the operator.
constexpr std::size_t kServiceReplyBytes = 1024 * 1024;
constexpr qsizetype kShownMessageCharacters = 2000;

// A text of 2,500 characters comes back as its first 2,000 and an ellipsis, one of exactly 2,000
// unchanged. A value that is not a text passes through as it is.
PlistValue ShownMessage(const PlistValue& message)
{
    if (!message.isString() || message.toString().size() <= kShownMessageCharacters)
        return message;
    return PlistValue(message.toString().left(kShownMessageCharacters) + QStringLiteral("\u2026"));
}

// What a failure code means, in the operator's words: an HTTP status or a
// transfer error of the URL domain.
QString FailureInWords(long code)
{
    // The transfer errors of the URL domain are negative and HTTP statuses positive, so both kinds
    // of code can share one number without a clash; the default case tells them apart by sign.
    switch (code) {
    case NSURLErrorTimedOut:
        return QStringLiteral("the connection timed out");
    case NSURLErrorCannotConnectToHost:
        return QStringLiteral("the server refused the connection");
    case NSURLErrorCannotFindHost:
        return QStringLiteral("the server's name is not known");
    case NSURLErrorServerCertificateUntrusted:
        return QStringLiteral("the server's certificate is not trusted");
    case NSURLErrorSecureConnectionFailed:
        return QStringLiteral("no secure connection could be made");
    case NSURLErrorNetworkConnectionLost:
        return QStringLiteral("the connection was lost");
    case NSURLErrorDataLengthExceedsMaximum:
        return QStringLiteral("the server's reply is too large");
    case NSURLErrorHTTPTooManyRedirects:
        return QStringLiteral("the server redirected too often");
    case NSURLErrorUnsupportedURL:
        return QStringLiteral("the address or its redirect is not allowed");
    case NSURLErrorBadURL:
        return QStringLiteral("the address is not valid");
    case NSURLErrorBadServerResponse:
        return QStringLiteral("the server's reply could not be read");
    default:
        return code > 0 ? QStringLiteral("the server answered with status %1").arg(code)
                        : QStringLiteral("the transfer failed");
    }
}

// A header field of a reply's header dictionary, its name compared without
// regard to case; null when absent or not a text.
QString HeaderText(const PlistValue& headers, const QString& name)
{
    // The first field whose name matches decides, even when its value is not a text: the search
    // then ends with null and does not go on to a later match.
    for (std::size_t i = 0; i < headers.count() && headers.isDictionary(); ++i)
        if (headers.keyAt(i).compare(name, Qt::CaseInsensitive) == 0)
            return headers.valueAt(i).isString() ? headers.valueAt(i).toString() : QString();
    return QString();
}

// An absent value matches nothing, so callers can pass the result of a lookup without testing it
// first.
bool SameText(const PlistValue& value, const char* text)
{
    return value.isString() && value.toString().compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
}

std::optional<NSMutableURLRequest> BuildRequest(const PlistValue& description)
{
    // A description without the flag reads as false and is sent as a GET with its fields in the
    // address.
    return FlagValue(description.value(kDoPostFormMethod)) ? VorlUrlHandler::buildURLRequestPostForm(description)
                                                          : VorlUrlHandler::buildURLRequestString(description);
}

} // namespace

PlistValue NSErrorToPlist(const NSError& error)
{
    PlistValue value = PlistValue::Dictionary();
    value.insert(QStringLiteral("domain"), PlistValue(error.domain));
    value.insert(QStringLiteral("code"), PlistValue::Integer(error.code));
    // Anything but a dictionary is replaced by an empty one, so that a reader of the entry can
    // look up keys without testing its type.
    value.insert(QStringLiteral("userInfo"), error.userInfo.isDictionary() ? error.userInfo : PlistValue::Dictionary());
    return value;
}

NSError NSErrorFromPlist(const PlistValue& value)
{
    const PlistValue& domain = value.value(QStringLiteral("domain"));
    // The way back from NSErrorToPlist. Without a text as domain there is no error to rebuild, and
    // the null error returned reads as no failure.
    if (!value.isDictionary() || !domain.isString())
        return NSError();
    return NSError::errorWithDomain(domain.toString(), long(value.value(QStringLiteral("code")).toInteger()),
        value.value(QStringLiteral("userInfo")));
}

PlistValue NSHTTPURLResponseToPlist(const NSHTTPURLResponse& response)
{
    PlistValue value = PlistValue::Dictionary();
    value.insert(QStringLiteral("URL"), PlistValue(response.URL));
    value.insert(QStringLiteral("statusCode"), PlistValue::Integer(response.statusCode));
    value.insert(QStringLiteral("allHeaderFields"), response.allHeaderFields);
    return value;
}

// The upload time-out guard: a one-shot NSTimer of the interface thread, or,
// for an engine used on another thread, a one-shot timer of that thread's
// event loop (the loop its asynchronous steps need anyway).
struct VorlUrlHandler::Guard {
    // At most one of the two timers is set, depending on the thread that made the guard. Both stay
    // empty on a thread without an event loop.
    std::unique_ptr<NSTimer> timer;
    QTimer* threadTimer { nullptr };
    PlistValue userInfo;

    ~Guard()
    {
        // Stopping comes first: the timer object lives on until its event loop deletes it, and a
        // late timeout would call into an engine that has dropped this guard or is already gone.
        if (threadTimer) {
            // Possibly inside its own signal: deleted by its event loop.
            threadTimer->stop();
            threadTimer->deleteLater();
        }
    }
};

VorlUrlHandler::VorlUrlHandler()
    : fIdentifier(kEnginePrefix + QString::number(++gEngineNumber))
{
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    // Pairs each notification with its handler, so a new one needs only a line here; the loop
    // below registers it and keeps its token for the destructor.
    const std::pair<const QString*, void (VorlUrlHandler::*)(const QString&, const PlistValue&)> handlers[] = {
        { &kUploadStartNotification, &VorlUrlHandler::handleNotification_UploadStart },
        { &kUploadDoneNotification, &VorlUrlHandler::handleNotification_UploadDone },
        { &kUploadSuccessNotification, &VorlUrlHandler::handleNotification_UploadSuccess },
        { &kUploadFailNotification, &VorlUrlHandler::handleNotification_UploadFail },
    };
    for (const auto& [name, handler] : handlers)
        fObservers.push_back(center.addObserver(*name,
            [this, method = handler](const QString&, const QString& object, const PlistValue& userInfo) {
                (this->*method)(object, userInfo);
            }));
}

VorlUrlHandler::~VorlUrlHandler()
{
    // Once removed, no handler of this engine runs or is running.
    for (int token : fObservers)
        NSNotificationCenter::defaultCenter().removeObserver(token);
    fObservers.clear();
    // From here on the order runs from what could call into the engine, the queued start, the
    // guard and the transfer, to the reply that those steps write to.
    fAlive.reset(); // a queued upload start finds the engine gone
    fGuard.reset();
    fConnection.reset(); // cancels a running transfer
    fReply.reset();
    fProgress = nullptr;
    fStartedFlag = false;
}

double VorlUrlHandler::getUploadTimeOut()
{
    const double seconds = gUploadTimeOutForTesting.load();
    return seconds > 0 ? seconds : kUploadTimeOut;
}

double VorlUrlHandler::getURLRequestTimeout()
{
    const double seconds = gRequestTimeoutForTesting.load();
    return seconds > 0 ? seconds : kURLRequestTimeout;
}

QString VorlUrlHandler::getPrefMxqURL()
{
    // Read anew at each call, so a changed setting takes effect with the next one. A missing
    // setting, or one that is not a text, gives null.
    const PlistValue value = UserDefaults::standardUserDefaults().objectForKey(kMxqURLSetting);
    return value.isString() ? value.toString() : QString();
}

QString VorlUrlHandler::getMxqFuseAction()
{
    return QStringLiteral("NoFuseActionAllowed");
}

void VorlUrlHandler::setTimeOutsForTesting(double uploadTimeOut, double requestTimeout)
{
    // These values hold for all engines in the process, not for one. Passing zero brings back the
    // built-in limits.
    gUploadTimeOutForTesting.store(uploadTimeOut);
    gRequestTimeoutForTesting.store(requestTimeout);
}

const PlistValue& VorlUrlHandler::fResponseDictionary() const
{
    // A static null value gives the returned reference something lasting to name when there is no
    // reply. Otherwise the reference holds only as long as the current reply does.
    static const PlistValue none;
    return fReply ? fReply->description : none;
}

void VorlUrlHandler::setFResponseDictionary(const PlistValue& reply)
{
    // The reply object is kept when there is one, so its sender stays and whoever else holds it
    // sees the new dictionary. A newly made one names no request of the caller.
    if (!fReply)
        fReply = std::make_shared<VorlUrlRequest>();
    fReply->description = reply;
}

bool VorlUrlHandler::fUploadTimeOutTimer() const
{
    return fGuard != nullptr;
}

bool VorlUrlHandler::doRunCustomAppsWithInfoNew(const VorlUrlRequest& request)
{
    // A copy, because sending replaces fReply and calls the sender back, and the caller's object
    // may change or go away meanwhile.
    const VorlUrlRequest info = request;
    std::optional<NSMutableURLRequest> built = BuildRequest(info.description);
    if (built)
        built->setValueForHTTPHeaderField(kUserAgent, QStringLiteral("User-Agent"));
    if (fAsync) {
        sendAndProcessUrlRequestAsync(built, info);
    } else {
        // Must be set before the guard is made, as setupUploadTimeOutTimer reads it to lengthen
        // the limit for a large body.
        fGuardBodyBytes = built ? static_cast<std::size_t>(built->HTTPBody().size()) : 0;
        setupUploadTimeOutTimer(info.description);
        sendAndProcessUrlRequestSync(built, info);
        // The send may have taken the guard down already, and a second time has no effect. This
        // call covers the path on which no request could be built and nothing was sent.
        destroyUploadTimeOutTimer();
    }
    // True even when no request could be built: how it went shows in the reply and the
    // notifications, not in this result.
    return true;
}

bool VorlUrlHandler::doRunFuseActionOnly(VorlUrlRequest& request)
{
    const std::optional<NSMutableURLRequest> built = BuildRequest(request.description);
    // The two ways leave their result in different places. Asynchronously it gathers in fReply and
    // request stays as it was; blocking, sendUrlRequestOnly writes it into request itself.
    if (fAsync) {
        sendAndProcessUrlRequestAsync(built, request);
    } else {
        fGuardBodyBytes = built ? static_cast<std::size_t>(built->HTTPBody().size()) : 0;
        setupUploadTimeOutTimer(PlistValue());
        sendUrlRequestOnly(built, request);
        destroyUploadTimeOutTimer();
    }
    return true;
}

void VorlUrlHandler::ForgetConnection()
{
    // Destroying a connection cancels it; it may be the one whose step is
    // running (the client allows that).
    fConnection.reset();
    fConnectionRunning = false;
    // With no thread recorded, handleNotification_UploadDone leaves the connection alone until the
    // next transfer records its own.
    fConnectionThread.store(nullptr);
}

bool VorlUrlHandler::sendAndProcessUrlRequestAsync(const std::optional<NSMutableURLRequest>& request,
    const VorlUrlRequest& description)
{
    if (!request) {
        NSLog("VorlUrlHandler: UNABLE to create NSURLRequest");
        return false;
    }
    // Copied before fReply is replaced below, since the caller may have passed the old reply's own
    // description by reference.
    const VorlUrlRequest info = description;
    ForgetConnection();
    // Empty rather than null, so that a transfer failing before its first byte still gets an
    // httpReturnData entry from ApplyFailure.
    fReceived = QByteArray("");
    fReply = std::make_shared<VorlUrlRequest>(info);

    // The guard ends a request that gets no reply; the transfer's own limit
    // lies beyond it, so that it is the guard that answers.
    NSMutableURLRequest transfer = *request;
    // With the default limits this is 2 * (60 + 60) + 5 = 245 seconds, against the 120 from which
    // the guard starts.
    transfer.setTimeoutInterval(2 * (getUploadTimeOut() + getURLRequestTimeout()) + 5);
    fConnection = std::make_unique<NSURLConnection>(transfer, this, kServiceReplyBytes);
    // The running flag, the thread and the guard are all in place before start, so the first
    // callback or an early timeout finds the state it tests.
    fConnectionRunning = true;
    fLoopThread = QThread::currentThread();
    fConnectionThread.store(fLoopThread);
    fGuardBodyBytes = static_cast<std::size_t>(transfer.HTTPBody().size());
    setupUploadTimeOutTimer(info.description);
    // The address is cut at the question mark, as the query behind it carries the field values.
    if (fVerbose)
        NSLog("VorlUrlHandler: %s %s (asynchronous)", qUtf8Printable(transfer.HTTPMethod()),
            qUtf8Printable(transfer.URL().section(QLatin1Char('?'), 0, 0)));
    fConnection->start();
    return true;
}

bool VorlUrlHandler::sendAndProcessUrlRequestSync(const std::optional<NSMutableURLRequest>& request,
    const VorlUrlRequest& description)
{
    if (!request) {
        NSLog("VorlUrlHandler: UNABLE to create NSURLRequest");
        return true;
    }
    const VorlUrlRequest info = description;
    // Ends an asynchronous transfer still running on this engine, whose steps would otherwise
    // write into the reply made next.
    ForgetConnection();
    fReply = std::make_shared<VorlUrlRequest>(info);
    if (fVerbose)
        NSLog("VorlUrlHandler: %s %s (synchronous)", qUtf8Printable(request->HTTPMethod()),
            qUtf8Printable(request->URL().section(QLatin1Char('?'), 0, 0)));
    NSHTTPURLResponse response;
    NSError error;
    fReceived = NSURLConnection::sendSynchronousRequest(*request, &response, &error, kServiceReplyBytes);
    if (!error.isNull()) {
        // ApplyFailure posts the notice and calls the sender back itself, so nothing is left to do
        // after it.
        ApplyFailure(error);
        return true;
    }
    // False because the whole body is already in fReceived: with true, the reset made for a new
    // response would wipe it before ApplyFinish stores it.
    ApplyResponse(response, false);
    ApplyFinish();
    // Held here because the sender, called back on the next line, may start a new request and
    // thereby put another reply into fReply.
    const std::shared_ptr<VorlUrlRequest> finished = fReply;
    finishNSUrlConnection(nullptr);
    ReportUploadOutcome(finished);
    return true;
}

bool VorlUrlHandler::sendUrlRequestOnly(const std::optional<NSMutableURLRequest>& request,
    VorlUrlRequest& description)
{
    if (!request) {
        NSLog("VorlUrlHandler: UNABLE to create NSURLRequest");
        return true;
    }
    // This way leaves fReply alone, calls no sender and posts no notice. Whatever comes back, an
    // error, a failed parse or the parsed answer, is written into the caller's description.
    NSError error;
    const QByteArray bytes = NSURLConnection::sendSynchronousRequest(*request, nullptr, &error, kServiceReplyBytes);
    if (!error.isNull()) {
        NSLog("VorlUrlHandler: send only failed (%ld)", error.code);
        description.description.insert(QStringLiteral("NSError"), NSErrorToPlist(error));
        return true;
    }
    std::unique_ptr<VorlNSXmlParser> parser = VorlNSXmlParser::initWithData(bytes);
    // When no parser can be made from the bytes the description stays as it was, without an entry
    // for success or failure.
    if (!parser)
        return true;
    parser->setDoVerbose(true);
    if (!parser->parse()) {
        description.description.insert(kHttpOurCustomStatus, PlistValue(kFail));
        description.description.insert(kHttpOurCustomMessage, PlistValue(parser->parserError().localizedDescription));
        return true;
    }
    PlistValue result = parser->getMDictionary();
    if (!result.isNull()) {
        // The raw bytes travel beside the parsed values, so a caller can still reach what the
        // parser did not turn into entries.
        result.insert(QStringLiteral("returnData"), PlistValue(bytes));
        description.description.insert(QStringLiteral("responseDictionary"), result);
    }
    return true;
}

bool VorlUrlHandler::sendAndProcessUrlRequest(const std::optional<NSMutableURLRequest>& request,
    VorlUrlRequest& description)
{
    if (!request) {
        NSLog("VorlUrlHandler: UNABLE to create NSURLRequest");
        return true;
    }
    const VorlUrlRequest info = description;
    ForgetConnection();
    fReply = std::make_shared<VorlUrlRequest>(info);
    PlistValue& reply = fReply->description;
    NSHTTPURLResponse response;
    NSError error;
    const QByteArray bytes = NSURLConnection::sendSynchronousRequest(*request, &response, &error, kServiceReplyBytes);
    // A status of zero means that no HTTP response arrived. Both entries are then left out, and
    // the error entry below tells what happened.
    if (response.statusCode != 0) {
        reply.insert(kHttpResponse, NSHTTPURLResponseToPlist(response));
        reply.insert(kHttpStatusCode, PlistValue::Integer(response.statusCode));
    }
    if (!error.isNull())
        reply.insert(kHttpError, NSErrorToPlist(error));
    if (!bytes.isNull())
        reply.insert(kHttpReturnData, PlistValue(bytes));
    // Only a transfer without an error is parsed. After an error the bytes, if there are some, are
    // kept in httpReturnData and httpOurCustomStatus is not set.
    if (error.isNull()) {
        std::unique_ptr<VorlNSXmlParser> parser = VorlNSXmlParser::initWithData(bytes);
        if (!parser || !parser->parse()) {
            reply.insert(kHttpOurCustomStatus, PlistValue(kFail));
            reply.insert(kHttpOurCustomMessage,
                PlistValue(parser ? parser->parserError().localizedDescription : QStringLiteral("no reply")));
        } else {
            const PlistValue& result = parser->getMDictionary();
            const PlistValue& inner = result.value(QStringLiteral("response"));
            // The answer may sit inside a response entry or be the top level itself, and status
            // and message are looked up in whichever applies.
            const PlistValue& answer = inner.isNull() ? result : inner;
            const PlistValue& status = answer.value(QStringLiteral("status"));
            const PlistValue& message = answer.value(QStringLiteral("message"));
            // Both halves are needed: a status without a message, or the reverse, counts as FAIL
            // even when the HTTP status was 200.
            if (status.isNull() || message.isNull()) {
                reply.insert(kHttpOurCustomStatus, PlistValue(kFail));
                reply.insert(kHttpOurCustomMessage,
                    PlistValue("Not enough data returned for message/status response pair...A"));
            } else {
                reply.insert(kHttpOurCustomStatus, status);
                reply.insert(kHttpOurCustomMessage, ShownMessage(message));
            }
        }
    }
    PostNotification(kUploadDoneNotification, reply);
    // The caller's description is emptied at the end. The result lives on in fReply and in the
    // notice just posted.
    description.description = PlistValue::Dictionary();
    return true;
}

// --- The steps ---------------------------------------------------------------

void VorlUrlHandler::connectionDidReceiveResponse(NSURLConnection& connection, const NSHTTPURLResponse& response)
{
    // A step of a connection that has since been replaced must not write into the new request's
    // reply, so the address of the connection is compared first. The other callbacks do the same.
    if (&connection == fConnection.get())
        ApplyResponse(response, true);
}

void VorlUrlHandler::connectionDidReceiveData(NSURLConnection& connection, const QByteArray& data)
{
    if (&connection != fConnection.get())
        return;
    if (fReceived.isNull())
        fReceived = QByteArray("");
    fReceived.append(data);
}

void VorlUrlHandler::connectionDidFinishLoading(NSURLConnection& connection)
{
    if (&connection != fConnection.get())
        return;
    // Cleared before the outcome is reported: handleNotification_UploadDone forgets the connection
    // only when this flag is off.
    fConnectionRunning = false;
    ApplyFinish();
    // Taken before the call back, in which the sender may start a new request; the outcome
    // reported afterwards then still belongs to this one.
    const std::shared_ptr<VorlUrlRequest> finished = fReply;
    finishNSUrlConnection(&connection);
    ReportUploadOutcome(finished);
}

void VorlUrlHandler::ReportUploadOutcome(const std::shared_ptr<VorlUrlRequest>& finished)
{
    if (!finished || !finished->postsUploadDone)
        return;
    PlistValue& reply = finished->description;
    // The site's own verdict, when its answer is a <response> with both.
    const PlistValue& data = reply.value(kHttpReturnData);
    // A status already set, such as the FAIL that ApplyFinish gives a web page, is left standing.
    // The search for the tag spares other replies a parse.
    if (!reply.contains(kHttpOurCustomStatus) && data.isData() && data.toData().contains("<response")) {
        std::unique_ptr<VorlNSXmlParser> parser = VorlNSXmlParser::initWithData(data.toData());
        if (parser && parser->parse()) {
            const PlistValue& result = parser->getMDictionary();
            const PlistValue& inner = result.value(QStringLiteral("response"));
            const PlistValue& answer = inner.isNull() ? result : inner;
            const PlistValue& status = answer.value(QStringLiteral("status"));
            const PlistValue& message = answer.value(QStringLiteral("message"));
            // Unless both are texts the reply goes out without a verdict of its own, and the HTTP
            // status is left to decide in handleNotification_UploadDone.
            if (status.isString() && message.isString()) {
                reply.insert(kHttpOurCustomStatus, status);
                reply.insert(kHttpOurCustomMessage, ShownMessage(message));
            }
        }
    }
    PostNotification(kUploadDoneNotification, reply);
}

void VorlUrlHandler::connectionDidFailWithError(NSURLConnection& connection, const NSError& error)
{
    if (&connection == fConnection.get())
        ApplyFailure(error);
}

void VorlUrlHandler::ApplyResponse(const NSHTTPURLResponse& response, bool fromConnection)
{
    if (!fReply)
        return;
    // With no header fields nothing is stored, and ApplyFinish then finds no Content-Type and
    // passes no judgement on the text.
    if (response.allHeaderFields.count() > 0)
        fReply->description.insert(kHttpAllHeaderFields, response.allHeaderFields);
    fReply->description.insert(kHttpStatusCode, PlistValue::Integer(response.statusCode));
    if (fromConnection)
        fReceived = QByteArray(""); // a new response starts the body again
}

void VorlUrlHandler::ApplyFinish()
{
    // Comes first, because the transfer is over and a guard left running could still fire for it.
    destroyUploadTimeOutTimer();
    if (!fReply)
        return;
    PlistValue& reply = fReply->description;
    // A null body is stored as an empty one, so that httpReturnData is present after every finish
    // with a reply.
    const QByteArray data = fReceived.isNull() ? QByteArray("") : fReceived;
    reply.insert(kHttpReturnData, PlistValue(data));
    if (fVerbose)
        NSLog("VorlUrlHandler: finished, status %lld, %lld bytes", static_cast<long long>(reply.value(kHttpStatusCode).toInteger()),
            static_cast<long long>(data.size()));

    // A text reply that is neither typed XML nor holds a <response> element
    // is a web page, not an answer of the service.
    const QString contentType = HeaderText(reply.value(kHttpAllHeaderFields), QStringLiteral("Content-Type"));
    // A reply without a type, or typed "text/xml; charset=utf-8", is left to later steps. One
    // typed text/html goes on to the test of its content.
    if (contentType.isNull() || contentType.startsWith(QLatin1String("text/xml"), Qt::CaseInsensitive))
        return;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(data);
    // Bytes that are not valid UTF-8, such as those of a picture, are no page to show and get no
    // verdict. A text holding a response tag is an answer whatever its type says.
    if (decoder.hasError() || text.contains(QLatin1String("<response"), Qt::CaseInsensitive))
        return;
    reply.insert(kHttpOurCustomMessage, ShownMessage(PlistValue(text)));
    // This makes handleNotification_UploadDone report a failure even when the page came with
    // status 200, with the start of the page as the message.
    reply.insert(kHttpOurCustomStatus, PlistValue(kFail));
}

void VorlUrlHandler::ApplyFailure(const NSError& error)
{
    destroyUploadTimeOutTimer();
    NSLog("VorlUrlHandler: request failed: %s (%ld)", qUtf8Printable(error.domain), error.code);
    if (!fReply)
        return;
    const std::shared_ptr<VorlUrlRequest> held = fReply; // an observer may start a new request
    PlistValue& reply = held->description;
    // What had arrived before the failure is kept with the reply.
    if (!fReceived.isNull())
        reply.insert(kHttpReturnData, PlistValue(fReceived));
    // The connection is dropped before the observers run, so that one which starts a new request
    // does not meet the old transfer's state.
    ForgetConnection();
    fReceived = QByteArray();
    reply.insert(kHttpError, NSErrorToPlist(error));
    // A status received before the break, say 200, stays, and httpError alone marks the failure.
    // Without one the error code takes its place, and the operator's message is then worded from
    // it.
    if (!reply.contains(kHttpStatusCode))
        reply.insert(kHttpStatusCode, PlistValue::Integer(error.code));
    // Posted whether or not postsUploadDone is set, and before the sender is called back; after a
    // successful transfer the sender comes first.
    PostNotification(kUploadDoneNotification, reply);
    finishNSUrlConnection(nullptr);
}

void VorlUrlHandler::finishNSUrlConnection(NSURLConnection* connection)
{
    // The blocking send and ApplyFailure pass null here, which leaves the thread entry as it is.
    if (connection && connection == fConnection.get())
        fLoopThread = nullptr; // no longer scheduled on that thread's loop
    // The reply lives through the call back even when the sender starts a
    // new request on this engine.
    const std::shared_ptr<VorlUrlRequest> reply = fReply;
    if (!reply)
        return;
    if (reply->sender)
        reply->sender->didEndNSURLConnection(*this, *reply);
    else
        NSLog("VorlUrlHandler: didEndNSURLConnection:context: not found (the request names no sender)");
}

void VorlUrlHandler::PostNotification(const QString& name, PlistValue reply)
{
    // The reply arrives by value because callers pass fReply's own dictionary, and an observer may
    // replace fReply while the notice is still being handed round.
    NSNotificationCenter::defaultCenter().postNotification(name, fIdentifier, reply);
}

// --- The upload time-out guard ------------------------------------------------

void VorlUrlHandler::setupUploadTimeOutTimer(const PlistValue& userInfo)
{
    // One guard at a time: an earlier one is ended first, so it cannot fire for the request now
    // starting.
    destroyUploadTimeOutTimer();
    // A large upload on a slow line gets the time its body needs.
    const double seconds = TransferTimeLimit(getUploadTimeOut() + getURLRequestTimeout(), fGuardBodyBytes);
    auto guard = std::make_unique<Guard>();
    guard->userInfo = userInfo;
    if (IsGuiThread()) {
        // Whole seconds of the wall clock, rounded up: never early.
        const std::int64_t due = CurrentWallTimeMilliseconds() + std::llround(seconds * 1000);
        // Adding 999 before the division rounds up: 5,001 ms gives 6000 / 1000 = 6 seconds, while
        // 5,000 gives 5999 / 1000 = 5.
        const std::time_t fireDate = std::time_t((due + 999) / 1000);
        guard->timer = std::make_unique<NSTimer>(fireDate, 0, false, [this](NSTimer*) { uploadTimerFired(); });
    } else if (QAbstractEventDispatcher::instance()) {
        guard->threadTimer = new QTimer();
        guard->threadTimer->setSingleShot(true);
        // The timer is also the context object, so the lambda runs on the timer's thread and the
        // link ends when the timer is deleted.
        QObject::connect(guard->threadTimer, &QTimer::timeout, guard->threadTimer, [this] { uploadTimerFired(); });
        guard->threadTimer->start(int(std::llround(seconds * 1000)));
    } else {
        // A thread without an event loop only sends synchronously, and the
        // guard could not fire during a blocking send anyway.
        if (fVerbose)
            NSLog("VorlUrlHandler: no event loop on this thread, no upload time-out guard");
    }
    // Kept even when no timer was made, so fUploadTimeOutTimer reports a guard on a thread without
    // an event loop as well.
    fGuard = std::move(guard);
}

void VorlUrlHandler::destroyUploadTimeOutTimer()
{
    fGuard.reset();
}

void VorlUrlHandler::uploadTimerFired()
{
    // Only a running asynchronous transfer is ended here. The blocking send has dropped
    // fConnection beforehand, so a timeout then merely removes the guard.
    if (fConnection && fConnectionRunning && fReply) {
        fConnection->cancel();
        fConnectionRunning = false;
        const PlistValue& base = fReply->description.value(kBaseUrl);
        const QString message = base.isString() && !base.toString().isEmpty()
            ? QStringLiteral("Connection Timed Out at: %1").arg(base.toString())
            : QStringLiteral("no valid baseUrl for some reason");
        NSLog("VorlUrlHandler: %s", qUtf8Printable(AddressForLog(message)));
        PlistValue userInfo = PlistValue::Dictionary();
        userInfo.insert(NSLocalizedDescriptionKey, PlistValue(message));
        fReply->description.insert(kHttpError,
            NSErrorToPlist(NSError::errorWithDomain(kVorlErrorDomain, kVorlErrorCode, userInfo)));
        // The operator is told, as for any other failed transfer.
        if (!fReply->description.contains(kHttpStatusCode))
            fReply->description.insert(kHttpStatusCode, PlistValue::Integer(NSURLErrorTimedOut));
        // A copy, since an observer of the notice may start a new request and so replace fReply.
        const PlistValue reply = fReply->description;
        // The guard goes before the notice is posted. In the other order a new request started by
        // an observer would lose the guard it had just set up.
        destroyUploadTimeOutTimer();
        // Only the notice goes out on this path. finishNSUrlConnection is not run, so the sender
        // is not called back for a time-out.
        PostNotification(kUploadDoneNotification, reply);
        return;
    }
    destroyUploadTimeOutTimer();
}

// --- Notifications --------------------------------------------------------------

void VorlUrlHandler::handleNotification_UploadDone(const QString& object, const PlistValue& reply)
{
    // Another engine's request is its own affair.
    if (!object.isEmpty() && object != fIdentifier && object.startsWith(kEnginePrefix))
        return;
    // A finished connection is forgotten, by the thread that holds it only.
    if (QThread::currentThread() == fConnectionThread.load() && !fConnectionRunning)
        ForgetConnection();

    // One sign of failure is enough: an error entry, an own status of FAIL or ERROR in upper or
    // lower case, a Warning with any message but the one accepted below, or a status code other
    // than 200.
    bool failure = reply.contains(kHttpError) || reply.contains(kHttpOurCustomError);
    const PlistValue& status = reply.value(kHttpOurCustomStatus);
    if (SameText(status, "FAIL") || SameText(status, "ERROR"))
        failure = true;
    else if (SameText(status, "Warning") && !SameText(reply.value(kHttpOurCustomMessage), "No Email Addresses Sent"))
        failure = true;

    const PlistValue& code = reply.value(kHttpStatusCode);
    // Exactly 200 passes, so 204 or a redirect status counts as a failure and is shown as well. A
    // reply without a numeric code raises no alert and is judged by the signs above alone.
    if (code.isNumber() && code.toInteger() != 200) {
        const PlistValue& base = reply.value(kBaseUrl);
        const long number = static_cast<long>(code.toInteger());
        const QString address = base.isString() ? AddressForLog(base.toString()) : QString();
        // From 100 up the code is an HTTP status and is shown as a number, as in "Failed with
        // statusCode [404]"; below that it is a transfer error and is put into words. The address
        // is joined on outside the arg calls, so percent signs in it are not read as place
        // markers.
        const QString message = number >= 100
            ? address + QStringLiteral(" Failed with statusCode [%1]").arg(number)
            : address + QStringLiteral(" Failed: %1 [%2]").arg(FailureInWords(number)).arg(number);
        NSLog("VorlUrlHandler: %s", qUtf8Printable(message));
        // The panel runs on the interface thread; this waits for the operator.
        if (AlertPresenter* presenter = GetAlertPresenter())
            presenter->ShowAlertPanel(message.toStdString(), "OK");
        else
            NSLog("VorlUrlHandler: no alert presenter bound, alert not shown");
        failure = true;
    }
    // Posted under this engine's own identifier even when the notice handled here named another
    // sender or none, with the reply passed on unchanged.
    NSNotificationCenter::defaultCenter().postNotification(
        failure ? kUploadFailNotification : kUploadSuccessNotification, fIdentifier, reply);
}

// This handler and the three methods below only log, and only when fVerbose is set. The outcome
// was settled before the notice was posted, and nothing here changes the engine's state.
void VorlUrlHandler::handleNotification_UploadSuccess(const QString& object, const PlistValue&)
{
    if (fVerbose)
        NSLog("VorlUrlHandler %s: UploadSuccessNotification from %s", qUtf8Printable(fIdentifier),
            qUtf8Printable(object));
}

void VorlUrlHandler::handleNotification_UploadFail(const QString& object, const PlistValue&)
{
    if (fVerbose)
        NSLog("VorlUrlHandler %s: UploadFailNotification from %s", qUtf8Printable(fIdentifier),
            qUtf8Printable(object));
}

void VorlUrlHandler::handleNotification_ScanFolder(const QString& object, const PlistValue&)
{
    if (fVerbose)
        NSLog("VorlUrlHandler %s: ScanFolder notification from %s", qUtf8Printable(fIdentifier),
            qUtf8Printable(object));
}

void VorlUrlHandler::applicationWillTerminate()
{
    if (fVerbose)
        NSLog("VorlUrlHandler %s: application will terminate", qUtf8Printable(fIdentifier));
}
