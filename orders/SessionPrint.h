#pragma once
// The checkout: the order lines that package prints become while session
// printing is on, the checkout window that lists and prices them, its big
// variant, the package checks, and the canvas-by-canvas print of an order.

#include "foundation/WindowBases.h"
#include "print/EmailHandOff.h"
#include "print/JobLists.h"
#include "framework/DrawnViews.h"
#include "files/Files.h"

#include "base/CList_AC.h"
#include "base/CStr255_AC.h"
#include "base/MacTypes.h"

#include <cstdint>
#include <vector>

// ---- The order line and its table -----------------------------------------------------

constexpr short kSessionPrintRecordCount = 30;
constexpr short kMaxMarkedImagesInLine = 49; // besides the count in element 0

struct tSessionPrintStruct {
    SInt32 imageNumber { 0 };   // 1-based image of the sitting; out of range: no image
    SInt16 packageNumber { 0 };
    SInt16 quantity { 0 };
    CStr255_AC upcName;         // the package's PLU code
    CStr255_AC displayName;     // the package's name
    CStr255_AC unitPriceText;   // the package's price, "##0.00"
    CStr255_AC extPriceText;    // the point-of-sale reply's extended price
    SInt16 markedImages[kMaxMarkedImagesInLine + 1] {}; // count, then the image numbers
    CStr255_AC templateName;    // the preview window's template when the line was added
    // The files of the line's image and marked images: printing may take
    // images out of the sitting and move the others up, so the line prints
    // the images it names, wherever they stand (empty: known by number only).
    FSSpec imageFile {};
    std::vector<FSSpec> markedFiles;
    // The items of the line's package (bit i for item i + 1) that printed in
    // a delivery that failed on another item: the next delivery prints only
    // the others.
    unsigned printedItems { 0 };
};

extern tSessionPrintStruct gSessionPrintRecords[kSessionPrintRecordCount];

// The place of the line's picture in the sitting now, found by its file when
// the line names one: 0 when that picture has left the sitting. A line known
// by number only answers its number.
long LineImageNumber(const tSessionPrintStruct& line);
// The line names a picture that is no longer in the sitting.
bool LineImageHasLeft(const tSessionPrintStruct& line);
// The file name of the line's picture as the operator knows it ("" for a
// line without a picture).
CStr255_AC LineImageName(const tSessionPrintStruct& line);

// While it lives, what a print makes leaves the sitting only at the end:
// remove and delete after printing are held off, so that an order that
// prints a picture once more later still finds it. Held only when `hold`.
class PrintedPicturesStayScope {
public:
    explicit PrintedPicturesStayScope(bool hold);
    ~PrintedPicturesStayScope();
    PrintedPicturesStayScope(const PrintedPicturesStayScope&) = delete;
    PrintedPicturesStayScope& operator=(const PrintedPicturesStayScope&) = delete;

private:
    bool fHeld { false };
    SInt16 fRemove { 0 };
    SInt16 fDelete { 0 };
};

class TSessionPrintWindow;

// Package prints become order lines while this is on.
extern bool gSessionPrinting;
// The open checkout window, or null.
extern TSessionPrintWindow* gSessionPrintWindow;

// The discount programme's state, set by the e-mail entry companion; the
// totals subtract the amount.
extern bool hasBravoluxDiscount;
extern float bravoluxDisount;
void setBravoluxVariables(bool active, float amount);

// Where the print request sends a package print while session printing is
// on: true when the print was taken as an order line attempt (nothing is
// printed then), false when session printing is off.
bool SessionPrintTakePackage(long imageNumber, long packageNumber);

// ---- File-name helpers -----------------------------------------------------------------

// The 1-based number of the first image of the current input handler whose
// file name equals `name` exactly, or -1. Each image becomes the handler's
// current file in turn while it searches. (Not to be confused with
// sittings/ImageFileNaming.h's getImageNumberFromFileName(tNumberText,
// digits), which reads the number at the end of a base name.)
long getImageNumberFromFileName(const CStr255_AC& name);

// getRandomFileBaseNameForGroup, the customer ID a file name carries, is in
// print/EmailHandOff.h.

// ---- The per-canvas print list ------------------------------------------------------

class TPrintDataObject {
public:
    CStr255_AC key; // file name, printer type and canvas number ("%s%03i%03i")
    SInt16 imageNumber { 0 };
    SInt16 printerType { 0 };
    SInt16 canvasNumber { 0 };
    SInt16 quantity { 0 };
    // The picture's file: the entry prints it wherever it stands when its
    // turn comes (empty: known by number only).
    FSSpec imageFile {};
};

class TPrintDataList : public CList_AC {
public:
    ~TPrintDataList() override;
    // The 1-based index of the entry whose key equals `key` upper-cased, or 0.
    long GetEqualItemNo(const CStr255_AC& key) const;
    TPrintDataObject* Entry(long index) const { return static_cast<TPrintDataObject*>(At(index)); }
    void Add(TPrintDataObject* entry) { InsertLast(entry); }
};

// ---- The grids -------------------------------------------------------------------------

