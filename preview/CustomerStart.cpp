/*
 * Obtains the customer ID for a sitting, either passed in or typed into a modal dialog, and makes
 * it current. The ID dialogs share one pattern: pose the window, read its 'barc' field, check the
 * entry, and pose the same window again until the entry passes or another button ends it. An ID
 * then goes through AcceptID, or RequestGroupCode when it stands for several tickets, to
 * MakeCurrentCustomer, which hands it to the camera handler and the school order view. The globals
 * gPromptForStartingNumber, gDoNewSearchByTime and myIDS hold state beyond a single call. The
 * package quantity dialog and the marking of ordered images work on the current customer and
 * sitting.
 */
#include "preview/CustomerStart.h"

#include "preview/TSchoolPhotographyWindow.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/CaptureTimeRange.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "Shared Stuff/School Photography/TKeyEventBehavior.h"
#include "Shared Stuff/School Photography/TStudentBarcodeWindow.h"
#include "capture/TCameraHandler.h"
#include "foundation/CurrentInputHandler.h"
#include "imaging/ImageMetadata.h"
#include "net/VorlNSXmlParser.h"
#include "net/brennixXmlParser.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/InputPrefs.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/SittingWindows.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacDates.h"
#include "base/PathComponent.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <cstdio>
#include <string>

// Written only after OK in setCurrentStudent and setCurrentStudentWithMultipleTickets, so a
// cancelled dialog keeps the earlier choice.
bool gPromptForStartingNumber = false;
bool gNewCustomerOrderMultipleScanMode = false;

namespace {

// All three ID dialogs use this identifier for their entry field, which lets FieldText and
// SetFieldText serve each of them.
constexpr IDType kBarCodeField = MakeOSType("barc");
constexpr IDType kPromptCheckBox = MakeOSType("prom");
constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr IDType kCancelButton = MakeOSType("canc");
constexpr IDType kSearchButton = MakeOSType("srch");
constexpr IDType kStudentIDText = MakeOSType("stID");
// Not a control: setCurrentStudent stores it in its result when the search button was hit but the
// time range is invalid.
constexpr IDType kRangeError = MakeOSType("ERR1");

const char* const kUnderscoreMessage = "You can not use an underscore '_' sign in the customer name";
const char* const kGroupCodeErrorMessage = "An error occured getting a group code, please try again...";

// The ID dialogs 1239 and 1540: OK, Cancel and the search by time end the
// dialog; the caller checks the ID and shows it again when it is refused.
class TCustomerIDWindow : public TWindow {
public:
    TCustomerIDWindow() = default;
    TCustomerIDWindow(const TCustomerIDWindow&) = default;
    TCustomerIDWindow* Clone() const override { return new TCustomerIDWindow(*this); }

    // The identifier given to Dismiss is what PoseModally returns to the dialog loops. A source
    // that is not a view gets kNoIdentifier and falls through to TWindow, as does a hit while the
    // window is not posing.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override
    {
        auto* view = dynamic_cast<TView*>(source);
        const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
        if (eventNumber == mButtonHit && IsPosing() && (id == kOKButton || id == kCancelButton || id == kSearchButton)) {
            Dismiss(id);
            return;
        }
        TWindow::DoEvent(eventNumber, source, event);
    }
};

} // namespace

void ShowMessage(const std::string& message)
{
    // The text is passed as an argument, not as the format, so a percent sign in an ID or a
    // service's answer is printed as it stands. Logging comes first, so the message is recorded
    // even without an alert presenter.
    NSLog("%s", message.c_str());
    if (AlertPresenter* presenter = GetAlertPresenter())
        presenter->ShowAlertPanel(message, "OK");
}

namespace {

// The field may be an edit text or a titled control, so both are tried. A missing view, or one of
// another class, gives an empty text, which the callers treat like an empty entry.
CStr255_AC FieldText(TWindow* window, IDType id)
{
    CStr255_AC text;
    TView* view = window->FindSubView(id);
    if (auto* field = dynamic_cast<TEditText*>(view))
        field->GetText(text);
    else if (auto* titled = dynamic_cast<TTitledControl*>(view))
        titled->GetText(text);
    return text;
}

// Counterpart of FieldText; without a matching view it does nothing.
void SetFieldText(TWindow* window, IDType id, const CStr255_AC& text)
{
    TView* view = window->FindSubView(id);
    if (auto* field = dynamic_cast<TEditText*>(view))
        field->SetText(text, true);
    else if (auto* titled = dynamic_cast<TTitledControl*>(view))
        titled->SetText(text, true);
}

// A dialog without the check box counts as off, so OK there stores false in
// gPromptForStartingNumber.
bool CheckBoxOn(TWindow* window)
{
    auto* box = dynamic_cast<TCheckBox*>(window->FindSubView(kPromptCheckBox));
    return box && box->IsOn();
}

// Looked up again on each use because the operator may have closed the window in between; callers
// must expect null.
TSchoolPhotographyView* OpenSchoolOrderView()
{
    TWindow* window = FindWindowWithIdentifier(kSchoolPhotographyWindowID);
    return window ? dynamic_cast<TSchoolPhotographyView*>(window->FindSubView(kSchoolPhotographyViewID)) : nullptr;
}

bool AtStartOfSitting()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler && handler->IsStartSitting();
}

