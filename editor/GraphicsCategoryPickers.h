#pragma once
// The category pickers: one-row strips of thumbnails (grids) showing the
// graphics of one category of the graphics library, each graphic's name
// under its thumbnail (row 1 the thumbnails, 70 high; row 2 the names, 12
// high; one column 70 wide per graphic, in the order of the names). A picker
// inside a window has the identifier 'smpc'; the window's 'fold' pop-up
// shows the category, 'appl' applies the chosen graphic and 'clea' removes
// it.
//
// - TOverlayListView: the base; remembers the graphic and category applied
//   last (upper case, diacritics removed).
// - TFolderOverlayList: the working picker.
// - TOneUpOverlayList: hands the chosen graphic to the one-up preview
//   (its owner, a TGraphicsOffscreenReceiver).
// - THorizontalOverlayList: an inert strip that shows nothing.
// - TOverlayWindow, TFolderOverlayWindow (a strip along the bottom of the
//   screen), THorizontalOverlayWindow (along the top): the picker windows.
// - TDropOverlayWindow: the picker window of a graphic on the drag-and-drop
//   page (view resource 1127), with Apply, Clear, the category pop-ups and
//   Done.
//
// Main thread only.

#include "foundation/ImportList.h"
#include "foundation/WindowBases.h"
#include "layout/TOverlayObject.h"
#include "layout/TSettingsWindow.h"

#include "base/CSortedList_AC.h"
#include "base/CStr255_AC.h"
#include "framework/Command.h"

#include <vector>

class TBehavior;
class CThreadRunner_AC;
class DropOverlayForLayout;

// The category most recently loaded by any TFolderOverlayList::SetCategory
// (its first 31 characters): the category the pickers apply and compare.
extern TemplatePascalStr<32> gLastCategory;

inline constexpr short kOneUpOverlayListViewID = 1128;

// Hover labels a view adds to the application and takes away again: added
// to the application and to `balloons` (freed at once without an
// application); removed and freed while the application still holds them.
void AddApplicationBalloon(std::vector<TBehavior*>& balloons, TBehavior* balloon);
void RemoveApplicationBalloons(std::vector<TBehavior*>& balloons);

// Who receives the graphic chosen in a one-up picker: the one-up preview
// image. An empty category and name remove the graphic.
class TGraphicsOffscreenReceiver {
public:
    virtual ~TGraphicsOffscreenReceiver() = default;
    virtual void SetGraphicsOffscreen(const CStr255_AC& category, const CStr255_AC& name) = 0;
};

// File objects (TFile*) ordered by the names of their FSSpecs, with the
// system's text comparison.
class TSortedCKFolderList : public CSortedList_AC {
public:
    short Compare(const void* item1, const void* item2) const override;
};

// The posted form of a click that selects the whole column of a cell:
// alone, added to the selection with Shift, toggled with Command.
class TColumnSelectCommand : public TCommand {
public:
    TColumnSelectCommand(TGridView* grid, const CLongPoint_AC& where, bool shiftKey, bool commandKey);
    void DoIt() override;

private:
    TGridView* fGrid;
    CLongPoint_AC fWhere;
    bool fShift;
    bool fCommand;
};

class TOverlayListView : public TBaseImportList {
public:
    TOverlayListView() = default;
    TOverlayListView(const TOverlayListView&) = default;
    TOverlayListView* Clone() const override { return new TOverlayListView(*this); }

    // The grid's own set-up, then no rows and no current graphic.
    void DoPostCreate(TDocument* itsDocument) override;
    // Selects the row of the click; a double click acts as a click on the
    // window's 'appl'.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    CStr255_AC GetText(GridCell cell) override;
    PicHandle GetPictureHandle(GridCell cell) override;

    // Loads a category (nothing here).
    virtual void SetCategory(CStr255_AC category);
    // Applies the graphic of column `index`; -99 removes the graphic
    // (nothing here).
    virtual void SetNewOverlaySettings(short index);
    // The graphic and category applied now, kept in upper case without
    // diacritical marks.
    virtual void SetCurrentFile(TemplatePascalStr<32> name, TemplatePascalStr<32> category);

    void InitializeDatabaseCursor() { }

    const TemplatePascalStr<32>& GetCurrentFileName() const { return fCurrentFileName; }
    const TemplatePascalStr<32>& GetCurrentCategory() const { return fCurrentCategory; }

protected:
    // The view `id` of the picker's window, or null.
    TView* FindInWindow(IDType id) const;

    TemplatePascalStr<32> fCurrentFileName;
    TemplatePascalStr<32> fCurrentCategory;
};

