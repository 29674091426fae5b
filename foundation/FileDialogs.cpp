/*
 * Shows file, folder and save dialogs made of Qt widgets and answers in FSSpecs and error codes.
 * The file and folder entry points, free functions and CMyNavigation alike, fill a tDialogSetup
 * and pass it to RunDialog, which builds the dialog, filters what it lists and returns paths to be
 * turned into FSSpecs. The default folder, the original extension, the popup's item and the hook
 * are process-wide, so one dialog starts from what an earlier one left. The save-as type is read
 * when the popup is made and written back after a successful save. A file list that sorts by long
 * names closes the code.
 */
#include "foundation/FileDialogs.h"

#include "foundation/DateUtilities.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/StringUtilities.h"
#include "base/MacException_AC.h"
#include "files/DirectoryIDs.h"
#include "files/FinderInfo.h"
#include "files/MacNames.h"
#include "files/TFile.h"
#include "framework/Menus.h"
#include "system/Bundle.h"
#include "system/Log.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Read through DefaultFolderPath, which takes the volume and `parID` and ignores the name. The
// spec of a file therefore stands for the folder that holds it.
FSSpec gDefaultFolderFSSpec {};
// The popup's item, counted from 1. It outlives the dialog, because the save functions read it
// after RunDialog has returned.
short gSelectedItem = 1;
// The extension, with its dot, that item 1 of the popup ("Original Format") gives to a name.
CStr255_AC gOriginalExtension;
FileDialogHook gHook;

constexpr OSType kTextType = MakeOSType("TEXT");
constexpr OSType kApplicationType = MakeOSType("APPL");

// RunChooser receives these values as int and casts them back, so callers must pass a cast
// DialogKind and not a number of their own.
enum class DialogKind { chooseFile, chooseFolder, chooseObject, getFile, putFile };

// What the dialog offers: invisible items never; with a type, files of that
// Finder type (or, where the type has a usual extension, files without a
// Finder type that carry it); with the import filter, folders, 'TEXT' files
// and files ending exactly in ".txt" or ".TXT".
struct tOfferRules {
    OSType type { kAllFilesType };
    bool importFilter { false };
    // RunDialog sets this from the kind of dialog, so a value given in the setup has no effect.
    bool foldersOnly { false };
};

struct tDialogSetup {
    DialogKind kind { DialogKind::chooseFile };
    QString prompt;
    QString title;
    std::string startFolder;    // empty: the dialog's own choice
    QString defaultName;
    tOfferRules rules;
    // Looked at for chooseFile and getFile; chooseObject accepts several items regardless of it.
    bool multiple { false };
    bool saveAsPopup { false };
    // With the popup: the name field starts on `defaultName` (its base and
    // the chosen type's extension) instead of "Untitled".
    bool proposeName { false };
    // A button of the application's beside the dialog's own: it closes the
    // dialog without a choice (the platform's answer without a valid reply).
    QString extraButton;
};

// A result of noErr promises at least one path, which is why callers take front() or back()
// without a test of their own. With another result the paths are empty.
struct tDialogAnswer {
    OSErr result { userCanceledErr };
    std::vector<std::string> paths; // chosen items; for a put-file dialog the file to write
};

// The usual extensions of the file types whose files may come without Finder
// information (written by other programs or copied from other systems).
bool HasExtensionOfType(OSType type, const QString& fileName)
{
    // suffix() is the text after the last dot, so "LIST.TXT" gives "txt" here. Types not named
    // below have no usual extension and get false.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (type == kTextType)
        return suffix == "txt" || suffix == "text" || suffix == "csv" || suffix == "tab";
    if (type == MakeOSType("pref") || type == MakeOSType("qvip"))
        return suffix == "plist";
    return false;
}

// Folders and files keep their flags in different Finder records, so the caller has to say which
// one it asks for. A folder's type is given as 0. On false the outputs are unchanged and the
// caller treats the item as one without Finder information.
bool ReadFinderFlags(const std::string& path, bool isDir, UInt16& flags, OSType& type)
{
    FSSpec fileSpec {};
    if (PathToFSSpec(path, &fileSpec) != noErr)
        return false;
    if (isDir) {
        DInfo info {};
        if (FSpGetDInfo(&fileSpec, &info) != noErr)
            return false;
        flags = info.frFlags;
        type = 0;
        return true;
    }
    FInfo info {};
    if (FSpGetFInfo(&fileSpec, &info) != noErr)
        return false;
    flags = info.fdFlags;
    type = info.fdType;
    return true;
}

// Decides row by row what the dialog lists. The tests run from the widest to the narrowest: the
// way to the current folder, hidden items, folders, and last the rules for files. Moving a test
// changes the outcome, since the first one that applies settles the row.
class tOfferFilter : public QSortFilterProxyModel {
public:
    tOfferFilter(const tOfferRules& rules, QObject* parent)
        : QSortFilterProxyModel(parent)
        , fRules(rules)
    {
    }

