#pragma once
// The category pop-up of the graphics library: menu 2034 ("Don't Use Any
// Graphic", then the library's folders in case-insensitive order), rebuilt
// from the disk whenever a view showing it is made, and the view of
// resource 1352 that holds it ('fold') and follows the current category.

#include "base/CStr255_AC.h"
#include "framework/View.h"

inline constexpr short kGraphicsFolderMenuID = 2034;
inline constexpr short kGraphicsFolderPopupViewID = 1352;
inline constexpr char kNoGraphicItem[] = "Don't Use Any Graphic";

// Rebuilds menu 2034 from the library's folders and answers its number of
// items. A missing menu raises resNotFound.
short createGraphicsFolderPopup();

// The pop-up 'fold' of a graphics-folder view.
class TGraphicsFolderPopupView : public TView {
public:
    TGraphicsFolderPopupView() = default;
    TGraphicsFolderPopupView(const TGraphicsFolderPopupView&) = default;
    TGraphicsFolderPopupView* Clone() const override { return new TGraphicsFolderPopupView(*this); }

    // Rebuilds the menu, makes the preference's category the current one,
    // loads it into the window's picker 'smpc' (when there is one) and
    // selects its item (categories compare without regard to case); no item
    // is selected anew when none matches.
    void DoPostCreate(TDocument* itsDocument) override;
    // Only the pop-up's choice is acted on, and no event goes further: a
    // chosen category other than the current one is loaded into the window's
    // picker and becomes the current one.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};
