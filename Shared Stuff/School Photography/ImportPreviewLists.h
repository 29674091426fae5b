#pragma once
// The two lists of the student database window's file tab: the preview of
// an import file ('impt': the fields of one of its first ten records, one a
// row) and the label list ('labl': which import field goes under which
// label; the 20 labelled rows are marked "√"). Main thread only.

#include "base/CLongintList_AC.h"
#include "base/CStr255_AC.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/Window.h"

#include <string>

#include <vector>

class TDataList;
class TImporter;

class TImportListView : public TTextListView {
public:
    TImportListView() = default;
    // A copy has no rows and no preview of its own.
    TImportListView(const TImportListView& other);
    ~TImportListView() override;
    TImportListView* Clone() const override { return new TImportListView(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    // Clicks are ignored.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    void DrawCell(GridCell cell, const CLongRect_AC& cellRect) override;
    // The row's text; empty beyond the texts.
    CStr255_AC GetCellText(GridCell cell) const;

    // Shows the next (or, with `back`, the previous) of the first ten
    // records of the importer's file; the first call reads them. Beeps at
    // either end and keeps what is shown. False without a file.
    bool SetImporter(TImporter* importer, bool back);
    // Reads the first ten records again (after the operator chose another
    // character set) and shows the same one as before.
    void ReadAgain(TImporter* importer);
    // Removes the rows and the preview (the next SetImporter reads again);
    // the label list goes back to 20 fields and 'imfl' is emptied.
    void CloseImportFile();

    short GetPreviewIndex() const { return fIndex; }
    short GetFieldCount() const { return fFieldCount; }

private:
    void FreePreview();

    std::vector<CStr255_AC> fTexts;
    TDataList* fPreview { nullptr };
    short fIndex { 0 };
    short fFieldCount { 0 };
};

class TLabelListView : public TTextListView {
public:
    TLabelListView() = default;
    TLabelListView(const TLabelListView& other) = default;
    TLabelListView* Clone() const override { return new TLabelListView(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    // A click in column 2 selects the row of a cell that can be selected and
    // is not selected; other clicks do nothing.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    void DrawCell(GridCell cell, const CLongRect_AC& cellRect) override;
    // Column 1: "√" for a marked row; column 2: the row's label.
    CStr255_AC GetCellText(GridCell cell) const;

    // Rows 1 to 20: the predefined labels, field n, marked.
    void InitializeLabelView();
    // Re-initialises when the list already holds n rows or more, then
    // appends unmarked rows (empty label, field = row) up to n rows.
    void SetNumberOfImportFields(short n);
    // The field numbers, unmarked rows set to 0.
    CLongintList_AC* GetImportOrder();
    // The label of row `row` (from 1); rows beyond are left alone.
    void SetLabel(short row, const CStr255_AC& label);
    CStr255_AC GetLabel(short row) const;
    bool IsMarked(short row) const;

private:
    void AppendRow(const CStr255_AC& label, long field, long mark);

    std::vector<CStr255_AC> fLabels;
    CLongintList_AC fFields;
    CLongintList_AC fMarks;
};

// The text of the import check ('chng'): one line a row, in any script
// (UTF-8), read-only, scrolled by its own widget.
class TImportChangesView : public TNativeControl {
public:
    TImportChangesView() = default;
    TImportChangesView(const TImportChangesView&) = default;
    TImportChangesView* Clone() const override { return new TImportChangesView(*this); }

    void SetLines(std::vector<std::string> lines);
    const std::vector<std::string>& GetLines() const { return fLines; }

protected:
    QWidget* MakeWidget(QWidget* surface) override;
    void UpdateWidget() override;

private:
    std::vector<std::string> fLines;
};

// The check shown before an import is kept (window 1718): what the import
// changed or found doubtful, and the buttons "Import" ('ok  ') and "Cancel"
// ('canc'), which end the modal window.
class TImportCheckDialog : public TWindow {
public:
    TImportCheckDialog() = default;
    TImportCheckDialog(const TImportCheckDialog&) = default;
    TImportCheckDialog* Clone() const override { return new TImportCheckDialog(*this); }
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

class TImporter;
// Shows the character set the import read the file in, the lines it read in
// another, the names it altered and the lines with another field count (when
// there is any of these, or the 8-bit character set was found from the
// file's bytes) and answers whether the operator chose to import.
bool ConfirmImportChanges(const TImporter& importer);
// Tells the operator of the lines the import read in another character set
// than the rest of its file (a load without the check); nothing when none.
void ReportOtherCharsetLines(const TImporter& importer);

// Registers the two lists and the import check for the view resources.
void RegisterImportPreviewListClasses();
