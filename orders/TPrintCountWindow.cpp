/*
 * Shows print counts for today, for a chosen day, for a range of days and in total, in modal
 * windows made from view templates. Counts are read from records or dictionary files into rows of
 * eight numbers, and SetRow puts them into cells whose identifiers are built from row and item. In
 * the main window rows 1, 2 and 5 hold today, rows 3, 4 and 6 the totals, and rows 7 to 9 the
 * chosen day or range; the last row of each group is the sum of the other two. Button events
 * choose the day or range and refill the rows concerned.
 */
#include "orders/TPrintCountWindow.h"

#include "orders/PrintCountFiles.h"
#include "orders/PrintCountPrefs.h"
#include "orders/PrintTotalsReports.h"
#include "orders/printCountInfoObject.h"

#include "prefs/PackageEntries.h"
#include "prefs/PanelControls.h"

#include "foundation/DateUtilities.h"
#include "foundation/Fields.h"

#include "framework/Alerts.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>

namespace {

constexpr int kItems = 8;          // items 01-08 of a row
constexpr int kRecordItems = 7;    // items 01-07 come from the count records
constexpr int kPackageCells = 30;  // cells of the package totals window
// A tick is a sixtieth of a second, so the modifier keys are looked at about four times a second.
constexpr UInt32 kResetIdleTicks = 15;
// The largest signed 32-bit value, an interval so long that idling is in effect switched off.
constexpr UInt32 kNoIdle = 0x7FFFFFFF;

constexpr IDType kDone = MakeOSType("ok  ");
constexpr IDType kToday = MakeOSType("date");
constexpr IDType kShown = MakeOSType("datt");
constexpr IDType kRangeFirst = MakeOSType("dat1");
constexpr IDType kRangeLast = MakeOSType("dat2");
constexpr IDType kRangePrompt = MakeOSType("stri");
constexpr IDType kReset = MakeOSType("rset");

// Eight counters of one row.
using RowCounts = std::array<long, kItems>;

IDType CellID(int row, int item)
{
    char id[5];
    // Row 3, item 7 gives "r307". The row must be a single digit, or the identifier outgrows its
    // four characters.
    std::snprintf(id, sizeof id, "r%d%02d", row, item);
    return MakeOSType(id);
}

// 'day0'..'day9', 'da10'..'da29' for cell 0..29 (likewise 'tot', 'pck').
IDType PackageCellID(const char* three, const char* two, int cell)
{
    char id[5];
    if (cell < 10)
        std::snprintf(id, sizeof id, "%s%d", three, cell);
    else
        std::snprintf(id, sizeof id, "%s%02d", two, cell);
    // Both forms come to four characters: three letters and one digit, or two letters and two
    // digits.
    return MakeOSType(id);
}

RowCounts RecordCounts(const tPrintQuantityInfo& record)
{
    // The order fixes which column a count appears in and must agree with DictionaryCounts. The
    // record has no eighth counter, so callers that show records write seven items and leave the
    // last cell alone.
    return { record.regularCount, record.printToFileCount, record.printToFile2Count, record.cdCount,
        record.cdWriteCount, record.chooserCount, record.saveAsCompositionCount, 0 };
}

RowCounts DictionaryCounts(const printCountInfoObject& day)
{
    return { day.getRegularPrintCount(), day.getPrintToFileCount(), day.getUSBFlashCount(), day.getCDCount(),
        day.getCDWriteCount(), day.getChooserCount(), day.getSaveAsCompCount(), day.getUSBCount() };
}

void Add(RowCounts& sum, const RowCounts& counts)
{
    for (int i = 0; i < kItems; ++i)
        sum[size_t(i)] += counts[size_t(i)];
}

RowCounts Sum(const RowCounts& a, const RowCounts& b)
{
    RowCounts sum = a;
    Add(sum, b);
    return sum;
}

void SetRow(TView* window, int row, const RowCounts& counts, int items, bool redraw)
{
    // Items are numbered from 1 and the array from 0, so item 1 shows counts[0]. A cell that the
    // window lacks, or that is no number field, is passed over.
    for (int item = 1; item <= items; ++item)
        if (auto* cell = dynamic_cast<TNumberText*>(window->FindSubView(CellID(row, item))))
            cell->SetValue(counts[size_t(item - 1)], redraw);
}

RowCounts DayFileCounts(const CStr255_AC& dayText, bool processorFile)
{
    // Starts at zeros, so whatever the call does not fill in adds nothing to a sum.
    tPrintQuantityInfo record {};
    getPrintCountForSpecificDay(&record, dayText, processorFile);
    return RecordCounts(record);
}

LongDateTime Now()
{
    unsigned long now = 0;
    GetDateTime(&now);
    return LongDateTime(now);
}

void SetDateField(TView* window, IDType id, LongDateTime value, bool redraw)
{
    if (auto* field = dynamic_cast<TDateText*>(window->FindSubView(id)))
        field->SetValue(value, redraw);
}

// The date of a date field once its text is a valid date; false otherwise.
bool TakeDate(TView* window, IDType id, LongDateTime& value)
{
    auto* field = dynamic_cast<TDateText*>(window->FindSubView(id));
    // On failure the caller's value is left untouched, which DoEvent relies on when it passes
    // fShownDate directly.
    if (!field || field->GetValidationError() != 0)
        return false;
    field->GetValue(value);
    return true;
}

// The typed date of a date field, else the date it last held.
LongDateTime DateOf(TView* window, IDType id, LongDateTime fallback)
{
    // There are three outcomes: a valid text gives its date, an invalid one the value the field
    // still holds, and a missing field the fallback.
    LongDateTime value = fallback;
    if (!TakeDate(window, id, value))
        if (auto* field = dynamic_cast<TDateText*>(window->FindSubView(id)))
            field->GetValue(value);
    return value;
}

// The operator's answer of one day of the range dialog; false unless the
// dialog was dismissed with OK.
bool AskRangeDay(LongDateTime proposed, bool last, LongDateTime& day)
{
    TWindow* dialog = NewTemplateWindow(kPrintCountRangeDialogID, nullptr);
    if (!dialog)
        return false;
    SetDateField(dialog, kRangeFirst, proposed, false);
    // The same template serves both questions; only the second one changes the prompt.
    if (last)
        SetPanelText(dialog, kRangePrompt, CStr255_AC("Ending Date"));
    const IDType answer = dialog->PoseModally();
    bool taken = false;
    // The dialog is dismissed with the identifier of the button that was pressed, so any answer
    // but 'ok  ' leaves the day unchanged.
    if (answer == kDone) {
        // Must be read before Close, since the field belongs to the dialog.
        day = DateOf(dialog, kRangeFirst, proposed);
        taken = true;
    }
    dialog->Close();
    return taken;
}

// A button of a posed statistics window that ends the pose.
bool DismissedByDone(TWindow* window, EventNumber eventNumber, TEventHandler* source)
{
    // Without a running pose there is nothing to dismiss, and the event goes on to the ordinary
    // handling. When this function returns true, its callers return at once and do not pass the
    // event to TWindow.
    if (eventNumber != mButtonHit || !IsEventFrom(source, kDone) || !window->IsPosing())
        return false;
    window->Dismiss(kDone);
    return true;
}

} // namespace

