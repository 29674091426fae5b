// The preview window as one station of a production line: paging to the
// next customer of the camera station or the next job of the production
// station, sending the finished picture to the production server folder,
// a group code and a package print per marked image, and the WEXO kiosk's
// customer.

#include "preview/ProductionLine.h"
#include "preview/TPreviewImageWindow.h"

#include "preview/CustomerStart.h"
#include "preview/PreviewGroupCodes.h"
#include "preview/PreviewNotifications.h"
#include "preview/PreviewPageControls.h"
#include "preview/TPreviewImage.h"
#include "preview/TSchoolPhotographyWindow.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/CustomerBuffer.h"
#include "capture/TCameraHandler.h"
#include "chromakey/JunkMasks.h"
#include "foundation/CompanionApps.h"
#include "foundation/CopyFileNames.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FolderAliases.h"
#include "foundation/PostedCommands.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/VerifiedCopy.h"
#include "imaging/ThumbnailSize.h"
#include "layout/PredefinedStrings.h"
#include "net/brennixXmlParser.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/DumpPaths.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/InputPrefs.h"
#include "printers/PrintServerPrefs.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/ImageProperties.h"
#include "sittings/SittingFolderList.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacException_AC.h"
#include "files/Files.h"
#include "files/Folders.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "system/KeyedArchive.h"
#include "system/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace {

// PoseModally hands back the identifier that TStationInfoWindow::DoEvent dismissed the window
// with, and it is compared exactly. The two trailing spaces belong to it, since an identifier has
// four bytes.
constexpr IDType kOKAnswer = MakeOSType("ok  ");
constexpr IDType kReturnAnswer = MakeOSType("rtrn");
constexpr CommandNumber cReturnToMainWindow = 1000;
// SchoolSitting.cpp sends the same number to the list as kListRefilled. Whatever reacts to a
// refilled list there reacts here too, so the two constants have to stay equal.
constexpr long kCustomerListReady = 1336;
constexpr short kJunkMaskID = 5011;
constexpr short kExclusionMaskID = 5012;

const char* const kGroupCodeErrorMessage = "An error occured getting a Group Code...";

QString Text(const CStr255_AC& text) { return QString::fromStdString(text.ToUtf8()); }
CStr255_AC MacText(const QString& text) { return CStr255_AC::FromUtf8(text.toStdString()); }

// A field of a reply record as text (numbers written out).
QString FieldText(const PlistValue& record, const char* key)
{
    // A missing key, or a value that is neither number nor text, gives an empty text, so callers
    // test isEmpty() and nothing else. A sittingid sent as the number 42 and one sent as the text
    // "42" read alike.
    const PlistValue& value = record.value(QString::fromLatin1(key));
    if (value.isNumber())
        return QString::number(value.toInteger());
    return value.isString() ? value.toString() : QString();
}

// Shows the station's modal window `resource` with its texts set, and
// answers how it was left (0 when it cannot be made).
IDType PoseStationWindow(short resource, const std::vector<std::pair<IDType, CStr255_AC>>& texts = {})
{
    // A window that cannot be built ends here with 0, which equals neither 'ok  ' nor 'rtrn'. The
    // loops that ask the service again go on after 'ok  ' alone, so a window that fails to build
    // ends them instead of making them spin.
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(resource, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The production line's window %d cannot be built: %s", resource, e.what());
    }
    if (!window)
        return 0;
    // The texts go in before the pose, because PoseModally returns when the operator has already
    // answered. An identifier without a static text in the window is passed over.
    for (const auto& [id, text] : texts)
        if (auto* field = dynamic_cast<TStaticText*>(window->FindSubView(id)))
            field->SetText(text, false);
    // The answer is kept in a local so that nothing touches the window after Close.
    const IDType answer = window->PoseModally();
    window->Close();
    return answer;
}

