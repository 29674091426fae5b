#pragma once
// The layout editor's tool buttons.
//
// - TIconRadioChoice: a tool button of the design window's radio cluster
//   'prim' (the layout view's current tool is the cluster's choice). A quick
//   click chooses the tool; an object tool pressed and held for 10 ticks
//   drags a new object of its kind out of the palette instead (the tool
//   stays as it was). The arrow tool ('mous') owns a companion window
//   (view 1108), shown by a double click.
// - TPaletteIcon, TPaletteIconCluster: plain icons in a container that keeps
//   its own choice (events 1000 clicked, 1001 select, 1002 deselect), draws
//   the icons itself and shows the tool's name in a small label while the
//   mouse rests on an icon.
// Main thread only.

#include "framework/IconRadio.h"
#include "framework/View.h"

class TWindow;

namespace toolpalette {

// Events between the palette icons and their cluster.
inline constexpr long kIconClicked = 1000;
inline constexpr long kSelectIcon = 1001;
inline constexpr long kDeselectIcon = 1002;

// The arrow tool's companion window.
inline constexpr short kCompanionWindowID = 1108;

// Ticks an object tool is held before its new object is dragged out.
inline constexpr UInt32 kDragDelayTicks = 10;

// Side of the new object's outline, pixels.
inline constexpr long kNewObjectSide = 100;

// True for a tool that drags a new object out of the palette (none of
// 'mous', 'zoom', 'drag', 'mark').
bool DragsNewObject(unsigned long tool);

// Posts the data dragger of a new object of `tool` pressed at `where` (local
// to `source`): a 100 x 100 pixel frame from the click point, in global
// coordinates, for the layout view ('layo').
void PostNewObjectDrag(TView* source, const CLongPoint_AC& where, unsigned long tool, short iconID);

} // namespace toolpalette

class TIconRadioChoice : public TIconRadio {
public:
    TIconRadioChoice() = default;
    // The copy makes its own companion window when it is created.
    TIconRadioChoice(const TIconRadioChoice& other);
    TIconRadioChoice& operator=(const TIconRadioChoice&) = delete;
    ~TIconRadioChoice() override;
    TIconRadioChoice* Clone() const override { return new TIconRadioChoice(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void Draw(const CLongRect_AC& area) override;
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

    // The icon id passed on with a dragged new object (the user area).
    short GetIconNumber() const { return short(GetUserArea()); }
    TWindow* GetCompanionWindow() const { return fCompanionWindow; }

private:
    TWindow* fCompanionWindow { nullptr };
};

class TPaletteIconCluster;

class TPaletteIcon : public TView {
public:
    TPaletteIcon() = default;
    TPaletteIcon(const TPaletteIcon& other);
    TPaletteIcon& operator=(const TPaletteIcon&) = delete;
    ~TPaletteIcon() override;
    TPaletteIcon* Clone() const override { return new TPaletteIcon(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void Draw(const CLongRect_AC& area) override;
    short GetCursorID() const override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    bool ContainsMouse(const CLongPoint_AC& point) const override;
    // A click off the icon's opaque pixels does not reach the icon.
    bool HandleMouseDown(CLongPoint_AC point, TToolboxEvent* event, CPoint_AC hysteresis,
                         EMouseDownType type) override;
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

    // Stores the state and redraws the icon when it changes.
    void SelectState(bool selected);
    bool IsSelected() const { return fSelected; }
    short GetIconNumber() const { return fIconID; }
    bool IsHovering() const { return fHovering; }
    void SetHovering(bool hovering) { fHovering = hovering; }
    TWindow* GetCompanionWindow() const { return fCompanionWindow; }

private:
    TPaletteIconCluster* GetCluster() const;
    void DrawNameLabel();

    short fIconID { 0 };
    bool fSelected { false };
    TWindow* fCompanionWindow { nullptr };
    mutable bool fHovering { false };
};

class TPaletteIconCluster : public TView {
public:
    TPaletteIconCluster() = default;
    TPaletteIconCluster(const TPaletteIconCluster&) = default;
    ~TPaletteIconCluster() override = default;
    TPaletteIconCluster* Clone() const override { return new TPaletteIconCluster(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // Selects the icon `tool` and deselects every other one.
    void SetCurrentChoice(unsigned long tool);
    unsigned long GetCurrentChoice() const { return fCurrentChoice; }
    // Where the last name label was drawn.
    void SetUpdateRect(const CLongRect_AC& r) { fLabelRect = r; }
    CLongRect_AC GetUpdateRect() const { return fLabelRect; }
    // Takes away the name label shown, if any.
    void UpdateInfoForView();
    static void GetStringFromID(unsigned long tool, CStr255_AC& name);

private:
    unsigned long fCurrentChoice { 0 };
    CLongRect_AC fLabelRect;
};

void RegisterToolPaletteClasses();