    // The folder the dialog shows: it and the folders leading to it stay
    // reachable even when they are hidden themselves.
    void SetCurrentFolder(const QString& folder)
    {
        // The path is made absolute because the filter compares it as text with the absolute paths
        // of the rows. invalidateFilter makes the rows be judged again for the new folder.
        fCurrentFolder = QFileInfo(folder).absoluteFilePath();
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override
    {
        auto* model = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!model)
            return true;
        const QModelIndex index = model->index(sourceRow, 0, sourceParent);
        const QFileInfo info = model->fileInfo(index);
        const QString absolute = info.absoluteFilePath();
        // The added '/' limits the match to real parents. With "/Data/Photos/May" as the current
        // folder the row "/Data/Photos" passes, but "/Data/Pho" does not, although its text is a
        // beginning too.
        if (info.isRoot() || (info.isDir() && !fCurrentFolder.isEmpty()
                              && (fCurrentFolder == absolute || fCurrentFolder.startsWith(absolute + '/'))))
            return true;
        const QString name = info.fileName();
        if (name.startsWith('.'))
            return false;
        const std::string path = absolute.toStdString();
        const bool isDir = info.isDir();
        UInt16 flags = 0;
        OSType type = 0;
        const bool hasInfo = ReadFinderFlags(path, isDir, flags, type);
        if (hasInfo && (flags & kIsInvisible))
            return false;
        // Folders pass before the file rules are looked at; otherwise a dialog for one file type
        // would offer no way into a sub-folder.
        if (isDir)
            return true;
        if (fRules.foldersOnly)
            return false;
        if (fRules.importFilter) {
            if (hasInfo && type == kTextType)
                return true;
            // Text lists by their names too; spreadsheets export theirs as ".csv".
            const QString suffix = info.suffix();
            // The case counts for text files and not for spreadsheets: without a 'TEXT' type
            // "list.Txt" is refused, while "list.Csv" is offered.
            return !suffix.isEmpty() && (suffix == "txt" || suffix == "TXT" || suffix.compare("csv", Qt::CaseInsensitive) == 0)
                && name.endsWith("." + suffix);
        }
        if (fRules.type == kAllFilesType)
            return true;
        if (hasInfo && type == fRules.type)
            return true;
        // An application need not carry the 'APPL' type; the executable permission is enough.
        if (fRules.type == kApplicationType)
            return info.isExecutable();
        // The extension stands in for a missing type and does not overrule one: a ".txt" file that
        // carries some other Finder type is not offered as 'TEXT'.
        return (!hasInfo || type == 0) && HasExtensionOfType(fRules.type, name);
    }

private:
    tOfferRules fRules;
    QString fCurrentFolder;
};

QString PromptText(short index)
{
    // A Pascal string: text[0] holds the length and the characters start at text[1]. It starts out
    // empty, and RunDialog hides the label of an empty prompt.
    Str255 text { 0 };
    GetIndString(text, kNavPromptList, index);
    return QString::fromStdString(MacRomanToUtf8(std::string_view(reinterpret_cast<const char*>(text + 1), text[0])));
}

// An empty result means that the folder could not be resolved. It can go straight into
// startFolder, where empty leaves the choice to the dialog.
std::string FolderPathOf(SInt16 vRefNum, SInt32 dirID)
{
    std::string path;
    if (PathOfDirID(vRefNum, dirID, path) != noErr)
        return {};
    return path;
}

// The folder an FSSpec names: the folder itself in folder-id form, else the
// folder that holds the item.
std::string StartFolderOf(const FSSpec& fileSpec)
{
    if (fileSpec.name[0] == 0)
        return FolderPathOf(fileSpec.vRefNum, fileSpec.parID);
    std::string path;
    // When no path can be made for the item, the folder named by `parID` is still a usable place
    // to start.
    if (FSSpecToPath(fileSpec, path) != noErr)
        return FolderPathOf(fileSpec.vRefNum, fileSpec.parID);
    QFileInfo info(QString::fromStdString(path));
    // An item that is a folder is opened itself. For a file the holding folder is taken from the
    // text of the path, so the file need not exist.
    if (info.isDir())
        return path;
    return info.absolutePath().toStdString();
}

// "fileNameEdit" is the object name Qt gives the field in its own dialog. A null result is
// possible, and the callers test for it.
QLineEdit* NameField(QFileDialog& dialog)
{
    return dialog.findChild<QLineEdit*>("fileNameEdit");
}

// The popup handler: the name gets the extension of the chosen item and the
// base part is selected, so typing replaces it and keeps the extension.
void HandleCommandPopup(QFileDialog& dialog, int item)
{
    // Kept in the global because the save functions read the item after the dialog has closed.
    gSelectedItem = static_cast<short>(std::max(1, item));
    QLineEdit* field = NameField(dialog);
    if (!field)
        return;
    const CStr255_AC current = CStr255_AC::FromUtf8(field->text().toStdString());
    short baseLength = 0;
    // With item 3 the name "scan.TIF" becomes "scan.JPG" and baseLength is 4.
    const CStr255_AC renamed = ApplySaveAsTypeToName(gSelectedItem, current, &baseLength);
    const QString text = QString::fromStdString(renamed.ToUtf8());
    field->setText(text);
    // baseLength counts bytes of the Mac string while the field counts characters of a QString, so
    // the base is converted by itself and measured again.
    field->setSelection(0, QString::fromStdString(CStr255_AC::FromBytes(renamed.Bytes().substr(0, baseLength)).ToUtf8()).size());
}

// Starts the name field as the base of `name` plus the extension of the
// popup's item, with the base selected.
void SetProposedName(QFileDialog& dialog, const QString& name)
{
    short baseLength = 0;
    const CStr255_AC proposed
        = ApplySaveAsTypeToName(gSelectedItem, CStr255_AC::FromUtf8(name.toStdString()), &baseLength);
    const QString text = QString::fromStdString(proposed.ToUtf8());
    // The name is also put into the field directly, because the selection that follows is measured
    // on exactly this text.
    dialog.selectFile(text);
    if (QLineEdit* field = NameField(dialog)) {
        field->setText(text);
        field->setSelection(0, QString::fromStdString(CStr255_AC::FromBytes(proposed.Bytes().substr(0, baseLength)).ToUtf8()).size());
    }
}

