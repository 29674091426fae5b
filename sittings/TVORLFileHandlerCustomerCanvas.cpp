// The input handler's run that prints the current canvas for every customer
// of a folder: all the folder's images at once, or customer by customer,
// optionally only the customers whose info file changed after a given time.

#include "sittings/OrderPrintRuns.h"
#include "sittings/TVORLFileHandler.h"

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "foundation/FileIdentity.h"
#include "foundation/Fields.h"
#include "foundation/Messages.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/MacDates.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Failures.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <memory>

namespace {

CanvasPrintRunMaker gCanvasPrintRunMaker = nullptr;
CurrentStudentSetter gCurrentStudentSetter = nullptr;

constexpr short kCustomerCanvasDialog = 1189;
constexpr short kFirstPrinterType = 1;
constexpr short kLastPrinterType = 58;
constexpr SInt16 kCustomerRunStartupMode = 4;
constexpr SInt16 kAllImagesTemplateMode = 3;

// What the operator chose in dialog 1189.
struct CanvasRunChoice {
    bool confirmed { false };
    bool customerByCustomer { false };
    bool byName { true };
    unsigned long cutOff { 0 };
    tNewCanvasSizesVersion14 canvas {};
};

template <class View>
View* field(TWindow* window, const char (&id)[5])
{
    return dynamic_cast<View*>(window->FindSubView(MakeOSType(id)));
}

// Poses dialog 1189 until it is cancelled or confirmed with a printer type
// the run can print on; reads the choices and frees the dialog.
CanvasRunChoice AskCanvasRunChoice(short printerType, short canvasNumber)
{
    CanvasRunChoice choice;
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kCustomerCanvasDialog, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("PrintCanvasForCustomer: window %d could not be made (%d)", kCustomerCanvasDialog,
              static_cast<int>(e.GetError()));
        return choice;
    }
    if (!window)
        return choice;
    unsigned long now = 0;
    GetDateTime(&now);
    if (auto* date = field<TDateText>(window, "date"))
        date->SetValue(static_cast<LongDateTime>(now), false);
    if (auto* time = field<TSpecialTimeText>(window, "time"))
        time->SetValue(static_cast<LongDateTime>(now), false);
    if (auto* byName = field<TRadio>(window, "rad1"))
        byName->SetState(true, false);

    for (;;) {
        const IDType answer = window->PoseModally();
        if (answer == 0)
            return choice; // the window was closed (and freed) while posed
        if (answer != MakeOSType("ok  "))
            break;
        if (printerType >= kFirstPrinterType && printerType <= kLastPrinterType) {
            GetCanvas(printerType, canvasNumber, &choice.canvas);
            choice.confirmed = true;
            break;
        }
        DisplayNormalMessage("What happened");
    }

    if (choice.confirmed) {
        if (auto* group = field<TCheckBox>(window, "grou"))
            choice.customerByCustomer = group->IsOn();
        if (auto* byName = field<TRadio>(window, "rad1"))
            choice.byName = byName->IsOn();
        // The time typed is placed on the day typed.
        auto* date = field<TDateText>(window, "date");
        auto* time = field<TSpecialTimeText>(window, "time");
        if (date && time) {
            LongDateTime cutOff = 0;
            if (date->GetValidationError() == 0) {
                time->SetCurrentDateRec(date->GetDateRec());
                if (time->GetValidationError() == 0)
                    time->GetValue(cutOff);
                else
                    date->GetValue(cutOff);
            }
            choice.cutOff = cutOff > 0 ? static_cast<unsigned long>(cutOff) : 0;
        }
    }
    window->Close();
    return choice;
}

// Puts the preview's start-up mode and the customer order mode back as they
// were, however the run ends.
class CustomerRunModes {
public:
    CustomerRunModes()
        : fStartupMode(getMyPreviewPrefs()->startupMode)
        , fCustomerOrderMode(getMyInputPrefs()->enableCustomerOrderMode)
    {
    }
    ~CustomerRunModes()
    {
        getMyPreviewPrefs()->startupMode = fStartupMode;
        getMyInputPrefs()->enableCustomerOrderMode = fCustomerOrderMode;
    }
    CustomerRunModes(const CustomerRunModes&) = delete;
    CustomerRunModes& operator=(const CustomerRunModes&) = delete;

private:
    SInt16 fStartupMode;
    SInt16 fCustomerOrderMode;
};

} // namespace

