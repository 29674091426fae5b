#pragma once
// The grids of chroma-key templates: the templates of one category of
// "CHROMAKEY TEMPLATES FOLDER ƒ" (files of type 'tmp2', named in upper case
// as the folder walk names them), each with the thumbnail stored in its
// file.
//
// - TCKFolderList: a strip ('smpc' of window 2134): one column 70 wide per
//   template, row 1 (70 high) the thumbnail, row 2 (12 high) the name, with
//   a hover label per thumbnail. Its columns are appended by a cooperative
//   thread over idle steps. A double click switches the preview window to
//   the template.
// - TChromakeyFolderContentsView: a list, one row 70 high per template,
//   column 1 (70) the thumbnail, column 2 (280) the name; clicks ignored. A
//   missing category falls back to the first category of the window's
//   'fold'.
// - TChromakeyFolderContentsView2: the same; a click selects the row.
// - TChromakeyFolderContentsView3: the same, clicks ignored; its window's
//   pop-up is 'fld2', and it leaves gLastCategory alone.
// - TVerticalCKFolderList: rows of 70, columns 70 and 135; a double click
//   switches the preview window to the template; sets myCKCategory.
// - TSimpleGraphicsThread: the thread that appends a grid's columns.
//
// The lists (not the strip) also take "UseTemplateFolder": the 'tmp2' files
// lying in "TEMPLATES FOLDER ƒ" itself, listed under progress window 9003.
// Main thread only.

#include "editor/GraphicsCategoryPickers.h"

#include "framework/CooperativeThreads.h"

inline constexpr const char* kUseTemplateFolder = "UseTemplateFolder";

// Who shows a chosen chroma-key template: the preview window (set by the
// application). Without one a double click switches nothing. Answers the
// switcher it replaces.
using CKTemplateSwitcher = void (*)(const FSSpec& templateFile);
CKTemplateSwitcher setCKTemplateSwitcher(CKTemplateSwitcher switcher);

class TSimpleGraphicsThread : public CCooperativeThread_AC {
public:
    explicit TSimpleGraphicsThread(TFolderOverlayList* grid)
        : fGrid(grid)
    {
    }
    // One column more while the grid has fewer columns than templates; ends
    // at once without a grid, and when its shutdown is requested.
    void Run() override;

private:
    TFolderOverlayList* fGrid; // not owned
};

class TCKFolderList : public TFolderOverlayList {
public:
    TCKFolderList() = default;
    TCKFolderList(const TCKFolderList&) = default;
    TCKFolderList* Clone() const override { return new TCKFolderList(*this); }

    // Lists the category (empty when it is missing) and starts the thread
    // that appends one column per template; the window's 'fold' follows.
    void SetCategory(CStr255_AC category) override;
    // A click selects the column; a double click switches the preview window
    // to the column's template ("This is not a valid Chromakey Template!"
    // for a file of another type) and, with closeCKWindowOnDoubleClick,
    // closes the window.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    // The column's thumbnail, made and stored in the file when it has none.
    PicHandle GetPictureHandle(GridCell cell) override;
    // The column's template as listed (upper case).
    CStr255_AC GetText(GridCell cell) override;

    // The file of an entry (from 1) as it lies on disk (found ignoring case);
    // a zero name when there is none.
    FSSpec GetTemplateFile(long entry) const;
    // Takes entry `entry` out of the list (the grid's shape is the caller's).
    void RemoveEntry(long entry);
    // The name of an entry as listed (upper case); empty when there is none.
    CStr255_AC ListedName(long entry) const;

protected:
    // Lists `category` into the file list; false when it names no folder.
    // `templatesFolder` allows "UseTemplateFolder" (under the progress
    // window, which is left running).
    bool ListCategory(const CStr255_AC& category, bool templatesFolder);
    // Brings the window's pop-up `popupID` in line with the category.
    void ShowCategoryInPopup(IDType popupID, const CStr255_AC& category);
    // The preview window switches to the template of `entry`; with
    // closeCKWindowOnDoubleClick this grid's window closes.
    void ApplyTemplate(long entry, bool checkType);
};

class TChromakeyFolderContentsView : public TCKFolderList {
public:
    TChromakeyFolderContentsView() = default;
    TChromakeyFolderContentsView(const TChromakeyFolderContentsView&) = default;
    TChromakeyFolderContentsView* Clone() const override { return new TChromakeyFolderContentsView(*this); }

    void SetCategory(CStr255_AC category) override;
    void DoMouseCommand(CLongPoint_AC&, TToolboxEvent*, CPoint_AC) override { }
    // Column 1 the thumbnail fitted and centred; column 2 the name, 9 point,
    // wrapped left-aligned in a box centred on the row.
    void DrawCell(GridCell cell, const CLongRect_AC& cellRect) override;
    // The row's thumbnail; made and stored when missing, except for
    // "UseTemplateFolder".
    PicHandle GetPictureHandle(GridCell cell) override;
    // The name in column 2, else empty.
    CStr255_AC GetText(GridCell cell) override;

    // The name's text box in a cell of column 2 (local coordinates).
    Rect NameBox(const CLongRect_AC& cellRect, const CStr255_AC& name);

protected:
    // The listing of the lists: `fallBack` takes item 1 of 'fold' for a
    // missing category; `popupID` is the window's pop-up; `setLast` stores
    // gLastCategory. The column widths 70 and `nameWidth`.
    void SetListCategory(CStr255_AC category, bool fallBack, IDType popupID, bool setLast, long nameWidth);
};

class TChromakeyFolderContentsView2 : public TChromakeyFolderContentsView {
public:
    TChromakeyFolderContentsView2() = default;
    TChromakeyFolderContentsView2(const TChromakeyFolderContentsView2&) = default;
    TChromakeyFolderContentsView2* Clone() const override { return new TChromakeyFolderContentsView2(*this); }

    // Selects the row of the click.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    // The file name of the last selected row; empty without a selection.
    CStr255_AC GetFileNameOfSelectedCell();
    // The last selected row, 0 without a selection.
    short GetLastSelectedRow() const;
};

class TChromakeyFolderContentsView3 : public TChromakeyFolderContentsView {
public:
    TChromakeyFolderContentsView3() = default;
    TChromakeyFolderContentsView3(const TChromakeyFolderContentsView3&) = default;
    TChromakeyFolderContentsView3* Clone() const override { return new TChromakeyFolderContentsView3(*this); }

    void SetCategory(CStr255_AC category) override;
    void DoMouseCommand(CLongPoint_AC&, TToolboxEvent*, CPoint_AC) override { }
};

class TVerticalCKFolderList : public TChromakeyFolderContentsView2 {
public:
    TVerticalCKFolderList() = default;
    TVerticalCKFolderList(const TVerticalCKFolderList&) = default;
    TVerticalCKFolderList* Clone() const override { return new TVerticalCKFolderList(*this); }

    void SetCategory(CStr255_AC category) override;
    // A click selects the row; a double click switches the preview window to
    // the row's template.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
};

void RegisterCKTemplateGridClasses();
