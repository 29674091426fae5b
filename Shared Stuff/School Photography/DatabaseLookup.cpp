/*
 * Finds a customer's record in the database window's list from an image's file name and hands out
 * a field, the student's name or a copy of the record. These lookups read the list of the window
 * that is open, so nothing is found until a database has been loaded there.
 * FindStringAndOpenDbWindow poses that same window for the operator to confirm a customer and then
 * hides it. confirmDatabaseWindow loads the database that the sitting folder's alias points to and
 * asks whether it is the right one; its window can load another through the same helper.
 */
#include "base/CLocaleText.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/SchoolDatabases.h"
#include "Shared Stuff/School Photography/StudentDatabaseTexts.h"
#include "Shared Stuff/School Photography/StudentRecords.h"
#include "Shared Stuff/School Photography/TDataList.h"
#include "Shared Stuff/School Photography/TImportFileWindow.h"

#include "foundation/CompanionApps.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FolderAliases.h"
#include "prefs/DatabasePrefs.h"
#include "prefs/PanelControls.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/Files.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Failures.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <cctype>
#include <cstring>
#include <string>

bool gDoNewSearchByTime = false;
unsigned long gBegDateRef = 0;
unsigned long gEndDateRef = 0;
bool gIsSpecialDbMode = false;

tRecordStruct myDbTempStruct {};

