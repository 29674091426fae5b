#pragma once
// Answers the print handler's dialogs in tests (the job dialog, page setup
// and the print-to-file dialog) and records what each one was shown with.
// The queued answers are used in order; a dialog without an answer is
// cancelled.

#include "framework/StdPrintHandler.h"

#include <string>
#include <vector>

namespace vorltest {

class PrintDialogResponder {
public:
    struct Shown {
        TStdPrintHandler::DialogKind kind { TStdPrintHandler::DialogKind::job };
        std::string printerName; // the printer the dialog opened with (empty: a PDF file)
        std::string paperKey;    // Qt's page-size key ("Letter", "A4")
        int resolution { 0 };
        bool landscape { false };
        // Shown above every window, the floating and posed ones too.
        bool aboveAllWindows { false };
    };

    PrintDialogResponder();
    ~PrintDialogResponder();
    PrintDialogResponder(const PrintDialogResponder&) = delete;
    PrintDialogResponder& operator=(const PrintDialogResponder&) = delete;

    enum class Orientation { keep, portrait, landscape };
    // Accepts with this printer, paper (Qt's page-size key; empty strings
    // keep what the dialog shows) and orientation.
    void AnswerAccept(const std::string& printerName = {}, const std::string& paperKey = {},
                      Orientation orientation = Orientation::keep);
    // The print-to-file dialog: accepts with this PDF file.
    void AnswerFile(const std::string& path);
    void AnswerCancel();

    const std::vector<Shown>& Dialogs() const { return fShown; }

private:
    struct Answer {
        bool accept { false };
        std::string printerName;
        std::string paperKey;
        std::string file;
        Orientation orientation { Orientation::keep };
    };
    std::vector<Answer> fAnswers;
    std::vector<Shown> fShown;
};

} // namespace vorltest
