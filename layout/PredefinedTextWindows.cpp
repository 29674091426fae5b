/*
 * Lets the user edit the predefined texts in a window with all strings or all labels, or in a list
 * with a dialog for one text; a preference panel's buttons open the first kind. EditAllTexts fills
 * numbered fields from a handler, poses the window and takes the fields back only after 'ok  ', so
 * that the handler stores them on destruction. The list instead holds on to one handler and edits
 * that. Load and save move a window's fields from and to a file of fixed-size records without
 * touching the stored texts. Button events are told apart by their source view's identifier.
 */
#include "layout/PredefinedTextWindows.h"

#include "prefs/PanelControls.h"

#include "foundation/FileDialogs.h"

#include "base/MacException_AC.h"
#include "files/FileReplacement.h"
#include "files/Folders.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr IDType kCancelButton = MakeOSType("canc");
constexpr IDType kCloseButton = MakeOSType("cncl");
constexpr IDType kLoadButton = MakeOSType("load");
constexpr IDType kSaveButton = MakeOSType("save");
constexpr IDType kEditLabelButton = MakeOSType("edlb");
constexpr IDType kEditStringButton = MakeOSType("edst");
constexpr IDType kListID = MakeOSType("prst");
constexpr IDType kPromptText = MakeOSType("text");
constexpr IDType kNameField = MakeOSType("name");

constexpr long kListRowHeight = 16;

IDType IdentifierOf(TEventHandler* source)
{
    auto* view = dynamic_cast<TView*>(source);
    return view ? view->GetIdentifier() : kNoIdentifier;
}

// The identifier of field n counts up from the first one's: 'st00' + n - 1
// ('st00' to 'st09', then 'st0:' to 'st0C').
IDType NumberedID(IDType first, short n)
{
    return IDType(first + IDType(n - 1));
}

// The preferences folder in the folder-id form of the dialogs.
FSSpec PreferencesFolder()
{
    // Stays zeroed when FindFolder fails, so the dialogs then get a record that names no folder.
    FSSpec folder {};
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    if (FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &vRefNum, &dirID) == noErr) {
        folder.vRefNum = vRefNum;
        folder.parID = dirID;
    }
    return folder;
}

CStr255_AC FieldText(const TView* window, IDType id)
{
    // Stays empty when the window has no edit field of that id, which a caller cannot tell from an
    // empty field.
    CStr255_AC text;
    if (auto* field = dynamic_cast<const TEditText*>(window->FindSubView(id)))
        field->GetText(text);
    return text;
}

void SetFieldText(TView* window, IDType id, const CStr255_AC& text)
{
    // The one-text dialog sets its prompt and its edit field through this function, so both kinds
    // of view are tried; an id that is neither changes nothing.
    if (auto* field = dynamic_cast<TEditText*>(window->FindSubView(id)))
        field->SetText(text, true);
    else if (auto* titled = dynamic_cast<TTitledControl*>(window->FindSubView(id)))
        titled->SetText(text, true);
}

// The edit window of `id` titled `title` with the twenty texts in its fields
// (strings or labels), posed; on 'ok  ' the fields become the texts.
bool EditAllTexts(short id, const char* title, bool labels)
{
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(id, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("the predefined texts window %d cannot be made: %s", id, e.what());
        return false;
    }
    auto* edit = dynamic_cast<TPredefinedTextsEditWindow*>(window);
    if (!edit) {
        if (window)
            window->Close();
        return false;
    }
    bool confirmed = false;
    try {
        edit->SetTitle(CStr255_AC(title));
        // Declared inside the try block so that it is destroyed, and with saving on writes the
        // texts, before the window is closed below.
        TPredefinedStringHandler handler;
        // Saving stays off until the user confirms: cancelling, or an exception on the way,
        // destroys the handler without writing.
        handler.SetSaveOnDelete(false);
        for (short n = 1; n <= kPredefinedStringCount; ++n) {
            CStr255_AC text;
            // Label fields get fixed captions such as "Label 3:", while a string field is
            // captioned with the text's own label, "Price" giving "Price:".
            if (labels) {
                handler.GetLabel(n, text);
                edit->SetStaticText(n, CStr255_AC::FromUtf8("Label " + std::to_string(n) + ":"));
            } else {
                handler.GetString(n, text);
                CStr255_AC label;
                handler.GetLabel(n, label);
                label += ":";
                edit->SetStaticText(n, label);
            }
            edit->SetField(n, text);
        }
        confirmed = edit->PoseModally() == kOKButton;
        if (confirmed) {
            for (short n = 1; n <= kPredefinedStringCount; ++n) {
                if (labels)
                    handler.SetLabel(n, edit->GetField(n));
                else
                    handler.SetString(n, edit->GetField(n));
            }
            // Switched on only after all twenty fields are taken over, so a failure midway stores
            // none of them.
            handler.SetSaveOnDelete(true);
        }
    } catch (...) {
        edit->Close();
        throw;
    }
    edit->Close();
    return confirmed;
}

} // namespace

