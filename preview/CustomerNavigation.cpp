// The preview window's customers in a school sitting: one sitting folder
// holds the images of many customers, each described by an info file
// ("<customer>.info"); the window shows one customer at a time. Stepping to
// the next or previous customer, and showing an image a companion names.

#include "preview/TPreviewImageWindow.h"

#include "preview/CustomerStart.h"

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "capture/TCameraHandler.h"
#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "Shared Stuff/School Photography/TDataList.h"
#include "Shared Stuff/School Photography/TImportFileWindow.h"
#include "foundation/CompanionApps.h"
#include "foundation/DateUtilities.h"
#include "foundation/EventPolling.h"
#include "foundation/FileCopying.h"
#include "foundation/FileIdentity.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/MenuHelpers.h"
#include "foundation/Messages.h"
#include "layout/PredefinedStrings.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/InputPrefs.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/Alerts.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "base/MacException_AC.h"
#include "files/TFile.h"
#include "system/Log.h"

#include <algorithm>

namespace {

// The folder the customers' info files and images lie in.
bool SittingFolder(TVORLFileHandler* handler, FSSpec& folder)
{
    if (!handler)
        return false;
    handler->GetCurrentFolderFSSpec(folder);
    return folder.vRefNum != 0;
}

CStr255_AC CurrentCustomer()
{
    TCameraHandler* camera = getCurrentCameraHandler();
    return camera ? camera->GetCurrentStudent() : CStr255_AC();
}

// Sets the flag for the life of the scope; a nested step sees it set.
class BusyScope {
public:
    explicit BusyScope(bool& flag)
        : fFlag(flag)
    {
        fFlag = true;
    }
    ~BusyScope() { fFlag = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& fFlag;
};

constexpr IDType kNameField = MakeOSType("barc");
constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr char kUnderscoreMessage[] = "You can not use an underscore '_' sign in the customer name";

// The name typed in the new-customer window.
CStr255_AC TypedName(TWindow* dialog)
{
    CStr255_AC name;
    if (auto* field = dynamic_cast<TEditText*>(dialog->FindSubView(kNameField)))
        field->GetText(name);
    return name;
}

// A customer name names an image copy and an info file: no underscore (it
// separates the name from the image number) and one path component. A
// refused name is told to the operator.
bool AcceptableCustomerName(const CStr255_AC& name)
{
    if (name.Bytes().find('_') != std::string_view::npos) {
        DisplayNormalMessage(kUnderscoreMessage);
        return false;
    }
    return IsUsableID(name);
}

// The image copied under the customer's name into its folder, and the
// customer's info file made there when it is missing.
void CopyToCustomer(TFile* file, const CStr255_AC& customer)
{
    FSSpec source = file->GetFileSpec();
    const CStr255_AC sourceName = GetFullFileName(&source);
    FSSpec destination {};
    const CStr255_AC wanted = customer + CStr255_AC("_") + getExtensionFromSourceFile(sourceName);
    FSMakeFSSpec(source.vRefNum, source.parID, wanted.Data(), &destination); // a new file: fnfErr
    getUniqueNameFromExistingForCustomerMode(&destination, 1);
    if (const short error = doCopyTheFile(&source, &destination, true); error != noErr)
        NSLog("SaveCurrentWithNewName: the copy failed (%d)", error);

    FSSpec info = source;
    if (GetValidFileFSSpec(customer + CStr255_AC(".info"), &info, false, true) != noErr) {
        FSMakeFSSpec(source.vRefNum, source.parID, (customer + CStr255_AC(".info")).Data(), &info);
        tCustOrder record {};
        if (readCustomerInfo(info, &record) != noErr)
            NSLog("SaveCurrentWithNewName: the info file of %s cannot be made", customer.ToUtf8().c_str());
        myApplicationPollEvent();
    }
}

} // namespace

bool TPreviewImageWindow::SaveCurrentWithNewName()
{
    TImageFileObject* image = GetCurrentImageObject();
    TFile* file = image ? image->GetFile() : nullptr;
    if (!file)
        return false;
    TWindow* dialog = nullptr;
    try {
        dialog = NewTemplateWindow(kNewCustomerNameWindow, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("SaveCurrentWithNewName: window %d cannot be made: %s", kNewCustomerNameWindow, e.what());
    }
    if (!dialog)
        return true;
    // Posed again until a usable name comes or the operator cancels.
    while (dialog->PoseModally() == kOKButton) {
        const CStr255_AC name = TypedName(dialog);
        if (!AcceptableCustomerName(name))
            continue;
        CopyToCustomer(file, name);
        break;
    }
    dialog->Close();
    return true;
}

bool TPreviewImageWindow::SetForNewCustomer(const CStr255_AC& customer)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    FSSpec folder {};
    if (!SittingFolder(handler, folder)) {
        MakeCurrentCustomer(customer);
        return true;
    }
    // The list is emptied first: the views showing a removed image take the
    // customer of the image they show next.
    LeaveCustomer();
    TImageFileList* list = handler->GetFileList();
    for (long count = list ? list->GetSize() : 0; count > 0; --count)
        handler->RemoveImageFromList(1);
    MakeCurrentCustomer(customer);
    // The handler's file filter admits only the current customer's images
    // unless every customer is shown.
    handler->PutFilesInList(folder.vRefNum, folder.parID, false);
    if (list && list->GetSize() > 0 && getMyInputPrefs()->doAutoPreviewNewImage)
        list->Changed(kShowCustomersFirstImage, list->GetImage(1));
    // The list's progress window took the commands while it filled.
    if (IsShown())
        Select();
    return true;
}

// The sitting folder whose customers the window steps through: only in
// school work, outside a started sitting.
static bool CustomerStepFolder(FSSpec& folder)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return IsSchoolPhotographyMode() && handler && !handler->IsStartSitting() && SittingFolder(handler, folder);
}

