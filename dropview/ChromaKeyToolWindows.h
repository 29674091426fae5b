#pragma once
// The floating tool palettes of the chroma-key template modes and their
// small controls.
//
// TNewCKToolWindow ('ckto', view resource 2135) adjusts one picture node of
// the page in mode 5 (or the one-image preview view): its tabbed view 'stab'
// holds the keying panel (tab 1, resource 2137, the keying tools 'tool'),
// the zoom-and-shift panel 'zmsh' (tab 2, resource 2136) and the
// colour-adjust panel 'clad' (tab 3, resource 2138). The zoom and shift
// buttons repeat while held and speed up the longer they are held.
//
// TNewAllToolsWindow ('natw', view resource 2139) serves mode 6: tab 1 the
// zoom-and-shift panel 'nezs' (2161), tab 2 the keying panel 'ckto' (2162),
// and a set-up mode in which the node's key is stored into the chroma-key
// template.
//
// The tab chosen last (gLastTab) outlives the windows. Main thread only.

#include "foundation/WindowBases.h"
#include "dropview/DragAndDropToolViews.h"
#include "imaging/TColorAdjustView.h"
#include "preview/PreviewEditTools.h"

#include "framework/Controls.h"

#include <vector>

class TDropPreviewImage;
class TPreviewImage;

inline constexpr IDType kAllToolsWindowID = MakeOSType("natw");
inline constexpr short kAllToolsWindowResource = 2139;
inline constexpr IDType kToolTabsViewID = MakeOSType("stab");
// The "store in template" alert and its confirming item.
inline constexpr short kSaveToTemplateAlert = 1090;
inline constexpr short kSaveToTemplateItem = 5;

// The tab last chosen in a tool window (1 at start).
extern short gLastTab;

// A row of tabs, each showing a panel made from a view resource; a tab can
// be disabled. A tab click shows its panel and redraws the whole window.
class TMySmallTabbedView : public TTabbedView {
public:
    TMySmallTabbedView() = default;
    // A copy has none of the panels.
    TMySmallTabbedView(const TMySmallTabbedView& other);
    TMySmallTabbedView* Clone() const override { return new TMySmallTabbedView(*this); }

    // Builds the panel of `resourceID` into `container` as the next tab,
    // titled `title`; shown only when it is the current tab.
    TView* InstallTab(short resourceID, TView* container, const char* title);
    TView* GetPanel(short tab) const;
    // The current tab becomes `to` and only its panel shows; `from` is the
    // tab left (its panel hidden whatever the current tab was).
    void HandleTabSwitch(short from, short to);
    // The operator's tab click: the panel follows, the window redraws.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

private:
    void ShowCurrentPanel();
    std::vector<TView*> fPanels; // owned by their container
};

// A scroll bar that shows its value in the static text 'valu' of its
// superview and makes the window's colour-adjust panel follow it: live
// while Command is held, else once on release.
class TShowValueScrollBar : public TScrollBar {
public:
    TShowValueScrollBar() = default;
    TShowValueScrollBar(const TShowValueScrollBar&) = default;
    TShowValueScrollBar* Clone() const override { return new TShowValueScrollBar(*this); }

    void SetValue(long value, bool redraw);
    // One tracking step (the value already moved).
    void TrackScrollBar(short part);
    // The release after tracking.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    long GetLastValue() const { return fLastValue; }
    // What follows the end of tracking (the operator let go).
    void FinishTracking();

protected:
    // The operator's drag reaches TrackScrollBar and FinishTracking.
    QWidget* MakeWidget(QWidget* surface) override;

private:
    void ShowValue(long value);
    void Recalculate(bool withFilters);
    long fLastValue { 0 };
};

// The angle slider: the edited node counts as dragged while it tracks.
class TRotateAnyAngleScrollBar : public TGestureScrollBar {
public:
    TRotateAnyAngleScrollBar() = default;
    TRotateAnyAngleScrollBar(const TRotateAnyAngleScrollBar&) = default;
    TRotateAnyAngleScrollBar* Clone() const override { return new TRotateAnyAngleScrollBar(*this); }

protected:
    // The chroma-key tool window's node.
    void DragAction(bool dragging) override;
};

