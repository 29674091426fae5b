/*
 * Talks to the print-station service: it logs in, lists locations and codes, sets up the station,
 * and fetches and confirms jobs; it also reads a version from the transit server's page. Each
 * operation builds a description of its request and passes it to Run with a reply handler. Run
 * sends it synchronously, didEndNSURLConnection calls the handler on the reply, and Run answers
 * with the handler's result and keeps the response in fUrlParams. The login comes first, as its
 * token is stored encrypted and read back by later requests. Station, location and hardware
 * address are kept in the user defaults.
 */
#include "net/MulloxController.h"

#include "net/VorlNSXmlParser.h"
#include "net/brennixXmlParser.h"

#include "foundation/Kwelta_MUID.h"
#include "foundation/Kwelta_SecureSettings.h"
#include "foundation/CompanionApps.h"

#include "base/MacRoman.h"
#include "framework/QtAlertPresenter.h"
#include "system/Log.h"
#include "system/SysBeep.h"
#include "system/UserDefaults.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <array>
#include <utility>

const QString kPrefMulloxServiceURL = QStringLiteral("VorlMulloxServiceURL");
const QString kPrefUsername = QStringLiteral("prefUsername");
const QString kPrefPassword = QStringLiteral("prefPassword");
const QString kPrefThisToken = QStringLiteral("prefThisToken");
const QString kPrefThisPrintStationId = QStringLiteral("prefThisPrintStationId");
const QString kPrefThisPrintLocationId = QStringLiteral("prefThisPrintLocationId");
const QString kPrefThisPrintServerName = QStringLiteral("prefThisPrintServerName");
const QString kPrefThisMACAddress = QStringLiteral("prefThisMACAddress");
const QString kListPrintLocations = QStringLiteral("listprintlocations");

namespace {

// One dictionary serves both ways: the operations fill in the address and the keys, and the reply
// handlers find the status and body beside them.
const QString kBaseUrlKey = QStringLiteral("baseUrl");
const QString kKeysKey = QStringLiteral("keys");
const QString kReturnData = QStringLiteral("httpReturnData");
const QString kStatusCode = QStringLiteral("httpStatusCode");
const QString kCustomMessage = QStringLiteral("httpOurCustomMessage");
const QString kListPrintCodes = QStringLiteral("listprintcodes");
const QString kPrintStationId = QStringLiteral("printstationid");
const QString kCurrentPrintJob = QStringLiteral("currentPrintJob");
const QString kPrintJobXmlData = QStringLiteral("printjobxmldata");
const QString kKeyForGrund = QStringLiteral("keyForGrund");
// Sent as the station id as long as none is stored.
const QString kNoStationId = QStringLiteral("-11111");

// The application brought to the front before an alert: creator 'ZARe',
// type 'APPL'.
constexpr unsigned long kFrontCreator = 0x5A415265UL;
constexpr unsigned long kFrontType = 0x4150504CUL;

PlistValue Text(const QString& text)
{
    return PlistValue(text);
}

PlistValue Flag()
{
    return PlistValue::Boolean(true);
}

// A parameter or setting as text: texts as they are, numbers by their value;
// null for anything else.
QString ValueText(const PlistValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.type() == PlistValue::Type::Integer || value.type() == PlistValue::Type::Boolean)
        return QString::number(value.toInteger());
    if (value.type() == PlistValue::Type::Real)
        return QString::number(value.toReal());
    // Null rather than empty, so that callers can tell a missing value, which they replace by a
    // setting, from one given as empty text.
    return QString();
}

QString Trimmed(const QString& text)
{
    return text.isNull() ? text : text.trimmed();
}

// Reply bytes as text (Mac OS Roman).
QString BodyText(const PlistValue& reply)
{
    const PlistValue& data = reply.value(kReturnData);
    // Without a body the text is null, which matches none of the phrases the handlers compare it
    // with.
    if (data.type() != PlistValue::Type::Data)
        return QString();
    const QByteArray bytes = data.toData();
    return QString::fromStdString(MacRomanToUtf8(std::string_view(bytes.constData(), bytes.size())));
}

UserDefaults& Defaults()
{
    return UserDefaults::standardUserDefaults();
}

QString DefaultsText(const QString& key)
{
    return ValueText(Defaults().objectForKey(key));
}

