#pragma once
// A scroller with a vertical scroll bar (MacApp's scroller and its scroll
// bars), kept out of DrawnViews.h and Controls.h.
//
// The bar is a TScrollBar of the same window, named by the view resource's
// "scrollBar" key (its identifier; it sits beside the scroller, usually at
// its right edge, since a bar inside the scroller would scroll with it).
// Its range is 0 .. the scrolled view's height less the scroller's (a grid
// is made as tall as its rows, at least the scroller's height), which is also
// the scroller's vertical scroll limit. Moving the bar scrolls; scrolling by
// any other means (ScrollTo, RevealRect, the wheel) moves the bar. The
// bar's event 15 comes to the scroller first (the bar's next handler) and
// goes on up the chain. A mouse wheel over the scroller scrolls it.

#include "framework/DrawnViews.h"

#include <QPointer>

class QObject;
class TScrollBar;

class TBarScroller : public TScroller {
public:
    TBarScroller() = default;
    TBarScroller(const TBarScroller& other); // no bar, no wheel filter
    ~TBarScroller() override;
    TBarScroller* Clone() const override { return new TBarScroller(*this); }

    // The bar's identifier; the bar is looked up in the window.
    IDType GetScrollBarID() const { return fBarID; }
    void SetScrollBarID(IDType identifier);
    TScrollBar* GetScrollBar() const;

    // Sizes a scrolled grid to its rows, sets the scroll limit and the bar's
    // range from the scrolled view's height, the bar's value from the position.
    void AdjustScrollBars();
    // Scrolls the least so that `rect` (in the scrolled view's coordinates)
    // is shown; its top when it is taller than the scroller.
    void RevealRect(const CLongRect_AC& rect, bool redraw);
    // Scrolls by `pixels` down (negative: up), as the wheel does.
    void ScrollBy(long pixels, bool redraw);
    // One line of scrolling: a row of a grid, else 16 pixels.
    long GetLineHeight() const;

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void ViewStateChanged(ViewChange what) override;
    void Draw(const CLongRect_AC& area) override;

    // Wheel events of the window's surface over the scroller (the filter's
    // call); answers whether it scrolled.
    bool HandleWheel(Point global, int angleDelta, int pixelDelta);

private:
    long ScrolledHeight() const;
    void LinkBar();
    void WatchWheel();

    IDType fBarID { kNoIdentifier };
    QPointer<QObject> fWheelFilter;
};

// Registers TBarScroller and its "scrollBar" key (RegisterFrameworkViewClasses).
void RegisterBarScrollerClasses();
