/*
 * Runs the tool palettes that edit one preview image, with keying, zoom and shift, and color
 * panels behind tabs. A window gets its node through SetOwnerView and its page through
 * SetDropView; control events then arrive in DoEvent, which picks the action by the control's
 * identifier and calls the node. The value scroll bars take another path: they find the color
 * views in their window and make those recalculate. The node is only pointed to, and is let go
 * when the window hides or through ForgetView. Registration at the end makes the classes known by
 * name.
 */
#include "dropview/ChromaKeyToolWindows.h"

#include "dropview/TChromaKeyTools.h"
#include "dropview/TDragAndDropToolWindow.h"
#include "dropview/TDropPreviewImage.h"

#include "foundation/CloseWindowCommand.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FreeScreenArea.h"
#include "foundation/Messages.h"
#include "foundation/WindowBases.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/JunkMasks.h"
#include "chromakey/KeyReshaping.h"
#include "foundation/HoldButtons.h"
#include "preview/CIFilterColorAdjustViews.h"
#include "preview/TPreviewImage.h"
#include "preview/TPreviewImageWindow.h"
#include "print/PreviewWindowForPrinting.h"
#include "sittings/ImageProperties.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/Ticks.h"
#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "files/TFile.h"
#include "system/Log.h"

#include <QAbstractSlider>

#include <cstdlib>

// Tab numbers count from 1. TNewCKToolWindow::DoEvent stores the current tab here on events from
// the tab view, and SetDropView reads it to open the same tab again for another node.
short gLastTab = 1;

namespace {

constexpr IDType kKeyToolsID = MakeOSType("tool");
constexpr IDType kZoomShiftPanelID = MakeOSType("zmsh");
constexpr IDType kColorPanelID = MakeOSType("clad");
constexpr IDType kAllZoomShiftPanelID = MakeOSType("nezs");
constexpr IDType kAllKeyPanelID = MakeOSType("ckto");
constexpr IDType kColorFilterViewID = MakeOSType("civw");
constexpr IDType kValueTextID = MakeOSType("valu");
constexpr IDType kAngleSliderID = MakeOSType("angl");
constexpr IDType kAngleTextID = MakeOSType("anva");
constexpr IDType kAnglePanelID = MakeOSType("anvw");
constexpr IDType kZoomBoxID = MakeOSType("zmbx");
constexpr IDType kZoomSliderID = MakeOSType("fstz");
constexpr IDType kHorizontalShiftID = MakeOSType("hshi");
constexpr IDType kVerticalShiftID = MakeOSType("vshi");
constexpr IDType kZoomValueID = MakeOSType("zmvl");
constexpr IDType kHorizontalTextID = MakeOSType("shho");
constexpr IDType kVerticalTextID = MakeOSType("shve");
constexpr IDType kZoomTextID = MakeOSType("zoom");
constexpr IDType kModePopupID = MakeOSType("pmod");
constexpr IDType kSetupButtonID = MakeOSType("setu");
constexpr IDType kSaveToTemplateID = MakeOSType("sato");
constexpr IDType kLoadFromTemplateID = MakeOSType("lofr");

constexpr OSType kZoomShiftTool = MakeOSType("zmsh");
constexpr OSType kKeyingTool = MakeOSType("keyi");
constexpr OSType kColorTool = MakeOSType("clad");
constexpr OSType kNoTool = MakeOSType("????");

constexpr short kKeyingPanelResource = 2137;
constexpr short kZoomShiftPanelResource = 2136;
constexpr short kColorPanelResource = 2138;
constexpr short kAllZoomShiftPanelResource = 2161;
constexpr short kAllKeyPanelResource = 2162;

constexpr const char* kEnterSetupTitle = "Setup Defaults For This Template\xE2\x80\xA6";
constexpr const char* kLeaveSetupTitle = "Exit Defaults Setup\xE2\x80\xA6";
constexpr const char* kSavedToTemplateMessage = "Settings Saved to the CK Template!";

// The application's mode (that of the preview window), 0 without one.
short AppMode()
{
    // The result 0 matches none of the modes tested below (4, 5 and 6), so without a preview
    // window the steps tied to those modes are skipped.
    auto* preview = dynamic_cast<PreviewWindowForPrinting*>(FindWindowWithIdentifier(kPreviewWindowIdentifier));
    return preview ? preview->GetMode() : 0;
}

bool IsKeyMode(short mode) { return mode == 5 || mode == 6; }

CStr255_AC Decimal(long value)
{
    Str255 digits {};
    NumToString(value, digits);
    return CStr255_AC(digits);
}

// A null root, a missing view and a view of another type are all passed over silently, so callers
// may set controls that only some of the panels have.
void SetRangeValue(TView* root, IDType id, long value)
{
    if (auto* range = dynamic_cast<TRangeControl*>(root ? root->FindSubView(id) : nullptr))
        range->SetValue(value, true);
}

void SetStaticText(TView* root, IDType id, const CStr255_AC& text)
{
    if (auto* field = dynamic_cast<TStaticText*>(root ? root->FindSubView(id) : nullptr))
        field->SetText(text, true);
}

bool PresentAndEnabled(TView* root, IDType id)
{
    TView* view = root ? root->FindSubView(id) : nullptr;
    return view && view->IsViewEnabled();
}

TNewCKToolWindow* ToolWindowOf(const TView* view)
{
    return dynamic_cast<TNewCKToolWindow*>(view ? view->GetWindow() : nullptr);
}

TImageFileList* ImageList()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetFileList() : nullptr;
}

} // namespace

