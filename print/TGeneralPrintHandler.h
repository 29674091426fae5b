#pragma once
// The print request: one object per print, built by the caller, told what to
// print through PrintWhat and the setters, then run and destroyed. While it
// exists it is published in gCurrentPrintHandler, through which the page
// renderer, the job-file writers and the XML export ask what is being printed
// (WhatIsBeingPrinted, GetPackageToPrint, GetImageNumberToPrint2,
// getMyPackageQty, GetCanvasBeingPrinted). Construction restarts the job
// page counters gCurNum and gCurTotal.
//
// Every printing operation answers 0 when done (also when there was nothing
// to do, and for a cancel that is not an error), -1 when it failed or was
// cancelled, and 102 when an item of a package failed. A whole print (Print,
// PrintForQueue, PrintPackageSpecial) also ends with one outcome, and the
// images it printed are saved, unmarked, deleted or removed after printing
// only when that outcome is Done. Main thread only.

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"
#include "printers/canvases/CanvasRecord.h"

class CLongintList_AC;
class QString;
class TDropView;
struct tStudentOrderStruct;

// How a print ended: made, failed (the operator was told why), or cancelled
// by the operator.
enum class PrintOutcome { Done, Failed, Cancelled };

// The kinds of request (fPrintWhat).
inline constexpr short cPrint_Canvas = 0;
inline constexpr short cPrint_Package = 1;
inline constexpr short cPrint_Order = 2;
inline constexpr short cPrint_PackageForAllImages = 3;
inline constexpr short cPrint_PackageForMarkedImages = 4;
inline constexpr short cPrint_PackageDirect = 5;
inline constexpr short cPrint_CanvasDirect = 6;

class TGeneralPrintHandler {
public:
    // Clears every field, quantities 1, tells the current input handler (when
    // there is one) package 0 and quantity 0, sets gCurNum = 1 and
    // gCurTotal = 0 and publishes itself in gCurrentPrintHandler.
    TGeneralPrintHandler();
    // Sets gCurrentPrintHandler to null (whichever request is published).
    ~TGeneralPrintHandler();

    TGeneralPrintHandler(const TGeneralPrintHandler&) = delete;
    TGeneralPrintHandler& operator=(const TGeneralPrintHandler&) = delete;

    // Sets the kind, the background and job-file flags, and clears the drop
    // view (so SetDragAndDropView comes after it).
    void PrintWhat(short kind, bool background, bool jobFileFlag);
    void SetPrintPreview(bool preview) { fPrintPreview = preview; }
    void SetSaveToFile(bool saveToFile) { fSaveToFile = saveToFile; }
    // The package number as given; while the printing preference
    // promptForPackageNumber is on, the operator is asked instead ("Enter
    // Package Number" in window 1028; cancel gives package 0).
    void SetPackageNumberToPrint(short number);
    void SetCKTemplateToPrint(FSSpec templateFile) { fCKTemplateToPrint = templateFile; }
    const FSSpec& GetCKTemplateToPrint() const { return fCKTemplateToPrint; }
    // One picture keyed into the chroma-key template above, on a page of
    // that template (an order of the n-up chroma-key window): the picture by
    // its file. Its jobs carry that page with that picture, wherever the
    // picture stands in the sitting when they are written.
    void SetKeyedPictureToPrint(const FSSpec& picture) { fKeyedPictureToPrint = picture; }
    const FSSpec& GetKeyedPictureToPrint() const { return fKeyedPictureToPrint; }
    // Copies the canvas (null: a default canvas), sets the printer type and
    // derives the send-order, CD-original and flash-original flags; the
    // CD and flash items are those of the current canvas number.
    void SetCanvasToPrint(const tNewCanvasSizesVersion14* canvas, short printerType);
    void SetDragAndDropView(TDropView* view) { fDragAndDropView = view; }
    void SetImageNumberToPrint(short number) { fImageNumberToPrint = number; }
    void SetPrintOrderData(tStudentOrderStruct* order) { fPrintOrderData = order; }
    const tStudentOrderStruct* GetPrintOrderData() const { return fPrintOrderData; }
    // A canvas quantity set here is the number of copies printed: neither
    // the printer's default copies nor the quantity dialog replace it.
    void SetCanvasQuantity(short quantity)
    {
        fCanvasQuantity = quantity;
        fCanvasQuantitySet = true;
    }
    void SetPackageQuantity(short quantity) { fPackageQuantity = quantity; }
    void SetSessionPrintMode(bool on) { fSessionPrintMode = on; }
    bool GetSessionPrintMode() const { return fSessionPrintMode; }
    // A checkout collects the CD items of all its lines in the CD folder and
    // hands the folder to the burner once, after its last line: the request
    // neither empties the folder nor starts the burner.
    void SetCheckoutCD(bool on) { fCheckoutCD = on; }
    void SetCustomerID(const CStr255_AC& customerID);
    const CStr255_AC& GetCustomerID() const { return fCustomerID; }
    // The quantity is already settled by the caller: no quantity dialog is
    // shown for the request.
    void SetQuantityAsked(bool asked) { fQuantityAsked = asked; }
    bool IsQuantityAsked() const { return fQuantityAsked; }