CStr255_AC PrintCountDayText(LongDateTime day)
{
    LongDateRec date {};
    LongSecondsToDate(&day, &date);
    char text[16];
    // 7 March 2024 becomes "03-07-2024". This text is what selects the day when its counts are
    // fetched, so the zero padding and the order of the parts matter.
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
    return CStr255_AC(text);
}

LongDateTime AddCalendarDays(LongDateTime day, int days)
{
    // By the calendar, not by 86,400 seconds: a day of a clock change is
    // 23 or 25 hours long.
    LongDateRec date {};
    LongSecondsToDate(&day, &date);
    // The day may leave the month's range, and LongDateToSeconds is relied on to carry it over: 31
    // January plus 1 is handed over as day 32, 1 March minus 1 as day 0. The time of day is kept.
    date.day = SInt16(date.day + days);
    LongDateTime result = 0;
    LongDateToSeconds(&date, &result);
    return result;
}

// ---- The print count window ------------------------------------------------------------

TPrintCountWindow::~TPrintCountWindow()
{
    // Ends the idle calls that DoPostCreate asked for.
    SetIdleFreq(kNoIdle);
}

void TPrintCountWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    fResetShown = false;
    // Taken once, at opening. It stays the upper limit for the "next" button even if the window is
    // still open after midnight.
    fToday = Now();
    fShownDate = fToday;
    SetDateField(this, kShown, fShownDate, false);
    // The range last totalled, else today.
    const tPrintCountPrefs* prefs = getMyPrintCountPrefs();
    SetDateField(this, kRangeFirst, prefs->firstRangeDate ? prefs->firstRangeDate : fToday, false);
    SetDateField(this, kRangeLast, prefs->lastRangeDate ? prefs->lastRangeDate : fToday, false);
    // The reset button starts hidden, in step with fResetShown; DoIdle brings it up while the
    // right keys are held.
    if (TView* reset = FindSubView(kReset))
        reset->Show(false, false);
    SetNewDate(fShownDate);
    // May come after SetNewDate because its clearing stops at row 6 and so spares rows 7 to 9.
    Initialize(itsDocument);
    SetIdleFreq(kResetIdleTicks);
}

