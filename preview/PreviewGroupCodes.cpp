// The preview window's side of the studio's web services: the group codes of
// a customer's tickets, the confirmation of the marked images before they
// get one new group code, and the production station's reports of finished
// jobs and their chroma-key backgrounds.

#include "preview/PreviewGroupCodes.h"
#include "preview/TPreviewImageWindow.h"

#include "preview/CustomerStart.h"
#include "preview/MarkedImageViews.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "capture/TCameraHandler.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/CurrentInputHandler.h"
#include "layout/PredefinedStrings.h"
#include "net/VorlNSXmlParser.h"
#include "net/brennixXmlParser.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/InputPrefs.h"
#include "print/TPrintPreviewWindow.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "imaging/Offscreen.h"

#include "base/MacException_AC.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr float kServiceTimeOut = 10.0f;
constexpr IDType kCellScrollerID = MakeOSType("scrl");
constexpr IDType kCellsViewID = MakeOSType("view");
constexpr IDType kButtonsViewID = MakeOSType("butv");
constexpr IDType kInfoTextID = MakeOSType("info");
constexpr IDType kCellNameID = MakeOSType("tckt");
// ShowMarkedImagesToConfirm also returns this without posing a window, when no image is marked or
// the window cannot be made.
constexpr IDType kCancelAnswer = MakeOSType("canc");

const char* const kLinkErrorMessage = "An error occured getting a Group Code...";

QString Text(const CStr255_AC& text) { return QString::fromStdString(text.ToUtf8()); }

// The search replies that carry the ticket's group codes.
bool FoundCodes(const QString& message)
{
    return message == QLatin1String("Data found") || message == QLatin1String("Group Code(s) Found")
        || message == QLatin1String("Search Results");
}

// Images are numbered from 1. A null list gives an empty result, so callers need no check of their
// own.
std::vector<TImageFileObject*> MarkedImages(TImageFileList* list)
{
    std::vector<TImageFileObject*> marked;
    for (long i = 1; list && i <= list->GetSize(); ++i)
        if (TImageFileObject* image = list->GetImage(i); image && image->IsImageMarked())
            marked.push_back(image);
    return marked;
}

TImageFileList* CurrentList()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetFileList() : nullptr;
}

// The ids the marked images stand for, in list order: each file name and,
// when it holds an underscore, the ticket before the first one; each once.
PlistValue MarkedImageIDs(TImageFileList* list)
{
    QStringList ids;
    auto add = [&ids](const QString& id) {
        if (!ids.contains(id))
            ids.append(id);
    };
    for (TImageFileObject* image : MarkedImages(list)) {
        const QString name = Text(image->GetFileName());
        add(name);
        // "1234_01.jpg" and "1234_02.jpg" together give three ids: the first name, 1234, and the
        // second name; the repeated 1234 is dropped.
        if (const qsizetype underscore = name.indexOf(QLatin1Char('_')); underscore >= 0)
            add(name.left(underscore));
    }
    PlistValue array = PlistValue::Array();
    for (const QString& id : ids)
        array.append(PlistValue(id));
    return array;
}

// The background a production report names: the chroma-key folder, the
// template's name and ".jpg".
QString BackgroundPath(const FSSpec& templateSpec)
{
    return Text(getMyNewOneUpPrefs()->defaultFolder) + QLatin1Char('/') + Text(CStr255_AC(templateSpec.name))
        + QStringLiteral(".jpg");
}

PlistValue ProductionInfo(long sittingID, const QString& key, const QString& value)
{
    PlistValue info = PlistValue::Dictionary();
    info.insert(ZORADIV_SittingID_KEY, PlistValue::Integer(sittingID));
    info.insert(key, value);
    return info;
}

// Null when `in` is null or when the view found is of another class, so one test at the caller
// covers both.
template <typename ViewClass>
ViewClass* Find(TView* in, IDType id)
{
    return in ? dynamic_cast<ViewClass*>(in->FindSubView(id)) : nullptr;
}

// Centres `view` horizontally in a frame `width` wide.
void CentreHorizontally(TView* view, long width)
{
    if (!view)
        return;
    const CLongRect_AC frame = view->GetFrame();
    // A view 100 wide in a width of 400 goes to (400 - 100) / 2 = 150; its top stays.
    view->Locate((width - frame.GetSize().h) / 2, frame.top, false);
}

} // namespace