// Must run before SetProposedName and SetUntitledName, since it loads gSelectedItem, from which
// both take the extension. It needs the dialog's grid and adds its row at the bottom.
void AddSaveAsPopup(QFileDialog& dialog, QGridLayout* grid)
{
    // The popup starts at the save-as type chosen last (or set by the caller).
    gSelectedItem = getCurrentSaveAsType();
    auto* popup = new QComboBox(&dialog);
    popup->setObjectName(kNavSaveAsPopupName);
    // The items of menu 132 where the resources have it (a caller may disable
    // some while its dialog is up), else the nine types by name.
    MenuRef menu = GetMenu(kSaveAsPopupMenuID);
    // A menu with fewer than nine items is passed over in favour of the fixed labels, as the item
    // numbers have to agree with GetSaveAsTypeExtension.
    if (menu && CountMenuItems(menu) >= 9) {
        for (short item = 1; item <= 9; ++item) {
            Str255 text { 0 };
            GetMenuItemText(menu, item, text);
            popup->addItem(QString::fromStdString(CStr255_AC(text).ToUtf8()));
            if (!IsMenuItemEnabled(menu, item)) {
                // Menu items count from 1 and rows of the combo box from 0, hence item - 1. The
                // cast holds for the standard model a QComboBox makes for itself.
                if (auto* model = qobject_cast<QStandardItemModel*>(popup->model()))
                    model->item(item - 1)->setEnabled(false);
            }
        }
    } else {
        for (const char* label : { "Original Format", "TIFF", "JPEG", "PICT", "RAW", "TIFF", "TARGA", "Photoshop", "PNG" })
            popup->addItem(QString::fromLatin1(label));
    }
    // The row is set before the signals are connected, so the handler does not run while the
    // dialog is being built. The clamp keeps a stored type outside 1 to 9 on an existing row.
    popup->setCurrentIndex(std::clamp<int>(gSelectedItem, 1, 9) - 1);
    // Both signals are needed: picking the item already shown emits activated alone, and a change
    // made by program emits currentIndexChanged alone.
    QObject::connect(popup, &QComboBox::activated, &dialog,
                     [&dialog](int index) { HandleCommandPopup(dialog, index + 1); });
    QObject::connect(popup, &QComboBox::currentIndexChanged, &dialog,
                     [&dialog](int index) { HandleCommandPopup(dialog, index + 1); });
    auto* label = new QLabel(QStringLiteral("Format:"), &dialog);
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(popup, row, 1);
}

// Starts the name field as "Untitled" plus the extension of the popup's
// item, with "Untitled" selected.
void SetUntitledName(QFileDialog& dialog)
{
    // Item 1 takes the extension of the original file, which may be empty; item 3 gives
    // "Untitled.JPG".
    const CStr255_AC extension = gSelectedItem > 1 ? GetSaveAsTypeExtension(gSelectedItem) : gOriginalExtension;
    const QString name = QStringLiteral("Untitled") + QString::fromStdString(extension.ToUtf8());
    dialog.selectFile(name);
    if (QLineEdit* field = NameField(dialog)) {
        field->setText(name);
        // 8 is the length of "Untitled", so the extension stays outside the selection.
        field->setSelection(0, 8);
    }
}

