// Starting a customer: the customer-id dialogs (1239, 1540) and the ticket
// window (1241) built offscreen from their view resources, answered through
// the modal responder with text typed into 'barc' and their alerts through
// the alert responder; a station handler that records the customer; the
// group-code service a local web server of this test; the package quantity
// dialog and the marking of ordered images.
#include "preview/CustomerStart.h"
#include "preview/TSchoolPhotographyWindow.h"
#include "PreviewTestSupport.h"
#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "Shared Stuff/School Photography/TStudentBarcodeWindow.h"
#include "app/ViewClassRegistration.h"
#include "capture/TCameraHandler.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileTestSupport.h"
#include "net/brennixXmlParser.h"
#include "print/JobTestSupport.h"
#include "prefs/PackageEntries.h"
#include "sittings/ImageListTestSupport.h"
#include "sittings/TAllFilesHandler.h"
#include "support/FixedClock.h"
#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"
#include "support/LocalHttpServer.h"
#include "support/OperatorClicks.h"
#include "support/TestEnvironment.h"

#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/Events.h"
#include "framework/QtAlertPresenter.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using vorltest::HttpAnswer;
using vorltest::LocalHttpServer;

// One object plays both roles: SetUp() installs it as the current input handler and as the current
// camera handler, so a customer set through either is read back from the same place.
class StationHandler : public TAllFilesHandler, public TCameraHandler {
};

constexpr IDType kOK = MakeOSType("ok  ");
constexpr IDType kCancel = MakeOSType("canc");
constexpr IDType kBarc = MakeOSType("barc");

// Reads an edit field's content or a titled control's title. A null view or one of another kind
// fails both casts and gives the text of the default-constructed string, so a wrong identifier
// shows up as a mismatch in the caller, not as a crash.
std::string Text(TView* view)
{
    if (auto* field = dynamic_cast<TEditText*>(view))
        return field->GetTextUtf8();
    CStr255_AC text;
    if (auto* titled = dynamic_cast<TTitledControl*>(view))
        titled->GetText(text);
    return text.ToUtf8();
}

// Sets the text straight into the field. Where the window has to react, the test sends the event
// itself, as the ticket window test does with mEditTextHit. A failed ASSERT here leaves only this
// helper; the calling test runs on.
void Type(TWindow* window, IDType id, const std::string& text)
{
    auto* field = dynamic_cast<TEditText*>(window->FindSubView(id));
    ASSERT_NE(field, nullptr);
    field->SetTextUtf8(text);
}

// The operator's click on the window's control.
void Click(TWindow* window, IDType id)
{
    TView* control = window->FindSubView(id);
    ASSERT_NE(control, nullptr);
    std::string why;
    // The reason for a click that could not be made goes into the failure message, as the caller
    // sees nothing but a control that did not react.
    ASSERT_TRUE(vorltest::ClickControl(control, &why)) << why;
}

// Typed into the field over what it holds, as the operator types it.
void TypeIn(TWindow* window, IDType id, const std::string& text)
{
    // Works on the Qt line edit under the control, unlike Type(), so the edit's own change signals
    // are emitted. insert() replaces the selection, which is why selectAll() comes first; without
    // it the text would be added to what is there.
    auto* field = dynamic_cast<TNativeControl*>(window->FindSubView(id));
    ASSERT_NE(field, nullptr);
    auto* edit = qobject_cast<QLineEdit*>(field->GetWidget());
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    edit->insert(QString::fromStdString(text));
}

