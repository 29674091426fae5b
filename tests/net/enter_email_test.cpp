// The customer e-mail entry: the address checks, the full-screen entry
// window on a 1280 x 1024 screen and the whole entry with its dialogs.

#include "net/EnterEmailWindow.h"

#include "app/ViewClassRegistration.h"
#include "foundation/EmailAddresses.h"
#include "imaging/Offscreen.h"
#include "imaging/OffscreenPicture.h"
#include "net/InternetUploadPrefs.h"
#include "prefs/PreferencePanel.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "framework/Application.h"
#include "framework/Control.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Bundle.h"
#include "system/SysBeep.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The array type admits only four characters and the terminator, so a short code must be written
// with its blanks, as in "ok  ".
IDType Id(const char (&code)[5]) { return MakeOSType(code); }

// A four-character code from its text.
IDType Code(const std::string& code)
{
    // The first character ends up in the highest byte and missing ones count as blanks, so "ok"
    // and "ok  " give the same code.
    IDType id = 0;
    for (int i = 0; i < 4; ++i)
        id = (id << 8) | static_cast<unsigned char>(i < int(code.size()) ? code[i] : ' ');
    return id;
}

std::string Prompt(short index)
{
    // The index counts from 1, so record 0 of the entry window goes with prompt 1.
    Str255 text {};
    GetIndString(text, kEmailPromptsList, index);
    return CStr255_AC(text).ToUtf8();
}

std::string Text(TWindow* window, const std::string& id)
{
    // Reads both editable fields and plain labels. A view that is missing or of another kind gives
    // an empty string, the same as an empty field.
    TView* view = window->FindSubView(Code(id));
    if (auto* field = dynamic_cast<TEditText*>(view))
        return field->GetTextUtf8();
    CStr255_AC text;
    if (auto* label = dynamic_cast<TStaticText*>(view))
        label->GetText(text);
    return text.ToUtf8();
}

void SetField(TWindow* window, const std::string& id, const std::string& utf8)
{
    auto* field = dynamic_cast<TEditText*>(window->FindSubView(Code(id)));
    // A failed assertion here leaves only this helper; the calling test runs on with the failure
    // recorded.
    ASSERT_NE(field, nullptr) << id;
    field->SetTextUtf8(utf8);
}

bool Dimmed(TWindow* window, const std::string& id)
{
    // Both the dimmed look and the refusal of input are required. A missing view counts as not
    // dimmed.
    auto* control = dynamic_cast<TControl*>(window->FindSubView(Code(id)));
    return control && control->IsDimmed() && !control->IsViewEnabled();
}

// Presses the button as the customer does (a dimmed button takes no press).
void Click(TWindow* window, const std::string& id)
{
    // The press goes through the Qt button inside the control, so the window's own handling of the
    // click runs.
    auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(Code(id)));
    ASSERT_NE(control, nullptr) << id;
    auto* button = qobject_cast<QAbstractButton*>(control->GetWidget());
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

std::string Bytes(const CStr31_AC& s) { return std::string(s.Bytes()); }
std::string Bytes(const CStr63_AC& s) { return std::string(s.Bytes()); }

GWorldPtr CustomerPicture()
{
    // The rectangle is given as top, left, bottom, right, so the picture is 640 wide and 480 high.
    // Its one strong blue is what the screenshot is later tested for.
    Rect bounds { 0, 0, 480, 640 };
    return myNewColoredGWorld(&bounds, CRGBColor_AC(0, 20000, 60000));
}

// Keeps the commands it is given instead of carrying them out, so a test can see which were
// posted.
class RecordingApp : public TApplication {
public:
    void DoMenuCommand(CommandNumber command) override { commands.push_back(command); }
    std::vector<long> commands;
};

