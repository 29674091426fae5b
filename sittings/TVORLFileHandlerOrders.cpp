// The input handler's batch runs over the school orders of its list:
// printing every image's order (after a last look at the sitting's group
// photos), and bringing each customer's info file up to date.

#include "sittings/OrderPrintRuns.h"
#include "sittings/TVORLFileHandler.h"

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/EventPolling.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/Offscreen.h"
#include "imaging/OffscreenPicture.h"
#include "imaging/QuickTimeReading.h"
#include "printers/PrintingPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "files/FinderInfo.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "framework/Failures.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Null until setOrderPrintRunMaker is called; as long as it is null, PrintAllOrders logs that
// printing is not available and prints nothing.
OrderPrintRunMaker gOrderPrintRunMaker = nullptr;

constexpr short kGroupPhotoCheckWindow = 1094;
constexpr short kOrderProgressWindow = 9003;
constexpr short kPrintFailedAlert = 1078;
// The answer to the print-failure alert that ends the run; after any other answer PrintAllOrders
// goes on to the next image.
constexpr short kStopRunItem = 2;
constexpr short kGroupPhotoCount = 10;

// Gives a zeroed FSSpec when the list, the image or its file is missing, so a caller can test
// name[0] for 0 instead of handling an error.
FSSpec ImageSpecAt(TImageFileList* list, long index)
{
    FSSpec fileSpec {};
    TImageFileObject* image = list ? list->GetImage(index) : nullptr;
    TFile* file = image ? image->GetFile() : nullptr;
    if (file)
        file->GetFileSpec(fileSpec);
    return fileSpec;
}

// Shows the sitting's group photos 1 to 10 (those found in `folder`) in
// window 1094, one after the other; false when the operator cancels the
// last one shown.
bool GroupPhotosConfirmed(const FSSpec& folder)
{
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kGroupPhotoCheckWindow, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("PrintAllOrders: window %d could not be made (%d)", kGroupPhotoCheckWindow,
              static_cast<int>(e.GetError()));
        return false;
    }
    auto* nameText = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("file")));
    auto* picture = dynamic_cast<TOffscreenPicture*>(window->FindSubView(MakeOSType("pict")));
    // This start value differs from the "cncl" tested at the end, so a folder in which no group
    // photo can be shown counts as confirmed and the printing goes on.
    IDType answer = MakeOSType("canc");
    for (short n = 1; n <= kGroupPhotoCount; ++n) {
        // The marking writes "Group Photo <n> ..."; the blank after the
        // number keeps group photo 1 from finding group photo 10.
        const std::string shown = "GROUP PHOTO " + std::to_string(n);
        if (nameText)
            nameText->SetText(CStr255_AC(shown.c_str()), true);
        // The folder and the beginning of the name go to findFileInFolder in one FSSpec, which is
        // read again afterwards to load the photo. The copy includes the length byte: "GROUP PHOTO
        // 1 " has 14 characters, so 15 bytes are moved.
        FSSpec found { folder.vRefNum, folder.parID, { 0 } };
        const CStr255_AC wanted((shown + " ").c_str());
        const unsigned char* pascalName = wanted;
        std::memcpy(found.name, pascalName, static_cast<std::size_t>(pascalName[0]) + 1);
        if (!findFileInFolder(&found))
            continue;
        GWorldPtr world = getGWorldFromFileSpec(found);
        if (!world)
            continue;
        // Without a picture view nothing takes the world over, so it is disposed of here; the
        // window is posed either way.
        if (picture)
            picture->SetOffscreen(world);
        else
            myDisposeGWorld(world, false);
        answer = window->PoseModally();
    }
    window->Close();
    return answer != MakeOSType("cncl");
}

} // namespace

TGroupPhotoCheckWindow::TGroupPhotoCheckWindow()
    : TWindow(WindowKind::modal)
{
}