// A click on row `row` of the window's ticket list.
void ClickTicketRow(TWindow* window, short row)
{
    auto* list = dynamic_cast<TGridView*>(window->FindSubView(MakeOSType("list")));
    ASSERT_NE(list, nullptr);
    // Rows and columns count from 1. The click goes to the middle of the cell, computed in the
    // list's coordinates and then converted, because ClickInWindow() takes a point of the window.
    const CLongRect_AC cell = list->GetCellRect(GridCell { row, 1 });
    CLongPoint_AC where((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    list->LocalToWindow(where);
    vorltest::ClickInWindow(window, where);
}

HttpAnswer Reply(const char* body)
{
    return HttpAnswer { 200, { { "Content-Type", "text/xml" } }, QByteArray(body), 0, false };
}

// Gives each test known preferences, two packages, a customer named OLD and dialogs answered by
// code. The preferences, flags and handlers are process-wide, so SetUp() saves or resets what the
// tests change and TearDown() puts the saved values back.
class CustomerStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Qt application has to exist before any widget is made, so this stays ahead of
        // everything that builds a window.
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        // The three saves come before the assignments and StorePackage() calls below; moved after
        // them, they would record the test's values and TearDown() would restore those.
        saved.Save();
        savedBarcode = *getMyBarcodeAppPrefs();
        readPackageIDDefaults(&savedPackages);
        getMyInputPrefs()->input = 2;
        // Digit validation is off unless a case turns it on, so other tests can type IDs of any
        // length.
        getMyInputPrefs()->enableValidation = 0;
        getMyInputPrefs()->useThumbNails = 0;
        getMyInputPrefs()->doNotOpenUpCustomerOrderWindow = 0;
        getMyAdvanced2Prefs()->doNewStuff = 0;
        getMyBarcodeAppPrefs()->autoFillWithDate = 0;
        getMyBarcodeAppPrefs()->autoFillWithRandomHexString = 0;
        // Packages 1 and 2 belong to the first two quantity rows, which the package quantity test
        // fills.
        jobtest::StorePackage(1, {}, "Portrait");
        jobtest::StorePackage(2, {}, "Wallets");
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        // A known earlier customer: a test that refuses or cancels expects to find OLD still
        // there.
        handler.SetCurrentStudent(CStr255_AC("OLD"));
        // These flags are globals that TearDown() leaves alone. The search and check box test, for
        // one, ends with gPromptForStartingNumber on, so they are reset here before each test.
        gPromptForStartingNumber = false;
        gNewCustomerOrderMultipleScanMode = false;
        gDoNewSearchByTime = false;
        gBegDateRef = 0; // no kept time range
        gEndDateRef = 0;
        myIDS.clear();
        SetAlertPresenter(&presenter);
    }
    void TearDown() override
    {
        // The responder's lambda holds the fixture's this pointer and must not stay installed
        // after the fixture is gone.
        SetModalResponder(nullptr);
        SetAlertPresenter(nullptr);
        // Stays null in tests that never call OpenSchoolWindow().
        if (school)
            school->Close();
        handler.ClearFileList();
        handler.SetStartSitting(false);
        // The handler is a member and is destroyed with the fixture, so the global pointers to it
        // are cleared first.
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        myIDS.clear();
        writePackageIDDefaults(&savedPackages);
        *getMyBarcodeAppPrefs() = savedBarcode;
        saved.Restore();
        SetDisplayProvider(nullptr);
    }

    // Each pose gets the next step (the last one answers the rest); a step
    // acts on the dialog and answers the control that ends it.
    void Respond(std::vector<std::function<IDType(TWindow*)>> steps)
    {
        // Replaces the steps and restarts the pose count, so a test can call this again for each
        // case and read fPoses as the number of dialogs posed since then.
        fSteps = std::move(steps);
        fPoses = 0;
        SetModalResponder([this](TWindow* window) -> IDType {
            // With two steps the first pose takes index 0, the second 1, and a third min(2, 1) = 1
            // again. At least one step is required: for an empty list size() - 1 wraps around and
            // the index would lie outside the vector.
            const std::size_t index = std::min(fPoses++, fSteps.size() - 1);
            return fSteps[index](window);
        });
    }
    // The text and the answer are captured by value because the step runs later, after this
    // function's arguments are gone.
    static std::function<IDType(TWindow*)> TypeAnd(const std::string& text, IDType press = kOK)
    {
        return [text, press](TWindow* window) {
            Type(window, kBarc, text);
            return press;
        };
    }
    // Cancels, keeping what 'barc' showed.
    std::function<IDType(TWindow*)> CancelNoting()
    {
        // Used as the second step after a refusal: it notes the text of the dialog posed again,
        // then cancels so that the call under test can return.
        return [this](TWindow* window) {
            shownAgain = Text(window->FindSubView(kBarc));
            return kCancel;
        };
    }
    // The window must be open before the customer is started for a test to read the ID from it.
    // Call it once per test, since TearDown() closes just the window that school points to.
    TSchoolPhotographyView* OpenSchoolWindow()
    {
        school = NewTemplateWindow(kSchoolPhotographyViewResource, nullptr);
        school->Show(true, false);
        auto* view = dynamic_cast<TSchoolPhotographyView*>(school->FindSubView(kSchoolPhotographyViewID));
        view->Setup();
        return view;
    }
    // The alerts of the whole test so far, in the order shown, for comparison as one list.
    std::vector<std::string> AlertTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& shown : alerts.Alerts())
            texts.push_back(shown.text.toStdString());
        return texts;
    }
    std::string Customer() const { return handler.GetCurrentStudent().ToUtf8(); }

    previewtest::SavedPreviewPrefs saved;
    tBarcodeAppPrefs savedBarcode;
    tPackageIdStruct savedPackages;
    StationHandler handler;
    QtAlertPresenter presenter;
    // Nothing empties this between the cases of a loop, so loops take the count beforehand and
    // expect it to grow by one.
    vorltest::AlertResponder alerts;
    TWindow* school { nullptr };
    // Written by CancelNoting() and compared with what was typed.
    std::string shownAgain;
    std::vector<std::function<IDType(TWindow*)>> fSteps;
    std::size_t fPoses { 0 };
};

