#pragma once
// The hand-off of an order to the point-of-sale application (the till): the
// point-of-sale folder in the Preferences folder, the order file the till
// reads, the authorization window that waits full screen while the cashier
// works, the till's reply file whose lines replace the checkout's, and the
// confirmation that shows them.
//
// The order file "VorlOrderFile" is two lines of MacRoman text, each ended by
// a CR: the header line, then "V1001", "tillwoOrderNo", the date and the time
// separated by TABs and followed by a TAB, then one record per order line
// ("plu,name,photo,qty,unit,ext~"), then the optional prepaid record. Texts
// that would split a record ("," "~" TAB CR LF) are written as blanks. The
// reply "tillwoReplyOrderFile" has the same layout; a reply older than the
// order file of the hand-off is not the till's answer to it.

#include "orders/SessionPrint.h"

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"
#include "framework/Window.h"

#include <string>
#include <vector>

inline constexpr const char* kPOSFolderName = "Tillwox";
inline constexpr const char* kPOSOrderFileName = "VorlOrderFile";
inline constexpr const char* kPOSReplyFileName = "tillwoReplyOrderFile";
// The script whose presence the hand-off checks in the scripts folder.
inline constexpr const char* kLaunchTillwoScriptName = "launchTillwo.scpt";

inline constexpr short kAuthorizationWindowViewID = 1406;
inline constexpr short kPOSConfirmationViewID = 1407;

// The message shown when the order file cannot be written; the hand-off stops.
inline constexpr const char* kPOSOrderFileNotWritten
    = "The order file for the point-of-sale application could not be written.";

// The message shown when the till does not run after its launch: nothing is
// handed on and the order stays in the checkout window. It names the switch
// that delivers orders at the station instead ('skip' of the barcode
// workflow's panel).
inline constexpr const char* kTillNotRunningMessage
    = "The point-of-sale application is not running, so the order was not handed to it; it stays in the "
      "checkout window. To print orders without it, turn on \"Print without the POS application\" in the "
      "preferences under \"VORL-X Quintelo Prefs\".";

// The registration code of the discount programme, sent with the prepaid
// record (set with the discount by the e-mail entry companion).
extern CStr255_AC gMyRegCodeString;

// The point-of-sale folder "Tillwox" in the user's Preferences folder (made
// when missing): volume, the folder's directory id and an empty name; all
// zero when the Preferences folder cannot be found or the folder not made.
FSSpec getPOSDirectory();
// The POSIX path of a file in the point-of-sale folder ("" when there is none).
std::string POSFilePath(const char* name);

// The system's short date ("12/11/26") and the time without seconds
// ("3:07 PM") of a moment, as the order file carries them.
std::string POSShortDateText(unsigned long macSeconds);
std::string POSTimeText(unsigned long macSeconds);

// One record of the till's reply: its fields (1 to 20), each at most 255 bytes.
using TPOSReplyRecord = std::vector<CStr255_AC>;

// Reads the order list of a reply (the bytes after the header line and the
// four TAB-ended fields, up to the next CR) into records. Records end at "~"
// (text after the last one is no record), fields at "," or "~". Answers
// false with `refusal` naming the record when the reply is not one the
// checkout can take: more than 30 records, a field longer than 255 bytes, a
// quantity outside -200 to 200, or an order list over 10,240 bytes.
bool ParsePOSReplyOrderList(std::string_view list, std::vector<TPOSReplyRecord>& records, std::string& refusal);

// The authorization window (view 1406, 'auth'): opened over the whole screen
// while the till has the order. 'mpos' brings the till to the front, 'canc'
// closes the window; 'stat' shows what the till reports; 'prnt' prints the
// order the till released.
class TAuthorizationWindow : public TWindow {
public:
    TAuthorizationWindow() = default;
    TAuthorizationWindow(const TAuthorizationWindow& other) : TWindow(other), fOrderWindow(other.fOrderWindow) { }
    ~TAuthorizationWindow() override;
    TAuthorizationWindow* Clone() const override { return new TAuthorizationWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    void SetOrderWindow(TWindow* window) { fOrderWindow = window; }
    TWindow* GetOrderWindow() const { return fOrderWindow; }
    // Shows `text` in 'stat' and draws it at once.
    void SetStatus(const char* text);
    // What 'canc' does: the window closes after the current event. Nothing
    // while the order is being delivered or once it was released.
    void CancelOrder();
    // What 'prnt' and the till's "ReleaseOrder" do: the order window
    // delivers the till's reply, then the window closes. The order is
    // delivered once: a release after the first, or after a cancel, does
    // nothing.
    void ReleaseOrder();

private:
    enum class State { waiting, delivering, ended };
    void CloseLater();

    TWindow* fOrderWindow { nullptr };
    State fState { State::waiting };
    bool* fAlive { nullptr }; // set false when the window is freed during a delivery
};

// The confirmation of the till's lines (view 1407, a checkout layout with
// the generic identifier 'wind'): its 'ok  ' ends the pose.
class TPOSConfirmationWindow : public TSessionPrintWindow {
public:
    TPOSConfirmationWindow() = default;
    TPOSConfirmationWindow(const TPOSConfirmationWindow&) = default;
    TPOSConfirmationWindow* Clone() const override { return new TPOSConfirmationWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// The open authorization window, or null.
TAuthorizationWindow* FindAuthorizationWindow();

void RegisterPointOfSaleClasses();