// ---- TMySmallTabbedView ---------------------------------------------------------------------------

TMySmallTabbedView::TMySmallTabbedView(const TMySmallTabbedView& other)
    : TTabbedView(other)
{
}

// Panel n belongs to tab n and sits at fPanels[n - 1], so the order of the InstallTab calls
// decides the tab numbers used elsewhere. If the panel can't be made, the result is null and
// neither the panels nor the titles grow.
TView* TMySmallTabbedView::InstallTab(short resourceID, TView* container, const char* title)
{
    TView* panel = nullptr;
    try {
        panel = DoCreateViews(nullptr, container, resourceID);
    } catch (const std::exception& error) {
        NSLog("The panel %d could not be made: %s", resourceID, error.what());
    }
    if (!panel)
        return nullptr;
    fPanels.push_back(panel);
    std::vector<std::string> titles;
    // SetTabsUtf8 takes the whole list of titles, so the existing ones are read back first and the
    // new one goes at the end.
    for (short tab = 1; tab < CountTabs() + 1; ++tab) {
        CStr255_AC text;
        GetTabText(tab, text);
        titles.push_back(text.ToUtf8());
    }
    titles.emplace_back(title);
    SetTabsUtf8(titles);
    // The size of fPanels is now the new panel's tab number. With tab 1 current, the second panel
    // installed compares 2 with 1 and starts hidden.
    panel->Show(short(fPanels.size()) == GetCurrentTab(), false);
    return panel;
}

// Tabs count from 1 and the vector from 0. Any number outside the installed panels, 0 included,
// gives null, which callers use as their range check.
TView* TMySmallTabbedView::GetPanel(short tab) const
{
    return tab >= 1 && tab <= short(fPanels.size()) ? fPanels[std::size_t(tab - 1)] : nullptr;
}

// The other panels are hidden before the current one is shown, so two panels that share the same
// area are not visible together. If the current tab has no panel, all of them end up hidden.
void TMySmallTabbedView::ShowCurrentPanel()
{
    for (short tab = 1; tab <= short(fPanels.size()); ++tab)
        if (tab != GetCurrentTab())
            GetPanel(tab)->Show(false, true);
    if (TView* panel = GetPanel(GetCurrentTab()))
        panel->Show(true, true);
}

// A target outside 1 to CountTabs() changes nothing. The current tab must be set before
// ShowCurrentPanel, which reads it back to choose the panel. With from equal to to, the panel
// isn't hidden first but is still shown again.
void TMySmallTabbedView::HandleTabSwitch(short from, short to)
{
    if (to < 1 || to > CountTabs())
        return;
    if (TView* old = GetPanel(from); old && from != to)
        old->Show(false, true);
    SetCurrentTab(to, true);
    ShowCurrentPanel();
}




void TMySmallTabbedView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    TTabbedView::DoMouseCommand(where, event, hysteresis);
    if (TWindow* window = GetWindow())
        window->ForceRedraw();
}

void TMySmallTabbedView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mTabChanged && source == this) {
        // A change to a disabled tab ends here: the panels stay as they are and the base class
        // doesn't get the event. Otherwise the panels are switched before the event goes on, so
        // later handlers find the new panel in place.
        if (!IsTabEnabled(GetCurrentTab()))
            return;
        ShowCurrentPanel();
    }
    TTabbedView::DoEvent(eventNumber, source, event);
    if (eventNumber == mTabChanged && source == this)
        if (TWindow* window = GetWindow())
            window->ForceRedraw();
}

// ---- TShowValueScrollBar --------------------------------------------------------------------------

void TShowValueScrollBar::ShowValue(long value)
{
    // The field is looked up from the bar's superview, not from the window, so several bars can
    // each have their own 'valu' field as long as each pair has its own enclosing view. The first
    // control type that fits takes the number.
    TView* super = GetSuperView();
    if (!super)
        return;
    if (TView* field = super->FindSubView(kValueTextID)) {
        if (auto* range = dynamic_cast<TRangeControl*>(field))
            range->SetValue(value, true);
        else if (auto* number = dynamic_cast<TNumberText*>(field))
            number->SetValue(value, true);
        else if (auto* text = dynamic_cast<TStaticText*>(field))
            text->SetText(Decimal(value), true);
    }
}

void TShowValueScrollBar::SetValue(long value, bool redraw)
{
    TScrollBar::SetValue(value, redraw);
    // The number is read back from the control, so the field shows what the bar really holds
    // rather than what was asked for.
    ShowValue(GetValue());
}