// Each case takes two poses: the ID is typed and refused with one alert, then the dialog comes
// back with the same text and is cancelled. The call returns false and the customer stays OLD.
TEST_F(CustomerStart, RefusedIDsKeepTheDialogOpenWithTheText)
{
    struct Case {
        const char* typed;
        short digits; // 0: no validation
        const char* message;
    };
    // Each message names one reason. "12345" with 6 digits required reports 5; "12#4" names the #.
    // In "../x" the slash is named, not the dots before it, while ".." alone names the dot.
    const Case cases[] = {
        { "12345", 6, "Validation failed: expected 6 digits, but got 5\u2026" },
        { "", 0, "You can not use an empty string as the customer name" },
        { "   ", 0, "A Customer ID can NOT have spaces only" },
        { "12#4", 0, "The filename [12#4] contains BAD Char = [#] ??????????" },
        { "12_4", 0, "You can not use an underscore '_' sign in the customer name" },
        // A web address of more parts than host, account and code stays as
        // typed, and such an ID cannot name a file.
        { "http://host/a/b/ISB601", 0, "The filename [http://host/a/b/ISB601] contains BAD Char = [:] ??????????" },
        { "../x", 0, "The filename [../x] contains BAD Char = [/] ??????????" },
        { "..", 0, "The filename [..] contains BAD Char = [.] ??????????" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Zero digits switches validation off, so the remaining cases get as far as the checks on
        // the name itself.
        getMyInputPrefs()->enableValidation = c.digits ? 1 : 0;
        getMyInputPrefs()->numberOfDigits = c.digits;
        const std::size_t before = alerts.Alerts().size();
        Respond({ TypeAnd(c.typed), CancelNoting() });
        EXPECT_FALSE(setCurrentStudent(CStr255_AC()));
        EXPECT_EQ(fPoses, 2u);
        // The text comes back exactly as typed, blanks included: the three spaces are still three
        // spaces.
        EXPECT_EQ(shownAgain, c.typed);
        ASSERT_EQ(alerts.Alerts().size(), before + 1);
        EXPECT_EQ(alerts.Alerts().back().text.toStdString(), c.message);
        EXPECT_EQ(Customer(), "OLD");
    }
}

// Blanks around an ID are dropped and a web address is cut to its last part, so the stored ID can
// differ from the typed one. The handler and the open order window must both show the stored form.
TEST_F(CustomerStart, AcceptedIDsReachTheCameraAndTheOrderWindow)
{
    struct Case {
        const char* typed;
        const char* customer;
    };
    const Case cases[] = {
        { "  1234  ", "1234" },
        { "http://host/acct/ISB601", "ISB601" }, // a scanned web address gives its code
        { "AB-12", "AB-12" },
    };
    TSchoolPhotographyView* view = OpenSchoolWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A lone step suits only IDs that are accepted: after a refusal the dialog is posed again
        // and this step would type the same text again.
        Respond({ TypeAnd(c.typed) });
        EXPECT_TRUE(setCurrentStudent(CStr255_AC()));
        EXPECT_EQ(Customer(), c.customer);
        EXPECT_EQ(Text(view->FindSubView(MakeOSType("stID"))), c.customer);
    }
    EXPECT_TRUE(alerts.Alerts().empty());
}