void PostReturnToMainWindow()
{
    // Posted, not carried out here: the callers are still inside the paging of this window, and
    // the return to the main window has to wait until they are done.
    if (gApplication)
        gApplication->PostCommand(new TPostMenuCommand(cReturnToMainWindow, 0));
}

void EmptyList(TVORLFileHandler* handler)
{
    // The size is read once and the first image removed that many times, because the ones behind
    // it move up: with three images, number 1 is removed three times. Counting an index upwards
    // would skip every second image. No list counts as an empty one.
    TImageFileList* list = handler->GetFileList();
    for (long count = list ? list->GetSize() : 0; count > 0; --count)
        handler->RemoveImageFromList(1);
}

// The list filled again from the input handler's current folder.
void RefillList(TVORLFileHandler* handler)
{
    // Emptied first, so that no image of the previous customer stays among the new ones. The
    // folder is handed on as volume and directory number; its name is not used.
    EmptyList(handler);
    FSSpec folder {};
    handler->GetCurrentFolderFSSpec(folder);
    handler->PutFilesInList(folder.vRefNum, folder.parID, false);
}

void LoadBackground(const QString& location)
{
    // The result of the load is dropped: a missing template does not hold up the paging.
    // DoSetDefaultsForWEXOCustomer has to report that case, and therefore calls
    // loadSelectedCKTemplate itself.
    const BackgroundLocation background = SplitBackgroundLocation(location);
    loadSelectedCKTemplate(background.category, background.name);
}

std::string FolderPath(const FSSpec& folder)
{
    // An error gives an empty path, which IsInside takes as a folder that contains nothing. A
    // folder that cannot be resolved therefore refuses a picture and does not let it through.
    std::string path;
    if (FSSpecToPath(folder, path) != noErr)
        return {};
    return path;
}

// The production server folder, found again through its alias when it is
// not there; empty when it cannot be found.
std::string ServerFolderPath(bool resolve)
{
    // Held by reference, so that validateIfAliasHandle works on the record in the preferences and
    // the path can be read from it a second time. Sending a picture asks for this with `resolve`;
    // the check of a job's path does not, and takes the folder as it stands.
    tFolderFSSpec& server = getMyAdvanced2Prefs()->masterServerFolder;
    QString path = DumpPathOfFolder(server);
    if ((path.isEmpty() || !QFileInfo(path).isDir()) && resolve && validateIfAliasHandle(&server))
        path = DumpPathOfFolder(server);
    // Tested again after the alias was tried: a path that is still no folder comes back empty, and
    // the callers need no test of their own.
    return !path.isEmpty() && QFileInfo(path).isDir() ? path.toStdString() : std::string();
}

std::string MainImagesFolderPath()
{
    FSSpec folder {};
    if (!GetSittingFolderListRoot(kMainImagesListCode, folder))
        return {};
    return FolderPath(folder);
}

// Whether `file` lies inside `folder` (both resolved: no "..", no link out).
bool IsInside(const QString& file, const std::string& folder)
{
    if (folder.empty())
        return false;
    // canonicalFilePath is empty for an item that does not exist, so a missing file or folder
    // counts as outside.
    const QString root = QFileInfo(QString::fromStdString(folder)).canonicalFilePath();
    const QString item = QFileInfo(file).canonicalFilePath();
    // The slash after the root keeps a neighbour with the same beginning out: with the root
    // /srv/img, the file /srv/img/a.jpg is inside and /srv/img2/a.jpg is not. The folder itself is
    // not inside either.
    return !root.isEmpty() && !item.isEmpty() && item.startsWith(root + QLatin1Char('/'));
}

