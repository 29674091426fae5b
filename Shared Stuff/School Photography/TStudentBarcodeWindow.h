#pragma once
// The ticket-number window (view resource 1241): in the multiple-ticket scan
// mode the operator scans or types each ticket of a customer into 'barc' and
// adds it ('addt') to the list 'list'; the tickets are kept in myIDS, which
// the customer start sends to the group-code service on OK. 'rmve' removes
// the selected ticket, 'clea' empties 'barc', 'msg1' names the longest code
// and 'warn' counts the characters typed. Main thread only.

#include "base/CStr255_AC.h"
#include "framework/DrawnViews.h"
#include "framework/Events.h"
#include "framework/Window.h"

#include <QString>

#include <vector>

// The ticket numbers collected by the window; a new empty list each time
// the window opens, emptied once a group code covers them.
extern std::vector<QString> myIDS;

// True when every character of `text` is a space (also for an empty text).
bool checkForSpacesOnly(const CStr255_AC& text);
// `text` without its leading and then its trailing spaces.
CStr255_AC removeSpacesFromString(const CStr255_AC& text);

class TStudentBarcodeWindow : public TWindow {
public:
    TStudentBarcodeWindow() = default;
    TStudentBarcodeWindow(const TStudentBarcodeWindow&) = default;
    ~TStudentBarcodeWindow() override = default;
    TStudentBarcodeWindow* Clone() const override { return new TStudentBarcodeWindow(*this); }

    // The longest code from 'barc', the note in 'msg1', "Total Chars: 0",
    // an empty list and a new empty myIDS.
    void DoPostCreate(TDocument* itsDocument) override;
    // Field changes, 'clea', 'addt', 'rmve'; 'ok  ' and 'canc' end the dialog.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // A letter key checks the code first, then goes on as usual.
    void DoKeyEvent(TToolboxEvent* event) override;

    // OK enabled only while 'barc' holds something; the count (or "Too Many
    // Chars") in 'warn'.
    void DoCheckBarCode();

    short GetMaximumLength() const { return fMaxLength; }

private:
    void AddTicket();
    void RemoveSelectedTicket();

    bool fOKEnabled { false };
    short fMaxLength { 22 };
};

// The list of the window: row r shows ticket r of myIDS.
class TTicketNumberListView : public TTextListView {
public:
    TTicketNumberListView() = default;
    TTicketNumberListView(const TTicketNumberListView&) = default;
    ~TTicketNumberListView() override = default;
    TTicketNumberListView* Clone() const override { return new TTicketNumberListView(*this); }

    // Ticket row - 1 of myIDS; "Item 1" when there is none.
    virtual CStr255_AC GetItemText(short row) const;

    // One row more at the end, one row less at `row`; the other rows keep
    // their selection.
    void InsertItemLast();
    void DeleteItem(short row);
    void DeleteAllItems();
    // The last selected row, 0 when none is.
    short LastSelectedRow() const;

    // A click selects its row, and the window hears of it (its Remove
    // button follows the selection).
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

private:
    void Rebuild(short rows, const std::vector<bool>& selected);
};

// The event the scan field sends when its text changed.
inline constexpr EventNumber mBarCodeTextChanged = 120;

void RegisterStudentBarcodeClasses();
