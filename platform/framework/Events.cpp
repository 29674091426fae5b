/*
 * Translates Qt keyboard and mouse input into the Mac's event records, key codes, MacRoman
 * characters and modifier bits. For a key event, EventRecordFromQKeyEvent looks up the character
 * and the key code separately, packs both into the message and adds the time, the mouse state and
 * the modifiers. The lookups are linear searches through constant tables. Polling is a second
 * path: GetCurrentKeyModifiers asks the window system, or takes the bits a test injected, and
 * GetKeys builds its key map from that answer. The injected modifiers are the one piece of state
 * kept here; the mouse position and button come from the event pump's last known state.
 */
#include "Events.h"

#include "EventPumpInternal.h"

#include "base/MacRoman.h"
#include "base/Ticks.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <optional>

namespace {

// Marks a key without a Mac code. Zero could not serve, because 0x00 is the code of the A key.
constexpr UInt8 kNoKeyCode = 0xFF;

// One row of a key table. A search takes the first row whose Qt key matches, and several Qt keys
// may share a code: Key_1 and Key_Exclam both give 0x12.
struct KeyCodeEntry {
    int qtKey;
    UInt8 code;
};

// Keys off the keypad. Shifted punctuation maps to the key that makes it.
constexpr KeyCodeEntry kMainKeys[] = {
    { Qt::Key_A, kVK_ANSI_A }, { Qt::Key_B, kVK_ANSI_B }, { Qt::Key_C, kVK_ANSI_C },
    { Qt::Key_D, kVK_ANSI_D }, { Qt::Key_E, kVK_ANSI_E }, { Qt::Key_F, kVK_ANSI_F },
    { Qt::Key_G, kVK_ANSI_G }, { Qt::Key_H, kVK_ANSI_H }, { Qt::Key_I, kVK_ANSI_I },
    { Qt::Key_J, kVK_ANSI_J }, { Qt::Key_K, kVK_ANSI_K }, { Qt::Key_L, kVK_ANSI_L },
    { Qt::Key_M, kVK_ANSI_M }, { Qt::Key_N, kVK_ANSI_N }, { Qt::Key_O, kVK_ANSI_O },
    { Qt::Key_P, kVK_ANSI_P }, { Qt::Key_Q, kVK_ANSI_Q }, { Qt::Key_R, kVK_ANSI_R },
    { Qt::Key_S, kVK_ANSI_S }, { Qt::Key_T, kVK_ANSI_T }, { Qt::Key_U, kVK_ANSI_U },
    { Qt::Key_V, kVK_ANSI_V }, { Qt::Key_W, kVK_ANSI_W }, { Qt::Key_X, kVK_ANSI_X },
    { Qt::Key_Y, kVK_ANSI_Y }, { Qt::Key_Z, kVK_ANSI_Z },
    { Qt::Key_0, kVK_ANSI_0 }, { Qt::Key_1, kVK_ANSI_1 }, { Qt::Key_2, kVK_ANSI_2 },
    { Qt::Key_3, kVK_ANSI_3 }, { Qt::Key_4, kVK_ANSI_4 }, { Qt::Key_5, kVK_ANSI_5 },
    { Qt::Key_6, kVK_ANSI_6 }, { Qt::Key_7, kVK_ANSI_7 }, { Qt::Key_8, kVK_ANSI_8 },
    { Qt::Key_9, kVK_ANSI_9 },
    { Qt::Key_ParenRight, kVK_ANSI_0 }, { Qt::Key_Exclam, kVK_ANSI_1 }, { Qt::Key_At, kVK_ANSI_2 },
    { Qt::Key_NumberSign, kVK_ANSI_3 }, { Qt::Key_Dollar, kVK_ANSI_4 }, { Qt::Key_Percent, kVK_ANSI_5 },
    { Qt::Key_AsciiCircum, kVK_ANSI_6 }, { Qt::Key_Ampersand, kVK_ANSI_7 }, { Qt::Key_Asterisk, kVK_ANSI_8 },
    { Qt::Key_ParenLeft, kVK_ANSI_9 },
    { Qt::Key_Minus, kVK_ANSI_Minus }, { Qt::Key_Underscore, kVK_ANSI_Minus },
    { Qt::Key_Equal, kVK_ANSI_Equal }, { Qt::Key_Plus, kVK_ANSI_Equal },
    { Qt::Key_BracketLeft, kVK_ANSI_LeftBracket }, { Qt::Key_BraceLeft, kVK_ANSI_LeftBracket },
    { Qt::Key_BracketRight, kVK_ANSI_RightBracket }, { Qt::Key_BraceRight, kVK_ANSI_RightBracket },
    { Qt::Key_Backslash, kVK_ANSI_Backslash }, { Qt::Key_Bar, kVK_ANSI_Backslash },
    { Qt::Key_Semicolon, kVK_ANSI_Semicolon }, { Qt::Key_Colon, kVK_ANSI_Semicolon },
    { Qt::Key_Apostrophe, kVK_ANSI_Quote }, { Qt::Key_QuoteDbl, kVK_ANSI_Quote },
    { Qt::Key_Comma, kVK_ANSI_Comma }, { Qt::Key_Less, kVK_ANSI_Comma },
    { Qt::Key_Period, kVK_ANSI_Period }, { Qt::Key_Greater, kVK_ANSI_Period },
    { Qt::Key_Slash, kVK_ANSI_Slash }, { Qt::Key_Question, kVK_ANSI_Slash },
    { Qt::Key_QuoteLeft, kVK_ANSI_Grave }, { Qt::Key_AsciiTilde, kVK_ANSI_Grave },
    { Qt::Key_Space, kVK_Space }, { Qt::Key_Return, kVK_Return }, { Qt::Key_Enter, kVK_ANSI_KeypadEnter },
    { Qt::Key_Tab, kVK_Tab }, { Qt::Key_Backtab, kVK_Tab }, { Qt::Key_Backspace, kVK_Delete },
    { Qt::Key_Delete, kVK_ForwardDelete }, { Qt::Key_Escape, kVK_Escape },
    { Qt::Key_Control, kVK_Command }, { Qt::Key_Shift, kVK_Shift }, { Qt::Key_Alt, kVK_Option },
    { Qt::Key_Meta, kVK_Control }, { Qt::Key_CapsLock, kVK_CapsLock },
    { Qt::Key_Help, kVK_Help }, { Qt::Key_Insert, kVK_Help }, { Qt::Key_Home, kVK_Home },
    { Qt::Key_End, kVK_End }, { Qt::Key_PageUp, kVK_PageUp }, { Qt::Key_PageDown, kVK_PageDown },
    { Qt::Key_Left, kVK_LeftArrow }, { Qt::Key_Right, kVK_RightArrow },
    { Qt::Key_Up, kVK_UpArrow }, { Qt::Key_Down, kVK_DownArrow }, { Qt::Key_Clear, kVK_ANSI_KeypadClear },
    { Qt::Key_F1, kVK_F1 }, { Qt::Key_F2, kVK_F2 }, { Qt::Key_F3, kVK_F3 }, { Qt::Key_F4, kVK_F4 },
    { Qt::Key_F5, kVK_F5 }, { Qt::Key_F6, kVK_F6 }, { Qt::Key_F7, kVK_F7 }, { Qt::Key_F8, kVK_F8 },
    { Qt::Key_F9, kVK_F9 }, { Qt::Key_F10, kVK_F10 }, { Qt::Key_F11, kVK_F11 }, { Qt::Key_F12, kVK_F12 },
    { Qt::Key_F13, kVK_F13 }, { Qt::Key_F14, kVK_F14 }, { Qt::Key_F15, kVK_F15 },
};

// Keys of the numeric keypad (Qt reports them with the keypad modifier).
constexpr KeyCodeEntry kKeypadKeys[] = {
    { Qt::Key_0, kVK_ANSI_Keypad0 }, { Qt::Key_1, kVK_ANSI_Keypad1 }, { Qt::Key_2, kVK_ANSI_Keypad2 },
    { Qt::Key_3, kVK_ANSI_Keypad3 }, { Qt::Key_4, kVK_ANSI_Keypad4 }, { Qt::Key_5, kVK_ANSI_Keypad5 },
    { Qt::Key_6, kVK_ANSI_Keypad6 }, { Qt::Key_7, kVK_ANSI_Keypad7 }, { Qt::Key_8, kVK_ANSI_Keypad8 },
    { Qt::Key_9, kVK_ANSI_Keypad9 }, { Qt::Key_Period, kVK_ANSI_KeypadDecimal },
    { Qt::Key_Comma, kVK_ANSI_KeypadDecimal }, { Qt::Key_Asterisk, kVK_ANSI_KeypadMultiply },
    { Qt::Key_Plus, kVK_ANSI_KeypadPlus }, { Qt::Key_Minus, kVK_ANSI_KeypadMinus },
    { Qt::Key_Slash, kVK_ANSI_KeypadDivide }, { Qt::Key_Enter, kVK_ANSI_KeypadEnter },
    { Qt::Key_Equal, kVK_ANSI_KeypadEquals }, { Qt::Key_Clear, kVK_ANSI_KeypadClear },
};

// One row of the character table, which is searched without regard to the keypad. Different keys
// may give the same character: Escape and Clear both give 27, so only the key code tells them
// apart.
struct CharEntry {
    int qtKey;
    unsigned char character;
};

// Characters the Mac gives keys that type no text.
constexpr CharEntry kSpecialChars[] = {
    { Qt::Key_Return, kReturnCharCode }, { Qt::Key_Enter, kEnterCharCode }, { Qt::Key_Tab, kTabCharCode },
    { Qt::Key_Backtab, kTabCharCode }, { Qt::Key_Backspace, kBackspaceCharCode },
    { Qt::Key_Delete, kDeleteCharCode }, { Qt::Key_Escape, kEscapeCharCode }, { Qt::Key_Clear, kClearCharCode },
    { Qt::Key_Left, kLeftArrowCharCode }, { Qt::Key_Right, kRightArrowCharCode },
    { Qt::Key_Up, kUpArrowCharCode }, { Qt::Key_Down, kDownArrowCharCode }, { Qt::Key_Home, kHomeCharCode },
    { Qt::Key_End, kEndCharCode }, { Qt::Key_PageUp, kPageUpCharCode }, { Qt::Key_PageDown, kPageDownCharCode },
    { Qt::Key_Help, kHelpCharCode }, { Qt::Key_Insert, kHelpCharCode },
};

// Empty means that the window system is polled. An injected 0 is a value of its own and means that
// no modifier is held.
std::optional<UInt16> gInjectedModifiers;

} // namespace

