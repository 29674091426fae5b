#pragma once
// The client of the firm's production-station and group-code web services.
//
// Every request is a plain GET with its parameters in the address, built as
// a command (the address, the time it was made, the client), sent
// synchronously on the calling thread with the client's time-out, redirects
// followed and nothing cached. The reply stays in the command: its bytes
// under "xmlReturnData", what the production-station replies say under
// "returnData" (read through XPath from the tidied document), and a failed
// transfer, or a reply that is no XML document, under "NSURLError". The
// group-code commands read their replies with the XML-to-dictionary parser.
//
// Each value put into an address (IDs, codes, paths) is percent-encoded as a
// query value, so a scanned ticket such as "1&code=X" stays one value; the
// address is then escaped once more only where it still holds characters a
// URL cannot carry (the host text comes from the preferences).
//
// No reply is written anywhere: replies carry customer names and e-mails.
//
// A client is made per use on the main thread, given its host address (and
// station number and time-out) and dropped after a command or a few.

#include "system/PlistValue.h"
#include "system/URLConnection.h"
#include "system/XmlParser.h"

#include "base/CStr255_AC.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class brennixXmlParser;

// Keys of a command and of its reply.
extern const QString ZORADIV_PHPCOMMAND_KEY;     // "phpcommand": the request address
extern const QString ZORADIV_IDENTIFIER_KEY;     // "identifier": when the command was made (a date)
extern const QString ZORADIV_PARSER_KEY;         // "parserObj": the client (BrennixCommand::parserObj)
extern const QString ZORADIV_XMLSTARTKEY_KEY;    // "startKey": start key of the record-list reading
extern const QString ZORADIV_RETURNDATA_KEY;     // "returnData": the dictionary read by XPath
extern const QString ZORADIV_NSURLERROR_KEY;     // "NSURLError": BrennixCommand::urlError
extern const QString ZORADIV_RESPONSEHEADER_KEY; // "responseHeader": start key kept in each record
extern const QString ZORADIV_XMLRETURNDATA_KEY;  // "xmlReturnData": the reply bytes

// Fields of the production-station records.
extern const QString ZORADIV_SITTING_KEY;        // "sitting"
extern const QString ZORADIV_PRODUCTION_KEY;     // "production"
extern const QString ZORADIV_SittingID_KEY;      // "sittingid"
extern const QString ZORADIV_ImgLoc_KEY;         // "imgloc"
extern const QString ZORADIV_BgLoc_KEY;          // "bgloc"
extern const QString ZORADIV_BackgroundUsed_KEY; // "actualbg"

// Switches of the client, written on the main thread only.
extern char doV3;               // 1: the group-code service is the v3 interface (any other value: not)
extern char isOldMethod;        // non-zero: the oldest address forms, over both others
extern char gDoAsyncConnection; // non-zero: commands are started and not waited for
extern char gDoVerbose;         // non-zero: every record of the record-list reading is logged

// A command and, once sent, its reply. The entries a property list can hold
// are in `dictionary` under the keys above; the client and the error stand
// beside it.
struct BrennixCommand {
    PlistValue dictionary { PlistValue::Dictionary() };
    brennixXmlParser* parserObj { nullptr };
    NSError urlError; // null when the command has no "NSURLError"

    const PlistValue& objectForKey(const QString& key) const { return dictionary.value(key); }
    bool hasURLError() const { return !urlError.isNull(); }
    // The reply bytes; null when none arrived.
    QByteArray xmlReturnData() const;
};

// What the client asks of the barcode-app preference group, which lives in a
// higher layer; connected at start-up.
struct GroupCodeServiceHooks {
    // The group's address of the group-code service (63 characters), read
    // and changed in place; null when the group is not there.
    std::function<CStr63_AC*()> barcodeAppIpAddress;
    // Whether the e-mail check shows its errors to the operator.
    std::function<bool()> showErrorsForNewCheckForEmailMethod;
};
GroupCodeServiceHooks& groupCodeServiceHooks();

// The user-defaults key of the host address a new client starts with (every
// caller sets its own address from the preferences before it sends).
extern const QString kGroupCodeServiceDefaultHostKey; // "groupCodeServiceDefaultHost"

class brennixXmlParser : public XmlParserDelegate, public NSURLConnectionDelegate {
public:
    // Station 1, time-out 5 seconds, the default host of the settings.
    brennixXmlParser();
    ~brennixXmlParser() override;
    brennixXmlParser(const brennixXmlParser&) = delete;
    brennixXmlParser& operator=(const brennixXmlParser&) = delete;

    void awakeFromNib() { }
    // Drops the record-list state and the texts of the last reading.
    void freeMyStuff();
    // With gDoVerbose on, logs every record of the record-list reading.
    void doShowDebug() const;

    short getfComputerStationID() const { return fComputerStationID; }
    void setfComputerStationID(short station) { fComputerStationID = station; }
    float getfRequestTimeOut() const { return fRequestTimeOut; }
    void setfRequestTimeOut(float seconds) { fRequestTimeOut = seconds; }
    const QString& getfNewStartKey() const { return fNewStartKey; }
    void setfNewStartKey(const QString& key) { fNewStartKey = key; }
    const QString& getfHostAddress() const { return fHostAddress; }
    void setfHostAddress(const QString& host) { fHostAddress = host; }
    const PlistValue& getCurrentKeyInfoDictionary() const { return fKeyInfoDictionary; }
    const PlistValue& getCurrentArrayOfKeys() const { return fArrayOfKeys; }
    int getfKeyCount() const { return fKeyCount; }