// The next " copy" name of `diskName` that is free in `folder`; empty when
// none can be found.
std::string NextFreeCopyName(const std::string& folder, const std::string& diskName)
{
    // Asked only when the name is taken, so the item exists.
    FSSpec item {};
    if (PathToFSSpec(folder + "/" + diskName, &item) != noErr)
        return {};
    // Changes the name within `item`; volume and folder stay, so the path built from it below
    // still leads into `folder`.
    getUniqueNameWithCopyBeforeExtension(&item);
    std::string path;
    // The free name names no item yet: its path comes with fnfErr.
    const OSErr error = FSSpecToPath(item, path);
    // A length byte of 0 means that no name was found. Errors other than fnfErr mean that the path
    // cannot be relied on.
    if (item.name[0] == 0 || (error != noErr && error != fnfErr) || path.empty())
        return {};
    // The last component alone goes back, since copyFileVerified takes the folder and the name
    // apart.
    return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

void SetTexts(const PlistValue& job)
{
    // The keys of the job serve as the names of the editable texts, so a key that the service adds
    // is offered to the texts without a change here. Numbers are written out as in FieldText.
    TPredefinedStringHandler strings;
    for (std::size_t i = 0; i < job.count(); ++i) {
        const PlistValue& value = job.valueAt(i);
        const QString text = value.isNumber() ? QString::number(value.toInteger()) : value.toString();
        findAndSetEditableText(&strings, MacText(job.keyAt(i)), MacText(text));
    }
}

} // namespace

// ---- The modal windows and the readings ---------------------------------------------------------

void TStationInfoWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // A button counts while the window is posing and when it belongs to this window; its
    // identifier becomes the result of PoseModally. The return keeps the inherited handling from
    // seeing a hit that has already ended the pose. Other events go on to TWindow.
    if (eventNumber == mButtonHit && IsPosing())
        if (auto* button = dynamic_cast<TView*>(source); button && button->GetWindow() == this) {
            Dismiss(button->GetIdentifier());
            return;
        }
    TWindow::DoEvent(eventNumber, source, event);
}

void RegisterProductionLineClasses()
{
    // The window resources name their class as text, and the name is looked up when a window is
    // built. This has to run before the first PoseStationWindow, or the buttons would not end the
    // pose as the callers expect.
    RegisterViewClass<TStationInfoWindow>("TStationInfoWindow");
}

BackgroundLocation SplitBackgroundLocation(const QString& location)
{
    // Empty parts are skipped, so a leading or doubled slash does no harm:
    // "/School/Blue/sky.v2.jpg" gives the category "School" and the name "sky.v2", and "Blue" is
    // dropped. An empty location gives two empty texts.
    const QStringList parts = location.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    QString name = parts.last();
    // Cuts at the last dot, and not at one in first place: ".sky" keeps its whole name where it
    // would otherwise become empty.
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0)
        name.truncate(dot);
    return { MacText(parts.first()), MacText(name) };
}

// ---- Paging up ---------------------------------------------------------------------------------------

