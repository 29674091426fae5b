/*
 * Lists the schools and sub-folders an operator can pick, runs the dialogs that pick them, and
 * moves the 20 field labels between views and a template file. Each dialog goes through
 * PoseSchoolDialog, which fills the popup, waits for a button and reads the choice before the
 * window closes. School files and the current template are both found through
 * gSchoolDbFolderFSSpec, so that must be set first. Saving reads the views, formats the labels and
 * writes the file; loading runs the other way and can also replace the current template with a
 * chosen one.
 */
#include "Shared Stuff/School Photography/SchoolDatabases.h"

#include "Shared Stuff/School Photography/FolderScanning.h"
#include "Shared Stuff/School Photography/ImportPreviewLists.h"

#include "foundation/AppFolders.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "prefs/PanelControls.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "sittings/FolderItems.h"

#include "base/CList_AC.h"
#include "base/MacException_AC.h"
#include "base/PathComponent.h"
#include "base/WholeFile.h"
#include "files/FileReplacement.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr short kSchoolDialog = 1296;
constexpr short kExistingSchoolDialog = 1363;
constexpr short kFolderDialog = 1361;
constexpr short kSchoolMenu = 1028;
constexpr OSType kTextType = MakeOSType("TEXT");
constexpr OSType kLabelTemplateType = MakeOSType("qvil");
constexpr IDType kNameField = MakeOSType("name");
constexpr IDType kSchoolPopup = MakeOSType("exis");
constexpr IDType kFolderPopup = MakeOSType("fldr");
constexpr IDType cmdCreateNew = MakeOSType("crnw");
constexpr IDType cmdOpenExisting = MakeOSType("opex");
constexpr IDType kCancelButton = MakeOSType("canc");
constexpr IDType kLabelList = MakeOSType("labl");
constexpr IDType kFirstLabel = MakeOSType("tt00");
// The same label identifiers occur in each of these panels, so loading looks a label up inside one
// panel at a time.
constexpr IDType kRecordPanels[] = { MakeOSType("pan1"), MakeOSType("pan2"), MakeOSType("pan3"), MakeOSType("pan4") };
// The most a template file can usefully hold; a larger file is read only
// this far.
constexpr std::size_t kTemplateReadLimit = 1 << 20;

const char* const kNoSchools = "No Existing Schools";
const char* const kSaveTemplatePrompt = "Save Label Template File";
const char* const kChooseTemplatePrompt = "Please select a label template file\xC9";

// Takes n from 1. The last character counts up through ASCII, not in decimal: label 1 is 'tt00',
// label 10 'tt09', label 11 'tt0:' and label 20 'tt0C'.
IDType LabelID(std::size_t n) { return kFirstLabel + static_cast<IDType>(n - 1); }

// Fills the popup (menu 1028) with the names; with none, the single item
// `emptyText` when given. Answers how many names it holds.
short FillPopup(TWindow* dialog, IDType popupID, const std::vector<CStr255_AC>& names, const char* emptyText)
{
    // A missing popup answers 0, the same as no names, so callers that hide the open button on 0
    // do so here too.
    auto* popup = dynamic_cast<TPopup*>(dialog->FindSubView(popupID));
    if (!popup)
        return 0;
    popup->SetMenuID(kSchoolMenu);
    popup->DeleteAllItems();
    for (const CStr255_AC& name : names)
        popup->AppendItem(name);
    if (names.empty() && emptyText)
        popup->AppendItem(CStr255_AC(emptyText));
    // The placeholder text is not selected here, and it is not counted in the answer.
    if (!names.empty())
        popup->SetCurrentItem(1, true);
    return static_cast<short>(names.size());
}

// Answers whatever item is current, so it cannot tell a placeholder from a name. The text stays
// empty when the dialog has no such popup.
CStr255_AC PopupText(const TWindow* dialog, IDType popupID)
{
    CStr255_AC text;
    if (const auto* popup = dynamic_cast<const TPopup*>(dialog->FindSubView(popupID)))
        popup->GetItemText(popup->GetCurrentItem(), text);
    return text;
}