// A secret of the encrypted store. A value an older installation left in
// the user defaults moves into the store and leaves the defaults.
QString SecretForKey(const QString& key)
{
    SecureSettingsError error;
    const PlistValue stored = Kwelta_SecureSettings::objectForKey(key, &error);
    const PlistValue old = Defaults().objectForKey(key);
    if (!old.isNull()) {
        // A value already in the store wins; the old one is moved only when the store has none.
        if (stored.isNull()) {
            if (!Kwelta_SecureSettings::setObject(old, key, &error)) {
                NSLog("MulloxController: %s could not be moved into the encrypted store (%s)", qUtf8Printable(key),
                    qUtf8Printable(error.localizedDescription));
                // The old value is still used and stays in the defaults, so the next call tries
                // the move again.
                return ValueText(old);
            }
        }
        // Reached only when the store has taken the old value or already held one.
        Defaults().removeObjectForKey(key);
        Defaults().synchronize();
        NSLog("MulloxController: %s moved from the user defaults into the encrypted store", qUtf8Printable(key));
        return ValueText(stored.isNull() ? old : stored);
    }
    return ValueText(stored);
}

bool StoreSecret(const QString& key, const QString& value)
{
    SecureSettingsError error;
    // The store is saved only if it accepted the value; failure of either step makes the answer
    // false.
    const bool stored = Kwelta_SecureSettings::setObject(Text(value), key, &error)
        && Kwelta_SecureSettings::saveSettingsOrError(&error);
    if (!stored)
        NSLog("MulloxController: %s could not be stored (%s)", qUtf8Printable(key),
            qUtf8Printable(error.localizedDescription));
    // Dropped whether or not the storing worked, so that SecretForKey cannot later move an
    // outdated value into the store.
    if (!Defaults().objectForKey(key).isNull()) {
        Defaults().removeObjectForKey(key);
        Defaults().synchronize();
    }
    return stored;
}

// The standard reason phrase of an HTTP status.
QString ReasonPhrase(long long status)
{
    static const std::array<std::pair<int, const char*>, 16> phrases { {
        { 200, "no error" }, { 201, "created" }, { 204, "no content" }, { 301, "moved permanently" },
        { 302, "found" }, { 304, "not modified" }, { 400, "bad request" }, { 401, "unauthorized" },
        { 403, "forbidden" }, { 404, "not found" }, { 405, "method not allowed" }, { 408, "request timed out" },
        { 500, "internal server error" }, { 502, "bad gateway" }, { 503, "service unavailable" },
        { 504, "gateway timed out" },
    } };
    for (const auto& [code, phrase] : phrases) {
        if (code == status)
            return QString::fromLatin1(phrase);
    }
    // Statuses outside the table are named by their class: 418 / 100 is 4 and gives "status 4xx".
    if (status >= 100 && status < 600)
        return QStringLiteral("status %1xx").arg(status / 100);
    return QStringLiteral("no HTTP status");
}

// The modal alert of the client: message, informative text and "OK", the
// application brought to the front first.
void ShowClientAlert(const QString& message, const QString& informative)
{
    MyBringApplicationToFront(kFrontCreator, kFrontType);
    // A message box needs a QApplication; under a plain QCoreApplication, or with none, the
    // message is only logged.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        NSLog("MulloxController: no interface for the alert \"%s\"", qUtf8Printable(message));
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), message);
    box.setInformativeText(informative);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    ok->setProperty(kAlertItemProperty, 1);
    box.setDefaultButton(ok);
    box.exec();
}

// A parser of the reply body with the settings a handler names.
std::unique_ptr<VorlNSXmlParser> ReplyParser(const PlistValue& reply, const QString& rootKey, bool verbose,
    const QSet<QString>& specialCare, const QSet<QString>& arrays, const QSet<QString>& dictionaries)
{
    const PlistValue& data = reply.value(kReturnData);
    // Null for a reply without a body and for data the parser does not take, so each handler has
    // to test the result before it parses.
    if (data.type() != PlistValue::Type::Data)
        return nullptr;
    auto parser = VorlNSXmlParser::initWithData(data.toData());
    if (!parser)
        return nullptr;
    // Only the settings are made here, as they have to be in place before the handler calls
    // parse().
    parser->setRootKey(rootKey);
    parser->setDoVerbose(verbose);
    parser->setItemNeedsSpecialCare(specialCare);
    parser->setItemNeedsArray(arrays);
    parser->setItemNeedsDictionary(dictionaries);
    return parser;
}

} // namespace

