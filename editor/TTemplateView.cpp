/*
 * Fills a template page with copies of a node, either one chosen from a file or one built on
 * request. DoMenuCommand leads a chosen node through the file dialog and the grid dialog to
 * CreateN_UP_Page, which does the placing. The automatic way has two halves: CreateAutoNode stores
 * the grid in the fAuto fields and opens a design window, and PlaceAutoNode later places the saved
 * node with those same fields. A node travels as a bare pointer between the methods, and the one
 * that receives it must add it to the view or free it.
 */
#include "editor/TTemplateView.h"

#include "editor/TDesignWindow.h"
#include "layout/TImageObject.h"
#include "layout/TNodeViewObject.h"
#include "layout/TStampObject.h"

#include "foundation/AppFolders.h"
#include "foundation/FileDialogs.h"
#include "foundation/Messages.h"

#include "base/FixMath.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/SysBeep.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

IDType Id(const char (&code)[5])
{
    return MakeOSType(code);
}

constexpr short kNodePrompt = 6;
constexpr OSErr kAutoNodeRequested = -5694;

// MacRoman: the last character is the ellipsis.
constexpr char kNodeDoesNotFit[] = "Node object doesn't fit within layout bounds\xC9";
constexpr char kObjectsOverlap[] = "Objects do overlap!";

// Lets a unique_ptr end a dialog by closing it instead of deleting it. Where the window is already
// gone, the pointer must be released first, or Close would run on freed memory.
struct WindowCloser {
    void operator()(TWindow* window) const
    {
        if (window)
            window->Close();
    }
};
using PosedWindow = std::unique_ptr<TWindow, WindowCloser>;

// A missing field counts as 0, which for rows or columns becomes a grid that the callers refuse.
long NumberOf(TWindow* window, const char (&id)[5])
{
    if (auto* field = dynamic_cast<TNumberText*>(window->FindSubView(Id(id))))
        return field->GetValue();
    return 0;
}

bool IsOn(TWindow* window, const char (&id)[5])
{
    TView* view = window->FindSubView(Id(id));
    if (auto* box = dynamic_cast<TCheckBox*>(view))
        return box->IsOn();
    if (auto* radio = dynamic_cast<TRadio*>(view))
        return radio->IsOn();
    return false;
}

// A dialog count into the 16-bit range the grid works with.
short ToShort(long value)
{
    // Clamping keeps a large entry large: 40000 becomes 32767, where a plain cast would turn it
    // into a negative number.
    return short(std::clamp<long>(value, -32768, 32767));
}

} // namespace

void TTemplateView::DoPostCreate(TDocument* itsDocument)
{
    TLayoutView::DoPostCreate(itsDocument);
    fAutoTransparent = false;
}

void TTemplateView::DoSetupMenus()
{
    TLayoutView::DoSetupMenus();
    EnableCommand(cPlaceNode, true);
}

void TTemplateView::DoMenuCommand(CommandNumber command)
{
    BecomeTarget();
    if (command != cPlaceNode) {
        TLayoutView::DoMenuCommand(command);
        return;
    }
    if (GetCurrentKeyModifiers() & optionKey) {
        CreateAutoNode();
        return;
    }
    if (TNodeViewObject* node = GetObjectFromNodeFile())
        CreateNodeLayoutPage(node);
}

TNodeViewObject* TTemplateView::GetObjectFromNodeFile()
{
    FSSpec file {};
    file.vRefNum = gNodeFSSpec.vRefNum;
    file.parID = gNodeFSSpec.parID;
    const OSErr result = MyChooseNodeFile(&file, kNodeLayoutType, kNodePrompt);
    // The dialog reports its automatic-node button as an error code. The null returned afterwards
    // tells DoMenuCommand that there is no chosen node to place.
    if (result == kAutoNodeRequested) {
        CreateAutoNode();
        return nullptr;
    }
    if (result != noErr)
        return nullptr;
    SelectAll(false);
    auto* node = new TNodeViewObject;
    node->INodeViewObject(CLongRect_AC(), file, this);
    return node;
}

