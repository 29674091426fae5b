/*
 * Handles the tool palette: choosing a tool by a click, dragging a new object out of an icon, and
 * showing a tool's name under the mouse. A clicked TPaletteIcon selects itself and reports to its
 * TPaletteIconCluster, which deselects the others, stores the choice and passes the event on. The
 * cluster also keeps the area of the name label, so that the label can be wiped when the mouse
 * reaches another icon. TIconRadioChoice offers the same dragging on top of an ordinary icon radio
 * button, and both icon classes own a companion window for the arrow tool.
 */
#include "editor/ToolPalette.h"

#include "foundation/DataDragger.h"

#include "base/MacException_AC.h"
#include "system/Log.h"
#include "framework/Application.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/Icons.h"
#include "graphics/QuickDraw.h"

#include <algorithm>

namespace {

constexpr unsigned long Tool(const char (&code)[5])
{
    // The first character lands in the highest byte, so "layo" gives 0x6C61796F. The cast to
    // unsigned char keeps a character above 127 from spreading its sign over the higher bytes.
    return (static_cast<unsigned long>(static_cast<unsigned char>(code[0])) << 24)
        | (static_cast<unsigned long>(static_cast<unsigned char>(code[1])) << 16)
        | (static_cast<unsigned long>(static_cast<unsigned char>(code[2])) << 8)
        | static_cast<unsigned long>(static_cast<unsigned char>(code[3]));
}

constexpr unsigned long kArrowTool = Tool("mous");
constexpr unsigned long kLayoutViewID = Tool("layo");

// Looks the pointer up in the window list without following it, as the window may have been closed
// and freed elsewhere while an icon still holds its address.
bool IsWindowAlive(const TWindow* window)
{
    if (!window)
        return false;
    const std::vector<TWindow*> windows = GetWindowList();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// The arrow tool's companion window, made but not opened; null for other
// tools or when the window cannot be made.
TWindow* MakeCompanionWindow(unsigned long tool)
{
    if (tool != kArrowTool)
        return nullptr;
    // A failure here is logged and the palette goes on without the window; the other helpers
    // accept a null pointer.
    try {
        return NewTemplateWindow(toolpalette::kCompanionWindowID, nullptr);
    } catch (const CMacException_AC& error) {
        NSLog("tool palette: the arrow tool's window %d cannot be made (error %d)", int(toolpalette::kCompanionWindowID),
              int(error.GetError()));
        return nullptr;
    }
}

// Takes the pointer by reference and clears it, so a second call does nothing.
void FreeCompanionWindow(TWindow*& window)
{
    if (IsWindowAlive(window))
        window->Close();
    window = nullptr;
}

void ShowCompanionOnDoubleClick(unsigned long tool, TToolboxEvent* event, TWindow* window)
{
    if (tool == kArrowTool && event && event->GetClickCount() > 1 && IsWindowAlive(window))
        window->Show(true, true);
}

// The window counts as active when it is the front shown window that is not
// a floating one.
bool IsFrontWindow(const TWindow* window)
{
    // The first shown window that does not float decides the answer, and the windows behind it are
    // not looked at.
    for (TWindow* w : GetWindowList())
        if (w->IsShown() && !w->IsFloating())
            return w == window;
    return false;
}

} // namespace

// ---- Shared -------------------------------------------------------------------------------------

bool toolpalette::DragsNewObject(unsigned long tool)
{
    return tool != kArrowTool && tool != Tool("zoom") && tool != Tool("drag") && tool != Tool("mark");
}

void toolpalette::PostNewObjectDrag(TView* source, const CLongPoint_AC& where, unsigned long tool, short iconID)
{
    if (!gApplication)
        return;
    auto* package = new TLayoutObjectPackage;
    // The new object's frame has its top left corner at the mouse and is a square with sides of
    // kNewObjectSide.
    const CLongRect_AC frame(where.h, where.v, where.h + kNewObjectSide, where.v + kNewObjectSide);
    package->ILayoutObjectPackage(source, where, kLayoutViewID, frame, tool, iconID);
    gApplication->PostCommand(NewDataDragger(package));
}

// ---- TIconRadioChoice ---------------------------------------------------------------------------------

TIconRadioChoice::TIconRadioChoice(const TIconRadioChoice& other)
    : TIconRadio(other)
{
}

TIconRadioChoice::~TIconRadioChoice()
{
    // The copy constructor leaves the window pointer out, so a copied button does not close the
    // window of the one it came from.
    FreeCompanionWindow(fCompanionWindow);
}

void TIconRadioChoice::DoPostCreate(TDocument* itsDocument)
{
    TIconRadio::DoPostCreate(itsDocument);
    // Any earlier companion is closed first, so running the set-up again does not leave a window
    // without an owner.
    FreeCompanionWindow(fCompanionWindow);
    fCompanionWindow = MakeCompanionWindow(GetIdentifier());
}

void TIconRadioChoice::Draw(const CLongRect_AC& area)
{
    TIconRadio::Draw(area);
}

void TIconRadioChoice::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    const unsigned long tool = GetIdentifier();
    ShowCompanionOnDoubleClick(tool, event, fCompanionWindow);
    if (toolpalette::DragsNewObject(tool)) {
        // The wait tells a click from a drag: a button still down afterwards starts a new object,
        // and the radio button's own click handling is skipped. A shorter press falls through to
        // that handling.
        Delay(toolpalette::kDragDelayTicks, nullptr);
        if (StillDown()) {
            toolpalette::PostNewObjectDrag(this, where, tool, GetIconNumber());
            return;
        }
    }
    TIconRadio::DoMouseCommand(where, event, hysteresis);
}

