/*
 * Answers the application's file dialogs and alerts from a queue and records what each one showed.
 * The constructor installs Respond as the dialog hook and the destructor removes it. Tests queue
 * their answers before the dialog opens; Respond takes the next one, runs the fWhileShown callback
 * if set, notes the dialog's state, acts on its widgets and returns a QDialog result code. For
 * save dialogs the name is noted before and after the answer, so tests can see what a format
 * change did to it.
 */
#include "support/FileDialogResponder.h"

#include "foundation/FileDialogs.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QAbstractProxyModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace vorltest {

namespace {

// The file system model reads folders on a thread: wait until the folder the
// dialog shows has been read (or a few seconds have passed).
QStringList OfferedNames(QFileDialog* dialog)
{
    auto* model = dialog->findChild<QFileSystemModel*>();
    auto* proxy = dialog->proxyModel();
    if (!model)
        return {};
    const QString folder = dialog->directory().absolutePath();
    bool loaded = false;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog,
                     [&loaded, folder](const QString& path) {
                         if (QFileInfo(path).absoluteFilePath() == folder)
                             loaded = true;
                     });
    QElapsedTimer timer;
    timer.start();
    // The limit keeps a folder whose signal came before the connection was made from blocking the
    // test.
    while (!loaded && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    QModelIndex root = model->index(folder);
    QStringList names;
    if (proxy) {
        // The proxy holds the rows left after the dialog's filtering, so the folder's index must
        // be mapped into it before counting.
        root = proxy->mapFromSource(root);
        for (int row = 0; row < proxy->rowCount(root); ++row)
            names << proxy->index(row, 0, root).data().toString();
    } else {
        for (int row = 0; row < model->rowCount(root); ++row)
            names << model->index(row, 0, root).data().toString();
    }
    // Sorted so that the recorded list does not depend on the order of the view.
    names.sort(Qt::CaseInsensitive);
    return names;
}

QLineEdit* NameField(QFileDialog* dialog)
{
    // This is the object name Qt's own dialog gives its name field; the result is null where there
    // is none.
    return dialog->findChild<QLineEdit*>("fileNameEdit");
}

} // namespace

FileDialogResponder::FileDialogResponder()
{
    SetFileDialogHook([this](QDialog* dialog) { return Respond(dialog); });
}

FileDialogResponder::~FileDialogResponder()
{
    SetFileDialogHook(nullptr);
}

void FileDialogResponder::AnswerPath(const std::string& path)
{
    fAnswers.push_back({ Answer::Kind::path, path, 0, {} });
}

void FileDialogResponder::AnswerSave(int popupItem, const std::string& folder, const QString& name)
{
    // `popupItem` counts from 1, and 0 leaves the popup alone. An empty folder or name likewise
    // leaves that part of the dialog as it is.
    fAnswers.push_back({ Answer::Kind::save, folder, popupItem, name });
}

void FileDialogResponder::AnswerCancel()
{
    fAnswers.push_back({ Answer::Kind::cancel, {}, 0, {} });
}

void FileDialogResponder::AnswerButton(const QString& text)
{
    // The text is compared whole with the button's, including any "&" that marks a shortcut.
    fAnswers.push_back({ Answer::Kind::button, {}, 0, text });
}

int FileDialogResponder::Respond(QDialog* dialog)
{
    // Every dialog uses up one answer, alerts included, even when its kind does not fit. With the
    // queue used up, a default Answer serves.
    const Answer answer = fNext < fAnswers.size() ? fAnswers[fNext++] : Answer {};
    // Runs before anything is recorded, so changes it makes to the dialog show in the record;
    // answers it queues are for later dialogs.
    if (fWhileShown)
        fWhileShown(dialog);

    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        FileDialogRecord record;
        record.title = box->windowTitle();
        record.prompt = box->text();
        fRecords.push_back(record);
        for (QAbstractButton* button : box->buttons()) {
            if (answer.kind == Answer::Kind::button && button->text() == answer.name) {
                button->click();
                return QDialog::Accepted;
            }
        }
        // An alert is rejected unless a button answer names one of its buttons.
        return QDialog::Rejected;
    }

    auto* files = qobject_cast<QFileDialog*>(dialog);
    if (!files)
        return QDialog::Rejected;
    FileDialogRecord record;
    if (auto* prompt = files->findChild<QLabel*>(kNavPromptLabelName))
        record.prompt = prompt->text();
    record.title = files->windowTitle();
    record.folder = files->directory().absolutePath();
    record.isSave = files->acceptMode() == QFileDialog::AcceptSave;
    auto* popup = files->findChild<QComboBox*>(kNavSaveAsPopupName);
    record.hasSaveAsPopup = popup != nullptr;
    QLineEdit* field = NameField(files);
    if (record.isSave && field) {
        record.startName = field->text();
        record.selectedText = field->selectedText();
    }
    // Read before the answer is carried out, since a save answer may move the dialog to another
    // folder.
    record.offered = OfferedNames(files);

    int result = QDialog::Rejected;
    switch (answer.kind) {
    case Answer::Kind::path:
        files->selectFile(QString::fromStdString(answer.path));
        result = QDialog::Accepted;
        break;
    case Answer::Kind::save:
        if (!answer.path.empty())
            files->setDirectory(QString::fromStdString(answer.path));
        if (!answer.name.isEmpty() && field)
            field->setText(answer.name);
        // The popup comes after the name, so that whatever the application does to the name on a
        // format change acts on the one entered above.
        if (popup && answer.popupItem > 0) {
            const int index = answer.popupItem - 1;
            // setCurrentIndex signals nothing when the index stays the same, so choosing the
            // current item is announced by hand. Item 2 is index 1.
            if (popup->currentIndex() == index)
                emit popup->activated(index);
            else
                popup->setCurrentIndex(index);
        }
        result = QDialog::Accepted;
        break;
    case Answer::Kind::button:
        // A button the application added to the dialog closes it itself.
        for (QPushButton* button : files->findChildren<QPushButton*>()) {
            if (button->text() == answer.name) {
                button->click();
                break;
            }
        }
        // The result stays Rejected here even when the button was found and clicked.
        break;
    case Answer::Kind::cancel:
        break;
    }
    if (record.isSave && field) {
        record.finalName = field->text();
        record.finalSelectedText = field->selectedText();
    }
    // Added last, once the final name is known. A dialog answered in the meantime, such as one
    // opened by the button clicked above, therefore comes earlier in fRecords.
    fRecords.push_back(record);
    return result;
}

} // namespace vorltest