// ---- Files ----------------------------------------------------------------------------------

OSErr WritePredefinedTextFile(const FSSpec& file, OSType fileType, const PredefinedTexts& texts)
{
    // The old file is replaced only by Commit, so each early return leaves it as it was.
    FileReplacement replacement(file, fileType, kVorlCreator);
    if (OSErr err = replacement.Status())
        return err;
    for (const CStr255_AC& text : texts) {
        // A fresh zeroed buffer for each text keeps bytes of a longer earlier text out of the
        // record's tail.
        unsigned char record[kPredefinedTextRecordSize] {};
        std::memcpy(record, text.Data(), std::size_t(text.Length()) + 1);
        // ioErr is returned when the write failed but the replacement reports no error, so a
        // failure cannot come back as noErr.
        if (!replacement.Write(record, sizeof record))
            return replacement.Status() ? replacement.Status() : OSErr(ioErr);
    }
    return replacement.Commit();
}

// Gives the number of records read, 0 to 20, or -1 when the file cannot be opened. A file of two
// and a half records gives 2 and leaves texts 3 to 20 alone; anything behind the twentieth record
// is not read.
short ReadPredefinedTextFile(const FSSpec& file, PredefinedTexts& texts)
{
    std::string path;
    if (FSSpecToPath(file, path) != noErr)
        return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    short records = 0;
    while (records < kPredefinedStringCount) {
        unsigned char record[kPredefinedTextRecordSize] {};
        std::size_t have = 0;
        // A read may deliver fewer bytes than asked for, so the record is gathered piece by piece.
        // An interrupted call is repeated; the end of the file or an error ends the loop.
        while (have < sizeof record) {
            const ssize_t got = ::read(fd, record + have, sizeof record - have);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            have += std::size_t(got);
        }
        // Only whole records count: a short file's missing ones keep their texts.
        if (have < sizeof record)
            break;
        texts[std::size_t(records)] = CStr255_AC(record);
        ++records;
    }
    ::close(fd);
    return records;
}

// ---- The dialogs ------------------------------------------------------------------------------

void TPredefinedTextDialog::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const IDType id = IdentifierOf(source);
    // All three buttons end the dialog, and the id passed on tells which one it was; EditAllTexts
    // accepts only 'ok  '.
    if (eventNumber == mButtonHit && (id == kOKButton || id == kCancelButton || id == kCloseButton)) {
        Dismiss(id);
        return;
    }
    TWindow::DoEvent(eventNumber, source, event);
}

IDType TPredefinedTextsEditWindow::FieldID(short n)
{
    return NumberedID(MakeOSType("st00"), n);
}

IDType TPredefinedTextsEditWindow::StaticTextID(short n)
{
    return NumberedID(MakeOSType("tt00"), n);
}

void TPredefinedTextsEditWindow::SetField(short n, const CStr255_AC& text)
{
    SetFieldText(this, FieldID(n), text);
}

CStr255_AC TPredefinedTextsEditWindow::GetField(short n) const
{
    return FieldText(this, FieldID(n));
}

