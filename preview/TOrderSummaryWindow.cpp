/*
 * Builds the order summary on screen and a second, paged copy of it for the printer, both from the
 * images of the current input handler. Each listed image gets an order view whose grid reads the
 * student order file, prices its lines and hands back a subtotal; the window adds these up and
 * works out tax, shipping and total. Order views are found again through OrderViewID and the
 * image's number in the list. An edit writes the order file first, then refreshes the order view,
 * and then has the window recompute its totals and rebuild the print view. The print view lives in
 * its own window, which the summary must free itself.
 */
#include "preview/TOrderSummaryWindow.h"

#include "preview/TSchoolPhotographyWindow.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/Fields.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/Offscreen.h"
#include "imaging/OffscreenPicture.h"
#include "imaging/QuickTimeReading.h"
#include "prefs/PackageEntries.h"
#include "print/TGeneralPrintHandler.h"
#include "print/system/TRedirectedPrintHandler.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintingPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"
#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/CustomerOrderPrefs.h"
#include "Shared Stuff/School Photography/PrintAllOrderMode.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"

#include "base/TextUtils.h"
#include "files/TFile.h"
#include "framework/BarScroller.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr IDType kContainer = MakeOSType("n_up");
constexpr IDType kListScroller = MakeOSType("scrl");
constexpr IDType kListScrollBar = MakeOSType("vbar");
constexpr IDType kTotalPrice = MakeOSType("ttlp");
constexpr IDType kSalesTax = MakeOSType("stax");
constexpr IDType kSalesTaxLabel = MakeOSType("taxs");
constexpr IDType kShipping = MakeOSType("shah");
constexpr IDType kTotal = MakeOSType("tota");
constexpr IDType kPrintSummaryButton = MakeOSType("summ");
constexpr IDType kPrintAllButton = MakeOSType("pral");
constexpr IDType kUploadButton = MakeOSType("uplo");
constexpr IDType kPictureView = MakeOSType("pict");
constexpr IDType kFileText = MakeOSType("file");
constexpr IDType kGridView = MakeOSType("grid");
constexpr IDType kSubtotalText = MakeOSType("subt");
constexpr IDType kEditButton = MakeOSType("edit");
constexpr IDType kPrintButton = MakeOSType("prnt");
constexpr IDType kStudentIDText = MakeOSType("stID");
constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr IDType kTitleText = MakeOSType("tstr");
constexpr IDType kTotalsBlock = MakeOSType("totl");
constexpr IDType kLineView = MakeOSType("line");

constexpr short kProgressWindow = 9007;
// Room left for the totals block below the last order when SetupForPrinting sizes the print view.
constexpr long kTotalsHeight = 70;
// Where the first printed order starts when an overlay picture was loaded; without one the orders
// start at 0.
constexpr long kOverlayHeight = 175;
// Widths of package name, quantity, unit price and line amount, in the column order of
// TOrderListView::GetText; together 210.
constexpr long kColumnWidths[4] = { 105, 25, 40, 40 };
constexpr short kGenevaFont = 3;

const char* const kAmountFormat = "###0.00";
const char* const kRateFormat = "###0.000";

void SetViewText(TView* view, const CStr255_AC& text, bool redraw)
{
    // The cast yields null for a null view as well as for one of another class, so callers can
    // pass the result of FindSubView unchecked.
    if (auto* titled = dynamic_cast<TTitledControl*>(view))
        titled->SetText(text, redraw);
}

CStr255_AC ViewText(TView* view)
{
    CStr255_AC text;
    if (auto* titled = dynamic_cast<TTitledControl*>(view))
        titled->GetText(text);
    return text;
}

// Turns a number into text with two decimals by default; the tax rate passes kRateFormat to get
// three.
CStr255_AC Amount(double value, const char* format = kAmountFormat)
{
    CStr255_AC text;
    Float2String(value, CStr255_AC(format), text);
    return text;
}

TImageFileList* ImageList()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetFileList() : nullptr;
}

short ImageCount()
{
    // With no handler or no list the count is 0. The loops from 1 to ImageCount() rely on this,
    // since they use the list without testing it for null.
    TImageFileList* list = ImageList();
    return list ? short(std::min<long>(list->GetSize(), 32767)) : short(0);
}

FSSpec ImageSpec(const TImageFileObject* image)
{
    // The spec stays zero-filled, with an empty name, when there is no image or the image has no
    // file.
    FSSpec fileSpec {};
    if (image && image->GetFile())
        image->GetFile()->GetFileSpec(fileSpec);
    return fileSpec;
}