// Builds one dialog from the setup, runs it and returns absolute paths. The order matters: the
// filter and the start folder come before the name is proposed, and the popup before the name that
// takes its extension. The result is noErr with paths, userCanceledErr for a cancel, -1 for the
// extra button or an empty selection, and paramErr where there is no QApplication.
tDialogAnswer RunDialog(const tDialogSetup& setup)
{
    tDialogAnswer answer;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        NSLog("file dialog: no application to show it in");
        answer.result = paramErr;
        return answer;
    }
    // Made in its start folder: a dialog made elsewhere would first list the
    // folder the last dialog was in (or what is left of it).
    QFileDialog dialog(nullptr, QString(), QString::fromStdString(setup.startFolder));
    // The offer filter, the added rows and the name field work on the widgets of Qt's own dialog;
    // a native one would not have them.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontResolveSymlinks, false);
    // It comes above every window, as an alert does: the settings window and
    // the floating windows that open it stay on top of the others.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.setFilter(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot);
    if (!setup.title.isEmpty())
        dialog.setWindowTitle(setup.title);
    switch (setup.kind) {
    case DialogKind::chooseFile:
    case DialogKind::getFile:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(setup.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        break;
    case DialogKind::chooseObject:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case DialogKind::chooseFolder:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        break;
    case DialogKind::putFile:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    }
    tOfferRules rules = setup.rules;
    rules.foldersOnly = setup.kind == DialogKind::chooseFolder;
    // The filter is a child of the dialog and is deleted with it. It gets a copy of the rules, so
    // the setup is not needed by it later.
    auto* filter = new tOfferFilter(rules, &dialog);
    dialog.setProxyModel(filter);
    if (!setup.startFolder.empty())
        dialog.setDirectory(QString::fromStdString(setup.startFolder));
    // The first folder is handed over here, because directoryEntered tells only of later moves by
    // the user.
    filter->SetCurrentFolder(dialog.directory().absolutePath());
    QObject::connect(&dialog, &QFileDialog::directoryEntered, filter,
                     [filter](const QString& folder) { filter->SetCurrentFolder(folder); });

    // Qt's own dialog has a grid layout. Should the cast fail, the rows are not added, and a save
    // dialog does without the popup and starts on defaultName.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    auto* prompt = new QLabel(setup.prompt, &dialog);
    prompt->setObjectName(kNavPromptLabelName);
    prompt->setWordWrap(true);
    if (grid)
        grid->addWidget(prompt, grid->rowCount(), 0, 1, grid->columnCount());
    if (setup.prompt.isEmpty())
        prompt->hide();

    if (setup.kind == DialogKind::putFile) {
        if (setup.saveAsPopup && grid) {
            AddSaveAsPopup(dialog, grid);
            if (setup.proposeName && !setup.defaultName.isEmpty())
                SetProposedName(dialog, setup.defaultName);
            else
                SetUntitledName(dialog);
        } else if (!setup.defaultName.isEmpty()) {
            dialog.selectFile(setup.defaultName);
        }
    }

    bool extraPressed = false;
    if (!setup.extraButton.isEmpty()) {
        auto* extra = new QPushButton(setup.extraButton, &dialog);
        // Without this Return could press the application's button in place of the dialog's own
        // default.
        extra->setAutoDefault(false);
        if (grid)
            grid->addWidget(extra, grid->rowCount(), 0, 1, grid->columnCount());
        // reject() by itself looks like a cancel to the code below; the flag tells the two apart.
        // It is captured by reference and must live until the dialog has finished.
        QObject::connect(extra, &QPushButton::clicked, &dialog, [&dialog, &extraPressed] {
            extraPressed = true;
            dialog.reject();
        });
    }

    int code = QDialog::Rejected;
    // With a hook set, exec is not called here. The hook gets the finished dialog, and its return
    // value must be QDialog::Accepted for the chosen paths to be read.
    if (gHook) {
        code = gHook(&dialog);
    } else {
        if (setup.kind == DialogKind::putFile && setup.saveAsPopup) {
            // The dialog selects the whole name when it appears: select the
            // base part again once it is shown.
            QTimer::singleShot(0, &dialog, [&dialog] {
                if (QLineEdit* field = NameField(dialog)) {
                    const QString text = field->text();
                    const int dot = text.lastIndexOf('.');
                    // For "scan.JPG" the dot is at 4 and four characters are selected. A name
                    // without a dot, or with its single dot at the start, is selected whole.
                    field->setSelection(0, dot > 0 ? dot : text.size());
                }
            });
        }
        code = dialog.exec();
    }
    // Looked at before the code, which is Rejected for the extra button as well.
    if (extraPressed) {
        answer.result = OSErr(-1);
        return answer;
    }
    if (code != QDialog::Accepted) {
        answer.result = userCanceledErr;
        return answer;
    }
    for (const QString& file : dialog.selectedFiles())
        answer.paths.push_back(QFileInfo(file).absoluteFilePath().toStdString());
    answer.result = answer.paths.empty() ? OSErr(-1) : OSErr(noErr);
    return answer;
}

// The file a put-file dialog names, in item form: the folder must exist, the
// file need not. bdNamErr for a name that cannot be a Mac name.
OSErr SpecOfFileToWrite(const std::string& path, FSSpec& fileSpec)
{
    const QFileInfo info(QString::fromStdString(path));
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    // The folder is resolved apart from the name, because a file that is yet to be written has no
    // catalog entry to look up.
    if (OSErr err = DirIDOfPath(info.absolutePath().toStdString(), &vRefNum, &dirID); err != noErr)
        return err;
    const std::string macName = DiskNameToMacName(info.fileName().toStdString());
    // An FSSpec name holds at most 63 characters. The length is tested on the converted Mac name,
    // which can differ from that of the name on disk.
    if (macName.empty() || macName.size() > 63)
        return bdNamErr;
    Str255 name { 0 };
    name[0] = static_cast<unsigned char>(macName.size());
    std::memcpy(name + 1, macName.data(), macName.size());
    FSSpec made {};
    const OSErr err = FSMakeFSSpec(vRefNum, dirID, name, &made);
    // fnfErr is the normal answer for a new file and still leaves a filled spec. The caller's spec
    // is written after the last test, so an error leaves it as it was.
    if (err != noErr && err != fnfErr)
        return err;
    fileSpec = made;
    return noErr;
}

void FillSelection(const tDialogAnswer& answer, NavReplyRecord& reply)
{
    // The reply is cleared first, so items of an earlier dialog cannot remain. Paths that give no
    // FSSpec are passed over, and the record is valid if one or more are left.
    reply = NavReplyRecord {};
    for (const std::string& path : answer.paths) {
        FSSpec fileSpec {};
        if (PathToFSSpec(path, &fileSpec) == noErr)
            reply.selection.push_back(fileSpec);
    }
    reply.validRecord = !reply.selection.empty();
}

// A chosen folder's volume and its own directory id.
bool FolderIdentity(const std::string& path, short& vRefNum, long& dirID)
{
    SInt16 v = 0;
    SInt32 id = 0;
    if (DirIDOfPath(path, &v, &id) != noErr)
        return false;
    vRefNum = v;
    dirID = id;
    return true;
}

std::string DefaultFolderPath()
{
    return FolderPathOf(gDefaultFolderFSSpec.vRefNum, gDefaultFolderFSSpec.parID);
}

QString Utf8Of(const CStr255_AC& text)
{
    return QString::fromStdString(text.ToUtf8());
}

