#pragma once
// The frame of the layout editor:
// - TDesignWindow (view resources 1112 for templates and chroma-key
//   templates, identifier 'tmpd'; 1102 for nodes): the layout view 'layo' in
//   its scroller, the tool buttons with their hover help and icons, the
//   popups 'pocl', 'unit' and 'unip'. It fills its screen but for the menu
//   bar strip and a 240-pixel column at the right (where the settings
//   windows open). Closing it asks to save, shows the window to return to
//   (a template window re-reads its template after a node edited from it was
//   saved), and brings back the utilities window when there is none.
// - TInfoScroller: the scroller around the layout view; its horizontal
//   scroll bar leaves its first 120 pixels to the window's view 'info', and
//   a click beside the page deselects every object.

#include "base/CStr255_AC.h"
#include "framework/DrawnViews.h"
#include "framework/Window.h"

#include <vector>

class TBehavior;
class TLayoutView;

// Set only while Close shows the window to return to: a template window
// brings itself up to date when it is shown with it set.
extern bool gReloadTemplate;

// The application's utilities window (null while it is closed), which the
// layout editor hides while it is open. The application owns it; its layer
// gives it at start-up (the application's layer connections).
using UtilitiesWindowSource = TWindow* (*)();
void setUtilitiesWindowSource(UtilitiesWindowSource source);

class TDesignWindow : public TWindow {
public:
    static constexpr short kTemplateViewID = 1112;
    static constexpr short kNodeViewID = 1102;

    TDesignWindow();
    TDesignWindow(const TDesignWindow& other);
    // Takes its hover-help behaviours out of the application and frees them.
    ~TDesignWindow() override;
    TDesignWindow* Clone() const override { return new TDesignWindow(*this); }

    // Hides the utilities window; the hover help and icons of the tool
    // buttons; places the window on its screen.
    void DoPostCreate(TDocument* itsDocument) override;
    // The popups 'pocl', 'unit' and 'unip'; then the window's handling.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Asks to save (a cancel throws the silent failure and the window stays
    // open), hands an automatic node's file name to a design window to
    // return to, closes, shows the window to return to, removes the editor's
    // menus unless it returns to a template window, closes a 'bak2' window
    // and shows the utilities window when there is nothing to return to.
    void Close() override;
    // The layout view's companion windows follow; a template window shown
    // while gReloadTemplate is set places the automatic node saved under the
    // pending file name N-up, or, without one, reads its objects again.
    // Objects partly off the page are pulled back in every time.
    void Show(bool visible, bool redraw) override;

    // A click on the title's path: the window manager of X11 never hands it
    // to the application, so it is never handled (false).
    bool HandlePathSelect(TToolboxEvent* event);

    // Hover help for the subview `id` (item `index` of string list `listID`);
    // nothing without such a subview.
    void AddABehavior(unsigned long id, short listID, short index);
    void SetNewFileName(const CStr255_AC& name) { fNewFileName = name; }
    const CStr255_AC& GetNewFileName() const { return fNewFileName; }
    // Not owned; null for none.
    void SetWindowToShowOnReturn(TWindow* window) { fWindowToShowOnReturn = window; }
    TWindow* GetWindowToShowOnReturn() const { return fWindowToShowOnReturn; }
    const std::vector<TBehavior*>& GetBehaviors() const { return fBehaviors; }

    TLayoutView* GetLayoutView() const;

private:
    void RemoveBehaviors();
    // The scroller, its bars and the info view after the frame changed.
    void LayOutContents();

    TWindow* fWindowToShowOnReturn { nullptr };
    std::vector<TBehavior*> fBehaviors;
    CStr255_AC fNewFileName;
};

class TInfoScroller : public TScroller {
public:
    // The room the info view takes at the left of the horizontal bar.
    static constexpr long kInfoWidth = 120;
    static constexpr long kScrollBarWidth = 16;

    TInfoScroller() = default;
    TInfoScroller(const TInfoScroller&) = default;
    ~TInfoScroller() override;
    TInfoScroller* Clone() const override { return new TInfoScroller(*this); }

    // The bars ('hsbr', 'vsbr' of the window) along the scroller's bottom and
    // right edges, 16 pixels thick; the horizontal one starts 120 pixels
    // further right and the view 'info' takes its place. The bars' ranges
    // follow the scrolled view's size and the scroll position.
    void AdjustScrollBars(bool redraw);
    // A click beside the layout view deselects every object of 'layo'.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    // The bars scroll the view.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // The bars follow a zoom or a new page size when the scroller draws.
    void Draw(const CLongRect_AC& area) override;
};

void RegisterDesignWindowClasses();