// ---- TPaletteIcon -------------------------------------------------------------------------------------

TPaletteIcon::TPaletteIcon(const TPaletteIcon& other)
    : TView(other)
    , fIconID(other.fIconID)
    , fSelected(other.fSelected)
{
}

TPaletteIcon::~TPaletteIcon()
{
    FreeCompanionWindow(fCompanionWindow);
}

void TPaletteIcon::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    // The view's user area carries the icon number; 0 leaves the icon undrawn.
    fIconID = short(GetUserArea());
    FreeCompanionWindow(fCompanionWindow);
    fCompanionWindow = MakeCompanionWindow(GetIdentifier());
}

TPaletteIconCluster* TPaletteIcon::GetCluster() const
{
    return dynamic_cast<TPaletteIconCluster*>(GetSuperView());
}

void TPaletteIcon::SelectState(bool selected)
{
    // The cluster sends its events to all icons, so this test spares those whose state stays the
    // same a redraw.
    if (fSelected == selected)
        return;
    fSelected = selected;
    ForceRedraw();
    Update();
}

void TPaletteIcon::Draw(const CLongRect_AC&)
{
    if (fIconID != 0) {
        const RGBColor lightGrey { 58980, 58980, 58980 };
        RGBBackColor(&lightGrey);
        const Rect r = GetExtent().ToRect();
        PlotIconID(&r, kAlignNone, fSelected ? kTransformSelected : kTransformNone, fIconID);
    }
    TWindow* window = GetWindow();
    if (fHovering && window && IsFrontWindow(window))
        DrawNameLabel();
}

void TPaletteIcon::DrawNameLabel()
{
    TPaletteIconCluster* cluster = GetCluster();
    TWindow* window = GetWindow();
    if (!cluster || !window)
        return;
    CStr255_AC name;
    // The label is measured with the font that is set below, so the text settings have to come
    // before StringWidth and GetFontInfo.
    TPaletteIconCluster::GetStringFromID(GetIdentifier(), name);
    const CLongRect_AC frame = GetFrameInWindow();
    // The label is placed in window coordinates and reaches outside the icon, so drawing has to
    // move from the icon to the window.
    window->Focus();
    TextFace(normal);
    TextSize(9);
    TextFont(3);
    FontInfo info {};
    GetFontInfo(&info);
    const long width = StringWidth(name) + 5;
    const long height = info.ascent + info.descent + info.leading + 2;
    // The label starts 30 below the top of the icon. A name 80 wide with ascent 9, descent 2 and
    // leading 1 gets a box of 85 by 14.
    const CLongRect_AC label(frame.left, frame.top + 30, frame.left + width, frame.top + 30 + height);
    // The cluster must know this area, as UpdateInfoForView has it redrawn to remove the label.
    cluster->SetUpdateRect(label);

    const Rect r = label.ToRect();
    const RGBColor white { 0xFFFF, 0xFFFF, 0xFFFF };
    const RGBColor black { 0, 0, 0 };
    RGBBackColor(&white);
    EraseRect(&r);
    RGBForeColor(&black);
    FrameRect(&r);
    // Clipping keeps the text inside the box. The old clip is put back afterwards, otherwise later
    // drawing in this port would be cut to the label.
    RgnHandle saved = NewRgn();
    GetClip(saved);
    ClipRect(&r);
    MoveTo(short(r.left + 2), short(r.top + 1 + info.ascent));
    DrawString(name);
    SetClip(saved);
    DisposeRgn(saved);
    RGBForeColor(&black);
}

short TPaletteIcon::GetCursorID() const
{
    // The request for a cursor serves as the sign that the mouse has arrived. The flag limits the
    // work to the first request; later ones go straight to the base class.
    if (!fHovering) {
        if (TPaletteIconCluster* cluster = GetCluster())
            cluster->UpdateInfoForView();
        // This has to follow UpdateInfoForView, which clears the flag on all palette icons of the
        // cluster, this one included.
        fHovering = true;
        // Draw and Focus change the view, while this method is const. Drawing happens at once, so
        // the label does not wait for an update event.
        auto* self = const_cast<TPaletteIcon*>(this);
        if (self->Focus())
            self->Draw(GetExtent());
    }
    return TView::GetCursorID();
}