// "Validation failed: …" when the ID checks are on and the length is not
// the number of digits asked for; empty otherwise.
std::string ValidationMessage(const CStr255_AC& text)
{
    // With the checks on, only the length is compared, not whether the characters are digits. With
    // numberOfDigits 6, "12345" gives "expected 6 digits, but got 5", while "ABCDEF" passes.
    const tInputPrefs* input = getMyInputPrefs();
    if (!input->enableValidation || text.Length() == input->numberOfDigits)
        return {};
    char message[128];
    std::snprintf(message, sizeof message, "Validation failed: expected %i digits, but got %i\u2026",
                  int(input->numberOfDigits), int(text.Length()));
    return message;
}

// The date-and-time ID: hour, minute, second, year, month and day.
CStr255_AC DateTimeID()
{
    // Fixed widths keep the ID at 14 characters for a four-digit year: 09:05:07 on 3 March 2024
    // becomes "09050720240303".
    DateTimeRec now {};
    GetTime(&now);
    auto two = [](int value) { return (value < 10 ? "0" : "") + std::to_string(value); };
    // A short year is widened in two steps: 5 becomes "05" and then "2005"; 2024 passes both tests
    // untouched.
    std::string year = std::to_string(now.year);
    if (year.size() == 1)
        year = "0" + year;
    if (year.size() == 2)
        year = "20" + year;
    return CStr255_AC::FromBytes(two(now.hour) + two(now.minute) + two(now.second) + year + two(now.month) + two(now.day));
}

} // namespace

// An ID names files inside the sitting folder ("<ID>_001.jpg", "<ID>.info"):
// it must be one path component and hold no ":" (the Mac's separator). A
// refused ID gets the bad-character alert.
bool IsUsableID(const CStr255_AC& id)
{
    const std::string_view bytes = id.Bytes();
    char bad = 0;
    // The explicit length 3 keeps the NUL in the search set; without it the literal would end at
    // the NUL and only ":" and "/" would be found.
    if (const std::size_t at = bytes.find_first_of(std::string_view(":/\0", 3)); at != std::string_view::npos)
        bad = bytes[at];
    else if (!IsOnePathComponent(bytes))
        bad = bytes.empty() ? ' ' : '.';
    // Here `bad` is still 0 both for a good ID and for one holding a NUL, because the NUL found
    // above is itself the value 0.
    if (!bad)
        return true;
    std::string shown = bad == '\0' ? std::string("NUL") : std::string(1, bad);
    ShowMessage("The filename [" + id.ToUtf8() + "] contains BAD Char = [" + shown + "] ??????????");
    return false;
}

namespace {

// The ID as it will be used: without its leading and trailing spaces and,
// when `fromAddress`, a scanned web address "scheme://host/account/code"
// replaced by its code.
CStr255_AC UsedID(const CStr255_AC& typed, bool fromAddress)
{
    CStr255_AC id = removeSpacesFromString(typed);
    // A null code means the text was no such address, and the trimmed text stays the ID. Callers
    // that allow only letters and digits pass false.
    if (fromAddress) {
        const QString code = decodeFromUrlString(QString::fromStdString(id.ToUtf8()));
        if (!code.isNull())
            id = CStr255_AC::FromUtf8(code.toStdString());
    }
    return id;
}

} // namespace

// Gives the ID to the camera handler and shows it in the school order view.
void MakeCurrentCustomer(const CStr255_AC& id)
{
    // Nothing is checked here, so callers must have made sure the ID can name files: AcceptID does
    // it with IsUsableID, RequestGroupCode through ReadCreatedGroupCode. Either receiver may be
    // absent, and the other still gets the ID.
    if (TCameraHandler* camera = getCurrentCameraHandler())
        camera->SetCurrentStudent(id);
    if (TSchoolPhotographyView* school = OpenSchoolOrderView())
        school->SetStudentSpec(id, true);
}