class EnterEmail : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        // The preferences, the address table and the last selected panel are shared by the whole
        // program. They are copied before anything below changes them, and `TearDown` puts them
        // back.
        fUpload = *getMyInternetUploadPrefs();
        fTable = *getMyEmailAddresses();
        fLastSelected = gLastSelectedPreference;
        std::memset(static_cast<void*>(getMyEmailAddresses()), 0, sizeof(tEmailAddresses));
        // Any value but 0 will do: with a location ID of 0 the entry ends before its window is
        // shown.
        getMyInternetUploadPrefs()->locationID = 42;
        ResetSysBeepCount();
    }
    void TearDown() override
    {
        // The responder set by `Script` holds a pointer to this fixture, so it must be gone before
        // the fixture is destroyed.
        SetModalResponder(nullptr);
        SetDisplayProvider(nullptr);
        *getMyInternetUploadPrefs() = fUpload;
        *getMyEmailAddresses() = fTable;
        gLastSelectedPreference = fLastSelected;
    }

    // Every window posed is answered by the next step; the identifiers of
    // the windows posed are kept in order.
    using Step = std::function<IDType(TWindow*)>;
    void Script(std::vector<Step> steps)
    {
        // Takes over the steps and forgets earlier windows, so a test may call `Script` again in a
        // loop. An empty list means that no window may appear at all.
        fSteps = std::move(steps);
        fPosed.clear();
        SetModalResponder([this](TWindow* window) -> IDType {
            fPosed.push_back(window->GetIdentifier());
            // The window is already in the list here, so the first one has size 1 and uses step 0.
            // A window too many fails the test and is cancelled, rather than reading past the
            // steps.
            if (fPosed.size() > fSteps.size()) {
                ADD_FAILURE() << "a window more than the script expects";
                return Id("canc");
            }
            return fSteps[fPosed.size() - 1](window);
        });
    }
    // The entry window answered with `address` typed and `press` pressed.
    static Step Entry(std::string address, const char (&press)[5], std::string first = "Ann")
    {
        const IDType id = MakeOSType(press);
        // Fills in only the first name and the address; the last name stays as the window shows
        // it. The returned identifier is the answer, without a real click on the button.
        return [address, id, first](TWindow* window) {
            SetField(window, "name", first);
            SetField(window, "emai", address);
            return id;
        };
    }
    static Step Press(const char (&press)[5])
    {
        const IDType id = MakeOSType(press);
        return [id](TWindow*) { return id; };
    }

    std::vector<Step> fSteps;
    // Compared whole against the expected sequence, this shows both which dialogs came and which
    // were left out.
    std::vector<IDType> fPosed;
    tInternetUploadPrefs fUpload;
    tEmailAddresses fTable;
    short fLastSelected { 1 };
    // Gathers the alerts of the whole test, so the counts checked later include the earlier
    // messages.
    vorltest::RecordingAlertPresenter fAlerts;
};

// The windows of one entry in their order: the address window, the question whether the address is
// right, the question about another address, and the list shown on cancelling after addresses were
// entered.
const IDType kEntry = MakeOSType("emal");
const IDType kConfirm = MakeOSType("emck");
const IDType kAnother = MakeOSType("emmo");
const IDType kEntered = MakeOSType("emls");

} // namespace

TEST(EmailAddressChecks, EachRuleInTurn)
{
    const struct {
        const char* address;
        bool valid;
    } cases[] = {
        { "ann@example.com", true },
        { "ann@example.com1", false },   // the last character is no letter
        { "ann@www.example.com", false }, // www after the "@"
        { "www.ann@example.com", true },  // www before it
        { "a@b.c", false },               // five characters
        { "a@bc.d", true },
        { "ann.@example.com", false },
        { "ann@.example.com", false },
        { "ann,b@example.com", false },
        { "an'n@example.com", false },
        { "a+b@example.com", false },
        { "a/b@example.com", false },
        { "a:b@example.com", false },
        { "", false },
        { "annexample.com", false },      // no "@"
        { "ann@examplecom", false },      // no "."
        { "ann@@example.com", true },     // several "@" are not tested
        { "ann@WWW.example.com", true },  // capitals are not tested
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidEmailAddress(CStr255_AC(c.address)), c.valid) << '"' << c.address << '"';
    // The first argument is the text looked for inside the second, and capitals must match.
    EXPECT_TRUE(FindPos2(CStr255_AC("@ex"), CStr255_AC("ann@example.com")));
    EXPECT_FALSE(FindPos2(CStr255_AC("@EX"), CStr255_AC("ann@example.com")));
}