// Asks the service which group codes belong to the current student's ticket and returns them as an
// array, or an empty value when the reply has no recognised message or no array. It has a side
// effect: the first code found replaces the ticket as the camera handler's current student.
PlistValue TPreviewImageWindow::FindGroupNumberWithTicketNumber()
{
    TCameraHandler* camera = getCurrentCameraHandler();
    // An empty ticket is still searched for.
    const QString ticket = QStringLiteral("") + (camera ? Text(camera->GetCurrentStudent()) : QString());
    NSLog("FindIdOnWeb: ticket [%s]", qUtf8Printable(ticket));
    if (ticket.isEmpty())
        ShowMessage("FindIdOnWeb - converted GetCurrentStudent is empty???");
    brennixXmlParser client;
    client.setfHostAddress(Text(getMyAdvanced2Prefs()->ipAddress));
    const PlistValue reply = client.findIDsIfExist(ticket);
    const PlistValue& message = reply.value(QStringLiteral("message"));
    if (!message.isString() || !FoundCodes(message.toString()))
        return PlistValue();
    const PlistValue codes = reply.value(QStringLiteral("groupcodes"));
    if (!codes.isArray())
        return PlistValue();
    if (codes.count() > 0 && camera)
        camera->SetCurrentStudent(CStr255_AC::FromUtf8(codes.at(0).toString().toStdString()));
    return codes;
}

// Once setCurrentCustomerPelmo answers ok, empties the image list and reads the current folder
// again, one pass for each group code. The result is true on every path, so it does not tell
// whether a search took place.
bool TPreviewImageWindow::NewGroupCodeSearchSitting(const CStr255_AC& id)
{
    if (!IsSchoolPhotographyMode())
        return true;
    if (setCurrentCustomerPelmo(id) != MakeOSType("ok  "))
        return true;
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return true;
    handler->InvalidateFolderModDate(false);
    // The size is read once, then number 1 is removed that many times; this counts on later images
    // moving up, and the loop ends even if a removal does nothing.
    for (long count = handler->GetFileList() ? handler->GetFileList()->GetSize() : 0; count > 0; --count)
        handler->RemoveImageFromList(1);
    const PlistValue codes = FindGroupNumberWithTicketNumber();
    FSSpec folder {};
    handler->GetCurrentFolderFSSpec(folder);
    TCameraHandler* camera = getCurrentCameraHandler();
    // The handler's filter admits the current customer's files: each code
    // in turn is the current customer while the folder is read for it.
    for (std::size_t i = 0; i < codes.count(); ++i) {
        // With codes A and B the student is A for the first pass and B for the second, and B
        // remains the current student afterwards.
        if (camera)
            camera->SetCurrentStudent(CStr255_AC::FromUtf8(codes.at(i).toString().toStdString()));
        handler->PutFilesInList(folder.vRefNum, folder.parID, false);
    }
    return true;
}

// Sends the ids of the marked images, reads the new code from the reply and hands it to the input
// handler. The host address comes from the barcode preferences here, while the other requests in
// this code take it from the advanced ones.
bool TPreviewImageWindow::LinkMarkedFilesToGroupCode()
{
    brennixXmlParser client;
    client.setfHostAddress(Text(CStr255_AC(getMyBarcodeAppPrefs()->ipAddress)));
    const std::optional<BrennixCommand> command = client.getUniqueGroupNumberForIDs(MarkedImageIDs(CurrentList()));
    const std::optional<CStr255_AC> code = command ? ReadCreatedGroupCode(*command) : std::nullopt;
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!code || !handler) {
        ShowMessage(kLinkErrorMessage);
        return false;
    }
    handler->SetGroupCode(*code);
    return true;
}