void TPrintCountWindow::Initialize(TDocument*)
{
    SetPanelText(this, kToday, getCurrentDateString(1));
    ResetAll();
    tPrintQuantityInfo record {};
    // The second argument picks the processor's counts, the third today's instead of the
    // cumulative ones. The record is zeroed before each of the four calls so that no count is
    // carried from one into the next.
    getPrintCount(&record, false, true);
    const RowCounts today = RecordCounts(record);
    record = {};
    getPrintCount(&record, true, true);
    const RowCounts processorToday = RecordCounts(record);
    record = {};
    getPrintCount(&record, false, false);
    const RowCounts total = RecordCounts(record);
    record = {};
    getPrintCount(&record, true, false);
    const RowCounts processorTotal = RecordCounts(record);

    SetRow(this, 1, today, kRecordItems, false);
    SetRow(this, 2, processorToday, kRecordItems, false);
    SetRow(this, 5, Sum(today, processorToday), kRecordItems, false);
    SetRow(this, 3, total, kRecordItems, false);
    SetRow(this, 4, processorTotal, kRecordItems, false);
    SetRow(this, 6, Sum(total, processorTotal), kRecordItems, false);
}

void TPrintCountWindow::ResetAll()
{
    // Clears all eight items, including the last cell, which the record counts never write.
    for (int row = 1; row <= 6; ++row)
        SetRow(this, row, RowCounts {}, kItems, false);
}

void TPrintCountWindow::SetNewDate(LongDateTime day)
{
    const CStr255_AC dayText = PrintCountDayText(day);
    const RowCounts own = DayFileCounts(dayText, false);
    const RowCounts processor = DayFileCounts(dayText, true);
    SetRow(this, 7, own, kRecordItems, false);
    SetRow(this, 8, processor, kRecordItems, false);
    SetRow(this, 9, Sum(own, processor), kRecordItems, false);
    // The cells above were set without drawing, so the window is redrawn once for all three rows.
    ForceRedraw();
}

