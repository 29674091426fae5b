/*
 * Stands in for the operator at the print handler's dialogs. The constructor installs a responder
 * that records the dialog's settings, then applies the oldest queued answer to the QPrinter and
 * returns whether it was accepted. Answers must be queued before the dialog they are meant for
 * comes up, and the object must live as long as the responder is installed, since the lambda holds
 * its address.
 */
#include "support/PrintDialogResponder.h"

#include <QDialog>
#include <QPageSize>
#include <QPrinter>

namespace vorltest {

namespace {

QPageSize pageSizeWithKey(const std::string& key)
{
    for (int id = 0; id < int(QPageSize::LastPageSize); ++id) {
        const QPageSize size(static_cast<QPageSize::PageSizeId>(id));
        if (size.key().toStdString() == key)
            return size;
    }
    // A default QPageSize is not valid, which is how the responder knows to leave the printer's
    // paper alone.
    return QPageSize();
}

} // namespace

PrintDialogResponder::PrintDialogResponder()
{
    TStdPrintHandler::SetDialogResponder([this](TStdPrintHandler::DialogKind kind, QDialog& dialog, QPrinter& printer) {
        Shown shown;
        shown.kind = kind;
        shown.aboveAllWindows = dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        if (printer.outputFormat() == QPrinter::NativeFormat)
            shown.printerName = printer.printerName().toStdString();
        shown.paperKey = printer.pageLayout().pageSize().key().toStdString();
        shown.resolution = printer.resolution();
        shown.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
        // Recorded before the answer is looked at, so cancelled dialogs count too and the values
        // are those the dialog opened with.
        fShown.push_back(shown);
        if (fAnswers.empty())
            return false;
        // A copy, because the erase below destroys the element.
        const Answer answer = fAnswers.front();
        fAnswers.erase(fAnswers.begin());
        if (!answer.accept)
            return false;
        if (!answer.printerName.empty())
            printer.setPrinterName(QString::fromStdString(answer.printerName));
        if (!answer.paperKey.empty()) {
            const QPageSize size = pageSizeWithKey(answer.paperKey);
            if (size.isValid())
                printer.setPageSize(size);
        }
        if (answer.orientation != Orientation::keep)
            printer.setPageOrientation(answer.orientation == Orientation::landscape ? QPageLayout::Landscape
                                                                                    : QPageLayout::Portrait);
        if (!answer.file.empty())
            printer.setOutputFileName(QString::fromStdString(answer.file));
        return true;
    });
}

PrintDialogResponder::~PrintDialogResponder()
{
    TStdPrintHandler::SetDialogResponder(nullptr);
}

void PrintDialogResponder::AnswerAccept(const std::string& printerName, const std::string& paperKey,
                                        Orientation orientation)
{
    fAnswers.push_back(Answer { true, printerName, paperKey, {}, orientation });
}

void PrintDialogResponder::AnswerFile(const std::string& path)
{
    // The orientation is left out and so stays at keep.
    fAnswers.push_back(Answer { true, {}, {}, path });
}

void PrintDialogResponder::AnswerCancel()
{
    // A default Answer has accept false, which the responder turns into a cancel.
    fAnswers.push_back(Answer {});
}

} // namespace vorltest