bool TPreviewImageWindow::GetNextCustomer()
{
    if (fPagingBusy)
        return false;
    BusyScope busy(fPagingBusy);
    FSSpec folder {};
    if (!CustomerStepFolder(folder))
        return false;
    const CStr255_AC next = getNextCustomerFromInfoFile(CurrentCustomer(), folder);
    if (next.Length() > 0)
        return SetForNewCustomer(next);
    // Past the last customer: the first button starts over at the first.
    if (myMacAppAlert(kLastCustomerAlert, nullptr) == 1) {
        const CStr255_AC first = getNextCustomerFromInfoFile(CStr255_AC(), folder);
        if (first.Length() > 0)
            SetForNewCustomer(first);
    }
    return false;
}

bool TPreviewImageWindow::GetPreviousCustomer()
{
    if (fPagingBusy)
        return false;
    BusyScope busy(fPagingBusy);
    FSSpec folder {};
    if (!CustomerStepFolder(folder))
        return false;
    const CStr255_AC previous = getPreviousCustomerFromInfoFile(CurrentCustomer(), folder);
    return previous.Length() > 0 && SetForNewCustomer(previous);
}

void TPreviewImageWindow::FindImageAndLoad(const CStr255_AC& name)
{
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        if (TImageFileList* list = handler->GetFileList()) {
            const short n = handler->FindImageName(name);
            if (n >= 1 && n <= list->GetSize())
                list->Changed(kRevealImage, list->GetImage(n));
        }
    MyBringApplicationToFront('ZARe', 'APPL');
}

// ---- The customer's record in the student database window ----------------------------------------

namespace {

constexpr IDType kFindCommand = MakeOSType("find");
constexpr IDType kCopyCommand = MakeOSType("copy");
constexpr IDType kEditCommand = MakeOSType("edit");
constexpr IDType kFindPanel = MakeOSType("pan2");
constexpr IDType kEditPanel = MakeOSType("pan4");
constexpr IDType kSearchField = MakeOSType("st01");
constexpr IDType kCancelButton = MakeOSType("canc");
// The tabs other than the find tab: browse, add, edit and file.
constexpr short kTabsBesideFind[] = { 1, 3, 4, 5 };

// The database window when it is open with a list of records.
TImportFileWindow* DatabaseWindowWithRecords()
{
    TImportFileWindow* window = getOpenDatabaseWindow();
    return window && window->GetDataList() ? window : nullptr;
}

void SetTitle(TWindow* window, IDType id, const char* title)
{
    if (auto* control = dynamic_cast<TTitledControl*>(window->FindSubView(id)))
        control->SetText(CStr255_AC(title), true);
}

void ShowView(TWindow* window, IDType id, bool show)
{
    if (TView* view = window->FindSubView(id))
        view->Show(show, true);
}

void EnableTabsBesideFind(TImportFileWindow* window, bool enable)
{
    if (TDatabaseTabbedView* tabs = window->GetTabView())
        for (short tab : kTabsBesideFind)
            tabs->SetTabEnabled(tab, enable);
}

// The window set for a search on its find tab (the only tab to be chosen,
// 'ok  ' titled "Display"), posed, and set back and hidden. Answers the
// button that left it.
IDType PoseForSearch(TImportFileWindow* window)
{
    window->HandleEventTab1(kFindCommand);
    EnableTabsBesideFind(window, false);
    TView* findPanel = window->FindSubView(kFindPanel);
    window->ClearPanelData(findPanel, false); // 'find' the default button
    // The operator types into the panel shown.
    if (TView* field = findPanel ? findPanel->FindSubView(kSearchField) : nullptr)
        field->BecomeTarget();
    SetTitle(window, kOKButton, "Display");
    ShowView(window, kCancelButton, true);
    const IDType answer = window->PoseModally();
    SetTitle(window, kOKButton, "OK");
    ShowView(window, kCancelButton, false);
    EnableTabsBesideFind(window, true);
    window->Show(false, true);
    return answer;
}

} // namespace