short TPreviewImageWindow::DoNewPageUpStuff()
{
    // A handler that starts sittings makes this the camera station; without one the window is the
    // production station. The answer is 1 when a new customer's list is in place, and 0 for each
    // other way out, the production station's included.
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler || !handler->IsStartSitting()) {
        DoNewPageUpStuffForProductionStation();
        return 0;
    }
    const tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
    bool confirmed = false;
    CStr255_AC student;
    // A "warning" answered with 'ok  ' asks again, as often as the operator
    // wants, without the stack growing.
    for (;;) {
        brennixXmlParser client;
        SetUpProductionClient(client);
        const BrennixCommand reply = client.getNextCustomerCommand();
        const PlistValue& returnData = reply.objectForKey(ZORADIV_RETURNDATA_KEY);
        const PlistValue& sitting = returnData.value(ZORADIV_SITTING_KEY);
        // The order of the tests decides: a customer record is taken first, then an error ends the
        // paging, then a "warning" means that nobody is waiting yet. A reply with none of them
        // leaves the loop with `confirmed` still false, and the test below ends the method.
        if (!sitting.isNull()) {
            const QString first = FieldText(sitting, "firstname");
            const QString last = FieldText(sitting, "lastname");
            const QString email = FieldText(sitting, "email");
            const QString background = FieldText(sitting, "bgloc");
            const long sittingID = IntegerValueOf(sitting.value(QStringLiteral("sittingid")));
            const IDType answer = PoseStationWindow(kCustomerConfirmWindow,
                { { MakeOSType("frst"), MacText(first) }, { MakeOSType("last"), MacText(last) },
                    { MakeOSType("e-ml"), MacText(email) } });
            confirmed = answer == kOKAnswer;
            if (answer == kReturnAnswer)
                PostReturnToMainWindow();
            // Only the customer the operator confirmed becomes the sitting's.
            if (confirmed) {
                gCustomerFirstName = MacText(first);
                gCustomerLastName = MacText(last);
                fSittingNumber = sittingID;
                // The student's name is the number filled up to five digits: 42 becomes "00042",
                // while 123456 keeps its six. fSittingNumber holds the plain number.
                student = MacText(QString::asprintf("%05li", sittingID));
                if (!background.isEmpty())
                    LoadBackground(background);
            }
        } else if (DoErrorChecking(reply)) {
            return 0;
        } else if (returnData.contains(QStringLiteral("warning"))) {
            std::vector<std::pair<IDType, CStr255_AC>> texts;
            // The station number is written into the window in this mode alone; otherwise the text
            // from the window's resource stays.
            if (advanced->doNewStuff)
                texts.push_back({ MakeOSType("stat"),
                    MacText(QStringLiteral("Waiting for Customer to Check In at Station #%1")
                                .arg(advanced->computerStation)) });
            const IDType answer = PoseStationWindow(kCameraStationInfoWindow, texts);
            if (answer == kOKAnswer)
                continue;
            if (answer == kReturnAnswer)
                PostReturnToMainWindow();
            return 0;
        }
        break;
    }

    // While thumbnails are still loading the list must stay as it is, because the refill below
    // would take the images away from under the loading.
    if (gThumbnailIsBusy)
        return 0;
    // setCurrentStudent is reached with a confirmed customer only; its refusal leaves the old list
    // standing.
    if (!confirmed || !setCurrentStudent(student))
        return 0;
    handler->InvalidateFolderModDate(false);
    // Has to come before the refill: it writes the school entries of the shown image and the
    // marked images of the customer who leaves, and needs the old list for both.
    LeaveCustomer();
    RefillList(handler);
    if (TCameraHandler* camera = getCurrentCameraHandler())
        camera->SetNextImageNumber(1);
    TImageFileList* list = handler->GetFileList();
    const bool empty = !list || list->GetSize() == 0;
    if (empty)
        if (TSchoolPhotographyView* school = OpenSchoolPhotographyView())
            school->Reset();
    if (list) {
        // First the news that the list has changed, then the request to show its first image, so
        // that whoever shows the image already knows the new list.
        list->Changed(kCustomerListReady, nullptr);
        if (!empty && getMyInputPrefs()->doAutoPreviewNewImage)
            list->Changed(kShowCustomersFirstImage, list->GetImage(1));
    }
    return 1;
}