// The second mark is sought only behind the first: "version:" and " |" in "version:4.2 | x" give
// "4.2". Null when either mark is missing.
QString stringBetweenString(const QString& text, const QString& first, const QString& second)
{
    const qsizetype start = text.indexOf(first);
    if (start < 0)
        return QString();
    const qsizetype from = start + first.size();
    const qsizetype end = text.indexOf(second, from);
    if (end < 0)
        return QString();
    return text.mid(from, end - from);
}

// Flattens one level: an element with the attribute id "7" and a child element name holding "A"
// becomes a dictionary with id "7" and name "A". Deeper elements get no entry of their own.
PlistValue childrenAndAttributesAsDictionary(const XmlNode& element)
{
    PlistValue result = PlistValue::Dictionary();
    for (const auto& [name, value] : element.attributes())
        result.insert(name, Text(value));
    for (const XmlNode& child : element.children()) {
        if (child.kind() == XmlNode::Kind::Element)
            result.insert(child.name(), Text(child.stringValue()));
    }
    return result;
}

MulloxController::MulloxController() = default;

MulloxController::~MulloxController()
{
    fUrlParams = PlistValue();
}

// Joins the service setting and a path with exactly one slash added where it is missing: "svc" and
// "auth/gettoken/" give "svc/auth/gettoken/". Without a setting the result is empty, which Run
// takes as the sign to send nothing.
QString MulloxController::ServiceAddress(const QString& path)
{
    QString base = Trimmed(DefaultsText(kPrefMulloxServiceURL));
    if (base.isEmpty())
        return QString();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + path;
}

// The one way out for all requests. It returns only after the exchange is over and answers what
// the handler answered; what the response held is then in fUrlParams.
bool MulloxController::Run(PlistValue description, Handler handler)
{
    const QString base = description.value(kBaseUrlKey).toString();
    if (base.isEmpty()) {
        NSLog("MulloxController: no address of the print-station service (setting %s); nothing sent",
            qUtf8Printable(kPrefMulloxServiceURL));
        return false;
    }
    // Some addresses end in the access token, so only the shortened form goes into the log.
    NSLog("MulloxController: sending %s", qUtf8Printable(AddressForLog(base)));
    VorlUrlRequest request;
    request.description = std::move(description);
    request.sender = this;
    if (handler) {
        // The selector receives a constant reply, but the handlers add entries to it. They
        // therefore get the reply through fActiveReply, which didEndNSURLConnection sets around
        // this call.
        request.processSelector = [this, handler](const PlistValue&) {
            if (fActiveReply)
                fHandlerResult = (this->*handler)(*fActiveReply);
        };
    }
    // Reset first, so that a request whose reply never reaches its handler answers false and not
    // the result of the request before.
    fHandlerResult = false;
    // Has to be synchronous: the request is a local variable, and the result is read right after
    // the call.
    setFDoAsync(false);
    doRunCustomAppsWithInfoNew(request);
    // A null response is replaced by an empty dictionary, so fUrlParams can be searched by key
    // either way.
    fUrlParams = fResponseDictionary().isNull() ? PlistValue::Dictionary() : fResponseDictionary();
    // Emptied so that the next request does not start with this response.
    setFResponseDictionary(PlistValue::Dictionary());
    return fHandlerResult;
}

// Receives the finished exchange and passes the reply to the handler Run wrapped up, provided the
// address names one of the known endpoints.
void MulloxController::didEndNSURLConnection(VorlUrlHandler& engine, VorlUrlRequest& reply)
{
    // Only logs an unexpected status. The answer is not used, so replies such as 404 still go on
    // to their handler.
    validateResponse(reply.description);
    if (&engine != this || !reply.description.isDictionary() || reply.description.count() == 0) {
        NSLog("MulloxController: a call back without this engine or without a reply");
        return;
    }
    // Written in lower case, as they are looked for in the lowered address. A new operation with a
    // reply handler needs its path here, or the handler is not called.
    static const std::array<const char*, 8> endpoints { "auth/gettoken", "prints/listprintlocations",
        "prints/setupstation", "prints/getjob", "prints/confirmjob", "prints/listprintcodes", "session/save",
        "prints/save" };
    const QString base = reply.description.value(kBaseUrlKey).toString();
    const QString lower = base.toLower();
    const char* found = nullptr;
    for (const char* endpoint : endpoints) {
        if (lower.contains(QLatin1String(endpoint))) {
            found = endpoint;
            break;
        }
    }
    if (!found || !reply.processSelector) {
        NSLog("MulloxController: no reply handler implemented for %s", qUtf8Printable(AddressForLog(base)));
        return;
    }
    // Valid only during the handler's call. It is set to null afterwards, so the selector never
    // follows a pointer to a finished reply.
    fActiveReply = &reply.description;
    reply.processSelector(reply.description);
    fActiveReply = nullptr;
}

