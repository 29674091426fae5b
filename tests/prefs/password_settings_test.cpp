// The settings password: asked in window 1293 (answered through the modal
// responder), kept only as a salted hash in the user defaults.

#include "prefs/PreferencePanel.h"
#include "prefs/SettingsPassword.h"

#include "app/ViewClassRegistration.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Window.h"
#include "support/BuildPaths.h"
#include "support/PasswordTyper.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"
#include "system/PlistValue.h"
#include "system/SysBeep.h"
#include "system/UserDefaults.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <string>
#include <vector>

namespace {

using vorltest::kCancel;
using vorltest::kOK;
using vorltest::kDeleteKey;
using vorltest::PasswordTyper;

// GoogleTest builds a new fixture for each test, so the list of alerts starts empty. The beep
// count is global and has to be reset by hand in SetUp.
struct PasswordTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        ResetSysBeepCount();
    }

    // Returns the first parameter of the alerts recorded so far, in order. The list grows over the
    // whole test, so a later call also contains the earlier messages.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& call : alerts.Alerts())
            texts.push_back(call.params[0]);
        return texts;
    }

    vorltest::RecordingAlertPresenter alerts;
};

TEST_F(PasswordTest, FactoryWordOpensInAnyLetterCase)
{
    for (const char* typed : { "lampwick", "LAMPWICK", "LampWick" }) {
        SCOPED_TRACE(typed);
        // A new typer for each pass keeps index 0 of Windows() on the window of the current
        // spelling.
        PasswordTyper typer;
        typer.Type(typed);
        EXPECT_EQ(getValidPassword(), 1);
        EXPECT_EQ(typer.Windows().at(0).clue, "Please Enter Current Password");
        // One bullet for each of the eight typed letters, so the entry shows the length but not
        // the text.
        EXPECT_EQ(typer.Windows().at(0).bullets, "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
    }
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(SysBeepCount(), 0);
}

TEST_F(PasswordTest, WrongPasswordBeepsAndTellsCancelIsSilent)
{
    PasswordTyper typer;
    // Answers are queued and used one per window. The first is a letter short and the second a
    // letter too long, so a comparison that looks only at a common prefix would wrongly accept one
    // of them.
    typer.Type("lampwic").Type("lampwicks").Type("lampwick", kCancel);
    EXPECT_EQ(getValidPassword(), 0);
    EXPECT_EQ(getValidPassword(), 0);
    EXPECT_EQ(Messages(), (std::vector<std::string> { " Invalid Password!", " Invalid Password!" }));
    EXPECT_EQ(SysBeepCount(), 2);

    EXPECT_EQ(getValidPassword(), 0); // the right word, but cancelled
    // Both counts stay at two: a cancelled window adds neither an alert nor a beep, even though
    // the typed word was right.
    EXPECT_EQ(Messages().size(), 2u);
    EXPECT_EQ(SysBeepCount(), 2);
}

TEST_F(PasswordTest, TypingRecordsOnlySpaceToLowerZAndDeleteEmptiesTheEntry)
{
    PasswordTyper typer;
    // "{" is 0x7B, the code just after "z", so dropping it leaves "lampwick". Delete empties the
    // whole entry rather than one character: the third answer matches only if both x's are gone
    // before the word is typed.
    typer.Type("lamp{wick").Type(std::string("abcd") + kDeleteKey).Type(std::string("xx") + kDeleteKey + "lampwick");
    EXPECT_EQ(getValidPassword(), 1); // "{" is neither recorded nor shown
    // A bullet takes three bytes in UTF-8, so eight of them make 24 bytes; size() counts bytes,
    // not characters.
    EXPECT_EQ(typer.Windows().at(0).bullets.size(), std::string("\u2022").size() * 8);
    EXPECT_EQ(getValidPassword(), 0); // an empty entry matches only an empty password
    EXPECT_EQ(typer.Windows().at(1).bullets, "");
    EXPECT_EQ(getValidPassword(), 1);

    Str255 out { 0 };
    PasswordTyper cancelled;
    cancelled.Type("abc", kCancel);
    EXPECT_FALSE(getPasswordString(kPromptNewPassword, out));
    // The result is a Pascal string, with its length in out[0] and the characters from out[1] on,
    // so the length has to be passed along explicitly.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "abc"); // copied even after a cancel
    EXPECT_EQ(cancelled.Windows().at(0).clue, "Please Enter NEW Password");
}

TEST_F(PasswordTest, ChangedPasswordSurvivesARestartAndIsNeverStoredInTheClear)
{
    {
        PasswordTyper typer;
        // A change asks three times: the current password, the new one, and the new one again. The
        // last two differ only in letter case and still count as equal.
        typer.Type("LAMPWICK").Type("Nebula7").Type("NEBULA7");
        EXPECT_EQ(changePassword(), 1);
        EXPECT_EQ(typer.Windows().at(1).clue, "Please Enter NEW Password");
        EXPECT_EQ(typer.Windows().at(2).clue, "Please Enter NEW Password AGAIN");
    }
    EXPECT_EQ(Messages(), (std::vector<std::string> { "Password CHANGED!" }));

    // The path is fetched before the reset because the file itself is read further down.
    const std::string path = UserDefaults::standardUserDefaults().path();
    UserDefaults::resetStandardUserDefaults(); // as after quitting and starting again
    {
        PasswordTyper typer;
        // The new password opens in another letter case, and the factory word no longer does.
        typer.Type("nebula7").Type("lampwick");
        EXPECT_EQ(getValidPassword(), 1);
        EXPECT_EQ(getValidPassword(), 0);
    }

    const std::vector<unsigned char> bytes = vorltest::ReadFileBytes(path);
    QByteArray file(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    ASSERT_FALSE(file.isEmpty());
    // Upper-casing the contents lets one search find the password in any mixture of cases.
    file = file.toUpper();
    EXPECT_FALSE(file.contains("NEBULA7"));
    EXPECT_FALSE(file.contains("LAMPWICK"));
    EXPECT_FALSE(file.toBase64().contains(QByteArray("Nebula7").toBase64()));
    // Shows that the searched file really holds the password entry; without this, the searches
    // above would also succeed on an unrelated file. The key is upper-cased because the contents
    // were.
    EXPECT_TRUE(file.contains(QByteArray(kSettingsPasswordKey).toUpper()));

    // The legacy preference file receives an empty password.
    Str255 legacy { 5, 'x', 'x', 'x', 'x', 'x' };
    EXPECT_EQ(LGetPassword(legacy), 0);
    EXPECT_EQ(legacy[0], 0);
    EXPECT_EQ(LGetPassword(nullptr), -1);
}

TEST_F(PasswordTest, EachChangeGetsAFreshSalt)
{
    const QString key = QString::fromLatin1(kSettingsPasswordKey);
    // Passwords are passed as Pascal strings: the first element is the number of characters that
    // follow.
    const unsigned char same[] = { 4, 'o', 'k', 'a', 'y' };
    ASSERT_EQ(LSetPassword(same), 0);
    const QByteArray first = ReadFromMyUserDefaults(key).toData();
    ASSERT_EQ(LSetPassword(same), 0);
    const QByteArray second = ReadFromMyUserDefaults(key).toData();
    // Setting the same password twice gives values of equal size but different content. Stored
    // values therefore cannot be compared with each other; a check has to go through
    // LMatchPassword.
    EXPECT_EQ(first.size(), second.size());
    EXPECT_NE(first, second);
    EXPECT_TRUE(LMatchPassword(same));
    const unsigned char upper[] = { 4, 'O', 'K', 'A', 'Y' };
    EXPECT_TRUE(LMatchPassword(upper));
    const unsigned char empty[] = { 0 };
    EXPECT_FALSE(LMatchPassword(empty));
    ASSERT_EQ(LSetPassword(empty), 0); // the empty password is a password like any other
    EXPECT_TRUE(LMatchPassword(empty));
    EXPECT_FALSE(LMatchPassword(same));
}

TEST_F(PasswordTest, ChangeRefusedKeepsTheOldPassword)
{
    // Each row stops the change at a different step. Cancelling the first window says nothing and
    // a wrong password gives one alert; a cancel after that reports that nothing changed, and two
    // unequal new passwords give two alerts.
    struct Case {
        std::vector<std::pair<std::string, IDType>> answers;
        std::vector<std::string> messages;
    } const cases[] = {
        { { { "lampwick", kCancel } }, {} },
        { { { "wrong", kOK } }, { " Invalid Password!" } },
        { { { "lampwick", kOK }, { "new1", kCancel } }, { "Password NOT changed!" } },
        { { { "lampwick", kOK }, { "new1", kOK }, { "new1", kCancel } }, { "Password NOT changed!" } },
        { { { "lampwick", kOK }, { "new1", kOK }, { "new2", kOK } },
          { "Passwords Did NOT Match!", "Password NOT changed!" } },
    };
    // The number of messages already checked. The first row adds none and the second adds one, so
    // the third row compares from index 1 on.
    std::size_t seen = 0;
    for (const Case& c : cases) {
        PasswordTyper typer;
        for (const auto& [text, button] : c.answers)
            typer.Type(text, button);
        EXPECT_EQ(changePassword(), 0);
        // Messages() returns a new vector on each call. Both iterators below must come from the
        // same one, hence the local copy.
        const std::vector<std::string> all = Messages();
        EXPECT_EQ(std::vector<std::string>(all.begin() + seen, all.end()), c.messages);
        seen = all.size();
    }
    const unsigned char factory[] = { 8, 'l', 'a', 'm', 'p', 'w', 'i', 'c', 'k' };
    EXPECT_TRUE(LMatchPassword(factory));
    // Two outcomes are accepted, since no value may have been stored yet or the factory one may be
    // there. Any other value would mean a refused change was written.
    EXPECT_TRUE(ReadFromMyUserDefaults(QString::fromLatin1(kSettingsPasswordKey)).isNull()
                || ReadFromMyUserDefaults(QString::fromLatin1(kSettingsPasswordKey)) == CopyFactorySettingsPasswordValue());
}

TEST_F(PasswordTest, FactoryValueIsTheHashOfTheFactoryWordAndNotTheWord)
{
    const PlistValue factory = CopyFactorySettingsPasswordValue();
    ASSERT_TRUE(factory.isData());
    EXPECT_FALSE(factory.toData().toUpper().contains("LAMPWICK"));
    // As the factory merge of the reading of all preferences stores it.
    WriteToMyUserDefaults(factory, QString::fromLatin1(kSettingsPasswordKey), true);
    // Mixed case on purpose: the factory value has to match whatever the case of the letters, just
    // as a password set by the user does.
    const unsigned char factoryWord[] = { 8, 'l', 'a', 'M', 'p', 'w', 'i', 'c', 'k' };
    EXPECT_TRUE(LMatchPassword(factoryWord));

    const std::vector<unsigned char> shipped =
        vorltest::ReadFileBytes(vorltest::SourceResourcesPath() + "/Vorl-X Share v14 Default Pref.plist");
    // An empty result would pass the search below without testing anything, so the test stops here
    // if the file could not be read.
    ASSERT_FALSE(shipped.empty());
    EXPECT_FALSE(QByteArray(reinterpret_cast<const char*>(shipped.data()), static_cast<int>(shipped.size()))
                     .toUpper()
                     .contains("LAMPWICK"));
}

TEST_F(PasswordTest, DamagedStoredValueFallsBackToTheFactoryPassword)
{
    // Data of the right type but with content that is no hash. It must act like the factory
    // password and must not let an empty entry through.
    WriteToMyUserDefaults(PlistValue(QByteArray("not a hash")), QString::fromLatin1(kSettingsPasswordKey), false);
    const unsigned char factory[] = { 8, 'L', 'A', 'M', 'P', 'W', 'I', 'C', 'K' };
    EXPECT_TRUE(LMatchPassword(factory));
    const unsigned char empty[] = { 0 };
    EXPECT_FALSE(LMatchPassword(empty));
}

TEST_F(PasswordTest, LockFlagsAndThePasswordOptionAreStoredBesideThePasswordHash)
{
    // Pins the size of the structure at compile time; adding or resizing a field stops the build
    // here.
    static_assert(sizeof(tPasswordStruct) == 287);
    SetPreferenceGroupLocked(kPrefConstantResizing, true);
    gPasswordStructRef().enablePassword = 1;
    const unsigned char pw[] = { 3, 'a', 'b', 'c' };
    ASSERT_EQ(LSetPassword(pw), 0);
    ASSERT_TRUE(WriteSettingsLocks(true));
    // Reads the file from disk rather than asking the defaults object, so the check covers what
    // was really written. The key list must match exactly, so a third entry would fail the test.
    const PlistValue stored = PlistValue::ReadFile(UserDefaults::standardUserDefaults().path());
    EXPECT_EQ(stored.keys(), (QStringList { QString::fromLatin1(kSettingsPasswordKey), QString::fromLatin1(kSettingsLocksKey) }));
    // Never the clear text.
    EXPECT_FALSE(stored.ToXml().contains("abc"));

    // A new process reads them back.
    ClearPreferenceLocks();
    gPasswordStructRef().enablePassword = 0;
    UserDefaults::resetStandardUserDefaults();
    ReadSettingsLocks();
    // Goes through the whole range of constants, so a lock that comes back on the wrong group is
    // noticed as well as a lost one.
    for (short constant = 0; constant < kPreferenceConstantCount; ++constant)
        EXPECT_EQ(IsPreferenceGroupLocked(constant), constant == kPrefConstantResizing) << constant;
    EXPECT_EQ(gPasswordStructRef().enablePassword, 1);
    EXPECT_TRUE(LMatchPassword(pw));
    // Locks and option are global state that the fixture does not reset, so they are cleared for
    // the tests that follow.
    ClearPreferenceLocks();
    gPasswordStructRef().enablePassword = 0;
}

TEST(PasswordKeyFilters, DialogKeysAndTranslationCodes)
{
    // Builds an event with the character in the low byte of the message. By default it is a plain
    // key press without modifiers.
    auto key = [](unsigned char c, UInt16 modifiers = 0, SInt16 what = keyDown) {
        EventRecord record;
        record.what = what;
        record.message = c;
        record.modifiers = modifiers;
        return record;
    };
    // Item codes are the character plus a base chosen by the modifier: "a" gives 0x61 + 0x7700 =
    // 0x7761, and "7" with Command gives 0x37 + 0x7900 = 0x7937. Escape keeps the plain base even
    // with Command held. A key the filter does not handle yields item 0.
    struct Case {
        unsigned char c;
        UInt16 modifiers;
        bool genericHandled;
        short genericItem;
    } const cases[] = {
        { 'a', 0, true, short('a' + 0x7700) },
        { '7', cmdKey, true, short('7' + 0x7900) },
        { 'Q', optionKey, true, short('Q' + 0x7B00) },
        { 'x', controlKey, true, short('x' + 0x7A00) },
        { 13, 0, true, short(0x7700 + 13) },
        { 27, cmdKey, true, short(0x7700 + 27) },
        { 3, 0, true, short(0x7700 + 3) },
        { 9, 0, true, short(0x7700 + 9) },
        { '{', 0, false, 0 },
        { ' ', 0, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.c));
        EventRecord event = key(c.c, c.modifiers);
        // Starts at -1 so that the expected 0 for unhandled keys proves the filter sets the item
        // even when it returns false.
        short item = -1;
        EXPECT_EQ(filterGenericDialogKeys(nullptr, &event, &item), c.genericHandled);
        EXPECT_EQ(item, c.genericItem);
    }
    short item = -1;
    EXPECT_FALSE(filterGenericDialogKeys(nullptr, nullptr, &item));
    EXPECT_EQ(item, 0);
    // Without an event the code is the base for no modifiers.
    EXPECT_EQ(getTranslationCode(nullptr), 0x7700);

    // The password filter notes letters and digits and leaves them to the dialog.
    gScrambleTextRef() = 1;
    EventRecord letter = key('k');
    EXPECT_FALSE(filterPasswordDialogKeys(nullptr, &letter, &item));
    EXPECT_EQ(gStruckAKeyRef(), 1);
    EXPECT_EQ(gRealKeyCharRef(), 'k');
    // With gScrambleTextRef at 1 the filter changes the event itself: "k" (0x6B) goes in and 0xC6
    // comes out for the dialog. The typed character survives only in gRealKeyCharRef.
    EXPECT_EQ(letter.message & charCodeMask, 0xC6u);
    // Return is handled by the password filter itself and gives the same item as in the generic
    // one, 0x7700 + 13.
    EventRecord ret = key(13);
    EXPECT_TRUE(filterPasswordDialogKeys(nullptr, &ret, &item));
    EXPECT_EQ(item, 0x7700 + 13);
    item = -1;
    EXPECT_FALSE(filterPasswordDialogKeys(nullptr, nullptr, &item));
    EXPECT_EQ(item, 0);

    // The basic procedure picks the filter by gEnablePassword and ignores other events.
    EventRecord digit = key('5', cmdKey, autoKey);
    gEnablePasswordRef() = 0;
    EXPECT_TRUE(myBasicEventProc(nullptr, &digit, &item));
    EXPECT_EQ(item, '5' + 0x7900);
    gEnablePasswordRef() = 1;
    EXPECT_FALSE(myBasicEventProc(nullptr, &digit, &item));
    EventRecord mouse = key('a', 0, mouseDown);
    EXPECT_FALSE(myBasicEventProc(nullptr, &mouse, &item));
}

} // namespace

