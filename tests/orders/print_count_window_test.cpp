// The print statistics windows over real count files (made by the counting
// itself with the clock set): today, totals, one day and ranges of days, the
// reset, the package totals, the expert window, and the application's hooks
// that open the print count window.

#include "orders/PrintCountFiles.h"
#include "orders/PrintCountPrefs.h"
#include "orders/TPrintCountWindow.h"

#include "app/ViewClassRegistration.h"
#include "app/Vorl2000Application.h"
#include "foundation/DateUtilities.h"
#include "foundation/Fields.h"
#include "foundation/Kwelta_SecureSettings.h"
#include "imaging/CacheFiles.h"
#include "prefs/PackageEntries.h"

#include "base/MacDates.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "support/FileDialogResponder.h"
#include "support/FixedClock.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/PrintServerFolderScope.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The kind codes handed to addToPrintCount. In a window row regular prints are item 1, prints to
// file item 2 and discs item 4, which is how the expected vectors below are laid out.
constexpr short kRegular = 4;
constexpr short kPrintToFile = 3;
constexpr short kCD = 2;
// With this kind the third argument of addToPrintCount is a package number instead of a printer,
// and the tests pass canvas 0.
constexpr short kPackage = 9;

// The array type takes four characters and the closing zero, so an identifier of another length
// does not compile. That is why "ok  " carries two spaces.
IDType Id(const char (&id)[5]) { return MakeOSType(id); }

// Local midnight of a day.
LongDateTime Midnight(int year, int month, int day)
{
    // The record holds year, month, day, hour, minute, second and day of the week, so the zeros
    // after the day stand for midnight.
    DateTimeRec date { SInt16(year), SInt16(month), SInt16(day), 0, 0, 0, 0 };
    unsigned long seconds = 0;
    DateToSeconds(&date, &seconds);
    return LongDateTime(seconds);
}

// Counts on one day as the station does, with the clock on that day.
void CountOn(int month, int day, short quantity, short kind, short printerOrPackage = 8, short canvas = 5)
{
    // The day a count is booked to comes from the clock, so the clock is held at noon of the
    // wanted day for this call. A test that needs a "today" afterwards sets a FixedClock of its
    // own.
    vorltest::FixedClock clock(2026, month, day, 12, 0, 0);
    EXPECT_EQ(addToPrintCount(quantity, kind, printerOrPackage, canvas), 0);
}

// The processor's file of a day, as the spooler keeps it.
void ProcessorDay(int day, SInt32 sheets)
{
    vorltest::FixedClock clock(2026, 12, day, 12, 0, 0);
    tPrintQuantityInfo record {};
    record.regularCount = sheets;
    // The first flag picks the processor's counts, the second the day's file instead of the
    // totals. The sheets therefore show in the processor's day rows while its totals row stays at
    // zero.
    EXPECT_EQ(setPrintCount(&record, true, true), 0);
}

// Presses the Qt button behind the view, so the window's own handler runs. If that handler poses a
// dialog, the ModalResponderScope must exist before the call. The assertions end this helper, not
// the test that called it.
void Click(TView* window, const char (&id)[5])
{
    auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(Id(id)));
    ASSERT_NE(control, nullptr) << id;
    auto* button = qobject_cast<QAbstractButton*>(control->GetWidget());
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// The cell's identifier is "r", one digit for the row and two for the item: row 7, item 1 is
// "r701". The buffer holds four characters and the zero, so a row above 9 would be cut off. A
// missing cell fails the test and gives -1.
long Cell(TView* window, int row, int item)
{
    char id[5];
    std::snprintf(id, sizeof id, "r%d%02d", row, item);
    auto* cell = dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType(id)));
    EXPECT_NE(cell, nullptr) << id;
    return cell ? cell->GetValue() : -1;
}

// Items count from 1. The total rows 3, 4 and 6 have an eighth item, which is read by passing 8.
std::vector<long> Row(TView* window, int row, int items = 7)
{
    std::vector<long> values;
    for (int item = 1; item <= items; ++item)
        values.push_back(Cell(window, row, item));
    return values;
}