void MulloxController::observeValueForKeyPath(const QString& keyPath, const QString& object,
    const PlistValue& /*change*/) const
{
    NSLog("MulloxController: %s of %s changed", qUtf8Printable(keyPath), qUtf8Printable(object));
}

// Reports and does not judge: the answer is true for every status. processGetPrintJob depends on
// this, as it gives 400 and 404 meanings of their own.
bool MulloxController::validateResponse(const PlistValue& reply) const
{
    const PlistValue& status = reply.value(kStatusCode);
    if (status.isNumber() && status.toInteger() != 200) {
        const QString text = BodyText(reply);
        // The body is cut to 512 characters, so that a long error page does not flood the log.
        NSLog("MulloxController: status %lld (%s) from %s: %s", static_cast<long long>(status.toInteger()),
            qUtf8Printable(ReasonPhrase(status.toInteger())),
            qUtf8Printable(AddressForLog(reply.value(kBaseUrlKey).toString())), qUtf8Printable(text.left(512)));
    }
    return true;
}

// --- Operations ---

bool MulloxController::doGetAuthToken(const PlistValue& parameters)
{
    // Login data given by the caller goes before the stored data. Only a missing value is
    // replaced; an empty text counts as given.
    QString username = ValueText(parameters.value(QStringLiteral("username")));
    if (username.isNull())
        username = DefaultsText(kPrefUsername);
    QString password = ValueText(parameters.value(QStringLiteral("password")));
    if (password.isNull())
        password = SecretForKey(kPrefPassword);
    // Nothing is sent unless both are known; the beep tells the operator.
    if (username.isNull() || password.isNull()) {
        NSLog("MulloxController: no username or no password for the print-station service; nothing sent");
        SysBeep(1);
        return false;
    }
    PlistValue keys = PlistValue::Dictionary();
    keys.insert(QStringLiteral("username"), Text(username.trimmed()));
    keys.insert(QStringLiteral("password"), Text(password.trimmed()));
    PlistValue description = PlistValue::Dictionary();
    description.insert(kBaseUrlKey, Text(ServiceAddress(QStringLiteral("auth/gettoken/"))));
    description.insert(kKeysKey, keys);
    description.insert(QStringLiteral("doNotUploadImage"), Flag());
    return Run(description, &MulloxController::processGetAuthToken);
}

bool MulloxController::doListPrintLocations()
{
    PlistValue keys = PlistValue::Dictionary();
    // This service call takes the token as the key "t", not as part of the address.
    keys.insert(QStringLiteral("t"), Text(SecretForKey(kPrefThisToken)));
    PlistValue description = PlistValue::Dictionary();
    description.insert(kBaseUrlKey, Text(ServiceAddress(QStringLiteral("prints/listprintlocations/"))));
    description.insert(kKeysKey, keys);
    return Run(description, &MulloxController::processListPrintLocations);
}

bool MulloxController::doListPrintCodes(const PlistValue& parameters)
{
    PlistValue keys = PlistValue::Dictionary();
    keys.insert(QStringLiteral("t"), Text(SecretForKey(kPrefThisToken)));
    QString location = ValueText(parameters.value(QStringLiteral("printlocationid")));
    // The caller's location goes first, then the stored one; with neither, the key is left out of
    // the request.
    if (location.isNull())
        location = DefaultsText(kPrefThisPrintLocationId);
    if (!location.isNull())
        keys.insert(QStringLiteral("printlocationid"), Text(location));
    PlistValue description = PlistValue::Dictionary();
    description.insert(kBaseUrlKey, Text(ServiceAddress(QStringLiteral("prints/listprintcodes/"))));
    description.insert(kKeysKey, keys);
    return Run(description, &MulloxController::processListPrintCodes);
}