    // --- Production-station service ---
    // Each sends its command and returns it with the reply entries. A missing
    // `sittingid`, `bgloc` or `imgloc` is logged and sent as 0 or "(null)".
    BrennixCommand getNextCustomerCommand(const PlistValue& unused = PlistValue());
    BrennixCommand updateBgCommand(const PlistValue& info);           // `sittingid`, `bgloc`
    BrennixCommand saveGreenScreenCustomer(const PlistValue& info);   // `sittingid`, `imgloc`
    BrennixCommand getNextJobToProcess(const PlistValue& unused = PlistValue());
    BrennixCommand saveFinishedJobCommand(const PlistValue& info);    // `sittingid`, `imgloc`

    // --- Group-code service (address forms chosen by doV3 and isOldMethod) ---
    // The parsed reply (a new dictionary); null without reply bytes, or for a
    // null argument (logged).
    PlistValue findCodeIfExists(const QString& code);
    PlistValue findIDsIfExist(const QString& ids);
    PlistValue getChildName(const QString& code);
    // YES when the reply's `message` is exactly "Group Code(s) Found"; NO at
    // once for a null or empty array. Only the first ID is sent.
    bool doesIDsExist(const PlistValue& ids);
    // The sent command (its "xmlReturnData" holds the group code); null for a
    // null array.
    std::optional<BrennixCommand> getUniqueGroupNumberForIDs(const PlistValue& ids);
    // Null, logged, for a null or empty ID array ("BAD info") or a group code
    // of 3 characters or fewer ("BAD groupCode").
    std::optional<BrennixCommand> linkIDsToGroupNumber(const PlistValue& ids, const QString& groupCode);
    std::optional<BrennixCommand> linkIDsToMyRandomGroupNumber(const PlistValue& ids, const QString& groupCode);
    // YES when the service's "about" reply names an `appname`.
    bool checkIfv3Version();
    // The e-mail check's reading of the reply (`email` / `value`); null, with
    // the error logged (and shown while the barcode-app switch says so), when
    // the request or the reply failed.
    PlistValue checkForMatchingEmail(const QString& code);

    // --- Sending ---
    // Sends the command (synchronously unless gDoAsyncConnection) and returns
    // it, with the reply entries, in either case.
    BrennixCommand& sendCommandAndWaitForResponse(BrennixCommand& command);
    // YES when a reply arrived (also when it was no XML document); NO without
    // a command, for an address that is no valid URL (nothing sent) and for a
    // failed transfer (its error under "NSURLError").
    bool sendURLCommandSync(BrennixCommand* command);
    // Starts the request with this client as its delegate; collects nothing
    // and answers NO.
    bool sendURLCommandASync(BrennixCommand* command);

    // --- Record-list reading ---
    // Reads `data` as a list of key records (getCurrentArrayOfKeys); the
    // parser's result.
    bool parseXMLData(const QByteArray& data);

    // A sample session document, logged percent-escaped; sends nothing.
    QString saveSession(const QString& sessionID, const QString& startTime, const QString& endTime);

    // The record-list reading's parser events.
    void parserDidStartDocument(XmlParser&) override;
    void didStartElement(XmlParser&, const QString& elementName, const XmlAttributes& attributes) override;
    void foundCharacters(XmlParser&, const QString& piece) override;
    void didEndElement(XmlParser&, const QString& elementName) override;
    void parserDidEndDocument(XmlParser&) override;
    void parseErrorOccurred(XmlParser&, const XmlError& error) override;

    // The asynchronous request's steps: logged only.
    void connectionDidReceiveResponse(NSURLConnection&, const NSHTTPURLResponse&) override;
    void connectionDidReceiveData(NSURLConnection&, const QByteArray&) override;
    void connectionDidFinishLoading(NSURLConnection&) override;
    void connectionDidFailWithError(NSURLConnection&, const NSError&) override;

private:
    BrennixCommand makeCommand(const QString& address);
    BrennixCommand sendAddress(const QString& address);
    // The address of a group-code command in the form the switches choose.
    QString groupCodeAddress(const char* normalForm, const char* v3Form, const char* oldForm) const;
    void storeInRecord(const QString& name, const QString& text);
    void appendRecord();

    short fComputerStationID { 1 };
    QString fNewStartKey;
    QString fHostAddress;
    float fRequestTimeOut { 5.0f };
    QString fResponse;
    std::optional<QString> fCurrentStringValue; // the text buffer; none between an end tag and the next start tag
    PlistValue fKeyInfoDictionary;
    PlistValue fArrayOfKeys;
    int fKeyCount { 0 };
    std::unique_ptr<NSURLConnection> fConnection; // the last asynchronous request
};

// Asks the group-code service whether it is the v3 interface, taking the
// barcode-app address (or, when that is empty, the advanced address copied
// into it). NO, with nothing sent, when both are empty.
bool isV3Version();