// Tries the view as an edit text, then as a titled control. A view that is missing or of another
// class gives an empty string without a failure, so a test for empty text has to look the view up
// itself.
std::string Text(TView* window, const char (&id)[5])
{
    CStr255_AC text;
    if (auto* edit = dynamic_cast<TEditText*>(window->FindSubView(Id(id))))
        edit->GetText(text);
    else if (auto* label = dynamic_cast<TTitledControl*>(window->FindSubView(Id(id))))
        label->GetText(text);
    return text.ToUtf8();
}

// Gives 0 when there is no such date field.
LongDateTime DateIn(TView* window, const char (&id)[5])
{
    LongDateTime value = 0;
    if (auto* field = dynamic_cast<TDateText*>(window->FindSubView(Id(id))))
        field->GetValue(value);
    return value;
}

// Puts text in the field as if typed. The tests click "show" afterwards to have the window take
// the date up.
void TypeDate(TView* window, const char (&id)[5], const char* text)
{
    auto* field = dynamic_cast<TDateText*>(window->FindSubView(Id(id)));
    ASSERT_NE(field, nullptr);
    field->SetText(CStr255_AC(text), false);
}

// Closes a window made by a test when the test ends.
struct WindowCloser {
    // The window is ended through Close instead of delete. unique_ptr does not call this for a
    // null pointer, so an empty scope is fine.
    void operator()(TWindow* window) const { window->Close(); }
};
using WindowPtrScope = std::unique_ptr<TWindow, WindowCloser>;

// Directory order is unspecified, so the names are sorted; two listings can then be compared
// directly.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PrintCountWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Widgets can't be made without a Qt application, so this comes before anything that
        // builds a window.
        vorltest::EnsureQtApplication();
        Kwelta_SecureSettings::resetForTesting();
        RegisterMacAppClasses();
        // The preferences are one record shared by the whole process. They are put back before and
        // after each test so that range dates stored by one test don't reach the next.
        setMyPrintCountPrefToFactoryDefaults(getMyPrintCountPrefs());
    }
    void TearDown() override
    {
        // Injected modifiers outlast the test that set them; the reset button test ends with
        // Command and Control still held.
        ClearInjectedModifiers();
        setMyPrintCountPrefToFactoryDefaults(getMyPrintCountPrefs());
        Kwelta_SecureSettings::resetForTesting();
    }

    // The print count window, opened on 11 December 2026.
    TPrintCountWindow* Open()
    {
        // The clock stands still just while the window is being made. Tests that click afterwards
        // set it again, because stepping and the range dialogs also depend on today.
        vorltest::FixedClock today(2026, 12, 11);
        auto* window = dynamic_cast<TPrintCountWindow*>(NewTemplateWindow(kPrintCountWindowID, nullptr));
        EXPECT_NE(window, nullptr);
        // The fixture owns the window and closes it; the returned pointer is for use within the
        // test. A second call would close the first window.
        fWindow.reset(window);
        return window;
    }

    // Prints of 9 to 11 December: this application 2, 4 and 8 sheets (and a
    // disc on the 10th), the processor 3 sheets today.
    void CountThreeDays()
    {
        // The totals of this application come to 2 + 4 + 8 = 14 regular sheets, one disc and one
        // print to file. The tests below rely on these numbers.
        CountOn(12, 9, 2, kRegular);
        CountOn(12, 10, 4, kRegular);
        CountOn(12, 10, 1, kCD);
        CountOn(12, 11, 8, kRegular);
        CountOn(12, 11, 1, kPrintToFile);
        ProcessorDay(11, 3);
    }

    // Members are destroyed in reverse order, so the window closes while the alert presenter and
    // the print-server folder still exist. Keep the window last.
    vorltest::PrintServerFolderScope fFolder;
    vorltest::RecordingAlertPresenter fAlerts;
    WindowPtrScope fWindow;
};

