/*
 * Turns station commands into HTTP GET addresses, sends them to the sitting and group-code
 * services and hands back their XML replies. A command method builds the address and passes it
 * through sendAddress to the synchronous or asynchronous sender. After a synchronous send the
 * command holds the reply twice: the raw bytes, which the lookup methods hand to testParser3 or
 * testParser4, and a dictionary of recognised elements made by readReply. A separate event-driven
 * reading, begun by parseXMLData, collects records in the client's own members and relies on
 * fNewStartKey, which each send sets afresh. Four global flags choose the address style, the way
 * of sending and the amount of logging for all clients at once.
 */
#include "net/brennixXmlParser.h"

#include "net/VorlNSXmlParser.h"
#include "prefs/Advanced2Prefs.h"

#include "framework/Alerts.h"
#include "system/Log.h"
#include "system/UserDefaults.h"
#include "system/XmlDocument.h"

#include <QDateTime>
#include <QLocale>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <vector>

// Entries of a command's dictionary. makeCommand fills phpcommand (the unescaped address) and
// identifier, sending reads startKey, and a synchronous reply adds xmlReturnData (raw bytes) and,
// when a known element is found, returnData.
const QString ZORADIV_PHPCOMMAND_KEY = QStringLiteral("phpcommand");
const QString ZORADIV_IDENTIFIER_KEY = QStringLiteral("identifier");
const QString ZORADIV_PARSER_KEY = QStringLiteral("parserObj");
const QString ZORADIV_XMLSTARTKEY_KEY = QStringLiteral("startKey");
const QString ZORADIV_RETURNDATA_KEY = QStringLiteral("returnData");
const QString ZORADIV_NSURLERROR_KEY = QStringLiteral("NSURLError");
const QString ZORADIV_RESPONSEHEADER_KEY = QStringLiteral("responseHeader");
const QString ZORADIV_XMLRETURNDATA_KEY = QStringLiteral("xmlReturnData");

// The first two are element names looked for in replies; sittingid, imgloc and bgloc are the
// entries callers supply in a command's argument.
const QString ZORADIV_SITTING_KEY = QStringLiteral("sitting");
const QString ZORADIV_PRODUCTION_KEY = QStringLiteral("production");
const QString ZORADIV_SittingID_KEY = QStringLiteral("sittingid");
const QString ZORADIV_ImgLoc_KEY = QStringLiteral("imgloc");
const QString ZORADIV_BgLoc_KEY = QStringLiteral("bgloc");
const QString ZORADIV_BackgroundUsed_KEY = QStringLiteral("actualbg");

const QString kGroupCodeServiceDefaultHostKey = QStringLiteral("groupCodeServiceDefaultHost");

// Read by groupCodeAddress at each call, so a change affects the next address of every client.
// isOldMethod outranks doV3, and doV3 counts only when it is exactly 1.
char doV3 = 0;
char isOldMethod = 0;
// Nonzero makes a command return before its reply has arrived. Methods that read the reply
// straight after sending, such as findCodeIfExists and checkIfv3Version, need 0.
char gDoAsyncConnection = 0;
char gDoVerbose = 0;

namespace {

// The service answers with short XML documents: a reply beyond what the
// other service clients take is no answer of its own, and is not read on.
constexpr std::size_t kServiceReplyBytes = 1024 * 1024;

} // namespace

