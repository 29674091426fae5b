/*
 * Keeps the settings password as a salted PBKDF2 hash in the user defaults, asks for passwords in
 * a modal window, and filters keys for modal dialogs. getValidPassword and changePassword drive
 * the first two parts: getPasswordString poses the window, TPasswordView gathers the keys, and the
 * text comes back for LMatchPassword or LSetPassword. Passwords travel as Pascal strings, a length
 * byte followed by up to 255 characters, and those two drivers wipe their buffers before
 * returning. The dialog filters stand apart from that path and share file-level variables, which
 * callers reach through reference functions.
 */
#include "prefs/SettingsPassword.h"

#include "foundation/Messages.h"
#include "framework/Controls.h"
#include "framework/Cursors.h"
#include "framework/ViewResources.h"
#include "system/Log.h"
#include "system/PlistValue.h"
#include "system/SysBeep.h"
#include "system/UserDefaults.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>

#include <array>
#include <cstring>

namespace {

// The stored value: a little-endian block
//   version (2 bytes, 1), iterations (4 bytes), salt (16 bytes), hash (32 bytes).
constexpr UInt16 kRecordVersion = 1;
// Used for new passwords and, through the default in tPasswordHash, for the factory hash.
// kFactoryHash holds only for the count it was made with, so changing this number alone would stop
// the factory password from matching. Stored records carry their own count and go on working.
constexpr UInt32 kIterations = 100000;
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kHashSize = 32;
constexpr std::size_t kRecordSize = 2 + 4 + kSaltSize + kHashSize;
// Iterations a stored record may ask for: enough to be a real hash, few
// enough that a tampered record cannot stall the application.
constexpr UInt32 kMinIterations = 10000;
constexpr UInt32 kMaxIterations = 10000000;

struct tPasswordHash {
    UInt32 iterations { kIterations };
    std::array<unsigned char, kSaltSize> salt {};
    std::array<unsigned char, kHashSize> hash {};
};

// The factory password's hash, with the salt shipped beside it (the same
// for every installation, since the factory word is the same everywhere).
constexpr std::array<unsigned char, kSaltSize> kFactorySalt = {
    0x38, 0x96, 0xb0, 0x08, 0xfd, 0x97, 0x89, 0x48, 0x1d, 0x6e, 0x50, 0x5c, 0x14, 0x75, 0xb6, 0xc7,
};
constexpr std::array<unsigned char, kHashSize> kFactoryHash = {
    0xb1, 0x6c, 0x6b, 0xcc, 0x28, 0xa9, 0xc5, 0x52, 0xa5, 0xf6, 0x03, 0x83, 0xed, 0x0b, 0x95, 0x91,
    0x91, 0x3e, 0x1b, 0x92, 0x04, 0x0f, 0xed, 0xf7, 0xe2, 0xaa, 0xa2, 0xf0, 0x17, 0x25, 0x03, 0x61,
};

tPasswordHash FactoryHash()
{
    tPasswordHash h;
    h.salt = kFactorySalt;
    h.hash = kFactoryHash;
    return h;
}

// Written byte by byte, so the layout does not depend on the machine's byte order or on struct
// padding. Version 1 gives 01 00 and 100000 iterations (0x186A0) give A0 86 01 00; the salt starts
// at byte 6 and the hash at byte 22. DecodeHash has to mirror these offsets.
QByteArray EncodeHash(const tPasswordHash& h)
{
    QByteArray block(static_cast<int>(kRecordSize), '\0');
    auto* p = reinterpret_cast<unsigned char*>(block.data());
    p[0] = kRecordVersion & 0xFF;
    p[1] = kRecordVersion >> 8;
    for (int i = 0; i < 4; ++i)
        p[2 + i] = static_cast<unsigned char>(h.iterations >> (8 * i));
    std::memcpy(p + 6, h.salt.data(), kSaltSize);
    std::memcpy(p + 6 + kSaltSize, h.hash.data(), kHashSize);
    return block;
}

bool DecodeHash(const PlistValue& value, tPasswordHash& h)
{
    if (!value.isData())
        return false;
    const QByteArray block = value.toData();
    if (block.size() != static_cast<int>(kRecordSize))
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(block.constData());
    if ((p[0] | (p[1] << 8)) != kRecordVersion)
        return false;
    UInt32 iterations = 0;
    for (int i = 0; i < 4; ++i)
        iterations |= static_cast<UInt32>(p[2 + i]) << (8 * i);
    if (iterations < kMinIterations || iterations > kMaxIterations)
        return false;
    // h is filled in only after all the checks have passed, so a false return leaves it unchanged.
    h.iterations = iterations;
    std::memcpy(h.salt.data(), p + 6, kSaltSize);
    std::memcpy(h.hash.data(), p + 6 + kSaltSize, kHashSize);
    return true;
}

// The hash of the password's upper-cased form (letters a-z; the comparison
// ignores their case, as the password check always has).
bool DeriveHash(const unsigned char* password, const tPasswordHash& params,
                std::array<unsigned char, kHashSize>& out)
{
    // 255 is the most a length byte can say, so any Pascal string fits. A null password counts as
    // length 0 and is hashed like an empty one.
    std::array<unsigned char, 255> upper {};
    const std::size_t length = password ? password[0] : 0;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = password[1 + i];
        upper[i] = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
    }
    const int ok = PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(upper.data()), static_cast<int>(length),
                                     params.salt.data(), static_cast<int>(kSaltSize),
                                     static_cast<int>(params.iterations), EVP_sha256(),
                                     static_cast<int>(kHashSize), out.data());
    // A plain memset on an array that is about to go out of scope may be optimised away;
    // OPENSSL_cleanse is not.
    OPENSSL_cleanse(upper.data(), upper.size());
    return ok == 1;
}