bool IsLive(const TWindow* window)
{
    if (!window)
        return false;
    // The pointer is only compared with the entries of the window list and not dereferenced, so a
    // window that has left the list simply answers false.
    const std::vector<TWindow*> windows = GetWindowList();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// Set while the summary is being filled, the progress window showing.
bool gGettingOrders = false;

void ContinueProgress()
{
    // Advances one step per image, listed or not. Outside the first filling the flag is false, so
    // the rebuild that Reset starts does not touch the progress window.
    if (gGettingOrders && gProgressIndicator)
        gProgressIndicator->Continue(1);
}

// Shows the image's picture in the order view's 'pict': its cached picture
// (a copy owned by the view when `copyCached`, else borrowed) or, without
// one, the thumbnail the input handler reads for image `index` (owned).
void ShowImagePicture(TView* orderView, TImageFileObject* image, short index, bool copyCached, bool forPrinting)
{
    auto* picture = dynamic_cast<TOffscreenPicture*>(orderView->FindSubView(kPictureView));
    if (!picture)
        return;
    picture->SetDrawForPrinting(forPrinting);
    if (GWorldPtr cached = image->GetOffscreen()) {
        // The on-screen list asks for a copy, which its view disposes of; the print view borrows.
        // A borrowed picture still belongs to the image and has to stay valid for as long as the
        // view may draw it.
        if (copyCached) {
            picture->SetDoDisposeOffscreen(true);
            picture->SetOffscreen(myDuplicateGWorld(cached));
        } else {
            picture->SetDoDisposeOffscreen(false);
            picture->SetOffscreen(cached);
        }
        return;
    }
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return;
    // The file has to be selected before the thumbnail is read. The handler stays on image `index`
    // afterwards.
    handler->SetCurrentFile(index);
    picture->SetDoDisposeOffscreen(true);
    picture->SetOffscreen(handler->GetThumbnailImage());
}

} // namespace

// ---- The lines ------------------------------------------------------------------------------

TOrderListView::TOrderListView()
{
    for (auto& line : fLines)
        line = {};
}

float TOrderListView::Setup(const FSSpec& imageSpec, bool grow)
{
    // Setup also runs again after an edit, so the rows and lines of the previous order are cleared
    // before the file is read.
    SetDimensions(0, 0);
    fLineCount = 0;
    for (auto& line : fLines)
        line = {};
    float total = 0;
    tStudentOrderStruct order[kStudentOrderSlots];
    if (doesStudentOrderFileExist(imageSpec) && readStudentOrderFile(imageSpec, order)) {
        // Only slots that stand for a configured package are read, but at least one and at most
        // kStudentOrderSlots: with no packages set up, slot 0 is still looked at.
        const short slotCount = std::max<short>(1, std::clamp<short>(GetNumberOfPackages(), 0, kStudentOrderSlots));
        for (short j = 0; j < slotCount; ++j) {
            // Unordered slots are dropped and the rest close up. Quantities 2, 0, 1 at prices 10,
            // 8, 5 give two lines, with the third slot in row 2, and a total of 2 * 10 + 1 * 5 =
            // 25.
            if (order[j].quantity <= 0)
                continue;
            fLines[fLineCount++] = order[j];
            const float price = GetPackagePrice(order[j].packageNumber);
            total += price * float(order[j].quantity);
        }
    }

    SetDimensions(fLineCount, 4);
    for (short row = 1; row <= fLineCount; ++row)
        SetRowHeight(row, kOrderLineHeight);
    for (short column = 1; column <= 4; ++column)
        SetColumnWidth(column, kColumnWidths[column - 1]);
    // The grid is as tall as its lines.
    CLongRect_AC frame = GetFrame();
    // An empty order still keeps the height of one line.
    frame.bottom = frame.top + std::max<long>(fLineCount, 1) * kOrderLineHeight;
    SetFrame(frame, true);

    // Only the printed summary passes `grow`. On screen the surrounding view keeps its height
    // however many lines there are.
    if (grow && fLineCount > kOrderLinesWithoutGrowing)
        if (TView* super = GetSuperView()) {
            CLongRect_AC superFrame = super->GetFrame();
            superFrame.bottom = superFrame.top + fLineCount * kOrderLineHeight;
            super->SetFrame(superFrame, true);
        }
    return total;
}