    // Runs the request: validates, asks for quantities, dispatches by kind,
    // then restores the current canvas and graphics category. The print
    // starts with no image waiting as printed; when it is Done the images it
    // printed are saved, unmarked, deleted or removed as the printing
    // preferences ask, otherwise every image stays as it was.
    short Print();
    // The outcome of the last whole print of this request.
    PrintOutcome Outcome() const { return fOutcome; }
    // True while a whole print of this request runs.
    bool IsPrinting() const { return fPrinting; }
    // A step of the print that answers no error tells that the page was not
    // made all the same (the operator cancelled the system print dialog):
    // the print is then not Done.
    void NotePageNotMade() { fPageNotMade = true; }
    // The items of a package (bit i for item i + 1) that printed in an
    // earlier try of the same package: a package request (kinds 1 and 5)
    // prints only the others. After the print, the items printed so far.
    void SetPackageItemsPrinted(unsigned items) { fPackageItemsPrinted = items; }
    unsigned GetPackageItemsPrinted() const { return fPackageItemsPrinted; }
    // Settles fImageNumberToPrint for a package or for the canvas.
    void GetImageNumberToPrint(bool forPackage);

    // One canvas.
    short PrintCanvas();
    short PrintCanvasSpecial();
    // 0 when the page went to the system printer; -1 when it was cancelled
    // or could not be made (the preview window, which prints it, closed:
    // told to the operator).
    short DoChooserPrint4Canvas();

    // Packages and orders.
    short PrintPackage();
    short PrintPackageForAllImages(bool markedOnly);
    short PrintPackageSpecial();
    short PrintOrder();
    short CalculateNoOfPrints4Order();
    short PrintForQueue(short quantity);

    // Template checks before printing.
    short ValidateForEditableTextForTemplate(FSSpec templateFile, short* indexes);
    short ValidateForEditableTextForPackage(short package, short* indexes);
    short ValidateForEditableTextForOrder(tStudentOrderStruct* order, short* indexes);
    short ValidateAllTemplatesForEditableText();
    short ValidateForAttributeForTemplate(FSSpec templateFile);
    short ValidateForAttributeForPackage(short package);
    short ValidateForAttributeForOrder(tStudentOrderStruct* order);
    short ValidateAllTemplatesForAttribute();
    short ValidateForFileOverlayForTemplate(FSSpec templateFile);
    short ValidateForFileOverlayForPackage(short package);
    short ValidateForFileOverlayForOrder(tStudentOrderStruct* order);
    short ValidateAllTemplatesForFileOverlay();
    short ValidateForGroupPhotoForTemplate(FSSpec templateFile, CLongintList_AC* groupNumbers);
    short ValidateForGroupPhotoForPackage(short package, CLongintList_AC* groupNumbers);
    short ValidateForGroupPhotoForOrder(tStudentOrderStruct* order, CLongintList_AC* groupNumbers);
    short ValidateAllTemplatesForGroupPhoto();
    bool CheckForPrinterItemInPackage(short printerType);
    bool CheckForPrinterItemInOrder(short printerType);
    bool ValidateCanvas();

    // CD output around the items of a request (print/CDOutput.h).
    void Prepare4WriteCD();
    // 0 once the burner was started on the folder; -1, told to the
    // operator, when it could not be (the files stay in the folder).
    short FinishWriteCD();
    // Flash output around the items of a request (print/FlashOutput.h):
    // the staging folder emptied (kept in session print mode); after the
    // items copied into the customer's dated folder or handed to the flash
    // writer, or in session print mode only the item's USB contents folder
    // recorded. Both 0.
    void Prepare4WriteFloppy();
    short FinishWriteFloppy();
    // The checkout's hand-off of the staging folder and the USB contents
    // folders it recorded: to the flash writer (false, nothing sent, while
    // the flash-card writer is off) or with the movie to the video
    // companion (0).
    bool FinishWriteUSB();
    short FinishWriteVideo(const QString& movieFile);
    // The staging folder onto the top level of a card, which is then
    // unmounted; into the customer folder's date folder and the customer's
    // folder in it. Both 0; failures are shown to the operator.
    short FinishWriteFlashCard2(short vRefNum);
    short FinishWriteFlashCard3();

