#pragma once
// Events of the framework.
//
// Event numbers: controls and views report what happened through
// TEventHandler::DoEvent(number, source, event); the table of numbers is in
// platform/framework/README.md.
//
// Toolbox events: an EventRecord as the Mac's event manager fills it. Key
// events carry message = character | (virtual key code << 8), `when` in
// ticks and the Mac modifier bits. One mapping of the keyboard: Command =
// Ctrl, Option = Alt, Control = Meta, Shift = Shift.

#include "base/MacTypes.h"

class QKeyEvent;
class QMouseEvent;

using EventNumber = long;

// Event numbers sent by controls and views.
enum : EventNumber {
    mButtonHit = 3,       // a push button was clicked
    mCheckBoxHit = 4,     // a check box changed its state
    mEditTextHit = 7,     // the text of an edit field changed; an icon was clicked
    mIconHit = 7,         // an icon was clicked (the same number)
    mPictureHit = 10,     // a tracking step of a picture button
    mPopupHit = 11,       // an item was chosen in a popup
    mRadioHit = 12,       // a radio button was turned on
    mSliderHit = 14,      // a slider moved
    mScrollBarHit = 15,   // a scroll bar moved
    mClusterHit = 16,     // a radio of a cluster was turned on (sent by the cluster)
    mClick = 20,          // a click in a view that is no control
    mDoubleClick = 21,    // a double click
    mTabChanged = 24,     // a tabbed view changed its tab
    mTurnOn = 31,         // turn a control on (sent to it)
    mTurnOff = 32,        // turn a control off (sent to it)
    mBecameTarget = 26,   // a view became the keyboard target
    mResignedTarget = 27, // a view gave up the keyboard target
};

// EventRecord.what
enum : SInt16 {
    nullEvent = 0,
    mouseDown = 1,
    mouseUp = 2,
    keyDown = 3,
    keyUp = 4,
    autoKey = 5,
    updateEvt = 6,
    activateEvt = 8,
    osEvt = 15,
    kHighLevelEvent = 23,
};

// Event masks.
enum : UInt16 {
    mDownMask = 1 << mouseDown,
    mUpMask = 1 << mouseUp,
    keyDownMask = 1 << keyDown,
    keyUpMask = 1 << keyUp,
    autoKeyMask = 1 << autoKey,
    updateMask = 1 << updateEvt,
    activMask = 1 << activateEvt,
    highLevelEventMask = 0x0400,
    osMask = 0x8000,
    everyEvent = 0xFFFF,
};

// EventRecord.message of key events.
enum : UInt32 {
    charCodeMask = 0x000000FF,
    keyCodeMask = 0x0000FF00,
};

// Modifier bits (EventRecord.modifiers).
enum : UInt16 {
    activeFlag = 0x0001,
    btnState = 0x0080, // set while the mouse button is UP, as on the Mac
    cmdKey = 0x0100,
    shiftKey = 0x0200,
    alphaLock = 0x0400,
    optionKey = 0x0800,
    controlKey = 0x1000,
};

// Mac virtual key codes (ANSI layout) of the keys the system handles by code.
enum : UInt8 {
    kVK_ANSI_A = 0x00, kVK_ANSI_S = 0x01, kVK_ANSI_D = 0x02, kVK_ANSI_F = 0x03,
    kVK_ANSI_H = 0x04, kVK_ANSI_G = 0x05, kVK_ANSI_Z = 0x06, kVK_ANSI_X = 0x07,
    kVK_ANSI_C = 0x08, kVK_ANSI_V = 0x09, kVK_ANSI_B = 0x0B, kVK_ANSI_Q = 0x0C,
    kVK_ANSI_W = 0x0D, kVK_ANSI_E = 0x0E, kVK_ANSI_R = 0x0F, kVK_ANSI_Y = 0x10,
    kVK_ANSI_T = 0x11, kVK_ANSI_1 = 0x12, kVK_ANSI_2 = 0x13, kVK_ANSI_3 = 0x14,
    kVK_ANSI_4 = 0x15, kVK_ANSI_6 = 0x16, kVK_ANSI_5 = 0x17, kVK_ANSI_Equal = 0x18,
    kVK_ANSI_9 = 0x19, kVK_ANSI_7 = 0x1A, kVK_ANSI_Minus = 0x1B, kVK_ANSI_8 = 0x1C,
    kVK_ANSI_0 = 0x1D, kVK_ANSI_RightBracket = 0x1E, kVK_ANSI_O = 0x1F, kVK_ANSI_U = 0x20,
    kVK_ANSI_LeftBracket = 0x21, kVK_ANSI_I = 0x22, kVK_ANSI_P = 0x23, kVK_Return = 0x24,
    kVK_ANSI_L = 0x25, kVK_ANSI_J = 0x26, kVK_ANSI_Quote = 0x27, kVK_ANSI_K = 0x28,
    kVK_ANSI_Semicolon = 0x29, kVK_ANSI_Backslash = 0x2A, kVK_ANSI_Comma = 0x2B,
    kVK_ANSI_Slash = 0x2C, kVK_ANSI_N = 0x2D, kVK_ANSI_M = 0x2E, kVK_ANSI_Period = 0x2F,
    kVK_Tab = 0x30, kVK_Space = 0x31, kVK_ANSI_Grave = 0x32, kVK_Delete = 0x33,
    kVK_Escape = 0x35, kVK_Command = 0x37, kVK_Shift = 0x38, kVK_CapsLock = 0x39,
    kVK_Option = 0x3A, kVK_Control = 0x3B,
    kVK_ANSI_KeypadDecimal = 0x41, kVK_ANSI_KeypadMultiply = 0x43, kVK_ANSI_KeypadPlus = 0x45,
    kVK_ANSI_KeypadClear = 0x47, kVK_ANSI_KeypadDivide = 0x4B, kVK_ANSI_KeypadEnter = 0x4C,
    kVK_ANSI_KeypadMinus = 0x4E, kVK_ANSI_KeypadEquals = 0x51, kVK_ANSI_Keypad0 = 0x52,
    kVK_ANSI_Keypad1 = 0x53, kVK_ANSI_Keypad2 = 0x54, kVK_ANSI_Keypad3 = 0x55,
    kVK_ANSI_Keypad4 = 0x56, kVK_ANSI_Keypad5 = 0x57, kVK_ANSI_Keypad6 = 0x58,
    kVK_ANSI_Keypad7 = 0x59, kVK_ANSI_Keypad8 = 0x5B, kVK_ANSI_Keypad9 = 0x5C,
    kVK_F5 = 0x60, kVK_F6 = 0x61, kVK_F7 = 0x62, kVK_F3 = 0x63, kVK_F8 = 0x64,
    kVK_F9 = 0x65, kVK_F11 = 0x67, kVK_F13 = 0x69, kVK_F14 = 0x6B, kVK_F10 = 0x6D,
    kVK_F12 = 0x6F, kVK_F15 = 0x71, kVK_Help = 0x72, kVK_Home = 0x73, kVK_PageUp = 0x74,
    kVK_ForwardDelete = 0x75, kVK_F4 = 0x76, kVK_End = 0x77, kVK_F2 = 0x78,
    kVK_PageDown = 0x79, kVK_F1 = 0x7A, kVK_LeftArrow = 0x7B, kVK_RightArrow = 0x7C,
    kVK_DownArrow = 0x7D, kVK_UpArrow = 0x7E,
};