// Here the views are looked up from the whole window, as a bar may sit outside the view it drives.
// A window without one of them skips that part. The filter view is updated only at the end of a
// tracking, when withFilters is true.
void TShowValueScrollBar::Recalculate(bool withFilters)
{
    TWindow* window = GetWindow();
    if (!window)
        return;
    if (auto* colors = dynamic_cast<TColorAdjustView*>(window->FindSubView(kColorPanelID))) {
        colors->CalculateNewValues(false);
        colors->ForceRedraw();
    }
    if (withFilters)
        if (auto* filters = dynamic_cast<TCIFilterColorAdjustView*>(window->FindSubView(kColorFilterViewID)))
            filters->UpdateImage();
}

// Called for each change of value. With the command key down, the color view recalculates live,
// but without the filters, and fLastValue prevents a second pass for the same value. Without the
// key only the number follows the bar, and the recalculation waits for FinishTracking.
void TShowValueScrollBar::TrackScrollBar(short)
{
    const long value = GetValue();
    if (GetCurrentKeyModifiers() & cmdKey) {
        if (value == fLastValue)
            return;
        fLastValue = value;
        ShowValue(value);
        Recalculate(false);
        return;
    }
    ShowValue(value);
}

QWidget* TShowValueScrollBar::MakeWidget(QWidget* surface)
{
    QWidget* widget = TScrollBar::MakeWidget(surface);
    auto* bar = static_cast<QAbstractSlider*>(widget);
    // Changes the program itself makes to the widget also emit valueChanged; IsUpdatingWidget
    // filters them out so that they don't count as tracking. The lambdas capture this and last as
    // long as the widget, so the view must outlive it.
    QObject::connect(bar, &QAbstractSlider::valueChanged, [this, bar](int) {
        if (IsUpdatingWidget())
            return;
        TrackScrollBar(0);
        // A click on the arrows or the track is a whole tracking.
        if (!bar->isSliderDown())
            FinishTracking();
    });
    // During a drag the slider is down, so the handler above only tracks; the release is what
    // finishes it.
    QObject::connect(bar, &QAbstractSlider::sliderReleased, [this] {
        if (!IsUpdatingWidget())
            FinishTracking();
    });
    return widget;
}

// Finishing here as well as in the widget's signals is harmless: the second call finds the value
// equal to fLastValue and returns.
void TShowValueScrollBar::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    TScrollBar::DoMouseCommand(where, event, hysteresis);
    FinishTracking();
}

// Does the full recalculation once for each new value. A plain drag from 0 to 40 updates the field
// on the way, then recalculates once here with 40 and stores it in fLastValue. With the command
// key down nothing happens here, as TrackScrollBar has dealt with the value.
void TShowValueScrollBar::FinishTracking()
{
    if (GetCurrentKeyModifiers() & cmdKey)
        return;
    const long value = GetValue();
    if (value == fLastValue)
        return;
    fLastValue = value;
    ShowValue(value);
    Recalculate(true);
}

// ---- TRotateAnyAngleScrollBar ---------------------------------------------------------------------

void TRotateAnyAngleScrollBar::DragAction(bool dragging)
{
    if (TNewCKToolWindow* tools = ToolWindowOf(this))
        tools->DragAction(dragging);
}

// ---- TNewCKColorAdjustView ------------------------------------------------------------------------

TPreviewImage* TNewCKColorAdjustView::Edited() const
{
    // The node is asked for at each call and not kept, so the color view follows the window when
    // it changes nodes. Null means no node is being edited, or the view is in another kind of
    // window.
    TNewCKToolWindow* tools = ToolWindowOf(this);
    return tools ? tools->GetViewToAdjust() : nullptr;
}

// ---- TNewCKToolWindow -----------------------------------------------------------------------------

void TNewCKToolWindow::DoPostCreate(TDocument* itsDocument)
{
    // The size must be read before the base class runs, since that changes the frame; it is put
    // back below.
    const CLongPoint_AC size = GetSize();
    TTopBarWindow::DoPostCreate(itsDocument);
    // A palette of its own size, not a bar: drawn out along the top of the
    // screen it would cover the thumbnail strip, the print toolbar and the
    // preview window's controls. It opens clear of the floating windows and
    // the preview's work.
    const CLongRect_AC bar = GetFrame();
    SetFrame(CLongRect_AC(bar.left, bar.top, bar.left + size.h, bar.top + size.v), false);
    SetFrame(FrameClearOfFloatingWindows(*this), false);
    SetTitle(CStr255_AC());
    // This order makes Keying tab 1, Zoom & Shift tab 2 and Color tab 3, the numbers SetDropView
    // relies on. The sliders are looked up after the panels are made, because a control inside a
    // panel can't be found before then.
    if (TMySmallTabbedView* tabs = GetTabs()) {
        tabs->InstallTab(kKeyingPanelResource, this, "Keying");
        tabs->InstallTab(kZoomShiftPanelResource, this, "Zoom & Shift");
        tabs->InstallTab(kColorPanelResource, this, "Color");
    }
    if (auto* angle = dynamic_cast<TRangeControl*>(FindSubView(kAngleSliderID))) {
        angle->SetMinimum(-180, false);
        angle->SetMaximum(180, false);
    }
    if (auto* zoom = dynamic_cast<TRangeControl*>(FindSubView(kZoomSliderID))) {
        zoom->SetMinimum(-200, false);
        zoom->SetMaximum(200, false);
    }
}