class TFolderOverlayList : public TOverlayListView {
public:
    TFolderOverlayList() = default;
    // The copy keeps the current graphic and the overlay view and starts
    // with no category loaded (its own empty file list, no hover labels).
    TFolderOverlayList(const TFolderOverlayList& other);
    TFolderOverlayList& operator=(const TFolderOverlayList&) = delete;
    ~TFolderOverlayList() override;
    TFolderOverlayList* Clone() const override { return new TFolderOverlayList(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    // In windows 'horo' and 'ouol' only: a click on the selected column drags
    // its graphic out ('ovly', onto the overlay the picker edits), a click on
    // another column selects it, a double click applies the selected column;
    // Apply and Clear follow.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    // Row 1 the thumbnail, scaled down to fit and centred; row 2 the name,
    // 9-point Geneva, centred.
    void DrawCell(GridCell cell, const CLongRect_AC& cellRect) override;
    // The long name of the column's graphic.
    CStr255_AC GetText(GridCell cell) override;
    // The column's thumbnail (made when missing), the caller's.
    PicHandle GetPictureHandle(GridCell cell) override;
    // Loads the graphics of `category`: one column each, in name order, with
    // hover labels; missing thumbnails are made first under a progress
    // window. The window's 'fold' shows the category, 'appl' is dimmed.
    void SetCategory(CStr255_AC category) override;
    // -99 removes the graphic; another index applies the graphic of that
    // column when a cell is selected. The picker edits the object of its
    // overlay view; without one there is nothing to apply.
    void SetNewOverlaySettings(short index) override;

    // One more column while the category has more graphics than columns.
    void DrawGraphicsThread();
    // 'appl' enabled when the column's graphic or the category differs from
    // the graphic applied; 'clea' while a graphic is applied.
    void CheckIfChanged(short column);

    // The graphics of the category loaded, in column order.
    long CountFiles() const;
    FSSpec GetFileSpec(short column) const;
    // The column of the last selected cell (0 when none is selected).
    short GetLastSelectedColumn() const;
    // Whether the picker edits the object of an overlay view.
    bool HasOverlayView() const { return fOverlayView != nullptr; }
    // Links the picker to the overlay view whose file overlay it edits
    // (null unlinks it). The view keeps the picker's window open.
    void SetOverlayView(DropOverlayForLayout* view) { fOverlayView = view; }
    DropOverlayForLayout* GetOverlayView() const { return fOverlayView; }

protected:
    DropOverlayForLayout* fOverlayView { nullptr };
    TSortedCKFolderList* fFileList { nullptr };
    std::vector<TBehavior*> fBalloonList;
    // The cooperative thread that fills the columns of a subclass (owned);
    // none here.
    CThreadRunner_AC* fThreadRunner { nullptr };

    void RemoveBalloons();
    void AddBalloon(short column);
    void FreeFiles();
    // Stops and frees the running thread, if any.
    void StopThread();
};

class TOneUpOverlayList : public TFolderOverlayList {
public:
    TOneUpOverlayList() = default;
    TOneUpOverlayList(const TOneUpOverlayList&) = default;
    TOneUpOverlayList* Clone() const override { return new TOneUpOverlayList(*this); }

    void SetOwnerView(TGraphicsOffscreenReceiver* owner) { fOwnerView = owner; }
    TGraphicsOffscreenReceiver* GetOwnerView() const { return fOwnerView; }

    // Hands the owner the chosen graphic (gLastCategory and the graphic's
    // name), or two empty strings for -99.
    void SetNewOverlaySettings(short index) override;

private:
    TGraphicsOffscreenReceiver* fOwnerView { nullptr };
};

class THorizontalOverlayList : public TOverlayListView {
public:
    THorizontalOverlayList() = default;
    THorizontalOverlayList(const THorizontalOverlayList&) = default;
    THorizontalOverlayList* Clone() const override { return new THorizontalOverlayList(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    // The grid's own click handling; a double click applies the column of
    // the last selected cell.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    void DrawCell(GridCell, const CLongRect_AC&) override { }
    CStr255_AC GetText(GridCell) override { return CStr255_AC(); }
    PicHandle GetPictureHandle(GridCell) override { return nullptr; }
    void SetCategory(CStr255_AC) override { }
    void SetNewOverlaySettings(short) override { }

protected:
    void* fField { nullptr };
};

class TOverlayWindow : public TSettingsWindow {
public:
    TOverlayWindow() = default;
    TOverlayWindow(const TOverlayWindow&) = default;
    TOverlayWindow* Clone() const override { return new TOverlayWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    SInt32 fValue { 0 };
    tNewOverlaySettings fOverlaySettings {};
};

// A strip along the bottom of its screen: 4 pixels from the left and the
// bottom, 3 from the right, its height kept.
class TFolderOverlayWindow : public TOverlayWindow {
public:
    TFolderOverlayWindow() = default;
    TFolderOverlayWindow(const TFolderOverlayWindow&) = default;
    TFolderOverlayWindow* Clone() const override { return new TFolderOverlayWindow(*this); }
    void DoPostCreate(TDocument* itsDocument) override;
};

// The same strip 15 pixels below the top of its screen.
class THorizontalOverlayWindow : public TOverlayWindow {
public:
    THorizontalOverlayWindow() = default;
    THorizontalOverlayWindow(const THorizontalOverlayWindow&) = default;
    THorizontalOverlayWindow* Clone() const override { return new THorizontalOverlayWindow(*this); }
    void DoPostCreate(TDocument* itsDocument) override;
};

inline constexpr short kDropOverlayWindowResource = 1127;

// The picker window of a graphic on the drag-and-drop page: 'clea' clears
// the graphic, 'appl' applies the selected column, 'cate' and 'fold' load
// the category chosen ("Don't Use Any Graphic" in 'fold' clears the
// graphic too), 'done' closes the window.
class TDropOverlayWindow : public TTopBarWindow {
public:
    TDropOverlayWindow() = default;
    TDropOverlayWindow(const TDropOverlayWindow&) = default;
    TDropOverlayWindow* Clone() const override { return new TDropOverlayWindow(*this); }

    // The base's placing, then the category menu built from the library.
    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // The picker removes the graphic and no cell stays selected.
    void ClearGraphic();

private:
    TFolderOverlayList* Picker() const;
};

void RegisterGraphicsCategoryPickerClasses();