// Takes over the list: the file objects and the list itself are deleted here, so the caller must
// not use them afterwards. Null gives no names.
std::vector<CStr255_AC> NamesOf(CList_AC* files)
{
    std::vector<CStr255_AC> names;
    if (!files)
        return names;
    for (long i = 1; i <= files->GetSize(); ++i) {
        auto* file = static_cast<TFile*>(files->At(i));
        // The name is copied before the file object that supplies it is deleted.
        names.push_back(CStr255_AC(file->GetName()));
        delete file;
    }
    delete files;
    return names;
}

std::vector<CStr255_AC> SchoolNames()
{
    return NamesOf(getFilesInFolder(gSchoolDbFolderFSSpec));
}

// The sitting directory (the main images folder) in folder-id form.
FSSpec SittingDirectory()
{
    const tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    FSSpec folder {};
    folder.vRefNum = prefs->mainVRefNum;
    // The folder's own id goes in parID and the name stays empty, so the result serves as the
    // place to look for items inside the directory.
    folder.parID = prefs->mainDirID;
    return folder;
}

// Runs a dialog of the school database: `setUp` before it is posed; answers
// the button that dismissed it and runs `readBack` before the window closes.
IDType PoseSchoolDialog(short resourceID, const std::function<void(TWindow*)>& setUp,
                        const std::function<void(TWindow*, IDType)>& readBack)
{
    TWindow* dialog = nullptr;
    try {
        dialog = NewTemplateWindow(resourceID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("school dialog %d could not be made (%d)", resourceID, static_cast<int>(e.GetError()));
        // A dialog that cannot be made counts as cancelled. Neither setUp nor readBack matters to
        // the caller then, and its output arguments keep their values.
        return kCancelButton;
    }
    if (!dialog)
        return kCancelButton;
    setUp(dialog);
    const IDType answer = dialog->PoseModally();
    // Must come before Close, since readBack takes its values from the window's views. It runs for
    // the cancel button too, so each readBack decides which buttons count.
    readBack(dialog, answer);
    dialog->Close();
    return answer;
}

FSSpec InSchoolFolder(const char* name)
{
    FSSpec fileSpec {};
    // The result is not checked because the template need not exist yet: for a missing file
    // FSMakeFSSpec reports fnfErr but still fills in the spec.
    FSMakeFSSpec(gSchoolDbFolderFSSpec.vRefNum, gSchoolDbFolderFSSpec.parID, CStr255_AC(name), &fileSpec);
    return fileSpec;
}

OSErr WriteTemplateFile(const FSSpec& target, const std::string& bytes)
{
    FileReplacement replacement(target, kLabelTemplateType, kVorlCreator);
    if (replacement.Status() != noErr)
        return replacement.Status();
    replacement.Write(bytes.data(), bytes.size());
    return replacement.Commit();
}

bool ReadTemplateFile(const FSSpec& fileSpec, std::string& bytes)
{
    std::string path;
    return FSSpecToPath(fileSpec, path) == noErr && ReadWholeFile(path, kTemplateReadLimit, bytes) == 0;
}

} // namespace

