/*
 * Runs the layout editor's window from set-up to closing, and keeps the scroll bars matched to the
 * page. DoPostCreate fills the screen area and lays out the scroller, which recomputes its bars at
 * each draw, so zooming needs no separate notice. Close and Show work as a pair across two
 * windows: the closing window leaves a file name in the window it returns to and raises
 * gReloadTemplate around that window's Show, which then updates its template. Hover-help
 * behaviours are owned by the window but also registered with the application, so both must let go
 * of them together.
 */
#include "editor/TDesignWindow.h"

#include "editor/LayoutFileOpening.h"
#include "editor/TTemplateView.h"
#include "editor/ToolPalette.h"
#include "layout/TLayoutObject.h"
#include "layout/TLayoutView.h"

#include "foundation/WindowMenus.h"
#include "sittings/BalloonBehaviors.h"
#include "foundation/TargetControls.h"

#include "base/CList_AC.h"
#include "base/MacException_AC.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/Events.h"
#include "framework/IconRadio.h"
#include "framework/ViewResources.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <algorithm>

bool gReloadTemplate = false;

namespace {

// Null until setUtilitiesWindowSource is called; the window is asked for anew at each use and its
// pointer is not kept.
UtilitiesWindowSource gUtilitiesWindowSource = nullptr;

// The application's utilities window, or null (also, logged, when no source
// is connected).
TWindow* UtilitiesWindow()
{
    if (!gUtilitiesWindowSource) {
        NSLog("layout editor: no utilities window source is connected");
        return nullptr;
    }
    return gUtilitiesWindowSource();
}

// The array reference admits only literals of exactly four characters plus the terminator, so a
// code of the wrong length does not compile.
IDType Id(const char (&code)[5])
{
    return MakeOSType(code);
}

constexpr short kLayoutMenu = 10;
constexpr short kUnitsMenu = 13;
constexpr short kToolHelpList = 4113;
constexpr short kBalloonPlacement = 9;

// Tool, item of list 4113.
struct ToolHelp {
    IDType tool;
    short item;
};
const ToolHelp kToolHelp[] = {
    { Id("zoom"), 1 }, { Id("mous"), 2 }, { Id("text"), 3 }, { Id("imag"), 5 }, { Id("stmp"), 6 },
    { Id("edtx"), 7 }, { Id("node"), 8 }, { Id("fovl"), 9 }, { Id("bkco"), 10 }, { Id("grou"), 11 },
    { Id("dtbs"), 12 }, { Id("attr"), 13 }, { Id("tran"), 14 },
};

// Tool, icon of its button.
struct ToolIcon {
    IDType tool;
    short icon;
};
// The tools 'grou', 'dtbs' and 'attr' have hover help above but no entry here, so DoPostCreate
// leaves their icons as they are.
const ToolIcon kToolIcons[] = {
    { Id("mous"), 1000 }, { Id("zoom"), 1001 }, { Id("stmp"), 1002 }, { Id("imag"), 1003 }, { Id("text"), 1004 },
    { Id("fovl"), 1005 }, { Id("node"), 1006 }, { Id("edtx"), 1007 }, { Id("bkco"), 1008 }, { Id("tran"), 1009 },
};

// The layout view's menu commands the popups send.
constexpr long cShowCoordinatesWindow = 1104;

// Room the window leaves on its screen: the menu bar strip at the top, one
// pixel at the left, the settings windows' column at the right.
constexpr long kTopInset = 20;
constexpr long kLeftInset = 1;
constexpr long kRightColumn = 240;

const RGBColor kBesideThePage { 0xC000, 0xC000, 0xC000 };

// Looks the address up in the current window list without dereferencing it, because the pointer is
// not owned and its window may have been closed in the meantime.
bool IsWindowAlive(const TWindow* window)
{
    if (!window)
        return false;
    const std::vector<TWindow*> windows = GetWindowList();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

void ShowCompanion(TWindow* window, bool visible, bool redraw)
{
    if (window)
        window->Show(visible, redraw);
}

} // namespace

void setUtilitiesWindowSource(UtilitiesWindowSource source)
{
    gUtilitiesWindowSource = source;
}

// ---- TDesignWindow ----------------------------------------------------------------------

TDesignWindow::TDesignWindow()
    : TWindow(WindowKind::document)
{
}

// fBehaviors starts empty in the copy. Each window deletes what its own list holds, so copied
// pointers would be freed twice.
TDesignWindow::TDesignWindow(const TDesignWindow& other)
    : TWindow(other)
    , fWindowToShowOnReturn(other.fWindowToShowOnReturn)
    , fNewFileName(other.fNewFileName)
{
    // The behaviours belong to the window that installed them.
}

TDesignWindow::~TDesignWindow()
{
    RemoveBehaviors();
}

void TDesignWindow::RemoveBehaviors()
{
    // Each behaviour leaves the application before it is deleted, otherwise the application would
    // keep a pointer to freed memory. Clearing the list afterwards lets this run again, as it does
    // in DoPostCreate and then in the destructor.
    for (TBehavior* behavior : fBehaviors) {
        if (gApplication)
            gApplication->RemoveBehavior(behavior);
        delete behavior;
    }
    fBehaviors.clear();
}

TLayoutView* TDesignWindow::GetLayoutView() const
{
    return dynamic_cast<TLayoutView*>(FindSubView(Id("layo")));
}

void TDesignWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    if (TWindow* utilities = UtilitiesWindow())
        utilities->Show(false, true);

