#pragma once
// Hover labels: a behaviour attached to a view polls the mouse at idle time
// (every 30 ticks) and, while the mouse rests over the view, draws a small
// light-yellow box with a black frame and one line of text; at the first
// poll after the mouse left, the box's area is redrawn by its view.
//
// Placement choices (area = the view's rectangle, LH the line height, TW
// the text's width; every caller in the program passes 9):
//   1-3 over the top-left corner, at the left edge's middle, over the
//   bottom-left corner; 4-6 the same on the right; 7 and 8 above the mouse,
//   to its left or right; 9 centred under the view, kept from starting left
//   of 0 and from crossing the right edge of the reference view (the
//   window); 0, negative or above 9: no label.

#include "base/CStr255_AC.h"
#include "base/Geometry.h"
#include "framework/Behavior.h"

class TView;

class TShowBalloonBehavior : public TBehavior {
public:
    TShowBalloonBehavior(TView* view, short stringListID, short stringIndex, short placement);
    TShowBalloonBehavior(const TShowBalloonBehavior&) = default;
    TShowBalloonBehavior* Clone() const override { return new TShowBalloonBehavior(*this); }

    // The label's text: item fStringIndex of string list fStringListID.
    virtual CStr255_AC GetInfoString();
    // The label box for fPlacement around `area` (reference coordinates); for
    // no placement `box` stays as it is.
    virtual void GetTextBox(short lineHeight, short textWidth, CLongRect_AC area, CRect_AC& box);

    bool DoIdle(IdlePhase phase) override;
    // Draws the label while it shows (the box computed at its first draw).
    virtual void Draw(const CLongRect_AC& area);

    TView* GetView() const { return fView; }
    bool IsShowing() const { return fShowing; }
    CRect_AC GetShownTextBox() const { return fTextBox; }

    TView* fView { nullptr };
    CRect_AC fTextBox;
    bool fShowing { false };
    short fStringIndex { 0 };
    short fStringListID { 0 };
    short fPlacement { 0 };

protected:
    // The view the label is tested, drawn and erased in: the window here.
    virtual TView* GetReferenceView() const;
    // The view's rectangle in the reference view's coordinates.
    CLongRect_AC ViewArea() const;
    // The mouse in the reference view's coordinates.
    CLongPoint_AC MouseInReference() const;
};

// The file name of image fStringIndex of the current sitting and, when the
// image list holds it, the time of its creation date.
class TShowThumbnailBalloonBehavior : public TShowBalloonBehavior {
public:
    TShowThumbnailBalloonBehavior(TView* view, short stringListID, short imageIndex, short placement)
        : TShowBalloonBehavior(view, stringListID, imageIndex, placement)
    {
    }
    TShowThumbnailBalloonBehavior* Clone() const override { return new TShowThumbnailBalloonBehavior(*this); }
    CStr255_AC GetInfoString() override;
};

// A fixed text (the school lists pass the image's file name).
class TShowBCImageBalloonBehavior : public TShowBalloonBehavior {
public:
    TShowBCImageBalloonBehavior(TView* view, short placement, const CStr255_AC& text)
        : TShowBalloonBehavior(view, 0, 0, placement)
        , fText(text)
    {
    }
    TShowBCImageBalloonBehavior* Clone() const override { return new TShowBCImageBalloonBehavior(*this); }
    CStr255_AC GetInfoString() override { return fText; }

    CStr255_AC fText;
};

// A fixed text, tested and drawn in the view's superview.
class TOverlayShowBalloonBehavior : public TShowBalloonBehavior {
public:
    TOverlayShowBalloonBehavior(TView* view, const CStr255_AC& text, short placement)
        : TShowBalloonBehavior(view, -1, -1, placement)
        , fText(text)
    {
    }
    TOverlayShowBalloonBehavior* Clone() const override { return new TOverlayShowBalloonBehavior(*this); }
    CStr255_AC GetInfoString() override { return fText; }

    CStr255_AC fText;

protected:
    TView* GetReferenceView() const override;
};

// From the string list, tested and drawn in the view's grandparent.
class TIconShowBalloonBehavior : public TShowBalloonBehavior {
public:
    using TShowBalloonBehavior::TShowBalloonBehavior;
    TIconShowBalloonBehavior* Clone() const override { return new TIconShowBalloonBehavior(*this); }

protected:
    TView* GetReferenceView() const override;
};

// The label of a grid column: the grid's text of row 2 in the column of
// fCell, centred under the cell (choice 9 whatever fPlacement says), drawn in
// the grid's superview; never while the mouse button is down.
class THGridViewBalloonBehavior : public TBehavior {
public:
    THGridViewBalloonBehavior(TView* gridView, short placement, CLongPoint_AC cell);
    THGridViewBalloonBehavior(const THGridViewBalloonBehavior&) = default;
    THGridViewBalloonBehavior* Clone() const override { return new THGridViewBalloonBehavior(*this); }

    CStr255_AC GetInfoString();
    void GetTextBox(short lineHeight, short textWidth, CLongRect_AC area, CRect_AC& box);
    bool DoIdle(IdlePhase phase) override;
    void Draw(const CLongRect_AC& area);

    bool IsShowing() const { return fShowing; }

    CLongPoint_AC fCell; // h column, v row
    TView* fGridView { nullptr };
    short fPlacement { 9 };
    CRect_AC fTextBox;
    bool fShowing { false };
    CLongRect_AC fCellRect;
};

// The view's origin in its window's coordinates.
CLongPoint_AC findOffsetinWindow(TView* view);