namespace {

// What a missing object reads as when it is put into an address.
const QString kMissingText = QStringLiteral("(null)");
// Compared whole and case-sensitively in doesIDsExist; a service that words its message
// differently counts as "not found".
const QString kGroupCodesFound = QStringLiteral("Group Code(s) Found");

// Seconds from 1970 to 2001, the epoch of stored dates.
constexpr double kSecondsFrom1970To2001 = 978307200.0;

// The clock counts milliseconds from 1970 and stored dates count seconds from 2001: a clock of
// 978307260000 ms becomes 978307260 - 978307200 = 60.0.
PlistValue now()
{
    return PlistValue::Date(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kSecondsFrom1970To2001);
}

// A value as the address shows it: a text as it is, a number as a number
// object describes itself.
QString descriptionText(const PlistValue& value)
{
    switch (value.type()) {
    case PlistValue::Type::String:
        return value.toString();
    case PlistValue::Type::Integer:
    case PlistValue::Type::Boolean:
        return QString::number(value.toInteger());
    case PlistValue::Type::Real:
        // The shortest form that reads back as the same number, so 0.1 gives "0.1" and not a long
        // run of digits.
        return QString::number(value.toReal(), 'g', QLocale::FloatingPointShortest);
    case PlistValue::Type::Null:
        return kMissingText;
    default:
        // The parameter stays in the address with an empty value; the request is not stopped.
        NSLog("brennixXmlParser: a value that is neither text nor number is left out of the address");
        return QString();
    }
}

// A value put into an address: percent-encoded so that it stays one value.
QString queryValue(const PlistValue& value)
{
    return PercentEncodeQueryValue(descriptionText(value));
}

// A number's integer value, or a text's leading integer (white space, a sign
// and digits; 0 when there are none), held to 32 bits.
int integerValue(const PlistValue& value)
{
    if (value.isNumber())
        return int(std::clamp<std::int64_t>(value.toInteger(), INT_MIN, INT_MAX));
    if (!value.isString())
        return 0;
    const QString text = value.toString();
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    std::int64_t number = 0;
    // The running value is capped at 2147483648, one above INT_MAX, so that long digit strings
    // cannot overflow the 64-bit sum while "-2147483648" still comes out exactly. "99999999999"
    // stops at the cap and is then clamped to 2147483647.
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i)
        number = std::min<std::int64_t>(number * 10 + (text.at(i).unicode() - '0'), std::int64_t(INT_MAX) + 1);
    return int(std::clamp<std::int64_t>(negative ? -number : number, INT_MIN, INT_MAX));
}

// The entry `key` of a command's argument; a missing one is logged.
PlistValue requiredEntry(const PlistValue& info, const QString& key)
{
    const PlistValue& entry = info.value(key);
    if (entry.isNull())
        NSLog("BADDDDDD... no [%s]", qUtf8Printable(key));
    return entry;
}

// The address as sent: characters a URL cannot carry are escaped; reserved
// characters, and the escapes the values already carry, stay as they are.
QString escapedAddress(const QString& address)
{
    static const char kHex[] = "0123456789ABCDEF";
    // The percent sign has to be in this set: values were encoded before they were joined to the
    // address, and without it their "%20" would become "%2520".
    static const QByteArray kKept = QByteArrayLiteral("-._~!#$&'()*+,/:;=?@[]%");
    QByteArray out;
    for (const char byte : address.toUtf8()) {
        // Plain char may be signed; without the cast a UTF-8 byte above 127 could be negative and
        // index outside kHex below.
        const unsigned char c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kKept.contains(byte)) {
            out.append(byte);
        } else {
            // Each UTF-8 byte gets its own escape, high half first: a space (0x20) becomes "%20",
            // and "é" (C3 A9) becomes "%C3%A9".
            out.append('%');
            out.append(kHex[c >> 4]);
            out.append(kHex[c & 15]);
        }
    }
    return QString::fromLatin1(out);
}

// The IDs of an array, each followed by a comma.
QString idList(const PlistValue& ids)
{
    QString list;
    for (std::size_t i = 0; i < ids.count(); ++i)
        list += queryValue(ids.at(i)) + QLatin1Char(',');
    return list;
}