void TOrderListView::GetText(GridCell cell, CStr255_AC& text) const
{
    text = CStr255_AC();
    // Rows count from 1 and fLines from 0. A cell outside the filled lines gives empty text.
    if (cell.row < 1 || cell.row > fLineCount)
        return;
    const tStudentOrderStruct& line = fLines[cell.row - 1];
    switch (cell.column) {
    case 1:
        GetPackageName(line.packageNumber, text);
        break;
    case 2: {
        Str255 number = { 0 };
        NumToString(line.quantity, number);
        text = CStr255_AC(number);
        break;
    }
    case 3:
        text = Amount(GetPackagePrice(line.packageNumber));
        break;
    case 4:
        // Computed as in Setup, from the same stored line and price, so the amounts shown add up
        // to the subtotal apart from rounding to two decimals.
        text = Amount(float(line.quantity) * GetPackagePrice(line.packageNumber));
        break;
    default:
        break;
    }
}

void TOrderListView::DrawCell(GridCell cell, const CLongRect_AC& cellRect)
{
    CStr255_AC text;
    GetText(cell, text);
    // GetPenState covers the pen alone; font, size, face and colour are set anew for each cell.
    PenState saved {};
    GetPenState(&saved);
    TextFont(kGenevaFont);
    TextSize(10);
    TextFace(0);
    ForeColor(blackColor);
    const Rect box { short(cellRect.top), short(cellRect.left + 2), short(cellRect.bottom),
                     short(cellRect.right - 2) };
    // Name and quantity stand at the left; the two money columns are set right so that their
    // decimals line up.
    MADrawString(text, box, cell.column <= 2 ? teJustLeft : teJustRight);
    SetPenState(&saved);
}

// ---- One image ------------------------------------------------------------------------------

float TOrderView::Setup(TImageFileObject* image, bool grow)
{
    // The image is remembered because ChangeOrder and PrintOrder work from it later.
    fImage = image;
    auto* grid = dynamic_cast<TOrderListView*>(FindSubView(kGridView));
    // A missing grid counts as a subtotal of 0.
    fSubtotal = grid ? grid->Setup(ImageSpec(image), grow) : 0.0f;
    fGrowth = 0;
    if (grow && grid && grid->GetNumberOfRows() > kOrderLinesWithoutGrowing) {
        // The view grows by the height of the lines beyond kOrderLinesWithoutGrowing; if that were
        // 5, an order of 8 lines would add 3 * kOrderLineHeight. SetupForPrinting measures the
        // view after this, so its page breaks take the growth into account.
        fGrowth = short(grid->GetNumberOfRows() * kOrderLineHeight - kOrderLinesWithoutGrowing * kOrderLineHeight);
        CLongRect_AC frame = GetFrame();
        frame.bottom += fGrowth;
        SetFrame(frame, true);
    }
    SetViewText(FindSubView(kSubtotalText), Amount(fSubtotal), true);
    return fSubtotal;
}

void TOrderView::ChangeOrder()
{
    if (!fImage)
        return;
    const FSSpec imageSpec = ImageSpec(fImage);
    tStudentOrderStruct order[kStudentOrderSlots];
    // Slot i starts as package i + 1 with quantity 0, so the dialog has defined values even when
    // no order file can be read.
    for (short i = 0; i < kStudentOrderSlots; ++i)
        order[i] = { SInt16(i + 1), 0 };
    readStudentOrderFile(imageSpec, order);
    CStr255_AC name = fImage->GetFileName();
    CStr255_AC customer = getCustomerNameFromFileName(name);

    TWindow* dialog = NewTemplateWindow(kPackageQuantityViewResource, nullptr);
    if (!dialog) {
        NSLog("The package quantity dialog (view resource %d) could not be made", kPackageQuantityViewResource);
        return;
    }
    if (auto* picture = dynamic_cast<TOffscreenPicture*>(dialog->FindSubView(kPictureView))) {
        // The dialog borrows the image's cached picture, so it must not dispose of it when it
        // closes.
        picture->SetDoDisposeOffscreen(false);
        picture->SetOffscreen(fImage->GetOffscreen());
    }
    // Customer and file name as shown in the open school photography view take precedence over
    // those derived from the image's file name.
    if (TSchoolPhotographyView* school = OpenSchoolPhotographyView()) {
        if (TView* id = school->FindSubView(kStudentIDText))
            customer = ViewText(id);
        if (TView* file = school->FindSubView(kFileText))
            name = ViewText(file);
        SetViewText(dialog->FindSubView(kFileText), name, true);
    }
    auto* quantities = dynamic_cast<TSchoolPhotographyView*>(dialog->FindSubView(kSchoolPhotographyViewID));
    // The quantities are handed over before Setup, so that Setup runs with this order already in
    // place.
    if (quantities)
        quantities->SetPackageQuantities(order);
    SetViewText(dialog->FindSubView(kStudentIDText), customer, true);
    if (quantities)
        quantities->Setup();

    // Any other way out of the dialog leaves the order file and the summary as they were.
    if (dialog->PoseModally() == kOKButton && quantities) {
        quantities->GetPackageQuantities(order);
        if (OpenSchoolPhotographyView()) {
            writeStudentOrderFile(imageSpec, order);
            // Reads back the file just written and renews fSubtotal. This has to come before
            // Reset, which adds up the stored subtotals and would otherwise show the old sum.
            Setup(fImage, false);
            if (auto* summary = dynamic_cast<TOrderSummaryWindow*>(GetWindow()))
                summary->Reset();
        }
    }
    dialog->Close();
}

