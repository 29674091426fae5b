#pragma once
// Starting a customer: before a student is photographed the station needs
// the student's ID, which names every captured file. The preview window's
// new-sitting step asks for it through one of three modal ID dialogs:
//
// - setCurrentStudent: the ID dialog of school and customer sittings (view
//   resource 1239), which also offers a search by capture time ('srch');
// - setCurrentStudentWithMultipleTickets: the ticket-number window (1241)
//   of the multiple-ticket scan mode; the tickets are sent to the studio's
//   group-code service, whose group code becomes the customer ID;
// - setCurrentCustomerPelmo: the ID dialog of the group-code search sitting
//   (1540), letters and digits only.
//
// An accepted ID goes to the current camera handler and into the school
// order view. An ID never leaves the sitting folder: one holding ":" or that
// is not one path component is refused with the bad-character alert.
//
// Also the package quantity dialog of the current customer (1245) and the
// marking of every image that has an order. Main thread only.

#include "base/CStr255_AC.h"
#include "framework/View.h"

#include <optional>
#include <string>

struct BrennixCommand;

// The dialogs' 'prom' check box: prompt for a starting number.
extern bool gPromptForStartingNumber;
// Set by the preview window: new customers come with several tickets and one
// group code for them.
extern bool gNewCustomerOrderMultipleScanMode;

inline constexpr short kCustomerIDDialog = 1239;
inline constexpr short kTicketNumberDialog = 1241;
inline constexpr short kGroupCodeCustomerDialog = 1540;

// True when an ID was accepted, or a valid search by time was chosen; false
// when the dialog was cancelled, the range was invalid or `ID` was refused.
// A non-empty `ID` is accepted without the dialog.
bool setCurrentStudent(const CStr255_AC& ID);
// True when the tickets' group code became the customer ID (or at once for
// a non-empty `ID`, which changes nothing).
bool setCurrentStudentWithMultipleTickets(const CStr255_AC& ID);
// The control that closed the dialog: 'ok  ' when an ID was accepted.
IDType setCurrentCustomerPelmo(const CStr255_AC& ID);
// True when the quantity dialog was closed with OK (its quantities then
// stand in the school order window).
bool getPackageQuantity();
// Marks every image of the sitting that has an order, and announces each.
void markOrderedImages();

void RegisterCustomerIDDialogClasses();

// Whether `id` can name files in the sitting folder (one path component, no
// ':'); a refused ID gets the bad-character alert naming the character.
bool IsUsableID(const CStr255_AC& id);
// Gives the ID to the camera handler and shows it in the school order view
// when that is open.
void MakeCurrentCustomer(const CStr255_AC& id);

// The group code a create request of the group-code service answered: the
// first of its "groupcodes", trimmed of white space and line ends, every
// blank inside removed. None when the reply holds no code, when the code has
// four characters or fewer, or when it could not name files (not one path
// component).
std::optional<CStr255_AC> ReadCreatedGroupCode(const BrennixCommand& command);
// The same reading, telling apart a reply that holds no dictionary at all
// (nothing arrived), one without a code, and a code that is too short or
// cannot name files.
struct CreatedGroupCode {
    enum class Outcome { noDictionary, noCode, unusable, code };
    Outcome outcome { Outcome::noDictionary };
    CStr255_AC code; // with Outcome::code
};
CreatedGroupCode ReadCreatedGroupCodeReply(const BrennixCommand& command);

// Logs the message and shows it to the operator with an OK button.
void ShowMessage(const std::string& message);
