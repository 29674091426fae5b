// The change from one customer of a school sitting to the next in the
// preview window, the exchange of the shown image with the school order
// view, and barcode entry.

#include "preview/TPreviewImageWindow.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/BarcodeImageSearch.h"
#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "Shared Stuff/School Photography/TKeyEventBehavior.h"
#include "capture/TCameraHandler.h"
#include "foundation/AppFolders.h"
#include "foundation/CocoaContext.h"
#include "foundation/CompanionApps.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Messages.h"
#include "foundation/PostedCommands.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ThumbnailSize.h"
#include "layout/PredefinedStrings.h"
#include "net/CaptureApps.h"
#include "net/VorlNSNotificationCenter.h"
#include "net/brennixXmlParser.h"
#include "orders/PreviewSelectionFiles.h"
#include "orders/StudentFileSearch.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/DatabasePrefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "preview/CustomerStart.h"
#include "preview/TPreviewImage.h"
#include "preview/TSchoolPhotographyWindow.h"
#include "preview/TThumbNailWindow.h"
#include "sittings/BackupFolderValidation.h"
#include "sittings/ExternalMonitors.h"
#include "sittings/Backups.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"
#include "layout/DropViewPlacing.h"
#include "layout/LayoutFile.h"

#include "base/MacException_AC.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "orders/StudentFileSearch.h"
#include "prefs/CompanionPages.h"
#include "preview/TOrderSummaryWindow.h"
#include "system/Log.h"

#include "base/PathComponent.h"
#include "foundation/DateUtilities.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

constexpr short kBackupFolderAlert = 1102;
constexpr short kChildNameWindowResource = 1142;
constexpr IDType kChildNameWindowID = MakeOSType("capi");
constexpr IDType kChildNameErrorText = MakeOSType("errt");
constexpr IDType kChildNameText = MakeOSType("chil");
constexpr short kRetryWindowResource = 1298;
constexpr IDType kRetryAnswer = MakeOSType("rtry");
constexpr short kStartNumberWindowResource = 1811;
constexpr IDType kStartNumberField = MakeOSType("stno");
constexpr IDType kOKAnswer = MakeOSType("ok  ");
constexpr long cBackToMain = 1000;
constexpr long kListRefilled = 1336;

TCameraHandler* Camera() { return getCurrentCameraHandler(); }

CStr255_AC CurrentCustomer()
{
    // Without a camera handler the name is empty, which BeginsUnknown does not take for an unknown
    // customer.
    TCameraHandler* camera = Camera();
    return camera ? camera->GetCurrentStudent() : CStr255_AC();
}

// A group code names files in the sitting folder: one path component.
bool IsUsableGroupCode(const CStr255_AC& code)
{
    // The colon is tested as well because FSpRename works with classic Mac names, in which it
    // separates folders.
    return IsOnePathComponent(code.Bytes()) && code.Bytes().find(':') == std::string_view::npos;
}

bool BeginsUnknown(const CStr255_AC& customer) { return customer.Bytes().substr(0, 3) == "???"; }

QString PathOf(const FSSpec& file) { return FSSpecToNSStringPath(file); }

QString ToQ(const CStr255_AC& text) { return QString::fromStdString(text.ToUtf8()); }

// The image of the file list at `n` (1-based), or none.
TImageFileObject* ListImage(TImageFileList* list, long n)
{
    return list && n >= 1 && n <= list->GetSize() ? list->GetImage(n) : nullptr;
}