// Character codes the Mac gives the special keys.
enum : UInt8 {
    kEnterCharCode = 3, kBackspaceCharCode = 8, kTabCharCode = 9, kReturnCharCode = 13,
    kEscapeCharCode = 27, kClearCharCode = 27, kLeftArrowCharCode = 28, kRightArrowCharCode = 29,
    kUpArrowCharCode = 30, kDownArrowCharCode = 31, kHomeCharCode = 1, kEndCharCode = 4,
    kPageUpCharCode = 11, kPageDownCharCode = 12, kFunctionKeyCharCode = 16,
    kDeleteCharCode = 127, kHelpCharCode = 5,
};

struct EventRecord {
    SInt16 what { nullEvent };
    UInt32 message { 0 };
    UInt32 when { 0 };
    Point where { };
    UInt16 modifiers { 0 };
};

// The framework's event object: TToolboxEvent wraps an EventRecord.
class TEvent {
public:
    virtual ~TEvent() = default;
};

class TToolboxEvent : public TEvent {
public:
    TToolboxEvent() = default;
    explicit TToolboxEvent(const EventRecord& record) : fEventRecord(record) { }

    EventRecord fEventRecord;
    // Which click of a quick succession a mouse-down is (1 single, 2 double).
    short fClickCount { 1 };
    short GetClickCount() const { return fClickCount; }

    // The character (low byte of the message) and the virtual key code.
    unsigned char GetCharacter() const { return static_cast<unsigned char>(fEventRecord.message & charCodeMask); }
    UInt8 GetKeyCode() const { return static_cast<UInt8>((fEventRecord.message & keyCodeMask) >> 8); }
    UInt16 GetModifiers() const { return fEventRecord.modifiers; }
    bool IsCommandKeyPressed() const { return fEventRecord.modifiers & cmdKey; }
    bool IsShiftKeyPressed() const { return fEventRecord.modifiers & shiftKey; }
    bool IsOptionKeyPressed() const { return fEventRecord.modifiers & optionKey; }
    bool IsControlKeyPressed() const { return fEventRecord.modifiers & controlKey; }
    bool IsAutoKey() const { return fEventRecord.what == autoKey; }
};

// --- Key mapping -----------------------------------------------------------

// The Mac virtual key code of a Qt key (Qt::Key), with `keypad` when the key
// was on the numeric keypad. 0xFF when the key has no Mac code.
UInt8 MacKeyCodeFromQtKey(int qtKey, bool keypad);

// The MacRoman character a key gives: the text's character when it has one,
// else the Mac's character code for the special key (arrows, Return, Enter,
// function keys ...); 0 when there is none.
unsigned char MacCharacterFromQtKey(int qtKey, bool keypad, const char16_t* text, int textLength);

// Mac modifier bits of Qt keyboard modifiers (Qt::KeyboardModifiers as int).
UInt16 MacModifiersFromQt(int qtModifiers);

// The EventRecord of a Qt key event (key down, auto-key or key up).
EventRecord EventRecordFromQKeyEvent(const QKeyEvent& event);
// The mouse-down EventRecord of a Qt mouse press (global position, the
// modifiers with the button down), and its click count (2 for a double click).
TToolboxEvent MouseDownEventFromQt(const QMouseEvent& event);

// --- Modifier polling --------------------------------------------------------

// The Mac modifier bits held now, from the window system (works before the
// first event); btnState is set unless the mouse button is down.
UInt16 GetCurrentKeyModifiers();

// Tests: replaces the polled modifier bits (Mac bits, btnState is ignored);
// std::nullopt-like reset through ClearInjectedModifiers.
void InjectModifiers(UInt16 macModifiers);
void ClearInjectedModifiers();

// KeyMap of the Mac (GetKeys): 128 bits, bit set for each virtual key code
// held. Only the modifier keys (Command, Shift, Option, Control, Caps Lock)
// are known to the window system; other keys read as up.
using KeyMap = UInt32[4];
void GetKeys(KeyMap keys);
// True when the virtual key code's bit is set in the key map.
bool IsKeyInKeyMap(const KeyMap keys, UInt8 keyCode);