namespace {

// The common end of the ID dialogs: false, with the customer unchanged,
// when the ID would leave the sitting folder.
bool AcceptID(const CStr255_AC& typed, bool fromAddress)
{
    // The check must run on the converted ID, since that is the text that will name files, not
    // what was typed or scanned.
    const CStr255_AC id = UsedID(typed, fromAddress);
    if (!IsUsableID(id))
        return false;
    MakeCurrentCustomer(id);
    return true;
}

// The checks of dialog 1239's OK; false after the refusal was shown.
bool CheckStudentID(const CStr255_AC& text)
{
    // The length is checked on the raw text, before trimming and address decoding. It also comes
    // before the empty test, so with 6 digits required an empty field is answered with "expected 6
    // digits, but got 0".
    if (const std::string message = ValidationMessage(text); !message.empty()) {
        ShowMessage(message);
        return false;
    }
    if (text.IsEmpty()) {
        ShowMessage("You can not use an empty string as the customer name");
        return false;
    }
    if (checkForSpacesOnly(text)) {
        ShowMessage("A Customer ID can NOT have spaces only");
        return false;
    }
    if (!isValidFileName(text))
        return false;
    // Captured files are named "<ID>_001.jpg", so the underscore is kept for the part after the
    // ID.
    if (text.Bytes().find('_') != std::string_view::npos) {
        ShowMessage(kUnderscoreMessage);
        return false;
    }
    // Applies the same conversion as AcceptID later does. A bad ID is thus refused while the
    // dialog can still be posed again, rather than after it has closed.
    return IsUsableID(UsedID(text, true));
}

// The checks of dialog 1540's OK.
bool CheckGroupCodeCustomerID(const CStr255_AC& text)
{
    if (text.IsEmpty()) {
        ShowMessage("Please type a Customer ID");
        return false;
    }
    for (const char c : text.Bytes()) {
        // Plain ASCII ranges, so accented letters, spaces and punctuation are all refused,
        // whatever the locale.
        const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) {
            ShowMessage("Invalid character in Customer ID");
            return false;
        }
    }
    if (const std::string message = ValidationMessage(text); !message.empty()) {
        ShowMessage(message);
        return false;
    }
    if (text.Bytes().find('_') != std::string_view::npos) {
        ShowMessage(kUnderscoreMessage);
        return false;
    }
    return true;
}

// Asks the group-code service for one group code covering myIDS. On success
// the code becomes the sitting's group code and the customer ID, and myIDS
// is emptied. A code that could not name files in the sitting folder counts
// as a failed request.
bool RequestGroupCode()
{
    brennixXmlParser client;
    client.setfHostAddress(QString::fromStdString(getMyAdvanced2Prefs()->ipAddress.ToUtf8()));
    // The whole ticket list goes out in one request, so the service answers with one code for all
    // of it.
    PlistValue ids = PlistValue::Array();
    for (const QString& ticket : myIDS)
        ids.append(PlistValue(ticket));
    const std::optional<BrennixCommand> command = client.getUniqueGroupNumberForIDs(ids);
    // Both failure exits leave myIDS and the current customer untouched, so the operator can press
    // OK again without rescanning the tickets.
    if (!command)
        return false;
    const std::optional<CStr255_AC> created = ReadCreatedGroupCode(*command);
    if (!created)
        return false;
    const CStr255_AC groupCode = *created;
    const std::string code = groupCode.ToUtf8();
    ShowMessage("Ticket numbers can be found under Group Code:" + code);
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        handler->SetGroupCode(groupCode);
    // Emptied only now that the code has been received; clearing earlier would lose the tickets on
    // a failed request.
    myIDS.clear();
    MakeCurrentCustomer(groupCode);
    return true;
}

} // namespace