TMySmallTabbedView* TNewCKToolWindow::GetTabs() const
{
    return dynamic_cast<TMySmallTabbedView*>(FindSubView(kToolTabsViewID));
}

// Null both when there is no node and when the node is a plain TPreviewImage, so callers must test
// it even where fViewToAdjust is set.
TDropPreviewImage* TNewCKToolWindow::Node() const { return dynamic_cast<TDropPreviewImage*>(fViewToAdjust); }

// Takes the node to edit without owning it; whoever deletes the node must call ForgetView first.
// Null just clears the pointer and leaves the controls as they were.
void TNewCKToolWindow::SetOwnerView(TPreviewImage* node)
{
    fViewToAdjust = node;
    if (!node)
        return;
    node->UpdateToolWindowSettings();
    TDropPreviewImage* drop = Node();
    if (drop && FindSubView(kAnglePanelID) && (drop->UseAnyAngle() || drop->IsAngleViewEnabled())) {
        short direction = 0;
        const short angle = drop->GetAngle(direction);
        if (auto* slider = dynamic_cast<TRangeControl*>(FindSubView(kAngleSliderID))) {
            // The node keeps a size and a direction, the slider one signed number: 15 with
            // direction 1 shows as -15, and with any other direction as 15. DoEvent does the
            // reverse. fLastAngle takes the slider's value, so an event that reports this same
            // angle doesn't turn the image again.
            slider->SetValue(direction == 1 ? -angle : angle, true);
            fLastAngle = slider->GetValue();
            SetStaticText(this, kAngleTextID, Decimal(fLastAngle));
        }
    }
    if (drop)
        SetRangeValue(this, kZoomBoxID, drop->GetZoomBoxValue());
}

void TNewCKToolWindow::SetDropView(TView* dropView, bool isChromaKeyNode)
{
    fDropView = dropView;
    fIsChromaKeyNode = isChromaKeyNode;
    TMySmallTabbedView* tabs = GetTabs();
    if (!tabs)
        return;
    const short current = tabs->GetCurrentTab();
    if (isChromaKeyNode) {
        // Tab 1 is enabled before a switch that may go to it. In the other branch the switch comes
        // first, so the tab being disabled is no longer the current one.
        tabs->SetTabEnabled(1, true);
        tabs->HandleTabSwitch(current, gLastTab >= 1 && gLastTab <= 3 ? gLastTab : 1);
    } else {
        // Without keying, tab 3 is kept and everything else falls to tab 2: a stored 1 or 2 opens
        // Zoom & Shift.
        tabs->HandleTabSwitch(current, gLastTab == 3 ? 3 : 2);
        tabs->SetTabEnabled(1, false);
    }
    tabs->ForceRedraw();
}

// Clears the pointers to a view that is going away. The keying tools hold the node along with its
// key manager and offscreens, so they are emptied too, but only if they work on this same view.
void TNewCKToolWindow::ForgetView(TPreviewImage* view)
{
    if (fViewToAdjust == view)
        fViewToAdjust = nullptr;
    if (auto* tools = dynamic_cast<TChromaKeyTools*>(FindSubView(kKeyToolsID)); tools && tools->GetNodeView() == view)
        tools->SetWorkingEnvironMent(nullptr, nullptr, nullptr, nullptr, nullptr);
}

TView* TNewCKToolWindow::GetSelectedView() const
{
    if (!fDropView)
        return nullptr;
    // With several nodes selected, the first in subview order is the one returned.
    for (TView* view : fDropView->GetSubViews())
        if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && node->IsSelected())
            return view;
    return nullptr;
}

// Works on the selected node of the page, which need not be fViewToAdjust. SetDropView must have
// been called with a chroma-key node before, or nothing happens. The tools get their environment
// first, because InitializeModes and Refresh work on it.
void TNewCKToolWindow::PrepareForChromaKey()
{
    auto* node = dynamic_cast<TDropPreviewImage*>(GetSelectedView());
    if (!fDropView || !node || !fIsChromaKeyNode)
        return;
    if (auto* tools = dynamic_cast<TChromaKeyTools*>(FindSubView(kKeyToolsID))) {
        tools->SetWorkingEnvironMent(node->GetChromaKeyMgr(), node->GetViewOffscreen(), node->GetGraphicsOffscreen(),
                                     node->GetCompositeOffscreen(), node);
        tools->InitializeModes();
        tools->Refresh(false);
    }
}