// The one-call file dialogs: the caller's fileSpec gets the last chosen file.
OSErr ChooseOneFile(FSSpec* fileSpec, tDialogSetup setup, bool lastItem)
{
    if (fileSpec && setup.startFolder.empty())
        setup.startFolder = StartFolderOf(*fileSpec);
    const tDialogAnswer answer = RunDialog(setup);
    if (answer.result != noErr)
        return answer.result;
    const std::string& chosen = lastItem ? answer.paths.back() : answer.paths.front();
    FSSpec made {};
    if (OSErr err = PathToFSSpec(chosen, &made); err != noErr)
        return err;
    if (fileSpec)
        *fileSpec = made;
    return noErr;
}

} // namespace

// ---- Process-wide state ----------------------------------------------------------

namespace {
// The save-as type kept between dialogs, numbered as the popup's items. AddSaveAsPopup copies it
// to gSelectedItem, which follows the popup; a cancelled dialog therefore leaves this value alone.
short gCurrentSaveFileType = 1;
} // namespace

void setCurrentSaveAsType(short type)
{
    gCurrentSaveFileType = type;
}

short getCurrentSaveAsType()
{
    return gCurrentSaveFileType;
}

FSSpec& gDefaultFolderFSSpecRef()
{
    return gDefaultFolderFSSpec;
}

short& gSelectedItemRef()
{
    return gSelectedItem;
}

CStr255_AC& gOriginalExtensionRef()
{
    return gOriginalExtension;
}

// An empty hook brings back the normal run with exec.
void SetFileDialogHook(FileDialogHook hook)
{
    gHook = std::move(hook);
}

// A null pointer keeps the folder set before.
void setDefaultFolder(const FSSpec* folder)
{
    if (folder)
        gDefaultFolderFSSpec = *folder;
}

void setDefaultExtension(const CStr255_AC& extension)
{
    gOriginalExtension = extension;
}

bool NavigationServicesAvailable()
{
    return true;
}

// False for a folder, for a missing item and for a spec without a path. QFileInfo looks through
// links, so a link counts as what it points at.
bool IsFile(FSSpec fileSpec)
{
    std::string path;
    if (FSSpecToPath(fileSpec, path) != noErr)
        return false;
    const QFileInfo info(QString::fromStdString(path));
    return info.exists() && !info.isDir();
}

// Items 2 and 6 are both TIFF. Item 1 and numbers outside the list give an empty text; the
// functions that build names use the original extension for item 1 instead.
CStr255_AC GetSaveAsTypeExtension(short item)
{
    switch (item) {
    case 2:
    case 6:
        return ".TIF";
    case 3:
        return ".JPG";
    case 4:
        return ".PCT";
    case 5:
        return ".RAW";
    case 7:
        return ".TARGA";
    case 8:
        return ".PSD";
    case 9:
        return ".PNG";
    default:
        return "";
    }
}

// Replaces the text from the last dot on: "a.b.tif" with item 9 gives "a.b.PNG" and a selected
// length of 3. A dot at the very start is part of the base, so ".notes" becomes ".notes.PNG" with
// length 6. The length is in bytes of the Mac string, and the pointer for it may be null.
CStr255_AC ApplySaveAsTypeToName(short item, const CStr255_AC& name, short* selectedLength)
{
    std::string_view bytes = name.Bytes();
    if (const std::size_t dot = bytes.rfind('.'); dot != std::string_view::npos && dot > 0)
        bytes = bytes.substr(0, dot);
    const CStr255_AC extension = item > 1 ? GetSaveAsTypeExtension(item) : gOriginalExtension;
    CStr255_AC renamed = CStr255_AC::FromBytes(bytes);
    renamed += extension;
    if (selectedLength)
        *selectedLength = static_cast<short>(bytes.size());
    return renamed;
}

// ---- CMyNavigation -------------------------------------------------------------------

CMyNavigation::CMyNavigation() = default;
CMyNavigation::~CMyNavigation() = default;

void CMyNavigation::SetPrompt(short index)
{
    Str255 text { 0 };
    GetIndString(text, kNavPromptList, index);
    fMessage = CStr255_AC(text);
}

void CMyNavigation::SetMessage(const CStr255_AC& message)
{
    fMessage = message;
}

// Null stands for no title, and RunDialog then leaves the window's title to Qt.
void CMyNavigation::SetTitle(const unsigned char* title)
{
    fTitle = title ? CStr255_AC(title) : CStr255_AC();
}

void CMyNavigation::SetDefaultName(const CStr255_AC& name)
{
    fDefaultName = name;
}

// The folder goes into the process-wide default, so it also affects other dialogs that fall back
// on it. With null the flag is still set, and this object opens in the default left by an earlier
// call.
void CMyNavigation::SetDefaultFolder(const FSSpec* folder)
{
    setDefaultFolder(folder);
    fUsesDefaultFolder = true;
}

// The type serves to choose between the dialogs in SaveFile; the file written is not given this
// type here.
void CMyNavigation::SetSaveFileType(unsigned long type)
{
    fSaveFileType = static_cast<OSType>(type);
}

void CMyNavigation::SetChooseFileType(OSType type)
{
    fTypeList = type;
}

