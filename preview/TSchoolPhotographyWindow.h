#pragma once
// The school order window ('spho', view resource 1242) beside the preview
// window: the current customer, the file name of the image on screen and
// one row per package (at most 50) with the quantity ordered of that image.
// The preview window loads the image's order file into the rows when it
// shows an image (BeginPreview) and writes the rows back when it leaves it
// (EndPreview). The same view, inside TPackageQuantityWindow, is the
// package quantity dialog (view resource 1245).
//
// Row n (1..50) is made of the package control 'pck0' + n, the package
// text 'txt0' + n and the quantity field 'qnt0' + n (32-bit sums: row 10 is
// 'qnt:', row 50 'pckb'). The optional view 'xxxx' lists the ordered
// packages only, in its own rows 'txt0' + j / 'qnt0' + j.
//
// Main thread only.

#include "foundation/WindowBases.h"

#include "Shared Stuff/School Photography/StudentOrder.h"

#include "files/Files.h"
#include "framework/View.h"
#include "framework/Window.h"

class TImageFileObject;
class TToolboxEvent;

inline constexpr IDType kSchoolPhotographyWindowID = MakeOSType("spho");
inline constexpr IDType kSchoolPhotographyViewID = MakeOSType("scho");
inline constexpr short kSchoolPhotographyViewResource = 1242;
inline constexpr short kPackageQuantityViewResource = 1245;

// The preview window's customer names, empty when unknown (the new sitting
// fills them).
extern CStr255_AC gCustomerFirstName;
extern CStr255_AC gCustomerLastName;

// The customer line of the order window and the package quantity dialog:
// the customer ID of `name` (a file name or an ID) and, when known, the
// child's name (the database's, or the web service's), "1234, Ann Lee".
CStr255_AC SchoolCustomerLine(const CStr255_AC& name);

class TSchoolPhotographyView;
// The view 'scho' of the open window 'spho'; none while it is not open.
TSchoolPhotographyView* OpenSchoolPhotographyView();

class TSchoolPhotographyWindow : public TAlignWindow {
public:
    TSchoolPhotographyWindow() = default;
    TSchoolPhotographyWindow(const TSchoolPhotographyWindow&) = default;
    TSchoolPhotographyWindow* Clone() const override { return new TSchoolPhotographyWindow(*this); }

    // Inherited set-up, then the move bounds.
    void DoPostCreate(TDocument* itsDocument) override;
    // Beside the preview window: none with the half-size thumbnail window,
    // else below the thumbnail window.
    CPoint_AC GetOffset() override;

    // Left -5000, top 0, right 5000, bottom 5000 once created.
    const CLongRect_AC& GetMoveBounds() const { return fMoveBounds; }

private:
    CLongRect_AC fMoveBounds;
};

class TSchoolPhotographyView : public TView {
public:
    TSchoolPhotographyView();
    TSchoolPhotographyView(const TSchoolPhotographyView&) = default;
    TSchoolPhotographyView* Clone() const override { return new TSchoolPhotographyView(*this); }

    static IDType PackageControlID(short row) { return IDType(MakeOSType("pck0") + UInt32(row)); }
    static IDType PackageTextID(short row) { return IDType(MakeOSType("txt0") + UInt32(row)); }
    static IDType QuantityFieldID(short row) { return IDType(MakeOSType("qnt0") + UInt32(row)); }

    // Row titles from the defined packages; rows beyond them "Unavailable",
    // dimmed, without quantity field or text.
    void Setup();
    // Quantities of the package rows 0; no current image.
    void Reset();
    // All 50 quantity fields 0.
    void ClearOrder();
    // Slot i: package i + 1 and the quantity of row i + 1 (0 without field).
    void GetPackageQuantities(tStudentOrderStruct* order);
    void SetPackageQuantities(const tStudentOrderStruct* order);
    // The customer of `name` in 'stID' and the name (empty when `clear`) in
    // 'file', shortened in the middle to fit.
    void SetStudentSpec(const CStr255_AC& name, bool clear);
    // The quantities into the stored order and the ordered packages into
    // the summary 'xxxx' (nothing without 'xxxx').
    void UpdateCustomView();
    void ClearCustomView();
    // Loads the image's order file into the rows.
    void BeginPreview(TImageFileObject* image);
    // Writes the stored order into the image's order file; marks the image
    // when ordered images are marked automatically.
    void EndPreview(TImageFileObject* image);
    // The quantities as the rows now stand into the stored order, the
    // summary and the order file of the image on show (none without one):
    // after the operator typed into a row or cleared the rows.
    void TakeQuantities();
    // Prints the stored order.
    void PrintOrder();
    // One more of row n's package (one less with Option, never below 0),
    // when its quantity field exists and is shown.
    void DoFKeyEvent(short n);

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Every key is answered with a beep.
    void DoKeyEvent(TToolboxEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;

    // The image whose order the rows hold, found in the list by its file;
    // none when there is none or it has left the list.
    TImageFileObject* GetCurrentImage() const;
    const FSSpec& GetCurrentImageSpec() const { return fCurrentImageSpec; }
    const tStudentOrderStruct* GetStoredOrder() const { return fStoredOrder; }

protected:
    // The field of row `row` in `within` (this view when null).
    TView* FindRowView(IDType id, TView* within = nullptr);
    // `view` is the quantity field of a package row (not of the summary).
    bool IsRowQuantityField(const TView* view);
    // Some row orders a quantity above 0.
    bool HasQuantities();

private:
    FSSpec fCurrentImageSpec;
    tStudentOrderStruct fStoredOrder[kStudentOrderSlots];
};

class TPackageQuantityView : public TSchoolPhotographyView {
public:
    TPackageQuantityView() = default;
    TPackageQuantityView(const TPackageQuantityView&) = default;
    TPackageQuantityView* Clone() const override { return new TPackageQuantityView(*this); }

    // The framework's view set-up only.
    void DoPostCreate(TDocument* itsDocument) override;
};

class TPackageQuantityWindow : public TWindow {
public:
    TPackageQuantityWindow() = default;
    TPackageQuantityWindow(const TPackageQuantityWindow&) = default;
    TPackageQuantityWindow* Clone() const override { return new TPackageQuantityWindow(*this); }

    // A click on package r changes row r by one; 'clea' zeroes every row.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // F1..F15 change rows 1..15 by one.
    void DoKeyEvent(TToolboxEvent* event) override;
    IDType PoseModally() override;
    // Beeps twice when the dialog ends with 'ok  '.
    void Close() override;

private:
    TSchoolPhotographyView* QuantityView();
    IDType fDismissedBy { kNoIdentifier };
};

// The package quantity dialog for the school order window: starts from its
// order and on 'ok  ' puts the quantities back into it (no file is
// written). True when the dialog ended with 'ok  '.
bool editPackageQuantity(GWorldPtr thumbnail);

void RegisterSchoolPhotographyClasses();