// The service address followed by the token, encoded so that it stays one
// query value; empty without a service address.
static QString WithToken(const QString& serviceAddress)
{
    // Left empty so that Run still sees the missing address; with the token appended it would look
    // like one.
    if (serviceAddress.isEmpty())
        return serviceAddress;
    // Expects an address ending in "t=". A token "a+b&c" is appended as "a%2Bb%26c", so its "&"
    // does not begin another parameter.
    return serviceAddress + QString::fromLatin1(QUrl::toPercentEncoding(SecretForKey(kPrefThisToken)));
}

bool MulloxController::doSetupPrintStation(const PlistValue& parameters)
{
    PlistValue keys = PlistValue::Dictionary();
    const QString name = DefaultsText(kPrefThisPrintServerName);
    if (!name.isNull())
        keys.insert(QStringLiteral("name"), Text(name));
    QString mac = DefaultsText(kPrefThisMACAddress);
    // On first use the hardware address is looked up. doGetMacAddress answers nothing but writes
    // the setting, hence the second reading; if it finds none, the key is left out.
    if (mac.isEmpty()) {
        doGetMacAddress(PlistValue());
        mac = DefaultsText(kPrefThisMACAddress);
    }
    if (!mac.isNull())
        keys.insert(QStringLiteral("mac"), Text(mac));
    QString location = ValueText(parameters.value(QStringLiteral("printlocationid")));
    if (location.isNull())
        location = DefaultsText(kPrefThisPrintLocationId);
    // The location is the caller's, else the stored one, else "5", so this key is always sent.
    if (location.isNull())
        location = QStringLiteral("5");
    keys.insert(QStringLiteral("printlocationid"), Text(location));

    PlistValue description = PlistValue::Dictionary();
    description.insert(kBaseUrlKey, Text(WithToken(ServiceAddress(QStringLiteral("prints/setupstation?t=")))));
    description.insert(kKeysKey, keys);
    description.insert(QStringLiteral("doPostFormMethod"), Flag());
    description.insert(QStringLiteral("doNotUploadImage"), Flag());
    description.insert(QStringLiteral("doXmlMethod"), Flag());
    return Run(description, &MulloxController::processSetupPrintStation);
}

// Asks for the next job of this station. The station id travels in the keys, where
// processGetPrintJob finds it again for its messages.
bool MulloxController::doGetPrintJob()
{
    QString station = DefaultsText(kPrefThisPrintStationId);
    // A null and an empty setting both count as no station.
    if (station.isEmpty())
        station = kNoStationId;
    PlistValue keys = PlistValue::Dictionary();
    keys.insert(kPrintStationId, Text(station));
    PlistValue description = PlistValue::Dictionary();
    description.insert(kBaseUrlKey, Text(WithToken(ServiceAddress(QStringLiteral("prints/getjob?t=")))));
    description.insert(kKeysKey, keys);
    description.insert(QStringLiteral("doPostFormMethod"), Flag());
    description.insert(QStringLiteral("doNotUploadImage"), Flag());
    description.insert(QStringLiteral("doXmlMethod"), PlistValue::Boolean(false));
    return Run(description, &MulloxController::processGetPrintJob);
}

bool MulloxController::doConfirmPrintJob(const PlistValue& parameters)
{
    PlistValue keys = PlistValue::Dictionary();
    // Only values the caller supplied are sent; a missing one is left out rather than sent empty.
    for (const char* name : { "result", "message", "printstationid", "statustime" }) {
        const QString value = ValueText(parameters.value(QLatin1String(name)));
        if (!value.isNull())
            keys.insert(QLatin1String(name), Text(value));
    }
    PlistValue attributes = PlistValue::Dictionary();
    // The job is named by an attribute "id", apart from the keys that report its outcome.
    const QString job = ValueText(parameters.value(QStringLiteral("printjobid")));
    if (!job.isNull())
        attributes.insert(QStringLiteral("id"), Text(job));
    const QString service = ServiceAddress(QStringLiteral("prints/confirmjob?t="));
    // Taken from the caller's parameters, unlike in the other requests, which read the stored
    // token.
    const QString token = ValueText(parameters.value(QStringLiteral("token")));
    PlistValue description = PlistValue::Dictionary();
    description.insert(kBaseUrlKey,
        Text(service.isEmpty() ? service : service + QString::fromLatin1(QUrl::toPercentEncoding(token))));
    description.insert(kKeysKey, keys);
    description.insert(QStringLiteral("doPostFormMethod"), Flag());
    description.insert(QStringLiteral("doNotUploadImage"), Flag());
    description.insert(QStringLiteral("doXmlMethod"), Flag());
    description.insert(QStringLiteral("mainXmlKeyName"), Text(QStringLiteral("printjob")));
    description.insert(QStringLiteral("attributes"), attributes);
    return Run(description, &MulloxController::processConfirmPrintJob);
}