// Backup `n` at the change of customer: the list's images, or the
// customer's video when the list is empty. False when the operator
// abandons the change or a copy could not be verified (named to him).
bool BackupAtChange(short n, TImageFileList* list)
{
    // True means that the change of customer may go on, which includes having nothing to do:
    // without a record for this backup there is nothing to copy.
    tBackupFilesStruct* record = getMyBackUpPrefs(n);
    if (!record)
        return true;
    if (!list || list->GetSize() == 0) {
        backupVideoFileAndThumbnail(CurrentCustomer(), record);
        return true;
    }
    // Repeats until the folder is usable. Answer 2 keeps the customer, answer 3 goes on without
    // this backup, and any other answer tests the folder again, for instance after a disk was
    // connected.
    for (;;) {
        CStr255_AC message;
        if (validateMyBackupFolder(record, n, message))
            break;
        ParamText(message.Data(), nullptr, nullptr, nullptr);
        const short answer = myMacAppAlert(kBackupFolderAlert, nullptr, 2);
        if (answer == 2)
            return false;
        if (answer == 3)
            return true;
    }
    TBackupFilesCommand backup(record, list, false, n);
    // Run on the spot and not posted: the caller empties the list soon afterwards, so the copies
    // have to be finished and verified before this method answers.
    backup.DoIt();
    if (backup.Completed())
        return true;
    std::string names;
    for (const std::string& name : backup.FailedFiles())
        names += (names.empty() ? "" : ", ") + name;
    NSLog("NewSchoolPhotographySitting: backup %d failed: %s", n, names.c_str());
    DisplayNormalMessage(("Backup " + std::to_string(n) + " could not be verified; the customer stays: " + names).c_str());
    return false;
}

// The child's name from the web service into the child-name window.
void ShowChildName(const CStr255_AC& customer, const CStr255_AC& address)
{
    NSLog("FindIdOnWeb: %s", customer.ToUtf8().c_str());
    if (customer.Length() == 0)
        NSLog("FindIdOnWeb - converted GetCurrentStudent is empty???");
    brennixXmlParser client;
    client.setfHostAddress(ToQ(address));
    const PlistValue reply = client.getChildName(ToQ(customer));
    // A window left open from the last customer is used again, so customer after customer does not
    // pile up windows. It is built when none is found.
    TWindow* window = FindWindowWithIdentifier(kChildNameWindowID);
    if (!window) {
        try {
            window = NewTemplateWindow(kChildNameWindowResource, nullptr);
        } catch (const CMacException_AC& e) {
            NSLog("The child-name window (view %d) cannot be built: %s", kChildNameWindowResource, e.what());
            return;
        }
    }
    if (!window)
        return;
    window->Open();
    // Both texts start empty and both are written below, so an error of the last customer does not
    // stand beside the name of the new one.
    QString error, child;
    if (reply.isNull()) {
        error = QStringLiteral("An error occured getting the child name");
    } else {
        const PlistValue& result = reply.value(QStringLiteral("result"));
        const PlistValue& status = result.value(QStringLiteral("status"));
        // Capitals do not matter: "ok" passes like "OK". A status that is missing, or is no text,
        // takes the error branch, where the service's own message is shown, or an empty text when
        // it sent none.
        if (status.isString() && status.toString().compare(QStringLiteral("OK"), Qt::CaseInsensitive) == 0) {
            const PlistValue& name = result.value(QStringLiteral("childname"));
            // An empty element reads as an empty text, a missing one as null.
            const QString text = name.isString() ? name.toString() : QString();
            if (name.isNull())
                child = QStringLiteral("No Child Name Key");
            else if (text.isEmpty())
                child = QStringLiteral("No Child Name");
            else
                child = text;
        } else {
            const PlistValue& message = result.value(QStringLiteral("msg"));
            error = message.isString() ? message.toString() : QString();
        }
    }
    if (auto* text = dynamic_cast<TStaticText*>(window->FindSubView(kChildNameErrorText)))
        text->SetText(CStr255_AC::FromUtf8(error.toStdString()), true);
    if (auto* text = dynamic_cast<TStaticText*>(window->FindSubView(kChildNameText)))
        text->SetText(CStr255_AC::FromUtf8(child.toStdString()), true);
}