TCustomerCanvasDialog::TCustomerCanvasDialog()
    : TWindow(WindowKind::modal)
{
}

void TCustomerCanvasDialog::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const auto* view = dynamic_cast<TView*>(source);
    if (eventNumber == mButtonHit && view) {
        const IDType id = view->GetIdentifier();
        if (id == MakeOSType("ok  ") || id == MakeOSType("canc")) {
            Dismiss(id);
            return;
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void setCanvasPrintRunMaker(CanvasPrintRunMaker maker)
{
    gCanvasPrintRunMaker = maker;
}

CanvasPrintRunMaker getCanvasPrintRunMaker()
{
    return gCanvasPrintRunMaker;
}

void setCurrentStudentSetter(CurrentStudentSetter setter)
{
    gCurrentStudentSetter = setter;
}

CurrentStudentSetter getCurrentStudentSetter()
{
    return gCurrentStudentSetter;
}

bool TVORLFileHandler::PrintCanvasForCustomer()
{
    const short printerType = getMyPrinterType();
    const short canvasNumber = gCanvasSize;
    const FSSpec folderSpec = fCurrentFileSpec;

    const CanvasRunChoice choice = AskCanvasRunChoice(printerType, canvasNumber);
    if (!choice.confirmed)
        return false;

    // The folder: the current file's folder itself when the file reference has
    // no name, else the folder of that name in it.
    const long folderID = folderSpec.name[0] == 0 ? folderSpec.parID : FindFolderParID(folderSpec, folderSpec.name);
    if (folderID <= 0) {
        NSLog("PrintCanvasForCustomer: the folder cannot be found");
        return false;
    }
    const FSSpec folder { folderSpec.vRefNum, static_cast<SInt32>(folderID), { 0 } };

    {
        // Every image of the folder, whoever it belongs to, for its info file.
        tInputPrefs* input = getMyInputPrefs();
        const SInt16 customerOrderMode = input->enableCustomerOrderMode;
        input->enableCustomerOrderMode = 0;
        ClearFileList();
        PutFilesInList(folder.vRefNum, folder.parID, true);
        CreateInfoFile4FilesInDirectoryNew();
        ClearFileList();
        input->enableCustomerOrderMode = customerOrderMode;
    }

    if (!confirmDatabaseWindow())
        return false;

    CustomerRunModes modes;
    getMyPreviewPrefs()->startupMode = kCustomerRunStartupMode;
    getMyInputPrefs()->enableCustomerOrderMode = choice.customerByCustomer ? 1 : 0;

    if (!gCanvasPrintRunMaker) {
        NSLog("PrintCanvasForCustomer: printing is not available");
        return false;
    }
    // The request lives for the run and is freed with it.
    const std::unique_ptr<TCanvasPrintRun> request(gCanvasPrintRunMaker(choice.canvas, printerType));
    if (!request)
        return false;

    const bool allImagesAtOnce = choice.canvas.templateInfo.templateMode1 == kAllImagesTemplateMode;
    CStr255_AC customer;
    do {
        ClearFileList();
        if (choice.customerByCustomer) {
            customer = choice.byName ? getNextCustomerFromInfoFile(customer, folder)
                                     : getNextCustomerFromInfoFileWithModDate(customer, folder, choice.cutOff);
            if (customer.Length() == 0)
                break;
            if (gCurrentStudentSetter)
                gCurrentStudentSetter(customer);
        }
        PutFilesInList(folder.vRefNum, folder.parID, false);
        if (allImagesAtOnce) {
            request->PrintImage(1);
        } else {
            // Every image once. When printing takes printed images out of the
            // list, the next one has moved up to the same place.
            short index = 1;
            while (index <= GetNumberOfFiles()) {
                const short before = GetNumberOfFiles();
                request->PrintImage(index);
                if (GetNumberOfFiles() >= before)
                    ++index;
            }
        }
    } while (choice.customerByCustomer);
    return true;
}