bool TPreviewImageWindow::FindCustomer()
{
    TImportFileWindow* window = DatabaseWindowWithRecords();
    if (!window || PoseForSearch(window) != kOKButton)
        return false;
    // The record shown is the one chosen: copied into the predefined texts,
    // its ID (text 1) names the customer. Without a record shown nothing is
    // chosen.
    const long record = window->GetCurrentRecord();
    if (record < 1 || record > window->GetDataList()->GetSize())
        return false;
    window->HandleEventTab1(kCopyCommand);
    const CStr255_AC customer = getPredefinedString(1);
    // The ID names the customer's files in the sitting folder.
    if (customer.Length() == 0 || !IsUsableID(customer))
        return false;
    return SetForNewCustomer(customer);
}

bool TPreviewImageWindow::GetCustomerAndEdit()
{
    TImportFileWindow* window = DatabaseWindowWithRecords();
    if (!window)
        return false;
    TDataList* list = window->GetDataList();
    list->SetSortField(1);
    list->Sort();
    const long position = std::min(list->GetEqualItemNo(CurrentCustomer(), 1), list->GetSize());
    if (position < 1)
        return false;
    // The record becomes the window's current one before the edit tab takes
    // it: a change is then measured against this record.
    window->SetPanelData(static_cast<short>(position), kEditPanel);
    window->HandleEventTab1(kEditCommand);
    if (TView* tabs = window->GetTabView())
        tabs->ForceRedraw();
    window->SetPanelData(static_cast<short>(position), kEditPanel);
    window->PoseModally();
    window->Show(false, true);
    return false;
}

bool TPreviewImageWindow::DoCustomerCommand(CommandNumber command)
{
    switch (command) {
    case cNextCustomer: GetNextCustomer(); return true;
    case cPreviousCustomer: GetPreviousCustomer(); return true;
    case cFindCustomer: FindCustomer(); return true;
    case cEditCustomerRecord: GetCustomerAndEdit(); return true;
    case cSaveWithNewCustomerName: SaveCurrentWithNewName(); return true;
    case cLoadNextUnprocessed:
        if (TVORLFileHandler* handler = getCurrentInputHandler();
            (!handler || !handler->IsStartSitting()) && getMyAdvanced2Prefs()->advanceToNextUnprocessed)
            LoadNextImage();
        return true;
    default: return false;
    }
}

void TPreviewImageWindow::SetupCustomerCommands()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    const bool school = IsSchoolPhotographyMode();
    const bool oneCustomer = school && !getMyInputPrefs()->alwaysShowAllCustomers;
    const bool stepping = oneCustomer && !(handler && handler->IsStartSitting());
    EnableCommand(cNextCustomer, stepping);
    EnableCommand(cPreviousCustomer, stepping);
    EnableCommand(cFindCustomer, oneCustomer);
    EnableCommand(cEditCustomerRecord, school);
    EnableCommand(cSaveWithNewCustomerName, GetCurrentImageObject() != nullptr);
    SetupCustomerRecordItem();
}

void TPreviewImageWindow::SetupCustomerRecordItem()
{
    SetMenuItemState(kToolbarTextsMenu, kEditCustomerRecordItem, IsSchoolPhotographyMode());
}