// The colour-adjust panel of the tool windows: it adjusts the window's
// edited view.
class TNewCKColorAdjustView : public TNodeColorAdjustView {
public:
    TNewCKColorAdjustView() = default;
    TNewCKColorAdjustView(const TNewCKColorAdjustView&) = default;
    TNewCKColorAdjustView* Clone() const override { return new TNewCKColorAdjustView(*this); }

protected:
    TPreviewImage* AdjustedNode() const override { return Edited(); }

private:
    TPreviewImage* Edited() const;
};

class TNewCKToolWindow : public TTopBarWindow, public PreviewEditToolWindow {
public:
    TNewCKToolWindow() = default;
    TNewCKToolWindow(const TNewCKToolWindow&) = default;
    TNewCKToolWindow* Clone() const override { return new TNewCKToolWindow(*this); }

    // The top bar's placement at its own size, clear of the floating
    // windows and the preview's work; no title, the three panels, the
    // slider ranges.
    void DoPostCreate(TDocument* itsDocument) override;
    // Hiding lets the edited view go (it stops editing, its window shows
    // 'pmod' again, a node is deselected unless 'ddtw' shows).
    void Show(bool show, bool redraw) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    TPreviewImage* GetViewToAdjust() const { return fViewToAdjust; }
    void SetOwnerView(TPreviewImage* node) override;
    void SetDropView(TView* dropView, bool isChromaKeyNode) override;
    void ForgetView(TPreviewImage* view) override;
    TView* GetDropView() const { return fDropView; }
    bool IsChromaKeyNode() const { return fIsChromaKeyNode; }
    // The first selected node of the page, or null.
    TView* GetSelectedView() const;
    // Binds the keying tools 'tool' to the selected keyed node.
    void PrepareForChromaKey();
    // 'zmsh', 'keyi', 'clad' or '????' by the panel shown.
    virtual OSType GetCurrentTool() const;
    // The edited view stores its settings; the keying tools reset.
    void SaveSettings() override;
    void DragAction(bool dragging);
    long GetLastAngle() const { return fLastAngle; }
    TMySmallTabbedView* GetTabs() const;

protected:
    // Hiding without the base's work (the all-tools window adds its own).
    void LetTheViewGo();
    // The keying tools reset their modes and redraw.
    void ResetKeyTools();
    // 'rshz' and the all-tools 'zero': angle and zoom box back to 0 where
    // their controls are enabled (modes 5 and 6 only).
    void ResetAngleAndZoomBox();
    // The shift and zoom of the node into the window's sliders and texts.
    void ShowShiftAndZoom();
    TDropPreviewImage* Node() const;

    TView* fDropView { nullptr };           // not owned
    TPreviewImage* fViewToAdjust { nullptr }; // not owned
    bool fIsChromaKeyNode { false };
    long fLastAngle { 0 };
    UInt32 fPressTicks { 0 };

private:
    void HoldButton(EventNumber eventNumber, IDType id);
};

class TNewAllToolsWindow : public TNewCKToolWindow {
public:
    TNewAllToolsWindow() = default;
    TNewAllToolsWindow(const TNewAllToolsWindow&) = default;
    TNewAllToolsWindow* Clone() const override { return new TNewAllToolsWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    // Hiding a visible window remembers its frame.
    void Show(bool show, bool redraw) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void SetDropView(TView* dropView, bool isChromaKeyNode) override;
    OSType GetCurrentTool() const override;
    // Bottom right of its screen, one pixel above the bottom.
    void SetDefaultLocation();
    bool IsInSetupMode() const { return fInSetupMode; }

private:
    bool fInSetupMode { false };
};

void RegisterChromaKeyToolWindowClasses();