TEST_F(CustomerStart, AnIDArgumentSkipsTheDialogButNeverLeavesTheSittingFolder)
{
    // Posing any dialog fails the test, and the cancel answer still lets the call return.
    Respond({ [](TWindow*) -> IDType {
        ADD_FAILURE() << "no dialog for a given id";
        return kCancel;
    } });
    EXPECT_TRUE(setCurrentStudent(CStr255_AC("http://host/acct/ISB601")));
    EXPECT_EQ(Customer(), "ISB601");
    // Both ways of starting a customer get the same three IDs. Each refusal must leave ISB601, the
    // customer set just above, in place.
    for (const char* refused : { "../x", "a:b", "x/y" }) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(setCurrentStudent(CStr255_AC(refused)));
        EXPECT_EQ(Customer(), "ISB601");
        // This function answers with the identifier of the closing control, not with a bool, hence
        // the comparison with kOK.
        EXPECT_FALSE(setCurrentCustomerPelmo(CStr255_AC(refused)) == kOK);
        EXPECT_EQ(Customer(), "ISB601");
    }
    // Three refused IDs through two functions make six alerts; the accepted web address before
    // them added none.
    EXPECT_EQ(alerts.Alerts().size(), 6u);
    EXPECT_EQ(setCurrentCustomerPelmo(CStr255_AC(" ZZ9 ")), kOK);
    EXPECT_EQ(Customer(), "ZZ9");
}

TEST_F(CustomerStart, StartOfSittingFillsTheDateOrAUniqueID)
{
    // The fixed time makes the filled text exact: 14:05:09 on 11 December 2026 gives 140509
    // followed by 20261211.
    vorltest::FixedClock clock(2026, 12, 11, 14, 5, 9);
    handler.SetStartSitting(true);
    getMyBarcodeAppPrefs()->autoFillWithDate = 1;
    std::string filled;
    std::string timeFields;
    // This step stays installed for the three calls of the test. The text of 'barc' is overwritten
    // at each pose, while the time fields are appended and compared after the first pose alone.
    Respond({ [&](TWindow* window) {
        filled = Text(window->FindSubView(kBarc));
        const bool first = timeFields.empty();
        // The offered range is the hour up to now: at 14:05 it runs from 1:05 PM to 2:05 PM on the
        // same day.
        for (IDType id : { MakeOSType("mon "), MakeOSType("day "), MakeOSType("year"), MakeOSType("hhh1"),
                 MakeOSType("mmm1"), MakeOSType("apm1"), MakeOSType("hhh2"), MakeOSType("mmm2"), MakeOSType("apm2") })
            timeFields += Text(window->FindSubView(id)) + " ";
        if (first) { // what the operator sees at the start of the sitting
            // Brings the windows up to date before the picture is taken. Being tied to the first
            // pose, the picture is not overwritten by the later ones.
            UpdateAllWindows();
            const QImage image = window->GetSurface()->grab().toImage();
            EXPECT_TRUE(image.save(QString::fromStdString(filetest::Scratch("screen") + "/customer-id-dialog.png")));
        }
        return kCancel;
    } });
    EXPECT_FALSE(setCurrentStudent(CStr255_AC()));
    EXPECT_EQ(filled, "14050920261211");
    EXPECT_EQ(timeFields, "12 11 2026 1 05 PM 2 05 PM ");
    EXPECT_EQ(Customer(), "OLD");

    // The date preference is still on, so this also shows that the unique ID wins when both are
    // set.
    getMyBarcodeAppPrefs()->autoFillWithRandomHexString = 1;
    EXPECT_FALSE(setCurrentStudent(CStr255_AC()));
    // The station's unique id, without the separators of its parts, in place of the date.
    EXPECT_TRUE(QRegularExpression("^[0-9A-Za-z]{8,}$").match(QString::fromStdString(filled)).hasMatch()) << filled;
    // The date text is 14 digits long and would match the pattern above as well, so it is ruled
    // out separately.
    EXPECT_NE(filled, "14050920261211");

    // Outside the start of a sitting nothing is filled in.
    handler.SetStartSitting(false);
    // Both fill preferences are still on; the start-of-sitting flag alone makes the difference.
    EXPECT_FALSE(setCurrentStudent(CStr255_AC()));
    EXPECT_EQ(filled, "");
}

