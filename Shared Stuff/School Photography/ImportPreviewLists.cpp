/*
 * Shows the first records of an import file beside the list of database labels, and asks the
 * operator about doubtful findings before an import is kept. The preview holds its own records,
 * steps through them one at a time and tells the label list in the same window how many fields
 * there are. The label list keeps labels, field numbers and marks in step by row and turns them
 * into the import order. The two functions near the end put the importer's findings into words,
 * one as an alert and the other as a modal check whose answer decides.
 */
#include "Shared Stuff/School Photography/ImportPreviewLists.h"

#include "Shared Stuff/School Photography/StudentDatabaseTexts.h"
#include "Shared Stuff/School Photography/StudentRecords.h"
#include "Shared Stuff/School Photography/TDataList.h"
#include "Shared Stuff/School Photography/TImporter.h"

#include "prefs/PanelControls.h"

#include "files/TFile.h"
#include "framework/Alerts.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "base/MacRoman.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <QPlainTextEdit>

#include <algorithm>
#include <cstring>

namespace {

constexpr short kLabelledFields = 20;
constexpr short kGenevaFont = 3;
constexpr short kListTextSize = 9;
constexpr long kMarkColumnWidth = 18;
constexpr long kLabelColumnWidth = 155;
constexpr IDType kLabelListID = MakeOSType("labl");
constexpr IDType kImportFileNameText = MakeOSType("imfl");
constexpr short kImportCheckWindow = 1718;
// "√" in the platform character set.
const char kCheckMark[] = "\xC3";

// One cell's text in Geneva 9, black, in the cell aligned as asked.
void DrawCellText(const CStr255_AC& text, const CLongRect_AC& cellRect, short justification)
{
    TextFont(kGenevaFont);
    TextSize(kListTextSize);
    TextFace(0);
    ForeColor(blackColor);
    FontInfo info {};
    GetFontInfo(&info);
    Str255 s;
    // TruncString shortens the string in place, so it works on a copy and the cell's own text
    // stays whole.
    std::memcpy(s, text.Data(), std::size_t(text.Length()) + 1);
    // The 6 is the margin of 3 on both sides.
    TruncString(short(cellRect.Width() - 6), s, truncEnd);
    const long lineHeight = info.ascent + info.descent;
    const long left = justification == teJustRight ? cellRect.right - 3 - StringWidth(s) : cellRect.left + 3;
    // Centres the line and moves down to its baseline. In a cell 20 high, with ascent 9 and
    // descent 3, the line is 12 high and the baseline lies 4 + 9 = 13 below the top.
    MoveTo(short(left), short(cellRect.top + (cellRect.Height() - lineHeight) / 2 + info.ascent));
    DrawString(s);
}

// Null when the view is in no window or the window has no such list; the callers then leave the
// labels alone.
TLabelListView* LabelListOf(const TView* view)
{
    TWindow* window = view->GetWindow();
    return window ? dynamic_cast<TLabelListView*>(window->FindSubView(kLabelListID)) : nullptr;
}

} // namespace

// ---- The preview ------------------------------------------------------------------

TImportListView::TImportListView(const TImportListView& other)
    : TTextListView(other)
{
}

TImportListView::~TImportListView()
{
    FreePreview();
}

void TImportListView::FreePreview()
{
    if (!fPreview)
        return;
    // The records are deleted one by one before the list that holds their pointers. Setting the
    // pointer to null afterwards makes a second call harmless, which matters because closing the
    // file and the destructor both come here.
    for (long i = 1; i <= fPreview->GetSize(); ++i)
        delete static_cast<TRecordObject*>(fPreview->At(i));
    delete fPreview;
    fPreview = nullptr;
}

void TImportListView::DoPostCreate(TDocument* itsDocument)
{
    TTextListView::DoPostCreate(itsDocument);
    SetDimensions(0, 1);
    fTexts.clear();
    FreePreview();
    fIndex = 0;
    fFieldCount = 0;
}

// Deliberately empty: a click in the preview selects nothing.
void TImportListView::DoMouseCommand(CLongPoint_AC&, TToolboxEvent*, CPoint_AC)
{
}

CStr255_AC TImportListView::GetCellText(GridCell cell) const
{
    if (cell.row < 1 || cell.row > static_cast<short>(fTexts.size()))
        return CStr255_AC();
    return fTexts[static_cast<std::size_t>(cell.row - 1)];
}

void TImportListView::DrawCell(GridCell cell, const CLongRect_AC& cellRect)
{
    DrawCellText(GetCellText(cell), cellRect, teJustRight);
}

