#pragma once
// The standard print handler: prints a view on a printer of the operating
// system through Qt Print Support (CUPS underneath), or into a PDF file.
//
// A print handler is a behaviour of the view it prints (the view owns and
// frees it) and handles the print commands that reach that view: 176 page
// setup (QPageSetupDialog), 177 print at once, 178 print with the job dialog
// (QPrintDialog), 179 print into a PDF file the operator names. The print
// loop makes a printer port of the printable area (device dots, white) per
// page, focuses the view on it and calls its Draw with the page's rectangle;
// the page then goes to the printer as an image at the device resolution.
// The settings live in a print-info record (framework/PrintInfo.h), which
// SavePrintInfo/RestorePrintInfo keep in a file's resource fork as 'PRNT' 128.
//
// Tests answer the dialogs with a responder (tests/support/PrintDialogResponder.h).
// Main thread only.

#include "framework/Behavior.h"
#include "framework/PrintInfo.h"

#include "base/MacTypes.h"

#include <functional>
#include <memory>
#include <string>

class QDialog;
class QPrinter;
class TDocument;
class TFile;
class TView;

enum : CommandNumber {
    cPageSetup = 176,
    cPrintOne = 177,    // print at once, without the job dialog
    cPrint = 178,       // print with the job dialog
    cPrintToFile = 179, // print into a PDF file
};

class TStdPrintHandler : public TBehavior {
public:
    // A print handler of `view` (which takes it as a behaviour and owns it),
    // with the default print info.
    TStdPrintHandler(TDocument* document, TView* view);
    ~TStdPrintHandler() override;
    TStdPrintHandler(const TStdPrintHandler&) = delete;
    TStdPrintHandler& operator=(const TStdPrintHandler&) = delete;

    // The print handler of a view, or null.
    static TStdPrintHandler* GetPrintHandler(const TView* view);

    TView* GetView() const { return fView; }
    TDocument* GetDocument() const { return fDocument; }

    // ---- Print info ---------------------------------------------------------
    const TPrintInfo& GetPrintInfo() const { return fPrintInfo; }
    void SetPrintInfo(const TPrintInfo& info);
    // The default printer of the system with its default paper, the highest
    // of its resolutions up to 600 dpi (else its lowest), portrait, one copy
    // (no printer: a 300-dpi PDF page of the locale's paper).
    virtual void SetDefaultPrintInfo();
    // The record as 'PRNT' 128 "PrintRec" in the file's resource fork (made
    // when missing; one there already is replaced). Failures are thrown.
    virtual void SavePrintInfo(TFile* file, bool makingCopy);
    // Reads 'PRNT' 128 of the file's resource fork and makes it this
    // handler's print info. Null (the print info unchanged) without a file,
    // a resource fork or the resource; a damaged record or fork is thrown.
    virtual const TPrintInfo* RestorePrintInfo(TFile* file, bool forPrinting);

    // ---- The print job, in device dots -------------------------------------
    short GetDeviceResolutionH() const;
    short GetDeviceResolutionV() const;
    // The printable area less the installed margins: (0, 0, width, height).
    Rect GetInkRect() const;
    // The paper, relative to the ink rectangle (its top left usually negative).
    Rect GetPaperRect() const;
    // Margins (left, top, right, bottom in the Rect's fields, points) kept
    // inside the paper on top of the printer's own; with areMinimum the
    // printer's unprintable edges count toward them.
    void InstallMargins(const Rect& margins, bool areMinimum);

    // ---- Commands ------------------------------------------------------------
    // True when the command was one of the print commands and was handled.
    virtual bool DoPrintCommand(CommandNumber command);
    // Enables 176-179.
    virtual void DoSetupPrintMenus();
    // Prints the view: 178 asks the job dialog first, 179 asks for the PDF
    // file first, 177 prints at once. True when the pages went out.
    virtual bool Print(CommandNumber command);
    // The job dialog; true when it was accepted (its choices are kept).
    virtual bool PoseJobDialog();
    // The page-setup dialog; true when it was accepted.
    virtual bool PosePageSetupDialog();
    // The job's title (the platform's queue shows it): the window's title,
    // else "Untitled". UTF-8.
    virtual std::string GetDocName();

    void DoMenuCommand(CommandNumber command) override;
    void DoSetupMenus() override;

    // Test seam: when set, the job, page-setup and print-to-file dialogs are
    // built and handed to the responder with the printer they set up instead
    // of being run. The responder may change the printer (name, paper,
    // output file) and answers true for an accept, false for a cancel.
    enum class DialogKind { job, pageSetup, printToFile };
    using DialogResponder = std::function<bool(DialogKind kind, QDialog& dialog, QPrinter& printer)>;
    static void SetDialogResponder(DialogResponder responder);
    // Runs a dialog of `kind` set up on `printer`, above every window (the
    // floating and posed ones too): the responder answers it when one is
    // set, else the operator. True for an accept.
    static bool RunPrintDialog(DialogKind kind, QDialog& dialog, QPrinter& printer);

private:
    QPrinter& Printer() const;
    void ConfigurePrinter(QPrinter& printer) const;
    void TakeFromPrinter(const QPrinter& printer);
    bool RunDialog(DialogKind kind, QDialog& dialog, QPrinter& printer);
    bool AskForPrintFile(QPrinter& printer);
    bool PrintPages(QPrinter& printer);

    TDocument* fDocument { nullptr };
    TView* fView { nullptr };
    TPrintInfo fPrintInfo;
    Rect fMargins { 0, 0, 0, 0 };
    bool fMarginsAreMinimum { true };
    mutable std::unique_ptr<QPrinter> fPrinter; // made from fPrintInfo when first asked
    QPrinter* fActivePrinter { nullptr };       // the printer of the print loop at work
};