OSType TNewCKToolWindow::GetCurrentTool() const
{
    auto shown = [this](IDType id) {
        TView* view = FindSubView(id);
        return view && view->IsShownInWindow();
    };
    if (shown(kZoomShiftPanelID))
        return kZoomShiftTool;
    if (shown(kKeyToolsID))
        return kKeyingTool;
    if (shown(kColorPanelID))
        return kColorTool;
    return kNoTool;
}

void TNewCKToolWindow::ResetKeyTools()
{
    if (!fIsChromaKeyNode)
        return;
    // Without a key manager the tools have no working environment yet, and there is nothing to
    // reset.
    if (auto* tools = dynamic_cast<TChromaKeyTools*>(FindSubView(kKeyToolsID)); tools && tools->GetKeyManager()) {
        tools->InitializeModes();
        tools->Refresh(false);
    }
}

void TNewCKToolWindow::SaveSettings()
{
    if (!fViewToAdjust)
        return;
    fViewToAdjust->SaveAllSettingsToImage();
    ResetKeyTools();
}

void TNewCKToolWindow::DragAction(bool dragging)
{
    if (fViewToAdjust)
        fViewToAdjust->SetDragging(dragging);
}

// Ends the editing of the node and gives its window the mode popup back. The node stays selected
// while the page tools window is visible, and is deselected otherwise. The pointer is cleared
// last, as every step needs it; a second call then returns at once.
void TNewCKToolWindow::LetTheViewGo()
{
    TPreviewImage* node = fViewToAdjust;
    if (!node)
        return;
    node->StopEdit();
    node->SetEditing(false);
    if (TWindow* window = node->GetWindow())
        if (TView* modes = window->FindSubView(kModePopupID))
            modes->Show(true, true);
    if (auto* drop = dynamic_cast<TDropPreviewImage*>(node)) {
        TWindow* pageTools = FindWindowWithIdentifier(kDragAndDropToolWindowID);
        if (!pageTools || !pageTools->IsShown())
            drop->SetSelected(false);
    }
    fViewToAdjust = nullptr;
}

void TNewCKToolWindow::Show(bool show, bool redraw)
{
    // The node is let go before the window is hidden, so it must still be alive at that point or
    // have been removed through ForgetView.
    if (!show)
        LetTheViewGo();
    TTopBarWindow::Show(show, redraw);
}

void TNewCKToolWindow::ShowShiftAndZoom()
{
    TDropPreviewImage* node = Node();
    if (!node)
        return;
    CPoint_AC offset;
    node->GetOffset(offset);
    const long zoom = node->fZoomSteps;
    SetRangeValue(this, kHorizontalShiftID, offset.h);
    SetRangeValue(this, kVerticalShiftID, offset.v);
    SetRangeValue(this, kZoomValueID, zoom);
    SetStaticText(this, kHorizontalTextID, Decimal(offset.h));
    SetStaticText(this, kVerticalTextID, Decimal(offset.v));
    SetStaticText(this, kZoomTextID, Decimal(zoom));
    Update();
}

// Acts only in modes 5 and 6, and only on controls that are present and enabled. Without a drop
// node the controls still go to 0.
void TNewCKToolWindow::ResetAngleAndZoomBox()
{
    if (!IsKeyMode(AppMode()))
        return;
    TDropPreviewImage* node = Node();
    if (PresentAndEnabled(this, kAngleSliderID)) {
        // Angle 0 goes with direction 2, the same pair DoEvent sends for a slider at 0.
        if (node)
            node->SetDoOtherAngle(1, 0, 2, true);
        SetRangeValue(this, kAngleSliderID, 0);
        SetStaticText(this, kAngleTextID, Decimal(0));
        fLastAngle = 0;
    }
    if (PresentAndEnabled(this, kZoomBoxID)) {
        SetRangeValue(this, kZoomBoxID, 0);
        if (node)
            node->SetZoomBoxFactor(0, true);
    }
}