// Shows the modal window of `resource`, frees it, and answers how it was left
// (0 when it cannot be made).
IDType PoseAndFree(short resource, const std::function<void(TWindow*)>& before = {},
                   const std::function<void(TWindow*, IDType)>& after = {})
{
    // The result 0 of a window that cannot be built differs from 'rtry' and 'ok  ', so the callers
    // treat it like a refusal.
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(resource, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("Window %d cannot be built: %s", resource, e.what());
    }
    if (!window)
        return 0;
    if (before)
        before(window);
    const IDType answer = window->PoseModally();
    // Runs before Close because it reads the window's fields, which are gone with the window. Both
    // functions may be left out; an empty one is not called.
    if (after)
        after(window, answer);
    window->Close();
    return answer;
}

// The database record of the new customer: 0 goes on, -100 and -99 end the
// change (false).
bool TakeDatabaseRecord(TWindow* window, TVORLFileHandler* handler)
{
    CStr255_AC customer = CurrentCustomer();
    CStr255_AC name;
    // `customer` and `name` go in to be filled or changed by the search, which is why the student
    // is set again from `customer` further down and the name is stored in the info file.
    const short result = FindStringAndOpenDbWindow(customer, name);
    if (result == -100) {
        if (gApplication)
            gApplication->PostCommand(new TPostMenuCommand(cBackToMain, 0));
        return false;
    }
    if (result == -99) {
        // The customer is marked as unknown before the question is posted, so until a new number
        // arrives the window does not go on under the number that was refused.
        setCurrentStudent(CStr255_AC("????"));
        if (gApplication)
            gApplication->PostCommand(new TPostWindowMenuCommand(window, cAskForCustomerID, 0));
        return false;
    }
    // Any other result lets the change go on without storing a database record.
    if (result != 0)
        return true;
    if (TCameraHandler* camera = Camera())
        camera->SetCurrentStudent(customer);
    if (TSchoolPhotographyView* school = OpenSchoolPhotographyView())
        school->SetStudentSpec(customer, true);
    FSSpec info {};
    const CStr255_AC infoName = customer + CStr255_AC(".info");
    FSMakeFSSpec(sittingFSSpec.vRefNum, sittingFSSpec.parID, infoName.Data(), &info);
    tCustOrder record {};
    // The result of FSMakeFSSpec is not looked at; a missing info file shows here. The customer
    // then stays valid and the record is just not stored, so the answer is true.
    if (readCustomerInfo(info, &record) != noErr) {
        NSLog("NewSchoolPhotographySitting: the info file of %s cannot be read", customer.ToUtf8().c_str());
        return true;
    }
    // The predefined strings count from 1, the fields from 0: string 1 goes to field 0, string 20
    // to field 19. These are Pascal strings, so the length byte is copied along: "Anna" takes five
    // bytes.
    for (short i = 0; i < 20; ++i) {
        const CStr255_AC text = getPredefinedString(short(i + 1));
        std::memcpy(record.databaseFields[i], text.Data(), std::size_t(text.Length()) + 1);
    }
    record.fromDatabase = 1;
    // Cut to what fits behind the length byte: a field of N bytes takes N - 1 characters. The
    // length byte is written from the cut length, so it does not promise more than was copied.
    const std::size_t length = std::min<std::size_t>(name.Length(), sizeof(record.databaseName) - 1);
    record.databaseName[0] = static_cast<unsigned char>(length);
    std::memcpy(record.databaseName + 1, name.Data() + 1, length);
    if (writeCustomerInfo(info, &record) != noErr)
        NSLog("NewSchoolPhotographySitting: the info file of %s cannot be written", customer.ToUtf8().c_str());
    (void)handler;
    return true;
}

