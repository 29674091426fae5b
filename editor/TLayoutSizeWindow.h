#pragma once
// TLayoutSizeWindow (view resource 1101): the page size of a new layout, or
// of the layout being edited. Width 'hsiz' and height 'vsiz' (TFloatText),
// each with its unit popup ('hpop', 'vpop': 1 pixels, 2 inches,
// 3 centimetres); choosing another unit converts the field's value. Both
// units start at inches each time the window is made. 'ok  ' and 'canc'
// dismiss it.

#include "base/Geometry.h"
#include "framework/Window.h"

class TLayoutSizeWindow : public TWindow {
public:
    static constexpr short kViewID = 1101;

    TLayoutSizeWindow();
    TLayoutSizeWindow(const TLayoutSizeWindow&) = default;
    ~TLayoutSizeWindow() override;
    TLayoutSizeWindow* Clone() const override { return new TLayoutSizeWindow(*this); }

    // Both units inches, both fields "###0.##", the popups at item 2.
    void DoPostCreate(TDocument* itsDocument) override;
    // The window's handling first; then a popup choice converts its field.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // The field of popup 'hpop' or 'vpop' into the unit the popup shows now
    // (nothing when it shows the unit the field is in; other ids nothing).
    void CalculateSize(unsigned long popupID);
    // The entered size in whole points (h width, v height; halves away from
    // zero), each field taken in the unit its popup shows; resolution 72.
    void GetLayoutSize(CLongPoint_AC& size, short& resolution);

    short GetWidthUnit() const { return fWidthUnit; }
    short GetHeightUnit() const { return fHeightUnit; }

private:
    short fWidthUnit { 2 };
    short fHeightUnit { 2 };
};