// Common path of the Choose methods. A cancel or an error returns before fReply is filled, so the
// reply of an earlier run stays in it; look at the code before using the selection.
OSErr CMyNavigation::RunChooser(int mode)
{
    tDialogSetup setup;
    setup.kind = static_cast<DialogKind>(mode);
    setup.prompt = Utf8Of(fMessage);
    setup.title = Utf8Of(fTitle);
    if (fUsesDefaultFolder)
        setup.startFolder = DefaultFolderPath();
    // fTypeList restricts chooseFile alone. The folder and object dialogs keep kAllFilesType even
    // when a type has been set.
    if (setup.kind == DialogKind::chooseFile)
        setup.rules.type = fTypeList;
    const tDialogAnswer answer = RunDialog(setup);
    if (answer.result != noErr)
        return answer.result;
    FillSelection(answer, fReply);
    return fReply.validRecord ? OSErr(noErr) : OSErr(-1);
}

OSErr CMyNavigation::ChooseFile()
{
    return RunChooser(static_cast<int>(DialogKind::chooseFile));
}

OSErr CMyNavigation::ChooseFolder()
{
    return RunChooser(static_cast<int>(DialogKind::chooseFolder));
}

OSErr CMyNavigation::ChooseObject()
{
    const OSErr err = RunChooser(static_cast<int>(DialogKind::chooseObject));
    NSLog("the error = %d", err);
    fHasReply = true;
    return err;
}

OSErr CMyNavigation::ChooseObjectReturnList(AEDescList* list)
{
    const OSErr err = RunChooser(static_cast<int>(DialogKind::chooseObject));
    if (err == noErr && list)
        *list = fReply.selection;
    // The selection now belongs to the caller's list and the reply is emptied, so
    // GetSelectedFolderFSSpec throws until another Choose method has filled it.
    fReply = NavReplyRecord {};
    return err;
}

OSErr CMyNavigation::ChooseApplication()
{
    const OSType saved = fTypeList;
    // The type is swapped in for this one run and put back whatever the outcome. The run has to
    // use chooseFile, the kind that looks at the type.
    fTypeList = kApplicationType;
    const OSErr err = RunChooser(static_cast<int>(DialogKind::chooseFile));
    fTypeList = saved;
    fHasReply = true;
    return err;
}

// Common path of the save methods: asks for a name and returns the spec of the file to write,
// without creating or opening it. `fileSpec` may be null; otherwise it can suggest the folder and
// gets the answer on success.
OSErr CMyNavigation::RunSave(FSSpec* fileSpec, bool withPopup)
{
    tDialogSetup setup;
    setup.kind = DialogKind::putFile;
    setup.prompt = Utf8Of(fMessage);
    setup.title = Utf8Of(fTitle);
    setup.defaultName = Utf8Of(fDefaultName);
    setup.saveAsPopup = withPopup;
    // With the popup the process-wide default folder is tried even if this object has set none.
    // The folder of the caller's spec comes into play when that gives no path.
    if (fUsesDefaultFolder || withPopup)
        setup.startFolder = DefaultFolderPath();
    if (setup.startFolder.empty() && fileSpec)
        setup.startFolder = StartFolderOf(*fileSpec);
    const tDialogAnswer answer = RunDialog(setup);
    if (answer.result != noErr)
        return answer.result;
    FSSpec target {};
    if (OSErr err = SpecOfFileToWrite(answer.paths.front(), target); err != noErr)
        return err;
    if (fileSpec)
        *fileSpec = target;
    setCurrentSaveAsType(gSelectedItem);
    return noErr;
}

// Text files have one format, so the popup is left out for 'TEXT' and shown for other types.
OSErr CMyNavigation::SaveFile(FSSpec* fileSpec)
{
    return RunSave(fileSpec, fSaveFileType != kTextType);
}

OSErr CMyNavigation::SaveTemplateFile(FSSpec* fileSpec)
{
    return RunSave(fileSpec, false);
}

// Gives the first item of the last reply and throws when there is none, so call it after a Choose
// method that returned noErr.
void CMyNavigation::GetSelectedFolderFSSpec(FSSpec* fileSpec) const
{
    if (fReply.selection.empty())
        throw CMacException_AC(paramErr, "the dialog's selection holds no item");
    if (fileSpec)
        *fileSpec = fReply.selection.front();
}

// ---- Ready-made dialogs ------------------------------------------------------------------

bool myNewChooseFolder(short& vRefNum, long& dirID, bool, short index)
{
    CVorlNavClass nav;
    FSSpec start { vRefNum, static_cast<SInt32>(dirID), { 0 } };
    nav.SetDefaultFolder(&start);
    nav.SetPrompt(index);
    if (!nav.ChooseFolder())
        return false;
    FSSpec chosen {};
    nav.GetSelectedFolderFSSpec(&chosen);
    vRefNum = chosen.vRefNum;
    dirID = chosen.parID;
    if (chosen.name[0] != 0)
        dirID = GetFolderDirID(chosen);
    NSLog("parID = %ld", static_cast<long>(chosen.parID));
    NSLog("name = %s", CStr255_AC(chosen.name).ToUtf8().c_str());
    NSLog("dirID = %ld", dirID);
    return true;
}

bool myChooseFolder(short& vRefNum, long& dirID, bool selectDefault, short index)
{
    return myNewChooseFolder(vRefNum, dirID, selectDefault, index);
}