void TPreviewImageWindow::DoNewPageUpStuffForProductionStation()
{
    for (;;) {
        brennixXmlParser client;
        SetUpProductionClient(client);
        const BrennixCommand reply = client.getNextJobToProcess();
        const PlistValue& returnData = reply.objectForKey(ZORADIV_RETURNDATA_KEY);
        const PlistValue& job = returnData.value(ZORADIV_PRODUCTION_KEY);
        if (job.isDictionary()) {
            // An archive too large for the buffer is refused there, and the
            // operator told; the job goes on.
            saveArchiveToCurrentCustomerBuffer(ArchivedObjectFromPlistValue(job, true));
            // The texts and the customer buffer are filled before the picture is looked at. A job
            // without a usable picture has therefore set its texts, but leaves the list alone.
            SetTexts(job);
            fSittingNumber = IntegerValueOf(job.value(ZORADIV_SittingID_KEY));
            const QString image = FieldText(job, "imgloc");
            TVORLFileHandler* handler = getCurrentInputHandler();
            if (image.isEmpty() || !handler || !QFileInfo(image).isFile())
                return;
            // The path comes from the service: only a picture of the
            // production server or of the main images folder is opened.
            if (!IsInside(image, ServerFolderPath(false)) && !IsInside(image, MainImagesFolderPath())) {
                NSLog("The production job's image %s lies outside the server and main images folders: not taken",
                    qUtf8Printable(image));
                return;
            }
            FSSpec file {};
            if (PathToFSSpec(image.toStdString(), &file) != noErr)
                return;
            // Emptied after the path has passed its tests, so a refused job leaves the previous
            // picture in the list. Afterwards the list holds the job's one picture.
            EmptyList(handler);
            handler->AddFileToList(file);
            if (TImageFileList* list = handler->GetFileList()) {
                list->Changed(kCustomerListReady, nullptr);
                if (list->GetSize() > 0)
                    list->Changed(kShowCustomersFirstImage, list->GetImage(1));
            }
            if (const QString background = FieldText(job, "bgloc"); !background.isEmpty())
                LoadBackground(background);
            return;
        }
        // Neither an error nor a reply without "warning" asks again. A "warning" poses the window,
        // and 'ok  ' there starts the next round with a new client.
        if (DoErrorChecking(reply))
            return;
        if (!returnData.contains(QStringLiteral("warning")))
            return;
        const IDType answer = PoseStationWindow(kProductionStationInfoWindow);
        if (answer == kOKAnswer)
            continue;
        if (answer == kReturnAnswer)
            PostReturnToMainWindow();
        return;
    }
}

// ---- Paging down ---------------------------------------------------------------------------------------

void TPreviewImageWindow::DoNewPageDownStuff()
{
    TCameraHandler* camera = getCurrentCameraHandler();
    if (camera && camera->GetCurrentStudent() == CStr255_AC("???")) {
        ShowMessage("Invalid Sitting ID\nCannot have ???");
        return;
    }
    TPreviewImage* node = PageSingleNode();
    if (!node || fMode != 6)
        return;
    TImageFileObject* image = node->GetImage();
    if (!image) {
        ShowMessage("No picture was taken!");
        return;
    }
    const std::string server = ServerFolderPath(true);
    if (server.empty()) {
        ShowMessage("Server could not be mounted!");
        return;
    }
    const QString sourcePath = image->GetPosixPath();
    // The copy keeps the picture's own name: pictures of different names
    // (IMG_0012 and IMG_0013 of two sittings) never meet under one. A name
    // the server holds already is never replaced: the copy takes the next
    // free " copy" name. Read back and compared before it is put in place:
    // a copy that differs leaves the server's files as they were.
    std::string diskName = QFileInfo(sourcePath).fileName().toStdString();
    const std::string wanted = diskName;
    int error = 0;
    // The function builds its proposals from `wanted`, the picture's own name, so a second clash
    // does not put one " copy" behind another. Afterwards diskName is the name the copy really
    // got, for instance "IMG_0012 copy.jpg", and the path of the copy below must be built from it.
    const VerifiedCopyResult copied = copyFileVerified(sourcePath.toStdString(), server, diskName,
        VerifiedCopyClash::nextFree, [&] { return NextFreeCopyName(server, wanted); }, &error);
    if (copied != VerifiedCopyResult::copied) {
        NSLog("DoNewPageDownStuff: %s could not be copied to %s (%d)", qUtf8Printable(sourcePath), server.c_str(),
            error);
        ShowMessage("The picture could not be copied to the server!");
        return;
    }
    FSSpec source {}, copy {};
    if (PathToFSSpec(sourcePath.toStdString(), &source) != noErr
        || PathToFSSpec(server + "/" + diskName, &copy) != noErr)
        return;
    // The image properties and both masks are put on the copy before the server hears of it, so
    // that processing which starts at once finds them. A picture without stored properties is sent
    // without them.
    auto properties = std::make_unique<tCKImageProperties>();
    if (loadCKPropertiesFromFile(source, properties.get()))
        saveCKPropertiesToFile(copy, properties.get());
    copyMaskFromSrcToDstFile(source, copy, kJunkMaskID);
    copyMaskFromSrcToDstFile(source, copy, kExclusionMaskID);
    // When the command cannot be sent, the window that reports the picture as sent is not shown
    // and no next customer is fetched. The copy stays in the server folder.
    if (!SendServerCommandWithCKTemplateAndFilePath(copy))
        return;
    const IDType answer = PoseStationWindow(kPictureSentWindow);
    if (answer == kOKAnswer)
        DoNewPageUpStuff();
    else if (answer == kReturnAnswer)
        PostReturnToMainWindow();
}

