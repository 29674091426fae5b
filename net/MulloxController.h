#pragma once
// The client of the print-station web service: it logs in for an access
// token, lists the service's print locations and print codes, registers this
// computer as a print station, fetches the next print job and confirms it,
// and reads the software version of a transit server on the local network.
//
// Each operation sends one request synchronously through the engine it is
// built on; the engine calls the client back, the client recognises the
// endpoint and runs the request's reply handler, and afterwards `mUrlParams`
// holds a copy of the reply with what the handler added to it (the engine's
// own reply dictionary is emptied).
//
// The service's base address is the user-defaults setting
// "VorlMulloxServiceURL" (nothing is sent while it is empty). The station's
// identity lives in the user defaults; the service password and the access
// token are secrets and live only in the encrypted settings store (a value an
// older installation left in the user defaults moves there on first use).
// Addresses are logged with the values of `t`, `password` and `username`
// masked (AddressForLog).
//
// Nothing of the application creates the client yet; it runs on the
// interface thread (its alerts are modal).

#include "net/LoggedAddress.h"
#include "net/VorlUrlHandler.h"

#include "system/XmlDocument.h"

#include <QString>

#include <functional>

// The user-defaults keys of the client.
extern const QString kPrefMulloxServiceURL;    // "VorlMulloxServiceURL"
extern const QString kPrefUsername;            // "prefUsername"
extern const QString kPrefPassword;            // "prefPassword" (encrypted store)
extern const QString kPrefThisToken;           // "prefThisToken" (encrypted store)
extern const QString kPrefThisPrintStationId;  // "prefThisPrintStationId"
extern const QString kPrefThisPrintLocationId; // "prefThisPrintLocationId"
extern const QString kPrefThisPrintServerName; // "prefThisPrintServerName"
extern const QString kPrefThisMACAddress;      // "prefThisMACAddress"
extern const QString kListPrintLocations;      // "listprintlocations"

// The text strictly between the first `first` and the next `second` after
// it; null when either is not found.
QString stringBetweenString(const QString& text, const QString& first, const QString& second);

// An element's attributes and then its child elements, name to text (its
// string value); a later name replaces an earlier one.
PlistValue childrenAndAttributesAsDictionary(const XmlNode& element);

class MulloxController : public VorlUrlHandler, public VorlUrlRequestSender {
public:
    MulloxController();
    ~MulloxController() override; // clears mUrlParams, then the engine's own

    // The last reply with what its handler added (null before the first).
    const PlistValue& mUrlParams() const { return fUrlParams; }

    // --- Operations (each answers its reply handler's result; false when
    // nothing was sent) ---
    // `username` and `password` from `parameters`, else the stored ones.
    bool doGetAuthToken(const PlistValue& parameters);
    bool doListPrintLocations();
    bool doListPrintCodes(const PlistValue& parameters);
    bool doSetupPrintStation(const PlistValue& parameters);
    bool doGetPrintJob();
    // token, printstationid, printjobid, result, message, statustime.
    bool doConfirmPrintJob(const PlistValue& parameters);
    // The version of the transit server at the barcode-app address, "NO
    // IP_ADDRESS" without one, null when it cannot be read.
    QString testForGrundGetServerVersion(const PlistValue& parameters);
    // Stores this computer's hardware address under prefThisMACAddress.
    void doGetMacAddress(const PlistValue& parameters);

    // --- Reply handlers (the reply is the engine's, they add to it) ---
    bool processGetAuthToken(PlistValue& reply);
    bool processListPrintLocations(PlistValue& reply);
    bool processListPrintCodes(PlistValue& reply);
    bool processSetupPrintStation(PlistValue& reply);
    bool processGetPrintJob(PlistValue& reply);
    bool processConfirmPrintJob(PlistValue& reply);
    bool processSaveSession(PlistValue& reply);

    // Logs a status other than 200 with its reason phrase; always true.
    bool validateResponse(const PlistValue& reply) const;
    // The version in a transit server's page, null when none is found.
    static QString getServerVersionString(const PlistValue& reply);

    void didEndNSURLConnection(VorlUrlHandler& engine, VorlUrlRequest& reply) override;
    void observeValueForKeyPath(const QString& keyPath, const QString& object, const PlistValue& change) const;

private:
    using Handler = bool (MulloxController::*)(PlistValue&);
    // Sends `description` (address and form) with `handler`; false when the
    // service has no address or nothing was sent.
    bool Run(PlistValue description, Handler handler);
    static QString ServiceAddress(const QString& path);

    PlistValue fUrlParams;
    PlistValue* fActiveReply { nullptr }; // during a call back
    bool fHandlerResult { false };
};