    // A cloned window brings along the pending name and return window of its source; both are
    // reset in this method. SetWindowToShowOnReturn therefore has to be called after DoPostCreate,
    // or its value is lost.
    fNewFileName = CStr255_AC();
    RemoveBehaviors();
    for (const ToolHelp& help : kToolHelp)
        AddABehavior(help.tool, kToolHelpList, help.item);
    for (const ToolIcon& icon : kToolIcons) {
        TView* button = FindSubView(icon.tool);
        // A tool button may be either of two classes, each with its own call for setting the icon;
        // a button that is missing or of another class is passed over.
        if (auto* radio = dynamic_cast<TIconRadio*>(button))
            radio->SetContentRsrcID(TIconRadio::kColorIconContent, icon.icon);
        else if (auto* plain = dynamic_cast<TIcon*>(button))
            plain->SetIconID(icon.icon, false);
    }
    fWindowToShowOnReturn = nullptr;

    // On a screen of 1920 by 1080 at the origin the frame becomes left 1, top 20, right 1680,
    // bottom 1080.
    CLongRect_AC frame = GetScreenRect();
    frame.top += kTopInset;
    frame.left += kLeftInset;
    frame.right -= kRightColumn;
    SetFrame(frame, false);
    LayOutContents();
}

void TDesignWindow::LayOutContents()
{
    auto* scroller = dynamic_cast<TInfoScroller*>(FindSubView(Id("scrl")));
    if (!scroller)
        return;
    // The scroller keeps its top-left corner and takes the rest of the window
    // but the scroll bars' row and column.
    const CLongPoint_AC size = GetSize();
    const CLongRect_AC old = scroller->GetFrame();
    // A window of 1679 by 1060 gives the scroller a right edge of 1663 and a bottom edge of 1044,
    // which leaves 16 pixels for each bar.
    CLongRect_AC frame(old.left, old.top, size.h - TInfoScroller::kScrollBarWidth,
                       size.v - TInfoScroller::kScrollBarWidth);
    // In a window too small to leave any room, the scroller keeps its previous frame instead of
    // getting an empty or inverted one.
    if (frame.right <= frame.left || frame.bottom <= frame.top)
        frame = old;
    scroller->SetFrame(frame, false);
    scroller->AdjustScrollBars(false);
}

void TDesignWindow::AddABehavior(unsigned long id, short listID, short index)
{
    TView* view = FindSubView(IDType(id));
    if (!view)
        return;
    // The list entry gives this window ownership and the application gets the same pointer;
    // RemoveBehaviors undoes both.
    auto* behavior = new TIconShowBalloonBehavior(view, listID, index, kBalloonPlacement);
    fBehaviors.push_back(behavior);
    if (gApplication)
        gApplication->AddBehavior(behavior);
}

void TDesignWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* popup = dynamic_cast<TPopup*>(source);
    TLayoutView* view = GetLayoutView();
    if (eventNumber == mPopupHit && popup && view) {
        const IDType id = popup->GetIdentifier();
        const short item = popup->GetCurrentItem();
        static constexpr long kUnitCommands[] = { cLayoutUnitPixels, cLayoutUnitInches, cLayoutUnitCentimeters };
        if (id == Id("pocl")) {
            if (item == 3)
                view->DoMenuCommand(cShowCoordinatesWindow);
            else if (item == 4)
                view->ShowLayoutInfo();
            else if (item == 5 && view->GetObjectListWindow())
                view->GetObjectListWindow()->Open();
        } else if ((id == Id("unit") || id == Id("unip")) && item >= 1 && item <= 3) {
            view->DoMenuCommand(kUnitCommands[item - 1]);
            if (id == Id("unip"))
                popup->SetText(CStr255_AC("test"), true);
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void TDesignWindow::Close()
{
    // Everything needed from the layout view is copied into locals first, since the view goes away
    // with the window. Without a view, result stays at -1.
    TLayoutView* view = GetLayoutView();
    bool autoNode = false;
    short result = -1;
    CStr255_AC fileName;
    if (view) {
        autoNode = view->IsAutoNode();
        result = view->SaveChanges(true, false);
        fileName = CStr255_AC(view->GetLayoutSpec().name);
    }
    TWindow* returnWindow = IsWindowAlive(fWindowToShowOnReturn) ? fWindowToShowOnReturn : nullptr;
    // An empty name is handed over for anything but an automatic node. It replaces a name left
    // from before, so that Show reads the template again instead of placing a node.
    if (auto* design = dynamic_cast<TDesignWindow*>(returnWindow))
        design->SetNewFileName(autoNode ? fileName : CStr255_AC());
    if (result == 0)
        Throw_AC(0); // cancelled: the window stays open, silently

    // An automatic node that was never saved has nothing to place: the
    // template is then left as it is (reading it again would drop the changes
    // not saved yet, and every object of a template never saved).
    const bool reload = autoNode ? fileName.Length() > 0 : (result == -3 || result == -1);
    const IDType returnIdentifier = returnWindow ? returnWindow->GetIdentifier() : kNoIdentifier;
    TWindow::Close(); // frees this window: only the values above from here on

    // Raised only around this one Show, which reads it during the call; left set, it would make
    // later Shows of a template window drop and re-read its objects.
    gReloadTemplate = reload;
    if (returnWindow)
        returnWindow->Show(true, true);
    gReloadTemplate = false;
    // A return window identified as 'tmpd' is itself a layout editor window, so the two menus stay
    // installed for it.
    if (!returnWindow || returnIdentifier != Id("tmpd")) {
        UnInstallNewMenu(kLayoutMenu);
        UnInstallNewMenu(kUnitsMenu);
    }
    if (TWindow* backup = FindWindowWithIdentifier(Id("bak2")))
        backup->Close();
    if (!returnWindow)
        if (TWindow* utilities = UtilitiesWindow())
            utilities->Show(true, true);
}

void TDesignWindow::Show(bool visible, bool redraw)
{
    TWindow::Show(visible, redraw);
    TLayoutView* view = GetLayoutView();
    if (!view)
        return;
    // The companions are shown or hidden with the same arguments as the window; those that do not
    // exist are skipped.
    ShowCompanion(view->GetInfoWindow(), visible, redraw);
    ShowCompanion(view->GetPageInfoWindow(), visible, redraw);
    ShowCompanion(view->GetObjectSettingsWindow(), visible, redraw);
    ShowCompanion(view->GetObjectListWindow(), visible, redraw);

    if (visible && gReloadTemplate && view->GetLayoutType() == kTemplateLayoutType) {
        if (fNewFileName.Length() > 0) {
            // The automatic node just saved is placed on the template.
            if (auto* templateView = dynamic_cast<TTemplateView*>(view))
                templateView->PlaceAutoNode(fNewFileName);
            // Cleared once used, so one saved node is placed only once and the next reload without
            // a name takes the other branch.
            fNewFileName = CStr255_AC();
        } else {
            // Deselects everything first, so that no object is still selected when it is deleted
            // below.
            view->SelectAll(false);
            CList_AC* objects = view->GetLayoutObjects();
            while (objects->GetSize() > 0) {
                // The list counts from 1, so At(GetSize()) is the last object. The loop ends
                // because DelObject takes the object out of the list; freeing it is left to this
                // code.
                auto* object = static_cast<TLayoutObject*>(objects->At(objects->GetSize()));
                view->DelObject(object);
                delete object;
            }
            // A layout that is still new has no file to read from, so it stays empty here.
            if (!view->IsNewLayout())
                ReadLayoutObjectsFromFile(view, view->GetLayoutSpec(), kTemplateLayoutType);
            view->SetChanged(false);
        }
    }
    // Runs whenever there is a layout view, with or without a reload, and also when the window is
    // being hidden.
    view->ValidateLayoutObjectCoordinates();
}

bool TDesignWindow::HandlePathSelect(TToolboxEvent*)
{
    return false;
}

// ---- TInfoScroller ----------------------------------------------------------------------

TInfoScroller::~TInfoScroller() = default;

void TInfoScroller::AdjustScrollBars(bool redraw)
{
    TWindow* window = GetWindow();
    TView* container = GetSuperView();
    if (!window || !container)
        return;
    const CLongRect_AC frame = GetFrame(); // in the superview, where the bars lie
    auto* horizontal = dynamic_cast<TScrollBar*>(container->FindSubView(Id("hsbr")));
    auto* vertical = dynamic_cast<TScrollBar*>(container->FindSubView(Id("vsbr")));
    // The limit is how far the content exceeds the visible part, never below zero: content of 1000
    // by 800 in a scroller of 600 by 900 gives 400 and 0.
    const CLongPoint_AC limit = [this] {
        TView* scrolled = GetScrolledView();
        if (!scrolled)
            return CLongPoint_AC();
        const CLongPoint_AC content = scrolled->GetSize();
        const CLongPoint_AC shown = GetSize();
        return CLongPoint_AC(std::max<SInt32>(0, content.h - shown.h), std::max<SInt32>(0, content.v - shown.v));
    }();
    SetScrollLimit(limit);
    const CLongPoint_AC scroll = GetScrollTranslation();
    if (horizontal) {
        // With a scroller frame of 0, 0, 600, 400 the bar runs from 120 to 600 across and from 400
        // to 416 down; 'info' gets 0 to 120 of the same strip.
        const CLongRect_AC bar(frame.left + kInfoWidth, frame.bottom, frame.right, frame.bottom + kScrollBarWidth);
        // This method runs at each draw, so a bar already in place is not given its frame again.
        if (horizontal->GetFrame() != bar)
            horizontal->SetFrame(bar, redraw);
        horizontal->SetMaximum(limit.h, redraw);
        horizontal->SetValue(scroll.h, redraw);
        // The bar lies in the superview, not in the scroller. This link passes its hits on to
        // TInfoScroller::DoEvent.
        horizontal->SetNextHandler(this);
    }
    if (vertical) {
        const CLongRect_AC bar(frame.right, frame.top, frame.right + kScrollBarWidth, frame.bottom);
        if (vertical->GetFrame() != bar)
            vertical->SetFrame(bar, redraw);
        vertical->SetMaximum(limit.v, redraw);
        vertical->SetValue(scroll.v, redraw);
        vertical->SetNextHandler(this);
    }
    if (TView* info = window->FindSubView(Id("info"))) {
        const CLongRect_AC place(frame.left, frame.bottom, frame.left + kInfoWidth, frame.bottom + kScrollBarWidth);
        if (info->GetFrame() != place)
            info->SetFrame(place, redraw);
    }
}

void TInfoScroller::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    if (TWindow* window = GetWindow())
        if (auto* view = dynamic_cast<TLayoutView*>(window->FindSubView(Id("layo"))))
            view->SelectAll(false);
    TScroller::DoMouseCommand(where, event, hysteresis);
}

void TInfoScroller::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* bar = dynamic_cast<TScrollBar*>(source);
    if (eventNumber == mScrollBarHit && bar) {
        // Each bar changes its own axis only: at scroll (50, 80), a horizontal value of 200
        // scrolls to (200, 80). The hit ends here and is not passed on to TScroller.
        const CLongPoint_AC scroll = GetScrollTranslation();
        if (bar->GetIdentifier() == Id("hsbr"))
            ScrollTo(bar->GetValue(), scroll.v, true);
        else if (bar->GetIdentifier() == Id("vsbr"))
            ScrollTo(scroll.h, bar->GetValue(), true);
        return;
    }
    TScroller::DoEvent(eventNumber, source, event);
}