// The stored hash; the factory one when none is stored or the stored value is
// not a hash record (a damaged value is logged, never taken as "no password").
tPasswordHash CurrentHash()
{
    const PlistValue stored = ReadFromMyUserDefaults(QString::fromLatin1(kSettingsPasswordKey));
    tPasswordHash h;
    if (!stored.isNull()) {
        if (DecodeHash(stored, h))
            return h;
        NSLog("settings password: the stored value is not a password hash; the factory password applies");
    }
    return FactoryHash();
}

tPasswordStruct gPasswordStruct {};

} // namespace

tPasswordStruct& gPasswordStructRef()
{
    return gPasswordStruct;
}

PlistValue CopyFactorySettingsPasswordValue()
{
    return PlistValue(EncodeHash(FactoryHash()));
}

short LSetPassword(const unsigned char* password)
{
    tPasswordHash h;
    // Each new password gets a fresh random salt, so setting the same password twice stores
    // different blocks. The salt must be drawn before DeriveHash, which reads it along with
    // h.iterations and writes its result into the same h.
    if (RAND_bytes(h.salt.data(), static_cast<int>(kSaltSize)) != 1 || !DeriveHash(password, h, h.hash)) {
        NSLog("settings password: no hash could be made; the password is unchanged");
        return -1;
    }
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(kSettingsPasswordKey);
    const PlistValue previous = defaults.objectForKey(key);
    defaults.setObject(PlistValue(EncodeHash(h)), key);
    if (!defaults.synchronize()) {
        // Keep memory and disk in step: the old password stays in force.
        defaults.setObject(previous, key);
        NSLog("settings password: the user defaults could not be written; the password is unchanged");
        return -1;
    }
    return 0;
}

short LGetPassword(unsigned char* out)
{
    if (!out)
        return -1;
    // Only a hash is stored, so there is no text to hand back; the caller gets an empty Pascal
    // string and a success code.
    out[0] = 0;
    return 0;
}

bool LMatchPassword(const unsigned char* candidate)
{
    const tPasswordHash current = CurrentHash();
    std::array<unsigned char, kHashSize> derived {};
    if (!DeriveHash(candidate, current, derived))
        return false;
    // CRYPTO_memcmp takes the same time wherever the first difference lies, unlike memcmp, and
    // returns 0 for equal contents.
    return CRYPTO_memcmp(derived.data(), current.hash.data(), kHashSize) == 0;
}

const char* GetPasswordPromptText(short prompt)
{
    switch (prompt) {
    case kPromptCurrentPassword:
        return "Please Enter Current Password";
    case kPromptNewPassword:
        return "Please Enter NEW Password";
    case kPromptNewPasswordAgain:
        return "Please Enter NEW Password AGAIN";
    default:
        return nullptr;
    }
}

namespace {

void RejectPassword()
{
    SysBeep(2);
    DisplayNormalMessage(" Invalid Password!");
}

// Folds case exactly as DeriveHash does, so two entries accepted as equal here would also hash
// alike under one salt: "Abc1" matches "aBC1".
bool SameIgnoringCase(const unsigned char* a, const unsigned char* b)
{
    if (a[0] != b[0])
        return false;
    // The index is a size_t: at length 255 an unsigned char would wrap to 0 and the loop would
    // never end.
    for (std::size_t i = 1; i <= a[0]; ++i) {
        auto up = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; };
        if (up(a[i]) != up(b[i]))
            return false;
    }
    return true;
}

} // namespace