namespace {

// The volume and id passed in name the folder to start in, and on success they name the chosen
// one. `folder`, which may be null, gets the chosen folder's spec as PathToFSSpec makes it, so its
// `parID` can be the parent while `dirID` is the folder's own id.
bool ChooseFolderAt(FSSpec* folder, short& vRefNum, long& dirID, const QString& prompt)
{
    tDialogSetup setup;
    setup.kind = DialogKind::chooseFolder;
    setup.prompt = prompt;
    setup.startFolder = FolderPathOf(vRefNum, static_cast<SInt32>(dirID));
    const tDialogAnswer answer = RunDialog(setup);
    if (answer.result != noErr)
        return false;
    FSSpec chosen {};
    if (PathToFSSpec(answer.paths.front(), &chosen) != noErr)
        return false;
    short v = chosen.vRefNum;
    long id = chosen.parID;
    // A spec with a name is in item form, where `parID` is the parent's id; the folder's own id
    // has to be looked up in that parent.
    if (chosen.name[0] != 0) {
        Str31 name { 0 };
        // The lookup takes a Str31. A folder name of 40 characters is cut to 31, and when
        // FindFolderParID then answers -1 the id is found from the full path below.
        name[0] = std::min<unsigned char>(chosen.name[0], 31);
        std::memcpy(name + 1, chosen.name + 1, name[0]);
        FSSpec parent { chosen.vRefNum, chosen.parID, { 0 } };
        id = FindFolderParID(parent, name);
        if (id == -1)
            FolderIdentity(answer.paths.front(), v, id); // a name cut at 31 characters
    }
    if (folder)
        *folder = chosen;
    vRefNum = v;
    dirID = id;
    return true;
}

} // namespace

bool myChooseFolder(FSSpec& folder, short& vRefNum, long& dirID, bool, short index)
{
    return ChooseFolderAt(&folder, vRefNum, dirID, PromptText(index));
}

bool myChooseFFFolder(short& vRefNum, long& dirID, bool, const CStr255_AC& message)
{
    return ChooseFolderAt(nullptr, vRefNum, dirID, Utf8Of(message));
}

OSErr MyChooseFile(FSSpec* fileSpec, unsigned long type, short index)
{
    tDialogSetup setup;
    setup.kind = DialogKind::chooseFile;
    setup.prompt = PromptText(index);
    setup.rules.type = static_cast<OSType>(type);
    return ChooseOneFile(fileSpec, setup, true);
}

OSErr MyChooseNodeFile(FSSpec* fileSpec, unsigned long type, short index)
{
    tDialogSetup setup;
    setup.kind = DialogKind::chooseFile;
    setup.prompt = PromptText(index);
    setup.rules.type = static_cast<OSType>(type);
    setup.extraButton = QStringLiteral("New Automatic Node\u2026");
    const OSErr err = ChooseOneFile(fileSpec, setup, true);
    // The extra button comes back from RunDialog as -1 and reaches the caller as -5694, which sets
    // it apart from a cancel, still reported as userCanceledErr.
    return err == -1 ? OSErr(-5694) : err;
}

OSErr MyChooseImageFileDrubb(FSSpec* fileSpec, NavReplyRecord* reply)
{
    tDialogSetup setup;
    setup.kind = DialogKind::chooseFile;
    setup.prompt = PromptText(1);
    setup.title = QStringLiteral("Navigation Window Title");
    const tDialogAnswer answer = RunDialog(setup);
    if (answer.result != noErr)
        return answer.result;
    NavReplyRecord made;
    FillSelection(answer, made);
    if (!made.validRecord)
        return 0;
    if (fileSpec)
        *fileSpec = made.selection.back();
    if (reply)
        *reply = made;
    return noErr;
}

OSErr MyOpenFile(FSSpec* fileSpec, unsigned long type, short index, const CStr255_AC& extra)
{
    tDialogSetup setup;
    setup.kind = DialogKind::getFile;
    // The extra text is joined to the prompt as it is, so it must bring its own space in front.
    setup.prompt = PromptText(index) + Utf8Of(extra);
    setup.rules.type = static_cast<OSType>(type);
    return ChooseOneFile(fileSpec, setup, true);
}

OSErr MyOpenNodeFile(FSSpec* fileSpec, unsigned long type, const CStr255_AC& name)
{
    tDialogSetup setup;
    setup.kind = DialogKind::getFile;
    setup.prompt = QStringLiteral("Please locate the following node file: ") + Utf8Of(name);
    setup.rules.type = static_cast<OSType>(type);
    return ChooseOneFile(fileSpec, setup, true);
}

OSErr myChooseOverlayFile(FSSpec* fileSpec, short index)
{
    tDialogSetup setup;
    setup.kind = DialogKind::chooseFile;
    setup.prompt = PromptText(index);
    // Takes the folder `parID` without regard to the name. If it has no path, ChooseOneFile tries
    // the whole spec.
    if (fileSpec)
        setup.startFolder = FolderPathOf(fileSpec->vRefNum, fileSpec->parID);
    return ChooseOneFile(fileSpec, setup, false);
}

OSErr myChooseImportFile(FSSpec* fileSpec, unsigned long, const CStr255_AC& message)
{
    tDialogSetup setup;
    setup.kind = DialogKind::chooseFile;
    setup.prompt = Utf8Of(message);
    setup.rules.importFilter = true;
    if (fileSpec)
        setup.startFolder = StartFolderOf(*fileSpec);
    // Filled in before ChooseOneFile, so the default folder is used when the caller's spec leads
    // nowhere or is null.
    if (setup.startFolder.empty())
        setup.startFolder = DefaultFolderPath();
    return ChooseOneFile(fileSpec, setup, false);
}