// Lets the operator confirm the marked images and then links them to a new group code. The return
// value is the window's answer, except that a confirmation whose linking failed becomes
// kNotConfirmed; kConfirmButton therefore means that a code was received and passed to the
// handler.
IDType TPreviewImageWindow::ShowMarkedImagesToConfirm()
{
    TImageFileList* list = CurrentList();
    if (MarkedImages(list).empty()) {
        ShowMessage("Please mark at least one image first...");
        return kCancelAnswer;
    }
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kConfirmMarkedWindow, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("ShowMarkedImagesToConfirm: window %d cannot be made: %s", kConfirmMarkedWindow, e.what());
        return kCancelAnswer;
    }
    // The preview window is hidden while the modal one is up. The early returns above come before
    // this line, so they need no matching Show(true, true).
    Show(false, true);
    CLongRect_AC frame = window->GetScreenRect();
    frame.left -= 4;
    window->SetFrame(frame, false);
    CentreHorizontally(window->FindSubView(kButtonsViewID), frame.GetSize().h);
    CentreHorizontally(window->FindSubView(kInfoTextID), frame.GetSize().h);
    CreateViewsForMarked(window);
    IDType answer = window->PoseModally();
    if (answer == kConfirmButton) {
        if (TView* cells = window->FindSubView(kCellsViewID))
            for (TView* cell : cells->GetSubViews()) {
                // The picture holds the image number, and the cell's box was given
                // kChoosePictureBoxBase plus that number when the cell was made, so the pair can
                // be found again.
                auto* picture = Find<TImageView>(cell, kMarkedCellPictureID);
                if (!picture)
                    continue;
                auto* box = Find<TCheckBox>(cell, kChoosePictureBoxBase + picture->GetImageNum());
                if (box && box->IsOn() && list) {
                    // The first ticked box wins. Its image is announced before the group code is
                    // requested, whether or not that request succeeds.
                    list->Changed(kShowCustomersFirstImage, list->GetImage(picture->GetImageNum()));
                    break;
                }
            }
    }
    window->Close();
    Show(true, true);
    if (answer == kConfirmButton)
        answer = LinkMarkedFilesToGroupCode() ? kConfirmButton : kNotConfirmed;
    return answer;
}

// Lays out a cell with preview, name and box for the marked images, in list order. As it goes it
// changes the input handler's current file and rotation and does not put them back.
void TPreviewImageWindow::CreateViewsForMarked(TWindow* window)
{
    auto* scroller = Find<TScroller>(window, kCellScrollerID);
    TView* cells = window ? window->FindSubView(kCellsViewID) : nullptr;
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = CurrentList();
    if (!scroller || !cells || !handler || !list)
        return;
    while (cells->CountSubViews() > 0) {
        TView* old = cells->GetSubViews().back();
        cells->RemoveSubView(old);
        delete old;
    }
    // A cells view 645 wide and a scroller 410 high give cells of 200 by 200, placed at h = 5, 215
    // and 425.
    const long cellWidth = (cells->GetSize().h - 45) / 3;
    const long cellHeight = (scroller->GetSize().v - 10) / 2;
    long h = 5, v = 5, widest = 5;
    int made = 0;
    for (long n = 1; n <= list->GetSize(); ++n) {
        TImageFileObject* image = list->GetImage(n);
        if (!image || !image->IsImageMarked())
            continue;
        // The preview is asked of the handler, not of the image, so its current file and rotation
        // must be set first.
        handler->SetCurrentFile(short(n));
        handler->SetRotationFloat(image->GetRotation());
        GWorldPtr preview = handler->GetPreviewImage();
        TView* cell = DoCreateViews(nullptr, cells, kConfirmMarkedCell);
        if (!cell) {
            // A preview that gets no view to hold it is disposed here, and likewise below when the
            // cell has no picture view.
            if (preview)
                myDisposeGWorld(preview, true);
            continue;
        }
        cell->SetFrame(CLongRect_AC(h, v, h + cellWidth, v + cellHeight), false);
        // The cell's views follow its size: the picture above the name and
        // the box.
        if (auto* box = Find<TCheckBox>(cell, kMarkedCellCheckBoxID)) {
            const long boxWidth = box->GetSize().h;
            box->SetFrame(CLongRect_AC(4, cellHeight - 22, 4 + boxWidth, cellHeight - 2), false);
            // Image 7 gets the base plus 7; ShowMarkedImagesToConfirm looks the box up under that
            // id.
            box->SetIdentifier(kChoosePictureBoxBase + IDType(n));
        }
        if (auto* name = Find<TStaticText>(cell, kCellNameID)) {
            name->SetFrame(CLongRect_AC(4, cellHeight - 42, cellWidth - 4, cellHeight - 24), false);
            name->SetText(image->GetFileName(), false);
        }
        if (auto* picture = Find<TImageView>(cell, kMarkedCellPictureID)) {
            // In a cell 200 high the picture ends at 156, the name runs from 158 to 176 and the
            // box from 178 to 198. The maximum keeps the height from going negative in a very low
            // cell.
            picture->SetFrame(CLongRect_AC(0, 0, cellWidth, std::max(cellHeight - 44, 0L)), false);
            picture->SetOffscreen(preview);
            picture->SetImageNum(short(n));
        } else if (preview) {
            myDisposeGWorld(preview, true);
        }
        h += cellWidth + 10;
        widest = std::max(widest, h);
        ++made;
        if (made == 3 || made == 6 || made == 9 || made == 12) {
            v += cellHeight + 5;
            h = 5;
        }
    }
    const CLongRect_AC frame = cells->GetFrame();
    cells->SetFrame(CLongRect_AC(frame.left, frame.top, frame.left + widest, frame.top + v + cellHeight), false);
    const long contentHeight = cells->GetSize().v;
    // Seven cells 200 high end at 415 + 200 = 615; a scroller 410 high then gets a vertical limit
    // of 205. Content that fits gives 0.
    scroller->SetScrollLimit(CLongPoint_AC(0, std::max(0L, contentHeight - scroller->GetSize().v)));
    const CLongPoint_AC scrolled = scroller->GetScrollTranslation();
    scroller->ScrollTo(scrolled.h, scrolled.v + contentHeight, false);
    window->InvalidateWindowRect(window->GetExtent());
}

