#pragma once
// The print handler: the printer-specific half of a print. The print request
// decides what to print; for the current printer type it asks
// CreatePrintHandler for a handler, uses it for that one request and frees
// it with DestroyPrintHandler. A handler supplies the small settings record
// of every background job (GetPrintSettings) and renders the pages of the
// canvas from its template (PrepareForPrint), handing every page but the
// last to its output on the way.
//
// TVorlPrintHandler serves every printer type without a class of its own;
// the printer models derive from it (ModelPrintHandlers.h).
//
// Pages are 32-bit offscreen worlds that change owner with the calls:
// PrepareForPrint returns a page the caller owns; DoPrint takes the page
// when it answers 0, and leaves it the caller's otherwise.
//
// Main thread only.

#include "base/MacTypes.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"

class CFSSpec_AC;
class TView;
struct templateInfo;
struct tNewCanvasSizesVersion14;

// The settings that go into every background job. One process-wide record:
// every GetPrintSettings refills it and answers its address.
struct tPrintSettings {
    UInt8 mediaTypeMustMatch { 0 }; // from the printing preferences
    UInt8 useColorSettings { 0 };   // the spooler applies the model's colour settings
    void* colorSettings { nullptr }; // the model's colour-adjust record, or null
};

extern tPrintSettings gPrintSettings;
tPrintSettings* getMyPrintSettings();

// The model code of the system-printer handler: its further pages go to the
// system printer.
inline constexpr short kChooserPrinterModel = 8;

class TVorlPrintHandler {
public:
    TVorlPrintHandler() = default;
    TVorlPrintHandler(const TVorlPrintHandler&) = delete;
    TVorlPrintHandler& operator=(const TVorlPrintHandler&) = delete;
    // Handlers are freed through the base pointer.
    virtual ~TVorlPrintHandler() = default;

    // Sets the model's fields (the base sets nothing).
    virtual void InitializePrinterSettings();
    // Fills gPrintSettings (media-type switch of the printing preferences,
    // no colour settings), sets the mirror and grey switches of the
    // print-image-info record from the canvas, and answers gPrintSettings.
    virtual tPrintSettings* GetPrintSettings();
    // The model's colour values for the printer; the base answers null.
    virtual void* SetColorSettingsForPrinter(void* settings);
    // Renders the canvas's pages from its template, starting at image
    // `imageNumber` (image 1 for an all-images template). Every page but the
    // last goes to its output (DoPrint, or the preview for `isPreview`);
    // the last page is answered, owned by the caller. Null when there is
    // nothing to answer (missing template, too few marked images, a failed
    // render, an output that refused a page, an error).
    virtual GWorldPtr PrepareForPrint(short imageNumber, bool isPreview);
    // Shows (preview) or disposes of one page; takes the page when it
    // answers 0. The base sends the page to no device: printers without a
    // class of their own print through background jobs.
    virtual short DoPrint(GWorldPtr page, bool isPreview);

    // Background jobs (print/jobs/JobCreation.cpp): the canvas as job files
    // for the spooler, one per page; the downloaded image of a web print as
    // one special one-up job. false when a job could not be written (the
    // operator is told why).
    bool CreateJobFile4BackgroundPrinting(short imageNumber, bool jobFileFlag, bool stopProgress, TView* dropView);
    bool DoSpecialOneUpModePrintWithDownloadedImage(short imageNumber, bool jobFileFlag, bool stopProgress,
                                                    TView* view);
    // One job of the multiple chroma-key print mode: the page of the
    // chroma-key template `ckTemplate` (TPrintView::FillInImageFSSpec4BGPrintingNew)
    // written for `canvas`.
    bool CreateJobFile4BackgroundPrintingNew(short imageNumber, FSSpec ckTemplate, tNewCanvasSizesVersion14* canvas);
    // The XML description of the canvas's page for the processor
    // application, from image `imageNumber` on (TPrintView::WriteXMLFile);
    // no spooler folder is needed. false when nothing was written: too few
    // marked images, a missing template (message 3 of string list 4600) or
    // one that cannot be read, or an error (the operator is told).
    bool CreateXMLFileForPrinting(short imageNumber);

