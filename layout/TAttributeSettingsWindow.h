#pragma once
// TAttributeSettingsWindow (view resource 1135, identifier 'attr'): the
// settings window of a layout's attribute object. Popup 'rsze' is the
// fitting method (item 1 crops the picture to fill the box, item 2 resizes it
// to fit); check boxes 'asis' save the template as it is, 'igno' save a
// scaled original for the web, 'orig' save the original as it is. 'appl'
// applies the controls to the object; 'rvrt' does nothing.

#include "layout/TSettingsWindow.h"

class TAttributeObject;

class TAttributeSettingsWindow : public TSettingsWindow {
public:
    static constexpr short kViewID = 1135;

    TAttributeSettingsWindow() = default;
    // Also copies the object pointer.
    TAttributeSettingsWindow(const TAttributeSettingsWindow&) = default;
    TAttributeSettingsWindow* Clone() const override { return new TAttributeSettingsWindow(*this); }

    // Remembers the object (not owned) and shows its settings.
    void SetAttributeObject(TAttributeObject* object);
    // The controls into the object, then change 1000 for it to its
    // dependents (the layout view redraws it and marks the layout changed).
    void Apply();
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

private:
    TAttributeObject* fAttributeObject { nullptr };
};
