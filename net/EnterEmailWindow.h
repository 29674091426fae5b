#pragma once
// The customer e-mail entry: up to six addresses, each with a first and a
// last name, entered over the customer's picture in a full-screen window
// (view resource 1232) into the global table of foundation/EmailAddresses.h.
// Every address is checked (IsValidEmailAddress) and confirmed by the
// customer (dialog 1236) before it is accepted.
//
// Main thread only.

#include "foundation/EmailAddresses.h"
#include "foundation/WindowBases.h"

#include "base/CStr255_AC.h"
#include "graphics/QDTypes.h"

inline constexpr short kEnterEmailWindowResource = 1232;
inline constexpr short kConfirmEmailDialogResource = 1236;
inline constexpr short kAnotherEmailDialogResource = 1237;
inline constexpr short kEnteredEmailsDialogResource = 1238;
inline constexpr short kNoLocationIDAlert = 1048;
// One prompt for each of the six records.
inline constexpr short kEmailPromptsList = 4011;
// The preferences window (the settings menu item).
inline constexpr long kSettingsCommand = 1014;
// The internet-upload row of the preferences list, as a preference constant.
inline constexpr short kInternetUploadPrefConstant = 20;

class TEnterEmailWindow : public TResizeToScreenWindow {
public:
    TEnterEmailWindow() = default;
    TEnterEmailWindow(const TEnterEmailWindow&) = default;
    TEnterEmailWindow* Clone() const override { return new TEnterEmailWindow(*this); }

    // Full screen, record 1 shown, 'view' centred horizontally on the screen.
    void DoPostCreate(TDocument* itsDocument) override;
    // 'next', 'prvs' and 'clea' are handled here; any other button ends the
    // modal entry with its identifier. Nothing goes on to the next handler.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Stores the fields into the current record, then closes.
    void Close() override;

    // Shows the current record: 'name', 'last', 'emai' (the target), 'one '
    // (1-6) and its prompt in 'text'.
    void SetRecord();
    // Stores 'name' and 'last' (31 bytes) and 'emai' (63 bytes), MacRoman,
    // into the current record.
    void GetRecord();
    // Whether the typed address fits the record (CheckEmailAddressFitsRecord);
    // one that does not is refused with its message and stays in the field,
    // which takes the target.
    bool AddressFitsRecord();
    // Stores the record and moves on, but only with a valid address that fits
    // the record (else a beep and "Invalid E-mail Address!", or the message
    // of AddressFitsRecord).
    void NextRecord();
    // Stores the record and moves back, only checking that the address fits.
    void PreviousRecord();

    // The record being edited, 0 to 5.
    short GetIndex() const { return fIndex; }

private:
    void EnableButton(IDType id, bool enable);
    short fIndex { 0 };
};

// Dialogs 1236-1238: any button ends the modal dialog with its identifier.
class TEmailDialogWindow : public TWindow {
public:
    TEmailDialogWindow() = default;
    TEmailDialogWindow(const TEmailDialogWindow&) = default;
    TEmailDialogWindow* Clone() const override { return new TEmailDialogWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// True when `pattern` occurs in `text` (case-sensitive).
bool FindPos2(const CStr255_AC& pattern, const CStr255_AC& text);

// The checks, in order: none of / \ " ' + = , ; : ; the last character a
// letter; neither ".@" nor "@."; no "www" after the first "@" (when both
// occur); an "@", a "." and more than five characters.
bool IsValidEmailAddress(const CStr255_AC& address);

// The stored records keep 63 characters of an address, and an address cut
// there names another mailbox: true when `address` fits; otherwise the
// operator is told "This e-mail address is longer than 63 characters and
// cannot be stored." and the answer is false (the caller keeps the text in
// its field for correction).
inline constexpr int kStoredEmailAddressLength = 63;
bool CheckEmailAddressFitsRecord(const CStr255_AC& address);

// Dialog 1236 with the record's first name ('frst') and address ('emai');
// true when the customer confirmed with 'ok  '.
bool check4CorrectEmail(tEmailRecord record);

// The whole entry over `picture`, which it takes over (the window's picture
// view disposes of it, and so does an entry that cannot start): callers pass
// a copy. 'ok  ' when addresses were accepted, 'quit' when the entry could
// not start (no upload location id: alert 1048, whose answer 2 opens the
// preferences on the internet-upload group), else the code the window was
// dismissed with.
IDType EnterEmailAddress(GWorldPtr picture);

void RegisterEnterEmailClasses();
