#pragma once
// Small views of the drag-and-drop tool window and of the windows that show
// a drop page.
//
// TZoomScrollBar: the tool window's zoom slider 'fstz'. While the operator
// drags it, the selected node counts as dragged (fast redraws); letting go
// rebuilds the node fully once.
//
// TDragDropColorAdjustView: the classic six-slider colour panel working on
// the selected node of its window (the tool window's selected node, or the
// selected node of a page in the window). 'appl' redraws the node with the
// panel's values; 'apsm' gives them to the other nodes showing the same
// image (every image node with Option held), each named in turn on the
// progress window; the reset reloads the node.
//
// Main thread only.

#include "imaging/TColorAdjustView.h"

#include "framework/Controls.h"

class TDropPreviewImage;
class TPreviewImage;

// A classic colour panel working on one node, the one the subclass names:
// its six values and picture, redrawn with the panel's values, reloaded on
// a reset.
class TNodeColorAdjustView : public TColorAdjustView {
public:
    TNodeColorAdjustView() = default;
    TNodeColorAdjustView(const TNodeColorAdjustView&) = default;

    GWorldPtr GetOffscreenAndColorSettings(myImageColorAdjustInfo* settings) override;
    GWorldPtr GetOriginalImage() override;
    void DrawWithNewSettings() override;
    void ResetValuesForOffscreen() override;

protected:
    // The node adjusted, or null.
    virtual TPreviewImage* AdjustedNode() const = 0;
};

// A scroll bar whose drag is one gesture of a node: DragAction(true) when
// the operator presses it, DragAction(false) when he lets go.
class TGestureScrollBar : public TScrollBar {
public:
    TGestureScrollBar() = default;
    TGestureScrollBar(const TGestureScrollBar&) = default;

    // A press the bar tracks itself: the node dragged around the tracking.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

protected:
    // The operator's drag of the widget: dragging from the press to the release.
    QWidget* MakeWidget(QWidget* surface) override;
    // Tells the node its window works on.
    virtual void DragAction(bool dragging) = 0;
};

class TZoomScrollBar : public TGestureScrollBar {
public:
    TZoomScrollBar() = default;
    TZoomScrollBar(const TZoomScrollBar&) = default;
    TZoomScrollBar* Clone() const override { return new TZoomScrollBar(*this); }

protected:
    // The drag-and-drop tool window's selected node.
    void DragAction(bool dragging) override;
};

class TDragDropColorAdjustView : public TNodeColorAdjustView {
public:
    TDragDropColorAdjustView() = default;
    TDragDropColorAdjustView(const TDragDropColorAdjustView&) = default;
    TDragDropColorAdjustView* Clone() const override { return new TDragDropColorAdjustView(*this); }

    // 'appl' applies the sliders, 'apsm' copies them to the same image's
    // nodes; the rest is the base's.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // The sliders' values to the other nodes of the page that show the
    // selected node's image (with `all`, or Option held, every image node).
    void ApplyColorSettingsToAll(bool all);

    // The node the panel works on, or null.
    TDropPreviewImage* GetNode() const;

protected:
    TPreviewImage* AdjustedNode() const override;
};

void RegisterDragAndDropToolViewClasses();