void TOrderView::PrintOrder()
{
    PrintOrder(ImageSpec(fImage));
}

void TOrderView::PrintOrder(const FSSpec& imageSpec)
{
    // The request keeps the order's address until Print returns.
    tStudentOrderStruct order[kStudentOrderSlots];
    // The same defaults as in ChangeOrder: without a readable file the request carries quantities
    // of 0.
    for (short i = 0; i < kStudentOrderSlots; ++i)
        order[i] = { SInt16(i + 1), 0 };
    readStudentOrderFile(imageSpec, order);
    TImageFileList* list = ImageList();
    // The order lines come from `imageSpec` but the image number from fImage, so both should mean
    // the same image. Without a list or an image the number is 0.
    const long index = list && fImage ? list->IndexOfImage(fImage) : 0;
    auto* request = new TGeneralPrintHandler();
    request->PrintWhat(cPrint_Order, getMyPrintServerPrefs()->enableBackgroundPrinting != 0, false);
    // The request must be fully set up before Print, and it can be deleted as soon as Print
    // returns.
    request->SetPrintOrderData(order);
    request->SetImageNumberToPrint(short(index));
    request->Print();
    delete request;
}

void TOrderView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    // The identifier is taken for button hits only, so other events from the same buttons go on to
    // TView.
    const IDType id = view && eventNumber == mButtonHit ? view->GetIdentifier() : kNoIdentifier;
    if (id == kEditButton)
        ChangeOrder();
    else if (id == kPrintButton)
        PrintOrder(ImageSpec(fImage));
    else
        TView::DoEvent(eventNumber, source, event);
}

// ---- The summary ----------------------------------------------------------------------------

TOrderSummaryWindow::~TOrderSummaryWindow()
{
    // Closing the print window would merely hide it, because its Close is overridden; CloseAndFree
    // is what ends it.
    if (auto* printWindow = dynamic_cast<TOrderPrintWindow*>(fPrintWindow); printWindow && IsLive(printWindow))
        printWindow->CloseAndFree();
    fPrintWindow = nullptr;
    fPrintView = nullptr;
}

void TOrderSummaryWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);

    CLongRect_AC frame = GetFrame();
    // The window is stretched to the bottom of the screen: with the screen ending at 1000 and the
    // frame at 800 it gains 200. A frame reaching below the screen gives a negative stretch and
    // shrinks.
    const long stretch = GetScreenRect().bottom - frame.bottom;
    frame.bottom += stretch;
    SetFrame(frame, true);
    // The list takes the new height; what stands below it moves down.
    if (TView* scroller = FindSubView(kListScroller)) {
        // Taken before the loop, since the loop resizes the scroller and the views below are
        // judged by where the list used to end.
        const long listBottom = scroller->GetFrame().bottom;
        // The change in list height, limited so that the list keeps room for at least one order. A
        // list of 300 with a stretch of -50 becomes 250, unless kOrderViewHeight is larger.
        const long grown = std::max(scroller->GetSize().v + stretch, kOrderViewHeight) - scroller->GetSize().v;
        const std::vector<TView*> subviews = GetSubViews();
        for (TView* sub : subviews) {
            const CLongRect_AC place = sub->GetFrame();
            // The scroll bar has to grow by the same amount as the list beside it.
            if (sub == scroller || sub->GetIdentifier() == kListScrollBar)
                sub->Resize(place.Width(), place.Height() + grown, false);
            else if (place.top >= listBottom)
                sub->Locate(place.left, place.top + grown, false);
        }
    }

    fPrintWindow = NewTemplateWindow(kOrderPrintWindowResource, nullptr);
    if (fPrintWindow) {
        // The printed copy gets a window of its own, apart from the on-screen list. Its order
        // views carry the same identifiers as those in the list, so searches for an order must
        // start from 'n_up'.
        fPrintView = DoCreateViews(nullptr, fPrintWindow, kOrderPrintViewResource);
        if (fPrintView)
            fPrintView->Locate(0, 0, false);
    }
    if (fPrintView) {
        fPrintHandler = new TMyStdPrintHandler(fPrintView);
        fPrintHandler->InstallMargins(Rect { 0, 0, 0, 0 }, true);
    }
    fRedirectedPrintHandler = new TRedirectedPrintHandler(this);
    fRedirectedPrintHandler->SetViewToPrint(fPrintView);

    // Two steps per image, since Setup and SetupForPrinting each advance once for each one: 30
    // images make 60 steps.
    getTMyProgressIndicator()->Start(2L * ImageCount(), kProgressWindow, CStr255_AC("Getting Orders\xC9"), 0);
    gGettingOrders = true;
    Setup();
    SetupForPrinting(fPrintView);
    // SetupForPrinting normally stops the progress and clears the flag itself. This catches the
    // case of no print view, where it returns at once.
    if (gGettingOrders)
        gProgressIndicator->Stop();
    gGettingOrders = false;
}