// Turns one event of a held button into a zoom or a shift. An amount of 0 means the event moves
// nothing, as for a begin or release outside mode 4. In mode 4 the zoom buttons step by one on
// every event passed in except the release.
void TNewCKToolWindow::HoldButton(EventNumber eventNumber, IDType id)
{
    const bool zoomIn = id == MakeOSType("zmin");
    const bool zoomButton = zoomIn || id == MakeOSType("zmot");
    if (eventNumber == mHoldBegins)
        fPressTicks = TickCount();
    TPreviewImage* node = fViewToAdjust;
    if (!node)
        return;
    const short mode = AppMode();
    short amount = 0;
    if (zoomButton && mode == 4) {
        amount = eventNumber == mHoldReleased ? 0 : 1;
    } else if (eventNumber == mHoldClick) {
        amount = 1;
    } else if (eventNumber == mHoldRepeat) {
        // A tick is a sixtieth of a second, so the steps grow with the time held: 1 during the
        // first second, 2 during the next, 3 after that. At 90 ticks the amount is 2.
        const UInt32 elapsed = TickCount() - fPressTicks;
        amount = elapsed <= 60 ? 1 : elapsed <= 120 ? 2 : 3;
    }
    if (amount == 0)
        return;
    if (zoomButton) {
        if (TDropPreviewImage* drop = Node())
            drop->ZoomFaster(zoomIn, amount);
        else
            for (short n = 0; n < amount; ++n)
                node->Zoom(zoomIn);
        node->ForceRedraw();
        return;
    }
    // Amounts 1, 2 and 3 shift the image by 3, 6 and 9. Left and up are negative, and an
    // identifier that matches none of the tests moves it down.
    const short d = short(3 * amount);
    CPoint_AC delta(0, 0);
    if (id == MakeOSType("left"))
        delta.h = short(-d);
    else if (id == MakeOSType("righ"))
        delta.h = d;
    else if (id == MakeOSType("up  "))
        delta.v = short(-d);
    else
        delta.v = d;
    if (TDropPreviewImage* drop = Node())
        drop->Offset(delta);
    else
        node->OffsetRect(delta);
}

// Handles the control first and then the steps common to several controls. A source that isn't a
// view gets id 0. The mode is read before the handling, so both parts work with the same one even
// if the handling changes the windows.
void TNewCKToolWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* control = dynamic_cast<TView*>(source);
    const IDType id = control ? control->GetIdentifier() : 0;
    TPreviewImage* node = fViewToAdjust;
    TDropPreviewImage* drop = Node();
    const short mode = AppMode();
    const bool holdButton = id == MakeOSType("zmin") || id == MakeOSType("zmot") || id == MakeOSType("left")
        || id == MakeOSType("righ") || id == MakeOSType("up  ") || id == MakeOSType("down");

    // The range test relies on the hold events being numbered in one run from mHoldRepeat to
    // mHoldClick.
    if (holdButton && eventNumber >= mHoldRepeat && eventNumber <= mHoldClick) {
        HoldButton(eventNumber, id);
    } else if (id == kToolTabsViewID) {
        if (auto* tabs = dynamic_cast<TTabbedView*>(control))
            gLastTab = tabs->GetCurrentTab();
        TTopBarWindow::DoEvent(eventNumber, source, event);
    } else if (id == kZoomSliderID) {
        if (node)
            if (auto* slider = dynamic_cast<TRangeControl*>(control))
                node->ZoomWithValue(slider->GetValue());
    } else if (id == kZoomBoxID) {
        if (drop)
            if (auto* slider = dynamic_cast<TRangeControl*>(control))
                drop->SetZoomBoxFactor(short(slider->GetValue()), true);
    } else if (id == MakeOSType("zmzm")) {
        if (auto* selected = dynamic_cast<TDropPreviewImage*>(GetSelectedView()))
            selected->DoZoomImage2(getMyNewOneUpPrefs()->showWhatWhenZooming);
    } else if (id == kAngleSliderID) {
        if (node)
            if (auto* slider = dynamic_cast<TRangeControl*>(control)) {
                const long value = slider->GetValue();
                SetStaticText(this, kAngleTextID, Decimal(value));
                Update();
                // Only a changed angle reaches the node, since one value can be reported more than
                // once. A slider at -30 is sent as angle 30 with direction 1, and at 30 as angle
                // 30 with direction 2.
                if (value != fLastAngle) {
                    fLastAngle = value;
                    if (drop)
                        drop->SetDoOtherAngle(1, short(std::labs(value)), value < 0 ? 1 : 2, true);
                }
            }
    } else if (id == MakeOSType("zero")) {
        if (node)
            node->Reset();
        SetRangeValue(this, kHorizontalShiftID, 0);
        SetRangeValue(this, kVerticalShiftID, 0);
        SetRangeValue(this, kZoomValueID, 0);
        // The scroll bars are reset before CalculateNewValues, which would otherwise work from the
        // old settings.
        if (auto* colors = dynamic_cast<TColorAdjustView*>(FindSubView(kColorPanelID))) {
            colors->ResetAllScrollbars();
            colors->ResetValuesForOffscreen();
            colors->CalculateNewValues(true);
        }
        SetRangeValue(this, kZoomSliderID, 0);
    } else if (id == MakeOSType("rshz")) {
        // Unlike 'zero', this leaves the color settings alone and also resets the angle and the
        // zoom box, the latter two only in a key mode.
        if (node) {
            node->Reset();
            for (IDType text : { kHorizontalTextID, kVerticalTextID, kZoomTextID })
                SetStaticText(this, text, CStr255_AC("0"));
            SetRangeValue(this, kZoomSliderID, 0);
            ResetAngleAndZoomBox();
        }
    } else if (id == MakeOSType("defc")) {
        SetNewColorDefaults(true);
    } else if (id == MakeOSType("defa")) {
        if (node)
            node->SetSettingsAsDefault();
    } else if (id == MakeOSType("done")) {
        if (node) {
            node->SaveAllSettingsToImage();
            ResetKeyTools();
        }
        // The close is posted as a command rather than done here, because this method goes on
        // using the window below.
        if (gApplication)
            gApplication->PostCommand(new TCloseWindowCommand(this));
    } else if (eventNumber == mButtonHit && ApplyEditedSettingsToImages(node, id)) {
        // The edited image's settings went to the other images.
    } else {
        TTopBarWindow::DoEvent(eventNumber, source, event);
    }

    // The node may have gone with the window's own work.
    drop = Node();
    // In a key mode a finished click stores the node's settings and then tells the image list.
    // Repeats don't, so holding a button doesn't write the file at every step.
    if (eventNumber == mHoldClick && IsKeyMode(mode) && drop) {
        drop->SaveCKPropertiesToFile();
        if (TImageFileList* list = ImageList())
            list->Changed(kNodeKeyRecordStored, static_cast<TPreviewImage*>(drop));
    }
    // The node counts as being dragged from the begin of a hold to its release, so each begin
    // needs its release to switch the state off again.
    if (eventNumber == mHoldBegins && fViewToAdjust)
        fViewToAdjust->SetDragging(true);
    if (eventNumber == mHoldReleased && fViewToAdjust)
        fViewToAdjust->SetDragging(false);
    if ((eventNumber == mHoldRepeat || id == MakeOSType("rshz") || eventNumber == 26 || eventNumber == 20)
        && IsKeyMode(mode) && drop)
        ShowShiftAndZoom();
}

