#pragma once
// The order summary of the customer being photographed (view resource
// 2130): one order view per image of the customer that carries an order,
// each with its lines (package, quantity, unit and line price) and its
// subtotal, and below them the total with sales tax and shipping. From it
// the operator changes or prints one image's order, prints every listed
// order, or prints the summary itself as pages for the customer (the print
// view 2133 inside the hidden print window 'pwdw', 2103).
//
// The order view of image i (1-based index in the input handler's list) is
// 'vw00' + i, a 32-bit sum: image 10 gets 'vw0:'.
//
// Main thread only.

#include "Shared Stuff/School Photography/StudentOrder.h"

#include "files/Files.h"
#include "framework/DrawnViews.h"
#include "framework/View.h"
#include "framework/Window.h"

class TImageFileObject;
class TMyStdPrintHandler;
class TRedirectedPrintHandler;

inline constexpr short kOrderSummaryViewResource = 2130;
inline constexpr short kOrderViewResource = 2131;
inline constexpr short kPrintedOrderViewResource = 2132;
inline constexpr short kOrderPrintWindowResource = 2103;
inline constexpr short kOrderPrintViewResource = 2133;

inline constexpr long kOrderLineHeight = 14;
inline constexpr long kOrderViewHeight = 164; // an on-screen order view in the container
inline constexpr short kOrderLinesWithoutGrowing = 8;

// The order view of image `index`: 'vw00' + index.
inline IDType OrderViewID(short index) { return IDType(MakeOSType("vw00") + UInt32(index)); }

// The lines of one image's order: one row per ordered package, four
// columns (name, quantity, unit price, line price) of 105, 25, 40 and 40
// pixels, rows 14 pixels high.
class TOrderListView : public TGridView {
public:
    TOrderListView();
    TOrderListView(const TOrderListView&) = default;
    TOrderListView* Clone() const override { return new TOrderListView(*this); }

    // Reads the order file of `imageSpec` into the rows and answers the sum
    // of the line prices; no file (or an unreadable one) gives no rows and
    // 0. With `grow` and more than 8 lines the superview grows to hold them.
    float Setup(const FSSpec& imageSpec, bool grow);
    // Row r (1..50), column 1 to 4; empty for other columns.
    void GetText(GridCell cell, CStr255_AC& text) const;
    void DrawCell(GridCell cell, const CLongRect_AC& cellRect) override;

    short GetNumberOfLines() const { return fLineCount; }
    const tStudentOrderStruct& GetLine(short row) const { return fLines[row - 1]; }

private:
    tStudentOrderStruct fLines[kStudentOrderSlots];
    short fLineCount { 0 };
};

// One listed image: its picture 'pict', its name 'file', its lines 'grid'
// and its subtotal 'subt'; 'edit' changes the order, 'prnt' prints it.
class TOrderView : public TView {
public:
    TOrderView() = default;
    TOrderView(const TOrderView&) = default;
    TOrderView* Clone() const override { return new TOrderView(*this); }

    // Fills the lines of `image` and answers its subtotal; with `grow` a
    // long order makes the view taller (14 pixels a line beyond 8).
    float Setup(TImageFileObject* image, bool grow);
    // The package quantity dialog on the image's order; an accepted change
    // is written to the order file and the summary's totals follow.
    void ChangeOrder();
    // Prints the order of the image's own order file.
    void PrintOrder();
    void PrintOrder(const FSSpec& imageSpec);

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void Draw(const CLongRect_AC& area) override { TView::Draw(area); }

    TImageFileObject* GetImage() const { return fImage; }
    float GetSubtotal() const { return fSubtotal; }
    short GetGrowth() const { return fGrowth; }

private:
    TImageFileObject* fImage { nullptr };
    float fSubtotal { 0 };
    short fGrowth { 0 };
};

class TOrderSummaryWindow : public TWindow {
public:
    TOrderSummaryWindow() = default;
    TOrderSummaryWindow(const TOrderSummaryWindow&) = default;
    ~TOrderSummaryWindow() override;
    TOrderSummaryWindow* Clone() const override { return new TOrderSummaryWindow(*this); }

    // Stretches the window to the bottom of its screen, makes the print
    // window and view, then fills the list and lays out the printed summary.
    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // The print window goes with the summary.
    void Close() override;

    // The on-screen order views into 'n_up' and the totals.
    void Setup();
    // Lays out the printed summary in `view`, page by page.
    void SetupForPrinting(TView* view);
    // The totals fields of `view` for the sum of the subtotals.
    void CalculateTotalPrice(TView* view, float subtotal);
    // Totals again from the on-screen views, and the printed summary again.
    void Reset();
    // Whether the image named `fileName` is the current customer's: its
    // customer id equals the id of the school order window's image (every
    // image when that id is empty; none without the window).
    static bool IsCurrentStudent(const CStr255_AC& fileName);

    TView* GetPrintView() const { return fPrintView; }
    TWindow* GetPrintWindow() const { return fPrintWindow; }

private:
    bool IsListed(TImageFileObject* image) const;
    void PrintAllOrders();

    TRedirectedPrintHandler* fRedirectedPrintHandler { nullptr }; // owned by this window
    TMyStdPrintHandler* fPrintHandler { nullptr };                 // owned by the print view
    TView* fPrintView { nullptr };                                 // inside fPrintWindow
    TWindow* fPrintWindow { nullptr };
};

// The printed summary (view resource 2133): while a print loop prints it,
// it draws its subviews onto the page itself, static texts included.
class TOrderPrintView : public TView {
public:
    TOrderPrintView() = default;
    TOrderPrintView(const TOrderPrintView&) = default;
    TOrderPrintView* Clone() const override { return new TOrderPrintView(*this); }

    void Draw(const CLongRect_AC& area) override;
};

// The window that holds the printed summary while it prints: closing it
// (as the print handler does after a print) only hides it; the summary
// frees it.
class TOrderPrintWindow : public TWindow {
public:
    TOrderPrintWindow() = default;
    TOrderPrintWindow(const TOrderPrintWindow&) = default;
    TOrderPrintWindow* Clone() const override { return new TOrderPrintWindow(*this); }

    void Close() override;
    // Hides and frees the window.
    void CloseAndFree();
};

// The preview window's order summary: posed modally while the school order
// window shows a customer's image, else "Please select a customer first…".
// True when the summary was shown.
bool OpenOrderSummary();

void RegisterOrderSummaryClasses();