// ---- A group code per marked image -----------------------------------------------------------------

bool TPreviewImageWindow::GetGroupCodeForMarkedFilesAndSetToPrinter(short package)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    long marked = 0;
    for (long i = 1; list && i <= list->GetSize(); ++i)
        if (list->GetImage(i)->IsImageMarked())
            ++marked;
    // Covers the missing list too, since the count then stays 0. From here on `list` is used
    // without a test.
    if (marked == 0) {
        ShowMessage("Please at least one image file...");
        return false;
    }
    TMyProgressIndicator* progress = getTMyProgressIndicator();
    progress->Start(marked, kGroupCodeProgressWindow,
        CStr255_AC("Getting Group Codes and sending to Processor..."), 0);
    brennixXmlParser client;
    client.setfHostAddress(Text(CStr255_AC(getMyBarcodeAppPrefs()->ipAddress)));
    // The marked images are kept by their files: each is found again in the
    // list before it is shown and printed.
    std::vector<FSSpec> files;
    for (long i = 1; i <= list->GetSize(); ++i)
        if (list->GetImage(i)->IsImageMarked())
            files.push_back(list->FileOfImage(i));
    // The production job is reported done, and the next one fetched, only
    // after every marked image printed.
    fHoldJobReport = true;
    // Cleared so that a print made before this run cannot count as one of its own in the test
    // after the loop.
    fJobPrinted = false;
    bool success = false;
    // The two flags differ. everyPrinted falls at the first image that fails and stays false, and
    // it guards the report of the job. `success` follows the latest image that set it, and is what
    // the caller gets.
    bool everyPrinted = true;
    std::vector<std::string> withoutCode;
    for (const FSSpec& file : files) {
        TImageFileObject* image = list->GetImage(list->IndexOfFile(file));
        if (!image) {
            success = false;
            everyPrinted = false;
            withoutCode.push_back(CStr255_AC(file.name).ToUtf8());
            continue;
        }
        list->Changed(kShowCustomersFirstImage, image);
        const QString name = Text(image->GetFileName());
        // The file name, and the ticket before its first underscore when it
        // has one.
        PlistValue ids = PlistValue::Array();
        ids.append(PlistValue(name));
        // "1042_3.jpg" is asked for as "1042_3.jpg" and as "1042". A name that begins with an
        // underscore has no ticket and goes alone.
        if (const qsizetype underscore = name.indexOf(QLatin1Char('_')); underscore > 0)
            ids.append(PlistValue(name.left(underscore)));
        const std::optional<BrennixCommand> reply = client.getUniqueGroupNumberForIDs(ids);
        const CreatedGroupCode read = reply ? ReadCreatedGroupCodeReply(*reply) : CreatedGroupCode {};
        bool stop = false;
        // A code that cannot be used ends the whole run; a missing one costs its own image and the
        // next is tried. In these cases the name is kept for the message at the end.
        switch (read.outcome) {
        case CreatedGroupCode::Outcome::noDictionary:
            everyPrinted = false;
            withoutCode.push_back(name.toStdString());
            break;
        case CreatedGroupCode::Outcome::noCode:
            success = false;
            everyPrinted = false;
            withoutCode.push_back(name.toStdString());
            break;
        case CreatedGroupCode::Outcome::unusable:
            success = false;
            everyPrinted = false;
            withoutCode.push_back(name.toStdString());
            stop = true;
            break;
        case CreatedGroupCode::Outcome::code:
            // Set before the print, because the package is printed with the handler's current
            // group code.
            handler->SetGroupCode(read.code);
            // A print that was not made has said so itself.
            success = PrintPackage(package, getMyPrintServerPrefs()->enableBackgroundPrinting != 0, false, false) == 0;
            everyPrinted = everyPrinted && success;
            break;
        }
        progress->Continue(1);
        if (stop)
            break;
    }
    progress->Stop();
    fHoldJobReport = false;
    // With three marked images of which one got no code, the job is neither reported nor replaced:
    // everyPrinted is false, and the operator can run the same job again.
    if (fJobPrinted && everyPrinted) {
        SendToServerForProductionStation();
        DoNewPageUpStuffForProductionStation();
    }
    fJobPrinted = false;
    // Every image that printed nothing is named, not only the last.
    if (!withoutCode.empty()) {
        std::string message = kGroupCodeErrorMessage;
        message += "\nNo group code for:";
        for (const std::string& name : withoutCode)
            message += "\n" + name;
        ShowMessage(message);
    }
    return success;
}

