#pragma once
// The messages of the registration kiosk ("Vorl-EmailEntry.app") and the
// browser shell ("VorlBrowser.app"): a customer's registration (code,
// packages, names, e-mail, discount) starts the customer's sitting and
// shows the registration in the package information window; the other
// messages bring the customer's e-mail address and data, texts for the
// editable-text layouts, packages to print and the end of the confirmation
// and checkout steps.
//
// The handler is reached only through the notification centre's dispatch
// (siblingMessageHooks().emailEntryMessage, connected by
// ConnectEmailEntryMessages), after its check that the bus connection that
// sent the message owns that companion's bus name.
//
// Main thread only.

#include "base/MacTypes.h"

#include <QString>

#include <memory>

// The user-defaults key of the address the kiosk sends when the customer
// gave none, and its value when the key holds no text.
inline constexpr const char* kEmailEntryPlaceholderKey = "emailEntryNoEmailAddress";
inline constexpr const char* kDefaultEmailEntryPlaceholder = "noemail@invalid";

// False for the kiosk's placeholder address and for "noEmailRequired", both
// compared without regard to case; true for anything else.
bool isValidEmailEntryAddress(const QString& email);

// The windows the messages act on besides the package information window:
// the preview window (its sitting start goes through the notification
// centre's newSchoolPhotographySitting hook) and the checkout window. The
// application's own reach the open windows; tests put stand-ins in their
// place.
class EmailEntryWindows {
public:
    virtual ~EmailEntryWindows() = default;
    virtual bool IsPreviewWindowOpen();
    virtual short GetPreviewMode();
    // Prints the package as a background job, without preview, not to a file.
    virtual void PrintPackage(short package);
    // The preview window's drop view shows the predefined texts again.
    virtual void ResetDropViewEditText();
    virtual bool IsCheckoutWindowOpen();
    virtual void ComputeTotalPrice();
    // Continues the checkout at the point-of-sale application.
    virtual void JumpToTillwo();
};
// Null puts the application's own back.
void SetEmailEntryWindows(std::unique_ptr<EmailEntryWindows> windows);

// Connects the handler to the notification centre's hook.
void ConnectEmailEntryMessages();
