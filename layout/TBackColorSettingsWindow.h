#pragma once
// TBackColorSettingsWindow (view resource 1131, identifier 'bkco'): the
// settings window of a background colour object. It works on a copy of the
// object's colour: the swatch 'clor' shows it, a click on the swatch picks a
// new one (the platform's colour picker), 'appl' gives it and the check box
// 'notp' (when the window has one) to the object; 'rvrt' does nothing.

#include "layout/TSettingsWindow.h"

class TBackColorObject;

class TBackColorSettingsWindow : public TSettingsWindow {
public:
    static constexpr short kViewID = 1131;

    TBackColorSettingsWindow() = default;
    // Also copies the object pointer and the working colour.
    TBackColorSettingsWindow(const TBackColorSettingsWindow&) = default;
    TBackColorSettingsWindow* Clone() const override { return new TBackColorSettingsWindow(*this); }

    // Remembers the object (not owned), takes its colour as the working
    // colour and shows its flag in 'notp'.
    void SetBackColorObject(TBackColorObject* object);
    // The working colour and 'notp' into the object, then change 1000 for it
    // to its dependents (the layout view redraws it and marks the layout
    // changed).
    void Apply();
    // The window, then the swatch 'clor' painted in the working colour.
    void Draw(const CLongRect_AC& area) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    RGBColor GetWorkingColor() const { return fColor; }

private:
    TBackColorObject* fBackColorObject { nullptr };
    RGBColor fColor { 65535, 65535, 65535 };
};
