#pragma once
// TDragAndDropToolWindow: the floating palette 'ddtw' beside the drag-and-drop
// page (view resource 1204). It works on the page's selected image node and
// shows one panel at a time, chosen with its popup 'opti': 1 node
// information, 2 zoom and shift, 3 shift, 4 zoom, 5 colour, 6 rotation,
// 7 keying tools. The chosen panel moves to the place of 'dflt', the others
// out of sight. Placed below the thumbnail strip and the print toolbar.
//
// Main thread only.

#include "foundation/WindowBases.h"

class TDropPreviewImage;

inline constexpr IDType kDragAndDropToolWindowID = MakeOSType("ddtw");
inline constexpr short kDragAndDropToolWindowResource = 1204;
// The panel popup and its menu.
inline constexpr IDType kToolPanelPopupID = MakeOSType("opti");
inline constexpr short kToolPanelMenuID = 2012;

class TDragAndDropToolWindow : public TAlignWindow {
public:
    TDragAndDropToolWindow() = default;
    TDragAndDropToolWindow(const TDragAndDropToolWindow&) = default;
    // The page forgets the window.
    ~TDragAndDropToolWindow() override;
    TDragAndDropToolWindow* Clone() const override { return new TDragAndDropToolWindow(*this); }

    // The base's placement; no page yet; panel 2 shown first; the zoom
    // slider's range -200 to 200.
    void DoPostCreate(TDocument* itsDocument) override;
    // Hiding goes back to panel 1 (closing the colour-tuning window) first.
    void Show(bool state, bool redraw) override;
    // With a selected node: panel 1 for a node without a picture, the keying
    // panel for a one-image key page of mode 5; then the information.
    void Activate(bool entering) override;
    // The panel popup (any event number); the other controls' events are
    // the window's (none is passed to the base).
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Below the thumbnail window and the print toolbar: (h 0, v their
    // heights less 3).
    CPoint_AC GetOffset() override;

    // The page whose nodes the window works on; the resize popup follows its
    // selected node.
    void SetDropView(TView* dropView);
    TView* GetDropView() const { return fDropView; }
    // The first sub-view of the page that is a selected node; null without.
    TView* GetSelectedView() const;
    // The selected node's gesture state (hold buttons, slider tracking).
    void DragAction(bool dragging);
    // The information panel from the selected node.
    void UpdateInfo();

    short GetLastPanel() const { return fLastPanel; }

private:
    TDropPreviewImage* SelectedNode() const;
    // Algorithm of the panel popup: `item` chosen.
    void ChoosePanel(short item);
    // `panel` (1-7) at the place of 'dflt', the six others out of sight.
    void ShowPanel(short panel);
    // Back to panel 1, the colour-tuning window closed.
    void BackToFirstPanel();

    TView* fDropView { nullptr }; // not owned
    short fLastPanel { 1 };
};

extern const char* const ClassName_TDragAndDropToolWindow;
TView* _DefaultConstructor_TDragAndDropToolWindow();