// ---- The password window ---------------------------------------------------------

namespace {

constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr IDType kCancelButton = MakeOSType("cncl");
constexpr unsigned char kDeleteKeyCode = 0x33;
constexpr unsigned char kBullet = 0xA5; // "•" in MacRoman

void CopyOut(const CStr255_AC& typed, unsigned char* out)
{
    if (out)
        std::memcpy(out, typed.Data(), typed.Length() + 1u);
}

} // namespace

void TPasswordView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    fTypedText = CStr255_AC();
    ShowBullets();
}

// Shows one bullet for each character held in fTypedText, so the window reveals the length but not
// the text. It has to be called after each change of fTypedText.
void TPasswordView::ShowBullets()
{
    auto* shown = dynamic_cast<TStaticText*>(FindSubView(MakeOSType("text")));
    if (!shown)
        return;
    CStr255_AC bullets;
    for (unsigned i = 0; i < fTypedText.Length(); ++i)
        bullets += static_cast<char>(kBullet);
    shown->SetText(bullets, true);
}

void TPasswordView::DoKeyEvent(TToolboxEvent* event)
{
    if (event) {
        const unsigned char c = event->GetCharacter();
        if (event->GetKeyCode() == kDeleteKeyCode) {
            // Delete drops the whole entry, not only the last character. The old characters are
            // wiped first because assigning an empty string need not overwrite them.
            OPENSSL_cleanse(fTypedText.Data(), 256);
            fTypedText = CStr255_AC();
            ShowBullets();
        } else if (c >= ' ' && c <= 'z' && !event->IsCommandKeyPressed()) {
            fTypedText += static_cast<char>(c);
            ShowBullets();
        }
    }
    TView::DoKeyEvent(event);
}

TPasswordWindow::TPasswordWindow()
    : TWindow(WindowKind::modal)
{
}

void TPasswordWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit) {
        if (auto* view = dynamic_cast<TView*>(source)) {
            const IDType id = view->GetIdentifier();
            if (id == kOKButton || id == kCancelButton) {
                Dismiss(id);
                return;
            }
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void TPasswordWindow::DoKeyEvent(TToolboxEvent* event)
{
    if (event && !event->IsCommandKeyPressed()) {
        const unsigned char c = event->GetCharacter();
        if (c == kReturnCharCode || c == kEnterCharCode) {
            Dismiss(kOKButton);
            return;
        }
        if (c == kEscapeCharCode) {
            Dismiss(kCancelButton);
            return;
        }
    }
    TWindow::DoKeyEvent(event);
}

bool getPasswordString(short prompt, unsigned char* out)
{
    // Emptied first, so out holds an empty string if the window cannot be made or has no password
    // view.
    CopyOut(CStr255_AC(), out);
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kPasswordWindowID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("settings password: the password window cannot be made (%s)", e.what());
        return false;
    }
    if (const char* text = GetPasswordPromptText(prompt)) {
        if (auto* clue = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("clue"))))
            clue->SetText(CStr255_AC(text), false);
    }
    auto* view = dynamic_cast<TPasswordView*>(window->FindSubView(MakeOSType("view")));
    if (view)
        view->BecomeTarget();
    const IDType answer = window->PoseModally();
    // The text is copied even after Cancel, so the caller must go by the return value and wipe out
    // in both cases. This comes before Close because the view belongs to the window.
    if (view) {
        CStr255_AC typed = view->GetString();
        CopyOut(typed, out);
        OPENSSL_cleanse(typed.Data(), 256);
    }
    window->Close();
    return answer == kOKButton;
}

short getValidPassword()
{
    InitCursor();
    Str255 typed { 0 };
    const bool ok = getPasswordString(kPromptCurrentPassword, typed);
    const bool matches = ok && LMatchPassword(typed);
    OPENSSL_cleanse(typed, sizeof typed);
    if (!ok)
        return 0;
    if (matches)
        return 1;
    RejectPassword();
    return 0;
}

