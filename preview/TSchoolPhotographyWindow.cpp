/*
 * Keeps the package order of a school customer in step with the picture being previewed: the
 * quantity fields of the view are the live order, and each picture has an order file they are read
 * from and written to. BeginPreview fills the fields for a picture, typing or clearing goes
 * through TakeQuantities, and EndPreview writes the file and may mark the picture. The summary is
 * a compacted copy of the fields, rebuilt by UpdateCustomView. The modal dialog reuses the same
 * view class on its own fields: editPackageQuantity copies the order in and, after OK, copies it
 * back.
 */
#include "preview/TSchoolPhotographyWindow.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/Messages.h"
#include "foundation/PostedCommands.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "prefs/PreviewWindowHeights.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/PackageStore.h"
#include "printers/PrintServerPrefs.h"
#include "capture/TCameraHandler.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/ImageIdentity.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"
#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/CustomerOrderPrefs.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"

#include "base/MacRoman.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "files/TFile.h"
#include "system/Bundle.h"
#include "imaging/OffscreenPicture.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <string>

// Read by SchoolCustomerLine in place of the database lookup, but only while the preference
// `doNewStuff` is set and the first name is not empty.
CStr255_AC gCustomerFirstName;
CStr255_AC gCustomerLastName;

namespace {

constexpr IDType kStudentIDText = MakeOSType("stID");
constexpr IDType kFileText = MakeOSType("file");
constexpr IDType kSummaryView = MakeOSType("xxxx");
constexpr IDType kClearButton = MakeOSType("clea");
constexpr IDType kEditButton = MakeOSType("edit");
constexpr IDType kPrintOrderButton = MakeOSType("prpa");
constexpr IDType kReturnButton = MakeOSType("rtrn");
constexpr IDType kSummaryButton = MakeOSType("summ");
constexpr IDType kPreviewWindowID = MakeOSType("prev");
constexpr IDType kPictureView = MakeOSType("pict");
constexpr IDType kOKButton = MakeOSType("ok  ");

constexpr CommandNumber cReturnToMainWindow = 1000;
constexpr CommandNumber cOrderSummary = 1219;
constexpr short kReturnStrings = 4010;
constexpr unsigned char kEllipsis = 0xC9; // "…" in MacRoman

// F1..F15 by virtual key code.
constexpr UInt8 kFunctionKeyCodes[15] = { 122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113 };

// The clamp keeps the package number a valid row number and slot count, whatever the store
// reports: loops over the rows and the order arrays rely on it.
short PackageCount()
{
    return std::clamp<short>(GetNumberOfPackages(), 0, kStudentOrderSlots);
}

// A null view, or one that is not a titled control, is passed over, so callers hand in the result
// of a view search unchecked.
void SetViewText(TView* view, const CStr255_AC& text, bool redraw)
{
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

// The names are Pascal strings: byte 0 is the length, and only that many bytes after it are
// compared. Whatever lies behind the name in the fixed-size field must not make two equal files
// differ.
bool SameFile(const FSSpec& a, const FSSpec& b)
{
    return a.vRefNum == b.vRefNum && a.parID == b.parID && a.name[0] == b.name[0]
        && std::memcmp(a.name + 1, b.name + 1, a.name[0]) == 0;
}

// Measured in the font of the view's own widget; a view without one is measured in the application
// font. The text is converted first because its bytes are MacRoman, not UTF-8.
int TextPixelWidth(TView* view, const std::string& macRoman)
{
    auto* control = dynamic_cast<TNativeControl*>(view);
    QWidget* widget = control ? control->GetWidget() : nullptr;
    const QFontMetrics metrics(widget ? widget->font() : QApplication::font());
    return metrics.horizontalAdvance(QString::fromStdString(MacRomanToUtf8(macRoman)));
}

// The text shortened in its middle until it is narrower than `width`: the
// first and last d characters around "…", d going down from half the
// length; "…" alone when nothing narrower exists.
std::string FitInMiddle(TView* view, const std::string& text, int width)
{
    if (TextPixelWidth(view, text) <= width)
        return text;
    // For "ABCDEFGH" the first try is "ABCD…EFGH", longer than the text itself, then "ABC…FGH",
    // "AB…GH" and so on. At d = 0 the bare "…" is returned whether it fits or not, which ends the
    // loop. Since d never exceeds half the length, both substr calls stay in range.
    for (long d = long(text.size() / 2); d >= 0; --d) {
        std::string tried = text.substr(0, size_t(d)) + char(kEllipsis) + text.substr(text.size() - size_t(d));
        if (TextPixelWidth(view, tried) < width || d == 0)
            return tried;
    }
    return std::string(1, char(kEllipsis));
}

} // namespace

// ---- The window -----------------------------------------------------------------------------

void TSchoolPhotographyWindow::DoPostCreate(TDocument* itsDocument)
{
    TAlignWindow::DoPostCreate(itsDocument);
    // Assigned after the inherited call, so these are the bounds that stand when creation ends:
    // 5000 to either side, but nothing above 0.
    fMoveBounds = CLongRect_AC(-5000, 0, 5000, 5000);
}

// Moves the window down by the height of the thumbnail window so that it starts below it; with the
// half-size thumbnail preference it is not moved at all.
CPoint_AC TSchoolPhotographyWindow::GetOffset()
{
    if (getMyPreviewPrefs()->halfSizeThumbnailWindow)
        return CPoint_AC(0, 0);
    return CPoint_AC(0, getThumbNailWindowHeight());
}

// ---- The view -------------------------------------------------------------------------------

TSchoolPhotographyView::TSchoolPhotographyView()
{
    // The -999 pair means that the rows belong to no picture yet. It differs from the spec of a
    // real file, so the first BeginPreview with a picture is not taken for a repeat.
    fCurrentImageSpec = FSSpec { -999, -999, {} };
    for (short i = 0; i < kStudentOrderSlots; ++i)
        fStoredOrder[i] = { SInt16(i + 1), 0 };
}

// Row identifiers occur twice, in the order rows and again inside the summary. Passing the summary
// as `within` picks its copy; without it the search starts at the whole view.
TView* TSchoolPhotographyView::FindRowView(IDType id, TView* within)
{
    return (within ? within : this)->FindSubView(id);
}

// Names the rows that have a package and closes the others. Hiding a quantity field matters beyond
// its looks: DoFKeyEvent tests IsShown and so ignores the keys of rows without a package. With 3
// packages, rows 1 to 3 get names and row 4 onwards reads "Unavailable".
void TSchoolPhotographyView::Setup()
{
    const short count = PackageCount();
    for (short row = 1; row <= kStudentOrderSlots; ++row) {
        TView* control = FindRowView(PackageControlID(row));
        // Only a package that is set up has a row to order it (none at all
        // leaves row 1 unavailable too).
        if (row <= count) {
            CStr255_AC name;
            GetPackageName(row, name);
            SetViewText(control, name, true);
            SetViewText(FindRowView(PackageTextID(row)), name, true);
            continue;
        }
        if (control) {
            SetViewText(control, CStr255_AC("Unavailable"), false);
            control->ViewEnable(false, true);
            if (auto* dimmable = dynamic_cast<TControl*>(control))
                dimmable->DimState(true, true);
        }
        if (TView* quantity = FindRowView(QuantityFieldID(row)))
            quantity->Show(false, true);
        SetViewText(FindRowView(PackageTextID(row)), CStr255_AC(), true);
    }
}

// Besides zeroing the fields of the packages in use (row 1 even when there are none), this lets go
// of the current picture, so GetCurrentImage finds nothing until a new spec is stored. ClearOrder,
// by contrast, zeroes every slot and keeps the picture.
void TSchoolPhotographyView::Reset()
{
    const short count = std::max<short>(1, PackageCount());
    for (short row = 1; row <= count; ++row)
        if (auto* quantity = dynamic_cast<TNumberText*>(FindRowView(QuantityFieldID(row))))
            quantity->SetValue(0, true);
    fCurrentImageSpec = FSSpec { -999, -999, {} };
}

void TSchoolPhotographyView::ClearOrder()
{
    for (short row = 1; row <= kStudentOrderSlots; ++row)
        if (auto* quantity = dynamic_cast<TNumberText*>(FindRowView(QuantityFieldID(row))))
            quantity->SetValue(0, true);
}

// Fills all kStudentOrderSlots entries, so `order` must have room for them. Slot i always carries
// package number i + 1; a missing field counts as 0, and a value outside the 16-bit range is
// clamped, so 40000 is taken as 32767. Hidden fields are read as well.
void TSchoolPhotographyView::GetPackageQuantities(tStudentOrderStruct* order)
{
    for (short i = 0; i < kStudentOrderSlots; ++i) {
        auto* quantity = dynamic_cast<TNumberText*>(FindRowView(QuantityFieldID(short(i + 1))));
        order[i].packageNumber = SInt16(i + 1);
        order[i].quantity = quantity ? SInt16(std::clamp<long>(quantity->GetValue(), 0, 32767)) : SInt16(0);
    }
}

// Goes by slot, not by the packageNumber stored in the entry: entry 0 lands in row 1, entry 1 in
// row 2. It needs a full array of kStudentOrderSlots entries.
void TSchoolPhotographyView::SetPackageQuantities(const tStudentOrderStruct* order)
{
    for (short i = 0; i < kStudentOrderSlots; ++i)
        if (auto* quantity = dynamic_cast<TNumberText*>(FindRowView(QuantityFieldID(short(i + 1)))))
            quantity->SetValue(order[i].quantity, true);
}

// Builds the text for the customer field from a file name: the customer's id, followed by the
// child's name when one is known. Id "12" with the names "Ada" and "Lee" gives "12, Ada Lee";
// without a child's name it is just "12".
CStr255_AC SchoolCustomerLine(const CStr255_AC& name)
{
    const CStr255_AC id = getCustomerNameFromFileName(name);
    // "???" (and "????") stands for no customer yet: nothing to show.
    if (id.Bytes().starts_with("???"))
        return CStr255_AC();
    std::string child;
    if (getMyAdvanced2Prefs()->doNewStuff && gCustomerFirstName.Length() > 0)
        child = std::string(gCustomerFirstName.Bytes()) + " " + std::string(gCustomerLastName.Bytes());
    else
        child = std::string(findStudentNameInDatabase(id).Bytes());
    if (child.empty() || id.IsEmpty())
        return id;
    // A Pascal string holds at most 255 characters, so the joined line is cut to that length
    // before the conversion.
    return CStr255_AC::FromBytes((std::string(id.Bytes()) + ", " + child).substr(0, 255));
}

// Leaves the summary in its "< Select An Image >" state, so a caller that has an order to show
// must call UpdateCustomView afterwards, as BeginPreview does. `clear` empties only the file text;
// the customer line still comes from `name`.
void TSchoolPhotographyView::SetStudentSpec(const CStr255_AC& name, bool clear)
{
    ClearCustomView();
    SetViewText(FindRowView(kStudentIDText), SchoolCustomerLine(name), true);

    TView* fileText = FindRowView(kFileText);
    std::string text = clear ? std::string() : std::string(name.Bytes());
    if (fileText && !text.empty())
        text = FitInMiddle(fileText, text, int(fileText->GetSize().h));
    SetViewText(fileText, CStr255_AC::FromBytes(text), true);
}

// Copies the fields to fStoredOrder and lists only the ordered packages, without gaps. With 3
// packages and quantities 2, 0, 1, summary row 1 shows package 1 with 2, row 2 shows package 3
// with 1, and row 3 is emptied.
void TSchoolPhotographyView::UpdateCustomView()
{
    TView* summary = FindSubView(kSummaryView);
    if (!summary)
        return;
    GetPackageQuantities(fStoredOrder);
    const short count = PackageCount();
    short row = 1;
    // Looks one slot past the packages in use, as far as the array allows. With 3 packages, a
    // quantity in slot 4 is therefore listed as "Unknown Package 4" rather than passed over
    // silently.
    for (short slot = 0; slot < std::min<short>(count + 1, kStudentOrderSlots); ++slot) {
        const tStudentOrderStruct entry = fStoredOrder[slot];
        if (entry.packageNumber <= 0 || entry.quantity <= 0)
            continue;
        CStr255_AC title;
        if (entry.packageNumber <= count)
            GetPackageName(entry.packageNumber, title);
        else
            title = CStr255_AC::FromBytes("Unknown Package " + std::to_string(entry.packageNumber));
        SetViewText(FindRowView(PackageTextID(row), summary), title, true);
        if (auto* quantity = dynamic_cast<TNumberText*>(FindRowView(QuantityFieldID(row), summary))) {
            quantity->SetValue(entry.quantity, false);
            quantity->Show(true, true);
        }
        ++row;
    }
    for (short rest = row; rest <= count; ++rest) {
        SetViewText(FindRowView(PackageTextID(rest), summary), CStr255_AC(), true);
        if (auto* quantity = dynamic_cast<TNumberText*>(FindRowView(QuantityFieldID(rest), summary))) {
            quantity->SetValue(0, false);
            quantity->Show(false, true);
        }
    }
    // `row` is still 1 only when no slot had a quantity. The text goes in after the loop above,
    // which would otherwise blank it again.
    if (row == 1)
        SetViewText(FindRowView(PackageTextID(1), summary), CStr255_AC("< Empty Order >"), true);
}

// Unlike UpdateCustomView this touches neither the order rows nor fStoredOrder: it changes only
// what the summary shows.
void TSchoolPhotographyView::ClearCustomView()
{
    TView* summary = FindSubView(kSummaryView);
    if (!summary)
        return;
    for (short row = 1; row <= kStudentOrderSlots; ++row) {
        SetViewText(FindRowView(PackageTextID(row), summary), CStr255_AC(), true);
        if (TView* quantity = FindRowView(QuantityFieldID(row), summary))
            quantity->Show(false, true);
    }
    SetViewText(FindRowView(PackageTextID(1), summary), CStr255_AC("< Select An Image >"), true);
}

// Decides whose order the rows hold from now on. The same picture again keeps the rows, a picture
// with an order file loads it, and one without starts at 0 or, as the first of the sitting, takes
// over what the rows already hold.
void TSchoolPhotographyView::BeginPreview(TImageFileObject* image)
{
    if (getMyInputPrefs()->doNotOpenUpCustomerOrderWindow)
        return;
    FSSpec imageSpec {};
    if (image && image->GetFile())
        image->GetFile()->GetFileSpec(imageSpec);
    // The image whose order the rows hold already (begun again when its mark
    // or selection changed, as when the next image is chosen): the
    // quantities typed for it stay, and are written when it is left.
    const bool sameImage = image && NamesAnImage(imageSpec) && SameFile(imageSpec, fCurrentImageSpec);
    bool carried = false;
    if (!sameImage && image && doesStudentOrderFileExist(imageSpec)) {
        tStudentOrderStruct order[kStudentOrderSlots];
        if (readStudentOrderFile(imageSpec, order))
            SetPackageQuantities(order);
    } else if (!sameImage) {
        // With two or more pictures in the list the quantities belong to the one shown before, so
        // they are zeroed. With at most one they can only have been entered ahead of it: if row 2
        // holds 3, it stays 3 and is written to the new picture's file below.
        TVORLFileHandler* handler = getCurrentInputHandler();
        if (handler && handler->GetFileList() && handler->GetFileList()->GetSize() > 1)
            Reset();
        else
            carried = image && NamesAnImage(imageSpec);
    }
    // Must follow Reset, which sets the spec back to no picture, and must precede EndPreview: a
    // preview begun again by the marking there then finds the same picture and leaves the rows
    // alone.
    fCurrentImageSpec = imageSpec;
    SetStudentSpec(image ? image->GetFileName() : CStr255_AC(), false);
    UpdateCustomView();
    // An order taken before the customer's first picture came (typed into
    // the rows or given in the package quantities) is that picture's order
    // from now on: it is written at once, not only when the picture is left.
    if (!sameImage && carried && HasQuantities())
        EndPreview(image);
}

// Asks the fields themselves rather than fStoredOrder, which is only as recent as the last copy
// made from them.
bool TSchoolPhotographyView::HasQuantities()
{
    tStudentOrderStruct order[kStudentOrderSlots];
    GetPackageQuantities(order);
    return std::any_of(order, order + kStudentOrderSlots,
                       [](const tStudentOrderStruct& entry) { return entry.quantity > 0; });
}

// Called after a change to the rows. Without a current picture only the summary follows; the
// quantities wait in the rows until BeginPreview gives them to the first picture.
void TSchoolPhotographyView::TakeQuantities()
{
    UpdateCustomView();
    if (getMyInputPrefs()->doNotOpenUpCustomerOrderWindow)
        return;
    // The image whose order the rows show gets the order as it now stands,
    // so that the summary and the order file never lag behind the rows.
    if (TImageFileObject* image = GetCurrentImage())
        EndPreview(image);
}

// The summary's quantity fields carry the same identifiers as the rows, so a matching identifier
// is not enough. The field must also be the very view that a search from the whole view finds,
// which keeps events from the summary copies from counting as typed orders.
bool TSchoolPhotographyView::IsRowQuantityField(const TView* view)
{
    if (!view)
        return false;
    for (short row = 1; row <= kStudentOrderSlots; ++row)
        if (view->GetIdentifier() == QuantityFieldID(row))
            return FindRowView(QuantityFieldID(row)) == view;
    return false;
}

// Looks the picture up by file each time instead of keeping a pointer, which could dangle once the
// list drops the image. Null means no picture, no list, or a file that the list does not have.
TImageFileObject* TSchoolPhotographyView::GetCurrentImage() const
{
    if (!NamesAnImage(fCurrentImageSpec))
        return nullptr;
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    return list ? list->GetImage(list->IndexOfFile(fCurrentImageSpec)) : nullptr;
}

// Stores the rows as the order of `image`, which becomes the current picture. An order of only
// zeros is written too, so clearing the rows also clears what an earlier file held.
void TSchoolPhotographyView::EndPreview(TImageFileObject* image)
{
    if (getMyInputPrefs()->doNotOpenUpCustomerOrderWindow || !image || !image->GetFile())
        return;
    image->GetFile()->GetFileSpec(fCurrentImageSpec);
    // The order as the quantity fields stand: what the operator typed or
    // cleared since the image was shown.
    tStudentOrderStruct order[kStudentOrderSlots];
    GetPackageQuantities(order);
    std::memcpy(fStoredOrder, order, sizeof order);
    const bool ordered = std::any_of(order, order + kStudentOrderSlots,
                                     [](const tStudentOrderStruct& entry) { return entry.quantity > 0; });
    writeStudentOrderFile(fCurrentImageSpec, order);
    // Marks only when something is ordered. Nothing here removes a mark, so a picture whose order
    // is cleared later keeps it. The list is told of the change so that its other users can
    // follow.
    if (getMyCustomerOrderPrefs()->autoMarkOrderedImages && ordered) {
        image->MarkImage(true);
        if (TVORLFileHandler* handler = getCurrentInputHandler(); handler && handler->GetFileList())
            handler->GetFileList()->Changed(kImageMarkOrTagChanged, image);
    }
}

// Prints what the rows show, not what the order file holds, so it needs no current picture.
void TSchoolPhotographyView::PrintOrder()
{
    // The order as the quantity fields stand; the request keeps its
    // address until Print returns.
    tStudentOrderStruct order[kStudentOrderSlots];
    GetPackageQuantities(order);
    std::memcpy(fStoredOrder, order, sizeof order);
    auto* request = new TGeneralPrintHandler();
    request->PrintWhat(cPrint_Order, getMyPrintServerPrefs()->enableBackgroundPrinting != 0, false);
    request->SetPrintOrderData(order);
    request->Print();
    delete request;
}

// Raises the quantity of row n by one, or lowers it while Option is held, stopping at 0. Numbers
// outside the slots and rows whose field is hidden or missing are ignored. The package buttons of
// the dialog come through here too.
void TSchoolPhotographyView::DoFKeyEvent(short n)
{
    if (n < 1 || n > kStudentOrderSlots)
        return;
    auto* quantity = dynamic_cast<TNumberText*>(FindRowView(QuantityFieldID(n)));
    if (!quantity || !quantity->IsShown())
        return;
    const bool down = (GetCurrentKeyModifiers() & optionKey) != 0;
    quantity->SetValue(std::max(0L, quantity->GetValue() + (down ? -1 : 1)), true);
}

void TSchoolPhotographyView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    // The identifier counts only for a button hit. Any other event from the same view gets
    // kNoIdentifier and falls through to the inherited handling.
    const IDType id = view && eventNumber == mButtonHit ? view->GetIdentifier() : kNoIdentifier;
    if (eventNumber == mEditTextHit && IsRowQuantityField(view)) {
        // A quantity the operator typed into a row.
        TakeQuantities();
        // The typed text is still passed on after the order is taken, whereas the buttons below
        // end their event here.
        TView::DoEvent(eventNumber, source, event);
    } else if (id == kClearButton) {
        ClearOrder();
        TakeQuantities();
    } else if (id == kEditButton) {
        // The order's image is found again by its file: one that has left
        // the list is not edited.
        TImageFileObject* image = GetCurrentImage();
        // Without any picture the dialog still opens, with no thumbnail. Its result then stays in
        // the rows, because EndPreview returns at once for a null image.
        if (!image && NamesAnImage(fCurrentImageSpec))
            DisplayNormalMessage("The image of this order is no longer in the sitting.");
        else if (editPackageQuantity(image ? image->GetOffscreen() : nullptr))
            EndPreview(image);
    } else if (id == kPrintOrderButton) {
        PrintOrder();
    } else if (id == kReturnButton) {
        // Posted rather than carried out here, so that the handling of this click can finish
        // before the command leaves the window.
        gApplication->PostCommand(new TPostMenuCommand(cReturnToMainWindow, 0));
    } else if (id == kSummaryButton) {
        if (TWindow* preview = FindWindowWithIdentifier(kPreviewWindowID))
            gApplication->PostCommand(new TPostWindowMenuCommand(preview, cOrderSummary, 0));
    } else {
        TView::DoEvent(eventNumber, source, event);
    }
}