    // Save to file (print/handlers/SaveToFile.cpp), for any printer: the
    // operator names the file for the rendered page in the save dialog
    // (prompt 39, the save-as popup starting at the output preferences'
    // composition type, the current image's extension for "Original
    // Format"). True with `file` filled when the operator saved; false on a
    // cancel or without file dialogs. "Original Format" makes a JPEG: a page
    // has no original file.
    bool CanPrintToFile(CFSSpec_AC* file);
    // Writes `page` to `file` as the current save-as type, frees the page
    // and counts one print-to-file output. The file appears only once it is
    // whole: a failed write leaves no new file (nor changes an old one),
    // says "An error occured while trying to save the file!", counts
    // nothing and answers false.
    bool PrintToFile(GWorldPtr page, CFSSpec_AC file);

    // The resolution the handler's pages are drawn at and their files
    // carry: its canvas's, whichever canvas is current (72 without one).
    short PageResolution() const;

    void SetCanvas(tNewCanvasSizesVersion14* canvas) { fCanvas = canvas; }
    void SetPrinterType(short printerType) { fPrinterType = printerType; }
    void SetSaveToFile(bool saveToFile) { fSaveToFile = saveToFile; }

    // For a marked-images template: false (after a beep and alert 1002 with
    // the required number) when fewer images are marked than it needs.
    bool MarkedEnoughImages(templateInfo* info);
    // Restarts the one-up counters of `printView` (and, in the chroma-key
    // modes, those of the preview window's drop view).
    void ResetRunningVariables(TView* printView);

    // True once an output that copies the sitting's files itself (the CD's
    // and the flash drive's "save as original") failed to write one.
    bool OutputFailed() const { return fOutputFailed; }

    short fPrinterModel { 0 };  // 8: the system printer
    short fResolution { 0 };    // dots per inch of the printer; pages use the template's
    short fPrinterFamily { 0 }; // 1 Sony, 2 Fuji, 3 Kodak, 0 other
    tNewCanvasSizesVersion14* fCanvas { nullptr }; // not owned; outlives the handler
    bool fSaveToFile { false }; // render the first page only
    short fPrinterType { 0 };

protected:
    bool fOutputFailed { false };
};

// A new handler of the class for `printerType`, given the canvas, its
// printer settings initialised and the printer type set; the caller frees
// it with DestroyPrintHandler. Null for a printer type without a handler:
// "Printer Currently Not Supported!" is shown.
TVorlPrintHandler* CreatePrintHandler(short printerType, tNewCanvasSizesVersion14* canvas);
// True when CreatePrintHandler makes a handler for `printerType`: every type
// 1-58 but 14 (not used), 19 (the Fuji NC600, which this station cannot
// drive) and 35 (the print-to-CD set).
bool HasPrintHandler(short printerType);
// Frees `handler` (null is ignored).
void DestroyPrintHandler(short printerType, TVorlPrintHandler* handler);

// The handler of one request: made with CreatePrintHandler, freed with
// DestroyPrintHandler when the scope ends. Get() is null when the printer
// type has no handler.
class PrintHandlerScope {
public:
    PrintHandlerScope(short printerType, tNewCanvasSizesVersion14* canvas)
        : fPrinterType(printerType)
        , fHandler(CreatePrintHandler(printerType, canvas))
    {
    }
    ~PrintHandlerScope() { DestroyPrintHandler(fPrinterType, fHandler); }
    PrintHandlerScope(const PrintHandlerScope&) = delete;
    PrintHandlerScope& operator=(const PrintHandlerScope&) = delete;
    TVorlPrintHandler* Get() const { return fHandler; }

private:
    short fPrinterType;
    TVorlPrintHandler* fHandler;
};