TEST_F(EnterEmail, TheWindowFillsTheScreenAndStepsThroughTheRecords)
{
    auto* window = dynamic_cast<TEnterEmailWindow*>(NewTemplateWindow(kEnterEmailWindowResource, nullptr));
    ASSERT_NE(window, nullptr);
    auto* picture = dynamic_cast<TOffscreenPicture*>(window->FindSubView(Id("pict")));
    ASSERT_NE(picture, nullptr);
    picture->SetOffscreen(CustomerPicture());
    window->Open();

    EXPECT_EQ(window->GetFrame(), CLongRect_AC(0, 0, 1280, 1024));
    const CLongRect_AC group = window->FindSubView(Id("view"))->GetFrame();
    // The group of fields keeps its own width and is centred on the 1280 wide screen.
    EXPECT_EQ(group.left, (1280 - group.Width()) / 2);
    EXPECT_EQ(window->GetIndex(), 0);
    // The number shown to the customer counts from 1, while `GetIndex` counts from 0.
    EXPECT_EQ(dynamic_cast<TNumberText*>(window->FindSubView(Id("one ")))->GetValue(), 1);
    EXPECT_EQ(Text(window, "text"), Prompt(1));
    EXPECT_FALSE(Prompt(1).empty());
    EXPECT_TRUE(Dimmed(window, "prvs"));
    EXPECT_FALSE(Dimmed(window, "next"));

    // An empty address goes no further.
    Click(window, "next");
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_EQ(fAlerts.Messages(), std::vector<std::string> { "Invalid E-mail Address!" });
    EXPECT_EQ(window->GetIndex(), 0);

    const char* addresses[] = { "ann@example.com", "bob@example.org", "cy@example.net",
                                "dee@example.com", "eve@example.com" };
    // Five steps lead from record 0 to record 5. Each must store the address typed, raise the
    // number, change the prompt and show the next record's empty field.
    for (short record = 0; record < 5; ++record) {
        SetField(window, "emai", addresses[record]);
        Click(window, "next");
        EXPECT_EQ(window->GetIndex(), record + 1);
        EXPECT_EQ(Bytes(getMyEmailAddresses()->records[record].emailAddress), addresses[record]);
        EXPECT_EQ(dynamic_cast<TNumberText*>(window->FindSubView(Id("one ")))->GetValue(), record + 2);
        EXPECT_EQ(Text(window, "text"), Prompt(short(record + 2)));
        EXPECT_EQ(Text(window, "emai"), "");
        EXPECT_FALSE(Dimmed(window, "prvs"));
    }
    // Record 5 is the last of the six, so there is nowhere further to go.
    EXPECT_TRUE(Dimmed(window, "next"));
    EXPECT_EQ(fAlerts.Messages().size(), 1u);

    // Back without a check: the empty sixth address is no obstacle.
    Click(window, "prvs");
    EXPECT_EQ(window->GetIndex(), 4);
    EXPECT_EQ(Text(window, "emai"), "eve@example.com");
    EXPECT_FALSE(Dimmed(window, "next"));
    EXPECT_EQ(fAlerts.Messages().size(), 1u);
    // Clearing empties the field on the screen; the table takes over the empty address when the
    // next press leaves the record.
    Click(window, "clea");
    EXPECT_EQ(Text(window, "emai"), "");
    for (short record = 4; record > 0; --record)
        Click(window, "prvs");
    EXPECT_EQ(window->GetIndex(), 0);
    EXPECT_TRUE(Dimmed(window, "prvs"));
    EXPECT_EQ(Text(window, "emai"), "ann@example.com");
    EXPECT_EQ(Bytes(getMyEmailAddresses()->records[4].emailAddress), ""); // cleared, then stored

    SetField(window, "name", "Ann");
    window->UpdateWindow();
    const QImage shot = window->GetSurface()->grab().toImage();
    const std::string path = vorltest::TestRoot() + "/enter-email-window.png";
    EXPECT_TRUE(shot.save(QString::fromStdString(path)));
    // An extra copy for looking at by eye, made only when the variable is set. Its success is not
    // tested.
    if (const char* folder = std::getenv("VORL_SCREENSHOT_DIR"))
        shot.save(QString(folder) + "/enter-email-window.png");
    EXPECT_TRUE(std::filesystem::exists(path));
    // The picture is drawn fitted in 'pict': its colour in the middle of the view.
    const CLongRect_AC pictFrame = picture->GetFrame();
    // The grabbed image can have more pixels than the window has units, so the point is scaled. At
    // 2560 pixels across, a middle of 640 becomes 640 * 2560 / 1280 = 1280.
    const QColor middle = shot.pixelColor(int((pictFrame.left + pictFrame.right) / 2 * shot.width() / 1280),
                                          int((pictFrame.top + pictFrame.bottom) / 2 * shot.height() / 1024));
    // The blue of 60000 out of 65535 comes to about 233 out of 255, and red to 0. The limits leave
    // room for small differences in drawing.
    EXPECT_GT(middle.blue(), 200);
    EXPECT_LT(middle.red(), 40);

    window->Close(); // stores the record shown
    EXPECT_EQ(Bytes(getMyEmailAddresses()->records[0].firstName), "Ann");
}