bool TImportListView::SetImporter(TImporter* importer, bool back)
{
    if (!importer || !importer->GetImportFile())
        return false;
    // The records are read once and kept; later calls only step through them. Starting from 0
    // makes the first forward step show record 1.
    if (!fPreview) {
        fPreview = importer->GetFirstTenRecords(fFieldCount);
        fIndex = 0;
        if (!fPreview)
            return false;
    }
    const long count = fPreview->GetSize();
    // At either end the view beeps and keeps its record, and the answer is still true, because the
    // importer was usable. With three records, a forward step from 3 and a backward step from 1
    // both end here.
    if (back ? fIndex < 2 : fIndex >= count) {
        SysBeep(1);
        return true;
    }
    fIndex = static_cast<short>(back ? fIndex - 1 : fIndex + 1);
    const auto* record = static_cast<const TRecordObject*>(fPreview->At(fIndex));
    fTexts.clear();
    for (short field = 1; field <= fFieldCount; ++field)
        fTexts.push_back(record->Get(field));
    SetDimensions(static_cast<short>(fTexts.size()), 1);
    SetColumnWidth(1, GetExtent().Width());
    // Keeps a label row beside each field of the file.
    if (TLabelListView* labels = LabelListOf(this))
        labels->SetNumberOfImportFields(static_cast<short>(fTexts.size()));
    if (TWindow* window = GetWindow())
        SetPanelText(window, kImportFileNameText, importer->GetImportFile()->GetName());
    ForceRedraw();
    return true;
}

void TImportListView::ReadAgain(TImporter* importer)
{
    // Remembered because the preview is thrown away before the file is read anew. With 0 no record
    // has been shown yet, so there is nothing to refresh.
    const short shown = fIndex;
    if (shown == 0)
        return;
    FreePreview();
    fIndex = 0;
    fPreview = importer ? importer->GetFirstTenRecords(fFieldCount) : nullptr;
    if (!fPreview)
        return;
    // One short of the wanted record, since SetImporter steps forward by one. If record 4 was
    // shown and there are still ten, 3 is set and 4 appears; if only two are left, 1 is set and 2
    // appears.
    fIndex = static_cast<short>(std::min<long>(shown, fPreview->GetSize()) - 1);
    SetImporter(importer, false);
}

void TImportListView::CloseImportFile()
{
    SetDimensions(0, 1);
    fTexts.clear();
    FreePreview();
    fIndex = 0;
    fFieldCount = 0;
    // Without a file the label list goes back to the standard rows in their standard order.
    if (TLabelListView* labels = LabelListOf(this))
        labels->SetNumberOfImportFields(kLabelledFields);
    if (TWindow* window = GetWindow())
        SetPanelText(window, kImportFileNameText, CStr255_AC());
    ForceRedraw();
}

// ---- The label list ---------------------------------------------------------------

void TLabelListView::DoPostCreate(TDocument* itsDocument)
{
    TTextListView::DoPostCreate(itsDocument);
    InitializeLabelView();
}

// The one place where rows are added, so the three lists keep the same length. Mark 1 stands for a
// field to import and 0 for one to leave out.
void TLabelListView::AppendRow(const CStr255_AC& label, long field, long mark)
{
    fLabels.push_back(label);
    fFields.Insert(field);
    fMarks.Insert(mark);
}

// Puts each label back beside the field of its own number, all marked. An order or marks set since
// the last call are lost.
void TLabelListView::InitializeLabelView()
{
    fLabels.clear();
    fFields.DeleteAll();
    fMarks.DeleteAll();
    const StudentFieldTexts labels = getStudentFieldLabels();
    for (short n = 1; n <= kLabelledFields; ++n)
        AppendRow(labels[static_cast<std::size_t>(n - 1)], n, 1);
    SetDimensions(kLabelledFields, 2);
    SetColumnWidth(1, kMarkColumnWidth);
    SetColumnWidth(2, kLabelColumnWidth);
    ForceRedraw();
}

void TLabelListView::SetNumberOfImportFields(short n)
{
    // When there are already enough rows, the list starts afresh, which also drops the operator's
    // order. Going from 25 rows to 22 resets to 20 and adds rows 21 and 22; asking for 12 leaves
    // the 20 labelled rows.
    if (static_cast<short>(fLabels.size()) >= n)
        InitializeLabelView();
    // Fields beyond the labelled ones get a blank, unmarked row with their own number, so they are
    // not imported unless someone marks them.
    while (static_cast<short>(fLabels.size()) < n)
        AppendRow(CStr255_AC(), static_cast<long>(fLabels.size()) + 1, 0);
    const short rows = static_cast<short>(fLabels.size());
    // The column widths are set again only after the dimensions have changed.
    if (rows != GetNumberOfRows()) {
        SetDimensions(rows, 2);
        SetColumnWidth(1, kMarkColumnWidth);
        SetColumnWidth(2, kLabelColumnWidth);
    }
    ForceRedraw();
}