void TSchoolPhotographyView::DoKeyEvent(TToolboxEvent*)
{
    SysBeep(1);
}

void TSchoolPhotographyView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    fCurrentImageSpec = FSSpec { -999, -999, {} };
    // The button's text comes from string 1 of the list, not from the view resource. The lookup
    // follows the inherited call.
    if (TView* back = FindSubView(kReturnButton)) {
        Str255 text = { 0 };
        GetIndString(text, kReturnStrings, 1);
        SetViewText(back, CStr255_AC(text), true);
    }
    ClearCustomView();
}

void TPackageQuantityView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
}

// ---- The dialog -----------------------------------------------------------------------------

TSchoolPhotographyView* TPackageQuantityWindow::QuantityView()
{
    return dynamic_cast<TSchoolPhotographyView*>(FindSubView(kSchoolPhotographyViewID));
}

void TPackageQuantityWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
    if (eventNumber == mButtonHit) {
        // A package button acts like its F-key: one more, or one less with Option. Both this and
        // the clear button return without the inherited call, so the dialog stays open.
        for (short row = 1; row <= kStudentOrderSlots; ++row)
            if (id == TSchoolPhotographyView::PackageControlID(row)) {
                if (TSchoolPhotographyView* quantities = QuantityView())
                    quantities->DoFKeyEvent(row);
                return;
            }
        if (id == kClearButton) {
            if (TSchoolPhotographyView* quantities = QuantityView())
                quantities->ClearOrder();
            return;
        }
        // Noted before the inherited handling, so that a Close reached from there already knows
        // that OK was pressed.
        if (id == kOKButton)
            fDismissedBy = kOKButton;
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void TPackageQuantityWindow::DoKeyEvent(TToolboxEvent* event)
{
    if (event && (event->fEventRecord.what == keyDown || event->fEventRecord.what == autoKey)) {
        const UInt8 code = event->GetKeyCode();
        // Turns the key code back into the F-key number by its place in the table: code 118 is the
        // fourth entry, so F4 changes row 4. Both the first press and auto-repeat count, so
        // holding a key keeps counting. Other keys go on to the inherited handling.
        for (short n = 1; n <= 15; ++n)
            if (kFunctionKeyCodes[n - 1] == code) {
                if (TSchoolPhotographyView* quantities = QuantityView())
                    quantities->DoFKeyEvent(n);
                return;
            }
    }
    TWindow::DoKeyEvent(event);
}

// Keeps the dismissing button after the modal loop returns, because Close runs later, from
// editPackageQuantity, and still asks for it.
IDType TPackageQuantityWindow::PoseModally()
{
    fDismissedBy = TWindow::PoseModally();
    return fDismissedBy;
}

void TPackageQuantityWindow::Close()
{
    if (fDismissedBy == kOKButton) {
        SysBeep(1);
        SysBeep(1);
    }
    TWindow::Close();
}

// Lets the operator edit the order in a modal dialog and returns true only for OK. The dialog
// works on its own fields, so any other way out leaves the open order view as it was. The order
// file is not written here; that is the caller's part, as in DoEvent.
bool editPackageQuantity(GWorldPtr thumbnail)
{
    TWindow* dialog = NewTemplateWindow(kPackageQuantityViewResource, nullptr);
    if (!dialog) {
        NSLog("The package quantity dialog (view resource %d) could not be made", kPackageQuantityViewResource);
        return false;
    }
    CStr255_AC name("???");
    CStr255_AC customer;
    if (TCameraHandler* camera = getCurrentCameraHandler())
        customer = SchoolCustomerLine(camera->GetCurrentStudent());
    tStudentOrderStruct order[kStudentOrderSlots];
    // Starts from an empty but correctly numbered order, so the dialog also works while no order
    // view is open.
    for (short i = 0; i < kStudentOrderSlots; ++i)
        order[i] = { SInt16(i + 1), 0 };

    TSchoolPhotographyView* school = OpenSchoolPhotographyView();
    if (school) {
        // Texts and quantities come from what the open view shows now, including changes not yet
        // in a file. Its customer text replaces the one made from the camera's current student.
        school->GetPackageQuantities(order);
        if (TView* id = school->FindSubView(kStudentIDText))
            customer = ViewText(id);
        if (TView* file = school->FindSubView(kFileText))
            name = ViewText(file);
        SetViewText(dialog->FindSubView(kFileText), name, true);
    }
    if (thumbnail)
        if (auto* picture = dynamic_cast<TOffscreenPicture*>(dialog->FindSubView(kPictureView))) {
            // The picture view must not dispose of the thumbnail when the dialog goes away: the
            // offscreen belongs to the caller's image, which goes on using it.
            picture->SetDoDisposeOffscreen(false);
            picture->SetOffscreen(thumbnail);
        }
    auto* quantities = dynamic_cast<TSchoolPhotographyView*>(dialog->FindSubView(kSchoolPhotographyViewID));
    if (quantities) {
        quantities->SetPackageQuantities(order);
        quantities->Setup();
    }
    SetViewText(dialog->FindSubView(kStudentIDText), customer, true);

    const bool accepted = dialog->PoseModally() == kOKButton;
    if (accepted && quantities) {
        // Read before the dialog is closed, because the fields belong to it.
        quantities->GetPackageQuantities(order);
        // Looked up again instead of reusing `school`: the modal loop has run in between, and the
        // view found before it may be gone.
        if (TSchoolPhotographyView* view = OpenSchoolPhotographyView()) {
            view->SetPackageQuantities(order);
            view->UpdateCustomView();
        }
    }
    dialog->Close();
    return accepted;
}

// Null when the window does not exist or lacks the view. It does not ask whether the window is
// shown.
TSchoolPhotographyView* OpenSchoolPhotographyView()
{
    TWindow* window = FindWindowWithIdentifier(kSchoolPhotographyWindowID);
    return window ? dynamic_cast<TSchoolPhotographyView*>(window->FindSubView(kSchoolPhotographyViewID)) : nullptr;
}

// Each string has to match the class name used in the view resources, so the two change together.
// Registration must come before the first of these windows is made from its resource.
void RegisterSchoolPhotographyClasses()
{
    RegisterViewClass<TSchoolPhotographyWindow>("TSchoolPhotographyWindow");
    RegisterViewClass<TSchoolPhotographyView>("TSchoolPhotographyView");
    RegisterViewClass<TPackageQuantityWindow>("TPackageQuantityWindow");
    RegisterViewClass<TPackageQuantityView>("TPackageQuantityView");
}