bool TOrderSummaryWindow::IsCurrentStudent(const CStr255_AC& fileName)
{
    TSchoolPhotographyView* school = OpenSchoolPhotographyView();
    // Without an open school photography view no image counts as the current student's.
    if (!school)
        return false;
    const FSSpec& current = school->GetCurrentImageSpec();
    CStr255_AC customer = getCustomerNameFromFileName(CStr255_AC(current.name));
    // Both ids are put in upper case, so the comparison ignores case.
    convertStringToUpper(customer);
    // When the current file name yields no customer id there is nothing to filter by, and each
    // image passes.
    if (customer.Length() == 0)
        return true;
    // The image's own customer id, so that customer 12 is not also 123.
    CStr255_AC imageCustomer = getCustomerNameFromFileName(fileName);
    convertStringToUpper(imageCustomer);
    return imageCustomer == customer;
}

bool TOrderSummaryWindow::IsListed(TImageFileObject* image) const
{
    if (!image)
        return false;
    TVORLFileHandler* handler = getCurrentInputHandler();
    // While the handler reports a start sitting, images of all customers qualify; otherwise just
    // those of the current student.
    const bool customers = (handler && handler->IsStartSitting()) || IsCurrentStudent(image->GetFileName());
    if (!customers)
        return false;
    // Images without orders appear only if the preferences ask for them. Setup and
    // SetupForPrinting share this test, so screen and paper choose images by the same rule.
    return getMyCustomerOrderPrefs()->showEmptyOrders != 0 || doesStudentHaveOrders(ImageSpec(image));
}

// Fills the on-screen list once, from DoPostCreate. It does not remove order views already there,
// so a second call would add another set; changes after an edit go through Reset.
void TOrderSummaryWindow::Setup()
{
    TView* container = FindSubView(kContainer);
    if (!container) {
        NSLog("The order summary has no list of orders ('n_up')");
        return;
    }
    TImageFileList* list = ImageList();
    const short n = ImageCount();
    long y = 0;
    long count = 0;
    float sum = 0;
    for (short i = 1; i <= n; ++i) {
        TImageFileObject* image = list->GetImage(i);
        if (IsListed(image)) {
            auto* orderView = dynamic_cast<TOrderView*>(DoCreateViews(nullptr, container, kOrderViewResource));
            if (orderView) {
                orderView->Locate(0, y, false);
                // The identifier follows the image's number, not its place on screen: if image 2
                // is not listed, the second view carries the identifier of image 3. Reset and
                // PrintAllOrders search by the same number.
                orderView->SetIdentifier(OrderViewID(i));
                ShowImagePicture(orderView, image, i, true, false);
                SetViewText(orderView->FindSubView(kFileText), image->GetFileName(), true);
                sum += orderView->Setup(image, false);
                // The next order starts where this one ends; images that are not listed take no
                // space.
                y += orderView->GetSize().v;
                ++count;
            }
        }
        ContinueProgress();
    }
    CalculateTotalPrice(this, sum);
    CLongRect_AC frame = container->GetFrame();
    frame.bottom = count * kOrderViewHeight;
    container->SetFrame(frame, true);
    // The scroll bars are adjusted last, once the container has its final height.
    if (auto* scroller = dynamic_cast<TBarScroller*>(container->GetSuperView()))
        scroller->AdjustScrollBars();
}