void TTemplateView::CreateNodeLayoutPage(TNodeViewObject* node)
{
    // Ownership is taken before anything can fail, so each early return below frees the node.
    std::unique_ptr<TNodeViewObject> owned(node);
    PosedWindow window(NewTemplateWindow(kNodeGridWindowID, nullptr));
    if (!window)
        return;
    const IDType answer = window->PoseModally();
    if (answer == kNoIdentifier) {
        window.release(); // closed while posed: freed already
        return;
    }
    if (answer != Id("ok  "))
        return;
    // The answers are copied out while the window exists; its controls go with it at the reset
    // below.
    const short rows = ToShort(NumberOf(window.get(), "rows"));
    const short columns = ToShort(NumberOf(window.get(), "cols"));
    const short markIndex = ToShort(NumberOf(window.get(), "prmi"));
    const bool byColumns = IsOn(window.get(), "rad2");
    window.reset();
    CreateN_UP_Page(owned.release(), rows, columns, markIndex, byColumns);
}

void TTemplateView::CreateN_UP_Page(TNodeViewObject* node, short rows, short columns, short markIndex,
                                    bool byColumns)
{
    if (!node)
        return;
    std::unique_ptr<TNodeViewObject> owned(node);
    // A grid without cells would divide the page by zero.
    if (rows < 1 || columns < 1)
        return;

    CLongPoint_AC page;
    GetRealSize(page);
    const std::int64_t pageWidth = page.h;
    const std::int64_t pageHeight = page.v;
    // The sizes are Fixed values, 65536 to the point, and are held in 64 bits because rows times
    // height can pass the 32-bit range: 50 rows of 700 points are 35000 points, more than a Fixed
    // can hold.
    const std::int64_t nodeWidth = std::int64_t(node->fBounds.right) - node->fBounds.left;
    const std::int64_t nodeHeight = std::int64_t(node->fBounds.bottom) - node->fBounds.top;

    if (nodeHeight > pageHeight || nodeWidth > pageWidth) {
        // On a page of 612 by 792 points, a node of 700 by 500 is too wide, yet it would fit
        // turned. It is added once, without being turned or centred, and the grid is dropped.
        if (nodeWidth <= pageHeight && nodeHeight <= pageWidth) {
            AddObject(owned.release());
            return;
        }
        DisplayNormalMessage(kNodeDoesNotFit);
        return;
    }
    // Overlap is a warning and does not stop the placing: 3 rows of 300 points need 900 on a page
    // 792 high, so the message appears after all the copies are in.
    const bool overlap = pageHeight < rows * nodeHeight || pageWidth < columns * nodeWidth;

    // With 2 columns and 3 rows a page of 612 by 792 points has cells of 306 by 264. A node of 200
    // by 200 is then moved by 53 and 32 to sit in the middle; a node larger than its cell keeps a
    // zero offset in that direction.
    const Fixed cellWidth = Fixed(pageWidth / columns);
    const Fixed cellHeight = Fixed(pageHeight / rows);
    CLongPoint_AC centre(0, 0);
    if (nodeWidth < cellWidth)
        centre.h = Fixed((cellWidth - nodeWidth) / 2);
    if (nodeHeight < cellHeight)
        centre.v = Fixed((cellHeight - nodeHeight) / 2);
    // The first node is centred and given its mark index before it is duplicated, so the copies
    // start from the finished one.
    node->Offset(centre);
    node->SetConstants();
    node->fMarkIndex = markIndex;
    // The view takes the node over here, but the loop still reads it through the bare pointer as
    // the model for the copies.
    AddObject(owned.release());

    // The outer loop sets the fill order. With 3 rows and 2 columns by columns, the copies go to
    // rows 2 and 3 of column 1 and then to rows 1 to 3 of column 2; cell 1,1 already holds the
    // first node.
    const int outer = byColumns ? columns : rows;
    const int inner = byColumns ? rows : columns;
    for (int i = 1; i <= outer; ++i)
        for (int j = 1; j <= inner; ++j) {
            if (i == 1 && j == 1)
                continue;
            const int row = byColumns ? j : i;
            const int column = byColumns ? i : j;
            TNodeViewObject* copy = DuplicateNodeObject(node, CLongPoint_AC(0, 0));
            // The step is a whole number of cells from the first node, so the centring is carried
            // along and must not be added again.
            copy->Offset(CLongPoint_AC((column - 1) * cellWidth, (row - 1) * cellHeight));
            copy->SetConstants();
            AddObject(copy);
        }
    if (overlap)
        DisplayNormalMessage(kObjectsOverlap);
}