class TSessionPrintGridView : public TJobGridView {
public:
    TSessionPrintGridView() = default;
    TSessionPrintGridView(const TSessionPrintGridView&) = default;
    TSessionPrintGridView* Clone() const override { return new TSessionPrintGridView(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DrawCell(GridCell cell, const CLongRect_AC& cellRect) override;
    // The text of a cell: row r shows table line r-1.
    CStr255_AC GetCellText(GridCell cell) const;
    virtual long GetPreferredRowHeigt() const { return 32; }

    long GetTextLineHeight() const { return fLineHeight; }
    void AppendRow();
    void DeleteAllRows();
    // Asks the line's quantity (view 1028): true when it was changed.
    bool AskQuantity(short row) override;

protected:
    void SetColumns(const short (&widths)[6], long lineHeight);
    // The window's total follows every quantity asked.
    void QuantityAsked(short row, bool changed) override;

private:
    long fLineHeight { 32 };
};

class TBigSessionGridView : public TSessionPrintGridView {
public:
    TBigSessionGridView() = default;
    TBigSessionGridView(const TBigSessionGridView&) = default;
    TBigSessionGridView* Clone() const override { return new TBigSessionGridView(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    long GetPreferredRowHeigt() const override { return 64; }
};

// ---- The windows ----------------------------------------------------------------------

// The checkout window is view 1404 (beside the big window 1405 and the
// point-of-sale windows 1406 and 1407); the "Checkout Window" item of the
// File menu (command 1372) opens it while the preview window is open.
constexpr short kCheckoutWindowViewID = 1404;
constexpr short kBigCheckoutWindowViewID = 1405;
constexpr short kCheckoutCommand = 1372;

class TSessionPrintWindow : public TJobListWindow {
public:
    TSessionPrintWindow() = default;
    TSessionPrintWindow(const TSessionPrintWindow& other);
    ~TSessionPrintWindow() override;
    TSessionPrintWindow* Clone() const override { return new TSessionPrintWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    bool AddItem(long imageNumber, long packageNumber);
    bool ValidatePackage(long imageNumber, long packageNumber);
    void RemoveItemFromQueue(short row);
    void RemoveAllItemFromQueue();
    void SetNewPrintRecords(const tSessionPrintStruct* lines, short count);
    void ComputeTotalPrice();
    bool CheckForPriceLevel();
    short CheckForEmailPackage();
    bool DoesPackageHaveCD(long package);
    bool DoesPackageHaveUSB(long package);
    bool DoesPackageHaveVideo(long package);
    bool DoesPackageHaveMarkedOrAllImageItems(long package);
    // Prints the order canvas by canvas; the lines whose prints were all
    // made leave the window, the others stay.
    void CreatePrintDataList();

    // The point-of-sale hand-off (PointOfSale.cpp). CreatePOSFile writes the
    // order file whole; false (after the message) when it could not.
    bool CreatePOSFile();
    void JumpToTillwo();
    bool ReadUpdatedPOSFile();
    // Gives the till's lines to the window after the operator saw them;
    // false (after the message) when a line names a picture that is no
    // longer in the sitting: nothing is changed then.
    bool InterpretNewOrderFile(const std::vector<std::vector<CStr255_AC>>& records);
    void PrepareForSendJobsToSpooler();

    // Checking out and delivering the order (CheckoutDelivery.cpp): the
    // check-out command ('prnt'), the e-mail road for order line `line`
    // (0-based), the delivery of the till's reply and the delivery without
    // the till.
    void CheckOut();
    void PrepareForSendJobsToSpooler2(short line);
    void SendAllJobsToSpooler();
    void SimplePrintWithoutTillwo();

    short GetItemCount() const { return fItemCount; }
    void SetItemCount(short count) { fItemCount = count; }
    // A 'wind' window (the point-of-sale confirmation) shows the lines' own texts.
    bool IsConfirmationLayout() const { return GetIdentifier() == MakeOSType("wind"); }
    TSessionPrintGridView* GetGrid() const;

    short fItemCount { 0 };
    bool fHasCDItem { false };

protected:
    void RemoveSelectedLines();
    void ScrollByRow(bool up);
    void OpenBigWindow();
    // The alignment and the controls' initial state, without registering.
    void SetUpWindow(TDocument* itsDocument);
    // Prints the lines one after the other from line 0 and finishes the CD,
    // USB and video outputs they collected.
    void DeliverLines();
    bool fRegistered { false };
};

class TBigSessionWindow : public TSessionPrintWindow {
public:
    TBigSessionWindow() = default;
    TBigSessionWindow(const TBigSessionWindow&) = default;
    TBigSessionWindow* Clone() const override { return new TBigSessionWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void Close() override;
};

// Makes (once) and shows the checkout window.
TSessionPrintWindow* OpenCheckoutWindow();

// After the settings window: an open checkout window with an 'emai' button
// moves it to (284, 184), or to (400, 400) when the e-mail button is hidden,
// and shows the button.
void PlaceCheckoutEmailButton();

void RegisterCheckoutClasses();