// ---- TNewAllToolsWindow ---------------------------------------------------------------------------

void TNewAllToolsWindow::DoPostCreate(TDocument* itsDocument)
{
    // Calls TFloatWindow directly and passes over TNewCKToolWindow, whose version would install
    // its own three panels and set another frame.
    TFloatWindow::DoPostCreate(itsDocument);
    CLongRect_AC saved;
    if (IsFloating() && GetRememberedFloatWindowFrame(GetIdentifier(), saved)) {
        const CLongRect_AC frame = GetFrame();
        // Only the position is restored; the size stays that of the resource. A saved corner at
        // 100, 50 with a window of 300 by 200 gives the frame 100, 50, 400, 250.
        SetFrame(CLongRect_AC(saved.left, saved.top, saved.left + frame.Width(), saved.top + frame.Height()), false);
    } else {
        SetDefaultLocation();
    }
    for (IDType id : { kSaveToTemplateID, kLoadFromTemplateID })
        if (TView* button = FindSubView(id))
            button->Show(false, false);
    fInSetupMode = false;
    // The order differs from the parent class: here Zoom & Shift is tab 1 and Keying is tab 2,
    // which is why SetDropView is overridden.
    if (TMySmallTabbedView* tabs = GetTabs()) {
        tabs->InstallTab(kAllZoomShiftPanelResource, this, "Zoom & Shift");
        tabs->InstallTab(kAllKeyPanelResource, this, "Keying");
    }
    if (auto* angle = dynamic_cast<TRangeControl*>(FindSubView(kAngleSliderID))) {
        angle->SetMinimum(-180, false);
        angle->SetMaximum(180, false);
    }
    if (auto* box = dynamic_cast<TRangeControl*>(FindSubView(kZoomBoxID))) {
        box->SetMinimum(0, false);
        box->SetMaximum(360, false);
    }
}

void TNewAllToolsWindow::SetDefaultLocation()
{
    const CLongRect_AC screen = GetScreenRect();
    const CLongRect_AC frame = GetFrame();
    const long right = screen.right;
    const long bottom = screen.bottom - 1;
    // Puts the window in the bottom right corner, one pixel above the edge. On a screen of 1920 by
    // 1080 a window of 300 by 200 gets 1620, 879, 1920, 1079.
    SetFrame(CLongRect_AC(right - frame.Width(), bottom - frame.Height(), right, bottom), false);
}

void TNewAllToolsWindow::Show(bool show, bool redraw)
{
    // The frame is stored only when a visible window is hidden, so hiding it twice doesn't store
    // it again. DoPostCreate reads it back the next time.
    if (!show && IsShown())
        RememberFloatWindowFrame(GetIdentifier(), GetFrame());
    TNewCKToolWindow::Show(show, redraw);
}

void TNewAllToolsWindow::SetDropView(TView* dropView, bool isChromaKeyNode)
{
    fDropView = dropView;
    fIsChromaKeyNode = isChromaKeyNode;
    TMySmallTabbedView* tabs = GetTabs();
    if (!tabs)
        return;
    if (isChromaKeyNode) {
        tabs->SetTabEnabled(2, true);
    } else {
        // The switch to tab 1 must come before tab 2 is disabled. The user's tab is otherwise left
        // alone, and gLastTab isn't consulted.
        if (tabs->GetCurrentTab() == 2)
            tabs->HandleTabSwitch(2, 1);
        tabs->SetTabEnabled(2, false);
    }
    tabs->ForceRedraw();
}