void TTemplateView::CreateAutoNode()
{
    long horizontalGap = 0;
    long verticalGap = 0;
    bool fileNameStamp = false;
    {
        PosedWindow window(NewTemplateWindow(kAutoNodeWindowID, nullptr));
        if (!window)
            return;
        const IDType answer = window->PoseModally();
        if (answer == kNoIdentifier) {
            window.release(); // closed while posed: freed already
            return;
        }
        fAutoRows = ToShort(NumberOf(window.get(), "rows"));
        fAutoColumns = ToShort(NumberOf(window.get(), "cols"));
        verticalGap = NumberOf(window.get(), "prow");
        horizontalGap = NumberOf(window.get(), "pcol");
        fileNameStamp = IsOn(window.get(), "addf");
        fAutoTransparent = IsOn(window.get(), "tran");
        fAutoByColumns = IsOn(window.get(), "rad2");
        if (answer != Id("ok  "))
            return;
    }
    // Both numbers are divisors below, so a zero has to be turned away here.
    if (fAutoRows < 1 || fAutoColumns < 1) {
        SysBeep(1);
        return;
    }
    // Whole points, truncated toward zero; gaps too large leave no node.
    const std::int64_t width = (std::int64_t(fPageSize.h) - (fAutoColumns + 1) * std::int64_t(horizontalGap)) / fAutoColumns;
    // There is one gap more than there are rows, as the page edges get one too: 792 points with 3
    // rows and a gap of 12 leave (792 - 48) / 3 = 248 for each node.
    const std::int64_t height = (std::int64_t(fPageSize.v) - (fAutoRows + 1) * std::int64_t(verticalGap)) / fAutoRows;
    if (width <= 0 || height <= 0) {
        SysBeep(1);
        return;
    }

    // The window is kept under its plain type as well, so that it can still be closed when it
    // turns out to be no design window or to have no layout view.
    TWindow* made = NewTemplateWindow(TDesignWindow::kNodeViewID, nullptr);
    auto* design = dynamic_cast<TDesignWindow*>(made);
    TLayoutView* view = design ? design->GetLayoutView() : nullptr;
    if (!view) {
        if (made)
            made->TWindow::Close();
        return;
    }
    TWindow* templateWindow = GetWindow();
    // The design window is told which window to bring back before that window is hidden.
    design->SetWindowToShowOnReturn(templateWindow);
    if (templateWindow)
        templateWindow->Show(false, true);

    view->SetViewSize(CLongPoint_AC(SInt32(width), SInt32(height)));
    view->SetLayoutInfo(true, FSSpec {}, kNodeLayoutType, 72);

    TImageObject* image = TImageObject::New(CLongRect_AC(0, 0, Long2Fix(SInt32(width)), Long2Fix(SInt32(height))));
    view->AddObject(image);
    view->SelectAll(false);
    view->SelectObject(image, true, false);
    view->SetIsAutoNode(true);
    view->DoMenuCommand(cFitObjectToPage);
    // This is a copy, taken before the image is resized, so the stamp's strip is measured from the
    // box as it first filled the page.
    const CLongRect_AC fitted = image->fBounds;
    view->ResizeObjectRelativeToNodeSize(fileNameStamp);

    if (fileNameStamp) {
        CLongRect_AC strip = fitted;
        strip.top = strip.bottom - Long2Fix(kFileNameStripHeight);
        TStampObject* stamp = TStampObject::New(strip);
        stamp->fNumber = kFileNameStamp;
        stamp->fTextInfo.justification = 1;
        view->AddObject(stamp);
    }

    view->AdjustFrame();
    design->Open();
}

void TTemplateView::PlaceAutoNode(CStr255_AC name)
{
    FSSpec file {};
    file.vRefNum = gNodeFSSpec.vRefNum;
    file.parID = gNodeFSSpec.parID;
    // A file name in an FSSpec has room for a length byte and 63 characters; a longer name is cut
    // to fit.
    const unsigned char length = std::min<unsigned char>(name.Length(), 63);
    file.name[0] = length;
    std::memcpy(file.name + 1, name.Data() + 1, length);
    auto* node = new TNodeViewObject;
    node->INodeViewObject(CLongRect_AC(), file, this);
    // Transparency is set before the grid is laid out, so that the first node already has it when
    // it is duplicated.
    node->SetTransparent(fAutoTransparent);
    CreateN_UP_Page(node, fAutoRows, fAutoColumns, 0, fAutoByColumns);
}

void RegisterTemplateViewClasses()
{
    RegisterViewClass<TTemplateView>("TTemplateView");
}