TEST_F(EnterEmail, NamesAreStoredAsMacRomanBytesCutToTheirFields)
{
    auto* window = dynamic_cast<TEnterEmailWindow*>(NewTemplateWindow(kEnterEmailWindowResource, nullptr));
    ASSERT_NE(window, nullptr);
    const std::string forty(40, 'L');
    // 82 characters, more than the 63 that the record's address can hold.
    const std::string longAddress = std::string(70, 'a') + "@example.com";
    SetField(window, "name", "Zoë");
    SetField(window, "last", forty);
    SetField(window, "emai", longAddress);
    // Despite its name, this copies from the window's fields into the table, and here without any
    // check of the address.
    window->GetRecord();
    const tEmailRecord& record = getMyEmailAddresses()->records[0];
    EXPECT_EQ(Bytes(record.firstName), "Zo\x91"); // ë is one MacRoman byte
    EXPECT_EQ(Bytes(record.lastName), forty.substr(0, 31));
    EXPECT_EQ(Bytes(record.emailAddress), longAddress.substr(0, 63));
    // Accented names near the limit are cut by bytes, never mid-character.
    SetField(window, "last", std::string(30, 'e') + "éé");
    window->GetRecord();
    // The text is 32 MacRoman bytes, 30 plain letters and two accented ones. Cut to 31 it keeps
    // one whole é, which is the byte 8E. Cut as UTF-8, where é takes two bytes, it would have
    // ended in half a character.
    EXPECT_EQ(Bytes(record.lastName), std::string(30, 'e') + "\x8E");
    window->Close();
}

TEST_F(EnterEmail, WithoutALocationIDTheEntryDoesNotStart)
{
    RecordingApp app;
    for (short answer : { 1, 2 }) {
        SCOPED_TRACE(answer);
        getMyInternetUploadPrefs()->locationID = 0;
        gLastSelectedPreference = 1;
        app.commands.clear();
        // No step at all: any window posed would fail the test.
        Script({});
        // A new presenter for each pass starts with no alerts, so exactly one is expected both
        // times. The answer must be queued before the entry asks its question.
        vorltest::RecordingAlertPresenter alerts;
        alerts.QueueAnswer(answer);
        EXPECT_EQ(EnterEmailAddress(CustomerPicture()), MakeOSType("quit"));
        ASSERT_EQ(alerts.Alerts().size(), 1u);
        EXPECT_EQ(alerts.Alerts()[0].alertID, 1048);
        EXPECT_TRUE(fPosed.empty());
        // The command is only posted during the entry and reaches `DoMenuCommand` here, so looking
        // at `commands` earlier would find nothing.
        app.RunPostedCommands();
        // Answer 2 selects the preference panel for constant 20 and posts command 1014; answer 1
        // changes nothing. The entry ends with 'quit' either way.
        if (answer == 2) {
            EXPECT_EQ(gLastSelectedPreference, getItemNumberFromConstant(20));
            EXPECT_EQ(app.commands, std::vector<long> { 1014 });
        } else {
            EXPECT_EQ(gLastSelectedPreference, 1);
            EXPECT_TRUE(app.commands.empty());
        }
    }
}

TEST_F(EnterEmail, AConfirmedAddressEndsWithOKWhenNoOtherFollows)
{
    std::string shownName, shownAddress;
    // The middle step reads the confirmation dialog while it is up, to show that it repeats the
    // name and address just typed.
    Script({ Entry("ann@example.com", "ok  "),
             [&](TWindow* dialog) {
                 shownName = Text(dialog, "frst");
                 shownAddress = Text(dialog, "emai");
                 return Id("ok  ");
             },
             Press("ok  ") });
    EXPECT_EQ(EnterEmailAddress(CustomerPicture()), Id("ok  "));
    EXPECT_EQ(fPosed, (std::vector<IDType> { kEntry, kConfirm, kAnother }));
    EXPECT_EQ(shownName, "Ann");
    EXPECT_EQ(shownAddress, "ann@example.com");
    EXPECT_EQ(Bytes(getMyEmailAddresses()->records[0].emailAddress), "ann@example.com");
}