CreatedGroupCode ReadCreatedGroupCodeReply(const BrennixCommand& command)
{
    const PlistValue reply = testParser3(command.xmlReturnData());
    // The outcomes are tested from the outside in, so a caller can tell no usable reply from a
    // reply without codes and from a code that was refused.
    if (!reply.isDictionary())
        return { CreatedGroupCode::Outcome::noDictionary, {} };
    const PlistValue& codes = reply.value(QStringLiteral("groupcodes"));
    if (!codes.isArray() || codes.count() == 0)
        return { CreatedGroupCode::Outcome::noCode, {} };
    // Only the first code is read. Blanks go before the length test: " AB 12 C" becomes "AB12C"
    // with 5 characters and passes, while "AB 12" becomes "AB12" with 4 and is unusable.
    QString code = codes.at(0).toString().trimmed();
    code.remove(QLatin1Char(' '));
    if (code.size() <= 4)
        return { CreatedGroupCode::Outcome::unusable, {} };
    const CStr255_AC groupCode = CStr255_AC::FromUtf8(code.toStdString());
    // Tested on the converted text, because those bytes become the group code and the customer ID.
    // ":" is tested separately as the Mac's path separator.
    if (groupCode.Bytes().find_first_of(":/") != std::string_view::npos || !IsOnePathComponent(groupCode.Bytes())) {
        NSLog("The group-code service answered a code that cannot name files: [%s]", code.toUtf8().constData());
        return { CreatedGroupCode::Outcome::unusable, {} };
    }
    return { CreatedGroupCode::Outcome::code, groupCode };
}

std::optional<CStr255_AC> ReadCreatedGroupCode(const BrennixCommand& command)
{
    const CreatedGroupCode read = ReadCreatedGroupCodeReply(command);
    // Folds every other outcome into "no code", for callers that only need to know whether they
    // may go on.
    if (read.outcome != CreatedGroupCode::Outcome::code)
        return std::nullopt;
    return read.code;
}

bool setCurrentStudent(const CStr255_AC& ID)
{
    // Cleared on each call, so a search chosen in an earlier dialog does not carry over to this
    // customer.
    gDoNewSearchByTime = false;
    IDType result = kOKButton;
    CStr255_AC typed = ID;
    // An ID passed in skips the dialog and the checks of CheckStudentID; only the conversion and
    // file-name check in AcceptID apply to it.
    if (ID.IsEmpty()) {
        TWindow* dialog = MakeSittingWindow(kCustomerIDDialog, "setCurrentStudent");
        if (!dialog)
            return false;
        if (auto* prompt = dynamic_cast<TCheckBox*>(dialog->FindSubView(kPromptCheckBox)))
            prompt->SetState(gPromptForStartingNumber, false);
        // The field is filled in only at the start of a sitting. With both preferences on, the
        // random string is set last and replaces the date and time.
        if (AtStartOfSitting()) {
            if (getMyBarcodeAppPrefs()->autoFillWithDate)
                SetFieldText(dialog, kBarCodeField, DateTimeID());
            if (getMyBarcodeAppPrefs()->autoFillWithRandomHexString)
                SetFieldText(dialog, kBarCodeField, getRandomHexString());
        }
        setupTimeRangeInfo(dialog);
        for (;;) {
            result = dialog->PoseModally();
            // Cancel and search leave the loop without any check of the ID field, since neither
            // uses it.
            if (result != kOKButton)
                break;
            typed = FieldText(dialog, kBarCodeField);
            if (CheckStudentID(typed))
                break;
        }
        // The controls belong to the dialog, so the check box and the time range must be read
        // before Close.
        if (result == kOKButton)
            gPromptForStartingNumber = CheckBoxOn(dialog);
        if (result == kSearchButton) {
            gDoNewSearchByTime = true;
            if (validateTimeRangeInfo(dialog) != 0)
                result = kRangeError;
        }
        dialog->Close();
    }
    if (result == kOKButton)
        return AcceptID(typed, true);
    // A search by time succeeds without an ID: the current customer is unchanged and
    // gDoNewSearchByTime tells that a search was chosen.
    if (result == kSearchButton)
        return true;
    // Shown after the dialog has closed; unlike a refused ID, a bad range ends the call instead of
    // posing the dialog again.
    if (result == kRangeError)
        ShowMessage("Please The Date Range Entered:\n1. Am or Pm\n2.Begin Date Must be Before End Date");
    return false;
}

