#pragma once
// The capture time range of a search by time: the date and time fields of
// the customer-id dialogs, filled before the dialog shows and checked after
// it; a valid range is kept in gBegDateRef and gEndDateRef (DatabaseLookup.h,
// Mac seconds, both ends included), which the capture side's file check
// reads while gDoNewSearchByTime is set. One date serves both ends.
//
// Fields (each used only when the window has it): 'mon ', 'day ', 'year'
// (the date), 'hhh1', 'mmm1', 'apm1' (the begin: 12-hour hour, minute, AM or
// PM) and 'hhh2', 'mmm2', 'apm2' (the end).

class TWindow;

// Today's date, the begin one hour before now (never before 12:00 AM of
// today) and the end now; the times of the kept range instead when there is
// one. 0, or -1 without a window.
short setupTimeRangeInfo(TWindow* window);

// Checks the fields and keeps the range: 0, or 101 (begin AM/PM refused),
// 102 (end AM/PM refused; also when both are), 103 (a date text could not be
// made), 104 (a date text could not be read), 105 (the begin after the end),
// -1 without a window. A failed check keeps the old range.
short validateTimeRangeInfo(TWindow* window);

// 24-hour `hour` to the 12-hour clock with "AM" or "PM" in `text` (3 bytes
// at least): 0 is 12 AM, 12 is 12 PM, 13 is 1 PM. False only without `text`.
bool convert24HourTo12AMPM(short& hour, char* text);

// Upper-cases `text` in place; a text starting with A becomes "AM", one
// starting with P "PM" (accepted); anything else is refused.
bool validateAmPmCString(char* text);
