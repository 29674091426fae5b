#pragma once
// TDragAndDropToolWindow: the floating palette 'ddtw' beside the drag-and-drop
// page (view resource 1204). It works on the page's selected image node and
// shows one panel at a time, chosen with its popup 'opti': 1 node
// information, 2 zoom and shift, 3 shift, 4 zoom, 5 colour, 6 rotation,
// 7 keying tools. The chosen panel moves to the place of 'dflt', the others
// out of sight. Placed below the thumbnail strip and the print toolbar.
//
// Its controls work on the selected node: the hold buttons zoom and shift
// it (the node counts as dragged from the press to the release), the zoom
// slider 'fstz' sets its zoom, the buttons reset, turn, resize and copy its
// shift, zoom or colour to the other nodes of the page. The colour panel's
// ten values can be kept in colour-setting files: exactly 20 bytes, ten
// signed 16-bit little-endian slider values (the value x 100) in the order
// red, green, blue, saturation, brightness, contrast, gamma, hue, sharpness,
// exposure; Finder type 'qvil', creator 'ZARe'.
//
// Main thread only.

#include "foundation/WindowBases.h"

#include <cstddef>
#include <vector>

class TDropPreviewImage;

inline constexpr IDType kDragAndDropToolWindowID = MakeOSType("ddtw");
inline constexpr short kDragAndDropToolWindowResource = 1204;
// The panel popup and its menu.
inline constexpr IDType kToolPanelPopupID = MakeOSType("opti");
inline constexpr short kToolPanelMenuID = 2012;
// The colour-setting files.
inline constexpr OSType kColorSettingFileType = MakeOSType("qvil");
inline constexpr std::size_t kColorSettingFileSize = 20;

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
    // The panel popup (any event number), then the controls; no event is
    // passed to the base.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Below the thumbnail window and the print toolbar: (h 0, v the
    // toolbar's offset and height less 3).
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

    // Copy the selected node's settings to the other nodes of the page:
    // with `all` every node but the overlays and texts, else those showing
    // the same image in a frame of the same size (the colour: the same
    // image, any size; Option held makes it all).
    void ApplyShiftOptionsToAll(bool all);
    void ApplyShiftAndZoomOptionsToAll(bool all);
    void ApplyZoomOptionsToAll(bool all);
    void ApplyColorSettingsToAll(bool all);

    // The colour panel's ten values into a file the operator names (an old
    // file is replaced only once the new one is whole) / from a file the
    // operator chooses (one not exactly 20 bytes long changes nothing).
    // Nothing happens on a cancel or a failure.
    void SaveColorAdjustSetting();
    void LoadColorAdjustSetting();

private:
    TDropPreviewImage* SelectedNode() const;
    // Algorithm of the panel popup: `item` chosen.
    void ChoosePanel(short item);
    // `panel` (1-7) at the place of 'dflt', the six others out of sight.
    void ShowPanel(short panel);
    // Back to panel 1, the colour-tuning window closed.
    void BackToFirstPanel();
    // The controls' events (after the panel popup's).
    void HandleControl(EventNumber eventNumber, IDType id, TView* control);
    // The nodes a copy goes to; `sameSize` also asks for the selected
    // node's frame size when not `all`.
    std::vector<TDropPreviewImage*> CopyTargets(TDropPreviewImage* selected, bool all, bool sameSize) const;
    // One copy of shift and zoom under the progress window.
    template <typename Apply>
    void CopyToTargets(const char* title, bool all, Apply apply);

    TView* fDropView { nullptr }; // not owned
    short fLastPanel { 1 };
};

extern const char* const ClassName_TDragAndDropToolWindow;
TView* _DefaultConstructor_TDragAndDropToolWindow();