void TPredefinedTextsEditWindow::SetStaticText(short n, const CStr255_AC& text)
{
    if (auto* label = dynamic_cast<TTitledControl*>(FindSubView(StaticTextID(n))))
        label->SetText(text, true);
}

PredefinedTexts TPredefinedTextsEditWindow::GetFields() const
{
    PredefinedTexts texts;
    for (short n = 1; n <= kPredefinedStringCount; ++n)
        texts[std::size_t(n - 1)] = GetField(n);
    return texts;
}

void TPredefinedTextsEditWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // Load and save leave the window open, so they are handled here; the other buttons, 'ok  '
    // among them, go on to the base class.
    if (eventNumber == mButtonHit) {
        const IDType id = IdentifierOf(source);
        if (id == kLoadButton) {
            LoadFields(GetFileType());
            return;
        }
        if (id == kSaveButton) {
            SaveFields(GetFileType());
            return;
        }
    }
    TPredefinedTextDialog::DoEvent(eventNumber, source, event);
}

void TPredefinedTextsEditWindow::LoadFields(OSType fileType)
{
    FSSpec folder = PreferencesFolder();
    CMyNavigation nav;
    nav.SetChooseFileType(fileType);
    nav.SetDefaultFolder(&folder);
    if (nav.ChooseFile() != noErr || nav.GetSelection().empty())
        return;
    const FSSpec file = nav.GetSelection().front();
    // Starts from the current fields, so entries without a record hold what the window shows. With
    // 5 records only fields 1 to 5 change.
    PredefinedTexts texts = GetFields();
    const short records = ReadPredefinedTextFile(file, texts);
    if (records < 0) {
        NSLog("the predefined-text file could not be opened");
        return;
    }
    // Nothing is stored until the window is confirmed.
    for (short n = 1; n <= records; ++n)
        SetField(n, texts[std::size_t(n - 1)]);
}

void TPredefinedTextsEditWindow::SaveFields(OSType fileType)
{
    FSSpec folder = PreferencesFolder();
    CMyNavigation nav;
    nav.SetMessage(CStr255_AC("Save"));
    nav.SetDefaultName(CStr255_AC("Untitled"));
    nav.SetDefaultFolder(&folder);
    nav.SetSaveFileType(fileType);
    FSSpec file {};
    if (nav.SaveFile(&file) != noErr)
        return;
    // Writes the fields as they stand in the window, including edits not yet confirmed.
    if (OSErr err = WritePredefinedTextFile(file, fileType, GetFields()))
        NSLog("the predefined-text file could not be written (error %d); the old file is kept", err);
}

void TEditLabelsWindow::DoPostCreate(TDocument* itsDocument)
{
    TPredefinedTextsEditWindow::DoPostCreate(itsDocument);
    // Each label field found gets the length limit; a number without an edit field is skipped.
    for (short n = 1; n <= kPredefinedStringCount; ++n)
        if (auto* field = dynamic_cast<TEditText*>(FindSubView(FieldID(n))))
            field->SetMaxLength(kMaxLabelLength);
}

// True only when 'ok  ' was chosen. False covers a cancelled window and one that could not be
// made, and both leave the stored texts alone.
bool GoToSetupStringsWindowAll()
{
    return EditAllTexts(kEditStringsWindowID, "Edit Text Strings", false);
}

bool GoToSetupLabelsWindow()
{
    return EditAllTexts(kEditLabelsWindowID, "Edit Text Labels", true);
}

// ---- The list window --------------------------------------------------------------------------

TPredefStringsList::TPredefStringsList(const TPredefStringsList& other)
    : TTextGridView(other)
{
}

TPredefStringsList::~TPredefStringsList() = default;

void TPredefStringsList::DoPostCreate(TDocument* itsDocument)
{
    TTextGridView::DoPostCreate(itsDocument);
    // Created before the rows are filled, since ShowTexts does nothing without it. Its saving
    // stays on, so edits made in the list reach the user defaults when the handler is destroyed.
    fHandler = std::make_unique<TPredefinedStringHandler>();
    // At least two columns, for label and string. A grid with more keeps them, and ShowTexts
    // repeats the string there.
    SetDimensions(kPredefinedStringCount, std::max<short>(GetNumberOfColumns(), 2));
    for (short row = 1; row <= kPredefinedStringCount; ++row) {
        SetRowHeight(row, kListRowHeight);
        ShowTexts(row);
    }
}