TEST_F(EnterEmail, AnUnconfirmedOrInvalidAddressShowsTheWindowAgain)
{
    Script({ Entry("ann@example", "ok  "), // invalid: the window again
             Entry("ann@exmaple.com", "ok  "), Press("canc"), // not confirmed
             Entry("ann@example.com", "ok  "), Press("ok  "), Press("ok  ") });
    EXPECT_EQ(EnterEmailAddress(CustomerPicture()), Id("ok  "));
    EXPECT_EQ(fPosed, (std::vector<IDType> { kEntry, kEntry, kConfirm, kEntry, kConfirm, kAnother }));
    EXPECT_EQ(fAlerts.Messages(), std::vector<std::string> { "Invalid E-mail Address!" });
    EXPECT_EQ(SysBeepCount(), 1);
}

TEST_F(EnterEmail, CancellingAfterTwoAddressesListsThem)
{
    for (const char* answer : { "ok  ", "canc" }) {
        SCOPED_TRACE(answer);
        // The first pass leaves two addresses behind, which would otherwise still be in the table
        // for the second.
        std::memset(static_cast<void*>(getMyEmailAddresses()), 0, sizeof(tEmailAddresses));
        std::vector<std::string> listed;
        const IDType listAnswer = Code(answer);
        // Two full rounds of entry, confirmation and "more" fill records 0 and 1. The third entry
        // is cancelled while empty, so the list appears with its third line blank.
        Script({ Entry("ann@example.com", "ok  "), Press("ok  "), Press("more"),
                 Entry("bob@example.org", "ok  ", "Bob"), Press("ok  "), Press("more"),
                 Entry("", "canc", ""),
                 [&](TWindow* dialog) {
                     for (const char* id : { "eml1", "eml2", "eml3" })
                         listed.push_back(Text(dialog, id));
                     return listAnswer;
                 } });
        const IDType result = EnterEmailAddress(CustomerPicture());
        // The answer given to the list becomes the result of the whole entry, so cancelling the
        // third address can still end in OK.
        EXPECT_EQ(result, std::string(answer) == "ok  " ? Id("ok  ") : Id("canc"));
        EXPECT_EQ(fPosed.back(), kEntered);
        EXPECT_EQ(listed, (std::vector<std::string> { "ann@example.com", "bob@example.org", "" }));
        EXPECT_EQ(Bytes(getMyEmailAddresses()->records[1].firstName), "Bob");
    }
}

TEST_F(EnterEmail, TheSixthConfirmedAddressEndsTheEntry)
{
    // Five rounds of three windows make 15, and the sixth address adds its entry and confirmation,
    // 17 in all. The last two therefore stand at 15 and 16.
    std::vector<Step> steps;
    for (int record = 0; record < 5; ++record) {
        steps.push_back(Entry("guest" + std::to_string(record) + "@example.com", "ok  "));
        steps.push_back(Press("ok  "));
        steps.push_back(Press("more"));
    }
    steps.push_back(Entry("last@example.com", "ok  "));
    steps.push_back(Press("ok  "));
    Script(steps);
    EXPECT_EQ(EnterEmailAddress(CustomerPicture()), Id("ok  "));
    ASSERT_EQ(fPosed.size(), 17u);
    EXPECT_EQ(fPosed[15], kEntry);
    EXPECT_EQ(fPosed[16], kConfirm); // no question about another address
    EXPECT_EQ(Bytes(getMyEmailAddresses()->records[5].emailAddress), "last@example.com");
    // A record from the middle shows that later entries did not overwrite earlier ones.
    EXPECT_EQ(Bytes(getMyEmailAddresses()->records[3].emailAddress), "guest3@example.com");
}

TEST_F(EnterEmail, CancellingTheFirstRecordAnswersTheCancel)
{
    // A valid address is typed but the window is cancelled. With no address confirmed before,
    // neither the confirmation nor the list of addresses follows.
    Script({ Entry("ann@example.com", "canc") });
    EXPECT_EQ(EnterEmailAddress(CustomerPicture()), Id("canc"));
    EXPECT_EQ(fPosed, std::vector<IDType> { kEntry });
}