// Serves both the window and the print view, since each is searched for the same field
// identifiers; fields that are not found are passed over.
void TOrderSummaryWindow::CalculateTotalPrice(TView* view, float subtotal)
{
    if (!view)
        return;
    const float rate = getMyCustomerOrderPrefs()->salesTax;
    const float shipping = getMyCustomerOrderPrefs()->shippingHandling;
    // Tax is worked out only if the view has a 'stax' field; without one the total leaves it out.
    // A subtotal of 50 at a rate of 8 with shipping of 5 gives a tax of 4 and a total of 59.
    float tax = 0;
    if (TView* field = view->FindSubView(kTotalPrice))
        SetViewText(field, Amount(subtotal), true);
    if (TView* field = view->FindSubView(kSalesTax)) {
        tax = (rate / 100.0f) * subtotal;
        SetViewText(field, Amount(tax), true);
    }
    if (TView* field = view->FindSubView(kSalesTaxLabel)) {
        const std::string label = "Sales Tax " + std::string(Amount(rate, kRateFormat).Bytes()) + "%:";
        SetViewText(field, CStr255_AC::FromBytes(label), true);
    }
    if (TView* field = view->FindSubView(kShipping))
        SetViewText(field, Amount(shipping), true);
    if (TView* field = view->FindSubView(kTotal)) {
        const float total = subtotal + (shipping + tax);
        SetViewText(field, Amount(total), true);
    }
}

// Rebuilds the printed summary from the order files, on opening and after each Reset. Order views
// of an earlier pass are deleted, so no pointer to one may be kept across this call.
void TOrderSummaryWindow::SetupForPrinting(TView* view)
{
    if (!view)
        return;
    TStdPrintHandler* handler = TStdPrintHandler::GetPrintHandler(view);
    // The height of the printable area sets the page length. Without a print handler it is 0,
    // which turns page breaks off in `place`.
    const long page = handler ? handler->GetInkRect().bottom : 0;

    // The loop removes subviews from the view, so it walks a copy of the list.
    const std::vector<TView*> earlier = view->GetSubViews();
    for (TView* subview : earlier) {
        const IDType id = subview->GetIdentifier();
        // Title, totals, overlay picture and rule belong to the print view itself and are reused;
        // whatever else is there goes.
        if (id == kTitleText || id == kTotalsBlock || id == kPictureView || id == kLineView)
            continue;
        view->RemoveSubView(subview);
        delete subview;
    }

    // 32-bit: a long list runs past what 16 bits hold.
    long y = 0;
    long pages = 0;
    float sum = 0;
    const short n = ImageCount();
    TImageFileList* list = ImageList();

    FSSpec overlaySpec = getMyCustomerOrderPrefs()->fileSpec;
    auto* overlay = dynamic_cast<TOffscreenPicture*>(view->FindSubView(kPictureView));
    // The name is a Pascal string, so byte 0 is its length and 0 means that no overlay file was
    // chosen.
    if (overlay && overlaySpec.name[0] > 0)
        if (GWorldPtr picture = getGWorldFromFileSpec(overlaySpec)) {
            overlay->SetDrawForPrinting(true);
            overlay->SetDoDisposeOffscreen(true);
            overlay->SetOffscreen(picture);
            y = kOverlayHeight;
        }
    // The rule appears only when an overlay was loaded and has moved the start down.
    if (TView* rule = view->FindSubView(kLineView))
        rule->Show(y > 0, false);

    // A view that would cross a page end starts the next page.
    auto place = [&](TView* placed) {
        // Expects the view to stand at y already and moves y past it. With a page of 700, a view
        // of height 100 at 650 would end at 750, so it is moved to 700 and y becomes 800. One that
        // ends exactly at 700 stays. A view taller than a page is moved on just once.
        y += placed->GetSize().v;
        if (page > 0 && y - pages * page > page) {
            ++pages;
            y = page * pages;
            placed->Locate(0, y, true);
            y += placed->GetSize().v;
        }
    };

    for (short i = 1; i <= n; ++i) {
        TImageFileObject* image = list->GetImage(i);
        if (IsListed(image)) {
            auto* orderView = dynamic_cast<TOrderView*>(DoCreateViews(nullptr, view, kPrintedOrderViewResource));
            if (orderView) {
                orderView->Locate(0, y, false);
                orderView->SetIdentifier(OrderViewID(i));
                ShowImagePicture(orderView, image, i, false, true);
                SetViewText(orderView->FindSubView(kFileText), image->GetFileName(), true);
                // Must precede `place`, because growing for extra lines changes the height that
                // `place` measures.
                sum += orderView->Setup(image, true);
                place(orderView);
            }
        }
        ContinueProgress();
    }
    CalculateTotalPrice(view, sum);
    // The orders are done, so the progress window can go. During a Reset the flag is already false
    // and nothing happens.
    if (gGettingOrders && gProgressIndicator)
        gProgressIndicator->Stop();
    gGettingOrders = false;

    // The totals follow the last order, on the same page when they fit.
    if (TView* totals = view->FindSubView(kTotalsBlock)) {
        totals->Locate(0, y, true);
        place(totals);
        // `place` has moved y past the totals; going back by their height leaves y at their top,
        // to which the frame height below adds kTotalsHeight.
        y -= totals->GetSize().v;
    }
    CLongRect_AC frame = view->GetFrame();
    frame.bottom = frame.top + y + kTotalsHeight;
    // The print window takes the size of the view. The summary window itself is left alone if the
    // view should stand in it.
    if (TWindow* window = view->GetWindow(); window && window != this)
        window->SetFrame(CLongRect_AC(window->GetFrame().left, window->GetFrame().top,
                                      window->GetFrame().left + frame.Width(), window->GetFrame().top + frame.Height()),
                         true);
    view->SetFrame(frame, true);
}