// README tells the operator of a fresh station its settings password and how
// to change it: the word it names opens the factory password's window, and
// the button and group it names are the ones that change it.
TEST_F(PasswordTest, TheReadmeNamesTheFactoryPasswordAndHowToChangeIt)
{
    const std::vector<unsigned char> bytes = vorltest::ReadFileBytes(std::string(vorltest::SourceDir()) + "/README.md");
    const std::string readme(bytes.begin(), bytes.end());
    // The sentence has to stand in README word for word. It ends with the opening quote, so the
    // password starts right after it and runs to the next quote.
    const std::string lead = "The settings password of a fresh station is \"";
    const std::size_t at = readme.find(lead);
    ASSERT_NE(at, std::string::npos) << "README does not name the factory settings password";
    const std::size_t start = at + lead.size();
    const std::string word = readme.substr(start, readme.find('"', start) - start);
    ASSERT_FALSE(word.empty());

    // Puts the factory value in place first, so the result does not depend on a password stored by
    // an earlier test.
    WriteToMyUserDefaults(CopyFactorySettingsPasswordValue(), QString::fromLatin1(kSettingsPasswordKey), true);
    PasswordTyper typer;
    typer.Type(word);
    EXPECT_EQ(getValidPassword(), 1) << "the word README names: " << word;

    // Looks only at the 600 bytes from the sentence on, so the instructions have to stand close to
    // the password. The escaped bytes in the button name are the UTF-8 form of the ellipsis.
    const std::string how = readme.substr(at, 600);
    EXPECT_NE(how.find("\"General Options\""), std::string::npos) << how;
    EXPECT_NE(how.find("\"Change Password\xE2\x80\xA6\""), std::string::npos) << how;
}