short MySaveFile(FSSpec* fileSpec, const CStr255_AC& name, unsigned long type, const CStr255_AC& title)
{
    CVorlNavClass nav;
    // The dialog opens in the folder of the given file.
    nav.SetDefaultFolder(fileSpec);
    nav.SetPrompt(40);
    nav.SetSaveFileType(type);
    nav.SetDefaultName(name);
    nav.SetTitle(title.Data());
    return nav.SaveFile(fileSpec) ? 0 : -1;
}

namespace {

// The put-file dialogs of the free functions: they name the file to write and
// leave an existing one where it is.
OSErr PutFile(FSSpec* fileSpec, const CStr255_AC& name, const QString& title, bool saveAsPopup)
{
    tDialogSetup setup;
    setup.kind = DialogKind::putFile;
    setup.title = title;
    setup.defaultName = Utf8Of(name);
    setup.saveAsPopup = saveAsPopup;
    // With the popup the name field starts on the caller's name and not on "Untitled"; the popup's
    // item still decides its extension.
    setup.proposeName = saveAsPopup;
    if (fileSpec)
        setup.startFolder = StartFolderOf(*fileSpec);
    if (setup.startFolder.empty())
        setup.startFolder = DefaultFolderPath();
    const tDialogAnswer answer = RunDialog(setup);
    if (answer.result != noErr)
        return answer.result;
    FSSpec target {};
    if (OSErr err = SpecOfFileToWrite(answer.paths.front(), target); err != noErr)
        return err;
    if (fileSpec)
        *fileSpec = target;
    // Without a popup gSelectedItem is left over from an earlier dialog, so it must not replace
    // the stored save-as type.
    if (saveAsPopup)
        setCurrentSaveAsType(gSelectedItem);
    return noErr;
}

} // namespace

OSErr MySaveFileAs(FSSpec* fileSpec, const CStr255_AC& name, unsigned long)
{
    const OSErr err = PutFile(fileSpec, name, QStringLiteral("Save As\u2026"), true);
    // A cancel is a decision of the user and gets no message; it is still returned, so the caller
    // can stop the save.
    if (err != noErr && err != userCanceledErr) {
        char text[64];
        std::snprintf(text, sizeof text, "An Error occurred: %d", err);
        DisplayNormalMessage(text);
    }
    return err;
}

OSErr mySaveImportFile(FSSpec* fileSpec, const CStr255_AC& name, unsigned long, const CStr255_AC& title)
{
    return PutFile(fileSpec, name, Utf8Of(title), false);
}

// Returns 1 for Save, 2 for Cancel and 3 for Don't Save. Without a QApplication there is nobody to
// ask, and the answer is that of Cancel.
short myAskSaveChanges(const CStr255_AC& docName)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 2;
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("VORL-2000"));
    box.setText(QStringLiteral("Save changes to \u201C%1\u201D before closing?").arg(Utf8Of(docName)));
    QPushButton* save = box.addButton(QMessageBox::Save);
    QPushButton* dontSave = box.addButton(QMessageBox::Discard);
    dontSave->setText(QStringLiteral("Don\u2019t Save"));
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(save);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The hook's return value is not used: the button recorded as clicked decides, so a hook has
    // to click one. With neither Save nor Don't Save clicked the answer is 2.
    if (gHook)
        gHook(&box);
    else
        box.exec();
    if (box.clickedButton() == save)
        return 1;
    if (box.clickedButton() == dontSave)
        return 3;
    return 2;
}

// ---- TSortedByNameFileList --------------------------------------------------------------

namespace {

// A name of plain ASCII that is not a short name is the item's disk name as
// it is ('/' for ':' both ways), so the catalog would give it back unchanged
// as its long name.
bool isOwnLongName(const FSSpec& fileSpec)
{
    const std::string_view name(reinterpret_cast<const char*>(fileSpec.name + 1), fileSpec.name[0]);
    return !IsShortNameForm(name)
        && std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

} // namespace

// Looks up the long name once and keeps it under volume, folder id and short name, since a sort
// asks for the same item many times. Compare uses the data of two entries at once, so the
// container must leave its entries in place when it grows.
const CStr255_AC& TSortedByNameFileList::LongNameOf(const void* item) const
{
    FSSpec fileSpec {};
    static_cast<const TFile*>(item)->GetFileSpec(fileSpec);
    auto key = std::make_tuple(fileSpec.vRefNum, long(fileSpec.parID),
                               std::string(reinterpret_cast<const char*>(fileSpec.name + 1), fileSpec.name[0]));
    auto found = fLongNames.find(key);
    if (found == fLongNames.end())
        found = fLongNames
                    .emplace(std::move(key), isOwnLongName(fileSpec) ? CStr255_AC(fileSpec.name)
                                                                     : GetFullFileName(&fileSpec))
                    .first;
    return found->second;
}

// The items must point to TFile objects. spec1 and spec2 stay in scope until the comparison is
// done because their name bytes are passed to it directly; an item that needs a lookup uses the
// stored entry instead.
short TSortedByNameFileList::Compare(const void* item1, const void* item2) const
{
    // Names that are their own long names (as camera names are) are compared
    // as they stand; only the others are looked up, once each.
    FSSpec spec1 {}, spec2 {};
    static_cast<const TFile*>(item1)->GetFileSpec(spec1);
    static_cast<const TFile*>(item2)->GetFileSpec(spec2);
    const bool own1 = isOwnLongName(spec1), own2 = isOwnLongName(spec2);
    return pstrcomp3(own1 ? spec1.name : LongNameOf(item1).Data(), own2 ? spec2.name : LongNameOf(item2).Data());
}
