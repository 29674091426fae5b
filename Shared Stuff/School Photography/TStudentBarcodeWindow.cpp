/*
 * Collects ticket numbers, scanned or typed into one field, in a list the operator can add to and
 * remove from. The numbers themselves live in the global myIDS; the list view keeps only rows and
 * selection and fetches each text from there, row r showing element r - 1. Code that changes the
 * numbers therefore updates myIDS first and then has the list rebuild its rows. DoEvent steers it
 * all: it reacts to the text field and the buttons, and sets the Remove button from the list's
 * selection.
 */
#include "Shared Stuff/School Photography/TStudentBarcodeWindow.h"

#include "Shared Stuff/School Photography/TKeyEventBehavior.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <QChar>

#include <string>

// Outlives the window: the numbers stay here after it closes, until the next window's DoPostCreate
// clears them.
std::vector<QString> myIDS;

namespace {

constexpr IDType kBarCodeField = MakeOSType("barc");
constexpr IDType kMaxLengthNote = MakeOSType("msg1");
constexpr IDType kCharCount = MakeOSType("warn");
constexpr IDType kAddButton = MakeOSType("addt");
constexpr IDType kTicketList = MakeOSType("list");
constexpr IDType kRemoveButton = MakeOSType("rmve");
constexpr IDType kClearButton = MakeOSType("clea");
constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr IDType kCancelButton = MakeOSType("canc");

CStr255_AC FieldText(TView* view)
{
    // A null view, or one of neither class, fails both casts and leaves the text empty, so callers
    // may pass FindSubView's answer unchecked.
    CStr255_AC text;
    if (auto* field = dynamic_cast<TEditText*>(view))
        field->GetText(text);
    else if (auto* titled = dynamic_cast<TTitledControl*>(view))
        titled->GetText(text);
    return text;
}

void SetFieldText(TView* view, const std::string& text)
{
    if (auto* field = dynamic_cast<TEditText*>(view))
        field->SetText(CStr255_AC::FromUtf8(text), true);
    else if (auto* titled = dynamic_cast<TTitledControl*>(view))
        titled->SetText(CStr255_AC::FromUtf8(text), true);
}

} // namespace

// An empty text answers true as well, so an Add click with nothing in the field ends there.
bool checkForSpacesOnly(const CStr255_AC& text)
{
    for (unsigned char i = 1; i <= text.Length(); ++i)
        if (text[i] != ' ')
            return false;
    return true;
}

// Strips the ends only: "  12 34 " loses its first 2 bytes, then what follows the last non-space,
// and gives "12 34".
CStr255_AC removeSpacesFromString(const CStr255_AC& text)
{
    std::string bytes(text.Bytes());
    const std::size_t first = bytes.find_first_not_of(' ');
    if (first == std::string::npos)
        return CStr255_AC();
    bytes.erase(0, first);
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    return CStr255_AC::FromBytes(bytes);
}

// ---- TStudentBarcodeWindow ------------------------------------------------------------------

void TStudentBarcodeWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    fMaxLength = 22;
    TView* note = FindSubView(kMaxLengthNote);
    if (auto* field = dynamic_cast<TEditText*>(FindSubView(kBarCodeField)); note && field) {
        // The limit must be read before the field is widened to 255, or the note and the warning
        // would both use 255. If the note or the field is absent, 22 stands.
        fMaxLength = field->GetMaxLength();
        // The field takes a longer scan whole: the window warns ("Too Many
        // Chars") rather than cutting a ticket number short.
        field->SetMaxLength(255);
        SetFieldText(note, "(Note: " + std::to_string(fMaxLength) + " chars max!)");
    }
    if (TView* count = FindSubView(kCharCount))
        SetFieldText(count, "Total Chars: 0");
    if (auto* list = dynamic_cast<TTicketNumberListView*>(FindSubView(kTicketList)))
        list->DeleteAllItems();
    myIDS.clear();
    // Room set aside in advance, not a limit; the vector grows past 3.
    myIDS.reserve(3);
}

void TStudentBarcodeWindow::DoCheckBarCode()
{
    const CStr255_AC code = FieldText(FindSubView(kBarCodeField));
    TView* ok = FindSubView(kOKButton);
    // fOKEnabled remembers the button's last state, so ViewEnable is called only when the field
    // turns from empty to filled or back, not at each key.
    if (code.IsEmpty() && fOKEnabled) {
        if (ok)
            ok->ViewEnable(false, true);
        fOKEnabled = false;
    } else if (!code.IsEmpty() && !fOKEnabled) {
        if (ok)
            ok->ViewEnable(true, true);
        fOKEnabled = true;
    }
    if (TView* count = FindSubView(kCharCount)) {
        // With a limit of 22, 22 characters still show the count and 23 show the warning. This
        // changes the display only; the OK button depends solely on the field being empty or not.
        if (code.Length() > fMaxLength)
            SetFieldText(count, "Too Many Chars");
        else
            SetFieldText(count, "Total Chars: " + std::to_string(code.Length()));
    }
}

void TStudentBarcodeWindow::AddTicket()
{
    TView* field = FindSubView(kBarCodeField);
    const CStr255_AC code = removeSpacesFromString(FieldText(field));
    if (code.IsEmpty())
        return;
    // Must come before InsertItemLast: with two rows, the rebuild asks for row 3, which is this
    // new element; without it the row would read "Item 1". Equal numbers are not merged.
    myIDS.push_back(QString::fromStdString(code.ToUtf8()));
    if (auto* list = dynamic_cast<TTicketNumberListView*>(FindSubView(kTicketList)))
        list->InsertItemLast();
    NSLog("tring to add %s", code.ToUtf8().c_str());
    SetFieldText(field, std::string());
}