void TInfoScroller::Draw(const CLongRect_AC& area)
{
    AdjustScrollBars(false);
    // The grey beside the page: right of and below the scrolled view.
    const CLongRect_AC extent = GetExtent();
    CLongRect_AC page;
    if (TView* scrolled = GetScrolledView())
        page = scrolled->GetFrame();
    RGBForeColor(&kBesideThePage);
    // The two strips do not overlap: with an extent of 600 by 400 and a page of 500 by 300 at the
    // origin, the right strip covers 500 to 600 over the full height and the lower one 0 to 500
    // from 300 to 400.
    const CLongRect_AC right(std::max(extent.left, page.right), extent.top, extent.right, extent.bottom);
    const CLongRect_AC below(extent.left, std::max(extent.top, page.bottom), std::min(extent.right, page.right),
                             extent.bottom);
    for (const CLongRect_AC& r : { right, below }) {
        // Only the part inside the area being redrawn is painted.
        const CLongRect_AC part = r.Intersect(area);
        if (!part.IsEmpty()) {
            const Rect qd = part.ToRect();
            PaintRect(&qd);
        }
    }
    // The foreground colour belongs to the port and outlasts this call, so it is set to black for
    // whatever draws next.
    const RGBColor black { 0, 0, 0 };
    RGBForeColor(&black);
}

// Registers the tool palette's classes too, so one call covers the whole window.
void RegisterDesignWindowClasses()
{
    RegisterViewClass<TDesignWindow>("TDesignWindow");
    RegisterViewClass<TInfoScroller>("TInfoScroller");
    RegisterToolPaletteClasses();
}