void TSchoolDatabaseDialog::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // A hit from any view ends the dialog with that view's identifier, so a button added to the
    // resource closes it without new code here. The event stops at this point; everything else
    // goes on to TWindow.
    if (eventNumber == mButtonHit) {
        if (const auto* view = dynamic_cast<TView*>(source)) {
            Dismiss(view->GetIdentifier());
            return;
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
}

CList_AC* getFilesInFolder(FSSpec folder)
{
    auto* list = new CList_AC();
    long count = 0;
    if (getFolderItemCount(folder.vRefNum, folder.parID, count) != noErr)
        return list;
    // Catalog indexes start at 1. An item that cannot be read is passed over and the scan goes on,
    // so one bad entry does not hide the rest.
    for (long index = 1; index <= count; ++index) {
        FolderItem item;
        if (getFolderItem(folder.vRefNum, folder.parID, index, item, true) != noErr || item.isFolder || item.isInvisible)
            continue;
        // Both type and creator must match, so another program's text file in the folder is not
        // listed as a school.
        if (item.finderInfo.fdType != kTextType || item.finderInfo.fdCreator != kVorlCreator)
            continue;
        if (TFile* file = makeFileInFolder(folder.vRefNum, folder.parID, item.name))
            list->InsertLast(file);
    }
    return list;
}

bool IsValidSchoolName(std::string_view name)
{
    // The colon is refused because it separates the parts of a classic Mac OS path: "North:East"
    // would not name a single file.
    return !name.empty() && IsOnePathComponent(name) && name.find(':') == std::string_view::npos;
}

// `existing` is written only when an existing school is opened, so the caller must set it to false
// beforehand. The typed name is returned unchecked; IsValidSchoolName is a separate step.
bool getCurrentHighSchoolName(CStr255_AC& schoolName, bool& existing)
{
    const IDType answer = PoseSchoolDialog(
        kSchoolDialog,
        [&](TWindow* dialog) {
            // The new school's name starts empty: the open school's name
            // is in the popup, and what is typed is the new name alone.
            if (FillPopup(dialog, kSchoolPopup, SchoolNames(), kNoSchools) == 0)
                ShowPanelControl(dialog, cmdOpenExisting, false);
            SetPanelText(dialog, kNameField, CStr255_AC());
        },
        [&](TWindow* dialog, IDType pressed) {
            if (pressed == cmdCreateNew)
                GetPanelText(dialog, kNameField, schoolName);
            else if (pressed == cmdOpenExisting) {
                schoolName = PopupText(dialog, kSchoolPopup);
                existing = true;
            }
        });
    return answer != kCancelButton;
}

bool getCurrentHighSchoolNameExistingOnly(CStr255_AC& schoolName)
{
    const IDType answer = PoseSchoolDialog(
        kExistingSchoolDialog,
        [](TWindow* dialog) {
            // Hiding the button keeps the placeholder text from being taken for a school's name.
            if (FillPopup(dialog, kSchoolPopup, SchoolNames(), kNoSchools) == 0)
                ShowPanelControl(dialog, cmdOpenExisting, false);
        },
        [&](TWindow* dialog, IDType pressed) {
            if (pressed == cmdOpenExisting)
                schoolName = PopupText(dialog, kSchoolPopup);
        });
    return answer != kCancelButton;
}

// `name` is overwritten even when the dialog is cancelled, so the answer must be checked before it
// is used.
short GetAFolder(CStr255_AC& name)
{
    const IDType answer = PoseSchoolDialog(
        kFolderDialog,
        [](TWindow* dialog) {
            const FSSpec directory = SittingDirectory();
            FillPopup(dialog, kFolderPopup, NamesOf(getSubFolders(directory)), nullptr);
        },
        [&](TWindow* dialog, IDType) { name = PopupText(dialog, kFolderPopup); });
    return answer == kCancelButton ? -1 : 0;
}

short getInfoFileDirectory(FSSpec& fileSpec)
{
    CStr255_AC name;
    // The popup gets no placeholder, so without sub-folders the name comes back empty and is
    // treated like a cancel. On every path that answers 0, fileSpec is left untouched.
    if (GetAFolder(name) != 0 || name.IsEmpty())
        return 0;
    const FSSpec directory = SittingDirectory();
    FSSpec folder {};
    if (FSMakeFSSpec(directory.vRefNum, directory.parID, name, &folder) != noErr)
        return 0;
    const long dirID = GetFolderDirID(folder);
    if (dirID == kUnsetDirID)
        return 0;
    fileSpec = folder;
    // FSMakeFSSpec put the parent's id in parID; here it becomes the folder's own. With a sitting
    // directory of id 100 and a chosen folder of id 240, parID goes from 100 to 240.
    // UpdateInfoFileFromRecord expects its folder in this form.
    fileSpec.parID = static_cast<SInt32>(dirID);
    return 1;
}

std::size_t ParseLabelTemplate(std::string_view bytes, LabelTemplateTexts& labels)
{
    // Only whole records count: 600 bytes give 600 / 256 = 2 labels and the last 88 bytes are
    // ignored. Anything after the 20th record is ignored as well.
    const std::size_t whole = std::min(kLabelTemplateLabels, bytes.size() / kLabelTemplateRecord);
    for (std::size_t n = 0; n < whole; ++n) {
        const std::string_view record = bytes.substr(n * kLabelTemplateRecord, kLabelTemplateRecord);
        const auto length = static_cast<unsigned char>(record[0]);
        // The length byte is at most 255, exactly what is left of a 256-byte record, so a label
        // cannot run into the next one.
        labels[n] = CStr255_AC::FromBytes(record.substr(1, length));
    }
    return whole;
}

std::string FormatLabelTemplate(const LabelTemplateTexts& labels)
{
    // Filling with zeros first makes the bytes after each text zero, so equal labels give equal
    // files.
    std::string bytes(kLabelTemplateSize, '\0');
    for (std::size_t n = 0; n < kLabelTemplateLabels; ++n) {
        const std::string_view text = labels[n].Bytes();
        bytes[n * kLabelTemplateRecord] = static_cast<char>(text.size());
        // The longest text still fits: label 20 starts at 19 x 256 = 4864, and its length byte and
        // 255 bytes of text end at 5120.
        std::memcpy(&bytes[n * kLabelTemplateRecord + 1], text.data(), text.size());
    }
    return bytes;
}

bool saveLabelsAsTemplate(TWindow* window, bool prompt)
{
    if (!window)
        return false;
    FSSpec target = InSchoolFolder(kLabelTemplateFileName);
    if (prompt) {
        // Starts as the school database folder and is replaced by the operator's choice. If no
        // file is chosen, nothing is written and no message appears.
        FSSpec chosen = gSchoolDbFolderFSSpec;
        if (mySaveImportFile(&chosen, CStr255_AC(kLabelTemplateFileName), kLabelTemplateType,
                             CStr255_AC(kSaveTemplatePrompt))
            != noErr)
            return false;
        target = chosen;
    }
    LabelTemplateTexts labels;
    for (std::size_t n = 1; n <= kLabelTemplateLabels; ++n)
        GetPanelText(window, LabelID(n), labels[n - 1]);
    if (const OSErr err = WriteTemplateFile(target, FormatLabelTemplate(labels)); err != noErr) {
        const std::string message = "The label template \"" + CStr255_AC(target.name).ToUtf8()
            + "\" could not be saved (error " + std::to_string(err) + ").";
        DisplayNormalMessage(message.c_str());
        return false;
    }
    return true;
}

bool loadLabelsFromTemplate(TWindow* window, bool prompt)
{
    if (!window)
        return false;
    const FSSpec current = InSchoolFolder(kLabelTemplateFileName);
    std::string bytes;
    if (prompt) {
        CMyNavigation nav;
        FSSpec folder = gSchoolDbFolderFSSpec;
        nav.SetDefaultFolder(&folder);
        nav.SetMessage(CStr255_AC(kChooseTemplatePrompt));
        nav.SetChooseFileType(kLabelTemplateType);
        if (nav.ChooseFile() != noErr || nav.GetSelection().empty())
            return false;
        // Reading comes before the copy, so a template that cannot be read leaves the current one
        // alone. A copy that fails is only logged, and the labels just read are still shown.
        if (!ReadTemplateFile(nav.GetSelection().front(), bytes))
            return false;
        // The chosen template becomes the school database folder's.
        if (const OSErr err = WriteTemplateFile(current, bytes); err != noErr)
            NSLog("loadLabelsFromTemplate: \"%s\" was not replaced (error %d)", kLabelTemplateFileName, err);
    } else if (!ReadTemplateFile(current, bytes)) {
        return false;
    }
    // Labels past the end of a short file keep their text.
    LabelTemplateTexts labels;
    for (std::size_t n = 1; n <= kLabelTemplateLabels; ++n)
        GetPanelText(window->FindSubView(kRecordPanels[0]), LabelID(n), labels[n - 1]);
    // The count limits the loop below: a file of 1000 bytes holds 3 whole labels, so labels 4 to
    // 20 are not touched in the views.
    const std::size_t read = ParseLabelTemplate(bytes, labels);
    // Null when the window has no label list; the panels are filled all the same.
    auto* labelList = dynamic_cast<TLabelListView*>(window->FindSubView(kLabelList));
    for (std::size_t n = 1; n <= read; ++n) {
        for (IDType panelID : kRecordPanels)
            SetPanelText(window->FindSubView(panelID), LabelID(n), labels[n - 1]);
        if (prompt && labelList)
            labelList->SetLabel(static_cast<short>(n), labels[n - 1]);
    }
    if (prompt && labelList)
        labelList->ForceRedraw();
    return true;
}

void RegisterSchoolDatabaseClasses()
{
    // The string is the name the class is registered under, so it has to match the class name in
    // the view resources.
    RegisterViewClass<TSchoolDatabaseDialog>("TSchoolDatabaseDialog");
}