void TPredefStringsList::ShowTexts(short row)
{
    if (!fHandler)
        return;
    CStr255_AC label, string;
    fHandler->GetLabel(row, label);
    fHandler->GetString(row, string);
    for (short column = 1; column <= GetNumberOfColumns(); ++column)
        SetText(GridCell { row, column }, column == 1 ? label : string);
}

void TPredefStringsList::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    GridCell cell;
    if (IdentifyPoint(where, cell) != inCell)
        return;
    // A double click edits the row its first click selected, since EditText goes by the selection
    // and not by the cell under the mouse.
    if (event && event->GetClickCount() > 1) {
        EditString();
        return;
    }
    ClickSelect(cell, false, false, true);
    Update();
}

void TPredefStringsList::EditLabel()
{
    EditText(true);
}

void TPredefStringsList::EditString()
{
    EditText(false);
}

void TPredefStringsList::EditText(bool label)
{
    // The row number is the text number; a row outside 1 to 20 ends the call before a dialog is
    // posed.
    const short row = FirstSelectedCell().row;
    if (!fHandler || row < 1 || row > kPredefinedStringCount)
        return;
    CStr255_AC text;
    if (label)
        fHandler->GetLabel(row, text);
    else
        fHandler->GetString(row, text);
    // Both lambdas hold the text by reference: the first shows it, the second takes over the
    // field's content, which goes to the handler only when the dialog was confirmed.
    const bool confirmed = PosePanelDialog(
        kEditTextWindowID,
        [&](TWindow* window) {
            SetFieldText(window, kPromptText, CStr255_AC(label ? "Edit Label" : "Edit String"));
            SetFieldText(window, kNameField, text);
        },
        [&](TWindow* window) { text = FieldText(window, kNameField); });
    if (confirmed) {
        if (label)
            fHandler->SetLabel(row, text);
        else
            fHandler->SetString(row, text);
        ShowTexts(row);
    }
    ForceRedraw();
}

void TPredefStringsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit) {
        const IDType id = IdentifierOf(source);
        if (id == kEditLabelButton || id == kEditStringButton) {
            if (auto* list = dynamic_cast<TPredefStringsList*>(FindSubView(kListID))) {
                if (id == kEditLabelButton)
                    list->EditLabel();
                else
                    list->EditString();
            }
            // Reached even when no list is found, so the base class does not get these two
            // buttons.
            return;
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
}

// ---- The preference panel ---------------------------------------------------------------------

void TPredefinedTextPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit) {
        // The windows store their texts themselves, so their results are not needed here.
        if (IsEventFrom(source, kEditLabelButton)) {
            GoToSetupLabelsWindow();
            return;
        }
        if (IsEventFrom(source, kEditStringButton)) {
            GoToSetupStringsWindowAll();
            return;
        }
    }
    TPreferencesView::DoEvent(eventNumber, source, event);
}

void TPredefinedTextPrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    for (IDType id : { kEditLabelButton, kEditStringButton })
        EnablePanelControl(this, id, enable);
}

// Each class is registered under the name given as a string, which ties that name to the type when
// views are made by class name. This has to run before the first such window is made.
void RegisterPredefinedTextClasses()
{
    RegisterViewClass<TPredefinedTextDialog>("TPredefinedTextDialog");
    RegisterViewClass<TEditStringsWindow>("TEditStringsWindow");
    RegisterViewClass<TEditLabelsWindow>("TEditLabelsWindow");
    RegisterViewClass<TPredefStringsWindow>("TPredefStringsWindow");
    RegisterViewClass<TPredefStringsList>("TPredefStringsList");
    RegisterViewClass<TPredefinedTextPrefs>("TPredefinedTextPrefs");
}
