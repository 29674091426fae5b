#pragma once
// TObjectSizeWindow (view resource 1116): the numeric position and size of
// one layout object in pixels, inches or centimetres, with the choice to keep
// its proportions. Posed modally by the numeric size command
// (TLayoutObject::SetObjectSize) and when the layout view asks for the size
// of a new object (TLayoutView::GetNewObjectSize), both through
// AskForRectInPage, which reads the result (GetLayoutSize and the check box
// 'cspp') and closes the window.
//
// Controls: 'xloc' left, 'yloc' top, 'hsiz' width, 'vsiz' height
// (TFloatText); 'unit' the unit popup (item = unit); 'cspp' keep proportions;
// 'prop' a view shown only while proportions are kept; 'ok  ' and 'cncl'.
// Units are the layout view's (1 pixels, 2 inches, 3 centimetres); a pixel
// is a point (1/72 inch) here, whatever the layout's resolution.

#include "base/Geometry.h"
#include "framework/Window.h"

class TLayoutObject;

class TObjectSizeWindow : public TWindow {
public:
    static constexpr short kViewID = 1116;

    TObjectSizeWindow() = default;
    TObjectSizeWindow(const TObjectSizeWindow&) = default;
    ~TObjectSizeWindow() override;
    TObjectSizeWindow* Clone() const override { return new TObjectSizeWindow(*this); }

    // The window's own set-up, then the fields' format "###0.##"; unit
    // inches, no object, proportions off.
    void DoPostCreate(TDocument* itsDocument) override;
    // A check box: proportions follow 'cspp'; the unit popup: CalculateSize;
    // a width or height field left with proportions on (and an object): the
    // other one follows the object's aspect ratio; a field that becomes the
    // target is shown again in its format.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // Shows `bounds` (points) in `unit`; `object` (may be null, not owned)
    // gives the aspect ratio kept while proportional. The resolution is not
    // used: values are always taken at 72 per inch.
    void SetObject(TLayoutObject* object, bool proportional, short unit, CLongRect_AC bounds, short resolution);
    // Converts the value of field `field` from one unit to another; the
    // width and height fields take the minimum of the target unit (inches
    // 0.19, centimetres 0.5, pixels 14).
    void CalculateAndSetNewValue(IDType field, short fromUnit, short toUnit);
    // After the unit popup changed: the four fields into the new unit.
    void CalculateSize();
    // A field value in `unit` as whole points (halves away from zero).
    static long CalculateValue(double value, short unit, long resolution);
    // The entered rectangle in points (unit of the popup), resolution 72.
    void GetLayoutSize(CLongRect_AC& bounds, short& resolution);

    // The modal question of both callers: poses the window until it is
    // cancelled ('cncl': false) or confirmed ('ok  ') with a rectangle that
    // the page (0, 0, width, height; v height, h width, whole points)
    // contains, edges touching allowed: true and the rectangle in whole
    // points. Every OK puts the state of 'cspp' into `proportional`. A
    // rectangle outside the page shows message 4 of list 4600 and poses
    // again; so does any other answer. Then the window is closed and freed.
    bool AskForRectInPage(CLongPoint_AC pageSize, CLongRect_AC& bounds, bool& proportional);

    short GetUnit() const { return fUnit; }
    // Follows the check box 'cspp' as the operator uses it.
    bool IsProportional() const { return fProportional; }

private:
    double GetFieldValue(IDType field) const;
    void SetFieldValue(IDType field, double value, bool redraw);
    void ShowProportional(bool redraw);

    short fUnit { 2 }; // inches
    TLayoutObject* fObject { nullptr };
    bool fProportional { false };
};