// Fetches the transit server's root page and reads the version from its footer. The answer is "NO
// IP_ADDRESS" without a configured address, and a null text when the address is unusable or no
// version can be read.
QString MulloxController::testForGrundGetServerVersion(const PlistValue& /*parameters*/)
{
    const GroupCodeServiceHooks& hooks = groupCodeServiceHooks();
    // Both the hook and the address it returns may be null; either ends as an empty host.
    CStr63_AC* address = hooks.barcodeAppIpAddress ? hooks.barcodeAppIpAddress() : nullptr;
    const QString host = address ? QString::fromStdString(address->ToUtf8()).trimmed() : QString();
    if (host.isEmpty()) {
        NSLog("MulloxController: no address of the transit server");
        return QStringLiteral("NO IP_ADDRESS");
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    // Set as an authority and not as a host, so that the setting may include a port, as in
    // "name:8080".
    url.setAuthority(host);
    url.setPath(QStringLiteral("/"));
    if (!url.isValid() || url.host().isEmpty()) {
        NSLog("MulloxController: the transit server's address is no host");
        return QString();
    }
    PlistValue description = PlistValue::Dictionary();
    description.insert(kBaseUrlKey, Text(url.toString()));
    description.insert(kKeysKey, PlistValue::Dictionary());
    description.insert(QStringLiteral("doPostFormMethod"), Flag());
    description.insert(QStringLiteral("doNotUploadImage"), Flag());
    description.insert(QStringLiteral("doXmlMethod"), PlistValue::Boolean(false));
    // The result is not used: the root page matches no endpoint in didEndNSURLConnection, so the
    // version is taken from the response kept in fUrlParams.
    Run(description, &MulloxController::processSaveSession);
    return getServerVersionString(fUrlParams);
}

// Delivers its result through the user defaults, in lower case; callers read the setting
// afterwards.
void MulloxController::doGetMacAddress(const PlistValue& /*parameters*/)
{
    const QString mac = Kwelta_MUID::mainMACAddress();
    // An address of zeros counts as none. The setting is then left as it was.
    if (mac.isEmpty() || mac == QLatin1String("00:00:00:00:00:00")) {
        NSLog("MulloxController: no network hardware address found");
        return;
    }
    Defaults().setObject(Text(mac.toLower()), kPrefThisMACAddress);
    Defaults().synchronize();
}

// --- Reply handlers ---

bool MulloxController::processGetAuthToken(PlistValue& reply)
{
    const PlistValue& data = reply.value(kReturnData);
    if (data.type() != PlistValue::Type::Data) {
        NSLog("no returnData to Process...");
        return false;
    }
    // Refused login data is recognised by the text of the body, not by the status; case and
    // surrounding spaces do not matter.
    if (BodyText(reply).trimmed().compare(QLatin1String("invalid credentials"), Qt::CaseInsensitive) == 0) {
        ShowClientAlert(QStringLiteral("Please Enter Valid Login Credentials... "),
            QStringLiteral(" Either Username and/or Password are/is entered INCorrectly..."));
        return false;
    }
    XmlError error;
    const auto document = XmlDocument::FromData(data.toData(), NSXMLDocumentTidyXML, &error);
    const XmlNode root = document ? document->rootElement() : XmlNode();
    // The path is relative, so only token elements directly below the root are found.
    const std::vector<XmlNode> tokens = root.isNull() ? std::vector<XmlNode>() : root.nodesForXPath(QStringLiteral("token"));
    // Exactly one token is accepted. With none or several, the stored token stays.
    if (tokens.size() != 1) {
        NSLog("MulloxController: the login reply holds %zu tokens; none stored", tokens.size());
        return false;
    }
    // An empty token is no login: the token held so far stays.
    const QString token = tokens.front().stringValue().trimmed();
    if (token.isEmpty()) {
        NSLog("MulloxController: the login reply holds an empty token; none stored");
        return false;
    }
    // The login counts as successful only once the token is stored, as later requests read it from
    // there.
    return StoreSecret(kPrefThisToken, token);
}

// Hands the list over in the user defaults and in the reply. The answer is false on every path, so
// the list has to be looked for there.
bool MulloxController::processListPrintLocations(PlistValue& reply)
{
    auto parser = ReplyParser(reply, QStringLiteral("result"), false, { QStringLiteral("printlocation") },
        { QStringLiteral("printlocations") },
        { QStringLiteral("printlocation"), QStringLiteral("response"), QStringLiteral("subdictionary"),
            QStringLiteral("subdictionary2") });
    if (!parser || !parser->parse()) {
        NSLog("MulloxController: the print locations could not be read");
        return false;
    }
    // The parser gathers even a single location into an array; only a list
    // of several is a list of the service's locations.
    const PlistValue locations = parser->getMDictionary().value(QStringLiteral("printlocation"));
    // When the reply has no such list, the one stored earlier stays in the defaults.
    if (locations.isArray() && locations.count() > 1) {
        Defaults().setObject(locations, kListPrintLocations);
        Defaults().synchronize();
        reply.insert(kListPrintLocations, locations);
    } else {
        NSLog("MulloxController: the reply lists no print locations");
    }
    return false;
}

// Turns each print code into a dictionary and puts the array into the reply. As with the
// locations, the answer is false on every path.
bool MulloxController::processListPrintCodes(PlistValue& reply)
{
    XmlError error;
    const auto document = XmlDocument::FromData(reply.value(kReturnData).toData(), NSXMLDocumentTidyXML, &error);
    const XmlNode root = document ? document->rootElement() : XmlNode();
    // Covers both a body that is no document and a document without a root.
    if (root.isNull()) {
        NSLog("MulloxController: the print codes could not be read: %s", qUtf8Printable(error.localizedDescription));
        return false;
    }
    PlistValue codes = PlistValue::Array();
    // Finds the codes at any depth below the root. If there are none, an empty array goes into the
    // reply, which sets that case apart from an unreadable one.
    for (const XmlNode& code : root.nodesForXPath(QStringLiteral(".//printcode")))
        codes.append(childrenAndAttributesAsDictionary(code));
    reply.insert(kListPrintCodes, codes);
    return false;
}

bool MulloxController::processSetupPrintStation(PlistValue& reply)
{
    auto parser = ReplyParser(reply, QStringLiteral("result"), true, {}, {},
        { QStringLiteral("printlocation"), QStringLiteral("key"), QStringLiteral("result") });
    if (!parser) {
        NSLog("MulloxController: no reply to the station set-up");
        return false;
    }
    const bool parsed = parser->parse();
    // Looked for whatever parse() answered. Without an id in the reply, the stored station stays.
    const QString station = ValueText(parser->getMDictionary().value(kPrintStationId));
    if (!station.isNull()) {
        Defaults().setObject(Text(station), kPrefThisPrintStationId);
        Defaults().synchronize();
        reply.insert(kPrintStationId, Text(station));
    }
    return parsed;
}

// Sorts out the replies that carry no job before anything is parsed, then puts the first job into
// the reply. The answer tells whether the body could be parsed, not whether it held a job.
bool MulloxController::processGetPrintJob(PlistValue& reply)
{
    const PlistValue& status = reply.value(kStatusCode);
    // The status may come as a number or as text; text that is no number becomes 0 and matches
    // neither case below.
    const long long code = status.isNumber() ? status.toInteger() : ValueText(status).toLongLong();
    // The keys of the request are still in the reply, so the alerts can name the station that
    // asked.
    QString station = ValueText(reply.value(kKeysKey).value(kPrintStationId));
    if (station.isNull())
        station = QStringLiteral("Undefined PrintLocationId");
    const QString format = QStringLiteral(" %1\n\n PrintStationId = [%2]");
    // No new job is an ordinary outcome here, so it is logged without an alert.
    if (code == 404) {
        NSLog("NO more New Print Job...");
        return false;
    }
    if (code == 400) {
        ShowClientAlert(QStringLiteral("Invalid Parameter Sent..."),
            format.arg(QStringLiteral("Please Check Settings..."), station));
        return false;
    }
    if (BodyText(reply).trimmed().compare(QLatin1String("No Print Jobs Found"), Qt::CaseInsensitive) == 0) {
        ShowClientAlert(QStringLiteral("No Print Jobs Found"),
            format.arg(QStringLiteral("Need to sit and wait for new jobs..."), station));
        return false;
    }
    // Repeated jobs are gathered, so that the first one is taken rather than
    // replaced by the last.
    auto parser = ReplyParser(reply, QStringLiteral("result"), true, { QStringLiteral("printjob") },
        { QStringLiteral("printlocations"), QStringLiteral("printjobs") },
        { QStringLiteral("printlocation"), QStringLiteral("printjob"), QStringLiteral("result") });
    if (!parser) {
        NSLog("MulloxController: no reply to the job request");
        return false;
    }
    const bool parsed = parser->parse();
    PlistValue job = parser->getMDictionary().value(QStringLiteral("printjob"));
    // Several jobs arrive as an array, of which the first is taken; an empty array counts as no
    // job.
    if (job.isArray())
        job = job.count() ? job.at(0) : PlistValue();
    if (!job.isNull()) {
        // Job data kept in the defaults is removed once a new job has arrived; the new job itself
        // is handed over in the reply only.
        Defaults().removeObjectForKey(kPrintJobXmlData);
        Defaults().removeObjectForKey(kCurrentPrintJob);
        reply.insert(kCurrentPrintJob, job);
        Defaults().synchronize();
    } else {
        NSLog("MulloxController: the reply holds no print job");
    }
    return parsed;
}

// Confirmed only if the whole body reads "OK", apart from case and surrounding spaces. A missing
// body gives false.
bool MulloxController::processConfirmPrintJob(PlistValue& reply)
{
    return BodyText(reply).trimmed().compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0;
}

bool MulloxController::processSaveSession(PlistValue& reply)
{
    auto parser = ReplyParser(reply, QStringLiteral("response"), true, {},
        { QStringLiteral("groupcodes"), QStringLiteral("ids") }, { QStringLiteral("response") });
    if (!parser)
        return false;
    const bool parsed = parser->parse();
    // The parsed content goes into the reply only as a whole, after a successful parse.
    if (parsed)
        reply.insert(kKeyForGrund, parser->getMDictionary());
    return parsed;
}

// Each step that finds nothing ends in a null or empty text: status, page, footer, version.
QString MulloxController::getServerVersionString(const PlistValue& reply)
{
    // Compared as text, so a status held as the number 200 and one held as "200" both pass.
    if (ValueText(reply.value(kStatusCode)) != QLatin1String("200")) {
        NSLog("MulloxController: the transit server did not answer with status 200");
        return QString();
    }
    // The message entry is preferred; the raw body is decoded only when that entry is missing.
    QString page = reply.value(kCustomMessage).toString();
    if (page.isNull())
        page = BodyText(reply);
    if (page.isEmpty())
        return QString();
    QString footer;
    const auto document = XmlDocument::FromData(page.toUtf8(),
        NSXMLDocumentTidyHTML | NSXMLDocumentTidyXML | NSXMLDocumentValidate);
    if (document) {
        const std::vector<XmlNode> nodes = document->nodesForXPath(QStringLiteral("//div[@id='footer']"));
        // Used only if the page has exactly one such element.
        if (nodes.size() == 1)
            footer = nodes.front().stringValue();
    }
    // Falls back to plain text search when the page gave no document or no single footer. This
    // needs the tag spelled exactly as here.
    if (footer.isNull())
        footer = stringBetweenString(page, QStringLiteral("<div id=\"footer\">"), QStringLiteral("</div>"));
    if (footer.isNull())
        return QString();
    // Lowered first, as the mark is in lower case. "Version: Transit Station 3.1 | Help" gives "
    // transit station 3.1", and the line below leaves "3.1". A footer without " |" behind the
    // version gives null.
    const QString version = stringBetweenString(footer.toLower(), QStringLiteral("version:"), QStringLiteral(" |"));
    if (version.isNull())
        return QString();
    return version.toLower().remove(QStringLiteral("transit station")).trimmed();
}