// ---- The WEXO kiosk's customer -------------------------------------------------------------------

void TPreviewImageWindow::DoSetDefaultsForWEXOCustomer()
{
    // Asked before anything is read or changed, so a lost camera leaves the current customer as he
    // is. A station without a camera handler passes.
    if (TCameraHandler* camera = getCurrentCameraHandler(); camera && camera->IsCameraDisconnected()) {
        SendNotification(1, CStr255_AC("Camera has been disconnected..."));
        return;
    }
    const std::string path = ExchangeFolderPath() + "/" + kSittingInfoFileName;
    PlistValue sitting = PlistValue::ReadFile(path);
    if (sitting.isDictionary()) {
        sitting.insert(QStringLiteral("QV_kioskStation"), PlistValue(QStringLiteral("gs")));
        // A text such as "a,b" becomes a list of two entries; the pieces are taken as they are,
        // blanks included. The list is complete before it is inserted, because `email` may refer
        // into the very record that the insertion changes.
        if (const PlistValue& email = sitting.value(QStringLiteral("email")); email.isString()) {
            PlistValue addresses = PlistValue::Array();
            for (const QString& address : email.toString().split(QLatin1Char(',')))
                addresses.append(PlistValue(address));
            sitting.insert(QStringLiteral("QV_emailsForUpload"), addresses);
        }
        // Saved after both additions, so that the customer buffer carries them as well.
        saveArchiveToCurrentCustomerBuffer(ArchivedObjectFromPlistValue(sitting, true));
        fSittingNumber = IntegerValueOf(sitting.value(QStringLiteral("sittingid")));
        // The identifier is used as it is written, without the filling up to five digits that
        // DoNewPageUpStuff does. An empty one leaves the current student.
        if (const QString id = FieldText(sitting, "sittingid"); !id.isEmpty())
            setCurrentStudent(MacText(id));
        const QString background = FieldText(sitting, "background");
        // Both background failures end the method before the list is refilled and before the
        // application comes forward. The notification is all that the other side gets.
        if (background.isEmpty()) {
            SendNotification(1, CStr255_AC("Missing background key"));
            return;
        }
        const BackgroundLocation location = SplitBackgroundLocation(background);
        if (!loadSelectedCKTemplate(location.category, location.name)) {
            SendNotification(1, CStr255_AC("No such CK Template"));
            return;
        }
    } else {
        NSLog("DoSetDefaultsForWEXOCustomer: no sitting information in %s", path.c_str());
    }
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        RefillList(handler);
    // Comes last, so that the operator finds the new customer's images in place. A missing sitting
    // file is logged and still leads here.
    MyBringApplicationToFront(MakeOSType("ZARe"), MakeOSType("APPL"));
}
