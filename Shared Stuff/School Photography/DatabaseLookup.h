#pragma once
// Lookups of a customer's record in the student database by the customer id
// of a file name, and the search state the customer-order window sets for
// the image filter of school sittings.

#include "base/CStr255_AC.h"
#include "framework/Window.h"

// One customer record: 41 length-prefixed strings, field 0 first.
struct tRecordStruct {
    Str255 field[41];
};
static_assert(sizeof(tRecordStruct) == 41 * 256);

// The lookups of a customer ID in the record list of the student database
// window ('ipwd'). An ID matches a record only whole: the record's ID and the
// ID, both a to z upper-cased, are equal; the list's order plays no part.
// Without the window or its list nothing is found and the outputs stay as
// they are. Main thread (the window's list is changed there).

// The block of 41 fields that the drop view's database texts read: entry n
// holds field n of the record last copied (1 to 20; the others stay empty).
extern tRecordStruct myDbTempStruct;

// All 41 fields of the customer of image n (1-based) of the current input
// handler into `out`; false when the image or its customer is not there.
bool FindStringAndReturnRecord(tRecordStruct* out, short n);
// All 41 fields of the file name's customer into `out`.
bool findStringAndReturnRecordNew(tRecordStruct* out, const CStr255_AC& fileName);
// Field n (1 to 41) of the file name's customer into `out` when found. True
// whenever the window and its list exist, found or not.
bool findInDatabaseAndReturnString(const CStr255_AC& fileName, short n, CStr255_AC& out);
// The name of the file name's customer as the database holds it, "First
// Last": the fields whose labels name the first and the last name (or one
// that names the name), else fields 2 and 3 (a class list's usual order
// after the ID). Empty when the customer is not in the database.
CStr255_AC findStudentNameInDatabase(const CStr255_AC& fileName);
// Clears myDbTempStruct and, when the file name's customer is found, copies
// fields 1 to 20 into it; true only then.
bool findStringAndCopyToDatabaseStructure(const CStr255_AC& fileName);

// The lookup at the start of a school sitting: shows the customer of `id` in
// the database window for the operator to confirm; when it is missing, the
// not-found dialog (1297) offers to return ('rtrn': -100), to try another ID
// ('rtry': -99), to browse from the nearest record ('brws') or to add the
// customer ('adnw'). Confirmed with 'ok  ': the record's fields 1 to 20
// become the predefined texts, `id` becomes its exact ID, `databaseName` the
// database's name, and 0 is answered. 'canc' answers -99; no window or list
// -1. With no record to confirm, `id` stays and nothing is copied.
short FindStringAndOpenDbWindow(CStr255_AC& id, CStr255_AC& databaseName);

// Asks the operator to confirm the school database in use (window 1364)
// before a run that prints from it; true when confirmed (or when the
// database is not used at all).
bool confirmDatabaseWindow();

// The confirmation window: 'dbnm' shows the database's name, 'chdb' lets the
// operator load another school's database, 'ok  ' and 'canc' dismiss it.
class TConfirmDbWindow : public TWindow {
public:
    TConfirmDbWindow();
    TConfirmDbWindow(const TConfirmDbWindow&) = default;
    TConfirmDbWindow* Clone() const override { return new TConfirmDbWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// Set by the customer-order window: a search by capture time between the two
// dates (Mac seconds, both ends included).
extern bool gDoNewSearchByTime;
extern unsigned long gBegDateRef;
extern unsigned long gEndDateRef;
// The special database mode of school sittings.
extern bool gIsSpecialDbMode;