// A movie beside the images: the first image named "<movie>.<ext>" whose
// movie ends in mp4 or mov, when that movie exists in image 1's folder.
QString MovieBesideImages(TImageFileList* list)
{
    // Also answers for a missing or empty list, so the loop can use `list` without a test. The
    // folder of the first image serves for the whole list.
    TImageFileObject* first = ListImage(list, 1);
    if (!first || !first->GetFile())
        return {};
    const QString folder = QFileInfo(PathOf(first->GetFile()->GetFileSpec())).absolutePath();
    for (long i = 1; i <= list->GetSize(); ++i) {
        TImageFileObject* image = list->GetImage(i);
        if (!image || !image->GetFile())
            continue;
        const QString name = QFileInfo(PathOf(image->GetFile()->GetFileSpec())).fileName();
        // Takes off the last extension: "clip.mp4.jpg" leaves "clip.mp4" with the suffix mp4, a
        // match. "clip.jpg" leaves "clip", which has no dot and is passed over.
        const QString movie = name.left(name.lastIndexOf(QLatin1Char('.')));
        const QString suffix = QFileInfo(movie).suffix();
        if (!movie.contains(QLatin1Char('.'))
            || (suffix.compare(QStringLiteral("mp4"), Qt::CaseInsensitive) != 0
                && suffix.compare(QStringLiteral("mov"), Qt::CaseInsensitive) != 0))
            continue;
        const QString path = QDir(folder).filePath(movie);
        // The first name that fits decides. When its movie is not there the answer is empty, and
        // later images are not tried.
        return QFileInfo::exists(path) ? path : QString();
    }
    return {};
}

} // namespace