void TStudentBarcodeWindow::RemoveSelectedTicket()
{
    auto* list = dynamic_cast<TTicketNumberListView*>(FindSubView(kTicketList));
    // 0 stands for no list as well as no selection, so the return below also guards the uses of
    // `list`. With several rows selected, one call removes the lowest on screen.
    const short row = list ? list->LastSelectedRow() : 0;
    if (row <= 0)
        return;
    list->SelectCell(GridCell { row, 1 }, true, true, false);
    // Row 2 is element 1. It has to go before DeleteItem, whose rebuild reads the remaining
    // numbers again by position.
    if (std::size_t(row) <= myIDS.size())
        myIDS.erase(myIDS.begin() + (row - 1));
    list->DeleteItem(row);
}

void TStudentBarcodeWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;

    // The scan field reports each change of its text.
    if (eventNumber == mBarCodeTextChanged || (eventNumber == mEditTextHit && id == kBarCodeField))
        DoCheckBarCode();
    if (id == kClearButton) {
        SetFieldText(FindSubView(kBarCodeField), std::string());
        DoCheckBarCode();
    }
    if (id == kAddButton) {
        const CStr255_AC code = FieldText(FindSubView(kBarCodeField));
        // A refused code has had its alert; the click goes no further.
        if (!isValidFileName(code) || checkForSpacesOnly(code))
            return;
        AddTicket();
    }
    if (id == kOKButton)
        NSLog("tring to close window");
    // Runs for each event that gets this far, whatever its source, so the button follows the
    // selection after a list click, an added ticket or a removal.
    if (TView* remove = FindSubView(kRemoveButton)) {
        if (id == kRemoveButton)
            RemoveSelectedTicket();
        auto* list = dynamic_cast<TTicketNumberListView*>(FindSubView(kTicketList));
        if (auto* control = dynamic_cast<TControl*>(remove))
            control->DimState(!(list && list->AnyCellSelected()), true);
    }
    // Only a posed window is dismissed here, with the button's identifier as the result; otherwise
    // OK and Cancel go on to the base class like other events.
    if (eventNumber == mButtonHit && IsPosing() && (id == kOKButton || id == kCancelButton)) {
        Dismiss(id);
        return;
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void TStudentBarcodeWindow::DoKeyEvent(TToolboxEvent* event)
{
    if (event && QChar(QChar::fromLatin1(char(event->GetCharacter())).toUpper()).isLetter())
        DoCheckBarCode();
    TWindow::DoKeyEvent(event);
}

// ---- TTicketNumberListView ------------------------------------------------------------------

CStr255_AC TTicketNumberListView::GetItemText(short row) const
{
    if (row < 1 || std::size_t(row) > myIDS.size())
        return CStr255_AC("Item 1");
    return CStr255_AC::FromUtf8(myIDS[std::size_t(row - 1)].toStdString());
}

// `selected` is counted from 0 in terms of the new rows; rows past its end stay unselected, which
// is how an appended row starts out.
void TTicketNumberListView::Rebuild(short rows, const std::vector<bool>& selected)
{
    SetDimensions(rows, 1);
    for (short row = 1; row <= rows; ++row) {
        SetText(GridCell { row, 1 }, GetItemText(row));
        if (std::size_t(row - 1) < selected.size() && selected[std::size_t(row - 1)])
            SelectCell(GridCell { row, 1 }, true, true, true);
    }
    ForceRedraw();
}

void TTicketNumberListView::InsertItemLast()
{
    std::vector<bool> selected;
    for (short row = 1; row <= GetNumberOfRows(); ++row)
        selected.push_back(IsCellSelected(GridCell { row, 1 }));
    Rebuild(short(GetNumberOfRows() + 1), selected);
}

void TTicketNumberListView::DeleteItem(short row)
{
    if (row < 1 || row > GetNumberOfRows())
        return;
    // Leaving out the deleted row moves later flags up with their rows: deleting row 2 of 3 gives
    // the flags of old rows 1 and 3 for new rows 1 and 2.
    std::vector<bool> selected;
    for (short r = 1; r <= GetNumberOfRows(); ++r)
        if (r != row)
            selected.push_back(IsCellSelected(GridCell { r, 1 }));
    Rebuild(short(GetNumberOfRows() - 1), selected);
}

void TTicketNumberListView::DeleteAllItems() { Rebuild(0, {}); }

void TTicketNumberListView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    // The base class handles the click first, so whoever receives mClick sees the selection as the
    // click left it.
    TTextListView::DoMouseCommand(where, event, hysteresis);
    DoEvent(mClick, this, event);
}

short TTicketNumberListView::LastSelectedRow() const
{
    // Searching from the bottom makes the first hit the last selected row; rows start at 1, which
    // leaves 0 free to mean none.
    for (short row = GetNumberOfRows(); row >= 1; --row)
        if (IsCellSelected(GridCell { row, 1 }))
            return row;
    return 0;
}

void RegisterStudentBarcodeClasses()
{
    RegisterViewClass<TStudentBarcodeWindow>("TStudentBarcodeWindow");
    RegisterViewClass<TTicketNumberListView>("TTicketNumberListView");
}
