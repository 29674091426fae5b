/*
 * Ties slider gestures and a colour panel to the node being edited. A gesture bar brackets a drag
 * with DragAction(true) and DragAction(false), whether the press comes through DoMouseCommand or
 * through the Qt slider's signals. The colour panel looks its node up again on each call and does
 * nothing when there is none, so it keeps no node pointer between events. Slider values go into
 * fColorSettings and from there to the node's RedrawImageWithNewColorSettings.
 */
#include "dropview/DragAndDropToolViews.h"

#include "dropview/TDragAndDropToolWindow.h"
#include "dropview/TDropPreviewImage.h"

#include "foundation/ProgressIndicator.h"
#include "imaging/ColorSliders.h"
#include "sittings/TImageFileObject.h"

#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <QAbstractSlider>

namespace {

constexpr IDType kApplyButtonID = MakeOSType("appl");
constexpr IDType kSameImageButtonID = MakeOSType("apsm");
constexpr IDType kOverlayViewID = MakeOSType("ovly");
constexpr IDType kTextViewID = MakeOSType("text");
constexpr short kProgressWindowID = 9003;

// Null for a null view, for a view without a window and for a window of another class, so callers
// need one test only.
TDragAndDropToolWindow* ToolWindowOf(const TView* view)
{
    return dynamic_cast<TDragAndDropToolWindow*>(view ? view->GetWindow() : nullptr);
}

// The first selected node under `view`, depth first.
TDropPreviewImage* SelectedNodeIn(TView* view)
{
    // A child is tested before its own children, so a selected node wins over a selected node
    // nested inside it.
    for (TView* sub : view->GetSubViews()) {
        if (auto* node = dynamic_cast<TDropPreviewImage*>(sub); node && node->IsSelected())
            return node;
        if (TDropPreviewImage* found = SelectedNodeIn(sub))
            return found;
    }
    return nullptr;
}

} // namespace

// ---- TGestureScrollBar and TZoomScrollBar ------------------------------------------------------------

void TGestureScrollBar::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    DragAction(true);
    TScrollBar::DoMouseCommand(where, event, hysteresis);
    DragAction(false);
}

QWidget* TGestureScrollBar::MakeWidget(QWidget* surface)
{
    QWidget* widget = TScrollBar::MakeWidget(surface);
    // The unchecked cast relies on the base making a QAbstractSlider; a base that made another
    // kind of widget would need this changed too.
    auto* bar = static_cast<QAbstractSlider*>(widget);
    // Both handlers capture this, so the view has to live as long as the widget can still send
    // signals.
    QObject::connect(bar, &QAbstractSlider::sliderPressed, [this] { DragAction(true); });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, [this] { DragAction(false); });
    return widget;
}

void TZoomScrollBar::DragAction(bool dragging)
{
    if (TDragAndDropToolWindow* tools = ToolWindowOf(this))
        tools->DragAction(dragging);
}

// ---- TNodeColorAdjustView ----------------------------------------------------------------------------

GWorldPtr TNodeColorAdjustView::GetOffscreenAndColorSettings(myImageColorAdjustInfo* settings)
{
    TPreviewImage* node = AdjustedNode();
    // Without a node the caller gets null and its settings stay as they were.
    if (!node)
        return nullptr;
    node->GetColorAdjustValues(settings);
    return node->GetPreviewOffscreen();
}

GWorldPtr TNodeColorAdjustView::GetOriginalImage()
{
    TPreviewImage* node = AdjustedNode();
    return node ? node->GetOriginalPreviewImage() : nullptr;
}

void TNodeColorAdjustView::DrawWithNewSettings()
{
    if (TPreviewImage* node = AdjustedNode())
        node->RedrawImageWithNewColorSettings(fColorSettings, true);
}

void TNodeColorAdjustView::ResetValuesForOffscreen()
{
    if (TPreviewImage* node = AdjustedNode())
        node->ReloadImage();
}

// ---- TDragDropColorAdjustView -------------------------------------------------------------------------

TDropPreviewImage* TDragDropColorAdjustView::GetNode() const
{
    TWindow* window = GetWindow();
    if (!window)
        return nullptr;
    // The tool window names its selected view itself, and the cast turns a view of another class
    // into null. Other windows are searched from the top.
    if (auto* tools = dynamic_cast<TDragAndDropToolWindow*>(window))
        return dynamic_cast<TDropPreviewImage*>(tools->GetSelectedView());
    return SelectedNodeIn(window);
}

void TDragDropColorAdjustView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const auto* view = dynamic_cast<const TView*>(source);
    // A source that is not a view gets id 0, which matches neither button, so its event goes on to
    // the base.
    const IDType id = view ? view->GetIdentifier() : 0;
    if (id == kApplyButtonID)
        CalculateNewValues(true);
    else if (id == kSameImageButtonID)
        ApplyColorSettingsToAll(false);
    else
        TColorAdjustView::DoEvent(eventNumber, source, event);
}

TPreviewImage* TDragDropColorAdjustView::AdjustedNode() const { return GetNode(); }

void TDragDropColorAdjustView::ApplyColorSettingsToAll(bool all)
{
    TDropPreviewImage* selected = GetNode();
    TView* page = selected ? selected->GetSuperView() : nullptr;
    if (!page)
        return;
    if (GetCurrentKeyModifiers() & optionKey)
        all = true;
    // The sliders are read once, before the loop, so each node gets the same values even if the
    // selected node has not been redrawn with them yet.
    ReadColorSliders(this, fColorSettings);
    if (gProgressIndicator)
        gProgressIndicator->Start(-1, kProgressWindowID, CStr255_AC("Applying Color Adjustment"), 0);
    // The loop runs over a copy of the list, so a redraw that changes the page's views cannot
    // upset the iteration.
    const std::vector<TView*> views = page->GetSubViews();
    for (TView* view : views) {
        auto* node = dynamic_cast<TDropPreviewImage*>(view);
        if (!node || node == selected || view->GetIdentifier() == kOverlayViewID
            || view->GetIdentifier() == kTextViewID || !node->GetImage())
            continue;
        // Images are compared by pointer: two list entries for the same file count as different
        // images.
        if (!all && node->GetImage() != selected->GetImage())
            continue;
        if (gProgressIndicator) {
            gProgressIndicator->SetText1(node->GetImage()->GetFileName());
            gProgressIndicator->Continue(0);
        }
        node->RedrawImageWithNewColorSettings(fColorSettings, true);
    }
    if (gProgressIndicator)
        gProgressIndicator->Stop();
}

void RegisterDragAndDropToolViewClasses()
{
    RegisterViewClass<TZoomScrollBar>("TZoomScrollBar");
    RegisterViewClass<TDragDropColorAdjustView>("TDragDropColorAdjustView");
}