bool TPreviewImageWindow::NewSchoolPhotographySitting(const CStr255_AC& id)
{
    // Runs in a fixed order: other modes take the request over first, then the finished customer
    // is backed up and saved, then the new one is set, and then the list is emptied and filled.
    // False means that the change was stopped on the way. True covers both a finished change and a
    // request that another mode took over.
    TVORLFileHandler* handler = getCurrentInputHandler();
    const bool started = handler && handler->IsStartSitting();
    const tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
    if (!started && gNewCustomerOrderMultipleScanMode)
        return NewGroupCodeSearchSitting(id);
    if (advanced->doNewStuff)
        return true;
    if (advanced->wexoStuff) {
        // A Pascal string: \x0C is the length byte, 12 for "Vorl-Browser". The number has to
        // follow when the name changes.
        static const unsigned char browser[] = "\x0CVorl-Browser";
        // A running browser is told to begin again, one that is not running is started. Either way
        // it is then brought to the front, and the operator gets the message when that fails.
        if (isAppRunningByName(browser))
            SendNotification(1, CStr255_AC("StartOver"));
        else
            LaunchBrowserApp();
        if (!makeFrontProcess(browser))
            DisplayNormalMessage(" Please Launch the browser App...");
        return true;
    }
    if (fBarcodeMode) {
        gotoNewThumbnailWindowMode(id);
        return true;
    }
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (started) {
        // The customer must not change under a running recording.
        if (gCurrentlyRecording)
            return false;
        const tStartSittingPrefStruct* sitting = getMyStartSittingPrefs();
        // Each backup runs when its slot names it: slot 6 has to hold 5506, slot 8 has to hold
        // 5508. Both run while the list and the current customer are still the finished one's, and
        // a false answer keeps him.
        if (sitting->backupImagesPrefIDs[6] == 5506 && !BackupAtChange(6, list))
            return false;
        if (sitting->backupImagesPrefIDs[8] == 5508 && !BackupAtChange(8, list))
            return false;
    }
    if (!IsSchoolPhotographyMode())
        return false;
    // Before the new customer is set, because the entries in the school view belong to the image
    // still shown.
    SaveSchoolInfo();
    const tInputPrefs* input = getMyInputPrefs();
    if (started && input->enableCustomerOrderMode && getMyStartSittingPrefs()->folderCreationStringOrder == 5)
        return true;
    // Ends the change before the customer is set: the list is emptied further down, and a page
    // that is still loading works with its images.
    if (gThumbnailIsBusy) {
        NSLog("NewSchoolPhotographySitting: the thumbnail page is still loading");
        return false;
    }
    const tBarcodeAppPrefs* barcode = getMyBarcodeAppPrefs();
    // Copied now, since setCurrentStudent replaces the name. Mode 4 reports this finished customer
    // with the path of the shown image, while mode 3 further down reports the new one with "none".
    const CStr255_AC finished = CurrentCustomer();
    if (barcode->getEmailAppMode == 4 && !BeginsUnknown(finished)) {
        TImageFileObject* shown = ListImage(list, GetCurrentImageInOperationsWindow());
        const QString path = shown && shown->GetFile() ? PathOf(shown->GetFile()->GetFileSpec()) : QStringLiteral("none");
        mySendEmailNotification(finished, path);
    }
    const bool set = started && gNewCustomerOrderMultipleScanMode ? setCurrentStudentWithMultipleTickets(id)
                                                                   : setCurrentStudent(id);
    if (!set) {
        if (BeginsUnknown(CurrentCustomer())) {
            // Asked when no customer is known at all; with a known one the change ends silently
            // and he stays. Retry is posted as a command, because cAskForCustomerID can lead back
            // into this method and would otherwise nest one call in another. Every other answer, 0
            // included, goes to the main window.
            const IDType answer = PoseAndFree(kRetryWindowResource);
            if (gApplication) {
                if (answer == kRetryAnswer)
                    gApplication->PostCommand(new TPostWindowMenuCommand(this, cAskForCustomerID, 0));
                else
                    gApplication->PostCommand(new TPostMenuCommand(cBackToMain, 0));
            }
        }
        return false;
    }

    // Read back and not taken from `id`, which is empty when the command cAskForCustomerID calls
    // this method.
    const CStr255_AC customer = CurrentCustomer();
    if (advanced->ipAddress.Length() > 0)
        ShowChildName(customer, advanced->ipAddress);
    doNewNikonFolderCheck();
    doNewCanonFolderCheck();
    if (ExternalMonitorsInUse() && barcode->clearExternalMonitors)
        ClearExternalMonitors();
    if (barcode->getEmailAppMode == 3)
        mySendEmailNotification(customer, QStringLiteral("none"));
    // With the images of all customers on show the list stays as it is, and the strip just moves
    // to the new customer's image. Nothing below, neither the emptying nor the search for a movie,
    // happens then.
    if (!started && input->alwaysShowAllCustomers) {
        if (handler && fThumbnailWindow)
            if (auto* strip = dynamic_cast<TN_UPThumbNailView*>(fThumbnailWindow->FindSubView(kThumbNailStripID)))
                strip->JumpTo(handler->FindImageName(customer));
        return true;
    }
    const tDatabasePrefs* database = getMyDatabasePrefs();
    // A false answer has already posted what comes next, so nothing more is done here. The list
    // still holds the old images at this point.
    if (database->useDatabase && database->showDatabaseRecord && started && !TakeDatabaseRecord(this, handler))
        return false;
    if (!handler)
        return true;
    handler->InvalidateFolderModDate(false);
    // \xC9 is the ellipsis in Mac Roman, the encoding of these strings.
    if (!started && barcode->enableJollivane && fMode == 5 && gProgressIndicator)
        gProgressIndicator->Start(-1, 9017, CStr255_AC("Looking For Image Files\xC9"), 0);
    // The list still holds the images from before the change. After the loop below there would be
    // nothing left to print.
    if (!input->alwaysShowAllCustomers && list && list->GetSize() > 0)
        PrintSpecialPackage2();
    // Has to stand before the emptying: saving the marked images to the upload folder needs the
    // list, and EndPreview needs the shown image.
    LeaveCustomer();
    for (long count = list ? list->GetSize() : 0; count > 0; --count)
        handler->RemoveImageFromList(1);
    FSSpec folder {};
    handler->GetCurrentFolderFSSpec(folder);
    if (started)
        mySendVideoAppNotificationWithCustomerIDAndPath(ToQ(customer), PathOf(folder), PlistValue());
    handler->SetEmail(CStr255_AC());
    // -1 in either number means that no default folder is set; the handler's current file then
    // stays.
    if (myDefaultFolderSpec.vRefNum != -1 && myDefaultFolderSpec.parID != -1)
        handler->SetCurrentFile(myDefaultFolderSpec);
    if (!readDictionaryFileandProcess(customer)) {
        // Asked again, because setting the default folder above may have moved the handler to
        // another place. The folder is read when no dictionary file supplied the images.
        handler->GetCurrentFolderFSSpec(folder);
        handler->PutFilesInListAndSortByName(folder.vRefNum, folder.parID);
    }
    // Taken anew from the handler, so that the steps below work with the list as the filling left
    // it.
    list = handler->GetFileList();
    const bool empty = !list || list->GetSize() == 0;
    if (empty && !started) {
        AlertPresenter* presenter = GetAlertPresenter();
        if (presenter
            && presenter->ShowAlertPanel("No files were found; search in other days' folders?", "YES", "NO")) {
            handler->GetCurrentFolderFSSpec(folder);
            // Two steps up from the customer's folder: /Images/DayA/1042 gives /Images, the folder
            // that holds the days. Without a presenter to ask through, there is no search.
            const QString days = QFileInfo(QFileInfo(PathOf(folder)).absolutePath()).absolutePath();
            doNewSearchInAllDaysFolders(customer, days);
        }
    }
    if (!empty) {
        const QString movie = MovieBesideImages(list);
        if (!movie.isEmpty())
            mySendVideoAppNotificationWithVideoFilePath(movie);
    }
    TCameraHandler* camera = Camera();
    if (camera)
        camera->SetNextImageNumber(1);
    if (gPromptForStartingNumber && camera)
        PoseAndFree(
            kStartNumberWindowResource,
            [camera](TWindow* window) {
                if (auto* field = dynamic_cast<TNumberText*>(window->FindSubView(kStartNumberField)))
                    field->SetValue(camera->GetCustomerStartValue(), false);
            },
            [camera](TWindow* window, IDType answer) {
                if (answer != kOKAnswer)
                    return;
                if (auto* field = dynamic_cast<TNumberText*>(window->FindSubView(kStartNumberField)))
                    camera->SetCustomerStartValue(short(field->GetValue()));
            });
    if (!empty)
        if (TSchoolPhotographyView* school = OpenSchoolPhotographyView())
            school->Reset();
    if (empty && input->promptForOrder != 1)
        getPackageQuantity();
    if (list) {
        // The refilled list is announced before its first image is asked for, so that the image is
        // shown from the new list.
        list->Changed(kListRefilled, nullptr);
        if (!empty && input->doAutoPreviewNewImage)
            list->Changed(kShowThisImage, list->GetImage(1));
    }
    if (input->newUnmountCameraHotFolderMode && !empty) {
        FSSpec hot = handler->GetHotFolderFSSpec();
        // When the hot folder is gone although the customer has images, the camera handler is
        // called and the check for new files is switched on. An existing folder needs neither.
        if (!QFileInfo::exists(PathOf(hot))) {
            if (camera)
                camera->ProcessFunction12();
            setCheckForNewFiles(true);
        }
    }
    return true;
}