void TPaletteIcon::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == toolpalette::kSelectIcon)
        SelectState(true);
    else if (eventNumber == toolpalette::kDeselectIcon)
        SelectState(false);
    else
        TView::DoEvent(eventNumber, source, event);
}

bool TPaletteIcon::ContainsMouse(const CLongPoint_AC& point) const
{
    if (!IsShown())
        return false;
    const Rect r = GetExtent().ToRect();
    const Point p { short(point.v), short(point.h) };
    // The test follows the shape of the icon and not its rectangle, so a click on a transparent
    // corner misses. HandleMouseDown relies on this to refuse such clicks.
    return PtInIconID(p, &r, kAlignNone, fIconID);
}

bool TPaletteIcon::HandleMouseDown(CLongPoint_AC point, TToolboxEvent* event, CPoint_AC hysteresis,
                                   EMouseDownType type)
{
    if (!ContainsMouse(point))
        return false;
    return TView::HandleMouseDown(point, event, hysteresis, type);
}

void TPaletteIcon::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    // The icon selects itself before it reports the click, because the cluster's answer to that
    // event deselects the others and leaves the sender as it is.
    SelectState(true);
    DoEvent(toolpalette::kIconClicked, this, event);
    const unsigned long tool = GetIdentifier();
    ShowCompanionOnDoubleClick(tool, event, fCompanionWindow);
    Delay(toolpalette::kDragDelayTicks, nullptr);
    // Unlike in TIconRadioChoice, the tool has already been chosen when the drag begins, so a drag
    // also changes the current choice.
    if (StillDown() && toolpalette::DragsNewObject(tool))
        toolpalette::PostNewObjectDrag(this, where, tool, fIconID);
}

// ---- TPaletteIconCluster ------------------------------------------------------------------------------

void TPaletteIconCluster::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    SetCurrentChoice(static_cast<unsigned long>(GetUserArea()));
}

void TPaletteIconCluster::SetCurrentChoice(unsigned long tool)
{
    // Sends the states directly and raises no click event, so a choice made in code is not
    // reported upwards. A tool without an icon leaves all of them deselected but is still stored.
    for (TView* view : GetSubViews())
        view->DoEvent(view->GetIdentifier() == tool ? toolpalette::kSelectIcon : toolpalette::kDeselectIcon, this,
                      nullptr);
    fCurrentChoice = tool;
}

void TPaletteIconCluster::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // Other events end here; they reach neither the base class nor the views above.
    if (eventNumber != toolpalette::kIconClicked)
        return;
    const std::vector<TView*>& icons = GetSubViews();
    auto* icon = dynamic_cast<TView*>(source);
    if (!icon || std::find(icons.begin(), icons.end(), icon) == icons.end())
        return;
    // A click on the current tool changes nothing and is not passed on.
    if (static_cast<unsigned long>(icon->GetIdentifier()) == fCurrentChoice)
        return;
    for (TView* view : icons)
        if (view != icon)
            view->DoEvent(toolpalette::kDeselectIcon, this, nullptr);
    // The choice is stored before the event goes up, so a handler that asks for the current tool
    // gets the new one.
    fCurrentChoice = icon->GetIdentifier();
    TView::DoEvent(eventNumber, source, event);
}

void TPaletteIconCluster::UpdateInfoForView()
{
    if (fLabelRect.IsEmpty())
        return;
    // The flags are cleared before the window is updated, because that redraws the icons and a
    // hovering one would draw its label again.
    for (TView* view : GetSubViews())
        if (auto* icon = dynamic_cast<TPaletteIcon*>(view))
            icon->SetHovering(false);
    if (TWindow* window = GetWindow()) {
        window->InvalidRect(fLabelRect);
        window->UpdateWindow();
    }
    // An empty area means that no label is showing, which makes the next call return at once.
    fLabelRect = CLongRect_AC();
}

void TPaletteIconCluster::GetStringFromID(unsigned long tool, CStr255_AC& name)
{
    struct ToolName {
        unsigned long tool;
        const char* name;
    };
    static const ToolName kNames[] = {
        { Tool("edtx"), "Editable Text Object Tool" }, { Tool("imag"), "Image Object Tool" },
        { Tool("mous"), "Mouse Tool" },                 { Tool("node"), "Node Object Tool" },
        { Tool("ovly"), "Overlay Object Tool" },        { Tool("stmp"), "Stamp Object Tool" },
        { Tool("text"), "Text Object Tool" },           { Tool("zoom"), "Zoom Tool" },
    };
    // Tools that are missing from the table, such as "drag" and "mark", get the general name
    // below.
    for (const ToolName& entry : kNames)
        if (entry.tool == tool) {
            name = CStr255_AC(entry.name);
            return;
        }
    name = CStr255_AC("Unknown Tool");
}

void RegisterToolPaletteClasses()
{
    RegisterViewClass<TIconRadioChoice>("TIconRadioChoice");
    RegisterViewClass<TPaletteIcon>("TPaletteIcon");
    RegisterViewClass<TPaletteIconCluster>("TPaletteIconCluster");
}
