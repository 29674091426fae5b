#pragma once
// The settings password: one password for the whole installation that guards
// locking groups in the preferences window, the password switch of the
// general panel, changing the password, the backup window's choices and
// leaving the kiosk window. It is asked for in the modal window of view
// resource 1293; the comparison ignores letter case.
//
// The password is a setting. Only a salted PBKDF2-HMAC-SHA-256 hash of its
// upper-cased form is kept, under kSettingsPasswordKey in the user defaults
// (the factory property list holds the hash of the factory word), so a
// change survives a restart and the clear text is never stored. A changed
// password gets a fresh random salt. The password switch stays in memory in
// gPasswordStruct; the groups' lock flags are kept by group
// (IsPreferenceGroupLocked, PreferencePanel.h).

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "framework/Window.h"

class PlistValue;

#pragma pack(push, 2)
struct tPasswordStruct {
    UInt8 enablePassword;   // the password option of the general panel
    Str255 password;        // kept empty: the legacy file never receives the password
    // The legacy preference file's lock flags, one per row 0-29 of string
    // list 4000 (1 = locked): filled when the record is written, converted
    // to the groups' locks when an old file is read; not kept in memory.
    UInt8 lockedItems[30];
};
static_assert(sizeof(tPasswordStruct) == 287);
#pragma pack(pop)

tPasswordStruct& gPasswordStructRef();

inline constexpr const char kSettingsPasswordKey[] = "settingsPassword";

// Prompts of the password window.
inline constexpr short kPromptCurrentPassword = 5136;
inline constexpr short kPromptNewPassword = 5147;
inline constexpr short kPromptNewPasswordAgain = 5148;

// Makes `password` (length-prefixed) the password and stores its hash with a
// new salt in the user defaults, synchronised. Returns 0, or -1 when the
// defaults could not be written (the old password then stays in force).
short LSetPassword(const unsigned char* password);
// The clear text is never kept: `out` receives the empty string (what the
// legacy preference file stores). -1 when `out` is null, else 0.
short LGetPassword(unsigned char* out);
// True when `candidate` equals the password, ignoring letter case (constant
// time over the hash).
bool LMatchPassword(const unsigned char* candidate);

// Shows the password window with the prompt's text, copies what was typed
// into `out` (also after a cancel) and answers whether OK dismissed it.
bool getPasswordString(short prompt, unsigned char* out);
// Asks once for the current password: 1 when it matches; 0 after a cancel
// (no message) or a wrong one (a beep and " Invalid Password!").
short getValidPassword();
// Asks for the current password, then twice for the new one: 1 when changed.
short changePassword();

// The stored value of the factory password (salt, iterations and hash), as
// the factory property list holds it under kSettingsPasswordKey.
PlistValue CopyFactorySettingsPasswordValue();

// The window's prompt text for a prompt number; nullptr for other numbers.
const char* GetPasswordPromptText(short prompt);

// Key filters for modal dialogs of the dialog manager (the signature of
// ModalFilterUPP: dialog, EventRecord*, item out); true when the key was
// handled. Enter, Tab, Return and Escape answer the item 0x7700 plus the
// character code.
bool isValidPasswordChar(unsigned char c); // letters and digits
// 0x7900 with Command held, else 0x7B00 with Option, 0x7A00 with Control,
// 0x7700 otherwise and without an event.
short getTranslationCode(const EventRecord* event);
// Letters and digits: noted (gStruckAKey, gRealKeyChar; shown as 0xC6 while
// gScrambleText is set) and left to the dialog.
bool filterPasswordDialogKeys(void* dialog, void* event, short* itemHit);
// Letters and digits: the item is the character plus the translation code.
bool filterGenericDialogKeys(void* dialog, void* event, short* itemHit);
// Key-down and auto-key events go to the password filter while
// gEnablePassword is set, else to the generic one.
bool myBasicEventProc(void* dialog, void* event, short* itemHit);

unsigned char& gRealKeyCharRef();
short& gStruckAKeyRef();
short& gScrambleTextRef();
short& gEnablePasswordRef();

// The text field of the password window: it records the characters typed
// (" " to "z") and shows a bullet for each in its 'text' subview; the delete
// key empties the whole entry. Every key is passed on, so Return, Enter and
// Escape reach the window.
class TPasswordView : public TView {
public:
    TPasswordView() = default;
    TPasswordView(const TPasswordView&) = default;
    TPasswordView* Clone() const override { return new TPasswordView(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoKeyEvent(TToolboxEvent* event) override;

    CStr255_AC GetString() const { return fTypedText; }

private:
    void ShowBullets();
    CStr255_AC fTypedText;
};

// The password window: OK ('ok  ') and Cancel ('cncl') dismiss it, and so do
// Return or Enter (OK) and Escape (Cancel).
class TPasswordWindow : public TWindow {
public:
    TPasswordWindow();
    TPasswordWindow(const TPasswordWindow&) = default;
    TPasswordWindow* Clone() const override { return new TPasswordWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoKeyEvent(TToolboxEvent* event) override;
};

inline constexpr short kPasswordWindowID = 1293;