// The image handed to the school view: 'cpic' in modes 1 and 4, the first
// image node of the page in modes 5 and 6.
static TImageFileObject* SchoolViewImage(const TPreviewImageWindow& window)
{
    // LoadSchoolInfo and SaveSchoolInfo both ask here, so the image begun and the image ended are
    // found in the same way. Another mode, a missing view or an empty node gives null, and both
    // then leave the school view alone.
    const short mode = window.GetMode();
    if (mode == 1 || mode == 4) {
        TView* main = window.GetPreviewMainView(mode);
        auto* preview = main ? dynamic_cast<TPreviewImage*>(main->FindSubView(kPreviewImageViewID)) : nullptr;
        return preview ? preview->GetImage() : nullptr;
    }
    if (mode == 5 || mode == 6) {
        DropPageForLayout* page = window.GetDropPage(mode);
        auto* node = page ? dynamic_cast<TPreviewImage*>(page->GetFirstViewOfType(kDropImageNodeID)) : nullptr;
        return node ? node->GetImage() : nullptr;
    }
    return nullptr;
}

void TPreviewImageWindow::LoadSchoolInfo()
{
    if (TSchoolPhotographyView* school = OpenSchoolPhotographyView())
        if (TImageFileObject* image = SchoolViewImage(*this))
            school->BeginPreview(image);
}