short changePassword()
{
    {
        // The current password lives only in this block and is wiped before the new one is asked
        // for. Cancelling here ends without a message, unlike cancelling one of the later prompts.
        Str255 current { 0 };
        const bool ok = getPasswordString(kPromptCurrentPassword, current);
        const bool matches = ok && LMatchPassword(current);
        OPENSSL_cleanse(current, sizeof current);
        if (!ok)
            return 0;
        if (!matches) {
            RejectPassword();
            return 0;
        }
    }
    Str255 first { 0 };
    Str255 second { 0 };
    short result = 0;
    // Cancelling the first prompt skips the second. A failure of any kind leaves result at 0, so a
    // mismatch shows its own message and then the general one below.
    if (getPasswordString(kPromptNewPassword, first) && getPasswordString(kPromptNewPasswordAgain, second)) {
        if (!SameIgnoringCase(first, second)) {
            DisplayNormalMessage("Passwords Did NOT Match!");
        } else if (LSetPassword(first) == 0) {
            DisplayNormalMessage("Password CHANGED!");
            result = 1;
        }
    }
    OPENSSL_cleanse(first, sizeof first);
    OPENSSL_cleanse(second, sizeof second);
    if (result == 0)
        DisplayNormalMessage("Password NOT changed!");
    return result;
}

// ---- Key filters of modal dialogs ------------------------------------------------

namespace {

unsigned char gRealKeyChar = 0;
// Set to 1 by filterPasswordDialogKeys, and no function below clears it; code that watches for a
// key has to reset it through gStruckAKeyRef().
short gStruckAKey = 0;
short gScrambleText = 0;
short gEnablePassword = 1;

constexpr short kDialogKeyBase = 0x7700;

bool IsDialogControlKey(unsigned char c)
{
    return c == kEnterCharCode || c == kTabCharCode || c == kReturnCharCode || c == kEscapeCharCode;
}

} // namespace

unsigned char& gRealKeyCharRef()
{
    return gRealKeyChar;
}

short& gStruckAKeyRef()
{
    return gStruckAKey;
}

short& gScrambleTextRef()
{
    return gScrambleText;
}

short& gEnablePasswordRef()
{
    return gEnablePassword;
}

bool isValidPasswordChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

short getTranslationCode(const EventRecord* event)
{
    // Command wins over Option, and Option over Control, when several are held. For 'a' (0x61)
    // filterGenericDialogKeys then reports 0x7761 with no modifier and 0x7961 with Command; the
    // largest sum, 0x7B7A, still fits a short.
    if (!event)
        return kDialogKeyBase;
    if (event->modifiers & cmdKey)
        return 0x7900;
    if (event->modifiers & optionKey)
        return 0x7B00;
    if (event->modifiers & controlKey)
        return 0x7A00;
    return kDialogKeyBase;
}

bool filterPasswordDialogKeys(void*, void* eventPtr, short* itemHit)
{
    auto* event = static_cast<EventRecord*>(eventPtr);
    if (!event) {
        if (itemHit)
            *itemHit = 0;
        return false;
    }
    const unsigned char c = static_cast<unsigned char>(event->message & charCodeMask);
    if (isValidPasswordChar(c)) {
        gStruckAKey = 1;
        // Only the low character byte is replaced, so the key code in the message stays; 'a'
        // (0x61) becomes 0xC6. The real character survives in gRealKeyChar.
        if (gScrambleText)
            event->message = (event->message & ~UInt32(charCodeMask)) | 0xC6;
        gRealKeyChar = c;
        // False lets the dialog go on to handle the key itself, with itemHit untouched; the
        // control keys below are reported as items instead.
        return false;
    }
    if (IsDialogControlKey(c)) {
        if (itemHit)
            *itemHit = static_cast<short>(kDialogKeyBase + c);
        return true;
    }
    return false;
}

bool filterGenericDialogKeys(void*, void* eventPtr, short* itemHit)
{
    if (itemHit)
        *itemHit = 0;
    const auto* event = static_cast<const EventRecord*>(eventPtr);
    if (!event)
        return false;
    const unsigned char c = static_cast<unsigned char>(event->message & charCodeMask);
    // Unlike the password filter, this reports letters and digits as items and returns true, so
    // the dialog does not enter them as text.
    if (isValidPasswordChar(c)) {
        if (itemHit)
            *itemHit = static_cast<short>(c + getTranslationCode(event));
        return true;
    }
    if (IsDialogControlKey(c)) {
        if (itemHit)
            *itemHit = static_cast<short>(kDialogKeyBase + c);
        return true;
    }
    return false;
}

bool myBasicEventProc(void* dialog, void* eventPtr, short* itemHit)
{
    const auto* event = static_cast<const EventRecord*>(eventPtr);
    // Other events pass through untouched, with itemHit left as it was. gEnablePassword starts at
    // 1, so the password filter applies until a caller sets it to 0.
    if (!event || (event->what != keyDown && event->what != autoKey))
        return false;
    return gEnablePassword ? filterPasswordDialogKeys(dialog, eventPtr, itemHit)
                           : filterGenericDialogKeys(dialog, eventPtr, itemHit);
}