// The keypad table goes first because the same Qt key stands in both tables: Key_5 gives 0x57 with
// `keypad` and 0x17 without.
UInt8 MacKeyCodeFromQtKey(int qtKey, bool keypad)
{
    if (keypad) {
        for (const KeyCodeEntry& entry : kKeypadKeys) {
            if (entry.qtKey == qtKey)
                return entry.code;
        }
    }
    // Also reached by keypad keys that the keypad table lacks. An arrow key reported with the
    // keypad modifier still gets its ordinary arrow code this way.
    for (const KeyCodeEntry& entry : kMainKeys) {
        if (entry.qtKey == qtKey)
            return entry.code;
    }
    return kNoKeyCode;
}

// Tries the sources in a fixed order: special keys, function keys, typed text, and last the Qt key
// value itself.
unsigned char MacCharacterFromQtKey(int qtKey, bool keypad, const char16_t* text, int textLength)
{
    // Must come before the text, since Qt may supply text for these keys too. Keypad Enter has to
    // give 3, not the carriage return (13) that its text may hold.
    for (const CharEntry& entry : kSpecialChars) {
        if (entry.qtKey == qtKey)
            return entry.character;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return kFunctionKeyCharCode;
    (void)keypad;
    // Typed text, unless it is a control character (Ctrl, which is Command,
    // makes control characters of letters; the Mac keeps the letter).
    if (text && textLength > 0 && text[0] >= 0x20 && text[0] != 0x7F) {
        unsigned char out = 0;
        // ASCII is the same in MacRoman and needs no conversion. Only the first UTF-16 unit of the
        // text is looked at.
        if (text[0] < 0x80)
            return static_cast<unsigned char>(text[0]);
        if (UnicodeToMacRoman(static_cast<char32_t>(text[0]), out))
            return out;
        // A typed character that MacRoman lacks gives 0 and does not fall back to the key, which
        // would put a different character in its place.
        return 0;
    }
    // Reached when the text is empty or a control character. Ctrl-C arrives with text 0x03 and
    // gives 'c' here; the letter is lower case even with Shift held.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<unsigned char>('a' + (qtKey - Qt::Key_A));
    // From space to tilde Qt's key values equal the ASCII codes, so the value is the character.
    // Letters have been handled above, as their key values are the capitals.
    if (qtKey >= Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde)
        return static_cast<unsigned char>(qtKey);
    return 0;
}

// Leaves btnState clear, because Qt's keyboard modifiers say nothing of the mouse button. Callers
// set that bit themselves. Qt modifiers without a line here, such as the keypad's, are dropped.
UInt16 MacModifiersFromQt(int qtModifiers)
{
    UInt16 bits = 0;
    if (qtModifiers & Qt::ControlModifier)
        bits |= cmdKey;
    if (qtModifiers & Qt::AltModifier)
        bits |= optionKey;
    if (qtModifiers & Qt::MetaModifier)
        bits |= controlKey;
    if (qtModifiers & Qt::ShiftModifier)
        bits |= shiftKey;
    return bits;
}

EventRecord EventRecordFromQKeyEvent(const QKeyEvent& event)
{
    EventRecord record;
    // The release is tested first, so the key-up that Qt sends within an auto-repeat is a keyUp
    // and not an autoKey.
    if (event.type() == QEvent::KeyRelease)
        record.what = keyUp;
    else
        record.what = event.isAutoRepeat() ? autoKey : keyDown;
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    // Held in a local so that the UTF-16 pointer passed below stays valid during the call.
    const QString text = event.text();
    const unsigned char character = MacCharacterFromQtKey(
        event.key(), keypad, reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int>(text.size()));
    UInt8 code = MacKeyCodeFromQtKey(event.key(), keypad);
    if (code == kNoKeyCode)
        code = 0;
    // Character in the low byte, key code in the next: Ctrl-C gives 0x63 and 0x08, so the message
    // is 0x0863. A key without a Mac code is stored with code 0.
    record.message = character | (UInt32(code) << 8);
    record.when = TickCount();
    record.where = LastMousePosition();
    // Taken from the event itself, so modifiers injected for polling do not change this record.
    record.modifiers = MacModifiersFromQt(int(event.modifiers()));
    if (!MouseButtonIsDown())
        record.modifiers |= btnState;
    return record;
}

// Injected bits win over the window system. With neither an injection nor a running
// QGuiApplication, no key bits are set. In each case btnState comes from the pump's mouse state,
// which is why it is masked out of the injected bits.
UInt16 GetCurrentKeyModifiers()
{
    UInt16 bits = 0;
    if (gInjectedModifiers)
        bits = *gInjectedModifiers & ~UInt16(btnState);
    else if (QCoreApplication::instance() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        bits = MacModifiersFromQt(int(QGuiApplication::queryKeyboardModifiers()));
    if (!MouseButtonIsDown())
        bits |= btnState;
    return bits;
}

// Stays in force for later polls, GetKeys included, until ClearInjectedModifiers is called or
// other bits are injected.
void InjectModifiers(UInt16 macModifiers)
{
    gInjectedModifiers = macModifiers;
}

void ClearInjectedModifiers()
{
    gInjectedModifiers.reset();
}

void GetKeys(KeyMap keys)
{
    for (int i = 0; i < 4; ++i)
        keys[i] = 0;
    // The map is addressed by bytes, so a key's place does not depend on the byte order of UInt32.
    unsigned char* bytes = reinterpret_cast<unsigned char*>(keys);
    // Code / 8 picks the byte and code % 8 the bit, counted from the lowest. Command, 0x37 (55),
    // is bit 7 of byte 6; Shift, 0x38, is bit 0 of byte 7.
    auto set = [bytes](UInt8 code) { bytes[code >> 3] |= static_cast<unsigned char>(1u << (code & 7)); };
    const UInt16 modifiers = GetCurrentKeyModifiers();
    if (modifiers & cmdKey)
        set(kVK_Command);
    if (modifiers & shiftKey)
        set(kVK_Shift);
    if (modifiers & optionKey)
        set(kVK_Option);
    if (modifiers & controlKey)
        set(kVK_Control);
    if (modifiers & alphaLock)
        set(kVK_CapsLock);
}

// Reads with the same byte and bit rule that GetKeys writes with. The map has 16 bytes, so
// `keyCode` must be at most 0x7F; kNoKeyCode must be sorted out before the call.
bool IsKeyInKeyMap(const KeyMap keys, UInt8 keyCode)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(keys);
    return (bytes[keyCode >> 3] >> (keyCode & 7)) & 1;
}

TToolboxEvent MouseDownEventFromQt(const QMouseEvent& event)
{
    const QPoint global = event.globalPosition().toPoint();
    EventRecord record;
    record.what = mouseDown;
    record.when = TickCount();
    // Point takes the vertical coordinate first: a press at x 300, y 120 becomes { 120, 300 }.
    record.where = Point { SInt16(global.y()), SInt16(global.x()) };
    // btnState means that the button is up, so it has to be clear in a mouse-down.
    record.modifiers = UInt16(MacModifiersFromQt(int(event.modifiers())) & ~btnState);
    TToolboxEvent toolboxEvent(record);
    // Qt reports the second press of a double click as an event type of its own. Other types count
    // as a single click.
    toolboxEvent.fClickCount = event.type() == QEvent::MouseButtonDblClick ? 2 : 1;
    return toolboxEvent;
}