// The button's identifier becomes the answer that PoseModally returns to GroupPhotosConfirmed, so
// the "cncl" here and the one compared there must stay the same. Other events go on to TWindow.
void TGroupPhotoCheckWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const auto* view = dynamic_cast<TView*>(source);
    if (eventNumber == mButtonHit && view) {
        const IDType id = view->GetIdentifier();
        if (id == MakeOSType("ok  ") || id == MakeOSType("cncl")) {
            Dismiss(id);
            return;
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void setOrderPrintRunMaker(OrderPrintRunMaker maker)
{
    gOrderPrintRunMaker = maker;
}

OrderPrintRunMaker getOrderPrintRunMaker()
{
    return gOrderPrintRunMaker;
}

void TVORLFileHandler::PrintAllOrders()
{
    const long count = fImageList ? fImageList->GetSize() : 0;
    if (count < 1)
        return;
    if (!confirmDatabaseWindow())
        return;
    if (getMyPrintingPrefs()->showGroupPhotosBeforePrintingOrders != 0) {
        // Only the volume and folder of the first image are used: the group photos are looked for
        // beside it.
        const FSSpec first = ImageSpecAt(fImageList, 1);
        if (!GroupPhotosConfirmed(first))
            return;
    }
    if (!gOrderPrintRunMaker) {
        NSLog("PrintAllOrders: printing is not available");
        return;
    }
    // The unique_ptr owns the run made here and deletes it when the method ends, also after the
    // operator stops halfway.
    std::unique_ptr<TOrderPrintRun> request(gOrderPrintRunMaker());
    if (!request)
        return;

    // The run walks the pictures, not the places: printing may take a
    // picture out of the list (remove after printing) and move the later
    // ones up, so each order finds its picture again by its file.
    std::vector<FSSpec> images;
    for (long index = 1; index <= count; ++index)
        images.push_back(fImageList->FileOfImage(index));

    TMyProgressIndicator progress;
    progress.Start(count, kOrderProgressWindow, CStr255_AC("Printing All Orders"), 0);
    for (const FSSpec& image : images) {
        progress.SetFileName(CStr255_AC(image.name));
        tStudentOrderStruct order[kStudentOrderSlots] {};
        // An image without a name or a readable order is passed over without a message, but still
        // advances the progress below, because the maximum was the full count.
        if (image.name[0] != 0 && readStudentOrderFile(image, order)) {
            // The place is looked up just before printing. If image 3 was printed and removed, the
            // former image 4 now stands at 3, and its old number would pair the order with another
            // picture.
            const long index = fImageList->IndexOfFile(image);
            if (index < 1) {
                const std::string message = "The order of " + std::string(CStr255_AC(image.name).Bytes())
                    + " was not printed: the picture is no longer in the sitting.";
                NSLog("PrintAllOrders: %s", message.c_str());
                DisplayNormalMessage(message.c_str());
            } else if (request->PrintOrder(order, static_cast<short>(index)) != 0) {
                if (MacAppAlert(kPrintFailedAlert, nullptr) == kStopRunItem)
                    break;
            }
        }
        progress.Continue(1);
        myApplicationPollEvent();
    }
    progress.Stop();
}

void TVORLFileHandler::CreateInfoFile4FilesInDirectoryNew()
{
    for (long index = 1; fImageList && index <= fImageList->GetSize(); ++index) {
        const FSSpec image = ImageSpecAt(fImageList, index);
        if (image.name[0] == 0)
            continue;
        // Images that yield the same customer name share one info file.
        const CStr255_AC name = getCustomerNameFromFileName(CStr255_AC(image.name)) + ".info";
        // The info file lies beside the image.
        FSSpec info = image;
        if (GetValidFileFSSpec(name, &info, false, true) == fnfErr) {
            FSSpec created {};
            // Here fnfErr is the good result: the folder exists and `created` is filled in, but no
            // file has that name yet. After any other result nothing is made.
            if (FSMakeFSSpec(info.vRefNum, info.parID, name, &created) == fnfErr) {
                tCustOrder record;
                readCustomerInfo(created, &record); // makes it with a blank record
            }
            myApplicationPollEvent();
            continue;
        }
        unsigned long imageModified = 0;
        unsigned long infoModified = 0;
        if (FSpGetModificationDate(&image, &imageModified) != noErr
            || FSpGetModificationDate(&info, &infoModified) != noErr)
            continue;
        // Only the date moves, never backwards. With an info file at 50 and two images of its
        // customer at 100 and 200, it goes to 100 and then to 200; an image at 150 after that
        // changes nothing.
        if (imageModified > infoModified) {
            unsigned long created = 0;
            // The creation date is read before the modification date is set and written back
            // afterwards, so that it survives the change. If it can't be read, it is not written.
            const bool keepCreation = FSpGetCreationDate(&info, &created) == noErr;
            FSpSetModificationDate(&info, imageModified);
            if (keepCreation)
                FSpSetCreationDate(&info, created);
        }
    }
}
