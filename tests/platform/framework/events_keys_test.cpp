// The key mapping: Qt keys to Mac virtual key codes and characters, the
// modifier bits, and EventRecords of key events.

#include "framework/Events.h"

#include "support/TestEnvironment.h"

#include "base/Ticks.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// Builds QKeyEvents by hand, converts them with EventRecordFromQKeyEvent and compares the fields
// of the records that come back. A table drives the code and character checks, while single events
// cover press, repeat and release. Modifier conversion is called directly, and the polled state is
// read back through GetCurrentKeyModifiers and GetKeys after an injection. The tick clock and the
// injected modifiers are set outside the test objects, so the tests that change them reset them at
// their end.
struct KeyCase {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    UInt8 code;
    unsigned char character;
};

TEST(EventsKeys, QtKeysMapToMacCodesAndCharacters)
{
    vorltest::EnsureQtApplication();
    // Rows that share a Qt key show what else decides the result: Key_5 gives kVK_ANSI_5 alone but
    // kVK_ANSI_Keypad5 with KeypadModifier, the character staying '5'. The function keys share one
    // character, so only the code tells F1 from F12.
    const KeyCase cases[] = {
        { Qt::Key_A, Qt::NoModifier, "a", kVK_ANSI_A, 'a' },
        { Qt::Key_A, Qt::ShiftModifier, "A", kVK_ANSI_A, 'A' },
        { Qt::Key_A, Qt::ControlModifier, "\x01", kVK_ANSI_A, 'a' }, // Command-A keeps the letter
        { Qt::Key_Period, Qt::ControlModifier, "", kVK_ANSI_Period, '.' },
        { Qt::Key_Exclam, Qt::ShiftModifier, "!", kVK_ANSI_1, '!' },
        { Qt::Key_5, Qt::NoModifier, "5", kVK_ANSI_5, '5' },
        { Qt::Key_5, Qt::KeypadModifier, "5", kVK_ANSI_Keypad5, '5' },
        { Qt::Key_Enter, Qt::KeypadModifier, "\r", kVK_ANSI_KeypadEnter, kEnterCharCode },
        { Qt::Key_Plus, Qt::KeypadModifier, "+", kVK_ANSI_KeypadPlus, '+' },
        { Qt::Key_Period, Qt::KeypadModifier, ".", kVK_ANSI_KeypadDecimal, '.' },
        { Qt::Key_Clear, Qt::KeypadModifier, "", kVK_ANSI_KeypadClear, kClearCharCode },
        { Qt::Key_Return, Qt::NoModifier, "\r", kVK_Return, kReturnCharCode },
        { Qt::Key_Escape, Qt::NoModifier, "\x1b", kVK_Escape, kEscapeCharCode },
        { Qt::Key_Backspace, Qt::NoModifier, "\b", kVK_Delete, kBackspaceCharCode },
        { Qt::Key_Delete, Qt::NoModifier, "\x7f", kVK_ForwardDelete, kDeleteCharCode },
        { Qt::Key_Tab, Qt::NoModifier, "\t", kVK_Tab, kTabCharCode },
        { Qt::Key_Left, Qt::NoModifier, "", kVK_LeftArrow, kLeftArrowCharCode },
        { Qt::Key_Right, Qt::NoModifier, "", kVK_RightArrow, kRightArrowCharCode },
        { Qt::Key_Up, Qt::NoModifier, "", kVK_UpArrow, kUpArrowCharCode },
        { Qt::Key_Down, Qt::NoModifier, "", kVK_DownArrow, kDownArrowCharCode },
        { Qt::Key_Home, Qt::NoModifier, "", kVK_Home, kHomeCharCode },
        { Qt::Key_PageDown, Qt::NoModifier, "", kVK_PageDown, kPageDownCharCode },
        { Qt::Key_F1, Qt::NoModifier, "", kVK_F1, kFunctionKeyCharCode },
        { Qt::Key_F12, Qt::NoModifier, "", kVK_F12, kFunctionKeyCharCode },
        { Qt::Key_F15, Qt::NoModifier, "", kVK_F15, kFunctionKeyCharCode },
        { Qt::Key_Space, Qt::NoModifier, " ", kVK_Space, ' ' },
        { Qt::Key_Eacute, Qt::NoModifier, "\xc3\xa9", 0, 0x8E }, // é in MacRoman
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.qtKey);
        // The text is decoded as UTF-8 because the é row holds two bytes, C3 A9, for a single
        // character.
        QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, QString::fromUtf8(c.text));
        const EventRecord record = EventRecordFromQKeyEvent(event);
        EXPECT_EQ(record.what, keyDown);
        // The code sits in the second byte of the message and the character in the lowest. Escape,
        // code 0x35 and character 0x1B, gives 0x351B: masked and shifted right by 8 it yields
        // 0x35.
        EXPECT_EQ((record.message & keyCodeMask) >> 8, c.code);
        EXPECT_EQ(record.message & charCodeMask, c.character);
    }
}

TEST(EventsKeys, ModifierBits)
{
    EXPECT_EQ(MacModifiersFromQt(Qt::ControlModifier), cmdKey);
    EXPECT_EQ(MacModifiersFromQt(Qt::AltModifier), optionKey);
    EXPECT_EQ(MacModifiersFromQt(Qt::MetaModifier), controlKey);
    EXPECT_EQ(MacModifiersFromQt(Qt::ShiftModifier), shiftKey);
    // The keypad flag adds no bit to the result; it matters only when the key code is chosen.
    EXPECT_EQ(MacModifiersFromQt(int(Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier)),
              cmdKey | shiftKey);
}

TEST(EventsKeys, KindsAndTimeOfKeyEvents)
{
    vorltest::EnsureQtApplication();
    // A fixed tick count makes the record's time exact to compare.
    SetTickClock([] { return UInt32(4242); });
    // The last argument marks the press as an auto-repeat, which turns keyDown into autoKey.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_B, Qt::ShiftModifier, "B", true);
    EventRecord record = EventRecordFromQKeyEvent(repeat);
    EXPECT_EQ(record.what, autoKey);
    EXPECT_EQ(record.when, 4242u);
    EXPECT_EQ(record.modifiers, shiftKey | btnState); // the mouse button is up
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, "b");
    EXPECT_EQ(EventRecordFromQKeyEvent(release).what, keyUp);
    // EXPECT failures do not leave the test, so this reset runs even after a mismatch and 4242
    // does not carry over to later tests.
    SetTickClock(nullptr);
}

TEST(EventsKeys, PolledModifiersCanBeInjected)
{
    vorltest::EnsureQtApplication();
    InjectModifiers(cmdKey | controlKey);
    // btnState is masked out because it reports the mouse button, not a key.
    EXPECT_EQ(GetCurrentKeyModifiers() & ~btnState, cmdKey | controlKey);
    KeyMap keys;
    GetKeys(keys);
    EXPECT_TRUE(IsKeyInKeyMap(keys, kVK_Command));
    EXPECT_TRUE(IsKeyInKeyMap(keys, kVK_Control));
    EXPECT_FALSE(IsKeyInKeyMap(keys, kVK_Shift));
    ClearInjectedModifiers();
    EXPECT_EQ(GetCurrentKeyModifiers() & ~btnState, 0); // offscreen: nothing held
}

} // namespace
