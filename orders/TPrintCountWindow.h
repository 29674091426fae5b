#pragma once
// The print statistics windows: the print count window (view 1097, 'pcwd'),
// with the counts of this application and of the processor (spooler) for
// today, in total, for one day and for a range of days; the package totals
// window (view 1190), per package the copies of one day and in total; the
// expert window (view 1150), which rebuilds the totals reports and converts
// the binary day files. Main thread only.

#include "framework/Window.h"

#include "base/MacDates.h"

inline constexpr short kPrintCountWindowID = 1097;
inline constexpr short kExpertWindowID = 1150;
inline constexpr short kPackageTotalsWindowID = 1190;
inline constexpr short kPrintCountRangeDialogID = 2156;
inline constexpr short kResetPrintCountAlert = 1063;
inline constexpr short kResetPrintCountConfirmItem = 3;

class TPrintCountWindow : public TWindow {
public:
    TPrintCountWindow() = default;
    TPrintCountWindow(const TPrintCountWindow&) = default;
    ~TPrintCountWindow() override;
    TPrintCountWindow* Clone() const override { return new TPrintCountWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    bool DoIdle(IdlePhase phase) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // Today's long date, then rows 1 to 6 (today and cumulative).
    void Initialize(TDocument* itsDocument);
    // Items 01-08 of rows 1 to 6 to 0.
    void ResetAll();
    // Rows 7 to 9 for one day.
    void SetNewDate(LongDateTime day);
    // Asks for a first and a last day, then rows 7 to 9 hold the range's sums.
    void SetDateTotals(LongDateTime first, LongDateTime last);
    // Rows 3, 4 and 6 from the day dictionaries of 'dat1'..'dat2'; the range
    // is kept in the print-count preferences.
    void SetDateTotals2();
    // The package totals window for the shown date.
    void SetPackagesForDate();

    LongDateTime GetShownDate() const { return fShownDate; }
    bool IsResetShown() const { return fResetShown; }

private:
    bool fResetShown { false };
    LongDateTime fShownDate { 0 };
    LongDateTime fToday { 0 };
};

class TPackageTotalsWindow : public TWindow {
public:
    TPackageTotalsWindow() = default;
    TPackageTotalsWindow(const TPackageTotalsWindow&) = default;
    ~TPackageTotalsWindow() override = default;
    TPackageTotalsWindow* Clone() const override { return new TPackageTotalsWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // The day cells from this application's file of `day`, the total cells
    // from its cumulative file.
    void SetPackages4Date(LongDateTime day);
    // Shows `day` in 'datt' and its counts.
    void ShowDate(LongDateTime day);
    LongDateTime GetShownDate() const { return fShownDate; }

private:
    LongDateTime fShownDate { 0 };
    LongDateTime fToday { 0 };
};

class TExpertWindow : public TWindow {
public:
    TExpertWindow() = default;
    TExpertWindow(const TExpertWindow&) = default;
    ~TExpertWindow() override = default;
    TExpertWindow* Clone() const override { return new TExpertWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// The dialog of one day of a range (view 2156): its buttons end the pose.
class TPrintCountDateDialog : public TWindow {
public:
    TPrintCountDateDialog();
    TPrintCountDateDialog(const TPrintCountDateDialog&) = default;
    ~TPrintCountDateDialog() override = default;
    TPrintCountDateDialog* Clone() const override { return new TPrintCountDateDialog(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// The package totals window made from its view, its packages labelled
// (at most 30), showing `day`. The caller poses and closes it.
TPackageTotalsWindow* MakePackageTotalsWindow(LongDateTime day);

// The print count window made from its view, posed modally, then closed.
void ShowPrintCountWindow();

// The day text of the count files, MM-DD-YYYY, of a local date-time.
CStr255_AC PrintCountDayText(LongDateTime day);
// The same local time `days` calendar days later (earlier when negative).
LongDateTime AddCalendarDays(LongDateTime day, int days);

// Registers the four classes for the view resources.
void RegisterPrintCountWindowClasses();