OSType TNewAllToolsWindow::GetCurrentTool() const
{
    auto shown = [this](IDType id) {
        TView* view = FindSubView(id);
        return view && view->IsShownInWindow();
    };
    if (shown(kAllZoomShiftPanelID))
        return kZoomShiftTool;
    if (shown(kAllKeyPanelID))
        return kKeyingTool;
    return kNoTool;
}

void TNewAllToolsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* control = dynamic_cast<TView*>(source);
    const IDType id = control ? control->GetIdentifier() : 0;
    TDropPreviewImage* node = Node();
    if (id == kSaveToTemplateID) {
        auto* preview = dynamic_cast<PreviewWindowForPrinting*>(FindWindowWithIdentifier(kPreviewWindowIdentifier));
        const unsigned char* name = preview ? preview->GetTemplateSpec().name : nullptr;
        // ParamText fills the placeholder in the alert's text, so it has to come before the alert.
        ParamText(name, nullptr, nullptr, nullptr);
        // The message only when the template's file was written.
        if (myMacAppAlert(kSaveToTemplateAlert, nullptr, 1) == kSaveToTemplateItem && node
            && node->SaveCKPropertiesWithCKFile(false))
            DisplayNormalMessage(kSavedToTemplateMessage);
    } else if (id == kSetupButtonID) {
        // Only leaving the setup mode saves; entering it just flips the flag. The title is chosen
        // after the flip, so it names what the next click will do.
        if (fInSetupMode && node)
            node->SaveCKPropertiesWithCKFile(true);
        fInSetupMode = !fInSetupMode;
        if (auto* button = dynamic_cast<TButton*>(control))
            button->SetText(CStr255_AC::FromUtf8(fInSetupMode ? kLeaveSetupTitle : kEnterSetupTitle), true);
        ForceRedraw();
    } else if (id == MakeOSType("zero")) {
        if (fViewToAdjust)
            fViewToAdjust->Reset();
        SetRangeValue(this, kHorizontalShiftID, 0);
        SetRangeValue(this, kVerticalShiftID, 0);
        SetRangeValue(this, kZoomValueID, 0);
        if (auto* filters = dynamic_cast<TCIFilterColorAdjustView*>(FindSubView(kColorFilterViewID)))
            filters->ResetAllValues();
        SetRangeValue(this, kZoomSliderID, 0);
        ResetAngleAndZoomBox();
    } else if (id == kLoadFromTemplateID) {
        if (node) {
            node->LoadCKPropertiesFromTemplateFile();
            // The node is the same, but setting it again makes the angle and zoom box controls
            // show the values just loaded.
            SetOwnerView(node);
            node->ReloadImage();
            node->LoadCKColorAdjustPropertiesFromTemplateFile();
        }
    } else {
        TNewCKToolWindow::DoEvent(eventNumber, source, event);
    }
}

// ---- Registration ---------------------------------------------------------------------------------

namespace {

// This and the next two functions take a plain TView, so their callers needn't know
// TDropPreviewImage. A view of another type is ignored.
void NodeTakesDefocus(TView* view, short defocus, short inward, float shrink)
{
    if (auto* node = dynamic_cast<TDropPreviewImage*>(view))
        node->SetDefocusValues(defocus, inward, shrink);
}

void NodeTakesExclusion(TView* view, const tJunkMaskStructure& shape)
{
    if (auto* node = dynamic_cast<TDropPreviewImage*>(view))
        node->SetExclusionMask(shape, nullptr);
}

void NodeTakesDefaultMasks(TView* view)
{
    auto* node = dynamic_cast<TDropPreviewImage*>(view);
    TImageFileObject* image = node ? node->GetImage() : nullptr;
    if (!image || !image->GetFile())
        return;
    // The default masks are saved to the image's file first, and the node is prepared for drawing
    // afterwards. An image without a file is left unchanged.
    readFromDefaultAndSaveToImage(image->GetFile()->GetFileSpec());
    node->Prepare4Drawing(false);
}

} // namespace

// Must run before a view resource that names one of these classes is loaded, as the classes are
// found by the registered strings.
void RegisterChromaKeyToolWindowClasses()
{
    KeyedNodeCalls calls;
    calls.setDefocus = NodeTakesDefocus;
    calls.setExclusion = NodeTakesExclusion;
    calls.takeDefaultMasks = NodeTakesDefaultMasks;
    setKeyedNodeCalls(calls);

    RegisterViewClass<TNewCKToolWindow>("TNewCKToolWindow");
    RegisterViewClass<TNewAllToolsWindow>("TNewAllToolsWindow");
    RegisterViewClass<TMySmallTabbedView>("TMySmallTabbedView");
    RegisterViewClass<TShowValueScrollBar>("TShowValueScrollBar");
    RegisterViewClass<TRotateAnyAngleScrollBar>("TRotateAnyAngleScrollBar");
    RegisterViewClass<TNewCKColorAdjustView>("TNewCKColorAdjustView");
    RegisterChromaKeyToolsClass();
}