// An address longer than the record's 63 characters, typed and sent with
// Done or Next, is refused with the marked images' entry's message
// and stays whole in the field; the customer corrects it there, and only the
// corrected address is confirmed and kept (cut, it named another mailbox).
TEST_F(EnterEmail, AnAddressLongerThanTheRecordIsRefusedWholeAndKeptForCorrection)
{
    // 67 characters. The first 63 end in "@example.co", which passes every check, so a silent cut
    // would give a believable but different address.
    const std::string longAddress = "ann.marie.lincoln.grade.four.room.twelve.elementary1@example.com.au";
    ASSERT_GT(longAddress.size(), 63u);
    ASSERT_TRUE(IsValidEmailAddress(CStr255_AC(longAddress.substr(0, 63).c_str()))) << "cut, it still looks valid";
    const std::string corrected = "ann.marie@example.com";
    const std::string tooLong = "This e-mail address is longer than 63 characters and cannot be stored.";

    auto field = [](TWindow* window) {
        auto* edit = dynamic_cast<TEditText*>(window->FindSubView(Id("emai")));
        return edit ? qobject_cast<QLineEdit*>(edit->GetWidget()) : nullptr;
    };
    // The customer's typing: the field's text selected and typed over.
    auto typeInto = [&](TWindow* window, const std::string& text) {
        // Real key presses need an active window and a field that has the focus, so both are
        // waited for or checked before typing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->GetSurface()));
        QLineEdit* line = field(window);
        ASSERT_NE(line, nullptr);
        QTest::mouseClick(line, Qt::LeftButton); // the customer's click into the address field
        ASSERT_EQ(QApplication::focusWidget(), line) << "the field has the keyboard";
        line->selectAll();
        // Without a named widget the keys go to whatever has the keyboard focus, as they do for a
        // real customer. This is why the focus is checked first.
        QTest::keyClicks(static_cast<QWidget*>(nullptr), QString::fromStdString(text));
    };
    std::vector<std::string> kept; // the field's text each time the entry came back
    std::string confirmed;
    std::size_t messagesAtNext = 0;
    Script({ [&](TWindow* window) {
                 typeInto(window, longAddress);
                 std::string why;
                 EXPECT_TRUE(vorltest::ClickControl(window->FindSubView(Id("ok  ")), &why)) << why;
                 return kNoIdentifier; // the click answers
             },
             [&](TWindow* window) {
                 kept.push_back(Text(window, "emai"));
                 std::string why;
                 EXPECT_TRUE(vorltest::ClickControl(window->FindSubView(Id("next")), &why)) << why;
                 // Counted right after the press: one message from Done in the step before and one
                 // from Next make two. The total at the end alone would not show that Next was
                 // refused.
                 messagesAtNext = fAlerts.Messages().size();
                 // The prompt still belongs to record 1 of 6, so the refused press did not change
                 // the record.
                 EXPECT_EQ(Text(window, "text"), Prompt(1)) << "Next moved on";
                 kept.push_back(Text(window, "emai"));
                 typeInto(window, corrected);
                 EXPECT_TRUE(vorltest::ClickControl(window->FindSubView(Id("ok  ")), &why)) << why;
                 return kNoIdentifier;
             },
             [&](TWindow* dialog) {
                 confirmed = Text(dialog, "emai");
                 std::string why;
                 EXPECT_TRUE(vorltest::ClickControl(dialog->FindSubView(Id("ok  ")), &why)) << why;
                 return kNoIdentifier;
             },
             Press("ok  ") });
    EXPECT_EQ(EnterEmailAddress(CustomerPicture()), Id("ok  "));
    // Done with the long address brings the entry window back, while the refused Next leaves it
    // open. That makes two entry windows, not three, and one confirmation.
    EXPECT_EQ(fPosed, (std::vector<IDType> { kEntry, kEntry, kConfirm, kAnother }));
    EXPECT_EQ(kept, (std::vector<std::string> { longAddress, longAddress }));
    EXPECT_EQ(messagesAtNext, 2u);
    EXPECT_EQ(fAlerts.Messages(), (std::vector<std::string> { tooLong, tooLong }));
    EXPECT_EQ(confirmed, corrected);
    EXPECT_EQ(Bytes(getMyEmailAddresses()->records[0].emailAddress), corrected);
}