void TOrderSummaryWindow::Reset()
{
    float sum = 0;
    const short n = ImageCount();
    for (short i = 1; i <= n; ++i) {
        // Only the on-screen list: the print view holds views of the same ids.
        TView* container = FindSubView(kContainer);
        // The subtotals kept in the order views are added up without reading the files again, so
        // an edited view must have run its Setup first. Images without a view add nothing.
        if (auto* orderView = dynamic_cast<TOrderView*>(container ? container->FindSubView(OrderViewID(i)) : nullptr))
            sum += orderView->GetSubtotal();
    }
    CalculateTotalPrice(this, sum);
    if (fPrintView)
        SetupForPrinting(fPrintView);
}

void TOrderSummaryWindow::PrintAllOrders()
{
    tPrintingPrefs* printing = getMyPrintingPrefs();
    const bool wasOn = printing->autoRemoveAfterPrinting != 0;
    if (wasOn) {
        // The loop below goes by image number, so the image list must not change until it ends;
        // automatic removal is switched off for that time and the operator is told.
        printing->autoRemoveAfterPrinting = 0;
        DisplayNormalMessage("Printed Images will not be removed from the thumbnail bar!");
    }
    // Set for the whole run and cleared after the last order. An early return between here and the
    // end would leave both this mode and the changed preference behind.
    gPrintAllOrderMode = 1;
    TView* container = FindSubView(kContainer);
    for (short i = 1; i <= ImageCount(); ++i)
        if (auto* orderView = dynamic_cast<TOrderView*>(container ? container->FindSubView(OrderViewID(i)) : nullptr))
            orderView->PrintOrder();
    gPrintAllOrderMode = 0;
    // Puts back the setting found at the start.
    printing->autoRemoveAfterPrinting = wasOn ? 1 : 0;
}

void TOrderSummaryWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view && eventNumber == mButtonHit ? view->GetIdentifier() : kNoIdentifier;
    if (id == kPrintSummaryButton) {
        // The print window may be gone or may not have been made, so it is shown only while it is
        // in the window list. It comes up before the print command is sent.
        if (IsLive(fPrintWindow))
            fPrintWindow->Show(true, true);
        if (fRedirectedPrintHandler)
            fRedirectedPrintHandler->DoMenuCommand(cPrint);
    } else if (id == kPrintAllButton) {
        PrintAllOrders();
    } else if (id == kUploadButton) {
        // nothing to do
    } else {
        TWindow::DoEvent(eventNumber, source, event);
    }
}

void TOrderSummaryWindow::Close()
{
    if (auto* printWindow = dynamic_cast<TOrderPrintWindow*>(fPrintWindow); printWindow && IsLive(printWindow))
        printWindow->CloseAndFree();
    // Clearing the pointers keeps the destructor, which runs the same clean-up, from closing the
    // print window a second time.
    fPrintWindow = nullptr;
    fPrintView = nullptr;
    fPrintHandler = nullptr;
    if (fRedirectedPrintHandler)
        fRedirectedPrintHandler->SetViewToPrint(nullptr);
    TWindow::Close();
}