TEST_F(CustomerStart, SearchByTimeAndThePromptCheckBox)
{
    // Builds a step that asks for beginHour:00 AM to endHour:30 AM, leaves the dates as the dialog
    // shows them, and answers with the search button.
    auto range = [](int beginHour, int endHour) {
        return [beginHour, endHour](TWindow* window) {
            dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType("hhh1")))->SetValue(beginHour, false);
            dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType("mmm1")))->SetValue(0, false);
            Type(window, MakeOSType("apm1"), "AM");
            dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType("hhh2")))->SetValue(endHour, false);
            dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType("mmm2")))->SetValue(30, false);
            Type(window, MakeOSType("apm2"), "AM");
            return MakeOSType("srch");
        };
    };
    // 10:00 to 9:30 ends before it begins. A single alert and a false result show that the call
    // ends here instead of posing the dialog again, unlike a refused ID.
    Respond({ range(10, 9) });
    EXPECT_FALSE(setCurrentStudent(CStr255_AC()));
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].text.toStdString(),
              "Please The Date Range Entered:\n1. Am or Pm\n2.Begin Date Must be Before End Date");

    // 9:00 to 10:30 is accepted. A search by time succeeds without starting a customer, so OLD
    // remains.
    Respond({ range(9, 10) });
    EXPECT_TRUE(setCurrentStudent(CStr255_AC()));
    EXPECT_TRUE(gDoNewSearchByTime);
    EXPECT_EQ(Customer(), "OLD");
    EXPECT_EQ(alerts.Alerts().size(), 1u);

    // OK keeps the check box; Cancel keeps nothing; the box shows the flag.
    auto prompt = [](TWindow* window) { return dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("prom"))); };
    // Starts as true so that the expectation of false below holds only if the step ran and read
    // the box as off.
    bool shownOn = true;
    Respond({ [&](TWindow* window) {
        shownOn = prompt(window)->IsOn();
        prompt(window)->SetState(true, false);
        Type(window, kBarc, "5555");
        return kOK;
    } });
    EXPECT_TRUE(setCurrentStudent(CStr255_AC()));
    EXPECT_FALSE(shownOn);
    EXPECT_TRUE(gPromptForStartingNumber);
    // Starting a customer by ID clears the search flag left by the range above.
    EXPECT_FALSE(gDoNewSearchByTime);
    // Turns the box off but cancels, so the flag has to stay on and the customer stays 5555.
    Respond({ [&](TWindow* window) {
        shownOn = prompt(window)->IsOn();
        prompt(window)->SetState(false, false);
        Type(window, kBarc, "6666");
        return kCancel;
    } });
    EXPECT_FALSE(setCurrentStudent(CStr255_AC()));
    EXPECT_TRUE(shownOn);
    EXPECT_TRUE(gPromptForStartingNumber);
    EXPECT_EQ(Customer(), "5555");
}