// True means failure: the reply carried a URL error, which is logged and shown. Callers have to
// negate it for a success result.
bool TPreviewImageWindow::DoErrorChecking(const BrennixCommand& reply)
{
    if (!reply.hasURLError())
        return false;
    const QString description = reply.urlError.localizedDescription();
    NSLog("DoErrorChecking: %s: %s", qUtf8Printable(reply.urlError.domain), qUtf8Printable(description));
    ShowMessage("NSURLError Returned: \"" + description.toStdString() + "\"");
    return true;
}

// Reports the handler's current file and the template's background for this sitting. Both requests
// are made before either reply is examined, so an error in the first does not hold back the
// second.
bool TPreviewImageWindow::SendToServerForProductionStation()
{
    brennixXmlParser client;
    SetUpProductionClient(client);
    TVORLFileHandler* handler = getCurrentInputHandler();
    const QString fileName = handler ? Text(handler->GetFileName()) : QString();
    const BrennixCommand finished
        = client.saveFinishedJobCommand(ProductionInfo(fSittingNumber, ZORADIV_ImgLoc_KEY, fileName));
    const BrennixCommand background
        = client.updateBgCommand(ProductionInfo(fSittingNumber, ZORADIV_BgLoc_KEY, BackgroundPath(fTemplateSpec)));
    // Each reply is checked: the production line must not hear of a job
    // the service refused.
    const bool backgroundFailed = DoErrorChecking(background);
    // Both results are kept in variables because || between the calls would skip the second check,
    // and its message, after a first failure.
    const bool finishedFailed = DoErrorChecking(finished);
    if (backgroundFailed || finishedFailed)
        return false;
    ShowMessage("File Path saved to server successfully!");
    return true;
}

// Differs from SendToServerForProductionStation in sending the full path of `file` instead of the
// handler's file name, and in showing no message on success.
bool TPreviewImageWindow::SendServerCommandWithCKTemplateAndFilePath(const FSSpec& file)
{
    std::string path;
    // A path over 1024 bytes counts as a failure like one that cannot be made; nothing is sent
    // then.
    if (FSSpecToPath(file, path) != noErr || path.empty() || path.size() > 1024) {
        NSLog("SendServerCommandWithCKTemplateAndFilePath: the image's path cannot be made");
        return false;
    }
    brennixXmlParser client;
    SetUpProductionClient(client);
    // The client sends the path as one percent-encoded value.
    const BrennixCommand saved = client.saveGreenScreenCustomer(
        ProductionInfo(fSittingNumber, ZORADIV_ImgLoc_KEY, QString::fromStdString(path)));
    const BrennixCommand background
        = client.updateBgCommand(ProductionInfo(fSittingNumber, ZORADIV_BgLoc_KEY, BackgroundPath(fTemplateSpec)));
    const bool backgroundFailed = DoErrorChecking(background);
    const bool savedFailed = DoErrorChecking(saved);
    return !backgroundFailed && !savedFailed;
}

void SetUpProductionClient(brennixXmlParser& client)
{
    const tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
    client.setfComputerStationID(advanced->computerStation);
    client.setfRequestTimeOut(kServiceTimeOut);
    client.setfHostAddress(Text(advanced->ipAddress));
}

bool findAndSetEditableText(TPredefinedStringHandler* handler, const CStr255_AC& label, const CStr255_AC& text)
{
    if (!handler)
        return false;
    for (short n = 1; n <= 20; ++n) {
        CStr255_AC own;
        handler->GetLabel(n, own);
        // Raw bytes are compared, so "last name" does not match "Last Name".
        if (own.Bytes() == label.Bytes()) {
            handler->SetString(n, text);
            return true;
        }
    }
    return false;
}