bool setCurrentStudentWithMultipleTickets(const CStr255_AC& ID)
{
    gDoNewSearchByTime = false;
    if (!ID.IsEmpty())
        return true;
    // The new-files polling waits while the operator collects the tickets.
    const bool polling = getCheckForNewFiles();
    // The former state is saved first and put back on both ways out below, so polling that was
    // already off is not switched on. A new early return must restore it too.
    setCheckForNewFiles(false);
    TWindow* dialog = MakeSittingWindow(kTicketNumberDialog, "setCurrentStudentWithMultipleTickets");
    if (!dialog) {
        setCheckForNewFiles(polling);
        return false;
    }
    if (AtStartOfSitting() && getMyBarcodeAppPrefs()->autoFillWithRandomHexString)
        SetFieldText(dialog, kBarCodeField, getRandomHexString());
    setupTimeRangeInfo(dialog);
    IDType result = kNoIdentifier;
    // Each `continue` poses the same window again with its entries kept; only a passed check or a
    // button other than OK leaves the loop.
    for (;;) {
        result = dialog->PoseModally();
        if (result != kOKButton)
            break;
        const CStr255_AC typed = FieldText(dialog, kBarCodeField);
        if (const std::string message = ValidationMessage(typed); !message.empty()) {
            ShowMessage(message);
            continue;
        }
        // The tickets are counted in myIDS, not in the text field, so a number that stands only in
        // the field does not satisfy this test.
        if (myIDS.empty()) {
            ShowMessage("You have to enter at least one ticket number");
            continue;
        }
        // In this mode the request itself decides: the dialog closes only once RequestGroupCode
        // has set the customer. Otherwise OK closes it after the underscore check, with myIDS kept
        // and no customer set here.
        if (gNewCustomerOrderMultipleScanMode) {
            if (RequestGroupCode())
                break;
            ShowMessage(kGroupCodeErrorMessage);
            continue;
        }
        if (typed.Bytes().find('_') != std::string_view::npos) {
            ShowMessage(kUnderscoreMessage);
            continue;
        }
        break;
    }
    if (result == kOKButton)
        gPromptForStartingNumber = CheckBoxOn(dialog);
    dialog->Close();
    setCheckForNewFiles(polling);
    return result == kOKButton;
}

IDType setCurrentCustomerPelmo(const CStr255_AC& ID)
{
    CStr255_AC typed = ID;
    // A passed-in ID skips the letters-and-digits check and is tested only by AcceptID.
    if (ID.IsEmpty()) {
        TWindow* dialog = MakeSittingWindow(kGroupCodeCustomerDialog, "setCurrentCustomerPelmo");
        if (!dialog)
            return kNoIdentifier;
        IDType result = kNoIdentifier;
        for (;;) {
            result = dialog->PoseModally();
            if (result != kOKButton)
                break;
            typed = FieldText(dialog, kBarCodeField);
            if (CheckGroupCodeCustomerID(typed))
                break;
        }
        dialog->Close();
        // Hands back the button that ended the dialog, so the caller can tell cancel from search.
        if (result != kOKButton)
            return result;
    }
    // Passes false because an entry of letters and digits cannot be a web address. A refused ID
    // answers kNoIdentifier, the same as a dialog that could not be made.
    return AcceptID(typed, false) ? kOKButton : kNoIdentifier;
}

bool getPackageQuantity()
{
    TWindow* dialog = MakeSittingWindow(kPackageQuantityViewResource, "getPackageQuantity");
    if (!dialog)
        return false;
    if (TCameraHandler* camera = getCurrentCameraHandler())
        SetFieldText(dialog, kStudentIDText, SchoolCustomerLine(camera->GetCurrentStudent()));
    // The same view identifier is used in this dialog and in the school order window; searching
    // within the dialog gives the dialog's own view.
    auto* quantities = dynamic_cast<TSchoolPhotographyView*>(dialog->FindSubView(kSchoolPhotographyViewID));
    if (quantities)
        quantities->Setup();
    const bool accepted = dialog->PoseModally() == kOKButton;
    if (accepted && quantities) {
        // The quantities are copied out while the dialog still exists, then given to the school
        // order view if it is open. With that window closed they go nowhere, yet the function
        // still returns true.
        tStudentOrderStruct order[kStudentOrderSlots];
        quantities->GetPackageQuantities(order);
        if (TSchoolPhotographyView* school = OpenSchoolOrderView()) {
            school->SetPackageQuantities(order);
            school->TakeQuantities();
        }
    }
    dialog->Close();
    return accepted;
}

void markOrderedImages()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (!list)
        return;
    // List positions start at 1. Images without an order are skipped, not unmarked, so marks set
    // by hand stay.
    for (long i = 1; i <= list->GetSize(); ++i) {
        TImageFileObject* image = list->GetImage(i);
        if (!image || !image->GetFile())
            continue;
        FSSpec imageSpec {};
        image->GetFile()->GetFileSpec(imageSpec);
        if (!doesStudentHaveOrders(imageSpec))
            continue;
        // The mark is set before the announcement, so whoever reacts to it sees the new state.
        image->MarkImage(true);
        list->Changed(kImageMarkOrTagChanged, image);
    }
}

void RegisterCustomerIDDialogClasses()
{
    RegisterViewClass<TCustomerIDWindow>("TCustomerIDWindow");
    RegisterStudentBarcodeClasses();
}
