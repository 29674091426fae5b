#pragma once
// The n-up chroma-key order window ('nupc', view resource 2208): after a
// chroma-key sitting every picture side by side, each keyed into its own
// chroma-key template in a cell (TCKView 'ckvw', view resource 2209), with a
// quantity for each of five packages. From it the operator prints every
// order in one run, makes a CD of the ordered pictures, clears the orders,
// brings up the spooler and adjusts one picture in its template in the
// modal large preview (TModalPreviewImageWindow 'mdpv', view resource 2207).
//
// Cell k is made for image k of the sitting; its picture is 'pc0' followed
// by the character 48 + k ('pc01' ... 'pc09', 'pc0:' ...), so a window holds
// at most 207 cells. Walks over the cells stop at the first k without a
// picture. A cell keeps its image by the image's file: printing (remove after
// printing), a delete or an added image moves images in the sitting while
// the window is open, and every order, CD, edit and rebuild finds the cell's
// image where it stands then. A cell whose image has left the sitting orders
// nothing, and the operator is told.
// The quantities live only in the cells' fields: nothing is kept when the
// window closes.
//
// While the window is open, a print page's image object takes the template
// of the image it prints from here (ConnectNUpCKOrder).
//
// Main thread only.

#include "dropview/DragAndDropToolViews.h"

#include "base/CStr255_AC.h"
#include "files/Files.h"
#include "framework/Window.h"

#include <string>

class TDropPreviewImage;
class TDropView;

inline constexpr short kNUpCKOrderWindowView = 2208;
inline constexpr short kNUpCKOrderCellView = 2209;
inline constexpr short kModalPreviewWindowView = 2207;
inline constexpr IDType kModalPreviewWindowIdentifier = MakeOSType("mdpv");
inline constexpr IDType kNUpCKCellIdentifier = MakeOSType("ckvw");
// The preview window's menu item that opens the order window (modes 5 and 6).
inline constexpr long kNUpCKOrderCommand = 1373;
inline constexpr short kMaxNUpCKOrderCells = 207;
inline constexpr short kOrderPackageSlots = 5;

class TCKView;

class T_NUPCKViewWindow : public TFloatWindow {
public:
    T_NUPCKViewWindow() = default;
    T_NUPCKViewWindow(const T_NUPCKViewWindow&) = default;
    T_NUPCKViewWindow* Clone() const override { return new T_NUPCKViewWindow(*this); }

    // The sum of every cell's five quantities (text that is no number counts
    // 0), shown in 'totl'.
    long CalculateTotal();
    // Every quantity above 0 becomes "0" (a typed negative one stays); 'totl' 0.
    void ClearAllOrders();
    bool WereAnyPackagesSelected() const;
    // One print request per ordered package of each cell: cell by cell,
    // package 1 to 5, each for the cell's image keyed into the cell's
    // template. With remove or delete after printing on, an image leaves the
    // sitting after its last order.
    void PrintAllOrders();
    // all: package 7 for the sitting. Otherwise package 6 with exactly the
    // ordered images marked; the marks are what they were afterwards.
    void MakeCD(bool all);
    // The template of the cell whose image stands at n in the sitting now;
    // an empty reference when there is no such cell.
    FSSpec GetTemplateForImageNumber(long n) const;
    // The cell of image k, or null.
    TCKView* GetCell(long k) const;
    // Makes cell k (view resource 2209) for the image whose file is
    // `imageFile` in `templateFile`, named after the file, in the cells'
    // area; null when k is out of range or the cell cannot be made. Does not
    // rebuild it.
    TCKView* AddCell(short k, const FSSpec& templateFile, const FSSpec& imageFile);

    // The order buttons, the quantity steppers, closing.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

class TCKView : public TView {
public:
    TCKView() = default;
    TCKView(const TCKView&) = default;
    TCKView* Clone() const override { return new TCKView(*this); }

    // The decimal value of quantity field `slot` (0-4); 0 for text that is no
    // number or a missing field.
    long GetQuantity(int slot) const;
    bool HasPackagesSelected() const;
    // Where the cell's image stands in the sitting now; 0 when it has left.
    short CurrentImageNumber() const;
    // Shows the cell's image keyed into its template, drawn in the window's
    // drop view 'drop' (nothing without one).
    void Rebuild();
    // The large preview of the cell's image in its template, posed modally;
    // its OK stores the nodes' key records in the image and rebuilds the cell.
    void EditCurrentTemplate();
    // A double click edits the template.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    // 'edit' edits the template, 'updt' rebuilds the cell.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    FSSpec fTemplate {};
    // The cell's number k: the place its image had when the window opened.
    short fImageNumber { 0 };
    // The cell's image.
    FSSpec fImageFile {};
    CStr255_AC fName;
};

class TModalPreviewImageWindow : public TWindow {
public:
    TModalPreviewImageWindow() = default;
    TModalPreviewImageWindow(const TModalPreviewImageWindow&) = default;
    TModalPreviewImageWindow* Clone() const override { return new TModalPreviewImageWindow(*this); }

    // Idles every 10 ticks.
    void DoPostCreate(TDocument* itsDocument) override;
    // Lays the template out in 'cont' and shows image `imageNumber` of the
    // sitting in every node, the last one bound to the image tools, selected
    // and the target; the nodes stay empty for an image beyond the sitting.
    void SetNewCKTemplate(FSSpec templateFile, short imageNumber);
    // Every node stores its key record in its image file.
    void SaveChanges();
    // 'ok  ' and 'canc' end the pose; the image tools' hold buttons reach
    // the tools while held.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

private:
    TDropView* Page() const;
};

class TMyImageToolsView : public TView {
public:
    TMyImageToolsView() = default;
    TMyImageToolsView(const TMyImageToolsView&) = default;
    TMyImageToolsView* Clone() const override { return new TMyImageToolsView(*this); }

    // Binds the node: its colour values into the sliders, its shift and zoom
    // into 'hshi', 'vshi' and 'zmvl'.
    void SetPreviewImage(TDropPreviewImage* node);
    TDropPreviewImage* GetPreviewImage() const { return fNode; }
    // Zoom by one step and shift by 3 pixels a click or repeat (no
    // acceleration), the reset, the hold's gesture.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    TDropPreviewImage* fNode { nullptr }; // not owned

private:
    void ShowPlacement();
};

// The colour panel of the image tools: the tools' node.
class TMyCKColorAdjustView : public TNodeColorAdjustView {
public:
    TMyCKColorAdjustView() = default;
    TMyCKColorAdjustView(const TMyCKColorAdjustView&) = default;
    TMyCKColorAdjustView* Clone() const override { return new TMyCKColorAdjustView(*this); }

protected:
    TPreviewImage* AdjustedNode() const override;
};

// Whether the preview window's chroma-key page has a template file that
// exists: the order window keys every picture into it.
bool HasNUpCKOrderTemplate();
// Opens the order window for the sitting (or brings the open one forward):
// one cell per image up to kMaxNUpCKOrderCells, each in the preview window's
// current chroma-key template and named after its image file, every cell
// rebuilt. A sitting of more pictures is told once that the later ones are
// not in the window. Without a template: "Could not find template…" once,
// no window (null).
T_NUPCKViewWindow* OpenNUpCKOrderWindow();

void RegisterNUpCKOrderClasses();
// Registers what the image objects of a print page ask of the window.
void ConnectNUpCKOrder();