// Shows the layout of the nine rows. Rows 1, 2 and 5 are today's counts of this application, of
// the processor and their sum; rows 3, 4 and 6 are the same for the totals, and rows 7, 8 and 9
// for the shown day.
TEST_F(PrintCountWindowTest, OpensOnTodayWithTodayAndTheTotals)
{
    CountOn(12, 9, 5, kRegular);
    CountOn(12, 10, 2, kCD);
    ProcessorDay(11, 3);
    TPrintCountWindow* w = Open();

    // Dividing by the 86400 seconds of a day drops the time of day, so the dates compare equal
    // whatever hour the field holds.
    EXPECT_EQ(DateIn(w, "datt") / 86400, Midnight(2026, 12, 11) / 86400);
    {
        // getCurrentDateString reads the clock, which Open has already released, so it is held
        // again for the comparison.
        vorltest::FixedClock today(2026, 12, 11);
        EXPECT_EQ(Text(w, "date"), getCurrentDateString(1).ToUtf8());
    }
    EXPECT_EQ(Text(w, "date"), "Friday, December 11, 2026");
    // Nothing of this application today; the processor's 3 sheets.
    EXPECT_EQ(Row(w, 1), (std::vector<long> { 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(Row(w, 2), (std::vector<long> { 3, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(Row(w, 5), (std::vector<long> { 3, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(Row(w, 3), (std::vector<long> { 5, 0, 0, 2, 0, 0, 0 }));
    EXPECT_EQ(Row(w, 4), (std::vector<long> { 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(Row(w, 6), (std::vector<long> { 5, 0, 0, 2, 0, 0, 0 }));
    // The shown day starts out as today, so its three rows repeat today's rows.
    EXPECT_EQ(Row(w, 7), Row(w, 1));
    EXPECT_EQ(Row(w, 8), Row(w, 2));
    EXPECT_EQ(Row(w, 9), Row(w, 5));
    EXPECT_EQ(w->GetIdleFreq(), 15u);
    EXPECT_FALSE(w->FindSubView(Id("rset"))->IsShown());
}

TEST_F(PrintCountWindowTest, StepsThroughDaysWithoutMakingFiles)
{
    CountThreeDays();
    TPrintCountWindow* w = Open();
    // Without this clock "next" would measure against the real date and not stop at 11 December.
    vorltest::FixedClock today(2026, 12, 11);
    const LongDateTime shown = w->GetShownDate();

    Click(w, "next"); // today is the last day
    EXPECT_EQ(w->GetShownDate(), shown);
    Click(w, "prev");
    EXPECT_EQ(Row(w, 7), (std::vector<long> { 4, 0, 0, 1, 0, 0, 0 }));
    EXPECT_EQ(Row(w, 8), (std::vector<long> { 0, 0, 0, 0, 0, 0, 0 }));
    Click(w, "next");
    EXPECT_EQ(w->GetShownDate(), shown);
    EXPECT_EQ(Row(w, 9), (std::vector<long> { 11, 1, 0, 0, 0, 0, 0 }));

    const std::vector<std::string> before = FolderNames(fFolder.Path());
    // Ten steps back from the 11th end on 1 December. Most of the days passed have no count files,
    // and looking at them must neither create one nor show anything but zeros.
    for (int i = 0; i < 10; ++i)
        Click(w, "prev");
    EXPECT_EQ(FolderNames(fFolder.Path()), before);
    EXPECT_EQ(Row(w, 9), (std::vector<long> { 0, 0, 0, 0, 0, 0, 0 }));

    TypeDate(w, "datt", "12/09/2026");
    Click(w, "show");
    EXPECT_EQ(Row(w, 7), (std::vector<long> { 2, 0, 0, 0, 0, 0, 0 }));
    const LongDateTime ninth = w->GetShownDate();
    // Text that is not a date leaves both the shown day and its rows as they were.
    TypeDate(w, "datt", "no date");
    Click(w, "show");
    EXPECT_EQ(w->GetShownDate(), ninth);
    EXPECT_EQ(Row(w, 7), (std::vector<long> { 2, 0, 0, 0, 0, 0, 0 }));
}

TEST_F(PrintCountWindowTest, RangeByDialogSumsEachDayOnce)
{
    CountThreeDays();
    TPrintCountWindow* w = Open();
    vorltest::FixedClock today(2026, 12, 11);
    // Taken before the range is made: a range from today to today has to give the same three rows.
    const std::vector<long> todayRows[3] = { Row(w, 7), Row(w, 8), Row(w, 9) };
    {
        // Answers each dialog with OK. Two are posed, one for the first day and one for the last,
        // and OK accepts the date each one offers.
        vorltest::ModalResponderScope answers(Id("ok  "));
        Click(w, "rang"); // today to today
        EXPECT_EQ(answers.Posed().size(), 2u);
    }
    for (int row : { 7, 8, 9 })
        EXPECT_EQ(Row(w, row), todayRows[row - 7]) << row;

    {
        vorltest::ModalResponderScope answers(Id("ok  "));
        w->SetDateTotals(Midnight(2026, 12, 9), Midnight(2026, 12, 11));
    }
    // Sheets add up to 2 + 4 + 8 = 14, with the print to file of the 11th and the disc of the
    // 10th. The processor adds its 3, so the sum row shows 17.
    EXPECT_EQ(Row(w, 7), (std::vector<long> { 14, 1, 0, 1, 0, 0, 0 }));
    EXPECT_EQ(Row(w, 8), (std::vector<long> { 3, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(Row(w, 9), (std::vector<long> { 17, 1, 0, 1, 0, 0, 0 }));

    {
        // The first day is accepted and the second dialog cancelled, so the rows must keep the
        // earlier range. Had the 9th alone been summed, row 9 would show 2 instead of 17.
        vorltest::ModalResponderScope answers({ Id("ok  "), Id("canc") }); // the last day cancelled
        w->SetDateTotals(Midnight(2026, 12, 9), Midnight(2026, 12, 9));
    }
    EXPECT_EQ(Row(w, 9), (std::vector<long> { 17, 1, 0, 1, 0, 0, 0 }));
    {
        vorltest::ModalResponderScope answers(Id("ok  "));
        // A first day after the last day covers no day at all: the rows become zero, and the two
        // dates are not swapped.
        w->SetDateTotals(Midnight(2026, 12, 11), Midnight(2026, 12, 9));
    }
    EXPECT_EQ(Row(w, 9), (std::vector<long> { 0, 0, 0, 0, 0, 0, 0 }));
}

TEST_F(PrintCountWindowTest, RangeOverTheClockChangeCountsEachDayOnce)
{
    // The zone is copied into a string at once, because setenv may invalidate the pointer from
    // getenv. Later the pointer is used just to tell whether TZ was set.
    const char* saved = std::getenv("TZ");
    const std::string savedZone = saved ? saved : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // In this zone 25 October 2026 lasts 25 hours, so midnight plus 24 hours is still the 25th.
    // The quantities 4, 5 and 6 differ so that a day taken twice or left out changes the sum: 4 +
    // 5 + 5 would give 14, not 15.
    for (int day : { 24, 25, 26 })
        CountOn(10, day, short(day - 20), kRegular);
    TPrintCountWindow* w = Open();
    {
        vorltest::ModalResponderScope answers(Id("ok  "));
        w->SetDateTotals(Midnight(2026, 10, 24), Midnight(2026, 10, 26));
    }
    EXPECT_EQ(Cell(w, 7, 1), 4 + 5 + 6);
    EXPECT_EQ(PrintCountDayText(AddCalendarDays(Midnight(2026, 10, 25), 1)).ToUtf8(), "10-26-2026");
    fWindow.reset();
    // An unset TZ is unset again and not made empty, since an empty value means UTC and not the
    // system's zone.
    saved ? setenv("TZ", savedZone.c_str(), 1) : unsetenv("TZ");
    tzset();
}

TEST_F(PrintCountWindowTest, DailyTotalsFillTheTotalRowsAndKeepTheRange)
{
    CountThreeDays();
    TPrintCountWindow* w = Open();
    vorltest::FixedClock today(2026, 12, 11);
    // "dat1" and "dat2" hold the first and last day of the range that the "doto" button adds up.
    dynamic_cast<TDateText*>(w->FindSubView(Id("dat1")))->SetValue(Midnight(2026, 12, 9), false);
    dynamic_cast<TDateText*>(w->FindSubView(Id("dat2")))->SetValue(Midnight(2026, 12, 11), false);
    Click(w, "doto");
    EXPECT_EQ(Row(w, 3, 8), (std::vector<long> { 14, 1, 0, 1, 0, 0, 0, 0 }));
    // The processor's 3 sheets of the 11th don't appear in this row, although the range made by
    // SetDateTotals does show them in row 8.
    EXPECT_EQ(Row(w, 4, 8), (std::vector<long> { 0, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(Row(w, 6, 8), (std::vector<long> { 14, 1, 0, 1, 0, 0, 0, 0 }));

    // Stored: read back as after a restart.
    setMyPrintCountPrefToFactoryDefaults(getMyPrintCountPrefs());
    // The defaults set just before have wiped the dates from memory, so the values checked below
    // can come only from the stored preferences.
    myReadPrintCountPref();
    // The record is packed: its fields are copied before they are compared.
    const auto firstRangeDate = getMyPrintCountPrefs()->firstRangeDate;
    const auto lastRangeDate = getMyPrintCountPrefs()->lastRangeDate;
    EXPECT_EQ(firstRangeDate, Midnight(2026, 12, 9));
    EXPECT_EQ(lastRangeDate, Midnight(2026, 12, 11));

    // The first day is now the 12th and the last still the 11th: an empty range, which fills the
    // rows with zeros.
    dynamic_cast<TDateText*>(w->FindSubView(Id("dat1")))->SetValue(Midnight(2026, 12, 12), false);
    Click(w, "doto");
    EXPECT_EQ(Row(w, 6, 8), (std::vector<long> { 0, 0, 0, 0, 0, 0, 0, 0 }));
}

TEST_F(PrintCountWindowTest, ResetZeroesBothTotalsOnlyWhenConfirmed)
{
    CountThreeDays();
    TPrintCountWindow* w = Open();
    vorltest::FixedClock today(2026, 12, 11);
    const std::vector<long> totals = Row(w, 3);
    // Answer 2 keeps the counts and answer 3, queued further down, resets them. Each click poses
    // one alert.
    fAlerts.QueueAnswer(2);
    Click(w, "rset");
    EXPECT_EQ(Row(w, 3), totals);
    tPrintQuantityInfo record {};
    // Reads the totals file itself, so the check covers what is stored as well as what the window
    // shows.
    ASSERT_EQ(getPrintCount(&record, false, false), 0);
    EXPECT_EQ(record.regularCount, 14);

    fAlerts.QueueAnswer(3);
    Click(w, "rset");
    ASSERT_EQ(fAlerts.Alerts().size(), 2u);
    EXPECT_EQ(fAlerts.Alerts()[1].alertID, kResetPrintCountAlert);
    for (int row : { 3, 4, 6 })
        EXPECT_EQ(Row(w, row), (std::vector<long> { 0, 0, 0, 0, 0, 0, 0 })) << row;
    EXPECT_EQ(Row(w, 1), (std::vector<long> { 8, 1, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(Row(w, 5), (std::vector<long> { 11, 1, 0, 0, 0, 0, 0 }));
    for (bool processor : { false, true }) {
        // A value that can't be right is planted first, so the zero below proves that the record
        // was filled in.
        record.regularCount = 99;
        ASSERT_EQ(getPrintCount(&record, processor, false), 0);
        // The reset writes a zeroed record with the current version; reading where no file exists
        // would leave version 0.
        EXPECT_EQ(record.version, kPrintCountVersion);
        EXPECT_EQ(record.regularCount, 0);
        ASSERT_EQ(getPrintCount(&record, processor, true), 0); // today's file kept
        EXPECT_EQ(record.regularCount, processor ? 3 : 8);
    }
}

TEST_F(PrintCountWindowTest, ResetButtonShowsOnlyWithCommandAndControl)
{
    TPrintCountWindow* w = Open();
    TView* reset = w->FindSubView(Id("rset"));
    // Command and Control must be held with no other modifier. The pair is repeated before the
    // first three rejected combinations, so that each of them has to hide a button that was
    // showing.
    const struct {
        UInt16 modifiers;
        bool shown;
    } cases[] = {
        { UInt16(cmdKey | controlKey), true },
        { UInt16(cmdKey | controlKey | shiftKey), false },
        { UInt16(cmdKey | controlKey), true },
        { UInt16(cmdKey | controlKey | optionKey), false },
        { UInt16(cmdKey | controlKey), true },
        { UInt16(cmdKey), false },
        { UInt16(controlKey), false },
        { 0, false },
    };
    for (const auto& c : cases) {
        InjectModifiers(c.modifiers);
        w->DoIdle(idleContinue);
        EXPECT_EQ(reset->IsShown(), c.shown) << c.modifiers;
        EXPECT_EQ(w->IsResetShown(), c.shown) << c.modifiers;
    }
    InjectModifiers(cmdKey | controlKey);
    // The last case left the button hidden. The right keys are held now, but the modifiers are
    // looked at only in the idleContinue phase.
    w->DoIdle(idleBegin); // other phases do nothing
    EXPECT_FALSE(reset->IsShown());
}

class PackageTotalsTest : public PrintCountWindowTest {
protected:
    static void StorePackages(short count)
    {
        // Package numbers start at 1. The first is named "Portrait" and the rest "Set 2", "Set 3"
        // and so on, so a label also shows which package it was read from.
        for (short n = 1; n <= count; ++n) {
            tPrintPackage package;
            const std::string name = n == 1 ? "Portrait" : "Set " + std::to_string(n);
            package.packageName[0] = UInt8(name.size());
            // The name is a Pascal string: byte 0 holds the length and the text starts at byte 1.
            std::memcpy(package.packageName + 1, name.data(), name.size());
            ASSERT_TRUE(writePackage(&package, n, true));
        }
    }
};

TEST_F(PackageTotalsTest, LabelsAndCountsOfTheShownDay)
{
    StorePackages(26);
    // Packages 1 and 24 are counted: the first row, and the last one checked to show a number.
    CountOn(12, 9, 2, kPackage, 1, 0);
    CountOn(12, 10, 3, kPackage, 24, 0);
    CountOn(12, 11, 1, kPackage, 1, 0);
    TPrintCountWindow* w = Open();
    vorltest::FixedClock today(2026, 12, 11);
    Click(w, "prev");
    WindowPtrScope p(MakePackageTotalsWindow(w->GetShownDate()));
    ASSERT_NE(p, nullptr);
    // Identifiers count from 0 and stay four characters long, so the prefix shrinks for two
    // digits: "pck0" is package 1 and "pc25" is package 26. The day and total cells follow the
    // same pattern.
    EXPECT_EQ(Text(p.get(), "pck0"), "Pkg 1 [Portrait]");
    EXPECT_EQ(Text(p.get(), "pc25"), "Pkg 26 [Set 26]");
    // Only 26 packages are stored, so the label of the 27th has the number but no name.
    EXPECT_EQ(Text(p.get(), "pc26"), "Pkg 27");
    EXPECT_EQ(Text(p.get(), "day0"), "0");
    EXPECT_EQ(Text(p.get(), "da23"), "3");
    // The total covers all days: 2 on the 9th and 1 on the 11th, while the shown 10th has none.
    EXPECT_EQ(Text(p.get(), "tot0"), "3");
    EXPECT_EQ(Text(p.get(), "to23"), "3");
    // Packages 25 and 30 have a label but no number, not even a zero. The cells are looked up here
    // because Text would give the same empty string for a missing cell.
    for (IDType empty : { Id("da24"), Id("da29"), Id("to24"), Id("to29") }) {
        auto* cell = dynamic_cast<TEditText*>(p->FindSubView(empty));
        ASSERT_NE(cell, nullptr);
        CStr255_AC text;
        cell->GetText(text);
        EXPECT_EQ(text.Length(), 0) << empty;
    }
    Click(p.get(), "prev");
    EXPECT_EQ(Text(p.get(), "day0"), "2");
    // Two steps lead from the 9th to the 11th, the last day that can be shown.
    Click(p.get(), "next");
    Click(p.get(), "next");
    EXPECT_EQ(Text(p.get(), "day0"), "1");
    const LongDateTime last = dynamic_cast<TPackageTotalsWindow*>(p.get())->GetShownDate();
    Click(p.get(), "next"); // not past today
    EXPECT_EQ(dynamic_cast<TPackageTotalsWindow*>(p.get())->GetShownDate(), last);

    // The "pack" button poses the package window as a dialog, so a responder has to be ready to
    // end it.
    vorltest::ModalResponderScope answers(Id("ok  "));
    Click(w, "pack");
    EXPECT_EQ(answers.Posed().size(), 1u);
}

TEST_F(PackageTotalsTest, OnlyThirtyPackagesAreLabelled)
{
    StorePackages(32);
    TPrintCountWindow* w = Open();
    vorltest::FixedClock today(2026, 12, 11);
    WindowPtrScope p(MakePackageTotalsWindow(w->GetShownDate()));
    // The last label, "pc29", belongs to package 30; the two packages stored beyond it get none.
    EXPECT_EQ(Text(p.get(), "pc29"), "Pkg 30 [Set 30]");
}

TEST_F(PrintCountWindowTest, ExpertAndWindowButtonsRunTheReports)
{
    CountThreeDays();
    TPrintCountWindow* w = Open();
    vorltest::FixedClock today(2026, 12, 11);
    const std::string out = vorltest::TestRoot() + "/Totals";
    fs::create_directories(out);
    vorltest::FileDialogResponder dialogs;
    // File dialogs take their answers from here, so each answer is given before the click that
    // asks for it.
    dialogs.AnswerPath(out);
    {
        vorltest::ModalResponderScope answers(Id("calc"));
        Click(w, "expt");
        EXPECT_EQ(answers.Posed().size(), 1u);
    }
    EXPECT_TRUE(fs::exists(out + "/cumulative totals"));
    // Alerts and panels are added together, so the check holds whichever of the two the conversion
    // uses to report.
    const size_t alerts = fAlerts.Alerts().size() + fAlerts.Panels().size();
    Click(w, "cnvt");
    EXPECT_GT(fAlerts.Alerts().size() + fAlerts.Panels().size(), alerts);

    dialogs.AnswerSave(0, vorltest::TestRoot(), "report.txt");
    Click(w, "rprt");
    EXPECT_TRUE(fs::exists(vorltest::TestRoot() + "/report.txt"));
    dialogs.AnswerSave(0, vorltest::TestRoot(), "processor.txt");
    Click(w, "rpr2");
    EXPECT_TRUE(fs::exists(vorltest::TestRoot() + "/processor.txt"));

    // What a person sees.
    w->Open();
    w->UpdateWindow();
    // Grabs the drawn window into an image and prints its path below, so that someone can look at
    // the result of a run.
    const QImage image = w->GetSurface()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const std::string shot = vorltest::TestRoot() + "/print-count-window.png";
    EXPECT_TRUE(image.save(QString::fromStdString(shot)));
    std::printf("print count window on screen: %s\n", shot.c_str());
}

// ---- The application's hooks -------------------------------------------------------------

class PrintCountHooks : public ::testing::Test {
protected:
    // A failed ASSERT leaves a test before its own StopApplication, so an application still
    // running is stopped here. Both preferences are then turned off again, as they are shared with
    // later tests.
    void TearDown() override
    {
        if (fApp)
            vorltest::StopApplication(fApp);
        deleteCacheFileHandler();
        Store(0, 0);
    }
    static void Store(SInt16 atStartup, SInt16 whenQuitting)
    {
        getMyPrintCountPrefs()->showPrintCountAtStartup = atStartup;
        getMyPrintCountPrefs()->showPrintCountWhenQuitting = whenQuitting;
        myWritePrintCountPref(true);
    }
    // Counts every dialog the responder answered, whatever its kind, so a test may use it only
    // where no other dialog is expected.
    static size_t PrintCountWindowsPosed(const vorltest::ModalResponderScope& answers)
    {
        return answers.Posed().size();
    }

    vorltest::PrintServerFolderScope fFolder;
    std::unique_ptr<TVorl2000Application> fApp;
};

TEST_F(PrintCountHooks, StartUpShowsTheCountsOnlyWhenAsked)
{
    for (SInt16 atStartup : { 1, 0 }) {
        // The preference has to be stored, and the responder be ready, before the application
        // starts, since the window may be posed during the start.
        Store(atStartup, 0);
        vorltest::ModalResponderScope answers(Id("ok  "));
        fApp = vorltest::StartApplication(1000);
        // Commands posted during the start run here. Counting the dialogs earlier could miss the
        // window.
        fApp->RunPostedCommands();
        EXPECT_EQ(PrintCountWindowsPosed(answers), size_t(atStartup)) << atStartup;
        vorltest::StopApplication(fApp);
        deleteCacheFileHandler();
    }
}

TEST_F(PrintCountHooks, MenuCommandOpensTheWindowAndQuitIsRefusedWhileItIsOpen)
{
    vorltest::RecordingAlertPresenter alerts;
    fApp = vorltest::StartApplication(1000);
    {
        vorltest::ModalResponderScope answers(Id("ok  "));
        std::string why;
        ASSERT_TRUE(vorltest::ChooseCommand(1351, &why)) << why; // Show Print Count
        ASSERT_EQ(answers.Posed().size(), 1u);
    }
    // The window posed by the menu command has been answered by now. This second one is opened
    // without a dialog loop and stays open while Quit is chosen.
    WindowPtrScope open(NewTemplateWindow(kPrintCountWindowID, nullptr));
    open->Open();
    EXPECT_EQ(open->GetIdentifier(), Id("pcwd"));
    std::string why;
    // Quit can be chosen, but with the window open no confirmation alert appears. In the next
    // test, without such a window, each choice poses one.
    EXPECT_TRUE(vorltest::ChooseCommand(cQuit, &why)) << why;
    EXPECT_TRUE(alerts.Alerts().empty());
}

TEST_F(PrintCountHooks, QuittingShowsTheCountsAfterTheConfirmation)
{
    for (SInt16 whenQuitting : { 1, 0 }) {
        Store(0, whenQuitting);
        fApp = vorltest::StartApplication(1000);
        vorltest::RecordingAlertPresenter alerts;
        vorltest::ModalResponderScope answers(Id("ok  "));
        // Answer 1 stays in the application and answer 2 goes on with quitting. The counts may be
        // shown just after answer 2, so nothing has been posed after the first attempt.
        alerts.QueueAnswer(1); // not quitting: nothing shown
        std::string why;
        ASSERT_TRUE(vorltest::ChooseCommand(cQuit, &why)) << why;
        EXPECT_TRUE(answers.Posed().empty());
        alerts.QueueAnswer(2);
        ASSERT_TRUE(vorltest::ChooseCommand(cQuit, &why)) << why;
        ASSERT_EQ(alerts.Alerts().size(), 2u);
        EXPECT_EQ(alerts.Alerts()[1].alertID, 1000);
        EXPECT_EQ(answers.Posed().size(), size_t(whenQuitting)) << whenQuitting;
        vorltest::StopApplication(fApp);
        deleteCacheFileHandler();
    }
}

} // namespace