// An empty text also counts as white space, so documentChildren drops empty text nodes too.
bool isWhiteSpace(const QString& text)
{
    for (const QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

// A node's children as the platform's document reader keeps them: text
// nodes of white space alone between elements are not kept.
std::vector<XmlNode> documentChildren(const XmlNode& node)
{
    std::vector<XmlNode> kept;
    for (const XmlNode& child : node.children()) {
        if (child.kind() == XmlNode::Kind::Text && isWhiteSpace(child.stringValue()))
            continue;
        kept.push_back(child);
    }
    return kept;
}

// The text of a node and its descendants, joined, without that white space.
QString documentText(const XmlNode& node)
{
    if (node.kind() == XmlNode::Kind::Text)
        return node.stringValue();
    QString text;
    for (const XmlNode& child : documentChildren(node))
        if (child.kind() == XmlNode::Kind::Text || child.kind() == XmlNode::Kind::Element)
            text += documentText(child);
    return text;
}

// A record reply: each element found with its fields, or its text when it
// has a single child.
void processComplexNodesForXPath(const QString& xpath, const XmlDocument& document, BrennixCommand& command)
{
    const std::vector<XmlNode> nodes = document.nodesForXPath(xpath);
    // Leaving returnData untouched when nothing matches lets readReply run its passes one after
    // another without a later miss wiping an earlier find.
    if (nodes.empty())
        return;
    PlistValue found = PlistValue::Dictionary();
    for (const XmlNode& node : nodes) {
        const std::vector<XmlNode> children = documentChildren(node);
        if (children.size() == 1) {
            found.insert(node.name(), documentText(node));
            continue;
        }
        PlistValue record = PlistValue::Dictionary();
        for (const XmlNode& child : children) {
            // A field is an element with exactly one child: empty elements
            // and nested groups are not fields.
            if (child.kind() == XmlNode::Kind::Element && documentChildren(child).size() == 1)
                record.insert(child.name(), documentText(child));
        }
        found.insert(node.name(), record);
    }
    command.dictionary.insert(ZORADIV_RETURNDATA_KEY, found);
}

// A single-value reply: each element found with its whole text.
void processSimpleNodesForXPath(const QString& xpath, const XmlDocument& document, BrennixCommand& command)
{
    const std::vector<XmlNode> nodes = document.nodesForXPath(xpath);
    if (nodes.empty())
        return;
    PlistValue found = PlistValue::Dictionary();
    for (const XmlNode& node : nodes)
        found.insert(node.name(), documentText(node));
    command.dictionary.insert(ZORADIV_RETURNDATA_KEY, found);
}

// Puts errors of three sources (document reader, refused page, HTTP status) into the one NSError
// form, with the message under the key for localized descriptions, so that callers can log or show
// any of them alike.
NSError documentError(long code, const QString& domain, const QString& description)
{
    PlistValue info = PlistValue::Dictionary();
    info.insert(NSLocalizedDescriptionKey, description);
    return NSError::errorWithDomain(domain, code, info);
}

// Reads the reply bytes as a tidied document into "returnData"; a reply that
// makes no XML document (nothing, or a web server's HTML page) leaves its
// error under "NSURLError".
void readReply(const QByteArray& data, BrennixCommand& command)
{
    XmlError error;
    // Tidying can turn a loosely written web page into a well-formed document, so a successful
    // result here does not yet mean a service reply; the root element is checked below for that
    // reason.
    const std::unique_ptr<XmlDocument> document = XmlDocument::FromData(data, NSXMLDocumentTidyXML, &error);
    if (!document) {
        command.urlError = documentError(error.code, error.domain, error.localizedDescription);
        NSLog("brennixXmlParser: the reply is no XML document: %s", qUtf8Printable(error.localizedDescription));
        return;
    }
    const XmlNode root = document->rootElement();
    if (root.isNull() || root.name().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0) {
        // As the XML-to-dictionary parser does, a web server's page is
        // refused: it is no reply of the service.
        command.urlError = root.isNull()
            ? documentError(kXmlEmptyDocumentError, QString::fromLatin1(kXmlParserErrorDomain),
                  QStringLiteral("The reply holds no XML element"))
            : documentError(kXmlDelegateAbortedParseError, QString::fromLatin1(kXmlParserErrorDomain),
                  QStringLiteral("The reply is an HTML page, not an XML document"));
        NSLog("brennixXmlParser: %s", qUtf8Printable(command.urlError.localizedDescription()));
        return;
    }
    // All five passes write to the same returnData entry, so their order decides which result
    // stands when a reply matches more than one name. Keep warning, error and response after the
    // two record names.
    for (const char* name : { "sitting", "production" })
        processComplexNodesForXPath(QString::fromLatin1(name), *document, command);
    for (const char* name : { "warning", "error", "response" })
        processSimpleNodesForXPath(QString::fromLatin1(name), *document, command);
}

} // namespace

// Null unless a synchronous send got a reply with a 2xx status: an invalid address, a failed
// transfer or another status stores no bytes. It can hold bytes even when readReply found no
// usable document in them.
QByteArray BrennixCommand::xmlReturnData() const
{
    const PlistValue& data = dictionary.value(ZORADIV_XMLRETURNDATA_KEY);
    return data.isData() ? data.toData() : QByteArray();
}

// One shared set of hooks for the whole process, created at the first call and returned by
// reference so that the application can fill it in. Hooks may be unset; the users here test each
// one before calling it.
GroupCodeServiceHooks& groupCodeServiceHooks()
{
    static GroupCodeServiceHooks hooks;
    return hooks;
}

// A setting that is missing or not a text leaves the host null, and the addresses then have no
// host until setfHostAddress supplies one.
brennixXmlParser::brennixXmlParser()
{
    const PlistValue host = ReadFromMyUserDefaults(kGroupCodeServiceDefaultHostKey);
    fHostAddress = host.isString() ? host.toString() : QString();
}

brennixXmlParser::~brennixXmlParser()
{
    // The last asynchronous request ends first: its steps name this client.
    fConnection.reset();
    freeMyStuff();
    fNewStartKey = QString();
    fHostAddress = QString();
}

// Clears the results of a record-list reading but leaves fNewStartKey alone: that belongs to
// sending and must survive the call parseXMLData makes to this method.
void brennixXmlParser::freeMyStuff()
{
    fKeyInfoDictionary = PlistValue();
    fArrayOfKeys = PlistValue();
    fKeyCount = 0;
    fResponse = QString();
    fCurrentStringValue.reset();
}

void brennixXmlParser::doShowDebug() const
{
    if (!gDoVerbose)
        return;
    NSLog("brennixXmlParser: %d record(s) closed", fKeyCount);
    for (std::size_t i = 0; i < fArrayOfKeys.count(); ++i) {
        const PlistValue& record = fArrayOfKeys.at(i);
        for (std::size_t k = 0; k < record.count(); ++k)
            NSLog("brennixXmlParser: record %zu: %s = %s", i + 1, qUtf8Printable(record.keyAt(k)),
                qUtf8Printable(record.valueAt(k).toString()));
    }
}

// --- Commands ---

BrennixCommand brennixXmlParser::makeCommand(const QString& address)
{
    BrennixCommand command;
    command.dictionary.insert(ZORADIV_PHPCOMMAND_KEY, address);
    command.dictionary.insert(ZORADIV_IDENTIFIER_KEY, now());
    // The command points back to this client, so it must not be used through parserObj after the
    // client is gone.
    command.parserObj = this;
    return command;
}

// The command comes back whether or not the request succeeded; callers look at its urlError or its
// reply data to tell.
BrennixCommand brennixXmlParser::sendAddress(const QString& address)
{
    BrennixCommand command = makeCommand(address);
    sendCommandAndWaitForResponse(command);
    return command;
}

BrennixCommand brennixXmlParser::getNextCustomerCommand(const PlistValue&)
{
    // All values go in through a single arg call, which replaces the placeholders in one pass.
    // With chained calls, an escape such as "%20" inside an encoded value could itself be taken
    // for a placeholder.
    return sendAddress(QStringLiteral("http://%1/?fuseaction=vorl.getsitting&stationid=%2")
                           .arg(fHostAddress, QString::number(fComputerStationID)));
}

BrennixCommand brennixXmlParser::updateBgCommand(const PlistValue& info)
{
    const int sittingID = integerValue(requiredEntry(info, ZORADIV_SittingID_KEY));
    const PlistValue background = requiredEntry(info, ZORADIV_BgLoc_KEY);
    return sendAddress(QStringLiteral("http://%1/?fuseaction=vorl.updatebg&sittingid=%2&bg=%3")
                           .arg(fHostAddress, QString::number(sittingID),
                               background.isNull() ? kMissingText : queryValue(background)));
}

BrennixCommand brennixXmlParser::saveGreenScreenCustomer(const PlistValue& info)
{
    const int sittingID = integerValue(requiredEntry(info, ZORADIV_SittingID_KEY));
    const PlistValue image = requiredEntry(info, ZORADIV_ImgLoc_KEY);
    return sendAddress(QStringLiteral("http://%1/?fuseaction=vorl.savesitting&sittingid=%2&imgloc=%3")
                           .arg(fHostAddress, QString::number(sittingID),
                               image.isNull() ? kMissingText : queryValue(image)));
}

BrennixCommand brennixXmlParser::getNextJobToProcess(const PlistValue&)
{
    return sendAddress(QStringLiteral("http://%1/?fuseaction=vorl.getproduction").arg(fHostAddress));
}

BrennixCommand brennixXmlParser::saveFinishedJobCommand(const PlistValue& info)
{
    const int sittingID = integerValue(requiredEntry(info, ZORADIV_SittingID_KEY));
    const PlistValue image = requiredEntry(info, ZORADIV_ImgLoc_KEY);
    return sendAddress(QStringLiteral("http://%1/?fuseaction=vorl.saveproduction&sittingid=%2&imgloc=%3")
                           .arg(fHostAddress, QString::number(sittingID),
                               image.isNull() ? kMissingText : queryValue(image)));
}

// Fills in only the host. Callers append their encoded values afterwards with +, so escapes in
// those values never pass through arg.
QString brennixXmlParser::groupCodeAddress(const char* normalForm, const char* v3Form, const char* oldForm) const
{
    const char* form = isOldMethod ? oldForm : (doV3 == 1 ? v3Form : normalForm);
    return QString::fromLatin1(form).arg(fHostAddress);
}

PlistValue brennixXmlParser::findCodeIfExists(const QString& code)
{
    if (code.isNull()) {
        NSLog("findCodeIfExists: codeStr is NIL");
        return PlistValue();
    }
    const QString address = groupCodeAddress("http://%1/main/search?code=", "http://%1/search?code=",
                                "http://%1/?f=main.search&code=")
        + PercentEncodeQueryValue(code);
    // Parses the raw reply anew instead of using the returnData entry. After a failed send the
    // bytes handed over are null.
    return testParser3(sendAddress(address).xmlReturnData());
}

PlistValue brennixXmlParser::findIDsIfExist(const QString& ids)
{
    if (ids.isNull()) {
        NSLog("findIDsIfExist: idStr is NIL");
        return PlistValue();
    }
    const QString address = groupCodeAddress("http://%1/main/search?ids=", "http://%1/search?id=",
                                "http://%1/?f=main.search&id=")
        + PercentEncodeQueryValue(ids);
    return testParser3(sendAddress(address).xmlReturnData());
}

PlistValue brennixXmlParser::getChildName(const QString& code)
{
    if (code.isNull()) {
        NSLog("getChildName: codeStr is NIL");
        return PlistValue();
    }
    // The host text carries the path and the start of the query.
    const QString address = QStringLiteral("http://%1&code=%2").arg(fHostAddress, PercentEncodeQueryValue(code));
    return testParser3(sendAddress(address).xmlReturnData());
}

bool brennixXmlParser::doesIDsExist(const PlistValue& ids)
{
    if (!ids.isArray() || ids.count() == 0) {
        NSLog("doesIDsExist: no IDs");
        return false;
    }
    const QString address = groupCodeAddress("http://%1/main/search?ids=", "http://%1/search?ids=",
                                "http://%1/?f=main.search&id=")
        + queryValue(ids.at(0));
    const PlistValue reply = testParser3(sendAddress(address).xmlReturnData());
    const PlistValue& message = reply.value(QStringLiteral("message"));
    return message.isString() && message.toString() == kGroupCodesFound;
}

// An empty optional means nothing was sent. A returned command shows only that sending was tried,
// so its urlError and data still need checking.
std::optional<BrennixCommand> brennixXmlParser::getUniqueGroupNumberForIDs(const PlistValue& ids)
{
    if (ids.isNull()) {
        NSLog("getUniqueGroupNumberForIDs: no IDs");
        return std::nullopt;
    }
    return sendAddress(groupCodeAddress("http://%1/main/create?ids=", "http://%1/create?ids=",
                           "http://%1/?f=main.create&ids=")
        + idList(ids));
}

std::optional<BrennixCommand> brennixXmlParser::linkIDsToGroupNumber(const PlistValue& ids, const QString& groupCode)
{
    if (!ids.isArray() || ids.count() == 0) {
        NSLog("linkIDsToGroupNumber: BAD info");
        return std::nullopt;
    }
    // A group code needs at least four characters: "123" is refused without a request, "1234" is
    // sent.
    if (groupCode.isNull() || groupCode.size() <= 3) {
        NSLog("linkIDsToGroupNumber: BAD groupCode");
        return std::nullopt;
    }
    return sendAddress(groupCodeAddress("http://%1/main/add?ids=", "http://%1/add?ids=", "http://%1/?f=main.add&ids=")
        + idList(ids) + QStringLiteral("&code=") + PercentEncodeQueryValue(groupCode));
}

// Goes to the service's create command with a code chosen by the caller, where
// linkIDsToGroupNumber uses add. IDs 12 and 13 with the code "ABCD" end the normal form in
// "/main/create?ids=12,13,&code=ABCD".
std::optional<BrennixCommand> brennixXmlParser::linkIDsToMyRandomGroupNumber(const PlistValue& ids,
    const QString& groupCode)
{
    if (!ids.isArray() || ids.count() == 0) {
        NSLog("linkIDsToMyRandomGroupNumber: BAD info");
        return std::nullopt;
    }
    if (groupCode.isNull() || groupCode.size() <= 3) {
        NSLog("linkIDsToMyRandomGroupNumber: BAD groupCode");
        return std::nullopt;
    }
    const QString code = PercentEncodeQueryValue(groupCode);
    QString address = groupCodeAddress("http://%1/main/create?ids=", "http://%1/create?ids=",
                          "http://%1/?f=main.create&ids=")
        + idList(ids) + QStringLiteral("&code=") + code;
    // In the old form the same code is sent under both names, code and groupcode.
    if (isOldMethod)
        address += QStringLiteral("&groupcode=") + code;
    return sendAddress(address);
}

// Asks the "about" page, whose address does not depend on doV3 or isOldMethod, so the question can
// be put before a style is chosen. The answer is only returned; doV3 is not changed here.
bool brennixXmlParser::checkIfv3Version()
{
    const BrennixCommand command = sendAddress(QStringLiteral("http://%1/about").arg(fHostAddress));
    const PlistValue about = testParser3(command.xmlReturnData());
    const PlistValue& version = about.value(QStringLiteral("version"));
    // The answer is whether the service names itself; its version is only told.
    if (version.isString())
        NSLog("checkIfv3Version: the service's version is %s", qUtf8Printable(version.toString()));
    const bool named = !about.value(QStringLiteral("appname")).isNull();
    NSLog("checkIfv3Version: %s", named ? "v3" : "not v3");
    return named;
}

PlistValue brennixXmlParser::checkForMatchingEmail(const QString& code)
{
    if (code.isNull()) {
        NSLog("checkForMatchingEmail: codeStr is NIL");
        return PlistValue();
    }
    const BrennixCommand command = sendAddress(
        QStringLiteral("http://%1/api/getemail?code=%2").arg(fHostAddress, PercentEncodeQueryValue(code)));
    // Covers failed transfers, statuses outside 2xx and replies that readReply refused, so an HTML
    // page does not reach testParser4. An invalid address sets no urlError and goes on with null
    // bytes.
    if (command.hasURLError() && command.urlError.code != 0) {
        NSLog("checkForMatchingEmail: %s %ld: %s", qUtf8Printable(command.urlError.domain), command.urlError.code,
            qUtf8Printable(command.urlError.localizedDescription()));
        const GroupCodeServiceHooks& hooks = groupCodeServiceHooks();
        // The operator sees a panel only if the hook is set and answers true; otherwise the error
        // goes to the log alone. The caller gets null either way.
        if (hooks.showErrorsForNewCheckForEmailMethod && hooks.showErrorsForNewCheckForEmailMethod()) {
            if (AlertPresenter* presenter = GetAlertPresenter())
                presenter->ShowAlertPanel(command.urlError.localizedDescription().toStdString(), "OK");
            else
                NSLog("checkForMatchingEmail: no alert presenter bound, the error is not shown");
        }
        return PlistValue();
    }
    return testParser4(command.xmlReturnData());
}

// --- Sending ---

BrennixCommand& brennixXmlParser::sendCommandAndWaitForResponse(BrennixCommand& command)
{
    // Reset at each send so that the root name kept from an earlier reading does not carry over; a
    // startKey entry in the command then takes its place.
    fNewStartKey = QString();
    const PlistValue& startKey = command.objectForKey(ZORADIV_XMLSTARTKEY_KEY);
    if (startKey.isString())
        fNewStartKey = startKey.toString();
    const bool replied = gDoAsyncConnection ? sendURLCommandASync(&command) : sendURLCommandSync(&command);
    // A false answer without an error also occurs, for an invalid address or an asynchronous
    // start; the senders log an invalid address themselves.
    if (!replied && command.hasURLError())
        NSLog("sendCommandAndWaitForResponse: NSURLError %s %ld: %s", qUtf8Printable(command.urlError.domain),
            command.urlError.code, qUtf8Printable(command.urlError.localizedDescription()));
    return command;
}

bool brennixXmlParser::sendURLCommandSync(BrennixCommand* command)
{
    if (!command)
        return false;
    const QString address = escapedAddress(command->objectForKey(ZORADIV_PHPCOMMAND_KEY).toString());
    // Checked after escaping, because strict mode refuses characters that escapedAddress has just
    // made valid. A refusal leaves urlError unset.
    if (address.isEmpty() || !QUrl(address, QUrl::StrictMode).isValid()) {
        NSLog("sendURLCommandSync: not a valid URL: %s", qUtf8Printable(address));
        return false;
    }
    if (gDoVerbose)
        NSLog("sendURLCommandSync: %s", qUtf8Printable(address));
    const NSMutableURLRequest request
        = NSMutableURLRequest::requestWithURL(address, NSURLRequestReloadIgnoringLocalCacheData, fRequestTimeOut);
    NSError error;
    NSHTTPURLResponse response;
    const QByteArray data = NSURLConnection::sendSynchronousRequest(request, &response, &error, kServiceReplyBytes);
    // The transfer is judged first: without reply data there is no status worth reading, and the
    // transport's own error says more than a status check would.
    if (data.isNull()) {
        command->urlError = error;
        return false;
    }
    if (response.statusCode < 200 || response.statusCode > 299) {
        // A server error is no reply, whatever its body holds: the callers
        // tell the operator as for a failed transfer.
        NSLog("sendURLCommandSync: the service answered with HTTP status %ld", response.statusCode);
        command->urlError = documentError(NSURLErrorBadServerResponse, NSURLErrorDomain,
            QStringLiteral("The service answered with HTTP status %1.").arg(response.statusCode));
        return false;
    }
    // The raw bytes are stored before they are interpreted, so the lookup methods can still parse
    // a reply that readReply refuses. True therefore means "bytes arrived with a 2xx status", not
    // "the reply was understood"; urlError may be set as well.
    command->dictionary.insert(ZORADIV_XMLRETURNDATA_KEY, data);
    readReply(data, *command);
    return true;
}

bool brennixXmlParser::sendURLCommandASync(BrennixCommand* command)
{
    if (!command)
        return false;
    const QString address = escapedAddress(command->objectForKey(ZORADIV_PHPCOMMAND_KEY).toString());
    if (address.isEmpty() || !QUrl(address, QUrl::StrictMode).isValid()) {
        NSLog("sendURLCommandASync: not a valid URL: %s", qUtf8Printable(address));
        return false;
    }
    // Held as a member because the transfer outlives this call and reports its steps to this
    // client. Starting another request replaces the connection held here.
    fConnection = std::make_unique<NSURLConnection>(
        NSMutableURLRequest::requestWithURL(address, NSURLRequestReloadIgnoringLocalCacheData, fRequestTimeOut),
        this, kServiceReplyBytes);
    fConnection->start();
    // False even after a successful start, since the command has no reply yet when the caller gets
    // it back. The connection's steps write to the log and do not touch the command.
    return false;
}

void brennixXmlParser::connectionDidReceiveResponse(NSURLConnection&, const NSHTTPURLResponse& response)
{
    NSLog("brennixXmlParser: response %ld from %s", response.statusCode, qUtf8Printable(response.URL));
}

void brennixXmlParser::connectionDidReceiveData(NSURLConnection&, const QByteArray& data)
{
    NSLog("brennixXmlParser: %lld bytes received", static_cast<long long>(data.size()));
}

void brennixXmlParser::connectionDidFinishLoading(NSURLConnection&)
{
    NSLog("brennixXmlParser: request finished");
}

void brennixXmlParser::connectionDidFailWithError(NSURLConnection&, const NSError& error)
{
    NSLog("brennixXmlParser: request failed: %s %ld: %s", qUtf8Printable(error.domain), error.code,
        qUtf8Printable(error.localizedDescription()));
}

// --- Record-list reading ---

bool brennixXmlParser::parseXMLData(const QByteArray& data)
{
    freeMyStuff();
    // The platform's parser never loads an external entity or a DTD.
    XmlParser parser(data);
    parser.setDelegate(this);
    const bool parsed = parser.parse();
    doShowDebug();
    return parsed;
}

void brennixXmlParser::storeInRecord(const QString& name, const QString& text)
{
    if (fKeyInfoDictionary.isNull())
        return;
    fKeyInfoDictionary.insert(name, text);
    // A reading makes one record; the list holds that same record wherever
    // it was added, so every entry shows the change.
    if (fArrayOfKeys.count() == 0)
        return;
    // The list is rebuilt with the changed record in every place, its length unchanged; adding to
    // fKeyInfoDictionary alone would leave the entries already listed without the new field.
    PlistValue list = PlistValue::Array();
    for (std::size_t i = 0; i < fArrayOfKeys.count(); ++i)
        list.append(fKeyInfoDictionary);
    fArrayOfKeys = list;
}

void brennixXmlParser::appendRecord()
{
    if (!fArrayOfKeys.isNull() && !fKeyInfoDictionary.isNull())
        fArrayOfKeys.append(fKeyInfoDictionary);
    // Counts closings even when there is no record to add, so fKeyCount can exceed the length of
    // fArrayOfKeys.
    ++fKeyCount;
}

void brennixXmlParser::parserDidStartDocument(XmlParser&)
{
    if (gDoVerbose)
        NSLog("brennixXmlParser: document started");
}

void brennixXmlParser::didStartElement(XmlParser&, const QString& elementName, const XmlAttributes&)
{
    // A buffer still open from the parent is kept, not emptied: text between the parent's start
    // tag and its first child stays in front of the child's text unless foundCharacters clears it.
    if (!fCurrentStringValue)
        fCurrentStringValue = QString();
    // Past this point only the first element of a reading goes on; later ones just collect text.
    if (!fNewStartKey.isEmpty())
        return;
    fNewStartKey = elementName;
    if (fArrayOfKeys.isNull())
        fArrayOfKeys = PlistValue::Array();
    fKeyInfoDictionary = PlistValue::Dictionary();
    fKeyInfoDictionary.insert(ZORADIV_RESPONSEHEADER_KEY, fNewStartKey);
}

void brennixXmlParser::foundCharacters(XmlParser&, const QString& piece)
{
    if (!fCurrentStringValue)
        return;
    // A newline and one tab is the indentation before a child of the root, and clearing on it
    // keeps that out of the child's value. The match is exact, so other white space is kept. The
    // parser may deliver one text in several pieces, hence the append.
    if (piece == QLatin1String("\n\t"))
        fCurrentStringValue->clear();
    else
        fCurrentStringValue->append(piece);
}

// For a reply element holding error "x" and then code "7", without white space: closing error
// stores it and lists the record, closing code stores 7 and refreshes that entry, and closing
// reply lists the record again. The list ends with two equal entries and fKeyCount is 2.
void brennixXmlParser::didEndElement(XmlParser&, const QString& elementName)
{
    // Between an end tag and the next start tag there is no buffer: an
    // element that closes around others stores nothing.
    const bool hasText = fCurrentStringValue.has_value();
    const QString text = fCurrentStringValue.value_or(QString());
    // Tested before the start key, so that a document whose root is itself an error keeps its
    // text: the root error "bad" gives the record { responseHeader: "error", error: "bad" } once.
    if (elementName == QLatin1String("warning") || elementName == QLatin1String("error")) {
        if (hasText)
            storeInRecord(elementName, text);
        appendRecord();
    } else if (elementName == fNewStartKey) {
        appendRecord();
    } else if (hasText) {
        // An empty element whose start tag opened a new buffer gets here with an empty text and is
        // stored as an empty field, unlike in the document reading, which leaves such elements
        // out.
        storeInRecord(elementName, text);
    }
    fCurrentStringValue.reset();
}

void brennixXmlParser::parserDidEndDocument(XmlParser&)
{
    if (gDoVerbose)
        NSLog("brennixXmlParser: document ended, %d record(s)", fKeyCount);
}

void brennixXmlParser::parseErrorOccurred(XmlParser&, const XmlError& error)
{
    NSLog("brennixXmlParser: parse error %s %ld: %s", qUtf8Printable(error.domain), error.code,
        qUtf8Printable(error.localizedDescription));
}

// Builds the session document and returns it; nothing is sent or saved here. The three arguments
// go in through one arg call, so a "%2" inside one of them is not replaced in turn.
QString brennixXmlParser::saveSession(const QString& sessionID, const QString& startTime, const QString& endTime)
{
    const QString document = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<session id=\"%1\">\n"
        "\t<starttime>%2</starttime>\n"
        "\t<endtime>%3</endtime>\n"
        "\t<name>Sample Name</name>\n"
        "\t<photographer>Sample Photographer</photographer>\n"
        "\t<room>Sample Room</room>\n"
        "\t<tickets>\n"
        "\t\t<ticket>123456</ticket>\n"
        "\t\t<img>123456_0001.jpg</img>\n"
        "\t</tickets>\n"
        "</session>\n")
                                 .arg(sessionID, startTime, endTime);
    NSLog("saveSession: %s", qUtf8Printable(PercentEncodeQueryValue(document)));
    return document;
}

// Uses a client of its own, so the host and state of other clients stay untouched. The answer is
// false both for a service of another version and when no address is known or the service does not
// reply; the log tells these apart.
bool isV3Version()
{
    brennixXmlParser client;
    const GroupCodeServiceHooks& hooks = groupCodeServiceHooks();
    CStr63_AC* address = hooks.barcodeAppIpAddress ? hooks.barcodeAppIpAddress() : nullptr;
    const tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
    // Writes through the hook's pointer: the address taken from the preferences stays in the
    // application's own field, and later calls find it there. An address already set wins over the
    // preferences.
    if (address && address->IsEmpty() && advanced && !advanced->ipAddress.IsEmpty())
        *address = CStr63_AC(advanced->ipAddress); // cut to the group's 63 characters
    // Tested again after the fill-in, because the hook may be unset or both sources may be empty;
    // no request is made then.
    if (!address || address->IsEmpty()) {
        NSLog("isV3Version: no address of the group-code service");
        return false;
    }
    client.setfHostAddress(QString::fromStdString(address->ToUtf8()));
    return client.checkIfv3Version();
}
