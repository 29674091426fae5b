#pragma once
// Answers the application's file dialogs in tests and records what each one
// showed. While a responder lives, every dialog (foundation/FileDialogs.h)
// is built as for the operator and handed to it instead of being run; the
// queued answers are used in order (a dialog without an answer is
// cancelled).

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QDialog;

namespace vorltest {

struct FileDialogRecord {
    QString prompt;        // the prompt line (empty when the dialog has none)
    QString title;
    QString folder;        // the folder the dialog opened in
    bool isSave { false };
    bool hasSaveAsPopup { false };
    QString startName;     // save dialogs: the name field as the dialog opened
    QString selectedText;  // save dialogs: the part of it that was selected
    QString finalName;     // save dialogs: the name field when answered
    QString finalSelectedText;
    QStringList offered;   // names listed in the opening folder, in order
};

class FileDialogResponder {
public:
    FileDialogResponder();
    ~FileDialogResponder();
    FileDialogResponder(const FileDialogResponder&) = delete;
    FileDialogResponder& operator=(const FileDialogResponder&) = delete;

    // Choose dialogs: selects the item at `path` and accepts.
    void AnswerPath(const std::string& path);
    // Save dialogs: when given, goes to `folder` and types `name`, then
    // picks `popupItem` (1-based; 0 leaves the popup alone), and accepts.
    void AnswerSave(int popupItem = 0, const std::string& folder = {}, const QString& name = {});
    void AnswerCancel();
    // myAskSaveChanges, and a button the application adds to a file dialog:
    // presses the button with this text.
    void AnswerButton(const QString& text);

    // Called with each dialog while it is up, before it is answered (to look
    // at what the caller did around it, or at the dialog itself).
    void WhileShown(std::function<void(QDialog*)> hook) { fWhileShown = std::move(hook); }

    const std::vector<FileDialogRecord>& Records() const { return fRecords; }

private:
    struct Answer {
        enum class Kind { path, save, cancel, button } kind { Kind::cancel };
        std::string path;
        int popupItem { 0 };
        QString name;
    };
    int Respond(QDialog* dialog);

    std::vector<Answer> fAnswers;
    std::size_t fNext { 0 };
    std::vector<FileDialogRecord> fRecords;
    std::function<void(QDialog*)> fWhileShown;
};

} // namespace vorltest