void TPreviewImageWindow::SaveSchoolInfo()
{
    // The counterpart of LoadSchoolInfo. It looks up the image shown at this moment, so it has to
    // be called before that image is replaced; afterwards the entries would go to the wrong one.
    if (TSchoolPhotographyView* school = OpenSchoolPhotographyView())
        if (TImageFileObject* image = SchoolViewImage(*this))
            school->EndPreview(image);
}

void TPreviewImageWindow::LeaveCustomer()
{
    // Saved before the reset below, which would otherwise clear the entries before they reach the
    // image.
    SaveSchoolInfo();
    if (TSchoolPhotographyView* school = OpenSchoolPhotographyView())
        school->Reset();
    // As when the window closes: the addresses live only in the list.
    TVORLFileHandler* handler = getCurrentInputHandler();
    // Needs a sitting in progress and an address that was entered. The caller may empty the list
    // after this method, not before it.
    if (handler && handler->IsStartSitting() && fEmailAddress.Length() > 0)
        handler->SaveMarkedToInternetUploadFolder(false);
    // Cleared even when nothing was saved, so that the next customer does not inherit the address.
    fEmailAddress = CStr255_AC();
}

void TPreviewImageWindow::SetBarcodeMode(bool on)
{
    // The key behaviour is attached on switching off as well, and stays once it is there. The flag
    // decides what NewSchoolPhotographySitting does with a number.
    fBarcodeMode = on;
    AttachKeyBehavior();
}

void TPreviewImageWindow::AttachKeyBehavior()
{
    // fKeyBehavior marks that the behaviour is attached. Without this test each change of mode
    // would add another one, and a key would be handled several times.
    if (fKeyBehavior)
        return;
    auto* behavior = new TKeyEventBehavior(kKeyEventBehaviorID);
    behavior->SetOwnersView(this);
    AddBehavior(behavior);
    fKeyBehavior = behavior;
}

bool TPreviewImageWindow::DoSchoolCommand(CommandNumber command)
{
    // True means that the command belongs to this method, even when it could not be carried out;
    // false hands it back to the caller.
    switch (command) {
    case cAskForCustomerID: {
        if (getMyBarcodeAppPrefs()->getCustomerIDThroughVorlBrowser) {
            TVORLFileHandler* handler = getCurrentInputHandler();
            // The browser is asked in one of two ways: for a new sitting when the handler starts
            // one and the input type is not 8, else for an existing customer. Without the
            // preference, the change of customer starts at once with an empty number.
            if (handler && handler->IsStartSitting() && getMyInputPrefs()->input != 8)
                jumpToBrowserAppToGetCustomerIDStartSitting();
            else
                jumpToBrowserAppToGetCustomerID();
        } else {
            NewSchoolPhotographySitting(CStr255_AC());
        }
        return true;
    }
    case cMarkOrderedImages:
        markOrderedImages();
        return true;
    case cOrderSummaryWindow:
        OpenOrderSummary();
        // After the window is opened, so that the school view, if there is one, gets the image now
        // shown.
        LoadSchoolInfo();
        return true;
    case cSchoolWindow: {
        TWindow* school = FindWindowWithIdentifier(kSchoolPhotographyWindowID);
        if (!school) {
            try {
                school = NewTemplateWindow(kSchoolPhotographyViewResource, nullptr);
            } catch (const CMacException_AC& e) {
                NSLog("The school window (view %d) cannot be built: %s", kSchoolPhotographyViewResource, e.what());
            }
        }
        if (!school)
            return true;
        if (auto* view = dynamic_cast<TSchoolPhotographyView*>(school->FindSubView(kSchoolPhotographyViewID))) {
            // Set up and given its image before the window opens, so it does not appear empty
            // first. Modes 5 and 6 show a page and not one chosen image, and get none here.
            view->Setup();
            TVORLFileHandler* handler = getCurrentInputHandler();
            TImageFileList* list = handler ? handler->GetFileList() : nullptr;
            if (fMode != 5 && fMode != 6)
                if (TImageFileObject* image = ListImage(list, GetImageToPrint(true)))
                    view->BeginPreview(image);
        }
        school->Open();
        return true;
    }
    case cGroupCodeAndRename:
        GroupCodeAndRename();
        return true;
    default: return false;
    }
}