// This dialog is stricter than the other one: AB-12, accepted there, is refused here, and an empty
// text has its own message. After a refusal the dialog returns with the text, and the final cancel
// is what the function reports.
TEST_F(CustomerStart, GroupCodeSearchDialogTakesLettersAndDigitsOnly)
{
    struct Case {
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        { "", "Please type a Customer ID" },
        { "AB-12", "Invalid character in Customer ID" },
        { "AB_12", "Invalid character in Customer ID" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::size_t before = alerts.Alerts().size();
        Respond({ TypeAnd(c.typed), CancelNoting() });
        EXPECT_EQ(setCurrentCustomerPelmo(CStr255_AC()), kCancel);
        EXPECT_EQ(shownAgain, c.typed);
        ASSERT_EQ(alerts.Alerts().size(), before + 1);
        EXPECT_EQ(alerts.Alerts().back().text.toStdString(), c.message);
        EXPECT_EQ(Customer(), "OLD");
    }
    TSchoolPhotographyView* view = OpenSchoolWindow();
    Respond({ TypeAnd("AB12") });
    EXPECT_EQ(setCurrentCustomerPelmo(CStr255_AC()), kOK);
    EXPECT_EQ(Customer(), "AB12");
    EXPECT_EQ(Text(view->FindSubView(MakeOSType("stID"))), "AB12");
}

TEST_F(CustomerStart, TicketWindowCollectsTickets)
{
    TWindow* window = NewTemplateWindow(9945, nullptr);
    ASSERT_NE(dynamic_cast<TStudentBarcodeWindow*>(window), nullptr);
    window->Show(true, false);
    auto* list = dynamic_cast<TTicketNumberListView*>(window->FindSubView(MakeOSType("list")));
    ASSERT_NE(list, nullptr);
    TView* ok = window->FindSubView(kOK);
    TView* warn = window->FindSubView(MakeOSType("warn"));
    auto* remove = dynamic_cast<TControl*>(window->FindSubView(MakeOSType("rmve")));
    EXPECT_EQ(Text(window->FindSubView(MakeOSType("msg1"))), "(Note: 12 chars max!)");
    EXPECT_EQ(Text(warn), "Total Chars: 0");
    // Setting the text does not by itself tell the window, so the edit event is sent by hand; the
    // character count is read after it.
    auto change = [&](const std::string& text) {
        Type(window, kBarc, text);
        window->DoEvent(mEditTextHit, window->FindSubView(kBarc), nullptr);
    };

    // Thirteen characters, one over the limit of 12. The warning does not block adding: the ticket
    // is in the list checked below.
    change("ABCDEFGHIJKLM");
    EXPECT_EQ(Text(warn), "Too Many Chars");
    Click(window, MakeOSType("addt"));
    // The count includes the blanks (2 + 4 + 2 = 8), but the ticket is stored trimmed as A123.
    change("  A123  ");
    EXPECT_EQ(Text(warn), "Total Chars: 8");
    Click(window, MakeOSType("addt"));
    EXPECT_EQ(Text(window->FindSubView(kBarc)), "");
    // Blanks alone add no ticket, which is why three entries come out of four clicks.
    change("   ");
    Click(window, MakeOSType("addt"));
    change("C3");
    Click(window, MakeOSType("addt"));
    EXPECT_EQ(myIDS, (std::vector<QString> { "ABCDEFGHIJKLM", "A123", "C3" }));
    ASSERT_EQ(list->CountItems(), 3);

    // Removing needs a selected row. Row 2 is A123; once it is gone nothing is selected and the
    // button is dimmed again.
    EXPECT_TRUE(remove->IsDimmed());
    ClickTicketRow(window, 2);
    EXPECT_FALSE(remove->IsDimmed());
    Click(window, MakeOSType("rmve"));
    EXPECT_EQ(myIDS, (std::vector<QString> { "ABCDEFGHIJKLM", "C3" }));
    ASSERT_EQ(list->CountItems(), 2);
    CStr255_AC row;
    list->GetText(GridCell { 1, 1 }, row);
    EXPECT_EQ(row.ToUtf8(), "ABCDEFGHIJKLM");
    list->GetText(GridCell { 2, 1 }, row);
    EXPECT_EQ(row.ToUtf8(), "C3");
    EXPECT_TRUE(remove->IsDimmed());

    // OK follows what 'barc' holds: cleared, then changed or a letter typed.
    change("Q");
    EXPECT_TRUE(ok->IsViewEnabled());
    Click(window, MakeOSType("clea"));
    EXPECT_FALSE(ok->IsViewEnabled());
    change("Q");
    EXPECT_TRUE(ok->IsViewEnabled());
    Click(window, MakeOSType("clea"));
    // No edit event is sent this time, so it is the key event below that has to make the window
    // enable OK.
    Type(window, kBarc, "R");
    TToolboxEvent key;
    // For a key-down event the character code sits in the low byte of message.
    key.fEventRecord.what = keyDown;
    key.fEventRecord.message = 'r';
    window->DoKeyEvent(&key);
    EXPECT_TRUE(ok->IsViewEnabled());
    window->Close();
}

// Adds a local web server in the role of the group-code service, and steps that work the ticket
// window by real clicks. The base SetUp() runs first because it resets the scan mode flag that is
// turned on here.
class TicketGroupCode : public CustomerStart {
protected:
    void SetUp() override
    {
        CustomerStart::SetUp();
        savedV3 = doV3;
        doV3 = 0;
        getMyAdvanced2Prefs()->ipAddress = CStr255_AC::FromUtf8(server.BaseURL().mid(7).toStdString());
        gNewCustomerOrderMultipleScanMode = true;
        // The previous setting is kept, then polling is turned on so that the tests can see it
        // paused while the dialog is up and resumed afterwards.
        savedPolling = getCheckForNewFiles();
        setCheckForNewFiles(true);
    }
    void TearDown() override
    {
        doV3 = savedV3;
        setCheckForNewFiles(savedPolling);
        CustomerStart::TearDown();
    }
    // Types and adds each ticket, removes the ticket of row `removeRow`
    // (0: none), then clicks OK.
    std::function<IDType(TWindow*)> AddTicketsAndOK(std::vector<std::string> tickets, short removeRow = 0)
    {
        // The tickets are copied into the step, since it runs after this call has returned. The
        // polling state is read first, while the window is still posed.
        return [this, tickets, removeRow](TWindow* window) {
            pollingWhileShown = getCheckForNewFiles();
            for (const std::string& ticket : tickets) {
                TypeIn(window, kBarc, ticket);
                Click(window, MakeOSType("addt"));
            }
            if (removeRow > 0) {
                ClickTicketRow(window, removeRow);
                Click(window, MakeOSType("rmve"));
            }
            // OK is clicked in the window instead of returned as the answer, so the window's own
            // handling of the button runs.
            Click(window, kOK);
            return kCancel; // the answer unless the click ended the dialog
        };
    }

    LocalHttpServer server;
    char savedV3 { 0 };
    bool savedPolling { false };
    // Starts as true, so a test expecting false also proves that the step ran.
    bool pollingWhileShown { true };
};

TEST_F(TicketGroupCode, TheServiceCodeBecomesTheCustomer)
{
    // Blanks inside and around the code are removed: " AB 12 CD " becomes AB12CD.
    server.Answer("/main/create", Reply("<response><groupcodes><code> AB 12 CD </code></groupcodes></response>"));
    TSchoolPhotographyView* view = OpenSchoolWindow();
    // A ticket scanned by mistake is taken out again.
    Respond({ AddTicketsAndOK({ "101", "999", "102" }, 2), [](TWindow*) { return kCancel; } });
    EXPECT_TRUE(setCurrentStudentWithMultipleTickets(CStr255_AC()));
    // One pose means the window closed on OK; the cancelling second step is there to end the call
    // if the dialog came back.
    EXPECT_EQ(fPoses, 1u);
    ASSERT_EQ(server.Requests().size(), 1u);
    // Row 2, the 999, was removed before sending. A comma follows each ticket, the last one
    // included.
    EXPECT_EQ(server.Requests()[0].target, "/main/create?ids=101,102,");
    EXPECT_EQ(AlertTexts(), (std::vector<std::string> { "Ticket numbers can be found under Group Code:AB12CD" }));
    EXPECT_EQ(handler.GetGroupCode().ToUtf8(), "AB12CD");
    EXPECT_EQ(Customer(), "AB12CD");
    EXPECT_EQ(Text(view->FindSubView(MakeOSType("stID"))), "AB12CD");
    // The collected tickets are cleared after success, so the next customer starts with an empty
    // list.
    EXPECT_TRUE(myIDS.empty());
    EXPECT_FALSE(pollingWhileShown);
    EXPECT_TRUE(getCheckForNewFiles());
}

TEST_F(TicketGroupCode, TicketsTravelAsOneEncodedValueEach)
{
    server.Answer("/main/create", Reply("<response><groupcodes><code>XY7788</code></groupcodes></response>"));
    Respond({ AddTicketsAndOK({ "A 1[2]", "7" }) });
    EXPECT_TRUE(setCurrentStudentWithMultipleTickets(CStr255_AC()));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/main/create");
    // The blank and the brackets are percent-encoded (%20, %5B, %5D) while the commas between
    // tickets stay plain, so the separators remain distinct from a ticket's own characters.
    EXPECT_EQ(server.Requests()[0].query, "ids=A%201%5B2%5D,7,");
    EXPECT_EQ(Customer(), "XY7788");
}

// Five different failures end alike: one alert, the dialog posed again, no group code and no
// change of customer. Polling must resume here too, not just after success.
TEST_F(TicketGroupCode, FailedRequestsAskAgain)
{
    struct Case {
        const char* name;
        HttpAnswer answer;
    };
    HttpAnswer silent;
    silent.noAnswer = true;
    // " 12 34 " leaves four characters without its blanks and is refused, where the six of AB12CD
    // pass. "../AB12" is longer than that, so its path characters are what rule it out.
    const Case cases[] = {
        { "four characters", Reply("<response><groupcodes><code> 12 34 </code></groupcodes></response>") },
        { "empty array", Reply("<response><groupcodes></groupcodes></response>") },
        { "web page", Reply("<html><body><h1>Internal Server Error</h1></body></html>") },
        { "a code that names a path", Reply("<response><groupcodes><code>../AB12</code></groupcodes></response>") },
        { "no answer", silent },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer("/main/create", c.answer);
        const std::size_t before = alerts.Alerts().size();
        // The first step sends a ticket and meets the failure; the second cancels the dialog that
        // is posed again.
        Respond({ AddTicketsAndOK({ "101" }), [](TWindow*) { return kCancel; } });
        EXPECT_FALSE(setCurrentStudentWithMultipleTickets(CStr255_AC()));
        EXPECT_EQ(fPoses, 2u);
        ASSERT_EQ(alerts.Alerts().size(), before + 1);
        EXPECT_EQ(alerts.Alerts().back().text.toStdString(), "An error occured getting a group code, please try again...");
        EXPECT_EQ(Customer(), "OLD");
        EXPECT_EQ(handler.GetGroupCode().ToUtf8(), "");
        EXPECT_FALSE(pollingWhileShown);
        EXPECT_TRUE(getCheckForNewFiles());
    }
}

TEST_F(TicketGroupCode, OKWithoutTicketsAsksForOne)
{
    // The 5 is typed but never added, and text in the field does not count as a ticket. The alert
    // comes before anything is sent to the service.
    Respond({ TypeAnd("5"), [](TWindow*) { return kCancel; } });
    EXPECT_FALSE(setCurrentStudentWithMultipleTickets(CStr255_AC()));
    EXPECT_EQ(AlertTexts(), (std::vector<std::string> { "You have to enter at least one ticket number" }));
    EXPECT_TRUE(server.Requests().empty());
    // A given id changes nothing.
    EXPECT_TRUE(setCurrentStudentWithMultipleTickets(CStr255_AC("77")));
    EXPECT_EQ(Customer(), "OLD");
}

TEST_F(CustomerStart, PackageQuantitiesGoToTheOrderWindowOnOK)
{
    TSchoolPhotographyView* view = OpenSchoolWindow();
    handler.SetCurrentStudent(CStr255_AC("4321"));
    // The dialog and the order window use the same identifiers for their quantity fields, so one
    // lookup serves both.
    auto quantity = [](TView* within, short row) {
        return dynamic_cast<TNumberText*>(within->FindSubView(TSchoolPhotographyView::QuantityFieldID(row)));
    };
    std::string shownID;
    // Cancel has to come first: it expects 0 in the order window, and after OK the 3 and 1 would
    // already be there.
    for (IDType press : { kCancel, kOK }) {
        Respond({ [&](TWindow* window) {
            shownID = Text(window->FindSubView(MakeOSType("stID")));
            quantity(window, 1)->SetValue(3, false);
            quantity(window, 2)->SetValue(1, false);
            return press;
        } });
        EXPECT_EQ(getPackageQuantity(), press == kOK);
        EXPECT_EQ(shownID, "4321");
        EXPECT_EQ(quantity(view, 1)->GetValue(), press == kOK ? 3 : 0);
        EXPECT_EQ(quantity(view, 2)->GetValue(), press == kOK ? 1 : 0);
    }
}

// Covers an image with an order, one whose order file holds zero quantities and one without an
// order file. Only the first may be marked.
TEST_F(CustomerStart, MarkOrderedImagesMarksEachOrderedImageOnce)
{
    const std::string sitting = filetest::Scratch("OrderedSitting");
    imagelisttest::RecordingDependent recorder;
    std::vector<TImageFileObject*> images;
    for (const char* name : { "1_0001.JPG", "1_0002.JPG", "1_0003.JPG" })
        images.push_back(previewtest::AddToSitting(handler, sitting, name, imagefixtures::MakeJPEG(8, 8, {})));
    // Fills all slots with package numbers counted from 1 and puts the quantity in the first. A
    // quantity of 2 gives package 1 twice and zero of the others.
    auto order = [&](const char* name, short quantity) {
        tStudentOrderStruct entries[kStudentOrderSlots];
        for (short i = 0; i < kStudentOrderSlots; ++i)
            entries[i] = { SInt16(i + 1), SInt16(i == 0 ? quantity : 0) };
        writeStudentOrderFile(filetest::ItemSpec(sitting, name), entries);
    };
    order("1_0001.JPG", 2);
    order("1_0002.JPG", 0);
    // Attached just around the call, so changes made while the sitting was set up are not
    // recorded. It is detached again because the recorder is local and the handler outlives it.
    handler.GetFileList()->AddDependent(&recorder);
    markOrderedImages();
    handler.GetFileList()->RemoveDependent(&recorder);
    EXPECT_TRUE(images[0]->IsImageMarked());
    EXPECT_FALSE(images[1]->IsImageMarked());
    EXPECT_FALSE(images[2]->IsImageMarked());
    std::vector<void*> announced;
    // Other kinds of change may be recorded as well, so the mark changes are picked out. The
    // comparison with a one-element list then fails on a second announcement of the same image,
    // even though the order was for two prints.
    for (const auto& call : recorder.calls)
        if (call.first == kImageMarkOrTagChanged)
            announced.push_back(call.second);
    EXPECT_EQ(announced, (std::vector<void*> { images[0] }));
}

} // namespace
