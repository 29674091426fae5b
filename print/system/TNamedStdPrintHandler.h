#pragma once
// The preview window's handler for the system printer (printer type 8): it
// prints the page the preview window renders, or a page a caller rendered
// (PrintOne), through the framework's print handler and the window's
// TChooserPrint view, and keeps its print settings in the system printer's
// settings file.

#include "framework/StdPrintHandler.h"

#include "graphics/QDTypes.h"

class PreviewWindowForPrinting;
class TChooserPrint;

// How many pages the system printer's handlers have printed since the
// start (Print that answered true): a caller that hands a print command on
// compares the count before and after. Main thread only.
unsigned long SystemPrintsMade();

class TNamedStdPrintHandler : public TStdPrintHandler {
public:
    // A print handler of `view` (the window's TChooserPrint), without document.
    explicit TNamedStdPrintHandler(TView* view);
    ~TNamedStdPrintHandler() override;

    // Remembers the window that renders the page and restores the print
    // settings from the settings file; a failure is only logged.
    void SetImageWindow(PreviewWindowForPrinting* window);
    PreviewWindowForPrinting* GetImageWindow() const { return imageWindow; }

    // The framework's defaults at the forced resolution of the system-printer
    // preferences.
    void SetDefaultPrintInfo() override;
    // 177 and 178 are not handled while the chooser canvas's template file
    // does not exist.
    bool DoPrintCommand(CommandNumber command) override;
    // Renders the preview window's page and prints it: 177 with the image
    // route of the system-printer preferences on goes through the image
    // route (ImagePrintRoute.h), everything else through the print loop. On
    // success runs the desktop-printer script, counts one print and lets the
    // input handler record the printed files. False when nothing was printed.
    bool Print(CommandNumber command) override;
    // The settings file of the system printer stands for `file`.
    using TStdPrintHandler::SavePrintInfo;
    void SavePrintInfo(TFile* file, bool makingCopy) override;
    const TPrintInfo* RestorePrintInfo(TFile* file, bool forPrinting) override;
    // The print-info record into a job file's resource fork; failures logged.
    void SavePrintInfo(TFile* jobFile);
    std::string GetDocName() override;
    // Checks that the chooser canvas's template fits the printable area,
    // then the job dialog.
    bool PoseJobDialog() override;

    // Prints a page rendered by a caller at once (no dialog, nothing
    // counted): colour-matched for the printer, mirrored when the
    // system-printer preferences say so. The handler takes the page in every
    // case. False for no page or when the print failed.
    bool PrintOne(GWorldPtr image);

private:
    TChooserPrint* ChooserView() const;
    // Hands the page to the view and runs the framework's print loop; the
    // view lets go of a page it did not draw.
    bool PrintPage(GWorldPtr page, CommandNumber command);
    // The image route: the page (taken) written as "testPdf2.jpg" at 72 dpi
    // in the miscellaneous folder and printed with the kept page setup,
    // without the job dialog. False when the file could not be written or
    // the print failed.
    bool PrintPageAsImage(GWorldPtr page);

    PreviewWindowForPrinting* imageWindow { nullptr };
};