void TPreviewImageWindow::GroupCodeAndRename()
{
    // A missing presenter counts as NO: without the operator's consent no file is renamed.
    AlertPresenter* presenter = GetAlertPresenter();
    if (!presenter || !presenter->ShowAlertPanel("Get Groupcode and Rename files?", "YES", "NO"))
        return;
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return;
    bool linked = LinkMarkedFilesToGroupCode();
    if (!linked)
        NSLog("Group code and rename: the images were not linked to a group code");
    const CStr255_AC code = handler->GetGroupCode();
    if (linked && !IsUsableGroupCode(code)) {
        // A code that would lead out of the folder counts as no link.
        NSLog("Group code and rename: the group code %s is no file name", code.ToUtf8().c_str());
        linked = false;
    }
    if (linked) {
        // Files that could not be renamed keep their old names and are named to the operator;
        // those already renamed are not turned back.
        const std::vector<std::string> failed = RenameImagesToGroupCode(code);
        if (!failed.empty()) {
            std::string names;
            for (const std::string& name : failed)
                names += (names.empty() ? "" : ", ") + name;
            DisplayNormalMessage(("These files were not renamed to the group code: " + names).c_str());
        }
    }
    // The entries were made with the old file names. They are removed so that the change of
    // customer below fills the list from what is now on disk.
    for (long count = handler->GetFileList() ? handler->GetFileList()->GetSize() : 0; count > 0; --count)
        handler->RemoveImageFromList(1);
    NewSchoolPhotographySitting(code);
}

std::vector<std::string> TPreviewImageWindow::RenameImagesToGroupCode(const CStr255_AC& code)
{
    std::vector<std::string> failed;
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    // The code names files in the sitting folder: one path component only.
    const bool usable = IsUsableGroupCode(code);
    for (long i = 1; list && i <= list->GetSize(); ++i) {
        TImageFileObject* image = list->GetImage(i);
        TFile* file = image ? image->GetFile() : nullptr;
        if (!file)
            continue;
        const FSSpec imageFile = file->GetFileSpec();
        const std::string oldName = GetFullFileName(&imageFile).ToUtf8();
        if (!usable) {
            failed.push_back(oldName);
            continue;
        }
        // The last dot counts: "a.b.JPG" keeps "JPG". A name without a dot gets a new name without
        // one.
        const std::size_t dot = oldName.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : oldName.substr(dot + 1);
        // The number is the place in the list: with the code 77, "IMG_5.JPG" in third place
        // becomes "77_3.JPG". An entry without a file uses up its number, so the names can have
        // gaps. Their order follows the order of the list.
        const std::string newName = code.ToUtf8() + "_" + std::to_string(i) + (extension.empty() ? "" : "." + extension);
        // FSpRename refuses a name that is taken: nothing is overwritten.
        const OSErr error = FSpRename(&imageFile, CStr255_AC::FromUtf8(newName).Data());
        if (error != noErr) {
            NSLog("Group code and rename: %s cannot become %s (%d)", oldName.c_str(), newName.c_str(), int(error));
            failed.push_back(oldName);
        }
    }
    return failed;
}
