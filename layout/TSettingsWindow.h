#pragma once
// TSettingsWindow: the floating window in which one layout object is edited
// (its settings), the base of every object kind's settings window. It opens
// in the top right corner of its screen and remembers the layout view whose
// object it edits (the owner view). A settings window's identifier is the
// tag of the object kind it edits, so that the layout view can close it when
// such an object is deleted.
//
// Opening, as each object's SetObjectSettings(layoutView) does it:
//   1. NewTemplateWindow(templateId, no document) (placement happens here);
//   2. layoutView->SetCurrentObjectSettingsWindow(window);
//   3. window->SetOwnerView(layoutView);
//   4. bind the object (SetAttributeObject, SetBackColorObject, ...);
//   5. window->Open().
// The layout view holds at most one such window and frees it when another
// object opens its settings, when an object is added, when an object whose
// tag is the window's identifier is deleted, and when the view goes away.
// Closing the window frees it; its destructor tells the owner view that no
// settings window is open any more.

#include "framework/ViewResources.h"
#include "framework/Window.h"

class TSettingsWindow : public TFloatWindow {
public:
    // The top edge lies this many pixels below the top of the screen.
    static constexpr long kTopMargin = 15;
    // The buttons of the settings windows.
    static constexpr IDType kApplyButton = MakeOSType("appl");
    static constexpr IDType kRevertButton = MakeOSType("rvrt");

    TSettingsWindow() = default;
    // Also copies the owner view.
    TSettingsWindow(const TSettingsWindow&) = default;
    // Tells a layout owner view whose settings window this is
    // (SetCurrentObjectSettingsWindow with no window) that it is gone.
    ~TSettingsWindow() override;
    TSettingsWindow* Clone() const override { return new TSettingsWindow(*this); }

    // The floating window's own set-up, then the placement: right edge on the
    // right edge of the screen the window mostly lies on, top edge
    // kTopMargin below its top (below the application's menu bar where that
    // reaches further down), size kept; moved from there to the nearest place
    // where its title bar is below the menu bar and it covers none of the
    // floating windows shown; no owner view.
    void DoPostCreate(TDocument* itsDocument) override;

    // The layout view whose object the window edits (not owned).
    void SetOwnerView(TView* view) { fOwnerView = view; }
    TView* GetOwnerView() const { return fOwnerView; }

    // Steps 1 to 3 of the opening: the window of view resource `viewID`,
    // registered with the layout view `owner` as its settings window and
    // owned by it. Null (and no window left) when the resource makes a window
    // of another class. The caller binds its object and opens it.
    template <class W>
    static W* NewForOwner(short viewID, TView* owner)
    {
        TWindow* made = NewTemplateWindow(viewID, nullptr);
        auto* window = dynamic_cast<W*>(made);
        if (!window) {
            made->Close();
            return nullptr;
        }
        static_cast<TSettingsWindow*>(window)->AttachToOwner(owner);
        return window;
    }

    // The whole opening: the window of `viewID` for `owner`, bound to
    // `object` with `bind`, opened. Null when no window was made.
    template <class W, class Object>
    static W* OpenFor(short viewID, TView* owner, Object* object, void (W::*bind)(Object*))
    {
        W* window = NewForOwner<W>(viewID, owner);
        if (window) {
            (window->*bind)(object);
            window->Open();
        }
        return window;
    }

protected:
    // Paints the extent of the colour swatch `swatch` (when the window has
    // it) in `colour`, then restores black; for the window's Draw.
    void PaintSwatch(IDType swatch, const RGBColor& colour);
    // The platform's colour picker at (100, 100) with the prompt "Pick
    // color", starting from `colour`. A confirmed choice goes into `colour`
    // and the swatch (`source`, the view clicked) is redrawn: true.
    static bool PickSwatchColour(RGBColor& colour, TEventHandler* source);

    // The identifier of the view that sent an event (kNoIdentifier for a
    // source that is no view).
    static IDType SourceIdentifier(TEventHandler* source);

    TView* fOwnerView { nullptr };

private:
    void AttachToOwner(TView* owner);
};