void TPrintCountWindow::SetDateTotals(LongDateTime first, LongDateTime last)
{
    // Each parameter goes in as the proposed day and comes back as the operator's answer.
    // Cancelling either dialog leaves the rows as they are.
    if (!AskRangeDay(first, false, first) || !AskRangeDay(last, true, last))
        return;
    RowCounts own {};
    RowCounts processor {};
    // Both ends count: with equal times of day, 3 to 5 March makes three passes. A last day before
    // the first makes none, and the rows then show zeros.
    for (LongDateTime day = first; day <= last; day = AddCalendarDays(day, 1)) {
        const CStr255_AC dayText = PrintCountDayText(day);
        Add(own, DayFileCounts(dayText, false));
        Add(processor, DayFileCounts(dayText, true));
    }
    SetRow(this, 7, own, kRecordItems, false);
    SetRow(this, 8, processor, kRecordItems, false);
    SetRow(this, 9, Sum(own, processor), kRecordItems, false);
}

void TPrintCountWindow::SetDateTotals2()
{
    const LongDateTime first = DateOf(this, kRangeFirst, fToday);
    const LongDateTime last = DateOf(this, kRangeLast, fToday);
    tPrintCountPrefs* prefs = getMyPrintCountPrefs();
    // Stored and written out before the totalling, so that the next opening of the window proposes
    // this range again.
    prefs->firstRangeDate = first;
    prefs->lastRangeDate = last;
    myWritePrintCountPref(true);

    RowCounts own {};
    RowCounts processor {};
    // Unlike SetDateTotals this reads the dictionary files, up to two for a day. A day without a
    // file is skipped and adds nothing.
    for (LongDateTime day = first; day <= last; day = AddCalendarDays(day, 1))
        for (bool isVorlX : { true, false }) {
            if (!doesFileExistsAtPath(day, isVorlX))
                continue;
            if (auto totals = printCountInfoObject::initWithLongDateTime(day, isVorlX))
                Add(isVorlX ? own : processor, DictionaryCounts(*totals));
        }
    // The range totals take the place of the cumulative ones in rows 3, 4 and 6. All eight items
    // are written, because the dictionaries also supply the last one.
    SetRow(this, 3, own, kItems, true);
    SetRow(this, 4, processor, kItems, true);
    SetRow(this, 6, Sum(own, processor), kItems, true);
}

void TPrintCountWindow::SetPackagesForDate()
{
    TPackageTotalsWindow* window = MakePackageTotalsWindow(fShownDate);
    if (!window)
        return;
    window->Select();
    // Returns once the window has been dismissed, so it can be closed right after.
    window->PoseModally();
    window->Close();
}

bool TPrintCountWindow::DoIdle(IdlePhase phase)
{
    if (phase != idleContinue)
        return false;
    const UInt16 modifiers = GetCurrentKeyModifiers();
    // Command and Control must both be down, with neither Shift nor Option.
    const bool show = (modifiers & cmdKey) && (modifiers & controlKey) && !(modifiers & shiftKey)
        && !(modifiers & optionKey);
    TView* reset = FindSubView(kReset);
    // Has to be tested before fResetShown takes the new state, as only the change from shown to
    // hidden calls for this. The area reaches two units beyond the button's frame on each side, so
    // its surroundings are redrawn too.
    if (fResetShown && !show && reset) {
        CLongRect_AC area = reset->GetFrameInWindow();
        area = CLongRect_AC(area.left - 2, area.top - 2, area.right + 2, area.bottom + 2);
        InvalidRect(area);
    }
    fResetShown = show;
    if (reset)
        reset->Show(show, true);
    return false;
}

void TPrintCountWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (DismissedByDone(this, eventNumber, source))
        return;
    if (eventNumber == mButtonHit) {
        // The array parameter accepts only literals of exactly four characters plus the
        // terminator; an identifier of another length does not compile.
        auto is = [source](const char (&id)[5]) { return IsEventFrom(source, MakeOSType(id)); };
        if (is("rset")) {
            // Nothing is reset unless the confirming item of the alert was chosen. Rows 1 and 2
            // with their sum are not cleared, as the reset concerns the cumulative counts.
            if (MacAppAlert(kResetPrintCountAlert, nullptr) == kResetPrintCountConfirmItem) {
                tPrintQuantityInfo zero {};
                if (setPrintCount(&zero, false, false) != 0 || setPrintCount(&zero, true, false) != 0)
                    NSLog("The cumulative print counts could not all be reset");
                for (int row : { 3, 4, 6 })
                    SetRow(this, row, RowCounts {}, kRecordItems, false);
            }
        } else if (is("rprt")) {
            createReport(false);
        } else if (is("rpr2")) {
            createReport(true);
        } else if (is("next")) {
            const LongDateTime next = AddCalendarDays(fShownDate, 1);
            // The day shown never moves past the opening day by this button: with both at 5 March,
            // the result would be 6 March and is dropped. From 4 March the step is allowed, as
            // equality passes.
            if (next <= fToday) {
                fShownDate = next;
                SetDateField(this, kShown, fShownDate, true);
                SetNewDate(fShownDate);
            }
        } else if (is("prev")) {
            fShownDate = AddCalendarDays(fShownDate, -1);
            SetDateField(this, kShown, fShownDate, true);
            SetNewDate(fShownDate);
        } else if (is("show")) {
            // The field already holds the typed date, so it is not set again; an invalid text
            // changes nothing.
            if (TakeDate(this, kShown, fShownDate))
                SetNewDate(fShownDate);
        } else if (is("rang")) {
            // Today is proposed for both ends; the two dialogs then ask for the real ones.
            SetDateTotals(fToday, fToday);
        } else if (is("doto")) {
            SetDateTotals2();
        } else if (is("pack")) {
            SetPackagesForDate();
        } else if (is("expt")) {
            if (TWindow* expert = NewTemplateWindow(kExpertWindowID, nullptr)) {
                expert->PoseModally();
                expert->Close();
            }
        } else if (is("cnvt")) {
            convertAllFiles();
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
}

// ---- The package totals window ---------------------------------------------------------

void TPackageTotalsWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    fToday = Now();
    fShownDate = fToday;
    SetDateField(this, kShown, fShownDate, false);
    // Gives the window valid contents from the start; MakePackageTotalsWindow then moves it to the
    // requested day through ShowDate.
    SetPackages4Date(fToday);
}

void TPackageTotalsWindow::ShowDate(LongDateTime day)
{
    fShownDate = day;
    SetDateField(this, kShown, fShownDate, true);
    SetPackages4Date(fShownDate);
}

void TPackageTotalsWindow::SetPackages4Date(LongDateTime day)
{
    tPrintQuantityInfo dayRecord {};
    // Both records are fetched with the processor flag off, so the processor's package counts do
    // not appear here. The total does not depend on the day.
    getPrintCountForSpecificDay(&dayRecord, PrintCountDayText(day), false);
    tPrintQuantityInfo total {};
    getPrintCount(&total, false, false);
    for (int cell = 0; cell < kPackageCells; ++cell) {
        const int package = cell + 1;
        // One pass fills the two fields of a package: cell 0 sets 'day0' from the day's record and
        // 'tot0' from the total.
        for (auto [three, two, record] : { std::tuple { "day", "da", &dayRecord }, std::tuple { "tot", "to", &total } }) {
            auto* field = dynamic_cast<TNumberText*>(FindSubView(PackageCellID(three, two, cell)));
            if (!field)
                continue;
            // The record counts packages 1 to 24 only: the later cells stay empty.
            if (package < kPrintCountPackageSlots) {
                // The array is indexed by package number, so cell 0 reads slot 1 and slot 0 is not
                // shown.
                const SInt32 count = record->packageCounts[package];
                field->SetValue(count, false);
            } else {
                // An empty text, unlike a zero, tells a package that is not counted from one that
                // was not printed.
                field->SetText(CStr255_AC(), false);
            }
        }
    }
    ForceRedraw();
}

void TPackageTotalsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (DismissedByDone(this, eventNumber, source))
        return;
    if (eventNumber == mButtonHit) {
        if (IsEventFrom(source, MakeOSType("prev"))) {
            ShowDate(AddCalendarDays(fShownDate, -1));
        } else if (IsEventFrom(source, MakeOSType("next"))) {
            const LongDateTime next = AddCalendarDays(fShownDate, 1);
            if (next <= fToday)
                ShowDate(next);
        } else if (IsEventFrom(source, MakeOSType("show"))) {
            LongDateTime typed = 0;
            // Typed dates do not go through ShowDate, which would write the field the date has
            // just come from.
            if (TakeDate(this, kShown, typed)) {
                fShownDate = typed;
                SetPackages4Date(fShownDate);
            }
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
}

TPackageTotalsWindow* MakePackageTotalsWindow(LongDateTime day)
{
    // The result is null when the template cannot be made or is of another class. Otherwise the
    // caller has to pose and close the window.
    auto* window = dynamic_cast<TPackageTotalsWindow*>(NewTemplateWindow(kPackageTotalsWindowID, nullptr));
    if (!window)
        return nullptr;
    // With 35 packages, only the first 30 get a label, one for each cell.
    const short packages = std::min<short>(GetNumberOfPackages(), kPackageCells);
    for (short n = 1; n <= packages; ++n) {
        const IDType label = PackageCellID("pck", "pc", n - 1);
        if (!window->FindSubView(label))
            continue;
        // Package 3 named "Wallets" reads "Pkg 3 [Wallets]" and goes into 'pck2', as the cells
        // count from 0.
        CStr255_AC text("Pkg ");
        text += std::to_string(n);
        text += " [";
        const CStr255_AC name = GetMyPackageName(n);
        text += name.Bytes();
        text += "]";
        SetPanelText(window, label, text);
    }
    // Comes last because it ends in a full redraw, which then includes the labels.
    window->ShowDate(day);
    return window;
}

// ---- The expert window -----------------------------------------------------------------

void TExpertWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (DismissedByDone(this, eventNumber, source))
        return;
    if (eventNumber == mButtonHit) {
        if (IsEventFrom(source, MakeOSType("calc")))
            doNewTotalsAndWriteFile();
        else if (IsEventFrom(source, MakeOSType("clc2")))
            doNewTotalsFromDictionaryFile();
        else if (IsEventFrom(source, MakeOSType("cnvt")))
            convertAllFiles();
    }
    TWindow::DoEvent(eventNumber, source, event);
}

// ---- The range dialog --------------------------------------------------------------------

TPrintCountDateDialog::TPrintCountDateDialog()
    : TWindow(WindowKind::modal)
{
}

void TPrintCountDateDialog::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit && IsPosing())
        if (auto* button = dynamic_cast<TButton*>(source)) {
            // Any button ends the dialog and hands its own identifier to PoseModally, where
            // AskRangeDay compares it with 'ok  '. The event stops here and does not reach
            // TWindow.
            Dismiss(button->GetIdentifier());
            return;
        }
    TWindow::DoEvent(eventNumber, source, event);
}

// ---- Opening -------------------------------------------------------------------------------

void ShowPrintCountWindow()
{
    TWindow* window = NewTemplateWindow(kPrintCountWindowID, nullptr);
    if (!window)
        return;
    // Blocks until the window is dismissed, which DismissedByDone does for the 'ok  ' button.
    window->PoseModally();
    window->Close();
}

void RegisterPrintCountWindowClasses()
{
    // The strings are the names under which view templates refer to these classes, so they have to
    // match the resources and be registered before a window is made from them.
    RegisterViewClass<TPrintCountWindow>("TPrintCountWindow");
    RegisterViewClass<TPackageTotalsWindow>("TPackageTotalsWindow");
    RegisterViewClass<TExpertWindow>("TExpertWindow");
    RegisterViewClass<TPrintCountDateDialog>("TPrintCountDateDialog");
}