// Gives the field number for each row, with 0 for an unmarked one: fields 1, 3, 2 with marks 1, 0,
// 1 give 1, 0, 2. The result also replaces fFields, and the pointer is to that member, so the
// caller must not delete it.
CLongintList_AC* TLabelListView::GetImportOrder()
{
    CLongintList_AC order;
    for (long row = 1; row <= fFields.GetSize(); ++row)
        order.Insert(fMarks.At(row) == 0 ? 0 : fFields.At(row));
    fFields = order;
    return &fFields;
}

void TLabelListView::SetLabel(short row, const CStr255_AC& label)
{
    if (row >= 1 && row <= static_cast<short>(fLabels.size()))
        fLabels[static_cast<std::size_t>(row - 1)] = label;
}

CStr255_AC TLabelListView::GetLabel(short row) const
{
    return row >= 1 && row <= static_cast<short>(fLabels.size()) ? fLabels[static_cast<std::size_t>(row - 1)] : CStr255_AC();
}

// A row outside the list counts as unmarked, so drawing needs no range check of its own.
bool TLabelListView::IsMarked(short row) const
{
    return row >= 1 && row <= fMarks.GetSize() && fMarks.At(row) != 0;
}

CStr255_AC TLabelListView::GetCellText(GridCell cell) const
{
    if (cell.column == 2)
        return GetLabel(cell.row);
    return IsMarked(cell.row) ? CStr255_AC(kCheckMark) : CStr255_AC();
}

void TLabelListView::DrawCell(GridCell cell, const CLongRect_AC& cellRect)
{
    DrawCellText(GetCellText(cell), cellRect, teJustLeft);
}

void TLabelListView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent*, CPoint_AC)
{
    GridCell cell;
    // Only a click on the label selects; one in the mark column does nothing here.
    if (IdentifyPoint(where, cell) != inCell || cell.column != 2)
        return;
    if (CanSelectCell(cell) && !IsCellSelected(cell)) {
        SelectCell(cell, false, true, true);
        // Adds the mark cell to the selection just made, so that the whole row is highlighted.
        SelectCell(GridCell { cell.row, 1 }, true, true, true);
    }
}

// ---- The import check ----------------------------------------------------------------

void TImportChangesView::SetLines(std::vector<std::string> lines)
{
    fLines = std::move(lines);
    UpdateWidget();
}

QWidget* TImportChangesView::MakeWidget(QWidget* surface)
{
    auto* text = new QPlainTextEdit(surface);
    text->setReadOnly(true);
    // Without wrapping, each finding stays on one line and long ones scroll sideways.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    return text;
}

void TImportChangesView::UpdateWidget()
{
    auto* text = qobject_cast<QPlainTextEdit*>(GetWidget());
    // The lines may be set before there is a widget; they then stay in fLines.
    if (!text)
        return;
    QString all;
    for (const std::string& line : fLines)
        all += QString::fromStdString(line) + QLatin1Char('\n');
    text->setPlainText(all);
}

