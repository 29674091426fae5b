#pragma once
// The text style controls shared by the text settings windows and the stamp
// windows of the customer monitors and the slide show, and the small style
// editor TNewFontStyleSettingsView those stamp windows carry.
//
// The controls, found by identifier under a root view: 'Styl' style
// cluster, 'Just' justification ('jlft', 'jcen', 'jrgt'), 'PUFN' font (item
// 1 the system font, 2 the application font, 3 a separator, then the font
// names), 'Size' size, 'PUSZ' preset sizes, 'clor' colour swatch (a click
// opens the colour picker). Any of them may be missing.
//
// Main thread only.

#include "foundation/tTextInfo.h"

#include "framework/Controls.h"
#include "framework/View.h"

// Event numbers after which the face is read again from 'Styl'.
inline constexpr EventNumber kStyleCheckBoxHit = 4;
inline constexpr EventNumber kStyleRadioHit = 12;
// The menu of the font popup's first items.
inline constexpr short kFontPopupMenuID = 65;

// A check box that follows the other boxes of its cluster: event 31 turns
// it on, 32 off; every other event is a check box's.
class TRadioCheckBox : public TCheckBox {
public:
    static constexpr EventNumber kTurnOn = 31;
    static constexpr EventNumber kTurnOff = 32;

    TRadioCheckBox() = default;
    TRadioCheckBox(const TRadioCheckBox&) = default;
    TRadioCheckBox* Clone() const override { return new TRadioCheckBox(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// The face boxes: 'Plai' (a TRadioCheckBox, on exactly when no other box
// is), 'Bold' 1, 'Ital' 2, 'Ulin' 4, 'Olin' 8, 'Shad' 16, 'Cond' 32,
// 'Xten' 64.
class TStyleCluster : public TCluster {
public:
    TStyleCluster() = default;
    TStyleCluster(const TStyleCluster&) = default;
    TStyleCluster* Clone() const override { return new TStyleCluster(*this); }

    // The face the boxes show: 0 while 'Plai' is on.
    unsigned char GetStyle() const;
    // Every box shows its bit of `face`; 'Plai' is on for face 0.
    void SetStyle(unsigned char face, bool redraw);
    // A box turned on turns 'Plai' off; the last box turned off turns it on.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// ---- The shared rules ------------------------------------------------------------------

// Items 1 and 2 of the font menu enabled.
void EnableFontMenuItems();
// The classic fonts, then every installed family not named yet, after the
// separator of a font popup that lists no fonts of its own; the separator
// cannot be chosen.
void FillFontPopup(TPopup* fonts);
// Shows `style` in the controls under `root`: the face, the justification
// (any value but 0 and 1 as right), the font (an unknown one leaves the
// popup as it is), the size in 'Size' and in 'PUSZ' (item 1 when no item
// shows it), and the swatch redrawn.
void ShowTextStyleControls(TView* root, const tTextInfo& style);
// The font number the font popup's current item stands for: 0 and 1 for
// items 1 and 2, -1 for the separator, the font of the name above.
short GetFontNumOfPopup(TView* fontPopup);
// A style control's event: the swatch picks the colour, 'PUSZ' sets the
// size (and 'Size'), 'PUFN' the font, 'jlft'/'jcen'/'jrgt' the
// justification. False for another source.
bool DoTextStyleControlEvent(TView* root, tTextInfo& style, TEventHandler* source);
// After event 4 or 12 the face is the style cluster's.
void ReadTextStyleFace(const TView* root, tTextInfo& style, EventNumber eventNumber);
// The colour picker at (100, 100) asking "Pick color", starting from
// `color`; true, with the chosen colour in `color`, when it was confirmed.
bool PickSwatchColor(RGBColor& color);
// Paints the swatch 'clor' under `root` in the style's colour; `root`
// focused again afterwards.
void PaintTextStyleSwatch(TView* root, const tTextInfo& style);

// ---- The style editor of the stamp windows ---------------------------------------------

class TNewFontStyleSettingsView : public TView {
public:
    TNewFontStyleSettingsView() = default;
    TNewFontStyleSettingsView(const TNewFontStyleSettingsView&) = default;
    ~TNewFontStyleSettingsView() override;
    TNewFontStyleSettingsView* Clone() const override { return new TNewFontStyleSettingsView(*this); }

    // The font names into 'PUFN'.
    void DoPostCreate(TDocument* itsDocument) override;

    // Takes `style` and shows it, the sample included.
    void SetStyleInfo(tTextInfo style);
    // The style edited, its face read from 'Styl'. Only the size popup
    // changes the size: a number typed into 'Size' is not taken.
    tTextInfo GetStyleInfo();
    short GetFontNum(TView* fontPopup) const { return GetFontNumOfPopup(fontPopup); }
    // The sample 'smpl' shown in the current font, face, size and colour.
    void DrawSample();

    void Draw(const CLongRect_AC& area) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

private:
    tTextInfo fStyle;
};

void RegisterNewFontStyleSettingsViewClasses();