    short WhatIsBeingPrinted() const { return fPrintWhat; }
    short GetPackageToPrint() const { return fPackageNumberToPrint; }
    short GetImageNumberToPrint2() const { return fImageNumberToPrint; }
    short getMyPackageQty() const { return fPackageQuantity; }
    tNewCanvasSizesVersion14* GetCanvasBeingPrinted() { return &fCanvas; }
    short GetPrinterTypeToPrint() const { return fPrinterType; }
    short GetCanvasQuantity() const { return fCanvasQuantity; }
    bool IsBackgroundPrint() const { return fBackgroundPrint; }
    bool IsPrintPreview() const { return fPrintPreview; }
    bool IsSaveToFile() const { return fSaveToFile; }
    bool IsJobFileFlag() const { return fJobFileFlag; }
    TDropView* GetDragAndDropView() const { return fDragAndDropView; }

private:
    FSSpec fCKTemplateToPrint {};
    FSSpec fKeyedPictureToPrint {};
    CStr255_AC fCustomerID;
    bool fQuantityAsked { false };
    bool fSessionPrintMode { false };
    bool fCheckoutCD { false };
    bool fCanvasQuantitySet { false };
    bool fCustomerIDSet { false };
    short fPrintWhat { 0 };
    bool fBackgroundPrint { false };
    bool fPrintPreview { false };
    bool fSaveToFile { false };
    bool fSendOrderCanvas { false };
    bool fCDSaveAsOriginal { false };
    bool fJobFileFlag { false };
    bool fFloppySaveAsOriginal { false };
    short fPackageNumberToPrint { 0 };
    short fImageNumberToPrint { 0 };
    short fPrinterType { 0 };
    tNewCanvasSizesVersion14 fCanvas;
    tStudentOrderStruct* fPrintOrderData { nullptr };
    TDropView* fDragAndDropView { nullptr };
    short fCanvasQuantity { 1 };
    short fPackageQuantity { 1 };
    bool fAllImagesMode { false };
    PrintOutcome fOutcome { PrintOutcome::Failed };
    bool fPrinting { false };
    bool fPageNotMade { false };
    bool fCancelled { false };
    // A package of an order or of the images' loop failed, whatever the
    // last one answered.
    bool fPartFailed { false };
    unsigned fPackageItemsPrinted { 0 };

    short RunPrint(bool& dispatched);

    // A whole print of the request (Print, PrintForQueue,
    // PrintPackageSpecial): it starts with no image waiting as printed
    // (whatever a page drawn for the screen or an unfinished print left) and
    // ends with one outcome. End settles it: the images printed are applied
    // after a Done print that reached its output (`applyPrinted`) and
    // forgotten after any other; a print left by an exception is Failed.
    class WholePrint {
    public:
        explicit WholePrint(TGeneralPrintHandler& request);
        ~WholePrint();
        WholePrint(const WholePrint&) = delete;
        WholePrint& operator=(const WholePrint&) = delete;
        void End(short result, bool applyPrinted);

    private:
        TGeneralPrintHandler& fRequest;
        bool fEnded { false };
    };
};

// The one place where the outcome of a print reaches the images it printed
// (the input handler's printed lists): after a Done print they are saved,
// unmarked, deleted or removed as the printing preferences ask (a preview
// only empties the lists); after a failed or cancelled one the lists are
// emptied and every image stays as it was.
void SettlePrintedImages(PrintOutcome outcome, bool preview);

// Whether a package print (PrintPackage, PrintPackageSpecial) failed: the
// request refused, or one of its items not printed.
bool PackagePrintFailed(short result);

// The checkout, which collects package prints as order lines while session
// printing is on: given the image and package of a package print, it answers
// true when it took the print (nothing is printed then). Registered by the
// application; none: packages print at once.
using SessionPrintCollector = bool (*)(long imageNumber, long packageNumber);
void setSessionPrintCollector(SessionPrintCollector collector);

// The request that exists now, or null.
extern TGeneralPrintHandler* gCurrentPrintHandler;
// The job page counters: the job-file header numbers its pages with them (it
// fills gCurTotal with the page total while it is 0 and increments gCurNum
// per job written). Every request restarts them.
extern short gCurNum;
extern short gCurTotal;