void TImportCheckDialog::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // Only while the window is posed does a button end it. Its identifier becomes the answer that
    // ConfirmImportChanges gets from PoseModally.
    if (eventNumber == mButtonHit && IsPosing()) {
        if (auto* button = dynamic_cast<TButton*>(source)) {
            Dismiss(button->GetIdentifier());
            return;
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
}

namespace {

// "line 57: not valid UTF-8, read as Windows-1252"
std::string DescribeOtherCharsetLine(const ImportOtherCharsetLine& other, const ImportEncoding& encoding)
{
    const std::string line = "line " + std::to_string(other.line) + ": ";
    // Worded apart from the other case, because the bytes of a UTF-8 line may also be readable in
    // the list's own set, and "not valid" could then be untrue.
    if (other.readAs == ImportCharset::utf8)
        return line + "UTF-8 among " + ImportEncodingName(encoding) + " lines, read as UTF-8";
    return line + "not valid " + ImportEncodingName(encoding) + ", read as " + ImportCharsetName(other.readAs);
}

} // namespace

void ReportOtherCharsetLines(const TImporter& importer)
{
    const std::vector<ImportOtherCharsetLine>& others = importer.OtherCharsetLines();
    if (others.empty())
        return;
    // Keeps the alert to a readable height: of 14 such lines ten are described, and the last line
    // says "and 4 more".
    constexpr std::size_t kNamed = 10;
    CStr255_AC name;
    if (TFile* file = importer.GetImportFile())
        file->GetName(name);
    std::string message = "The list \"" + name.ToUtf8() + "\" is read as " + ImportEncodingName(importer.Encoding()) + "; "
        + std::to_string(others.size()) + (others.size() == 1 ? " line is" : " lines are")
        + " in another character set, each read in its own:";
    for (std::size_t i = 0; i < others.size() && i < kNamed; ++i)
        message += "\n" + DescribeOtherCharsetLine(others[i], importer.Encoding());
    if (others.size() > kNamed)
        message += "\nand " + std::to_string(others.size() - kNamed) + " more";
    // Logged as well, so the finding is on record even when there is no presenter to show it.
    NSLog("%s", message.c_str());
    if (AlertPresenter* presenter = GetAlertPresenter())
        presenter->ShowAlertPanel(message, "OK");
}

bool ConfirmImportChanges(const TImporter& importer)
{
    const ImportEncoding& encoding = importer.Encoding();
    const std::vector<ImportOtherCharsetLine>& others = importer.OtherCharsetLines();
    const std::vector<ImportAlteredName>& altered = importer.AlteredNames();
    const std::vector<ImportFieldCountWarning>& counts = importer.FieldCountWarnings();
    // A character set found from 8-bit bytes is a judgement: the operator
    // sees it before the names are kept.
    const bool guessed = encoding.detected && encoding.file != ImportCharset::utf8;
    // With nothing doubtful the operator is not asked, and the import counts as confirmed.
    if (!guessed && others.empty() && altered.empty() && counts.empty())
        return true;
    std::vector<std::string> lines;
    // The 3 is for the opening line and the two headings that come before the names and the field
    // counts.
    lines.reserve(others.size() + altered.size() + counts.size() + 3);
    // The ending tells where the character set came from: found from the bytes, UTF-8 (which needs
    // no remark), or chosen by the operator.
    lines.push_back(std::string("Characters read as ") + ImportEncodingName(encoding)
        + (guessed ? ", as the file's bytes show (choose another in the Characters popup)."
                   : encoding.file == ImportCharset::utf8 ? "." : ", as chosen."));
    for (const ImportOtherCharsetLine& other : others)
        lines.push_back(DescribeOtherCharsetLine(other, encoding));
    if (!altered.empty())
        lines.push_back(std::to_string(altered.size())
            + " names hold characters the Mac character set lacks and are stored as shown (line, field: in the file \u2192 stored):");
    // The stored form is in the Mac character set and has to be turned into UTF-8 before it can
    // stand beside the original.
    for (const ImportAlteredName& name : altered)
        lines.push_back("line " + std::to_string(name.line) + ", field " + std::to_string(name.field) + ": " + name.original
            + " \u2192 " + MacRomanToUtf8(name.stored));
    if (!counts.empty())
        lines.push_back(std::to_string(counts.size()) + " lines have another number of fields than the "
            + std::to_string(importer.UsualFieldCount()) + " of the others; their fields may stand under the wrong labels:");
    for (const ImportFieldCountWarning& warning : counts)
        lines.push_back("line " + std::to_string(warning.line) + ": " + std::to_string(warning.fields) + " fields");

    TWindow* window = NewTemplateWindow(kImportCheckWindow, nullptr);
    auto* view = window ? dynamic_cast<TImportChangesView*>(window->FindSubView(MakeOSType("chng"))) : nullptr;
    // If the findings cannot be shown, they cannot be accepted either, so the import is refused.
    if (!view) {
        NSLog("The import check window is missing: the import is not kept");
        if (window)
            window->Close();
        return false;
    }
    view->SetLines(std::move(lines));
    const IDType answer = window->PoseModally();
    window->Close();
    // Any answer other than 'ok  ' refuses the import.
    return answer == MakeOSType("ok  ");
}

// Has to run before a window that uses one of these classes is made from its template, because the
// templates find the classes by these names.
void RegisterImportPreviewListClasses()
{
    RegisterViewClass<TImportChangesView>("TImportChangesView");
    RegisterViewClass<TImportCheckDialog>("TImportCheckDialog");
    RegisterViewClass<TImportListView>("TImportListView");
    RegisterViewClass<TLabelListView>("TLabelListView");
}