// ---- The printed summary --------------------------------------------------------------------

namespace {

// Views with these identifiers are printed as solid black bars over their whole extent instead of
// being asked to draw.
constexpr IDType kRuleIDs[] = { MakeOSType("line"), MakeOSType("tlin"), MakeOSType("sepr") };

// Draws the shown subviews of `view` that meet `area` (the view's local
// coordinates) onto the page being printed, depth first.
void PrintSubViews(TView* view, const CLongRect_AC& area)
{
    const std::vector<TView*> subviews = view->GetSubViews();
    for (TView* sub : subviews) {
        // A hidden view is skipped together with everything inside it.
        if (!sub->IsShown())
            continue;
        const CLongRect_AC frame = sub->GetFrame();
        CLongRect_AC subArea = area.Intersect(frame);
        if (subArea.IsEmpty())
            continue;
        // Moves the area into the subview's own coordinates. A subview from 650 to 750 on a page
        // area of 0 to 700 meets it at 650 to 700, which becomes 0 to 50.
        subArea.Offset(-frame.left, -frame.top);
        // Drawing needs the subview's coordinates in force; if it cannot be focused, it and its
        // subviews are left out.
        if (!sub->Focus())
            continue;
        const CLongRect_AC extent = sub->GetExtent();
        if (std::find(std::begin(kRuleIDs), std::end(kRuleIDs), sub->GetIdentifier()) != std::end(kRuleIDs)) {
            ForeColor(blackColor);
            const Rect rule = extent.ToRect();
            PaintRect(&rule);
        } else if (auto* text = dynamic_cast<TStaticText*>(sub)) {
            CStr255_AC shown;
            text->GetText(shown);
            const ViewFont& font = text->GetFont();
            // A font number or size of 0 counts as not set and falls back to Geneva, 10 point.
            TextFont(font.number ? font.number : kGenevaFont);
            TextSize(font.size ? font.size : 10);
            TextFace(StyleParameter(font.face));
            ForeColor(blackColor);
            // Text is set left whatever the control's own alignment.
            MADrawString(shown, extent.ToRect(), teJustLeft);
        } else if (!dynamic_cast<TNativeControl*>(sub)) {
            // Native controls print nothing themselves, though their subviews are still visited
            // below.
            sub->Draw(subArea);
        }
        PrintSubViews(sub, subArea);
    }
}

} // namespace

void TOrderPrintView::Draw(const CLongRect_AC& area)
{
    // On screen the window draws the subviews; on a page this view does.
    GrafPtr port = nullptr;
    GetPort(&port);
    // Only a printer port gets past this test, so a call for any other kind of port draws nothing
    // here.
    if (!port || QDGetPortKind(port) != QDPortKind::printer)
        return;
    PrintSubViews(this, area);
}

// ---- The print window -----------------------------------------------------------------------

void TOrderPrintWindow::Close()
{
    // Hides the window without freeing it: the summary still holds pointers to it and to its print
    // view, and shows it again for the next print.
    Show(false, false);
}

void TOrderPrintWindow::CloseAndFree()
{
    Show(false, false);
    // After this the pointer is no longer valid; the summary sets its own to null right after the
    // call.
    Free();
}

// ---- Opening --------------------------------------------------------------------------------

bool OpenOrderSummary()
{
    TSchoolPhotographyView* school = OpenSchoolPhotographyView();
    // The summary filters by the current student, so an image must be selected before it is built.
    if (!school || !school->GetCurrentImage()) {
        DisplayNormalMessage("Please select a customer first\xC9");
        return false;
    }
    TWindow* summary = NewTemplateWindow(kOrderSummaryViewResource, nullptr);
    if (!summary)
        return false;
    summary->PoseModally();
    // The window may already be gone when the modal loop returns, so it is closed only if it is
    // still in the window list.
    if (IsLive(summary))
        summary->Close();
    // True says that the summary was shown, not that an order was changed or printed.
    return true;
}

void RegisterOrderSummaryClasses()
{
    // The names tie view resources to these classes. Setup and SetupForPrinting cast what
    // DoCreateViews makes to TOrderView and pass over an image when the cast fails.
    RegisterViewClass<TOrderSummaryWindow>("TOrderSummaryWindow");
    RegisterViewClass<TOrderView>("TOrderView");
    RegisterViewClass<TOrderListView>("TOrderListView");
    RegisterViewClass<TOrderPrintWindow>("TOrderPrintWindow");
    RegisterViewClass<TOrderPrintView>("TOrderPrintView");
}