namespace {

constexpr short kDatabaseWindowResource = 1286;
constexpr short kNotFoundDialogResource = 1297;
constexpr short kConfirmWindowResource = 1364;
constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr IDType kCancelButton = MakeOSType("canc");
constexpr IDType kReturnButton = MakeOSType("rtrn");
constexpr IDType kRetryButton = MakeOSType("rtry");
constexpr IDType kBrowseButton = MakeOSType("brws");
constexpr IDType kAddNewButton = MakeOSType("adnw");
constexpr IDType kCopyCommand = MakeOSType("copy");
constexpr IDType kDatabaseNameText = MakeOSType("dbnm");
constexpr IDType kChangeDatabaseButton = MakeOSType("chdb");
constexpr char kNoDatabaseSelected[] = "No Database Selected";
constexpr char kDatabaseNotFound[] = "Could not find database";

// The database window's list; null without the window or its list.
TDataList* DatabaseList()
{
    TImportFileWindow* window = getOpenDatabaseWindow();
    return window ? window->GetDataList() : nullptr;
}

// Reduces the file name to its customer ID before searching. The lookups that take a file name
// come through here, so they agree on which part of the name is the ID.
const TRecordObject* RecordOfFileName(const TDataList& list, const CStr255_AC& fileName)
{
    return list.FindRecordWithID(getCustomerNameFromFileName(fileName));
}

// Leaves `out` untouched when it answers false, so a caller must not take old contents for a fresh
// copy.
bool CopyRecord(const TDataList* list, const CStr255_AC& fileName, tRecordStruct* out)
{
    if (!list || !out)
        return false;
    const TRecordObject* record = RecordOfFileName(*list, fileName);
    if (!record)
        return false;
    record->GetAll(out);
    return true;
}

// Compares addresses, not IDs: with two records of the same ID it gives the position of the very
// one that was found. List positions start at 1, which leaves 0 free for "not in the list".
long IndexOf(const TDataList& list, const TRecordObject* record)
{
    for (long i = 1; i <= list.GetSize(); ++i)
        if (list.At(i) == record)
            return i;
    return 0;
}

CStr255_AC UpperID(const TRecordObject* record)
{
    CStr255_AC id = record->Get(1);
    convertStringToUpper(id);
    return id;
}

// The record nearest to a missing ID, in ID order whatever the list's order:
// the first whose ID, cut to the ID's length, does not order before it; the
// last record when every ID orders before it. 0 for an empty list.
long NearestRecord(const TDataList& list, CStr255_AC id)
{
    // `id` is a copy, so upper-casing it leaves the caller's spelling alone.
    convertStringToUpper(id);
    const std::size_t length = id.Length();
    long nearest = 0;
    long last = 0;
    for (long i = 1; i <= list.GetSize(); ++i) {
        const auto* record = static_cast<const TRecordObject*>(list.At(i));
        const CStr255_AC upper = UpperID(record);
        // Keeps the position of the highest ID seen so far, which is the answer when no record
        // qualifies below. With IDs 1050, 1010, 1030 and a search for 2, each start orders before
        // 2 and row 1 (1050) is given.
        if (!last || TDataList::CompareStrings(upper, UpperID(static_cast<const TRecordObject*>(list.At(last)))) > 0)
            last = i;
        // Only as many characters as the operator typed are compared. With IDs 1050, 1010, 1030
        // and a search for 102, the starts are 105, 101 and 103; the first and third qualify, and
        // row 3 (1030) wins as the lower full ID.
        const CStr255_AC start = CStr255_AC::FromBytes(upper.Bytes().substr(0, length));
        if (TDataList::CompareStrings(start, id) < 0)
            continue;
        // Full IDs decide among the qualifying records. Both this comparison and the one for
        // `last` are strict, so of records with equal IDs the earlier row stays.
        if (!nearest || TDataList::CompareStrings(upper, UpperID(static_cast<const TRecordObject*>(list.At(nearest)))) < 0)
            nearest = i;
    }
    return nearest ? nearest : last;
}

// The not-found dialog's answer; 'rtry' (ask for another ID) when it cannot
// be made.
IDType AskNotFound()
{
    TWindow* dialog = nullptr;
    try {
        dialog = NewTemplateWindow(kNotFoundDialogResource, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("FindStringAndOpenDbWindow: dialog %d could not be made (%d)", kNotFoundDialogResource,
              static_cast<int>(e.GetError()));
        // The caller turns this answer into -99, so a dialog that cannot be made acts like an
        // operator who wants to enter another ID.
        return kRetryButton;
    }
    const IDType answer = dialog->PoseModally();
    dialog->Close();
    return answer;
}

// The database window (made from its resource when there is none, and left
// hidden) with the school database `name` loaded; false when it could not be.
bool LoadSchoolDatabase(const CStr255_AC& name)
{
    // An open window is used again and its database replaced; a second window would leave the
    // lookups with two lists to choose from.
    TImportFileWindow* window = getOpenDatabaseWindow();
    if (!window) {
        try {
            window = dynamic_cast<TImportFileWindow*>(NewTemplateWindow(kDatabaseWindowResource, nullptr));
        } catch (const CMacException_AC& e) {
            NSLog("confirmDatabaseWindow: the database window could not be made (%d)", static_cast<int>(e.GetError()));
            return false;
        }
        // The cast gives null when the resource makes a window of another class, and that counts
        // as a failure too.
        if (!window)
            return false;
    }
    return window->MyNewSpecify(name);
}

} // namespace

bool FindStringAndReturnRecord(tRecordStruct* out, short n)
{
    TDataList* list = DatabaseList();
    TVORLFileHandler* handler = getCurrentInputHandler();
    // The image number is checked against the handler's count before the file list is asked for
    // that image.
    if (!list || !handler || n < 1 || n > handler->GetNumberOfFiles() || !handler->GetFileList())
        return false;
    TImageFileObject* image = handler->GetFileList()->GetImage(n);
    if (!image || !image->GetFile())
        return false;
    CStr255_AC name;
    image->GetFile()->GetName(name);
    return CopyRecord(list, name, out);
}

bool findStringAndReturnRecordNew(tRecordStruct* out, const CStr255_AC& fileName)
{
    return CopyRecord(DatabaseList(), fileName, out);
}

bool findInDatabaseAndReturnString(const CStr255_AC& fileName, short n, CStr255_AC& out)
{
    TDataList* list = DatabaseList();
    if (!list)
        return false;
    // An unknown customer or a field number out of range leaves `out` as it was and still ends in
    // true. A caller that has to tell the difference must set `out` to a known value first.
    if (n >= 1 && n <= kRecordFieldCount)
        if (const TRecordObject* record = RecordOfFileName(*list, fileName))
            out = record->Get(n);
    return true;
}

CStr255_AC findStudentNameInDatabase(const CStr255_AC& fileName)
{
    TDataList* list = DatabaseList();
    const TRecordObject* record = list ? RecordOfFileName(*list, fileName) : nullptr;
    if (!record)
        return CStr255_AC();
    const StudentFieldTexts labels = getStudentFieldLabels();
    // Gives the lowest field from 2 to 20 whose lower-cased label contains one of the words, or 0.
    // The field order decides, not the order of the words. Field 1 is left out because it holds
    // the ID.
    const auto labelled = [&](std::initializer_list<std::string_view> words) -> short {
        for (short n = 2; n <= 20; ++n) {
            const std::string label = AsciiLowercased(labels[static_cast<std::size_t>(n - 1)].Bytes());
            for (std::string_view word : words)
                if (label.find(word) != std::string::npos)
                    return n;
        }
        return 0;
    };
    short first = labelled({ "first", "given", "forename" });
    short last = labelled({ "last", "surname", "family" });
    // The general word is tried only when neither part is labelled, since "name" would also match
    // a label such as "Last Name". With labels ID, Name, Class, `first` becomes 2 and `last` stays
    // 0, so field 2 alone makes the name.
    if (!first && !last) {
        first = labelled({ "name" });
        if (!first) {
            first = 2;
            last = 3;
        }
    }
    std::string name;
    // The first name goes before the last whatever their order in the record: with Surname in
    // field 2 and First Name in field 3, Lee and Ann give "Ann Lee". An empty part adds no space.
    for (short n : { first, last }) {
        if (!n)
            continue;
        const std::string_view part = record->FieldBytes(n);
        if (!part.empty())
            name += (name.empty() ? "" : " ") + std::string(part);
    }
    return CStr255_AC::FromBytes(name);
}

bool findStringAndCopyToDatabaseStructure(const CStr255_AC& fileName)
{
    // Cleared before the search, so that a customer who is not found does not leave the previous
    // customer's texts in the block.
    std::memset(&myDbTempStruct, 0, sizeof myDbTempStruct);
    TDataList* list = DatabaseList();
    if (!list)
        return false;
    const TRecordObject* record = RecordOfFileName(*list, fileName);
    if (!record)
        return false;
    for (short n = 1; n <= 20; ++n) {
        // The field is held in a local while its whole 256-byte block, length byte included, is
        // copied. Entry n takes field n, so entry 0 stays empty.
        const CStr255_AC field = record->Get(n);
        std::memcpy(myDbTempStruct.field[n], field.Data(), sizeof myDbTempStruct.field[n]);
    }
    return true;
}

short FindStringAndOpenDbWindow(CStr255_AC& id, CStr255_AC& databaseName)
{
    TImportFileWindow* window = getOpenDatabaseWindow();
    TDataList* list = window ? window->GetDataList() : nullptr;
    if (!list)
        return -1;
    // Starts as confirmed because an empty list skips the window altogether: no record is copied,
    // `id` stays, and the answer is 0 with the database's name.
    IDType result = kOKButton;
    if (list->GetSize() > 0) {
        long shown = 0;
        if (const TRecordObject* record = list->FindRecordWithID(id)) {
            shown = IndexOf(*list, record);
        } else {
            // The dialog comes before the database window. Returning or retrying leaves at once,
            // with `id` and `databaseName` as they came in.
            const IDType answer = AskNotFound();
            if (answer == kReturnButton)
                return -100;
            if (answer == kRetryButton)
                return -99;
            if (answer == kBrowseButton)
                shown = NearestRecord(*list, id);
            else if (answer == kAddNewButton)
                window->PrepareNewRecord(id);
        }
        if (shown)
            window->ShowRecordOnBrowseTab(static_cast<short>(shown));
        result = window->PoseModally();
        // Hidden, not closed: the list belongs to this window, and the other lookups go on reading
        // it after the operator has confirmed.
        window->Show(false, true);
        if (TView* cancel = window->FindSubView(kCancelButton))
            cancel->Show(false, true);
    }
    if (result == kOKButton) {
        // The record confirmed is the window's current one; with none (an
        // empty list) nothing is copied and the ID stays.
        const long current = window->GetCurrentRecord();
        // The list is asked for again after the modal run instead of reusing `list`, and the
        // current position is checked against its size before a record is taken from it.
        TDataList* now = window->GetDataList();
        if (now && current >= 1 && current <= now->GetSize()) {
            window->HandleEventTab1(kCopyCommand);
            // The ID is taken from the record as the database spells it. An entry of ab12 that
            // matched AB12 comes back as AB12, and after browsing it may be another customer's ID
            // altogether.
            id = static_cast<const TRecordObject*>(now->At(current))->Get(1);
        }
    }
    // Leaves before the database's name is written, so cancelling changes neither output.
    if (result == kCancelButton)
        return -99;
    databaseName = window->GetDatabaseName();
    // An answer other than 'ok  ' or 'canc' gives -1, although the database's name has been set by
    // then.
    return result == kOKButton ? 0 : -1;
}

bool confirmDatabaseWindow()
{
    if (!getMyDatabasePrefs()->useDatabase)
        return true;
    // The text for a sitting without a usable alias file. It gives way to the database's name when
    // the alias leads to an existing item, and to the not-found text when it does not.
    CStr255_AC name(kNoDatabaseSelected);
    FSSpec folder {};
    FSSpec aliasFile {};
    if (CurrentSittingFolder(folder)
        && FSMakeFSSpec(folder.vRefNum, folder.parID, CStr255_AC(kDatabaseAliasFileName), &aliasFile) == noErr) {
        const FSSpec target = AliasFileToFSSpec(aliasFile);
        FSSpec found {};
        // An alias can outlive its file, so the target is looked up again; an empty target name
        // means that the alias did not resolve.
        if (target.name[0] != 0 && FSMakeFSSpec(target.vRefNum, target.parID, target.name, &found) == noErr) {
            name = CStr255_AC(target.name);
            LoadSchoolDatabase(name);
        } else {
            name = CStr255_AC(kDatabaseNotFound);
        }
    }
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kConfirmWindowResource, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("confirmDatabaseWindow: window %d could not be made (%d)", kConfirmWindowResource,
              static_cast<int>(e.GetError()));
        // Without the window nobody has confirmed anything, so the answer is false, the same as
        // for a cancel.
        return false;
    }
    SetPanelText(window, kDatabaseNameText, name);
    const IDType answer = window->PoseModally();
    window->Close();
    return answer == kOKButton;
}

TConfirmDbWindow::TConfirmDbWindow()
    : TWindow(WindowKind::modal)
{
}

void TConfirmDbWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const auto* view = dynamic_cast<TView*>(source);
    if (eventNumber == mButtonHit && view) {
        const IDType id = view->GetIdentifier();
        if (id == kChangeDatabaseButton) {
            CStr255_AC name;
            // The shown name changes only after the other database has been loaded. If the choice
            // or the load fails, the old name stays, and in either case the window stays up for
            // the operator to confirm.
            if (getCurrentHighSchoolNameExistingOnly(name) && LoadSchoolDatabase(name))
                SetPanelText(this, kDatabaseNameText, name);
            return;
        }
        if (id == kOKButton || id == kCancelButton) {
            // Ends the modal run with the button's identifier as its answer, which
            // confirmDatabaseWindow compares with 'ok  '.
            Dismiss(id);
            return;
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
}
